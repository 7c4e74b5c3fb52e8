// The archive's lock between the native tool and the Windows build under Wine: each holds
// it (this process natively, lock_holder.exe under Wine) and the other's writer stops with
// the busy line before it touches the archive; let go, the other goes through. Needs the
// win32 build tree (pbo.exe, lock_holder.exe, wine-run.sh): without it the test is skipped,
// and in continuous integration, which builds it first, that is a failure.

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

constexpr const char* kBusyLine = "another program is writing this archive";

fs::path Win32Tree() {
  return fs::path(PBO_SOURCE_DIR) / "build" / "win32";
}

std::string WinePath(const fs::path& path) {
  std::string text = "Z:" + fs::absolute(path).string();
  for (char& c : text) {
    if (c == '/') c = '\\';
  }
  return text;
}

// A program of the win32 tree under Wine, in the background; its output in `log`.
class WineProcess {
 public:
  WineProcess(const std::vector<std::string>& args, const fs::path& log) {
    std::vector<std::string> strings{(Win32Tree() / "wine-run.sh").string(), "--no-display"};
    strings.insert(strings.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& text : strings) argv.push_back(text.data());
    argv.push_back(nullptr);
    const std::string logText = log.string();
    pid_ = ::fork();
    if (pid_ == 0) {
      const int out = ::open(logText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (out < 0 || ::dup2(out, 1) < 0 || ::dup2(out, 2) < 0) ::_exit(127);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
  }
  ~WineProcess() { (void)Wait(); }
  WineProcess(const WineProcess&) = delete;
  WineProcess& operator=(const WineProcess&) = delete;

  bool Running() {
    if (pid_ <= 0) return false;
    if (::waitpid(pid_, &status_, WNOHANG) != pid_) return true;
    pid_ = -1;
    return false;
  }
  int Wait() {
    if (pid_ > 0) {
      ::waitpid(pid_, &status_, 0);
      pid_ = -1;
    }
    return WIFEXITED(status_) ? WEXITSTATUS(status_) : -1;
  }

 private:
  pid_t pid_ = -1;
  int status_ = -1;
};

class WineLockTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    std::string missing;
    for (const fs::path& needed :
         {Win32Tree() / "bin" / "pbo.exe", Win32Tree() / "bin" / "lock_holder.exe",
          Win32Tree() / "wine-run.sh"}) {
      if (!fs::exists(needed)) missing += (missing.empty() ? "" : ", ") + needed.string();
    }
    if (missing.empty()) return;
    missing += " missing: build the win32 preset first";
    if (std::getenv("CI") != nullptr) FAIL() << missing;
    GTEST_SKIP() << missing;
  }

  fs::path archive() const { return dir() / "game" / "mod.pbo"; }

  // `pbo.exe ARGS` under Wine to its end: its exit code and output.
  ToolRun RunWindows(const std::vector<std::string>& args) const {
    std::vector<std::string> all{(Win32Tree() / "bin" / "pbo.exe").string()};
    all.insert(all.end(), args.begin(), args.end());
    const fs::path log = dir() / "wine.log";
    WineProcess process(all, log);
    ToolRun run;
    run.exitCode = process.Wait();
    const Bytes output = ReadBytes(log);
    run.err.assign(output.begin(), output.end());
    return run;
  }

  void MakeArchiveAndPatch() {
    WriteBytes(dir() / "mod" / "config.cpp", BytesOf("class Old {};"));
    fs::create_directories(dir() / "game");
    ASSERT_EQ(Run({"pack", "-q", "mod", "game"}).exitCode, 0);
    WriteBytes(dir() / "patch" / "config.cpp", BytesOf("class New {};"));
    original_ = ReadBytes(archive());
  }
  void ExpectUntouched() {
    EXPECT_EQ(ReadBytes(archive()), original_);
    EXPECT_FALSE(fs::exists(archive().string() + ".bak"));
  }

  Bytes original_;
};

TEST_F(WineLockTest, WindowsBuildStopsWhileTheNativeToolHoldsTheLock) {
  MakeArchiveAndPatch();
  const std::vector<std::vector<std::string>> commands = {
      {"patch", "-q", WinePath(archive()), WinePath(dir() / "patch")},
      {"pack", "-q", WinePath(dir() / "patch"), WinePath(archive())},
  };
  PosixFileSystem files;
  {
    std::unique_ptr<FileLock> held;
    bool heldElsewhere = false;
    ASSERT_TRUE(files.LockFile(archive().string() + ".lock", held, heldElsewhere));
    for (const auto& command : commands) {
      SCOPED_TRACE(command.front());
      const ToolRun run = RunWindows(command);
      EXPECT_NE(run.exitCode, 0);
      EXPECT_NE(run.err.find(kBusyLine), std::string::npos) << run.err;
      ExpectUntouched();
    }
  }
  const ToolRun after = RunWindows(commands.front());
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original_);
}

TEST_F(WineLockTest, NativeToolStopsWhileAWindowsProgramHoldsTheLock) {
  MakeArchiveAndPatch();
  const fs::path held = dir() / "held";
  const fs::path release = dir() / "release";
  WineProcess holder({(Win32Tree() / "bin" / "lock_holder.exe").string(),
                      WinePath(archive().string() + ".lock"), WinePath(held), WinePath(release)},
                     dir() / "holder.log");
  ASSERT_TRUE(WaitUntil([&] { return fs::exists(held) || !holder.Running(); }));
  const Bytes log = ReadBytes(dir() / "holder.log");
  ASSERT_TRUE(fs::exists(held)) << std::string(log.begin(), log.end());
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"patch", "-q", archive().string(), "patch"},
        std::vector<std::string>{"pack", "-q", "patch", archive().string()}}) {
    SCOPED_TRACE(command.front());
    const ToolRun run = Run(command);
    EXPECT_NE(run.exitCode, 0);
    EXPECT_NE(run.err.find(kBusyLine), std::string::npos) << run.err;
    ExpectUntouched();
  }
  WriteBytes(release, {});
  EXPECT_EQ(holder.Wait(), 0);
  // Let go, the Windows holder removed its lock file and the native tool goes through.
  EXPECT_FALSE(fs::exists(archive().string() + ".lock"));
  const ToolRun after = Run({"patch", "-q", archive().string(), "patch"});
  EXPECT_EQ(after.exitCode, 0) << after.err;
  EXPECT_EQ(ReadBytes(archive().string() + ".bak"), original_);
}

}  // namespace
}  // namespace pbo::tooltest
