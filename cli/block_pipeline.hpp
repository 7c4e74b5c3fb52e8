#pragma once
// Compression of many files on several threads with the output of one: blocks are handed
// on strictly in file order, each exactly what CompressEntry gives for that file alone, so
// the archive is byte for byte the single-threaded one. At most `maxInFlight` files are
// read or compressed ahead of the one being written, which bounds the memory in use.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pbo::tool {

struct BlockJob {
  std::string path;        // native path of the file to compress
  std::uint64_t size = 0;  // the length the header records (> 0)
};

struct PipelineFailure {
  std::string path;
  std::string error;
};

struct PipelineOptions {
  unsigned threads = 1;
  std::size_t maxInFlight = 2;
  // Called on the calling thread, at least every few tenths of a second while work goes
  // on, with the content bytes compressed so far.
  std::function<void(std::uint64_t)> onProgress;
};

// Runs every job and calls `consume` on the calling thread, once per job in job order,
// with its block. Stops at the first failure (a file that cannot be read, one whose length
// changed, or `consume` returning false) and returns false; `failure` then says which.
bool CompressInOrder(const std::vector<BlockJob>& jobs, const PipelineOptions& options,
                     const std::function<bool(std::size_t, std::vector<std::uint8_t>&)>& consume,
                     PipelineFailure& failure);

}  // namespace pbo::tool
