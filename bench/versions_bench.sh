#!/usr/bin/env bash
# Prints figures, asserts nothing: a patch made from two versions of a generated addon,
# and what it costs on the player's side: `pbo make-patch` with `from`/`to` (both versions
# read by content), `pbo apply` on the old version (judged, laid over, removals taken
# out, packed), the same apply again (already patched: judged, nothing written),
# `apply --check` on a third version (named as another version, nothing unpacked) and
# `pbo restore` twice. Wall and processor seconds per step, native tool.
#
#   bench/versions_bench.sh [ADDON_MEGABYTES]
#
# Needs the native tool and its fixture (build/native-release, else build/native) and the
# win32 build's runner.exe (the template make-patch fills).
set -euo pipefail
cd "$(dirname "$0")/.."
addon_mb=${1:-50}

. bench/runner_bench_setup.sh
runner_bench_setup versions-bench runner.exe

# Version 1.03 as generated; 1.04 with a few files changed, added and removed, as an
# update of an addon is; a third version with one file of its own.
"$fixture" make-tree v103/Torvik $((addon_mb * 1024 * 1024)) 2512 >/dev/null
mkdir -p v104 other
cp -r v103/Torvik v104/Torvik
cp -r v103/Torvik other/Torvik
python3 - <<'PY'
import os
files = sorted(os.path.join(d, f) for d, _, fs in os.walk("v104/Torvik") for f in fs)
for path in files[1:6]:                      # five changed
    with open(path, "ab") as f: f.write(b"// 1.04\n")
for path in files[7:9]:                      # two removed
    os.remove(path)
os.makedirs("v104/Torvik/scripts/new", exist_ok=True)
for i in range(3):                           # three added
    with open(f"v104/Torvik/scripts/new/added_{i}.sqf", "w") as f: f.write("hint 'new';\n" * 100)
with open(sorted(os.path.join(d, f) for d, _, fs in os.walk("other/Torvik") for f in fs)[0], "ab") as f:
    f.write(b"modified by hand\n")
PY
"$pbo" pack -q v103/Torvik v103
"$pbo" pack -q other/Torvik other
cp "$root/examples/torvik/banner.bmp" banner.bmp
echo "A benchmark patch." >description.txt
cat >project.toml <<TOML
title = "Torvik 1.04"
description = "description.txt"
banner = "banner.bmp"
link = "http://www.example.org/bench/"
credit = "Benchmark"

[[target]]
archive = "Torvik.pbo"
from = "v103/Torvik.pbo"
to = "v104/Torvik"
TOML

step() {
  local label=$1
  shift
  /usr/bin/time -f "%e %U %S" -o step.time "$@" >step.out 2>&1 || true
  # GNU time puts a line of its own before the figures when the command fails.
  read -r wall user system < <(tail -n 1 step.time)
  printf '%-34s wall %6.2f s  processor %6.2f s  %s\n' "$label" "$wall" \
    "$(awk -v u="$user" -v s="$system" 'BEGIN { print u + s }')" "$(head -c 100 step.out | tr '\n' ' ')"
}

echo "addon: $(du -sm v103/Torvik | cut -f1) MB in $(find v103/Torvik -type f | wc -l) files;" \
  "archive $(du -m v103/Torvik.pbo | cut -f1) MB ($native)"
mkdir -p game
cp v103/Torvik.pbo game/Torvik.pbo
cp other/Torvik.pbo other.pbo.tmp
step "make-patch from two versions" "$pbo" make-patch project.toml -o patch.exe \
  --template "$win32/bin/runner.exe"
step "apply to 1.03 (patched)" "$pbo" apply patch.exe game/Torvik.pbo
step "apply again (already patched)" "$pbo" apply patch.exe game/Torvik.pbo
step "apply --check, patched" "$pbo" apply --check patch.exe game/Torvik.pbo
mkdir -p third
mv other.pbo.tmp third/Torvik.pbo
step "apply --check, another version" "$pbo" apply --check patch.exe third/Torvik.pbo
step "apply, another version" "$pbo" apply patch.exe third/Torvik.pbo
step "restore" "$pbo" restore game/Torvik.pbo
step "restore again" "$pbo" restore game/Torvik.pbo

# The made i686 runner under Wine's 32-bit half, driven from "Apply patch" to "Status:
# Done" (when the win32 build has the driver): on 1.03, then on its result, which it
# judges already patched and leaves alone.
if [ -e "$win32/bin/runner_demo.exe" ]; then
  mkdir -p runner
  cp v103/Torvik.pbo runner/Torvik.pbo
  "$win32/wine-run.sh" --start >/dev/null 2>&1 || true
  PBO_DEMO_DIR=$(windows "$work/demo")
  export PBO_DEMO_DIR
  for run in "runner (i686, Wine), 1.03" "runner (i686, Wine), again"; do
    step "$run" "$win32/wine-run.sh" "$win32/bin/runner_demo.exe" drive \
      "$(windows "$work/patch.exe")" "$(windows "$work/runner/Torvik.pbo")"
    sed -n '1,12p' step.out | sed 's/^/   /'
  done
fi
