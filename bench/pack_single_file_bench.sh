#!/usr/bin/env bash
# Prints figures, asserts nothing: `pbo pack` of a folder holding one large file (24 MB by
# default), once class configuration text and once model-like binary, against `gzip -6` of
# the same file, in the same run. Rounds alternate ours and gzip; for each kind it prints
# the median wall and processor (user + system) seconds of both and their ratio (ours /
# gzip). The load average is printed before each round: on a shared machine a figure
# taken under load says so there.
#
#   bench/pack_single_file_bench.sh PBO FIXTURE [MEGABYTES] [ROUNDS]
#     PBO      the tool (build/native-release/bin/pbo for the shipped code's figures)
#     FIXTURE  its test fixture (build/native-release/bin/pbo_tool_fixture)
#     MEGABYTES the file's size (24), ROUNDS rounds of each (5)
#
# The same files (same seeds) every time, so runs on different code compare. With
# PBO_BASELINE set to another build's tool, that one runs in every round as well (ours,
# the baseline, gzip) and gets its own row, so before and after come from the same
# minutes of the machine. Works in a new temporary folder, removed at the end unless
# PBO_BENCH_KEEP is set.
set -euo pipefail

pbo=$(realpath "$1")
fixture=$(realpath "$2")
megabytes=${3:-24}
rounds=${4:-5}
baseline=${PBO_BASELINE:+$(realpath "$PBO_BASELINE")}
work=$(mktemp -d "${TMPDIR:-/tmp}/pbo-single-file.XXXXXX")
cd "$work"
[ -n "${PBO_BENCH_KEEP:-}" ] || trap 'cd / && rm -rf "$work"' EXIT

"$fixture" make-file text/config.cpp text $((megabytes * 1024 * 1024)) 2401
"$fixture" make-file model/model.p3d model $((megabytes * 1024 * 1024)) 2402
mkdir -p out
echo "one file of $megabytes MB per kind; $(nproc) processors; $rounds rounds, medians"

# timed FILE COMMAND...: appends "wall cpu" of the command (and its children) to FILE.
timed() {
  local into=$1
  shift
  /usr/bin/time -f '%e %U %S' -o time.txt "$@" >/dev/null 2>&1 || echo "   (the command failed)"
  read -r seconds user system <time.txt
  echo "$seconds $(awk "BEGIN { print $user + $system }")" >>"$into"
}

median() {  # FILE COLUMN
  cut -d" " -f"$2" "$1" | sort -g | awk '{ v[NR] = $1 } END {
    print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

for kind in text model; do
  file=$(ls "$kind"/*)
  rm -f "ours-$kind" "base-$kind" "gzip-$kind"
  for round in $(seq 1 "$rounds"); do
    echo "   $kind round $round, load $(cut -d" " -f1-3 /proc/loadavg)"
    rm -f "out/$kind.pbo" "out/$kind.pbo.bak"
    timed "ours-$kind" "$pbo" pack -q "$kind" out
    if [ -n "$baseline" ]; then
      mkdir -p base && rm -f "base/$kind.pbo" "base/$kind.pbo.bak"
      timed "base-$kind" "$baseline" pack -q "$kind" base
    fi
    timed "gzip-$kind" sh -c "gzip -6 <'$file' >'$kind.gz'"
  done
  gzip_wall=$(median "gzip-$kind" 1)
  gzip_cpu=$(median "gzip-$kind" 2)
  for who in ours ${baseline:+base}; do
    wall=$(median "$who-$kind" 1)
    cpu=$(median "$who-$kind" 2)
    printf '%-6s %-4s pbo pack %6.3f s wall %6.3f s cpu | gzip -6 %6.3f s wall %6.3f s cpu |' \
      "$kind" "$who" "$wall" "$cpu" "$gzip_wall" "$gzip_cpu"
    printf ' ratio wall %5.3f cpu %5.3f | %s bytes against %s\n' \
      "$(awk "BEGIN { print $wall / $gzip_wall }")" "$(awk "BEGIN { print $cpu / $gzip_cpu }")" \
      "$(stat -c %s "out/$kind.pbo")" "$(stat -c %s "$kind.gz")"
  done
  if [ -n "$baseline" ]; then
    if cmp -s "out/$kind.pbo" "base/$kind.pbo"; then
      echo "   (ours and the baseline wrote the same archive)"
    else
      echo "   (ours and the baseline wrote DIFFERENT archives)"
    fi
  fi
done
echo "load after: $(cut -d" " -f1-3 /proc/loadavg)"
