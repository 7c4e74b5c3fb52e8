# Sourced by the benchmarks that run Wine: where they ran and under what load, and pinning.
# Wine's threads run up to 2.3 times as long spread over two processors as on one, and
# a loaded machine slows everything: a figure means little without both.
#   bench_placement       prints the processors online, the ones this shell may use, the
#                         pinning asked for and the load average, on one line
#   pinned COMMAND...     runs COMMAND under `taskset -c $PIN` when PIN is set (PIN=0: the
#                         first processor only; PIN=0,1 or 0-1 as taskset takes it)
#   pinned_wine_start WINE_RUN
#                         starts Wine's server (and the display) through WINE_RUN
#                         (a build's wine-run.sh), pinned when PIN is set: a server that
#                         already runs is stopped first, since it keeps the processors it
#                         was started with and every Wine program runs through it
bench_placement() {
  local allowed
  allowed=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/self/status)
  echo "placement: $(nproc --all) processors online ($(cat /sys/devices/system/cpu/online))," \
    "allowed $allowed, ${PIN:+pinned to $PIN (PIN)}${PIN:-not pinned (PIN unset)};" \
    "load average $(cut -d' ' -f1-3 /proc/loadavg)"
}

pinned() {
  if [ -n "${PIN:-}" ]; then
    taskset -c "$PIN" "$@"
  else
    "$@"
  fi
}

pinned_wine_start() {
  if [ -n "${PIN:-}" ]; then
    "$1" --stop >/dev/null 2>&1 || true
  fi
  pinned "$1" --start >/dev/null 2>&1 || true
}
