// The pacing of the DLL's message drains: the first report of a call drains at once, then
// a drain is due only once the interval has passed since the last one, also when the
// millisecond clock wraps around.

#include <gtest/gtest.h>

#include <cstdint>
#include <utility>
#include <vector>

#include "dll/pump_pacer.hpp"

namespace pbo::dll {
namespace {

constexpr std::uint32_t kWrap = 0xFFFFFFFFu;

TEST(PumpPacer, DrainsAtFirstThenOncePerInterval) {
  struct Case {
    const char* name;
    // (clock, whether a drain is due) in the order the reports come
    std::vector<std::pair<std::uint32_t, bool>> reports;
  };
  const Case kCases[] = {
      {"first report at any clock", {{123456, true}}},
      {"first report at clock 0", {{0, true}, {1, false}, {50, true}}},
      {"reports within the interval are spared",
       {{1000, true}, {1000, false}, {1010, false}, {1049, false}, {1050, true}, {1051, false}}},
      {"the interval counts from the last drain, not the last report",
       {{0, true}, {40, false}, {80, true}, {120, false}, {129, false}, {130, true}}},
      {"a long gap drains at the next report", {{5, true}, {60000, true}, {60001, false}}},
      {"across the clock's wrap",
       {{kWrap - 20, true}, {kWrap, false}, {10, false}, {29, true}, {30, false}}},
      {"a clock that stands still", {{7, true}, {7, false}, {7, false}}},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.name);
    PumpPacer pacer(50);
    for (const auto& [now, due] : c.reports) EXPECT_EQ(pacer.Due(now), due) << "at " << now;
  }
}

TEST(PumpPacer, ZeroIntervalDrainsAtEveryReport) {
  PumpPacer pacer(0);
  for (std::uint32_t now : {0u, 0u, 1u, kWrap, 3u}) EXPECT_TRUE(pacer.Due(now)) << "at " << now;
}

TEST(PumpPacer, DefaultIntervalIsTheLibrarys) {
  PumpPacer pacer;
  EXPECT_TRUE(pacer.Due(100));
  EXPECT_FALSE(pacer.Due(100 + kPumpIntervalMs - 1));
  EXPECT_TRUE(pacer.Due(100 + kPumpIntervalMs));
}

}  // namespace
}  // namespace pbo::dll
