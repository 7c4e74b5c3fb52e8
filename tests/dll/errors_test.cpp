// The library's error boxes as the caller's user sees them, and what a failed call leaves
// on disk: nothing changed by a refusal, the previous archive back after a failed pack.

#include <iterator>
#include <string>
#include <vector>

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
// made for them; each is shown in a box, and later entries are still right.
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
  EXPECT_FALSE(Call(dll.decompress, scratch / "box\\arc.pbo", scratch / "box\\dest"));
  ASSERT_EQ(boxes.boxes().size(), std::size(kUnsafe));
  for (std::size_t i = 0; i < std::size(kUnsafe); ++i) {
    EXPECT_EQ(boxes.boxes()[i].text, std::string("File name leads outside the folder or to a "
                                                 "device: ") +
                                         kUnsafe[i] + "\r\nin the archive: \r\n" +
                                         (scratch / "box\\arc.pbo"));
  }
  EXPECT_EQ(SnapshotFiles(scratch.path()),
            (std::map<std::string, std::string>{{"box\\arc.pbo", header + data},
                                                {"box\\dest\\arc\\good.txt", "good"}}));
}

// Every way an entry can fail to be written whole, between good entries (a block cut
// short by the end of the archive can only come last): one box naming the entry, the other
// entries written whole, and the result false, so that a caller does not repack an
// archive that lost entries.
TEST_F(Errors, EntriesNotWrittenWholeAreEachShownAndTheOthersWritten) {
  const std::string longName(255, 'n');  // with the output folder, past 255 characters
  const struct {
    const char* what;
    Record record;
    std::string data;
    bool last;
    std::string named;  // what the box must hold
  } kCases[] = {
      {"stored cut short",
       {"bad.txt", 0, 0, 0, 0, 100},
       "only this",
       true,
       "File is cut short by the end of the archive: bad.txt"},
      {"compressed damaged",
       {"bad.txt", kCompressed, 10, 0, 0, 3},
       std::string(3, '\0'),
       false,
       "Compressed file is damaged: bad.txt"},
      {"compressed needing more than its block",
       {"bad.txt", kCompressed, 3, 0, 0, 7},
       std::string("\x07"
                   "abc\x26\x01\x00",
                   7),
       false,
       "Compressed file is damaged: bad.txt"},
      {"unsafe name",
       {"..\\bad.txt", 0, 0, 0, 0, 4},
       "evil",
       false,
       "File name leads outside the folder or to a device: ..\\bad.txt"},
      {"device name",
       {"sub\\NUL.txt", 0, 0, 0, 0, 4},
       "evil",
       false,
       "File name leads outside the folder or to a device: sub\\NUL.txt"},
      {"name Windows refuses", {"what?.txt", 0, 0, 0, 0, 4}, "data", false, "\\what?.txt"},
      {"name Windows refuses", {"a|b<c>.txt", 0, 0, 0, 0, 4}, "data", false, "\\a|b<c>.txt"},
      {"name past 255 characters",
       {longName, 0, 0, 0, 0, 4},
       "data",
       false,
       "Path is longer than 255 characters: \r\n" + (scratch / "out\\arc\\" + longName)},
  };
  const std::string first = RecordBytes({"first.txt", 0, 0, 0, 0, 5});
  // "two" compressed: one flag byte, three literals, and the sum 346.
  const std::string second = RecordBytes({"second.txt", kCompressed, 3, 0, 0, 8});
  const std::string secondData = std::string("\x07two") + Le32(346);
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::string archive = c.last ? first + second + RecordBytes(c.record) + RecordBytes({}) +
                                             "first" + secondData + c.data
                                       : first + RecordBytes(c.record) + second + RecordBytes({}) +
                                             "first" + c.data + secondData;
    PutFile(scratch / "arc.pbo", archive);
    EXPECT_FALSE(Call(dll.decompress, scratch / "arc.pbo", scratch / "out"));
    EXPECT_EQ(boxes.boxes().size(), 1u);
    for (const CapturedBox& box : boxes.boxes()) {
      EXPECT_EQ(box.caption, kCaption);
      EXPECT_EQ(box.owner, host.window());
      EXPECT_NE(box.text.find(c.named), std::string::npos) << box.text;
    }
    boxes.Clear();
    EXPECT_EQ(GetFile(scratch / "out\\arc\\first.txt"), "first");
    EXPECT_EQ(GetFile(scratch / "out\\arc\\second.txt"), "two");
  }
}

// An archive of a later format starts with a header-properties record, which the library
// does not keep (a repack would lose it): it is refused after the header is read, with a
// box, and nothing on disk changes.
TEST_F(Errors, ArchiveWithHeaderPropertiesIsRefused) {
  const std::string properties =
      std::string(1, '\0') + "sreV" + std::string(16, '\0') + std::string("prefix\0x\0\0", 10);
  const std::string archive =
      properties + RecordBytes({"a.txt", 0, 0, 0, 0, 3}) + RecordBytes({}) + "abc";
  PutFile(scratch / "arc.pbo", archive);
  PutFile(scratch / "out\\arc\\old.txt", "old");
  const auto before = SnapshotFiles(scratch.path());
  EXPECT_FALSE(Call(dll.decompress, scratch / "arc.pbo", scratch / "out"));
  ExpectOneBox("The archive's header has properties this library cannot keep: \r\n" +
               (scratch / "arc.pbo"));
  EXPECT_EQ(host.labelTexts(), (std::vector<std::string>{"load file", "read entries"}));
  EXPECT_EQ(SnapshotFiles(scratch.path()), before);
}

}  // namespace
}  // namespace mirtal_test
