/*
 * Checks the conversion between file times and the signed 32-bit stamps that an archive stores, in
 * both directions. PboTimeStamp packs a file time, and FileTimeFromPboTimeStamp unpacks it with a
 * zone bias and says whether the stamp gives a usable time. Both depend on the process's time
 * zone, so a test sets the zone before it asks the file system for anything. The parameterised
 * tests repeat the same checks in five zones, on both sides of the equator.
 */
#include "ops/time_stamp.hpp"

#include <gtest/gtest.h>

#include <ctime>

#include "ops_test_support.hpp"
#include "platform/posix/posix_file_system.hpp"

namespace pbo {
namespace {

using test::ScopedTimeZone;

constexpr std::int64_t k2005 = 1120000000;        // 2005-06-28 23:06:40 UTC
constexpr std::int64_t k1980 = 315532800;         // 1980-01-01 00:00:00 UTC
constexpr std::int64_t kSummer2005 = 1121000000;  // 2005-07-10, daylight saving in Berlin

std::int64_t CurrentOffsetSeconds() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  // Seconds east of UTC, daylight saving included, while TimeZoneBiasMinutes counts standard
  // minutes west. Their sum leaves the daylight saving alone: Berlin in summer gives 7200 + (-60 *
  // 60) = 3600.
  return local.tm_gmtoff;
}

class TimeStampInZone : public ::testing::TestWithParam<const char*> {};

// The stamp is Unix time moved by the daylight saving in force now (none in a zone that
// is on standard time at the moment of packing).
TEST_P(TimeStampInZone, IsUnixTimePlusTheDaylightSavingInForceNow) {
  ScopedTimeZone zone(GetParam());
  PosixFileSystem fs;
  const std::int64_t daylight = CurrentOffsetSeconds() + fs.TimeZoneBiasMinutes() * 60;
  for (std::int64_t unix : {k2005, kSummer2005, k1980}) {
    EXPECT_EQ(PboTimeStamp(fs, FileTimeFromUnix(unix, 999'999'999)), unix + daylight) << unix;
  }
}

TEST_P(TimeStampInZone, UnpackingGivesBackThePackedTimeToAnEvenSecond) {
  ScopedTimeZone zone(GetParam());
  PosixFileSystem fs;
  const std::int32_t bias = fs.TimeZoneBiasMinutes();
  // k1980 itself would not do here: in New York it is still 1979 by local time, which unpacking
  // refuses. One day later is 1980 in all five zones.
  for (std::int64_t unix : {k2005, k2005 + 1, kSummer2005, k1980 + 86400}) {
    FileTime restored = 0;
    ASSERT_TRUE(
        FileTimeFromPboTimeStamp(fs, PboTimeStamp(fs, FileTimeFromUnix(unix, 0)), bias, restored));
    EXPECT_EQ(UnixSecondsFromFileTime(restored), unix & ~std::int64_t{1}) << unix;
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, TimeStampInZone,
                         ::testing::Values("UTC", "Europe/Berlin", "America/New_York",
                                           "Australia/Sydney", "Asia/Kolkata"));

TEST(TimeStamp, BiasIsTheZonesStandardOffset) {
  PosixFileSystem fs;
  const std::pair<const char*, std::int32_t> zones[] = {{"UTC", 0},
                                                        {"Europe/Berlin", -60},
                                                        {"America/New_York", 300},
                                                        {"Australia/Sydney", -600},
                                                        {"Asia/Kolkata", -330}};
  for (const auto& [name, bias] : zones) {
    ScopedTimeZone zone(name);
    EXPECT_EQ(fs.TimeZoneBiasMinutes(), bias) << name;
  }
}

TEST(TimeStamp, UnpackingSetsNoTimeOutside1980To2107) {
  ScopedTimeZone zone("UTC");
  PosixFileSystem fs;
  FileTime time = 0;
  EXPECT_FALSE(FileTimeFromPboTimeStamp(fs, 0, 0, time));
  EXPECT_FALSE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k1980 - 1), 0, time));
  // Shows that the stamp is read as signed. Taken as unsigned, -1 would be a moment in 2106 and
  // would pass the limit.
  EXPECT_FALSE(FileTimeFromPboTimeStamp(fs, -1, 0, time));
  EXPECT_TRUE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k1980), 0, time));
  EXPECT_EQ(UnixSecondsFromFileTime(time), k1980);
  // The limit is on the local year: with a bias of -60 (one hour east) the local time of
  // 1979-12-31 23:00 UTC is already 1980.
  EXPECT_TRUE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k1980 - 3600), -60, time));
  EXPECT_FALSE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k1980 - 3601), -60, time));
  EXPECT_TRUE(FileTimeFromPboTimeStamp(fs, INT32_MAX, 0, time));
}

TEST(TimeStamp, OddSecondsRoundDownToEven) {
  ScopedTimeZone zone("UTC");
  PosixFileSystem fs;
  FileTime time = 0;
  ASSERT_TRUE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k2005 + 1), 0, time));
  EXPECT_EQ(UnixSecondsFromFileTime(time), k2005);
  ASSERT_TRUE(FileTimeFromPboTimeStamp(fs, static_cast<std::int32_t>(k2005 + 2), 0, time));
  EXPECT_EQ(UnixSecondsFromFileTime(time), k2005 + 2);
}

TEST(TimeStamp, TimesBeyondTheFormatAreHeldAtItsEnds) {
  ScopedTimeZone zone("UTC");
  PosixFileSystem fs;
  // 2^33 seconds does not fit in 32 bits. Plain truncation would give 0, a believable but wrong
  // time, so the value is held at the limit.
  EXPECT_EQ(PboTimeStamp(fs, FileTimeFromUnix(std::int64_t{1} << 33, 0)), INT32_MAX);
  EXPECT_EQ(PboTimeStamp(fs, FileTimeFromUnix(-(std::int64_t{1} << 33), 0)), INT32_MIN);
}

}  // namespace
}  // namespace pbo
