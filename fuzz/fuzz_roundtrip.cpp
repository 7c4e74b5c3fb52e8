// Property: decoding what the encoder wrote gives the input back, with a matching
// checksum, consuming exactly the block; and the block never exceeds the all-literal
// bound L + ceil(L / 8) + 4.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/decoder.hpp"
#include "core/encoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::vector<std::uint8_t> content(data, data + size);
  std::int32_t lastConsumed = 0;
  const std::vector<std::uint8_t> block =
      pbo::CompressEntry(content.data(), content.size(), [&](std::int32_t consumed) {
        if (consumed <= lastConsumed) std::abort();
        lastConsumed = consumed;
      });
  if (lastConsumed != static_cast<std::int32_t>(size)) std::abort();
  if (block.size() > size + (size + 7) / 8 + pbo::kChecksumSize) std::abort();

  std::vector<std::uint8_t> out;
  const pbo::DecodeResult result = pbo::DecompressEntry(
      block.data(), block.size(), static_cast<std::int32_t>(size), out, [](std::int32_t) {});
  if (result.status != pbo::DecodeStatus::kOk || result.consumed != block.size()) std::abort();
  if (out != content) std::abort();
  return 0;
}
