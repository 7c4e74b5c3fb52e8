#pragma once
// A file written whole under a temporary name and put in place only once complete: a
// failure at any point leaves no partial file and leaves a file already there as it was.
// For files written in one piece from memory (a made runner, a project file); archives
// have their own writer with its backup rule (archive_writer.hpp).

#include <cstdint>
#include <span>
#include <string>

#include "platform/platform.hpp"

namespace pbo {

// Writes `content` to `path`, replacing a file there only after the new one is complete.
// The old file is moved aside, the new one renamed into its place, and the old one removed;
// should the second rename fail, the old file is moved back.
IoResult WriteReplacing(FileSystem& fs, const std::string& path,
                        std::span<const std::uint8_t> content);

}  // namespace pbo
