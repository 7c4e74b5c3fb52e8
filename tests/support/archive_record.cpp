/*
 * Converts header records to bytes and back. RecordBytes builds one record from its name and five
 * Le32 fields, and ReadRecords walks such records from the start of an archive until it meets one
 * with an empty name. Both sides must keep the same field order.
 */
#include "archive_record.hpp"

#include <stdexcept>

namespace pbo::testdata {

// Shifts an unsigned copy so that negative values split into bytes cleanly; 0x43707273 becomes 73
// 72 70 43.
std::string Le32(std::int32_t value) {
  const auto v = static_cast<std::uint32_t>(value);
  return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF),
          static_cast<char>((v >> 16) & 0xFF), static_cast<char>((v >> 24) & 0xFF)};
}

// A record takes the name's length plus 21 bytes, so a default record is 21 zero bytes.
std::string RecordBytes(const ArchiveRecord& record) {
  return record.name + std::string(1, '\0') + Le32(record.method) + Le32(record.unpackedSize) +
         Le32(record.reserved) + Le32(record.timeStamp) + Le32(record.dataSize);
}

std::vector<ArchiveRecord> ReadRecords(std::string_view archive, std::size_t* dataOffset) {
  std::vector<ArchiveRecord> records;
  std::size_t at = 0;
  // Reads four bytes at `at` and moves past them. The length test comes first, so a truncated
  // field throws before any byte is read.
  auto field = [&]() {
    if (at + 4 > archive.size()) throw std::runtime_error("header cut short");
    std::uint32_t v = 0;
    for (int i = 3; i >= 0; --i) {
      v = (v << 8) | static_cast<unsigned char>(archive[at + static_cast<std::size_t>(i)]);
    }
    at += 4;
    return static_cast<std::int32_t>(v);
  };
  for (;;) {
    const std::size_t end = archive.find('\0', at);
    if (end == std::string_view::npos) throw std::runtime_error("name without end");
    ArchiveRecord record;
    record.name = std::string(archive.substr(at, end - at));
    at = end + 1;
    record.method = field();
    record.unpackedSize = field();
    record.reserved = field();
    record.timeStamp = field();
    record.dataSize = field();
    // Tested after the five fields are consumed, so `at` already stands behind the terminating
    // record. One record named "a" (22 bytes) and a terminator (21) give a data offset of 43. An
    // empty name ends the list whatever its fields hold.
    if (record.name.empty()) break;
    records.push_back(record);
  }
  if (dataOffset != nullptr) *dataOffset = at;
  return records;
}

}  // namespace pbo::testdata
