#include "framework/CTime.h"

#include "base/PlatformConfig.h"
#include "base/Time.h"
#include "base/WideCrt.h"
#include "framework/Exceptions.h"

#include <clocale>
#include <cmath>
#include <locale.h>
#include <string>
#include <vector>

namespace {

constexpr int64_t kSecondsFrom1601To1970 = int64_t(wintime::kUnixEpochTicks / wintime::kTicksPerSecond);

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// The program's format codes are the Windows C runtime's; translate the few that glibc
// spells differently or renders differently in the "C" locale.
std::string TranslateFormat(const std::string& in)
{
    std::string out;
    for (size_t i = 0; i < in.size(); ++i) {
        char c = in[i];
        if (c != '%' || i + 1 >= in.size()) {
            out += c;
            continue;
        }
        char code = in[++i];
        bool noZeros = false;
        if (code == '#' && i + 1 < in.size()) {
            noZeros = true;
            code = in[++i];
        }
        switch (code) {
        case 'c': out += noZeros ? "%A, %B %-d, %Y, %-H:%M:%S" : "%m/%d/%y %H:%M:%S"; break;
        case 'x': out += noZeros ? "%A, %B %-d, %Y" : "%m/%d/%y"; break;
        case 'X': out += "%H:%M:%S"; break;
        case 'z':
        case 'Z': out += "%Z"; break;
        case 'd': case 'H': case 'I': case 'j': case 'm': case 'M':
        case 'S': case 'U': case 'w': case 'W': case 'y': case 'Y':
            out += noZeros ? "%-" : "%";
            out += code;
            break;
        default:
            out += '%';
            out += code;
            break;
        }
    }
    return out;
}

CString FormatTm(const struct tm& t, const char16_t* format)
{
    if (!format || !*format) return CString();
    const std::string fmt = TranslateFormat(wcrt::Utf16ToUtf8(format));
    std::vector<char> buffer(256);
    for (int attempt = 0; attempt < 8; ++attempt) {
        size_t n = strftime_l(buffer.data(), buffer.size(), fmt.c_str(), &t, CLocale());
        // 0 is either an empty result or a full buffer; a larger buffer settles which.
        if (n > 0 || buffer.size() > fmt.size() * 64 + 256) {
            return CString(wcrt::Utf8ToUtf16(std::string_view(buffer.data(), n)));
        }
        buffer.resize(buffer.size() * 4);
    }
    return CString();
}

bool InRange(int v, int lo, int hi) { return v >= lo && v <= hi; }

constexpr int64_t kOleEpochDays = -25569;  // 1899-12-30 relative to 1970-01-01

} // namespace

// CTimeSpan -------------------------------------------------------------------------------------

CString CTimeSpan::Format(const char16_t* format) const
{
    CString out;
    if (!format) return out;
    for (const char16_t* p = format; *p; ++p) {
        if (*p != u'%' || !p[1]) {
            out += *p;
            continue;
        }
        switch (*++p) {
        case u'D': out.AppendFormat(u"%lld", static_cast<long long>(GetDays())); break;
        case u'H': out.AppendFormat(u"%02d", static_cast<int>(GetHours())); break;
        case u'M': out.AppendFormat(u"%02d", static_cast<int>(GetMinutes())); break;
        case u'S': out.AppendFormat(u"%02d", static_cast<int>(GetSeconds())); break;
        case u'%': out += u'%'; break;
        default:
            out += u'%';
            out += *p;
            break;
        }
    }
    return out;
}

// CTime -------------------------------------------------------------------------------------------

CTime::CTime(int year, int month, int day, int hour, int minute, int second, int dst)
{
    if (!InRange(year, 1900, 3000) || !InRange(month, 1, 12) || !InRange(day, 1, 31) ||
        !InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59))
        AfxThrowInvalidArgException();
    struct tm t = {};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = dst;
    const time_t value = mktime(&t);
    if (value == static_cast<time_t>(-1) && !(year == 1969 || year == 1970))
        AfxThrowInvalidArgException();
    m_time = static_cast<int64_t>(value);
}

