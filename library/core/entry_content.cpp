#include "entry_content.hpp"

#include <algorithm>

#include "decoder.hpp"

namespace pbo {

std::uint64_t MaxDecodedSize(std::uint64_t available) noexcept {
  constexpr std::uint64_t kGroupInput = 1 + 8 * 2;
  constexpr std::uint64_t kGroupOutput = 8 * kMaxMatch;
  return (available / kGroupInput + 1) * kGroupOutput;
}

ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size, std::size_t offset,
                               const PboEntry& entry, std::vector<std::uint8_t>& storage,
                               FunctionRef<void(std::int32_t)> onGroup) {
  ContentResult result;
  const std::size_t available = size - std::min(offset, size);
  const std::uint8_t* block = archive + std::min(offset, size);
  if (!entry.IsCompressed()) {
    const std::size_t wanted =
        entry.DataSize > 0 ? static_cast<std::size_t>(entry.DataSize) : std::size_t{0};
    result.data = block;
    result.size = std::min(wanted, available);
    result.consumed = result.size;
    if (wanted > available) result.status = ContentStatus::kCutShort;
    return result;
  }
  storage.clear();
  result.data = storage.data();
  if (entry.UnpackedSize <= 0) return result;
  if (static_cast<std::uint64_t>(entry.UnpackedSize) > MaxDecodedSize(available)) {
    result.status = ContentStatus::kDamaged;
    return result;
  }
  const DecodeResult decoded =
      DecompressEntry(block, available, entry.UnpackedSize, storage, onGroup);
  result.data = storage.data();
  result.size = storage.size();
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

ContentResult ReadEntryContent(const std::uint8_t* archive, std::size_t size, std::size_t offset,
                               const PboEntry& entry, std::vector<std::uint8_t>& storage) {
  return ReadEntryContent(archive, size, offset, entry, storage, [](std::int32_t) {});
}

ContentResult BlockSequence::Next(const PboEntry& entry, std::vector<std::uint8_t>& storage,
                                  FunctionRef<void(std::int32_t)> onGroup) {
  const ContentResult result =
      ReadEntryContent(archive_, size_, position_, entry, storage, onGroup);
  if (result.status == ContentStatus::kDamaged) {
    const std::size_t claimed =
        entry.DataSize > 0 ? static_cast<std::size_t>(entry.DataSize) : std::size_t{0};
    position_ += std::min(size_ - std::min(position_, size_), claimed);
  } else {
    position_ += result.consumed;
  }
  return result;
}

ContentResult BlockSequence::Next(const PboEntry& entry, std::vector<std::uint8_t>& storage) {
  return Next(entry, storage, [](std::int32_t) {});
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
      return "its compressed data is damaged";
  }
  return "unreadable";
}

}  // namespace pbo
