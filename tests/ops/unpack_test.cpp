#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/bytes.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::ArchiveBuilder;
using test::Bytes;
using test::LiteralBlock;
using test::RecordingReporter;
using test::ToBytes;
using Labels = std::vector<std::string>;
using Steps = std::vector<std::pair<std::int32_t, std::string>>;

constexpr std::int32_t k2005 = 1120000000;  // 2005-06-28 23:06:40 UTC

class Unpack : public ::testing::Test {
 protected:
  void SetUp() override { test::MakeFolder(dir / "out"); }

  // Writes the archive as in/Torvik.pbo and unpacks it into out/.
  bool Run(const Bytes& archive) {
    test::WriteFile(source, archive);
    return test::ReportedUnpackArchive(fs, reporter, source, dest);
  }

  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  RecordingReporter reporter;
  std::string source = dir / "in/Torvik.pbo";
  std::string dest = dir / "out";
  std::string out = dir / "out/Torvik";
  std::string shownOut = dest + "\\Torvik";  // the output folder as the messages name it
};

TEST_F(Unpack, MissingSourceIsRefusedBeforeAnyReport) {
  for (const std::string& missing : {std::string(), dir / "none.pbo", dir / "out"}) {
    RecordingReporter calls;
    EXPECT_FALSE(test::ReportedUnpackArchive(fs, calls, missing, dest));
    ASSERT_EQ(calls.events().size(), 1u);
    EXPECT_EQ(calls.Errors(),
              Labels{"File does not exists: \r\n" + missing + "\r\nProcess abortred."});
  }
  EXPECT_TRUE(fs.changed.empty());
}

TEST_F(Unpack, WritesEveryEntryWithItsFoldersAndTime) {
  const Bytes model = test::Pseudorandom(5000, 1);
  const Bytes archive = ArchiveBuilder()
                            .Stored("config.cpp", ToBytes("class X {};"), k2005)
                            .Compressed("data\\model.p3d", 5000, LiteralBlock(model), k2005 + 1)
                            .Stored("data/sub/fwd.txt", ToBytes("slashes"), k2005)
                            .Stored("old.txt", ToBytes("1970"), 0)
                            .Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_TRUE(reporter.Errors().empty());
  EXPECT_EQ(test::ReadFile(out + "/config.cpp"), ToBytes("class X {};"));
  EXPECT_EQ(test::ReadFile(out + "/data/model.p3d"), model);
  EXPECT_EQ(test::ReadFile(out + "/data/sub/fwd.txt"), ToBytes("slashes"));
  EXPECT_EQ(test::Mtime(out + "/config.cpp"), k2005);
  EXPECT_EQ(test::Mtime(out + "/data/model.p3d"), k2005);  // odd second rounded down
  // A 1970 stamp sets no time: the file keeps the time of its writing.
  EXPECT_GT(test::Mtime(out + "/old.txt"), k2005);
}

TEST_F(Unpack, OutputFolderIsNamedAfterTheArchive) {
  const Bytes archive = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  test::WriteFile(source, archive);
  EXPECT_TRUE(test::ReportedUnpackArchive(fs, reporter, source, dest + "/"));
  EXPECT_TRUE(test::Exists(out + "/a.txt"));
  EXPECT_TRUE(test::ReportedUnpackArchive(fs, reporter, source, ""));
  EXPECT_TRUE(test::Exists(dir / "in/Torvik/a.txt"));
}

TEST_F(Unpack, ReportsStagesThenProgressAfterEveryEntry) {
  const Bytes archive = ArchiveBuilder()
                            .Stored("a", Bytes(100, 'a'))
                            .Stored("empty", {})
                            .Stored("b", Bytes(300, 'b'))
                            .Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(reporter.events().front().kind, RecordingReporter::Event::kRange);
  EXPECT_EQ(reporter.events().front().b, 1000);
  EXPECT_EQ(reporter.Labels(),
            (Labels{"load file", "read entries", "0 %", "25 %", "25 %", "100 %"}));
  EXPECT_EQ(reporter.Positions(), (std::vector<std::int32_t>{0, 250, 250, 1000}));
}

