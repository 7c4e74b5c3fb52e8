#pragma once
// The scrolling text control's worker thread: it adds one to the scroll offset, asks the
// window to repaint with ASM_STEP and pauses for the current delay, until it is stopped.
//
// Stopping never waits for the thread. The window sets a stop flag and an event; the
// worker checks the flag before every step, pauses on the event (so a stop ends a pause
// at once) and sends with a bounded timeout that also gives up on a hung window, so it
// always comes back to a check and leaves by itself. The worker's context is shared by
// the two sides with a reference count, so whichever side is last frees it: the window's
// side may go first (the window is destroyed while the worker waits in its send), or the
// worker may.

#include <windows.h>

#include <atomic>

namespace quarn {

struct WorkerContext;

struct ScrollTarget {
  HWND window = nullptr;
  std::atomic<LONG>* offset = nullptr;        // advanced by one per step
  const std::atomic<DWORD>* delay = nullptr;  // read afresh before every pause
};

// The window's side of one worker thread. Not copyable; Stop() before destruction, or the
// destructor stops it.
class ScrollWorker {
 public:
  ScrollWorker() = default;
  ScrollWorker(const ScrollWorker&) = delete;
  ScrollWorker& operator=(const ScrollWorker&) = delete;
  ~ScrollWorker() { Stop(); }

  // Starts a worker at once for `target`; false if the thread could not be made.
  bool Start(const ScrollTarget& target);

  // Tells the worker to leave and lets go of it without waiting. Afterwards the worker
  // changes nothing of the target: it makes no further step.
  void Stop();

 private:
  WorkerContext* context_ = nullptr;
  HANDLE thread_ = nullptr;
};

}  // namespace quarn
