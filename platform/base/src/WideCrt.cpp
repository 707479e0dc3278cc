#include "base/WideCrt.h"

#include <unicode/uchar.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace wcrt {

namespace {

// One "C" locale object for the whole process: number formatting and parsing must not follow
// the process locale, which the GUI toolkit sets from the user's environment.
locale_t CLocale()
{
    static locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    return loc;
}

// Makes the calling thread use the "C" locale for as long as it lives.
class ScopedCLocale {
public:
    ScopedCLocale() : m_old(uselocale(CLocale())) {}
    ~ScopedCLocale() { uselocale(m_old); }
    ScopedCLocale(const ScopedCLocale&) = delete;
    ScopedCLocale& operator=(const ScopedCLocale&) = delete;

private:
    locale_t m_old;
};

const char16_t kEmpty[] = {0};
inline const char16_t* OrEmpty(const char16_t* s) { return s ? s : kEmpty; }

inline char16_t LowerUnit(char16_t c)
{
    if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
    if (U16_IS_SURROGATE(c)) return c;
    UChar32 m = u_tolower(c);
    return m <= 0xFFFF ? char16_t(m) : c;
}

inline char16_t UpperUnit(char16_t c)
{
    if (c < 0x80) return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c;
    if (U16_IS_SURROGATE(c)) return c;
    UChar32 m = u_toupper(c);
    return m <= 0xFFFF ? char16_t(m) : c;
}

template <UChar32 (*Map)(UChar32)>
std::u16string MapString(std::u16string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        UChar32 c;
        U16_NEXT(s.data(), i, n, c);
        // Lone surrogates stay as they are; mapping only touches real code points.
        UChar32 m = U_IS_SURROGATE(c) ? c : Map(c);
        if (m <= 0xFFFF) {
            out.push_back(char16_t(m));
        } else {
            out.push_back(char16_t(U16_LEAD(m)));
            out.push_back(char16_t(U16_TRAIL(m)));
        }
    }
    return out;
}

int DigitValue(char16_t c)
{
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'z') return c - u'a' + 10;
    if (c >= u'A' && c <= u'Z') return c - u'A' + 10;
    return 99;
}

// Parses sign, base prefix and digits. 'magnitude' saturates at ULLONG_MAX (overflow set).
// Returns false when no digit was found (end = start of the string then).
bool ParseInteger(const char16_t* s, const char16_t** end, int base, bool& negative,
                  unsigned long long& magnitude, bool& overflow)
{
    negative = false;
    magnitude = 0;
    overflow = false;
    const char16_t* start = s;
    if (end) *end = start;
    if (!s || base < 0 || base == 1 || base > 36) {
        errno = EINVAL;
        return false;
    }
    while (*s && iswspace16(*s)) ++s;
    if (*s == u'+' || *s == u'-') {
        negative = *s == u'-';
        ++s;
    }
    if ((base == 0 || base == 16) && s[0] == u'0' && (s[1] == u'x' || s[1] == u'X')
        && DigitValue(s[2]) < 16) {
        s += 2;
        base = 16;
    } else if (base == 0) {
        base = s[0] == u'0' ? 8 : 10;
    }
    const char16_t* digits = s;
    for (; DigitValue(*s) < base; ++s) {
        unsigned d = unsigned(DigitValue(*s));
        if (overflow) continue;
        if (magnitude > (ULLONG_MAX - d) / unsigned(base)) {
            overflow = true;
            magnitude = ULLONG_MAX;
        } else {
            magnitude = magnitude * unsigned(base) + d;
        }
    }
    if (s == digits) return false;
    if (end) *end = s;
    return true;
}

// Appends 'count' copies of 'c'.
inline void Pad(std::u16string& out, int count, char16_t c)
{
    if (count > 0) out.append(size_t(count), c);
}

inline void AppendAscii(std::u16string& out, const char* s, size_t n)
{
    for (size_t i = 0; i < n; ++i) out.push_back(char16_t(static_cast<unsigned char>(s[i])));
}

enum class Length { None, Char, Short, Long, LongLong, LongDouble, Size, IntMax, PtrDiff, Wide };

struct Spec {
    bool left = false, plus = false, space = false, alt = false, zero = false;
    int width = 0;
    int precision = -1;
    Length length = Length::None;
};

