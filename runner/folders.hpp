#pragma once
// The two folders a patch run works in. Start-up asks the system for them once and hands
// the record to the main window, which gives it to every run.

#include <optional>
#include <string>

namespace runner {

enum class FolderRole { Temporary, System };

// A folder the system named but that no 8-bit path reaches: its name has characters
// outside the code page and it has no short name without them.
struct UnusableFolder {
  FolderRole role;
  std::wstring name;  // as the system gave it, for the box that tells the user
};

struct RunnerFolders {
  std::string tempDir;    // the user's temporary folder, ending in a backslash; empty if unknown
  std::string systemDir;  // the Windows system folder, no trailing backslash; empty if unknown
  std::optional<UnusableFolder> unusable;  // the first of the two that cannot be used
};

// Asks the system for both folders in UTF-16 and keeps the 8-bit form every later path
// call takes: the name itself, or its short name where only that converts exactly. A
// folder the system cannot give whole, or that has no such form, stays empty.
RunnerFolders AskSystemFolders();

// A run needs both folders: without them its temporary paths would be relative to the
// current folder, which the run deletes at its end.
inline bool FoldersKnown(const RunnerFolders& folders) noexcept {
  return !folders.tempDir.empty() && !folders.systemDir.empty();
}

}  // namespace runner
