#!/usr/bin/env bash
# Static check of a runner's resources (the shipped patch.exe, or the template runner.exe):
# both dialog templates with exactly their controls (as the resource compiler decompiles
# them: class names upper-cased, styles as numbers), the icons, the hand cursor, the
# banner, the application manifest and the payload items, each byte for byte what the
# build put in, the library being the library of this build.
#   check_runner_resources.sh WINDRES EXE LIBRARY PATCH_FILE DESCRIPTION BANNER ICON
#                             EXPECTED_DIALOGS EXPECTED_PAYLOAD_MANIFEST
# PATCH_FILE "none": the runner must carry no patch file (the template).
set -euo pipefail
windres=$1 exe=$2 library=$3 patch_file=$4 description=$5 banner=$6 icon=$7 expected=$8
payload_manifest=$9
here=$(cd "$(dirname "$0")" && pwd)
resource() { python3 "$here/pe_resource.py" "$exe" "$1" "$2"; }
fail=0
check() {  # check DESCRIPTION COMMAND...
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAIL: $what"; fail=1; fi
}

rc=$("$windres" -i "$exe" -O rc)
dialogs=$(awk '/^"(INFO_WINDOW|MAIN_WINDOW)" DIALOG/ {on=1} on {print} on && /^END/ {on=0}' <<<"$rc")
check "dialog templates MAIN_WINDOW and INFO_WINDOW" diff <(echo "$dialogs") "$expected"

check "payload DLL/MIRTAL is the library of this build" cmp <(resource DLL MIRTAL) "$library"
check "payload PAYLOAD/MANIFEST is the payload manifest" cmp <(resource PAYLOAD MANIFEST) "$payload_manifest"
if [[ $patch_file == none ]]; then
  check "no patch file RCDATA1/PATCH1" test "$(resource RCDATA1 PATCH1 | wc -c)" -eq 0
  check "payload BINRES/3 is empty" test "$(resource BINRES 3 | wc -c)" -eq 0
else
  check "payload RCDATA1/PATCH1 is the patch file" cmp <(resource RCDATA1 PATCH1) "$patch_file"
  check "payload BINRES/3 is the description" cmp <(resource BINRES 3) "$description"
  check "description is 44 bytes" test "$(resource BINRES 3 | wc -c)" -eq 44
fi

# The application manifest (type 24, id 1): administrator rights asked at start, the
# systems named, and nothing that changes the look (no common-controls version, no DPI
# awareness).
app_manifest=$(resource 24 1 | tr -d '\r')
check "application manifest asks for administrator rights" \
  grep -q '<requestedExecutionLevel level="requireAdministrator" uiAccess="false"/>' <<<"$app_manifest"
for os in e2011457-1546-43c5-a5fe-008deee3d3f0 35138b9a-5d96-4fbd-8e2d-a2440225f93a \
          4a2f28e3-53b9-4441-ba9c-d69d4a4a6e38 1f676c76-80e1-4239-95bb-83d0f6d0da78 \
          8e0f7a12-bfb3-4fe8-b9a5-48fd50a15a9a; do
  check "application manifest names system {$os}" grep -q "<supportedOS Id=\"{$os}\"/>" <<<"$app_manifest"
done
check "application manifest asks for no common-controls version or DPI awareness" \
  bash -c '! grep -qiE "Common-Controls|dpiAware|dpiAwareness" <<<"$0"' "$app_manifest"
# A bitmap resource is the .bmp file without its 14-byte file header.
check "bitmap 104 is the banner" cmp <(resource 2 104) <(tail -c +15 "$banner")
check "banner is 353x129, 24-bit" test "$(resource 2 104 | od -An -tu4 -j4 -N8 | xargs)" = "353 129"
check "banner has 24 bits per pixel" test "$(resource 2 104 | od -An -tu2 -j14 -N2 | xargs)" = "24"

# Icons: the group icons MAINICON and 100 each name one 32x32 image; both images are the
# picture of the icon file (its single image starts after the 22-byte header and entry).
check "group icon MAINICON, one 32x32 image" test "$(resource 14 MAINICON | od -An -tu1 -j6 -N2 | xargs)" = "32 32"
check "group icon 100, one 32x32 image" test "$(resource 14 100 | od -An -tu1 -j6 -N2 | xargs)" = "32 32"
main_image=$(resource 14 MAINICON | od -An -tu2 -j18 -N2 | xargs)
box_image=$(resource 14 100 | od -An -tu2 -j18 -N2 | xargs)
check "icon image of MAINICON is the picture" cmp <(resource 3 "$main_image") <(tail -c +23 "$icon")
check "icon image of 100 is the same picture" cmp <(resource 3 "$box_image") <(tail -c +23 "$icon")

# The hand cursor: 32x32 (the group gives twice the height for the mask), two colours
# (1 bit), hot spot 6,0 (the first two words of the cursor image).
cursor_group=$(resource 12 LINKCURSOR | od -An -tu2 -j6 -N8 | xargs)
check "group cursor LINKCURSOR is 32x32, 1 bit" test "$cursor_group" = "32 64 1 1"
cursor_image=$(resource 12 LINKCURSOR | od -An -tu2 -j18 -N2 | xargs)
check "cursor hot spot is 6,0" test "$(resource 1 "$cursor_image" | od -An -tu2 -N4 | xargs)" = "6 0"
exit "$fail"
