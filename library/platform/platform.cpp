/*
 * Default bodies for file systems without their own: a bounded view goes through ViewFile, which
 * by default loads the bytes with ReadWholeFile, and link-free writing is refused.
 */
#include "platform.hpp"

namespace pbo {

IoResult FileSystem::ViewFile(const std::string& path, std::unique_ptr<FileView>& view) {
  view.reset();
  std::vector<std::uint8_t> bytes;
  IoResult read = ReadWholeFile(path, bytes);
  if (read) view = std::make_unique<LoadedFile>(std::move(bytes));
  return read;
}

IoResult FileSystem::ViewBoundedFile(const std::string& path, std::uint64_t most,
                                     std::unique_ptr<FileView>& view, ReadRefusal& refusal) {
  refusal = ReadRefusal::kNone;
  IoResult read = ViewFile(path, view);
  // Exactly `most` bytes pass: with a bound of 10, 11 bytes are refused and the view dropped.
  if (read && view->size() > most) {
    view.reset();
    refusal = ReadRefusal::kTooLarge;
    return IoResult::Failed("larger than " + std::to_string(most) + " bytes");
  }
  return read;
}

IoResult FileSystem::OpenFolderForWriting(const std::string&,
                                          std::unique_ptr<OutputFolder>& folder) {
  // Emptied so that the failure leaves no earlier folder in the caller's hands.
  folder.reset();
  return IoResult::Failed("this file system cannot write without following links");
}

}  // namespace pbo
