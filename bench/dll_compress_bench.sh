#!/usr/bin/env bash
# Prints figures, asserts nothing: the shipped i686 mirtal.dll's _CompressPbo under 32-bit
# Wine (emulated on machines without IA-32 support, so slow: that is what is compared)
# over the folder of bench/pack_large_entries_bench.sh, two large entries (class
# configuration text and model-like binary, 64 MB each by default, same seeds). dll_bench
# loads the library by name as the runner does and prints, for each of ROUNDS calls, the
# call's wall and processor seconds (the process's own times, read inside it) and the
# archive's size; the whole Wine command's wall seconds (with Wine's start) and the load
# average follow, read from outside. (Wine's processes are started by its server, not as
# children of the command, so their processor time cannot be read from outside.) The calls
# run twice: with the other cores free, then with one held by a competing compression
# (`gzip -6` over and over on a copy of the model file, its output read into /dev/null);
# the two archives are compared byte for byte. The library uses a worker per processor
# Wine reports; the native bench/pack_workers_bench compares worker counts directly. The
# placement (processors, pinning) is printed with the load; PIN=0 runs Wine, its server
# too, on the first processor only (bench/placement.sh).
#
#   bench/dll_compress_bench.sh BUILD_DIR FIXTURE [WORKDIR] [MEGABYTES] [ROUNDS]
#     BUILD_DIR the win32 build tree (build/win32) with dll_bench and mirtal built
#               (`cmake --build build/win32 --target dll_bench mirtal`); build/win64 works
#               too, for the other word size
#     FIXTURE   the native test fixture (build/native-release/bin/pbo_tool_fixture)
#     WORKDIR   where the folder is made (a new temporary folder by default; removed at
#               the end unless PBO_BENCH_KEEP is set)
#     MEGABYTES the size of each file (64), ROUNDS the calls in one process (2)
set -euo pipefail
. "$(dirname "$0")/placement.sh"

build=$(cd "$1" && pwd)
fixture=$(realpath "$2")
work=${3:-$(mktemp -d "${TMPDIR:-/tmp}/pbo-dll-compress.XXXXXX")}
megabytes=${4:-64}
rounds=${5:-2}
mkdir -p "$work"
work=$(cd "$work" && pwd)
[ -n "${PBO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
win() { echo "Z:${1//\//\\}"; }

for needed in "$build/bin/dll_bench.exe" "$build/bin/mirtal.dll" "$build/wine-run.sh"; do
  [ -e "$needed" ] || { echo "missing: $needed (build it first)" >&2; exit 1; }
done

# The library beside the program that loads it, as in the runner's folder.
rm -rf "$work/host" "$work/two" "$work/out"
mkdir -p "$work/host" "$work/out"
cp "$build/bin/dll_bench.exe" "$build/bin/mirtal.dll" "$work/host/"
"$fixture" make-file "$work/two/config.cpp" text $((megabytes * 1024 * 1024)) 64001
"$fixture" make-file "$work/two/model.p3d" model $((megabytes * 1024 * 1024)) 64002
echo "input: two/ = config.cpp (class configuration text) + model.p3d (model-like binary)," \
  "$(cat "$work/two/config.cpp" "$work/two/model.p3d" | wc -c) bytes;" \
  "library: $build/bin/mirtal.dll"

pinned_wine_start "$build/wine-run.sh"
run() {
  echo "== $1: $(bench_placement)"
  /usr/bin/time -f '%e' -o "$work/time.txt" \
    pinned "$build/wine-run.sh" "$work/host/dll_bench.exe" --compress "$(win "$work/two")" \
    "$(win "$work/out")" "$rounds" || echo "(dll_bench failed)"
  printf 'whole Wine command: %.2f s wall; load after: %s\n' "$(cat "$work/time.txt")" \
    "$(cut -d" " -f1-3 /proc/loadavg)"
}
run "other cores free"
cp "$work/out/two.pbo" "$work/free.pbo"

cp "$work/two/model.p3d" "$work/competitor.bin"
setsid sh -c "while :; do gzip -6 < '$work/competitor.bin' > /dev/null; done" &
competitor=$!
trap 'kill -- -$competitor 2>/dev/null || true; [ -n "${PBO_BENCH_KEEP:-}" ] || rm -rf "$work"' EXIT
sleep 1
run "one core held by gzip -6"
kill -- -"$competitor" 2>/dev/null || true
if cmp -s "$work/free.pbo" "$work/out/two.pbo"; then
  echo "archives with the core free and busy: same bytes"
else
  echo "archives with the core free and busy: DIFFER"
fi
