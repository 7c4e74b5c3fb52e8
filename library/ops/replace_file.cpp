#include "replace_file.hpp"

#include "temporary_names.hpp"

namespace pbo {
namespace {

// Beyond any path a system takes, so the temporary names keep their long form: a path too
// long for its temporary name fails at the system's limit before anything is replaced.
constexpr std::size_t kMostPath = 4096;

// A rename replaces a file of the new name on POSIX systems: a name in use is refused
// here first, so the names' search passes over it.
IoResult RenameToFreeName(FileSystem& fs, const std::string& from, const std::string& to) {
  if (fs.FileExists(to) || fs.FolderExists(to) || fs.IsLink(to)) return IoResult::Failed("in use");
  return fs.RenameFile(from, to);
}

}  // namespace

IoResult WriteReplacing(FileSystem& fs, const std::string& path,
                        std::span<const std::uint8_t> content) {
  return WriteReplacing(
      fs, path, [&](OutputFile& file) { return file.Append(content.data(), content.size()); });
}

IoResult WriteReplacing(FileSystem& fs, const std::string& path, const FileWriter& write) {
  TemporaryNames names(fs, path, kMostPath);
  std::string temporary;
  std::unique_ptr<OutputFile> out;
  IoResult result = names.Take(
      [&](const std::string& name) { return fs.CreateNewOutputFile(name, out); }, temporary);
  if (!result) return result;
  result = write(*out);
  if (result) result = out->Close();
  out.reset();
  if (!result) {
    (void)fs.RemoveFile(temporary);
    return result;
  }
  if (!fs.FileExists(path)) {
    result = fs.RenameFile(temporary, path);
    if (!result) (void)fs.RemoveFile(temporary);
    return result;
  }
  std::string aside;
  result =
      names.Take([&](const std::string& name) { return RenameToFreeName(fs, path, name); }, aside);
  if (!result) {
    (void)fs.RemoveFile(temporary);
    return result;
  }
  result = fs.RenameFile(temporary, path);
  if (!result) {
    (void)fs.RenameFile(aside, path);
    (void)fs.RemoveFile(temporary);
    return result;
  }
  (void)fs.RemoveFile(aside);
  return IoResult::Ok();
}

}  // namespace pbo
