/*
 * Finds an entry's bytes in an archive held in memory and words what went wrong with them. A
 * stored entry is answered with a pointer into the archive, a compressed one is decoded into the
 * caller's storage, so the result is usable only while both stay alive and unchanged.
 */
#include "entry_content.hpp"

#include "decoder.hpp"

namespace pbo::tool {

namespace {

// The most content a compressed stream of `available` bytes can describe: every group is
// one flag byte and eight two-byte references of the longest length. An entry claiming
// more cannot be complete, so so much memory is never asked for.
std::uint64_t MaxDecodedSize(std::uint64_t available) noexcept {
  // A full group takes 17 bytes. The division rounds down and the 1 added covers a group begun but
  // not full: 34 bytes allow 3 groups, 16 bytes allow 1.
  constexpr std::uint64_t kGroupInput = 1 + 8 * 2;
  constexpr std::uint64_t kGroupOutput = 8 * kMaxMatch;
  return (available / kGroupInput + 1) * kGroupOutput;
}

}  // namespace

ContentResult ViewEntryContent(const std::uint8_t* archive, std::size_t archiveSize,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage,
                               const std::uint8_t*& data, std::size_t& size) {
  ContentResult result;
  std::vector<std::uint8_t>& content = storage;
  // The outputs describe empty content from here on, so the early returns need not set them.
  content.clear();
  data = content.data();
  size = 0;
  // The offset is tested before it is used: past the end, the pointer below would be invalid and
  // the subtraction for `available` would wrap.
  if (item.blockOffset > archiveSize || item.blockPastEnd()) {
    result.status = ContentStatus::kPastEnd;
    return result;
  }
  const std::uint8_t* block = archive + item.blockOffset;
  if (!item.entry.IsCompressed()) {
    data = block;
    size = static_cast<std::size_t>(item.blockSize);
    result.consumed = item.blockSize;
    return result;
  }
  // A size of zero or less means empty content with status kOk; it also keeps a negative size out
  // of the unsigned cast below.
  if (item.entry.UnpackedSize <= 0) return result;
  // Counts to the end of the archive, not of the block, so a stream may be read beyond its block;
  // `consumed` tells the caller how far it went.
  const std::uint64_t available = archiveSize - item.blockOffset;
  if (static_cast<std::uint64_t>(item.entry.UnpackedSize) > MaxDecodedSize(available)) {
    result.status = ContentStatus::kDamaged;
    return result;
  }
  const DecodeResult decoded =
      DecompressEntry(block, static_cast<std::size_t>(available), item.entry.UnpackedSize, content,
                      [](std::int32_t) {});
  // Taken only after decoding, since filling the vector may move its memory.
  data = content.data();
  size = content.size();
  result.consumed = decoded.consumed;
  result.storedSum = decoded.storedSum;
  result.computedSum = decoded.computedSum;
  switch (decoded.status) {
    case DecodeStatus::kOk:
      break;
    case DecodeStatus::kChecksumMismatch:
      result.status = ContentStatus::kChecksumMismatch;
      break;
    case DecodeStatus::kDamaged:
      result.status = ContentStatus::kDamaged;
      break;
  }
  return result;
}

std::string DescribeContentProblem(const ContentResult& result) {
  switch (result.status) {
    case ContentStatus::kOk:
      return "intact";
    case ContentStatus::kChecksumMismatch:
      return "checksum mismatch (stored " + std::to_string(result.storedSum) +
             ", content sums to " + std::to_string(result.computedSum) + ")";
    case ContentStatus::kPastEnd:
      return "its data block runs past the end of the archive";
    case ContentStatus::kDamaged:
      return "its compressed data is damaged";
  }
  return "unreadable";
}

}  // namespace pbo::tool
