#include "block_check.hpp"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>
#include <exception>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "bytes.hpp"
#include "checksum.hpp"

namespace pbo {

namespace {

// Chunks chosen for a content: about four per thread, so a thread slowed by another
// program holds up the rest for a quarter of its share at most, within these bounds (a
// chunk costs its summary, ~25 KB, and the cut walk's bookkeeping).
constexpr std::size_t kMinAutoChunk = std::size_t{256} << 10;
constexpr std::size_t kMaxAutoChunk = std::size_t{1} << 20;
constexpr std::size_t kChunksPerThread = 4;

// Decoding chunks apart costs about three times the processor time of decoding them in
// turn (measured on a 24 MB text: 77 ms against 26 ms, the cut walk's 12 ms aside): the
// cells are twice as wide and each is looked at again to count window bytes. With n
// threads its wall time is about 3/n of the decode in turn, so it pays from four threads.
constexpr unsigned kMinThreadsApart = 4;

// A chunk's content as decoded without its window: values below 256 are bytes; 256 + j
// stands for byte j of the window, the kWindowSize bytes before the chunk.
using Cell = std::uint16_t;
constexpr Cell kWindowCell = 256;
constexpr std::size_t kWindow = static_cast<std::size_t>(kWindowSize);
// Room past the chunk's end for references copied eight cells at a time.
constexpr std::size_t kCellSlack = 32;

// What the sum and the next window need of one decoded chunk.
struct ChunkSummary {
  std::uint32_t knownSum = 0;       // the sum of the cells that are bytes
  std::vector<std::uint32_t> uses;  // per window byte, how often the content holds it
  std::vector<Cell> tail;           // the chunk's last min(kWindow, length) cells
};

// Decodes the chunk of `length` content bytes that begins at content offset `begin` and
// stream offset `in` into `out` (room for length + kCellSlack cells; the stream is one the
// cut walk found sound, so it is trusted here).
void DecodeChunk(const std::uint8_t* in, std::size_t begin, std::size_t length, Cell* out,
                 ChunkSummary& summary) {
  std::size_t p = 0;
  const std::uint8_t* ip = in;
  while (p < length) {
    unsigned flags = *ip++;
    for (int item = 0; item < 8 && p < length; ++item, flags >>= 1) {
      if (flags & 1u) {
        out[p++] = *ip++;
        continue;
      }
      const std::size_t distance = ip[0] | ((ip[1] & 0xF0u) << 4);
      const std::size_t count = (ip[1] & 0x0Fu) + kMinMatch;
      ip += 2;
      if (distance <= p) {
        const Cell* src = out + p - distance;
        Cell* dst = out + p;
        if (distance >= 8) {
          for (std::size_t i = 0; i < count; i += 8)
            std::memcpy(dst + i, src + i, 8 * sizeof(Cell));
        } else {
          for (std::size_t i = 0; i < count; ++i) dst[i] = src[i];
        }
      } else {
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t at = p + i;
          if (at >= distance) {
            out[at] = out[at - distance];
          } else if (begin + at < distance) {
            out[at] = kVirtualByte;  // before the content
          } else {
            // Window byte j: the content at begin - kWindow + j.
            out[at] = static_cast<Cell>(kWindowCell + (kWindow - (distance - at)));
          }
        }
      }
      p += count;
    }
  }
  // Summed a stretch at a time in a loop the compiler can widen; only a stretch that holds
  // window cells is gone over again to count them.
  constexpr std::size_t kStretch = 4096;
  std::uint32_t sum = 0;
  for (std::size_t start = 0; start < length; start += kStretch) {
    const std::size_t end = std::min(length, start + kStretch);
    std::uint32_t stretchSum = 0;
    unsigned any = 0;
    for (std::size_t i = start; i < end; ++i) {
      stretchSum += out[i];
      any |= out[i];
    }
    if (any < kWindowCell) {
      sum += stretchSum;
      continue;
    }
    if (summary.uses.empty()) summary.uses.assign(kWindow, 0);
    for (std::size_t i = start; i < end; ++i) {
      const Cell cell = out[i];
      if (cell < kWindowCell) {
        sum += cell;
      } else {
        ++summary.uses[cell - kWindowCell];
      }
    }
  }
  summary.knownSum = sum;
  const std::size_t kept = std::min(kWindow, length);
  summary.tail.assign(out + length - kept, out + length);
}

// DecompressEntry's walk, keeping only the stretch being decoded (`stretch` bytes and at
// most one group more) and the window before it, summed a stretch at a time.
DecodeResult CheckInTurn(const std::uint8_t* in, std::size_t inSize, std::size_t size,
                         std::size_t stretch) {
  DecodeResult result;
  const std::unique_ptr<std::uint8_t[]> buffer(
      new std::uint8_t[kWindow + stretch + std::size_t{8} * kMaxMatch + kCellSlack]);
  std::fill(buffer.get(), buffer.get() + kWindow, kVirtualByte);  // before the content
  std::uint8_t* const out = buffer.get() + kWindow;
  std::size_t p = 0;         // bytes of the stretch decoded
  std::size_t produced = 0;  // content bytes before the stretch
  std::size_t ip = 0;
  std::uint32_t sum = 0;
  auto damaged = [&] {
    result.status = DecodeStatus::kDamaged;
    result.consumed = ip;
    return result;
  };
  while (produced + p < size) {
    if (p >= stretch) {
      sum += ByteSum(out, p);
      std::memmove(buffer.get(), buffer.get() + p, kWindow);
      produced += p;
      p = 0;
    }
    if (ip == inSize) return damaged();
    unsigned flags = in[ip++];
    if (flags == 0xFFu && size - produced - p >= 8 && inSize - ip >= 8) {
      std::memcpy(out + p, in + ip, 8);
      p += 8;
      ip += 8;
      continue;
    }
    for (int item = 0; item < 8 && produced + p < size; ++item, flags >>= 1) {
      if (flags & 1u) {
        if (ip == inSize) return damaged();
        out[p++] = in[ip++];
        continue;
      }
      if (inSize - ip < 2) return damaged();
      const std::size_t distance = in[ip] | ((in[ip + 1] & 0xF0u) << 4);
      const std::size_t length = (in[ip + 1] & 0x0Fu) + kMinMatch;
      if (distance == 0 || length > size - produced - p) return damaged();
      ip += 2;
      const std::uint8_t* src = out + p - distance;  // within the window at worst
      std::uint8_t* dst = out + p;
      if (distance >= 8) {
        for (std::size_t i = 0; i < length; i += 8) std::memcpy(dst + i, src + i, 8);
      } else {
        for (std::size_t i = 0; i < length; ++i) dst[i] = src[i];
      }
      p += length;
    }
  }
  sum += ByteSum(out, p);
  if (inSize - ip < kChecksumSize) return damaged();
  result.storedSum = ReadLe32(in + ip);
  result.consumed = ip + kChecksumSize;
  result.computedSum = sum;
  result.status = result.storedSum == sum ? DecodeStatus::kOk : DecodeStatus::kChecksumMismatch;
  return result;
}

}  // namespace

