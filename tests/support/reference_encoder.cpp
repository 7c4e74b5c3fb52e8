/*
 * Compresses content into flag groups of up to eight items, each a literal byte or a reference to
 * earlier content. CompressEntry asks FindMatch at every position with enough bytes left, takes
 * the match if there is one and steps past it. For "aaaaa" it stores one literal, then a match of
 * distance 1 and length 4: flag byte 01, then 61 01 01, followed by the checksum.
 */
#include "reference_encoder.hpp"

#include <algorithm>

#include "core/bytes.hpp"
#include "core/checksum.hpp"
#include "core/decoder.hpp"

namespace pbo::reference {
namespace {

// Lets a match start before the content, where nothing is stored to read.
std::uint8_t ByteAt(const std::uint8_t* content, std::int64_t position) {
  return position < 0 ? kVirtualByte : content[position];
}

}  // namespace

Match FindMatch(const std::uint8_t* content, std::size_t size, std::size_t p, int n) {
  (void)size;  // the look-ahead bound n already keeps every read inside the content
  const auto at = static_cast<std::int64_t>(p);
  // At p = 0 the search covers only the virtual positions -1 to -18.
  const std::int64_t windowStart = std::max<std::int64_t>(at - kWindowSize, -kMaxMatch);
  int bestLength = kMinMatch;
  Match result;
  // s + k may run past p, so a match can overlap the bytes it produces; this is how a run of one
  // byte compresses.
  for (std::int64_t s = at - 1; s >= windowStart; --s) {
    if (ByteAt(content, s) != content[p]) continue;
    int k = 0;
    while (k < n && ByteAt(content, s + k) == content[p + static_cast<std::size_t>(k)]) ++k;
    // With >=, the farthest of equally long matches wins, except that a match of full length n
    // stops at the nearest.
    if (k >= bestLength) {
      bestLength = k;
      result = {static_cast<std::int32_t>(s), k};
      if (k == n) return result;
    }
  }
  return result;
}

std::vector<std::uint8_t> CompressEntry(const std::uint8_t* content, std::size_t size,
                                        FunctionRef<void(std::int32_t)> onGroup) {
  std::vector<std::uint8_t> block;
  std::size_t p = 0;
  while (p < size) {
    // Remembered as an index because push_back may move the block; the flag byte is filled in once
    // the group is complete.
    const std::size_t flagAt = block.size();
    block.push_back(0);
    unsigned flags = 0;
    int items = 0;
    while (items < 8 && p < size) {
      Match match;
      if (size - p >= static_cast<std::size_t>(kMinMatch)) {
        const int n = static_cast<int>(std::min<std::size_t>(kMaxMatch, size - p));
        match = FindMatch(content, size, p, n);
      }
      if (match.length == 0) {
        block.push_back(content[p]);
        // A set bit marks a literal and a clear bit a match, with the first item in bit 0. Unused
        // bits of a short last group stay clear.
        flags |= 1u << items;
        ++p;
      } else {
        // The distance takes 12 bits and the length 4: d = 300 (0x12C) with length 5 gives 2C,
        // then 12. Length 18 stores 15, the most the low half can hold.
        const auto d = static_cast<unsigned>(static_cast<std::int64_t>(p) - match.source);
        block.push_back(static_cast<std::uint8_t>(d & 0xFF));
        block.push_back(
            static_cast<std::uint8_t>(((d >> 8) << 4) | static_cast<unsigned>(match.length - 3)));
        p += static_cast<std::size_t>(match.length);
      }
      ++items;
    }
    block[flagAt] = static_cast<std::uint8_t>(flags);
    onGroup(static_cast<std::int32_t>(p));
  }
  std::uint8_t sum[4];
  // The sum covers the uncompressed content, not the block.
  WriteLe32(sum, ByteSum(content, size));
  block.insert(block.end(), sum, sum + 4);
  return block;
}

}  // namespace pbo::reference
