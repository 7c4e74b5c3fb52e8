#!/usr/bin/env bash
# Runs the tree deletion test with folder links made by the host's own symbolic links
# (what Wine cannot make itself): a folder holding outside/ (the files that must survive),
# tree/sub/outside-link and root-link, both pointing at outside/.
#   with_folder_links.sh WORK_FOLDER EMULATOR TEST_PROGRAM [ARGS...]
set -euo pipefail
work=$1
shift
rm -rf "$work"
mkdir -p "$work/outside/nested" "$work/tree/sub"
echo kept >"$work/outside/keep.txt"
echo deep >"$work/outside/nested/deep.txt"
echo x >"$work/tree/sub/file.txt"
ln -s "$work/outside" "$work/tree/sub/outside-link"
ln -s "$work/outside" "$work/root-link"
windows="Z:$work"
export PBO_TEST_LINK_FOLDER="${windows//\//\\}"
status=0
"$@" || status=$?
# What the links pointed to must still be there, whatever the program says.
if [ ! -f "$work/outside/keep.txt" ] || [ ! -f "$work/outside/nested/deep.txt" ]; then
  echo "with_folder_links.sh: files behind a link were deleted" >&2
  status=1
fi
rm -rf "$work"
exit "$status"
