#!/usr/bin/env bash
# Longer fuzzing runs that grow a corpus kept outside the checkout, one target after the
# other, each for the given time; ends with every target's final coverage.
#
#   bash scripts/fuzz.sh [SECONDS] [TARGET...]
#
#   SECONDS  per target; default $PBO_FUZZ_SECONDS, else 600
#   TARGET   a fuzz target of the build, by its corpus name (header, decoder, ...) or its
#            program name (fuzz_header, ...); default every target the build defines
#
# Settings from the environment:
#   PBO_FUZZ_CORPUS  the grown corpora, one folder per target
#                    (default ${XDG_CACHE_HOME:-$HOME/.cache}/pbo-fuzz)
#   PBO_FUZZ_BUILD   the sanitized native build tree to use (default build/native, configured
#                    with the native preset if it is not there yet)
#
# Each run reads the committed seeds (fuzz/corpus/<target>, never written) and the grown
# corpus (<corpus>/<target>, where new inputs go). Crash, leak and time-out inputs go to
# <corpus>/artifacts/<target>/, the fuzzer's output to <corpus>/logs/<target>.log.
# Exits non-zero if any target failed (a finding or a fuzzer that did not run).
set -uo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd -P)

seconds=${PBO_FUZZ_SECONDS:-600}
if [ $# -gt 0 ] && [[ $1 =~ ^[0-9]+$ ]]; then
  seconds=$1
  shift
fi

corpus_root=${PBO_FUZZ_CORPUS:-${XDG_CACHE_HOME:-$HOME/.cache}/pbo-fuzz}
build=${PBO_FUZZ_BUILD:-build/native}
case "$(realpath -m "$corpus_root")/" in
  "$repo"/*)
    echo "fuzz.sh: the grown corpus must lie outside the checkout ($corpus_root)" >&2
    exit 2
    ;;
esac

if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake --preset native || exit 1
fi
# The targets are those the build defines (fuzz/CMakeLists.txt registers each as a CTest
# test labelled fuzz, named after its program, fuzz_<corpus>), so a new one is fuzzed here
# without a word changed in this script.
mapfile -t all_targets < <(ctest --test-dir "$build" -L fuzz -N 2>/dev/null |
  sed -nE 's/^ *Test +#[0-9]+: fuzz_([A-Za-z0-9_]+)$/\1/p')
if [ ${#all_targets[@]} -eq 0 ]; then
  echo "fuzz.sh: $build defines no fuzz targets (they need clang and the sanitizers: the native preset)" >&2
  exit 1
fi
targets=()
for name in "$@"; do
  name=${name#fuzz_}
  if [[ ! " ${all_targets[*]} " =~ " $name " ]]; then
    echo "fuzz.sh: unknown target '$name' (known: ${all_targets[*]})" >&2
    exit 2
  fi
  targets+=("$name")
done
[ ${#targets[@]} -gt 0 ] || targets=("${all_targets[@]}")
cmake --build "$build" --target "${targets[@]/#/fuzz_}" || exit 1

status=0
summary=()
for name in "${targets[@]}"; do
  corpus=$corpus_root/$name
  artifacts=$corpus_root/artifacts/$name
  log=$corpus_root/logs/$name.log
  mkdir -p "$corpus" "$artifacts" "$(dirname "$log")"
  before=$(find "$corpus" -type f | wc -l)
  echo "=== fuzz_$name: ${seconds} s, corpus $corpus ($before inputs)"
  # The fuzzer runs inside the corpus folder, so nothing it writes by itself (such as
  # fuzz-N.log) can land in the checkout.
  (cd "$corpus_root" && ASAN_OPTIONS=detect_leaks=1 "$repo/$build/bin/fuzz_$name" \
    -max_total_time="$seconds" -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "$corpus" "$repo/fuzz/corpus/$name") >"$log" 2>&1
  rc=$?
  # libFuzzer's last status line, e.g. "#123 DONE cov: 240 ft: 900 corp: 80/9Kb ...".
  final=$(grep -E '^#[0-9]+' "$log" | tail -n 1 | grep -oE 'cov: [0-9]+ ft: [0-9]+ corp: [^ ]+')
  after=$(find "$corpus" -type f | wc -l)
  result="${final:-no coverage line}, corpus $before -> $after inputs"
  if [ "$rc" -ne 0 ]; then
    status=1
    result="$result; FAILED (exit $rc, see $log and $artifacts)"
  fi
  echo "$result"
  summary+=("$(printf '%-15s %s' "fuzz_$name" "$result")")
done

echo
echo "=== Final coverage after ${seconds} s each"
printf '%s\n' "${summary[@]}"
exit "$status"
