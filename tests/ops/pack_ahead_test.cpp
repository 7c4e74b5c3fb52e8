// The compressed pack with its blocks compressed ahead on worker threads: the archive,
// every call the observer gets (progress steps, stop questions, problems) and every point
// where a stop or a failure ends the run are those of the pack on one thread, at every
// number of workers.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "core/encoder.hpp"
#include "ops/blocks_ahead.hpp"
#include "ops/operations.hpp"
#include "ops_test_support.hpp"

namespace pbo {
namespace {

using test::Bytes;
using test::ToBytes;

constexpr unsigned kWorkerCounts[] = {2, 3, 8};

// Records, in order, every call an operation makes; answers "stop" from its `stopAt`-th
// question on (never when 0).
class RecordingObserver final : public OperationObserver {
 public:
  explicit RecordingObserver(std::size_t stopAt = 0) noexcept : stopAt_(stopAt) {}
  bool StopRequested() override {
    ++asked_;
    calls_.push_back("stop?");
    return stopAt_ != 0 && asked_ >= stopAt_;
  }
  void OnProgress(const ProgressStep& step) override {
    calls_.push_back("progress " + std::to_string(step.done) + "/" + std::to_string(step.total) +
                     " " + std::string(step.entry) + " #" + std::to_string(step.entriesDone));
  }
  void OnProblem(const Status& problem) override {
    calls_.push_back("problem " + std::to_string(static_cast<int>(problem.code)) + " " +
                     problem.path);
  }
  std::size_t asked() const noexcept { return asked_; }
  const std::vector<std::string>& calls() const noexcept { return calls_; }

 private:
  std::size_t stopAt_;
  std::size_t asked_ = 0;
  std::vector<std::string> calls_;
};

// Content the codec finds matches in, with many groups (and stop questions) per file.
Bytes Content(std::size_t size, std::uint32_t seed) {
  Bytes content(size);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : content) {
    state = state * 1103515245u + 12345u;
    byte = static_cast<std::uint8_t>('a' + (state >> 16) % 6);
  }
  return content;
}

// Content the codec finds nothing in: every byte a literal.
Bytes Noise(std::size_t size, std::uint32_t seed) {
  Bytes content(size);
  std::uint32_t state = seed;
  for (std::uint8_t& byte : content) {
    state = state * 1664525u + 1013904223u;
    byte = static_cast<std::uint8_t>(state >> 24);
  }
  return content;
}

struct Tree {
  const char* name;
  std::function<void(const std::string& root)> make;
};

const Tree kTrees[] = {
    {"empty files only",
     [](const std::string& root) {
       for (const char* name : {"a.txt", "b/c.txt", "d.txt"})
         test::WriteFile(root + "/" + name, {});
     }},
    {"one large file",
     [](const std::string& root) { test::WriteFile(root + "/big.bin", Content(600000, 3)); }},
    {"many small files",
     [](const std::string& root) {
       for (int i = 0; i < 40; ++i) {
         test::WriteFile(
             root + "/f" + std::to_string(i / 10) + "/" + std::to_string(i) + ".txt",
             Content(static_cast<std::size_t>(1 + i * 97), static_cast<std::uint32_t>(i)));
       }
     }},
    {"mixed, with empty files, noise and a link left out",
     [](const std::string& root) {
       test::WriteFile(root + "/0.txt", ToBytes("first"));
       test::WriteFile(root + "/1.bin", Content(300000, 11));
       test::WriteFile(root + "/2.txt", {});
       test::WriteFile(root + "/3.bin", Noise(70000, 5));
       test::WriteFile(root + "/4/a.txt", Content(1000, 6));
       test::WriteFile(root + "/4/b.bin", Content(200000, 12));
       test::WriteFile(root + "/5.txt", {});
       test::WriteFile(root + "/6.bin", Content(5000, 13));
       std::filesystem::create_directory_symlink(root + "/4", root + "/7-link");
     }},
};

class PackAheadTest : public ::testing::Test {
 protected:
  test::ScopedTimeZone zone{"UTC"};
  test::TempFolder dir;
  std::string src = dir / "mod";
  std::string dest = dir / "out";
  std::string archive = dir / "out/mod.pbo";

  void SetUp() override { test::MakeFolder(dest); }

  Status Pack(FileSystem& fs, OperationObserver& observer, unsigned workers) {
    PackOptions options;
    options.method = PackMethod::kCompressed;
    options.entryWorkers = workers;
    return PackFolder(fs, src, dest, options, observer);
  }

