// Throughput of the entry codec against the exhaustive reference search and deflate
// (level 6) on the same data in the same run, with the compression ratios. Prints a
// table; asserts nothing. Usage: codec_bench [seconds per measurement, default 0.5]
//
// Every figure is MB/s of content (1 MB = 10^6 bytes) for the best of repeated runs, so
// a busy machine slows the figures less; the fast codec and deflate run in turns so a
// change of load affects both alike. The fast encoder's block is checked against the
// reference's and decoded back before anything is timed. The parallel row compresses one
// entry on every core (wall clock) and its block is checked against the fast encoder's.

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

struct DataSet {
  const char* name;
  Bytes content;
};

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

void BenchDataSet(const DataSet& data, double budget, unsigned workers) {
  const Bytes& content = data.content;
  const std::size_t size = content.size();
  std::printf("%s, %zu bytes\n", data.name, size);

  const Bytes block = pbo::CompressEntry(content.data(), size, NoProgress);
  const Bytes referenceBlock = pbo::reference::CompressEntry(content.data(), size, NoProgress);
  std::vector<std::uint8_t> decoded;
  const pbo::DecodeResult decodeResult = pbo::DecompressEntry(
      block.data(), block.size(), static_cast<std::int32_t>(size), decoded, NoProgress);
  const bool roundTrip = decodeResult.status == pbo::DecodeStatus::kOk && decoded == content;
  const char* check = block != referenceBlock ? "BLOCK DIFFERS FROM REFERENCE"
                      : !roundTrip            ? "DOES NOT DECODE BACK"
                                              : "same block as reference, decodes back";

  const pbo::ParallelEncoding parallel{workers, 0};
  const Bytes parallelBlock =
      pbo::CompressEntryParallel(content.data(), size, parallel, NoProgress);
  const bool parallelSplits = pbo::ParallelChunkSize(size, parallel) != 0;
  char parallelNote[96];
  std::snprintf(parallelNote, sizeof parallelNote, "%s%s",
                parallelBlock == block ? "same block as the fast encoder" : "BLOCK DIFFERS",
                parallelSplits ? "" : " (not split: one thread)");

  const Bytes deflated = Deflate(content);
  const std::vector<double> best = BestSecondsInTurns(
      4 * budget,
      {[&] {
         if (pbo::CompressEntry(content.data(), size, NoProgress).size() != block.size()) {
           std::abort();
         }
       },
       [&] {
         pbo::DecompressEntry(block.data(), block.size(), static_cast<std::int32_t>(size), decoded,
                              NoProgress);
       },
       [&] { Deflate(content); }, [&] { Inflate(deflated, size); },
       [&] {
         if (pbo::CompressEntryParallel(content.data(), size, parallel, NoProgress).size() !=
             block.size()) {
           std::abort();
         }
       }});
  const double encode = best[0], decode = best[1], deflate = best[2], inflate = best[3],
               encodeParallel = best[4];
  PrintRow("fast encoder / decoder", MegabytesPerSecond(size, encode),
           MegabytesPerSecond(size, decode), block.size(), size, check);
  char parallelName[32];
  std::snprintf(parallelName, sizeof parallelName, "parallel, %u workers", workers);
  PrintRow(parallelName, MegabytesPerSecond(size, encodeParallel), 0, parallelBlock.size(), size,
           parallelNote);

  // The exhaustive search is slow; it is timed on its own.
  const double reference = BestSeconds(budget, [&] {
    const Bytes b = pbo::reference::CompressEntry(content.data(), size, NoProgress);
    if (b.size() != block.size()) std::abort();
  });
  PrintRow("exhaustive reference", MegabytesPerSecond(size, reference), 0, referenceBlock.size(),
           size, "");
  PrintRow("zlib level 6", MegabytesPerSecond(size, deflate), MegabytesPerSecond(size, inflate),
           deflated.size(), size,
           Inflate(deflated, size) == content ? "" : "ZLIB ROUND TRIP FAILED");

  std::printf(
      "  fast encoder: %.1fx zlib -6, %.1fx exhaustive reference; parallel: %.1fx zlib -6\n\n",
      deflate / encode, reference / encode, deflate / encodeParallel);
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
  const double budget = argc > 1 ? std::atof(argv[1]) : 0.5;
  // The parallel row uses every core (wall-clock figures, like the others).
  const unsigned workers = std::max(1u, std::thread::hardware_concurrency());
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
  };
  for (const DataSet& data : sets) BenchDataSet(data, budget, workers);

  std::printf("encoder memory besides the block, KB, at content sizes of\n");
  std::printf("  %-26s %8s %8s %8s %8s\n", "", "4 KB", "64 KB", "1 MB", "16 MB");
  PrintEncoderMemory("class-configuration text", pbo::testdata::ClassConfigText, seed);
  PrintEncoderMemory("binary model-like data", pbo::testdata::ModelLikeBinary, seed + 1);
  return 0;
}