// Builds the narrow conversion spec for snprintf with the width and precision resolved.
std::string NarrowSpec(const Spec& sp, const char* lengthMod, char conv)
{
    std::string f = "%";
    if (sp.left) f += '-';
    if (sp.plus) f += '+';
    if (sp.space) f += ' ';
    if (sp.alt) f += '#';
    if (sp.zero) f += '0';
    if (sp.width > 0) f += std::to_string(sp.width);
    if (sp.precision >= 0) {
        f += '.';
        f += std::to_string(sp.precision);
    }
    f += lengthMod;
    f += conv;
    return f;
}

template <typename T>
void AppendNumber(std::u16string& out, const std::string& spec, T value)
{
    char buf[128];
    int n = snprintf(buf, sizeof buf, spec.c_str(), value);
    if (n < 0) return;
    if (size_t(n) < sizeof buf) {
        AppendAscii(out, buf, size_t(n));
        return;
    }
    std::string big(size_t(n) + 1, '\0');
    snprintf(big.data(), big.size(), spec.c_str(), value);
    AppendAscii(out, big.data(), size_t(n));
}

void AppendPadded(std::u16string& out, const Spec& sp, std::u16string_view text)
{
    const int pad = sp.width - int(text.size());
    if (!sp.left) Pad(out, pad, sp.zero ? u'0' : u' ');
    out.append(text);
    if (sp.left) Pad(out, pad, u' ');
}

// Cuts a UTF-16 string to 'precision' units without splitting a surrogate pair.
std::u16string_view CutToPrecision(std::u16string_view s, int precision)
{
    if (precision < 0 || size_t(precision) >= s.size()) return s;
    size_t n = size_t(precision);
    if (n > 0 && U16_IS_LEAD(s[n - 1]) && U16_IS_TRAIL(s[n])) --n;
    return s.substr(0, n);
}

