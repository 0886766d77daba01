#!/usr/bin/env bash
# What keeping the photos' quality (--calidad-original) costs against the
# ordinary stamp, through the whole command: COPIAS copies of one photo
# (by default the Phantom 3 sample; "generada" for the benchmark's 20 MP
# photo, "generada-progresiva" for it progressive) stamped at -j 1 and
# -j 2, the two ways alternating in one run so that both see the same
# machine. Each run prints its wall time, user time and minor page faults;
# the end, the medians and the ratio of the kept way to the ordinary one.
#
#   bench/calidad_cli.sh [BUILD_DIR] [FOTO] [COPIAS=20] [REPETICIONES=3]
#
# The batch is made under $TMPDIR (/tmp if unset) and removed afterwards.
set -euo pipefail
source "$(dirname "$0")/cronometro.sh"
build=${1:-build}
foto=${2:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}
copias=${3:-20}
repeticiones=${4:-3}
cli=$build/cli/generador-overlay-cli

crear_trabajo calidad
case $foto in
  generada) "$build/bench/generar_foto" "$trabajo/foto.jpg" ;;
  generada-progresiva) "$build/bench/generar_foto" "$trabajo/foto.jpg" 5472 3648 progresivo ;;
  *) cp "$foto" "$trabajo/foto.jpg" ;;
esac
llenar_origen "$trabajo/foto.jpg" "$copias"

# Prints "<label> <wall> s <user> s user <faults> fallos carga <1-min load>".
medir() {
  local etiqueta=$1 carga
  shift
  cronometrar "$@"
  printf '%-16s %7.2f s %7.2f s user %8d fallos carga %s\n' "$etiqueta" \
    "$(tiempo_v "$trabajo/tiempo" pared)" "$(tiempo_v "$trabajo/tiempo" usuario)" \
    "$(tiempo_v "$trabajo/tiempo" fallos)" "$carga" | tee -a "$trabajo/tiempos"
}

echo "$copias copias de $(basename "$foto")"
for _ in $(seq "$repeticiones"); do
  for j in 1 2; do
    medir "ordinaria-j$j" "$cli" -q -j "$j" "$trabajo/origen" "$trabajo/destino"
    medir "conservada-j$j" "$cli" -q -j "$j" --calidad-original "$trabajo/origen" "$trabajo/destino"
  done
done

# Medians (mediana, cronometro.sh) of columns 2 wall, 4 user, 7 faults.
for j in 1 2; do
  awk -v j="$j" \
    -v op="$(mediana "ordinaria-j$j" 2)" -v cp="$(mediana "conservada-j$j" 2)" \
    -v ou="$(mediana "ordinaria-j$j" 4)" -v cu="$(mediana "conservada-j$j" 4)" \
    -v of="$(mediana "ordinaria-j$j" 7)" -v cf="$(mediana "conservada-j$j" 7)" 'BEGIN {
      printf "-j %d medianas: pared %.2f s / %.2f s = %.2f x; user %.2f s / %.2f s = %.2f x; fallos %d / %d\n",
        j, cp, op, cp / op, cu, ou, cu / ou, cf, of }'
done
