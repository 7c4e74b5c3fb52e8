// `pbo restore`: the backup put back and the archive kept as the new backup, so that two
// restores give back the very bytes one started with; a backup that does not read back
// whole, a missing one, a busy archive and a swap that fails half-way change nothing and
// lose no file.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include <sys/stat.h>

#include "cli/archive_restore.hpp"
#include "cli/stop_signal.hpp"
#include "hooked_file_system.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

constexpr const char* kBusyLine = "another program is writing this archive";

// A folder's items by name: a file's content, or what else the item is.
std::map<std::string, std::string> ItemsIn(const fs::path& folder) {
  std::map<std::string, std::string> items;
  for (const auto& item : fs::directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    if (item.is_symlink()) {
      items[name] = "<link>";
    } else if (item.is_regular_file()) {
      const Bytes content = ReadBytes(item.path());
      items[name] = std::string(content.begin(), content.end());
    } else {
      items[name] = item.is_directory() ? "<folder>" : "<special>";
    }
  }
  return items;
}

// Every file's content in the folder, whatever its name: what no failure may lose.
std::multiset<std::string> ContentsIn(const fs::path& folder) {
  std::multiset<std::string> contents;
  for (const auto& [name, content] : ItemsIn(folder)) contents.insert(content);
  return contents;
}

std::string Text(const Bytes& bytes) {
  return std::string(bytes.begin(), bytes.end());
}

// game/Torvik.pbo, a patched archive, and game/Torvik.pbo.bak, the one it replaced. Each
// ends in a compressed entry, so a byte changed in its block breaks its checksum.
class ToolRestoreTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(dir() / "game");
    previous_ = MakeArchive("class Old { value = 1; }; // the configuration before the patch");
    current_ = MakeArchive("class New { value = 2; }; // the configuration after the patch");
    WriteBytes(Archive(), current_);
    WriteBytes(Backup(), previous_);
  }

  static Bytes MakeArchive(const std::string& config) {
    return AssembleArchive({{StoredEntry("data\\keep.txt", BytesOf("kept as it was")),
                             CompressedEntry("config.cpp", BytesOf(config))},
                            {},
                            false});
  }
  fs::path Archive(const std::string& name = "Torvik.pbo") const { return dir() / "game" / name; }
  fs::path Backup(const std::string& name = "Torvik.pbo") const {
    return dir() / "game" / (name + ".bak");
  }

  Bytes previous_;
  Bytes current_;
};

