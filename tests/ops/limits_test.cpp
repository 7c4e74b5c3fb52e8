// Every limit of the operations, at the limit and one past it: a refusal one short of the
// limit, or an acceptance one past it, fails a row here.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "ops/archive_writer.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::ArchiveBuilder;
using test::ToBytes;

// A path below `base` of exactly `length` characters, its folders created; the last
// component is a file name when `file`.
std::string PathOfLength(const std::string& base, std::size_t length) {
  std::string path = base;
  while (path.size() + 1 + 200 < length) {
    path += "/" + std::string(199, 'f');
    test::MakeFolder(path);
  }
  EXPECT_GT(length, path.size() + 1) << "the base is too long for this row";
  return path + "/" + std::string(length - path.size() - 1, 'p');
}

// Every problem an operation reports while it goes on.
class ProblemList final : public OperationObserver {
 public:
  void OnProblem(const Status& problem) override { seen.push_back(problem); }
  std::vector<Status> seen;
};

class Limits : public ::testing::Test {
 protected:
  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  PosixFileSystem fs;
  OperationObserver quiet;
};

TEST_F(Limits, PackFileCountNameAndPathLengths) {
  struct Row {
    const char* what;
    std::size_t atLimit;
    StatusCode past;
  };
  // Each row is run at its limit (must pack) and one past it (must be refused).
  const Row rows[] = {
      {"files", kMaxEntries, StatusCode::kTooManyFiles},
      {"name", kMaxNameLength, StatusCode::kNameTooLong},
      {"source", kMaxPathLength, StatusCode::kPathTooLong},
      {"destination", kMaxPathLength, StatusCode::kPathTooLong},
      {"archive", kMaxPathLength, StatusCode::kPathTooLong},
  };
  for (const Row& row : rows) {
    for (const std::size_t value : {row.atLimit, row.atLimit + 1}) {
      const std::string what = std::string(row.what) + " " + std::to_string(value);
      const std::string base = dir / (std::string(row.what) + std::to_string(value));
      test::MakeFolder(base);
      std::string source = base + "/mod";
      std::string destination = base + "/out";
      if (row.what == std::string("files")) {
        for (std::size_t i = 0; i < value; ++i) {
          test::WriteFile(source + "/d" + std::to_string(i % 10) + "/f" + std::to_string(i), {});
        }
      } else if (row.what == std::string("name")) {
        // The name inside the archive: a folder, '\' and a file name.
        test::WriteFile(source + "/d/" + std::string(value - 2, 'n'), ToBytes("x"));
      } else if (row.what == std::string("source")) {
        source = PathOfLength(base, value);
        test::WriteFile(source + "/a.txt", ToBytes("a"));
        // The archive goes elsewhere, so only the source's length is at stake.
      } else if (row.what == std::string("destination")) {
        destination = PathOfLength(base, value);
        test::WriteFile(source + "/a.txt", ToBytes("a"));
      } else {
        // The destination plus "\mod.pbo" reaches the length.
        destination = PathOfLength(base, value - 8);
        test::WriteFile(source + "/a.txt", ToBytes("a"));
      }
      if (row.what != std::string("destination") || value == row.atLimit) {
        test::MakeFolder(destination);
      }
      const Status status = PackCompressed(fs, source, destination, quiet);
      if (row.what == std::string("destination")) {
        // A destination at the limit is taken; the archive's path inside it is not.
        EXPECT_EQ(status.code, StatusCode::kPathTooLong) << what;
        EXPECT_EQ(status.path, value == row.atLimit ? destination + "\\mod.pbo" : destination)
            << what;
      } else if (value == row.atLimit) {
        EXPECT_TRUE(status) << what << ": status " << static_cast<int>(status.code) << " "
                            << status.path;
      } else {
        EXPECT_EQ(status.code, row.past) << what;
      }
    }
  }
}