CTime::CTime(WORD dosDate, WORD dosTime, int dst)
    : CTime(((dosDate >> 9) & 0x7F) + 1980, (dosDate >> 5) & 0x0F, dosDate & 0x1F,
            (dosTime >> 11) & 0x1F, (dosTime >> 5) & 0x3F, (dosTime & 0x1F) * 2, dst)
{
}

CTime::CTime(const SYSTEMTIME& t, int dst)
    : CTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond, dst)
{
}

CTime::CTime(const FILETIME& fileTime, int)
{
    if (!IsValidFILETIME(fileTime)) AfxThrowInvalidArgException();
    m_time = wintime::FileTimeToTimeT(fileTime);
}

bool CTime::IsValidFILETIME(const FILETIME& fileTime)
{
    if (wintime::ToTicks(fileTime) >= 0x8000000000000000ULL) return false;
    // The framework's times run from 1900 to 3000 in local time.
    const time_t t = wintime::FileTimeToTimeT(fileTime);
    struct tm local;
    if (!localtime_r(&t, &local)) return false;
    return local.tm_year >= 0 && local.tm_year <= 1100;
}

CTime CTime::GetCurrentTime()
{
    return CTime(wintime::FileTimeToTimeT(wintime::FromTicks(PlatformConfig::Instance().Now())));
}

struct tm* CTime::GetLocalTm(struct tm* out) const
{
    if (!out) return nullptr;
    const time_t t = static_cast<time_t>(m_time);
    return localtime_r(&t, out);
}

struct tm* CTime::GetGmtTm(struct tm* out) const
{
    if (!out) return nullptr;
    const time_t t = static_cast<time_t>(m_time);
    return gmtime_r(&t, out);
}

bool CTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    struct tm t;
    if (!GetLocalTm(&t)) return false;
    st.wYear = static_cast<WORD>(t.tm_year + 1900);
    st.wMonth = static_cast<WORD>(t.tm_mon + 1);
    st.wDayOfWeek = static_cast<WORD>(t.tm_wday);
    st.wDay = static_cast<WORD>(t.tm_mday);
    st.wHour = static_cast<WORD>(t.tm_hour);
    st.wMinute = static_cast<WORD>(t.tm_min);
    st.wSecond = static_cast<WORD>(t.tm_sec);
    st.wMilliseconds = 0;
    return true;
}

bool CTime::GetAsFileTime(FILETIME& ft) const
{
    if (m_time + kSecondsFrom1601To1970 < 0) return false;
    ft = wintime::TimeTToFileTime(static_cast<time_t>(m_time));
    return true;
}

namespace {
struct tm Local(int64_t value)
{
    struct tm t = {};
    const time_t v = static_cast<time_t>(value);
    localtime_r(&v, &t);
    return t;
}
} // namespace

int CTime::GetYear() const { return Local(m_time).tm_year + 1900; }
int CTime::GetMonth() const { return Local(m_time).tm_mon + 1; }
int CTime::GetDay() const { return Local(m_time).tm_mday; }
int CTime::GetHour() const { return Local(m_time).tm_hour; }
int CTime::GetMinute() const { return Local(m_time).tm_min; }
int CTime::GetSecond() const { return Local(m_time).tm_sec; }
int CTime::GetDayOfWeek() const { return Local(m_time).tm_wday + 1; }

CString CTime::Format(const char16_t* format) const
{
    return FormatTm(Local(m_time), format);
}

CString CTime::FormatGmt(const char16_t* format) const
{
    struct tm t = {};
    GetGmtTm(&t);
    return FormatTm(t, format);
}

// COleDateTime ----------------------------------------------------------------------------------

COleDateTime::COleDateTime(int year, int month, int day, int hour, int minute, int second)
{
    SetDateTime(year, month, day, hour, minute, second);
}

COleDateTime::COleDateTime(const CTime& time)
{
    struct tm t = Local(time.GetTime());
    SetDateTime(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_hour, t.tm_min, t.tm_sec);
}

