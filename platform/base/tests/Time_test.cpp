#include "base/Time.h"

#include "base/LastError.h"
#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

SYSTEMTIME St(WORD y, WORD mo, WORD d, WORD h = 0, WORD mi = 0, WORD s = 0, WORD ms = 0, WORD dow = 0)
{
    return SYSTEMTIME{y, mo, dow, d, h, mi, s, ms};
}

TEST(Time, SystemTimeAndFileTimeBothWays)
{
    struct Case {
        SYSTEMTIME st;
        uint64_t ticks;
    } cases[] = {
        {St(1601, 1, 1, 0, 0, 0, 0, 1), 0},
        {St(1970, 1, 1, 0, 0, 0, 0, 4), 116444736000000000ULL},
        {St(2000, 2, 29, 12, 34, 56, 789, 2), 125963012967890000ULL},
        {St(2024, 7, 1, 10, 0, 0, 0, 1), 133643016000000000ULL},
        {St(9999, 12, 31, 23, 59, 59, 999, 5), 2650467743999990000ULL},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ticks);
        FILETIME ft{};
        SYSTEMTIME in = c.st;
        in.wDayOfWeek = 6;  // ignored on input
        ASSERT_TRUE(SystemTimeToFileTime(&in, &ft));
        EXPECT_EQ(wintime::ToTicks(ft), c.ticks);
        SYSTEMTIME out{};
        ASSERT_TRUE(FileTimeToSystemTime(&ft, &out));
        EXPECT_EQ(out.wYear, c.st.wYear);
        EXPECT_EQ(out.wMonth, c.st.wMonth);
        EXPECT_EQ(out.wDay, c.st.wDay);
        EXPECT_EQ(out.wDayOfWeek, c.st.wDayOfWeek);
        EXPECT_EQ(out.wHour, c.st.wHour);
        EXPECT_EQ(out.wMinute, c.st.wMinute);
        EXPECT_EQ(out.wSecond, c.st.wSecond);
        EXPECT_EQ(out.wMilliseconds, c.st.wMilliseconds);
    }
    // Sub-millisecond ticks are dropped on the way to SYSTEMTIME.
    FILETIME ft = wintime::FromTicks(116444736000000000ULL + 9999);
    SYSTEMTIME st{};
    ASSERT_TRUE(FileTimeToSystemTime(&ft, &st));
    EXPECT_EQ(st.wMilliseconds, 0);
}

