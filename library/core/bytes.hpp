#pragma once
// Little-endian reads and writes of the archive's 32-bit fields. Every number in an
// archive goes through these two helpers; nothing casts a pointer over file bytes.

#include <cstdint>
#include <cstring>

namespace pbo {

inline std::uint32_t ReadLe32(const std::uint8_t* p) noexcept {
  std::uint8_t b[4];
  std::memcpy(b, p, 4);
  return static_cast<std::uint32_t>(b[0]) | (static_cast<std::uint32_t>(b[1]) << 8) |
         (static_cast<std::uint32_t>(b[2]) << 16) | (static_cast<std::uint32_t>(b[3]) << 24);
}

inline void WriteLe32(std::uint8_t* p, std::uint32_t v) noexcept {
  const std::uint8_t b[4] = {static_cast<std::uint8_t>(v), static_cast<std::uint8_t>(v >> 8),
                             static_cast<std::uint8_t>(v >> 16),
                             static_cast<std::uint8_t>(v >> 24)};
  std::memcpy(p, b, 4);
}

}  // namespace pbo
