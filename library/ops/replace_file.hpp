#pragma once
// A file written whole under a temporary name and put in place only once complete: a
// failure at any point leaves no partial file and leaves a file already there as it was.
// For files written in one piece from memory (a made runner, a project file); archives
// have their own writer with its backup rule (archive_writer.hpp).

#include <cstdint>
#include <functional>
#include <span>
#include <string>

#include "platform/platform.hpp"

namespace pbo {

// Writes `content` to `path`, replacing a file there only after the new one is complete.
// The old file is moved aside, the new one renamed into its place, and the old one removed;
// should the second rename fail, the old file is moved back.
IoResult WriteReplacing(FileSystem& fs, const std::string& path,
                        std::span<const std::uint8_t> content);

// The same, the content written by `write` into the new file (Append in order; WriteAt
// over bytes already appended), so a large file need not be held in memory whole. A
// failure it returns is the result, the new file removed.
using FileWriter = std::function<IoResult(OutputFile& file)>;
IoResult WriteReplacing(FileSystem& fs, const std::string& path, const FileWriter& write);

}  // namespace pbo
