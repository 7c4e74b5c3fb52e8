/*
 * Answers a view of one chosen path with bytes already in memory and passes other paths to the
 * wrapped file system. The views own nothing: they refer to the held bytes, so making one copies
 * no archive data.
 */
#include "held_archive_file_system.hpp"

namespace pbo::tool {

namespace {

// The held bytes, lent.
class LentView final : public FileView {
 public:
  explicit LentView(const FileView& bytes) noexcept : bytes_(bytes) {}
  const std::uint8_t* data() const noexcept override { return bytes_.data(); }
  std::size_t size() const noexcept override { return bytes_.size(); }

 private:
  const FileView& bytes_;
};

}  // namespace

IoResult HeldArchiveFileSystem::ViewFile(const std::string& path, std::unique_ptr<FileView>& view) {
  // Compared as plain text, so another spelling of the same path goes to the inner file system.
  if (path != archive_) return inner().ViewFile(path, view);
  view = std::make_unique<LentView>(bytes_);
  return IoResult::Ok();
}

IoResult HeldArchiveFileSystem::ViewBoundedFile(const std::string& path, std::uint64_t most,
                                                std::unique_ptr<FileView>& view,
                                                ReadRefusal& refusal) {
  if (path != archive_) return inner().ViewBoundedFile(path, most, view, refusal);
  refusal = ReadRefusal::kNone;
  view.reset();
  // A size equal to `most` is still accepted.
  if (bytes_.size() > most) {
    refusal = ReadRefusal::kTooLarge;
    return IoResult::Failed("larger than the most this read takes");
  }
  view = std::make_unique<LentView>(bytes_);
  return IoResult::Ok();
}

}  // namespace pbo::tool
