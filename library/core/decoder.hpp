#pragma once
// Decoding of a compressed entry: groups of one flag byte and up to eight items (bit set:
// one literal byte; bit clear: a two-byte back-reference of 12-bit distance and 4-bit
// length - 3), then the four-byte ByteSum of the content. Positions before the start of
// the output read as spaces.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "function_ref.hpp"

namespace pbo {

// Back-reference limits of the stream format.
inline constexpr int kMinMatch = 3;
inline constexpr int kMaxMatch = 18;                // 4 bits of length - 3
inline constexpr int kWindowSize = 4095;            // 12 bits of distance, 0 unused
inline constexpr std::uint8_t kVirtualByte = 0x20;  // what lies before the content
inline constexpr std::size_t kChecksumSize = 4;

enum class DecodeStatus {
  kOk,                // content complete and the checksum agrees
  kChecksumMismatch,  // content complete, the stored checksum differs
  kDamaged,           // the stream is not one any writer produces (see DecodeResult)
};

struct DecodeResult {
  DecodeStatus status = DecodeStatus::kOk;
  // Bytes of the input consumed: stream and checksum for kOk and kChecksumMismatch; up to
  // the fault for kDamaged.
  std::size_t consumed = 0;
  std::uint32_t storedSum = 0;
  std::uint32_t computedSum = 0;
};

// Decodes one compressed entry of `unpackedSize` (> 0) bytes from in[0, inSize) into
// `out` (replaced). After every group `onGroup` receives the number of bytes produced so
// far. A reference with distance 0, a reference that would carry the output past
// unpackedSize, or input that ends before the content and its checksum are complete ends
// decoding with kDamaged; `out` then holds the bytes produced before the fault. Never
// reads past in + inSize and never writes past unpackedSize.
DecodeResult DecompressEntry(const std::uint8_t* in, std::size_t inSize, std::int32_t unpackedSize,
                             std::vector<std::uint8_t>& out,
                             FunctionRef<void(std::int32_t)> onGroup);

}  // namespace pbo
