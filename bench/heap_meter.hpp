#pragma once
// Counts the bytes a program holds through operator new, so a benchmark can show how
// much memory a call needs besides its result. Linking heap_meter.cpp replaces the
// global operator new and delete of the program.

#include <cstddef>

namespace pbo::bench {

// Starts a measurement: the peak is reset to the bytes held now.
void ResetHeapPeak() noexcept;

// The most bytes held at once since the last reset, minus those held at the reset.
std::size_t HeapPeakSinceReset() noexcept;

}  // namespace pbo::bench
