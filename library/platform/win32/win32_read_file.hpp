#pragma once
// Reading a file that is already open, shared by the whole-file read and by the view of a
// file too small (or of a kind) not worth mapping.

#include <windows.h>

#include <cstdint>
#include <vector>

#include "platform/platform.hpp"

namespace pbo::win32 {

// Reads `file` from its current position (the start, for a file just opened) to its end
// into `content` (replaced). A size the process cannot hold is reported as lack of memory.
IoResult ReadOpenFile(HANDLE file, std::vector<std::uint8_t>& content);

}  // namespace pbo::win32
