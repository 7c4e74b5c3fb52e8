// Files that another program shortens and restores, over and over, while the tool reads
// them: an archive under `pbo verify` and `pbo unpack`, a source file under `pbo pack`.
// The tool either works on a whole, consistent copy or stops with a message and its
// rollback; it is never killed (a file mapped into memory that shrinks kills its reader
// with SIGBUS).

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tool_process.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

// Cuts `path` to half its length and writes it back whole, again and again, from the
// moment it is made until it goes; the file is whole again afterwards.
class Shrinker {
 public:
  Shrinker(const fs::path& path, Bytes content)
      : path_(path), content_(std::move(content)), thread_([this] { Loop(); }) {}
  ~Shrinker() {
    stop_ = true;
    thread_.join();
    WriteBytes(path_, content_);
  }
  Shrinker(const Shrinker&) = delete;
  Shrinker& operator=(const Shrinker&) = delete;
  int rounds() const { return rounds_.load(); }

 private:
  void Loop() {
    const auto half = static_cast<off_t>(content_.size() / 2);
    while (!stop_) {
      const int fd = ::open(path_.c_str(), O_WRONLY);
      if (fd < 0) break;
      (void)::ftruncate(fd, half);
      const std::uint8_t* rest = content_.data() + half;
      std::size_t left = content_.size() - static_cast<std::size_t>(half);
      off_t at = half;
      while (left > 0) {
        const ssize_t written = ::pwrite(fd, rest, left, at);
        if (written <= 0) break;
        rest += written;
        at += written;
        left -= static_cast<std::size_t>(written);
      }
      ::close(fd);
      ++rounds_;
    }
  }

  fs::path path_;
  Bytes content_;
  std::atomic<bool> stop_{false};
  std::atomic<int> rounds_{0};
  std::thread thread_;
};

class ToolChangingFileTest : public ToolTest {
 protected:
  void SetUp() override {
    ToolTest::SetUp();
    fs::create_directories(logs());
    // Several entries, so the tool spends its time across the whole archive.
    for (int i = 0; i < 6; ++i) {
      WriteBytes(source() / ("part" + std::to_string(i) + ".bin"),
                 SlowText(std::size_t{3} << 20, static_cast<std::uint32_t>(i + 1)));
    }
  }

  fs::path source() const { return dir() / "mod"; }
  fs::path logs() const { return dir() / "logs"; }

  // Runs the tool while `path` keeps shrinking and returns how it ended; it must have
  // ended by itself, and with a message when it failed.
  ToolProcess::Ended RunWhileShrinking(const std::vector<std::string>& args, const fs::path& path) {
    Bytes content = ReadBytes(path);
    ToolProcess::Ended ended;
    {
      Shrinker shrinker(path, std::move(content));
      ToolProcess tool(dir(), tmp(), logs(), args);
      ended = tool.Wait();
    }
    const std::string label = args.front();
    EXPECT_TRUE(ended.exited) << label << " killed by signal " << ended.signal;
    if (ended.exited && ended.code != 0) {
      EXPECT_NE(ended.err.find("pbo: "), std::string::npos) << label << ": no message";
    }
    return ended;
  }
};

TEST_F(ToolChangingFileTest, VerifyAndUnpackOfAShrinkingArchiveNeverCrash) {
  ASSERT_EQ(Run({"pack", "-q", "--store", "mod", "stored.pbo"}).exitCode, 0);
  ASSERT_EQ(Run({"pack", "-q", "mod", "compressed.pbo"}).exitCode, 0);
  for (const char* archive : {"stored.pbo", "compressed.pbo"}) {
    RunWhileShrinking({"verify", "-q", archive}, dir() / archive);
    fs::remove_all(dir() / "unpacked");
    const ToolProcess::Ended unpacked =
        RunWhileShrinking({"unpack", "-q", archive, "unpacked"}, dir() / archive);
    if (unpacked.exited && unpacked.code == 0) {
      // It read a whole copy: every file is the one packed.
      EXPECT_EQ(TreeContents(dir() / "unpacked" / fs::path(archive).stem()), TreeContents(source()))
          << archive;
    }
  }
}

TEST_F(ToolChangingFileTest, PackOfAShrinkingSourceFailsOrPacksAWholeCopy) {
  const fs::path archive = dir() / "out" / "mod.pbo";
  WriteBytes(dir() / "small" / "readme.txt", BytesOf("an earlier archive"));
  fs::create_directories(archive.parent_path());
  ASSERT_EQ(Run({"pack", "-q", "small", archive.string()}).exitCode, 0);
  const Bytes before = ReadBytes(archive);
  for (const char* method : {"--store", "--jobs=2"}) {
    const ToolProcess::Ended ended =
        RunWhileShrinking({"pack", "-q", method, "mod", archive.string()}, source() / "part5.bin");
    if (ended.exited && ended.code != 0) {
      EXPECT_TRUE(ReadBytes(archive) == before) << method;
      EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(archive.parent_path()), {}),
                std::set<fs::path>{archive})
          << method;
    } else {
      EXPECT_EQ(Run({"verify", "-q", archive.string()}).exitCode, 0) << method;
      fs::remove(archive.string() + ".bak");
      WriteBytes(archive, before);
    }
  }
  EXPECT_TRUE(fs::is_empty(tmp()));
}

}  // namespace
}  // namespace pbo::tooltest
