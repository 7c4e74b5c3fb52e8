// File times and the time zone: the system's own conversions, applied with the offset in
// force at the moment of the call.

#include "filetime.hpp"
#include "system_error.hpp"
#include "win32_file_system.hpp"
#include "win32_handle.hpp"

namespace pbo::win32 {
namespace {

bool InRange(int value, int low, int high) noexcept {
  return value >= low && value <= high;
}

// SYSTEMTIME holds 16-bit fields; out-of-range values are refused before they are cut.
bool ToSystemTime(const LocalTime& local, SYSTEMTIME& st) noexcept {
  if (!InRange(local.year, 1601, 30827) || !InRange(local.month, 1, 12) ||
      !InRange(local.day, 1, 31) || !InRange(local.hour, 0, 23) || !InRange(local.minute, 0, 59) ||
      !InRange(local.second, 0, 59) || !InRange(local.millisecond, 0, 999)) {
    return false;
  }
  st.wYear = static_cast<WORD>(local.year);
  st.wMonth = static_cast<WORD>(local.month);
  st.wDayOfWeek = 0;  // ignored by the conversion
  st.wDay = static_cast<WORD>(local.day);
  st.wHour = static_cast<WORD>(local.hour);
  st.wMinute = static_cast<WORD>(local.minute);
  st.wSecond = static_cast<WORD>(local.second);
  st.wMilliseconds = static_cast<WORD>(local.millisecond);
  return true;
}

}  // namespace

IoResult Win32FileSystem::SetLastWriteTime(const std::string& path, FileTime time) {
  // Opened for reading and writing, sharing both, so that a reader elsewhere does not make
  // the time stamp fail.
  const FileHandle file(CreateFileA(path.c_str(), GENERIC_READ | GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return LastErrorResult();
  const FILETIME lastWrite = ToFiletime(time);
  if (SetFileTime(file.get(), nullptr, nullptr, &lastWrite) == FALSE) return LastErrorResult();
  return IoResult::Ok();
}

std::int32_t Win32FileSystem::TimeZoneBiasMinutes() {
  TIME_ZONE_INFORMATION zone;
  if (GetTimeZoneInformation(&zone) == TIME_ZONE_ID_INVALID) return 0;
  // The base bias alone: the daylight part is applied by the conversions below.
  return static_cast<std::int32_t>(zone.Bias);
}

bool Win32FileSystem::UtcToLocal(FileTime utc, LocalTime& local) {
  const FILETIME universal = ToFiletime(utc);
  FILETIME localTime;
  SYSTEMTIME st;
  if (FileTimeToLocalFileTime(&universal, &localTime) == FALSE ||
      FileTimeToSystemTime(&localTime, &st) == FALSE) {
    return false;
  }
  local.year = st.wYear;
  local.month = st.wMonth;
  local.day = st.wDay;
  local.hour = st.wHour;
  local.minute = st.wMinute;
  local.second = st.wSecond;
  local.millisecond = st.wMilliseconds;
  return true;
}

bool Win32FileSystem::LocalToUtc(const LocalTime& local, FileTime& utc) {
  SYSTEMTIME st;
  FILETIME localTime;
  FILETIME universal;
  if (!ToSystemTime(local, st) || SystemTimeToFileTime(&st, &localTime) == FALSE ||
      LocalFileTimeToFileTime(&localTime, &universal) == FALSE) {
    return false;
  }
  utc = FromFiletime(universal);
  return true;
}

}  // namespace pbo::win32
