#pragma once
// An archive claimed by one writer from before its first read until its new version is in
// place or rolled back, and what it was when it was read.
//
// A writer that reads the archive, works on what it read and then replaces it (a patch)
// must hold the archive's lock over all of it: otherwise a second writer that starts
// meanwhile and ends first has its result packed over by the first, which worked on the
// bytes from before. Take claims the lock file the writers share (a second claimant is
// refused at once, kArchiveBusy); Remember notes the archive as read; CheckUnchanged, just
// before the new archive takes its place, finds a program that changed or replaced the
// archive without the lock, so its work is not moved aside for a result made from bytes
// that are no longer there. The lock is let go when the object goes.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "core/sha1.hpp"
#include "paths.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

class ArchiveLock {
 public:
  ArchiveLock(FileSystem& fs, std::string archive, std::size_t maxPathLength = kMaxPathLength);
  ArchiveLock(const ArchiveLock&) = delete;
  ArchiveLock& operator=(const ArchiveLock&) = delete;

  // kArchiveBusy when another program holds the archive's lock, kPathTooLong when the lock
  // file's name cannot be formed, kCannotCreateArchive when the system refuses it.
  Status Take();
  bool held() const noexcept { return lock_ != nullptr; }
  const std::string& archive() const noexcept { return archive_; }

  // Notes the archive as it is now, `content` being all of its bytes just read from it:
  // their length and digest, and the archive's last-write time where the folder lists it.
  void Remember(const std::uint8_t* content, std::size_t size);
  // The same, keeping `content` itself (all of the archive's bytes just viewed through the
  // platform, FileSystem::ViewFile) instead of its digest: CheckUnchanged then compares the
  // archive read again with it byte for byte, which costs a fraction of two digests. Such
  // a view cannot change under its holder: it is a copy in memory, or a mapping whose file
  // stays open against every writer, renamer and remover while it is held. The caller may
  // read it (rememberedBytes) until CheckUnchanged, which lets it go before it returns so
  // that the archive can be moved aside.
  void Remember(std::unique_ptr<FileView> content);
  const FileView* rememberedBytes() const noexcept { return held_.get(); }
  // Ok when nothing was remembered or the archive is still what was remembered: the same
  // length and time, and (read again) the same bytes. kArchiveChanged otherwise.
  Status CheckUnchanged();

 private:
  FileSystem& fs_;
  std::string archive_;
  std::size_t maxPathLength_;
  std::unique_ptr<FileLock> lock_;
  bool remembered_ = false;
  std::uint64_t size_ = 0;
  FileTime lastWrite_ = 0;  // 0: not listed where it was looked for
  Sha1Digest digest_{};
  std::unique_ptr<FileView> held_;  // the bytes remembered themselves, when kept
};

}  // namespace pbo
