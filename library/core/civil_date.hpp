#pragma once
// Conversions between day counts since 1970-01-01 and dates of the proleptic Gregorian
// calendar (eras of 400 years), exact for every date, with no dependence on the C
// library's time zone or range of time_t.

#include <cstdint>

namespace pbo {

struct CivilDate {
  std::int64_t year;
  int month;  // 1..12
  int day;    // 1..31
};

std::int64_t DaysFromCivil(std::int64_t year, int month, int day) noexcept;
CivilDate CivilFromDays(std::int64_t days) noexcept;

}  // namespace pbo