void FormatInto(std::u16string& out, const char16_t* fmt, va_list args)
{
    if (!fmt) return;
    ScopedCLocale cLocale;
    va_list ap;
    va_copy(ap, args);
    const char16_t* p = fmt;
    while (*p) {
        if (*p != u'%') {
            out.push_back(*p++);
            continue;
        }
        const char16_t* specStart = p;
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            ++p;
            continue;
        }
        Spec sp;
        for (;; ++p) {
            if (*p == u'-') sp.left = true;
            else if (*p == u'+') sp.plus = true;
            else if (*p == u' ') sp.space = true;
            else if (*p == u'#') sp.alt = true;
            else if (*p == u'0') sp.zero = true;
            else break;
        }
        if (*p == u'*') {
            int w = va_arg(ap, int);
            if (w < 0) {
                sp.left = true;
                w = w == INT_MIN ? INT_MAX : -w;
            }
            sp.width = w;
            ++p;
        } else {
            while (*p >= u'0' && *p <= u'9') {
                sp.width = sp.width > 100000000 ? sp.width : sp.width * 10 + (*p - u'0');
                ++p;
            }
        }
        if (*p == u'.') {
            ++p;
            sp.precision = 0;
            if (*p == u'*') {
                int pr = va_arg(ap, int);
                sp.precision = pr < 0 ? -1 : pr;
                ++p;
            } else {
                while (*p >= u'0' && *p <= u'9') {
                    sp.precision = sp.precision > 100000000 ? sp.precision
                                                            : sp.precision * 10 + (*p - u'0');
                    ++p;
                }
            }
        }
        // Length modifiers. 'l' is 32-bit for integers, as on the platform the program was
        // designed for; I64/ll are 64-bit and I/z/t/j pointer-sized.
        if (p[0] == u'h' && p[1] == u'h') { sp.length = Length::Char; p += 2; }
        else if (p[0] == u'h') { sp.length = Length::Short; ++p; }
        else if (p[0] == u'l' && p[1] == u'l') { sp.length = Length::LongLong; p += 2; }
        else if (p[0] == u'l') { sp.length = Length::Long; ++p; }
        else if (p[0] == u'w') { sp.length = Length::Wide; ++p; }
        else if (p[0] == u'L') { sp.length = Length::LongDouble; ++p; }
        else if (p[0] == u'q') { sp.length = Length::LongLong; ++p; }
        else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') { sp.length = Length::LongLong; p += 3; }
        else if (p[0] == u'I' && p[1] == u'3' && p[2] == u'2') { sp.length = Length::Long; p += 3; }
        else if (p[0] == u'I') { sp.length = Length::Size; ++p; }
        else if (p[0] == u'z') { sp.length = Length::Size; ++p; }
        else if (p[0] == u'j') { sp.length = Length::IntMax; ++p; }
        else if (p[0] == u't') { sp.length = Length::PtrDiff; ++p; }

        const char16_t conv = *p;
        if (conv == 0) {
            // A lone '%' at the end: keep the text as written.
            out.append(specStart, p);
            break;
        }
        ++p;
        switch (conv) {
        case u'd':
        case u'i': {
            Spec isp = sp;
            if (isp.precision >= 0) isp.zero = false;
            long long v;
            switch (sp.length) {
            case Length::Char: v = static_cast<signed char>(va_arg(ap, int)); break;
            case Length::Short: v = static_cast<short>(va_arg(ap, int)); break;
            case Length::LongLong: v = va_arg(ap, long long); break;
            case Length::Size: v = static_cast<long long>(va_arg(ap, ptrdiff_t)); break;
            case Length::IntMax: v = static_cast<long long>(va_arg(ap, intmax_t)); break;
            case Length::PtrDiff: v = static_cast<long long>(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, int); break;
            }
            AppendNumber(out, NarrowSpec(isp, "ll", 'd'), v);
            break;
        }
        case u'u':
        case u'x':
        case u'X':
        case u'o': {
            Spec usp = sp;
            usp.plus = usp.space = false;
            if (usp.precision >= 0) usp.zero = false;
            unsigned long long v;
            switch (sp.length) {
            case Length::Char: v = static_cast<unsigned char>(va_arg(ap, unsigned)); break;
            case Length::Short: v = static_cast<unsigned short>(va_arg(ap, unsigned)); break;
            case Length::LongLong: v = va_arg(ap, unsigned long long); break;
            case Length::Size: v = va_arg(ap, size_t); break;
            case Length::IntMax: v = static_cast<unsigned long long>(va_arg(ap, uintmax_t)); break;
            case Length::PtrDiff: v = static_cast<unsigned long long>(va_arg(ap, ptrdiff_t)); break;
            default: v = va_arg(ap, unsigned); break;
            }
            AppendNumber(out, NarrowSpec(usp, "ll", char(conv)), v);
            break;
        }
        case u'e':
        case u'E':
        case u'f':
        case u'F':
        case u'g':
        case u'G':
        case u'a':
        case u'A': {
            if (sp.length == Length::LongDouble) {
                long double v = va_arg(ap, long double);
                AppendNumber(out, NarrowSpec(sp, "L", char(conv)), v);
            } else {
                double v = va_arg(ap, double);
                AppendNumber(out, NarrowSpec(sp, "", char(conv)), v);
            }
            break;
        }
        case u'p': {
            // Pointers print as upper-case hex with all 16 digits and no prefix.
            void* v = va_arg(ap, void*);
            char buf[32];
            int n = snprintf(buf, sizeof buf, "%016llX",
                             static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(v)));
            std::u16string text;
            AppendAscii(text, buf, size_t(n));
            Spec psp = sp;
            psp.zero = false;
            AppendPadded(out, psp, text);
            break;
        }
        case u'c':
        case u'C': {
            const bool narrow = (conv == u'C' && sp.length != Length::Long && sp.length != Length::Wide)
                || (conv == u'c' && sp.length == Length::Short);
            int v = va_arg(ap, int);
            std::u16string text;
            if (narrow) {
                char b = static_cast<char>(v);
                text = Utf8ToUtf16(std::string_view(&b, 1));
            } else {
                text.push_back(static_cast<char16_t>(v));
            }
            AppendPadded(out, sp, text);
            break;
        }
        case u's':
        case u'S': {
            const bool narrow = (conv == u'S' && sp.length != Length::Long && sp.length != Length::Wide)
                || (conv == u's' && sp.length == Length::Short);
            if (narrow) {
                const char* s = va_arg(ap, const char*);
                std::u16string text = Utf8ToUtf16(s ? std::string_view(s) : std::string_view("(null)"));
                AppendPadded(out, sp, CutToPrecision(text, sp.precision));
            } else {
                const char16_t* s = va_arg(ap, const char16_t*);
                std::u16string_view text = s ? std::u16string_view(s) : std::u16string_view(u"(null)");
                AppendPadded(out, sp, CutToPrecision(text, sp.precision));
            }
            break;
        }
        case u'n':
            // Writing through a pointer taken from the argument list is the classic
            // format-string attack; the argument is consumed and nothing is stored.
            (void)va_arg(ap, void*);
            break;
        default:
            // Unknown conversion: keep the text as written.
            out.append(specStart, p);
            break;
        }
    }
    va_end(ap);
}

} // namespace

size_t wcslen16(const char16_t* s)
{
    if (!s) return 0;
    const char16_t* p = s;
    while (*p) ++p;
    return size_t(p - s);
}

