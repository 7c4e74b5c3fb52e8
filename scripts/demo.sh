#!/usr/bin/env bash
# The main job, start to end, on a fresh machine: installs what the build needs, builds
# the shipping patch runner (32-bit, with the 32-bit library inside), makes a sample addon
# archive Torvik.pbo with the project's own library, and runs that very runner on it under
# Wine's 32-bit half.
#
# With a display (DISPLAY set) the runner's window opens for you: press "Apply patch",
# choose the sample archive the script names, wait for "Status: Done", close the window.
# Without one (or with PBO_DEMO_HEADLESS=1) the script drives the window itself on a
# virtual display. Either way it then prints the archive's entries before and after and
# the kept ".bak", and saves screenshots (headless run).
#
#   bash scripts/demo.sh
#   PBO_DEMO_BUILD=build/mine bash scripts/demo.sh   # build in build/mine-win32
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh

if [ -n "${PBO_DEMO_BUILD:-}" ]; then
  win32_dir="${PBO_DEMO_BUILD}-win32"
else
  win32_dir=build/win32
fi

echo "=== Building the shipping runner (i686) and the demonstration program in $win32_dir"
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" --target patch runner_demo -j2

wine_run="$win32_dir/wine-run.sh"
demo="$win32_dir/bin/runner_demo.exe"
demo_dir="$(pwd)/$win32_dir/demo"
shots="$(pwd)/$win32_dir/screenshots"
mkdir -p "$demo_dir" "$shots"
export PBO_DEMO_DIR="Z:${demo_dir//\//\\}"
# make-sample, show-result or whole-run; a failed step has said why on standard error
# and ends the script.
demo_step() {
  if ! "$wine_run" "$demo" "$1"; then
    echo "=== The demonstration failed at its step $1" >&2
    exit 1
  fi
}
# The Wine server and the virtual display go, however the script ends.
trap '"$wine_run" --stop' EXIT

if [ -n "${DISPLAY:-}" ] && [ -z "${PBO_DEMO_HEADLESS:-}" ]; then
  echo "=== Display $DISPLAY: the runner's window opens for you"
  "$wine_run" --start
  demo_step make-sample
  echo
  echo "In the window: press \"Apply patch\", choose"
  echo "  $PBO_DEMO_DIR\\addons\\Torvik.pbo"
  echo "wait for \"Status: Done\", then close the window."
  "$wine_run" "$win32_dir/bin/patch.exe"
  demo_step show-result
else
  echo "=== No display (or PBO_DEMO_HEADLESS): driving the runner on a virtual display"
  export PBO_USE_OWN_DISPLAY=1
  unset DISPLAY
  "$wine_run" --start
  demo_step whole-run
fi

echo
echo "=== Screenshots"
ls -1 "$shots"/demo-*.png 2>/dev/null || echo "  (none: the window was shown on your display)"
echo
echo "=== Shipping files"
echo "  $win32_dir/bin/patch.exe  ($(stat -c %s "$win32_dir/bin/patch.exe") bytes; carries the"
echo "  32-bit library $win32_dir/bin/mirtal.dll, $(stat -c %s "$win32_dir/bin/mirtal.dll") bytes, as its resource DLL/MIRTAL)"
