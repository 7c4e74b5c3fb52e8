#pragma once
// One entry's block compressed on several threads: byte for byte the block CompressEntry
// gives, for every content and every number of threads.
//
// The content is cut into chunks that worker threads parse each from its own start
// (see range_parse.hpp). The calling thread writes the block: it follows one chunk's
// items to the chunk's end, then continues that parse itself past the boundary until it
// lands on a position the next chunk's parse visited, and follows that parse from there.
// Where the two never meet inside the next chunk (content with a short period can keep
// them apart), it parses on by itself and tries the chunk after.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "function_ref.hpp"

namespace pbo {

struct ParallelEncoding {
  // Threads that parse chunks, besides the calling thread, which writes the block. One
  // or less with the chunk size left to the encoder: CompressEntry on the calling thread.
  unsigned workers = 1;
  // Content bytes per chunk; 0 chooses from the size and the workers (at least
  // kMinParallelChunk, and the content must fill two chunks). A size given here is used
  // as it is, down to a single byte, so tests can put boundaries everywhere.
  std::size_t chunkSize = 0;
};

// Chunks chosen by the encoder are never smaller: each chunk costs its worker an index of
// the window before it and the writer a walk to where the parses meet.
inline constexpr std::size_t kMinParallelChunk = 64 * 1024;

// The chunk size CompressEntryParallel uses, 0 when it would not split the content.
std::size_t ParallelChunkSize(std::size_t size, const ParallelEncoding& how) noexcept;

// The block for content[0, size) (1 <= size <= INT32_MAX), the same as CompressEntry's.
// `onGroup` is called on the calling thread with the same arguments in the same order as
// CompressEntry calls it; an exception it throws ends the workers and leaves the call.
// Memory besides the block: each thread's fixed-size index and the items of the chunks
// parsed ahead of the writer (a few chunks per worker).
std::vector<std::uint8_t> CompressEntryParallel(const std::uint8_t* content, std::size_t size,
                                                const ParallelEncoding& how,
                                                FunctionRef<void(std::int32_t)> onGroup);

}  // namespace pbo
