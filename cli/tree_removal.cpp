/*
 * Brings removal names into the archive's '\' form and deletes the named files from an unpacked
 * tree. Names are taken in order and the first failure ends the work, so files removed before it
 * stay removed and counted.
 */
#include "tree_removal.hpp"

#include <algorithm>

#include "core/names.hpp"
#include "laid_tree.hpp"

namespace pbo::tool {

std::string RemovalName(std::string_view name) {
  std::string separated(name);
  std::replace(separated.begin(), separated.end(), '/', '\\');
  // Judged after the replacement: scripts/old.sqs is checked, and returned, as scripts\old.sqs.
  return IsSafeEntryName(separated) ? separated : std::string();
}

Status RemoveFromTree(FileSystem& fs, const std::string& tree,
                      const std::vector<std::string>& names, std::size_t& removed) {
  LaidTree found(fs, tree);
  for (const std::string& name : names) {
    // The caller's checks refuse such a name already; nothing outside the tree may be
    // removed whatever this is given.
    if (!IsSafeEntryName(name)) {
      return Status::Failed(StatusCode::kCannotWriteFile, name,
                            "not removed: the name leaves the archive's tree");
    }
    const std::string path = found.Resolve(name);
    if (fs.FolderExists(path)) {
      return Status::Failed(StatusCode::kCannotWriteFile, name,
                            "not removed: a folder in the archive, not an entry");
    }
    if (!fs.FileExists(path)) continue;
    const IoResult gone = fs.RemoveFile(path);
    if (!gone) return Status::Failed(StatusCode::kCannotWriteFile, path, gone.reason);
    // Added to the caller's count, which is not reset here.
    ++removed;
  }
  return Status::Ok();
}

}  // namespace pbo::tool
