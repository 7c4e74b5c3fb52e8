#pragma once
// A compressed entry's block checked without keeping its content, on several threads: the
// same verdict DecompressEntry gives, for any block and any number of threads.
//
// The calling thread walks the stream's groups once, which settles everything about its
// structure (a zero distance, a reference past the content's end, input that runs out)
// and cuts it at group starts into chunks of about the same content length. Each chunk is
// then decoded on its own, on whichever thread is free (given enough threads; else
// the chunks are decoded in turn on the calling thread): a reference that reaches back
// before its chunk's start names a byte of the window before the chunk, which is not
// known yet, so the chunk records which window byte it took instead of its value. Once
// every chunk is decoded, the window of each chunk (the last kWindowSize bytes before it)
// follows from the chunk before, in order, and gives each chunk's sum. Only a chunk's
// tail and its counts of window bytes are kept, never the content.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "decoder.hpp"

namespace pbo {

struct BlockCheckOptions {
  // Threads that decode chunks, the calling thread included. Below four, the calling
  // thread decodes the chunks in turn, each with its window known (the cheaper way while
  // too few threads share the dearer one: see kMinThreadsApart).
  unsigned threads = 1;
  // Content bytes per chunk (a chunk ends at the first group start at or past it); 0
  // chooses from the size and the threads. Any size down to 1 is used as given, so tests
  // can put a cut at every group.
  std::size_t chunkSize = 0;
};

// The content bytes per chunk CheckCompressedBlock asks for with `how` (a chunk ends at
// the first group start at or past it).
std::size_t CheckChunkSize(std::size_t size, const BlockCheckOptions& how) noexcept;

// Where a chunk begins: a group start, by its offset in the stream and in the content.
struct BlockCut {
  std::size_t in = 0;
  std::size_t out = 0;
};

// The cuts of in[0, inSize) into chunks of at least `chunkSize` content bytes (> 0), the
// first at {0, 0}. `result` is DecompressEntry's status and consumed bytes for the stream's
// structure: kDamaged where DecompressEntry finds it damaged, else kOk with the stored
// checksum read (the content's sum is not computed here).
std::vector<BlockCut> CutCompressedBlock(const std::uint8_t* in, std::size_t inSize,
                                         std::int32_t unpackedSize, std::size_t chunkSize,
                                         DecodeResult& result);

// What DecompressEntry(in, inSize, unpackedSize, ...) returns: status, consumed bytes and
// both sums, the same for every thread count and chunk size. Memory: a buffer of about two
// bytes per content byte of a chunk for each thread, and a few tens of kilobytes per chunk.
DecodeResult CheckCompressedBlock(const std::uint8_t* in, std::size_t inSize,
                                  std::int32_t unpackedSize, const BlockCheckOptions& how);

}  // namespace pbo
