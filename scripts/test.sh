#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build,
# the whole suite again under AddressSanitizer and UBSan and again under
# ThreadSanitizer, then each libFuzzer target for about a minute; then the
# Windows build of both programs and their packages (libraries, Qt included,
# cached outside the tree after the first run), signed with a throw-away
# certificate, their tests under Wine, and the packages checked and
# installed there.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
mkdir -p build
resumen=build/resumen-pruebas.txt
: >"$resumen"

correr_ctest() {
  (cd "$1" && ctest --output-on-failure -j"$(nproc)") | tee "$1/ctest.log"
  grep -E "tests passed, [0-9]+ tests failed out of" "$1/ctest.log" >>"$resumen"
}

echo "== build and tests"
bash scripts/build.sh build
correr_ctest build

echo "== build and tests with -fsanitize=address,undefined"
bash scripts/build.sh build-asan -DOVERLAY_SANITIZE=ON
correr_ctest build-asan

echo "== build and tests with -fsanitize=thread"
bash scripts/build.sh build-tsan -DOVERLAY_TSAN=ON
TSAN_OPTIONS="suppressions=$PWD/scripts/tsan-qt.supp" correr_ctest build-tsan

echo "== fuzzing, about a minute per target"
bash scripts/fuzz.sh 60
objetivos=$(ls fuzz/fuzz_*.cc | wc -l)

echo "== Windows build and tests under Wine"
# The packages are signed with a throw-away self-signed certificate made
# here, so that the signing step runs and every signature gets checked.
firma=build-win/firma-de-prueba
bash scripts/certificado-de-prueba.sh "$firma"
export GENERADOR_OVERLAY_CERTIFICADO=$PWD/$firma/certificado.p12
GENERADOR_OVERLAY_CLAVE_CERTIFICADO=$(cat "$firma/clave")
export GENERADOR_OVERLAY_CLAVE_CERTIFICADO
bash scripts/build-windows.sh build-win
bash scripts/probar-windows.sh build-win build | tee build-win/wine.log
windows=$(sed -nE 's/^windows: ([0-9]+) passed.*/\1/p' build-win/wine.log)

# Reaching this line means every step passed (set -e stops at the first
# failure); sum up what ran.
pruebas=$(sed -E "s/.* out of ([0-9]+).*/\1/" "$resumen" | awk "{ s += \$1 } END { print s }")
echo "tests: $((pruebas + objetivos + windows)) passed, 0 failed"
