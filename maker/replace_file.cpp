#include "replace_file.hpp"

#include <random>

#include "ops/archive_side_files.hpp"

namespace pbo::maker {
namespace {

// Paths this long are refused by the system anyway; the name only has to be free.
constexpr std::size_t kMostPath = 4096;

// A free name beside `path`: taken as a new file (never an existing one) by `take`.
template <typename Take>
IoResult TakeFreeName(const std::string& path, std::mt19937& tokens, std::string& taken,
                      Take take) {
  IoResult result = IoResult::Failed("no free temporary name");
  for (int attempt = 0; attempt < 16; ++attempt) {
    taken = TemporaryPathOf(path, static_cast<std::uint32_t>(tokens()), kMostPath);
    if (taken.empty()) return IoResult::Failed("the name is too long for a temporary file");
    result = take(taken);
    if (result) return result;
  }
  return result;
}

}  // namespace

IoResult WriteReplacing(FileSystem& fs, const std::string& path,
                        std::span<const std::uint8_t> content) {
  std::mt19937 tokens(std::random_device{}());
  std::string temporary;
  std::unique_ptr<OutputFile> out;
  IoResult result = TakeFreeName(path, tokens, temporary, [&](const std::string& name) {
    if (fs.FileExists(name)) return IoResult::Failed("in use");
    return fs.CreateNewOutputFile(name, out);
  });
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
  result = TakeFreeName(path, tokens, aside, [&](const std::string& name) {
    if (fs.FileExists(name)) return IoResult::Failed("in use");
    return fs.RenameFile(path, name);
  });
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
