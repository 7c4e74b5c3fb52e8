#pragma once
// The POSIX file system with a hook before every call that changes the disk, so a test
// can fail one write of the tool's procedures, or ask for a stop at a chosen point, and
// see what is left.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/posix_file_system.hpp"

namespace pbo::tooltest {

class HookedFileSystem final : public FileSystem {
 public:
  // Called with the call's name ("CreateNewOutputFile", "RenameFile", ...) and its first
  // path; a failure returned is the call's result and nothing is done.
  std::function<IoResult(std::string_view call, const std::string& path)> before;
  // Called before a file is read, with its path: a test may change the file on disk first.
  std::function<void(const std::string& path)> beforeView;
  // Called before a folder is listed, with its path.
  std::function<void(const std::string& path)> beforeList;
  // Called with a folder's items as listed: a test may change what the caller is told, as
  // a file swapped after its listing would.
  std::function<void(std::vector<FolderItem>& items)> afterList;

  bool FileExists(const std::string& path) override { return posix_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return posix_.FolderExists(path); }
  bool IsLink(const std::string& path) override { return posix_.IsLink(path); }
  IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) override {
    return posix_.ReadWholeFile(path, content);
  }
  IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view) override {
    if (beforeView) beforeView(path);
    return posix_.ViewFile(path, view);
  }
  IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                           std::unique_ptr<FileView>& view, ReadRefusal& refusal) override {
    if (beforeView) beforeView(path);
    return posix_.ViewBoundedFile(path, most, view, refusal);
  }
  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override {
    return Hooked("WriteWholeFile", path, [&] { return posix_.WriteWholeFile(path, data, size); });
  }
  IoResult CreateNewOutputFile(const std::string& path,
                               std::unique_ptr<OutputFile>& file) override {
    return Hooked("CreateNewOutputFile", path,
                  [&] { return posix_.CreateNewOutputFile(path, file); });
  }
  IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                    bool& heldElsewhere) override {
    return Hooked("LockFile", path, [&] { return posix_.LockFile(path, lock, heldElsewhere); });
  }
  IoResult OpenFolderForWriting(const std::string& path,
                                std::unique_ptr<OutputFolder>& folder) override {
    return Hooked("OpenFolderForWriting", path,
                  [&] { return posix_.OpenFolderForWriting(path, folder); });
  }
  IoResult MakeFolders(const std::string& path) override {
    return Hooked("MakeFolders", path, [&] { return posix_.MakeFolders(path); });
  }
  IoResult ListFolder(const std::string& path, std::vector<FolderItem>& items) override {
    if (beforeList) beforeList(path);
    const IoResult listed = posix_.ListFolder(path, items);
    if (listed && afterList) afterList(items);
    return listed;
  }
  IoResult RemoveFile(const std::string& path) override {
    return Hooked("RemoveFile", path, [&] { return posix_.RemoveFile(path); });
  }
  IoResult RemoveEmptyFolder(const std::string& path) override {
    return Hooked("RemoveEmptyFolder", path, [&] { return posix_.RemoveEmptyFolder(path); });
  }
  IoResult RemoveLink(const std::string& path) override {
    return Hooked("RemoveLink", path, [&] { return posix_.RemoveLink(path); });
  }
  IoResult RenameFile(const std::string& from, const std::string& to) override {
    return Hooked("RenameFile", from, [&] { return posix_.RenameFile(from, to); });
  }
  IoResult SetLastWriteTime(const std::string& path, FileTime time) override {
    return Hooked("SetLastWriteTime", path, [&] { return posix_.SetLastWriteTime(path, time); });
  }
  std::int32_t TimeZoneBiasMinutes() override { return posix_.TimeZoneBiasMinutes(); }
  bool UtcToLocal(FileTime utc, LocalTime& local) override { return posix_.UtcToLocal(utc, local); }
  bool LocalToUtc(const LocalTime& local, FileTime& utc) override {
    return posix_.LocalToUtc(local, utc);
  }

 private:
  template <typename Call>
  IoResult Hooked(std::string_view call, const std::string& path, Call&& doIt) {
    if (before) {
      IoResult refused = before(call, path);
      if (!refused) return refused;
    }
    return doIt();
  }

  PosixFileSystem posix_;
};

}  // namespace pbo::tooltest
