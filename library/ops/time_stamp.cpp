/*
 * Converts between file times and archive time stamps, going through local time and the zone's
 * bias in both directions. Packing clamps what does not fit, while unpacking reports false
 * instead.
 */
#include "time_stamp.hpp"

#include <limits>

#include "core/civil_date.hpp"

namespace pbo {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Division in C++ truncates toward zero, which would put times before 1970 in the wrong day. For
// -1 second this gives day -1, leaving second 86399 of it, 23:59:59 on 1969-12-31.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b) noexcept {
  const std::int64_t q = a / b;
  return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

std::int32_t PboTimeStamp(FileSystem& fs, FileTime lastWrite) {
  LocalTime local;
  if (!fs.UtcToLocal(lastWrite, local)) return 0;
  // The milliseconds are a fraction of the last second and fall away under the floor.
  const std::int64_t seconds = DaysFromCivil(local.year, local.month, local.day) * kSecondsPerDay +
                               local.hour * 3600 + local.minute * 60 + local.second +
                               std::int64_t{fs.TimeZoneBiasMinutes()} * 60;
  constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
  constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
  // Clamped while still 64-bit, since the cast below would wrap a value out of range.
  if (seconds < kMin) return kMin;
  if (seconds > kMax) return kMax;
  return static_cast<std::int32_t>(seconds);
}

bool FileTimeFromPboTimeStamp(FileSystem& fs, std::int32_t timeStamp, std::int32_t biasMinutes,
                              FileTime& lastWrite) {
  // With a bias of -60 minutes, stamp 0 becomes local second 3600, 01:00 on 1970-01-01.
  const std::int64_t localSeconds = std::int64_t{timeStamp} - std::int64_t{biasMinutes} * 60;
  const std::int64_t days = FloorDiv(localSeconds, kSecondsPerDay);
  const std::int64_t secondOfDay = localSeconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
  // Checked before the year is narrowed to int and before the system is asked.
  if (date.year < kFirstRestoredYear || date.year > kLastRestoredYear) return false;
  LocalTime local;
  local.year = static_cast<int>(date.year);
  local.month = date.month;
  local.day = date.day;
  local.hour = static_cast<int>(secondOfDay / 3600);
  local.minute = static_cast<int>(secondOfDay / 60 % 60);
  // The file systems these archives come from keep times to two seconds.
  local.second = static_cast<int>(secondOfDay % 60) & ~1;
  local.millisecond = 0;
  return fs.LocalToUtc(local, lastWrite);
}

}  // namespace pbo
