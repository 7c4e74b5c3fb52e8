/*
 * Empties a folder depth-first and then removes it: the last step takes only an empty folder, so
 * contents go first, and one flag gathers failures from every level.
 */
#include "delete_tree.hpp"

#include <vector>

#include "paths.hpp"

namespace pbo {

bool DeleteTree(FileSystem& fs, const std::string& folder) {
  if (fs.IsLink(folder)) return fs.RemoveLink(folder).ok;
  bool complete = true;
  std::vector<FolderItem> items;
  if (!fs.ListFolder(folder, items)) complete = false;
  for (const FolderItem& item : items) {
    if (item.name.empty() || item.name == "." || item.name == "..") continue;
    const std::string path = folder + '\\' + item.name;
    if (item.isLink) {
      // The call stands left of &&, so it still runs after an earlier failure.
      complete = fs.RemoveLink(path).ok && complete;
    } else if (item.isFolder) {
      complete = DeleteTree(fs, path) && complete;
    } else {
      complete = fs.RemoveFile(path).ok && complete;
    }
  }
  return fs.RemoveEmptyFolder(folder).ok && complete;
}

}  // namespace pbo
