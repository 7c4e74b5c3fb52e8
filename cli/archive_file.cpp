#include "archive_file.hpp"

#include "console.hpp"
#include "ops/archive_writer.hpp"
#include "output_check.hpp"

namespace pbo::tool {

bool OpenArchive(FileSystem& fs, const std::string& path, ArchiveFile& archive) {
  std::string problem;
  if (OpenArchive(fs, path, archive, problem)) return true;
  PrintError(path, problem);
  return false;
}

bool OpenArchive(FileSystem& fs, const std::string& path, ArchiveFile& archive,
                 std::string& problem) {
  archive.path = path;
  // Bounded by the format before a byte is read: a pipe, a device or a huge (sparse) file
  // named as an archive is refused, never read until memory runs out.
  ReadRefusal refusal = ReadRefusal::kNone;
  const IoResult opened = fs.ViewBoundedFile(path, kMaxArchiveBytes, archive.file, refusal);
  if (!opened) {
    // A folder is named as such: the likeliest slip is the addon's unpacked folder given
    // for its archive.
    // (Windows refuses to open a folder as a file, with "access denied".)
    const bool folder = Examine(path).kind == PathKind::kFolder;
    problem = folder                                ? std::string("is a folder, not an archive")
              : refusal == ReadRefusal::kNotRegular ? std::string("not a regular file")
              : refusal == ReadRefusal::kTooLarge   ? "larger than 2 GiB, the most an archive holds"
                                                    : "cannot open archive: " + opened.reason;
    return false;
  }
  archive.index = ReadArchiveIndex(archive.data(), archive.size());
  if (archive.index.status != IndexStatus::kOk) {
    problem = DescribeIndexStatus(archive.index.status);
    return false;
  }
  return true;
}

}  // namespace pbo::tool
