#include "core/parallel_encoder.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/encoder.hpp"
#include "reference_encoder.hpp"
#include "test_data.hpp"

namespace pbo {
namespace {

using testdata::Bytes;

struct Compressed {
  Bytes block;
  std::vector<std::int32_t> progress;
};

Compressed Sequential(const Bytes& content) {
  Compressed out;
  out.block = CompressEntry(content.data(), content.size(),
                            [&](std::int32_t done) { out.progress.push_back(done); });
  return out;
}

Compressed Parallel(const Bytes& content, unsigned workers, std::size_t chunkSize) {
  Compressed out;
  out.block = CompressEntryParallel(content.data(), content.size(), {workers, chunkSize},
                                    [&](std::int32_t done) { out.progress.push_back(done); });
  return out;
}

// Content made of one pattern repeated: a parse begun inside it lands on the positions of
// the whole entry's parse only when it starts in step with it, so most boundaries never
// meet and the writer parses on by itself.
Bytes Repeated(const std::string& pattern, std::size_t size) {
  Bytes content(size);
  for (std::size_t i = 0; i < size; ++i)
    content[i] = static_cast<std::uint8_t>(pattern[i % pattern.size()]);
  return content;
}

struct Input {
  std::string name;
  Bytes content;
};

class ParallelEncoder : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    seed_ = testdata::TestSeed();
    std::printf("parallel encoder seed: %llu (set PBO_TEST_SEED to repeat)\n",
                static_cast<unsigned long long>(seed_));
  }
  static std::uint64_t Seed(std::uint64_t salt) { return seed_ * 1000003u + salt; }

  // Every input at every chunk size and worker count gives the sequential encoder's block
  // and progress; the sequential block is checked against the exhaustive search first
  // when `withReference`.
  static void ExpectSameEverywhere(const std::vector<Input>& inputs,
                                   const std::vector<std::size_t>& chunkSizes, bool withReference) {
    for (const Input& input : inputs) {
      const Compressed expected = Sequential(input.content);
      if (withReference) {
        ASSERT_EQ(expected.block,
                  reference::CompressEntry(input.content.data(), input.content.size(),
                                           [](std::int32_t) {}))
            << input.name;
      }
      for (const std::size_t chunk : chunkSizes) {
        for (const unsigned workers : {1u, 2u, 3u, 7u}) {
          const Compressed got = Parallel(input.content, workers, chunk);
          ASSERT_EQ(got.block, expected.block)
              << input.name << " (size " << input.content.size() << "), chunk " << chunk << ", "
              << workers << " workers, seed " << seed_;
          ASSERT_EQ(got.progress, expected.progress)
              << input.name << ", chunk " << chunk << ", " << workers << " workers";
        }
      }
    }
  }

  static std::uint64_t seed_;
};
std::uint64_t ParallelEncoder::seed_ = 0;

// Boundaries everywhere: chunks of a few bytes put them between items, inside matches,
// inside the spaces before the content and at the window's edge.
TEST_F(ParallelEncoder, TinyChunksGiveTheSequentialBlock) {
  const std::size_t size = 6000;
  const std::vector<Input> inputs = {
      {"class text", testdata::ClassConfigText(size, Seed(1))},
      {"model binary", testdata::ModelLikeBinary(size, Seed(2))},
      {"random bytes", testdata::RandomBytes(size, Seed(3))},
      {"letters ab", testdata::RandomFromAlphabet(size, "ab", Seed(4))},
      {"spaces around text",
       testdata::Padded(testdata::ClassConfigText(size - 100, Seed(5)), 60, 40)},
  };
  ExpectSameEverywhere(inputs, {7, 64, 1000, 4095, 4096}, true);
}

