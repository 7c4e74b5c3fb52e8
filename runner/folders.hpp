#pragma once
// The two folders a patch run works in. Start-up asks the system for them once and hands
// the record to the main window, which gives it to every run.

#include <string>

namespace runner {

struct RunnerFolders {
  std::string tempDir;    // the user's temporary folder, ending in a backslash; empty if unknown
  std::string systemDir;  // the Windows system folder, no trailing backslash; empty if unknown
};

// Asks the system for both folders. A folder the system cannot give whole stays empty.
RunnerFolders AskSystemFolders();

// A run needs both folders: without them its temporary paths would be relative to the
// current folder, which the run deletes at its end.
inline bool FoldersKnown(const RunnerFolders& folders) noexcept {
  return !folders.tempDir.empty() && !folders.systemDir.empty();
}

}  // namespace runner
