// The DLL's reporting of an operation, natively: every status becomes the box text its
// callers have always seen, and the bar's range travels as the message packs it.

#include <gtest/gtest.h>

#include <string>

#include "dll/box_text.hpp"
#include "dll/reporter.hpp"
#include "ops/status.hpp"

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
  };
  for (const Row& row : rows) EXPECT_EQ(BoxText(row.status), row.text);
}

TEST(PackProgressRange, CutsBothBoundsTo16Bits) {
  EXPECT_EQ(PackProgressRange(0, 1000), 1000u << 16);
  EXPECT_EQ(PackProgressRange(0, 0x12345), 0x2345u << 16);
  EXPECT_EQ(PackProgressRange(0x10007, 3), (3u << 16) | 7u);
  EXPECT_EQ(PackProgressRange(-1, 0), 0xFFFFu);
}

}  // namespace
}  // namespace pbo::dll
