/*
 * Matches patch file names to the items on disk with letter case ignored, and writes the files
 * there. Resolve walks a name component by component through ListingOf, which reads a folder once
 * and keeps the result in folders_; Write creates the file and has Record add it to those
 * listings. A file written in another way does not show up in a folder already listed.
 */
#include "laid_tree.hpp"

#include <algorithm>
#include <utility>

#include "core/names.hpp"

namespace pbo::tool {

LaidTree::LaidTree(FileSystem& fs, std::string tree) : fs_(fs), tree_(std::move(tree)) {}

LaidTree::Listing& LaidTree::ListingOf(const std::string& folder) {
  const auto known = folders_.find(folder);
  if (known != folders_.end()) return known->second;
  // Stored before the read, so a folder that fails to list is kept as empty and not asked for
  // again.
  Listing& listing = folders_[folder];
  // A folder that cannot be listed (one the patch is about to create) holds nothing yet.
  std::vector<FolderItem> items;
  if (fs_.ListFolder(folder, items)) {
    for (FolderItem& item : items) {
      listing[FoldedName(item.name)].push_back(std::move(item.name));
    }
  }
  return listing;
}

std::string LaidTree::Resolve(std::string_view name) {
  std::string path = tree_;
  std::size_t start = 0;
  // With "scripts" on disk in tree "out", "Scripts\Main.cpp" gives "out\scripts" first, and that
  // is the folder listed for "Main.cpp". The last `end` is the name's size, 16, so `start` becomes
  // 17 and the loop stops.
  while (start <= name.size()) {
    const std::size_t end = std::min(name.find('\\', start), name.size());
    const std::string_view component = name.substr(start, end - start);
    const Listing& listing = ListingOf(path);
    std::string_view match = component;
    const auto same = listing.find(FoldedName(component));
    if (same != listing.end() && !same->second.empty()) {
      const std::vector<std::string>& names = same->second;
      const bool exact = std::find(names.begin(), names.end(), component) != names.end();
      if (!exact) match = names.front();
    }
    path += '\\';
    path += match;
    start = end + 1;
  }
  return path;
}

void LaidTree::Record(const std::string& path) {
  std::size_t at = tree_.size();
  while (at < path.size() && path[at] == '\\') {
    const std::size_t next = std::min(path.find('\\', at + 1), path.size());
    const auto listed = folders_.find(path.substr(0, at));
    // For "out\scripts\a.cpp" this adds "scripts" to the listing of "out" and "a.cpp" to that of
    // "out\scripts". A folder not listed yet is skipped, since its first ListingOf reads it from
    // disk.
    if (listed != folders_.end()) {
      const std::string component = path.substr(at + 1, next - at - 1);
      std::vector<std::string>& names = listed->second[FoldedName(component)];
      if (std::find(names.begin(), names.end(), component) == names.end()) {
        names.push_back(component);
      }
    }
    at = next;
  }
}

Status LaidTree::Write(const std::string& path, const std::uint8_t* data, std::size_t size) {
  const Status written = WriteIntoTree(fs_, path, data, size);
  if (written) Record(path);
  return written;
}

Status WriteIntoTree(FileSystem& fs, const std::string& path, const std::uint8_t* data,
                     std::size_t size) {
  const std::string folder = path.substr(0, path.find_last_of('\\'));
  const IoResult made = fs.MakeFolders(folder);
  if (!made) return Status::Failed(StatusCode::kCannotCreateFolder, folder, made.reason);
  const IoResult written = fs.WriteWholeFile(path, data, size);
  if (!written) return Status::Failed(StatusCode::kCannotWriteFile, path, written.reason);
  return Status::Ok();
}

}  // namespace pbo::tool
