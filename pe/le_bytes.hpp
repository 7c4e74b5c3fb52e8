#pragma once
// Little-endian fields of a program file, read only after a range check against the bytes
// that hold them, and written into buffers the writer has sized.

#include <cstddef>
#include <cstdint>
#include <span>

namespace pbo::pe {

// True when [offset, offset + size) lies inside `length` bytes, without overflowing.
inline bool FitsIn(std::uint64_t length, std::uint64_t offset, std::uint64_t size) noexcept {
  return offset <= length && size <= length - offset;
}

inline std::uint16_t Le16(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  return static_cast<std::uint16_t>(bytes[offset] | (bytes[offset + 1] << 8));
}

inline std::uint32_t Le32(std::span<const std::uint8_t> bytes, std::size_t offset) noexcept {
  return static_cast<std::uint32_t>(bytes[offset]) |
         (static_cast<std::uint32_t>(bytes[offset + 1]) << 8) |
         (static_cast<std::uint32_t>(bytes[offset + 2]) << 16) |
         (static_cast<std::uint32_t>(bytes[offset + 3]) << 24);
}

inline void PutLe16(std::span<std::uint8_t> bytes, std::size_t offset, std::uint16_t v) noexcept {
  bytes[offset] = static_cast<std::uint8_t>(v);
  bytes[offset + 1] = static_cast<std::uint8_t>(v >> 8);
}

inline void PutLe32(std::span<std::uint8_t> bytes, std::size_t offset, std::uint32_t v) noexcept {
  for (std::size_t i = 0; i < 4; ++i) {
    bytes[offset + i] = static_cast<std::uint8_t>(v >> (8 * i));
  }
}

inline std::uint64_t AlignUp(std::uint64_t value, std::uint64_t alignment) noexcept {
  return (value + alignment - 1) / alignment * alignment;
}

}  // namespace pbo::pe
