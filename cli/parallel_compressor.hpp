#pragma once
// A pack's blocks on several threads with the output of one: blocks are handed on
// strictly in archive order, each exactly what CompressEntry gives for that file alone, so
// the archive is byte for byte the single-threaded one. At most `maxInFlight` files are
// read or compressed ahead of the one being written, which bounds the memory in use.
// Files are spread over the threads; the last few (or a single one) are each compressed
// in pieces by all of them (CompressEntryParallel, the same block again).

#include <cstddef>

#include "ops/block_compressor.hpp"

namespace pbo::tool {

class ParallelCompressor final : public BlockCompressor {
 public:
  // `threads` 1 or less works on the calling thread.
  explicit ParallelCompressor(unsigned threads) noexcept
      : threads_(threads), maxInFlight_(2 * static_cast<std::size_t>(threads)) {}

  // Progress comes, and a stop is asked for, at least every few tenths of a second while
  // work goes on.
  Status Run(FileSystem& fs, const std::vector<BlockJob>& jobs, BlockConsumer consume,
             BlockProgress progress, BlockStopQuery stopRequested) override;

 private:
  unsigned threads_;
  std::size_t maxInFlight_;
};

}  // namespace pbo::tool
