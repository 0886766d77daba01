#!/usr/bin/env bash
# What the band's choices cost against the default band, through the whole
# command: COPIAS copies of one photo (by default the Phantom 3 sample; a
# 640 x 512 thermal sample shows the cost on small photos, where a photo's
# fixed costs weigh most) stamped at -j 1 with the band as it always was,
# at the top (--banda arriba), larger (--tamano grande) and with a logo
# (--logo, a 240 x 120 translucent PNG that bench/generar_logo writes), the
# four ways alternating in one run so that all see the same machine. Each run prints
# its wall time, user time, minor page faults and the 1-minute load as it
# starts; the end, the medians and the ratio of each choice to the default.
#
#   bench/banda_cli.sh [BUILD_DIR] [FOTO] [COPIAS=100] [REPETICIONES=3]
#
# The batch is made under $TMPDIR (/tmp if unset) and removed afterwards.
set -euo pipefail
source "$(dirname "$0")/cronometro.sh"
build=${1:-build}
foto=${2:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}
copias=${3:-100}
repeticiones=${4:-3}
cli=$build/cli/generador-overlay-cli

crear_trabajo banda
llenar_origen "$foto" "$copias"
"$build/bench/generar_logo" "$trabajo/logo.png"

# Prints "<label> <wall> s <user> s user <faults> fallos carga <1-min load>".
medir() {
  local etiqueta=$1
  shift
  cronometrar "$@"
  printf '%-8s %7.2f s %7.2f s user %8d fallos carga %s\n' "$etiqueta" \
    "$(tiempo_v "$trabajo/tiempo" pared)" "$(tiempo_v "$trabajo/tiempo" usuario)" \
    "$(tiempo_v "$trabajo/tiempo" fallos)" "$carga" | tee -a "$trabajo/tiempos"
}

declare -A opciones=([normal]="" [arriba]="--banda arriba" [grande]="--tamano grande"
  [logo]="--logo $trabajo/logo.png")
echo "$copias copias de $(basename "$foto"), -j 1"
modos=(normal arriba grande logo)
for ronda in $(seq 0 $((repeticiones - 1))); do
  # Each round starts at another way, so none always follows the same one.
  for k in 0 1 2 3; do
    modo=${modos[$(((ronda + k) % 4))]}
    # shellcheck disable=SC2086  # the options are words on purpose
    medir "$modo" "$cli" -q -j 1 ${opciones[$modo]} "$trabajo/origen" "$trabajo/destino"
  done
done

# Medians of columns 2 wall and 4 user, and of each round's ratio.
for modo in arriba grande logo; do
  awk -v m="$modo" \
    -v np="$(mediana normal 2)" -v mp="$(mediana "$modo" 2)" \
    -v nu="$(mediana normal 4)" -v mu="$(mediana "$modo" 4)" \
    -v rp="$(mediana_razon "$modo" normal 2)" -v ru="$(mediana_razon "$modo" normal 4)" 'BEGIN {
      printf "%s / normal medianas: pared %.2f s / %.2f s = %+.1f %%; user %.2f s / %.2f s = %+.1f %%\n",
        m, mp, np, (mp / np - 1) * 100, mu, nu, (mu / nu - 1) * 100
      printf "%s / normal, mediana de las razones por ronda: pared %+.1f %%; user %+.1f %%\n",
        m, (rp - 1) * 100, (ru - 1) * 100 }'
done
