#pragma once
// Writing an archive so that a failed pack loses nothing and two writers never destroy
// each other's work.
//
// Open takes the archive's lock file (a second writer is refused at once, kArchiveBusy),
// unless the caller holds it already (UseLock), and creates the new archive under a temporary name
// of its own beside it, created as a new file so it is never another program's. Nothing else on
// disk changes until Commit: it closes the new archive, moves an older ".bak" aside to a temporary
// name, the previous archive to ".bak", the new archive to the archive's name, and only then
// deletes the older backup. A step that fails undoes the ones before it. Any failure, or
// destruction without Commit, removes the temporary file and nothing else: every rename is to a
// name that is free (it never replaces a file), and only files this writer created or moved are
// removed or moved back. With the caller's lock, Commit first checks that the archive is
// still what the caller read (ArchiveLock::CheckUnchanged) and otherwise changes nothing.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "archive_lock.hpp"
#include "paths.hpp"
#include "platform/platform.hpp"
#include "status.hpp"
#include "temporary_names.hpp"

namespace pbo {

// Sizes in the format are signed 32-bit: an archive, and so its content, stays below 2 GiB.
inline constexpr std::uint64_t kMaxArchiveBytes = 0x7FFFFFFF;

class ArchiveWriter {
 public:
  // Where the temporary names' tokens come from; by default the system's random source.
  using TokenSource = TemporaryNames::TokenSource;

  ArchiveWriter(FileSystem& fs, std::string path, std::size_t maxPathLength = kMaxPathLength,
                TokenSource tokens = {});
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // The archive's lock, taken by the caller before it read the archive and held by it
  // until after Commit or the rollback; before Open. It must be the lock of this
  // writer's archive.
  void UseLock(ArchiveLock& lock) noexcept { callersLock_ = &lock; }

  // Each returns what failed and rolls back on failure. Statuses name the archive, never
  // the temporary file.
  Status Open();
  Status Append(const std::uint8_t* data, std::size_t size);
  // Overwrites a 32-bit little-endian field already written.
  Status PatchLe32(std::uint64_t offset, std::uint32_t value);
  // Appends the trailer of later archives: a zero byte and the SHA-1 of every byte
  // written before it, read back from the file.
  Status AppendSha1Trailer();
  // Closes the new archive, complete, still under its temporary name (to be checked
  // there). Commit does it when it was not done.
  Status Finish();
  Status Commit();

  std::uint64_t length() const noexcept { return length_; }
  // The new archive until Commit; empty before Open.
  const std::string& temporaryPath() const noexcept { return temporaryPath_; }

 private:
  Status Fail(Status status);
  void RollBack() noexcept;

  FileSystem& fs_;
  std::string path_;
  std::string backupPath_;
  std::size_t maxPathLength_;
  TemporaryNames names_;  // the new archive's, and the older backup's while it waits
  ArchiveLock* callersLock_ = nullptr;
  std::unique_ptr<ArchiveLock> ownLock_;  // taken by Open when the caller holds none
  std::string temporaryPath_;             // the new archive; set once this writer created it
  std::string olderBackupPath_;           // where an older backup waits; empty when there is none
  bool previousMoved_ = false;            // the previous archive is under the backup's name
  bool finished_ = false;                 // committed or rolled back
  std::unique_ptr<OutputFile> file_;
  std::uint64_t length_ = 0;
};

}  // namespace pbo
