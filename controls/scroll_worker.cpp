#include "scroll_worker.hpp"

#include <new>

#include "Quarn_AboutScrollerMessages.h"

namespace quarn {
namespace {

// Longest wait for the window to handle one ASM_STEP. Normally the reply comes within a
// frame; the bound only matters when the window's thread is busy, and keeps the worker
// able to see a stop request.
constexpr UINT kStepTimeoutMs = 1000;

}  // namespace

struct WorkerContext {
  explicit WorkerContext(const ScrollTarget& t)
      : target(t), stopEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
  WorkerContext(const WorkerContext&) = delete;
  WorkerContext& operator=(const WorkerContext&) = delete;
  ~WorkerContext() {
    if (stopEvent != nullptr) CloseHandle(stopEvent);
  }

  // One reference for the window, one for the thread.
  void Release() {
    if (references.fetch_sub(1, std::memory_order_acq_rel) == 1) delete this;
  }

  const ScrollTarget target;
  const HANDLE stopEvent;  // manual reset: once set, every later pause ends at once
  std::atomic<bool> stopping{false};
  std::atomic<LONG> references{2};
};

namespace {

bool StopRequested(const WorkerContext& context) {
  return context.stopping.load(std::memory_order_acquire);
}

DWORD WINAPI RunScrollWorker(LPVOID parameter) {
  auto* context = static_cast<WorkerContext*>(parameter);
  const ScrollTarget& target = context->target;
  while (!StopRequested(*context)) {
    target.offset->fetch_add(1);
    DWORD_PTR ignored = 0;
    // A send to a destroyed window fails at once; a hung or busy window costs at most
    // the timeout. Either way the stop check follows.
    SendMessageTimeoutA(target.window, ASM_STEP, 0, 0, SMTO_NORMAL | SMTO_ABORTIFHUNG,
                        kStepTimeoutMs, &ignored);
    if (StopRequested(*context)) break;
    if (WaitForSingleObject(context->stopEvent, target.delay->load()) != WAIT_TIMEOUT) break;
  }
  context->Release();
  return 0;
}

}  // namespace

bool ScrollWorker::Start(const ScrollTarget& target) {
  Stop();
  auto* context = new (std::nothrow) WorkerContext(target);
  if (context == nullptr) return false;
  if (context->stopEvent == nullptr) {
    delete context;
    return false;
  }
  HANDLE thread = CreateThread(nullptr, 0, RunScrollWorker, context, 0, nullptr);
  if (thread == nullptr) {
    delete context;
    return false;
  }
  context_ = context;
  thread_ = thread;
  return true;
}

void ScrollWorker::Stop() {
  if (context_ != nullptr) {
    context_->stopping.store(true, std::memory_order_release);
    SetEvent(context_->stopEvent);
    context_->Release();
    context_ = nullptr;
  }
  if (thread_ != nullptr) {
    // Closing the handle does not end the thread; it only gives up our claim on it.
    CloseHandle(thread_);
    thread_ = nullptr;
  }
}

}  // namespace quarn