int wcscmp16(const char16_t* a, const char16_t* b)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    while (*a && *a == *b) {
        ++a;
        ++b;
    }
    return int(*a) - int(*b);
}

int wcsncmp16(const char16_t* a, const char16_t* b, size_t n)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (size_t i = 0; i < n; ++i) {
        if (a[i] != b[i] || !a[i]) return int(a[i]) - int(b[i]);
    }
    return 0;
}

int wcsicmp16(const char16_t* a, const char16_t* b)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (;; ++a, ++b) {
        char16_t ca = LowerUnit(*a), cb = LowerUnit(*b);
        if (ca != cb || !ca) return int(ca) - int(cb);
    }
}

int wcsnicmp16(const char16_t* a, const char16_t* b, size_t n)
{
    a = OrEmpty(a);
    b = OrEmpty(b);
    for (size_t i = 0; i < n; ++i) {
        char16_t ca = LowerUnit(a[i]), cb = LowerUnit(b[i]);
        if (ca != cb || !ca) return int(ca) - int(cb);
    }
    return 0;
}

const char16_t* wcschr16(const char16_t* s, char16_t c)
{
    if (!s) return nullptr;
    for (;; ++s) {
        if (*s == c) return s;
        if (!*s) return nullptr;
    }
}

const char16_t* wcsrchr16(const char16_t* s, char16_t c)
{
    if (!s) return nullptr;
    const char16_t* found = nullptr;
    for (;; ++s) {
        if (*s == c) found = s;
        if (!*s) return found;
    }
}

const char16_t* wcsstr16(const char16_t* hay, const char16_t* needle)
{
    if (!hay) return nullptr;
    if (!needle || !*needle) return hay;
    const size_t n = wcslen16(needle);
    for (; *hay; ++hay) {
        if (*hay == *needle && wcsncmp16(hay, needle, n) == 0) return hay;
    }
    return nullptr;
}

char16_t* wcscpy16(char16_t* dst, const char16_t* src)
{
    src = OrEmpty(src);
    char16_t* d = dst;
    while ((*d++ = *src++)) {
    }
    return dst;
}

char16_t* wcsncpy16(char16_t* dst, const char16_t* src, size_t n)
{
    src = OrEmpty(src);
    size_t i = 0;
    for (; i < n && src[i]; ++i) dst[i] = src[i];
    for (; i < n; ++i) dst[i] = 0;
    return dst;
}

int wcscpy_s16(char16_t* dst, size_t size, const char16_t* src)
{
    if (!dst || size == 0) return EINVAL;
    src = OrEmpty(src);
    size_t i = 0;
    for (; i + 1 < size && src[i]; ++i) dst[i] = src[i];
    dst[i] = 0;
    return src[i] ? ERANGE : 0;
}

char16_t towlower16(char16_t c) { return LowerUnit(c); }
char16_t towupper16(char16_t c) { return UpperUnit(c); }
std::u16string ToLower(std::u16string_view s) { return MapString<u_tolower>(s); }
std::u16string ToUpper(std::u16string_view s) { return MapString<u_toupper>(s); }

bool iswspace16(char16_t c)
{
    // The C runtime's spaces (tab to carriage return, space) plus Unicode White_Space.
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || u_isUWhiteSpace(c);
}
bool iswalpha16(char16_t c) { return u_isalpha(c); }
bool iswdigit16(char16_t c) { return c >= u'0' && c <= u'9'; }
bool iswxdigit16(char16_t c) { return DigitValue(c) < 16; }
bool iswalnum16(char16_t c) { return u_isalpha(c) || u_isdigit(c); }
bool iswupper16(char16_t c) { return u_isupper(c); }
bool iswlower16(char16_t c) { return u_islower(c); }
bool iswpunct16(char16_t c)
{
    // As in the "C" locale: a visible character that is neither a letter nor a digit.
    return u_isgraph(c) && !u_isalpha(c) && !u_isdigit(c);
}
bool iswcntrl16(char16_t c) { return u_iscntrl(c); }

long long wcstoll16(const char16_t* s, const char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long mag;
    if (!ParseInteger(s, end, base, negative, mag, overflow)) return 0;
    if (negative) {
        if (overflow || mag > static_cast<unsigned long long>(LLONG_MAX) + 1) {
            errno = ERANGE;
            return LLONG_MIN;
        }
        return mag == static_cast<unsigned long long>(LLONG_MAX) + 1 ? LLONG_MIN
                                                                     : -static_cast<long long>(mag);
    }
    if (overflow || mag > static_cast<unsigned long long>(LLONG_MAX)) {
        errno = ERANGE;
        return LLONG_MAX;
    }
    return static_cast<long long>(mag);
}

