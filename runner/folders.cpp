#include "folders.hpp"

#include <windows.h>

#include "ansi_folder.hpp"

namespace runner {
namespace {

// Room of the two queries: the temporary folder is asked with room for 260 characters
// (the longest path the rest of the run can handle), the system folder with 261. The
// 8-bit form kept must fit the same room.
constexpr DWORD kTempDirRoom = MAX_PATH;
constexpr DWORD kSystemDirRoom = MAX_PATH + 1;

// A result of 0 is a failure; a result at or above the room given is the size the system
// would have needed, and the buffer then holds nothing usable.
std::optional<std::wstring> WholeAnswer(DWORD length, const wchar_t* buffer, DWORD room) {
  if (length == 0 || length >= room) return std::nullopt;
  return std::wstring(buffer, length);
}

// Keeps the 8-bit form of `name` in `target`, or records the folder as unusable.
void Keep(RunnerFolders& folders, std::string& target, FolderRole role,
          const std::optional<std::wstring>& name, DWORD room) {
  if (!name) return;
  if (auto ansi = UsableAnsiFolder(*name, room)) {
    target = std::move(*ansi);
  } else if (!folders.unusable) {
    folders.unusable = UnusableFolder{role, *name};
  }
}

}  // namespace

RunnerFolders AskSystemFolders() {
  RunnerFolders folders;
  wchar_t temp[MAX_PATH + 1] = {};
  Keep(folders, folders.tempDir, FolderRole::Temporary,
       WholeAnswer(GetTempPathW(kTempDirRoom, temp), temp, kTempDirRoom), kTempDirRoom);

  wchar_t system[MAX_PATH + 1] = {};
  Keep(folders, folders.systemDir, FolderRole::System,
       WholeAnswer(GetSystemDirectoryW(system, kSystemDirRoom), system, kSystemDirRoom),
       kSystemDirRoom);
  return folders;
}

}  // namespace runner
