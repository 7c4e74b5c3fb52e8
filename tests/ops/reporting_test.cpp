// The DLL's reporting of an operation, natively: every status becomes the box text its
// callers have always seen, and the bar's range travels as the message packs it.

#include <gtest/gtest.h>

#include <string>

#include "dll/box_text.hpp"
#include "dll/reporter.hpp"
#include "dll/reporting.hpp"
#include "ops/status.hpp"
#include "ops_test_support.hpp"

namespace pbo::dll {
namespace {

Status Make(StatusCode code, std::string reason = {}, std::string entry = {}) {
  Status status = Status::Failed(code, "C:\\mods\\x", std::move(reason));
  status.entry = std::move(entry);
  return status;
}

TEST(BoxText, EveryStatusHasItsWords) {
  struct Row {
    Status status;
    const char* text;
  };
  Status mismatch = Make(StatusCode::kChecksumMismatch, {}, "a\\b.txt");
  mismatch.storedSum = 0xFFFFFFFF;
  mismatch.computedSum = 7;
  const Row rows[] = {
      {Make(StatusCode::kFileMissing),
       "File does not exists: \r\nC:\\mods\\x\r\nProcess abortred."},
      {Make(StatusCode::kFolderMissing),
       "Directory does not exists: \r\nC:\\mods\\x\r\nProcess abortred."},
      {Make(StatusCode::kCannotCreateArchive, "denied"),
       "Cann't create file: \r\nC:\\mods\\x\r\nFile can be opened by other process."},
      {mismatch,
       "CRC is not matched. File is corrupted: a\\b.txt\r\nOriginal crc:\t-1\r\nCurrent crc:\t7"},
      {Make(StatusCode::kCannotWriteFile, "Disk full"),
       "Cannot write file: \r\nC:\\mods\\x\r\nDisk full"},
      {Make(StatusCode::kCannotWriteFile), "Cannot write file: \r\nC:\\mods\\x"},
      {Make(StatusCode::kPathTooLong, "ignored"),
       "Path is longer than 255 characters: \r\nC:\\mods\\x"},
      {Make(StatusCode::kEntryDamaged, {}, "c.txt"),
       "Compressed file is damaged: c.txt\r\nin the archive: \r\nC:\\mods\\x"},
      {Make(StatusCode::kOutOfMemory), "Not enough memory: \r\nC:\\mods\\x"},
      {Make(StatusCode::kEntryCutShort, {}, "d\\e.txt"),
       "File is cut short by the end of the archive: d\\e.txt\r\nin the archive: \r\nC:\\mods\\x"},
      {Make(StatusCode::kUnsafeEntryName, {}, "..\\f.txt"),
       "File name leads outside the folder or to a device: ..\\f.txt\r\nin the archive: "
       "\r\nC:\\mods\\x"},
      {Make(StatusCode::kPropertiesNotRead),
       "The archive's header has properties this library cannot keep: \r\nC:\\mods\\x"},
  };
  for (const Row& row : rows) EXPECT_EQ(BoxText(row.status), row.text);
}

// Which problems of an unpacking reach the user as boxes, and when the result is false
// without a box of its own (each failed entry has had one).
TEST(ReportingObserver, EveryEntryNotWrittenWholeGetsABoxAndTheRunNone) {
  struct Row {
    StatusCode code;
    bool boxed;
  };
  const Row rows[] = {
      {StatusCode::kChecksumMismatch, true},
      {StatusCode::kEntryDamaged, true},
      {StatusCode::kEntryCutShort, true},
      {StatusCode::kUnsafeEntryName, true},
      {StatusCode::kCannotWriteFile, true},
      {StatusCode::kCannotCreateFolder, true},
      {StatusCode::kPathTooLong, true},
      {StatusCode::kEntryThroughLink, true},
      {StatusCode::kEntryShorterThanBlock, false},
      // A pack's walk leaves these out, as the library always did, without a word.
      {StatusCode::kLinkNotPacked, false},
      {StatusCode::kDanglingLinkNotPacked, false},
      {StatusCode::kSpecialNotPacked, false},
  };
  for (const Row& row : rows) {
    test::RecordingReporter reporter;
    ReportingObserver observer(reporter);
    const Status problem = Make(row.code, {}, "g.txt");
    observer.OnProblem(problem);
    EXPECT_EQ(reporter.Errors(),
              row.boxed ? std::vector<std::string>{BoxText(problem)} : std::vector<std::string>{})
        << static_cast<int>(row.code);
  }
  test::RecordingReporter reporter;
  EXPECT_FALSE(ReportResult(reporter, Make(StatusCode::kEntriesNotWritten, "3")));
  EXPECT_TRUE(reporter.Errors().empty());
  EXPECT_FALSE(ReportResult(reporter, Make(StatusCode::kPropertiesNotRead)));
  EXPECT_EQ(reporter.Errors().size(), 1u);
  EXPECT_TRUE(ReportResult(reporter, Status::Ok()));
  EXPECT_EQ(reporter.Errors().size(), 1u);
}

// A full disk fails every entry after it: the user sees the first few, then one box with
// the number of the rest. Checksum boxes, which the library has always shown each, stay.
TEST(ReportingObserver, EntryBoxesStopAtTheirLimitAndTheRestAreCounted) {
  test::RecordingReporter reporter;
  ReportingObserver observer(reporter);
  for (std::size_t i = 0; i < kMostEntryBoxes + 5; ++i) {
    observer.OnProblem(Make(StatusCode::kCannotWriteFile, "Disk full", "f" + std::to_string(i)));
  }
  observer.OnProblem(Make(StatusCode::kChecksumMismatch, {}, "late.txt"));
  EXPECT_EQ(reporter.Errors().size(), kMostEntryBoxes + 1);
  EXPECT_EQ(observer.unshownEntries(), 5u);
  EXPECT_FALSE(ReportResult(reporter, Make(StatusCode::kEntriesNotWritten, "15"),
                            observer.unshownEntries()));
  ASSERT_EQ(reporter.Errors().size(), kMostEntryBoxes + 2);
  EXPECT_EQ(reporter.Errors().back(),
            "Not every file of the archive could be unpacked: \r\nC:\\mods\\x\r\n5 more files "
            "were not written.");
}

TEST(PackProgressRange, CutsBothBoundsTo16Bits) {
  EXPECT_EQ(PackProgressRange(0, 1000), 1000u << 16);
  EXPECT_EQ(PackProgressRange(0, 0x12345), 0x2345u << 16);
  EXPECT_EQ(PackProgressRange(0x10007, 3), (3u << 16) | 7u);
  EXPECT_EQ(PackProgressRange(-1, 0), 0xFFFFu);
}

}  // namespace
}  // namespace pbo::dll