// Periodic content: the parses of neighbouring chunks run side by side and never meet
// (a run of one byte, short and long periods) or meet only now and then.
TEST_F(ParallelEncoder, PeriodicContentWhereParsesNeverMeet) {
  const std::size_t size = 12000;
  const std::vector<Input> inputs = {
      {"run of one byte", testdata::Run(size, 'a')},
      {"run of spaces", testdata::Run(size, ' ')},
      {"period 2", Repeated("ab", size)},
      {"period 3", Repeated("abc", size)},
      {"period 7", Repeated("abcdefg", size)},
      {"period 19", Repeated("abcdefghijklmnopqrs", size)},
      {"period 1000", Repeated(std::string(reinterpret_cast<const char*>(
                                               testdata::RandomBytes(1000, Seed(6)).data()),
                                           1000),
                               size)},
  };
  ExpectSameEverywhere(inputs, {16, 100, 4096, 7777}, false);
}

// Entries shorter than a chunk, or of one chunk and a few bytes; and chunks of a single
// byte, so a boundary falls between every two items.
TEST_F(ParallelEncoder, EntriesAroundOneChunk) {
  std::vector<Input> inputs;
  for (const std::size_t size : {1u, 2u, 3u, 4u, 17u, 18u, 19u, 63u, 64u, 65u, 129u}) {
    inputs.push_back(
        {"ab " + std::to_string(size), testdata::RandomFromAlphabet(size, "ab", Seed(size))});
    inputs.push_back({"spaces " + std::to_string(size), testdata::Run(size, ' ')});
  }
  ExpectSameEverywhere(inputs, {1, 64}, true);
}

// Chunks chosen by the encoder itself, on content large enough to be split.
TEST_F(ParallelEncoder, ChosenChunksGiveTheSequentialBlock) {
  const std::size_t size = 2 * 1024 * 1024 + 77;
  const std::vector<Input> inputs = {
      {"class text", testdata::ClassConfigText(size, Seed(7))},
      {"model binary", testdata::ModelLikeBinary(size, Seed(8))},
      {"run then ab",
       [&] {
         Bytes content = testdata::Run(size / 2, 'x');
         const Bytes tail = testdata::RandomFromAlphabet(size - size / 2, "ab", Seed(9));
         content.insert(content.end(), tail.begin(), tail.end());
         return content;
       }()},
  };
  ASSERT_NE(ParallelChunkSize(size, {2, 0}), 0u);
  ExpectSameEverywhere(inputs, {0}, false);
}

TEST(ParallelChunks, ChosenSizesKeepTheirBounds) {
  struct Case {
    std::size_t size;
    unsigned workers;
    std::size_t expected;
  };
  const Case cases[] = {
      {100 * 1024 * 1024, 1, 0},          // one worker: the calling thread alone
      {2 * kMinParallelChunk - 1, 2, 0},  // too small to fill two chunks
      {2 * kMinParallelChunk, 2, kMinParallelChunk},
      {1024 * 1024, 2, 128 * 1024},          // four chunks per worker
      {1024 * 1024 * 1024, 2, 1024 * 1024},  // but no larger than 1 MB
      {5, 4, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ParallelChunkSize(c.size, {c.workers, 0}), c.expected)
        << c.size << " bytes, " << c.workers << " workers";
  }
  EXPECT_EQ(ParallelChunkSize(10, {1, 3}), 3u) << "a chunk size given is used as it is";
}

// A stop asked for by the caller (an exception from the progress notice) ends the call
// with every worker ended, however far the parses have gone.
TEST(ParallelStop, AnExceptionFromTheProgressNoticeLeavesTheCall) {
  const Bytes content = testdata::ModelLikeBinary(2 * 1024 * 1024, 5);
  for (const int after : {1, 100, 5000}) {
    int groups = 0;
    EXPECT_THROW(CompressEntryParallel(content.data(), content.size(), {3, 4096},
                                       [&](std::int32_t) {
                                         if (++groups == after) throw std::runtime_error("stop");
                                       }),
                 std::runtime_error)
        << after;
    EXPECT_EQ(groups, after);
  }
}

}  // namespace
}  // namespace pbo
