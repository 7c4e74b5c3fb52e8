#!/usr/bin/env bash
# Prints figures, asserts nothing: `pbo pack` of the stage benchmark's 54 MB addon (class
# text, model-like binaries, incompressible textures; bench/patch_stages_bench.sh builds
# the same files) by default, where an entry whose block would not be smaller than its
# file is stored, and with --compress-all, where every entry is compressed; beside them
# tar with gzip -6 and with zstd -3 over the same files. Archive bytes and the median wall
# time of the rounds (the commands alternate within each round), each as a ratio of the
# default pack's. The processors the run may use and the load average are printed, since
# other work on a shared machine moves every time.
#
#   bench/pack_store_bench.sh [ADDON_MEGABYTES] [ROUNDS]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and
# zstd (scripts/bootstrap.sh installs it).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. "$root/bench/vehicles_addon.sh"
addon_mb=${1:-54}
rounds=${2:-5}

native=build/native-release
[ -x "$native/bin/pbo" ] || native=build/native
pbo=$root/$native/bin/pbo
fixture=$root/$native/bin/pbo_tool_fixture
for tool in "$pbo" "$fixture"; do
  [ -x "$tool" ] || { echo "missing $tool: build the tool and pbo_tool_fixture first" >&2; exit 1; }
done
command -v zstd >/dev/null || { echo "zstd is not installed (scripts/bootstrap.sh)" >&2; exit 1; }
[ "$native" = build/native ] &&
  echo "note: the native tool is the sanitized build; use the native-release preset for the shipped code's figures"

work=$(mktemp -d "${TMPDIR:-/tmp}/pack-store-bench.XXXXXX")
trap 'cd / && rm -rf "$work"' EXIT
cd "$work"

make_vehicles_addon "$fixture" "$addon_mb"
input=$(find Vehicles -type f -printf '%s\n' | awk '{ s += $1 } END { print s }')
echo "addon: $(find Vehicles -type f | wc -l) files, $input bytes; $(uname -m), $(nproc) processors" \
  "allowed ($(taskset -pc $$ 2>/dev/null | sed 's/.*: //' || echo '?'))"
echo "load before: $(cut -d' ' -f1-3 /proc/loadavg)"

# The commands, by label; each writes its output file (named after the label's index).
labels=("pbo pack (default)" "pbo pack --compress-all" "tar | gzip -6" "tar | zstd -3")
run() {
  case $1 in
    0) rm -f out0/Vehicles.pbo out0/Vehicles.pbo.bak && "$pbo" pack -q Vehicles out0 ;;
    1) rm -f out1/Vehicles.pbo out1/Vehicles.pbo.bak && "$pbo" pack -q --compress-all Vehicles out1 ;;
    2) tar -cf - Vehicles | gzip -6 >out2.tar.gz ;;
    3) tar -cf - Vehicles | zstd -q -3 -T1 >out3.tar.zst ;;
  esac
}
output() {
  case $1 in
    0) echo out0/Vehicles.pbo ;;
    1) echo out1/Vehicles.pbo ;;
    2) echo out2.tar.gz ;;
    3) echo out3.tar.zst ;;
  esac
}
mkdir -p out0 out1
declare -A times
for ((round = 0; round < rounds; round++)); do
  for i in 0 1 2 3; do
    sync
    start=$(date +%s.%N)
    run "$i"
    end=$(date +%s.%N)
    times[$i]+="$(awk "BEGIN { print $end - $start }") "
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }

base_size=$(stat -c %s "$(output 0)")
base_time=$(echo "${times[0]}" | median)
printf '%-26s %12s %8s %9s %8s\n' "" "bytes" "ratio" "median s" "ratio"
for i in 0 1 2 3; do
  size=$(stat -c %s "$(output "$i")")
  seconds=$(echo "${times[$i]}" | median)
  printf '%-26s %12d %8.3f %9.3f %8.2f\n' "${labels[$i]}" "$size" \
    "$(awk "BEGIN { print $size / $base_size }")" "$seconds" \
    "$(awk "BEGIN { print $seconds / $base_time }")"
done
echo "(ratios against the default pack; $rounds rounds; input $input bytes)"
"$pbo" list out0/Vehicles.pbo | awk '$1 == "compressed" { c++ } $1 == "stored" { s++ } END {
  printf "default pack: %d entries compressed, %d stored\n", c, s }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
