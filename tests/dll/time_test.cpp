// Time stamps through the exports under the machine's time zone. The test program runs
// again with TZ set to a zone with a bias and to one in daylight saving time (see
// CMakeLists.txt); every expectation is computed from the zone the system reports.

#include <cstdio>
#include <string>

#include "dll_fixture.hpp"

namespace mirtal_test {
namespace {

struct Zone {
  LONG bias = 0;          // minutes, UTC = local + bias
  LONG activeShift = 0;   // minutes added to the bias right now (daylight saving)
  bool daylight = false;  // daylight saving time in effect now
};

Zone CurrentZone() {
  TIME_ZONE_INFORMATION info;
  const DWORD mode = GetTimeZoneInformation(&info);
  Zone zone;
  zone.bias = info.Bias;
  zone.daylight = mode == TIME_ZONE_ID_DAYLIGHT;
  zone.activeShift =
      zone.daylight ? info.DaylightBias : (mode == TIME_ZONE_ID_STANDARD ? info.StandardBias : 0);
  return zone;
}

class TimeStamps : public DllTest {
 protected:
  void SetUp() override {
    DllTest::SetUp();
    zone = CurrentZone();
    std::printf("[ zone     ] bias %ld min, daylight saving %s (shift %ld min)\n", zone.bias,
                zone.daylight ? "in effect" : "not in effect", zone.activeShift);
  }

  // An archive of one stored entry "t.txt" with `stamp`, unpacked into scratch\out.
  std::uint64_t UnpackWithStamp(std::int32_t stamp) {
    PutFile(scratch / "t.pbo", RecordBytes({"t.txt", 0, 0, 0, stamp, 1}) + RecordBytes({}) + "x");
    EXPECT_TRUE(Call(dll.decompress, scratch / "t.pbo", scratch / "out"));
    return WriteTime(scratch / "out\\t\\t.txt");
  }

  Zone zone;
};

TEST_F(TimeStamps, PackStoresLocalSecondsWithTheBaseBiasAndUnpackRestoresTheTime) {
  const FILETIME when = UtcFileTime(2005, 7, 7, 12, 34, 57);
  PutFile(scratch / "mod\\a.txt", "abc");
  SetWriteTime(scratch / "mod\\a.txt", when);
  for (const PackerCase& packer : kPackers) {
    SCOPED_TRACE(packer.name);
    ASSERT_TRUE(Call(dll.*packer.function, scratch / "mod", ""));
    const auto records = ReadRecords(GetFile(scratch / "mod.pbo").value_or(""));
    ASSERT_EQ(records.size(), 1u);
    // Unix time, larger by the daylight offset while daylight saving time is in effect.
    EXPECT_EQ(records[0].timeStamp,
              UnixSeconds(Ticks(when)) - static_cast<std::int64_t>(zone.activeShift) * 60);
    ASSERT_TRUE(Call(dll.decompress, scratch / "mod.pbo", scratch / "out"));
    EXPECT_EQ(WriteTime(scratch / "out\\mod\\a.txt"), Ticks(when) - kTicksPerSecond);
  }
}

TEST_F(TimeStamps, OnlyLocalYearsFrom1980AreRestored) {
  // Local time = stamp - bias; 1980-01-01 00:00 local is the first time restored.
  constexpr std::int32_t k1980 = 315532800;
  const std::int32_t firstRestored = k1980 + static_cast<std::int32_t>(zone.bias) * 60;
  const std::uint64_t expected =
      Ticks(UtcFileTime(1980, 1, 1, 0, 0, 0)) +
      static_cast<std::uint64_t>((zone.bias + zone.activeShift) * 60) * kTicksPerSecond;
  EXPECT_EQ(UnpackWithStamp(firstRestored), expected);
  EXPECT_EQ(UnpackWithStamp(firstRestored + 3), expected + 2 * kTicksPerSecond);

  // Before 1980 the file keeps the time of its writing.
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  for (std::int32_t stamp : {firstRestored - 2, 0, -1}) {
    SCOPED_TRACE(stamp);
    const std::uint64_t written = UnpackWithStamp(stamp);
    EXPECT_GE(written + 60 * kTicksPerSecond, Ticks(now));
  }
}

}  // namespace
}  // namespace mirtal_test
