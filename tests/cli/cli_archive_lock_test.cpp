// One lock for a writer's whole run, between real processes: the archive's lock is taken
// before the archive is first read and held until the new archive is in place, so a second
// writer meanwhile stops at once and the first writer's result stands with the original as
// its backup. And the temporary folders a killed patch leaves are removed by the next one,
// but never a live run's or a folder that is not the tool's.

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "addon_tree.hpp"
#include "apply_test_support.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

constexpr const char* kBusyLine = "another program is writing this archive";

// The archive's lock held by this process, as another writer would hold it.
std::unique_ptr<FileLock> HoldLock(FileSystem& files, const fs::path& archive) {
  std::unique_ptr<FileLock> lock;
  bool heldElsewhere = false;
  EXPECT_TRUE(files.LockFile(archive.string() + ".lock", lock, heldElsewhere));
  return lock;
}

std::vector<std::string> NamesIn(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(folder)) {
    names.push_back(item.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ToolArchiveLockTest : public ToolTest {
 protected:
  fs::path archive() const { return dir() / "game" / "mod.pbo"; }
  Bytes Entry(const std::string& name) {
    const fs::path out = dir() / ("check-" + std::to_string(++checks_));
    EXPECT_EQ(Run({"unpack", "-q", archive().string(), out.string()}).exitCode, 0);
    const fs::path file = out / "mod" / name;
    return fs::exists(file) ? ReadBytes(file) : Bytes();
  }
  int checks_ = 0;
};

// Held by another program, the lock stops each writer before it reads the archive: the
// archive here cannot be read at all, and each says the archive is busy, not that.
TEST_F(ToolArchiveLockTest, HeldLockStopsEveryWriterBeforeItReadsTheArchive) {
  const Bytes damaged = BytesOf("not an archive at all");
  WriteBytes(archive(), damaged);
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  const std::vector<std::vector<std::string>> commands = {
      {"patch", "-q", archive().string(), "patch"},
      {"pack", "-q", "patch", archive().string()},
  };
  PosixFileSystem files;
  {
    const std::unique_ptr<FileLock> held = HoldLock(files, archive());
    ASSERT_NE(held, nullptr);
    for (const auto& command : commands) {
      SCOPED_TRACE(command.front());
      const ToolRun run = Run(command);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.err.find(kBusyLine), std::string::npos) << run.err;
      EXPECT_EQ(ReadBytes(archive()), damaged);
      EXPECT_EQ(NamesIn(dir() / "game"), (std::vector<std::string>{"mod.pbo", "mod.pbo.lock"}));
      EXPECT_TRUE(NamesIn(tmp()).empty()) << NamesIn(tmp()).front();
    }
  }
  // Let go, the patch reads the archive and finds it damaged: the busy line above came first.
  const ToolRun after = Run(commands.front());
  EXPECT_NE(after.exitCode, 0);
  EXPECT_EQ(after.err.find(kBusyLine), std::string::npos) << after.err;
}

// The lost update: a patch that takes long, a second patch of the same archive while it
// runs. The second stops at once; the first's result is the archive, the original its
// backup, and the second changed nothing.
TEST_F(ToolArchiveLockTest, SecondPatchWhileTheFirstRunsIsRefusedAndTheFirstResultStands) {
  WriteBytes(dir() / "mod" / "config.cpp", BytesOf("class Old {};"));
  fs::create_directories(dir() / "game");
  ASSERT_EQ(Run({"pack", "-q", "mod", "game"}).exitCode, 0);
  const Bytes original = ReadBytes(archive());
  // Text the encoder works on for a while, on one thread: the first run is still
  // compressing when the second one has long ended.
  WriteBytes(dir() / "big" / "config.cpp", BytesOf("class First {};"));
  for (int i = 0; i < 4; ++i) {
    WriteBytes(dir() / "big" / ("data" + std::to_string(i) + ".txt"),
               SlowText(2u << 20, static_cast<std::uint32_t>(i)));
  }
  // And many files to copy before the first even starts to pack.
  for (int i = 0; i < 1500; ++i) {
    WriteBytes(dir() / "big" / "many" / ("f" + std::to_string(i) + ".txt"),
               BytesOf("file " + std::to_string(i)));
  }
  WriteBytes(dir() / "small" / "config.cpp", BytesOf("class Second {};"));

  auto first = Start({"patch", "-q", "-j", "1", archive().string(), "big"}, "first");
  // The second starts once the first is at work on what it read: its temporary folder is
  // there.
  ASSERT_TRUE(first->WaitUntil([&] { return !NamesIn(tmp()).empty(); }));
  const ToolRun second = Run({"patch", "-q", archive().string(), "small"});
  ASSERT_TRUE(first->Running()) << "the first run ended before the second: nothing was tested";
  const ToolProcess::Ended firstRun = first->Wait();

  EXPECT_NE(second.exitCode, 0);
  EXPECT_NE(second.err.find(kBusyLine), std::string::npos) << second.err;
  EXPECT_TRUE(firstRun.exited);
  EXPECT_EQ(firstRun.code, 0) << firstRun.err;
  EXPECT_EQ(Entry("config.cpp"), BytesOf("class First {};"));
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original);
  EXPECT_EQ(NamesIn(dir() / "game"), (std::vector<std::string>{"mod.pbo", "mod.pbo.bak"}));
}

