// Property: the block compressed in chunks on several threads is byte for byte the one
// compressed on one, with the same progress notices. The first two bytes choose the
// chunk size (1 to 256 bytes, so boundaries fall everywhere in short inputs) and the
// number of workers (1 to 4); the rest is the content.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "core/encoder.hpp"
#include "core/parallel_encoder.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t chunkSize = std::size_t{data[0]} + 1;
  const unsigned workers = (data[1] & 3u) + 1;
  const std::vector<std::uint8_t> content(data + 2, data + size);

  std::vector<std::int32_t> sequentialProgress, parallelProgress;
  const std::vector<std::uint8_t> sequential =
      pbo::CompressEntry(content.data(), content.size(),
                         [&](std::int32_t consumed) { sequentialProgress.push_back(consumed); });
  const std::vector<std::uint8_t> parallel = pbo::CompressEntryParallel(
      content.data(), content.size(), {workers, chunkSize},
      [&](std::int32_t consumed) { parallelProgress.push_back(consumed); });
  if (parallel != sequential || parallelProgress != sequentialProgress) std::abort();
  return 0;
}
