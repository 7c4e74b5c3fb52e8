#include "tree_deletion.hpp"

#include <windows.h>

#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace runner {
namespace {

struct FindCloser {
  void operator()(HANDLE search) const noexcept { FindClose(search); }
};
using UniqueFind = std::unique_ptr<std::remove_pointer_t<HANDLE>, FindCloser>;

// The attributes SetFileAttributesA takes; the others describe the entry's kind.
constexpr DWORD kSettableAttributes = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_HIDDEN |
                                      FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_ARCHIVE |
                                      FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_OFFLINE |
                                      FILE_ATTRIBUTE_NOT_CONTENT_INDEXED;

bool IsLink(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool IsFolder(DWORD attributes) {
  return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

// A read-only file cannot be deleted, nor a read-only folder removed. Never called for a
// link: the attributes would be set on what it points to.
void ClearReadOnly(const std::string& path, DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_READONLY) == 0) return;
  const DWORD kept =
      attributes & kSettableAttributes & ~static_cast<DWORD>(FILE_ATTRIBUTE_READONLY);
  SetFileAttributesA(path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
}

bool DeleteEntry(const std::string& path, DWORD attributes);

// The folder's entries are listed whole before any is deleted, so no search is open on a
// folder while its entries go.
bool DeleteContents(const std::string& folder) {
  std::vector<std::pair<std::string, DWORD>> entries;
  {
    WIN32_FIND_DATAA found{};
    const UniqueFind search(FindFirstFileA((folder + "\\*").c_str(), &found));
    if (search.get() == INVALID_HANDLE_VALUE) return false;
    do {
      const std::string name = found.cFileName;
      if (name == "." || name == "..") continue;
      entries.emplace_back(folder + "\\" + name, found.dwFileAttributes);
    } while (FindNextFileA(search.get(), &found));
  }
  bool all = true;
  for (const auto& [path, attributes] : entries) all = DeleteEntry(path, attributes) && all;
  return all;
}

bool DeleteEntry(const std::string& path, DWORD attributes) {
  if (IsLink(attributes)) {
    // The link itself, whatever it points to; a link to a folder is removed as a folder.
    return IsFolder(attributes) ? RemoveDirectoryA(path.c_str()) != FALSE
                                : DeleteFileA(path.c_str()) != FALSE;
  }
  ClearReadOnly(path, attributes);
  if (!IsFolder(attributes)) return DeleteFileA(path.c_str()) != FALSE;
  const bool contents = DeleteContents(path);
  return RemoveDirectoryA(path.c_str()) != FALSE && contents;
}

}  // namespace

bool DeleteTree(const std::string& path) {
  const DWORD attributes = GetFileAttributesA(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
  }
  return DeleteEntry(path, attributes);
}

}  // namespace runner