std::size_t CheckChunkSize(std::size_t size, const BlockCheckOptions& how) noexcept {
  if (how.chunkSize != 0) return how.chunkSize;
  const std::size_t threads = std::max(1u, how.threads);
  return std::clamp(size / (kChunksPerThread * threads), kMinAutoChunk, kMaxAutoChunk);
}

std::vector<BlockCut> CutCompressedBlock(const std::uint8_t* in, std::size_t inSize,
                                         std::int32_t unpackedSize, std::size_t chunkSize,
                                         DecodeResult& result) {
  result = DecodeResult();
  std::vector<BlockCut> cuts;
  if (unpackedSize <= 0) return cuts;
  const auto size = static_cast<std::size_t>(unpackedSize);
  std::size_t op = 0;
  std::size_t ip = 0;
  std::size_t nextCut = 0;
  auto damaged = [&] {
    result.status = DecodeStatus::kDamaged;
    result.consumed = ip;
    return cuts;
  };
  // The same walk as DecompressEntry's, without the content.
  while (op < size) {
    if (op >= nextCut) {
      cuts.push_back({ip, op});
      nextCut = op + chunkSize;
    }
    if (ip == inSize) return damaged();
    unsigned flags = in[ip++];
    if (flags == 0xFFu && size - op >= 8 && inSize - ip >= 8) {
      op += 8;
      ip += 8;
      continue;
    }
    for (int item = 0; item < 8 && op < size; ++item, flags >>= 1) {
      if (flags & 1u) {
        if (ip == inSize) return damaged();
        ++ip;
        ++op;
        continue;
      }
      if (inSize - ip < 2) return damaged();
      const std::size_t distance = in[ip] | ((in[ip + 1] & 0xF0u) << 4);
      const std::size_t length = (in[ip + 1] & 0x0Fu) + kMinMatch;
      if (distance == 0 || length > size - op) return damaged();
      ip += 2;
      op += length;
    }
  }
  if (inSize - ip < kChecksumSize) return damaged();
  result.storedSum = ReadLe32(in + ip);
  result.consumed = ip + kChecksumSize;
  cuts.push_back({ip, size});  // the end, so chunk k is [cuts[k], cuts[k + 1])
  return cuts;
}