// A killed patch leaves its unpacked archive in the temporary folder; the next patch
// removes it, and the leftovers of fakes beside it only when they are the tool's own and
// nobody runs with them.
TEST_F(ToolArchiveLockTest, NextPatchRemovesKilledRunsFoldersButNoLiveOrForeignOne) {
  WriteBytes(dir() / "mod" / "config.cpp", BytesOf("class Old {};"));
  testdata::WriteAddonTree(dir() / "mod" / "addon", 8u << 20, 3);
  fs::create_directories(dir() / "game");
  ASSERT_EQ(Run({"pack", "-q", "mod", "game"}).exitCode, 0);
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  const Bytes original = ReadBytes(archive());

  auto killed = Start({"patch", "-q", "-j", "1", archive().string(), "patch"}, "killed");
  const auto unpacking = [&] {
    for (const auto& item : fs::directory_iterator(tmp())) {
      if (item.is_directory() && fs::exists(item.path() / "mod" / "config.cpp")) return true;
    }
    return false;
  };
  ASSERT_TRUE(killed->WaitUntil(unpacking));
  killed->Signal(SIGKILL);
  EXPECT_EQ(killed->Wait().signal, SIGKILL);
  const std::vector<std::string> left = NamesIn(tmp());
  ASSERT_EQ(left.size(), 2u);  // the folder and its mark
  EXPECT_EQ(ReadBytes(archive()), original);

  // Beside it: a dead run's folder and a lone mark (nobody holds them), a live run's (its
  // mark held here), one without a mark, one whose name is not the tool's.
  const auto fake = [&](const std::string& name, bool marked) {
    WriteBytes(tmp() / name / "mod" / "config.cpp", BytesOf("unpacked"));
    if (marked) WriteBytes(tmp() / (name + ".lock"), {});
  };
  fake("pbo-patch-111", true);
  WriteBytes(tmp() / "pbo-patch-112.lock", {});
  fake("pbo-patch-222", false);
  fake("pbo-patch-33x", true);
  fake("pbo-patch-444", false);
  PosixFileSystem files;
  std::unique_ptr<FileLock> live;
  bool heldElsewhere = false;
  ASSERT_TRUE(files.LockFile((tmp() / "pbo-patch-444.lock").string(), live, heldElsewhere));

  const ToolRun next = Run({"patch", "-q", archive().string(), "patch"});
  ASSERT_EQ(next.exitCode, 0) << next.err;
  EXPECT_EQ(NamesIn(tmp()),
            (std::vector<std::string>{"pbo-patch-222", "pbo-patch-33x", "pbo-patch-33x.lock",
                                      "pbo-patch-444", "pbo-patch-444.lock"}));
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original);
}

// `pbo apply` takes the same lock first: held elsewhere, nothing is read (the archive here
// cannot be read at all) or changed.
using ApplyLockTest = ApplyTest;

TEST_F(ApplyLockTest, HeldLockStopsApplyBeforeItReadsTheArchive) {
  WriteBytes(Game("Torvik.pbo"), BytesOf("not an archive at all"));
  const std::map<std::string, Bytes> before = FilesIn(dir() / "game");
  PosixFileSystem files;
  const std::unique_ptr<FileLock> held = HoldLock(files, Game("Torvik.pbo"));
  ASSERT_NE(held, nullptr);
  const ApplyRun run = Apply(TwoTargets(), {Game("Torvik.pbo")});
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.err.find(kBusyLine), std::string::npos) << run.err;
  std::map<std::string, Bytes> after = FilesIn(dir() / "game");
  after.erase("Torvik.pbo.lock");
  EXPECT_TRUE(after == before);
  EXPECT_TRUE(NoTemporaryFolderLeft());
}

}  // namespace
}  // namespace pbo::tooltest
