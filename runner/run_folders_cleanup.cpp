/*
 * Clears a run's working trees from a destructor; the stored path must already end in a separator.
 */
#include "run_folders_cleanup.hpp"

#include "tree_deletion.hpp"

namespace runner {

RunFoldersCleanup::~RunFoldersCleanup() {
  if (tempDir_.empty()) return;
  DeleteTree(tempDir_ + "extract");
  DeleteTree(tempDir_ + "unpack");
}

}  // namespace runner
