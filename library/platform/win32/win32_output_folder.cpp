// Writing into a folder without following links. Every folder on the way is opened as
// itself (FILE_FLAG_OPEN_REPARSE_POINT) and checked to be no reparse point, and held open
// without FILE_SHARE_DELETE until the file is written, so nobody can rename it away or
// delete it and put a link in its place meanwhile. Every file is written under a
// temporary name in its folder and moved over its final name (MOVEFILE_REPLACE_EXISTING
// replaces a link or a second hard link there, never what it leads to).

#include <string>
#include <string_view>
#include <vector>

#include "core/names.hpp"
#include "filetime.hpp"
#include "system_error.hpp"
#include "win32_file_io.hpp"
#include "win32_file_system.hpp"
#include "win32_handle.hpp"
#include "win32_paths.hpp"

namespace pbo::win32 {
namespace {

// The folder itself, never what a link there leads to. Reading its items is asked for
// because sharing is only enforced against opens that ask for data access: so the missing
// FILE_SHARE_DELETE keeps it from being renamed or deleted while the handle lives.
FileHandle OpenFolderAsItself(const std::string& path) {
  return FileHandle(CreateFileA(
      path.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
      nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
}

// Why the opened item cannot be written into, or an empty text when it is a real folder.
std::string NotAFolder(HANDLE folder, bool& isLink) {
  isLink = false;
  BY_HANDLE_FILE_INFORMATION info;
  if (GetFileInformationByHandle(folder, &info) == FALSE) return SystemErrorText(GetLastError());
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    isLink = true;
    return "the folder is a link";
  }
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    return SystemErrorText(ERROR_DIRECTORY);
  }
  return {};
}

// A file of a temporary name, deleted unless Keep is called.
class TemporaryFile {
 public:
  explicit TemporaryFile(std::string path) : path_(std::move(path)) {}
  ~TemporaryFile() {
    if (!path_.empty()) DeleteFileA(path_.c_str());
  }
  TemporaryFile(const TemporaryFile&) = delete;
  TemporaryFile& operator=(const TemporaryFile&) = delete;
  void Keep() noexcept { path_.clear(); }

 private:
  std::string path_;
};

class Win32OutputFolder final : public OutputFolder {
 public:
  Win32OutputFolder(std::string root, FileHandle handle) noexcept
      : root_(std::move(root)), handle_(std::move(handle)) {}

  IoResult WriteFile(const std::string& name, const std::uint8_t* data, std::size_t size,
                     FileTime lastWrite, bool& linkOnTheWay) override {
    linkOnTheWay = false;
    const std::vector<std::string> parts = NameComponents(name);
    if (parts.empty()) return IoResult::Failed(SystemErrorText(ERROR_INVALID_NAME));
    std::vector<FileHandle> held;  // the folders on the way, kept in place until written
    std::string folder = root_;
    for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
      folder += '\\';
      folder += parts[i];
      if (CreateDirectoryA(folder.c_str(), nullptr) == FALSE &&
          GetLastError() != ERROR_ALREADY_EXISTS) {
        return LastErrorResult();
      }
      FileHandle opened = OpenFolderAsItself(folder);
      if (!opened.valid()) return LastErrorResult();
      const std::string why = NotAFolder(opened.get(), linkOnTheWay);
      if (!why.empty()) return IoResult::Failed(why);
      held.push_back(std::move(opened));
    }
    return WriteInto(folder, folder + '\\' + parts.back(), data, size, lastWrite);
  }

 private:
  IoResult WriteInto(const std::string& folder, const std::string& path, const std::uint8_t* data,
                     std::size_t size, FileTime lastWrite) {
    FileHandle file;
    std::string temporary;
    // A name of our own, taken with CREATE_NEW: an item already there under it is never
    // opened, the next number is tried instead.
    for (int attempt = 0; attempt < 100 && !file.valid(); ++attempt) {
      temporary = folder + "\\.pbo-" + std::to_string(GetCurrentProcessId()) + "-" +
                  std::to_string(counter_++) + ".part";
      file = FileHandle(CreateFileA(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
      const DWORD error = GetLastError();
      if (!file.valid() && error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) {
        return IoResult::Failed(SystemErrorText(error));
      }
    }
    if (!file.valid()) return LastErrorResult();
    TemporaryFile guard(temporary);
    if (IoResult written = WriteAll(file.get(), data, size); !written) return written;
    if (lastWrite != 0) {
      const FILETIME time = ToFiletime(lastWrite);
      // A time that cannot be set leaves the file with the time of its writing.
      SetFileTime(file.get(), nullptr, nullptr, &time);
    }
    if (!file.reset()) return LastErrorResult();
    if (MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING) == FALSE) {
      return LastErrorResult();
    }
    guard.Keep();
    return IoResult::Ok();
  }

  std::string root_;
  FileHandle handle_;  // the output folder, held in place as its sub-folders are
  unsigned long counter_ = 0;
};

}  // namespace

IoResult Win32FileSystem::OpenFolderForWriting(const std::string& path,
                                               std::unique_ptr<OutputFolder>& folder) {
  folder.reset();
  std::string root = path;
  while (root.size() > 1 && (root.back() == '\\' || root.back() == '/') &&
         root[root.size() - 2] != ':') {
    root.pop_back();
  }
  FileHandle handle = OpenFolderAsItself(root);
  if (!handle.valid()) return LastErrorResult();
  bool isLink = false;
  const std::string why = NotAFolder(handle.get(), isLink);
  if (!why.empty()) return IoResult::Failed(why);
  folder = std::make_unique<Win32OutputFolder>(std::move(root), std::move(handle));
  return IoResult::Ok();
}

}  // namespace pbo::win32
