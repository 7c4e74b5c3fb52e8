/*
 * Turns a done and a total count into a bar position, a percentage and a label, rounding both
 * numbers down through FloorToInt.
 */
#include "progress.hpp"

#include <cmath>
#include <limits>

namespace pbo {

std::int32_t FloorToInt(long double x) noexcept {
  constexpr long double kMin = static_cast<long double>(std::numeric_limits<std::int32_t>::min());
  constexpr long double kMax = static_cast<long double>(std::numeric_limits<std::int32_t>::max());
  // NaN fails both range comparisons below and would reach the integer cast, which is undefined
  // for it.
  if (std::isnan(x)) return 0;
  if (x <= kMin) return std::numeric_limits<std::int32_t>::min();
  if (x >= kMax) return std::numeric_limits<std::int32_t>::max();
  const long double truncated = std::trunc(x);
  auto result = static_cast<std::int32_t>(truncated);
  // For -2.5 the cast gives -2 and the remainder is -0.5, so the result becomes -3.
  if (x - truncated < 0) --result;
  return result;
}

ProgressView ComputeProgress(std::int32_t done, std::int32_t total) {
  ProgressView view;
  if (total == 0) {
    view.barPosition = kProgressBarMax;
    view.percent = 100;
  } else {
    // The quotient is formed first, then scaled, so the rounding is that of done / total.
    const long double quotient = static_cast<long double>(done) / static_cast<long double>(total);
    // For 1 of 3 this gives 333, and the percentage 33.
    view.barPosition = FloorToInt(quotient * 1000);
    view.percent = FloorToInt(quotient * 100);
  }
  view.label = std::to_string(view.percent) + " %";
  return view;
}

}  // namespace pbo
