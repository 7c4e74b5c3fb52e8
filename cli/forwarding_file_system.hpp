/*
 * Passes each file system call to another file system with its arguments, output parameters and
 * result untouched. A decorator derives from the class, overrides the calls it cares about and
 * reaches the wrapped system through inner(); as decorators are file systems themselves, they can
 * be stacked.
 */
#pragma once
// A file system that hands every call to another one: the base of the tool's decorators,
// each of which overrides only the calls it watches or serves itself.

#include <memory>
#include <string>
#include <vector>

#include "platform/platform.hpp"

namespace pbo::tool {

class ForwardingFileSystem : public FileSystem {
 public:
  // Keeps a reference and takes no ownership: the wrapped file system has to outlive this object.
  explicit ForwardingFileSystem(FileSystem& inner) noexcept : inner_(inner) {}

  bool FileExists(const std::string& path) override { return inner_.FileExists(path); }
  bool FolderExists(const std::string& path) override { return inner_.FolderExists(path); }
  bool IsLink(const std::string& path) override { return inner_.IsLink(path); }
  IoResult ReadWholeFile(const std::string& path, std::vector<std::uint8_t>& content) override {
    return inner_.ReadWholeFile(path, content);
  }
  IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view) override {
    return inner_.ViewFile(path, view);
  }
  IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                           std::unique_ptr<FileView>& view, ReadRefusal& refusal) override {
    return inner_.ViewBoundedFile(path, most, view, refusal);
  }
  // The wrapped system does the whole job itself. Any call it makes on its own methods meanwhile
  // does not come back through a decorator's overrides, so one that watches writing has to
  // override every call that writes.
  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override {
    return inner_.WriteWholeFile(path, data, size);
  }
  IoResult CreateNewOutputFile(const std::string& path,
                               std::unique_ptr<OutputFile>& file) override {
    return inner_.CreateNewOutputFile(path, file);
  }
  IoResult LockFile(const std::string& path, std::unique_ptr<FileLock>& lock,
                    bool& heldElsewhere) override {
    return inner_.LockFile(path, lock, heldElsewhere);
  }
  // The folder object comes from the wrapped system, so what is later done through it bypasses the
  // decorator unless an override wraps the object too. The same holds for the views, output files
  // and locks handed out above.
  IoResult OpenFolderForWriting(const std::string& path,
                                std::unique_ptr<OutputFolder>& folder) override {
    return inner_.OpenFolderForWriting(path, folder);
  }
  IoResult MakeFolders(const std::string& path) override { return inner_.MakeFolders(path); }
  IoResult ListFolder(const std::string& path, std::vector<FolderItem>& items) override {
    return inner_.ListFolder(path, items);
  }
  IoResult RemoveFile(const std::string& path) override { return inner_.RemoveFile(path); }
  IoResult RemoveEmptyFolder(const std::string& path) override {
    return inner_.RemoveEmptyFolder(path);
  }
  IoResult RemoveLink(const std::string& path) override { return inner_.RemoveLink(path); }
  IoResult RenameFile(const std::string& from, const std::string& to) override {
    return inner_.RenameFile(from, to);
  }
  IoResult SetLastWriteTime(const std::string& path, FileTime time) override {
    return inner_.SetLastWriteTime(path, time);
  }
  std::int32_t TimeZoneBiasMinutes() override { return inner_.TimeZoneBiasMinutes(); }
  bool UtcToLocal(FileTime utc, LocalTime& local) override { return inner_.UtcToLocal(utc, local); }
  bool LocalToUtc(const LocalTime& local, FileTime& utc) override {
    return inner_.LocalToUtc(local, utc);
  }

 protected:
  // An override that wants the real work done calls through this; calling its own method of the
  // same name would recurse without end.
  FileSystem& inner() noexcept { return inner_; }

 private:
  // Being a reference, it cannot be pointed at another file system later, and the class has no
  // usable copy assignment.
  FileSystem& inner_;
};

}  // namespace pbo::tool
