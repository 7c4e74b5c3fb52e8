/*
 * Turns statuses, paths and free text into one-line messages on standard error, and asks or sets
 * the mode of the standard streams. A status goes from PrintStatus to Describe for its words and
 * on to PrintError, which puts the path into the system's form and escapes both parts before
 * writing the line. Escaping happens in PrintError alone, so Describe, DisplayPath and ListedPaths
 * return text that may still hold control characters.
 */
#include "console.hpp"

#include <cstdio>
#include <string>

#include "core/archive_index.hpp"

#if defined(_WIN32)
#include <fcntl.h>
#include <io.h>
#else
#include <unistd.h>
#endif

namespace pbo::tool {

namespace {

// An empty reason leaves the words without a trailing colon; "cannot read file" with the reason
// "Access denied" gives "cannot read file: Access denied".
std::string WithReason(std::string what, const Status& status) {
  if (!status.reason.empty()) what += ": " + status.reason;
  return what;
}

// The status's path goes in front of the line in PrintStatus, so the entry has to be named within
// the words.
std::string AboutEntry(const Status& status, std::string_view what) {
  return "entry " + status.entry + ": " + std::string(what);
}

#if !defined(_WIN32)
// The length of the well-formed UTF-8 character `text` starts with (no overlong form, no
// surrogate, nothing above U+10FFFF), or 0 when it does not start with one.
std::size_t Utf8Length(std::string_view text) {
  // Plain char may be signed, and a byte such as 0xE2 would then compare as negative; each byte is
  // read as unsigned. The first one is read without a size test, so `text` must not be empty.
  const auto at = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = at(0);
  std::size_t length = 0;
  // These bound the second byte only, the one place where the allowed range depends on the lead
  // byte; later bytes always span 0x80 to 0xBF.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  // 0xC0 and 0xC1 are left out because they could only start overlong forms of ASCII characters.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    // After 0xE0 a second byte below 0xA0 would be an overlong form of a value under U+0800; after
    // 0xED one above 0x9F would be a surrogate, U+D800 to U+DFFF.
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    // After 0xF0 a second byte below 0x90 would be an overlong form of a value under U+10000;
    // after 0xF4 one above 0x8F would pass U+10FFFF.
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  // The size is compared first, so a character cut off by the end of the text is refused before
  // its missing bytes are read.
  if (text.size() < length || at(1) < low || at(1) > high) return 0;
  for (std::size_t i = 2; i < length; ++i) {
    if (at(i) < 0x80 || at(i) > 0xBF) return 0;
  }
  return length;
}
#endif

}  // namespace

std::string TerminalText(std::string_view text) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string shown;
  shown.reserve(text.size());
  // The step has no fixed width: `length` is the number of bytes dealt with in this round, and it
  // has to be at least 1 or the loop would not end.
  for (std::size_t at = 0; at < text.size();) {
    const auto byte = static_cast<unsigned char>(text[at]);
    std::size_t length = 1;
    // Printable ASCII passes, the backslash included, so a shown \x1B may be an escaped byte or
    // four characters that stood in the text.
    bool raw = byte >= 0x20 && byte != 0x7F && byte < 0x80;
#if !defined(_WIN32)
    // A POSIX terminal reads UTF-8: a whole character passes, but neither a byte outside
    // one (an 8-bit name from an archive or a manifest) nor a C1 control character (U+0080
    // to U+009F), which some terminals obey as they do ESC.
    if (byte >= 0x80) {
      // Utf8Length gives 0 for a malformed start. The length then goes back to 1, so only that
      // byte is escaped and the next is judged afresh: the bytes C3 28 come out as \xC3 followed
      // by "(".
      length = Utf8Length(text.substr(at));
      // U+0080 to U+009F are encoded as C2 80 to C2 9F. Such a pair is escaped byte by byte: C2 9B
      // becomes \xC2, and the lone 9B then becomes \x9B.
      raw = length > 1 && !(byte == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
      if (!raw) length = 1;
    }
#else
    // The console shows every byte of 0x80 and above as a letter of its code page.
    raw = raw || byte >= 0x80;
#endif
    if (raw) {
      shown.append(text.substr(at, length));
    } else {
      shown += "\\x";
      // High four bits first, then the low four: 0x1B gives "1" and "B".
      shown += kHex[byte >> 4];
      shown += kHex[byte & 0xF];
    }
    at += length;
  }
  return shown;
}

// The closing newline is added after escaping, while one inside the path or the words becomes
// \x0A, so a message stays on one line. An empty path drops its part and the colon after it.
void PrintError(std::string_view path, std::string_view what) {
  std::string line = "pbo: ";
  if (!path.empty()) {
    // DisplayPath has to run first: TerminalText writes backslashes of its own, which DisplayPath
    // would turn into '/' on POSIX.
    line += TerminalText(DisplayPath(path));
    line += ": ";
  }
  line += TerminalText(what);
  line += '\n';
  std::fwrite(line.data(), 1, line.size(), stderr);
}

// On Windows the path comes back unchanged; elsewhere every backslash is replaced, also one that
// is part of a file's name.
std::string DisplayPath(std::string_view path) {
  std::string shown(path);
#if !defined(_WIN32)
  for (char& c : shown) {
    if (c == '\\') c = '/';
  }
#endif
  return shown;
}

// The switch has no default, so a compiler can warn when a new status code has no case here; the
// return after it serves a value that matches no case.
std::string Describe(const Status& status) {
  switch (status.code) {
    case StatusCode::kOk:
      return "done";
    case StatusCode::kFileMissing:
      return "no such archive";
    case StatusCode::kFolderMissing:
      return "no such folder";
    case StatusCode::kPathTooLong:
      return "the path is too long";
    case StatusCode::kNoFolderName:
      return "the archive's name leaves no name for its folder";
    case StatusCode::kFolderIsLink:
      return "the folder to unpack into is a link; nothing is written through one: unpack "
             "into the folder it leads to, or remove the link";
    case StatusCode::kTooManyFiles:
      return "an archive holds at most 9999 files; the folder has more";
    case StatusCode::kUnsafeFileName:
      return "no unpacker would write a file of this name (a device name, ':' or a control "
             "character); rename it or leave it out with --exclude";
    case StatusCode::kNameTooLong:
      return "the name inside the archive would be longer than 255 characters";
    case StatusCode::kFolderTooLarge:
      return "an archive holds at most 2 GiB; the folder holds more";
    case StatusCode::kCannotListFolder:
      return WithReason("cannot list folder", status);
    case StatusCode::kCannotReadArchive:
      return WithReason("cannot open archive", status);
    case StatusCode::kHeaderCutShort:
      // The three header failures take their words from DescribeIndexStatus, so the wording is
      // kept in one place.
      return DescribeIndexStatus(IndexStatus::kTruncated);
    case StatusCode::kHeaderTooManyEntries:
      return DescribeIndexStatus(IndexStatus::kTooManyEntries);
    case StatusCode::kBadProperties:
      return DescribeIndexStatus(IndexStatus::kBadProperties);
    case StatusCode::kPropertiesNotRead:
      return "the archive's header has properties, which are not read here";
    case StatusCode::kCannotReadFile:
      return WithReason("cannot read file", status);
    case StatusCode::kFileChangedLength:
      return "the file changed its length while it was being packed";
    case StatusCode::kCannotCreateArchive:
      return WithReason("cannot create the archive", status);
    case StatusCode::kCannotMoveBackup:
      return "cannot move the older backup aside";
    case StatusCode::kArchiveBusy:
      return "another program is writing this archive; nothing was changed (try again when it "
             "has finished)";
    case StatusCode::kArchiveChanged:
      return "another program replaced or changed this archive while it was being patched; "
             "nothing was replaced (patch it again)";
    case StatusCode::kWrittenArchiveBad:
      return WithReason("the new archive reads back damaged and was not kept", status);
    case StatusCode::kArchiveTooLarge:
      return "an archive holds at most 2 GiB; this one would grow larger";
    case StatusCode::kCannotWriteFile:
      return WithReason("cannot write file", status);
    case StatusCode::kCannotCreateFolder:
      return WithReason("cannot create folder", status);
    case StatusCode::kOutOfMemory:
      return "not enough memory";
    case StatusCode::kUnexpected:
      return "unexpected failure";
    case StatusCode::kInterrupted:
      return "interrupted; left as it was";
    case StatusCode::kEntriesNotWritten:
      // Here the reason opens the sentence instead of following a colon, so it has to hold the
      // count, as in "3 entries not written whole".
      return status.reason + " entries not written whole";
    case StatusCode::kEntryDamaged:
      return AboutEntry(status, "not written: its compressed data is damaged");
    case StatusCode::kChecksumMismatch:
      return AboutEntry(status, "written, but checksum mismatch (stored " +
                                    std::to_string(status.storedSum) + ", content sums to " +
                                    std::to_string(status.computedSum) + ")");
    case StatusCode::kEntryCutShort:
      return AboutEntry(status, "not written: its data block runs past the end of the archive");
    case StatusCode::kUnsafeEntryName:
      return AboutEntry(
          status, "not written: its name would lead outside the destination folder or to a device");
    case StatusCode::kEntryThroughLink:
      return AboutEntry(status,
                        "not written: its path in the destination folder passes through a link");
    case StatusCode::kLinkNotPacked:
      return "not packed: a link (links are never followed; copy what it leads to into the "
             "folder to pack it)";
    case StatusCode::kDanglingLinkNotPacked:
      return "not packed: a link that leads nowhere";
    case StatusCode::kSpecialNotPacked:
      return "not packed: a pipe, socket or device, not a file";
    case StatusCode::kEntryShorterThanBlock:
      // The reason continues the sentence after "written, but", so it must read as a clause.
      return AboutEntry(status, "written, but " + status.reason);
  }
  return "unexpected failure";
}

void PrintStatus(const Status& status) {
  PrintError(status.path, Describe(status));
}

bool StandardErrorIsTerminal() noexcept {
#if defined(_WIN32)
  return _isatty(_fileno(stderr)) != 0;
#else
  return ::isatty(STDERR_FILENO) != 0;
#endif
}

bool StandardOutputIsTerminal() noexcept {
#if defined(_WIN32)
  return _isatty(_fileno(stdout)) != 0;
#else
  return ::isatty(STDOUT_FILENO) != 0;
#endif
}

// Has to be called before the first byte of content is written: in text mode Windows writes each
// line feed as a carriage return and a line feed. Elsewhere it does nothing.
void SetStandardOutputBinary() noexcept {
#if defined(_WIN32)
  (void)_setmode(_fileno(stdout), _O_BINARY);
#endif
}

// An empty list gives an empty text; "a.pbo" and "b.pbo" give "a.pbo, b.pbo".
std::string ListedPaths(const std::vector<std::string>& paths) {
  std::string text;
  for (const std::string& path : paths) {
    if (!text.empty()) text += ", ";
    text += DisplayPath(path);
  }
  return text;
}

}  // namespace pbo::tool
