#include "Fundament/AspectRatio.h"
#include "Fundament/LibraryStartup.h"
#include "Fundament/TimeStamp.h"

#include <gtest/gtest.h>

#include <ctime>

using VX::AspectRatio;
using VX::TimeStamp;

TEST(TimeStamp, FromCalendarFields)
{
    struct Case {
        int32_t y, mo, d, h, mi, s;
        uint32_t fraction;
        int64_t count;
    };
    const int64_t day = 864000000000LL;
    const int64_t epoch = 116444736000000000LL;
    const Case cases[] = {
        {1970, 1, 1, 0, 0, 0, 0, epoch},
        {1601, 1, 1, 0, 0, 0, 0, 0},
        {1601, 1, 2, 0, 0, 0, 0, day},
        {1970, 1, 1, 0, 0, 0, 5, epoch + 5000000},
        {1970, 1, 1, 0, 0, 0, 50, epoch + 5000000},
        {1970, 1, 1, 0, 0, 0, 25, epoch + 2500000},
        {1970, 1, 1, 0, 0, 0, 12345678, epoch + 1234568},
        {1970, 1, 1, 0, 0, 0, 99999999, epoch + 10000000},
        {1969, 13, 1, 0, 0, 0, 0, epoch},   // carried over
        {1970, 1, 1, 1, 2, 3, 0, epoch + 3723LL * 10000000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.y << "-" << c.mo << "-" << c.d << " ." << c.fraction);
        EXPECT_EQ(TimeStamp(c.y, c.mo, c.d, c.h, c.mi, c.s, c.fraction).ToInt64(), c.count);
    }
}

TEST(TimeStamp, CalendarRoundTrips)
{
    const int32_t dates[][6] = {
        {2000, 2, 29, 23, 59, 59}, {1601, 1, 1, 0, 0, 0}, {1900, 3, 1, 12, 0, 0},
        {2038, 1, 19, 3, 14, 8}, {9999, 12, 31, 23, 59, 59}, {2024, 12, 31, 0, 0, 1},
    };
    for (const auto& d : dates) {
        SCOPED_TRACE(testing::Message() << d[0] << "-" << d[1] << "-" << d[2]);
        TimeStamp ts(d[0], d[1], d[2], d[3], d[4], d[5], 123);
        int32_t y, mo, day, h, mi, s;
        uint32_t f;
        EXPECT_TRUE(ts.ToYMDHMSF(y, mo, day, h, mi, s, f));
        EXPECT_EQ(y, d[0]);
        EXPECT_EQ(mo, d[1]);
        EXPECT_EQ(day, d[2]);
        EXPECT_EQ(h, d[3]);
        EXPECT_EQ(mi, d[4]);
        EXPECT_EQ(s, d[5]);
        EXPECT_EQ(f, 1230000u);
    }
    // Every day of four centuries survives the round trip.
    for (int64_t days = 0; days < 146097 * 4; days += 1) {
        TimeStamp ts(days * 864000000000LL);
        int32_t y, mo, day, h, mi, s;
        uint32_t f;
        ts.ToYMDHMSF(y, mo, day, h, mi, s, f);
        ASSERT_EQ(TimeStamp(y, mo, day, 0, 0, 0, 0).ToInt64(), ts.ToInt64()) << days;
    }
}

TEST(TimeStamp, CTimesAndText)
{
    EXPECT_EQ(TimeStamp::FromTime_t(0).ToW3DTF(), "1970-01-01T00:00:00Z");
    EXPECT_EQ(TimeStamp::FromTime64_t(951868799).ToW3DTF(), "2000-02-29T23:59:59Z");
    EXPECT_EQ(TimeStamp(1601, 1, 1, 0, 0, 0, 0).ToW3DTF(), "1601-01-01T00:00:00Z");
    EXPECT_EQ(TimeStamp(1970, 1, 1, 0, 0, 0, 5).ToTime_t(), 1);
    EXPECT_EQ(TimeStamp(1970, 1, 1, 0, 0, 0, 49).ToTime_t(), 0);
    EXPECT_EQ(TimeStamp(1969, 12, 31, 23, 59, 59, 0).ToTime_t(), 0);
    EXPECT_EQ(TimeStamp(1970, 1, 1, 0, 0, 0, 0).ToTime_t(), 0);
    EXPECT_EQ(TimeStamp::FromTime_t(1700000000).ToTime_t(), 1700000000);

    FILETIME ft{0x12345678u, 0x01D00000u};
    TimeStamp fromFileTime(ft);
    EXPECT_EQ(fromFileTime.ToInt64(), int64_t(0x01D0000012345678LL));
    TimeStamp assigned;
    assigned = ft;
    EXPECT_EQ(static_cast<uint64_t>(assigned), 0x01D0000012345678ull);

    TimeStamp now;
    const time_t before = std::time(nullptr);
    now.SetToCurrentTime();
    EXPECT_GE(now.ToTime_t(), before);
    EXPECT_LE(now.ToTime_t(), std::time(nullptr));
}

TEST(AspectRatio, ConstructionAndComparison)
{
    EXPECT_EQ(AspectRatio().GetNumerator(), 0);
    EXPECT_EQ(AspectRatio().GetDenominator(), 1);
    EXPECT_EQ(AspectRatio(4, 0).GetDenominator(), 1);
    EXPECT_EQ(AspectRatio(4, 65536).GetDenominator(), 1);
    EXPECT_EQ(AspectRatio(65536, 3).GetNumerator(), 0);
    AspectRatio r(1, 1);
    r.SetDenominator(0);
    EXPECT_EQ(r.GetDenominator(), 1);

    EXPECT_TRUE(AspectRatio(2, 4) == AspectRatio(1, 2));
    EXPECT_FALSE(AspectRatio(2, 4) != AspectRatio(1, 2));
    EXPECT_TRUE(AspectRatio(16, 9) > AspectRatio(4, 3));
    EXPECT_TRUE(AspectRatio(4, 3) < AspectRatio(16, 9));
    EXPECT_TRUE(AspectRatio(4, 3) <= AspectRatio(8, 6));
    EXPECT_TRUE(AspectRatio(4, 3) >= AspectRatio(8, 6));
    EXPECT_TRUE(AspectRatio(65535, 1) > AspectRatio(65534, 1));
}

TEST(AspectRatio, ReduceRemovesOnlyTwoThreeAndFive)
{
    struct Case {
        uint32_t n, d, rn, rd;
    };
    const Case cases[] = {
        {1920, 1080, 16, 9}, {14, 21, 14, 21}, {0, 4, 0, 1}, {0, 7, 0, 7}, {30, 60, 1, 2}, {49, 98, 49, 98},
    };
    for (const Case& c : cases) {
        AspectRatio r(c.n, c.d);
        r.Reduce();
        EXPECT_EQ(r.GetNumerator(), c.rn) << c.n << ":" << c.d;
        EXPECT_EQ(r.GetDenominator(), c.rd) << c.n << ":" << c.d;
    }
}

TEST(LibraryStartup, DebugHooksAreInert)
{
    EXPECT_FALSE(VX::IsInAfxAssert());
    VX::MemoryLeakChecking::Enable();
    VX::MemoryLeakChecking::Disable();
    VX::SecureSearchPaths();
    EXPECT_FALSE(VX::IsInAfxAssert());
}
