#include "win32_paths.hpp"

#include "win32_handle.hpp"

namespace pbo::win32 {
namespace {

// Opens what `path` leads to for reading its metadata only; folders included, every
// sharing mode allowed so that no other user of the item is disturbed.
FileHandle OpenTargetForQuery(const std::string& path) noexcept {
  return FileHandle(CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

}  // namespace

DWORD TargetAttributes(const std::string& path) noexcept {
  const DWORD own = OwnAttributes(path);
  if (!IsReparsePoint(own)) return own;
  const FileHandle target = OpenTargetForQuery(path);
  BY_HANDLE_FILE_INFORMATION info;
  if (!target.valid() || GetFileInformationByHandle(target.get(), &info) == FALSE) {
    return INVALID_FILE_ATTRIBUTES;
  }
  return info.dwFileAttributes;
}

bool TargetSize(const std::string& path, std::uint64_t& size) noexcept {
  const FileHandle target = OpenTargetForQuery(path);
  LARGE_INTEGER length;
  if (!target.valid() || GetFileSizeEx(target.get(), &length) == FALSE || length.QuadPart < 0) {
    return false;
  }
  size = static_cast<std::uint64_t>(length.QuadPart);
  return true;
}

}  // namespace pbo::win32
