#pragma once
// The list of files a pack takes from a folder, in the library's walk order: depth first,
// a sub-folder's files at the sub-folder's place among its parent's items, and the items
// of every folder sorted without regard to letter case (the order Windows file systems
// list them in, and the order of the POSIX platform), so the same tree gives the same
// archive on every system.

#include <cstdint>
#include <string>
#include <vector>

#include "platform.hpp"

namespace pbo::tool {

#if defined(_WIN32)
inline constexpr char kNativeSeparator = '\\';
#else
inline constexpr char kNativeSeparator = '/';
#endif

struct SourceFile {
  std::string name;  // relative to the root, '\'-separated, as the entry's Name
  std::string path;  // where to read it
  std::uint64_t size = 0;
  FileTime lastWrite = 0;
};

struct WalkResult {
  bool ok = true;
  std::string path;   // what the failure concerns
  std::string error;  // one line
  std::vector<SourceFile> files;
  std::uint64_t totalBytes = 0;
};

// Lists every file below `root` (hidden and read-only ones included) except those whose
// relative path matches one of `excludes`; an excluded folder is not entered. A linked
// folder is not entered; a linked file counts as the file it leads to. More files than an
// archive holds (9999), a name longer than 255 characters or more than 2 GiB of content
// end the walk with a failure.
WalkResult WalkFolder(FileSystem& fs, const std::string& root,
                      const std::vector<std::string>& excludes);

// The order of items within a folder: ASCII letters compared as lower case, ties broken
// by the bytes themselves.
bool ListedBefore(const std::string& a, const std::string& b) noexcept;

}  // namespace pbo::tool
