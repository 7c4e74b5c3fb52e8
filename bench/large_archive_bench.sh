#!/usr/bin/env bash
# Prints figures, asserts nothing: the shipped i686 mirtal.dll under 32-bit Wine over an
# archive near the format's size limit, as the runner uses it. A folder of ENTRIES
# configuration-like files of MEGABYTES each is packed (_CompressPbo), the archive
# unpacked (_DecompressPbo) and the unpacked folder packed again: the runner's patch
# procedure without the copying of the patch files. Each step runs in a process of its own
# (a large-address-aware one, as the runner is) and prints its wall time and peaks.
#
# Given an earlier build's mirtal.dll, the same archive is then unpacked and the folder
# repacked by that library in a host without the large-address mark, as the runner was.
#
# Not part of the test run: at the default size (48 x 32 MB, an archive of about 1 GB
# compressed) it takes a long while under the emulated 32-bit Wine. Try a small size first.
#
#   large_archive_bench.sh BUILD_DIR [ENTRIES] [MEGABYTES] [EARLIER_MIRTAL_DLL] [WORKDIR]
#     BUILD_DIR: the win32 build tree (build/win32), with the target large_archive_bench built
set -euo pipefail

build=$(cd "$1" && pwd)
entries=${2:-48}
megabytes=${3:-32}
earlier=${4:-}
work=${5:-$(mktemp -d "${TMPDIR:-/tmp}/pbo-large.XXXXXX")}
mkdir -p "$work"
work=$(cd "$work" && pwd)
trap 'rm -rf "$work"' EXIT

run="$build/wine-run.sh"
win() { echo "Z:${1//\//\\}"; }

# step HOST_FOLDER ARGS...: one step of the host under Wine, with the Linux side's view of
# it (wall time and the largest resident size of the emulated process) after its own line.
step() {
  local host=$1
  shift
  /usr/bin/time -f 'linux side: wall %e s, peak resident %M KB' -o "$work/time.txt" \
    "$run" "$host/large_archive_bench.exe" "$@" || true
  cat "$work/time.txt"
}

mkdir -p "$work/new" "$work/packed" "$work/unpacked"
cp "$build/bin/large_archive_bench.exe" "$build/bin/mirtal.dll" "$work/new/"

echo "== folder: $entries files of $megabytes MB"
"$run" "$work/new/large_archive_bench.exe" make "$(win "$work/addon")" "$entries" "$megabytes"
echo "== this build's library, large-address-aware host (as the runner)"
step "$work/new" pack "$(win "$work/addon")" "$(win "$work/packed")"
archive="$work/packed/addon.pbo"
[ -f "$archive" ] || { echo "no archive was made"; exit 0; }
echo "archive: $(stat -c %s "$archive") bytes"
rm -rf "$work/addon"
step "$work/new" unpack "$(win "$archive")" "$(win "$work/unpacked")"
step "$work/new" pack "$(win "$work/unpacked/addon")" "$(win "$work/unpacked")"
echo "repacked archive: $(stat -c %s "$work/unpacked/addon.pbo" 2>/dev/null || echo none) bytes"

if [ -n "$earlier" ]; then
  echo "== earlier library ($earlier), host without the large-address mark (as the runner was)"
  mkdir -p "$work/old" "$work/old-out"
  cp "$build/bin/large_archive_bench_2gb.exe" "$work/old/large_archive_bench.exe"
  cp "$earlier" "$work/old/mirtal.dll"
  rm -f "$work/unpacked/addon.pbo" "$work/unpacked/addon.pbo.bak"
  step "$work/old" unpack "$(win "$archive")" "$(win "$work/old-out")"
  step "$work/old" pack "$(win "$work/unpacked/addon")" "$(win "$work/unpacked")"
fi
