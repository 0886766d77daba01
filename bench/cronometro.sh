# Sourced by the benchmark scripts, which keep their files in $trabajo.

# Makes $trabajo, a fresh folder named after `$1` under $TMPDIR (/tmp if
# unset; a tmpfs such as /dev/shm takes the disk's own noise out), removed
# at exit.
crear_trabajo() {
  trabajo=$(mktemp -d "${TMPDIR:-/tmp}/overlay-$1-XXXXXX")
  trap 'rm -rf "$trabajo"' EXIT
}

# Fills $trabajo/origen with `$2` copies of the photo `$1`, put on disk now,
# not while the first run syncs its outputs.
llenar_origen() {
  mkdir "$trabajo/origen"
  local i
  for i in $(seq -w 1 "$2"); do cp "$1" "$trabajo/origen/foto_$i.jpg"; done
  sync
}

# Runs the command given under `/usr/bin/time -v`, the folder
# $trabajo/destino removed first: its output goes to $trabajo/salida, what
# time says to $trabajo/tiempo, and `carga` is set to the 1-minute load
# average as it starts.
cronometrar() {
  rm -rf "$trabajo/destino"
  carga=$(cut -d' ' -f1 /proc/loadavg)
  /usr/bin/time -v -o "$trabajo/tiempo" "$@" >"$trabajo/salida"
}

# One figure of what `/usr/bin/time -v -o ARCHIVO` wrote, by name:
#   tiempo_v ARCHIVO pared|usuario|sistema|rss|fallos
# pared, usuario and sistema in seconds, rss (the peak resident memory) in
# KiB, fallos the minor page faults.
tiempo_v() {
  case $2 in
    pared)
      sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' "$1" |
        awk -F: '{ s = 0; for (i = 1; i <= NF; i++) s = s * 60 + $i; print s }' ;;
    usuario) sed -n 's/.*User time (seconds): //p' "$1" ;;
    sistema) sed -n 's/.*System time (seconds): //p' "$1" ;;
    rss) sed -n 's/.*Maximum resident set size (kbytes): //p' "$1" ;;
    fallos) sed -n 's/.*Minor (reclaiming a frame) page faults: //p' "$1" ;;
    *) echo "tiempo_v: no sé qué es «$2»" >&2; return 2 ;;
  esac
}

# The median of column `$2` of the lines of $trabajo/tiempos whose first
# column is `$1`: the runs so labelled.
mediana() {
  awk -v e="$1" -v c="$2" '$1 == e { print $c }' "$trabajo/tiempos" | sort -n |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# The median, over rounds, of column `$3` of the k-th run labelled `$1`
# divided by that of the k-th labelled `$2`: each run against its own
# round's reference, so that a machine whose speed drifts between rounds
# (a shared host's does, by far more than a few per cent) still compares
# like with like.
mediana_razon() {
  awk -v e="$1" -v r="$2" -v c="$3" '
    $1 == e { a[++na] = $c }
    $1 == r { b[++nb] = $c }
    END { for (i = 1; i <= na && i <= nb; i++) print a[i] / b[i] }' "$trabajo/tiempos" |
    sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}
