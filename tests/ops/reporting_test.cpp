// The DLL's reporting of an operation, natively: every status becomes the box text its
// callers have always seen, and the bar's range travels as the message packs it.

#include <gtest/gtest.h>

#include <string>

#include "core/progress.hpp"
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

// Progress comes every thousand bytes; the percentage moves far less often. Only a value
// that differs from the last one sent reaches its control, yet at every pump (each moment
// the caller's windows could paint) the bar and the label show what they always showed.
TEST(ReportingObserver, SendsOnlyChangesAndShowsEveryStepAsBefore) {
  using Step = std::pair<std::int64_t, std::int64_t>;  // done, total
  using Shown = std::vector<std::pair<std::int32_t, std::string>>;
  struct Row {
    const char* what;
    Stage stage;
    std::vector<Step> steps;
    std::vector<std::int32_t> positions;  // sent, after the first 0 of kStarted
    std::vector<std::string> labels;      // sent, after the stage's word
  };
  const Row rows[] = {
      {"a percent split in tenths",
       Stage::kReadingEntries,
       {{1000, 100000}, {2000, 100000}, {3000, 100000}, {50000, 100000}, {50000, 100000}},
       {10, 20, 30, 500},
       {"1 %", "2 %", "3 %", "50 %"}},
      {"nothing moves before the first tenth",
       Stage::kWriting,
       {{0, 4096}, {2, 4096}, {8, 4096}, {4096, 4096}},
       {1, 1000},
       {"100 %"}},
      {"an archive of empty entries", Stage::kWriting, {{0, 0}, {0, 0}}, {1000}, {"100 %"}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    test::RecordingReporter reporter;
    ReportingObserver observer(reporter);
    observer.OnStage(Stage::kStarted);
    observer.OnStage(row.stage);
    Shown expected;
    for (const Step& step : row.steps) {
      observer.OnProgress({step.first, step.second, {}, 0});
      const ProgressView view = ComputeProgress(static_cast<std::int32_t>(step.first),
                                                static_cast<std::int32_t>(step.second));
      expected.emplace_back(view.barPosition, view.label);
    }
    std::vector<std::int32_t> positions{0};
    positions.insert(positions.end(), row.positions.begin(), row.positions.end());
    std::vector<std::string> labels{reporter.Labels().front()};
    labels.insert(labels.end(), row.labels.begin(), row.labels.end());
    EXPECT_EQ(reporter.Positions(), positions);
    EXPECT_EQ(reporter.Labels(), labels);
    EXPECT_EQ(reporter.Steps(), expected);
  }
}

// Whatever the caller's windows did while they ran (a nested call moving the same bar,
// a handler writing the label, the error box's own loop), the next report puts this
// call's values back even when they did not change.
TEST(ReportingObserver, ValuesAreSentAgainOnceTheCallersWindowsHaveRun) {
  test::RecordingReporter reporter;
  ReportingObserver observer(reporter);
  observer.OnStage(Stage::kStarted);
  observer.OnProgress({500, 1000, {}, 0});
  observer.OnProgress({500, 1000, {}, 0});
  int pumps = 0;
  reporter.onPump = [&] { ++pumps; };
  observer.OnProgress({500, 1000, {}, 0});  // sends nothing; the windows run after it
  observer.OnProgress({500, 1000, {}, 0});  // sends both again; the windows run again
  reporter.onPump = nullptr;
  observer.OnProgress({500, 1000, {}, 0});  // sends both again
  observer.OnProgress({500, 1000, {}, 0});  // a repeat
  observer.OnProblem(Make(StatusCode::kCannotWriteFile, "Disk full", "f.txt"));
  observer.OnProgress({500, 1000, {}, 0});  // sends both again after the box
  EXPECT_EQ(pumps, 2);
  EXPECT_EQ(reporter.Positions(), (std::vector<std::int32_t>{0, 500, 500, 500, 500}));
  EXPECT_EQ(reporter.Labels(), (std::vector<std::string>{"50 %", "50 %", "50 %", "50 %"}));
}

TEST(PackProgressRange, CutsBothBoundsTo16Bits) {
  EXPECT_EQ(PackProgressRange(0, 1000), 1000u << 16);
  EXPECT_EQ(PackProgressRange(0, 0x12345), 0x2345u << 16);
  EXPECT_EQ(PackProgressRange(0x10007, 3), (3u << 16) | 7u);
  EXPECT_EQ(PackProgressRange(-1, 0), 0xFFFFu);
}

}  // namespace
}  // namespace pbo::dll
