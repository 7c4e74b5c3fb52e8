/*
 * Walks a folder tree and gathers the files to pack, holding them to the limits of an archive.
 * Collect sorts one folder's items, calls itself for sub-folders and passes files to Add; the
 * first failure is recorded in the shared result and ends the walk at every level through the
 * false returned.
 */
#include "folder_walk.hpp"

#include <algorithm>
#include <limits>

#include "glob.hpp"
#include "layout.hpp"

namespace pbo::tool {

namespace {

// 2147483647, one byte less than the 2 GiB the message names.
constexpr std::uint64_t kMaxArchiveBytes = std::numeric_limits<std::int32_t>::max();

// Upper case, as Windows file systems fold names for their order ("_" after "Z").
char FoldCase(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

class Walker {
 public:
  Walker(FileSystem& fs, const std::vector<std::string>& excludes, WalkResult& result)
      : fs_(fs), excludes_(excludes), result_(result) {}

  bool Collect(const std::string& folder, const std::string& prefix) {
    std::vector<FolderItem> items;
    const IoResult listed = fs_.ListFolder(folder, items);
    if (!listed) return Fail(folder, "cannot list folder: " + listed.reason);
    // Sorted before any item is visited, because the order of visiting is the order of the files
    // in the result.
    std::sort(items.begin(), items.end(), [](const FolderItem& a, const FolderItem& b) {
      return ListedBefore(a.name, b.name);
    });
    for (const FolderItem& item : items) {
      // Following "." or ".." would walk the same folders again without end.
      if (item.name.empty() || item.name == "." || item.name == "..") continue;
      const std::string path = folder + kNativeSeparator + item.name;
      // The name is joined with '\' on every system, the path with the system's own separator:
      // "b.txt" in "a" is named "a\b.txt".
      const std::string name = prefix.empty() ? item.name : prefix + '\\' + item.name;
      // Tested before the item's kind, so a matching folder is skipped with all it holds.
      if (AnyGlobMatches(excludes_, name)) continue;
      if (item.isFolder) {
        if (!item.isLink && !Collect(path, name)) return false;
      } else if (!Add(path, name, item)) {
        return false;
      }
    }
    return true;
  }

 private:
  // Returns false so that a caller can record the failure and leave in one statement.
  bool Fail(const std::string& path, std::string error) {
    result_.ok = false;
    result_.path = path;
    result_.error = std::move(error);
    return false;
  }

  bool Add(const std::string& path, const std::string& name, const FolderItem& item) {
    if (result_.files.size() >= kMaxEntries) {
      return Fail(path, "an archive holds at most 9999 files; the folder has more");
    }
    if (name.size() > kMaxNameLength) {
      return Fail(path, "the name inside the archive would be longer than 255 characters");
    }
    // The first test also keeps the sum in the second from wrapping round for a huge size.
    if (item.size > kMaxArchiveBytes || result_.totalBytes + item.size > kMaxArchiveBytes) {
      return Fail(path, "an archive holds at most 2 GiB; the folder holds more");
    }
    result_.totalBytes += item.size;
    result_.files.push_back(SourceFile{name, path, item.size, item.lastWrite});
    return true;
  }

  FileSystem& fs_;
  const std::vector<std::string>& excludes_;
  WalkResult& result_;
};

}  // namespace

// Folding to upper case puts "aZ" (0x5A) before "a_" (0x5F). A name that begins another comes
// first, and names that differ in case alone fall back to their bytes, "A" before "a", so only
// identical names tie.
bool ListedBefore(const std::string& a, const std::string& b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    const auto x = static_cast<unsigned char>(FoldCase(a[i]));
    const auto y = static_cast<unsigned char>(FoldCase(b[i]));
    if (x != y) return x < y;
  }
  if (a.size() != b.size()) return a.size() < b.size();
  return a < b;
}

WalkResult WalkFolder(FileSystem& fs, const std::string& root,
                      const std::vector<std::string>& excludes) {
  WalkResult result;
  // The returned flag is not needed, as a failure is already in the result; files found before it
  // stay listed there.
  Walker(fs, excludes, result).Collect(root, {});
  return result;
}

}  // namespace pbo::tool
