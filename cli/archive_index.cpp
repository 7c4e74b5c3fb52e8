/*
 * Turns the bytes of an archive into an ArchiveIndex without decoding any content.
 * ReadArchiveIndex settles where the entry records start, reads them up to the record with an
 * empty name, then lets LocateBlocks add up the sizes. Records hold no block offsets, so each
 * position depends on the sizes of all entries before it.
 */
#include "archive_index.hpp"

#include <cstring>

#include "bytes.hpp"
#include "layout.hpp"

namespace pbo::tool {

namespace {

// Bytes of the data area an entry takes, by the rules of the library's reader: a
// compressed entry of no content has no block, a stored one DataSize bytes (none when
// negative), a compressed one its stream and checksum, which writers record in DataSize.
std::uint64_t BlockSizeOf(const PboEntry& entry) noexcept {
  if (entry.IsCompressed() && entry.UnpackedSize <= 0) return 0;
  return entry.DataSize > 0 ? static_cast<std::uint64_t>(entry.DataSize) : 0;
}

// An empty name is a lone zero byte, so the method field starts at byte 1. The size is tested
// first to keep both reads inside the data.
bool StartsWithProperties(const std::uint8_t* data, std::size_t size) noexcept {
  return size >= kRecordOverhead && data[0] == 0 &&
         static_cast<std::int32_t>(ReadLe32(data + 1)) == kPropertiesMethod;
}

// Only an empty key ends the list; an empty value is an ordinary one. On a false return the pairs
// read so far stay in the index.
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

// With dataOffset 100 and block sizes 30, 0 and 50, the blocks start at 100, 130 and 130, and
// dataEnd is 180. A 201-byte file then leaves 21 bytes, taken as a SHA-1 trailer if byte 180 is
// zero.
void LocateBlocks(const std::uint8_t* data, std::size_t size, ArchiveIndex& index) {
  std::uint64_t offset = index.dataOffset;
  for (IndexedEntry& item : index.entries) {
    item.blockOffset = offset;
    item.blockSize = BlockSizeOf(item.entry);
    item.blockEnd = offset + item.blockSize;
    item.fileSize = size;
    offset = item.blockEnd;
  }
  index.dataEnd = offset;
  // Also covers blocks that run past the end of the file, where the subtraction below would wrap
  // around.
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

}  // namespace

std::uint64_t IndexedEntry::ContentSize() const noexcept {
  if (entry.IsCompressed()) {
    return entry.UnpackedSize > 0 ? static_cast<std::uint64_t>(entry.UnpackedSize) : 0;
  }
  return blockSize;
}

ArchiveIndex ReadArchiveIndex(const std::uint8_t* data, std::size_t size) {
  ArchiveIndex index;
  std::size_t start = 0;
  if (StartsWithProperties(data, size)) {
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
  RecordCursor cursor(data, size, start);
  while (true) {
    IndexedEntry item;
    if (!cursor.ReadText(item.rawName) || !cursor.ReadFields(item.entry)) {
      index.status = IndexStatus::kTruncated;
      // These entries have no block positions yet, so none are handed out.
      index.entries.clear();
      return index;
    }
    // Tested after the fields are read, so that dataOffset lies behind the whole terminating
    // record.
    if (item.rawName.empty()) break;
    item.entry.Name = StoredName(item.rawName);
    index.entries.push_back(std::move(item));
  }
  index.dataOffset = cursor.position();
  LocateBlocks(data, size, index);
  return index;
}

const char* DescribeIndexStatus(IndexStatus status) noexcept {
  switch (status) {
    case IndexStatus::kOk:
      return "readable";
    case IndexStatus::kTruncated:
      return "the header is cut short: the file ends before its terminating record";
    case IndexStatus::kBadProperties:
      return "the header properties are cut short: the file ends inside them";
  }
  return "unreadable";
}

}  // namespace pbo::tool
