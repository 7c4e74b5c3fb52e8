#pragma once
// The archive's header records as the tests write and read them, field by field and apart
// from the library, so that a fault of the library's layout code cannot hide in the tests.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pbo::testdata {

// One record, fields exactly as they go to disk (hostile values included).
struct ArchiveRecord {
  std::string name;
  std::int32_t method = 0;
  std::int32_t unpackedSize = 0;
  std::int32_t reserved = 0;
  std::int32_t timeStamp = 0;
  std::int32_t dataSize = 0;
};
// The method of a compressed entry.
inline constexpr std::int32_t kCompressedMethod = 0x43707273;

// Four bytes, least significant first.
std::string Le32(std::int32_t value);
// One record as written: the name, a zero byte, the five fields. An empty record is the
// terminating one.
std::string RecordBytes(const ArchiveRecord& record);
// The records up to the terminating one; `dataOffset` receives where the data begins.
// Throws std::runtime_error when the header is cut short.
std::vector<ArchiveRecord> ReadRecords(std::string_view archive, std::size_t* dataOffset = nullptr);

}  // namespace pbo::testdata
