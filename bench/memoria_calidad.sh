#!/usr/bin/env bash
# Peak resident memory of a -j 2 run that keeps the photos' quality
# (--calidad-original), whose coefficients are held whole: about 3 bytes a
# pixel at 4:2:0, 4 at 4:2:2 and 6 at 4:4:4. Beside it, the ordinary run
# of the same photos:
#   bench/memoria_calidad.sh BUILD_DIR [COPIES=4] [W=5472 H=3648]
set -euo pipefail
build=$(realpath "${1:?uso: memoria_calidad.sh BUILD_DIR [COPIAS] [W H]}")
copias=${2:-4}
w=${3:-5472}
h=${4:-3648}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
for muestreo in 420 422 444; do
  mkdir -p "$tmp/$muestreo"
  "$build/bench/generar_foto" "$tmp/$muestreo/f0.jpg" "$w" "$h" "$muestreo"
  for ((i = 1; i < copias; i++)); do cp "$tmp/$muestreo/f0.jpg" "$tmp/$muestreo/f$i.jpg"; done
  for opcion in "" --calidad-original; do
    rm -rf "$tmp/destino"
    printf '%s %s: ' "$muestreo" "${opcion:-ordinaria}"
    /usr/bin/time -f '%e s, %M KiB peak resident' \
      "$build/cli/generador-overlay-cli" -q -j 2 $opcion "$tmp/$muestreo" "$tmp/destino" 2>&1 | tail -n 1
  done
done
