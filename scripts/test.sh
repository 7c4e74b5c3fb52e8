#!/usr/bin/env bash
# The project's one test command: installs what the build needs, then configures, builds
# and tests the shipping i686 build (static checks, and its files run under Wine's 32-bit
# half), the x86-64 Windows build (the same programs in the second word size, under Wine)
# and the native build (unit tests with sanitizers and a short run of every fuzz target).
#
# The builds take both cores; the Windows tests mostly wait on Wine and its windows. So a
# preset's tests run while the next preset builds: win32 is built first (the native tests
# need its runner template, and those of win64), then its tests start, and so on. Each
# preset's tests write to build/<preset>.test.log; their lines are shown prefixed with the
# preset as they come. Every preset has its own Wine prefix and virtual display.
#
# Ends with each preset's totals (passed, failed, skipped, with the skipped cases named:
# CTest's own skips and those inside a Windows test program, which runs as one CTest test)
# and durations; exits non-zero if any step of any preset failed.
set -uo pipefail
cd "$(dirname "$0")/.."

started=$SECONDS
bash scripts/bootstrap.sh || exit 1
mkdir -p build

presets=(win32 win64 native)
declare -A result built tester

# Configures and builds one preset; on failure leaves its result.
build_preset() {
  local preset=$1 from=$SECONDS
  echo "=== $preset: configure"
  if ! cmake --preset "$preset" >"build/$preset.configure.log" 2>&1; then
    cat "build/$preset.configure.log"
    result[$preset]="configure FAILED"
    return 1
  fi
  rm -f "build/$preset.configure.log"
  echo "=== $preset: build"
  if ! cmake --build --preset "$preset"; then
    result[$preset]="build FAILED"
    return 1
  fi
  built[$preset]=$((SECONDS - from))
}

# Runs one preset's tests in the background; its exit status lands in build/<preset>.test.status.
start_tests() {
  local preset=$1
  echo "=== $preset: test (in the background; lines prefixed [$preset])"
  rm -f "build/$preset.test.status"
  (
    ctest --preset "$preset" >"build/$preset.test.log" 2>&1
    echo $? >"build/$preset.test.status"
  ) &
  tester[$preset]=$!
  # Show the log as it grows, without holding up the rest.
  tail -n +1 -F "build/$preset.test.log" 2>/dev/null --pid="${tester[$preset]}" |
    sed -u "s/^/[$preset] /" &
}

# The cases a preset skipped: CTest's own (a natively discovered case that called
# GTEST_SKIP) and those inside a Windows test program, which CTest counts as one test
# that passed.
skipped_cases() {
  local preset=$1 log=build/$1.test.log
  {
    sed -n '/^The following tests did not run:/,/^$/p' "$log" |
      grep -E '^[[:space:]]+[0-9]+ - ' | sed -E 's/^[[:space:]]+[0-9]+ - ([^ ]+).*/\1/'
    if [ -f "build/$preset/Testing/Temporary/LastTest.log" ]; then
      grep -aE '^\[  SKIPPED \] [^ ]+ \([0-9]+ ms\)' "build/$preset/Testing/Temporary/LastTest.log" |
        sed -E 's/^\[  SKIPPED \] ([^ ]+) .*/\1 (inside its program)/'
    fi
  } | sort -u
}

finish_tests() {
  local preset=$1 log=build/$1.test.log status totals failed skipped count seconds retried
  wait "${tester[$preset]}"
  status=$(cat "build/$preset.test.status" 2>/dev/null || echo 1)
  # CTest's own totals line, e.g. "100% tests passed, 0 tests failed out of 31".
  totals=$(grep -E '^[0-9]+% tests passed' "$log" | tail -n 1)
  [ -n "$totals" ] || totals="ctest printed no totals"
  skipped=$(skipped_cases "$preset")
  count=$(printf '%s' "$skipped" | grep -c . || true)
  result[$preset]="$totals; $count skipped"
  [ "$count" -eq 0 ] || result[$preset]+=": $(printf '%s' "$skipped" | paste -sd ';' | sed 's/;/; /g')"
  # A Wine preset runs a test that failed once more (its preset's "repeat"): a second start
  # of a test is named here, so a pass on the second try is never silent.
  retried=$(grep -E '^ +Start +[0-9]+: ' "$log" | sort | uniq -d | sed -E 's/^ +Start +[0-9]+: //' |
    paste -sd ';' | sed 's/;/; /g')
  [ -z "$retried" ] || result[$preset]+="; passed only when run again: $retried"
  if [ "$status" -ne 0 ]; then
    failed=$(sed -n '/^The following tests FAILED:/,$p' "$log" | grep -E '^[[:space:]]+[0-9]+ - ' |
      sed -E 's/^[[:space:]]+[0-9]+ - //' | tr '\n' ';')
    result[$preset]+=" (ctest exit $status)${failed:+; failed: $failed}"
  fi
  seconds=$(sed -nE 's/^Total Test time \(real\) = +([0-9]+)\..*/\1/p' "$log" | tail -n 1)
  result[$preset]="build ${built[$preset]} s, tests ${seconds:-?} s (done at $((SECONDS - started)) s): ${result[$preset]}"
}

for preset in "${presets[@]}"; do
  if build_preset "$preset"; then
    start_tests "$preset"
  fi
  echo "=== $preset: built at $((SECONDS - started)) s"
done
for preset in "${presets[@]}"; do
  [ -n "${tester[$preset]:-}" ] && finish_tests "$preset"
done
sleep 1  # let the log followers print their last lines

status=0
echo
echo "=== Summary (each preset's CTest totals and skips; whole command $((SECONDS - started)) s)"
for preset in "${presets[@]}"; do
  case "${result[$preset]:-not run}" in
    *": 100% tests passed, 0 tests failed"*) ;;
    *) status=1 ;;
  esac
  printf '%-7s %s\n' "$preset" "${result[$preset]:-not run}"
done
if [ "$status" -eq 0 ]; then echo "=== ALL PASSED"; else echo "=== FAILED"; fi
exit "$status"
