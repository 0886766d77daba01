#!/usr/bin/env bash
# Builds the libFuzzer targets with clang and runs each for a bounded time:
#   fuzz.sh [SECONDS_PER_TARGET=60]
# Seeds come from generated photos; saved regression inputs are replayed
# first. A crash fails the script and leaves its input in build-fuzz/.
set -euo pipefail
cd "$(dirname "$0")/.."
segundos=${1:-60}
CC=clang CXX=clang++ bash scripts/build.sh build-fuzz -DOVERLAY_FUZZ=ON -DOVERLAY_APP=OFF

rm -rf build-fuzz/semillas
build-fuzz/fuzz/semillas build-fuzz/semillas
for objetivo in metadatos overlay texto; do
  corpus=build-fuzz/corpus/$objetivo
  mkdir -p "$corpus"
  echo "== fuzz_$objetivo for ${segundos}s"
  registro=build-fuzz/fuzz_$objetivo.log
  if ! (cd build-fuzz &&
    LSAN_OPTIONS="suppressions=$PWD/../app/lsan.supp" ./fuzz/fuzz_$objetivo \
      -max_total_time="$segundos" -timeout=10 -rss_limit_mb=2048 -max_len=65536 \
      -print_final_stats=1 "corpus/$objetivo" "semillas/$objetivo") >"$registro" 2>&1; then
    tail -n 80 "$registro"
    echo "fuzz_$objetivo found a failure; the input is saved in build-fuzz/" >&2
    exit 1
  fi
  grep -E "^(Done|stat::number_of_executed_units)" "$registro" || tail -n 3 "$registro"
done
