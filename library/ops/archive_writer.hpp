#pragma once
// Writing an archive so that a failed pack loses nothing. Open moves a previous archive
// to its ".bak" name (and an older ".bak" aside to a temporary name) and creates the new
// file; Commit closes it and only then deletes the older backup. Any failure in between,
// or destruction without Commit, removes the partial archive and puts both previous files
// back under their names.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

// Sizes in the format are signed 32-bit: an archive, and so its content, stays below 2 GiB.
inline constexpr std::uint64_t kMaxArchiveBytes = 0x7FFFFFFF;

class ArchiveWriter {
 public:
  ArchiveWriter(FileSystem& fs, std::string path);
  ~ArchiveWriter();
  ArchiveWriter(const ArchiveWriter&) = delete;
  ArchiveWriter& operator=(const ArchiveWriter&) = delete;

  // Each returns what failed and rolls back on failure.
  Status Open();
  Status Append(const std::uint8_t* data, std::size_t size);
  // Overwrites a 32-bit little-endian field already written.
  Status PatchLe32(std::uint64_t offset, std::uint32_t value);
  // Appends the trailer of later archives: a zero byte and the SHA-1 of every byte
  // written before it, read back from the file.
  Status AppendSha1Trailer();
  Status Commit();

  std::uint64_t length() const noexcept { return length_; }

 private:
  Status Fail(Status status);
  bool MoveAside(const std::string& from, std::string& to);
  void RollBack() noexcept;

  FileSystem& fs_;
  std::string path_;
  std::string backupPath_;
  std::string olderBackupPath_;  // where an older backup waits; empty when there is none
  bool previousMoved_ = false;
  bool created_ = false;
  bool finished_ = false;  // committed or rolled back
  std::unique_ptr<OutputFile> file_;
  std::uint64_t length_ = 0;
};

}  // namespace pbo
