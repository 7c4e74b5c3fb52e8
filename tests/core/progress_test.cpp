#include "core/progress.hpp"

#include <gtest/gtest.h>

#include <limits>

namespace pbo {
namespace {

TEST(FloorToInt, RoundsTowardMinusInfinity) {
  struct Case {
    long double x;
    std::int32_t expected;
  };
  const Case cases[] = {
      {0.0L, 0},
      {0.5L, 0},
      {0.999L, 0},
      {1.0L, 1},
      {999.999L, 999},
      {1000.0L, 1000},
      {-0.5L, -1},
      {-1.0L, -1},
      {-1.5L, -2},
      {1e12L, std::numeric_limits<std::int32_t>::max()},
      {-1e12L, std::numeric_limits<std::int32_t>::min()},
  };
  for (const Case& c : cases) EXPECT_EQ(FloorToInt(c.x), c.expected) << static_cast<double>(c.x);
}

TEST(ComputeProgress, BarInTenthsAndWholePercentLabel) {
  struct Case {
    std::int32_t done, total, bar;
    const char* label;
  };
  const Case cases[] = {
      {0, 5, 0, "0 %"},
      {1, 3, 333, "33 %"},
      {2, 3, 666, "66 %"},
      {3, 3, 1000, "100 %"},
      {2500, 5000, 500, "50 %"},
      {999, 1000, 999, "99 %"},
      // A stored entry may count more bytes than its declared size: the percentage passes 100.
      {6, 5, 1200, "120 %"},
      // Sizes near the 2 GiB limit must not lose the quotient to integer overflow.
      {2'000'000'000, 2'100'000'000, 952, "95 %"},
      {1001, 1000, 1001, "100 %"},
      {3, 7, 428, "42 %"},
      // Counts that wrapped past 2^31 are negative: the floor goes toward minus infinity,
      // never toward zero (-333.3 is -334, not -333).
      {-1, 3, -334, "-34 %"},
      {1, -3, -334, "-34 %"},
      {std::numeric_limits<std::int32_t>::min(), std::numeric_limits<std::int32_t>::max(), -1001,
       "-101 %"},
  };
  for (const Case& c : cases) {
    const ProgressView view = ComputeProgress(c.done, c.total);
    EXPECT_EQ(view.barPosition, c.bar) << c.done << "/" << c.total;
    EXPECT_EQ(view.label, c.label) << c.done << "/" << c.total;
  }
}

TEST(ComputeProgress, ZeroTotalShowsCompletionWithoutDividing) {
  for (std::int32_t done : {0, 1, 1000}) {
    const ProgressView view = ComputeProgress(done, 0);
    EXPECT_EQ(view.barPosition, 1000);
    EXPECT_EQ(view.label, "100 %");
  }
}

}  // namespace
}  // namespace pbo