TEST_F(Unpack, ReportsInsideCompressedEntriesAtEveryThousandBytes) {
  // Literal groups end every 8 bytes, so 1000 and 2000 bytes are group ends.
  const Bytes big = test::Pseudorandom(2500, 2);
  const Bytes archive = ArchiveBuilder()
                            .Compressed("big", 2500, LiteralBlock(big))
                            .Stored("rest", Bytes(2500, 'r'))
                            .Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(reporter.Steps(),
            (Steps{{200, "20 %"}, {400, "40 %"}, {500, "50 %"}, {1000, "100 %"}}));
}

TEST_F(Unpack, ArchiveWithoutEntriesLeavesAnEmptyFolderAtZeroPercent) {
  test::WriteFile(out + "/stale.txt", ToBytes("old"));
  EXPECT_TRUE(Run(Bytes(21, 0)));
  EXPECT_EQ(test::ListTree(out), Labels{});
  EXPECT_EQ(reporter.Labels(), (Labels{"load file", "read entries", "0 %"}));
  EXPECT_EQ(reporter.Positions(), std::vector<std::int32_t>{0});
}

TEST_F(Unpack, OnlyEmptyEntriesEndAtOneHundredPercent) {
  const Bytes archive =
      ArchiveBuilder().Stored("a", {}).Compressed("b", 0, {}).Stored("c", {}).Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(test::ListTree(out), (Labels{"a", "b", "c"}));
  EXPECT_EQ(reporter.Steps().back(), (std::pair<std::int32_t, std::string>{1000, "100 %"}));
}

TEST_F(Unpack, ReplacesAnEarlierFolderWholly) {
  test::WriteFile(out + "/stale.txt", ToBytes("old"));
  test::WriteFile(out + "/sub/.hidden", ToBytes("old"));
  test::WriteFile(out + "/sub/ro.txt", ToBytes("old"));
  ::chmod((out + "/sub/ro.txt").c_str(), 0444);
  EXPECT_TRUE(Run(ArchiveBuilder().Stored("new.txt", ToBytes("new")).Build()));
  EXPECT_EQ(test::ListTree(out), Labels{"new.txt"});
}

TEST_F(Unpack, RemovesLinksInTheOldFolderWithoutFollowingThem) {
  test::WriteFile(dir / "outside/keep.txt", ToBytes("keep"));
  test::MakeFolder(out);
  std::filesystem::create_symlink(dir / "outside", out + "/folder-link");
  std::filesystem::create_symlink(dir / "outside/keep.txt", out + "/file-link");
  EXPECT_TRUE(Run(ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build()));
  EXPECT_EQ(test::ListTree(out), Labels{"a.txt"});
  EXPECT_EQ(test::ReadFile(dir / "outside/keep.txt"), ToBytes("keep"));
}

TEST_F(Unpack, OutputFolderThatIsALinkIsReplacedNotEmptied) {
  test::WriteFile(dir / "outside/keep.txt", ToBytes("keep"));
  std::filesystem::create_symlink(dir / "outside", out);
  EXPECT_TRUE(Run(ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build()));
  EXPECT_FALSE(std::filesystem::is_symlink(out));
  EXPECT_EQ(test::ListTree(out), Labels{"a.txt"});
  EXPECT_EQ(test::ListTree(dir / "outside"), Labels{"keep.txt"});
}

