/*
 * Drives the unpacker with archives built in memory: a test lays out records and blocks with
 * ArchiveBuilder, writes them to disk and unpacks them, then checks the files, the reporter's
 * labels, positions and error boxes, and the result. A failure before the output folder is touched
 * leaves the old folder as it was, while an entry that fails later costs that entry alone and
 * turns the result false. Two tests call UnpackArchive with an observer instead of the reporter,
 * to see status codes, options and byte counts.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>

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

// Fixture with a fresh temporary folder for each test. The order of the members matters: the paths
// are built from dir, and shownOut from dest, so these must be declared after what they use. The
// zone is held at UTC so that a stamp such as k2005 can be compared directly with the modification
// time of the unpacked file.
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
  // Three ways for the source to be no file: an empty path, a name that does not exist, and a
  // folder. The box is the sole event in all three, so the check must come before the progress
  // range is set.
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
  // Both separators split a stored name into folders: the backslash in data\model.p3d and the
  // forward slashes in data/sub/fwd.txt lead into the same data folder.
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
  // With an empty destination the output folder goes beside the archive, so in/Torvik.pbo unpacks
  // into in/Torvik.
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
  // The empty entry moves nothing: its step sends nothing, and the bar and label still
  // show 25 % while the caller's windows run.
  EXPECT_EQ(reporter.Labels(), (Labels{"load file", "read entries", "0 %", "25 %", "100 %"}));
  // 100 of the 400 bytes puts the bar at 1000 * 100 / 400 = 250. Positions holds 250 once because
  // the empty entry sends no new position, while Steps holds it twice because a step is still
  // taken for that entry.
  EXPECT_EQ(reporter.Positions(), (std::vector<std::int32_t>{0, 250, 1000}));
  EXPECT_EQ(reporter.Steps(), (Steps{{250, "25 %"}, {250, "25 %"}, {1000, "100 %"}}));
}

TEST_F(Unpack, ReportsInsideCompressedEntriesAtEveryThousandBytes) {
  // Literal groups end every 8 bytes, so 1000 and 2000 bytes are group ends.
  const Bytes big = test::Pseudorandom(2500, 2);
  const Bytes archive = ArchiveBuilder()
                            .Compressed("big", 2500, LiteralBlock(big))
                            .Stored("rest", Bytes(2500, 'r'))
                            .Build();
  EXPECT_TRUE(Run(archive));
  // Progress counts unpacked bytes, here 2500 + 2500 = 5000, and not the size of the blocks. So
  // 1000 bytes give 200, 2000 give 400 and the end of the first entry gives 500. The stored entry
  // then moves the bar to 1000 in one step, with no reports inside it.
  EXPECT_EQ(reporter.Steps(),
            (Steps{{200, "20 %"}, {400, "40 %"}, {500, "50 %"}, {1000, "100 %"}}));
}

TEST_F(Unpack, ArchiveWithoutEntriesLeavesAnEmptyFolderAtZeroPercent) {
  test::WriteFile(out + "/stale.txt", ToBytes("old"));
  // 21 zero bytes are a header holding nothing but its closing record: the null of an empty name
  // and five 4-byte fields. This is a valid archive, so the run succeeds and the old content is
  // still cleared.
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
  // The total is 0 bytes, so there is no ratio to work out, yet a run that had entries must finish
  // at 100 %. An archive without entries stays at 0 % instead.
  EXPECT_EQ(reporter.Steps().back(), (std::pair<std::int32_t, std::string>{1000, "100 %"}));
}

TEST_F(Unpack, ReplacesAnEarlierFolderWholly) {
  test::WriteFile(out + "/stale.txt", ToBytes("old"));
  test::WriteFile(out + "/sub/.hidden", ToBytes("old"));
  // Together with the hidden file and the subfolder, a read-only file covers what a simple
  // clearing could leave behind. The new archive has none of these names, so a leftover would show
  // in the listing.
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
  // Clearing must remove the links themselves. Going through folder-link or file-link would delete
  // or change keep.txt, which lies outside the output folder.
  EXPECT_EQ(test::ReadFile(dir / "outside/keep.txt"), ToBytes("keep"));
}

TEST_F(Unpack, OutputFolderThatIsALinkIsReplacedNotEmptied) {
  test::WriteFile(dir / "outside/keep.txt", ToBytes("keep"));
  // Here the output folder's own name is the link. Emptying it in place would wipe outside/ and
  // then put a.txt there, so the link has to give way to a real folder.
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
    // A real folder has to stand here at first, so that the unpacker's check finds no link and
    // goes on to the write.
    test::MakeFolder(swapped);
    bool swappedNow = false;
    // Runs after the file system has answered IsLink, so the answer is already out of date when
    // the unpacker acts on it. The swap happens once, at the first path that ends in c.checked.
    // For sub\y.txt that is the check of the file itself, not of the folder sub.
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
    // Keeps the folder prepared above, so that the swap replaces something the unpacker is really
    // using. Clearing would take it away first.
    options.clearFolder = false;
    options.neverFollowLinks = true;
    test::WriteFile(source, ArchiveBuilder().Stored(c.entry, ToBytes("new")).Build());
    const Status status = UnpackArchive(fs, source, dest, options, problems);
    EXPECT_TRUE(swappedNow) << c.what;
    EXPECT_EQ(test::ListTree(dir / "outside"), Labels{"keep.txt"}) << c.what;
    EXPECT_EQ(test::ReadFile(dir / "outside/keep.txt"), ToBytes("keep")) << c.what;
    // A link in place of the output folder stops the whole run with its own code, since no entry
    // could be written. A link in place of an entry's folder costs that entry alone.
    if (c.swapped[0] == '\0') {
      EXPECT_EQ(status.code, StatusCode::kFolderIsLink) << c.what;
    } else {
      // The entry alone fails; the run reports it and ends as one that lost entries.
      EXPECT_EQ(status.code, StatusCode::kEntriesNotWritten) << c.what;
      EXPECT_EQ(problems.codes, std::vector<StatusCode>{StatusCode::kEntryThroughLink}) << c.what;
    }
    // The hook refers to locals of this pass, so it must be gone before they are.
    fs.afterIsLink = nullptr;
  }
}

TEST_F(Unpack, ChecksumMismatchIsShownPerEntryAndTheEntryStillWritten) {
  // The block for three literals is 8 bytes: a flag byte, the three characters, then the sum in
  // four little-endian bytes from offset 4. The sum adds up the content: 97 + 98 + 99 = 294.
  Bytes bad1 = LiteralBlock(ToBytes("abc"));
  bad1[4] ^= 0xFF;  // stored sum 294 ^ 0xFF = 473
  Bytes bad2 = LiteralBlock(ToBytes("xyz"));
  // The box prints sums as signed 32-bit numbers, so this one appears as -1.
  WriteLe32(bad2.data() + 4, 0xFFFFFFFFu);
  const Bytes archive = ArchiveBuilder()
                            .Compressed("one.txt", 3, bad1)
                            .Compressed("dir\\two.txt", 3, bad2)
                            .Stored("three.txt", ToBytes("3"))
                            .Build();
  // A wrong checksum is reported but does not count as a lost entry: the content is written and
  // the result stays true. A damaged stream, by contrast, turns the result false.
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

TEST_F(Unpack, DamagedStreamIsReportedNamingEntryAndArchiveAndTheRestWritten) {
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
  // The damaged entry leaves no partial file behind. later.txt shows that the next entry is found
  // from the sizes in the header, not from where decoding stopped.
  EXPECT_EQ(test::ListTree(out), (Labels{"first.txt", "later.txt"}));
  EXPECT_EQ(test::ReadFile(out + "/later.txt"), ToBytes("2"));
}

TEST_F(Unpack, ImplausibleUnpackedSizeIsDamageNotAnAllocation) {
  // The block is 8 bytes long and claims to unpack to 2147483647. No stream that short can give so
  // much, so the claim must be judged against the block before memory is reserved for it.
  const Bytes archive =
      ArchiveBuilder().Compressed("huge.bin", INT32_MAX, LiteralBlock(ToBytes("abc"))).Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find("huge.bin"), std::string::npos);
}

TEST_F(Unpack, HeaderCutShortFailsAndLeavesTheOldFolder) {
  test::WriteFile(out + "/keep.txt", ToBytes("old"));
  Bytes archive = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  // 12 bytes end inside the first record: six for "a.txt" and its null, then six of the 20 bytes
  // of fields. The header is read in full before the folder is cleared, so keep.txt survives and
  // the label "0 %" is never reached.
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
  // f0 to f9999 makes 10000 entries, one more than the limit. The records are appended by hand and
  // carry no data, so the count is the one thing wrong with the archive.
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

// Written as far as it goes, but not whole: reported, and the run fails.
TEST_F(Unpack, StoredEntryRunningPastTheEndGetsWhatIsThereAndIsReported) {
  PboEntry entry;
  entry.Name = "short.txt";
  // The record claims 100 bytes while 9 follow. What is there is kept in the file, but the result
  // must still be false.
  entry.DataSize = 100;
  EXPECT_FALSE(Run(ArchiveBuilder().Raw(entry, ToBytes("only this")).Build()));
  EXPECT_EQ(test::ReadFile(out + "/short.txt"), ToBytes("only this"));
  EXPECT_EQ(reporter.Errors(),
            Labels{"File is cut short by the end of the archive: short.txt\r\nin the archive: "
                   "\r\n" +
                   source});
}

TEST_F(Unpack, EmptyCompressedEntryConsumesNothing) {
  // An entry of unpacked size 0 has an empty block, without even a checksum. If the reader
  // expected one, it would take four bytes from the block of abc.txt and spoil that entry too.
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
  // The first 21 zero bytes look just like the record that closes a header, yet the reader must go
  // on to the real records that start at byte 46. The text fills bytes 34 to 43.
  Bytes archive(46, 0);
  std::copy_n("Resistance", 10, archive.begin() + 34);
  const Bytes rest = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  archive.insert(archive.end(), rest.begin(), rest.end());
  EXPECT_TRUE(Run(archive));
  EXPECT_EQ(test::ReadFile(out + "/a.txt"), ToBytes("a"));
}

// Adds a stored name as parameter to the Unpack fixture. The body points source, dest and out at a
// new folder on each pass, so the fixture's own paths are not used.
class UnsafeName : public Unpack, public ::testing::WithParamInterface<const char*> {};

// The unsafe entry is neither written nor given a folder, and is reported; the entry after
// it is read from its own block.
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
      // 12 is the length of "evil content". Both ways of packing are tried because the block of a
      // refused entry has to be passed over in either case.
      builder.Compressed(name, 12, LiteralBlock(evil));
    } else {
      builder.Stored(name, evil);
    }
    builder.Stored("ok.txt", ToBytes("fine"));
    test::WriteFile(source, builder.Build());
    const std::vector<std::string> before = test::ListTree(other.path());
    RecordingReporter calls;
    EXPECT_FALSE(test::ReportedUnpackArchive(fs, calls, source, dest)) << name;
    ASSERT_EQ(calls.Errors().size(), 1u) << name;
    std::string shown = name;  // as stored: '/' read as '\'
    std::replace(shown.begin(), shown.end(), '/', '\\');
    EXPECT_EQ(calls.Errors()[0], "File name leads outside the folder or to a device: " + shown +
                                     "\r\nin the archive: \r\n" + source);
    EXPECT_EQ(test::ReadFile(out + "/ok.txt"), ToBytes("fine")) << name;
    // The tree may gain the output folder and ok.txt and nothing else. An exact comparison also
    // catches an empty folder such as sub/ made for a refused name.
    std::vector<std::string> expected = before;
    expected.push_back("a/b/out/Torvik/");
    expected.push_back("a/b/out/Torvik/ok.txt");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(test::ListTree(other.path()), expected) << name;
  }
}

// The names are judged by Windows rules even when the test runs elsewhere. sub\..\..\evil.txt goes
// down one level and up two, C:evil.txt is relative to the current folder of that drive,
// ok.txt:stream names a second stream of a file, and NUL and con.txt mean devices, with or without
// an extension or a folder in front.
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

  // An entry whose path would pass 255 characters fails, and only that entry.
  RecordingReporter second;
  // A name of 254 characters is one that Linux accepts by itself, so the refusal comes from the
  // limit on the whole path, folder included.
  const std::string longName(255 - 1, 'n');
  test::WriteFile(source, ArchiveBuilder()
                              .Stored("first.txt", ToBytes("1"))
                              .Stored(longName, ToBytes("long"))
                              .Stored("last.txt", ToBytes("2"))
                              .Build());
  EXPECT_FALSE(test::ReportedUnpackArchive(fs, second, source, dest));
  ASSERT_EQ(second.Errors().size(), 1u);
  EXPECT_NE(second.Errors()[0].find(shownOut + "\\" + longName), std::string::npos);
  EXPECT_EQ(test::ListTree(out), (Labels{"first.txt", "last.txt"}));
}

TEST_F(Unpack, ArchiveNamedOnlyByItsExtensionIsRefused) {
  // Without the extension these names leave "" and ".", and both would make the output folder the
  // destination itself. Its content would then be replaced, so the archive must be refused with
  // the tree unchanged.
  for (const char* name : {"in/.pbo", "in/..pbo"}) {
    test::WriteFile(dir / name, ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build());
    const std::vector<std::string> before = test::ListTree(dir.path());
    RecordingReporter calls;
    EXPECT_FALSE(test::ReportedUnpackArchive(fs, calls, dir / name, dest));
    EXPECT_EQ(calls.Errors().size(), 1u);
    EXPECT_EQ(test::ListTree(dir.path()), before);
  }
}

TEST_F(Unpack, FileThatCannotBeWrittenIsReportedNamingItAndTheRestWritten) {
  fs.refuseCreate = {"\\b.txt"};
  const Bytes archive = ArchiveBuilder()
                            .Stored("a.txt", ToBytes("a"))
                            .Stored("b.txt", ToBytes("b"))
                            .Stored("c.txt", ToBytes("c"))
                            .Build();
  EXPECT_FALSE(Run(archive));
  ASSERT_EQ(reporter.Errors().size(), 1u);
  // rfind with position 0 gives 0 exactly when the text starts with these words. The reason given
  // after them is left out of the comparison.
  EXPECT_EQ(reporter.Errors()[0].rfind("Cannot write file: \r\n" + shownOut + "\\b.txt\r\n", 0),
            0u);
  EXPECT_EQ(test::ListTree(out), (Labels{"a.txt", "c.txt"}));
}

TEST_F(Unpack, FolderThatCannotBeMadeFailsNamingIt) {
  // The first entry creates a file called name, and the second needs a folder of the same name, so
  // that folder cannot be made.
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
  // The returned text makes the read fail, and it comes back as the last line of the box. The
  // labels stop at "load file" because no header was ever read.
  fs.beforeRead = [](const std::string&) { return std::optional<std::string>("locked"); };
  EXPECT_FALSE(Run(ArchiveBuilder().Build()));
  EXPECT_EQ(reporter.Errors(), Labels{"Cannot read archive: \r\n" + source + "\r\nlocked"});
  EXPECT_EQ(reporter.Labels(), Labels{"load file"});
}

// Each way an entry can fail to be written whole, between two good entries (a block cut
// short by the end of the archive can only come last): one box naming the entry, the
// others written whole, and the call's result false.
TEST_F(Unpack, EntriesNotWrittenWholeAreEachReportedAndTheOthersWritten) {
  PboEntry cutShort;
  cutShort.Name = "bad.txt";
  cutShort.DataSize = 100;
  // Copies the name and the DataSize of 100. Its stream for "abc" is complete in 8 bytes, yet the
  // entry counts as cut short because the block it claims runs past the end of the archive.
  PboEntry compressedPastEnd = cutShort;
  compressedPastEnd.PackingMethod = kCompressedMethod;
  compressedPastEnd.UnpackedSize = 3;
  // One way for an entry to fail. add puts the bad entry into the builder, and the loop below
  // surrounds it with good ones.
  struct Row {
    const char* what;
    std::function<void(ArchiveBuilder&)> add;
    bool last;         // the damage can only be the last block
    const char* box;   // the box's first words; the entry's name follows them
    const char* name;  // as the box names it
  };
  const Row rows[] = {
      {"stored cut short", [&](ArchiveBuilder& b) { b.Raw(cutShort, ToBytes("only this")); }, true,
       "File is cut short by the end of the archive: ", "bad.txt"},
      {"compressed past the end",
       [&](ArchiveBuilder& b) { b.Raw(compressedPastEnd, LiteralBlock(ToBytes("abc"))); }, true,
       "File is cut short by the end of the archive: ", "bad.txt"},
      {"compressed damaged",
       [](ArchiveBuilder& b) {
         b.Compressed("bad.txt", 10, {0, 0, 0});
       },
       false, "Compressed file is damaged: ", "bad.txt"},
      {"stream longer than its block",
       [](ArchiveBuilder& b) {
         PboEntry entry;
         entry.Name = "bad.txt";
         entry.PackingMethod = kCompressedMethod;
         entry.UnpackedSize = 3;
         entry.DataSize = 7;  // the checksum's last byte lies outside
         Bytes block = LiteralBlock(ToBytes("abc"));
         // The data is cut to the same 7 bytes that the record states. Otherwise the entry after
         // it would start at the wrong place and fail as well, hiding what this row is about.
         block.resize(7);
         b.Raw(entry, block);
       },
       false, "Compressed file is damaged: ", "bad.txt"},
      {"unsafe name", [](ArchiveBuilder& b) { b.Stored("..\\bad.txt", ToBytes("evil")); }, false,
       "File name leads outside the folder or to a device: ", "..\\bad.txt"},
      {"device name", [](ArchiveBuilder& b) { b.Stored("sub\\NUL.txt", ToBytes("evil")); }, false,
       "File name leads outside the folder or to a device: ", "sub\\NUL.txt"},
      {"name the system refuses", [](ArchiveBuilder& b) { b.Stored("refused", ToBytes("x")); },
       false, "Cannot write file: \r\n", "refused"},
  };
  fs.refuseCreate = {"\\refused"};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ArchiveBuilder builder;
    builder.Stored("first.txt", ToBytes("1"));
    // Nothing can follow a block that runs off the end, so second.txt goes before it. In the other
    // rows it goes after the bad entry, which shows that the reader kept its place.
    if (row.last) {
      builder.Compressed("second.txt", 3, LiteralBlock(ToBytes("two")));
      row.add(builder);
    } else {
      row.add(builder);
      builder.Compressed("second.txt", 3, LiteralBlock(ToBytes("two")));
    }
    RecordingReporter calls;
    test::WriteFile(source, builder.Build());
    EXPECT_FALSE(test::ReportedUnpackArchive(fs, calls, source, dest));
    ASSERT_EQ(calls.Errors().size(), 1u);
    EXPECT_EQ(calls.Errors()[0].rfind(row.box, 0), 0u) << calls.Errors()[0];
    EXPECT_NE(calls.Errors()[0].find(row.name), std::string::npos) << calls.Errors()[0];
    EXPECT_EQ(test::ReadFile(out + "/first.txt"), ToBytes("1"));
    EXPECT_EQ(test::ReadFile(out + "/second.txt"), ToBytes("two"));
    // The stages as always, then a step after every entry.
    const Labels labels = calls.Labels();
    ASSERT_GE(labels.size(), 3u);
    EXPECT_EQ(Labels(labels.begin(), labels.begin() + 3),
              (Labels{"load file", "read entries", "0 %"}));
    // A failed entry still counts as a step, so the three entries give three steps in every row.
    EXPECT_EQ(calls.Steps().size(), 3u);
  }
}

// Compressed data that ends before its block is complete content: written, no box, and
// the entry after it is read from its own block.
TEST_F(Unpack, StreamEndingBeforeItsBlockIsWrittenWithoutABox) {
  Bytes padded = LiteralBlock(ToBytes("abc"));
  // The decoder is done after 8 bytes and the block has 11. The next entry must be read from the
  // end of the block, not from where the decoder stopped.
  padded.insert(padded.end(), {'p', 'a', 'd'});
  EXPECT_TRUE(Run(ArchiveBuilder()
                      .Compressed("padded.txt", 3, padded)
                      .Stored("after.txt", ToBytes("after"))
                      .Build()));
  EXPECT_TRUE(reporter.Errors().empty());
  EXPECT_EQ(test::ReadFile(out + "/padded.txt"), ToBytes("abc"));
  EXPECT_EQ(test::ReadFile(out + "/after.txt"), ToBytes("after"));
}

// An archive of a later format starts with a properties record. Unpacked by the library's
// rule it is refused after the header is read, before the output folder is touched.
TEST_F(Unpack, ArchiveWithHeaderPropertiesIsRefusedBeforeAnythingIsWritten) {
  test::WriteFile(out + "/keep.txt", ToBytes("old"));
  Bytes archive = PropertiesRecord({{"prefix", "x"}});
  const Bytes rest = ArchiveBuilder().Stored("a.txt", ToBytes("a")).Build();
  archive.insert(archive.end(), rest.begin(), rest.end());
  EXPECT_FALSE(Run(archive));
  EXPECT_EQ(reporter.Errors(),
            Labels{"The archive's header has properties this library cannot keep: \r\n" + source});
  // The label "0 %" is missing because the refusal comes before unpacking starts.
  EXPECT_EQ(reporter.Labels(), (Labels{"load file", "read entries"}));
  EXPECT_EQ(test::ListTree(out), Labels{"keep.txt"});
}

// Follows a run: the most bytes it counted as produced, and the entries it reported.
class Tally final : public OperationObserver {
 public:
  // Keeps the highest count seen, so the total holds whatever the last step reports.
  void OnProgress(const ProgressStep& step) override { mostDone = std::max(mostDone, step.done); }
  void OnProblem(const Status& problem) override { problems.push_back(problem); }
  std::int64_t mostDone = 0;
  std::vector<Status> problems;
};

// Many compressed entries that claim one and the same stream (of many long references,
// damaged at its end): each entry reads only its own block, so nothing is decoded twice
// and the content produced stays within a small multiple of the archive's size.
TEST_F(Unpack, EntriesClaimingOneStreamDecodeABoundedAmount) {
  constexpr int kEntries = 1000;
  constexpr int kGroups = 1000;
  // What the stream can really produce: 1000 groups of 8 references, 18 bytes each, make 144000
  // bytes out of about 17 KB. The claim is therefore plausible and cannot be refused for its size
  // alone.
  constexpr std::int32_t kClaimed = kGroups * 8 * 18;
  Bytes stream;
  for (int g = 0; g < kGroups; ++g) {
    stream.push_back(0x00);
    for (int item = 0; item < 8; ++item) stream.insert(stream.end(), {0x01, 0x0F});
  }
  stream.insert(stream.end(), {0x00, 0x00, 0x00});  // a reference of distance 0
  for (const bool claimsTheStream : {false, true}) {
    SCOPED_TRACE(claimsTheStream ? "DataSize of the stream" : "DataSize 0");
    Bytes archive;
    PboEntry entry;
    entry.PackingMethod = kCompressedMethod;
    entry.UnpackedSize = kClaimed;
    // With the stream's size, the first entry's block is the stream and the later blocks start
    // beyond the end of the archive. With 0, all the blocks are empty although the stream follows
    // the header.
    entry.DataSize = claimsTheStream ? static_cast<std::int32_t>(stream.size()) : 0;
    for (int i = 0; i < kEntries; ++i) {
      entry.Name = "e" + std::to_string(i);
      AppendRecord(archive, entry);
    }
    archive.insert(archive.end(), kRecordOverhead, 0);
    archive.insert(archive.end(), stream.begin(), stream.end());
    test::WriteFile(source, archive);
    Tally tally;
    const Status status = UnpackArchive(fs, source, dest, tally);
    EXPECT_EQ(status.code, StatusCode::kEntriesNotWritten);
    ASSERT_EQ(tally.problems.size(), static_cast<std::size_t>(kEntries));
    // The problems must come in archive order, one for each entry, with the entry's own name.
    for (int i = 0; i < kEntries; ++i) {
      EXPECT_EQ(tally.problems[static_cast<std::size_t>(i)].entry, "e" + std::to_string(i));
    }
    std::printf("%d entries claiming one stream of %zu bytes: %lld bytes decoded from %zu\n",
                kEntries, stream.size(), static_cast<long long>(tally.mostDone), archive.size());
    // The archive is about 42 KB, so the bound is near 420000 bytes. Decoding the stream once
    // gives 144000 and fits, while decoding it for all 1000 entries would give 144 million.
    EXPECT_LE(tally.mostDone, static_cast<std::int64_t>(10 * archive.size()));
    EXPECT_EQ(test::ListTree(out), Labels{});
  }
}

}  // namespace
}  // namespace pbo
