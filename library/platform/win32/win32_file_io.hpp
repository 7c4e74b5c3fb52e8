#pragma once
// Reading and writing a file that is already open: shared by the whole-file calls, the
// view of a file too small (or of a kind) not worth mapping, and the output folder.

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/platform.hpp"

namespace pbo::win32 {

// Reads `file` from its current position (the start, for a file just opened) to its end
// into `content` (replaced). A size the process cannot hold is reported as lack of memory.
IoResult ReadOpenFile(HANDLE file, std::vector<std::uint8_t>& content);

// Succeeds when the open `file` is a regular file: on a disk (not a pipe, console or other
// character device) and neither a folder nor a device by its attributes. Otherwise a
// failure with `refusal` set to kNotRegular; the system's own failures leave it kNone.
IoResult CheckRegularFile(HANDLE file, ReadRefusal& refusal);

// Writes all of `data` at the file's current position; a short write is a failure.
IoResult WriteAll(HANDLE file, const std::uint8_t* data, std::size_t size);

}  // namespace pbo::win32
