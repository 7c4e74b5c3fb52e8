#include "platform.hpp"

namespace pbo {

IoResult FileSystem::ViewFile(const std::string& path, std::unique_ptr<FileView>& view) {
  view.reset();
  std::vector<std::uint8_t> bytes;
  IoResult read = ReadWholeFile(path, bytes);
  if (read) view = std::make_unique<LoadedFile>(std::move(bytes));
  return read;
}

IoResult FileSystem::OpenFolderForWriting(const std::string&,
                                          std::unique_ptr<OutputFolder>& folder) {
  folder.reset();
  return IoResult::Failed("this file system cannot write without following links");
}

}  // namespace pbo
