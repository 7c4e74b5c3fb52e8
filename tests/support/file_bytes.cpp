/*
 * Reads and writes whole files through C streams. A unique_ptr with its own deleter holds the
 * stream, so each return path closes it.
 */
#include "file_bytes.hpp"

#include <cstdio>
#include <memory>

namespace pbo::testdata {
namespace {

// unique_ptr skips the deleter for a null pointer, so a failed fopen never reaches fclose.
struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

}  // namespace

Bytes BytesOf(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

std::optional<Bytes> ReadFileBytes(const std::string& path) {
  File file(std::fopen(path.c_str(), "rb"));
  if (!file) {
    return std::nullopt;
  }
  Bytes bytes;
  std::uint8_t buffer[65536];
  std::size_t got = 0;
  while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
    bytes.insert(bytes.end(), buffer, buffer + got);
  }
  // fread returns 0 both at the end and on an error; ferror tells them apart, so a partial read is
  // not returned as the file.
  return std::ferror(file.get()) ? std::nullopt : std::optional(std::move(bytes));
}

bool WriteFileBytes(const std::string& path, std::span<const std::uint8_t> bytes) {
  File file(std::fopen(path.c_str(), "wb"));
  // The flush brings out write errors still waiting in the buffer, since the closer drops the
  // result of fclose. Empty input succeeds with 0 == 0 and leaves an empty file.
  return file && std::fwrite(bytes.data(), 1, bytes.size(), file.get()) == bytes.size() &&
         std::fflush(file.get()) == 0;
}

}  // namespace pbo::testdata
