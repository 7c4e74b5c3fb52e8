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
# (the figure to compare on a loaded machine): the status spy inside the runner stamps each
# text with the performance counter and the process's processor time as the runner sets
# it (no polling; sub-millisecond resolution for the wall time, the system's accounting
# tick for the processor time), and the driver adds the moment it saw the open-file dialog
# up (it looks every 20 ms; the processor time of "Extracting resources" runs on to
# "Unpacking", over the dialog). So:
#   "Status: Extracting resources" to the dialog: writing the payload and the library
#   the dialog to "Status: Unpacking X": the driver typing the name (not the runner's work)
#   "Status: Unpacking X": _DecompressPbo of the target into the temporary folder
#   "Status: Copying files": the payload copied over the unpacked tree
#   "Status: Compressing X": _CompressPbo of the tree over the target (the old kept as .bak)
#   "Status: Successfully patched: X": removing the unpacked tree
#   "Status: Deleting temporary files": removing the payload and the temporary folders
# then the whole run's wall time. The load average is printed with each round.
#
#   bench/patch_stages_bench.sh [ADDON_MEGABYTES] [PAYLOAD_MEGABYTES] [ROUNDS]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and the
# win32 build's runner.exe, runner_demo.exe and the spy (`cmake --build build/win32
# --target runner runner_demo runner_status_spy`). Works in build/win32/patch-stages-bench
# (Wine's Z: drive; removed at the end unless PBO_BENCH_KEEP is set).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
addon_mb=${1:-54}
payload_mb=${2:-4}
rounds=${3:-2}

. "$root/bench/runner_bench_setup.sh"
runner_bench_setup patch-stages-bench runner.exe runner_demo.exe runner_status_spy.dll
mib() { echo $(($1 * 1024 * 1024 / $2)); }

# The addon: of every 54 parts, 2 of text, 30 of models (20 files), 22 of textures (44 files).
total=$((addon_mb * 1024 * 1024))
"$fixture" make-file Vehicles/config.cpp text $((total / 54)) 5401
for i in 1 2 3 4; do
  "$fixture" make-file "Vehicles/scripts/cfg_part$i.hpp" text $((total / 54 / 4)) $((5410 + i))
done
for i in $(seq 1 20); do
  "$fixture" make-file "Vehicles/models/vehicle_$i.p3d" model $((total * 30 / 54 / 20)) $((5420 + i))
done
for i in $(seq 1 44); do
  "$fixture" make-file "Vehicles/textures/vehicle_${i}_co.paa" random $((total * 22 / 54 / 44)) \
    $((5450 + i))
done
mkdir -p targets
"$pbo" pack -q Vehicles targets

# The patch: a new config.cpp, two models replaced, one texture added.
patch=project/patch/Vehicles
part=$((payload_mb * 1024 * 1024 / 4))
"$fixture" make-file "$patch/config.cpp" text "$part" 5501
"$fixture" make-file "$patch/models/vehicle_3.p3d" model "$part" 5502
"$fixture" make-file "$patch/models/vehicle_7.p3d" model "$part" 5503
"$fixture" make-file "$patch/textures/vehicle_45_co.paa" random "$part" 5504
write_bench_project "Stage benchmark patch" Vehicles.pbo patch/Vehicles
mkdir -p made
"$pbo" make-patch -q project/project.toml -o made/VehiclesPatch.exe --template "$win32/bin/runner.exe"
echo "addon: $(find Vehicles -type f | wc -l) files, $(find Vehicles -type f -printf '%s\n' |
  awk '{ s += $1 } END { print s }') bytes; target: Vehicles.pbo," \
  "$(stat -c %s targets/Vehicles.pbo) bytes (compressed)"
echo "patch: $(find "$patch" -type f | wc -l) files, $(find "$patch" -type f -printf '%s\n' |
  awk '{ s += $1 } END { print s }') bytes; runner: $(stat -c %s made/VehiclesPatch.exe) bytes"

"$win32/wine-run.sh" --start >/dev/null 2>&1 || true
for round in $(seq 1 "$rounds"); do
  mkdir -p "round$round"
  cp targets/Vehicles.pbo "round$round/"
  echo "-- round $round, load before: $(cut -d" " -f1-3 /proc/loadavg)"
  PBO_DEMO_DIR=$(windows "$work/demo$round") "$win32/wine-run.sh" "$win32/bin/runner_demo.exe" \
    drive "$(windows "$work/made/VehiclesPatch.exe")" "$(windows "$work/round$round/Vehicles.pbo")" ||
    echo "   (the driven run failed)"
  echo "   load after: $(cut -d" " -f1-3 /proc/loadavg)"
done

# Not a check, a note: the runner's result holds the entries of the tool's own apply.
mkdir -p native && cp targets/Vehicles.pbo native/
"$pbo" apply made/VehiclesPatch.exe native/Vehicles.pbo >/dev/null
"$pbo" unpack -q native/Vehicles.pbo unpacked-native
"$pbo" unpack -q round1/Vehicles.pbo unpacked-runner
if diff -r unpacked-native unpacked-runner >/dev/null; then
  echo "   (the runner's archive holds the same entries as the tool's apply)"
else
  echo "   (the runner's archive's entries DIFFER from the tool's apply)"
fi
