#pragma once
// The arithmetic behind the library's progress reports: the bar counts 0..1000 (tenths of
// a percent) and the label shows a whole percentage followed by " %".

#include <cstdint>
#include <string>

namespace pbo {

inline constexpr std::int32_t kProgressBarMax = 1000;

// Largest integer not above x: truncate toward zero, then subtract one when the cut-off
// part was negative. Values beyond the int32 range saturate.
std::int32_t FloorToInt(long double x) noexcept;

struct ProgressView {
  std::int32_t barPosition = 0;  // FloorToInt(done / total * 1000)
  std::int32_t percent = 0;      // FloorToInt(done / total * 100)
  std::string label;             // decimal percent, then " %"
};

// The quotient is formed in floating point. A total of 0 (an archive whose entries are
// all empty) shows the work as complete: bar 1000 and "100 %".
ProgressView ComputeProgress(std::int32_t done, std::int32_t total);

}  // namespace pbo
