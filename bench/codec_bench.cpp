// Throughput of the entry codec against the exhaustive reference search and deflate
// (level 6) on the same data in the same run, with the compression ratios. Prints a
// table; asserts nothing.
// Usage: codec_bench [seconds per measurement, default 0.5] [--no-reference]
// --no-reference leaves out the exhaustive search (its row and the block check against
// it): under an emulator it would take minutes. The block is still decoded back.
//
// Every figure is MB/s of content (1 MB = 10^6 bytes) for the best of repeated runs, so
// a busy machine slows the figures less; the fast codec and deflate run in turns so a
// change of load affects both alike. The fast encoder's block is checked against the
// reference's and decoded back before anything is timed. The parallel row compresses each
// entry on every core (wall clock); its blocks are checked against the fast encoder's.

#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "build_note.hpp"
#include "core/decoder.hpp"
#include "core/encoder.hpp"
#include "core/parallel_encoder.hpp"
#include "heap_meter.hpp"
#include "reference_encoder.hpp"
#include "test_data.hpp"

namespace {

using pbo::testdata::Bytes;
using Clock = std::chrono::steady_clock;

// `entrySize` cuts the content into entries of that many bytes, each encoded on its own
// (an addon of many small files); 0 encodes it as one entry.
struct DataSet {
  const char* name;
  Bytes content;
  std::size_t entrySize = 0;
  bool exhaustive = true;  // false: too large for the exhaustive search to finish soon
};

// The content's entries, each encoded by `encode`, one block after another.
template <typename Encode>
std::vector<Bytes> EncodeEntries(const DataSet& data, Encode&& encode) {
  const std::size_t size = data.content.size();
  const std::size_t step = data.entrySize == 0 ? size : data.entrySize;
  std::vector<Bytes> blocks;
  for (std::size_t at = 0; at < size; at += step) {
    blocks.push_back(encode(data.content.data() + at, std::min(step, size - at)));
  }
  return blocks;
}

std::size_t TotalSize(const std::vector<Bytes>& blocks) {
  std::size_t total = 0;
  for (const Bytes& block : blocks) total += block.size();
  return total;
}

// Best seconds per call of `work`, repeated until `budget` seconds have passed (at least
// once, at most 100 times).
template <typename Work>
double BestSeconds(double budget, Work&& work) {
  double best = 1e30, total = 0;
  for (int i = 0; i < 100 && (i == 0 || total < budget); ++i) {
    const auto start = Clock::now();
    work();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    best = std::min(best, seconds);
    total += seconds;
  }
  return best;
}

// Best seconds per call of each of `works`, run in turns (one call of each per round) so
// that a change in the machine's load affects all of them alike.
std::vector<double> BestSecondsInTurns(double budget,
                                       const std::vector<std::function<void()>>& works) {
  std::vector<double> best(works.size(), 1e30);
  double total = 0;
  for (int round = 0; round < 100 && (round == 0 || total < budget); ++round) {
    for (std::size_t i = 0; i < works.size(); ++i) {
      const auto start = Clock::now();
      works[i]();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      best[i] = std::min(best[i], seconds);
      total += seconds;
    }
  }
  return best;
}

double MegabytesPerSecond(std::size_t bytes, double seconds) {
  return static_cast<double>(bytes) / 1e6 / seconds;
}

// The progress notice is a no-op here; a lambda object because FunctionRef refers to
// a callable object.
constexpr auto NoProgress = [](std::int32_t) {};

Bytes Deflate(const Bytes& content) {
  uLongf size = compressBound(static_cast<uLong>(content.size()));
  Bytes out(size);
  if (compress2(out.data(), &size, content.data(), static_cast<uLong>(content.size()), 6) != Z_OK) {
    std::fprintf(stderr, "deflate failed\n");
    std::exit(1);
  }
  out.resize(size);
  return out;
}

Bytes Inflate(const Bytes& packed, std::size_t size) {
  Bytes out(size);
  uLongf outSize = static_cast<uLongf>(size);
  if (uncompress(out.data(), &outSize, packed.data(), static_cast<uLong>(packed.size())) != Z_OK) {
    std::fprintf(stderr, "inflate failed\n");
    std::exit(1);
  }
  return out;
}

void PrintRow(const char* codec, double compressMBs, double decompressMBs, std::size_t packed,
              std::size_t size, const char* note) {
  char decompress[32] = "-";
  if (decompressMBs > 0) std::snprintf(decompress, sizeof decompress, "%.1f", decompressMBs);
  std::printf("  %-22s %12.1f %12s %10zu %7.3f  %s\n", codec, compressMBs, decompress, packed,
              static_cast<double>(packed) / static_cast<double>(size), note);
}

void BenchDataSet(const DataSet& data, double budget, bool withReference, unsigned workers) {
  const Bytes& content = data.content;
  const std::size_t size = content.size();
  if (data.entrySize == 0) {
    std::printf("%s, %zu bytes\n", data.name, size);
  } else {
    std::printf("%s, %zu bytes in entries of %zu\n", data.name, size, data.entrySize);
  }
  const std::size_t step = data.entrySize == 0 ? size : data.entrySize;

  const auto fast = [](const std::uint8_t* at, std::size_t length) {
    return pbo::CompressEntry(at, length, NoProgress);
  };
  const auto exhaustive = [](const std::uint8_t* at, std::size_t length) {
    return pbo::reference::CompressEntry(at, length, NoProgress);
  };
  const pbo::ParallelEncoding parallel{workers, 0};
  const auto fastParallel = [&](const std::uint8_t* at, std::size_t length) {
    return pbo::CompressEntryParallel(at, length, parallel, NoProgress);
  };
  const std::vector<Bytes> blocks = EncodeEntries(data, fast);
  const std::size_t packed = TotalSize(blocks);
  std::vector<Bytes> referenceBlocks;
  if (withReference) referenceBlocks = EncodeEntries(data, exhaustive);
  std::vector<std::uint8_t> decoded;
  const auto decodeAll = [&] {
    bool ok = true;
    for (std::size_t i = 0; i < blocks.size(); ++i) {
      const std::size_t length = std::min(step, size - i * step);
      const pbo::DecodeResult result =
          pbo::DecompressEntry(blocks[i].data(), blocks[i].size(),
                               static_cast<std::int32_t>(length), decoded, NoProgress);
      ok = ok && result.status == pbo::DecodeStatus::kOk &&
           std::equal(decoded.begin(), decoded.end(),
                      content.begin() + static_cast<std::ptrdiff_t>(i * step),
                      content.begin() + static_cast<std::ptrdiff_t>(i * step + length));
    }
    return ok;
  };
  const bool roundTrip = decodeAll();
  const char* check = withReference && blocks != referenceBlocks ? "BLOCK DIFFERS FROM REFERENCE"
                      : !roundTrip                               ? "DOES NOT DECODE BACK"
                      : withReference ? "same block as reference, decodes back"
                                      : "decodes back (reference not run)";

  const auto deflate = [](const std::uint8_t* at, std::size_t length) {
    return Deflate(Bytes(at, at + length));
  };
  const std::vector<Bytes> deflated = EncodeEntries(data, deflate);
  const auto inflateAll = [&] {
    bool same = true;
    for (std::size_t i = 0; i < deflated.size(); ++i) {
      const std::size_t length = std::min(step, size - i * step);
      const Bytes out = Inflate(deflated[i], length);
      same = same && std::equal(out.begin(), out.end(),
                                content.begin() + static_cast<std::ptrdiff_t>(i * step));
    }
    return same;
  };
  const std::vector<Bytes> parallelBlocks = EncodeEntries(data, fastParallel);
  char parallelNote[96];
  std::snprintf(parallelNote, sizeof parallelNote, "%s%s",
                parallelBlocks == blocks ? "same blocks as the fast encoder" : "BLOCKS DIFFER",
                pbo::ParallelChunkSize(step, parallel) != 0 ? "" : " (not split: one thread)");
  const std::vector<double> best =
      BestSecondsInTurns(4 * budget, {[&] {
                                        if (TotalSize(EncodeEntries(data, fast)) != packed)
                                          std::abort();
                                      },
                                      [&] { decodeAll(); }, [&] { EncodeEntries(data, deflate); },
                                      [&] { inflateAll(); },
                                      [&] {
                                        if (TotalSize(EncodeEntries(data, fastParallel)) != packed)
                                          std::abort();
                                      }});
  const double encode = best[0], decode = best[1], deflateSeconds = best[2], inflate = best[3],
               encodeParallel = best[4];
  PrintRow("fast encoder / decoder", MegabytesPerSecond(size, encode),
           MegabytesPerSecond(size, decode), packed, size, check);
  char parallelName[32];
  std::snprintf(parallelName, sizeof parallelName, "parallel, %u workers", workers);
  PrintRow(parallelName, MegabytesPerSecond(size, encodeParallel), 0, TotalSize(parallelBlocks),
           size, parallelNote);

  double reference = 0;
  if (withReference) {
    // The exhaustive search is slow; it is timed on its own.
    reference = BestSeconds(budget, [&] {
      if (TotalSize(EncodeEntries(data, exhaustive)) != packed) std::abort();
    });
    PrintRow("exhaustive reference", MegabytesPerSecond(size, reference), 0,
             TotalSize(referenceBlocks), size, "");
  }
  PrintRow("zlib level 6", MegabytesPerSecond(size, deflateSeconds),
           MegabytesPerSecond(size, inflate), TotalSize(deflated), size,
           inflateAll() ? "" : "ZLIB ROUND TRIP FAILED");

  if (withReference) {
    std::printf(
        "  fast encoder: %.1fx zlib -6, %.1fx exhaustive reference; parallel: %.1fx zlib -6\n\n",
        deflateSeconds / encode, reference / encode, deflateSeconds / encodeParallel);
  } else {
    std::printf("  fast encoder: %.1fx zlib -6; parallel: %.1fx zlib -6\n\n",
                deflateSeconds / encode, deflateSeconds / encodeParallel);
  }
}

// The encoder's memory besides the block it returns, for one kind of content at growing
// sizes: the index has a fixed size, so the figure must not grow with the content.
void PrintEncoderMemory(const char* name, Bytes (*make)(std::size_t, std::uint64_t),
                        std::uint64_t seed) {
  std::printf("  %-26s", name);
  for (const std::size_t size :
       {std::size_t{4} << 10, std::size_t{64} << 10, std::size_t{1} << 20, std::size_t{16} << 20}) {
    const Bytes content = make(size, seed);
    pbo::bench::ResetHeapPeak();
    const Bytes block = pbo::CompressEntry(content.data(), size, NoProgress);
    // The block keeps the allocation it was written into, whatever its final size.
    const std::size_t extra = pbo::bench::HeapPeakSinceReset() - block.capacity();
    std::printf(" %8.1f", static_cast<double>(extra) / 1024.0);
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  double budget = 0.5;
  bool withReference = true;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--no-reference") {
      withReference = false;
    } else {
      budget = std::atof(argv[i]);
    }
  }
  const std::uint64_t seed = pbo::testdata::TestSeed();
  bench::PrintBuildNote();
  std::printf("codec_bench: seed %llu, best of repeated runs within %.2f s each\n",
              static_cast<unsigned long long>(seed), budget);
  std::printf("  %-22s %12s %12s %10s %7s\n", "codec", "compress", "decompress", "packed", "ratio");
  std::printf("  %-22s %12s %12s %10s %7s\n\n", "", "MB/s", "MB/s", "bytes", "");

