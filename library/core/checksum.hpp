#pragma once
// The checksum stored after every compressed entry's stream.

#include <cstddef>
#include <cstdint>

namespace pbo {

// Sum of all bytes, each taken as 0..255, modulo 2^32. An empty input gives 0.
std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) noexcept;

}  // namespace pbo
