#pragma once
// What an operation tells its caller: a status for the whole run, and while it works the
// stages it passes, its progress and the problems it meets with single entries. An
// operation never shows anything itself; each caller turns these into its own words
// (error boxes and a progress bar in the DLL, error lines and a terminal bar in the tool).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace pbo {

enum class StatusCode {
  kOk,
  // Refusals before anything on disk changes.
  kFileMissing,           // the archive to unpack does not exist
  kFolderMissing,         // a folder to pack or to write into does not exist
  kPathTooLong,           // a path longer than the operation's limit
  kNoFolderName,          // the archive's name leaves no name for its folder
  kFolderIsLink,          // the folder to unpack into is a link (refused when links are
                          // never followed)
  kTooManyFiles,          // the folder holds more files than an archive can
  kNameTooLong,           // a file's name inside the archive would pass 255 characters
  kUnsafeFileName,        // a file's name is one no unpacker writes (a device, ':', ...)
  kFolderTooLarge,        // the folder's content passes the 2 GiB an archive holds
  kCannotListFolder,      // reason: the system's
  kCannotReadArchive,     // reason: the system's
  kHeaderCutShort,        // the archive's header ends before its terminating record
  kHeaderTooManyEntries,  // the archive lists more than 9999 entries
  kBadProperties,         // the archive's header properties run past its end
  kPropertiesNotRead,     // the archive has header properties the caller does not keep
  // Failures while working.
  kCannotReadFile,       // reason: the system's
  kFileChangedLength,    // a file's length changed while it was being packed
  kCannotCreateArchive,  // the archive cannot be created, or the previous one not moved
  kCannotMoveBackup,     // an older backup cannot be moved aside
  kArchiveBusy,          // another program is writing the same archive; nothing was changed
  kArchiveChanged,       // the archive is no longer what was read from it; nothing was replaced
  kWrittenArchiveBad,    // reason: what reading the new archive back found; it was not kept
  kArchiveTooLarge,      // the archive would grow past 2 GiB
  kCannotWriteFile,      // reason: the system's
  kCannotCreateFolder,   // reason: the system's
  kEntryDamaged,         // entry: a compressed entry's data is damaged
  kOutOfMemory,
  kUnexpected,
  kInterrupted,        // the caller asked the operation to stop; everything was rolled back
  kEntriesNotWritten,  // the run went on after entries that failed, each reported on its own
  // Problems with single entries, reported while the work goes on.
  kChecksumMismatch,  // entry; the content is complete and written all the same
  // entry: its block runs past the end of the archive; a stored one may be written as far
  // as it goes, a compressed one is not written
  kEntryCutShort,
  kUnsafeEntryName,   // entry: its name leads outside the folder or to a device; not written
  kEntryThroughLink,  // entry: its path passes through a link in the folder; not written
  // Items a pack leaves out, reported while the walk goes on (path: the item).
  kLinkNotPacked,          // a link (to a folder, or to a file when links are not followed)
  kDanglingLinkNotPacked,  // a link that leads nowhere (when links are not followed)
  kSpecialNotPacked,       // a pipe, socket or device: no file content to pack
  // A note on one entry written whole: its compressed data ends before the block its
  // DataSize gives it. reason: both lengths.
  kEntryShorterThanBlock,
};

struct Status {
  StatusCode code = StatusCode::kOk;
  std::string path;               // what the status concerns: an archive, a folder or a file
  std::string reason;             // the system's own explanation, when it gave one
  std::string entry;              // the entry concerned, for the entry codes
  std::uint32_t storedSum = 0;    // kChecksumMismatch: the sum the archive records
  std::uint32_t computedSum = 0;  // kChecksumMismatch: the sum of the content

  bool ok() const noexcept { return code == StatusCode::kOk; }
  explicit operator bool() const noexcept { return ok(); }

  static Status Ok() { return {}; }
  // Out of line: every failure path of the library builds one, and the DLL travels inside
  // each runner.
  static Status Failed(StatusCode code, std::string path, std::string reason = {});
};

// The stages of a run, in the order they come.
enum class Stage {
  kStarted,         // the arguments are checked; the work begins
  kLoading,         // unpacking: the archive is being read
  kReadingEntries,  // the header is being read, or the folder walked
  kWriting,         // unpacking: the folder is ready and entries are being written
};

struct ProgressStep {
  std::int64_t done = 0;        // content bytes done
  std::int64_t total = 0;       // content bytes in all (the unpacker's: the header's count)
  std::string_view entry;       // the entry being worked on; empty between entries
  std::size_t entriesDone = 0;  // entries finished (written, failed or passed over)
};

// Called on the operation's thread. The defaults ignore everything.
class OperationObserver {
 public:
  virtual ~OperationObserver() = default;
  virtual void OnStage(Stage stage);
  // After every entry, and within an entry whenever the bytes done reach a multiple of
  // 1000, so a caller that lets its windows run here keeps them responsive.
  virtual void OnProgress(const ProgressStep& step);
  // A problem with one entry that does not end the run (the entry codes above), or, when
  // the operation goes on after failed entries, a failure that ended one entry.
  virtual void OnProblem(const Status& problem);
  // Asked between entries and every so often within one. True ends the run with
  // kInterrupted after the same rollback as any failure: a pack leaves the previous archive
  // as it was, an unpack removes the folder it created (see UnpackArchive).
  virtual bool StopRequested();
};

}  // namespace pbo
