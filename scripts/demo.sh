#!/usr/bin/env bash
# The main job, start to end, on a fresh machine: installs what the build needs, builds
# the shipping patch runner (32-bit, with the 32-bit library inside) and the x86-64 build
# that runs here under Wine, makes a sample addon archive Torvik.pbo with the project's
# own library, and runs the patch on it.
#
# With a display (DISPLAY set) the runner's window opens for you: press "Apply patch",
# choose the sample archive the script names, wait for "Status: Done", close the window.
# Without one (or with PBO_DEMO_HEADLESS=1) the script drives the window itself on a
# virtual display. Either way it then prints the archive's entries before and after and
# the kept ".bak", and saves screenshots (headless run).
#
#   bash scripts/demo.sh
#   PBO_DEMO_BUILD=build/mine bash scripts/demo.sh   # build in build/mine-win32, -win64
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh

if [ -n "${PBO_DEMO_BUILD:-}" ]; then
  win32_dir="${PBO_DEMO_BUILD}-win32"
  win64_dir="${PBO_DEMO_BUILD}-win64"
else
  win32_dir=build/win32
  win64_dir=build/win64
fi

echo "=== Building the shipping runner (i686) in $win32_dir"
cmake --preset win32 -B "$win32_dir" >/dev/null
cmake --build "$win32_dir" --target patch -j2

echo "=== Building the x86-64 runner and its driver (run under Wine) in $win64_dir"
cmake --preset win64 -B "$win64_dir" >/dev/null
cmake --build "$win64_dir" --target runner_driver -j2

wine_run="$win64_dir/wine-run.sh"
driver="$win64_dir/bin/runner_driver.exe"
demo_dir="$(pwd)/$win64_dir/demo"
shots="$(pwd)/$win64_dir/screenshots"
mkdir -p "$demo_dir" "$shots"
export PBO_DEMO_DIR="Z:${demo_dir//\//\\}"
demo_test() {
  "$wine_run" "$driver" --gtest_also_run_disabled_tests --gtest_brief=1 \
    --gtest_filter="RunnerDemo.DISABLED_$1"
}

if [ -n "${DISPLAY:-}" ] && [ -z "${PBO_DEMO_HEADLESS:-}" ]; then
  echo "=== Display $DISPLAY: the runner's window opens for you"
  "$wine_run" --start
  demo_test MakeSample
  echo
  echo "In the window: press \"Apply patch\", choose"
  echo "  $PBO_DEMO_DIR\\addons\\Torvik.pbo"
  echo "wait for \"Status: Done\", then close the window."
  "$wine_run" "$win64_dir/bin/patch.exe"
  demo_test ShowResult
else
  echo "=== No display (or PBO_DEMO_HEADLESS): driving the runner on a virtual display"
  export PBO_USE_OWN_DISPLAY=1
  unset DISPLAY
  "$wine_run" --start
  demo_test WholeRun
fi
"$wine_run" --stop

echo
echo "=== Screenshots"
ls -1 "$shots"/demo-*.png 2>/dev/null || echo "  (none: the window was shown on your display)"
echo
echo "=== Shipping files"
echo "  $win32_dir/bin/patch.exe  ($(stat -c %s "$win32_dir/bin/patch.exe") bytes; carries the"
echo "  32-bit library $win32_dir/bin/mirtal.dll, $(stat -c %s "$win32_dir/bin/mirtal.dll") bytes, as its resource DLL/MIRTAL)"
