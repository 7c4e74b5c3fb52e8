// The archive's lock between programs and the check before the swap: the lock file's range
// lock refuses a second holder in another process and goes with its holder however it
// ends; a pack under the caller's lock takes no second one, and puts nothing in place
// when the archive is no longer what the caller read.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "ops/archive_lock.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;
using Names = std::vector<std::string>;

// A child process that takes `path`'s lock and holds it until it is killed.
class LockHolder {
 public:
  explicit LockHolder(const std::string& path) {
    int ready[2];
    if (::pipe(ready) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      PosixFileSystem fs;
      std::unique_ptr<FileLock> lock;
      bool heldElsewhere = false;
      const char result = fs.LockFile(path, lock, heldElsewhere) ? 'y' : 'n';
      (void)!::write(ready[1], &result, 1);
      for (;;) ::pause();
    }
    ::close(ready[1]);
    char result = 'n';
    held_ = pid_ > 0 && ::read(ready[0], &result, 1) == 1 && result == 'y';
    ::close(ready[0]);
  }
  ~LockHolder() { Kill(); }
  LockHolder(const LockHolder&) = delete;
  LockHolder& operator=(const LockHolder&) = delete;

  bool held() const { return held_; }
  // SIGKILL: the holder gets no chance to let go or to remove anything itself.
  void Kill() {
    if (pid_ <= 0) return;
    ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    pid_ = -1;
  }

 private:
  pid_t pid_ = -1;
  bool held_ = false;
};

TEST(FileLockBetweenPrograms, RefusedWhileAnotherHoldsItAndFreeOnceItsHolderIsKilled) {
  test::TempFolder dir;
  const std::string path = dir / "mod.pbo.lock";
  PosixFileSystem fs;
  LockHolder holder(path);
  ASSERT_TRUE(holder.held());
  std::unique_ptr<FileLock> lock;
  bool heldElsewhere = false;
  EXPECT_FALSE(fs.LockFile(path, lock, heldElsewhere));
  EXPECT_TRUE(heldElsewhere);
  EXPECT_EQ(lock, nullptr);

  holder.Kill();
  // The killed holder's file is still there, and nobody's: it is taken over.
  EXPECT_TRUE(test::Exists(path));
  ASSERT_TRUE(fs.LockFile(path, lock, heldElsewhere));
  EXPECT_FALSE(heldElsewhere);
  lock.reset();
  EXPECT_FALSE(test::Exists(path));
}

class ArchiveLockTest : public ::testing::Test {
 protected:
  test::TempFolder dir;
  PosixFileSystem fs;
  OperationObserver quiet;
  std::string src = dir / "mod";
  std::string dest = dir / "out";
  std::string archive = dir / "out/mod.pbo";
  Bytes previous = ToBytes("the archive as the caller read it");

  void SetUp() override {
    test::WriteFile(src + "/a.txt", test::Pseudorandom(3000, 1));
    test::MakeFolder(dest);
    test::WriteFile(archive, previous);
    test::WriteFile(archive + ".bak", ToBytes("older backup"));
    test::SetMtime(archive, 1'600'000'000);
  }
  // A pack of src into the archive under `lock`, remembered as read; `meanwhile` runs
  // just before the new archive would take its place.
  Status PackUnder(ArchiveLock& lock, const std::function<void()>& meanwhile) {
    PackOptions options;
    options.archivePath = archive;
    options.archiveLock = &lock;
    options.checkBeforeCommit = [&](const std::string&) {
      meanwhile();
      return Status::Ok();
    };
    return PackFolder(fs, src, {}, options, quiet);
  }
};

TEST_F(ArchiveLockTest, SecondClaimantIsRefusedAndAPackUnderTheLockTakesNoSecondOne) {
  ArchiveLock lock(fs, archive, kNoPathLimit);
  ASSERT_TRUE(lock.Take());
  PosixFileSystem other;  // its own descriptors, as another program would have
  ArchiveLock second(other, archive, kNoPathLimit);
  const Status refused = second.Take();
  EXPECT_EQ(refused.code, StatusCode::kArchiveBusy);
  EXPECT_EQ(refused.path, archive);
  // A writer of its own, as the library's packers have, is refused too.
  EXPECT_EQ(PackFolder(other, src, dest, {}, quiet).code, StatusCode::kArchiveBusy);
  EXPECT_EQ(test::ReadFile(archive), previous);

  lock.Remember(previous.data(), previous.size());
  ASSERT_TRUE(PackUnder(lock, [] {}));
  EXPECT_EQ(test::ReadFile(archive + ".bak"), previous);
  // The caller still holds the lock after the pack; the lock file goes with it.
  EXPECT_EQ(second.Take().code, StatusCode::kArchiveBusy);
  EXPECT_TRUE(test::Exists(archive + ".lock"));
}

// Another program replaces or changes the archive between the caller's read and the swap,
// without the lock: nothing is replaced, its archive stays, the backup is untouched.
TEST_F(ArchiveLockTest, ArchiveChangedBeforeTheSwapIsNotReplaced) {
  struct Row {
    const char* change;
    std::function<void(const std::string& archive)> act;
    bool refused;
  };
  const Row rows[] = {
      {"nothing", [](const std::string&) {}, false},
      {"another archive of another length",
       [](const std::string& path) { test::WriteFile(path, ToBytes("another program's")); }, true},
      // Same length and the same last-write time: only the content tells.
      {"same length and time, other bytes",
       [](const std::string& path) {
         test::WriteFile(path, ToBytes("THE ARCHIVE AS THE CALLER READ IT"));
         test::SetMtime(path, 1'600'000'000);
       },
       true},
      {"same bytes, a later time",
       [](const std::string& path) { test::SetMtime(path, 1'600'000'100); }, true},
      {"removed", [](const std::string& path) { ::unlink(path.c_str()); }, true},
  };
  // The lock remembers the archive by its digest, or keeps the bytes read and compares
  // them themselves.
  for (const Row& row : rows) {
    for (const bool keepBytes : {false, true}) {
      SCOPED_TRACE(std::string(row.change) + (keepBytes ? ", bytes kept" : ", digest"));
      SetUp();
      Bytes after;
      {
        ArchiveLock lock(fs, archive, kNoPathLimit);
        ASSERT_TRUE(lock.Take());
        if (keepBytes) {
          std::unique_ptr<FileView> read;
          ASSERT_TRUE(fs.ViewFile(archive, read));
          lock.Remember(std::move(read));
          ASSERT_NE(lock.rememberedBytes(), nullptr);
        } else {
          lock.Remember(previous.data(), previous.size());
        }
        const Status packed = PackUnder(lock, [&] {
          row.act(archive);
          if (test::Exists(archive)) after = test::ReadFile(archive);
        });
        if (!row.refused) {
          EXPECT_TRUE(packed) << packed.reason;
          EXPECT_EQ(test::ReadFile(archive + ".bak"), previous);
          continue;
        }
        EXPECT_EQ(packed.code, StatusCode::kArchiveChanged);
        EXPECT_EQ(packed.path, archive);
      }
      if (after.empty()) {
        EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo.bak"}));
      } else {
        EXPECT_EQ(test::ReadFile(archive), after);
        EXPECT_EQ(test::ListTree(dest), (Names{"mod.pbo", "mod.pbo.bak"}));
      }
      EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup"));
    }
  }
}

}  // namespace
}  // namespace pbo
