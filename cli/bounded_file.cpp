/*
 * Turns a failed bounded view into one printed error line, chosen by the refusal the file system
 * reports.
 */
#include "bounded_file.hpp"

#include "console.hpp"

namespace pbo::tool {

bool ViewBoundedFile(FileSystem& fs, const std::string& path, std::uint64_t most,
                     const std::string& tooLarge, std::unique_ptr<FileView>& view) {
  ReadRefusal refusal = ReadRefusal::kNone;
  const IoResult read = fs.ViewBoundedFile(path, most, view, refusal);
  if (read) return true;
  switch (refusal) {
    case ReadRefusal::kTooLarge:
      PrintError(path, tooLarge);
      break;
    case ReadRefusal::kNotRegular:
      PrintError(path, "not a regular file");
      break;
    case ReadRefusal::kNone:
      // With no refusal set, the path is looked up again to tell a missing file from an unreadable
      // one.
      PrintError(path, fs.FileExists(path) ? "cannot read file: " + read.reason : "no such file");
      break;
  }
  return false;
}

}  // namespace pbo::tool