  // The previous archive and backup a failed or stopped pack must leave as they were.
  void PutPrevious() {
    test::WriteFile(archive, ToBytes("previous archive"));
    test::WriteFile(archive + ".bak", ToBytes("older backup"));
  }
  void ExpectPreviousUntouched(const std::string& where) {
    EXPECT_EQ(test::ListTree(dest), (std::vector<std::string>{"mod.pbo", "mod.pbo.bak"})) << where;
    EXPECT_EQ(test::ReadFile(archive), ToBytes("previous archive")) << where;
    EXPECT_EQ(test::ReadFile(archive + ".bak"), ToBytes("older backup")) << where;
  }
};

TEST_F(PackAheadTest, EveryWorkerCountGivesTheOneThreadArchiveAndCalls) {
  for (const Tree& tree : kTrees) {
    std::filesystem::remove_all(src);
    tree.make(src);
    PosixFileSystem fs;
    RecordingObserver alone;
    ASSERT_TRUE(Pack(fs, alone, 1)) << tree.name;
    const Bytes expected = test::ReadFile(archive);
    for (const unsigned workers : kWorkerCounts) {
      const std::string where =
          std::string(tree.name) + ", " + std::to_string(workers) + " workers";
      std::filesystem::remove_all(dest);
      test::MakeFolder(dest);
      RecordingObserver observer;
      ASSERT_TRUE(Pack(fs, observer, workers)) << where;
      EXPECT_EQ(test::ReadFile(archive), expected) << where;
      EXPECT_EQ(observer.calls(), alone.calls()) << where;
    }
  }
}

// Stopped at every question it asks, the pack ends at the same point with the same calls
// before it for every worker count, and leaves the previous archive as it was.
TEST_F(PackAheadTest, StopAtEveryQuestionEndsAtTheSamePointForEveryWorkerCount) {
  kTrees[3].make(src);
  PosixFileSystem fs;
  RecordingObserver counting;
  ASSERT_TRUE(Pack(fs, counting, 1));
  const std::size_t questions = counting.asked();
  // Between the entries and within the larger ones (every 1024 groups).
  ASSERT_GE(questions, 20u);
  for (std::size_t stopAt = 1; stopAt <= questions; ++stopAt) {
    PutPrevious();
    RecordingObserver alone(stopAt);
    ASSERT_EQ(Pack(fs, alone, 1).code, StatusCode::kInterrupted) << stopAt;
    for (const unsigned workers : kWorkerCounts) {
      const std::string where =
          "stop at " + std::to_string(stopAt) + ", " + std::to_string(workers) + " workers";
      PutPrevious();
      RecordingObserver stopping(stopAt);
      const Status status = Pack(fs, stopping, workers);
      EXPECT_EQ(status.code, StatusCode::kInterrupted) << where;
      EXPECT_EQ(stopping.calls(), alone.calls()) << where;
      ExpectPreviousUntouched(where);
    }
  }
}

// A file that cannot be read, whose length changed since the walk, or whose reading ran out
// of memory, fails the pack with the one-thread run's status after the one-thread run's
// calls, whichever worker read it and however far ahead.
TEST_F(PackAheadTest, AFailedFileIsReportedAsOnOneThread) {
  kTrees[3].make(src);
  struct Case {
    const char* name;
    StatusCode expected;
  };
  for (const Case& c : {Case{"cannot read", StatusCode::kCannotReadFile},
                        Case{"changed length", StatusCode::kFileChangedLength},
                        Case{"memory ran out", StatusCode::kOutOfMemory}}) {
    for (const std::string failing : {"0.txt", "3.bin", "4/b.bin", "6.bin"}) {
      test::FaultyFileSystem fs;
      const std::string native = src + "/" + failing;
      fs.beforeRead = [&](std::string path) -> std::optional<std::string> {
        std::replace(path.begin(), path.end(), '\\', '/');
        if (path != native) return std::nullopt;
        switch (c.expected) {
          case StatusCode::kFileChangedLength:
            test::WriteFile(native, ToBytes("now of another length"));
            return std::nullopt;
          case StatusCode::kOutOfMemory:
            // On a worker thread an exception that escaped would end the process.
            throw std::bad_alloc();
          default:
            return "injected";
        }
      };
      const Bytes original = test::ReadFile(native);
      PutPrevious();
      RecordingObserver alone;
      const Status expected = Pack(fs, alone, 1);
      ASSERT_FALSE(expected) << c.name << " " << failing;
      EXPECT_EQ(expected.code, c.expected) << c.name << " " << failing;
      for (const unsigned workers : kWorkerCounts) {
        const std::string where =
            std::string(c.name) + " " + failing + ", " + std::to_string(workers) + " workers";
        test::WriteFile(native, original);
        PutPrevious();
        RecordingObserver observer;
        const Status status = Pack(fs, observer, workers);
        EXPECT_EQ(status.code, expected.code) << where;
        EXPECT_EQ(status.path, expected.path) << where;
        EXPECT_EQ(status.reason, expected.reason) << where;
        EXPECT_EQ(observer.calls(), alone.calls()) << where;
        ExpectPreviousUntouched(where);
      }
      test::WriteFile(native, original);
    }
  }
}

// The workers read at most kAheadFilesPerWorker files each ahead of the one the calling
// thread is at, so
// the memory held stays bounded however far behind the caller falls (here: it takes its
// time answering its second question, the one before the first block).
TEST_F(PackAheadTest, WorkersReadABoundedNumberOfFilesAhead) {
  kTrees[2].make(src);
  for (const unsigned workers : kWorkerCounts) {
    test::FaultyFileSystem fs;
    std::atomic<int> reads{0};
    fs.beforeRead = [&](const std::string&) -> std::optional<std::string> {
      ++reads;
      return std::nullopt;
    };
    class SlowCaller final : public OperationObserver {
     public:
      explicit SlowCaller(std::atomic<int>& reads) : reads_(reads) {}
      bool StopRequested() override {
        if (++asked_ == 2) {
          std::this_thread::sleep_for(std::chrono::milliseconds(300));
          readsAhead = reads_.load();
        }
        return false;
      }
      int readsAhead = -1;

     private:
      std::atomic<int>& reads_;
      int asked_ = 0;
    } caller(reads);
    ASSERT_TRUE(Pack(fs, caller, workers));
    EXPECT_GE(caller.readsAhead, 1) << workers << " workers";
    EXPECT_LE(caller.readsAhead, static_cast<int>(kAheadFilesPerWorker * workers))
        << workers << " workers";
  }
}

// Beyond a file per worker, the files read ahead hold at most the bytes allowed: large
// files in a 32-bit caller would otherwise fill its address space. Each block is still
// the one compressing its file alone gives.
TEST_F(PackAheadTest, FilesReadAheadStayWithinTheBytesAllowed) {
  constexpr int kFiles = 30;
  constexpr std::int32_t kSize = 1000;
  std::vector<AheadJob> jobs;
  for (int i = 0; i < kFiles; ++i) {
    const std::string path = src + "/f" + std::to_string(i);
    test::WriteFile(path, test::Pseudorandom(kSize, static_cast<unsigned>(i)));
    jobs.push_back(AheadJob{path, kSize, true, std::int64_t{i} * kSize});
  }
  auto read = [](FileSystem& fs, const std::string& path, std::int32_t size,
                 std::vector<std::uint8_t>& content) {
    const IoResult done = fs.ReadWholeFile(path, content);
    if (!done || content.size() != static_cast<std::size_t>(size)) {
      return Status::Failed(StatusCode::kCannotReadFile, path);
    }
    return Status::Ok();
  };
  struct Row {
    unsigned workers;
    std::uint64_t bytes;
    int most;  // files read before the first is followed
  };
  for (const Row& row : {Row{2, 5 * kSize, 5}, Row{2, 0, 2}, Row{3, 100 * kSize, 24}}) {
    test::FaultyFileSystem fs;
    std::atomic<int> reads{0};
    fs.beforeRead = [&](const std::string&) -> std::optional<std::string> {
      ++reads;
      return std::nullopt;
    };
    BlocksAhead ahead(fs, jobs, row.workers, read, row.bytes);
    ASSERT_TRUE(ahead.HasWorkers());
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_LE(reads.load(), row.most) << row.workers << " workers, " << row.bytes << " bytes";
    EXPECT_GE(reads.load(), static_cast<int>(row.workers));
    std::vector<std::uint8_t> block;
    for (int i = 0; i < kFiles; ++i) {
      ASSERT_TRUE(ahead.Follow(
          static_cast<std::size_t>(i), [] {}, [](std::int32_t) {}, block));
      const Bytes content = test::Pseudorandom(kSize, static_cast<unsigned>(i));
      EXPECT_EQ(block, CompressEntry(content.data(), content.size(), [](std::int32_t) {}));
    }
  }
}

}  // namespace
}  // namespace pbo
