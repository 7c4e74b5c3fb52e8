#include "temp_folder.hpp"

#include <algorithm>
#include <filesystem>
#include <memory>
#include <random>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

namespace pbo::tool {

namespace {

namespace stdfs = std::filesystem;

constexpr int kNameAttempts = 100;
constexpr std::string_view kMarkSuffix = ".lock";

std::string MarkOf(const stdfs::path& folder) {
  return folder.string() + std::string(kMarkSuffix);
}

// True for `namePrefix` followed by one or more digits and nothing else.
bool IsOwnFolderName(std::string_view name, std::string_view namePrefix) {
  if (!name.starts_with(namePrefix) || name.size() == namePrefix.size()) return false;
  name.remove_prefix(namePrefix.size());
  return std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

int RemoveLeftoverTempFolders(FileSystem& fs, const std::string& base,
                              const std::string& namePrefix) {
  std::error_code error;
  std::vector<stdfs::path> marks;
  for (stdfs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (!name.ends_with(kMarkSuffix)) continue;
    const std::string folder = name.substr(0, name.size() - kMarkSuffix.size());
    std::error_code kind;
    if (IsOwnFolderName(folder, namePrefix) && it->is_regular_file(kind) && !it->is_symlink(kind)) {
      marks.push_back(it->path());
    }
  }
  int removed = 0;
  for (const stdfs::path& mark : marks) {
    // Taken only when the run that held it has ended; releasing it removes the mark.
    std::unique_ptr<FileLock> lock;
    bool heldElsewhere = false;
    if (!fs.LockFile(mark.string(), lock, heldElsewhere)) continue;
    const stdfs::path folder = stdfs::path(mark).replace_extension();
    std::error_code ignored;
    // A link under the folder's name is removed as itself, never what it leads to.
    if (stdfs::symlink_status(folder, ignored).type() == stdfs::file_type::directory) {
      stdfs::remove_all(folder, ignored);
      if (!stdfs::exists(stdfs::symlink_status(folder, ignored))) ++removed;
    }
  }
  return removed;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
  mark_.reset();
}

bool TempFolder::Create(FileSystem& fs, const std::string& namePrefix, std::string& reason) {
  std::error_code error;
  const stdfs::path base = stdfs::temp_directory_path(error);
  if (error) {
    reason = "no temporary folder: " + error.message();
    return false;
  }
  (void)RemoveLeftoverTempFolders(fs, base.string(), namePrefix);
  std::random_device entropy;
  std::mt19937_64 numbers(entropy());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const stdfs::path candidate = base / (namePrefix + std::to_string(numbers() % 1000000000u));
    // The mark first: a folder is only ever created by the holder of its mark, so a run
    // that finds the mark free knows no live run owns the folder.
    std::unique_ptr<FileLock> mark;
    bool heldElsewhere = false;
    const IoResult marked = fs.LockFile(MarkOf(candidate), mark, heldElsewhere);
    if (!marked) {
      if (heldElsewhere) continue;
      reason = "cannot create " + MarkOf(candidate) + ": " + marked.reason;
      return false;
    }
    // create_directory is false without error when the name is taken: try another.
    if (stdfs::create_directory(candidate, error)) {
      path_ = candidate.string();
      mark_ = std::move(mark);
      return true;
    }
    if (error) {
      reason = "cannot create " + candidate.string() + ": " + error.message();
      return false;
    }
  }
  reason = "no free temporary folder name in " + base.string();
  return false;
}

}  // namespace pbo::tool
