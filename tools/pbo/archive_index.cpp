/*
 * Reads an archive's header from memory and works out where each entry's data lies, without
 * unpacking anything. ReadArchiveIndex first steps over leading properties or a product entry,
 * then collects records up to the one with an empty name. LocateBlocks runs last, because the data
 * area starts right after that record and each block's position depends on the sizes before it. A
 * header that ends early is reported through the index's status.
 */
#include "archive_index.hpp"

#include <cstring>

#include "bytes.hpp"

namespace pbo::tool {

namespace {

// Reads zero-terminated texts and 32-bit fields, refusing to step past the end.
class Cursor {
 public:
  Cursor(const std::uint8_t* data, std::size_t size, std::size_t position) noexcept
      : data_(data), size_(size), position_(position) {}

  // Moves past the terminating zero on success. When no zero is left before the end, both the
  // position and the text stay as they were.
  bool ReadText(std::string& text) {
    const void* zero =
        position_ < size_ ? std::memchr(data_ + position_, 0, size_ - position_) : nullptr;
    if (zero == nullptr) return false;
    const auto end = static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - data_);
    text.assign(reinterpret_cast<const char*>(data_ + position_), end - position_);
    position_ = end + 1;
    return true;
  }

  bool ReadFields(PboEntry& entry) {
    // Relies on a successful ReadText just before, which leaves position_ at no more than size_;
    // otherwise the unsigned subtraction could wrap and let the reads run past the end.
    if (size_ - position_ < kRecordFieldsSize) return false;
    const std::uint8_t* p = data_ + position_;
    entry.PackingMethod = static_cast<std::int32_t>(ReadLe32(p));
    entry.UnpackedSize = static_cast<std::int32_t>(ReadLe32(p + 4));
    entry.Reserved = static_cast<std::int32_t>(ReadLe32(p + 8));
    entry.TimeStamp = static_cast<std::int32_t>(ReadLe32(p + 12));
    entry.DataSize = static_cast<std::int32_t>(ReadLe32(p + 16));
    position_ += kRecordFieldsSize;
    return true;
  }

  std::size_t position() const noexcept { return position_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t position_;
};

// The name as the library's reader stores it: '/' read as '\', cut to 255 characters.
std::string LibraryName(const std::string& raw) {
  std::string name = raw.substr(0, kMaxNameLength);
  for (char& c : name) {
    if (c == '/') c = '\\';
  }
  return name;
}

// Bytes of the data area an entry takes, by the rules of the library's reader: a
// compressed entry of no content has no block, a stored one DataSize bytes (none when
// negative), a compressed one its stream and checksum, which writers record in DataSize.
std::uint64_t BlockSizeOf(const PboEntry& entry) noexcept {
  if (entry.IsCompressed() && entry.UnpackedSize <= 0) return 0;
  return entry.DataSize > 0 ? static_cast<std::uint64_t>(entry.DataSize) : 0;
}

bool StartsWithProperties(const std::uint8_t* data, std::size_t size) noexcept {
  // The size test has to come first, since the other two read data[0] to data[4].
  return size >= kRecordOverhead && data[0] == 0 &&
         static_cast<std::int32_t>(ReadLe32(data + 1)) == kPropertiesMethod;
}

// Collects key and value pairs until an empty key ends the list. An empty value is accepted, and
// pairs read before a failure stay in the index.
bool ReadProperties(Cursor& cursor, ArchiveIndex& index) {
  while (true) {
    std::string key;
    if (!cursor.ReadText(key)) return false;
    if (key.empty()) return true;
    std::string value;
    if (!cursor.ReadText(value)) return false;
    index.properties.emplace_back(std::move(key), std::move(value));
  }
}

// Lays the blocks end to end from dataOffset. With dataOffset 100 and sizes 30, 0 and 50, they
// start at 100, 130 and 130, and dataEnd is 180. The sums are 64-bit and are not limited to the
// file's size, so a block may end beyond it.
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
  if (offset >= size) return;
  const std::uint64_t trailing = size - offset;
  // A trailer is recognised by its exact length and leading zero byte. The digest is only copied
  // here, not compared with the content; any other remainder is just counted.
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
  // For a stored entry this is the size set by LocateBlocks, so it is meaningful only after that
  // has run.
  return blockSize;
}

ArchiveIndex ReadArchiveIndex(const std::uint8_t* data, std::size_t size) {
  ArchiveIndex index;
  std::size_t start = 0;
  if (StartsWithProperties(data, size)) {
    index.hasProperties = true;
    Cursor cursor(data, size, kRecordOverhead);
    if (!ReadProperties(cursor, index)) {
      index.status = IndexStatus::kBadProperties;
      return index;
    }
    start = cursor.position();
  } else if (HasProductEntry(data, size)) {
    index.hasProductEntry = true;
    start = kProductEntrySize;
  }
  Cursor cursor(data, size, start);
  while (true) {
    IndexedEntry item;
    // The closing record's fields are read too, which puts dataOffset behind them. A file ending
    // inside that record therefore counts as truncated.
    if (!cursor.ReadText(item.rawName) || !cursor.ReadFields(item.entry)) {
      index.status = IndexStatus::kTruncated;
      // Drops the entries already read, as their blocks were never located; properties found
      // earlier are kept.
      index.entries.clear();
      return index;
    }
    if (item.rawName.empty()) break;
    item.entry.Name = LibraryName(item.rawName);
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
