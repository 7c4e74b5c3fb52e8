#pragma once
// What compresses a pack's blocks. The packer hands over every entry with content, in
// archive order; the compressor gives each entry's block back in that order, exactly what
// CompressEntry gives for the file alone (a stored entry's block is the file itself), so
// the archive is the same whichever compressor made it. One on several threads plugs in
// here; the packer's own works on the calling thread.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "core/function_ref.hpp"
#include "platform/platform.hpp"
#include "status.hpp"

namespace pbo {

struct BlockJob {
  std::string path;        // the file to read
  std::string name;        // the entry's name, for progress
  std::uint64_t size = 0;  // the length the header records (> 0)
  bool compress = true;    // false: the block is the file's bytes
};

// Given each job's block in job order; a failure it returns ends the run.
using BlockConsumer =
    FunctionRef<Status(std::size_t job, const std::uint8_t* block, std::size_t size)>;
// Content bytes done so far, with the job being worked on.
using BlockProgress = FunctionRef<void(std::uint64_t done, std::string_view entry)>;
// True once the caller wants the run to end; asked on the calling thread only.
using BlockStopQuery = FunctionRef<bool()>;

class BlockCompressor {
 public:
  virtual ~BlockCompressor() = default;
  // Reads every file through `fs` (a file whose length is no longer the job's is a
  // failure: the header already records the old one) and hands each block to `consume`
  // on the calling thread, in job order. Returns the first failure. Once `stopRequested`
  // says so (asked between blocks and at least every few tenths of a second while a block
  // is worked on) it returns kInterrupted, with every thread it started ended.
  virtual Status Run(FileSystem& fs, const std::vector<BlockJob>& jobs, BlockConsumer consume,
                     BlockProgress progress, BlockStopQuery stopRequested) = 0;
};

}  // namespace pbo
