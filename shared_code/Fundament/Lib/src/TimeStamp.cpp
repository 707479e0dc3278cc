#include "Fundament/TimeStamp.h"

#include <cstdio>
#include <ctime>

namespace VX {
namespace {

constexpr int64_t kTicksPerSecond = 10000000LL;
constexpr int64_t kTicksPerMinute = 60 * kTicksPerSecond;
constexpr int64_t kTicksPerHour = 60 * kTicksPerMinute;
constexpr int64_t kTicksPerDay = 24 * kTicksPerHour;
// Julian day number of 1601-01-01, the first day of the count.
constexpr int64_t kJulianDay1601 = 2305814;

// Day number since 1601-01-01 by the Fliegel and Van Flandern formula; fields out of range
// carry over.
int64_t DayNumber(int64_t year, int64_t month, int64_t day)
{
    const int64_t m = month - 14;
    const int64_t y = year + m / 12;
    return (y + 4800) * 1461 / 4 + day + ((m % 12) * 367 + 4404) / 12 - (y + 4900) / 100 * 3 / 4 - 2337889;
}

// The fraction's digits are the digits after the decimal point of the second.
int64_t FractionTicks(uint32_t fraction)
{
    if (fraction == 0)
        return 0;
    int digits = 0;
    for (uint32_t f = fraction; f != 0; f /= 10)
        ++digits;
    int64_t ticks = fraction;
    for (; digits > 7; --digits)
        ticks = digits == 8 ? (ticks + 5) / 10 : ticks / 10;
    for (; digits < 7; ++digits)
        ticks *= 10;
    return ticks;
}

} // namespace

TimeStamp::TimeStamp(const FILETIME& ft)
{
    *this = ft;
}

TimeStamp& TimeStamp::operator=(const FILETIME& ft)
{
    m_count = static_cast<int64_t>((static_cast<uint64_t>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime);
    return *this;
}

TimeStamp::TimeStamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute, int32_t second,
                     uint32_t fraction)
{
    m_count = DayNumber(year, month, day) * kTicksPerDay + int64_t(hour) * kTicksPerHour +
              int64_t(minute) * kTicksPerMinute + int64_t(second) * kTicksPerSecond + FractionTicks(fraction);
}

TimeStamp TimeStamp::FromTime_t(int64_t seconds)
{
    return TimeStamp(seconds * kTicksPerSecond + kUnixEpoch);
}

TimeStamp TimeStamp::FromTime64_t(int64_t seconds)
{
    return FromTime_t(seconds);
}

void TimeStamp::SetToCurrentTime()
{
    *this = FromTime_t(static_cast<int64_t>(std::time(nullptr)));
}

int64_t TimeStamp::ToTime_t() const
{
    if (m_count <= kUnixEpoch)
        return 0;
    return ((m_count - kUnixEpoch) / 1000000 + 5) / 10;
}

bool TimeStamp::ToYMDHMSF(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                          int32_t& second, uint32_t& fraction) const
{
    year = month = day = hour = minute = second = 0;
    fraction = 0;
    if (m_count < 0)
        return true;

    // Inverse Fliegel and Van Flandern.
    const int64_t days = m_count / kTicksPerDay;
    int64_t l = days + kJulianDay1601 + 68569;
    const int64_t n = 4 * l / 146097;
    l = l - (146097 * n + 3) / 4;
    const int64_t i = 4000 * (l + 1) / 1461001;
    l = l - 1461 * i / 4 + 31;
    const int64_t j = 80 * l / 2447;
    const int64_t d = l - 2447 * j / 80;
    l = j / 11;
    const int64_t mo = j + 2 - 12 * l;
    const int64_t y = 100 * (n - 49) + i + l;

    int64_t rest = m_count - DayNumber(y, mo, d) * kTicksPerDay;
    year = static_cast<int32_t>(y);
    month = static_cast<int32_t>(mo);
    day = static_cast<int32_t>(d);
    hour = static_cast<int32_t>(rest / kTicksPerHour);
    rest %= kTicksPerHour;
    minute = static_cast<int32_t>(rest / kTicksPerMinute);
    rest %= kTicksPerMinute;
    second = static_cast<int32_t>(rest / kTicksPerSecond);
    fraction = static_cast<uint32_t>(rest % kTicksPerSecond);
    return true;
}

std::string TimeStamp::ToW3DTF() const
{
    int32_t year, month, day, hour, minute, second;
    uint32_t fraction;
    ToYMDHMSF(year, month, day, hour, minute, second, fraction);
    char text[64];
    std::snprintf(text, sizeof text, "%d-%02d-%02dT%02d:%02d:%02dZ", year, month, day, hour, minute, second);
    return text;
}

} // namespace VX
