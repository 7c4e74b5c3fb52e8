#pragma once
// The archive layout: a header of entry records closed by a record with an empty name,
// then one data block per entry in record order. Every number is a 32-bit little-endian
// integer; sizes are signed 32-bit, so an archive and each file in it stay below 2 GiB.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pbo {

// PackingMethod of a compressed entry; on disk the bytes 73 72 70 43 ("srpC").
// Every other value means "stored"; the writers use 0.
inline constexpr std::int32_t kCompressedMethod = 0x43707273;
inline constexpr std::int32_t kStoredMethod = 0;

// Names hold at most this many characters before their zero byte; longer names are
// cut when read or stored.
inline constexpr std::size_t kMaxNameLength = 255;

// The five 32-bit fields after a record's name: PackingMethod, UnpackedSize, Reserved,
// TimeStamp, DataSize.
inline constexpr std::size_t kRecordFieldsSize = 20;
// Offset of DataSize from the zero byte that ends the name, counted from the name's
// first byte as (name length + this).
inline constexpr std::size_t kDataSizeFieldFromName = 17;
// A record's length on disk is name length + this (zero byte and five fields).
inline constexpr std::size_t kRecordOverhead = 1 + kRecordFieldsSize;

// The product entry that some archives start with: when the ten bytes at offset 34 read
// "Resistance" (and the archive starts with an empty name), the first 46 bytes are
// skipped before the entry records.
inline constexpr std::size_t kProductEntrySize = 46;
inline constexpr std::size_t kProductTagOffset = 34;
inline constexpr char kProductTag[] = "Resistance";
inline constexpr std::size_t kProductTagLength = sizeof(kProductTag) - 1;

// The entry table has room for 10000 records, one of which is the terminating record.
inline constexpr std::size_t kEntryTableCapacity = 10000;
inline constexpr std::size_t kMaxEntries = kEntryTableCapacity - 1;

struct PboEntry {
  std::string Name;  // backslash-separated, at most kMaxNameLength characters
  std::int32_t PackingMethod = 0;
  std::int32_t UnpackedSize = 0;
  std::int32_t Reserved = 0;
  std::int32_t TimeStamp = 0;
  std::int32_t DataSize = 0;
  // Position of this record's DataSize field from the start of the archive; only the
  // compressing packer uses it, to patch in the block length once the block is known.
  std::int32_t DataSizeOffset = 0;

  bool IsCompressed() const noexcept { return PackingMethod == kCompressedMethod; }
};

// The entries of one archive, in header order, without the terminating record.
// Holds at most kMaxEntries entries: the terminating record takes the last slot.
class EntryTable {
 public:
  // Grows as entries arrive: an archive of a few entries needs no room for 9999.
  EntryTable() = default;

  // Appends an entry; false (and no change) when the table is full.
  bool Add(PboEntry entry);

  std::size_t size() const noexcept { return entries_.size(); }
  bool empty() const noexcept { return entries_.empty(); }
  bool full() const noexcept { return entries_.size() >= kMaxEntries; }
  PboEntry& operator[](std::size_t i) noexcept { return entries_[i]; }
  const PboEntry& operator[](std::size_t i) const noexcept { return entries_[i]; }
  auto begin() noexcept { return entries_.begin(); }
  auto end() noexcept { return entries_.end(); }
  auto begin() const noexcept { return entries_.begin(); }
  auto end() const noexcept { return entries_.end(); }
  void clear() noexcept { entries_.clear(); }

 private:
  std::vector<PboEntry> entries_;
};

// True when the archive starts with a product entry: its first byte is zero (a product
// entry always begins with an empty name) and the ten bytes at offset 34 read
// "Resistance". An archive shorter than 44 bytes has none.
bool HasProductEntry(const std::uint8_t* data, std::size_t size) noexcept;

enum class HeaderStatus {
  kOk,
  kTruncated,       // the input ended before the terminating record was complete
  kTooManyEntries,  // more records than the table holds before the terminating one
};

struct HeaderInfo {
  HeaderStatus status = HeaderStatus::kOk;
  std::size_t dataOffset = 0;  // first data block (valid when status is kOk)
  // Sum over all records, the terminating one included, of UnpackedSize when it is not
  // 0, else DataSize; wraps like the signed 32-bit count it is.
  std::int32_t progressTotal = 0;
};

// Reads records forward from a position of an archive held in memory; every read is
// checked against the bytes that remain, and a failed read leaves the cursor at the end.
class RecordCursor {
 public:
  RecordCursor(const std::uint8_t* data, std::size_t size, std::size_t at) noexcept;

  // A zero-terminated text, whole and unchanged; the zero byte is consumed. False when
  // the input ends before the zero byte.
  bool ReadText(std::string& text);
  // The five 32-bit fields of a record, in table order.
  bool ReadFields(PboEntry& entry) noexcept;
  std::size_t position() const noexcept { return at_; }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_;
};

// Reads the header of an archive held in memory into `table` (cleared first): starts at
// 46 when HasProductEntry, else at 0; reads records until an empty name. A forward slash
// in a name is read as a backslash; characters after the 255th are dropped. Never reads
// past data + size and never adds more than kMaxEntries entries. The archive index's
// reader without header properties (archive_index.hpp).
HeaderInfo ReadHeader(const std::uint8_t* data, std::size_t size, EntryTable& table);

// Length of one record as written: name length (cut to 255) + 21.
std::size_t RecordSize(const PboEntry& entry) noexcept;

// Appends one record: the name's characters (at most 255), a zero byte, then the five
// fields in table order, little-endian.
void AppendRecord(std::vector<std::uint8_t>& out, const PboEntry& entry);

// The whole header for `table`: every record, then the terminating record (an empty name
// and five zero fields).
std::vector<std::uint8_t> WriteHeader(const EntryTable& table);

}  // namespace pbo
