// Property: decoding any bytes ends, stays inside the input and the declared size, and
// a complete result has exactly the declared size.
// Input: 3 bytes of unpacked size (little-endian; the low 20 bits are used, so at most
// 1 MiB: larger sizes only spend the run on clearing the output), then the block.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/decoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const auto unpacked =
      static_cast<std::int32_t>((data[0] | (data[1] << 8) | (data[2] << 16)) & 0xFFFFF);
  const std::vector<std::uint8_t> block(data + 3, data + size);
  std::vector<std::uint8_t> out;
  std::int32_t last = 0;
  const pbo::DecodeResult result =
      pbo::DecompressEntry(block.data(), block.size(), unpacked, out, [&](std::int32_t produced) {
        if (produced < last || produced > unpacked) std::abort();
        last = produced;
      });
  if (result.consumed > block.size()) std::abort();
  if (result.status == pbo::DecodeStatus::kDamaged) {
    if (out.size() > static_cast<std::size_t>(unpacked)) std::abort();
  } else if (unpacked > 0 && out.size() != static_cast<std::size_t>(unpacked)) {
    std::abort();
  }
  return 0;
}
