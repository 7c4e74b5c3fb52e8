#include "replace_file.hpp"

#include "ops/temporary_names.hpp"

namespace pbo::maker {
namespace {

// Paths this long are refused by the system anyway; the name only has to be free.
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
  TemporaryNames names(fs, path, kMostPath);
  std::string temporary;
  std::unique_ptr<OutputFile> out;
  IoResult result = names.Take(
      [&](const std::string& name) { return fs.CreateNewOutputFile(name, out); }, temporary);
  if (!result) return result;
  result = out->Append(content.data(), content.size());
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

}  // namespace pbo::maker
