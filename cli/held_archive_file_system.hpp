#pragma once
// A file system that serves one archive from bytes the caller holds: whoever views that
// path through it reads exactly those bytes, not the file again. A patch unpacks (and so
// verifies) the very bytes whose blocks it later copies into the new archive.

#include <cstdint>
#include <memory>
#include <string>

#include "forwarding_file_system.hpp"

namespace pbo::tool {

class HeldArchiveFileSystem final : public ForwardingFileSystem {
 public:
  // `bytes` must outlive every view handed out.
  HeldArchiveFileSystem(FileSystem& inner, std::string archive, const FileView& bytes) noexcept
      : ForwardingFileSystem(inner), archive_(std::move(archive)), bytes_(bytes) {}

  IoResult ViewFile(const std::string& path, std::unique_ptr<FileView>& view) override;
  IoResult ViewBoundedFile(const std::string& path, std::uint64_t most,
                           std::unique_ptr<FileView>& view, ReadRefusal& refusal) override;

 private:
  std::string archive_;
  const FileView& bytes_;
};

}  // namespace pbo::tool
