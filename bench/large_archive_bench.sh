#!/usr/bin/env bash
# Prints figures, asserts nothing: the shipped i686 mirtal.dll under 32-bit Wine over an
# archive near the format's size limit, as the runner uses it. A folder of ENTRIES
# configuration-like files of MEGABYTES each is packed stored (_PackPbo: an archive as
# large as its content), the archive unpacked (_DecompressPbo) and the unpacked folder
# packed again, compressed (_CompressPbo): the runner's patch procedure without the copying
# of the patch files. Each step runs in a process of its own (a large-address-aware one, as
# the runner is) and prints its wall time and its peaks: address space, private commit,
# working set.
#
# Given an earlier build's mirtal.dll, the same archive is then unpacked by that library,
# in a host without the large-address mark (as the runner was) and in one with it.
#
# Not part of the test run: at the default size (48 x 32 MB, an archive of 1.5 GB) it takes
# a long while under the emulated 32-bit Wine. Try a small size first.
#
#   large_archive_bench.sh BUILD_DIR [ENTRIES] [MEGABYTES] [EARLIER_MIRTAL_DLL] [WORKDIR]
#     BUILD_DIR: the win32 build tree (build/win32) with large_archive_bench built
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

# step HOST_FOLDER ARGS...: one step of the host under Wine; it prints its own figures (the
# Linux side's resident size would be that of Wine's launcher, not of the emulated program).
step() {
  local host=$1
  shift
  "$run" "$host/large_archive_bench.exe" "$@" || true
}

mkdir -p "$work/new" "$work/packed" "$work/unpacked"
cp "$build/bin/large_archive_bench.exe" "$build/bin/mirtal.dll" "$work/new/"

echo "== folder: $entries files of $megabytes MB"
"$run" "$work/new/large_archive_bench.exe" make "$(win "$work/addon")" "$entries" "$megabytes"
"$run" "$work/new/large_archive_bench.exe" store "$(win "$work/addon")" "$(win "$work/packed")"
archive="$work/packed/addon.pbo"
[ -f "$archive" ] || { echo "no archive was made"; exit 0; }
rm -rf "$work/addon"
echo "archive: $(stat -c %s "$archive") bytes"

# unpack_and_repack HOST_FOLDER [unpack-only]: the runner's two calls over the archive.
unpack_and_repack() {
  rm -rf "$work/unpacked"
  mkdir -p "$work/unpacked"
  step "$1" unpack "$(win "$archive")" "$(win "$work/unpacked")"
  if [ -d "$work/unpacked/addon" ] && [ -z "${2:-}" ]; then
    step "$1" pack "$(win "$work/unpacked/addon")" "$(win "$work/unpacked")"
    echo "repacked archive: $(stat -c %s "$work/unpacked/addon.pbo" 2>/dev/null || echo none) bytes"
  fi
}

echo "== this build's library, large-address-aware host (as the runner)"
unpack_and_repack "$work/new"

if [ -n "$earlier" ]; then
  mkdir -p "$work/old" "$work/old-laa"
  cp "$build/bin/large_archive_bench_2gb.exe" "$work/old/large_archive_bench.exe"
  cp "$build/bin/large_archive_bench.exe" "$work/old-laa/large_archive_bench.exe"
  cp "$earlier" "$work/old/mirtal.dll"
  cp "$earlier" "$work/old-laa/mirtal.dll"
  echo "== earlier library, host without the large-address mark (as the runner was)"
  unpack_and_repack "$work/old" unpack-only
  echo "== earlier library, large-address-aware host"
  unpack_and_repack "$work/old-laa" unpack-only
fi
