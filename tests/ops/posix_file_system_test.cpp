/*
 * Runs PosixFileSystem against real files in a temporary folder and checks that it behaves as
 * callers used to Windows expect: attribute bits, backslash paths, renames that refuse an existing
 * target, and file times. Each test builds its own folder and file system object, so no test
 * depends on another's files. Results are mostly checked by a second route, through the test
 * helpers or a direct system call, so that a mistake made alike in writing and reading cannot
 * cancel itself out.
 */
#include "platform/posix/posix_file_system.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::TempFolder;
using test::ToBytes;

std::vector<std::string> Names(const std::vector<FolderItem>& items) {
  std::vector<std::string> names;
  for (const FolderItem& item : items) names.push_back(item.name);
  return names;
}

TEST(PosixFileSystem, ListsLikeAWindowsFileSystem) {
  TempFolder dir;
  test::WriteFile(dir / "b.txt", ToBytes("12345"));
  test::WriteFile(dir / "A.txt", {});
  test::WriteFile(dir / ".hidden", ToBytes("h"));
  test::WriteFile(dir / "c/inner", ToBytes("x"));
  test::WriteFile(dir / "ro.txt", ToBytes("r"));
  ::chmod((dir / "ro.txt").c_str(), 0444);
  // The link points at a folder, so its item has to be both a folder and a link.
  std::filesystem::create_symlink(dir / "c", dir / "link");
  test::SetMtime(dir / "b.txt", 1120000000);

  PosixFileSystem fs;
  std::vector<FolderItem> items;
  ASSERT_TRUE(fs.ListFolder(dir.path(), items));
  // The indexes used below rest on this order. The listing also stays at one level: c/inner does
  // not appear.
  EXPECT_EQ(Names(items),
            (std::vector<std::string>{".hidden", "A.txt", "b.txt", "c", "link", "ro.txt"}));
  const FolderItem& b = items[2];
  EXPECT_EQ(b.size, 5u);
  EXPECT_FALSE(b.isFolder);
  EXPECT_EQ(UnixSecondsFromFileTime(b.lastWrite), 1120000000);
  // Compared whole, since a plain file carries the archive bit and nothing else; the other items
  // are tested for a single bit and may carry more.
  EXPECT_EQ(b.attributes, attributes::kArchive);
  EXPECT_NE(items[0].attributes & attributes::kHidden, 0u);
  EXPECT_TRUE(items[3].isFolder);
  EXPECT_NE(items[3].attributes & attributes::kDirectory, 0u);
  EXPECT_TRUE(items[4].isFolder);
  EXPECT_TRUE(items[4].isLink);
  EXPECT_NE(items[4].attributes & attributes::kReparsePoint, 0u);
  EXPECT_NE(items[5].attributes & attributes::kReadOnly, 0u);
}

TEST(PosixFileSystem, TakesBackslashesAsSeparators) {
  TempFolder dir;
  PosixFileSystem fs;
  // To POSIX a backslash is an ordinary character in a name, so without translation this would
  // create one oddly named folder beside the temporary one instead of two nested ones.
  const std::string base = dir.path() + "\\sub\\deeper";
  ASSERT_TRUE(fs.MakeFolders(base));
  const Bytes content = ToBytes("abc");
  ASSERT_TRUE(fs.WriteWholeFile(base + "\\f.txt", content.data(), content.size()));
  EXPECT_EQ(test::ReadFile(dir / "sub/deeper/f.txt"), content);
  EXPECT_TRUE(fs.FileExists(base + "\\f.txt"));
  EXPECT_TRUE(fs.FolderExists(base));
  EXPECT_FALSE(fs.FileExists(base));
  EXPECT_FALSE(fs.FolderExists(base + "\\f.txt"));
}

