#pragma once
// Clearing a run's temporary folders on every way out of it.

#include <string>
#include <utility>

namespace runner {

// While it lives, the temporary folder's "extract" and "unpack" belong to a run; when it
// ends (the run finished, failed at any stage or was left by an exception) both are
// deleted with everything in them. A patch file left in "extract" would be laid over the
// next archive of another runner that finds it. An empty `tempDir` (a folder the system
// could not name, or a nested run that does not own the folders) deletes nothing: a
// relative "extract" would be the current folder's.
class RunFoldersCleanup {
 public:
  explicit RunFoldersCleanup(std::string tempDir) : tempDir_(std::move(tempDir)) {}
  ~RunFoldersCleanup();
  RunFoldersCleanup(const RunFoldersCleanup&) = delete;
  RunFoldersCleanup& operator=(const RunFoldersCleanup&) = delete;

 private:
  std::string tempDir_;
};

}  // namespace runner
