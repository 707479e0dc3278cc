// The application framework's string classes: CString (UTF-16) and CStringA (narrow).
//
// Value semantics over std::basic_string, int indexes, and the framework's forgiving rules:
// Left/Right/Mid clamp their arguments, searches return -1, buffer access through
// GetBuffer/ReleaseBuffer. Narrow text becomes wide (and back) through the ANSI code page,
// as the framework does; prefer u"" literals. UTF-8 conversions live in framework/StringUtf8.h.
#pragma once

#include "base/WinTypes.h"

#include <cstdarg>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>

template <typename Ch>
class CStringT;
using CString = CStringT<char16_t>;
using CStringW = CStringT<char16_t>;
using CStringA = CStringT<char>;

// Where string resources come from (the resource bundle installs itself here at start).
// Returns false when the id has no string.
using StringResourceLoader = bool (*)(HINSTANCE module, UINT id, std::u16string& text);
void SetStringResourceLoader(StringResourceLoader loader);
StringResourceLoader GetStringResourceLoader();

namespace framework_detail {
// Format's arguments go through "..."; strings travel as pointers, as the formatter expects.
template <typename T>
inline const T& VarArg(const T& v)
{
    static_assert(std::is_trivially_copyable_v<T>,
                  "only scalars, pointers and strings can be formatted");
    return v;
}
template <typename C>
inline const C* VarArg(const CStringT<C>& s) { return s.GetString(); }
inline const char16_t* VarArg(const std::u16string& s) { return s.c_str(); }
inline const char* VarArg(const std::string& s) { return s.c_str(); }
// A view has no terminator to stop %s: make a string of it first.
const char16_t* VarArg(std::u16string_view) = delete;
const char* VarArg(std::string_view) = delete;
} // namespace framework_detail

template <typename Ch>
class CStringT {
public:
    using XCHAR = Ch;
    using YCHAR = std::conditional_t<std::is_same_v<Ch, char>, char16_t, char>;
    using PXSTR = Ch*;
    using PCXSTR = const Ch*;
    using PCYSTR = const YCHAR*;
    using StringType = std::basic_string<Ch>;
    using ViewType = std::basic_string_view<Ch>;

    CStringT() = default;
    CStringT(const CStringT&) = default;
    CStringT(CStringT&&) noexcept = default;
    CStringT& operator=(const CStringT&) = default;
    CStringT& operator=(CStringT&&) noexcept = default;

    // A null pointer gives an empty string; a small integer cast to a pointer is a
    // string-resource id, as with the framework.
    CStringT(PCXSTR s);
    CStringT(PCXSTR s, int length);
    explicit CStringT(Ch c, int repeat = 1);
    // The other width, converted through the ANSI code page.
    CStringT(PCYSTR s);
    CStringT(PCYSTR s, int length);
    CStringT(const CStringT<YCHAR>& s);
    CStringT(const StringType& s) : m_s(s) {}
    CStringT(StringType&& s) noexcept : m_s(std::move(s)) {}
    explicit CStringT(ViewType s) : m_s(s) {}

    CStringT& operator=(PCXSTR s);
    CStringT& operator=(PCYSTR s);
    CStringT& operator=(Ch c);
    CStringT& operator=(const CStringT<YCHAR>& s);
    CStringT& operator=(const StringType& s) { m_s = s; return *this; }

    // Access -------------------------------------------------------------------------------
    int GetLength() const { return static_cast<int>(m_s.size()); }
    bool IsEmpty() const { return m_s.empty(); }
    void Empty() { m_s.clear(); }
    // Indexes outside the string throw CInvalidArgException (GetAt may read the terminator).
    Ch GetAt(int index) const;
    void SetAt(int index, Ch c);
    Ch operator[](int index) const { return GetAt(index); }
    operator PCXSTR() const { return m_s.c_str(); }
    PCXSTR GetString() const { return m_s.c_str(); }
    const StringType& GetStdString() const { return m_s; }
    ViewType View() const { return ViewType(m_s); }

