// The writer's promise: until the new archive is complete nothing beside it changes, a
// failure at any stage leaves the archive and its backup exactly as they were (and no
// extra file), files it did not create are never touched, and a second writer of the same
// archive is refused at once.

#include <gtest/gtest.h>

#include <filesystem>

#include "ops/archive_side_files.hpp"
#include "ops/archive_writer.hpp"
#include "ops/operations.hpp"
#include "ops/paths.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;
using Names = std::vector<std::string>;

class WriterTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  test::FaultyFileSystem fs;
  OperationObserver quiet;
  std::string src = dir / "mod";
  std::string dest = dir / "out";
  std::string archive = dir / "out/mod.pbo";

  void SetUp() override {
    test::WriteFile(src + "/a.txt", test::Pseudorandom(3000, 1));
    test::WriteFile(src + "/b.txt", test::Pseudorandom(3000, 2));
    test::MakeFolder(dest);
  }
  void PlacePreviousFiles() {
    test::WriteFile(archive, ToBytes("previous archive"));
    test::WriteFile(archive + ".bak", ToBytes("older backup"));
  }
  void ExpectPreviousFilesBack(const std::string& what) {
    EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo", "mod.pbo.bak"})) << what;
    EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive")) << what;
    EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup")) << what;
  }
  Status Pack(const PackOptions& options = {}) { return PackFolder(fs, src, dest, options, quiet); }
};

// Every stage of a pack fails in turn; none may leave a trace.
TEST_F(WriterTest, FailureAtEveryStageLeavesArchiveAndBackupAsTheyWere) {
  struct Row {
    const char* stage;
    std::function<void(test::FaultyFileSystem&, PackOptions&)> inject;
    StatusCode code;
  };
  const Row rows[] = {
      {"lock held elsewhere", [](auto& f, auto&) { f.lockHeldElsewhere = true; },
       StatusCode::kArchiveBusy},
      {"create", [](auto& f, auto&) { f.refuseCreate = {".tmp"}; },
       StatusCode::kCannotCreateArchive},
      {"mid-write (disk full)", [](auto& f, auto&) { f.writeCapacity = 2000; },
       StatusCode::kCannotWriteFile},
      {"source read",
       [](auto& f, auto&) {
         f.beforeRead = [](const std::string& path) -> std::optional<std::string> {
           if (path.ends_with("b.txt")) return "gone";
           return std::nullopt;
         };
       },
       StatusCode::kCannotReadFile},
      {"close", [](auto& f, auto&) { f.failClose = true; }, StatusCode::kCannotWriteFile},
      {"check before commit",
       [](auto&, auto& o) {
         o.checkBeforeCommit = [](const std::string& temporary) {
           return Status::Failed(StatusCode::kWrittenArchiveBad, temporary, "checked");
         };
       },
       StatusCode::kWrittenArchiveBad},
      {"rename older backup aside", [](auto& f, auto&) { f.failRenameNumber = 1; },
       StatusCode::kCannotMoveBackup},
      {"rename archive to backup", [](auto& f, auto&) { f.failRenameNumber = 2; },
       StatusCode::kCannotCreateArchive},
      {"rename new archive into place", [](auto& f, auto&) { f.failRenameNumber = 3; },
       StatusCode::kCannotCreateArchive},
  };
  for (const Row& row : rows) {
    PlacePreviousFiles();
    test::FaultyFileSystem faulty;
    PackOptions options;
    row.inject(faulty, options);
    const Status status = PackFolder(faulty, src, dest, options, quiet);
    EXPECT_EQ(status.code, row.code) << row.stage;
    ExpectPreviousFilesBack(row.stage);
  }
}

// The trailer is the last write: a disk that fills up exactly there must leave the
// previous archive in place, not replaced by one with stray bytes at its end.
TEST_F(WriterTest, TrailerOnAFullDiskLeavesThePreviousArchiveInPlace) {
  PlacePreviousFiles();
  PackOptions options;
  options.sha1Trailer = true;
  {
    test::TempFolder probe;
    test::FaultyFileSystem measuring;
    ASSERT_TRUE(PackFolder(measuring, src, probe.path(), options, quiet));
    fs.writeCapacity = test::ReadFile(probe / "mod.pbo").size() - 1;
  }
  // While the archive is written, the folder holds the previous files as they were.
  std::vector<Names> seen;
  options.checkBeforeCommit = [&](const std::string&) {
    seen.push_back(test::ListTree(dest));
    return Status::Ok();
  };
  EXPECT_EQ(Pack(options).code, StatusCode::kCannotWriteFile);
  EXPECT_TRUE(seen.empty());
  ExpectPreviousFilesBack("trailer");
}

TEST_F(WriterTest, PreviousFilesStayInPlaceUntilTheNewArchiveIsComplete) {
  PlacePreviousFiles();
  PackOptions options;
  std::string temporary;
  options.checkBeforeCommit = [&](const std::string& path) {
    temporary = path;
    // Complete and closed under its temporary name; the previous files untouched.
    EXPECT_TRUE(IsArchiveOrSideFile(archive, path)) << path;
    EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive"));
    EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup"));
    EXPECT_TRUE(test::Exists(archive + ".lock"));
    return Status::Ok();
  };
  ASSERT_TRUE(Pack(options));
  ASSERT_FALSE(temporary.empty());
  EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo", "mod.pbo.bak"}));
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("previous archive"));
}

