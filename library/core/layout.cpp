/*
 * Reads and writes header records: a zero-terminated name, then five little-endian 32-bit fields.
 * RecordCursor reads them in that order, ReadText before ReadFields, through one shared position.
 * A failed read moves that position to the end, so later reads fail too. WriteHeader sizes the
 * records, appends them in table order and closes with a default one.
 */
#include "layout.hpp"

#include <cstring>

#include "bytes.hpp"

namespace pbo {

bool EntryTable::Add(PboEntry entry) {
  if (full()) return false;
  entries_.push_back(std::move(entry));
  return true;
}

bool HasProductEntry(const std::uint8_t* data, std::size_t size) noexcept {
  if (size < kProductTagOffset + kProductTagLength) return false;
  // A product entry is a record with an empty name; requiring that first zero byte keeps
  // an ordinary first record whose long name happens to hold the tag from being skipped.
  if (data[0] != 0) return false;
  return std::memcmp(data + kProductTagOffset, kProductTag, kProductTagLength) == 0;
}

// Clamping the start keeps at_ <= size_, so the subtractions in both readers cannot wrap.
RecordCursor::RecordCursor(const std::uint8_t* data, std::size_t size, std::size_t at) noexcept
    : data_(data), size_(size), at_(at < size ? at : size) {}

// An empty string also succeeds, so only the return value tells it from the end of the data. For
// "ab" and its zero, length is 2 and the position moves by 3.
bool RecordCursor::ReadText(std::string& text) {
  text.clear();
  const std::size_t remaining = size_ - at_;
  if (remaining == 0) return false;
  const void* zero = std::memchr(data_ + at_, 0, remaining);
  if (zero == nullptr) {
    at_ = size_;
    return false;
  }
  const auto length =
      static_cast<std::size_t>(static_cast<const std::uint8_t*>(zero) - (data_ + at_));
  text.assign(reinterpret_cast<const char*>(data_ + at_), length);
  at_ += length + 1;
  return true;
}

bool RecordCursor::ReadFields(PboEntry& entry) noexcept {
  if (size_ - at_ < kRecordFieldsSize) {
    at_ = size_;
    return false;
  }
  const std::uint8_t* p = data_ + at_;
  entry.PackingMethod = static_cast<std::int32_t>(ReadLe32(p));
  entry.UnpackedSize = static_cast<std::int32_t>(ReadLe32(p + 4));
  entry.Reserved = static_cast<std::int32_t>(ReadLe32(p + 8));
  entry.TimeStamp = static_cast<std::int32_t>(ReadLe32(p + 12));
  entry.DataSize = static_cast<std::int32_t>(ReadLe32(p + 16));
  at_ += kRecordFieldsSize;
  return true;
}

std::size_t RecordSize(const PboEntry& entry) noexcept {
  const std::size_t length =
      entry.Name.size() < kMaxNameLength ? entry.Name.size() : kMaxNameLength;
  return length + kRecordOverhead;
}

void AppendRecord(std::vector<std::uint8_t>& out, const PboEntry& entry) {
  // Taken from RecordSize so both cut an overlong name at kMaxNameLength; differing lengths would
  // break the reservation in WriteHeader.
  const std::size_t length = RecordSize(entry) - kRecordOverhead;
  const std::size_t at = out.size();
  out.resize(at + length + kRecordOverhead);
  // Computed after the resize, which may move the buffer.
  std::uint8_t* p = out.data() + at;
  std::memcpy(p, entry.Name.data(), length);
  p += length;
  *p++ = 0;
  const std::int32_t fields[] = {entry.PackingMethod, entry.UnpackedSize, entry.Reserved,
                                 entry.TimeStamp, entry.DataSize};
  for (std::int32_t field : fields) {
    WriteLe32(p, static_cast<std::uint32_t>(field));
    p += 4;
  }
}

std::vector<std::uint8_t> WriteHeader(const EntryTable& table) {
  std::vector<std::uint8_t> out;
  // Starts with the closing record, which has no name bytes, so the reservation covers everything
  // appended.
  std::size_t size = kRecordOverhead;
  for (const PboEntry& entry : table) size += RecordSize(entry);
  out.reserve(size);
  for (const PboEntry& entry : table) AppendRecord(out, entry);
  AppendRecord(out, PboEntry{});
  return out;
}

}  // namespace pbo
