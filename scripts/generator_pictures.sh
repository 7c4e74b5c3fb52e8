#!/usr/bin/env bash
# Takes the README's pictures of the patch generator's window: runs the win32 build's
# generator driver (the scenarios that open it empty, build the sample, and show problems at
# their fields) with PBO_GENERATOR_PICTURES set, then turns the bitmaps it saves into
# docs/patchgen-*.png. Without a window manager Wine may draw no title bar; its black band and
# the frame are trimmed off.
#   scripts/generator_pictures.sh        (after `cmake --build --preset win32 --target generator_driver`)
set -euo pipefail
cd "$(dirname "$0")/.."
bin=build/win32/bin
[ -x "$bin/generator_driver.exe" ] || {
  echo "generator_pictures: build the win32 generator_driver first" >&2
  exit 1
}
shots=$(mktemp -d)
trap 'rm -rf "$shots"' EXIT
# Wine's drive Z: is the machine's root.
(cd "$bin" && PBO_GENERATOR_PICTURES="Z:${shots//\//\\}" LC_ALL=C.UTF-8 \
  ../wine-run.sh generator_driver.exe --gtest_brief=1 \
  --gtest_filter='*SavedProjectReopensWithTheSameFields:*BuiltRunnerIsTheToolsByteForByte:*BadFieldsAreShownAtTheirFieldsInTheToolsWords')
mkdir -p docs
for name in patchgen-empty patchgen-built patchgen-problems; do
  convert "$shots/$name.bmp" -trim +repage -strip "docs/$name.png"
  echo "docs/$name.png"
done
