#include "run_folders_cleanup.hpp"

#include "shell_ops.hpp"

namespace runner {

RunFoldersCleanup::~RunFoldersCleanup() {
  if (tempDir_.empty()) return;
  ShellDelete(tempDir_ + "extract");
  ShellDelete(tempDir_ + "unpack");
}

}  // namespace runner
