#!/usr/bin/env bash
# Peak resident memory of a batch of large progressive photos, whose decoding
# holds the whole picture's coefficients (about 3 bytes a pixel at 4:2:0):
#   bench/memoria_progresiva.sh BUILD_DIR [COPIES=4] [HILOS=4] [W=15000 H=10000]
# Four 150 MP copies at -j 4 would need about 1.8 GB side by side; the run
# must stay under 1 GiB, the photos waiting in turn for memory.
set -euo pipefail
build=$(realpath "${1:?uso: memoria_progresiva.sh BUILD_DIR [COPIAS] [HILOS] [W H]}")
copias=${2:-4}
hilos=${3:-4}
w=${4:-15000}
h=${5:-10000}
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
mkdir "$tmp/origen"
echo "generating one ${w}x${h} progressive photo ..."
"$build/bench/generar_foto" "$tmp/origen/p0.jpg" "$w" "$h" progresivo
for ((i = 1; i < copias; i++)); do cp "$tmp/origen/p0.jpg" "$tmp/origen/p$i.jpg"; done
ls -l "$tmp/origen/p0.jpg"
/usr/bin/time -f '%e s, %M KiB peak resident' \
  "$build/cli/generador-overlay-cli" -j "$hilos" "$tmp/origen" "$tmp/destino" 2>&1 | tail -n 3
ls "$tmp/destino/overlay" | wc -l | sed 's/$/ photos stamped/'
