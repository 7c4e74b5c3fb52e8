#include "folders.hpp"

#include <windows.h>

namespace runner {
namespace {

// Written once by RecordFolders before the main window exists, read-only afterwards.
RunnerFolders g_folders;

// Buffer sizes of the two queries: 261 characters each; the temporary folder is asked
// with room for 260 (the longest path the rest of the run can handle).
constexpr DWORD kTempDirRoom = MAX_PATH;
constexpr DWORD kSystemDirRoom = MAX_PATH + 1;

}  // namespace

void RecordFolders() {
  char buffer[MAX_PATH + 1] = {};
  // A result of 0 is a failure; a result above the room given is the size the system
  // would have needed, and the buffer then holds nothing usable.
  DWORD length = GetTempPathA(kTempDirRoom, buffer);
  g_folders.TempDir = (length > 0 && length < kTempDirRoom) ? std::string(buffer, length) : "";

  char system[MAX_PATH + 1] = {};
  length = GetSystemDirectoryA(system, kSystemDirRoom);
  g_folders.SystemDir = (length > 0 && length < kSystemDirRoom) ? std::string(system, length) : "";
}

const RunnerFolders& Folders() noexcept {
  return g_folders;
}

}  // namespace runner
