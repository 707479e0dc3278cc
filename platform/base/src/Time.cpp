#include "base/Time.h"

#include "base/LastError.h"
#include "base/PlatformConfig.h"

#include <cerrno>
#include <sched.h>
#include <time.h>

namespace wintime {

// H. Hinnant's algorithms.
int64_t DaysFromCivil(int64_t y, unsigned m, unsigned d)
{
    y -= m <= 2;
    const int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + int64_t(doe) - 719468;
}

void CivilFromDays(int64_t z, int64_t& y, unsigned& m, unsigned& d)
{
    z += 719468;
    const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    y = int64_t(yoe) + era * 400;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = doy - (153 * mp + 2) / 5 + 1;
    m = mp < 10 ? mp + 3 : mp - 9;
    y += m <= 2;
}

unsigned DaysInMonth(int64_t y, unsigned m)
{
    static const unsigned days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return m == 2 && leap ? 29 : days[m - 1];
}

} // namespace wintime

using wintime::CivilFromDays;
using wintime::DaysFromCivil;
using wintime::DaysInMonth;

namespace {

constexpr uint64_t kTicksPerMs = 10000;
constexpr int64_t kTicksPerDay = 864000000000LL;
// Days from 1601-01-01 to 1970-01-01.
constexpr int64_t kDaysTo1970 = 134774;
// FILETIME values from this one on (year 30828) are refused, as Win32 does.
constexpr uint64_t kMaxTicks = 0x8000000000000000ULL;

void TicksToSystemTime(uint64_t ticks, SYSTEMTIME& st)
{
    const int64_t days = int64_t(ticks / uint64_t(kTicksPerDay));
    uint64_t rest = ticks % uint64_t(kTicksPerDay);
    int64_t y;
    unsigned m, d;
    CivilFromDays(days - kDaysTo1970, y, m, d);
    st.wYear = WORD(y);
    st.wMonth = WORD(m);
    st.wDay = WORD(d);
    st.wDayOfWeek = WORD((days + 1) % 7);  // 1601-01-01 was a Monday
    st.wHour = WORD(rest / (3600 * wintime::kTicksPerSecond));
    rest %= 3600 * wintime::kTicksPerSecond;
    st.wMinute = WORD(rest / (60 * wintime::kTicksPerSecond));
    rest %= 60 * wintime::kTicksPerSecond;
    st.wSecond = WORD(rest / wintime::kTicksPerSecond);
    rest %= wintime::kTicksPerSecond;
    st.wMilliseconds = WORD(rest / kTicksPerMs);
}

// Seconds east of UTC in the host time zone at the given instant.
long UtcOffsetAt(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return 0;
    return tm.tm_gmtoff;
}

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

int64_t TicksToUnixSeconds(uint64_t ticks)
{
    return FloorDiv(int64_t(ticks) - int64_t(wintime::kUnixEpochTicks), int64_t(wintime::kTicksPerSecond));
}

bool ShiftTicks(uint64_t ticks, int64_t seconds, uint64_t& out)
{
    const int64_t shifted = int64_t(ticks) + seconds * int64_t(wintime::kTicksPerSecond);
    if (shifted < 0 || uint64_t(shifted) >= kMaxTicks) return false;
    out = uint64_t(shifted);
    return true;
}

uint64_t ClockMs(clockid_t id)
{
    timespec ts{};
    clock_gettime(id, &ts);
    return uint64_t(ts.tv_sec) * 1000 + uint64_t(ts.tv_nsec) / 1000000;
}

} // namespace

void GetSystemTimeAsFileTime(LPFILETIME fileTime)
{
    if (fileTime) *fileTime = wintime::FromTicks(PlatformConfig::Instance().Now());
}

void GetSystemTime(LPSYSTEMTIME systemTime)
{
    if (systemTime) TicksToSystemTime(PlatformConfig::Instance().Now(), *systemTime);
}

void GetLocalTime(LPSYSTEMTIME systemTime)
{
    if (!systemTime) return;
    const FILETIME now = wintime::FromTicks(PlatformConfig::Instance().Now());
    FILETIME local;
    if (!FileTimeToLocalFileTime(&now, &local)) local = now;
    TicksToSystemTime(wintime::ToTicks(local), *systemTime);
}

