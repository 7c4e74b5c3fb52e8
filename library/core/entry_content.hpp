#pragma once
// An entry's content, taken from an archive in memory at the entry's data block. The one
// place where a block becomes content: unpacking, single-entry reads and checks use it.
//
// An entry's data is exactly its own block, placed by the header's DataSize fields (each
// block begins where the one before ends; see ArchiveIndex). Nothing outside the block is
// ever read for the entry, so no two entries share bytes and the content decoded from an
// archive is bounded by a small multiple of its size, whatever its header claims.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "archive_index.hpp"
#include "function_ref.hpp"
#include "layout.hpp"

namespace pbo {

enum class ContentStatus {
  kOk,
  kChecksumMismatch,  // content complete, but its checksum disagrees with the stored one
  // The entry's block runs past the end of the archive. A stored entry's content is cut
  // there; a compressed one is not decoded (its content is empty).
  kCutShort,
  // The compressed stream is not one any writer produces, or it needs more than its block.
  kDamaged,
};

struct ContentResult {
  ContentStatus status = ContentStatus::kOk;
  const std::uint8_t* data = nullptr;  // the content (inside the archive for stored entries)
  std::size_t size = 0;
  // Bytes of the block used: the stored bytes, or for a compressed entry its stream and
  // checksum as decoding found them (up to the fault when damaged).
  std::size_t consumed = 0;
  std::uint32_t storedSum = 0;
  std::uint32_t computedSum = 0;
  // A compressed stream and its checksum that end before the block does: the content is
  // complete (kOk or kChecksumMismatch), but DataSize disagrees with the data.
  bool endsBeforeBlock = false;
};

// The most content a compressed stream of `available` bytes can describe: every group is
// one flag byte and eight two-byte references of the longest length. An entry claiming
// more cannot be complete, so its content is never allocated.
std::uint64_t MaxDecodedSize(std::uint64_t available) noexcept;

// The content of `item`, whose block is archive[blockOffset, blockEnd) as the index placed
// it (`size`: the archive's length). A stored entry's content stays where it is in the
// archive (no copy, however large). A compressed entry of no content has no block; any
// other is decoded from its block alone into `storage` (replaced) and its checksum
// checked, with `onGroup` called after every group with the bytes produced so far.
ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage,
                               FunctionRef<void(std::int32_t)> onGroup);
ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage);

// One line explaining a status that is not kOk, naming the sums where they matter.
std::string DescribeContentProblem(const ContentResult& result);

// One line explaining endsBeforeBlock: the block's length by DataSize and the bytes the
// compressed data takes.
std::string DescribeBlockDisagreement(const IndexedEntry& item, const ContentResult& result);

}  // namespace pbo
