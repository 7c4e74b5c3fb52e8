#!/usr/bin/env bash
# Prints figures, asserts nothing (no CTest test runs it): how the patch commands scale.
#  1. Many files into one folder: FILES small patch files (9,999 by default) laid over an
#     archive whose folder data\ holds three of them already (in other letter case).
#     `pbo patch` of the folder and `pbo apply` of the runner made from it, beside `pbo
#     pack` of the patched tree (the pack and read-back both also do): the difference is
#     mostly the lay-over.
#  2. A large payload: PAYLOAD_MB (500 by default) of generated model-like files, 50 MB
#     each, made into a runner and applied over an 8 MB addon; the peak resident memory of
#     `make-patch` and `apply` (`/usr/bin/time -v`) beside the payload.
#  With WINE_ROWS=1 and the win32 build's pbo.exe, the large payload under Wine too: 32-bit
#  Windows code, which a machine whose kernel runs no 32-bit code runs under QEMU.
#
#   bench/scale_bench.sh [FILES] [PAYLOAD_MB]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and the
# win32 build's runner.exe (`cmake --build build/win32 --target runner pbo`). PBO_TOOL=path
# measures another build of the native tool (an older one, for a before/after).
set -euo pipefail
cd "$(dirname "$0")/.."
files=${1:-9999}
payload_mb=${2:-500}

. bench/runner_bench_setup.sh
runner_bench_setup scale-bench runner.exe
pbo=${PBO_TOOL:-$pbo}
echo "tool: $pbo; $(nproc) processors, load $(cut -d' ' -f1-3 /proc/loadavg)"

# measure LABEL COMMAND...: wall and processor time and peak resident memory of the command.
measure() {
  local label=$1
  shift
  if ! /usr/bin/time -v -o time.txt "$@" >out.txt 2>&1; then
    echo "$label: failed:" >&2
    tail -n 5 out.txt >&2
    return 0
  fi
  local wall rss cpu
  wall=$(sed -n 's/.*Elapsed (wall clock) time (h:mm:ss or m:ss): //p' time.txt)
  rss=$(sed -n 's/.*Maximum resident set size (kbytes): //p' time.txt)
  # Processor seconds too: on a shared machine the wall time mostly shows the others' load.
  cpu=$(awk -F': ' '/User time|System time/ { sum += $2 } END { printf "%.2f", sum }' time.txt)
  printf '%-52s wall %8s  cpu %7s s  peak %6d MB\n' "$label" "$wall" "$cpu" $((rss / 1024))
}

# measure_wine LABEL COMMAND...: as measure, for pbo.exe under Wine; /usr/bin/time sees
# only the launcher, so the peak is the Wine process's own (VmHWM, sampled twice a second;
# under QEMU it includes the emulator).
measure_wine() {
  local label=$1 peak=0 pid hwm start job
  shift
  start=$(date +%s.%N)
  "$@" >out.txt 2>&1 &
  job=$!
  while kill -0 "$job" 2>/dev/null; do
    for pid in $(pgrep -f "wine.*pbo\.exe.*scale-bench" || true); do
      hwm=$(awk '/VmHWM/ { print $2 }' "/proc/$pid/status" 2>/dev/null || true)
      [ "${hwm:-0}" -gt "$peak" ] && peak=$hwm
    done
    sleep 0.5
  done
  if ! wait "$job"; then
    echo "$label: failed:" >&2
    tail -n 5 out.txt >&2
    return 0
  fi
  printf '%-52s wall %8s s  peak %6d MB (sampled)\n' "$label" \
    "$(awk -v a="$start" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')" $((peak / 1024))
}

project() {  # project FOLDER TITLE: a project for the target Bench.pbo with FOLDER's files
  rm -rf project
  write_bench_project "$2" Bench.pbo "$(realpath "$1")"
}

# The many files' target holds only three of them, in other letter case: the archive
# format's limit is 9,999 entries in all.
mkdir -p Bench/data targets large-target
for i in 0 1 2; do echo "old $i" >"Bench/data/F_$i.TXT"; done
"$pbo" pack -q Bench targets
"$fixture" make-tree large-target/Bench $((8 * 1024 * 1024)) 11
"$pbo" pack -q large-target/Bench large-target
echo "-- $files files into one folder (target: $(stat -c %s targets/Bench.pbo) bytes)"
mkdir -p many/data
(cd many/data && for ((i = 0; i < files; i++)); do echo "file $i" >"f_$i.txt"; done)
cp targets/Bench.pbo one.pbo
measure "pbo patch (lay-over, unpack, pack, read-back)" "$pbo" patch -q one.pbo many
rm -rf tree && "$pbo" unpack -q one.pbo tree
mkdir -p packed
measure "pbo pack of the patched tree (no lay-over)" "$pbo" pack -q tree/one packed
project many "Scale bench: many files"
measure "pbo make-patch ($files files)" "$pbo" make-patch -q project/project.toml -o many.exe \
  --template "$win32/bin/runner.exe"
mkdir -p apply-many && cp targets/Bench.pbo apply-many/
measure "pbo apply ($files files)" "$pbo" apply -q many.exe apply-many/Bench.pbo

echo "-- a payload of $payload_mb MB"
rm -rf many tree one.pbo* packed apply-many
count=$(((payload_mb + 49) / 50))
for ((i = 0; i < count; i++)); do
  "$fixture" make-file "large/data/part_$i.p3d" model $((payload_mb * 1024 * 1024 / count)) $i
done
echo "   payload: $count files, $(du -sb large | cut -f1) bytes"
project large "Scale bench: large payload"
measure "pbo make-patch ($payload_mb MB)" "$pbo" make-patch -q project/project.toml -o large.exe \
  --template "$win32/bin/runner.exe"
echo "   runner: $(stat -c %s large.exe) bytes"
mkdir -p apply-large && cp large-target/Bench.pbo apply-large/
measure "pbo apply ($payload_mb MB)" "$pbo" apply -q large.exe apply-large/Bench.pbo

if [ -n "${WINE_ROWS:-}" ] && [ -e "$win32/bin/pbo.exe" ]; then
  echo "-- pbo.exe (i686) under Wine; 32-bit code runs under QEMU here"
  "$win32/wine-run.sh" --start >/dev/null 2>&1 || true
  measure_wine "pbo.exe make-patch ($payload_mb MB)" "$win32/wine-run.sh" "$win32/bin/pbo.exe" \
    make-patch -q "$(windows "$work/project/project.toml")" -o "$(windows "$work/large32.exe")" \
    --template "$(windows "$win32/bin/runner.exe")"
  mkdir -p wine-large && cp large-target/Bench.pbo wine-large/
  measure_wine "pbo.exe apply ($payload_mb MB)" "$win32/wine-run.sh" "$win32/bin/pbo.exe" apply -q \
    "$(windows "$work/large.exe")" "$(windows "$work/wine-large/Bench.pbo")"
fi
