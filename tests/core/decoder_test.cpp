/*
 * Runs hand-written compressed blocks through DecompressEntry and checks the status, content,
 * bytes consumed and progress reports, then checks ByteSum by itself against known sums and a
 * plain loop. Decode gathers what one call yields into a Decoded, so a test can also look at the
 * partial content of a failed block. A block is a run of groups, each a flag byte and up to eight
 * items, followed by a four-byte checksum of the content. Flag bits are used from the lowest up: 1
 * means a literal byte, 0 a two-byte reference back into the output.
 */
#include "core/decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/checksum.hpp"

namespace pbo {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Lowest byte first, as the checksum stands at the end of a block: 294 is 0x126 and becomes 26 01
// 00 00.
Bytes Le32(std::uint32_t v) {
  return {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
          static_cast<std::uint8_t>(v >> 16), static_cast<std::uint8_t>(v >> 24)};
}

Bytes Concat(Bytes a, const Bytes& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Bytes Text(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

struct Decoded {
  DecodeResult result;
  std::string content;
  std::vector<std::int32_t> reports;
};

// The output is copied whatever the status, so after a fault content holds the bytes produced
// before it.
Decoded Decode(const Bytes& block, std::int32_t unpackedSize) {
  Decoded d;
  Bytes out;
  // Decode from an exact-size heap copy so that the address sanitizer sees any overread.
  const Bytes input(block);
  d.result = DecompressEntry(input.data(), input.size(), unpackedSize, out,
                             [&](std::int32_t produced) { d.reports.push_back(produced); });
  d.content.assign(out.begin(), out.end());
  return d;
}

TEST(DecompressEntry, DecodesWriterExamples) {
  struct Case {
    const char* what;
    Bytes stream;  // without the checksum, which is appended from the expected content
    std::string content;
  };
  // The first byte of a reference is the low eight bits of the distance; the second holds the high
  // four bits of the distance above a four-bit length less 3. So 01 0F is distance 1, length 18,
  // and 36 01 is distance 54, length 4. Positions before the content read as spaces: at position
  // 2, distance 4 starts at -2 and copies two spaces, then the x.
  const Case cases[] = {
      {"three literals", {0x07, 'a', 'b', 'c'}, "abc"},
      {"eighteen spaces from before the start", {0x00, 0x01, 0x0F}, std::string(18, ' ')},
      {"reference reaching partly before the start", {0x03, 'x', 'y', 0x04, 0x00}, "xy  x"},
      {"overlapping reference repeats its pattern", {0x03, 'a', 'b', 0x02, 0x02}, "abababa"},
      {"40 spaces then xyz",
       {0x38, 0x01, 0x0F, 0x01, 0x0F, 0x36, 0x01, 'x', 'y', 'z'},
       std::string(40, ' ') + "xyz"},
      {"reference ending the content as the first item of a group",
       {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x00, 0x08, 0x00},
       "abcdefghabc"},
  };
  for (const Case& c : cases) {
    // The sum covers the decoded content, not the stream, so bytes copied by references count as
    // well.
    const Bytes block = Concat(
        c.stream,
        Le32(ByteSum(reinterpret_cast<const std::uint8_t*>(c.content.data()), c.content.size())));
    const Decoded d = Decode(block, static_cast<std::int32_t>(c.content.size()));
    EXPECT_EQ(d.result.status, DecodeStatus::kOk) << c.what;
    EXPECT_EQ(d.content, c.content) << c.what;
    EXPECT_EQ(d.result.consumed, block.size()) << c.what;
  }
}

TEST(ByteSum, SumsUnsignedBytesModulo2To32) {
  // 97 + 98 + 99 = 294; further down, 40 * 32 + 363 = 1643. A null pointer is accepted when the
  // size is 0.
  EXPECT_EQ(ByteSum(Text("abc").data(), 3), 294u);
  EXPECT_EQ(ByteSum(Text(std::string(18, ' ')).data(), 18), 576u);
  const std::string s = std::string(40, ' ') + "xyz";
  EXPECT_EQ(ByteSum(reinterpret_cast<const std::uint8_t*>(s.data()), s.size()), 1643u);
  EXPECT_EQ(ByteSum(nullptr, 0), 0u);
  // 16,843,010 bytes of 0xFF sum to 2^32 + 254: the sum wraps modulo 2^32.
  const Bytes ff(16'843'010, 0xFF);
  EXPECT_EQ(ByteSum(ff.data(), ff.size()), 254u);
}

TEST(ByteSum, AgreesWithABytewiseSumAtEveryLengthAndAlignment) {
  // The sum runs a word at a time in runs of 1024 bytes: lengths around those sizes, at
  // every alignment, in both a varied and an all-0xFF buffer (the most a lane can take).
  Bytes varied(2200);
  for (std::size_t i = 0; i < varied.size(); ++i) {
    varied[i] = static_cast<std::uint8_t>((i * 2654435761u) >> 13);
  }
  const Bytes ff(2200, 0xFF);
  // The cast gives both pointers the same type, which a braced list in a range-for needs.
  for (const Bytes* buffer : {static_cast<const Bytes*>(&varied), &ff}) {
    // Eight offsets in a row cover each alignment within an eight-byte word, wherever the vector
    // starts. The farthest read ends at 7 + 2191 = 2198, inside the 2200 bytes.
    for (std::size_t offset = 0; offset < 8; ++offset) {
      for (const std::size_t size : {0u, 1u, 7u, 8u, 9u, 15u, 16u, 17u, 1023u, 1024u, 1025u, 1031u,
                                     1032u, 2048u, 2049u, 2191u}) {
        std::uint32_t expected = 0;
        for (std::size_t i = 0; i < size; ++i) expected += (*buffer)[offset + i];
        EXPECT_EQ(ByteSum(buffer->data() + offset, size), expected)
            << "offset " << offset << ", size " << size << (buffer == &ff ? ", 0xFF" : "");
      }
    }
  }
}

TEST(DecompressEntry, StopsAtTheContentSizeInsideAGroup) {
  // Flag byte FF promises eight literals, but the content is three bytes: the next four
  // bytes are the checksum, not literals.
  const Bytes block = Concat({0xFF, 'a', 'b', 'c'}, Le32(294));
  const Decoded d = Decode(Concat(block, Text("trailing")), 3);
  EXPECT_EQ(d.result.status, DecodeStatus::kOk);
  EXPECT_EQ(d.content, "abc");
  EXPECT_EQ(d.result.consumed, block.size());
  EXPECT_EQ(d.reports, std::vector<std::int32_t>({3}));
}

TEST(DecompressEntry, ReportsProducedBytesAfterEveryGroup) {
  // Nine literals: a full group of eight, then a group of one.
  const Bytes block = Concat({0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 0x01, 'i'},
                             Le32(ByteSum(Text("abcdefghi").data(), 9)));
  const Decoded d = Decode(block, 9);
  EXPECT_EQ(d.result.status, DecodeStatus::kOk);
  // Reports are running totals, not group sizes, hence 8 and 9 rather than 8 and 1.
  EXPECT_EQ(d.reports, std::vector<std::int32_t>({8, 9}));
}

TEST(DecompressEntry, ChecksumMismatchStillDeliversTheContent) {
  const Bytes block = Concat({0x07, 'a', 'b', 'c'}, Le32(0xFFFFFFFFu));
  const Decoded d = Decode(block, 3);
  EXPECT_EQ(d.result.status, DecodeStatus::kChecksumMismatch);
  EXPECT_EQ(d.content, "abc");
  EXPECT_EQ(d.result.storedSum, 0xFFFFFFFFu);
  EXPECT_EQ(d.result.computedSum, 294u);
  EXPECT_EQ(d.result.consumed, block.size());
}

TEST(DecompressEntry, EmptyOrNegativeSizeReadsNothing) {
  // With no content to produce, not even a checksum is required, and the two bytes given stay
  // unread.
  for (std::int32_t size : {0, -1}) {
    const Decoded d = Decode({0x07, 'a'}, size);
    EXPECT_EQ(d.result.status, DecodeStatus::kOk);
    EXPECT_EQ(d.result.consumed, 0u);
    EXPECT_TRUE(d.content.empty());
  }
}

TEST(DecompressEntry, InputNoWriterProducesIsDamaged) {
  struct Case {
    const char* what;
    Bytes block;
    std::int32_t size;
    std::string kept;  // content produced before the fault
  };
  // A faulty reference is refused whole: 01 02 asks for five bytes where three remain, and none of
  // them is kept. In the first case distance 0 is the only fault, as 1 + 3 bytes would fit in 5.
  const Case cases[] = {
      {"reference with distance 0", Concat({0x01, 'a', 0x00, 0x00}, Le32(0)), 5, "a"},
      {"reference past the content's end", Concat({0x01, 'a', 0x01, 0x02}, Le32(0)), 4, "a"},
      {"stream ends inside a reference", {0x01, 'a', 0x01}, 5, "a"},
      {"stream ends before a literal", {0x03, 'a'}, 2, "a"},
      {"stream ends before a flag byte",
       {0xFF, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'},
       9,
       "abcdefgh"},
      {"checksum cut short", {0x07, 'a', 'b', 'c', 0x26, 0x01}, 3, "abc"},
      {"nothing at all", {}, 1, ""},
  };
  for (const Case& c : cases) {
    const Decoded d = Decode(c.block, c.size);
    EXPECT_EQ(d.result.status, DecodeStatus::kDamaged) << c.what;
    EXPECT_EQ(d.content, c.kept) << c.what;
    EXPECT_LE(d.result.consumed, c.block.size()) << c.what;
  }
}

TEST(DecompressEntry, EveryCutOfAValidBlockIsDamaged) {
  const std::string content = std::string(40, ' ') + "xyzxyzxyzxyz and some more text";
  // Literal-only encoding is enough to exercise every cut position of groups and items.
  Bytes block;
  for (std::size_t i = 0; i < content.size(); i += 8) {
    const std::size_t n = std::min<std::size_t>(8, content.size() - i);
    // Sets the n lowest flag bits, one per literal: a full group gets 0xFF, and the last group,
    // with 7 of the 71 bytes, gets 0x7F.
    block.push_back(static_cast<std::uint8_t>((1u << n) - 1));
    block.insert(block.end(), content.begin() + static_cast<std::ptrdiff_t>(i),
                 content.begin() + static_cast<std::ptrdiff_t>(i + n));
  }
  block = Concat(
      block, Le32(ByteSum(reinterpret_cast<const std::uint8_t*>(content.data()), content.size())));
  // Shows first that the uncut block decodes, so that the failures below come from the cuts.
  ASSERT_EQ(Decode(block, static_cast<std::int32_t>(content.size())).content, content);
  // The last four cuts take only checksum bytes: all the content is there by then, yet the block
  // still counts as damaged.
  for (std::size_t cut = 0; cut < block.size(); ++cut) {
    const Decoded d = Decode(Bytes(block.begin(), block.begin() + static_cast<std::ptrdiff_t>(cut)),
                             static_cast<std::int32_t>(content.size()));
    EXPECT_EQ(d.result.status, DecodeStatus::kDamaged) << "cut at " << cut;
    EXPECT_EQ(d.content, content.substr(0, d.content.size())) << "cut at " << cut;
  }
}

}  // namespace
}  // namespace pbo