// Links put in place between the unpacker's check of an entry's path and its write (a
// race no check beforehand can close): with links never followed, nothing is written
// through them.
TEST_F(Unpack, LinkPutInPlaceAfterTheCheckIsNotWrittenThrough) {
  struct Case {
    const char* what;
    const char* entry;
    const char* swapped;  // below out/Torvik, replaced by a link to outside/ ...
    const char* checked;  // ... once IsLink answered for a path ending so
  };
  const Case cases[] = {
      {"an entry's folder", "sub\\y.txt", "sub", "y.txt"},
      {"the first of two folders", "sub\\deeper\\y.txt", "sub", "y.txt"},
      {"the output folder itself", "y.txt", "", "Torvik"},
  };
  for (const Case& c : cases) {
    std::filesystem::remove_all(dir / "outside");
    std::filesystem::remove_all(dir / "out");
    test::WriteFile(dir / "outside/keep.txt", ToBytes("keep"));
    const std::string swapped = c.swapped[0] == '\0' ? out : out + "/" + c.swapped;
    test::MakeFolder(swapped);
    bool swappedNow = false;
    fs.afterIsLink = [&](const std::string& path) {
      if (swappedNow || !path.ends_with(c.checked)) return;
      swappedNow = true;
      std::filesystem::remove_all(swapped);
      std::filesystem::create_directory_symlink(dir / "outside", swapped);
    };
    struct Problems final : OperationObserver {
      void OnProblem(const Status& problem) override { codes.push_back(problem.code); }
      std::vector<StatusCode> codes;
    } problems;
    UnpackOptions options;
    options.clearFolder = false;
    options.stopAtFirstFailure = false;
    options.neverFollowLinks = true;
    test::WriteFile(source, ArchiveBuilder().Stored(c.entry, ToBytes("new")).Build());
    const Status status = UnpackArchive(fs, source, dest, options, problems);
    EXPECT_TRUE(swappedNow) << c.what;
    EXPECT_EQ(test::ListTree(dir / "outside"), Labels{"keep.txt"}) << c.what;
    EXPECT_EQ(test::ReadFile(dir / "outside/keep.txt"), ToBytes("keep")) << c.what;
    if (c.swapped[0] == '\0') {
      EXPECT_EQ(status.code, StatusCode::kFolderIsLink) << c.what;
    } else {
      EXPECT_TRUE(status) << c.what;
      EXPECT_EQ(problems.codes, std::vector<StatusCode>{StatusCode::kEntryThroughLink}) << c.what;
    }
    fs.afterIsLink = nullptr;
  }
}

TEST_F(Unpack, ChecksumMismatchIsShownPerEntryAndTheEntryStillWritten) {
  Bytes bad1 = LiteralBlock(ToBytes("abc"));
  bad1[4] ^= 0xFF;  // stored sum 294 ^ 0xFF = 473
  Bytes bad2 = LiteralBlock(ToBytes("xyz"));
  WriteLe32(bad2.data() + 4, 0xFFFFFFFFu);
  const Bytes archive = ArchiveBuilder()
                            .Compressed("one.txt", 3, bad1)
                            .Compressed("dir\\two.txt", 3, bad2)
                            .Stored("three.txt", ToBytes("3"))
                            .Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(reporter.Errors(),
            (Labels{"CRC is not matched. File is corrupted: one.txt\r\nOriginal crc:\t473\r\n"
                    "Current crc:\t294",
                    "CRC is not matched. File is corrupted: dir\\two.txt\r\nOriginal crc:\t-1\r\n"
                    "Current crc:\t363"}));
  EXPECT_EQ(test::ReadFile(out + "/one.txt"), ToBytes("abc"));
  EXPECT_EQ(test::ReadFile(out + "/dir/two.txt"), ToBytes("xyz"));
  EXPECT_EQ(test::ReadFile(out + "/three.txt"), ToBytes("3"));
}

TEST_F(Unpack, DamagedStreamFailsNamingEntryAndArchive) {
  const Bytes damaged = {0x00, 0x00, 0x00};  // a reference of distance 0
  const Bytes archive = ArchiveBuilder()
                            .Stored("first.txt", ToBytes("1"))
                            .Compressed("broken.bin", 10, damaged)
                            .Stored("later.txt", ToBytes("2"))
                            .Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find("broken.bin"), std::string::npos);
  EXPECT_NE(reporter.Errors()[0].find(source), std::string::npos);
  EXPECT_EQ(test::ListTree(out), Labels{"first.txt"});
}

