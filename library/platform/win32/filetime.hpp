#pragma once
// The platform's FileTime is the Windows file time as one 64-bit count.

#include <windows.h>

#include "platform/platform.hpp"

namespace pbo::win32 {

inline FILETIME ToFiletime(FileTime time) noexcept {
  FILETIME result;
  result.dwLowDateTime = static_cast<DWORD>(time & 0xFFFFFFFFu);
  result.dwHighDateTime = static_cast<DWORD>(time >> 32);
  return result;
}

inline FileTime FromFiletime(const FILETIME& time) noexcept {
  return (static_cast<FileTime>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

}  // namespace pbo::win32