unsigned long long wcstoull16(const char16_t* s, const char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long mag;
    if (!ParseInteger(s, end, base, negative, mag, overflow)) return 0;
    if (overflow) {
        errno = ERANGE;
        return ULLONG_MAX;
    }
    return negative ? 0ULL - mag : mag;
}

int32_t wcstol16(const char16_t* s, const char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long mag;
    if (!ParseInteger(s, end, base, negative, mag, overflow)) return 0;
    if (negative) {
        if (overflow || mag > 0x80000000ULL) {
            errno = ERANGE;
            return INT32_MIN;
        }
        return static_cast<int32_t>(-static_cast<long long>(mag));
    }
    if (overflow || mag > 0x7FFFFFFFULL) {
        errno = ERANGE;
        return INT32_MAX;
    }
    return static_cast<int32_t>(mag);
}

uint32_t wcstoul16(const char16_t* s, const char16_t** end, int base)
{
    bool negative, overflow;
    unsigned long long mag;
    if (!ParseInteger(s, end, base, negative, mag, overflow)) return 0;
    if (overflow || mag > 0xFFFFFFFFULL) {
        errno = ERANGE;
        return UINT32_MAX;
    }
    return negative ? static_cast<uint32_t>(0U - static_cast<uint32_t>(mag)) : static_cast<uint32_t>(mag);
}

double wcstod16(const char16_t* s, const char16_t** end)
{
    if (end) *end = s;
    if (!s) return 0.0;
    const char16_t* p = s;
    while (*p && iswspace16(*p)) ++p;
    // Only ASCII can be part of a number; copy that much and let the C library parse it.
    std::string narrow;
    const char16_t* q = p;
    while (*q && *q < 0x80 && narrow.size() < 4096) narrow.push_back(char(*q++));
    char* stop = nullptr;
    double v = strtod_l(narrow.c_str(), &stop, CLocale());
    const size_t used = size_t(stop - narrow.c_str());
    if (used == 0) return 0.0;
    if (end) *end = p + used;
    return v;
}

int32_t wtoi16(const char16_t* s) { return wcstol16(s, nullptr, 10); }
double wtof16(const char16_t* s) { return wcstod16(s, nullptr); }

std::u16string FormatV(const char16_t* fmt, va_list args)
{
    std::u16string out;
    FormatInto(out, fmt, args);
    return out;
}

std::u16string Format(const char16_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::u16string out = FormatV(fmt, ap);
    va_end(ap);
    return out;
}

int vsnwprintf16(char16_t* buf, size_t count, const char16_t* fmt, va_list args)
{
    std::u16string out = FormatV(fmt, args);
    if (!buf || count == 0) return -1;
    if (out.size() >= count) {
        size_t n = count - 1;
        if (n > 0 && U16_IS_LEAD(out[n - 1])) --n;
        std::memcpy(buf, out.data(), n * sizeof(char16_t));
        buf[n] = 0;
        return -1;
    }
    std::memcpy(buf, out.data(), out.size() * sizeof(char16_t));
    buf[out.size()] = 0;
    return int(out.size());
}

int snwprintf16(char16_t* buf, size_t count, const char16_t* fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = vsnwprintf16(buf, count, fmt, ap);
    va_end(ap);
    return n;
}

std::u16string Utf8ToUtf16(std::string_view s)
{
    std::u16string out;
    out.reserve(s.size());
    const auto* b = reinterpret_cast<const uint8_t*>(s.data());
    const int32_t n = static_cast<int32_t>(std::min<size_t>(s.size(), INT32_MAX));
    int32_t i = 0;
    while (i < n) {
        UChar32 c;
        U8_NEXT_OR_FFFD(b, i, n, c);
        if (c <= 0xFFFF) {
            out.push_back(char16_t(c));
        } else {
            out.push_back(char16_t(U16_LEAD(c)));
            out.push_back(char16_t(U16_TRAIL(c)));
        }
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view s)
{
    std::string out;
    out.reserve(s.size() * 3 / 2);
    size_t i = 0;
    const size_t n = s.size();
    while (i < n) {
        UChar32 c;
        U16_NEXT_OR_FFFD(s.data(), i, n, c);
        char buf[4];
        int32_t len = 0;
        UBool err = false;
        U8_APPEND(reinterpret_cast<uint8_t*>(buf), len, 4, c, err);
        (void)err;
        out.append(buf, size_t(len));
    }
    return out;
}

} // namespace wcrt
