/*
 * Turns a signed count of seconds since 1970 into date and time text by splitting it into whole
 * days and a remainder, with no time zone applied.
 */
#include "time_text.hpp"

#include <cstdio>

namespace pbo::tool {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

struct CivilDate {
  std::int64_t year;
  int month;
  int day;
};

// Days since 1970-01-01 to a proleptic Gregorian date (eras of 400 years).
CivilDate DateFromDays(std::int64_t days) noexcept {
  // Shifts the count so that years begin in March, which puts the leap day last. Day 0 becomes era
  // 4, year 369, day 306, month index 10: 1 January 1970.
  days += 719468;
  // Division truncates toward zero, so negative counts are lowered first to round down.
  const std::int64_t era = (days >= 0 ? days : days - 146096) / 146097;
  const std::int64_t dayOfEra = days - era * 146097;
  const std::int64_t yearOfEra =
      (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
  const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
  const std::int64_t monthIndex = (5 * dayOfYear + 2) / 153;
  const auto day = static_cast<int>(dayOfYear - (153 * monthIndex + 2) / 5 + 1);
  const auto month = static_cast<int>(monthIndex < 10 ? monthIndex + 3 : monthIndex - 9);
  return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

}  // namespace

std::string FormatTimeStamp(std::int32_t timeStamp) {
  const std::int64_t seconds = timeStamp;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  // Keeps the time of day positive before 1970: -1 becomes day -1 and 86399 seconds, printed as
  // 1969-12-31 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const CivilDate date = DateFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:%02lld:%02lld",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

}  // namespace pbo::tool
