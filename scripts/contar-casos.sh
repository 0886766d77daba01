#!/usr/bin/env bash
# Reads the log of one test program's run, GoogleTest's or Qt Test's plain
# output (Windows line ends or not), and prints "P F K" on its first line:
# the cases passed, failed and skipped; then each skipped case, one a line
# (GoogleTest: its name; Qt Test: its name and the reason given). A case
# skipped is never counted as passed, so a suite whose fixtures are missing
# does not read as green. A log with no summary (the program died before
# it) reads as "0 1 0".
#
# Usage: scripts/contar-casos.sh LOG
set -euo pipefail
log=$1

if grep -qE '^\[  PASSED  \] [0-9]+' "$log"; then
  awk '
    { sub(/\r$/, "") }
    /^\[  PASSED  \] [0-9]+/ { split($0, c, " "); p = c[4] }
    /^\[  FAILED  \] [0-9]+ tests?, listed below:/ { split($0, c, " "); f = c[4] }
    # The names follow their count line; the lines "[  SKIPPED ] name (N ms)"
    # written as each case ends are not that list.
    /^\[  SKIPPED \] [0-9]+ tests?, listed below:/ { split($0, c, " "); k = c[4]; lista = 1; next }
    lista && /^\[  SKIPPED \] / { sub(/^\[  SKIPPED \] /, ""); nombres[++n] = $0; next }
    { lista = 0 }
    END {
      printf "%d %d %d\n", p, f, k
      for (i = 1; i <= n; i++) print nombres[i]
    }' "$log"
elif grep -qE '^Totals: [0-9]+ passed' "$log"; then
  awk '
    { sub(/\r$/, "") }
    /^Totals: [0-9]+ passed, [0-9]+ failed, [0-9]+ skipped/ {
      gsub(/,/, ""); split($0, c, " "); p = c[2]; f = c[4]; k = c[6]
    }
    /^SKIP   : / { sub(/^SKIP   : /, ""); nombres[++n] = $0 }
    END {
      printf "%d %d %d\n", p, f, k
      for (i = 1; i <= n; i++) print nombres[i]
    }' "$log"
else
  echo "0 1 0"
fi
