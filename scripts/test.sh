#!/usr/bin/env bash
# The project's one test command: installs what the build needs, then configures, builds
# and tests the shipping i686 build (static checks), the x86-64 Windows build (under
# Wine) and the native build (unit tests with sanitizers and a short run of every fuzz
# target). Ends with CTest's summary of the native build; exits non-zero if any step of
# any build failed.
set -uo pipefail
cd "$(dirname "$0")/.."

bash scripts/bootstrap.sh || exit 1

status=0
for preset in win32 win64 native; do
  echo "=== $preset: configure"
  mkdir -p build; cmake --preset "$preset" >"build/$preset.configure.log" 2>&1 ||
    { cat "build/$preset.configure.log"; status=1; continue; }
  rm -f "build/$preset.configure.log"
  echo "=== $preset: build"
  cmake --build --preset "$preset" || { status=1; continue; }
  echo "=== $preset: test"
  ctest --preset "$preset" || status=1
done
exit "$status"
