#pragma once
// The archive's TimeStamp: seconds since 1970-01-01 00:00 formed from local time and the
// time zone's base bias, so it equals Unix time whenever daylight saving is not in
// effect. Both directions use the system's conversions as they stand at the moment of
// the call, so a file packed and unpacked on one machine keeps its time.

#include <cstdint>

#include "platform/platform.hpp"

namespace pbo {

// Unpacked files get a time only when their local year lies in this range.
inline constexpr int kFirstRestoredYear = 1980;
inline constexpr int kLastRestoredYear = 2107;

// TimeStamp for a file's last-write time: UTC to local time by the system, then seconds
// since 1970 of that local time plus the base bias (read anew on every call). Times
// beyond the signed 32-bit range are held at its ends; a time the system cannot convert
// gives 0.
std::int32_t PboTimeStamp(FileSystem& fs, FileTime lastWrite);

// The inverse, for a bias read once per unpacking: local time = timeStamp - bias, whole
// seconds with an odd second rounded down to the even one below, then local to UTC by the
// system. False (no time to set) when the local year lies outside 1980..2107 or the
// system cannot convert it.
bool FileTimeFromPboTimeStamp(FileSystem& fs, std::int32_t timeStamp, std::int32_t biasMinutes,
                              FileTime& lastWrite);

}  // namespace pbo