TEST_F(Unpack, ImplausibleUnpackedSizeIsDamageNotAnAllocation) {
  const Bytes archive =
      ArchiveBuilder().Compressed("huge.bin", INT32_MAX, LiteralBlock(ToBytes("abc"))).Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find("huge.bin"), std::string::npos);
}

TEST_F(Unpack, HeaderCutShortFailsAndLeavesTheOldFolder) {
  test::WriteFile(out + "/keep.txt", ToBytes("old"));
  Bytes archive = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  archive.resize(12);
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find(source), std::string::npos);
  EXPECT_EQ(test::ListTree(out), Labels{"keep.txt"});
  EXPECT_EQ(reporter.Labels(), (Labels{"load file", "read entries"}));
}

TEST_F(Unpack, HeaderListingMoreThan9999EntriesFails) {
  Bytes archive;
  PboEntry entry;
  for (int i = 0; i < 10000; ++i) {
    entry.Name = "f" + std::to_string(i);
    AppendRecord(archive, entry);
  }
  archive.insert(archive.end(), 21, 0);
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find("9999"), std::string::npos);
  EXPECT_FALSE(test::Exists(out));
}

TEST_F(Unpack, StoredEntryRunningPastTheEndGetsWhatIsThere) {
  PboEntry entry;
  entry.Name = "short.txt";
  entry.DataSize = 100;
  EXPECT_TRUE(Run(ArchiveBuilder().Raw(entry, ToBytes("only this")).Build()));
  EXPECT_EQ(test::ReadFile(out + "/short.txt"), ToBytes("only this"));
}

TEST_F(Unpack, EmptyCompressedEntryConsumesNothing) {
  const Bytes archive = ArchiveBuilder()
                            .Compressed("empty.txt", 0, {})
                            .Compressed("abc.txt", 3, LiteralBlock(ToBytes("abc")))
                            .Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(test::ReadFile(out + "/empty.txt"), Bytes{});
  EXPECT_EQ(test::ReadFile(out + "/abc.txt"), ToBytes("abc"));
}

TEST_F(Unpack, LaterEntryOfTheSameNameReplacesTheEarlier) {
  const Bytes archive =
      ArchiveBuilder().Stored("a.txt", ToBytes("first")).Stored("a.txt", ToBytes("second")).Build();
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(test::ReadFile(out + "/a.txt"), ToBytes("second"));
}

TEST_F(Unpack, ReadsPastAProductEntry) {
  Bytes archive(46, 0);
  std::copy_n("Resistance", 10, archive.begin() + 34);
  const Bytes rest = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  archive.insert(archive.end(), rest.begin(), rest.end());
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(test::ReadFile(out + "/a.txt"), ToBytes("a"));
}

class UnsafeName : public Unpack, public ::testing::WithParamInterface<const char*> {};

