#include "checksum.hpp"

namespace pbo {

std::uint32_t ByteSum(const std::uint8_t* data, std::size_t size) noexcept {
  // Four independent lanes let the compiler vectorise; unsigned arithmetic wraps modulo
  // 2^32, which is exactly the checksum's definition.
  std::uint32_t lane[4] = {0, 0, 0, 0};
  std::size_t i = 0;
  for (; i + 4 <= size; i += 4) {
    lane[0] += data[i];
    lane[1] += data[i + 1];
    lane[2] += data[i + 2];
    lane[3] += data[i + 3];
  }
  std::uint32_t sum = lane[0] + lane[1] + lane[2] + lane[3];
  for (; i < size; ++i) sum += data[i];
  return sum;
}

}  // namespace pbo
