#!/usr/bin/env bash
# Prints figures, asserts nothing: `pbo apply` of a 4 MB patch over the 54 MB addon of
# patch_stages_bench.sh (the same generated files, packed compressed by the native tool,
# 44.9 MB), natively. With a second tool given (the one before entries were passed
# through), both run in alternating rounds over fresh copies of the archive; each round
# prints wall and processor seconds and the load average, then the medians. The tool
# under test also prints its stages (PBO_STAGE_TIMES) in every round.
#
# At the end the result is held against the tree the patch should give (the addon with
# the patch's files over it): what the runner, which rebuilds every entry, would hold.
#
#   bench/apply_pass_through_bench.sh [ROUNDS] [BEFORE_PBO]
#
# Needs the native tool and its fixture (build/native-release, else build/native); no
# Windows build (the runner is made from the fixture's template, whose code never runs).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
. "$root/bench/vehicles_addon.sh"
rounds=${1:-5}
before=${2:-}
native=build/native-release
[ -x "$native/bin/pbo" ] || native=build/native
[ "$native" = build/native ] && echo "note: the sanitized build; use native-release for the shipped code's figures"
pbo=$root/$native/bin/pbo
fixture=$root/$native/bin/pbo_tool_fixture
work=$root/$native/apply-pass-through-bench
rm -rf "$work"
mkdir -p "$work"
[ -n "${PBO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8

make_vehicles_addon "$fixture" 54
mkdir -p targets
"$pbo" pack -q Vehicles targets
make_vehicles_patch "$fixture" 4
patch=project/patch/Vehicles
cp "$root/examples/torvik/banner.bmp" project/banner.bmp
echo "A benchmark patch." >project/description.txt
cat >project/project.toml <<TOML
title = "Pass-through benchmark patch"
description = "description.txt"
banner = "banner.bmp"
link = "http://www.example.org/bench/"
credit = "Benchmark"

[[target]]
archive = "Vehicles.pbo"
files = "patch/Vehicles"
TOML
"$fixture" make-template template.exe
"$pbo" make-patch -q project/project.toml -o VehiclesPatch.exe --template template.exe
echo "addon: $(find Vehicles -type f | wc -l) files, $(du -sb Vehicles | cut -f1) bytes;" \
  "archive $(stat -c %s targets/Vehicles.pbo) bytes; patch $(du -sb "$patch" | cut -f1) bytes"
echo "processors: $(nproc), affinity $(taskset -pc $$ | sed 's/.*: //')"

# One timed apply: prints "wall processor" seconds.
timed() {
  local tool=$1 archive=$2
  /usr/bin/time -f "%e %U %S" -o time.out "$tool" apply -q VehiclesPatch.exe "$archive" \
    >apply.out 2>stages.out || { echo "apply failed:" >&2; cat apply.out stages.out >&2; exit 1; }
  read -r wall user system <time.out
  awk -v w="$wall" -v u="$user" -v s="$system" 'BEGIN { printf "%.3f %.3f\n", w, u + s }'
}
tools=(after)
[ -n "$before" ] && tools=(before after)
declare -A walls cpus
for round in $(seq 1 "$rounds"); do
  for which in "${tools[@]}"; do
    tool=$pbo
    [ "$which" = before ] && tool=$before
    mkdir -p "r$round-$which"
    cp targets/Vehicles.pbo "r$round-$which/"
    read -r wall cpu < <(PBO_STAGE_TIMES=1 timed "$tool" "r$round-$which/Vehicles.pbo")
    walls[$which]+="$wall "
    cpus[$which]+="$cpu "
    printf 'round %d %-6s wall %.3f s  processor %.3f s  load %s\n' "$round" "$which" "$wall" \
      "$cpu" "$(cut -d' ' -f1-3 /proc/loadavg)"
    [ "$which" = after ] && sed 's/^/    /' stages.out
  done
done
median() { tr ' ' '\n' | grep -v '^$' | sort -g | awk '{ v[NR] = $1 } END { print v[int((NR + 1) / 2)] }'; }
for which in "${tools[@]}"; do
  echo "median $which: wall $(echo "${walls[$which]}" | median) s, processor $(echo "${cpus[$which]}" | median) s"
done

# What the runner's result holds: every entry of the addon with the patch laid over.
cp -r Vehicles expected
cp -r "$patch"/. expected/
"$pbo" unpack -q "r1-after/Vehicles.pbo" unpacked
"$pbo" verify -q "r1-after/Vehicles.pbo" && echo "the result verifies whole"
if diff -r expected unpacked/Vehicles >/dev/null; then
  echo "the result holds the same entries (names and contents) as the runner's would"
else
  echo "the result's entries DIFFER from what the runner's would hold"
fi
if [ -n "$before" ]; then
  "$pbo" unpack -q "r1-before/Vehicles.pbo" unpacked-before
  diff -r unpacked-before unpacked >/dev/null && echo "before and after hold the same entries"
fi
