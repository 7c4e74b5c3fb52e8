#include "run_lock.hpp"

namespace runner {
namespace {

// Every runner of the session uses the same temporary folder's "extract" and "unpack".
constexpr char kRunLockName[] = "Local\\PboPatchRunner.TemporaryFolders";

// How many runs of this thread hold the lock now. The mutex counts its owner's takes too,
// but does not tell them apart.
thread_local int heldByThisThread = 0;

}  // namespace

RunLock::RunLock() : mutex_(CreateMutexA(nullptr, FALSE, kRunLockName)) {
  if (!mutex_) return;
  // An abandoned lock (a runner that died mid-run) passes to us: its folders are ours now.
  const DWORD wait = WaitForSingleObject(mutex_.get(), 0);
  acquired_ = wait == WAIT_OBJECT_0 || wait == WAIT_ABANDONED;
  if (acquired_) outermost_ = heldByThisThread++ == 0;
}

RunLock::~RunLock() {
  if (!acquired_) return;
  --heldByThisThread;
  ReleaseMutex(mutex_.get());
}

}  // namespace runner
