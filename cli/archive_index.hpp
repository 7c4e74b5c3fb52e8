#pragma once
// The tool's reader of an archive held in memory. It knows what the library's reader
// knows (entry records, the product entry) and what later archives add: a header-
// properties record at the start and a SHA-1 trailer after the last data block. It finds
// every entry's data block by the DataSize fields, so single entries can be read without
// decoding the ones before them; `pbo verify` checks that decoding agrees.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "layout.hpp"
#include "sha1.hpp"

namespace pbo::tool {

// PackingMethod of a header-properties record (an empty name); on disk "sreV".
inline constexpr std::int32_t kPropertiesMethod = 0x56657273;

// A SHA-1 trailer: one zero byte, then the digest of every byte before that zero byte.
inline constexpr std::size_t kSha1TrailerSize = 1 + 20;

struct IndexedEntry {
  PboEntry entry;       // Name as the library reads it ('/' as '\', cut to 255)
  std::string rawName;  // the name's bytes exactly as stored
  std::uint64_t blockOffset = 0;
  std::uint64_t blockSize = 0;  // bytes the entry's block occupies by its header fields
  // The block (or part of it) lies beyond the end of the file.
  bool blockPastEnd() const noexcept { return blockEnd > fileSize; }
  std::uint64_t blockEnd = 0;
  std::uint64_t fileSize = 0;

  // Content length as the entry claims it: UnpackedSize for a compressed entry, the block
  // length for a stored one.
  std::uint64_t ContentSize() const noexcept;
};

enum class IndexStatus {
  kOk,
  kTruncated,      // the file ends inside the header
  kBadProperties,  // the properties record runs past the end of the file
};

struct ArchiveIndex {
  IndexStatus status = IndexStatus::kOk;
  bool hasProductEntry = false;
  bool hasProperties = false;
  std::vector<std::pair<std::string, std::string>> properties;
  std::vector<IndexedEntry> entries;
  std::uint64_t dataOffset = 0;  // the first data block
  std::uint64_t dataEnd = 0;     // just after the last block, by the header's sizes
  std::optional<Sha1Digest> storedSha1;
  // Bytes after the last block that are neither nothing nor a SHA-1 trailer.
  std::uint64_t unexpectedTrailingBytes = 0;
};

// Never reads outside data[0, size). The library's own reader treats an archive that
// starts with a properties record as empty; this one reads past the properties.
ArchiveIndex ReadArchiveIndex(const std::uint8_t* data, std::size_t size);

// The text of an index status for an error line.
const char* DescribeIndexStatus(IndexStatus status) noexcept;

}  // namespace pbo::tool
