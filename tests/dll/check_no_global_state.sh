#!/usr/bin/env bash
# Static check of the library's own code (object files and static libraries): nothing of
# ours runs when the DLL is loaded and nothing of ours keeps state between calls.
#   - no static constructor (a .ctors/.init_array/.CRT$XC* section or a
#     _GLOBAL__sub_I_ function), so loading runs only the run-time's initialisation;
#   - no variable in writable data (.data/.bss symbols), so two calls share nothing.
# Compiler-made references in .data (the exception personality routine, type
# information of caught exceptions) are constants and are not counted.
#   check_no_global_state.sh OBJDUMP FILE...
set -uo pipefail
objdump=$1
shift

report=$("$objdump" -h -t "$@" | awk '
  / file format / {member = $1; sub(/:$/, "", member); delete sec; next}
  /^[[:space:]]+[0-9]+[[:space:]]+\.[^[:space:]]+[[:space:]]+[0-9a-f]+[[:space:]]/ {
    sec[$1 + 1] = $2
    if ($2 ~ /^\.(ctors|init_array|CRT\$XC)/ && $3 !~ /^0+$/) {
      print "static constructor section " $2 " in " member
    }
    next
  }
  /^\[ *[0-9]+\]\(sec +[0-9]+\)/ {
    n = $0; sub(/^.*\(sec +/, "", n); sub(/\).*$/, "", n)
    name = $NF
    if (name ~ /_GLOBAL__sub_I_/) print "static constructor " name " in " member
    if (sec[n] ~ /^\.(data|bss)/ && name !~ /^\./ && name !~ /DW\.ref/) {
      print "writable variable " name " (" sec[n] ") in " member
    }
  }')

if [ -n "$report" ]; then
  echo "FAIL: the library's own code has load-time code or state:"
  echo "$report"
  exit 1
fi
echo "ok: no static constructors and no writable variables in $# files"
