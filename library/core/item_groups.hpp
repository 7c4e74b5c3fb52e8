#pragma once
// Reading recorded items back and writing them into a block's flag groups, for the
// parallel encoder's writer: the groups depend on every item before, so they are made
// only once the items are in their final order.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "block_buffer.hpp"
#include "function_ref.hpp"
#include "range_parse.hpp"

namespace pbo {

// Reads a stream of items in order, keeping the content position of the next one.
class ItemCursor {
 public:
  void Start(const ItemStream& items, std::size_t position) noexcept {
    items_ = &items;
    index_ = 0;
    offset_ = 0;
    position_ = position;
  }
  bool AtEnd() const noexcept { return index_ == items_->count; }
  std::size_t Left() const noexcept { return items_->count - index_; }
  std::size_t BytesLeft() const noexcept { return items_->bytes.size() - offset_; }
  std::size_t Position() const noexcept { return position_; }
  bool Literal() const noexcept {
    return ((items_->literalBits[index_ >> 3] >> (index_ & 7)) & 1) != 0;
  }
  const std::uint8_t* Bytes() const noexcept { return items_->bytes.data() + offset_; }

  // The length of the next item, and moves past it.
  std::size_t Advance() noexcept {
    std::size_t length = 1;
    if (Literal()) {
      offset_ += 1;
    } else {
      length = MatchItemLength(items_->bytes[offset_ + 1]);
      offset_ += 2;
    }
    ++index_;
    position_ += length;
    return length;
  }

  // The literal bits of the next eight items (at least eight must be left), and moves
  // past them, returning where their bytes start; `bytes` receives how many they take.
  std::uint8_t AdvanceEight(const std::uint8_t*& start, std::size_t& bytes) noexcept {
    const std::uint8_t* bits = items_->literalBits.data() + (index_ >> 3);
    const unsigned shift = index_ & 7;
    unsigned flags = static_cast<unsigned>(bits[0]) >> shift;
    if (shift != 0) flags |= static_cast<unsigned>(bits[1]) << (8 - shift);
    flags &= 0xFF;
    start = items_->bytes.data() + offset_;
    std::size_t offset = 0;
    std::size_t advance = 0;
    for (unsigned i = 0; i < 8; ++i) {
      const unsigned literal = (flags >> i) & 1;
      advance += literal != 0 ? 1 : MatchItemLength(start[offset + 1]);
      offset += 2 - literal;
    }
    index_ += 8;
    offset_ += offset;
    position_ += advance;
    bytes = offset;
    return static_cast<std::uint8_t>(flags);
  }

 private:
  const ItemStream* items_ = nullptr;
  std::size_t index_ = 0;
  std::size_t offset_ = 0;
  std::size_t position_ = 0;
};

// Writes items into flag groups of eight, as CompressEntry does, telling `onGroup` the
// content consumed after every group.
class GroupWriter {
 public:
  GroupWriter(BlockBuffer& block, FunctionRef<void(std::int32_t)> onGroup)
      : block_(block), start_(block.Room(0, 0)), out_(start_), onGroup_(onGroup) {}

  // Every item left in the cursor's stream. Whole groups are copied eight items at once.
  void PutRest(ItemCursor& cursor) {
    // The items' bytes and a flag byte for every group they start or end.
    block_.Room(Used(), cursor.BytesLeft() + cursor.Left() / 8 + 2);
    while (inGroup_ != 0 && !cursor.AtEnd()) PutOne(cursor);
    while (cursor.Left() >= 8) {
      const std::uint8_t* start = nullptr;
      std::size_t bytes = 0;
      *out_++ = cursor.AdvanceEight(start, bytes);
      std::memcpy(out_, start, bytes);
      out_ += bytes;
      onGroup_(static_cast<std::int32_t>(cursor.Position()));
    }
    while (!cursor.AtEnd()) PutOne(cursor);
  }

  // Ends the last group, whatever it holds; returns the length of what was written.
  std::size_t Finish(std::size_t position) {
    if (inGroup_ != 0) {
      inGroup_ = 0;
      onGroup_(static_cast<std::int32_t>(position));
    }
    return Used();
  }

 private:
  void PutOne(ItemCursor& cursor) {
    if (inGroup_ == 0) {
      flags_ = out_++;
      *flags_ = 0;
    }
    const std::uint8_t* bytes = cursor.Bytes();
    *out_++ = bytes[0];
    if (cursor.Literal()) {
      *flags_ = static_cast<std::uint8_t>(*flags_ | (1u << inGroup_));
    } else {
      *out_++ = bytes[1];
    }
    cursor.Advance();
    if (++inGroup_ == 8) {
      inGroup_ = 0;
      onGroup_(static_cast<std::int32_t>(cursor.Position()));
    }
  }

  std::size_t Used() const noexcept { return static_cast<std::size_t>(out_ - start_); }

  BlockBuffer& block_;
  std::uint8_t* const start_;  // the buffer never moves
  std::uint8_t* out_;
  std::uint8_t* flags_ = nullptr;
  unsigned inGroup_ = 0;
  FunctionRef<void(std::int32_t)> onGroup_;
};

}  // namespace pbo
