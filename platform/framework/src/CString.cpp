#include "framework/CString.h"

#include "base/CodePage.h"
#include "base/WideCrt.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <locale.h>
#include <vector>

namespace {

std::atomic<StringResourceLoader> g_loader{nullptr};

// Per-width primitives: everything else is written once over these.
template <typename Ch>
struct Ops;

template <>
struct Ops<char16_t> {
    static char16_t Lower(char16_t c) { return wcrt::towlower16(c); }
    static char16_t Upper(char16_t c) { return wcrt::towupper16(c); }
    static bool IsSpace(char16_t c) { return wcrt::iswspace16(c); }
    static std::u16string FormatV(const char16_t* format, va_list args)
    {
        return wcrt::FormatV(format, args);
    }
    static std::u16string FromOther(const char* s, size_t n)
    {
        return codepage::ToWide(GetACP(), std::string_view(s, n));
    }
    static std::u16string FromResource(const std::u16string& text) { return text; }
};

locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

template <>
struct Ops<char> {
    // Narrow text is treated byte-wise with ASCII rules, as in the "C" locale.
    static char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c + 32) : c; }
    static char Upper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }
    static bool IsSpace(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
    static std::string FormatV(const char* format, va_list args);
    static std::string FromOther(const char16_t* s, size_t n)
    {
        return codepage::FromWide(GetACP(), std::u16string_view(s, n));
    }
    static std::string FromResource(const std::u16string& text)
    {
        return codepage::FromWide(GetACP(), text);
    }
};

