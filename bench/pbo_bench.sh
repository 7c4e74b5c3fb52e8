#!/usr/bin/env bash
# Prints figures, asserts nothing: `pbo pack` and `pbo unpack` of a generated addon-like
# folder against tar with gzip -6 and with zstd -3 over the same files, wall time and
# peak memory, single-threaded and on all cores.
#
#   pbo_bench.sh PBO FIXTURE [MEGABYTES] [WORKDIR]
set -euo pipefail

pbo=$1
fixture=$2
megabytes=${3:-50}
work=${4:-$(mktemp -d "${TMPDIR:-/tmp}/pbo-bench.XXXXXX")}
cores=$(nproc)
mkdir -p "$work"
cd "$work"
trap 'cd / && rm -rf "$work"' EXIT

"$fixture" make-tree addon $((megabytes * 1024 * 1024)) 42
input=$(du -sb addon | cut -f1)
files=$(find addon -type f | wc -l)
echo "input: addon/, $files files, $input bytes; $cores cores"

# measure LABEL OUTPUT COMMAND...: wall seconds, processor seconds (user + system, which
# other work on a shared machine does not inflate), peak resident memory of the command
# (for a pipeline, its largest process) and the output's size.
measure() {
  local label=$1 output=$2
  shift 2
  sync
  /usr/bin/time -f '%e %U %S %M' -o time.txt "$@" >/dev/null 2>&1
  read -r seconds user system kilobytes <time.txt
  local size=""
  if [ -n "$output" ]; then size=$(stat -c %s "$output"); fi
  printf '%-36s %7.2f s wall %7.2f s cpu %8d KiB peak %12s\n' "$label" "$seconds" \
    "$(awk "BEGIN { print $user + $system }")" "$kilobytes" "$size"
}

echo "-- pack (wall time, processor time, peak memory, output bytes)"
echo "   load before: $(cut -d" " -f1-3 /proc/loadavg)"
mkdir -p out lib
measure "library PackCompressed (1 thread)" lib/addon.pbo "$fixture" lib-pack compressed addon lib
measure "pbo pack -j1" out/addon.pbo "$pbo" pack -q -j1 addon out
rm -f out/addon.pbo.bak
measure "pbo pack -j$cores" out/addon.pbo "$pbo" pack -q "-j$cores" addon out
cmp -s out/addon.pbo lib/addon.pbo && echo "   (pbo pack output identical to the library's)" ||
  echo "   (pbo pack output DIFFERS from the library's)"
rm -f out/addon.pbo.bak
measure "pbo pack --store" stored.pbo "$pbo" pack -q --store addon stored.pbo
measure "tar | gzip -6" addon.tar.gz sh -c 'tar -cf - addon | gzip -6 > addon.tar.gz'
measure "tar | zstd -3 -T1" addon.tar.zst sh -c 'tar -cf - addon | zstd -q -3 -T1 > addon.tar.zst'
measure "tar | zstd -3 -T$cores" addon.tar.zst sh -c "tar -cf - addon | zstd -q -3 -T$cores > addon.tar.zst"

echo "-- unpack"
mkdir -p u1 u2 u3 u4
measure "pbo unpack (compressed)" "" "$pbo" unpack -q out/addon.pbo u1
measure "library UnpackArchive" "" "$fixture" lib-unpack out/addon.pbo u2
measure "pbo unpack (stored)" "" "$pbo" unpack -q stored.pbo u3
measure "tar -xzf" "" tar -xzf addon.tar.gz -C u4
rm -rf u4 && mkdir u4
measure "tar --zstd -xf" "" tar --zstd -xf addon.tar.zst -C u4
diff -r addon u1/addon >/dev/null && echo "   (pbo unpack gives back the folder)"
