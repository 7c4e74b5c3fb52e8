#include "temporary_names.hpp"

#include <random>
#include <utility>

#include "archive_side_files.hpp"

namespace pbo {
namespace {

// How many names are tried before giving up: each is taken only when free, so more than
// one is needed only when files of those names are already there.
constexpr int kAttempts = 100;

std::uint32_t RandomToken() {
  try {
    std::random_device device;
    return device();
  } catch (...) {
    // No random source: the names are still taken only when free, one after the other.
    return 0;
  }
}

bool NameTaken(FileSystem& fs, const std::string& path) {
  return fs.FileExists(path) || fs.FolderExists(path) || fs.IsLink(path);
}

}  // namespace

TemporaryNames::TemporaryNames(FileSystem& fs, std::string path, std::size_t maxPath,
                               TokenSource tokens)
    : fs_(fs), path_(std::move(path)), maxPath_(maxPath), tokens_(std::move(tokens)) {}

std::uint32_t TemporaryNames::NextToken() {
  if (tokens_) return tokens_();
  const std::uint32_t token = RandomToken();
  tokens_ = [next = token]() mutable { return ++next; };
  return token;
}

IoResult TemporaryNames::Take(FunctionRef<IoResult(const std::string& name)> take,
                              std::string& taken) {
  IoResult last = IoResult::Failed("no free temporary name");
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string candidate = TemporaryPathOf(path_, NextToken(), maxPath_);
    if (candidate.empty()) return IoResult::Failed("the name is too long for a temporary file");
    last = take(candidate);
    if (last) {
      taken = std::move(candidate);
      return last;
    }
    if (!NameTaken(fs_, candidate)) return last;
  }
  return last;
}

}  // namespace pbo
