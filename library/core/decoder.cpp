#include "decoder.hpp"

#include <cstring>

#include "bytes.hpp"
#include "checksum.hpp"

namespace pbo {

namespace {

// The output buffer is over-allocated by this much so that references of distance 8 or
// more can be copied in 8-byte chunks that may run past the reference's end; the bytes
// beyond are overwritten by later items or cut off at the end.
constexpr std::size_t kOutputSlack = 32;

// Copies one reference whose source lies wholly inside the output. The chunked copy is
// exact because with distance >= 8 every chunk's source bytes are final before it is read.
inline void CopyReference(std::uint8_t* op, std::size_t distance, std::size_t length) noexcept {
  const std::uint8_t* src = op - distance;
  if (distance >= 8) {
    for (std::size_t i = 0; i < length; i += 8) std::memcpy(op + i, src + i, 8);
  } else if (distance == 1) {
    std::memset(op, *src, length);  // a run of one byte
  } else {
    for (std::size_t i = 0; i < length; ++i) op[i] = src[i];
  }
}

// Copies one reference whose source begins before the output: those positions are spaces.
inline void CopyReferenceFromBefore(std::uint8_t* op, const std::uint8_t* outStart,
                                    std::size_t distance, std::size_t length) noexcept {
  const auto produced = static_cast<std::size_t>(op - outStart);
  for (std::size_t i = 0; i < length; ++i) {
    const std::size_t at = produced + i;  // position being written
    op[i] = at < distance ? kVirtualByte : outStart[at - distance];
  }
}

}  // namespace

DecodeResult DecompressEntry(const std::uint8_t* in, std::size_t inSize, std::int32_t unpackedSize,
                             std::vector<std::uint8_t>& out,
                             FunctionRef<void(std::int32_t)> onGroup) {
  DecodeResult result;
  out.clear();
  if (unpackedSize <= 0) return result;  // nothing is read for an empty entry

  const auto size = static_cast<std::size_t>(unpackedSize);
  out.resize(size + kOutputSlack);
  std::uint8_t* const outStart = out.data();
  std::uint8_t* const outEnd = outStart + size;
  std::uint8_t* op = outStart;
  const std::uint8_t* ip = in;
  const std::uint8_t* const inEnd = in + inSize;

  auto damaged = [&]() {
    out.resize(static_cast<std::size_t>(op - outStart));
    result.status = DecodeStatus::kDamaged;
    result.consumed = static_cast<std::size_t>(ip - in);
    return result;
  };

  while (op < outEnd) {
    if (ip == inEnd) return damaged();
    unsigned flags = *ip++;
    // Eight literals (content that does not compress) are one copy when both sides have room.
    if (flags == 0xFFu && outEnd - op >= 8 && inEnd - ip >= 8) {
      std::memcpy(op, ip, 8);
      op += 8;
      ip += 8;
      onGroup(static_cast<std::int32_t>(op - outStart));
      continue;
    }
    for (int item = 0; item < 8 && op < outEnd; ++item, flags >>= 1) {
      if (flags & 1u) {
        if (ip == inEnd) return damaged();
        *op++ = *ip++;
        continue;
      }
      if (inEnd - ip < 2) return damaged();
      const unsigned b1 = ip[0];
      const unsigned b2 = ip[1];
      const std::size_t distance = b1 | ((b2 & 0xF0u) << 4);
      const std::size_t length = (b2 & 0x0Fu) + kMinMatch;
      // Distance 0 names no byte; a reference past the content's end is no writer's output.
      if (distance == 0 || length > static_cast<std::size_t>(outEnd - op)) return damaged();
      ip += 2;
      if (distance <= static_cast<std::size_t>(op - outStart)) {
        CopyReference(op, distance, length);
      } else {
        CopyReferenceFromBefore(op, outStart, distance, length);
      }
      op += length;
    }
    onGroup(static_cast<std::int32_t>(op - outStart));
  }

  if (static_cast<std::size_t>(inEnd - ip) < kChecksumSize) return damaged();
  result.storedSum = ReadLe32(ip);
  ip += kChecksumSize;
  out.resize(size);
  result.computedSum = ByteSum(out.data(), out.size());
  result.status =
      result.storedSum == result.computedSum ? DecodeStatus::kOk : DecodeStatus::kChecksumMismatch;
  result.consumed = static_cast<std::size_t>(ip - in);
  return result;
}

}  // namespace pbo
