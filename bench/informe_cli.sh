#!/usr/bin/env bash
# What the PDF report (--pdf) adds to a run, through the whole command:
# COPIAS copies of one photo (by default the Phantom 3 sample) stamped at
# -j 2 four ways, alternating in one run so that all see the same machine:
# ordinary, ordinary with the report, keeping the quality
# (--calidad-original), and keeping it with the report. Each run prints
# its wall time, user time, peak resident memory and the report's size;
# the end, the medians and what the report adds to each way.
#
#   bench/informe_cli.sh [BUILD_DIR] [FOTO] [COPIAS=200] [REPETICIONES=3] [FOTOS_POR_PAGINA=2]
#
# The batch is made under $TMPDIR (/tmp if unset) and removed afterwards.
set -euo pipefail
source "$(dirname "$0")/cronometro.sh"
build=${1:-build}
foto=${2:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}
copias=${3:-200}
repeticiones=${4:-3}
por_pagina=${5:-2}
cli=$build/cli/generador-overlay-cli

crear_trabajo informe
cp "$foto" "$trabajo/foto.jpg"
llenar_origen "$trabajo/foto.jpg" "$copias"

# Prints "<label> <wall> s <user> s user <rss> KiB <report bytes> bytes carga <1-min load>".
medir() {
  local etiqueta=$1 carga tamano
  shift
  cronometrar "$@"
  tamano=$(stat -c %s "$trabajo/destino/overlay/informe.pdf" 2>/dev/null || echo 0)
  printf '%-16s %7.2f s %7.2f s user %8d KiB %10d bytes carga %s\n' "$etiqueta" \
    "$(tiempo_v "$trabajo/tiempo" pared)" "$(tiempo_v "$trabajo/tiempo" usuario)" \
    "$(tiempo_v "$trabajo/tiempo" rss)" "$tamano" "$carga" | tee -a "$trabajo/tiempos"
}

echo "$copias copias de $(basename "$foto"), $por_pagina por página"
pdf=(--pdf --pdf-fotos-por-pagina "$por_pagina")
for _ in $(seq "$repeticiones"); do
  medir ordinaria "$cli" -q -j 2 "$trabajo/origen" "$trabajo/destino"
  medir ordinaria+pdf "$cli" -q -j 2 "${pdf[@]}" "$trabajo/origen" "$trabajo/destino"
  medir conservada "$cli" -q -j 2 --calidad-original "$trabajo/origen" "$trabajo/destino"
  medir conservada+pdf "$cli" -q -j 2 --calidad-original "${pdf[@]}" "$trabajo/origen" \
    "$trabajo/destino"
done

# Medians (mediana, cronometro.sh) of columns 2 wall, 4 user, 7 rss.
for modo in ordinaria conservada; do
  awk -v m="$modo" \
    -v s="$(mediana "$modo" 2)" -v c="$(mediana "$modo+pdf" 2)" \
    -v rs="$(mediana "$modo" 7)" -v rc="$(mediana "$modo+pdf" 7)" 'BEGIN {
      printf "%s medianas: pared %.2f s sin informe, %.2f s con él: %+.1f %%; pico %d / %d KiB\n",
        m, s, c, (c / s - 1) * 100, rs, rc }'
done
