// The library's error boxes as the caller's user sees them, and what a failed call leaves
// on disk: nothing changed by a refusal, the previous archive back after a failed pack.

#include <string>

#include "dll_fixture.hpp"

namespace mirtal_test {
namespace {

using Errors = DllTest;

TEST_F(Errors, MissingArchiveIsRefusedBeforeAnyReport) {
  const std::string missing = scratch / "missing.pbo";
  const struct {
    const char* source;
    std::string shown;
  } kCases[] = {{missing.c_str(), missing}, {"", ""}, {nullptr, ""}};
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.shown);
    EXPECT_FALSE(Call(dll.decompress, c.source, scratch.path().c_str()));
    ExpectOneBox("File does not exists: \r\n" + c.shown + "\r\nProcess abortred.");
  }
  // A folder is not an archive.
  MakeFolder(scratch / "folder.pbo");
  EXPECT_FALSE(Call(dll.decompress, scratch / "folder.pbo", scratch.path()));
  ExpectOneBox("File does not exists: \r\n" + (scratch / "folder.pbo") + "\r\nProcess abortred.");
  EXPECT_TRUE(host.barMessages().empty());
  EXPECT_TRUE(host.labelTexts().empty());
  EXPECT_FALSE(Exists(scratch / "missing"));
}

TEST_F(Errors, PackersRefuseMissingFoldersAndChangeNothing) {
  PutFile(scratch / "mod\\a.txt", "abc");
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    EXPECT_FALSE(Call(dll.*packer.function, scratch / "nothing", ""));
    ExpectOneBox("Directory does not exists: \r\n" + (scratch / "nothing") +
                 "\r\nProcess abortred.");
    EXPECT_FALSE(Call(dll.*packer.function, nullptr, nullptr));
    ExpectOneBox("Directory does not exists: \r\n\r\nProcess abortred.");
    EXPECT_FALSE(Call(dll.*packer.function, scratch / "mod", scratch / "no_dest"));
    ExpectOneBox("Directory does not exists: \r\n" + (scratch / "no_dest") +
                 "\r\nProcess abortred.");
  }
  EXPECT_TRUE(host.barMessages().empty());
  EXPECT_FALSE(Exists(scratch / "mod.pbo"));
  EXPECT_FALSE(Exists(scratch / "no_dest"));
  EXPECT_FALSE(Exists(scratch / "nothing.pbo"));
}

// A path longer than 255 characters would be cut, and a cut path can name another,
// existing place: it is refused with a box naming it, and nothing on disk changes.
TEST_F(Errors, PathsLongerThan255CharactersAreRefused) {
  PutFile(scratch / "mod\\a.txt", "abc");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", ""));
  const std::string longFolder = scratch / std::string(300 - scratch.path().size() - 1, 'd');
  ASSERT_EQ(longFolder.size(), 300u);
  const auto before = SnapshotFiles(scratch.path());
  const struct {
    const char* name;
    WorkingExport MirtalLibrary::*function;
    std::string source;
    std::string destination;
    std::string named;
  } kCases[] = {
      {"_DecompressPbo", &MirtalLibrary::decompress, scratch / "mod.pbo", longFolder, longFolder},
      {"_PackPbo", &MirtalLibrary::pack, longFolder, "", longFolder},
      {"_CompressPbo", &MirtalLibrary::compress, scratch / "mod", longFolder, longFolder},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    host.ClearRecords();
    EXPECT_FALSE(Call(dll.*c.function, c.source, c.destination));
    ExpectOneBox("Path is longer than 255 characters: \r\n" + c.named);
    EXPECT_EQ(SnapshotFiles(scratch.path()), before);
  }
}

TEST_F(Errors, ArchiveThatCannotBeCreatedIsReported) {
  PutFile(scratch / "mod\\a.txt", "abc");
  // A folder of the archive's name: the archive file cannot be created there.
  MakeFolder(scratch / "out\\mod.pbo");
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    EXPECT_FALSE(Call(dll.*packer.function, scratch / "mod", scratch / "out"));
    ExpectOneBox("Cann't create file: \r\n" + (scratch / "out\\mod.pbo") +
                 "\r\nFile can be opened by other process.");
  }
  EXPECT_EQ(SnapshotFiles(scratch / "out"), (std::map<std::string, std::string>{}));
}

