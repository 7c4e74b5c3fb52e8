#include "archive_file.hpp"

#include "console.hpp"

namespace pbo::tool {

bool OpenArchive(const std::string& path, ArchiveFile& archive) {
  archive.path = path;
  std::string reason;
  if (!archive.file.Open(path, reason)) {
    PrintError(path, "cannot open archive: " + reason);
    return false;
  }
  archive.index = ReadArchiveIndex(archive.file.data(), archive.file.size());
  if (archive.index.status != IndexStatus::kOk) {
    PrintError(path, DescribeIndexStatus(archive.index.status));
    return false;
  }
  return true;
}

}  // namespace pbo::tool
