#pragma once
// The buffer a compressed block is written into. Room for the longest block (all
// literals) is reserved at once, so the writing never moves, but the buffer's length grows
// only in steps just ahead of the writing: only the pages written to are ever touched.
// Sizing it to the bound at once would zero and touch every page of it, a fifth more than
// the content's size, where a text's block needs a quarter: measured, a third of the time
// of compressing 16 MB of text went to faulting in and zeroing pages never written.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace pbo {

class BlockBuffer {
 public:
  explicit BlockBuffer(std::size_t bound) { bytes_.reserve(bound); }

  // Makes room for `more` bytes after the first `used` (within the bound) and returns the
  // buffer's start, which stays where it is for the buffer's life.
  std::uint8_t* Room(std::size_t used, std::size_t more) {
    if (used + more > bytes_.size()) {
      bytes_.resize(std::min(bytes_.capacity(), std::max(used + more, bytes_.size() + kStep)));
    }
    return bytes_.data();
  }

  // The bytes that may be written now (at least `used + more` after a call of Room).
  std::size_t Length() const noexcept { return bytes_.size(); }

  // The block: the first `used` bytes.
  std::vector<std::uint8_t> Take(std::size_t used) {
    bytes_.resize(used);
    return std::move(bytes_);
  }

 private:
  static constexpr std::size_t kStep = 64 * 1024;
  std::vector<std::uint8_t> bytes_;
};

}  // namespace pbo
