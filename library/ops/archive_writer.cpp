#include "archive_writer.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "archive_side_files.hpp"
#include "core/archive_index.hpp"
#include "core/bytes.hpp"
#include "core/sha1.hpp"

namespace pbo {

namespace {

// The archive is read back for its digest in pieces of this size.
constexpr std::size_t kReadBackChunk = std::size_t{1} << 20;

}  // namespace

ArchiveWriter::ArchiveWriter(FileSystem& fs, std::string path, std::size_t maxPathLength,
                             TokenSource tokens)
    : fs_(fs),
      path_(std::move(path)),
      backupPath_(BackupPathOf(path_)),
      maxPathLength_(maxPathLength),
      names_(fs, path_, maxPathLength, std::move(tokens)) {}

ArchiveWriter::~ArchiveWriter() {
  if (!finished_) RollBack();
}

Status ArchiveWriter::Fail(Status status) {
  RollBack();
  return status;
}

Status ArchiveWriter::Open() {
  if (TemporaryPathOf(path_, 0, maxPathLength_).empty()) {
    return Fail(Status::Failed(StatusCode::kPathTooLong, path_));
  }
  if (callersLock_ != nullptr) {
    if (!callersLock_->held() || callersLock_->archive() != path_) {
      return Fail(Status::Failed(StatusCode::kUnexpected, path_, "the archive's lock is not held"));
    }
  } else {
    ownLock_ = std::make_unique<ArchiveLock>(fs_, path_, maxPathLength_);
    if (Status taken = ownLock_->Take(); !taken) return Fail(std::move(taken));
  }
  // Created only as a new file, so it is never anybody else's.
  const IoResult created =
      names_.Take([&](const std::string& name) { return fs_.CreateNewOutputFile(name, file_); },
                  temporaryPath_);
  if (created) return Status::Ok();
  return Fail(Status::Failed(StatusCode::kCannotCreateArchive, path_, created.reason));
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

Status ArchiveWriter::Finish() {
  if (!file_) return Status::Ok();
  const IoResult closed = file_->Close();
  file_.reset();
  if (!closed) return Fail(Status::Failed(StatusCode::kCannotWriteFile, path_, closed.reason));
  return Status::Ok();
}

Status ArchiveWriter::Commit() {
  if (Status finished = Finish(); !finished) return finished;
  // A program that replaced the archive without the lock: its archive is not moved aside
  // for one made from bytes that are no longer there.
  if (callersLock_ != nullptr) {
    if (Status same = callersLock_->CheckUnchanged(); !same) return Fail(std::move(same));
  }
  if (fs_.FileExists(path_)) {
    if (fs_.FileExists(backupPath_)) {
      // The rename never replaces a file: a name taken meanwhile makes it fail.
      const IoResult moved =
          names_.Take([&](const std::string& name) { return fs_.RenameFile(backupPath_, name); },
                      olderBackupPath_);
      if (!moved) {
        return Fail(Status::Failed(StatusCode::kCannotMoveBackup, backupPath_, moved.reason));
      }
    }
    // A previous archive that cannot be renamed is almost always held open by another
    // program; the new archive cannot take its place.
    const IoResult backedUp = fs_.RenameFile(path_, backupPath_);
    if (!backedUp) {
      return Fail(Status::Failed(StatusCode::kCannotCreateArchive, path_, backedUp.reason));
    }
    previousMoved_ = true;
  }
  const IoResult placed = fs_.RenameFile(temporaryPath_, path_);
  if (!placed) return Fail(Status::Failed(StatusCode::kCannotCreateArchive, path_, placed.reason));
  finished_ = true;
  // The new archive is in place: the older backup is no longer needed. Should it refuse
  // to go, it stays under its temporary name rather than being lost.
  if (!olderBackupPath_.empty()) (void)fs_.RemoveFile(olderBackupPath_);
  ownLock_.reset();
  return Status::Ok();
}

void ArchiveWriter::RollBack() noexcept {
  if (finished_) return;
  finished_ = true;  // roll back once
  file_.reset();
  if (!temporaryPath_.empty()) (void)fs_.RemoveFile(temporaryPath_);
  if (previousMoved_) (void)fs_.RenameFile(backupPath_, path_);
  if (!olderBackupPath_.empty()) (void)fs_.RenameFile(olderBackupPath_, backupPath_);
  ownLock_.reset();
}

}  // namespace pbo
