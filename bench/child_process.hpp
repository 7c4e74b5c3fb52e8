#pragma once
// Runs a piece of a benchmark in a child process of its own, so its processor time, page
// faults and peak memory are its own and not those of the generator or another step.

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>

namespace bench {

struct Measured {
  double seconds = 0;        // wall time around the child
  double cpuSeconds = 0;     // user and system time of the child and what it waited for
  double systemSeconds = 0;  // the system part of it
  long peakKilobytes = 0;    // the child's peak resident memory
  long pageFaults = 0;       // minor faults: pages first touched
  long switches = 0;         // voluntary and involuntary context switches: threads woken, preempted
  bool ok = false;           // `work` returned true
};

inline double Seconds(const timeval& t) {
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
}

// Runs `work` in a forked child and waits for it.
inline Measured InChild(const std::function<bool()>& work) {
  using Clock = std::chrono::steady_clock;
  const auto start = Clock::now();
  const pid_t child = ::fork();
  if (child == 0) std::_Exit(work() ? 0 : 1);
  int status = 0;
  struct rusage usage {};
  ::wait4(child, &status, 0, &usage);
  Measured m;
  m.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  m.cpuSeconds = Seconds(usage.ru_utime) + Seconds(usage.ru_stime);
  m.systemSeconds = Seconds(usage.ru_stime);
  m.peakKilobytes = usage.ru_maxrss;
  m.pageFaults = usage.ru_minflt;
  m.switches = usage.ru_nvcsw + usage.ru_nivcsw;
  m.ok = child > 0 && WIFEXITED(status) && WEXITSTATUS(status) == 0;
  return m;
}

}  // namespace bench
