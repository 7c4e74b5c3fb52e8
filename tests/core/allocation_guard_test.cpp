// An entry that claims gigabytes of content over a few bytes of stream is refused before
// its content is allocated. The guard leaves no trace in the output (the entry fails
// either way), so its effect is measured: this program replaces operator new and records
// the largest single request.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <vector>

#include "core/entry_content.hpp"
#include "core/layout.hpp"

namespace {

std::atomic<std::size_t> g_largestRequest{0};

void* Allocate(std::size_t size) {
  std::size_t seen = g_largestRequest.load();
  while (size > seen && !g_largestRequest.compare_exchange_weak(seen, size)) {
  }
  if (void* memory = std::malloc(size == 0 ? 1 : size)) return memory;
  throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* memory) noexcept {
  std::free(memory);
}
void operator delete[](void* memory) noexcept {
  std::free(memory);
}
void operator delete(void* memory, std::size_t) noexcept {
  std::free(memory);
}
void operator delete[](void* memory, std::size_t) noexcept {
  std::free(memory);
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
    PboEntry entry;
    entry.PackingMethod = kCompressedMethod;
    entry.UnpackedSize = row.claimed;
    entry.DataSize = static_cast<std::int32_t>(block.size());
    std::vector<std::uint8_t> storage;
    g_largestRequest = 0;
    const ContentResult result = ReadEntryContent(block.data(), block.size(), 0, entry, storage);
    // Damaged either way: the stream ends long before so much content.
    EXPECT_EQ(result.status, ContentStatus::kDamaged) << row.claimed;
    if (row.refused) {
      EXPECT_LT(g_largestRequest.load(), std::size_t{4096}) << row.claimed;
    }
  }
}

}  // namespace
}  // namespace pbo
