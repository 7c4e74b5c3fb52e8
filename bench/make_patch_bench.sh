#!/usr/bin/env bash
# Prints figures, asserts nothing: making a patch runner with `pbo make-patch` from a
# project whose payload is 100 text-like files (50 MB by default), then the same patch
# laid over a copy of a target archive three ways: `pbo apply` natively, `pbo.exe apply`
# (i686) under Wine, and the made i686 runner itself under Wine's 32-bit half, driven from
# "Apply patch" to "Status: Done" by `runner_demo drive`.
#
#   bench/make_patch_bench.sh [PAYLOAD_MEGABYTES] [TARGET_MEGABYTES]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and the
# win32 build's runner.exe, pbo.exe and runner_demo.exe (`cmake --build build/win32
# --target runner pbo runner_demo`).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$(pwd)
payload_mb=${1:-50}
target_mb=${2:-20}
files=100

. "$root/bench/runner_bench_setup.sh"
runner_bench_setup make-patch-bench runner.exe pbo.exe runner_demo.exe

# The target archive: an addon-like folder packed by the tool.
"$fixture" make-tree Torvik $((target_mb * 1024 * 1024)) 7
mkdir -p targets
"$pbo" pack -q Torvik targets
# The payload: text-like files (configuration classes) in a few folders, one of them
# replacing the archive's config.cpp.
python3 - "$files" $((payload_mb * 1024 * 1024)) <<'PY'
import os, random, sys
count, total = int(sys.argv[1]), int(sys.argv[2])
rng = random.Random(42)
words = ["class", "scope", "model", "displayName", "weapons", "magazines", "armor",
         "hiddenSelections", "author", "picture", "icon", "side", "faction", "vehicleClass"]
folders = ["", "scripts/", "config/", "data/ui/", "sounds/text/"]
for index in range(count):
    name = "config.cpp" if index == 0 else f"{folders[index % len(folders)]}patch_{index:03}.hpp"
    size = total // count
    lines, written = [], 0
    while written < size:
        line = f"\tclass {rng.choice(words)}_{rng.randrange(100000)} {{ {rng.choice(words)} = {rng.randrange(1000)}; }};\r\n"
        lines.append(line)
        written += len(line)
    path = os.path.join("project/patch/Torvik", name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", newline="") as f:
        f.write("".join(lines)[:size])
PY
write_bench_project "Benchmark patch" Torvik.pbo patch/Torvik
echo "payload: $(find project/patch -type f | wc -l) files, $(du -sb project/patch | cut -f1) bytes;" \
  "target: targets/Torvik.pbo, $(stat -c %s targets/Torvik.pbo) bytes ($target_mb MB addon-like folder packed)"

# row LOG LABEL COMMAND...: wall seconds of the command; its output is kept in LOG.
row() {
  local log=$1 label=$2
  shift 2
  /usr/bin/time -f '%e' -o time.txt "$@" >"$log" 2>&1 || {
    echo "$label: failed, see below" >&2
    cat "$log" >&2
  }
  printf '%-52s %8.2f s\n' "$label" "$(tail -n1 time.txt)"
}

mkdir -p made native wine-tool runner
cp targets/Torvik.pbo native/ && cp targets/Torvik.pbo wine-tool/ && cp targets/Torvik.pbo runner/
"$win32/wine-run.sh" --start >/dev/null 2>&1 || true

echo "-- wall time"
row make.txt "pbo make-patch (native, template win32 runner.exe)" \
  "$pbo" make-patch -q project/project.toml -o made/TorvikPatch.exe --template "$win32/bin/runner.exe"
echo "   made runner: $(stat -c %s made/TorvikPatch.exe) bytes"
row native.txt "pbo apply (native)" "$pbo" apply made/TorvikPatch.exe native/Torvik.pbo
row wine-tool.txt "pbo.exe apply (i686, Wine)" "$win32/wine-run.sh" "$win32/bin/pbo.exe" apply \
  "$(windows "$work/made/TorvikPatch.exe")" "$(windows "$work/wine-tool/Torvik.pbo")"
PBO_DEMO_DIR=$(windows "$work/demo")
export PBO_DEMO_DIR
row runner.txt "made runner (i686, Wine), driven: whole process" \
  "$win32/wine-run.sh" "$win32/bin/runner_demo.exe" drive \
  "$(windows "$work/made/TorvikPatch.exe")" "$(windows "$work/runner/Torvik.pbo")"
echo "   inside it (the driver's stage times, see bench/patch_stages_bench.sh):"
sed 's/^/   /' runner.txt

# Not a check, a note: the three results should hold the same entries.
for folder in native wine-tool runner; do "$pbo" unpack -q "$folder/Torvik.pbo" "unpacked-$folder"; done
for folder in wine-tool runner; do
  if diff -r unpacked-native "unpacked-$folder" >/dev/null; then
    echo "   ($folder: same entries as the native apply)"
  else
    echo "   ($folder: entries DIFFER from the native apply)"
  fi
done
