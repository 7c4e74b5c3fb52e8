#include "bounded_file.hpp"

#include <string_view>
#include <vector>

#include "console.hpp"
#include "core/names.hpp"
#include "ops/paths.hpp"

namespace pbo::tool {

bool ViewBoundedFile(FileSystem& fs, const std::string& path, std::uint64_t most,
                     const std::string& tooLarge, std::unique_ptr<FileView>& view) {
  const std::string_view name = LastComponent(path);
  const std::string folder =
      name.size() == path.size() ? std::string(".") : path.substr(0, path.size() - name.size());
  std::vector<FolderItem> items;
  if (name.empty() || !fs.ListFolder(folder, items)) {
    PrintError(path, "no such file");
    return false;
  }
  // The name as given, else as Windows would find it, letter case aside.
  const FolderItem* found = nullptr;
  for (const FolderItem& item : items) {
    if (item.name == name) {
      found = &item;
      break;
    }
    if (found == nullptr && SameName(item.name, name)) found = &item;
  }
  if (found == nullptr) {
    PrintError(path, "no such file");
    return false;
  }
  if (found->isFolder || found->kind != ItemKind::kFile) {
    PrintError(path, "not a file");
    return false;
  }
  if (found->size > most) {
    PrintError(path, tooLarge);
    return false;
  }
  const IoResult read = fs.ViewFile(path, view);
  if (!read) {
    PrintError(path, "cannot read file: " + read.reason);
    return false;
  }
  if (view->size() > most) {
    view.reset();
    PrintError(path, tooLarge);
    return false;
  }
  return true;
}

}  // namespace pbo::tool
