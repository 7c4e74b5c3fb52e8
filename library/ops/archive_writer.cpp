#include "archive_writer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "core/archive_index.hpp"
#include "core/bytes.hpp"
#include "core/sha1.hpp"

namespace pbo {

namespace {

// How many temporary names are tried for an older backup before giving up.
constexpr int kTemporaryNameAttempts = 100;
// The archive is read back for its digest in pieces of this size.
constexpr std::size_t kReadBackChunk = std::size_t{1} << 20;

}  // namespace

ArchiveWriter::ArchiveWriter(FileSystem& fs, std::string path)
    : fs_(fs), path_(std::move(path)), backupPath_(path_ + ".bak") {}

ArchiveWriter::~ArchiveWriter() {
  if (!finished_) RollBack();
}

Status ArchiveWriter::Fail(Status status) {
  RollBack();
  return status;
}

bool ArchiveWriter::MoveAside(const std::string& from, std::string& to) {
  for (int attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    std::string candidate = from + ".old" + (attempt == 0 ? "" : std::to_string(attempt));
    if (fs_.FileExists(candidate) || fs_.FolderExists(candidate)) continue;
    if (fs_.RenameFile(from, candidate)) {
      to = std::move(candidate);
      return true;
    }
  }
  return false;
}

Status ArchiveWriter::Open() {
  if (fs_.FileExists(path_)) {
    if (fs_.FileExists(backupPath_) && !MoveAside(backupPath_, olderBackupPath_)) {
      return Fail(Status::Failed(StatusCode::kCannotMoveBackup, backupPath_));
    }
    // A previous archive that cannot be renamed is almost always held open by another
    // program, which would make creating the new archive fail too; writing over it
    // without its backup would lose it. Either way the archive cannot be created.
    if (!fs_.RenameFile(path_, backupPath_)) {
      return Fail(Status::Failed(StatusCode::kCannotCreateArchive, path_));
    }
    previousMoved_ = true;
  }
  const IoResult created = fs_.CreateOutputFile(path_, file_);
  if (!created) {
    file_.reset();
    return Fail(Status::Failed(StatusCode::kCannotCreateArchive, path_, created.reason));
  }
  created_ = true;
  return Status::Ok();
}

Status ArchiveWriter::Append(const std::uint8_t* data, std::size_t size) {
  if (length_ + size > kMaxArchiveBytes) {
    return Fail(Status::Failed(StatusCode::kArchiveTooLarge, path_));
  }
  const IoResult written = file_->Append(data, size);
  if (!written) return Fail(Status::Failed(StatusCode::kCannotWriteFile, path_, written.reason));
  length_ += size;
  return Status::Ok();
}

Status ArchiveWriter::PatchLe32(std::uint64_t offset, std::uint32_t value) {
  std::uint8_t bytes[4];
  WriteLe32(bytes, value);
  const IoResult written = file_->WriteAt(offset, bytes, sizeof bytes);
  if (!written) return Fail(Status::Failed(StatusCode::kCannotWriteFile, path_, written.reason));
  return Status::Ok();
}

Status ArchiveWriter::AppendSha1Trailer() {
  // The digest covers the final header, whose sizes were patched in after their blocks,
  // so it can only be formed from what the file holds now.
  Sha1 sha1;
  std::vector<std::uint8_t> chunk(
      static_cast<std::size_t>(std::min<std::uint64_t>(length_, kReadBackChunk)));
  for (std::uint64_t at = 0; at < length_;) {
    const auto piece =
        static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), length_ - at));
    const IoResult read = file_->ReadAt(at, chunk.data(), piece);
    if (!read) return Fail(Status::Failed(StatusCode::kCannotReadFile, path_, read.reason));
    sha1.Update(chunk.data(), piece);
    at += piece;
  }
  const Sha1Digest digest = sha1.Finish();
  std::uint8_t trailer[kSha1TrailerSize] = {};
  std::copy(digest.begin(), digest.end(), trailer + 1);
  return Append(trailer, sizeof trailer);
}

Status ArchiveWriter::Commit() {
  const IoResult closed = file_->Close();
  file_.reset();
  if (!closed) return Fail(Status::Failed(StatusCode::kCannotWriteFile, path_, closed.reason));
  finished_ = true;
  // The new archive is complete: the older backup is no longer needed. Should it refuse
  // to go, it stays under its temporary name rather than being lost.
  if (!olderBackupPath_.empty()) (void)fs_.RemoveFile(olderBackupPath_);
  return Status::Ok();
}

void ArchiveWriter::RollBack() noexcept {
  if (finished_) return;
  finished_ = true;  // roll back once
  file_.reset();
  if (created_) (void)fs_.RemoveFile(path_);
  if (previousMoved_) (void)fs_.RenameFile(backupPath_, path_);
  if (!olderBackupPath_.empty()) (void)fs_.RenameFile(olderBackupPath_, backupPath_);
}

}  // namespace pbo
