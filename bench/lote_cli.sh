#!/usr/bin/env bash
# The command line on a batch of COPIAS copies of the Phantom 3 sample
# (4000 x 2250): wall time and peak resident memory at -j 1 and -j 2, and
# the window's own run on the same folder, beside the batch's cost at the
# single-photo time (overlay_bench's BM_estampar_foto times COPIAS). The
# batch is made under $TMPDIR (/tmp if unset) and removed afterwards;
# nothing is written into the repository.
#
#   bench/lote_cli.sh [BUILD_DIR] [COPIAS] [REPETICIONES]
#
# Run from the repository root after a build. Other load on the machine
# skews the figures: the load average is printed before each run.
set -euo pipefail
source "$(dirname "$0")/cronometro.sh"
build=${1:-build}
copias=${2:-200}
repeticiones=${3:-3}
foto=${OVERLAY_FOTO:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}
cli=$build/cli/generador-overlay-cli
ventana=$build/bench/ventana_lote

crear_trabajo lote
llenar_origen "$foto" "$copias"

# Prints "<label> <wall> s <photos/s> fotos/s <CPU> s CPU <peak RSS> MiB carga <1-min load>";
# the CPU seconds (user + system) are what the load of other programs
# disturbs least.
medir() {
  local etiqueta=$1 carga
  shift
  cronometrar "$@"
  local pared rss cpu
  pared=$(tiempo_v "$trabajo/tiempo" pared)
  rss=$(tiempo_v "$trabajo/tiempo" rss)
  cpu=$(awk -v u="$(tiempo_v "$trabajo/tiempo" usuario)" -v s="$(tiempo_v "$trabajo/tiempo" sistema)" \
    'BEGIN { print u + s }')
  awk -v e="$etiqueta" -v t="$pared" -v n="$copias" -v r="$rss" -v c="$carga" -v u="$cpu" \
    'BEGIN { printf "%-8s %7.2f s %6.2f fotos/s %7.2f s CPU %6.1f MiB carga %s\n", e, t, n / t, u, r / 1024, c }' |
    tee -a "$trabajo/tiempos"
}

# The reference: one photo through the same step on its own (metadata,
# stamper, synced output), as overlay_bench measures it, times the batch.
referencia() {
  local filtro
  filtro="BM_estampar_foto/$(basename "$foto" .jpg)\$"
  "$build/bench/overlay_bench" --benchmark_filter="$filtro" --benchmark_repetitions=3 \
    --benchmark_report_aggregates_only=true --benchmark_format=csv 2>/dev/null |
    awk -F, -v n="$copias" '$1 ~ /_median"?$/ {
      printf "%-8s %7.2f s (%.1f ms por foto, mediana de 3)\n", "1 foto", n * $3 / 1000, $3 }' |
    tee -a "$trabajo/tiempos"
}

echo "$copias copias de $(basename "$foto")"
for _ in $(seq "$repeticiones"); do
  referencia
  medir "-j 1" "$cli" -q -j 1 "$trabajo/origen" "$trabajo/destino"
  medir "-j 2" "$cli" -q -j 2 "$trabajo/origen" "$trabajo/destino"
  if [[ -x $ventana ]]; then
    QT_QPA_PLATFORM=offscreen medir "ventana" "$ventana" "$trabajo/origen" "$trabajo/destino" 2>/dev/null
    grep -h '^ventana' "$trabajo/salida" || true
    QT_QPA_PLATFORM=offscreen medir "ventana1" "$ventana" "$trabajo/origen" "$trabajo/destino" 1 2>/dev/null
  fi
done

# This machine's speed drifts from run to run: compare medians over the
# repetitions, each run beside its neighbours in time.
mediana() {
  awk -v e="$1" 'substr($0, 1, 8) == sprintf("%-8s", e) { split(substr($0, 9), c, " "); print c[1] }' \
    "$trabajo/tiempos" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
ref=$(mediana "1 foto") j1=$(mediana "-j 1") j2=$(mediana "-j 2")
awk -v r="$ref" -v a="$j1" -v b="$j2" 'BEGIN {
  printf "medianas: 1 foto x copias %.2f s, -j 1 %.2f s (%+.1f %%), -j 2 %.2f s (%.2f x -j 1)\n",
    r, a, (a / r - 1) * 100, b, a / b }'
if [[ -x $ventana ]]; then
  v=$(mediana "ventana") v1=$(mediana "ventana1")
  awk -v v="$v" -v u="$v1" -v b="$j2" 'BEGIN {
    printf "medianas: ventana %.2f s (%.2f x la ventana con 1 hilo, %.2f s; %+.1f %% frente a -j 2)\n",
      v, u / v, u, (v / b - 1) * 100 }'
fi