TEST_F(ToolRestoreTest, RestoringTwiceGivesBackTheArchiveByteForByte) {
  const ToolRun first = Run({"restore", "game/Torvik.pbo"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.out,
            "game/Torvik.pbo: restored from game/Torvik.pbo.bak; the archive it replaced is now "
            "game/Torvik.pbo.bak\n");
  EXPECT_EQ(first.err, "");
  EXPECT_EQ(ReadBytes(Archive()), previous_);
  EXPECT_EQ(ReadBytes(Backup()), current_);

  const ToolRun second = Run({"restore", "-q", "game/Torvik.pbo"});
  ASSERT_EQ(second.exitCode, 0) << second.err;
  EXPECT_EQ(second.out, "");
  EXPECT_EQ(ReadBytes(Archive()), current_);
  EXPECT_EQ(ReadBytes(Backup()), previous_);
  // No lock file, no temporary name left behind.
  EXPECT_EQ(ItemsIn(dir() / "game").size(), 2u);
}

TEST_F(ToolRestoreTest, UndoesAPatchOfThePackedArchive) {
  WriteBytes(dir() / "Torvik" / "config.cpp", BytesOf("class Old {};"));
  fs::remove(Archive());
  fs::remove(Backup());
  ASSERT_EQ(Run({"pack", "-q", "Torvik", "game"}).exitCode, 0);
  const Bytes packed = ReadBytes(Archive());
  WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
  ASSERT_EQ(Run({"patch", "-q", "game/Torvik.pbo", "patch"}).exitCode, 0);
  const Bytes patched = ReadBytes(Archive());
  ASSERT_NE(patched, packed);

  ASSERT_EQ(Run({"restore", "-q", "game/Torvik.pbo"}).exitCode, 0);
  EXPECT_EQ(ReadBytes(Archive()), packed);
  EXPECT_EQ(ReadBytes(Backup()), patched);
}

// Nothing to keep: the backup is renamed into place and there is no backup afterwards.
TEST_F(ToolRestoreTest, WithoutTheArchiveTheBackupIsRenamedIntoPlace) {
  fs::remove(Archive());
  const ToolRun run = Run({"restore", "game/Torvik.pbo"});
  ASSERT_EQ(run.exitCode, 0) << run.err;
  EXPECT_EQ(run.out,
            "game/Torvik.pbo: restored from game/Torvik.pbo.bak; there was no archive to "
            "keep\n");
  EXPECT_EQ(ItemsIn(dir() / "game"),
            (std::map<std::string, std::string>{{"Torvik.pbo", Text(previous_)}}));
}

TEST_F(ToolRestoreTest, RefusesWhatCannotBeRestoredAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> arrange;
    const char* message;  // after "game/Torvik.pbo: not restored: "
  };
  const auto backupOf = [&](const Bytes& bytes) {
    return [&, bytes] { WriteBytes(Backup(), bytes); };
  };
  Bytes cutShort = previous_;
  cutShort.resize(cutShort.size() - 5);
  Bytes flipped = previous_;
  // Inside the compressed config.cpp, the last block.
  flipped[flipped.size() - 12] ^= 0x01;
  const Case cases[] = {
      {"no backup", [&] { fs::remove(Backup()); },
       "no game/Torvik.pbo.bak to restore (patch, apply and pack keep the archive they replace "
       "there)"},
      {"backup cut short", backupOf(cutShort),
       "game/Torvik.pbo.bak does not read back whole: entry config.cpp: "},
      {"a byte flipped in an entry", backupOf(flipped),
       "game/Torvik.pbo.bak does not read back whole: entry config.cpp: "},
      {"backup is no archive", backupOf(BytesOf("not an archive at all")),
       "game/Torvik.pbo.bak does not read back whole: "},
      {"backup is a folder",
       [&] {
         fs::remove(Backup());
         fs::create_directories(Backup() / "inside");
       },
       "game/Torvik.pbo.bak does not read back whole: is a folder, not an archive"},
      {"backup is a pipe",
       [&] {
         fs::remove(Backup());
         ASSERT_EQ(::mkfifo(Backup().c_str(), 0600), 0);
       },
       "game/Torvik.pbo.bak does not read back whole: not a regular file"},
      {"the archive is a folder",
       [&] {
         fs::remove(Archive());
         fs::create_directories(Archive() / "inside");
       },
       "it is a folder, not an archive"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(Archive());
    fs::remove_all(Backup());
    WriteBytes(Archive(), current_);
    WriteBytes(Backup(), previous_);
    c.arrange();
    const std::map<std::string, std::string> before = ItemsIn(dir() / "game");
    const ToolRun run = Run({"restore", "game/Torvik.pbo"});
    EXPECT_EQ(run.exitCode, 1);
    const std::string line = std::string("pbo: game/Torvik.pbo: not restored: ") + c.message;
    EXPECT_EQ(run.err.rfind(line, 0), 0u) << run.err;
    EXPECT_NE(run.err.find("; nothing changed\n"), std::string::npos) << run.err;
    EXPECT_EQ(std::count(run.err.begin(), run.err.end(), '\n'), 1) << run.err;
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(ItemsIn(dir() / "game"), before);
  }
}

// Another writer holds the archive: refused before the backup is read (here it would be
// refused as damaged), nothing changed.
TEST_F(ToolRestoreTest, HeldLockStopsTheRestoreAtOnce) {
  WriteBytes(Backup(), BytesOf("not an archive at all"));
  PosixFileSystem files;
  std::unique_ptr<FileLock> held;
  bool heldElsewhere = false;
  ASSERT_TRUE(files.LockFile(Archive().string() + ".lock", held, heldElsewhere));
  const std::map<std::string, std::string> before = ItemsIn(dir() / "game");
  const ToolRun run = Run({"restore", "game/Torvik.pbo"});
  EXPECT_EQ(run.exitCode, 1);
  EXPECT_NE(run.err.find(std::string("game/Torvik.pbo: ") + kBusyLine), std::string::npos)
      << run.err;
  EXPECT_EQ(run.err.find("does not read back whole"), std::string::npos) << run.err;
  EXPECT_EQ(ItemsIn(dir() / "game"), before);
}

TEST_F(ToolRestoreTest, SeveralArchivesInOrderAndTheFirstFailureEndsTheRun) {
  const Bytes otherPrevious = MakeArchive("class OtherOld {};");
  const Bytes otherCurrent = MakeArchive("class OtherNew {};");
  WriteBytes(Archive("Other.pbo"), otherCurrent);
  WriteBytes(Backup("Other.pbo"), otherPrevious);
  WriteBytes(Archive("Lone.pbo"), current_);  // no backup

  const ToolRun both = Run({"restore", "game/Torvik.pbo", "game/Other.pbo"});
  ASSERT_EQ(both.exitCode, 0) << both.err;
  EXPECT_EQ(std::count(both.out.begin(), both.out.end(), '\n'), 2) << both.out;
  EXPECT_EQ(ReadBytes(Archive()), previous_);
  EXPECT_EQ(ReadBytes(Archive("Other.pbo")), otherPrevious);

  const std::map<std::string, std::string> before = ItemsIn(dir() / "game");
  const ToolRun stopped = Run({"restore", "game/Torvik.pbo", "game/Lone.pbo", "game/Other.pbo"});
  EXPECT_EQ(stopped.exitCode, 1);
  EXPECT_NE(stopped.err.find("pbo: game/Lone.pbo: not restored: no game/Lone.pbo.bak"),
            std::string::npos)
      << stopped.err;
  EXPECT_NE(stopped.err.find("pbo: restored before the failure: game/Torvik.pbo (each archive "
                             "it replaced kept as .bak); not restored: game/Lone.pbo, "
                             "game/Other.pbo\n"),
            std::string::npos)
      << stopped.err;
  // Torvik is restored (back to where it started), Lone and Other are as they were.
  std::map<std::string, std::string> expected = before;
  expected["Torvik.pbo"] = Text(current_);
  expected["Torvik.pbo.bak"] = Text(previous_);
  EXPECT_EQ(ItemsIn(dir() / "game"), expected);
}

// The swap's renames refused one by one (and their undoing too) by a file system that
// fails the calls the test names: each failure undoes the steps before it, and when an
// undo itself fails no file is lost and the line says where the archive is.
TEST_F(ToolRestoreTest, AFailedSwapStepIsUndoneAndNoFileIsLost) {
  struct Case {
    const char* what;
    std::set<int> refused;  // the swap's renames, counted from 1, that fail
    const char* message;
    bool unchanged;
  };
  const Case cases[] = {
      {"moving the archive aside",
       {1},
       "cannot move the archive aside: refused by the test; "
       "nothing changed",
       true},
      {"the backup into place", {2}, "Torvik.pbo: refused by the test; nothing changed", true},
      {"the archive to the backup's name", {3}, "cannot rename the archive to ", true},
      {"the backup into place, and its undo",
       {2, 3},
       "; the archive could not be moved back (refused by the test) and is now ",
       false},
      {"the archive to the backup's name, and the backup's undo",
       {3, 4},
       "; the backup could not be moved back (refused by the test): it is now the archive, and "
       "the archive it replaced is ",
       false},
      {"the archive to the backup's name, and the archive's undo",
       {3, 5},
       "; the archive could not be moved back (refused by the test) and is now ",
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all(dir() / "game");
    WriteBytes(Archive(), current_);
    WriteBytes(Backup(), previous_);
    const std::map<std::string, std::string> before = ItemsIn(dir() / "game");
    HookedFileSystem files;
    int renames = 0;
    files.before = [&](std::string_view call, const std::string&) {
      if (call == "RenameFile" && c.refused.count(++renames) > 0) {
        return IoResult::Failed("refused by the test");
      }
      return IoResult::Ok();
    };
    ::testing::internal::CaptureStdout();
    ::testing::internal::CaptureStderr();
    const tool::RestoreOutcome outcome = tool::RestoreArchive(files, Archive().string(), false);
    const std::string err = ::testing::internal::GetCapturedStderr();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(outcome, tool::RestoreOutcome::kFailed);
    EXPECT_EQ(out, "");
    EXPECT_NE(err.find("Torvik.pbo: not restored: "), std::string::npos) << err;
    EXPECT_NE(err.find(c.message), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    const std::map<std::string, std::string> after = ItemsIn(dir() / "game");
    if (c.unchanged) {
      EXPECT_EQ(after, before);
    } else {
      // Both archives are still there, the one named in the line under its name.
      EXPECT_EQ(ContentsIn(dir() / "game"),
                (std::multiset<std::string>{Text(current_), Text(previous_)}));
      const std::size_t named = err.rfind(' ');
      const std::string aside =
          fs::path(err.substr(named + 1, err.size() - named - 2)).filename().string();
      EXPECT_EQ(after.count(aside), 1u) << err;
    }
  }
}

// A stop is the process's own state: it is asked for in a forked child, and the folder is
// looked at here. While the backup is read it ends the restore with nothing changed; once
// the swap has begun it waits for the swap, which is never left half-done.
TEST_F(ToolRestoreTest, AStopBeforeTheSwapChangesNothingAndNeverCutsTheSwap) {
  struct Case {
    const char* what;
    bool duringTheRead;  // else at the swap's first rename
    const char* message;
  };
  const Case cases[] = {
      {"while the backup is read", true,
       "Torvik.pbo: interrupted; not restored, the archive is left as it was"},
      {"at the swap's first rename", false,
       "Torvik.pbo: interrupted once the archive was restored; it stays restored"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(Archive(), current_);
    WriteBytes(Backup(), previous_);
    const std::map<std::string, std::string> before = ItemsIn(dir() / "game");
    const auto restoreWithAStop = [&] {
      HookedFileSystem files;
      const std::string backup = Backup().string();
      files.beforeView = [&](const std::string& path) {
        if (c.duringTheRead && path == backup) tool::RequestStop(tool::StopKind::kInterrupt);
      };
      files.before = [&](std::string_view call, const std::string&) {
        if (!c.duringTheRead && call == "RenameFile") {
          tool::RequestStop(tool::StopKind::kInterrupt);
        }
        return IoResult::Ok();
      };
      const tool::RestoreOutcome outcome = tool::RestoreArchive(files, Archive().string(), true);
      std::exit(outcome == tool::RestoreOutcome::kInterrupted ? 130
                : tool::StopRequested()                       ? 131
                                                              : 0);
    };
    EXPECT_EXIT(restoreWithAStop(), ::testing::ExitedWithCode(c.duringTheRead ? 130 : 131),
                c.message);
    std::map<std::string, std::string> expected = before;
    if (!c.duringTheRead) std::swap(expected["Torvik.pbo"], expected["Torvik.pbo.bak"]);
    EXPECT_EQ(ItemsIn(dir() / "game"), expected);
  }
}

}  // namespace
}  // namespace pbo::tooltest
