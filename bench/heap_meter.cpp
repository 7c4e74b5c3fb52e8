#include "heap_meter.hpp"

#include <cstdlib>
#include <new>

// Every block carries its size in a header in front of it, so delete knows what it
// returns whichever form of delete is called. The benchmarks are single-threaded.
namespace {

constexpr std::size_t kHeader = alignof(std::max_align_t);

std::size_t held = 0;
std::size_t peak = 0;
std::size_t heldAtReset = 0;

void* Allocate(std::size_t size) {
  void* raw = std::malloc(size + kHeader);
  if (raw == nullptr) throw std::bad_alloc();
  *static_cast<std::size_t*>(raw) = size;
  held += size;
  if (held > peak) peak = held;
  return static_cast<char*>(raw) + kHeader;
}

void Release(void* block) noexcept {
  if (block == nullptr) return;
  void* raw = static_cast<char*>(block) - kHeader;
  held -= *static_cast<std::size_t*>(raw);
  std::free(raw);
}

}  // namespace

namespace pbo::bench {

void ResetHeapPeak() noexcept {
  peak = held;
  heldAtReset = held;
}

std::size_t HeapPeakSinceReset() noexcept {
  return peak - heldAtReset;
}

}  // namespace pbo::bench

void* operator new(std::size_t size) {
  return Allocate(size);
}
void* operator new[](std::size_t size) {
  return Allocate(size);
}
void operator delete(void* block) noexcept {
  Release(block);
}
void operator delete[](void* block) noexcept {
  Release(block);
}
void operator delete(void* block, std::size_t) noexcept {
  Release(block);
}
void operator delete[](void* block, std::size_t) noexcept {
  Release(block);
}