  constexpr std::size_t kMegabyte = 1 << 20;
  const DataSet sets[] = {
      {"class-configuration text", pbo::testdata::ClassConfigText(kMegabyte, seed)},
      {"binary model-like data", pbo::testdata::ModelLikeBinary(kMegabyte, seed + 1)},
      {"random bytes", pbo::testdata::RandomBytes(kMegabyte, seed + 2)},
      {"one repeated byte", pbo::testdata::Run(kMegabyte, 0)},
      {"random letters ab", pbo::testdata::RandomFromAlphabet(300 * 1024, "ab", seed + 3)},
      {"class-configuration text", pbo::testdata::ClassConfigText(kMegabyte, seed), 4096},
      {"binary model-like data", pbo::testdata::ModelLikeBinary(kMegabyte, seed + 1), 4096},
      // Large entries, which the parallel encoder is for: its fixed costs (threads, an
      // index per thread) weigh less than on 1 MB.
      {"class-configuration text", pbo::testdata::ClassConfigText(16 * kMegabyte, seed), 0, false},
      {"binary model-like data", pbo::testdata::ModelLikeBinary(16 * kMegabyte, seed + 1), 0,
       false},
  };
  // The parallel row uses every core (wall clock, like every figure here).
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
  for (const DataSet& data : sets) {
    BenchDataSet(data, budget, withReference && data.exhaustive, workers);
  }

  std::printf("encoder memory besides the block, KB, at content sizes of\n");
  std::printf("  %-26s %8s %8s %8s %8s\n", "", "4 KB", "64 KB", "1 MB", "16 MB");
  PrintEncoderMemory("class-configuration text", pbo::testdata::ClassConfigText, seed);
  PrintEncoderMemory("binary model-like data", pbo::testdata::ModelLikeBinary, seed + 1);
  return 0;
}
