#pragma once
// Encoding of a compressed entry's block. The output is fixed byte for byte by the match
// rule of FindMatch below; any search that returns the same match at every position
// yields the same block.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "function_ref.hpp"

namespace pbo {

// A match found for position p: the source position (as low as -18: negative positions
// are the spaces before the content) and its length. length == 0 means no match.
struct Match {
  std::int32_t source = 0;
  std::int32_t length = 0;
};

// The block for content[0, size) (1 <= size <= INT32_MAX, the format's signed 32-bit
// sizes): flag groups of up to eight items, then ByteSum little-endian. After every group `onGroup`
// receives the content bytes consumed so far. Extra memory beyond the block is a fixed-size index.
std::vector<std::uint8_t> CompressEntry(const std::uint8_t* content, std::size_t size,
                                        FunctionRef<void(std::int32_t)> onGroup);

// The match finder behind CompressEntry, exposed so tests can compare it position by
// position with the exhaustive search. It indexes the content's positions itself as the
// searches move forward; its memory is a fixed-size index.
//
// The rule (the one the exhaustive search defines): among window positions s from
// max(p - 4095, -18) to p - 1, let k(s) be the agreement length with the look-ahead
// (at most n). Agreements below 3 are never used. If some k(s) == n, the nearest such s
// wins; otherwise the farthest s with the greatest k wins.
class MatchFinder {
 public:
  MatchFinder(const std::uint8_t* content, std::size_t size);
  ~MatchFinder();
  MatchFinder(const MatchFinder&) = delete;
  MatchFinder& operator=(const MatchFinder&) = delete;

  // The match for position p with look-ahead n. Requires 3 <= n <= min(18, size - p) and
  // p not below the p of any earlier call on this finder (positions may be skipped).
  Match FindMatch(std::size_t p, int n) noexcept;

 private:
  struct Index;
  std::unique_ptr<Index> index_;
};

}  // namespace pbo
