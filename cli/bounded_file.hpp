#pragma once
// A file named on the command line, viewed only when it is no larger than its command can
// use: a wrong file (a disk image, an archive) is never read into memory whole.

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.hpp"

namespace pbo::tool {

// Views `path` when it is a file of at most `most` bytes. Its size is taken from its
// folder's listing before anything is read, and checked again once it is read (it may have
// grown meanwhile). Otherwise false, with one error line: "no such file", "not a file",
// `tooLarge`, or "cannot read file: " and the system's reason.
bool ViewBoundedFile(FileSystem& fs, const std::string& path, std::uint64_t most,
                     const std::string& tooLarge, std::unique_ptr<FileView>& view);

}  // namespace pbo::tool
