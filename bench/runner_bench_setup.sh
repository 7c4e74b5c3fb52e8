# Sourced by the benchmarks that drive a made runner under Wine (make_patch_bench.sh,
# patch_stages_bench.sh), from the checkout's root: finds the native tool and its fixture,
# checks the win32 build holds what the benchmark names, and makes its work folder under
# the build tree (Wine sees it as Z:, and the runner's dialogs take its paths).
#   runner_bench_setup WORK_NAME NEEDED_WIN32_FILE...
# Sets root, native, pbo, fixture, win32 and work, and cds into work; defines `windows`
# (a POSIX path as Wine's Z: path).
runner_bench_setup() {
  local name=$1
  shift
  root=$(pwd)
  native=build/native-release
  [ -x "$native/bin/pbo" ] || native=build/native
  pbo=$root/$native/bin/pbo
  fixture=$root/$native/bin/pbo_tool_fixture
  win32=$root/build/win32
  local needed
  for needed in "$pbo" "$fixture" "$@"; do
    [ -e "$win32/bin/$needed" ] || [ -e "$needed" ] ||
      { echo "missing: $needed (build it first)" >&2; exit 1; }
  done
  [ "$native" = build/native ] &&
    echo "note: the native tool is the sanitized build; use the native-release preset for the shipped code's figures"
  work=$win32/$name
  rm -rf "$work"
  mkdir -p "$work"
  [ -n "${PBO_BENCH_KEEP:-}" ] || trap 'rm -rf "$work"' EXIT
  cd "$work"
  export LC_ALL=C.UTF-8
}

windows() { local p="Z:$1"; echo "${p//\//\\}"; }

# Writes project/project.toml with the sample banner and a one-line description beside
# it, for one target whose files lie in project/FILES.
#   write_bench_project TITLE ARCHIVE FILES
write_bench_project() {
  local banner=$root/examples/torvik/banner.bmp
  [ -e "$banner" ] || banner=$root/resources/banner.bmp
  mkdir -p project
  cp "$banner" project/banner.bmp
  echo "A benchmark patch." >project/description.txt
  cat >project/project.toml <<TOML
title = "$1"
description = "description.txt"
banner = "banner.bmp"
link = "http://www.example.org/bench/"
credit = "Benchmark"

[[target]]
archive = "$2"
files = "$3"
TOML
}
