#include "framework/CString.h"

#include "base/CodePage.h"
#include "base/WideCrt.h"

#include <algorithm>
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
    static std::string FormatV(const char* format, va_list args)
    {
        // The GUI toolkit switches the process locale; numbers must not follow it.
        locale_t previous = uselocale(CLocale());
        std::string out;
        va_list copy;
        va_copy(copy, args);
        char small[256];
        int n = vsnprintf(small, sizeof small, format, copy);
        va_end(copy);
        if (n >= 0 && static_cast<size_t>(n) < sizeof small) {
            out.assign(small, static_cast<size_t>(n));
        } else if (n >= 0) {
            std::vector<char> big(static_cast<size_t>(n) + 1);
            va_copy(copy, args);
            vsnprintf(big.data(), big.size(), format, copy);
            va_end(copy);
            out.assign(big.data(), static_cast<size_t>(n));
        }
        uselocale(previous);
        return out;
    }
    static std::string FromOther(const char16_t* s, size_t n)
    {
        return codepage::FromWide(GetACP(), std::u16string_view(s, n));
    }
    static std::string FromResource(const std::u16string& text)
    {
        return codepage::FromWide(GetACP(), text);
    }
};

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
    // Out-of-range reads are a caller fault; give the terminator rather than touch memory.
    if (index < 0 || index >= GetLength()) return Ch(0);
    return m_s[static_cast<size_t>(index)];
}

template <typename Ch>
void CStringT<Ch>::SetAt(int index, Ch c)
{
    if (index < 0 || index >= GetLength()) return;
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
