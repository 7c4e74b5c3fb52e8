#include "archive_writer.hpp"

#include <utility>

#include "bytes.hpp"
#include "report.hpp"

namespace pbo {

namespace {

// How many temporary names are tried for an older backup before giving up.
constexpr int kTemporaryNameAttempts = 100;

}  // namespace

ArchiveWriter::ArchiveWriter(FileSystem& fs, Reporter& reporter, std::string path)
    : fs_(fs), reporter_(reporter), path_(std::move(path)), backupPath_(path_ + ".bak") {}

ArchiveWriter::~ArchiveWriter() {
  if (!finished_) RollBack();
}

bool ArchiveWriter::Fail(const std::string& text) {
  reporter_.ShowError(text);
  RollBack();
  return false;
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

bool ArchiveWriter::Open() {
  if (fs_.FileExists(path_)) {
    if (fs_.FileExists(backupPath_) && !MoveAside(backupPath_, olderBackupPath_)) {
      return Fail(FailureText("Cannot move the older backup aside", backupPath_));
    }
    // A previous archive that cannot be renamed is almost always held open by another
    // program, which would make creating the new archive fail too; writing over it
    // without its backup would lose it. Either way the user is told it cannot be created.
    if (!fs_.RenameFile(path_, backupPath_)) return Fail(CannotCreateText(path_));
    previousMoved_ = true;
  }
  if (!fs_.CreateOutputFile(path_, file_)) {
    file_.reset();
    return Fail(CannotCreateText(path_));
  }
  created_ = true;
  return true;
}

bool ArchiveWriter::Append(const std::uint8_t* data, std::size_t size) {
  if (length_ + size > kMaxArchiveBytes) {
    return Fail(FailureText("An archive holds at most 2 GiB; it would grow larger", path_));
  }
  const IoResult written = file_->Append(data, size);
  if (!written) return Fail(FailureText("Cannot write file", path_, written.reason));
  length_ += size;
  return true;
}

bool ArchiveWriter::PatchLe32(std::uint64_t offset, std::uint32_t value) {
  std::uint8_t bytes[4];
  WriteLe32(bytes, value);
  const IoResult written = file_->WriteAt(offset, bytes, sizeof bytes);
  if (!written) return Fail(FailureText("Cannot write file", path_, written.reason));
  return true;
}

bool ArchiveWriter::Commit() {
  const IoResult closed = file_->Close();
  file_.reset();
  if (!closed) return Fail(FailureText("Cannot write file", path_, closed.reason));
  finished_ = true;
  // The new archive is complete: the older backup is no longer needed. Should it refuse
  // to go, it stays under its temporary name rather than being lost.
  if (!olderBackupPath_.empty()) (void)fs_.RemoveFile(olderBackupPath_);
  return true;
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
