#include "time_stamp.hpp"

#include <limits>

namespace pbo {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

// Days from 1970-01-01 to the given date of the proleptic Gregorian calendar.
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept {
  year -= month <= 2 ? 1 : 0;
  const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
  const std::int64_t yearOfEra = year - era * 400;
  const std::int64_t monthFromMarch = month > 2 ? month - 3 : month + 9;
  const std::int64_t dayOfYear = (153 * monthFromMarch + 2) / 5 + day - 1;
  const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  return era * 146097 + dayOfEra - 719468;
}

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

CivilDate CivilFromDays(std::int64_t days) noexcept {
  days += 719468;
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  const auto month =
      static_cast<int>(monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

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
  if (seconds < kMin) return kMin;
  if (seconds > kMax) return kMax;
  return static_cast<std::int32_t>(seconds);
}

bool FileTimeFromPboTimeStamp(FileSystem& fs, std::int32_t timeStamp, std::int32_t biasMinutes,
                              FileTime& lastWrite) {
  const std::int64_t localSeconds = std::int64_t{timeStamp} - std::int64_t{biasMinutes} * 60;
  const std::int64_t days = FloorDiv(localSeconds, kSecondsPerDay);
  const std::int64_t secondOfDay = localSeconds - days * kSecondsPerDay;
  const CivilDate date = CivilFromDays(days);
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
