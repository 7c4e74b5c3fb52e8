#pragma once
// The encoder's parse of a stretch of the content, for compressing one entry in pieces.
//
// The item chosen at a position (a literal, or a match and its source) depends only on
// the content and that position, never on how the parse got there: the match rule fixes
// it. So a parse begun anywhere, once it lands on a position the whole entry's parse
// also visits, goes on exactly as that parse does. A stretch's items are recorded here in
// the order of the block, without its flag groups, which depend on the items before.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace pbo {

// Items in block order: a literal is its byte, a match the two bytes the block holds for
// it. One bit per item, least significant first, tells which (set for a literal).
struct ItemStream {
  std::vector<std::uint8_t> bytes;
  std::vector<std::uint8_t> literalBits;
  std::size_t count = 0;

  void Clear() noexcept {
    bytes.clear();
    literalBits.clear();
    count = 0;
  }
};

// The content length a match item stands for, from its second byte.
constexpr std::size_t MatchItemLength(std::uint8_t second) noexcept {
  return static_cast<std::size_t>(second & 0x0F) + 3;
}

// A parser for stretches of one content; the search it uses is the one CompressEntry
// picks for the whole content. Memory: a fixed-size index. Positions given to Parse must
// not decrease from call to call (each call may start anywhere later).
class RangeParser {
 public:
  // The index's tables: those CompressEntry uses for the content, or the small ones it
  // uses for short contents (slower over long stretches, but a sixth of the memory to
  // touch, for a parser that mostly parses a few dozen bytes here and there).
  enum class Tables { kForContent, kSmall };

  RangeParser(const std::uint8_t* content, std::size_t size, Tables tables = Tables::kForContent);
  ~RangeParser();
  RangeParser(const RangeParser&) = delete;
  RangeParser& operator=(const RangeParser&) = delete;

  // Parses from `begin` (< size) until the position reaches `stop` or the content's end,
  // appending each item to `out`; returns the position reached (>= stop unless the
  // content ended first, or less when `abandon` was seen set, which is read every few
  // thousand items and may be null).
  std::size_t Parse(std::size_t begin, std::size_t stop, ItemStream& out,
                    const std::atomic<bool>* abandon);

  // The single item at `p` (< size); `p` must not be below any position parsed before.
  struct Item {
    std::uint8_t bytes[2];  // a literal uses the first only
    bool literal;
    std::size_t length;  // content bytes it stands for
  };
  Item ParseOne(std::size_t p);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace pbo
