// VX::TimeStamp: a point in time as 100-nanosecond intervals since 1601-01-01 00:00 UTC
// (the file-time scale), convertible to C times, calendar fields and W3C date-time text.
#pragma once

#include "Fundament/FundamentExport.h"
#include "base/WinTypes.h"

#include <cstdint>
#include <string>

namespace VX {

class FUNDAMENT_API TimeStamp {
public:
    // The count at 1970-01-01 00:00:00 UTC.
    static constexpr int64_t kUnixEpoch = 116444736000000000LL;

    TimeStamp() : m_count(0) {}
    TimeStamp(int64_t count) : m_count(count) {}
    TimeStamp(const FILETIME& ft);
    // Fields out of range are carried over, not checked. The fraction's decimal digits are
    // the digits after the second's decimal point (5 and 50 both mean half a second).
    TimeStamp(int32_t year, int32_t month, int32_t day, int32_t hour, int32_t minute,
              int32_t second, uint32_t fraction);

    TimeStamp& operator=(const TimeStamp& other) = default;
    TimeStamp& operator=(const FILETIME& ft);

    int64_t ToInt64() const { return m_count; }
    operator int64_t() const { return m_count; }
    operator uint64_t() const { return static_cast<uint64_t>(m_count); }

    static TimeStamp FromTime_t(int64_t seconds);
    static TimeStamp FromTime64_t(int64_t seconds);
    void SetToCurrentTime();
    // Seconds since 1970, rounded to the nearest (halves up); 0 at or before 1970.
    int64_t ToTime_t() const;
    bool ToYMDHMSF(int32_t& year, int32_t& month, int32_t& day, int32_t& hour, int32_t& minute,
                   int32_t& second, uint32_t& fraction) const;
    // "YYYY-MM-DDThh:mm:ssZ", no fraction.
    std::string ToW3DTF() const;

private:
    int64_t m_count;
};

} // namespace VX
