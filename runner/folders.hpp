#pragma once
// The two folders a patch run works in, recorded once at start-up.

#include <string>

namespace runner {

struct RunnerFolders {
  std::string TempDir;    // the user's temporary folder, ending in a backslash; empty if unknown
  std::string SystemDir;  // the Windows system folder, no trailing backslash; empty if unknown
};

// Asks the system for both folders. A folder the system cannot give whole stays empty.
void RecordFolders();

const RunnerFolders& Folders() noexcept;

// A run needs both folders: without them its temporary paths would be relative to the
// current folder, which the run deletes at its end.
inline bool FoldersKnown() noexcept {
  return !Folders().TempDir.empty() && !Folders().SystemDir.empty();
}

}  // namespace runner
