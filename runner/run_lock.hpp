#pragma once
// Keeps two patch runs of different runner processes out of the same temporary folders.

#include "win_handle.hpp"

namespace runner {

// Holds the session-wide run lock while it lives. Runs on the same thread nest (a second
// "Apply patch" pressed while the library works), since the lock is a mutex that its
// owner thread may take again; that nested run fails at its own extraction.
class RunLock {
 public:
  RunLock();
  ~RunLock();
  RunLock(const RunLock&) = delete;
  RunLock& operator=(const RunLock&) = delete;

  // False when another process holds the lock (or the lock could not be made).
  bool Acquired() const noexcept { return acquired_; }
  // True when this lock was taken by the thread's first run, not by a run nested in it:
  // the folders are that run's to clear, a nested run works in them while it lives.
  bool Outermost() const noexcept { return outermost_; }

 private:
  UniqueHandle mutex_;
  bool acquired_ = false;
  bool outermost_ = false;
};

}  // namespace runner