TEST_F(Limits, UnpackOutputAndEntryPathLengths) {
  for (const bool entryPath : {false, true}) {
    for (const std::size_t length : {kMaxPathLength, kMaxPathLength + 1}) {
      const std::string base = dir / ((entryPath ? "e" : "o") + std::to_string(length));
      test::MakeFolder(base);
      const std::string archive = base + "/x.pbo";
      std::string destination = base + "/out";
      std::string entry = "a.txt";
      if (entryPath) {
        // The folder "out/x", '\' and the entry's name reach the length.
        entry = std::string(length - (destination.size() + 3), 'n');
      } else {
        // The destination, '\' and "x" (the archive's name) reach the length.
        destination = PathOfLength(base, length - 2);
      }
      test::MakeFolder(destination);
      test::WriteFile(archive, ArchiveBuilder().Stored(entry, ToBytes("e")).Build());
      ProblemList problems;
      const Status status = UnpackArchive(fs, archive, destination, problems);
      const std::string output = destination + "\\x";
      if (entryPath && length == kMaxPathLength) {
        EXPECT_TRUE(status) << length << ": " << static_cast<int>(status.code);
      } else if (!entryPath && length > kMaxPathLength) {
        EXPECT_EQ(status.code, StatusCode::kPathTooLong) << length;
        EXPECT_EQ(status.path, output) << length;
      } else {
        // An output folder at the limit is taken; the entry's path inside it is not, and
        // that entry alone fails.
        EXPECT_EQ(status.code, StatusCode::kEntriesNotWritten) << entryPath << " " << length;
        ASSERT_EQ(problems.seen.size(), 1u) << entryPath << " " << length;
        EXPECT_EQ(problems.seen[0].code, StatusCode::kPathTooLong);
        EXPECT_EQ(problems.seen[0].path, output + "\\" + (entryPath ? entry : "a.txt"));
      }
    }
  }
}

// A file system whose archives go nowhere: the writer's 2 GiB limit can be reached
// without 2 GiB of disk.
class DiscardingFileSystem final : public FileSystem {
 public:
  bool FileExists(const std::string&) override { return false; }
  bool FolderExists(const std::string&) override { return false; }
  bool IsLink(const std::string&) override { return false; }
  IoResult ReadWholeFile(const std::string&, std::vector<std::uint8_t>&) override { return No(); }
  IoResult WriteWholeFile(const std::string&, const std::uint8_t*, std::size_t) override {
    return No();
  }
  IoResult CreateNewOutputFile(const std::string&, std::unique_ptr<OutputFile>& file) override {
    file = std::make_unique<Discarding>();
    return IoResult::Ok();
  }
  IoResult LockFile(const std::string&, std::unique_ptr<FileLock>& lock, bool&) override {
    lock = std::make_unique<FileLock>();
    return IoResult::Ok();
  }
  IoResult MakeFolders(const std::string&) override { return No(); }
  IoResult ListFolder(const std::string&, std::vector<FolderItem>&) override { return No(); }
  IoResult RemoveFile(const std::string&) override { return IoResult::Ok(); }
  IoResult RemoveEmptyFolder(const std::string&) override { return No(); }
  IoResult RemoveLink(const std::string&) override { return No(); }
  // The finished archive takes its name.
  IoResult RenameFile(const std::string&, const std::string&) override { return IoResult::Ok(); }
  IoResult SetLastWriteTime(const std::string&, FileTime) override { return No(); }
  std::int32_t TimeZoneBiasMinutes() override { return 0; }
  bool UtcToLocal(FileTime, LocalTime&) override { return false; }
  bool LocalToUtc(const LocalTime&, FileTime&) override { return false; }

 private:
  class Discarding final : public OutputFile {
   public:
    IoResult Append(const std::uint8_t*, std::size_t) override { return IoResult::Ok(); }
    IoResult WriteAt(std::uint64_t, const std::uint8_t*, std::size_t) override {
      return IoResult::Ok();
    }
    IoResult ReadAt(std::uint64_t, std::uint8_t*, std::size_t) override { return No(); }
    IoResult Close() override { return IoResult::Ok(); }
  };
  static IoResult No() { return IoResult::Failed("not here"); }
};

TEST(ArchiveWriterLimit, HoldsExactly2GiBLessOneByte) {
  const std::vector<std::uint8_t> chunk(std::size_t{1} << 24, 0);
  for (const std::uint64_t extra : {0u, 1u}) {
    DiscardingFileSystem fs;
    ArchiveWriter writer(fs, "x.pbo");
    ASSERT_TRUE(writer.Open());
    std::uint64_t written = 0;
    while (kMaxArchiveBytes - written >= chunk.size()) {
      ASSERT_TRUE(writer.Append(chunk.data(), chunk.size()));
      written += chunk.size();
    }
    const Status last = writer.Append(chunk.data(), kMaxArchiveBytes - written + extra);
    if (extra == 0) {
      EXPECT_TRUE(last);
      EXPECT_EQ(writer.length(), kMaxArchiveBytes);
      EXPECT_TRUE(writer.Commit());
    } else {
      EXPECT_EQ(last.code, StatusCode::kArchiveTooLarge);
    }
  }
}

}  // namespace
}  // namespace pbo
