#pragma once
// A file system that notes every path a caller changes through it below one folder, so a
// patch knows which files of the unpacked tree its lay-over and removals may have touched
// without trusting them to say so. Whatever changes a path (a write, a rename from or to
// it, a removal, a new time, a write through a folder opened for writing) marks it and everything
// below it; a change of the folder itself marks the whole tree.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "forwarding_file_system.hpp"

namespace pbo::tool {

class ChangeRecordingFileSystem final : public ForwardingFileSystem {
 public:
  // `tree` is a folder path as the operations build them.
  ChangeRecordingFileSystem(FileSystem& inner, std::string tree);

  // True when the entry `name` ('\' or '/' between its folders) of the tree may have been
  // changed through this object, letter case aside.
  bool MayHaveChanged(std::string_view name) const;

  IoResult WriteWholeFile(const std::string& path, const std::uint8_t* data,
                          std::size_t size) override;
  IoResult CreateNewOutputFile(const std::string& path, std::unique_ptr<OutputFile>& file) override;
  IoResult OpenFolderForWriting(const std::string& path,
                                std::unique_ptr<OutputFolder>& folder) override;
  IoResult MakeFolders(const std::string& path) override;
  IoResult RemoveFile(const std::string& path) override;
  IoResult RemoveEmptyFolder(const std::string& path) override;
  IoResult RemoveLink(const std::string& path) override;
  IoResult RenameFile(const std::string& from, const std::string& to) override;
  IoResult SetLastWriteTime(const std::string& path, FileTime time) override;

  // Marks `path` (before the call that changes it, so a failure halfway still counts).
  void Note(std::string_view path);

 private:
  std::string tree_;
  bool wholeTree_ = false;
  std::vector<std::string> changed_;  // names inside the tree, folded, '\'-separated
};

}  // namespace pbo::tool
