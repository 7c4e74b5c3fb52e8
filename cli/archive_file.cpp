#include "archive_file.hpp"

#include "console.hpp"
#include "output_check.hpp"

namespace pbo::tool {

bool OpenArchive(FileSystem& fs, const std::string& path, ArchiveFile& archive) {
  archive.path = path;
  if (const std::string notArchive = NotAnArchive(path); !notArchive.empty()) {
    PrintError(path, notArchive);
    return false;
  }
  const IoResult opened = fs.ViewFile(path, archive.file);
  if (!opened) {
    PrintError(path, "cannot open archive: " + opened.reason);
    return false;
  }
  archive.index = ReadArchiveIndex(archive.data(), archive.size());
  if (archive.index.status != IndexStatus::kOk) {
    PrintError(path, DescribeIndexStatus(archive.index.status));
    return false;
  }
  return true;
}

}  // namespace pbo::tool
