#pragma once
// The one reader of an archive held in memory. It reads what every archive has (entry
// records, the product entry some start with) and what later archives add: a header-
// properties record at the start and a SHA-1 trailer after the last data block. It places
// every entry's data block by the DataSize fields, so a single entry can be read without
// decoding the ones before it. Every read is bounded by the bytes given.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout.hpp"
#include "sha1.hpp"

namespace pbo {

// PackingMethod of a header-properties record (an empty name); on disk "sreV".
inline constexpr std::int32_t kPropertiesMethod = 0x56657273;

// A SHA-1 trailer: one zero byte, then the digest of every byte before that zero byte.
inline constexpr std::size_t kSha1TrailerSize = 1 + 20;

using HeaderProperties = std::vector<std::pair<std::string, std::string>>;

struct IndexedEntry {
  PboEntry entry;       // Name as stored: '/' as '\', cut to 255
  std::string rawName;  // the name's bytes exactly as in the file
  std::uint64_t blockOffset = 0;
  std::uint64_t blockSize = 0;  // bytes the entry's block occupies by its header fields
  std::uint64_t blockEnd = 0;

  // Content length as the entry claims it: UnpackedSize for a compressed entry, the block
  // length for a stored one.
  std::uint64_t ContentSize() const noexcept;
};

enum class IndexStatus {
  kOk,
  kTruncated,       // the file ends inside the header
  kTooManyEntries,  // more records than an archive holds before the terminating one
  kBadProperties,   // the properties record runs past the end of the file
};

struct IndexOptions {
  // Read a properties record at the start. Without it, an archive that starts with one
  // reads as empty: its record has an empty name and so ends the header.
  bool readProperties = true;
};

struct ArchiveIndex {
  IndexStatus status = IndexStatus::kOk;
  bool hasProductEntry = false;
  bool hasProperties = false;
  HeaderProperties properties;
  std::vector<IndexedEntry> entries;  // those read before a failure, too
  std::uint64_t fileSize = 0;
  std::uint64_t dataOffset = 0;  // the first data block
  std::uint64_t dataEnd = 0;     // just after the last block, by the header's sizes
  // Sum over all records, the terminating one included, of UnpackedSize when it is not
  // 0, else DataSize; wraps like the signed 32-bit count it is. The progress total of
  // an unpacking.
  std::int32_t progressTotal = 0;
  std::optional<Sha1Digest> storedSha1;
  // Bytes after the last block that are neither nothing nor a SHA-1 trailer.
  std::uint64_t unexpectedTrailingBytes = 0;

  bool BlockPastEnd(const IndexedEntry& item) const noexcept { return item.blockEnd > fileSize; }
};

// Never reads outside data[0, size) and never lists more than kMaxEntries entries. Blocks
// are placed only when the header was read whole.
ArchiveIndex ReadArchiveIndex(const std::uint8_t* data, std::size_t size,
                              IndexOptions options = {});

// The text of an index status for an error line.
const char* DescribeIndexStatus(IndexStatus status) noexcept;

}  // namespace pbo

namespace pbo {

// The header-properties record: an empty name, the properties method, four zero fields,
// then key and value texts each ending with a zero byte, and an empty key.
std::vector<std::uint8_t> PropertiesRecord(const HeaderProperties& properties);

}  // namespace pbo
