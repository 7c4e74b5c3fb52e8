#pragma once
// Times a runner's status texts from outside its process, for the benchmarks: nothing is
// loaded into the runner, so its stages cost what they cost without an observer inside.
// A thread of the driver reads the status label's text about every millisecond (another
// process's window text is the copy the window system keeps, read without waiting for the
// runner's thread) and stamps each change with the performance counter and the runner's
// processor time so far. A text set and replaced between two looks is not seen: the
// stages the benchmarks time last far longer than that.

#include <windows.h>

#include <atomic>
#include <string>
#include <vector>

namespace driver {

// Milliseconds of the performance counter: one clock for every process of the machine.
double NowMilliseconds();

struct Moment {
  double milliseconds = 0;
  double cpuMilliseconds = -1;  // the runner's processor time so far; -1: a driver's moment
  std::string what;
};

class StatusWatch {
 public:
  // Watches `label` of `process` (a handle with PROCESS_QUERY_LIMITED_INFORMATION) until
  // the watch ends.
  StatusWatch(HWND label, HANDLE process);
  ~StatusWatch();
  StatusWatch(const StatusWatch&) = delete;
  StatusWatch& operator=(const StatusWatch&) = delete;

  // Also notes the moment `window` (a dialog the driver has just ended) is destroyed.
  void NoteWhenGone(HWND window, std::string what);
  // Ends the watch and returns every change seen, in order; empty when no thread could
  // be started.
  std::vector<Moment> Finish();

 private:
  static DWORD WINAPI Run(void* self);
  void Look();

  HWND label_;
  HANDLE process_;
  HANDLE thread_ = nullptr;
  std::atomic<bool> stop_{false};
  SRWLOCK goneLock_ = SRWLOCK_INIT;  // guards the two below
  HWND goneWindow_ = nullptr;
  std::string goneWhat_;
  std::string last_;
  std::vector<Moment> moments_;  // the thread's until Finish has joined it
};

}  // namespace driver