TEST_F(Errors, PreviousArchiveHeldOpenStaysIntact) {
  PutFile(scratch / "mod\\a.txt", "abc");
  PutFile(scratch / "mod.pbo", "previous archive");
  {
    const HeldFile held(scratch / "mod.pbo", GENERIC_READ, 0);
    ASSERT_TRUE(held.valid());
    for (const PackerCase& packer : kPackers) {
      SCOPED_TRACE(packer.name);
      EXPECT_FALSE(Call(dll.*packer.function, scratch / "mod", ""));
      ExpectOneBox("Cann't create file: \r\n" + (scratch / "mod.pbo") +
                   "\r\nFile can be opened by other process.");
      EXPECT_FALSE(Exists(scratch / "mod.pbo.bak"));
    }
  }
  EXPECT_EQ(GetFile(scratch / "mod.pbo"), "previous archive");
}

// A source file that cannot be read part-way: the box names it, the result is false, the
// partial archive is gone and the previous archive and the older backup are back.
TEST_F(Errors, FailedPackPutsThePreviousArchivesBack) {
  PutFile(scratch / "mod\\a.txt", std::string(4000, 'a'));
  PutFile(scratch / "mod\\b.txt", "locked");
  PutFile(scratch / "mod\\c.txt", "after");
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    PutFile(scratch / "out\\mod.pbo", "previous archive");
    PutFile(scratch / "out\\mod.pbo.bak", "older backup");
    {
      const HeldFile held(scratch / "mod\\b.txt", GENERIC_READ | GENERIC_WRITE, 0);
      ASSERT_TRUE(held.valid());
      EXPECT_FALSE(Call(dll.*packer.function, scratch / "mod", scratch / "out"));
    }
    ASSERT_EQ(boxes.boxes().size(), 1u);
    EXPECT_EQ(boxes.boxes()[0].caption, kCaption);
    EXPECT_EQ(boxes.boxes()[0].text.rfind("Cannot read file: \r\n" + (scratch / "mod\\b.txt"), 0),
              0u)
        << boxes.boxes()[0].text;
    boxes.Clear();
    EXPECT_EQ(SnapshotFiles(scratch / "out"),
              (std::map<std::string, std::string>{{"mod.pbo", "previous archive"},
                                                  {"mod.pbo.bak", "older backup"}}));
  }
}

TEST_F(Errors, SuccessfulPackKeepsOnlyTheLastArchiveAsBackup) {
  PutFile(scratch / "mod\\a.txt", "abc");
  PutFile(scratch / "out\\mod.pbo", "previous archive");
  PutFile(scratch / "out\\mod.pbo.bak", "older backup");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", scratch / "out\\"));
  const auto files = SnapshotFiles(scratch / "out");
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("mod.pbo.bak"), "previous archive");
  EXPECT_EQ(files.at("mod.pbo").size(), 50u);
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Errors, ChecksumMismatchIsShownAndTheEntryStillWritten) {
  // The block of "abc" with its sum 294 stored as 295.
  const std::string archive = RecordBytes({"bad.txt", kCompressed, 3, 0, 0, 8}) + RecordBytes({}) +
                              std::string(
                                  "\x07"
                                  "abc") +
                              Le32(295);
  PutFile(scratch / "damaged.pbo", archive);
  EXPECT_TRUE(Call(dll.decompress, scratch / "damaged.pbo", ""));
  ExpectOneBox(
      "CRC is not matched. File is corrupted: bad.txt\r\nOriginal crc:\t295\r\n"
      "Current crc:\t294");
  EXPECT_EQ(GetFile(scratch / "damaged\\bad.txt"), "abc");
}

// Entry names that would lead out of the output folder are not written, and nothing is
// made for them; their data is passed over so that later entries are still right.
TEST_F(Errors, UnsafeEntryNamesNeverLeaveTheOutputFolder) {
  const char* kUnsafe[] = {
      "..\\escape.txt", "sub\\..\\..\\up.txt", "\\rooted.txt", "C:\\drive.txt",
      "C:drive.txt",    "ads.txt:stream",      "a\\\\b.txt",   "\\\\server\\share\\x.txt"};
  std::string header;
  std::string data;
  for (const char* name : kUnsafe) {
    header += RecordBytes({name, 0, 0, 0, 0, 4});
    data += "evil";
  }
  header += RecordBytes({"good.txt", 0, 0, 0, 0, 4}) + RecordBytes({});
  data += "good";
  PutFile(scratch / "box\\arc.pbo", header + data);
  ASSERT_TRUE(Call(dll.decompress, scratch / "box\\arc.pbo", scratch / "box\\dest"));
  EXPECT_EQ(SnapshotFiles(scratch.path()),
            (std::map<std::string, std::string>{{"box\\arc.pbo", header + data},
                                                {"box\\dest\\arc\\good.txt", "good"}}));
}

}  // namespace
}  // namespace mirtal_test