    // Pieces (arguments clamp to the string) ---------------------------------------------------
    CStringT Left(int count) const;
    CStringT Right(int count) const;
    CStringT Mid(int first) const;
    CStringT Mid(int first, int count) const;
    CStringT SpanIncluding(PCXSTR set) const;
    CStringT SpanExcluding(PCXSTR set) const;
    // Next token after 'start' delimited by any unit of 'set'; start becomes -1 at the end.
    CStringT Tokenize(PCXSTR set, int& start) const;

    // Searches (-1 when absent) ------------------------------------------------------------
    int Find(Ch c, int start = 0) const;
    int Find(PCXSTR sub, int start = 0) const;
    int ReverseFind(Ch c) const;
    int FindOneOf(PCXSTR set) const;

    // Changes ------------------------------------------------------------------------------
    int Replace(Ch oldChar, Ch newChar);
    int Replace(PCXSTR oldText, PCXSTR newText);
    int Remove(Ch c);
    int Insert(int index, Ch c);
    int Insert(int index, PCXSTR text);
    int Delete(int index, int count = 1);
    CStringT& MakeLower();
    CStringT& MakeUpper();
    CStringT& MakeReverse();
    CStringT& Trim();
    CStringT& Trim(Ch c);
    CStringT& Trim(PCXSTR set);
    CStringT& TrimLeft();
    CStringT& TrimLeft(Ch c);
    CStringT& TrimLeft(PCXSTR set);
    CStringT& TrimRight();
    CStringT& TrimRight(Ch c);
    CStringT& TrimRight(PCXSTR set);
    void Append(PCXSTR s);
    void Append(PCXSTR s, int length);
    void Append(const CStringT& s) { m_s += s.m_s; }
    void AppendChar(Ch c) { m_s += c; }
    void SetString(PCXSTR s);
    void SetString(PCXSTR s, int length);
    void Truncate(int length);
    void Preallocate(int length);
    void FreeExtra() { m_s.shrink_to_fit(); }

    // Comparison: sign of the first differing unit (-1, 0, 1) ------------------------------------
    int Compare(PCXSTR s) const;
    int CompareNoCase(PCXSTR s) const;
    // The "C" locale collates by code unit.
    int Collate(PCXSTR s) const { return Compare(s); }
    int CollateNoCase(PCXSTR s) const { return CompareNoCase(s); }

    // Formatting (the C-locale formatter; for CString %s takes UTF-16) -----------------------
    template <typename... Args>
    void Format(PCXSTR format, const Args&... args)
    {
        FormatArgs(format, framework_detail::VarArg(args)...);
    }
    template <typename... Args>
    void Format(UINT formatId, const Args&... args)
    {
        CStringT f;
        f.LoadString(formatId);
        FormatArgs(f.GetString(), framework_detail::VarArg(args)...);
    }
    template <typename... Args>
    void AppendFormat(PCXSTR format, const Args&... args)
    {
        AppendFormatArgs(format, framework_detail::VarArg(args)...);
    }
    void FormatV(PCXSTR format, va_list args);
    void AppendFormatV(PCXSTR format, va_list args);

    // The system message form: %1..%99 insert the arguments by number (as %s unless a
    // printf spec follows between '!': "%2!d!"); %n is a line break (CR LF), %r CR, %t a tab,
    // %0 ends the text, and % before any other character gives that character. A number
    // without an argument throws CInvalidArgException.
    template <typename... Args>
    void FormatMessage(PCXSTR format, const Args&... args)
    {
        const std::function<StringType(PCXSTR)> inserts[] = {
            [&args](PCXSTR spec) {
                CStringT piece;
                piece.FormatArgs(spec, framework_detail::VarArg(args));
                return piece.m_s;
            }...,
            [](PCXSTR) { return StringType(); }  // keeps the array non-empty
        };
        FormatMessageImpl(format, inserts, sizeof...(Args));
    }
    template <typename... Args>
    void FormatMessage(UINT formatId, const Args&... args)
    {
        CStringT f;
        f.LoadString(formatId);
        FormatMessage(f.GetString(), args...);
    }

    // Resources: false (and the string unchanged) when the id has no string.
    BOOL LoadString(UINT id);
    BOOL LoadString(HINSTANCE module, UINT id);

