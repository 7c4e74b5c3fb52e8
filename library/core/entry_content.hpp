#pragma once
// An entry's content, taken from an archive in memory at the entry's data block. The one
// place where a block becomes content: unpacking, single-entry reads and checks use it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "function_ref.hpp"
#include "layout.hpp"

namespace pbo {

enum class ContentStatus {
  kOk,
  kChecksumMismatch,  // content complete, but its checksum disagrees with the stored one
  kCutShort,          // a stored entry's block runs past the end: its content is cut there
  kDamaged,           // the compressed stream is not one any writer produces
};

struct ContentResult {
  ContentStatus status = ContentStatus::kOk;
  const std::uint8_t* data = nullptr;  // the content (inside the archive for stored entries)
  std::size_t size = 0;
  // Bytes of the archive the block took: the stored bytes, or for a compressed entry its
  // stream and checksum as decoding found them (up to the fault when damaged).
  std::size_t consumed = 0;
  std::uint32_t storedSum = 0;
  std::uint32_t computedSum = 0;
};

// The most content a compressed stream of `available` bytes can describe: every group is
// one flag byte and eight two-byte references of the longest length. An entry claiming
// more cannot be complete, so its content is never allocated.
std::uint64_t MaxDecodedSize(std::uint64_t available) noexcept;

// The content of `entry`, whose block starts at `offset` (at most `size`). A stored entry's
// content stays where it is in the archive (no copy, however large): DataSize bytes (none
// when negative), cut at the end of the archive. A compressed entry of no content has no
// block; any other is decoded into `storage` (replaced) and its checksum checked, with
// `onGroup` called after every group with the bytes produced so far.
ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size, std::size_t offset,
                               const PboEntry& entry, std::vector<std::uint8_t>& storage,
                               FunctionRef<void(std::int32_t)> onGroup);
ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size, std::size_t offset,
                               const PboEntry& entry, std::vector<std::uint8_t>& storage);

// Entries' contents in header order, found as the game's reader finds them: each block
// begins where the previous one's data ended. Unpacking and single-entry reads both go
// through it, so they always agree on which bytes an entry holds.
class BlockSequence {
 public:
  BlockSequence(const std::uint8_t* archive, std::size_t size, std::size_t dataOffset) noexcept
      : archive_(archive), size_(size), position_(dataOffset) {}

  // The next entry's content (ReadEntryContent at the current block). After damage the
  // next block's start is unknown; the damaged entry's DataSize is the best guess.
  ContentResult Next(const PboEntry& entry, std::vector<std::uint8_t>& storage,
                     FunctionRef<void(std::int32_t)> onGroup);
  ContentResult Next(const PboEntry& entry, std::vector<std::uint8_t>& storage);

 private:
  const std::uint8_t* archive_;
  std::size_t size_;
  std::size_t position_;
};

// One line explaining a status that is not kOk, naming the sums where they matter.
std::string DescribeContentProblem(const ContentResult& result);

}  // namespace pbo
