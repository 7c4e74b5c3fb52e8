#!/usr/bin/env bash
# Prints figures, asserts nothing: `pbo pack` of a folder of two large entries, one of
# class configuration text and one of model-like binary (64 MB each by default), on one
# thread (-j1) and at the default job count (one per processor), next to gzip -6 of the
# same bytes (both files, one stream) in the same run. For each: wall seconds, processor
# seconds (user + system) and the output's size; the load average is printed before each
# row, since the machine may be shared. A compressor that splits one entry over several
# threads shows here as less wall time at the default than at -j1; with one thread per
# entry the two files give at most two threads work.
#
#   bench/pack_large_entries_bench.sh PBO FIXTURE [WORKDIR] [MEGABYTES] [ROUNDS]
#     PBO      the tool (build/native-release/bin/pbo for the shipped code's figures)
#     FIXTURE  its test fixture (build/native-release/bin/pbo_tool_fixture)
#     WORKDIR  where the folder is made (a new temporary folder by default; removed at
#              the end unless PBO_BENCH_KEEP is set)
#     MEGABYTES the size of each file (64), ROUNDS how often each row runs (2)
#
# The same folder (same seeds) every time, so runs on different code compare.
set -euo pipefail

pbo=$(realpath "$1")
fixture=$(realpath "$2")
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/pbo-large-entries.XXXXXX")}
megabytes=${4:-64}
rounds=${5:-2}
cores=$(nproc)
mkdir -p "$work"
work=$(cd "$work" && pwd)
cd "$work"
[ -n "${PBO_BENCH_KEEP:-}" ] || trap 'cd / && rm -rf "$work"' EXIT

rm -rf two out && mkdir -p two out
"$fixture" make-file two/config.cpp text $((megabytes * 1024 * 1024)) 64001
"$fixture" make-file two/model.p3d model $((megabytes * 1024 * 1024)) 64002
input=$(cat two/config.cpp two/model.p3d | wc -c)
echo "input: two/ = config.cpp (class configuration text) + model.p3d (model-like binary)," \
  "$input bytes; $cores processors"

# measure LABEL OUTPUT COMMAND...: one row. Processor time is that of the command and its
# children (for the gzip pipeline, the shell, cat and gzip).
measure() {
  local label=$1 output=$2
  shift 2
  rm -f "$output" "$output.bak"
  sync
  local load
  load=$(cut -d" " -f1-3 /proc/loadavg)
  /usr/bin/time -f '%e %U %S' -o time.txt "$@" >/dev/null 2>&1 ||
    echo "   ($label: the command failed)"
  read -r seconds user system <time.txt
  printf '%-28s %7.2f s wall %7.2f s cpu (%6.2f user %5.2f sys) %11s bytes  load %s\n' \
    "$label" "$seconds" "$(awk "BEGIN { print $user + $system }")" "$user" "$system" \
    "$(stat -c %s "$output" 2>/dev/null || echo -)" "$load"
}

for round in $(seq 1 "$rounds"); do
  echo "-- round $round"
  measure "pbo pack -j1" out/two.pbo "$pbo" pack -q -j1 two out
  measure "pbo pack (default jobs)" out/two.pbo "$pbo" pack -q two out
  measure "cat both | gzip -6" two.gz sh -c 'cat two/config.cpp two/model.p3d | gzip -6 >two.gz'
done

# Not a check, a note: the archive unpacks to the same two files.
rm -rf back && "$pbo" pack -q two out && "$pbo" unpack -q out/two.pbo back &&
  if diff -r two back/two >/dev/null; then
    echo "   (the archive unpacks to the same two files)"
  else
    echo "   (the archive does NOT unpack to the same files)"
  fi
