#include "core/block_check.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/decoder.hpp"
#include "core/encoder.hpp"
#include "test_data.hpp"

namespace pbo {
namespace {

using testdata::Bytes;

DecodeResult Decoded(const Bytes& block, std::int32_t unpackedSize) {
  std::vector<std::uint8_t> out;
  return DecompressEntry(block.data(), block.size(), unpackedSize, out, [](std::int32_t) {});
}

DecodeResult Checked(const Bytes& block, std::int32_t unpackedSize, unsigned threads,
                     std::size_t chunkSize) {
  // An exact-size copy, so the address sanitizer sees any read past the block.
  const Bytes input(block);
  return CheckCompressedBlock(input.data(), input.size(), unpackedSize, {threads, chunkSize});
}

Bytes Compressed(const Bytes& content) {
  return CompressEntry(content.data(), content.size(), [](std::int32_t) {});
}

std::string Describe(const DecodeResult& r) {
  return "status " + std::to_string(static_cast<int>(r.status)) + " consumed " +
         std::to_string(r.consumed) + " stored " + std::to_string(r.storedSum) + " computed " +
         std::to_string(r.computedSum);
}

// The check and the decoder agree on everything they report.
void ExpectSameVerdict(const Bytes& block, std::int32_t unpackedSize, unsigned threads,
                       std::size_t chunkSize, const std::string& what) {
  const DecodeResult want = Decoded(block, unpackedSize);
  const DecodeResult got = Checked(block, unpackedSize, threads, chunkSize);
  EXPECT_EQ(Describe(got), Describe(want))
      << what << ", " << threads << " threads, chunks of " << chunkSize;
}

struct Input {
  const char* name;
  Bytes content;
};

std::vector<Input> Inputs() {
  return {
      {"one byte", Bytes{'x'}},
      {"class text", testdata::ClassConfigText(20000, 11)},
      {"model-like binary", testdata::ModelLikeBinary(20000, 12)},
      {"random", testdata::RandomBytes(20000, 13)},
      {"a run of spaces", testdata::Run(30000, ' ')},
      {"a run after spaces", testdata::Padded(testdata::Run(9000, 'a'), 5000, 0)},
      {"short alphabet", testdata::RandomFromAlphabet(30000, "ab", 14)},
      {"no repeated triples", testdata::NoRepeatedTriples(3000)},
  };
}

// Cuts everywhere (a chunk per group) and at sizes around the window's: references that
// reach back over one or several chunks, into the spaces before the content, and chunks
// shorter than the window they hand on.
TEST(BlockCheck, GivesTheDecodersVerdictForEveryContentAndCut) {
  for (const Input& input : Inputs()) {
    const Bytes block = Compressed(input.content);
    const auto size = static_cast<std::int32_t>(input.content.size());
    for (const std::size_t chunk : {std::size_t{1}, std::size_t{7}, std::size_t{100},
                                    std::size_t{4095}, std::size_t{5000}, std::size_t{0}}) {
      for (const unsigned threads : {1u, 4u}) {
        ExpectSameVerdict(block, size, threads, chunk, input.name);
      }
    }
    const DecodeResult whole = Checked(block, size, 4, 64);
    EXPECT_EQ(whole.status, DecodeStatus::kOk) << input.name;
    EXPECT_EQ(whole.consumed, block.size()) << input.name;
  }
}

// The stream's structure is the cut walk's to judge: damage at any place is reported as
// the decoder reports it, with the bytes consumed up to the fault.
TEST(BlockCheck, ReportsDamageWhereTheDecoderDoes) {
  const Bytes content = testdata::ClassConfigText(3000, 21);
  const Bytes block = Compressed(content);
  const auto size = static_cast<std::int32_t>(content.size());
  struct Row {
    const char* what;
    Bytes block;
    std::int32_t size;
  };
  Bytes cut = block;
  cut.resize(block.size() / 2);
  Bytes noSum = block;
  noSum.resize(block.size() - 2);
  Bytes zeroDistance = {0x00, 0x00, 0x00};  // a reference of distance 0 first
  Bytes past = Compressed(testdata::Run(20, 'a'));
  const Row rows[] = {
      {"stream cut in half", cut, size},
      {"checksum cut short", noSum, size},
      {"a reference of distance 0", zeroDistance, 3},
      {"content claimed shorter than the stream", past, 5},
      {"content claimed longer than the stream", block, size + 1},
      {"nothing at all", Bytes{}, 4},
  };
  for (const Row& row : rows) {
    for (const unsigned threads : {1u, 4u}) {
      ExpectSameVerdict(row.block, row.size, threads, 16, row.what);
    }
    EXPECT_EQ(Checked(row.block, row.size, 4, 16).status, DecodeStatus::kDamaged) << row.what;
  }
}

// One byte changed at a chunk boundary (the last byte before a cut, the flag byte at it,
// the first item after it) and in the middle of a large chunk: the check fails, as a
// decode of the whole block does; and every single-bit change around the boundaries gets
// the decoder's verdict.
TEST(BlockCheck, FindsOneChangedByteAtAChunkBoundaryAndInsideALargeChunk) {
  const Bytes content = testdata::ClassConfigText(std::size_t{640} << 10, 31);
  const Bytes block = Compressed(content);
  const auto size = static_cast<std::int32_t>(content.size());
  constexpr std::size_t kChunk = std::size_t{200} << 10;
  DecodeResult walk;
  const std::vector<BlockCut> cuts =
      CutCompressedBlock(block.data(), block.size(), size, kChunk, walk);
  ASSERT_EQ(walk.status, DecodeStatus::kOk);
  ASSERT_GE(cuts.size(), 4u);  // three chunks and the end
  const std::size_t boundary = cuts[1].in;
  const std::size_t middle = (cuts[1].in + cuts[2].in) / 2;
  struct Row {
    const char* what;
    std::size_t at;
    std::uint8_t mask;
  };
  const Row rows[] = {
      {"last byte before the cut", boundary - 1, 0x01},
      {"flag byte at the cut", boundary, 0x01},
      {"first item after the cut", boundary + 1, 0x10},
      {"middle of the second chunk", middle, 0x04},
  };
  for (const Row& row : rows) {
    Bytes damaged = block;
    damaged[row.at] ^= row.mask;
    for (const unsigned threads : {1u, 4u}) {
      const DecodeResult got = Checked(damaged, size, threads, kChunk);
      EXPECT_NE(got.status, DecodeStatus::kOk) << row.what << ", " << threads << " threads";
      EXPECT_EQ(Describe(got), Describe(Decoded(damaged, size)))
          << row.what << ", " << threads << " threads";
    }
  }
  for (std::size_t k = 1; k + 1 < cuts.size(); ++k) {
    for (std::size_t at = cuts[k].in - 4; at < cuts[k].in + 4; ++at) {
      for (const int mask : {0x01, 0x80}) {
        Bytes damaged = block;
        damaged[at] ^= static_cast<std::uint8_t>(mask);
        ExpectSameVerdict(damaged, size, 4, kChunk, "byte " + std::to_string(at));
      }
    }
  }
}

}  // namespace
}  // namespace pbo
