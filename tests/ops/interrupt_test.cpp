// A stop asked for by the caller, at every point an operation asks for one: the pack
// puts the previous archive and backup back, the unpack takes back the folder it created
// and leaves a folder that was there with everything it held.

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <string>
#include <vector>

#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;
using Paths = std::vector<std::string>;

// Answers "stop" from its `stopAt`-th question on (never when 0), counts the questions
// and records every progress step between them.
class StoppingObserver final : public OperationObserver {
 public:
  explicit StoppingObserver(std::size_t stopAt) noexcept : stopAt_(stopAt) {}
  bool StopRequested() override {
    ++asked_;
    events_.push_back(-1);
    return stopAt_ != 0 && asked_ >= stopAt_;
  }
  void OnProgress(const ProgressStep& step) override {
    events_.push_back(step.done * 100000 + static_cast<std::int64_t>(step.entriesDone));
  }
  std::size_t asked() const noexcept { return asked_; }
  // Every question (-1) and progress step (bytes done and entries done), in order.
  const std::vector<std::int64_t>& events() const noexcept { return events_; }

 private:
  std::size_t stopAt_;
  std::size_t asked_ = 0;
  std::vector<std::int64_t> events_;
};

// Content that takes many of the codec's groups, so the stop is also asked within it.
Bytes LargeContent() {
  Bytes content(std::size_t{256} << 10);
  std::uint32_t state = 7;
  for (std::uint8_t& byte : content) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>('a' + (state >> 16) % 6);
  }
  return content;
}

class InterruptTest : public ::testing::Test {
 protected:
  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  PosixFileSystem fs;
  std::string src = dir / "mod";
  std::string dest = dir / "out";
  std::string archive = dir / "out/mod.pbo";

  void SetUp() override {
    test::WriteFile(src + "/a.txt", ToBytes("first"));
    test::WriteFile(src + "/big.bin", LargeContent());
    test::WriteFile(src + "/z/last.txt", ToBytes("last"));
    test::MakeFolder(dest);
  }

  Status Pack(PackMethod method, OperationObserver& observer, unsigned entryWorkers = 1) {
    PackOptions options;
    options.method = method;
    options.entryWorkers = entryWorkers;
    return PackFolder(fs, src, dest, options, observer);
  }
};

// The files compressed ahead by three threads as well: the stops are asked at the same
// points, since the calling thread follows each file's compression and asks as it goes.
TEST_F(InterruptTest, PackStoppedAnywherePutsThePreviousFilesBack) {
  struct Run {
    PackMethod method;
    unsigned entryWorkers;
  };
  for (const Run run : {Run{PackMethod::kStored, 1}, Run{PackMethod::kCompressed, 1},
                        Run{PackMethod::kCompressed, 3}}) {
    const PackMethod method = run.method;
    const auto Pack = [&](OperationObserver& observer) {
      return this->Pack(method, observer, run.entryWorkers);
    };
    StoppingObserver counting(0);
    ASSERT_TRUE(Pack(counting));
    const Bytes packed = test::ReadFile(archive);
    const std::size_t questions = counting.asked();
    // Before the archive is touched, between the three entries, before the commit; and
    // within the large entry when it is compressed.
    ASSERT_GE(questions, method == PackMethod::kCompressed ? 10u : 5u);
    for (std::size_t stopAt = 1; stopAt <= questions; ++stopAt) {
      test::WriteFile(archive, ToBytes("previous archive"));
      test::WriteFile(archive + ".bak", ToBytes("older backup"));
      StoppingObserver stopping(stopAt);
      const Status status = Pack(stopping);
      EXPECT_EQ(status.code, StatusCode::kInterrupted) << "stop at question " << stopAt;
      EXPECT_EQ(stopping.asked(), stopAt) << "asked on after the stop";
      EXPECT_EQ(test::ListTree(dest), (Paths{"mod.pbo", "mod.pbo.bak"})) << stopAt;
      EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive")) << stopAt;
      EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup")) << stopAt;
    }
    // Never asked to stop, the same folder packs to the same archive as before.
    StoppingObserver never(0);
    ASSERT_TRUE(Pack(never));
    EXPECT_EQ(test::ReadFile(archive), packed);
    std::filesystem::remove_all(dest);
    test::MakeFolder(dest);
  }
}

// Files compressed ahead by other threads besides the calling one give the same archive,
// with the same progress steps and stop questions in the same order (the library's
// callers move their bar and pump their messages there).
TEST_F(InterruptTest, EntryWorkersChangeNeitherTheArchiveNorWhatTheObserverSees) {
  StoppingObserver alone(0);
  ASSERT_TRUE(Pack(PackMethod::kCompressed, alone, 1));
  const Bytes expected = test::ReadFile(archive);
  for (const unsigned workers : {2u, 3u, 7u}) {
    StoppingObserver observer(0);
    ASSERT_TRUE(Pack(PackMethod::kCompressed, observer, workers));
    EXPECT_EQ(test::ReadFile(archive), expected) << workers << " workers";
    EXPECT_EQ(observer.events(), alone.events()) << workers << " workers";
  }
}

TEST_F(InterruptTest, UnpackStoppedAnywhereRemovesOnlyWhatItCreated) {
  PackOptions pack;
  pack.method = PackMethod::kCompressed;
  StoppingObserver never(0);
  ASSERT_TRUE(PackFolder(fs, src, dest, pack, never));
  const test::TreeSnapshot userFiles = {{"mine.txt", {ToBytes("the user's"), 1000000000}}};

  struct Case {
    const char* name;
    bool folderThere;  // the output folder exists, holding a file of the user's
  };
  for (const Case& c : {Case{"new folder and parents", false}, Case{"existing folder", true}}) {
    // The output folder sits below a folder that does not exist yet when it is new.
    const std::string parent = dir / "unpacked";
    const std::string output = parent + "/deeper/mod";
    UnpackOptions options;
    options.outputFolder = output;
    options.clearFolder = false;
    StoppingObserver counting(0);
    std::filesystem::remove_all(parent);
    ASSERT_TRUE(UnpackArchive(fs, archive, {}, options, counting));
    const std::size_t questions = counting.asked();
    ASSERT_GE(questions, 5u) << c.name;
    for (std::size_t stopAt = 1; stopAt <= questions; ++stopAt) {
      std::filesystem::remove_all(parent);
      if (c.folderThere) {
        test::WriteFile(output + "/mine.txt", ToBytes("the user's"));
        test::SetMtime(output + "/mine.txt", 1000000000);
      }
      StoppingObserver stopping(stopAt);
      const Status status = UnpackArchive(fs, archive, {}, options, stopping);
      EXPECT_EQ(status.code, StatusCode::kInterrupted) << c.name << ", stop at " << stopAt;
      if (c.folderThere) {
        // Entries written before the stop stay, each whole; the user's file is untouched.
        const test::TreeSnapshot left = test::Snapshot(output);
        EXPECT_EQ(left.at("mine.txt"), userFiles.at("mine.txt")) << stopAt;
        for (const auto& [name, file] : left) {
          if (name == "a.txt") EXPECT_EQ(file.content, ToBytes("first")) << stopAt;
          if (name == "big.bin") EXPECT_EQ(file.content, LargeContent()) << stopAt;
        }
      } else {
        EXPECT_FALSE(test::Exists(parent)) << c.name << ", stop at " << stopAt;
      }
    }
  }
}

}  // namespace
}  // namespace pbo
