#pragma once
// An entry's content, taken from an archive in memory by the entry's indexed block.

#include <cstdint>
#include <string>
#include <vector>

#include "archive_index.hpp"

namespace pbo::tool {

enum class ContentStatus {
  kOk,
  kChecksumMismatch,  // content complete, but its checksum disagrees with the stored one
  kPastEnd,           // the block runs past the end of the archive
  kDamaged,           // the compressed stream is not one any writer produces
};

struct ContentResult {
  ContentStatus status = ContentStatus::kOk;
  // Bytes of the archive a compressed entry's stream and checksum took when decoded; the
  // block length for a stored entry.
  std::uint64_t consumed = 0;
  std::uint32_t storedSum = 0;
  std::uint32_t computedSum = 0;
};

// The content of `item`: a stored entry's bytes stay where they are in the archive (no
// copy, however large), a compressed entry is decoded into `storage` (replaced) from its
// block onwards, as the library's reader does, and its checksum checked. `data` and `size`
// then describe the content.
ContentResult ViewEntryContent(const std::uint8_t* archive, std::size_t archiveSize,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage,
                               const std::uint8_t*& data, std::size_t& size);

// One line explaining a status that is not kOk, naming the sums where they matter.
std::string DescribeContentProblem(const ContentResult& result);

}  // namespace pbo::tool
