#include <windows.h>

#include "output_check.hpp"
#include "platform/win32/win32_handle.hpp"

namespace pbo::tool {

PathTarget Examine(const std::string& path) {
  // Opened for its metadata only, links followed, folders included, every sharing mode
  // allowed so that no other user of the file is disturbed.
  const win32::FileHandle file(CreateFileA(
      path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  PathTarget target;
  if (!file.valid()) {
    // A file held open without sharing by another program is still there.
    const DWORD attributes = GetFileAttributesA(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) return target;
    target.kind =
        (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
    return target;
  }
  if (GetFileType(file.get()) != FILE_TYPE_DISK) {
    target.kind = PathKind::kSpecial;  // a console, printer port, the null device, a pipe
    return target;
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(file.get(), &info) == FALSE) {
    target.kind = PathKind::kFile;
    return target;
  }
  target.kind =
      (info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? PathKind::kFolder : PathKind::kFile;
  target.identity =
      FileIdentity{info.dwVolumeSerialNumber,
                   (static_cast<std::uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
  return target;
}

}  // namespace pbo::tool
