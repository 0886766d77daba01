#!/usr/bin/env bash
# The Linux build against the Windows build under Wine, on the same machine:
#
#  1. the command line on COPIAS copies of the Phantom 3 sample (4000 x 2250)
#     at -j 1 and -j 2: wall time of each run, every Windows output compared
#     byte for byte with the Linux one, and the ratios Wine / Linux of the
#     medians;
#  2. the same photo layer by layer (bench/capas: codec, stamp in memory,
#     reading, writing with and without sync, the batch through lote at 1
#     and 2 threads) on COPIAS_CAPAS copies, per photo, and the ratios.
#
#   bench/windows_vs_linux.sh [BUILD_LINUX] [BUILD_WIN] [COPIAS] [REPETICIONES]
#
# Defaults: build, build-win, 80 copies, 5 repetitions; COPIAS_CAPAS
# (environment) 20. Run from the repository root after scripts/build.sh and
# scripts/build-windows.sh. Runs alternate between the builds, one
# repetition at a time, so that drift and other load fall on both alike;
# medians and ranges are over the repetitions. The load average is printed
# beside each run: with other work on the machine the figures mean little.
#
# Wine runs in a throw-away prefix holding Liberation Sans Bold at Arial
# Bold's path, the face fontconfig picks for the Linux build, so that both
# builds draw the same caption. Its wineserver is started once and kept for
# the whole run: what a Windows user never pays (starting Wine) is timed on
# its own, as "arranque" (a run of --version with the server up) and
# "frío" (the same with none up, over a second), not inside each batch.
set -euo pipefail
cd "$(dirname "$0")/.."
linux=$(realpath -m "${1:-build}")
win=$(realpath -m "${2:-build-win}")
copias=${3:-80}
repeticiones=${4:-5}
copias_capas=${COPIAS_CAPAS:-20}
foto=$(realpath -m "${OVERLAY_FOTO:-../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}")
cli_linux=$linux/cli/generador-overlay-cli
cli_win=$win/cli/generador-overlay-cli.exe
capas_linux=$linux/bench/capas
capas_win=$win/bench/capas.exe
wine=/usr/lib/wine/wine64
wineserver=/usr/lib/wine/wineserver
liberation=/usr/share/fonts/truetype/liberation2/LiberationSans-Bold.ttf

for f in "$cli_linux" "$cli_win" "$capas_linux" "$capas_win" "$foto" "$liberation"; do
  [[ -e $f ]] || { echo "falta $f" >&2; exit 2; }
done

ruta_windows() { printf 'Z:%s' "${1//\//\\}"; }

trabajo=$(mktemp -d /tmp/overlay-wvl-XXXXXX)
export WINEPREFIX=$trabajo/prefijo
cerrar() {
  "$wineserver" -k 2>/dev/null || true
  rm -rf "$trabajo"
}
trap cerrar EXIT
trap 'exit 130' INT TERM  # the clean-up runs when stopped too

rutas_dll=""
while read -r r; do rutas_dll+="$(ruta_windows "$r");"; done < "$win/rutas-dll.txt"
export WINEPATH=$rutas_dll WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
timeout 300 "$wine" wineboot -i >/dev/null 2>&1
cp "$liberation" "$WINEPREFIX/drive_c/windows/Fonts/arialbd.ttf"

arranque() {
  local inicio fin
  inicio=$(date +%s.%N)
  "$wine" "$cli_win" --version >/dev/null 2>&1
  fin=$(date +%s.%N)
  awk -v e="$1" -v a="$inicio" -v b="$fin" 'BEGIN { printf "%-12s %7.3f s\n", e, b - a }'
}
# Starting Wine itself, with no wineserver up: what the first command after
# a while costs, and what every run would cost in a prefix that no program
# keeps up.
for _ in 1 2 3; do
  "$wineserver" -w  # the last one gone
  arranque frío >>"$trabajo/tiempos"
done
"$wineserver" -w
"$wineserver" -p  # persistent: the runs below find it up

mkdir "$trabajo/origen"
for i in $(seq -w 1 "$copias"); do cp "$foto" "$trabajo/origen/foto_$i.jpg"; done
sync

carga() { cut -d' ' -f1 /proc/loadavg; }