TEST(Time, InvalidValuesAreRefused)
{
    const SYSTEMTIME bad[] = {
        St(2001, 2, 29), St(2023, 13, 1), St(2023, 0, 1), St(2023, 4, 31), St(2023, 1, 0),
        St(2023, 1, 1, 24), St(2023, 1, 1, 0, 60), St(2023, 1, 1, 0, 0, 60), St(2023, 1, 1, 0, 0, 0, 1000),
        St(1600, 12, 31), St(30828, 1, 1),
    };
    for (const SYSTEMTIME& st : bad) {
        FILETIME ft{};
        SetLastError(0);
        EXPECT_FALSE(SystemTimeToFileTime(&st, &ft)) << st.wYear << "-" << st.wMonth << "-" << st.wDay;
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    FILETIME tooLate = wintime::FromTicks(0x8000000000000000ULL);
    SYSTEMTIME st{};
    EXPECT_FALSE(FileTimeToSystemTime(&tooLate, &st));
    EXPECT_FALSE(FileTimeToSystemTime(nullptr, &st));
}

// Switches the host time zone for one test.
class ZoneGuard {
public:
    explicit ZoneGuard(const char* zone)
    {
        const char* old = getenv("TZ");
        m_had = old != nullptr;
        if (old) m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ZoneGuard()
    {
        if (m_had) {
            setenv("TZ", m_old.c_str(), 1);
        } else {
            unsetenv("TZ");
        }
        tzset();
    }

private:
    bool m_had = false;
    std::string m_old;
};

TEST(Time, LocalTimeUsesTheOffsetOfThatInstant)
{
    ZoneGuard zone("CET-1CEST,M3.5.0,M10.5.0/3");
    struct Case {
        uint64_t utc;
        int64_t offsetHours;
    } cases[] = {
        {133497864000000000ULL, 1},  // 2024-01-15 10:00 UTC, winter
        {133643016000000000ULL, 2},  // 2024-07-01 10:00 UTC, summer
    };
    for (const Case& c : cases) {
        FILETIME utc = wintime::FromTicks(c.utc), local{}, back{};
        ASSERT_TRUE(FileTimeToLocalFileTime(&utc, &local));
        EXPECT_EQ(int64_t(wintime::ToTicks(local) - c.utc), c.offsetHours * 36000000000LL);
        ASSERT_TRUE(LocalFileTimeToFileTime(&local, &back));
        EXPECT_EQ(wintime::ToTicks(back), c.utc);
    }
    // Near 1601 a shift that would leave the range fails instead of wrapping.
    FILETIME early = wintime::FromTicks(0), out{};
    EXPECT_FALSE(LocalFileTimeToFileTime(&early, &out));  // would fall before 1601
    EXPECT_TRUE(FileTimeToLocalFileTime(&early, &out));

    PlatformConfig& config = PlatformConfig::Instance();
    config.SetClock([] { return uint64_t(133643016000000000ULL); });
    SYSTEMTIME st{};
    GetLocalTime(&st);
    EXPECT_EQ(st.wHour, 12);
    GetSystemTime(&st);
    EXPECT_EQ(st.wHour, 10);
    EXPECT_EQ(st.wDayOfWeek, 1);
    FILETIME now{};
    GetSystemTimeAsFileTime(&now);
    EXPECT_EQ(wintime::ToTicks(now), 133643016000000000ULL);
    config.SetClock(nullptr);
}

TEST(Time, TimeZoneInformation)
{
    PlatformConfig& config = PlatformConfig::Instance();
    struct Case {
        const char* zone;
        uint64_t now;
        DWORD id;
        LONG bias, daylightBias;
        WORD stdMonth, stdDay, stdHour, dayMonth, dayDay, dayHour;
        const char16_t* stdName;
        const char16_t* dayName;
    } cases[] = {
        // Central Europe: last Sunday of March 02:00 -> 03:00, last Sunday of October 03:00 -> 02:00.
        {"CET-1CEST,M3.5.0,M10.5.0/3", 133643016000000000ULL, TIME_ZONE_ID_DAYLIGHT, -60, -60, 10, 5, 3, 3, 5, 2,
         u"CET", u"CEST"},
        {"CET-1CEST,M3.5.0,M10.5.0/3", 133497864000000000ULL, TIME_ZONE_ID_STANDARD, -60, -60, 10, 5, 3, 3, 5, 2,
         u"CET", u"CEST"},
        // Eastern US: second Sunday of March, first Sunday of November.
        {"EST5EDT,M3.2.0,M11.1.0", 133497864000000000ULL, TIME_ZONE_ID_STANDARD, 300, -60, 11, 1, 2, 3, 2, 2,
         u"EST", u"EDT"},
        // Southern hemisphere: daylight saving over the turn of the year.
        {"AEST-10AEDT,M10.1.0,M4.1.0/3", 133497864000000000ULL, TIME_ZONE_ID_DAYLIGHT, -600, -60, 4, 1, 3, 10, 1,
         2, u"AEST", u"AEDT"},
        {"UTC0", 133497864000000000ULL, TIME_ZONE_ID_UNKNOWN, 0, 0, 0, 0, 0, 0, 0, 0, u"UTC", u"UTC"},
        {"JST-9", 133497864000000000ULL, TIME_ZONE_ID_UNKNOWN, -540, 0, 0, 0, 0, 0, 0, 0, u"JST", u"JST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        ZoneGuard zone(c.zone);
        config.SetClock([&c] { return c.now; });
        TIME_ZONE_INFORMATION tz;
        EXPECT_EQ(GetTimeZoneInformation(&tz), c.id);
        EXPECT_EQ(tz.Bias, c.bias);
        EXPECT_EQ(tz.StandardBias, 0);
        EXPECT_EQ(tz.DaylightBias, c.daylightBias);
        EXPECT_EQ(tz.StandardDate.wYear, 0);
        EXPECT_EQ(tz.StandardDate.wMonth, c.stdMonth);
        EXPECT_EQ(tz.StandardDate.wDay, c.stdDay);
        EXPECT_EQ(tz.StandardDate.wHour, c.stdHour);
        EXPECT_EQ(tz.StandardDate.wDayOfWeek, 0);
        EXPECT_EQ(tz.DaylightDate.wMonth, c.dayMonth);
        EXPECT_EQ(tz.DaylightDate.wDay, c.dayDay);
        EXPECT_EQ(tz.DaylightDate.wHour, c.dayHour);
        EXPECT_EQ(std::u16string(tz.StandardName), c.stdName);
        EXPECT_EQ(std::u16string(tz.DaylightName), c.dayName);
    }
    config.SetClock(nullptr);
    EXPECT_EQ(GetTimeZoneInformation(nullptr), TIME_ZONE_ID_INVALID);
}

TEST(Time, UnixConversionsAndComparison)
{
    struct Case {
        time_t t;
        uint64_t ticks;
    } cases[] = {
        {0, 116444736000000000ULL},
        {1700000000, 116444736000000000ULL + 1700000000ULL * 10000000ULL},
        {-1, 116444736000000000ULL - 10000000ULL},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(wintime::ToTicks(wintime::TimeTToFileTime(c.t)), c.ticks);
        EXPECT_EQ(wintime::FileTimeToTimeT(wintime::FromTicks(c.ticks)), c.t);
    }
    EXPECT_EQ(wintime::ToTicks(wintime::TimeTToFileTime(-20000000000LL)), 0u);  // before 1601

    timespec ts{1700000000, 123456789};
    FILETIME ft = wintime::TimespecToFileTime(ts);
    EXPECT_EQ(wintime::ToTicks(ft), 116444736000000000ULL + 17000000001234567ULL);
    timespec back = wintime::FileTimeToTimespec(ft);
    EXPECT_EQ(back.tv_sec, 1700000000);
    EXPECT_EQ(back.tv_nsec, 123456700);
    // Before 1970 the seconds round down and the nanoseconds stay positive.
    back = wintime::FileTimeToTimespec(wintime::FromTicks(116444736000000000ULL - 5));
    EXPECT_EQ(back.tv_sec, -1);
    EXPECT_EQ(back.tv_nsec, 999999500);

    FILETIME a = wintime::FromTicks(5), b = wintime::FromTicks(0x100000000ULL);
    EXPECT_EQ(CompareFileTime(&a, &b), -1);
    EXPECT_EQ(CompareFileTime(&b, &a), 1);
    EXPECT_EQ(CompareFileTime(&a, &a), 0);
}

TEST(Time, MonotonicClocksAndSleep)
{
    LARGE_INTEGER freq{}, c1{}, c2{};
    ASSERT_TRUE(QueryPerformanceFrequency(&freq));
    EXPECT_EQ(freq.QuadPart, 10000000);
    const ULONGLONG t1 = GetTickCount64();
    ASSERT_TRUE(QueryPerformanceCounter(&c1));
    Sleep(30);
    ASSERT_TRUE(QueryPerformanceCounter(&c2));
    const ULONGLONG t2 = GetTickCount64();
    EXPECT_GE((c2.QuadPart - c1.QuadPart) * 1000 / freq.QuadPart, 30);
    EXPECT_GE(t2 - t1, 29u);  // millisecond truncation on both ends
    EXPECT_LT(t2 - t1, 5000u);
    const DWORD small = GetTickCount();
    const ULONGLONG big = GetTickCount64();
    EXPECT_LE(DWORD(big) - small, 1u);  // the 32-bit count is the low half, wrapping included
    EXPECT_LE(timeGetTime() - small, 1000u);
    Sleep(0);
}

} // namespace
