// The framework's time values: CTime (seconds since 1970-01-01 UTC, shown in local time),
// CTimeSpan (signed seconds) and a small COleDateTime (days since 1899-12-30 as a double).
//
// Local time is the host's (localtime_r/mktime, so TZ applies). Format takes the C runtime's
// strftime codes in the "C" locale, including '#' to drop leading zeros ("%#d").
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <cstdint>
#include <ctime>

class CTimeSpan {
public:
    constexpr CTimeSpan() = default;
    constexpr CTimeSpan(int64_t seconds) : m_span(seconds) {}
    constexpr CTimeSpan(LONG days, int hours, int minutes, int seconds)
        : m_span(((static_cast<int64_t>(days) * 24 + hours) * 60 + minutes) * 60 + seconds) {}

    constexpr int64_t GetDays() const { return m_span / (24 * 3600); }
    constexpr int64_t GetTotalHours() const { return m_span / 3600; }
    constexpr LONG GetHours() const { return static_cast<LONG>(GetTotalHours() - GetDays() * 24); }
    constexpr int64_t GetTotalMinutes() const { return m_span / 60; }
    constexpr LONG GetMinutes() const { return static_cast<LONG>(GetTotalMinutes() - GetTotalHours() * 60); }
    constexpr int64_t GetTotalSeconds() const { return m_span; }
    constexpr LONG GetSeconds() const { return static_cast<LONG>(GetTotalSeconds() - GetTotalMinutes() * 60); }
    constexpr int64_t GetTimeSpan() const { return m_span; }

    // %D days, %H hours (00-23), %M minutes, %S seconds, %% a percent sign.
    CString Format(const char16_t* format) const;

    constexpr CTimeSpan operator+(CTimeSpan s) const { return CTimeSpan(m_span + s.m_span); }
    constexpr CTimeSpan operator-(CTimeSpan s) const { return CTimeSpan(m_span - s.m_span); }
    CTimeSpan& operator+=(CTimeSpan s) { m_span += s.m_span; return *this; }
    CTimeSpan& operator-=(CTimeSpan s) { m_span -= s.m_span; return *this; }
    constexpr auto operator<=>(const CTimeSpan&) const = default;

private:
    int64_t m_span = 0;
};

class CTime {
public:
    constexpr CTime() = default;
    constexpr CTime(int64_t time) : m_time(time) {}
    // Local date and time; dst -1 lets the C runtime decide. Values outside the C runtime's
    // ranges (year 1900-3000, month 1-12, day 1-31, hour 0-23, minute and second 0-59)
    // throw CInvalidArgException.
    CTime(int year, int month, int day, int hour, int minute, int second, int dst = -1);
    CTime(WORD dosDate, WORD dosTime, int dst = -1);
    CTime(const SYSTEMTIME& localTime, int dst = -1);
    // A FILETIME is UTC (100-ns units since 1601); outside 1900-3000 local time it throws
    // CInvalidArgException (IsValidFILETIME tells beforehand).
    CTime(const FILETIME& fileTime, int dst = -1);

    // The clock of PlatformConfig (so tests can fix it).
    static CTime GetCurrentTime();
    static bool IsValidFILETIME(const FILETIME& fileTime);

    constexpr int64_t GetTime() const { return m_time; }
    struct tm* GetLocalTm(struct tm* out) const;
    struct tm* GetGmtTm(struct tm* out) const;
    bool GetAsSystemTime(SYSTEMTIME& localTime) const;
    // UTC file time; false for times before 1601.
    bool GetAsFileTime(FILETIME& fileTime) const;

    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 = Sunday

    CString Format(const char16_t* format) const;
    CString FormatGmt(const char16_t* format) const;

    constexpr CTimeSpan operator-(CTime t) const { return CTimeSpan(m_time - t.m_time); }
    constexpr CTime operator-(CTimeSpan s) const { return CTime(m_time - s.GetTimeSpan()); }
    constexpr CTime operator+(CTimeSpan s) const { return CTime(m_time + s.GetTimeSpan()); }
    CTime& operator+=(CTimeSpan s) { m_time += s.GetTimeSpan(); return *this; }
    CTime& operator-=(CTimeSpan s) { m_time -= s.GetTimeSpan(); return *this; }
    constexpr auto operator<=>(const CTime&) const = default;

private:
    int64_t m_time = 0;
};

// The automation date: whole days since 1899-12-30, the fraction is the time of day (for
// negative values the fraction still counts forward from midnight).
class COleDateTime {
public:
    enum DateTimeStatus { error = -1, valid = 0, invalid = 1, null = 2 };

    COleDateTime() = default;
    COleDateTime(double date) : m_dt(date) {}
    COleDateTime(int year, int month, int day, int hour, int minute, int second);
    COleDateTime(const CTime& time);
    COleDateTime(const SYSTEMTIME& time);

    static COleDateTime GetCurrentTime();

    int SetDateTime(int year, int month, int day, int hour, int minute, int second);
    int SetDate(int year, int month, int day) { return SetDateTime(year, month, day, 0, 0, 0); }
    DateTimeStatus GetStatus() const { return m_status; }
    void SetStatus(DateTimeStatus status) { m_status = status; }
    double m_dt = 0;
    DateTimeStatus m_status = valid;

    bool GetAsSystemTime(SYSTEMTIME& time) const;
    int GetYear() const;
    int GetMonth() const;
    int GetDay() const;
    int GetHour() const;
    int GetMinute() const;
    int GetSecond() const;
    int GetDayOfWeek() const;   // 1 = Sunday
    int GetDayOfYear() const;   // 1 = January 1st
    CString Format(const char16_t* format) const;

    operator double() const { return m_dt; }
};
