#!/usr/bin/env bash
# Prints figures, asserts nothing: the whole patch of one addon by a made i686 runner
# under Wine's 32-bit half, stage by stage. The addon (54 MB by default) is mostly
# model-like binaries and incompressible textures with some class configuration text,
# packed compressed by the native tool; the patch (4 MB by default) replaces its
# config.cpp and two models and adds a texture. `pbo make-patch` makes the runner from the
# win32 build's template, and `runner_demo drive` presses "Apply patch", chooses the
# archive and waits for "Status: Done", ROUNDS times over a fresh copy of the archive.
#
# Each round prints the moment each status text of the runner was set, counted from the
# press, how long it stood and the runner's processor seconds until its next status text
# (the figure to compare on a loaded machine, where the system accounts it: where 32-bit
# code runs under an emulator, the account Wine gives of the emulated process falls short
# by an order of magnitude, measured: 0.67 s for a 12 s stage while `ps` had the process at
# a whole processor; the bench says so, and the wall times are then the figures to use).
# They are read from outside the runner:
# runner_demo's watch thread reads the status label about every millisecond and the
# runner's processor time (GetProcessTimes) at each change; nothing is loaded into the
# runner (an observer inside it made unpacking 1.93 times as long). The driver adds the
# moments it saw the open-file dialog up (it looks every 20 ms), saw it take the name
# (hidden) and saw it destroyed. So:
#   "Status: Extracting resources" to the dialog: writing the payload and the library
#   the dialog up to taken: the driver typing the name (not the runner's work)
#   taken to "Status: Unpacking X": the dialog's end (Wine without a window manager held a
#     closed dialog ~2 s unless the prefix sets Managed=N, as the build's wine-run.sh does)
#   "Status: Unpacking X": _DecompressPbo of the target into the temporary folder
#   "Status: Copying files": the payload copied over the unpacked tree
#   "Status: Compressing X": _CompressPbo of the tree over the target (the old kept as .bak)
#   "Status: Successfully patched: X": removing the unpacked tree
#   "Status: Deleting temporary files": removing the payload and the temporary folders
# then the whole run's wall time, and at the end the medians of every stage over the
# rounds. The placement (processors, pinning) and the load average are printed with each
# round; PIN=0 runs Wine (its server too) on the first processor only (bench/placement.sh).
#
# BEFORE_TEMPLATE=/path/runner.exe makes a second runner from that template (an older
# build's runner.exe: a template carries its own mirtal.dll, which make-patch keeps) and
# runs the two alternately in every round, the order swapped each round, so one run
# reports before and after side by side ("before" that template, "after" this build's).
#
#   bench/patch_stages_bench.sh [ADDON_MEGABYTES] [PAYLOAD_MEGABYTES] [ROUNDS]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and the
# win32 build's runner.exe and runner_demo.exe (`cmake --build build/win32 --target runner
# runner_demo`). ROUNDS is 5 by default. Works in build/win32/patch-stages-bench (Wine's
# Z: drive; removed at the end unless PBO_BENCH_KEEP is set).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
addon_mb=${1:-54}
payload_mb=${2:-4}
rounds=${3:-5}

. "$root/bench/runner_bench_setup.sh"
. "$root/bench/placement.sh"
. "$root/bench/vehicles_addon.sh"
before_template=${BEFORE_TEMPLATE:+$(realpath "$BEFORE_TEMPLATE")}
runner_bench_setup patch-stages-bench runner.exe runner_demo.exe $before_template
mib() { echo $(($1 * 1024 * 1024 / $2)); }

make_vehicles_addon "$fixture" "$addon_mb"
mkdir -p targets
"$pbo" pack -q Vehicles targets

make_vehicles_patch "$fixture" "$payload_mb"
patch=project/patch/Vehicles
write_bench_project "Stage benchmark patch" Vehicles.pbo patch/Vehicles
mkdir -p made/after
"$pbo" make-patch -q project/project.toml -o made/after/VehiclesPatch.exe \
  --template "$win32/bin/runner.exe"
runners=(after)
if [ -n "$before_template" ]; then
  mkdir -p made/before
  "$pbo" make-patch -q project/project.toml -o made/before/VehiclesPatch.exe \
    --template "$before_template"
  runners=(before after)
  echo "before: a runner made from $before_template; after: from $win32/bin/runner.exe"