COleDateTime::COleDateTime(const SYSTEMTIME& t)
{
    SetDateTime(t.wYear, t.wMonth, t.wDay, t.wHour, t.wMinute, t.wSecond);
}

COleDateTime COleDateTime::GetCurrentTime() { return COleDateTime(CTime::GetCurrentTime()); }

int COleDateTime::SetDateTime(int year, int month, int day, int hour, int minute, int second)
{
    if (!InRange(year, 100, 9999) || !InRange(month, 1, 12) || day < 1 ||
        day > static_cast<int>(wintime::DaysInMonth(year, static_cast<unsigned>(month))) ||
        !InRange(hour, 0, 23) || !InRange(minute, 0, 59) || !InRange(second, 0, 59)) {
        m_dt = 0;
        m_status = invalid;
        return 1;
    }
    const double days = static_cast<double>(wintime::DaysFromCivil(year, static_cast<unsigned>(month),
                                                          static_cast<unsigned>(day)) - kOleEpochDays);
    const double fraction = (hour * 3600 + minute * 60 + second) / 86400.0;
    m_dt = days >= 0 ? days + fraction : days - fraction;
    m_status = valid;
    return 0;
}

bool COleDateTime::GetAsSystemTime(SYSTEMTIME& st) const
{
    if (m_status != valid) return false;
    double whole = std::trunc(m_dt);
    long long seconds = std::llround(std::fabs(m_dt - whole) * 86400.0);
    long long days = static_cast<long long>(whole);
    if (seconds >= 86400) {
        seconds -= 86400;
        days += m_dt >= 0 ? 1 : -1;
    }
    int64_t y;
    unsigned m, d;
    const int64_t unixDays = days + kOleEpochDays;
    wintime::CivilFromDays(unixDays, y, m, d);
    if (y < 100 || y > 9999) return false;
    st.wYear = static_cast<WORD>(y);
    st.wMonth = static_cast<WORD>(m);
    st.wDay = static_cast<WORD>(d);
    st.wDayOfWeek = static_cast<WORD>(((unixDays % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    st.wHour = static_cast<WORD>(seconds / 3600);
    st.wMinute = static_cast<WORD>(seconds / 60 % 60);
    st.wSecond = static_cast<WORD>(seconds % 60);
    st.wMilliseconds = 0;
    return true;
}

namespace {
SYSTEMTIME Parts(const COleDateTime& d)
{
    SYSTEMTIME st = {};
    d.GetAsSystemTime(st);
    return st;
}
} // namespace

int COleDateTime::GetYear() const { return Parts(*this).wYear; }
int COleDateTime::GetMonth() const { return Parts(*this).wMonth; }
int COleDateTime::GetDay() const { return Parts(*this).wDay; }
int COleDateTime::GetHour() const { return Parts(*this).wHour; }
int COleDateTime::GetMinute() const { return Parts(*this).wMinute; }
int COleDateTime::GetSecond() const { return Parts(*this).wSecond; }
int COleDateTime::GetDayOfWeek() const { return Parts(*this).wDayOfWeek + 1; }
int COleDateTime::GetDayOfYear() const
{
    SYSTEMTIME st = Parts(*this);
    if (!st.wYear) return 0;
    return static_cast<int>(wintime::DaysFromCivil(st.wYear, st.wMonth, st.wDay) -
                            wintime::DaysFromCivil(st.wYear, 1, 1)) + 1;
}

CString COleDateTime::Format(const char16_t* format) const
{
    SYSTEMTIME st;
    if (!GetAsSystemTime(st)) return CString(u"Invalid DateTime");
    struct tm t = {};
    t.tm_year = st.wYear - 1900;
    t.tm_mon = st.wMonth - 1;
    t.tm_mday = st.wDay;
    t.tm_hour = st.wHour;
    t.tm_min = st.wMinute;
    t.tm_sec = st.wSecond;
    t.tm_wday = st.wDayOfWeek;
    t.tm_yday = GetDayOfYear() - 1;
    return FormatTm(t, format ? format : u"%c");
}
