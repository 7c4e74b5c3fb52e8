/*
 * Builds the text of an error box from a Status, choosing the words by its code. Most cases pass a
 * fixed phrase to FailureText, which adds the path and, where asked, the system's reason; a
 * checksum mismatch has a layout of its own. Nothing is displayed or remembered here: the
 * reporting code passes the returned string on to its Reporter.
 */
#include "box_text.hpp"

#include <string_view>

namespace pbo::dll {

namespace {

// What failed, CR LF, the path, and the system's reason on a line of its own when there
// is one.
std::string FailureText(std::string_view what, const Status& status, bool withReason = false) {
  // The colon comes after the whole phrase, so each phrase has to read well with the path
  // following it. "Cannot read file" with path "a.txt" and reason "Access denied" gives three
  // lines when withReason is set.
  std::string text = std::string(what) + ": \r\n" + status.path;
  // A reason is left out unless the case asks for it. ArchiveLock, for instance, fills one in for
  // kArchiveBusy and kArchiveChanged, and neither box shows it.
  if (withReason && !status.reason.empty()) text += "\r\n" + status.reason;
  return text;
}

// Names the entry only, not the archive's path. The casts decide what the user reads: a sum of
// 0xFFFFFFFE is printed as -2, not as 4294967294.
std::string ChecksumMismatchText(const Status& status) {
  // Both sums are shown as the signed 32-bit numbers they are in the format.
  return "CRC is not matched. File is corrupted: " + status.entry + "\r\nOriginal crc:\t" +
         std::to_string(static_cast<std::int32_t>(status.storedSum)) + "\r\nCurrent crc:\t" +
         std::to_string(static_cast<std::int32_t>(status.computedSum));
}

}  // namespace

std::string BoxText(const Status& status) {
  switch (status.code) {
    case StatusCode::kOk:
      // An empty text stands for success; ReportResult tests the status first and shows no box for
      // it.
      return {};
    case StatusCode::kFileMissing:
      // Put together here, as are the next two, because a closing sentence follows the path and
      // FailureText has no place for one.
      return "File does not exists: \r\n" + status.path + "\r\nProcess abortred.";
    case StatusCode::kFolderMissing:
      return "Directory does not exists: \r\n" + status.path + "\r\nProcess abortred.";
    case StatusCode::kCannotCreateArchive:
      return "Cann't create file: \r\n" + status.path + "\r\nFile can be opened by other process.";
    case StatusCode::kChecksumMismatch:
      return ChecksumMismatchText(status);
    // ArchiveLock::Take also gives this code when LockPathOf returns an empty path; the path shown
    // is then the archive's, not the lock's.
    case StatusCode::kPathTooLong:
      return FailureText("Path is longer than 255 characters", status);
    case StatusCode::kNoFolderName:
      return FailureText("The archive's name leaves no name for its folder", status);
    case StatusCode::kFolderIsLink:
      return FailureText("The folder to unpack into is a link", status);
    case StatusCode::kTooManyFiles:
      return FailureText("An archive holds at most 9999 files; this folder has more", status);
    case StatusCode::kUnsafeFileName:
      return FailureText("File name cannot be stored in an archive", status);
    case StatusCode::kNameTooLong:
      return FailureText("File name is longer than 255 characters", status);
    // The phrase ends in "at" so that it reads on into the path FailureText puts after it.
    case StatusCode::kFolderTooLarge:
      return FailureText("An archive holds at most 2 GiB; the folder is larger at", status);
    case StatusCode::kCannotListFolder:
      return FailureText("Cannot list folder", status, true);
    case StatusCode::kCannotReadArchive:
      return FailureText("Cannot read archive", status, true);
    case StatusCode::kHeaderCutShort:
      return FailureText("The archive's header is cut short", status);
    case StatusCode::kHeaderTooManyEntries:
      return FailureText("The archive lists more than 9999 files", status);
    case StatusCode::kBadProperties:
      return FailureText("The archive's header properties are cut short", status);
    case StatusCode::kPropertiesNotRead:
      return FailureText("The archive's header has properties this library cannot keep", status);
    case StatusCode::kCannotReadFile:
      return FailureText("Cannot read file", status, true);
    case StatusCode::kFileChangedLength:
      return FailureText("File changed its length while it was being packed", status);
    case StatusCode::kCannotMoveBackup:
      return FailureText("Cannot move the older backup aside", status);
    case StatusCode::kArchiveBusy:
      return FailureText("Another program is writing this archive", status);
    case StatusCode::kArchiveChanged:
      return FailureText("Another program changed this archive meanwhile; it was not replaced",
                         status);
    case StatusCode::kWrittenArchiveBad:
      return FailureText("The new archive reads back damaged and was not kept", status, true);
    case StatusCode::kArchiveTooLarge:
      return FailureText("An archive holds at most 2 GiB; it would grow larger", status);
    case StatusCode::kCannotWriteFile:
      return FailureText("Cannot write file", status, true);
    case StatusCode::kCannotCreateFolder:
      return FailureText("Cannot create folder", status, true);
    // For a failed entry two names are needed: the entry goes into the phrase and the archive's
    // path follows it. Entry "a.txt" in "x.pbo" reads "Compressed file is damaged: a.txt", then
    // "in the archive:", then "x.pbo".
    case StatusCode::kEntryDamaged:
      return FailureText("Compressed file is damaged: " + status.entry + "\r\nin the archive",
                         status);
    // Building this text allocates as well. If that throws, RunOperation catches the bad_alloc and
    // shows a fixed text instead.
    case StatusCode::kOutOfMemory:
      return FailureText("Not enough memory", status);
    case StatusCode::kUnexpected:
      return FailureText("Unexpected failure", status);
    case StatusCode::kInterrupted:
      // The DLL's callers never ask for a stop; worded all the same.
      return FailureText("The operation was stopped", status);
    // ReportResult appends a line break and the number of entries that had no box, so this text
    // must not end in a line break itself.
    case StatusCode::kEntriesNotWritten:
      return FailureText("Not every file of the archive could be unpacked", status);
    case StatusCode::kEntryCutShort:
      return FailureText(
          "File is cut short by the end of the archive: " + status.entry + "\r\nin the archive",
          status);
    case StatusCode::kUnsafeEntryName:
      return FailureText("File name leads outside the folder or to a device: " + status.entry +
                             "\r\nin the archive",
                         status);
    case StatusCode::kEntryThroughLink:
      return FailureText(
          "File would be written through a link: " + status.entry + "\r\nin the archive", status);
    // ReportingObserver::OnProblem returns before asking for the text of this code or of the three
    // after it, so they are worded only for a status that arrives another way.
    case StatusCode::kLinkNotPacked:
      return FailureText("Link not packed", status);
    case StatusCode::kDanglingLinkNotPacked:
      return FailureText("Link leading nowhere not packed", status);
    case StatusCode::kSpecialNotPacked:
      return FailureText("Pipe, socket or device not packed", status);
    case StatusCode::kEntryShorterThanBlock:
      return FailureText(
          "File's data ends before its block: " + status.entry + "\r\nin the archive", status);
  }
  // Reached only by a value that no case names. Leaving out a default lets compilers that check
  // enum switches warn when a new code has no text.
  return FailureText("Unexpected failure", status);
}

}  // namespace pbo::dll