TEST(PosixFileSystem, RenameNeverReplaces) {
  TempFolder dir;
  PosixFileSystem fs;
  test::WriteFile(dir / "a", ToBytes("a"));
  test::WriteFile(dir / "b", ToBytes("b"));
  // The POSIX rename call silently replaces an existing file, so the refusal has to come from the
  // file system class. The rename to "c" below also needs "a" to have survived this failed
  // attempt.
  EXPECT_FALSE(fs.RenameFile(dir / "a", dir / "b"));
  EXPECT_EQ(test::ReadFile(dir / "b"), ToBytes("b"));
  EXPECT_TRUE(fs.RenameFile(dir / "a", dir / "c"));
  EXPECT_EQ(test::ReadFile(dir / "c"), ToBytes("a"));
}

TEST(PosixFileSystem, OutputFilePatchesWithoutMovingItsEnd) {
  TempFolder dir;
  PosixFileSystem fs;
  std::unique_ptr<OutputFile> file;
  ASSERT_TRUE(fs.CreateNewOutputFile(dir / "out", file));
  const Bytes head = ToBytes("0000"), tail = ToBytes("tail"), patch = ToBytes("XY");
  ASSERT_TRUE(file->Append(head.data(), head.size()));
  // The patch turns "0000" into "0XY0". The next append must still start at offset 4; if it
  // followed the patch at offset 3, the file would read "0XYtail".
  ASSERT_TRUE(file->WriteAt(1, patch.data(), patch.size()));
  ASSERT_TRUE(file->Append(tail.data(), tail.size()));
  ASSERT_TRUE(file->Close());
  EXPECT_EQ(test::ReadFile(dir / "out"), ToBytes("0XY0tail"));
}

TEST(PosixFileSystem, FailuresCarryTheSystemsReason) {
  TempFolder dir;
  PosixFileSystem fs;
  std::vector<std::uint8_t> content;
  const IoResult missing = fs.ReadWholeFile(dir / "missing", content);
  EXPECT_FALSE(missing);
  EXPECT_FALSE(missing.reason.empty());
  EXPECT_FALSE(fs.ReadWholeFile(dir.path(), content));
  EXPECT_FALSE(fs.RemoveLink(dir.path()));
  test::WriteFile(dir / "file", {});
  // "file" is a regular file, so no folder can be made beneath it.
  EXPECT_FALSE(fs.MakeFolders(dir / "file/sub"));
}

TEST(PosixFileSystem, SetsOnlyTheLastWriteTime) {
  TempFolder dir;
  PosixFileSystem fs;
  test::WriteFile(dir / "f", ToBytes("x"));
  // Half a second shows that the fraction survives the conversion to a FileTime and back to the
  // nanoseconds of stat.
  ASSERT_TRUE(fs.SetLastWriteTime(dir / "f", FileTimeFromUnix(1120000000, 500'000'000)));
  struct stat info {};
  ASSERT_EQ(::stat((dir / "f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mtim.tv_sec, 1120000000);
  EXPECT_EQ(info.st_mtim.tv_nsec, 500'000'000);
}

TEST(PosixFileSystem, LocalTimeUsesTheOffsetInForceNow) {
  PosixFileSystem fs;
  for (const char* name : {"UTC", "Europe/Berlin", "Australia/Sydney", "America/New_York"}) {
    test::ScopedTimeZone zone(name);
    // The expected offset is today's, not that of July 2005, so the result for one fixed time may
    // differ with the season in which the test runs.
    const std::time_t now = std::time(nullptr);
    std::tm current{};
    localtime_r(&now, &current);
    // 2005-07-10 00:00:00 UTC, in summer for the northern zones and winter for the southern.
    const FileTime utc = FileTimeFromUnix(1120953600, 0);
    LocalTime local;
    ASSERT_TRUE(fs.UtcToLocal(utc, local)) << name;
    // The day term covers zones where the local date differs from 10 July. At four hours behind
    // UTC the local time is 20:00 on the 9th: 1200 - 1440 = -240 minutes, or -14400 seconds.
    const std::int64_t minutes = local.hour * 60 + local.minute + (local.day - 10) * 1440;
    EXPECT_EQ(minutes * 60, current.tm_gmtoff) << name;
    FileTime back = 0;
    ASSERT_TRUE(fs.LocalToUtc(local, back)) << name;
    EXPECT_EQ(back, utc) << name;
  }
}

}  // namespace
}  // namespace pbo