// Files under names the writer might choose (the next temporary name, a fragment a
// killed run left) are passed over, never written, moved or removed, and a fragment
// never becomes the backup.
TEST_F(WriterTest, FilesUnderItsNamesAreNeverTouched) {
  PlacePreviousFiles();
  const std::uint32_t first = 0x1234abcd;
  const std::string taken = TemporaryPathOf(archive, first, kMaxPathLength);
  const std::string takenAside = TemporaryPathOf(archive, first + 1, kMaxPathLength);
  test::WriteFile(taken, ToBytes("somebody else's file"));
  test::WriteFile(takenAside, ToBytes("a fragment of a killed run"));
  std::uint32_t next = first;
  ArchiveWriter writer(fs, archive, kMaxPathLength, [&] { return next++; });
  ASSERT_TRUE(writer.Open());
  EXPECT_NE(writer.temporaryPath(), taken);
  const Bytes content = ToBytes("new archive");
  ASSERT_TRUE(writer.Append(content.data(), content.size()));
  ASSERT_TRUE(writer.Commit());
  EXPECT_EQ(test::ReadFile(archive), content);
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("previous archive"));
  EXPECT_EQ(test::ReadFile(taken), ToBytes("somebody else's file"));
  EXPECT_EQ(test::ReadFile(takenAside), ToBytes("a fragment of a killed run"));
  EXPECT_EQ(test::ListTree(dest).size(), 4u);
}

TEST_F(WriterTest, ASecondWriterIsRefusedAtOnceAndChangesNothing) {
  PlacePreviousFiles();
  ArchiveWriter first(fs, archive);
  ASSERT_TRUE(first.Open());
  test::FaultyFileSystem other;  // its own descriptors, as another program would have
  ArchiveWriter second(other, archive);
  const Status refused = second.Open();
  EXPECT_EQ(refused.code, StatusCode::kArchiveBusy);
  EXPECT_EQ(refused.path, archive);
  EXPECT_EQ(Pack().code, StatusCode::kArchiveBusy);
  const Bytes content = ToBytes("first writer's archive");
  ASSERT_TRUE(first.Append(content.data(), content.size()));
  ASSERT_TRUE(first.Commit());
  EXPECT_EQ(test::ReadFile(archive), content);
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("previous archive"));
  EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo", "mod.pbo.bak"}));
  // Once the first is done, the next writer goes through.
  EXPECT_TRUE(Pack());
}

// A lock file left by a killed writer is nobody's: the next writer takes it over.
TEST_F(WriterTest, LeftoverLockFileIsTakenOver) {
  PlacePreviousFiles();
  test::WriteFile(archive + ".lock", {});
  ASSERT_TRUE(Pack());
  EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo", "mod.pbo.bak"}));
  EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("previous archive"));
}

// Packing a folder into itself leaves out what writers keep beside the archive, the
// leftovers of killed runs included; a file that merely looks alike is content.
TEST_F(WriterTest, WalkLeavesOutTheWritersOwnFiles) {
  const std::string own = src + "\\mod.pbo";
  const std::string shortLock = LockPathOf(own, own.size() + 2);
  const std::string shortTemporary = TemporaryPathOf(own, 0xabc, own.size());
  EXPECT_EQ(std::string(LastComponent(shortTemporary)), "~T00abc");
  EXPECT_TRUE(std::string(LastComponent(shortLock)).starts_with("~L"));
  const std::string leftovers[] = {own + ".lock", TemporaryPathOf(own, 7, kNoPathLimit),
                                   own + ".bak", shortLock, shortTemporary};
  for (const std::string& path : leftovers) {
    EXPECT_TRUE(IsArchiveOrSideFile(own, path)) << path;
    test::WriteFile(std::filesystem::path(path).string().replace(src.size(), 1, "/"),
                    ToBytes("left over"));
  }
  const std::string content[] = {src + "\\mod.pbo.txt", src + "\\mod.pbo.1234.tmp",
                                 src + "\\~Lnothex", src + "\\sub\\mod.pbo.lock"};
  for (const std::string& path : content) EXPECT_FALSE(IsArchiveOrSideFile(own, path)) << path;
  ASSERT_TRUE(PackFolder(fs, src, src, {}, quiet));
  std::unique_ptr<FileView> view;
  ASSERT_TRUE(fs.ViewFile(own, view));
  EntryTable table;
  ASSERT_EQ(ReadHeader(view->data(), view->size(), table).status, HeaderStatus::kOk);
  Names names;
  for (const PboEntry& entry : table) names.push_back(entry.Name);
  EXPECT_EQ(names, (Names{"a.txt", "b.txt"}));
}

// An archive path at the limit leaves no room for suffixes: the lock and the temporary
// file take short names that fit, and the pack goes through.
TEST_F(WriterTest, SideFilesOfAnArchiveAtThePathLimitFitInIt) {
  const std::string folder = dest + "/" + std::string(kMaxPathLength - dest.size() - 9, 'd');
  test::MakeFolder(folder);
  const std::string atLimit = folder + "\\mod.pbo";
  ASSERT_EQ(atLimit.size(), kMaxPathLength);
  EXPECT_LE(LockPathOf(atLimit, kMaxPathLength).size(), kMaxPathLength);
  EXPECT_LE(TemporaryPathOf(atLimit, 5, kMaxPathLength).size(), kMaxPathLength);
  EXPECT_EQ(LockPathOf(atLimit, kMaxPathLength), LockPathOf(atLimit, kMaxPathLength));
  test::WriteFile(folder + "/mod.pbo", ToBytes("previous archive"));
  PackOptions options;
  options.archivePath = atLimit;
  ASSERT_TRUE(PackFolder(fs, src, {}, options, quiet));
  EXPECT_EQ(test::ListTree(folder), (Names{"mod.pbo", "mod.pbo.bak"}));
  // Every name the writer made up fits; the backup's is the archive's with ".bak", as ever.
  for (const std::string& path : fs.changed) {
    if (path != atLimit + ".bak") EXPECT_LE(path.size(), kMaxPathLength) << path;
  }
}

}  // namespace
}  // namespace pbo