// The narrow formatter follows the wide one's rules with the widths swapped: %s and %c take
// narrow text, %S/%ls/%ws and %C/%lc/%wc wide text (converted through the ANSI code page);
// 'l' on integers is 32-bit; %p gives 16 upper-case hex digits; %n stores nothing.
std::string NarrowFormatV(const char* fmt, va_list args)
{
    std::string out;
    locale_t previous = uselocale(CLocale());
    va_list ap;
    va_copy(ap, args);
    auto appendf = [&out](const std::string& spec, auto value) {
        char small[128];
        int n = snprintf(small, sizeof small, spec.c_str(), value);
        if (n < 0) return;
        if (static_cast<size_t>(n) < sizeof small) {
            out.append(small, static_cast<size_t>(n));
            return;
        }
        std::vector<char> big(static_cast<size_t>(n) + 1);
        snprintf(big.data(), big.size(), spec.c_str(), value);
        out.append(big.data(), static_cast<size_t>(n));
    };
    const char* p = fmt;
    while (*p) {
        if (*p != '%') {
            out += *p++;
            continue;
        }
        const char* start = p++;
        if (*p == '%') {
            out += '%';
            ++p;
            continue;
        }
        std::string flags;
        while (*p == '-' || *p == '+' || *p == ' ' || *p == '#' || *p == '0') flags += *p++;
        int width = -1, precision = -1;
        if (*p == '*') {
            width = va_arg(ap, int);
            if (width < 0) {
                flags += '-';
                width = width == INT_MIN ? INT_MAX : -width;
            }
            ++p;
        } else if (*p >= '0' && *p <= '9') {
            width = 0;
            while (*p >= '0' && *p <= '9') width = width > 100000000 ? width : width * 10 + (*p++ - '0');
        }
        if (*p == '.') {
            ++p;
            precision = 0;
            if (*p == '*') {
                precision = va_arg(ap, int);
                if (precision < 0) precision = -1;
                ++p;
            } else {
                while (*p >= '0' && *p <= '9')
                    precision = precision > 100000000 ? precision : precision * 10 + (*p++ - '0');
            }
        }
        enum { None, Char, Short, Long, LongLong, LongDouble, Size, Wide } length = None;
        if (p[0] == 'h' && p[1] == 'h') { length = Char; p += 2; }
        else if (p[0] == 'h') { length = Short; ++p; }
        else if (p[0] == 'l' && p[1] == 'l') { length = LongLong; p += 2; }
        else if (p[0] == 'l') { length = Long; ++p; }
        else if (p[0] == 'w') { length = Wide; ++p; }
        else if (p[0] == 'L') { length = LongDouble; ++p; }
        else if (p[0] == 'q') { length = LongLong; ++p; }
        else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') { length = LongLong; p += 3; }
        else if (p[0] == 'I' && p[1] == '3' && p[2] == '2') { length = Long; p += 3; }
        else if (p[0] == 'I' || p[0] == 'z' || p[0] == 'j' || p[0] == 't') { length = Size; ++p; }
        const char conv = *p;
        if (!conv) {
            out.append(start, p);
            break;
        }
        ++p;
        auto spec = [&](const char* mod, char c, bool keepSign = true, bool keepZero = true) {
            std::string f = "%";
            for (char fl : flags) {
                if (!keepSign && (fl == '+' || fl == ' ')) continue;
                if (!keepZero && fl == '0') continue;
                f += fl;
            }
            if (width >= 0) f += std::to_string(width);
            if (precision >= 0) f += "." + std::to_string(precision);
            f += mod;
            f += c;
            return f;
        };
        switch (conv) {
        case 'd':
        case 'i': {
            long long v;
            switch (length) {
            case Char: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Short: v = static_cast<short>(va_arg(ap, int)); break;
            case LongLong: v = va_arg(ap, long long); break;
            case Size: v = static_cast<long long>(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, int); break;
            }
            appendf(spec("ll", 'd', true, precision < 0), v);
            break;
        }
        case 'u':
        case 'x':
        case 'X':
        case 'o': {
            unsigned long long v;
            switch (length) {
            case Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            case Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case LongLong: v = va_arg(ap, unsigned long long); break;
            case Size: v = va_arg(ap, size_t); break;
            default: v = va_arg(ap, unsigned); break;
            }
            appendf(spec("ll", conv, false, precision < 0), v);
            break;
        }
        case 'e': case 'E': case 'f': case 'F': case 'g': case 'G': case 'a': case 'A':
            if (length == LongDouble)
                appendf(spec("L", conv), va_arg(ap, long double));
            else
                appendf(spec("", conv), va_arg(ap, double));
            break;
        case 'p': {
            char buf[32];
            snprintf(buf, sizeof buf, "%016llX",
                     static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(va_arg(ap, void*))));
            precision = -1;
            appendf(spec("", 's', false, false), static_cast<const char*>(buf));
            break;
        }
        case 'c':
        case 'C': {
            const bool wide = (conv == 'C' && length != Short) || length == Long || length == Wide;
            const int v = va_arg(ap, int);
            std::string text;
            if (wide) {
                const char16_t u = static_cast<char16_t>(v);
                text = codepage::FromWide(GetACP(), std::u16string_view(&u, 1));
            } else {
                text.assign(1, static_cast<char>(v));
            }
            precision = -1;
            // %s would stop at a zero byte; pad by hand so "%c" of 0 still gives one byte.
            const int pad = width > static_cast<int>(text.size()) ? width - static_cast<int>(text.size()) : 0;
            const bool left = flags.find('-') != std::string::npos;
            if (!left) out.append(static_cast<size_t>(pad), ' ');
            out += text;
            if (left) out.append(static_cast<size_t>(pad), ' ');
            break;
        }
        case 's':
        case 'S': {
            const bool wide = (conv == 'S' && length != Short) || length == Long || length == Wide;
            std::string text;
            if (wide) {
                const char16_t* w = va_arg(ap, const char16_t*);
                text = w ? codepage::FromWide(GetACP(), std::u16string_view(w)) : std::string("(null)");
            } else {
                const char* n = va_arg(ap, const char*);
                text = n ? n : "(null)";
            }
            appendf(spec("", 's', false, false), text.c_str());
            break;
        }
        case 'n':
            // Storing through a pointer from the argument list is a classic attack: skip it.
            (void)va_arg(ap, void*);
            break;
        default:
            out.append(start, p);
            break;
        }
    }
    va_end(ap);
    uselocale(previous);
    return out;
}

std::string Ops<char>::FormatV(const char* format, va_list args)
{
    return NarrowFormatV(format, args);
}

template <typename Ch>
size_t Len(const Ch* s)
{
    if (!s) return 0;
    return std::char_traits<Ch>::length(s);
}

