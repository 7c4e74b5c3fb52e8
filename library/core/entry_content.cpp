/*
 * Turns an entry's block into content, or into a status saying why it cannot. The block is first
 * clamped to the archive; a stored entry then points straight into it, while a compressed one must
 * pass a size bound before DecompressEntry fills the caller's storage. The result owns no bytes,
 * so it is valid only while the archive and that storage stay unchanged.
 */
#include "entry_content.hpp"

#include <algorithm>

#include "decoder.hpp"

namespace pbo {

std::uint64_t MaxDecodedSize(std::uint64_t available) noexcept {
  constexpr std::uint64_t kGroupInput = 1 + 8 * 2;
  constexpr std::uint64_t kGroupOutput = 8 * kMaxMatch;
  // The added group covers a partial last one: 40 bytes hold two groups of 17 and 6 more, so the
  // bound is three groups.
  return (available / kGroupInput + 1) * kGroupOutput;
}

namespace {

ContentStatus FromDecodeStatus(DecodeStatus status) noexcept {
  switch (status) {
    case DecodeStatus::kOk:
      return ContentStatus::kOk;
    case DecodeStatus::kChecksumMismatch:
      return ContentStatus::kChecksumMismatch;
    case DecodeStatus::kDamaged:
      return ContentStatus::kDamaged;
  }
  return ContentStatus::kDamaged;
}

}  // namespace

ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage,
                               FunctionRef<void(std::int32_t)> onGroup) {
  ContentResult result;
  const PboEntry& entry = item.entry;
  // The part of the block that lies inside the archive: [start, end).
  const std::uint64_t start = std::min<std::uint64_t>(item.blockOffset, size);
  // Clamping both ends empties a block wholly outside: with size 100, [90, 120) leaves 10 bytes
  // and [130, 150) none.
  const std::uint64_t end = std::min<std::uint64_t>(item.blockEnd, size);
  const std::uint8_t* block = archive + start;
  const auto available = static_cast<std::size_t>(end - start);
  const bool pastEnd = item.blockEnd > size;
  if (!entry.IsCompressed()) {
    result.data = block;
    result.size = available;
    result.consumed = available;
    if (pastEnd) result.status = ContentStatus::kCutShort;
    return result;
  }
  storage.clear();
  result.data = storage.data();
  // Tested before pastEnd, so an empty compressed entry is kOk wherever its block lies; negative
  // sizes also never reach the unsigned cast below.
  if (entry.UnpackedSize <= 0) return result;
  if (pastEnd) {
    result.status = ContentStatus::kCutShort;
    return result;
  }
  if (static_cast<std::uint64_t>(entry.UnpackedSize) > MaxDecodedSize(available)) {
    result.status = ContentStatus::kDamaged;
    return result;
  }
  const DecodeResult decoded =
      DecompressEntry(block, available, entry.UnpackedSize, storage, onGroup);
  result.status = FromDecodeStatus(decoded.status);
  // Fetched again because filling the vector may move its buffer.
  result.data = storage.data();
  result.size = storage.size();
  result.consumed = decoded.consumed;
  result.storedSum = decoded.storedSum;
  result.computedSum = decoded.computedSum;
  // After damage, consumed only marks where decoding stopped, so leftover bytes say nothing about
  // DataSize.
  result.endsBeforeBlock = result.status != ContentStatus::kDamaged && decoded.consumed < available;
  return result;
}

ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size,
                               const IndexedEntry& item, std::vector<std::uint8_t>& storage) {
  // The temporary lambda lives until the call returns, long enough for a FunctionRef holding only
  // its address.
  return ReadEntryContent(archive, size, item, storage, [](std::int32_t) {});
}

std::string DescribeContentProblem(const ContentResult& result) {
  switch (result.status) {
    case ContentStatus::kOk:
      return "intact";
    case ContentStatus::kChecksumMismatch:
      return "checksum mismatch (stored " + std::to_string(result.storedSum) +
             ", content sums to " + std::to_string(result.computedSum) + ")";
    case ContentStatus::kCutShort:
      return "its data block runs past the end of the archive";
    case ContentStatus::kDamaged:
      return "its compressed data is damaged or does not fit its DataSize";
  }
  return "unreadable";
}

std::string DescribeBlockDisagreement(const IndexedEntry& item, const ContentResult& result) {
  return "DataSize " + std::to_string(item.entry.DataSize) + " disagrees with the " +
         std::to_string(result.consumed) + " bytes its compressed data takes";
}

}  // namespace pbo
