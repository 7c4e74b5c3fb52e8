// Archives made by the exports and read back by the export: the exact bytes of small
// archives, identical trees from either packer, hidden, system and read-only items, the
// removal of an earlier output folder, and links that are never followed.

#include <string>

#include "dll_fixture.hpp"

namespace mirtal_test {
namespace {

class Trees : public DllTest {
 protected:
  // The TimeStamp the packers store for `time` on this machine now: its Unix time, plus
  // the daylight offset when daylight saving time is in effect at the moment.
  static std::int32_t ExpectedTimeStamp(const FILETIME& time) {
    TIME_ZONE_INFORMATION zone;
    const DWORD mode = GetTimeZoneInformation(&zone);
    const LONG active = mode == TIME_ZONE_ID_DAYLIGHT   ? zone.DaylightBias
                        : mode == TIME_ZONE_ID_STANDARD ? zone.StandardBias
                                                        : 0;
    const std::int64_t shift = -static_cast<std::int64_t>(active) * 60;
    return static_cast<std::int32_t>(UnixSeconds(Ticks(time)) + shift);
  }

  // A tree with every kind of attribute on files and folders.
  void MakeAttributeTree(const std::string& root) {
    PutFile(root + "\\plain.txt", "plain");
    PutFile(root + "\\hidden.txt", "hidden");
    PutFile(root + "\\system.txt", "system");
    PutFile(root + "\\readonly.txt", "read-only");
    PutFile(root + "\\Hidden Folder\\inner.txt", "in a hidden folder");
    PutFile(root + "\\ro\\deeper\\inner.txt", "in a read-only folder");
    PutFile(root + "\\sys\\inner.txt", "in a system folder");
    PutFile(root + "\\empty.txt", "");
    PutFile(root + "\\Config.CPP", std::string(3000, 'c') + "class Cfg {};");
    SetFileAttributesA((root + "\\hidden.txt").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root + "\\system.txt").c_str(), FILE_ATTRIBUTE_SYSTEM);
    SetFileAttributesA((root + "\\readonly.txt").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((root + "\\Hidden Folder").c_str(), FILE_ATTRIBUTE_HIDDEN);
    SetFileAttributesA((root + "\\ro").c_str(), FILE_ATTRIBUTE_READONLY);
    SetFileAttributesA((root + "\\sys").c_str(), FILE_ATTRIBUTE_SYSTEM | FILE_ATTRIBUTE_HIDDEN);
  }
};

TEST_F(Trees, SmallArchivesAreByteExact) {
  PutFile(scratch / "mod\\a.txt", "abc");
  const FILETIME when = UtcFileTime(2005, 7, 7, 12, 34, 56);
  SetWriteTime(scratch / "mod\\a.txt", when);
  const std::int32_t stamp = ExpectedTimeStamp(when);
  const struct {
    const char* name;
    WorkingExport MirtalLibrary::*function;
    std::string archive;
  } kCases[] = {
      {"_PackPbo", &MirtalLibrary::pack,
       RecordBytes({"a.txt", 0, 0, 0, stamp, 3}) + RecordBytes({}) + "abc"},
      {"_CompressPbo", &MirtalLibrary::compress,
       RecordBytes({"a.txt", kCompressed, 3, 0, stamp, 8}) + RecordBytes({}) +
           std::string("\x07"
                       "abc"
                       "\x26\x01",
                       6) +
           std::string(2, '\0')},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(Call(dll.*c.function, scratch / "mod\\", scratch.path()));
    const auto archive = GetFile(scratch / "mod.pbo");
    ASSERT_TRUE(archive.has_value());
    EXPECT_EQ(archive->size(), c.archive.size());
    EXPECT_EQ(*archive, c.archive);
  }
}

TEST_F(Trees, EitherPackerGivesTheSameTreeBackWithItsTimes) {
  MakeAttributeTree(scratch / "mod");
  const FILETIME when = UtcFileTime(2005, 7, 7, 12, 34, 57);
  SetWriteTime(scratch / "mod\\plain.txt", when);
  const auto original = SnapshotFiles(scratch / "mod");
  ASSERT_EQ(original.size(), 9u);
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    MakeFolder(scratch / packer.name);
    ASSERT_TRUE(Call(dll.*packer.function, scratch / "mod", scratch / packer.name));
    const auto archive = GetFile(scratch / packer.name + "\\mod.pbo").value_or("");
    EXPECT_EQ(ReadRecords(archive).size(), 9u);
    ASSERT_TRUE(Call(dll.decompress, scratch / packer.name + "\\mod.pbo", ""));
    EXPECT_EQ(SnapshotFiles(scratch / packer.name + "\\mod"), original);
    // Times come back to the even second below.
    EXPECT_EQ(WriteTime(scratch / packer.name + "\\mod\\plain.txt"), Ticks(when) - kTicksPerSecond);
  }
  EXPECT_TRUE(boxes.boxes().empty());
}

TEST_F(Trees, EarlierOutputFolderIsDeletedWhateverItsAttributes) {
  PutFile(scratch / "mod\\fresh.txt", "fresh");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", ""));
  MakeAttributeTree(scratch / "out\\mod");
  ASSERT_TRUE(Call(dll.decompress, scratch / "mod.pbo", scratch / "out"));
  EXPECT_EQ(SnapshotFiles(scratch / "out"),
            (std::map<std::string, std::string>{{"mod\\fresh.txt", "fresh"}}));
  EXPECT_FALSE(Exists(scratch / "out\\mod\\Hidden Folder"));
  EXPECT_FALSE(Exists(scratch / "out\\mod\\ro"));
  EXPECT_FALSE(Exists(scratch / "out\\mod\\sys"));
}

// A link inside the output folder that leads elsewhere: deleting the old output folder
// never deletes what the link leads to.
TEST_F(Trees, DeletingTheOutputFolderNeverFollowsALink) {
  PutFile(scratch / "elsewhere\\keep.txt", "keep me");
  MakeFolder(scratch / "elsewhere\\empty");
  PutFile(scratch / "out\\mod\\old.txt", "old");
  if (!MakeHostSymlink(scratch / "elsewhere", scratch / "out\\mod\\link") ||
      !MakeHostSymlink(scratch / "elsewhere\\empty", scratch / "out\\mod\\emptylink")) {
    GTEST_SKIP() << "no way to make a link on this system";
  }
  PutFile(scratch / "mod\\fresh.txt", "fresh");
  ASSERT_TRUE(Call(dll.pack, scratch / "mod", ""));
  ASSERT_TRUE(Call(dll.decompress, scratch / "mod.pbo", scratch / "out"));
  EXPECT_EQ(GetFile(scratch / "elsewhere\\keep.txt"), "keep me");
  EXPECT_TRUE(Exists(scratch / "elsewhere\\empty"));
  EXPECT_EQ(GetFile(scratch / "out\\mod\\fresh.txt"), "fresh");
  EXPECT_FALSE(Exists(scratch / "out\\mod\\old.txt"));
  RemoveHostSymlink(scratch / "out\\mod\\link");
  RemoveHostSymlink(scratch / "out\\mod\\emptylink");
}

// A link below the source that leads back up the tree is not walked into: the pack ends
// and holds each file once.
TEST_F(Trees, PackingDoesNotLoopThroughALinkBackUp) {
  PutFile(scratch / "mod\\a.txt", "a");
  PutFile(scratch / "mod\\sub\\b.txt", "b");
  if (!MakeHostSymlink(scratch / "mod", scratch / "mod\\sub\\up")) {
    GTEST_SKIP() << "no way to make a link on this system";
  }
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    ASSERT_TRUE(Call(dll.*packer.function, scratch / "mod", ""));
    std::vector<std::string> names;
    for (const Record& r : ReadRecords(GetFile(scratch / "mod.pbo").value_or(""))) {
      names.push_back(r.name);
    }
    EXPECT_EQ(names, (std::vector<std::string>{"a.txt", "sub\\b.txt"}));
  }
  RemoveHostSymlink(scratch / "mod\\sub\\up");
}

}  // namespace
}  // namespace mirtal_test
