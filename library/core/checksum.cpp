#include "checksum.hpp"

#include <algorithm>
#include <cstring>

namespace pbo {

std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) noexcept {
  // Eight bytes at a time: the even and the odd bytes of a word are added into four 16-bit
  // lanes of one accumulator. A word adds at most 2 * 255 to a lane, so a lane holds the
  // sum of 128 words (65,280) without carrying into its neighbour; after each run of 128
  // the lanes are folded into the 32-bit sum, which wraps modulo 2^32 as the checksum is
  // defined.
  constexpr std::uint64_t kEvenBytes = 0x00FF00FF00FF00FFull;
  constexpr std::uint64_t kLowLanes = 0x0000FFFF0000FFFFull;
  constexpr std::size_t kWordsPerRun = 128;
  std::uint32_t sum = 0;
  std::size_t i = 0;
  while (size - i >= sizeof(std::uint64_t)) {
    const std::size_t words = std::min((size - i) / sizeof(std::uint64_t), kWordsPerRun);
    std::uint64_t lanes = 0;
    for (std::size_t j = 0; j < words; ++j, i += sizeof(std::uint64_t)) {
      std::uint64_t word;
      std::memcpy(&word, data + i, sizeof word);
      lanes += (word & kEvenBytes) + ((word >> 8) & kEvenBytes);
    }
    lanes = (lanes & kLowLanes) + ((lanes >> 16) & kLowLanes);
    sum += static_cast<std::uint32_t>(lanes) + static_cast<std::uint32_t>(lanes >> 32);
  }
  for (; i < size; ++i) sum += data[i];
  return sum;
}

}  // namespace pbo
