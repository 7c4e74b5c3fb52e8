#include "tree_removal.hpp"

#include <windows.h>

namespace runner {

bool RemoveFromTree(const std::string& root, const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    const std::string path = root + "\\" + name;
    if (!DeleteFileA(path.c_str())) {
      const DWORD error = GetLastError();
      if (error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) return false;
      continue;
    }
    // An archive holds files, not folders: a folder the removals leave empty is taken out
    // too, so the tree packed is the new version's. RemoveDirectoryA refuses a folder that
    // is not empty, which ends the walk up.
    for (std::size_t cut = name.rfind('\\'); cut != std::string::npos && cut > 0;
         cut = name.rfind('\\', cut - 1)) {
      if (!RemoveDirectoryA((root + "\\" + name.substr(0, cut)).c_str())) break;
    }
  }
  return true;
}

}  // namespace runner