    // Buffer access ------------------------------------------------------------------------
    // Room for at least minLength units plus a terminator; the content is kept.
    PXSTR GetBuffer(int minLength = 0);
    // Exactly 'length' units (content kept, padding is zero).
    PXSTR GetBufferSetLength(int length);
    // -1: the text ends at the first zero unit; otherwise the given length (clamped).
    void ReleaseBuffer(int newLength = -1);
    void ReleaseBufferSetLength(int newLength) { ReleaseBuffer(newLength); }
    PXSTR LockBuffer() { return GetBuffer(0); }
    void UnlockBuffer() {}

    // Concatenation --------------------------------------------------------------------------
    CStringT& operator+=(const CStringT& s) { m_s += s.m_s; return *this; }
    CStringT& operator+=(PCXSTR s);
    CStringT& operator+=(Ch c) { m_s += c; return *this; }
    CStringT& operator+=(PCYSTR s) { return *this += CStringT(s); }
    CStringT& operator+=(const StringType& s) { m_s += s; return *this; }

    friend CStringT operator+(const CStringT& a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, PCXSTR b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(PCXSTR a, const CStringT& b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(const CStringT& a, Ch b) { CStringT r(a); r += b; return r; }
    friend CStringT operator+(Ch a, const CStringT& b) { CStringT r(a); r += b; return r; }

    friend bool operator==(const CStringT& a, const CStringT& b) { return a.m_s == b.m_s; }
    friend bool operator==(const CStringT& a, PCXSTR b) { return a.Compare(b) == 0; }
    friend bool operator==(const CStringT& a, Ch b) { return a.m_s.size() == 1 && a.m_s[0] == b; }
    friend bool operator<(const CStringT& a, const CStringT& b) { return a.Compare(b) < 0; }
    friend bool operator<(const CStringT& a, PCXSTR b) { return a.Compare(b) < 0; }
    friend bool operator<(PCXSTR a, const CStringT& b) { return b.Compare(a) > 0; }
    friend bool operator>(const CStringT& a, const CStringT& b) { return a.Compare(b) > 0; }
    friend bool operator>(const CStringT& a, PCXSTR b) { return a.Compare(b) > 0; }
    friend bool operator>(PCXSTR a, const CStringT& b) { return b.Compare(a) < 0; }
    friend bool operator<=(const CStringT& a, const CStringT& b) { return a.Compare(b) <= 0; }
    friend bool operator<=(const CStringT& a, PCXSTR b) { return a.Compare(b) <= 0; }
    friend bool operator<=(PCXSTR a, const CStringT& b) { return b.Compare(a) >= 0; }
    friend bool operator>=(const CStringT& a, const CStringT& b) { return a.Compare(b) >= 0; }
    friend bool operator>=(const CStringT& a, PCXSTR b) { return a.Compare(b) >= 0; }
    friend bool operator>=(PCXSTR a, const CStringT& b) { return b.Compare(a) <= 0; }

private:
    void FormatArgs(PCXSTR format, ...);
    void FormatMessageImpl(PCXSTR format, const std::function<StringType(PCXSTR)>* inserts, size_t count);
    void AppendFormatArgs(PCXSTR format, ...);

    StringType m_s;
};

extern template class CStringT<char16_t>;
extern template class CStringT<char>;

// The piece 'index' (from 0) of 'full' cut at each 'separator'; FALSE (and 'piece' empty)
// when there is no such piece.
BOOL AfxExtractSubString(CString& piece, const char16_t* full, int index, char16_t separator = u'\n');

// The framework's string hash: h = h*33 + unit over the code units, unsigned 32-bit, from 0.
UINT HashKey(const char16_t* key);
UINT HashKey(const char* key);
inline UINT HashKey(const CString& key) { return HashKey(key.GetString()); }
inline UINT HashKey(const CStringA& key) { return HashKey(key.GetString()); }

template <typename Ch>
struct std::hash<CStringT<Ch>> {
    size_t operator()(const CStringT<Ch>& s) const noexcept
    {
        return std::hash<std::basic_string<Ch>>()(s.GetStdString());
    }
};
