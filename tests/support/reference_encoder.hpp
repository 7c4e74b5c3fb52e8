#pragma once
// The exhaustive match search exactly as the block format defines it, and the block
// writer built on it. Slow on purpose (every window position is compared); it exists so
// tests and benchmarks can hold the fast encoder to it.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/encoder.hpp"
#include "core/function_ref.hpp"

namespace pbo::reference {

// Candidates s from p - 1 down to max(p - 4095, -18), nearest first; the byte at a
// negative position is a space. The best length starts at 3; a candidate whose agreement
// k is at least the best replaces it, and k == n returns at once. Requires
// 3 <= n <= min(18, size - p).
Match FindMatch(const std::uint8_t* content, std::size_t size, std::size_t p, int n);

// The whole block (flag groups, then ByteSum little-endian) with FindMatch above;
// `onGroup` receives the bytes consumed after every group. Requires size >= 1.
std::vector<std::uint8_t> CompressEntry(const std::uint8_t* content, std::size_t size,
                                        FunctionRef<void(std::int32_t)> onGroup);

}  // namespace pbo::reference
