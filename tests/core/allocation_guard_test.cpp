// Memory an archive can make the reader take, measured: an entry that claims gigabytes of
// content over a few bytes of stream is refused before its content is allocated, and the
// index of a header takes a small multiple of the header's size however many records it
// packs in. The guards leave no trace in the output, so this program replaces operator
// new and records the largest single request and the most bytes held at once.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "core/archive_index.hpp"
#include "core/entry_content.hpp"
#include "core/layout.hpp"

namespace {

std::atomic<std::size_t> g_largestRequest{0};
std::atomic<std::size_t> g_live{0};
std::atomic<std::size_t> g_peak{0};

// Each block carries its size in front, so that a release knows what it gives back.
constexpr std::size_t kPrefix = alignof(std::max_align_t);

void RaiseTo(std::atomic<std::size_t>& mark, std::size_t value) {
  std::size_t seen = mark.load();
  while (value > seen && !mark.compare_exchange_weak(seen, value)) {
  }
}

void* Allocate(std::size_t size) {
  RaiseTo(g_largestRequest, size);
  RaiseTo(g_peak, g_live += size);
  if (void* memory = std::malloc(size + kPrefix)) {
    *static_cast<std::size_t*>(memory) = size;
    return static_cast<char*>(memory) + kPrefix;
  }
  throw std::bad_alloc();
}

void Release(void* memory) noexcept {
  if (memory == nullptr) return;
  void* block = static_cast<char*>(memory) - kPrefix;
  g_live -= *static_cast<std::size_t*>(block);
  std::free(block);
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  Release(memory);
}
void operator delete[](void* memory) noexcept {
  Release(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  Release(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  Release(memory);
}

namespace pbo {
namespace {

TEST(AllocationGuard, ContentClaimsBeyondTheStreamAreNeverAllocated) {
  // A few literal groups and their checksum, as any writer would produce them.
  const std::vector<std::uint8_t> block = {0xFF, 'a', 'b', 'c', 'd', 'e', 'f',
                                           'g',  'h', 0,   0,   0,   0};
  struct Row {
    std::int32_t claimed;
    bool refused;  // more than the block could ever describe
  };
  const Row rows[] = {
      {0x7FFFFFFF, true},
      {1 << 20, true},
      {static_cast<std::int32_t>(MaxDecodedSize(block.size())), false},
      {static_cast<std::int32_t>(MaxDecodedSize(block.size())) + 1, true},
  };
  for (const Row& row : rows) {
    IndexedEntry item;
    item.entry.PackingMethod = kCompressedMethod;
    item.entry.UnpackedSize = row.claimed;
    item.entry.DataSize = static_cast<std::int32_t>(block.size());
    item.blockSize = block.size();
    item.blockEnd = block.size();
    std::vector<std::uint8_t> storage;
    g_largestRequest = 0;
    const ContentResult result = ReadEntryContent(block.data(), block.size(), item, storage);
    // Damaged either way: the stream ends long before so much content.
    EXPECT_EQ(result.status, ContentStatus::kDamaged) << row.claimed;
    if (row.refused) {
      EXPECT_LT(g_largestRequest.load(), std::size_t{4096}) << row.claimed;
    }
  }
}

// The most bytes held at once while a header of 9999 records is indexed, for names that
// fit inside a string's own storage and for names that need storage of their own. Bytes
// the indexing holds per byte of header, printed as a figure.
TEST(AllocationGuard, IndexOfAHeaderTakesASmallMultipleOfItsSize) {
  constexpr double kMostPerHeaderByte = 8.0;
  for (const std::size_t nameLength : {std::size_t{1}, std::size_t{16}, std::size_t{255}}) {
    std::vector<std::uint8_t> header;
    PboEntry entry;
    for (std::size_t i = 0; i < kMaxEntries; ++i) {
      entry.Name = std::string(nameLength, static_cast<char>('a' + i % 26));
      AppendRecord(header, entry);
    }
    header.insert(header.end(), kRecordOverhead, 0);
    const std::size_t before = g_live.load();
    g_peak = before;
    const ArchiveIndex index = ReadArchiveIndex(header.data(), header.size());
    const std::size_t held = g_peak.load() - before;
    ASSERT_EQ(index.status, IndexStatus::kOk);
    ASSERT_EQ(index.entries.size(), kMaxEntries);
    const double perByte = static_cast<double>(held) / static_cast<double>(header.size());
    std::printf(
        "index of %zu records of %zu-character names: header %zu bytes, at most %zu "
        "bytes held (%.2f per header byte)\n",
        kMaxEntries, nameLength, header.size(), held, perByte);
    EXPECT_LE(perByte, kMostPerHeaderByte) << nameLength;
  }
}

}  // namespace
}  // namespace pbo