BOOL FileTimeToSystemTime(const FILETIME* fileTime, LPSYSTEMTIME systemTime)
{
    if (!fileTime || !systemTime || wintime::ToTicks(*fileTime) >= kMaxTicks) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    TicksToSystemTime(wintime::ToTicks(*fileTime), *systemTime);
    return TRUE;
}

BOOL SystemTimeToFileTime(const SYSTEMTIME* st, LPFILETIME fileTime)
{
    if (!st || !fileTime || st->wYear < 1601 || st->wYear > 30827 || st->wMonth < 1 || st->wMonth > 12
        || st->wDay < 1 || st->wDay > DaysInMonth(st->wYear, st->wMonth) || st->wHour > 23 || st->wMinute > 59
        || st->wSecond > 59 || st->wMilliseconds > 999) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const int64_t days = DaysFromCivil(st->wYear, st->wMonth, st->wDay) + kDaysTo1970;
    const uint64_t ticks = uint64_t(days) * uint64_t(kTicksPerDay)
        + (uint64_t(st->wHour) * 3600 + uint64_t(st->wMinute) * 60 + st->wSecond) * wintime::kTicksPerSecond
        + uint64_t(st->wMilliseconds) * kTicksPerMs;
    *fileTime = wintime::FromTicks(ticks);
    return TRUE;
}