# medir LABEL COMMAND...: one run into $trabajo/<label> (spelt for Windows
# when the label starts with "wine"), wall seconds appended to
# $trabajo/tiempos as "<label, 12 wide> <seconds> ...".
medir() {
  local etiqueta=$1
  shift
  local destino=$trabajo/${etiqueta// /_}
  rm -rf "$destino"
  sync
  local c inicio fin
  c=$(carga)
  local argumento=$destino
  [[ $etiqueta == wine* ]] && argumento=$(ruta_windows "$destino")
  inicio=$(date +%s.%N)
  "$@" "$argumento" >/dev/null 2>&1
  fin=$(date +%s.%N)
  awk -v e="$etiqueta" -v a="$inicio" -v b="$fin" -v c="$c" \
    'BEGIN { printf "%-12s %7.3f s  carga %s\n", e, b - a, c }' | tee -a "$trabajo/tiempos"
}

# iguales J: every output of the Wine run at -j J is the Linux one's bytes.
iguales() {
  local a=$trabajo/linux_-j_$1/overlay b=$trabajo/wine_-j_$1/overlay n=0 f
  for f in "$a"/*.jpg; do
    cmp -s "$f" "$b/$(basename "$f")" || { echo "DIFIERE: $(basename "$f") a -j $1" >&2; return 1; }
    n=$((n + 1))
  done
  ((n == copias)) || { echo "solo $n salidas de $copias a -j $1" >&2; return 1; }
}

# valores FILE LABEL: the label's figures in FILE, sorted; then their
# median and range.
valores() {
  awk -v e="$2" 'substr($0, 1, 12) == sprintf("%-12s", e) { split(substr($0, 13), c, " "); print c[1] }' \
    "$1" | sort -n
}
mediana() { valores "$@" | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
rango() { valores "$@" | awk 'NR == 1 { a = $1 } { b = $1 } END { printf "%.2f–%.2f", a, b }'; }

echo "== orden: $copias copias de $(basename "$foto"); $(nproc) núcleos"
echo "linux: $cli_linux"
echo "wine:  $cli_win ($("$wine" --version))"
arranque arranque >/dev/null  # the first warm start loads the prefix: not a fair figure
for r in $(seq "$repeticiones"); do
  for j in 1 2; do
    # Which build goes first alternates, so neither always follows the other.
    if ((r % 2)); then orden=(linux wine); else orden=(wine linux); fi
    for quien in "${orden[@]}"; do
      if [[ $quien == linux ]]; then
        medir "linux -j $j" "$cli_linux" -q -j "$j" "$trabajo/origen"
      else
        medir "wine -j $j" "$wine" "$cli_win" -q -j "$j" "$(ruta_windows "$trabajo/origen")"
      fi
    done
    iguales "$j"
  done
  arranque arranque | tee -a "$trabajo/tiempos"
done
echo "salidas idénticas byte a byte en cada repetición"

# Layer by layer: one repetition of capas per run, alternating.
echo "== capas: $copias_capas copias, ms por foto"
for r in $(seq "$repeticiones"); do
  if ((r % 2)); then orden=(linux wine); else orden=(wine linux); fi
  for quien in "${orden[@]}"; do
    c=$(carga)
    if [[ $quien == linux ]]; then
      salida=$("$capas_linux" "$foto" "$copias_capas" 1)
    else
      salida=$("$wine" "$capas_win" "$(ruta_windows "$foto")" "$copias_capas" 1 2>/dev/null | tr -d '\r')
    fi
    # "<capa>\t<ms>..." becomes "<capa, 12 wide> <ms>" in the build's file.
    grep -v '^#' <<<"$salida" | awk -F'\t' '{ printf "%-12s %s\n", $1, $2 }' >>"$trabajo/capas-$quien"
    echo "$quien: $(grep -v '^#' <<<"$salida" | cut -f1,2 | tr '\t\n' '= ')carga $c"
  done
done

echo "== resumen"
for j in 1 2; do
  l=$(mediana "$trabajo/tiempos" "linux -j $j") w=$(mediana "$trabajo/tiempos" "wine -j $j")
  awk -v j="$j" -v l="$l" -v w="$w" -v rl="$(rango "$trabajo/tiempos" "linux -j $j")" \
    -v rw="$(rango "$trabajo/tiempos" "wine -j $j")" 'BEGIN {
    printf "orden -j %s: linux %.2f s (%s), wine %.2f s (%s): wine/linux %.3f\n", j, l, rl, w, rw, w / l }'
done
a=$(mediana "$trabajo/tiempos" arranque) f=$(mediana "$trabajo/tiempos" frío)
awk -v a="$a" -v f="$f" -v w1="$(mediana "$trabajo/tiempos" "wine -j 1")" -v l1="$(mediana "$trabajo/tiempos" "linux -j 1")" \
  -v w2="$(mediana "$trabajo/tiempos" "wine -j 2")" -v l2="$(mediana "$trabajo/tiempos" "linux -j 2")" 'BEGIN {
  printf "arranque de wine %.2f s; sin él: wine/linux %.3f a -j 1, %.3f a -j 2\n",
    a, (w1 - a) / l1, (w2 - a) / l2
  printf "arranque de wine en frío %.2f s; con él en cada orden: wine/linux %.3f a -j 1, %.3f a -j 2\n",
    f, (w1 - a + f) / l1, (w2 - a + f) / l2 }'
while read -r capa; do
  l=$(mediana "$trabajo/capas-linux" "$capa") w=$(mediana "$trabajo/capas-wine" "$capa")
  awk -v e="$capa" -v l="$l" -v w="$w" -v rl="$(rango "$trabajo/capas-linux" "$capa")" \
    -v rw="$(rango "$trabajo/capas-wine" "$capa")" 'BEGIN {
    printf "capa %-10s linux %7.2f ms (%s), wine %7.2f ms (%s): wine/linux %.3f\n", e, l, rl, w, rw, w / l }'
done < <(cut -c1-12 "$trabajo/capas-linux" | sed 's/ *$//' | awk '!visto[$0]++')
