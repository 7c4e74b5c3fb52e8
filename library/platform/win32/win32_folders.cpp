// Folders: creation with their parents, enumeration of every kind of item, removal of
// empty folders and of links.

#include "core/names.hpp"
#include "filetime.hpp"
#include "system_error.hpp"
#include "win32_file_system.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"

namespace pbo::win32 {
namespace {

FolderItem ToFolderItem(const std::string& folder, const WIN32_FIND_DATAA& found) {
  FolderItem item;
  item.name = found.cFileName;
  item.attributes = found.dwFileAttributes;
  item.isFolder = (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  item.isLink = (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  item.lastWrite = FromFiletime(found.ftLastWriteTime);
  if (item.isFolder) {
    item.kind = ItemKind::kFolder;
  } else {
    item.size = (static_cast<std::uint64_t>(found.nFileSizeHigh) << 32) | found.nFileSizeLow;
    // The enumeration gives a file link's own size; a read gives its target's.
    const std::string path = folder + '\\' + item.name;
    if (item.isLink && !TargetSize(path, item.size)) {
      item.size = 0;
      if (TargetAttributes(path) == INVALID_FILE_ATTRIBUTES) item.kind = ItemKind::kDangling;
    }
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DEVICE) != 0) item.kind = ItemKind::kSpecial;
  }
  return item;
}

}  // namespace

IoResult Win32FileSystem::MakeFolders(const std::string& path) {
  if (FolderExists(path)) return IoResult::Ok();
  std::string folder = path;
  while (!folder.empty() && IsSeparator(folder.back())) folder.pop_back();
  if (folder.empty()) return IoResult::Failed(SystemErrorText(ERROR_PATH_NOT_FOUND));

  // Parents first. The recursion ends at an existing folder, at a drive ("C:") or at the
  // start of the path; its depth is bounded by the number of separators.
  const std::size_t separator = folder.find_last_of("\\/");
  if (separator != std::string::npos && separator > 0) {
    const std::string parent = folder.substr(0, separator);
    if (parent.back() != ':' && !IsSeparator(parent.back())) {
      const IoResult result = MakeFolders(parent);
      if (!result) return result;
    }
  }
  if (CreateDirectoryA(folder.c_str(), nullptr) != FALSE) return IoResult::Ok();
  const DWORD error = GetLastError();
  // Another program may have made it meanwhile; only a folder there counts.
  if (FolderExists(folder)) return IoResult::Ok();
  return IoResult::Failed(SystemErrorText(error));
}

IoResult Win32FileSystem::ListFolder(const std::string& path, std::vector<FolderItem>& items) {
  items.clear();
  std::string pattern = path;
  if (!pattern.empty() && !IsSeparator(pattern.back())) pattern += '\\';
  pattern += "*.*";

  // FindFirstFileA lists hidden, system and read-only items as well; nothing is filtered.
  WIN32_FIND_DATAA found;
  const FindHandle search(FindFirstFileA(pattern.c_str(), &found));
  if (!search.valid()) {
    const DWORD error = GetLastError();
    // Only a folder with no items at all (a drive's root) reports "no file".
    if (error == ERROR_FILE_NOT_FOUND) return IoResult::Ok();
    return IoResult::Failed(SystemErrorText(error));
  }
  do {
    items.push_back(ToFolderItem(path, found));
  } while (FindNextFileA(search.get(), &found) != FALSE);
  const DWORD error = GetLastError();
  if (error != ERROR_NO_MORE_FILES) return IoResult::Failed(SystemErrorText(error));
  return IoResult::Ok();
}

IoResult Win32FileSystem::RemoveEmptyFolder(const std::string& path) {
  const DWORD attributes = OwnAttributes(path);
  if (attributes == INVALID_FILE_ATTRIBUTES) return LastErrorResult();
  if (!IsReparsePoint(attributes) && (attributes & FILE_ATTRIBUTE_READONLY) != 0) {
    constexpr DWORD kCleared = FILE_ATTRIBUTE_READONLY | FILE_ATTRIBUTE_DIRECTORY;
    const DWORD kept = attributes & ~kCleared;
    SetFileAttributesA(path.c_str(), kept != 0 ? kept : FILE_ATTRIBUTE_NORMAL);
  }
  if (RemoveDirectoryA(path.c_str()) == FALSE) return LastErrorResult();
  return IoResult::Ok();
}

IoResult Win32FileSystem::RemoveLink(const std::string& path) {
  // The link is opened as itself and deleted through its own handle, so that what it
  // leads to is never touched, whether it is a folder or a file.
  const FileHandle link(
      CreateFileA(path.c_str(), DELETE | FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
  if (!link.valid()) return LastErrorResult();
  FILE_ATTRIBUTE_TAG_INFO opened;
  if (GetFileInformationByHandleEx(link.get(), FileAttributeTagInfo, &opened, sizeof opened) ==
      FALSE) {
    return LastErrorResult();
  }
  // A system that opens the target in place of the link (some emulations do) would have
  // the target deleted: the link is left in place instead.
  if ((opened.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0) {
    return IoResult::Failed("the link cannot be opened as itself, so it is left in place");
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (SetFileInformationByHandle(link.get(), FileDispositionInfo, &disposition,
                                 sizeof disposition) == FALSE) {
    return LastErrorResult();
  }
  return IoResult::Ok();  // gone when the handle closes
}

}  // namespace pbo::win32
