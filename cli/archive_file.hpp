#pragma once
// An archive opened for reading: its bytes viewed through the platform (mapped where the
// system can) and its header indexed by the library's reader.

#include <memory>
#include <string>

#include "core/archive_index.hpp"
#include "platform/platform.hpp"

namespace pbo::tool {

struct ArchiveFile {
  std::string path;
  std::unique_ptr<FileView> file;
  ArchiveIndex index;

  const std::uint8_t* data() const noexcept { return file->data(); }
  std::size_t size() const noexcept { return file->size(); }
};

// Views and indexes `path`. A file that cannot be opened or whose header cannot be read is
// reported as an error line and gives false.
bool OpenArchive(FileSystem& fs, const std::string& path, ArchiveFile& archive);

// The same, what is wrong written to `problem` ("not a regular file") instead, for a
// caller whose error line names another path.
bool OpenArchive(FileSystem& fs, const std::string& path, ArchiveFile& archive,
                 std::string& problem);

}  // namespace pbo::tool
