// The tool's own building blocks: SHA-1, name patterns, the walk order and the reader of
// later archives.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "cli/glob.hpp"
#include "cli/parallel_compressor.hpp"
#include "core/archive_index.hpp"
#include "core/encoder.hpp"
#include "core/layout.hpp"
#include "core/names.hpp"
#include "core/sha1.hpp"
#include "ops/operations.hpp"
#include "platform/posix/posix_file_system.hpp"
#include "tool_test_support.hpp"

namespace pbo::tooltest {
namespace {

std::string Sha1Hex(std::string_view text) {
  return ToHex(ComputeSha1(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(ToolSha1, KnownVectors) {
  EXPECT_EQ(Sha1Hex("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d");
  EXPECT_EQ(Sha1Hex(""), "da39a3ee5e6b4b0d3255bfef95601890afd80709");
  EXPECT_EQ(Sha1Hex("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
  EXPECT_EQ(Sha1Hex(std::string(1000000, 'a')), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
}

TEST(ToolSha1, PiecewiseUpdatesEqualOneUpdate) {
  // Lengths around the 64-byte block and the 56-byte padding boundary.
  const std::string text(200, 'x');
  for (std::size_t split : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 199u}) {
    Sha1 sha;
    const auto* data = reinterpret_cast<const std::uint8_t*>(text.data());
    sha.Update(data, split);
    sha.Update(data + split, text.size() - split);
    EXPECT_EQ(ToHex(sha.Finish()), Sha1Hex(text)) << "split " << split;
  }
}

TEST(ToolGlob, MatchesLikeWindowsNames) {
  struct Case {
    const char* pattern;
    const char* path;
    bool matches;
  };
  const Case cases[] = {
      {"*.cpp", "config.cpp", true},
      {"*.cpp", "sub\\deep\\Config.CPP", true},  // no separator: the last component
      {"*.cpp", "config.cpp.bak", false},
      {"sub\\*.txt", "sub\\a.txt", true},
      {"sub/*.txt", "sub\\a.txt", true},            // either separator
      {"sub\\*.txt", "sub\\deeper\\a.txt", false},  // * stays within a component
      {"sub\\**", "sub\\deeper\\a.txt", true},
      {"**\\a.txt", "a.txt", true},  // **\ may stand for no folder at all
      {"**\\a.txt", "x\\y\\a.txt", true},
      {"?.txt", "a.txt", true},
      {"?.txt", "ab.txt", false},
      {"sub?a.txt", "sub\\a.txt", false},        // no separator: only the last component
      {"x\\sub?a.txt", "x\\sub\\a.txt", false},  // '?' never stands for a separator
      {"x\\sub?a.txt", "x\\subXa.txt", true},
      {"x\\*", "x\\sub\\a.txt", false},  // nor does '*'
      {"x\\***", "x\\sub\\a.txt", true},
      {"**\\**\\a.txt", "a.txt", true},
      {"x\\a**b", "x\\a\\y\\b", true},
      {"data", "Data", true},
      {"textures\\*", "textures\\x.paa", true},
      {"", "a", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(tool::GlobMatches(c.pattern, c.path), c.matches) << c.pattern << " ~ " << c.path;
  }
  // Many stars against a long name that almost matches: a backtracking matcher tries every
  // way of placing the stars and does not finish within the test's time limit.
  const std::string almost(200, 'a');
  EXPECT_FALSE(tool::GlobMatches("*a*a*a*a*a*a*a*a*a*a*b", almost));
  EXPECT_TRUE(tool::GlobMatches("*a*a*a*a*a*a*a*a*a*a*b", almost + "b"));
}

class ToolFolderWalk : public ToolTest {};

TEST_F(ToolFolderWalk, OrderIsThePosixPlatformOrder) {
  // The tool sorts each folder so Windows and Linux agree; the order must be the one the
  // library's packers get from the POSIX platform, or the archives would differ.
  const std::vector<std::string> names = {"b", "A", "_x", "a", "B", "a_b", "ab", "[c", "Z", "~"};
  const fs::path folder = dir() / "walk";
  fs::create_directories(folder);
  for (const std::string& name : names) WriteBytes(folder / name, {});
  PosixFileSystem posix;
  std::vector<FolderItem> listed;
  ASSERT_TRUE(posix.ListFolder(folder.string(), listed));
  std::vector<std::string> platformOrder;
  for (const FolderItem& item : listed) platformOrder.push_back(item.name);
  std::vector<std::string> toolOrder = names;
  std::sort(toolOrder.begin(), toolOrder.end(),
            [](const std::string& a, const std::string& b) { return ListedBefore(a, b); });
  EXPECT_EQ(toolOrder, platformOrder);
  // The order of Windows file systems: letters folded to upper case, so "[", "_" and "~"
  // follow "Z"; names equal but for case keep a fixed order.
  const std::vector<std::string> windowsOrder = {"A", "a", "ab", "a_b", "B",
                                                 "b", "Z", "[c", "_x",  "~"};
  EXPECT_EQ(platformOrder, windowsOrder);
}

TEST(ToolArchiveIndex, ReadsPropertiesEntriesAndTrailer) {
  ArchiveLayout layout;
  layout.properties = {{{"prefix", "x\\y"}, {"version", "7"}}};
  layout.entries = {StoredEntry("a.txt", BytesOf("abc")),
                    CompressedEntry("sub/b.txt", BytesOf("hello hello hello"))};
  for (const bool trailer : {false, true}) {
    layout.sha1Trailer = trailer;
    const Bytes archive = AssembleArchive(layout);
    const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
    ASSERT_EQ(index.status, IndexStatus::kOk);
    ASSERT_TRUE(index.hasProperties);
    EXPECT_EQ(index.properties, (*layout.properties));
    ASSERT_EQ(index.entries.size(), 2u);
    EXPECT_EQ(index.entries[1].entry.Name, "sub\\b.txt");
    EXPECT_EQ(index.entries[1].blockOffset, index.entries[0].blockEnd);
    EXPECT_EQ(index.storedSha1.has_value(), trailer);
    EXPECT_EQ(index.unexpectedTrailingBytes, 0u);
  }
}

TEST(ToolArchiveIndex, CutAtEveryLengthNeverReadsPastTheEnd) {
  ArchiveLayout layout;
  layout.properties = {{{"prefix", "p"}}};
  layout.entries = {StoredEntry("a.txt", BytesOf("abc")),
                    CompressedEntry("b.txt", BytesOf("bbbbbbbbbbbbbbbbbbbbbbbbbbbbbb"))};
  const Bytes whole = AssembleArchive(layout);
  const ArchiveIndex full = ReadArchiveIndex(whole.data(), whole.size());
  ASSERT_EQ(full.status, IndexStatus::kOk);
  for (std::size_t length = 0; length < whole.size(); ++length) {
    // A copy of exactly `length` bytes, so the sanitizers see any read beyond it.
    const Bytes cut(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(length));
    const ArchiveIndex index = ReadArchiveIndex(cut.data(), cut.size());
    if (length < full.dataOffset) {
      EXPECT_NE(index.status, IndexStatus::kOk) << "length " << length;
    } else {
      ASSERT_EQ(index.status, IndexStatus::kOk) << "length " << length;
      EXPECT_TRUE(index.BlockPastEnd(index.entries.back())) << "length " << length;
    }
  }
}

TEST(ToolArchiveIndex, ProductEntryIsSkippedAsTheLibraryDoes) {
  Bytes archive(kProductEntrySize, 0);
  std::copy(kProductTag, kProductTag + kProductTagLength, archive.begin() + kProductTagOffset);
  const Bytes rest = AssembleArchive({{StoredEntry("a.txt", BytesOf("abc"))}, {}, false});
  archive.insert(archive.end(), rest.begin(), rest.end());
  const ArchiveIndex index = ReadArchiveIndex(archive.data(), archive.size());
  ASSERT_EQ(index.status, IndexStatus::kOk);
  EXPECT_TRUE(index.hasProductEntry);
  ASSERT_EQ(index.entries.size(), 1u);
  EXPECT_EQ(index.entries[0].entry.Name, "a.txt");
}

}  // namespace
}  // namespace pbo::tooltest

namespace pbo::tooltest {
namespace {

class ToolPipelineTest : public ToolTest {};

TEST_F(ToolPipelineTest, HandsBlocksOnInOrderAndStopsAtTheFirstFailure) {
  std::vector<BlockJob> jobs;
  for (int i = 0; i < 24; ++i) {
    const fs::path path = dir() / ("f" + std::to_string(i));
    WriteBytes(path, Bytes(static_cast<std::size_t>(1000 + 97 * i), static_cast<std::uint8_t>(i)));
    // Every third entry stored: its block is the file itself.
    jobs.push_back({path.string(), "f", static_cast<std::uint64_t>(1000 + 97 * i), i % 3 != 0});
  }
  PosixFileSystem posix;
  auto noProgress = [](std::uint64_t, std::string_view) {};
  auto noStop = [] { return false; };
  for (const unsigned threads : {1u, 3u}) {
    tool::ParallelCompressor compressor(threads);
    std::vector<std::size_t> order;
    auto consume = [&](std::size_t index, const std::uint8_t* block, std::size_t size) {
      const Bytes content(jobs[index].size, static_cast<std::uint8_t>(index));
      const Bytes expected =
          jobs[index].compress ? CompressEntry(content.data(), content.size(), [](std::int32_t) {})
                               : content;
      EXPECT_TRUE(Bytes(block, block + size) == expected) << index;
      order.push_back(index);
      return Status::Ok();
    };
    ASSERT_TRUE(compressor.Run(posix, jobs, consume, noProgress, noStop));
    ASSERT_EQ(order.size(), jobs.size());
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], i);

    // A file whose length is not the one the header recorded, and one that is gone.
    for (const bool missing : {false, true}) {
      std::vector<BlockJob> broken = jobs;
      if (missing) {
        broken[9].path = (dir() / "gone").string();
      } else {
        broken[9].size += 1;
      }
      order.clear();
      const Status failure = compressor.Run(posix, broken, consume, noProgress, noStop);
      EXPECT_EQ(order.size(), 9u) << "threads " << threads;
      EXPECT_EQ(failure.path, broken[9].path);
      EXPECT_EQ(failure.code,
                missing ? StatusCode::kCannotReadFile : StatusCode::kFileChangedLength);
    }
  }
}

// Changes the last file between the walk and its reading, as another program might.
class ChangingCompressor final : public BlockCompressor {
 public:
  enum class Change { kGrows, kShrinks };
  explicit ChangingCompressor(Change change) : change_(change) {}

  Status Run(FileSystem& fs, const std::vector<BlockJob>& jobs, BlockConsumer consume,
             BlockProgress progress, BlockStopQuery stopRequested) override {
    // The packer's paths separate folders with '\', which the platform reads as '/'.
    std::string path = jobs.back().path;
    std::replace(path.begin(), path.end(), '\\', '/');
    const fs::path last = path;
    Bytes content = ReadBytes(last);
    if (change_ == Change::kGrows) {
      content.push_back('+');
    } else {
      content.pop_back();
    }
    WriteBytes(last, content);
    return inner_.Run(fs, jobs, consume, progress, stopRequested);
  }

 private:
  Change change_;
  tool::ParallelCompressor inner_{2};
};

TEST_F(ToolPipelineTest, AFileThatChangesItsLengthFailsThePackAndLosesNothing) {
  const fs::path source = dir() / "out";
  const fs::path archive = dir() / "out.pbo";
  WriteBytes(archive, BytesOf("previous archive"));
  WriteBytes(dir() / "out.pbo.bak", BytesOf("older backup"));
  PosixFileSystem posix;
  OperationObserver quiet;
  for (const PackMethod method : {PackMethod::kCompressed, PackMethod::kStored}) {
    for (const auto change :
         {ChangingCompressor::Change::kGrows, ChangingCompressor::Change::kShrinks}) {
      WriteBytes(source / "a.txt", BytesOf("aaaa"));
      WriteBytes(source / "b.txt", BytesOf("bbbb"));
      ChangingCompressor changing(change);
      PackOptions options;
      options.method = method;
      options.compressor = &changing;
      const Status status = PackFolder(posix, source.string(), {}, options, quiet);
      EXPECT_EQ(status.code, StatusCode::kFileChangedLength);
      EXPECT_TRUE(ReadBytes(archive) == BytesOf("previous archive"));
      EXPECT_TRUE(ReadBytes(dir() / "out.pbo.bak") == BytesOf("older backup"));
    }
  }
  tool::ParallelCompressor compressor(2);
  PackOptions options;
  options.compressor = &compressor;
  EXPECT_TRUE(PackFolder(posix, source.string(), {}, options, quiet));
  EXPECT_TRUE(ReadBytes(dir() / "out.pbo.bak") == BytesOf("previous archive"));
}

// The last files (fewer than the threads) are each compressed in pieces by all threads;
// a single file by all of them too. Every block is still the file's own.
TEST_F(ToolPipelineTest, LargeFilesLeftAtTheEndGiveTheirOwnBlocks) {
  std::vector<BlockJob> jobs;
  std::vector<Bytes> contents;
  for (int i = 0; i < 6; ++i) {
    // Three small files, then three of 300 KB of a small alphabet.
    Bytes content(i < 3 ? std::size_t{5000} : std::size_t{300} << 10);
    std::uint32_t state = static_cast<std::uint32_t>(i) + 1;
    for (std::uint8_t& byte : content) {
      state = state * 1103515245u + 12345u;
      byte = static_cast<std::uint8_t>('a' + (state >> 16) % 9);
    }
    const fs::path path = dir() / ("f" + std::to_string(i));
    WriteBytes(path, content);
    jobs.push_back({path.string(), "f", content.size(), true});
    contents.push_back(std::move(content));
  }
  PosixFileSystem posix;
  auto noStop = [] { return false; };
  for (const std::size_t count : {std::size_t{1}, jobs.size()}) {
    const std::vector<BlockJob> run(jobs.end() - static_cast<std::ptrdiff_t>(count), jobs.end());
    for (const unsigned threads : {1u, 2u, 3u}) {
      tool::ParallelCompressor compressor(threads);
      std::size_t handed = 0;
      std::uint64_t lastDone = 0;
      auto consume = [&](std::size_t index, const std::uint8_t* block, std::size_t size) {
        const Bytes& content = contents[jobs.size() - count + index];
        EXPECT_TRUE(Bytes(block, block + size) ==
                    CompressEntry(content.data(), content.size(), [](std::int32_t) {}))
            << index << ", " << threads << " threads";
        ++handed;
        return Status::Ok();
      };
      auto progress = [&](std::uint64_t done, std::string_view) { lastDone = done; };
      ASSERT_TRUE(compressor.Run(posix, run, consume, progress, noStop));
      EXPECT_EQ(handed, count);
      std::uint64_t total = 0;
      for (const BlockJob& job : run) total += job.size;
      EXPECT_EQ(lastDone, total) << threads << " threads";
    }
  }
}

// A stop asked for while blocks are compressed: the run ends with kInterrupted having
// handed on no block after the stop, and returns at all only once its threads are joined
// (a thread left running would end the process when the run's objects go).
TEST_F(ToolPipelineTest, AStopEndsTheRunWithItsThreadsJoined) {
  std::vector<BlockJob> jobs;
  for (int i = 0; i < 6; ++i) {
    const fs::path path = dir() / ("f" + std::to_string(i));
    Bytes content(std::size_t{1} << 20);
    for (std::size_t at = 0; at < content.size(); ++at) {
      content[at] = static_cast<std::uint8_t>('a' + (at * 2654435761u >> 13) % 7);
    }
    WriteBytes(path, content);
    jobs.push_back({path.string(), "f", content.size(), i != 2});
  }
  PosixFileSystem posix;
  auto noProgress = [](std::uint64_t, std::string_view) {};
  for (const unsigned threads : {1u, 3u}) {
    tool::ParallelCompressor compressor(threads);
    for (std::size_t stopAt = 1; stopAt <= jobs.size(); ++stopAt) {
      std::size_t asked = 0;
      std::size_t consumed = 0;
      auto stopRequested = [&] { return ++asked >= stopAt; };
      auto consume = [&](std::size_t, const std::uint8_t*, std::size_t) {
        ++consumed;
        return Status::Ok();
      };
      const Status status = compressor.Run(posix, jobs, consume, noProgress, stopRequested);
      EXPECT_EQ(status.code, StatusCode::kInterrupted) << threads << " threads, " << stopAt;
      // Each block is preceded by at least one question.
      EXPECT_LT(consumed, stopAt) << threads << " threads";
    }
  }
}

}  // namespace
}  // namespace pbo::tooltest
