/*
 * Holds CompressEntry to exact output bytes, since a block that merely decodes is not enough here.
 * Short examples give whole blocks in hex; for generated inputs, a slow exhaustive encoder in the
 * reference namespace supplies the expected block and progress. MatchFinder is also compared with
 * the exhaustive search position by position, which points to the first wrong match rather than
 * just a differing block. A last test sends blocks through the decoder, a check that does not rest
 * on the two encoders agreeing. The generated inputs depend on one seed, shared by the suite and
 * printed at its start.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "core/decoder.hpp"
#include "core/encoder.hpp"
#include "reference_encoder.hpp"
#include "test_data.hpp"

namespace pbo {
namespace {

using testdata::Bytes;

Bytes FromText(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A null progress drops the reports; the callback itself is still passed, so the encoder runs the
// same way in both cases.
Bytes Compress(const Bytes& content, std::vector<std::int32_t>* progress = nullptr) {
  return CompressEntry(content.data(), content.size(), [&](std::int32_t done) {
    if (progress != nullptr) progress->push_back(done);
  });
}

// Same shape as Compress, so that the two results can be compared directly.
Bytes CompressWithReference(const Bytes& content, std::vector<std::int32_t>* progress = nullptr) {
  return reference::CompressEntry(content.data(), content.size(), [&](std::int32_t done) {
    if (progress != nullptr) progress->push_back(done);
  });
}

// Turns a block into text, so a failed comparison shows both blocks in the notation of the
// expected strings.
std::string Hex(const Bytes& bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text;
  for (std::uint8_t b : bytes) {
    if (!text.empty()) text += ' ';
    text += kDigits[b >> 4];
    text += kDigits[b & 15];
  }
  return text;
}

// --- Blocks given byte for byte -------------------------------------------------------

struct ExampleCase {
  const char* name;
  std::string content;
  std::string expected;  // hex bytes of the whole block
};

// Test names and failure messages show the case's name, not its bytes.
void PrintTo(const ExampleCase& c, std::ostream* os) {
  *os << c.name;
}

class EncoderExample : public testing::TestWithParam<ExampleCase> {};

// Both encoders face the same expected bytes, which also checks the exhaustive one that later
// tests rely on.
TEST_P(EncoderExample, GivesTheExactBlock) {
  const ExampleCase& c = GetParam();
  const Bytes content = FromText(c.content);
  EXPECT_EQ(Hex(Compress(content)), c.expected);
  EXPECT_EQ(Hex(CompressWithReference(content)), c.expected) << "reference encoder";
}

// A search needs at least three bytes left, so in aaa the second a, with two bytes after the
// first, is a literal, while aaaa allows a reference of distance 1 and length 3. In the three
// leading spaces before abc, no source matches all six bytes; equal matches of three go to the
// farthest, distance 18 (12 00). Five spaces alone match in full at distance 1 (01 02). In the
// last case x is followed by 18 spaces copied from distance 19 (13 0F), and the two left over are
// literals.
INSTANTIATE_TEST_SUITE_P(
    Blocks, EncoderExample,
    testing::Values(ExampleCase{"ThreeLiterals", "abc", "07 61 62 63 26 01 00 00"},
                    ExampleCase{"NoWindowByteEqualsFirst", "aaa", "07 61 61 61 23 01 00 00"},
                    ExampleCase{"OverlappingRun", "aaaa", "01 61 01 00 84 01 00 00"},
                    ExampleCase{"RepeatedTriple", "abcabcabc", "07 61 62 63 03 03 72 03 00 00"},
                    ExampleCase{"FullGroup", "abcdefgh", "FF 61 62 63 64 65 66 67 68 24 03 00 00"},
                    ExampleCase{"NinthItemStartsGroup", "abcdefghi",
                                "FF 61 62 63 64 65 66 67 68 01 69 8D 03 00 00"},
                    ExampleCase{"LeadingSpacesFromBeforeContent", "     ", "00 01 02 A0 00 00 00"},
                    ExampleCase{"FarthestVirtualSpaceOnTie", "   abc",
                                "0E 12 00 61 62 63 86 01 00 00"},
                    ExampleCase{"FullMatchOnlyAtFarthestSpace", "x" + std::string(20, ' '),
                                "0D 78 13 0F 20 20 F8 02 00 00"}),
    [](const testing::TestParamInfo<ExampleCase>& testCase) {
      // The name becomes part of the test's name, so it must be unique in the list and made of
      // letters, digits or underscores.
      return std::string(testCase.param.name);
    });

TEST(Encoder, ContentWithoutRepeatsIsAllLiterals) {
  const Bytes content = testdata::NoRepeatedTriples(3000);
  const Bytes block = Compress(content);
  // 3000 literals make 375 groups of nine bytes, 3375 in all, and the checksum adds four.
  ASSERT_EQ(block.size(), 3379u);
  for (std::size_t g = 0; g < 375; ++g) {
    ASSERT_EQ(block[g * 9], 0xFF) << "group " << g;
    for (std::size_t i = 0; i < 8; ++i) ASSERT_EQ(block[g * 9 + 1 + i], content[g * 8 + i]);
  }
  EXPECT_EQ(block, CompressWithReference(content));
}

// --- Progress -------------------------------------------------------------------------

struct ProgressCase {
  const char* name;
  Bytes content;
  std::vector<std::int32_t> expected;
};

// It must stay in the same namespace as ProgressCase, because the test library finds it by
// argument-dependent lookup.
void PrintTo(const ProgressCase& c, std::ostream* os) {
  *os << c.name;
}

class EncoderProgress : public testing::TestWithParam<ProgressCase> {};

// The numbers count content bytes taken in, not block bytes written. For the run of 300, the first
// group takes 1 + 7 * 18 = 127, the second 8 * 18 more to reach 271, and the last 18 + 11 to reach
// 300.
TEST_P(EncoderProgress, ReportsBytesConsumedAfterEveryGroup) {
  const ProgressCase& c = GetParam();
  std::vector<std::int32_t> progress;
  Compress(c.content, &progress);
  EXPECT_EQ(progress, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Groups, EncoderProgress,
    testing::Values(ProgressCase{"OneShortGroup", FromText("abcabcabc"), {9}},
                    ProgressCase{"LiteralsOnly", testdata::NoRepeatedTriples(20), {8, 16, 20}},
                    // A literal, then references of 18 and a shorter last one.
                    ProgressCase{"LongRun", testdata::Run(300, 'a'), {127, 271, 300}}),
    [](const testing::TestParamInfo<ProgressCase>& testCase) {
      return std::string(testCase.param.name);
    });

// --- The fast finder against the exhaustive search -------------------------------------

// Compares MatchFinder with the exhaustive search at every `step`-th position from `first`
// on where a search can happen; reports the first difference only.
void ExpectSameMatches(const Bytes& content, const std::string& label, std::size_t step = 1,
                       std::size_t first = 0) {
  // One finder serves the whole loop and p only grows, so state left by earlier searches is tested
  // along with each result. With a step above 1, the finder also has to cope with positions at
  // which no search was asked for.
  MatchFinder finder(content.data(), content.size());
  for (std::size_t p = first; p + kMinMatch <= content.size(); p += step) {
    // Near the end the match may not run past the content: with five bytes left, n is 5 instead of
    // the maximum.
    const int n = static_cast<int>(std::min<std::size_t>(kMaxMatch, content.size() - p));
    const Match fast = finder.FindMatch(p, n);
    const Match slow = reference::FindMatch(content.data(), content.size(), p, n);
    // Source and length must both agree. A match of equal length from another place would decode
    // to the same content but give different block bytes.
    if (fast.source != slow.source || fast.length != slow.length) {
      ADD_FAILURE() << label << ": size " << content.size() << ", p " << p << ", n " << n
                    << ": finder (" << fast.source << ", " << fast.length << "), exhaustive ("
                    << slow.source << ", " << slow.length << ")";
      return;
    }
  }
}

// Progress is compared too, as it shows where the groups end in the content.
void ExpectSameBlock(const Bytes& content, const std::string& label) {
  std::vector<std::int32_t> fastProgress, slowProgress;
  const Bytes fast = Compress(content, &fastProgress);
  const Bytes slow = CompressWithReference(content, &slowProgress);
  EXPECT_EQ(fast, slow) << label << ": size " << content.size();
  EXPECT_EQ(fastProgress, slowProgress) << label;
}

// Fixture for the generated inputs; its static seed is set once, before the first test of the
// suite runs.
class EncoderEquivalence : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    seed_ = testdata::TestSeed();
    std::printf("encoder equivalence seed: %llu (set PBO_TEST_SEED to repeat)\n",
                static_cast<unsigned long long>(seed_));
  }
  // Gives each input its own seed, derived from the suite's. Unsigned arithmetic wraps, so a large
  // suite seed does no harm, and different salts under one suite seed give different results.
  std::uint64_t Seed(std::uint64_t salt) const { return seed_ * 1000003u + salt; }
  // Puts the suite seed into failure messages, so the run can be repeated from the message alone.
  std::string Label(const char* name, std::uint64_t salt) const {
    return std::string(name) + " (seed " + std::to_string(seed_) + ", salt " +
           std::to_string(salt) + ")";
  }

  static std::uint64_t seed_;
};
std::uint64_t EncoderEquivalence::seed_ = 0;

// Inputs of one to two windows: every position, including those where the spaces before
// the content leave the window (4077 to 4095).
TEST_F(EncoderEquivalence, EveryPositionOfGeneratedInputs) {
  struct Input {
    const char* name;
    Bytes content;
  };
  const std::size_t size = 9000;
  // Small alphabets and runs give many equal matches, where the choice of source matters; random
  // bytes give few matches.
  const Input inputs[] = {
      {"random bytes", testdata::RandomBytes(size, Seed(1))},
      {"letters ab", testdata::RandomFromAlphabet(size, "ab", Seed(2))},
      {"letters abc", testdata::RandomFromAlphabet(size, "abc", Seed(3))},
      {"letters and spaces", testdata::RandomFromAlphabet(size, "a  b", Seed(4))},
      {"run of a", testdata::Run(size, 'a')},
      {"run of spaces", testdata::Run(size, ' ')},
      {"class text", testdata::ClassConfigText(size, Seed(5))},
      {"model binary", testdata::ModelLikeBinary(size, Seed(6))},
      // Below 8 KB the finder uses smaller tables.
      {"small model binary", testdata::ModelLikeBinary(6000, Seed(17))},
      {"small class text", testdata::ClassConfigText(6000, Seed(18))},
      {"spaces around text", testdata::Padded(testdata::ClassConfigText(size, Seed(7)), 25, 40)},
      {"spaces around ab",
       testdata::Padded(testdata::RandomFromAlphabet(300, "ab", Seed(8)), 4, 17)},
      // A run longer than the window lets the finder leave positions unindexed; the first
      // search after it needs the farthest position of the window (distance 4095).
      {"run then text", Concat(testdata::Run(5000, 'z'), testdata::ClassConfigText(3000, Seed(9)))},
  };
  for (std::size_t i = 0; i < std::size(inputs); ++i) {
    ExpectSameMatches(inputs[i].content, Label(inputs[i].name, i));
    ExpectSameBlock(inputs[i].content, Label(inputs[i].name, i));
  }
}

// Runs of spaces that start, end or are cut around the positions where the window's
// spaces before the content shrink (from 4077 on) and vanish (from 4095 on).
TEST_F(EncoderEquivalence, AroundTheEndOfTheVirtualSpaces) {
  // The longest distance is 4095. At position 4090 it reaches back to -5, so only five of the
  // spaces before the content are still usable; at 4095 it reaches position 0 and none are left.
  for (std::size_t start : {4060u, 4076u, 4077u, 4078u, 4094u, 4095u, 4096u}) {
    for (std::size_t runLength : {3u, 18u, 19u, 40u}) {
      // The content outlasts the longest case, which ends at 4096 + 40 = 4136, so searches also
      // happen after the run of spaces.
      Bytes content = testdata::RandomFromAlphabet(4200, "abcdefgh", Seed(start + runLength));
      for (std::size_t i = start; i < start + runLength; ++i) content[i] = ' ';
      content[0] = ' ';  // so the spaces before the content can also run into it
      // Starts at position 4000, shortly before the spaces go out of reach; the positions before
      // it are not searched.
      ExpectSameMatches(content, Label("space run", start * 100 + runLength), 1, 4000);
    }
  }
  // 4113 and 4114 are 4095 and 4096 plus one full match of 18, so a last full-length match can
  // begin right where the virtual spaces end.
  for (std::size_t size : {4076u, 4077u, 4078u, 4094u, 4095u, 4096u, 4113u, 4114u}) {
    ExpectSameBlock(testdata::Run(size, ' '), Label("spaces only", size));
    ExpectSameBlock(testdata::RandomFromAlphabet(size, "a ", Seed(size)),
                    Label("a and space", size));
  }
}

TEST_F(EncoderEquivalence, EveryShortLength) {
  // For sizes 1 and 2 the unpadded inputs are too short for any search, and only their blocks are
  // compared. The paddings size % 7 and size % 5 vary independently: size 13 gets 6 and 3, and the
  // 40 sizes include each pairing.
  for (std::size_t size = 1; size <= 40; ++size) {
    const Bytes inputs[] = {
        testdata::Run(size, ' '),
        testdata::Run(size, 'a'),
        testdata::RandomFromAlphabet(size, "ab", Seed(size)),
        testdata::RandomFromAlphabet(size, "a ", Seed(size + 100)),
        testdata::Padded(testdata::RandomFromAlphabet(size, "ab", Seed(size + 200)), size % 7,
                         size % 5),
    };
    for (std::size_t i = 0; i < std::size(inputs); ++i) {
      const std::string label = Label("short", size * 10 + i);
      ExpectSameMatches(inputs[i], label);
      ExpectSameBlock(inputs[i], label);
    }
  }
}

// Inputs far longer than the window: positions keep being reused in the finder's ring.
TEST_F(EncoderEquivalence, LongInputs) {
  // About thirty times the longest distance, so old positions must be given up many times over.
  const std::size_t size = 120 * 1024;
  ExpectSameBlock(testdata::ClassConfigText(size, Seed(11)), Label("long class text", 11));
  ExpectSameBlock(testdata::ModelLikeBinary(size, Seed(12)), Label("long model binary", 12));
  ExpectSameBlock(testdata::RandomFromAlphabet(size, "ab", Seed(13)), Label("long ab", 13));
  ExpectSameBlock(testdata::Run(size, 'z'), Label("long run", 14));
  // Random bytes search at almost every position; every 61st is enough to cover the ring.
  ExpectSameMatches(testdata::RandomBytes(size, Seed(15)), Label("long random", 15), 61);
  // Three letters give matches almost everywhere, which makes the exhaustive search costly at this
  // length; every seventh position is compared.
  ExpectSameMatches(testdata::RandomFromAlphabet(size, "abc", Seed(16)), Label("long abc", 16), 7);
}

// --- The block reads back ---------------------------------------------------------------

TEST_F(EncoderEquivalence, BlocksDecodeToTheirContent) {
  const Bytes inputs[] = {
      testdata::Padded(testdata::ClassConfigText(20000, Seed(21)), 30, 30),
      testdata::ModelLikeBinary(20000, Seed(22)),
      testdata::RandomBytes(5000, Seed(23)),
      testdata::Run(5000, ' '),
  };
  for (const Bytes& content : inputs) {
    const Bytes block = Compress(content);
    std::vector<std::uint8_t> out;
    const DecodeResult result =
        DecompressEntry(block.data(), block.size(), static_cast<std::int32_t>(content.size()), out,
                        [](std::int32_t) {});
    EXPECT_EQ(result.status, DecodeStatus::kOk);
    // The decoder must stop exactly at the end of the block, so the encoder wrote nothing after
    // the checksum.
    EXPECT_EQ(result.consumed, block.size());
    EXPECT_TRUE(out == content);
  }
}

}  // namespace
}  // namespace pbo