BOOL FileTimeToLocalFileTime(const FILETIME* fileTime, LPFILETIME localFileTime)
{
    uint64_t out = 0;
    if (!fileTime || !localFileTime
        || !ShiftTicks(wintime::ToTicks(*fileTime), UtcOffsetAt(TicksToUnixSeconds(wintime::ToTicks(*fileTime))),
                       out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *localFileTime = wintime::FromTicks(out);
    return TRUE;
}

BOOL LocalFileTimeToFileTime(const FILETIME* localFileTime, LPFILETIME fileTime)
{
    if (!localFileTime || !fileTime) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The offset depends on the UTC instant we are looking for: guess with the offset at the
    // local reading taken as UTC, then correct once (enough across a daylight-saving change).
    const uint64_t local = wintime::ToTicks(*localFileTime);
    const int64_t localSeconds = TicksToUnixSeconds(local);
    const long guess = UtcOffsetAt(localSeconds);
    const long offset = UtcOffsetAt(localSeconds - guess);
    uint64_t out = 0;
    if (!ShiftTicks(local, -int64_t(offset), out)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    *fileTime = wintime::FromTicks(out);
    return TRUE;
}

LONG CompareFileTime(const FILETIME* a, const FILETIME* b)
{
    const uint64_t x = a ? wintime::ToTicks(*a) : 0, y = b ? wintime::ToTicks(*b) : 0;
    return x < y ? -1 : (x > y ? 1 : 0);
}

DWORD GetTickCount() { return DWORD(GetTickCount64()); }

ULONGLONG GetTickCount64()
{
    // Boot time counts the time the machine was suspended, as the Win32 tick count does.
    return ClockMs(CLOCK_BOOTTIME);
}

DWORD timeGetTime() { return GetTickCount(); }

namespace {

struct LocalState {
    long offset = 0;  // seconds east of UTC
    bool dst = false;
};

LocalState LocalAt(int64_t unixSeconds)
{
    time_t t = time_t(unixSeconds);
    struct tm tm {};
    if (!localtime_r(&t, &tm)) return {};
    return {tm.tm_gmtoff, tm.tm_isdst > 0};
}

// The first second at or after 'from' (and before 'to') whose daylight state differs from
// that of 'from'. The state changes at most once in the interval.
int64_t FindChange(int64_t from, int64_t to)
{
    const bool initial = LocalAt(from).dst;
    while (to - from > 1) {
        const int64_t mid = from + (to - from) / 2;
        if (LocalAt(mid).dst == initial) {
            from = mid;
        } else {
            to = mid;
        }
    }
    return to;
}

// The change as Win32 writes it: month, weekday, its occurrence (5 = last) and the local time
// on the clock before the change.
SYSTEMTIME ChangeRule(int64_t change, long offsetBefore)
{
    SYSTEMTIME st{};
    const uint64_t localTicks = wintime::kUnixEpochTicks
        + uint64_t(change + offsetBefore) * wintime::kTicksPerSecond;
    TicksToSystemTime(localTicks, st);
    const WORD occurrence = WORD((st.wDay - 1) / 7 + 1);
    st.wDay = unsigned(st.wDay) + 7 > DaysInMonth(st.wYear, st.wMonth) ? 5 : occurrence;
    st.wYear = 0;
    st.wMilliseconds = 0;
    return st;
}

void CopyName(WCHAR (&dst)[32], const char* src)
{
    size_t i = 0;
    for (; src && src[i] && i < 31; ++i) dst[i] = WCHAR(static_cast<unsigned char>(src[i]));
    dst[i] = 0;
}

} // namespace

DWORD GetTimeZoneInformation(LPTIME_ZONE_INFORMATION info)
{
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return TIME_ZONE_ID_INVALID;
    }
    *info = TIME_ZONE_INFORMATION{};
    tzset();
    const int64_t now = TicksToUnixSeconds(PlatformConfig::Instance().Now());
    const LocalState current = LocalAt(now);

    // Look for the changes within the year of 'now', day by day, then to the second.
    SYSTEMTIME today{};
    TicksToSystemTime(PlatformConfig::Instance().Now(), today);
    const int64_t yearStart = (DaysFromCivil(today.wYear, 1, 1)) * 86400;
    const int64_t yearEnd = (DaysFromCivil(today.wYear + 1, 1, 1)) * 86400;
    int64_t toDaylight = -1, toStandard = -1;
    long standardOffset = current.offset, daylightOffset = current.offset;
    LocalState previous = LocalAt(yearStart);
    for (int64_t t = yearStart + 6 * 3600; t < yearEnd + 6 * 3600; t += 6 * 3600) {
        const LocalState state = LocalAt(t);
        if (state.dst != previous.dst) {
            const int64_t change = FindChange(t - 6 * 3600, t);
            (state.dst ? toDaylight : toStandard) = change;
            standardOffset = state.dst ? previous.offset : state.offset;
            daylightOffset = state.dst ? state.offset : previous.offset;
        }
        previous = state;
    }

    info->Bias = LONG(-standardOffset / 60);
    CopyName(info->StandardName, tzname[0]);
    if (toDaylight < 0 || toStandard < 0) {
        CopyName(info->DaylightName, tzname[0]);
        return TIME_ZONE_ID_UNKNOWN;
    }
    CopyName(info->DaylightName, tzname[1]);
    info->DaylightBias = LONG(-(daylightOffset - standardOffset) / 60);
    info->DaylightDate = ChangeRule(toDaylight, standardOffset);
    info->StandardDate = ChangeRule(toStandard, daylightOffset);
    return current.dst ? TIME_ZONE_ID_DAYLIGHT : TIME_ZONE_ID_STANDARD;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* counter)
{
    if (!counter) return FALSE;
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    counter->QuadPart = LONGLONG(ts.tv_sec) * 10000000 + ts.tv_nsec / 100;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency)
{
    if (!frequency) return FALSE;
    frequency->QuadPart = 10000000;
    return TRUE;
}

void Sleep(DWORD milliseconds)
{
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        for (;;) {
            timespec forever{3600, 0};
            nanosleep(&forever, nullptr);
        }
    }
    timespec req{time_t(milliseconds / 1000), long(milliseconds % 1000) * 1000000L};
    timespec rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}

namespace wintime {

FILETIME TimeTToFileTime(time_t t)
{
    const int64_t ticks = int64_t(t) * int64_t(kTicksPerSecond) + int64_t(kUnixEpochTicks);
    return FromTicks(ticks < 0 ? 0 : uint64_t(ticks));
}

time_t FileTimeToTimeT(const FILETIME& ft) { return time_t(TicksToUnixSeconds(ToTicks(ft))); }

FILETIME TimespecToFileTime(const timespec& ts)
{
    const int64_t ticks = int64_t(ts.tv_sec) * int64_t(kTicksPerSecond) + ts.tv_nsec / 100 + int64_t(kUnixEpochTicks);
    return FromTicks(ticks < 0 ? 0 : uint64_t(ticks));
}

timespec FileTimeToTimespec(const FILETIME& ft)
{
    const uint64_t ticks = ToTicks(ft);
    const int64_t seconds = TicksToUnixSeconds(ticks);
    const int64_t rest = int64_t(ticks) - int64_t(kUnixEpochTicks) - seconds * int64_t(kTicksPerSecond);
    return timespec{time_t(seconds), long(rest * 100)};
}

} // namespace wintime