template <typename Ch>
bool InSet(const Ch* set, Ch c)
{
    for (; *set; ++set)
        if (*set == c) return true;
    return false;
}

bool IsResourceId(const void* p)
{
    auto v = reinterpret_cast<uintptr_t>(p);
    return v != 0 && v < 0x10000;
}

} // namespace

void SetStringResourceLoader(StringResourceLoader loader) { g_loader.store(loader); }
StringResourceLoader GetStringResourceLoader() { return g_loader.load(); }

template <typename Ch>
CStringT<Ch>::CStringT(PCXSTR s)
{
    if (IsResourceId(s))
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(s)));
    else if (s)
        m_s.assign(s);
}

template <typename Ch>
CStringT<Ch>::CStringT(PCXSTR s, int length)
{
    if (s && length > 0) m_s.assign(s, static_cast<size_t>(length));
}

template <typename Ch>
CStringT<Ch>::CStringT(Ch c, int repeat)
{
    if (repeat > 0) m_s.assign(static_cast<size_t>(repeat), c);
}

template <typename Ch>
CStringT<Ch>::CStringT(PCYSTR s)
{
    if (IsResourceId(s))
        LoadString(static_cast<UINT>(reinterpret_cast<uintptr_t>(s)));
    else if (s)
        m_s = Ops<Ch>::FromOther(s, Len(s));
}

template <typename Ch>
CStringT<Ch>::CStringT(PCYSTR s, int length)
{
    if (s && length > 0) m_s = Ops<Ch>::FromOther(s, static_cast<size_t>(length));
}

