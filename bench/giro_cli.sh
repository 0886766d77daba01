#!/usr/bin/env bash
# What turning photos upright costs through the command line: COPIAS copies
# of the Phantom 3 sample as stored (orientation 1) and COPIAS copies whose
# EXIF orientation is 6 (seen turned a quarter clockwise: the copy is
# 2250 x 4000), each folder stamped at -j 1 and -j 2 by each command given,
# all of them alternating in one run, REPETICIONES times. Each run prints
# its wall time, CPU time (user + system), minor page faults and peak
# resident memory; then, for each command, the medians and the ratio
# turned / upright. The copies each command makes are compared byte for
# byte with the first command's, so two builds can be set side by side (a
# build of main and one with a change). Last, once each, the runs on a
# folder where upright and turned photos alternate (mezcla): what a block
# kept for the turned ones adds to a run's peak memory, if anything.
#
#   bench/giro_cli.sh [COPIAS] [REPETICIONES] [CLI ...]
#
# By default CLI is build/cli/generador-overlay-cli. Needs exiftool. The
# folders are made under /tmp and removed afterwards; nothing is written
# into the repository. Other load on the machine skews the figures: the
# load average is printed with each run, and the runs alternate so that
# what is compared ran side by side.
set -euo pipefail
copias=${1:-20}
repeticiones=${2:-5}
shift $(($# < 2 ? $# : 2))
clis=("$@")
[[ ${#clis[@]} -gt 0 ]] || clis=(build/cli/generador-overlay-cli)
foto=${OVERLAY_FOTO:-$(dirname "$0")/../../shared/samples/dji_fc300s_phantom3std_4000x2250.jpg}

trabajo=$(mktemp -d /tmp/overlay-giro-XXXXXX)
trap 'rm -rf "$trabajo"' EXIT
mkdir "$trabajo/o1" "$trabajo/o6" "$trabajo/mezcla"
cp "$foto" "$trabajo/o1/foto.jpg"
cp "$foto" "$trabajo/o6/foto.jpg"
exiftool -q -Orientation#=6 -overwrite_original "$trabajo/o6/foto.jpg"
for o in o1 o6; do
  for i in $(seq -w 2 "$copias"); do cp "$trabajo/$o/foto.jpg" "$trabajo/$o/foto_$i.jpg"; done
done
for i in $(seq -w 1 "$copias"); do
  cp "$trabajo/o$((10#$i % 2 ? 1 : 6))/foto.jpg" "$trabajo/mezcla/foto_$i.jpg"
done
# The copies go to disk now, not while the first run syncs its outputs.
sync

# Runs command number $1 on folder $2 at -j $3 and appends
# "<command> <folder> <j> <wall> <cpu> <minor faults> <peak KiB> <load>" to
# the table.
medir() {
  local k=$1 o=$2 j=$3
  local destino=$trabajo/destino-$k-$o
  rm -rf "$destino"
  local carga
  carga=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -v -o "$trabajo/tiempo" "${clis[$k]}" -q -j "$j" "$trabajo/$o" "$destino"
  local pared cpu fallos pico
  pared=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$trabajo/tiempo" |
    awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }')
  cpu=$(sed -n 's/.*\(User\|System\) time (seconds): //p' "$trabajo/tiempo" | awk '{ s += $1 } END { print s }')
  fallos=$(sed -n 's/.*Minor (reclaiming a frame) page faults: //p' "$trabajo/tiempo")
  pico=$(sed -n 's/.*Maximum resident set size (kbytes): //p' "$trabajo/tiempo")
  echo "$k $o $j $pared $cpu $fallos $pico $carga" >>"$trabajo/tabla"
  awk -v k="$k" -v o="$o" -v j="$j" -v t="$pared" -v c="$cpu" -v f="$fallos" -v r="$pico" -v l="$carga" \
    'BEGIN { printf "cli %d %s -j %d %7.2f s %7.2f s CPU %8d fallos %6.1f MiB carga %s\n", k, o, j, t, c, f, r / 1024, l }'
  if [[ $k -gt 0 ]] && ! diff -rq "$trabajo/destino-0-$o" "$destino" >/dev/null; then
    echo "las copias de cli $k en $o no son las de cli 0" >&2
    exit 1
  fi
}

for k in "${!clis[@]}"; do echo "cli $k: ${clis[$k]}"; done
echo "$copias copias de $(basename "$foto") en orientación 1 (o1) y 6 (o6)"
for _ in $(seq "$repeticiones"); do
  for j in 1 2; do
    for o in o1 o6; do
      for k in "${!clis[@]}"; do medir "$k" "$o" "$j"; done
    done
  done
done

# Median of column $4 (4 wall, 5 CPU, 6 faults, 7 peak) of command $1, folder
# $2, -j $3.
mediana() {
  awk -v k="$1" -v o="$2" -v j="$3" -v c="$4" '$1 == k && $2 == o && $3 == j { print $c }' \
    "$trabajo/tabla" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
echo "medianas de $repeticiones (o6 / o1: lo que cuesta girar)"
for k in "${!clis[@]}"; do
  for j in 1 2; do
    a=$(mediana "$k" o1 "$j" 4) b=$(mediana "$k" o6 "$j" 4)
    ca=$(mediana "$k" o1 "$j" 5) cb=$(mediana "$k" o6 "$j" 5)
    fa=$(mediana "$k" o1 "$j" 6) fb=$(mediana "$k" o6 "$j" 6)
    ra=$(mediana "$k" o1 "$j" 7) rb=$(mediana "$k" o6 "$j" 7)
    awk -v k="$k" -v j="$j" -v a="$a" -v b="$b" -v ca="$ca" -v cb="$cb" -v fa="$fa" -v fb="$fb" \
      -v ra="$ra" -v rb="$rb" \
      'BEGIN { printf "cli %d -j %d: pared %.2f / %.2f s = %.3f x, CPU %.2f / %.2f s = %.3f x, fallos %d / %d, pico %.1f / %.1f MiB\n",
        k, j, b, a, b / a, cb, ca, cb / ca, fb, fa, rb / 1024, ra / 1024 }'
  done
done
for j in 1 2; do
  for k in "${!clis[@]}"; do medir "$k" mezcla "$j"; done
done
