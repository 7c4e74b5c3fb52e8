#include "stop_signal.hpp"

#include <atomic>

#include "console.hpp"

namespace pbo::tool {

namespace {

// Read and written from signal handlers (and on Windows from the console's own thread):
// lock-free atomics are the only shared state that is safe there.
std::atomic<int> requested{static_cast<int>(StopKind::kNone)};
std::atomic<bool> cleanupFinished{false};
std::atomic<bool> reported{false};
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<bool>::is_always_lock_free);

}  // namespace

void RequestStop(StopKind kind) noexcept {
  int none = static_cast<int>(StopKind::kNone);
  requested.compare_exchange_strong(none, static_cast<int>(kind));
}

StopKind RequestedStop() noexcept {
  return static_cast<StopKind>(requested.load());
}

int StopExitCode() noexcept {
  return RequestedStop() == StopKind::kTerminate ? kExitTerminated : kExitInterrupted;
}

void ReportStop(std::string_view path, std::string_view what) {
  reported = true;
  PrintError(path, what);
}

bool StopReported() noexcept {
  return reported.load();
}

void CleanupFinished() noexcept {
  cleanupFinished = true;
}

bool CleanupIsFinished() noexcept {
  return cleanupFinished.load();
}

}  // namespace pbo::tool
