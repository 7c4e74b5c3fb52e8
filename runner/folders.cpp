#include "folders.hpp"

#include <windows.h>

namespace runner {
namespace {

// Buffer sizes of the two queries: 261 characters each; the temporary folder is asked
// with room for 260 (the longest path the rest of the run can handle).
constexpr DWORD kTempDirRoom = MAX_PATH;
constexpr DWORD kSystemDirRoom = MAX_PATH + 1;

}  // namespace

RunnerFolders AskSystemFolders() {
  RunnerFolders folders;
  char buffer[MAX_PATH + 1] = {};
  // A result of 0 is a failure; a result above the room given is the size the system
  // would have needed, and the buffer then holds nothing usable.
  DWORD length = GetTempPathA(kTempDirRoom, buffer);
  if (length > 0 && length < kTempDirRoom) folders.tempDir.assign(buffer, length);

  char system[MAX_PATH + 1] = {};
  length = GetSystemDirectoryA(system, kSystemDirRoom);
  if (length > 0 && length < kSystemDirRoom) folders.systemDir.assign(system, length);
  return folders;
}

}  // namespace runner
