#pragma once
// An archive opened for reading: its file mapped into memory and its header indexed.

#include <string>

#include "archive_index.hpp"
#include "mapped_file.hpp"

namespace pbo::tool {

struct ArchiveFile {
  std::string path;
  MappedFile file;
  ArchiveIndex index;
};

// Maps and indexes `path`. A file that cannot be opened or whose header cannot be read is
// reported as an error line and gives false.
bool OpenArchive(const std::string& path, ArchiveFile& archive);

}  // namespace pbo::tool