// The unsafe entry is neither written nor given a folder; its data is passed over so the
// entry after it is read from its own block.
TEST_P(UnsafeName, IsPassedOverAndNothingOutsideIsTouched) {
  const std::string name = GetParam();
  for (bool compressed : {false, true}) {
    test::TempFolder other;
    source = other / "in/Torvik.pbo";
    dest = other / "a/b/out";
    out = dest + "/Torvik";
    test::MakeFolder(dest);
    const Bytes evil = ToBytes("evil content");
    ArchiveBuilder builder;
    if (compressed) {
      builder.Compressed(name, 12, LiteralBlock(evil));
    } else {
      builder.Stored(name, evil);
    }
    builder.Stored("ok.txt", ToBytes("fine"));
    test::WriteFile(source, builder.Build());
    const std::vector<std::string> before = test::ListTree(other.path());
    EXPECT_TRUE(test::ReportedUnpackArchive(fs, reporter, source, dest)) << name;
    EXPECT_EQ(test::ReadFile(out + "/ok.txt"), ToBytes("fine")) << name;
    std::vector<std::string> expected = before;
    expected.push_back("a/b/out/Torvik/");
    expected.push_back("a/b/out/Torvik/ok.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListTree(other.path()), expected) << name;
  }
}

INSTANTIATE_TEST_SUITE_P(Names, UnsafeName,
                         ::testing::Values("..\\evil.txt", "..\\..\\evil.txt",
                                           "sub\\..\\..\\evil.txt", "../evil.txt", "\\evil.txt",
                                           "/evil.txt", "\\\\server\\share\\evil.txt",
                                           "C:\\evil.txt", "C:evil.txt", "ok.txt:stream",
                                           "a\\\\evil.txt", "dir\\", "...\\evil.txt", "NUL",
                                           "sub\\con.txt"));

TEST_F(Unpack, PathsLongerThan255AreRefusedNotCut) {
  // A destination that would be cut: refused before anything is read or changed.
  const std::string longDest = dest + "/" + std::string(300 - dest.size() - 1, 'd');
  test::WriteFile(source, ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build());
  EXPECT_FALSE(test::ReportedUnpackArchive(fs, reporter, source, longDest));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find(longDest), std::string::npos);
  EXPECT_TRUE(fs.changed.empty());

  // An entry whose path would pass 255 characters fails the unpacking at that entry.
  RecordingReporter second;
  const std::string longName(255 - 1, 'n');
  test::WriteFile(
      source,
      ArchiveBuilder().Stored("first.txt", ToBytes("1")).Stored(longName, ToBytes("long")).Build());
  EXPECT_FALSE(test::ReportedUnpackArchive(fs, second, source, dest));
  ASSERT_EQ(second.Errors().size(), 1u);
  EXPECT_NE(second.Errors()[0].find(shownOut + "\\" + longName), std::string::npos);
  EXPECT_EQ(test::ListTree(out), Labels{"first.txt"});
}

TEST_F(Unpack, ArchiveNamedOnlyByItsExtensionIsRefused) {
  for (const char* name : {"in/.pbo", "in/..pbo"}) {
    test::WriteFile(dir / name, ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build());
    const std::vector<std::string> before = test::ListTree(dir.path());
    RecordingReporter calls;
    EXPECT_FALSE(test::ReportedUnpackArchive(fs, calls, dir / name, dest));
    EXPECT_EQ(calls.Errors().size(), 1u);
    EXPECT_EQ(test::ListTree(dir.path()), before);
  }
}

TEST_F(Unpack, FileThatCannotBeWrittenFailsNamingIt) {
  fs.refuseCreate = {"\\b.txt"};
  const Bytes archive = ArchiveBuilder()
                            .Stored("a.txt", ToBytes("a"))
                            .Stored("b.txt", ToBytes("b"))
                            .Stored("c.txt", ToBytes("c"))
                            .Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_EQ(reporter.Errors()[0].rfind("Cannot write file: \r\n" + shownOut + "\\b.txt\r\n", 0),
            0u);
  EXPECT_EQ(test::ListTree(out), Labels{"a.txt"});
}

TEST_F(Unpack, FolderThatCannotBeMadeFailsNamingIt) {
  const Bytes archive = ArchiveBuilder()
                            .Stored("name", ToBytes("a file"))
                            .Stored("name\\inside.txt", ToBytes("b"))
                            .Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_EQ(reporter.Errors()[0].rfind("Cannot create folder: \r\n" + shownOut + "\\name\r\n", 0),
            0u);
}

TEST_F(Unpack, UnreadableArchiveFailsNamingIt) {
  fs.beforeRead = [](const std::string&) { return std::optional<std::string>("locked"); };
  EXPECT_FALSE(Run(ArchiveBuilder().Build()));
  EXPECT_EQ(reporter.Errors(), Labels{"Cannot read archive: \r\n" + source + "\r\nlocked"});
  EXPECT_EQ(reporter.Labels(), Labels{"load file"});
}

}  // namespace
}  // namespace pbo