fi
echo "addon: $(find Vehicles -type f | wc -l) files, $(find Vehicles -type f -printf '%s\n' |
  awk '{ s += $1 } END { print s }') bytes; target: Vehicles.pbo," \
  "$(stat -c %s targets/Vehicles.pbo) bytes (compressed)"
echo "patch: $(find "$patch" -type f | wc -l) files, $(find "$patch" -type f -printf '%s\n' |
  awk '{ s += $1 } END { print s }') bytes; runner: $(stat -c %s made/after/VehiclesPatch.exe) bytes"

pinned_wine_start "$win32/wine-run.sh"
: >stages.tsv
for round in $(seq 1 "$rounds"); do
  order=("${runners[@]}")
  # The order swapped every other round, so neither runner always runs on a warmer machine.
  if [ $((round % 2)) -eq 0 ] && [ ${#runners[@]} -eq 2 ]; then order=(after before); fi
  for which in "${order[@]}"; do
    mkdir -p "round$round/$which"
    cp targets/Vehicles.pbo "round$round/$which/"
    echo "-- round $round, $which; $(bench_placement)"
    if PBO_DEMO_DIR=$(windows "$work/demo$round-$which") pinned "$win32/wine-run.sh" \
      "$win32/bin/runner_demo.exe" drive "$(windows "$work/made/$which/VehiclesPatch.exe")" \
      "$(windows "$work/round$round/$which/Vehicles.pbo")" >drive.out 2>&1; then
      grep -v "^stage	" drive.out | sed 's/^/   /'
      awk -F'\t' -v which="$which" '$1 == "stage" { print which "\t" $4 "\t" $2 "\t" $3 }' \
        drive.out >>stages.tsv
    else
      sed 's/^/   /' drive.out
      echo "   (the driven run failed)"
    fi
  done
  echo "   load after: $(cut -d" " -f1-3 /proc/loadavg)"
done

# The median of each stage's wall and processor seconds over the rounds, per runner.
echo "-- medians over $rounds rounds (wall seconds, runner processor seconds in brackets)"
if [ -e /proc/sys/fs/binfmt_misc/qemu-i386 ]; then
  echo "   (32-bit code runs under an emulator here: its processor seconds fall far short;" \
    "compare the wall times)"
fi
for which in "${runners[@]}"; do
  echo "   $which:"
  awk -F'\t' -v which="$which" '$1 == which { print $2 }' stages.tsv | awk '!seen[$0]++' |
    while IFS= read -r stage; do
      awk -F'\t' -v which="$which" -v stage="$stage" '
        $1 == which && $2 == stage { wall[++n] = $3; if ($4 != "") cpu[++m] = $4 }
        function median(a, k,   i, j, t) {
          for (i = 2; i <= k; i++) for (j = i; j > 1 && a[j - 1] > a[j]; j--) {
            t = a[j]; a[j] = a[j - 1]; a[j - 1] = t
          }
          return k % 2 ? a[(k + 1) / 2] : (a[k / 2] + a[k / 2 + 1]) / 2
        }
        END {
          line = sprintf("     %8.3f s", median(wall, n))
          line = line (m ? sprintf(" (%7.3f s)", median(cpu, m)) : "            ")
          printf "%s  %s  [%d rounds]\n", line, stage, n
        }' stages.tsv
    done
done

# Not a check, a note: the runners' results hold the entries of the tool's own apply.
mkdir -p native && cp targets/Vehicles.pbo native/
"$pbo" apply made/after/VehiclesPatch.exe native/Vehicles.pbo >/dev/null
"$pbo" unpack -q native/Vehicles.pbo unpacked-native
for which in "${runners[@]}"; do
  rm -rf unpacked-runner
  "$pbo" unpack -q "round1/$which/Vehicles.pbo" unpacked-runner
  if diff -r unpacked-native unpacked-runner >/dev/null; then
    echo "   ($which: the runner's archive holds the same entries as the tool's apply)"
  else
    echo "   ($which: the runner's archive's entries DIFFER from the tool's apply)"
  fi
done
