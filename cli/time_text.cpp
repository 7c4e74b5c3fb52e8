/*
 * Splits a signed count of seconds into a day number and a time of day and prints both.
 */
#include "time_text.hpp"

#include <cstdio>

#include "core/civil_date.hpp"

namespace pbo::tool {

namespace {

constexpr std::int64_t kSecondsPerDay = 86400;

}  // namespace

std::string FormatTimeStamp(std::int32_t timeStamp) {
  const std::int64_t seconds = timeStamp;
  std::int64_t days = seconds / kSecondsPerDay;
  std::int64_t rest = seconds % kSecondsPerDay;
  // Division truncates toward zero, so a stamp before 1970 leaves a negative rest: -1 gives day 0
  // and rest -1, corrected to day -1 and rest 86399, which prints as 23:59:59.
  if (rest < 0) {
    rest += kSecondsPerDay;
    --days;
  }
  const CivilDate date = CivilFromDays(days);
  char text[40];
  std::snprintf(text, sizeof text, "%04lld-%02d-%02d %02lld:%02lld:%02lld",
                static_cast<long long>(date.year), date.month, date.day,
                static_cast<long long>(rest / 3600), static_cast<long long>(rest / 60 % 60),
                static_cast<long long>(rest % 60));
  return text;
}

}  // namespace pbo::tool
