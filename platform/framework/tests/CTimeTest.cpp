#include "framework/CTime.h"
#include "framework/Exceptions.h"

#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>

// Local time is UTC in these tests, whatever the machine's zone.
namespace {
const bool utc = [] {
    setenv("TZ", "UTC", 1);
    tzset();
    return true;
}();
} // namespace

TEST(CTime, FieldsFormatsAndArithmetic)
{
    const CTime t(2026, 3, 4, 5, 6, 7);
    EXPECT_EQ(t.GetTime(), 1772600767);
    EXPECT_EQ(t.GetYear(), 2026);
    EXPECT_EQ(t.GetMonth(), 3);
    EXPECT_EQ(t.GetDay(), 4);
    EXPECT_EQ(t.GetHour(), 5);
    EXPECT_EQ(t.GetMinute(), 6);
    EXPECT_EQ(t.GetSecond(), 7);
    EXPECT_EQ(t.GetDayOfWeek(), 4);  // Wednesday

    const struct {
        const char16_t* format;
        const char16_t* expected;
    } formats[] = {
        {u"%Y-%m-%d %H:%M:%S", u"2026-03-04 05:06:07"},
        {u"%#d/%#m/%y", u"4/3/26"},
        {u"%c", u"03/04/26 05:06:07"},
        {u"%x|%X", u"03/04/26|05:06:07"},
        {u"%#x", u"Wednesday, March 4, 2026"},
        {u"%a %b %j %p %%", u"Wed Mar 063 AM %"},
        {u"", u""},
    };
    for (const auto& f : formats) EXPECT_EQ(t.Format(f.format), f.expected);

    const CTime later = t + CTimeSpan(1, 2, 3, 4);
    const CTimeSpan span = later - t;
    EXPECT_EQ(span.GetDays(), 1);
    EXPECT_EQ(span.GetHours(), 2);
    EXPECT_EQ(span.GetMinutes(), 3);
    EXPECT_EQ(span.GetSeconds(), 4);
    EXPECT_EQ(span.GetTotalSeconds(), 93784);
    EXPECT_EQ(span.Format(u"%D days %H:%M:%S %%"), u"1 days 02:03:04 %");
    EXPECT_TRUE(later > t);

    EXPECT_EQ(CTime(WORD((46 << 9) | (3 << 5) | 4), WORD((5 << 11) | (6 << 5) | 3)), t - CTimeSpan(1));
}

TEST(CTime, FileTimesAndRanges)
{
    FILETIME ft;
    const CTime t(2000, 1, 1, 0, 0, 0);
    ASSERT_TRUE(t.GetAsFileTime(ft));
    const uint64_t ticks = (uint64_t(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
    EXPECT_EQ(ticks, 125911584000000000ull);
    EXPECT_EQ(CTime(ft), t);

    FILETIME zero = {0, 0};  // 1601: outside the framework's range
    EXPECT_FALSE(CTime::IsValidFILETIME(zero));
    try {
        CTime bad(zero);
        ADD_FAILURE();
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    try {
        CTime bad(1899, 12, 31, 0, 0, 0);
        ADD_FAILURE();
    } catch (CInvalidArgException* e) {
        e->Delete();
    }

    SYSTEMTIME st;
    ASSERT_TRUE(t.GetAsSystemTime(st));
    EXPECT_EQ(st.wYear, 2000);
    EXPECT_EQ(st.wDayOfWeek, 6);  // Saturday
    EXPECT_EQ(CTime(st), t);
}

TEST(CTime, CurrentTimeComesFromTheConfiguredClock)
{
    PlatformConfig& config = PlatformConfig::Instance();
    config.SetClock([] { return 125911584000000000ull + 10000000ull * 61; });
    EXPECT_EQ(CTime::GetCurrentTime(), CTime(2000, 1, 1, 0, 1, 1));
    config.SetClock(nullptr);
    EXPECT_GT(CTime::GetCurrentTime().GetYear(), 2020);
}

TEST(COleDateTime, DaysSince1899)
{
    const struct {
        int y, mo, d, h, mi, s;
        double dt;
    } cases[] = {
        {1899, 12, 30, 0, 0, 0, 0.0},
        {1900, 1, 1, 0, 0, 0, 2.0},
        {1899, 12, 29, 6, 0, 0, -1.25},
        {2000, 1, 1, 12, 0, 0, 36526.5},
        {9999, 12, 31, 0, 0, 0, 2958465.0},
    };
    for (const auto& c : cases) {
        COleDateTime d(c.y, c.mo, c.d, c.h, c.mi, c.s);
        EXPECT_EQ(d.GetStatus(), COleDateTime::valid);
        EXPECT_DOUBLE_EQ(d.m_dt, c.dt) << c.y;
        COleDateTime back(c.dt);
        EXPECT_EQ(back.GetYear(), c.y);
        EXPECT_EQ(back.GetMonth(), c.mo);
        EXPECT_EQ(back.GetDay(), c.d);
        EXPECT_EQ(back.GetHour(), c.h);
    }
    COleDateTime bad(2001, 2, 29, 0, 0, 0);
    EXPECT_EQ(bad.GetStatus(), COleDateTime::invalid);
    EXPECT_EQ(COleDateTime(36526.5).Format(u"%Y-%m-%d %H:%M"), u"2000-01-01 12:00");
    EXPECT_EQ(COleDateTime(36526.5).GetDayOfWeek(), 7);
    EXPECT_EQ(COleDateTime(36526.5).GetDayOfYear(), 1);
    EXPECT_EQ(COleDateTime(CTime(2000, 1, 1, 12, 0, 0)).m_dt, 36526.5);
}
