/*
 * Packs small source trees in temporary folders and checks the archive bytes, the reported events
 * and the files left in the destination. Faults are set on the file system double or in a reporter
 * hook before the pack runs, so a failure falls at a chosen point. The shared behaviour runs once
 * for the stored packer and once for the compressed one, while exact record and block layouts have
 * tests for each packer. The failure tests expect one error and an earlier archive and backup that
 * are still in place afterwards.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "core/bytes.hpp"
#include "core/layout.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::RecordingReporter;
using test::ToBytes;
using Labels = std::vector<std::string>;
using Steps = std::vector<std::pair<std::int32_t, std::string>>;
using PackFunction = bool (*)(FileSystem&, dll::Reporter&, const std::string&, const std::string&);

// A Unix time on 28 June 2005, set as a file's modification time so that the time field in the
// expected archive bytes is known.
constexpr std::int32_t k2005 = 1120000000;

Bytes Le32(std::uint32_t value) {
  Bytes bytes(4);
  WriteLe32(bytes.data(), value);
  return bytes;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// The paths are built from dir in their initializers, so dir has to stay declared before them.
// Tests open files with forward slashes, while the packer joins with backslashes, as the expected
// messages and the fault patterns show; both spellings reach the same file.
class PackBase : public ::testing::Test {
 protected:
  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  RecordingReporter reporter;
  std::string src = dir / "work/mod";
  std::string dest = dir / "out";
  std::string archive = dir / "out/mod.pbo";

  void SetUp() override {
    test::MakeFolder(src);
    test::MakeFolder(dest);
  }
};

// Behaviour both packers share.
class EitherPacker : public PackBase, public ::testing::WithParamInterface<PackFunction> {
 protected:
  // Runs the packer under test with the fixture's own reporter and folders. Tests that need a
  // different path or a fresh reporter call GetParam() directly.
  bool Pack() { return GetParam()(fs, reporter, src, dest); }

  // Leaves an archive and an older backup at the output path, as an earlier run would.
  void PlacePreviousFiles() {
    test::WriteFile(archive, ToBytes("previous archive"));
    test::WriteFile(archive + ".bak", ToBytes("older backup"));
  }
  // Comparing the whole listing also catches a temporary file left behind, which the two content
  // checks would miss.
  void ExpectPreviousFilesBack() {
    EXPECT_EQ(test::ListTree(dest), (Labels{"mod.pbo", "mod.pbo.bak"}));
    EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive"));
    EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup"));
  }
};

// The suffix is chosen by comparing function pointers, and everything but the stored packer is
// called Compressed. A third packer needs a name of its own here, since googletest refuses
// duplicate names.
INSTANTIATE_TEST_SUITE_P(Packers, EitherPacker,
                         ::testing::Values(&test::ReportedPackStored,
                                           &test::ReportedPackCompressed),
                         [](const auto& info) {
                           return info.param == &test::ReportedPackStored ? "Stored" : "Compressed";
                         });

TEST_P(EitherPacker, EmptyFolderGivesTheTerminatingRecordAlone) {
  EXPECT_TRUE(Pack());
  // The terminating record is an empty name, one zero byte, followed by five 4-byte fields of
  // zero: 1 + 5 * 4 = 21.
  EXPECT_EQ(test::ReadFile(archive), Bytes(21, 0));
  EXPECT_EQ(reporter.Labels(), Labels{"read entries"});
  EXPECT_EQ(reporter.Positions(), std::vector<std::int32_t>{0});
}

// Trailing separators on the source and destination must not end up in the name. With an empty
// destination the archive goes beside the source folder, so work/mod gives work/mod.pbo.
TEST_P(EitherPacker, ArchiveIsNamedAfterTheFolder) {
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  EXPECT_TRUE(GetParam()(fs, reporter, src + "/", dest + "/"));
  EXPECT_TRUE(test::Exists(archive));
  EXPECT_TRUE(GetParam()(fs, reporter, src + "/", ""));
  EXPECT_TRUE(test::Exists(dir / "work/mod.pbo"));
  EXPECT_TRUE(reporter.Errors().empty());
}

TEST_P(EitherPacker, PreviousArchiveBecomesTheBackupAndTheOlderOneGoes) {
  PlacePreviousFiles();
  test::WriteFile(src + "/a.txt", ToBytes("new"));
  EXPECT_TRUE(Pack());
  EXPECT_EQ(test::ListTree(dest), (Labels{"mod.pbo", "mod.pbo.bak"}));
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("previous archive"));
  EXPECT_NE(test::ReadFile(archive), ToBytes("previous archive"));
}

TEST_P(EitherPacker, MissingFoldersAreRefusedWithoutChanges) {
  const std::string missing = dir / "nowhere";
  EXPECT_FALSE(GetParam()(fs, reporter, missing, dest));
  EXPECT_FALSE(GetParam()(fs, reporter, src, missing));
  EXPECT_FALSE(GetParam()(fs, reporter, "", dest));
  // The messages are compared byte for byte, CRLF breaks included. An empty source is refused like
  // a missing one, with an empty path line in its message.
  EXPECT_EQ(reporter.Errors(),
            (Labels{"Directory does not exists: \r\n" + missing + "\r\nProcess abortred.",
                    "Directory does not exists: \r\n" + missing + "\r\nProcess abortred.",
                    "Directory does not exists: \r\n\r\nProcess abortred."}));
  EXPECT_EQ(reporter.events().size(), 3u);  // no progress report at all
  EXPECT_TRUE(fs.changed.empty());
}

TEST_P(EitherPacker, ArchiveThatCannotBeCreatedRestoresThePreviousFiles) {
  PlacePreviousFiles();
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  fs.refuseCreate = {".tmp"};  // the new archive is created under a temporary name
  EXPECT_FALSE(Pack());
  // The message names the archive's final path, although the creation refused was that of the
  // temporary file.
  EXPECT_EQ(reporter.Errors(), Labels{"Cann't create file: \r\n" + dest +
                                      "\\mod.pbo\r\nFile can be opened by other process."});
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, UnreadableFileMidwayFailsAndLosesNothing) {
  PlacePreviousFiles();
  test::WriteFile(src + "/a.txt", ToBytes("first"));
  test::WriteFile(src + "/b.txt", ToBytes("second"));
  test::WriteFile(src + "/c.txt", ToBytes("third"));
  // The text returned by the hook stands in for the system's reason and becomes the last line of
  // the message. The file before b.txt has already been read by then, so the failure comes partway
  // through the pack.
  fs.beforeRead = [](const std::string& path) -> std::optional<std::string> {
    if (path.ends_with("\\b.txt")) return "held open by another process";
    return std::nullopt;
  };
  EXPECT_FALSE(Pack());
  EXPECT_EQ(reporter.Errors(),
            Labels{"Cannot read file: \r\n" + src + "\\b.txt\r\nheld open by another process"});
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, FileRemovedOrReplacedByAFolderMidwayFails) {
  for (bool replaceByFolder : {false, true}) {
    RecordingReporter calls;
    test::WriteFile(src + "/a.txt", ToBytes("first"));
    test::WriteFile(src + "/b.txt", ToBytes("second"));
    // The change has to fall after the walk has listed b.txt and before its content is read. The
    // hook therefore acts on the first pump only and then clears itself.
    calls.onPump = [&] {
      std::filesystem::remove(src + "/b.txt");
      if (replaceByFolder) test::MakeFolder(src + "/b.txt");
      calls.onPump = nullptr;
    };
    EXPECT_FALSE(GetParam()(fs, calls, src, dest));
    ASSERT_EQ(calls.Errors().size(), 1u);
    // rfind with position 0 tests for a prefix. The system's reason follows it and differs between
    // a missing file and a folder, so it is not compared.
    EXPECT_EQ(calls.Errors()[0].rfind("Cannot read file: \r\n" + src + "\\b.txt\r\n", 0), 0u);
    EXPECT_EQ(test::ListTree(dest), Labels{});
    // The second pass leaves a folder under this name, which remove_all also deletes.
    std::filesystem::remove_all(src + "/b.txt");
  }
}

TEST_P(EitherPacker, FileThatChangesItsLengthMidwayFails) {
  // One replacement is shorter than the 6 bytes seen by the walk and the other longer, 1 and 18
  // bytes. Either would disagree with the size already taken for the entry.
  for (const Bytes& changed : {ToBytes("2"), ToBytes("second, now longer")}) {
    PlacePreviousFiles();
    RecordingReporter calls;
    test::WriteFile(src + "/a.txt", ToBytes("first"));
    test::WriteFile(src + "/b.txt", ToBytes("second"));
    calls.onPump = [&] {
      test::WriteFile(src + "/b.txt", changed);
      calls.onPump = nullptr;
    };
    EXPECT_FALSE(GetParam()(fs, calls, src, dest));
    EXPECT_EQ(calls.Errors(),
              Labels{"File changed its length while it was being packed: \r\n" + src + "\\b.txt"});
    ExpectPreviousFilesBack();
  }
}

TEST_P(EitherPacker, FullDestinationFailsAndLosesNothing) {
  PlacePreviousFiles();
  // Pseudorandom content gives the codec next to nothing to shorten, so 4000 bytes overrun the
  // 1000-byte capacity in the compressed packer as well.
  test::WriteFile(src + "/a.txt", test::Pseudorandom(4000, 3));
  fs.writeCapacity = 1000;
  EXPECT_FALSE(Pack());
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_EQ(reporter.Errors()[0],
            "Cannot write file: \r\n" + dest + "\\mod.pbo\r\nNo space left on device");
  ExpectPreviousFilesBack();
}

// The trailer is written last, after every size has been patched in: when it does not fit,
// the archive must not stay in place with stray bytes at its end.
TEST_F(PackBase, TrailerThatCannotBeWrittenRollsBack) {
  test::WriteFile(archive, ToBytes("previous archive"));
  test::WriteFile(archive + ".bak", ToBytes("older backup"));
  test::WriteFile(src + "/a.txt", test::Pseudorandom(300, 5));
  PackOptions options;
  options.properties = {{"prefix", "x\\mod"}};
  options.sha1Trailer = true;
  // Room for everything but the 21 bytes of the trailer.
  OperationObserver quiet;
  {
    // The same source is packed with the same options into a scratch folder to learn the full
    // archive size. It uses its own file system so that no capacity limit applies to the
    // measurement.
    test::TempFolder probe;
    test::FaultyFileSystem measuring;
    ASSERT_TRUE(PackFolder(measuring, src, probe.path(), options, quiet));
    fs.writeCapacity = test::ReadFile(probe / "mod.pbo").size() - 21;
  }
  const Status status = PackFolder(fs, src, dest, options, quiet);
  EXPECT_EQ(status.code, StatusCode::kCannotWriteFile);
  EXPECT_EQ(test::ListTree(dest), (Labels{"mod.pbo", "mod.pbo.bak"}));
  EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive"));
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup"));
}

TEST_P(EitherPacker, FailedCloseFailsAndLosesNothing) {
  PlacePreviousFiles();
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  // A close can be the first call to report that written data was lost, so its failure has to undo
  // the pack like a failed write.
  fs.failClose = true;
  EXPECT_FALSE(Pack());
  EXPECT_EQ(reporter.Errors().size(), 1u);
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, BackupThatCannotBeMadeFailsBeforeTheArchiveIsTouched) {
  PlacePreviousFiles();
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  // This refuses the rename that would turn the existing archive into the backup. The older backup
  // must still be there afterwards, so it cannot have been given up before that step succeeded.
  fs.refuseRenameFrom = {"\\mod.pbo"};
  EXPECT_FALSE(Pack());
  EXPECT_EQ(reporter.Errors().size(), 1u);
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, MoreThan9999FilesAreRefusedBeforeAnyChange) {
  PlacePreviousFiles();
  // One file more than the limit, 1000 in each of ten folders. No single folder comes near 9999,
  // so the count has to cover the whole tree, and empty files count too.
  for (int i = 0; i < 10000; ++i) {
    test::WriteFile(src + "/d" + std::to_string(i % 10) + "/f" + std::to_string(i), {});
  }
  EXPECT_FALSE(Pack());
  ASSERT_EQ(reporter.Errors().size(), 1u);
  EXPECT_NE(reporter.Errors()[0].find("9999"), std::string::npos);
  EXPECT_TRUE(fs.changed.empty());
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, NameLongerThan255IsRefusedBeforeAnyChange) {
  PlacePreviousFiles();
  // Each part is short enough for the file system to create, but the entry name is 200 + 1 + 60 =
  // 261 characters long.
  const std::string folder = std::string(200, 'f');
  const std::string file = std::string(60, 'n');
  test::WriteFile(src + "/" + folder + "/" + file, ToBytes("x"));
  EXPECT_FALSE(Pack());
  EXPECT_EQ(reporter.Errors(), Labels{"File name is longer than 255 characters: \r\n" + src + "\\" +
                                      folder + "\\" + file});
  EXPECT_TRUE(fs.changed.empty());
  ExpectPreviousFilesBack();
}

TEST_P(EitherPacker, PathsLongerThan255AreRefusedNotCut) {
  // Two nested parts of 130 characters exceed 255 together while each remains a legal file name.
  const std::string longSource = src + "/" + std::string(130, 's') + "/" + std::string(130, 's');
  test::MakeFolder(longSource);
  const std::string longDest = dest + "/" + std::string(130, 'd') + "/" + std::string(130, 'd');
  test::MakeFolder(longDest);
  EXPECT_FALSE(GetParam()(fs, reporter, longSource, dest));
  EXPECT_FALSE(GetParam()(fs, reporter, src, longDest));
  // The archive's own path: destination and name fit alone but not together.
  const std::string nearDest = dest + "/" + std::string(250 - dest.size(), 'e');
  test::MakeFolder(nearDest);
  EXPECT_FALSE(GetParam()(fs, reporter, src, nearDest));
  ASSERT_EQ(reporter.Errors().size(), 3u);
  EXPECT_NE(reporter.Errors()[0].find(longSource), std::string::npos);
  EXPECT_NE(reporter.Errors()[1].find(longDest), std::string::npos);
  EXPECT_NE(reporter.Errors()[2].find(nearDest + "\\mod.pbo"), std::string::npos);
  EXPECT_TRUE(fs.changed.empty());
}

TEST_P(EitherPacker, WalkListsEveryFileInTheSystemsOrderDepthFirst) {
  test::WriteFile(src + "/b.txt", ToBytes("b"));
  test::WriteFile(src + "/A.txt", ToBytes("A"));
  test::WriteFile(src + "/c/x.txt", ToBytes("x"));
  test::WriteFile(src + "/c/Deep/y.txt", ToBytes("y"));
  test::WriteFile(src + "/D.txt", ToBytes("D"));
  test::WriteFile(src + "/.hidden", ToBytes("h"));
  test::WriteFile(src + "/ro.txt", ToBytes("r"));
  ::chmod((src + "/ro.txt").c_str(), 0444);
  test::MakeFolder(src + "/empty");
  EXPECT_TRUE(Pack());
  EntryTable table;
  const Bytes bytes = test::ReadFile(archive);
  ASSERT_EQ(ReadHeader(bytes.data(), bytes.size(), table).status, HeaderStatus::kOk);
  std::vector<std::string> names;
  for (const PboEntry& entry : table) names.push_back(entry.Name);
  // The order ignores case: D.txt follows b.txt, whereas plain byte order would put it first. A
  // folder's files appear where the folder itself sorts, hidden and read-only files are included,
  // and the empty folder adds no entry.
  EXPECT_EQ(names,
            (Labels{".hidden", "A.txt", "b.txt", "c\\Deep\\y.txt", "c\\x.txt", "D.txt", "ro.txt"}));
}

// Following loop would lead back into the source without end, and following away would add
// far.txt. A link to a file is packed under the link's own name.
TEST_P(EitherPacker, LinksAreNotFollowedIntoFolders) {
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  test::WriteFile(dir / "elsewhere/far.txt", ToBytes("far"));
  test::WriteFile(dir / "elsewhere/file.txt", ToBytes("linked file"));
  std::filesystem::create_directory_symlink(src, src + "/loop");
  std::filesystem::create_directory_symlink(dir / "elsewhere", src + "/away");
  std::filesystem::create_symlink(dir / "elsewhere/file.txt", src + "/file-link");
  EXPECT_TRUE(Pack());
  EntryTable table;
  const Bytes bytes = test::ReadFile(archive);
  ASSERT_EQ(ReadHeader(bytes.data(), bytes.size(), table).status, HeaderStatus::kOk);
  ASSERT_EQ(table.size(), 2u);
  EXPECT_EQ(table[0].Name, "a.txt");
  EXPECT_EQ(table[1].Name, "file-link");
}

// The library's walk on a POSIX tree: a pipe is never opened (the open would wait for a
// writer) and holds no file's content, so it is left out; a link leading nowhere is
// packed as what the enumeration reports of it, an empty file, as on Windows.
TEST_P(EitherPacker, PipesAreLeftOutAndNeverOpened) {
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  ASSERT_EQ(::mkfifo((src + "/pipe").c_str(), 0600), 0);
  std::filesystem::create_symlink(dir / "gone", src + "/dangling");
  EXPECT_TRUE(Pack());
  EntryTable table;
  const Bytes bytes = test::ReadFile(archive);
  ASSERT_EQ(ReadHeader(bytes.data(), bytes.size(), table).status, HeaderStatus::kOk);
  std::vector<std::string> names;
  for (const PboEntry& entry : table) names.push_back(entry.Name);
  EXPECT_EQ(names, (Labels{"a.txt", "dangling"}));
}

TEST_P(EitherPacker, ArchiveWrittenIntoItsOwnSourceLeavesItselfOut) {
  test::WriteFile(src + "/a.txt", ToBytes("a"));
  ASSERT_TRUE(GetParam()(fs, reporter, src, src));  // first: no earlier archive
  ASSERT_TRUE(GetParam()(fs, reporter, src, src));  // again: mod.pbo becomes the backup
  ASSERT_TRUE(GetParam()(fs, reporter, src, src));  // and the backup is replaced
  EXPECT_TRUE(reporter.Errors().empty());
  EntryTable table;
  const Bytes bytes = test::ReadFile(src + "/mod.pbo");
  ASSERT_EQ(ReadHeader(bytes.data(), bytes.size(), table).status, HeaderStatus::kOk);
  // By the third run both mod.pbo and mod.pbo.bak lie in the source, so a single entry shows that
  // both are left out.
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table[0].Name, "a.txt");
  EXPECT_EQ(test::ListTree(src), (Labels{"a.txt", "mod.pbo", "mod.pbo.bak"}));
}

TEST_P(EitherPacker, ReportsAfterEveryFileWithContent) {
  test::WriteFile(src + "/a", Bytes(100, 'a'));
  test::WriteFile(src + "/b", {});
  test::WriteFile(src + "/c", Bytes(300, 'c'));
  EXPECT_TRUE(Pack());
  EXPECT_EQ(reporter.Labels(), (Labels{"read entries", "25 %", "100 %"}));
  // Positions are thousandths of the total content: 100 of 400 bytes gives 250. The empty file b
  // adds no step.
  EXPECT_EQ(reporter.Steps(), (Steps{{250, "25 %"}, {1000, "100 %"}}));
}

class PackStoredTest : public PackBase {};

TEST_F(PackStoredTest, OneSmallFileGivesThe50ByteArchive) {
  test::WriteFile(src + "/a.txt", ToBytes("abc"));
  test::SetMtime(src + "/a.txt", k2005);
  EXPECT_TRUE(test::ReportedPackStored(fs, reporter, src, dest));
  // The name takes 6 bytes and the five fields 20, then come the 21-byte terminator and 3 bytes of
  // content, 50 in all. A stored entry keeps its second field at 0 and gives its length only in
  // the last.
  const Bytes expected = Concat({ToBytes(std::string_view("a.txt\0", 6)), Le32(0), Le32(0), Le32(0),
                                 Le32(k2005), Le32(3), Bytes(21, 0), ToBytes("abc")});
  EXPECT_EQ(test::ReadFile(archive), expected);
  EXPECT_EQ(expected.size(), 50u);
}

class PackCompressedTest : public PackBase {};

TEST_F(PackCompressedTest, OneSmallFileGivesThe55ByteArchive) {
  test::WriteFile(src + "/a.txt", ToBytes("abc"));
  test::SetMtime(src + "/a.txt", k2005);
  EXPECT_TRUE(test::ReportedPackCompressed(fs, reporter, src, dest));
  // Here the second field holds the original length, 3, and the last the block length, 8. The
  // block is a flag byte with three literal bits set, the three letters, and their sum 97 + 98 +
  // 99 = 294 = 0x126 in little-endian order.
  const Bytes expected = Concat({ToBytes(std::string_view("a.txt\0", 6)),
                                 Le32(0x43707273),
                                 Le32(3),
                                 Le32(0),
                                 Le32(k2005),
                                 Le32(8),
                                 Bytes(21, 0),
                                 {0x07, 0x61, 0x62, 0x63, 0x26, 0x01, 0x00, 0x00}});
  const Bytes actual = test::ReadFile(archive);
  EXPECT_EQ(actual, expected);
  EXPECT_EQ(actual.size(), 55u);
  EXPECT_EQ(ReadLe32(actual.data() + 22), 8u);  // patched at DataSizeOffset 22
}

TEST_F(PackCompressedTest, EachEntrysBlockLengthIsPatchedAtItsOffset) {
  test::WriteFile(src + "/a.txt", ToBytes("abc"));
  test::WriteFile(src + "/b.txt", ToBytes("abcabcabc"));
  test::WriteFile(src + "/c.txt", {});
  EXPECT_TRUE(test::ReportedPackCompressed(fs, reporter, src, dest));
  const Bytes actual = test::ReadFile(archive);
  EXPECT_EQ(ReadLe32(actual.data() + 22), 8u);
  EXPECT_EQ(ReadLe32(actual.data() + 48), 10u);  // second record: 26 + 5 + 17
  // c.txt: compressed, size 0, no block; the data area ends with b.txt's block.
  EXPECT_EQ(ReadLe32(actual.data() + 52 + 6), 0x43707273u);
  EXPECT_EQ(ReadLe32(actual.data() + 52 + 10), 0u);
  EXPECT_EQ(ReadLe32(actual.data() + 52 + 22), 0u);
  EXPECT_EQ(actual.size(), 3 * 26u + 21u + 8u + 10u);
  const Bytes tail(actual.end() - 10, actual.end());
  // After three literals, the pair 03 03 copies the remaining six bytes from three back, its low
  // four bits holding the length less 3. The checksum covers the unpacked bytes: 3 * 294 = 882 =
  // 0x372.
  EXPECT_EQ(tail, (Bytes{0x07, 0x61, 0x62, 0x63, 0x03, 0x03, 0x72, 0x03, 0x00, 0x00}));
}

TEST_F(PackCompressedTest, ReportsInsideAFileAtEveryThousandBytes) {
  test::WriteFile(src + "/only.bin", test::NoRepeats(2000));
  EXPECT_TRUE(test::ReportedPackCompressed(fs, reporter, src, dest));
  // The 1000th byte gives 500 and the 2000th gives 1000; the finished file then reports 1000
  // again.
  EXPECT_EQ(reporter.Steps(), (Steps{{500, "50 %"}, {1000, "100 %"}, {1000, "100 %"}}));
}

}  // namespace
}  // namespace pbo
