#pragma once
// Small queries on paths shared by the Win32 platform's files.

#include <windows.h>

#include <cstdint>
#include <string>

namespace pbo::win32 {

// Attributes of the item `path` names itself (a link is not followed), or
// INVALID_FILE_ATTRIBUTES when there is none.
inline DWORD OwnAttributes(const std::string& path) noexcept {
  return GetFileAttributesA(path.c_str());
}

inline bool IsReparsePoint(DWORD attributes) noexcept {
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Attributes of what `path` leads to: the item itself, or for a link its final target;
// INVALID_FILE_ATTRIBUTES when nothing is there (a dangling link included).
DWORD TargetAttributes(const std::string& path) noexcept;

// Size in bytes of what reading `path` gives (a link is followed); false when it cannot
// be opened.
bool TargetSize(const std::string& path, std::uint64_t& size) noexcept;

}  // namespace pbo::win32
