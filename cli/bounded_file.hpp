#pragma once
// A file named on the command line, viewed only when it is no larger than its command can
// use: a wrong file (a disk image, an archive) is never read into memory whole.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace pbo::tool {

// Views `path` when it is a regular file of at most `most` bytes. Its kind and size are
// those of the opened file, taken before anything is read (FileSystem::ViewBoundedFile):
// a pipe never holds the tool up and a huge file costs no memory. Otherwise false, with
// one error line: "no such file", "not a regular file", `tooLarge`, or "cannot read file: "
// and the system's reason.
bool ViewBoundedFile(FileSystem& fs, const std::string& path, std::uint64_t most,
                     const std::string& tooLarge, std::unique_ptr<FileView>& view);

}  // namespace pbo::tool
