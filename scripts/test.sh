#!/usr/bin/env bash
# The project's one test command: installs what the build needs, then configures, builds
# and tests the shipping i686 build (static checks, and its files run under Wine's 32-bit
# half), the x86-64 Windows build (the same tests in the second word size, under Wine) and
# the native build (unit tests with sanitizers and a short run of every fuzz target).
# Ends with each build's CTest totals and durations; exits non-zero if any step of any
# build failed.
set -uo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
bash scripts/bootstrap.sh || exit 1
mkdir -p build

status=0
summary=()
for preset in win32 win64 native; do
  preset_started=$SECONDS
  log="build/$preset.test.log"
  result=""
  echo "=== $preset: configure"
  if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1; then
    cat "build/$preset.configure.log"
    result="configure FAILED"
  else
    rm -f "build/$preset.configure.log"
    echo "=== $preset: build"
    if ! cmake --build --preset "$preset"; then
      result="build FAILED"
    else
      echo "=== $preset: test"
      ctest --preset "$preset" 2>&1 | tee "$log"
      ctest_status=${PIPESTATUS[0]}
      # CTest's own totals line, e.g. "100% tests passed, 0 tests failed out of 31".
      result=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
      [ -n "$result" ] || result="ctest printed no totals"
      if [ "$ctest_status" -ne 0 ]; then
        failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' |
          sed -E 's/^[[:space:]]+[0-9]+ - //' | tr '\n' ';')
        result="$result (ctest exit $ctest_status)${failed:+; failed: $failed}"
      fi
    fi
  fi
  case "$result" in
    "100% tests passed, 0 tests failed"*) ;;
    *) status=1 ;;
  esac
  summary+=("$(printf '%-7s %4ds  %s' "$preset" $((SECONDS - preset_started)) "$result")")
done

echo
echo "=== Summary (each build's CTest totals; whole command $((SECONDS - started)) s)"
printf '%s\n' "${summary[@]}"
if [ "$status" -eq 0 ]; then echo "=== ALL PASSED"; else echo "=== FAILED"; fi
exit "$status"
