#include "archive_index.hpp"

#include <algorithm>
#include <cstring>

#include "bytes.hpp"
#include "names.hpp"

namespace pbo {

namespace {

// Bytes of the data area an entry takes by its fields: a compressed entry of no content
// has no block, a stored one DataSize bytes (none when negative), a compressed one its
// stream and checksum, which writers record in DataSize.
std::uint64_t BlockSizeOf(const PboEntry& entry) noexcept {
  if (entry.IsCompressed() && entry.UnpackedSize <= 0) return 0;
  return entry.DataSize > 0 ? static_cast<std::uint64_t>(entry.DataSize) : 0;
}

bool StartsWithProperties(const std::uint8_t* data, std::size_t size) noexcept {
  return size >= kRecordOverhead && data[0] == 0 &&
         static_cast<std::int32_t>(ReadLe32(data + 1)) == kPropertiesMethod;
}

bool ReadProperties(RecordCursor& cursor, ArchiveIndex& index) {
  while (true) {
    std::string key;
    if (!cursor.ReadText(key)) return false;
    if (key.empty()) return true;
    std::string value;
    if (!cursor.ReadText(value)) return false;
    index.properties.emplace_back(std::move(key), std::move(value));
  }
}

void LocateBlocks(const std::uint8_t* data, std::size_t size, ArchiveIndex& index) {
  std::uint64_t offset = index.dataOffset;
  for (IndexedEntry& item : index.entries) {
    item.blockOffset = offset;
    item.blockSize = BlockSizeOf(item.entry);
    item.blockEnd = offset + item.blockSize;
    offset = item.blockEnd;
  }
  index.dataEnd = offset;
  if (offset >= size) return;
  const std::uint64_t trailing = size - offset;
  if (trailing == kSha1TrailerSize && data[offset] == 0) {
    Sha1Digest digest{};
    std::memcpy(digest.data(), data + offset + 1, digest.size());
    index.storedSha1 = digest;
  } else {
    index.unexpectedTrailingBytes = trailing;
  }
}

// Records from `at` up to the terminating one, at most kMaxEntries + 1 of them, counted
// without reading them, so that the entry list is allocated once at its final size
// (growing it by doubling would hold up to three times as much while it moves).
std::size_t CountRecords(const std::uint8_t* data, std::size_t size, std::size_t at) noexcept {
  std::size_t count = 0;
  while (count <= kMaxEntries && at < size) {
    const void* zero = std::memchr(data + at, 0, size - at);
    if (zero == nullptr) break;
    const auto nameEnd = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data);
    if (nameEnd == at) break;  // the terminating record
    ++count;
    if (size - nameEnd < kRecordOverhead) break;
    at = nameEnd + kRecordOverhead;
  }
  return count;
}

// Reads records up to the terminating one (an empty name).
IndexStatus ReadRecords(RecordCursor& cursor, ArchiveIndex& index) {
  // The total is a signed 32-bit count in the file's terms; it is summed unsigned so that
  // hostile sizes wrap instead of overflowing.
  std::uint32_t total = 0;
  IndexStatus status = IndexStatus::kOk;
  while (true) {
    IndexedEntry item;
    if (!cursor.ReadText(item.rawName) || !cursor.ReadFields(item.entry)) {
      status = IndexStatus::kTruncated;
      break;
    }
    const PboEntry& entry = item.entry;
    total +=
        static_cast<std::uint32_t>(entry.UnpackedSize != 0 ? entry.UnpackedSize : entry.DataSize);
    if (item.rawName.empty()) break;
    if (index.entries.size() >= kMaxEntries) {
      status = IndexStatus::kTooManyEntries;
      break;
    }
    item.entry.Name = StoredName(item.rawName);
    index.entries.push_back(std::move(item));
  }
  index.progressTotal = static_cast<std::int32_t>(total);
  return status;
}

}  // namespace

std::uint64_t IndexedEntry::ContentSize() const noexcept {
  if (entry.IsCompressed()) {
    return entry.UnpackedSize > 0 ? static_cast<std::uint64_t>(entry.UnpackedSize) : 0;
  }
  return blockSize;
}

ArchiveIndex ReadArchiveIndex(const std::uint8_t* data, std::size_t size, IndexOptions options) {
  ArchiveIndex index;
  index.fileSize = size;
  std::size_t start = 0;
  if (options.readProperties && StartsWithProperties(data, size)) {
    index.hasProperties = true;
    RecordCursor cursor(data, size, kRecordOverhead);
    if (!ReadProperties(cursor, index)) {
      index.status = IndexStatus::kBadProperties;
      return index;
    }
    start = cursor.position();
  } else if (HasProductEntry(data, size)) {
    index.hasProductEntry = true;
    start = kProductEntrySize;
  }
  index.entries.reserve(std::min(CountRecords(data, size, start), kMaxEntries));
  RecordCursor cursor(data, size, start);
  index.status = ReadRecords(cursor, index);
  if (index.status != IndexStatus::kOk) return index;
  index.dataOffset = cursor.position();
  LocateBlocks(data, size, index);
  return index;
}

HeaderInfo ReadHeader(const std::uint8_t* data, std::size_t size, EntryTable& table) {
  const ArchiveIndex index = ReadArchiveIndex(data, size, IndexOptions{.readProperties = false});
  table.clear();
  for (const IndexedEntry& item : index.entries) table.Add(item.entry);
  HeaderInfo info;
  info.progressTotal = index.progressTotal;
  switch (index.status) {
    case IndexStatus::kOk:
      info.dataOffset = static_cast<std::size_t>(index.dataOffset);
      break;
    case IndexStatus::kTooManyEntries:
      info.status = HeaderStatus::kTooManyEntries;
      break;
    case IndexStatus::kTruncated:
    case IndexStatus::kBadProperties:
      info.status = HeaderStatus::kTruncated;
      break;
  }
  return info;
}

const char* DescribeIndexStatus(IndexStatus status) noexcept {
  switch (status) {
    case IndexStatus::kOk:
      return "readable";
    case IndexStatus::kTruncated:
      return "the header is cut short: the file ends before its terminating record";
    case IndexStatus::kTooManyEntries:
      return "the header lists more than 9999 entries";
    case IndexStatus::kBadProperties:
      return "the header properties are cut short: the file ends inside them";
  }
  return "unreadable";
}

}  // namespace pbo

namespace pbo {

std::vector<std::uint8_t> PropertiesRecord(const HeaderProperties& properties) {
  std::vector<std::uint8_t> record(kRecordOverhead, 0);
  WriteLe32(record.data() + 1, static_cast<std::uint32_t>(kPropertiesMethod));
  auto appendText = [&](const std::string& text) {
    record.insert(record.end(), text.begin(), text.end());
    record.push_back(0);
  };
  for (const auto& [key, value] : properties) {
    appendText(key);
    appendText(value);
  }
  record.push_back(0);
  return record;
}

}  // namespace pbo
