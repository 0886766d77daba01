#!/usr/bin/env bash
# A resumed run over a card already stamped: COPIAS copies of the Phantom 3
# sample (4000 x 2250, 3.6 MiB; its XMP has no position, so the reader of
# the four values scans each file to its end), stamped once at -j 2 by each
# build given, then run again with --omitir-hechas, which skips them all.
# For each build's resumed run: wall time and the bytes the whole command
# read (rchar of /proc/<pid>/io, counted by the process that waits for it),
# the builds side by side in each of REPETICIONES rounds, then medians. The
# batch is made under /tmp and removed afterwards; nothing is written into
# the repository. The stamping takes a while (minutes per build).
#
#   bench/omitir_hechas.sh COPIAS REPETICIONES BUILD_DIR...
#
# e.g., a build of main beside this one: bench/omitir_hechas.sh 2000 3 /tmp/main/build build
set -euo pipefail
copias=${1:?COPIAS}
repeticiones=${2:?REPETICIONES}
shift 2
(($# > 0)) || { echo "uso: $0 COPIAS REPETICIONES BUILD_DIR..." >&2; exit 2; }
builds=("$@")
foto=${OVERLAY_FOTO:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}

trabajo=$(mktemp -d /tmp/overlay-omitir-XXXXXX)
trap 'rm -rf "$trabajo"' EXIT
mkdir "$trabajo/origen"
for i in $(seq -w 1 "$copias"); do cp "$foto" "$trabajo/origen/foto_$i.jpg"; done
sync

# Runs the command given and prints "<wall s> <rchar bytes>": the bytes read
# by it and all it started, which the kernel adds to the waiting process's
# count once they are reaped.
medir() {
  python3 - "$@" <<'PY'
import subprocess, sys, time
def rchar():
    with open('/proc/self/io') as f:
        for linea in f:
            if linea.startswith('rchar:'):
                return int(linea.split()[1])
antes, t0 = rchar(), time.monotonic()
estado = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL).returncode
t1, despues = time.monotonic(), rchar()
if estado != 0:
    sys.exit(f"la orden terminó con {estado}")
print(f"{t1 - t0:.2f} {despues - antes}")
PY
}

echo "$copias copias de $(basename "$foto")"
for k in "${!builds[@]}"; do
  inicio=$(date +%s)
  "${builds[$k]}/cli/generador-overlay-cli" -q -j 2 "$trabajo/origen" "$trabajo/destino_$k"
  echo "estampadas por ${builds[$k]} en $(($(date +%s) - inicio)) s"
done
sync

for r in $(seq "$repeticiones"); do
  for k in "${!builds[@]}"; do
    informe=$trabajo/informe_$k.json
    read -r pared leidos < <(medir "${builds[$k]}/cli/generador-overlay-cli" -q -j 2 \
      --omitir-hechas --informe "$informe" "$trabajo/origen" "$trabajo/destino_$k")
    omitidas=$(python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["ya_hechas"])' "$informe")
    printf '%-40s %7.2f s %9.1f MiB leídos %5d omitidas carga %s\n' "${builds[$k]}" "$pared" \
      "$(echo "$leidos / 1048576" | bc -l)" "$omitidas" "$(cut -d' ' -f1 /proc/loadavg)" |
      tee -a "$trabajo/tiempos"
  done
done

echo "medianas de $repeticiones:"
for k in "${!builds[@]}"; do
  awk -v b="${builds[$k]}" '$1 == b { print $2, $4 }' "$trabajo/tiempos" | sort -n |
    awk -v b="${builds[$k]}" '{ t[NR] = $1; m[NR] = $2 } END {
      i = int((NR + 1) / 2); printf "%-40s %7.2f s %9.1f MiB leídos\n", b, t[i], m[i] }'
done