DecodeResult CheckCompressedBlock(const std::uint8_t* in, std::size_t inSize,
                                  std::int32_t unpackedSize, const BlockCheckOptions& how) {
  DecodeResult result;
  if (unpackedSize <= 0) return result;
  const auto size = static_cast<std::size_t>(unpackedSize);
  const std::size_t chunkSize = CheckChunkSize(size, how);
  // In turn, each stretch's window is known when it is decoded: plain bytes, and no walk
  // ahead to cut the stream.
  if (how.threads < kMinThreadsApart) return CheckInTurn(in, inSize, size, chunkSize);
  const std::vector<BlockCut> cuts =
      CutCompressedBlock(in, inSize, unpackedSize, chunkSize, result);
  if (result.status != DecodeStatus::kOk) return result;

  const std::size_t chunks = cuts.size() - 1;
  std::size_t longest = 0;
  for (std::size_t k = 0; k < chunks; ++k)
    longest = std::max(longest, cuts[k + 1].out - cuts[k].out);
  std::vector<ChunkSummary> summaries(chunks);
  std::atomic<std::size_t> next{0};
  std::mutex failureMutex;
  std::exception_ptr failure;
  auto work = [&]() noexcept {
    try {
      // Every cell is written before it is read: left uninitialised, and made once for the
      // longest chunk (growing it would copy it).
      const std::unique_ptr<Cell[]> cells(new Cell[longest + kCellSlack]);
      for (std::size_t k = next.fetch_add(1); k < chunks; k = next.fetch_add(1)) {
        DecodeChunk(in + cuts[k].in, cuts[k].out, cuts[k + 1].out - cuts[k].out, cells.get(),
                    summaries[k]);
      }
    } catch (...) {
      // Out of memory, most likely: the others stop taking chunks; rethrown below.
      next.store(chunks);
      std::lock_guard<std::mutex> lock(failureMutex);
      if (!failure) failure = std::current_exception();
    }
  };
  {
    std::vector<std::thread> threads;
    const std::size_t helpers = std::min<std::size_t>(std::max(1u, how.threads), chunks) - 1;
    threads.reserve(helpers);
    for (std::size_t i = 0; i < helpers; ++i) {
      try {
        threads.emplace_back(work);
      } catch (const std::system_error&) {
        break;  // no thread to spare: those started, and this one, do the work
      }
    }
    work();
    for (std::thread& thread : threads) thread.join();
  }
  if (failure) std::rethrow_exception(failure);

  // The windows in content order: before the first chunk, spaces (never read: the first
  // chunk's references before the content are spaces already).
  std::array<std::uint8_t, kWindow> window;
  std::array<std::uint8_t, kWindow> following;
  window.fill(kVirtualByte);
  std::uint32_t sum = 0;
  for (std::size_t k = 0; k < chunks; ++k) {
    const ChunkSummary& summary = summaries[k];
    sum += summary.knownSum;
    for (std::size_t j = 0; j < summary.uses.size(); ++j) sum += summary.uses[j] * window[j];
    const std::size_t kept = summary.tail.size();
    std::copy(window.begin() + static_cast<std::ptrdiff_t>(kept), window.end(), following.begin());
    for (std::size_t i = 0; i < kept; ++i) {
      const Cell cell = summary.tail[i];
      following[kWindow - kept + i] =
          cell < kWindowCell ? static_cast<std::uint8_t>(cell) : window[cell - kWindowCell];
    }
    window = following;
  }
  result.computedSum = sum;
  result.status = result.storedSum == sum ? DecodeStatus::kOk : DecodeStatus::kChecksumMismatch;
  return result;
}

}  // namespace pbo
