// Wall-clock, local and monotonic time in the shape of the Win32 calls.
//
// Wall time comes from PlatformConfig::Now() so tests can fix it; tick counts and the
// performance counter come from the host's monotonic clocks and are never replaced.
// Local time follows the host time zone (TZ), with the offset that applies at the instant
// being converted.
#pragma once

#include "base/WinTypes.h"

#include <cstdint>
#include <ctime>

void GetSystemTimeAsFileTime(LPFILETIME fileTime);
void GetSystemTime(LPSYSTEMTIME systemTime);
void GetLocalTime(LPSYSTEMTIME systemTime);

// FALSE with ERROR_INVALID_PARAMETER for values outside 1601-01-01 .. 30827-12-31 or for
// fields out of range (wDayOfWeek is ignored on input and filled on output).
BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime);
BOOL SystemTimeToFileTime(const SYSTEMTIME* systemTime, LPFILETIME fileTime);
BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime);
BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime);
// -1, 0 or 1.
LONG CompareFileTime(const FILETIME* a, const FILETIME* b);

// Milliseconds since the machine started; the 32-bit form wraps after 49.7 days.
DWORD GetTickCount();
ULONGLONG GetTickCount64();
// The multimedia timer: the same count as GetTickCount.
DWORD timeGetTime();

// The host time zone (TZ) in the Win32 form. Biases are minutes, UTC = local + bias. The
// transition dates use the "n-th weekday of the month" form (wYear 0, wDay 1..5, 5 = last)
// and the local time before the change; both are zero for a zone without daylight saving.
struct TIME_ZONE_INFORMATION {
    LONG Bias;
    WCHAR StandardName[32];
    SYSTEMTIME StandardDate;
    LONG StandardBias;
    WCHAR DaylightName[32];
    SYSTEMTIME DaylightDate;
    LONG DaylightBias;
};
using LPTIME_ZONE_INFORMATION = TIME_ZONE_INFORMATION*;
constexpr DWORD TIME_ZONE_ID_UNKNOWN = 0;   // the zone has no daylight saving
constexpr DWORD TIME_ZONE_ID_STANDARD = 1;
constexpr DWORD TIME_ZONE_ID_DAYLIGHT = 2;
constexpr DWORD TIME_ZONE_ID_INVALID = 0xFFFFFFFFu;
// Which of the two applies now (by PlatformConfig's clock).
DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info);
// A monotonic counter at a fixed frequency of 10 MHz.
BOOL QueryPerformanceCounter(LARGE_INTEGER* counter);
BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);

// Sleep(0) gives up the rest of the time slice; INFINITE never returns.
void Sleep(DWORD milliseconds);

namespace wintime {

// 100-ns ticks between 1601-01-01 and 1970-01-01.
constexpr uint64_t kUnixEpochTicks = 116444736000000000ULL;
constexpr uint64_t kTicksPerSecond = 10000000ULL;

constexpr uint64_t ToTicks(const FILETIME& ft)
{
    return (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
}
constexpr FILETIME FromTicks(uint64_t ticks)
{
    return FILETIME{DWORD(ticks & 0xFFFFFFFFu), DWORD(ticks >> 32)};
}

// Seconds since 1970 (negative before) <-> FILETIME. Values before 1601 clamp to 0.
FILETIME TimeTToFileTime(time_t t);
time_t FileTimeToTimeT(const FILETIME& ft);
FILETIME TimespecToFileTime(const timespec& ts);
timespec FileTimeToTimespec(const FILETIME& ft);

// The proleptic Gregorian calendar: days since 1970-01-01 (negative before) and back, and
// the length of a month (1..12).
int64_t DaysFromCivil(int64_t year, unsigned month, unsigned day);
void CivilFromDays(int64_t days, int64_t& year, unsigned& month, unsigned& day);
unsigned DaysInMonth(int64_t year, unsigned month);

} // namespace wintime