template <typename Ch>
CStringT<Ch>::CStringT(const CStringT<YCHAR>& s)
    : m_s(Ops<Ch>::FromOther(s.GetString(), static_cast<size_t>(s.GetLength())))
{
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::operator=(PCXSTR s)
{
    SetString(s);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::operator=(PCYSTR s)
{
    *this = CStringT(s);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::operator=(Ch c)
{
    m_s.assign(1, c);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::operator=(const CStringT<YCHAR>& s)
{
    *this = CStringT(s);
    return *this;
}

template <typename Ch>
Ch CStringT<Ch>::GetAt(int index) const
{
    // The terminator may be read; anything further is the framework's invalid argument.
    if (index < 0 || index > GetLength()) AfxThrowInvalidArgException();
    return m_s.c_str()[index];
}

template <typename Ch>
void CStringT<Ch>::SetAt(int index, Ch c)
{
    if (index < 0 || index >= GetLength()) AfxThrowInvalidArgException();
    m_s[static_cast<size_t>(index)] = c;
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::Left(int count) const
{
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    return CStringT(m_s.substr(0, static_cast<size_t>(count)));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::Right(int count) const
{
    if (count < 0) count = 0;
    if (count >= GetLength()) return *this;
    return CStringT(m_s.substr(m_s.size() - static_cast<size_t>(count)));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::Mid(int first) const
{
    return Mid(first, GetLength() - (first < 0 ? 0 : first));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::Mid(int first, int count) const
{
    if (first < 0) first = 0;
    if (count < 0) count = 0;
    const int len = GetLength();
    if (first > len) return CStringT();
    if (count > len - first) count = len - first;
    if (first == 0 && count == len) return *this;
    return CStringT(m_s.substr(static_cast<size_t>(first), static_cast<size_t>(count)));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::SpanIncluding(PCXSTR set) const
{
    if (!set) return CStringT();
    size_t n = 0;
    while (n < m_s.size() && m_s[n] && InSet(set, m_s[n])) ++n;
    return Left(static_cast<int>(n));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::SpanExcluding(PCXSTR set) const
{
    size_t n = 0;
    while (n < m_s.size() && m_s[n] && !(set && InSet(set, m_s[n]))) ++n;
    return Left(static_cast<int>(n));
}

template <typename Ch>
CStringT<Ch> CStringT<Ch>::Tokenize(PCXSTR set, int& start) const
{
    const int len = GetLength();
    if (start < 0 || start >= len) {
        start = -1;
        return CStringT();
    }
    if (!set || !*set) {
        // No delimiters: the rest is one token. Moving past it keeps "while (start != -1)"
        // loops finite.
        CStringT rest = Mid(start);
        start = len;
        return rest;
    }
    int from = start;
    while (from < len && InSet(set, m_s[static_cast<size_t>(from)])) ++from;
    if (from >= len) {
        start = -1;
        return CStringT();
    }
    int until = from;
    while (until < len && !InSet(set, m_s[static_cast<size_t>(until)])) ++until;
    start = until + 1;
    return Mid(from, until - from);
}

template <typename Ch>
int CStringT<Ch>::Find(Ch c, int start) const
{
    if (start < 0) start = 0;
    if (start >= GetLength()) return -1;
    size_t pos = m_s.find(c, static_cast<size_t>(start));
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename Ch>
int CStringT<Ch>::Find(PCXSTR sub, int start) const
{
    if (!sub) return -1;
    if (start < 0) start = 0;
    if (start > GetLength()) return -1;
    size_t pos = m_s.find(sub, static_cast<size_t>(start));
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename Ch>
int CStringT<Ch>::ReverseFind(Ch c) const
{
    size_t pos = m_s.rfind(c);
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename Ch>
int CStringT<Ch>::FindOneOf(PCXSTR set) const
{
    if (!set || !*set) return -1;
    size_t pos = m_s.find_first_of(set);
    return pos == StringType::npos ? -1 : static_cast<int>(pos);
}

template <typename Ch>
int CStringT<Ch>::Replace(Ch oldChar, Ch newChar)
{
    int count = 0;
    if (oldChar == newChar) return 0;
    for (auto& c : m_s) {
        if (c == oldChar) {
            c = newChar;
            ++count;
        }
    }
    return count;
}

template <typename Ch>
int CStringT<Ch>::Replace(PCXSTR oldText, PCXSTR newText)
{
    const size_t oldLen = Len(oldText);
    if (oldLen == 0) return 0;
    const StringType replacement = newText ? StringType(newText) : StringType();
    StringType out;
    int count = 0;
    size_t from = 0;
    for (;;) {
        size_t pos = m_s.find(oldText, from, oldLen);
        if (pos == StringType::npos) break;
        out.append(m_s, from, pos - from);
        out += replacement;
        from = pos + oldLen;
        ++count;
    }
    if (count) {
        out.append(m_s, from, StringType::npos);
        m_s.swap(out);
    }
    return count;
}

template <typename Ch>
int CStringT<Ch>::Remove(Ch c)
{
    const size_t before = m_s.size();
    m_s.erase(std::remove(m_s.begin(), m_s.end(), c), m_s.end());
    return static_cast<int>(before - m_s.size());
}

template <typename Ch>
int CStringT<Ch>::Insert(int index, Ch c)
{
    index = std::clamp(index, 0, GetLength());
    m_s.insert(static_cast<size_t>(index), 1, c);
    return GetLength();
}

template <typename Ch>
int CStringT<Ch>::Insert(int index, PCXSTR text)
{
    index = std::clamp(index, 0, GetLength());
    if (text) m_s.insert(static_cast<size_t>(index), text);
    return GetLength();
}

template <typename Ch>
int CStringT<Ch>::Delete(int index, int count)
{
    if (index < 0) index = 0;
    const int len = GetLength();
    if (count > 0 && index < len) {
        if (count > len - index) count = len - index;
        m_s.erase(static_cast<size_t>(index), static_cast<size_t>(count));
    }
    return GetLength();
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::MakeLower()
{
    for (auto& c : m_s) c = Ops<Ch>::Lower(c);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::MakeUpper()
{
    for (auto& c : m_s) c = Ops<Ch>::Upper(c);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::MakeReverse()
{
    std::reverse(m_s.begin(), m_s.end());
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft()
{
    size_t n = 0;
    while (n < m_s.size() && Ops<Ch>::IsSpace(m_s[n])) ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft(Ch c)
{
    size_t n = 0;
    while (n < m_s.size() && m_s[n] == c) ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimLeft(PCXSTR set)
{
    if (!set || !*set) return *this;
    size_t n = 0;
    while (n < m_s.size() && InSet(set, m_s[n])) ++n;
    m_s.erase(0, n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight()
{
    size_t n = m_s.size();
    while (n > 0 && Ops<Ch>::IsSpace(m_s[n - 1])) --n;
    m_s.resize(n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight(Ch c)
{
    size_t n = m_s.size();
    while (n > 0 && m_s[n - 1] == c) --n;
    m_s.resize(n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::TrimRight(PCXSTR set)
{
    if (!set || !*set) return *this;
    size_t n = m_s.size();
    while (n > 0 && InSet(set, m_s[n - 1])) --n;
    m_s.resize(n);
    return *this;
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::Trim() { return TrimRight().TrimLeft(); }
template <typename Ch>
CStringT<Ch>& CStringT<Ch>::Trim(Ch c) { return TrimRight(c).TrimLeft(c); }
template <typename Ch>
CStringT<Ch>& CStringT<Ch>::Trim(PCXSTR set) { return TrimRight(set).TrimLeft(set); }

template <typename Ch>
void CStringT<Ch>::Append(PCXSTR s)
{
    if (s) m_s.append(s);
}

template <typename Ch>
void CStringT<Ch>::Append(PCXSTR s, int length)
{
    if (s && length > 0) m_s.append(s, static_cast<size_t>(length));
}

template <typename Ch>
void CStringT<Ch>::SetString(PCXSTR s)
{
    if (s)
        m_s.assign(s);
    else
        m_s.clear();
}

template <typename Ch>
void CStringT<Ch>::SetString(PCXSTR s, int length)
{
    if (s && length > 0)
        m_s.assign(s, static_cast<size_t>(length));
    else
        m_s.clear();
}

template <typename Ch>
void CStringT<Ch>::Truncate(int length)
{
    if (length >= 0 && length < GetLength()) m_s.resize(static_cast<size_t>(length));
}

template <typename Ch>
void CStringT<Ch>::Preallocate(int length)
{
    if (length > 0) m_s.reserve(static_cast<size_t>(length));
}

template <typename Ch>
CStringT<Ch>& CStringT<Ch>::operator+=(PCXSTR s)
{
    if (IsResourceId(s))
        return *this += CStringT(s);
    if (s) m_s += s;
    return *this;
}

template <typename Ch>
int CStringT<Ch>::Compare(PCXSTR s) const
{
    // Like the C runtime's comparison: the text ends at the first zero unit.
    const Ch* a = m_s.c_str();
    const Ch* b = s ? s : m_s.c_str() + m_s.size();
    for (;; ++a, ++b) {
        using U = std::make_unsigned_t<Ch>;
        U ua = static_cast<U>(*a), ub = static_cast<U>(*b);
        if (ua != ub) return ua < ub ? -1 : 1;
        if (!ua) return 0;
    }
}

template <typename Ch>
int CStringT<Ch>::CompareNoCase(PCXSTR s) const
{
    const Ch* a = m_s.c_str();
    const Ch* b = s ? s : m_s.c_str() + m_s.size();
    for (;; ++a, ++b) {
        using U = std::make_unsigned_t<Ch>;
        U ua = static_cast<U>(Ops<Ch>::Lower(*a)), ub = static_cast<U>(Ops<Ch>::Lower(*b));
        if (ua != ub) return ua < ub ? -1 : 1;
        if (!ua) return 0;
    }
}

template <typename Ch>
void CStringT<Ch>::FormatV(PCXSTR format, va_list args)
{
    m_s = format ? Ops<Ch>::FormatV(format, args) : StringType();
}

template <typename Ch>
void CStringT<Ch>::AppendFormatV(PCXSTR format, va_list args)
{
    if (format) m_s += Ops<Ch>::FormatV(format, args);
}

template <typename Ch>
void CStringT<Ch>::FormatArgs(PCXSTR format, ...)
{
    va_list args;
    va_start(args, format);
    FormatV(format, args);
    va_end(args);
}

template <typename Ch>
void CStringT<Ch>::AppendFormatArgs(PCXSTR format, ...)
{
    va_list args;
    va_start(args, format);
    AppendFormatV(format, args);
    va_end(args);
}

template <typename Ch>
void CStringT<Ch>::FormatMessageImpl(PCXSTR format, const std::function<StringType(PCXSTR)>* inserts,
                                     size_t count)
{
    StringType out;
    if (format) {
        for (const Ch* p = format; *p; ++p) {
            if (*p != Ch('%')) {
                out += *p;
                continue;
            }
            const Ch c = p[1];
            if (c == 0) {
                out += *p;
                break;
            }
            ++p;
            if (c >= Ch('1') && c <= Ch('9')) {
                size_t number = static_cast<size_t>(c - Ch('0'));
                if (p[1] >= Ch('0') && p[1] <= Ch('9')) number = number * 10 + static_cast<size_t>(*++p - Ch('0'));
                if (number > count) AfxThrowInvalidArgException();
                StringType spec(1, Ch('%'));
                if (p[1] == Ch('!')) {
                    const Ch* specStart = p + 2;
                    const Ch* specEnd = specStart;
                    while (*specEnd && *specEnd != Ch('!')) ++specEnd;
                    if (!*specEnd) AfxThrowInvalidArgException();
                    spec.append(specStart, specEnd);
                    p = specEnd;
                } else {
                    spec += Ch('s');
                }
                out += inserts[number - 1](spec.c_str());
                continue;
            }
            switch (c) {
            case Ch('0'): m_s.swap(out); return;
            case Ch('n'): out += Ch('\r'); out += Ch('\n'); break;
            case Ch('r'): out += Ch('\r'); break;
            case Ch('t'): out += Ch('\t'); break;
            default: out += c; break;
            }
        }
    }
    m_s.swap(out);
}

template <typename Ch>
BOOL CStringT<Ch>::LoadString(UINT id)
{
    return LoadString(nullptr, id);
}

template <typename Ch>
BOOL CStringT<Ch>::LoadString(HINSTANCE module, UINT id)
{
    StringResourceLoader loader = g_loader.load();
    std::u16string text;
    if (!loader || !loader(module, id, text)) return FALSE;
    m_s = Ops<Ch>::FromResource(text);
    return TRUE;
}

template <typename Ch>
typename CStringT<Ch>::PXSTR CStringT<Ch>::GetBuffer(int minLength)
{
    if (minLength > GetLength()) m_s.resize(static_cast<size_t>(minLength), Ch(0));
    return m_s.data();
}

template <typename Ch>
typename CStringT<Ch>::PXSTR CStringT<Ch>::GetBufferSetLength(int length)
{
    m_s.resize(static_cast<size_t>(length < 0 ? 0 : length), Ch(0));
    return m_s.data();
}

template <typename Ch>
void CStringT<Ch>::ReleaseBuffer(int newLength)
{
    if (newLength < 0) {
        // The buffer always ends with a terminator, so the scan cannot run past it.
        newLength = static_cast<int>(std::char_traits<Ch>::length(m_s.c_str()));
    }
    if (newLength < GetLength()) m_s.resize(static_cast<size_t>(newLength));
}

template class CStringT<char16_t>;
template class CStringT<char>;

BOOL AfxExtractSubString(CString& piece, const char16_t* full, int index, char16_t separator)
{
    piece.Empty();
    if (!full || index < 0) return FALSE;
    const char16_t* p = full;
    for (; index > 0; --index) {
        while (*p && *p != separator) ++p;
        if (!*p) return FALSE;
        ++p;
    }
    const char16_t* end = p;
    while (*end && *end != separator) ++end;
    piece = CString(p, static_cast<int>(end - p));
    return TRUE;
}

UINT HashKey(const char16_t* key)
{
    uint32_t h = 0;
    if (key)
        for (; *key; ++key) h = (h << 5) + h + static_cast<uint16_t>(*key);
    return h;
}

UINT HashKey(const char* key)
{
    uint32_t h = 0;
    // Bytes count as signed chars, as the framework's narrow hash adds them.
    if (key)
        for (; *key; ++key) h = (h << 5) + h + static_cast<uint32_t>(static_cast<int32_t>(static_cast<int8_t>(*key)));
    return h;
}
