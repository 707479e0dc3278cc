#include "base/CodePage.h"

#include "base/LastError.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <unicode/ucnv.h>
#include <unicode/ucnv_cb.h>
#include <unicode/utf16.h>
#include <unicode/utf8.h>

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <unordered_map>

namespace {

enum class Kind : uint8_t {
    Sbcs,    // single byte, ASCII-compatible
    Ebcdic,  // single byte EBCDIC: '?' is 0x6F
    Dbcs,    // lead byte + trail byte, lead bytes listed
    Mbcs,    // other multi-byte or stateful encodings
    EbcdicMbcs,
    Utf7,
    Utf8,
    Symbol,
};

struct PageInfo {
    UINT codePage;
    Kind kind;
    const char* icuName;    // nullptr when ICU has no converter for it
    const char* iconvName;  // glibc iconv name for the pages ICU lacks
    uint8_t maxCharSize;    // 0: ask the converter
    const char* leadRanges; // pairs of bytes (first, last) for Dbcs pages
};

// Windows code-page numbers -> converters. UTF-16 pages (1200, 1201) and UTF-32 pages (12000,
// 12001) are deliberately absent: callers handle those with their own byte-order code.
const PageInfo kPages[] = {
    {37, Kind::Ebcdic, "ibm-37_P100-1995", nullptr, 1, nullptr},
    {42, Kind::Symbol, nullptr, nullptr, 1, nullptr},
    {437, Kind::Sbcs, "ibm-437_P100-1995", nullptr, 1, nullptr},
    {500, Kind::Ebcdic, "ibm-500_P100-1995", nullptr, 1, nullptr},
    {708, Kind::Sbcs, "ISO-8859-6", nullptr, 1, nullptr},
    {720, Kind::Sbcs, "ibm-720_P100-1997", nullptr, 1, nullptr},
    {737, Kind::Sbcs, "ibm-737_P100-1997", nullptr, 1, nullptr},
    {775, Kind::Sbcs, "ibm-775_P100-1996", nullptr, 1, nullptr},
    {850, Kind::Sbcs, "ibm-850_P100-1995", nullptr, 1, nullptr},
    {852, Kind::Sbcs, "ibm-852_P100-1995", nullptr, 1, nullptr},
    {855, Kind::Sbcs, "ibm-855_P100-1995", nullptr, 1, nullptr},
    {857, Kind::Sbcs, "ibm-857_P100-1995", nullptr, 1, nullptr},
    {858, Kind::Sbcs, "ibm-858_P100-1997", nullptr, 1, nullptr},
    {860, Kind::Sbcs, "ibm-860_P100-1995", nullptr, 1, nullptr},
    {861, Kind::Sbcs, "ibm-861_P100-1995", nullptr, 1, nullptr},
    {862, Kind::Sbcs, "ibm-862_P100-1995", nullptr, 1, nullptr},
    {863, Kind::Sbcs, "ibm-863_P100-1995", nullptr, 1, nullptr},
    {864, Kind::Sbcs, "ibm-864_X110-1999", nullptr, 1, nullptr},
    {865, Kind::Sbcs, "ibm-865_P100-1995", nullptr, 1, nullptr},
    {866, Kind::Sbcs, "ibm-866_P100-1995", nullptr, 1, nullptr},
    {869, Kind::Sbcs, "ibm-869_P100-1995", nullptr, 1, nullptr},
    {870, Kind::Ebcdic, "ibm-870_P100-1995", nullptr, 1, nullptr},
    {874, Kind::Sbcs, "windows-874-2000", nullptr, 1, nullptr},
    {875, Kind::Ebcdic, "ibm-875_P100-1995", nullptr, 1, nullptr},
    {932, Kind::Dbcs, "ibm-943_P15A-2003", nullptr, 2, "\x81\x9F\xE0\xFC"},
    {936, Kind::Dbcs, "windows-936-2000", nullptr, 2, "\x81\xFE"},
    {949, Kind::Dbcs, "windows-949-2000", nullptr, 2, "\x81\xFE"},
    {950, Kind::Dbcs, "windows-950-2000", nullptr, 2, "\x81\xFE"},
    {1026, Kind::Ebcdic, "ibm-1026_P100-1995", nullptr, 1, nullptr},
    {1047, Kind::Ebcdic, "ibm-1047_P100-1995", nullptr, 1, nullptr},
    {1140, Kind::Ebcdic, "ibm-1140_P100-1997", nullptr, 1, nullptr},
    {1141, Kind::Ebcdic, "ibm-1141_P100-1997", nullptr, 1, nullptr},
    {1142, Kind::Ebcdic, "ibm-1142_P100-1997", nullptr, 1, nullptr},
    {1143, Kind::Ebcdic, "ibm-1143_P100-1997", nullptr, 1, nullptr},
    {1144, Kind::Ebcdic, "ibm-1144_P100-1997", nullptr, 1, nullptr},
    {1145, Kind::Ebcdic, "ibm-1145_P100-1997", nullptr, 1, nullptr},
    {1146, Kind::Ebcdic, "ibm-1146_P100-1997", nullptr, 1, nullptr},
    {1147, Kind::Ebcdic, "ibm-1147_P100-1997", nullptr, 1, nullptr},
    {1148, Kind::Ebcdic, "ibm-1148_P100-1997", nullptr, 1, nullptr},
    {1149, Kind::Ebcdic, "ibm-1149_P100-1997", nullptr, 1, nullptr},
    {1250, Kind::Sbcs, "windows-1250", nullptr, 1, nullptr},
    {1251, Kind::Sbcs, "windows-1251", nullptr, 1, nullptr},
    {1252, Kind::Sbcs, "windows-1252", nullptr, 1, nullptr},
    {1253, Kind::Sbcs, "windows-1253", nullptr, 1, nullptr},
    {1254, Kind::Sbcs, "windows-1254", nullptr, 1, nullptr},
    {1255, Kind::Sbcs, "windows-1255", nullptr, 1, nullptr},
    {1256, Kind::Sbcs, "windows-1256", nullptr, 1, nullptr},
    {1257, Kind::Sbcs, "windows-1257", nullptr, 1, nullptr},
    {1258, Kind::Sbcs, "windows-1258", nullptr, 1, nullptr},
    {1361, Kind::Dbcs, nullptr, "JOHAB", 2, "\x84\xD3\xD8\xDE\xE0\xF9"},
    {10000, Kind::Sbcs, "macintosh", nullptr, 1, nullptr},
    {10006, Kind::Sbcs, "x-mac-greek", nullptr, 1, nullptr},
    {10007, Kind::Sbcs, "x-mac-cyrillic", nullptr, 1, nullptr},
    {10029, Kind::Sbcs, "x-mac-centraleurroman", nullptr, 1, nullptr},
    {10079, Kind::Sbcs, nullptr, "MAC-IS", 1, nullptr},
    {10081, Kind::Sbcs, "x-mac-turkish", nullptr, 1, nullptr},
    {20106, Kind::Sbcs, nullptr, "ISO646-DE", 1, nullptr},
    {20107, Kind::Sbcs, nullptr, "ISO646-SE", 1, nullptr},
    {20108, Kind::Sbcs, nullptr, "ISO646-NO", 1, nullptr},
    {20127, Kind::Sbcs, "US-ASCII", nullptr, 1, nullptr},
    {20273, Kind::Ebcdic, "ibm-273_P100-1995", nullptr, 1, nullptr},
    {20277, Kind::Ebcdic, "ibm-277_P100-1995", nullptr, 1, nullptr},
    {20278, Kind::Ebcdic, "ibm-278_P100-1995", nullptr, 1, nullptr},
    {20280, Kind::Ebcdic, "ibm-280_P100-1995", nullptr, 1, nullptr},
    {20284, Kind::Ebcdic, "ibm-284_P100-1995", nullptr, 1, nullptr},
    {20285, Kind::Ebcdic, "ibm-285_P100-1995", nullptr, 1, nullptr},
    {20290, Kind::Ebcdic, "ibm-290_P100-1995", nullptr, 1, nullptr},
    {20297, Kind::Ebcdic, "ibm-297_P100-1995", nullptr, 1, nullptr},
    {20420, Kind::Ebcdic, "ibm-420_X120-1999", nullptr, 1, nullptr},
    {20423, Kind::Ebcdic, nullptr, "IBM423", 1, nullptr},
    {20424, Kind::Ebcdic, "ibm-424_P100-1995", nullptr, 1, nullptr},
    {20838, Kind::Ebcdic, "ibm-838_P100-1995", nullptr, 1, nullptr},
    {20866, Kind::Sbcs, "KOI8-R", nullptr, 1, nullptr},
    {20871, Kind::Ebcdic, "ibm-871_P100-1995", nullptr, 1, nullptr},
    {20880, Kind::Ebcdic, nullptr, "IBM880", 1, nullptr},
    {20905, Kind::Ebcdic, nullptr, "IBM905", 1, nullptr},
    {20932, Kind::Mbcs, "EUC-JP", nullptr, 0, nullptr},
    {20936, Kind::Dbcs, "EUC-CN", nullptr, 2, "\xA1\xFE"},
    {21025, Kind::Ebcdic, "ibm-1025_P100-1995", nullptr, 1, nullptr},
    {21866, Kind::Sbcs, "KOI8-U", nullptr, 1, nullptr},
    {28591, Kind::Sbcs, "ISO-8859-1", nullptr, 1, nullptr},
    {28592, Kind::Sbcs, "ISO-8859-2", nullptr, 1, nullptr},
    {28593, Kind::Sbcs, "ISO-8859-3", nullptr, 1, nullptr},
    {28594, Kind::Sbcs, "ISO-8859-4", nullptr, 1, nullptr},
    {28595, Kind::Sbcs, "ISO-8859-5", nullptr, 1, nullptr},
    {28596, Kind::Sbcs, "ISO-8859-6", nullptr, 1, nullptr},
    {28597, Kind::Sbcs, "ISO-8859-7", nullptr, 1, nullptr},
    {28598, Kind::Sbcs, "ISO-8859-8", nullptr, 1, nullptr},
    {28599, Kind::Sbcs, "ISO-8859-9", nullptr, 1, nullptr},
    {28603, Kind::Sbcs, "ISO-8859-13", nullptr, 1, nullptr},
    {28605, Kind::Sbcs, "ISO-8859-15", nullptr, 1, nullptr},
    {38598, Kind::Sbcs, "ISO-8859-8-I", nullptr, 1, nullptr},
    {50220, Kind::Mbcs, "ISO_2022,locale=ja,version=0", nullptr, 0, nullptr},
    {50221, Kind::Mbcs, "ISO_2022,locale=ja,version=1", nullptr, 0, nullptr},
    {50222, Kind::Mbcs, "ISO_2022,locale=ja,version=1", nullptr, 0, nullptr},
    {50225, Kind::Mbcs, "ISO-2022-KR", nullptr, 0, nullptr},
    {50227, Kind::Mbcs, "ISO-2022-CN", nullptr, 0, nullptr},
    {50930, Kind::EbcdicMbcs, "ibm-930_P120-1999", nullptr, 0, nullptr},
    {50931, Kind::EbcdicMbcs, "ibm-931", nullptr, 0, nullptr},
    {50933, Kind::EbcdicMbcs, "ibm-933_P110-1995", nullptr, 0, nullptr},
    {50935, Kind::EbcdicMbcs, "ibm-935_P110-1999", nullptr, 0, nullptr},
    {50937, Kind::EbcdicMbcs, "ibm-937_P110-1999", nullptr, 0, nullptr},
    {50939, Kind::EbcdicMbcs, "ibm-939_P120-1999", nullptr, 0, nullptr},
    {51932, Kind::Mbcs, "EUC-JP", nullptr, 0, nullptr},
    {51936, Kind::Mbcs, "EUC-CN", nullptr, 0, nullptr},
    {51949, Kind::Mbcs, "EUC-KR", nullptr, 0, nullptr},
    {52936, Kind::Mbcs, "HZ", nullptr, 0, nullptr},
    {54936, Kind::Mbcs, "gb18030", nullptr, 4, nullptr},
    {57002, Kind::Mbcs, "ISCII,version=0", nullptr, 0, nullptr},
    {57003, Kind::Mbcs, "ISCII,version=1", nullptr, 0, nullptr},
    {57004, Kind::Mbcs, "ISCII,version=5", nullptr, 0, nullptr},
    {57005, Kind::Mbcs, "ISCII,version=6", nullptr, 0, nullptr},
    {57006, Kind::Mbcs, "ISCII,version=1", nullptr, 0, nullptr},
    {57007, Kind::Mbcs, "ISCII,version=4", nullptr, 0, nullptr},
    {57008, Kind::Mbcs, "ISCII,version=7", nullptr, 0, nullptr},
    {57009, Kind::Mbcs, "ISCII,version=8", nullptr, 0, nullptr},
    {57010, Kind::Mbcs, "ISCII,version=3", nullptr, 0, nullptr},
    {57011, Kind::Mbcs, "ISCII,version=2", nullptr, 0, nullptr},
    {65000, Kind::Utf7, "UTF-7", nullptr, 5, nullptr},
    {65001, Kind::Utf8, nullptr, nullptr, 4, nullptr},
};

const PageInfo* FindPage(UINT cp)
{
    static const std::unordered_map<UINT, const PageInfo*> index = [] {
        std::unordered_map<UINT, const PageInfo*> m;
        for (const PageInfo& p : kPages) m[p.codePage] = &p;
        return m;
    }();
    auto it = index.find(cp);
    return it == index.end() ? nullptr : it->second;
}

UINT Resolve(UINT cp)
{
    switch (cp) {
    case CP_ACP:
    case CP_THREAD_ACP: return PlatformConfig::Instance().AnsiCodePage();
    case CP_OEMCP: return PlatformConfig::Instance().OemCodePage();
    case CP_MACCP: return 10000;
    default: return cp;
    }
}

bool IsEbcdic(const PageInfo& p) { return p.kind == Kind::Ebcdic || p.kind == Kind::EbcdicMbcs; }

// Converters are not thread-safe and cost something to open, so every thread keeps its own.
struct ConverterCache {
    std::unordered_map<UINT, UConverter*> icu;
    std::unordered_map<UINT, iconv_t> iconvTo;    // page -> UTF-16LE
    std::unordered_map<UINT, iconv_t> iconvFrom;  // UTF-16LE -> page
    ~ConverterCache()
    {
        for (auto& [cp, c] : icu)
            if (c) ucnv_close(c);
        for (auto& [cp, c] : iconvTo)
            if (c != iconv_t(-1)) iconv_close(c);
        for (auto& [cp, c] : iconvFrom)
            if (c != iconv_t(-1)) iconv_close(c);
    }
};

ConverterCache& Cache()
{
    thread_local ConverterCache cache;
    return cache;
}

UConverter* IcuConverter(const PageInfo& p)
{
    auto& map = Cache().icu;
    auto it = map.find(p.codePage);
    if (it != map.end()) return it->second;
    UErrorCode err = U_ZERO_ERROR;
    UConverter* c = ucnv_open(p.icuName, &err);
    if (U_FAILURE(err)) c = nullptr;
    map[p.codePage] = c;
    return c;
}

iconv_t IconvConverter(const PageInfo& p, bool toUtf16)
{
    auto& map = toUtf16 ? Cache().iconvTo : Cache().iconvFrom;
    auto it = map.find(p.codePage);
    if (it != map.end()) return it->second;
    iconv_t c = toUtf16 ? iconv_open("UTF-16LE", p.iconvName) : iconv_open(p.iconvName, "UTF-16LE");
    map[p.codePage] = c;
    return c;
}

// Whether the page can actually be used on this machine.
bool Available(const PageInfo& p)
{
    switch (p.kind) {
    case Kind::Utf8:
    case Kind::Symbol: return true;
    default: break;
    }
    if (p.icuName) return IcuConverter(p) != nullptr;
    if (p.iconvName) return IconvConverter(p, true) != iconv_t(-1);
    return false;
}

const PageInfo* UsablePage(UINT cp)
{
    const PageInfo* p = FindPage(Resolve(cp));
    return p && Available(*p) ? p : nullptr;
}

// Pages whose conversions take no flags at all (stateful and script-switching encodings).
bool TakesNoFlags(const PageInfo& p)
{
    const UINT cp = p.codePage;
    return p.kind == Kind::Utf7 || p.kind == Kind::Symbol || (cp >= 50220 && cp <= 50229) || cp == 52936
        || (cp >= 57002 && cp <= 57011);
}

// Flags each conversion accepts; anything else is ERROR_INVALID_FLAGS, as Win32 does.
DWORD MbFlagsAllowed(const PageInfo& p)
{
    if (TakesNoFlags(p)) return 0;
    if (p.kind == Kind::Utf8 || p.codePage == 54936) return MB_ERR_INVALID_CHARS;
    return MB_PRECOMPOSED | 0x2 /*composite*/ | 0x4 /*glyph chars*/ | MB_ERR_INVALID_CHARS;
}

DWORD WcFlagsAllowed(const PageInfo& p)
{
    if (TakesNoFlags(p)) return 0;
    if (p.kind == Kind::Utf8 || p.codePage == 54936) return WC_ERR_INVALID_CHARS;
    return 0x200 /*composite check*/ | 0x10 /*discard ns*/ | 0x20 /*sep chars*/ | 0x40 /*default char*/
        | WC_NO_BEST_FIT_CHARS;
}

bool HasLoneSurrogate(std::u16string_view in)
{
    for (size_t i = 0; i < in.size();) {
        UChar32 c;
        U16_NEXT(in.data(), i, in.size(), c);
        if (U_IS_SURROGATE(c)) return true;
    }
    return false;
}

// Decoding ------------------------------------------------------------------------------------

bool DecodeUtf8(std::string_view in, bool strict, std::u16string& out)
{
    if (strict) {
        const auto* b = reinterpret_cast<const uint8_t*>(in.data());
        const int32_t n = int32_t(in.size());
        for (int32_t i = 0; i < n;) {
            UChar32 c;
            U8_NEXT(b, i, n, c);
            if (c < 0) return false;
        }
    }
    out = wcrt::Utf8ToUtf16(in);
    return true;
}

bool DecodeIcu(const PageInfo& p, std::string_view in, bool strict, std::u16string& out)
{
    UConverter* cnv = IcuConverter(p);
    if (!cnv) return false;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setToUCallBack(cnv, strict ? UCNV_TO_U_CALLBACK_STOP : UCNV_TO_U_CALLBACK_SUBSTITUTE, nullptr,
                        nullptr, nullptr, &err);
    ucnv_setFallback(cnv, true);
    int32_t capacity = int32_t(std::min<size_t>(size_t(INT32_MAX), in.size() * 2 + 16));
    for (int attempt = 0; attempt < 3; ++attempt) {
        out.resize(size_t(capacity));
        err = U_ZERO_ERROR;
        int32_t n = ucnv_toUChars(cnv, out.data(), capacity, in.data(), int32_t(in.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            capacity = n + 1;
            continue;
        }
        if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) {
            out.clear();
            return false;
        }
        out.resize(size_t(n));
        return true;
    }
    out.clear();
    return false;
}

bool DecodeIconv(const PageInfo& p, std::string_view in, bool strict, std::u16string& out)
{
    iconv_t cd = IconvConverter(p, true);
    if (cd == iconv_t(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = const_cast<char*>(in.data());
    size_t srcLeft = in.size();
    char16_t buf[256];
    while (srcLeft > 0) {
        char* dst = reinterpret_cast<char*>(buf);
        size_t dstLeft = sizeof buf;
        size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
        const int e = errno;
        out.append(buf, (sizeof buf - dstLeft) / sizeof(char16_t));
        if (r != size_t(-1)) break;
        if (e == E2BIG) continue;
        // An invalid or incomplete sequence: one replacement per bad byte, as ICU does.
        if (strict) return false;
        out.push_back(u'\xFFFD');
        ++src;
        --srcLeft;
    }
    return true;
}

bool DecodeSymbol(std::string_view in, std::u16string& out)
{
    out.clear();
    for (unsigned char b : in) out.push_back(b < 0x20 ? char16_t(b) : char16_t(0xF000 + b));
    return true;
}

// Returns false with 'error' set.
bool Decode(const PageInfo& p, DWORD flags, std::string_view in, std::u16string& out, DWORD& error)
{
    const bool strict = (flags & MB_ERR_INVALID_CHARS) != 0;
    bool ok;
    switch (p.kind) {
    case Kind::Utf8: ok = DecodeUtf8(in, strict, out); break;
    case Kind::Symbol: ok = DecodeSymbol(in, out); break;
    default: ok = p.icuName ? DecodeIcu(p, in, strict, out) : DecodeIconv(p, in, strict, out); break;
    }
    if (!ok) error = ERROR_NO_UNICODE_TRANSLATION;
    return ok;
}

// Encoding ------------------------------------------------------------------------------------

struct SubstituteContext {
    bool used = false;
};

void OnUnmappable(const void* context, UConverterFromUnicodeArgs* args, const UChar*, int32_t, UChar32,
                  UConverterCallbackReason reason, UErrorCode* err)
{
    if (reason > UCNV_IRREGULAR) return;  // reset, close, clone: nothing to substitute
    static_cast<SubstituteContext*>(const_cast<void*>(context))->used = true;
    *err = U_ZERO_ERROR;
    ucnv_cbFromUWriteSub(args, 0, err);
}

std::string DefaultBytes(const PageInfo& p, const char* defaultChar)
{
    if (defaultChar && *defaultChar) {
        // A lead byte takes its trail byte with it on double-byte pages.
        if (p.kind == Kind::Dbcs && defaultChar[1] && IsDBCSLeadByteEx(p.codePage, BYTE(defaultChar[0])))
            return std::string(defaultChar, 2);
        return std::string(defaultChar, 1);
    }
    return IsEbcdic(p) ? std::string("\x6F") : std::string("?");
}

bool EncodeUtf8(std::u16string_view in, std::string& out)
{
    out = wcrt::Utf16ToUtf8(in);
    return true;
}

bool EncodeIcu(const PageInfo& p, DWORD flags, std::u16string_view in, const std::string& sub, std::string& out,
               bool& usedDefault, DWORD& error)
{
    UConverter* cnv = IcuConverter(p);
    if (!cnv) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    SubstituteContext ctx;
    UErrorCode err = U_ZERO_ERROR;
    ucnv_setFromUCallBack(cnv, OnUnmappable, &ctx, nullptr, nullptr, &err);
    ucnv_setFallback(cnv, (flags & WC_NO_BEST_FIT_CHARS) == 0);
    if (p.kind != Kind::Utf7) {
        err = U_ZERO_ERROR;
        ucnv_setSubstChars(cnv, sub.data(), int8_t(sub.size()), &err);
        if (U_FAILURE(err)) {
            // A default character the page cannot hold as bytes: fall back to the page's own.
            const std::string own = IsEbcdic(p) ? std::string("\x6F") : std::string("?");
            err = U_ZERO_ERROR;
            ucnv_setSubstChars(cnv, own.data(), int8_t(own.size()), &err);
        }
    }
    const size_t maxChar = size_t(ucnv_getMaxCharSize(cnv));
    int32_t capacity = int32_t(std::min<size_t>(size_t(INT32_MAX), in.size() * maxChar + 16));
    for (int attempt = 0; attempt < 3; ++attempt) {
        out.resize(size_t(capacity));
        err = U_ZERO_ERROR;
        ctx.used = false;
        int32_t n = ucnv_fromUChars(cnv, out.data(), capacity, in.data(), int32_t(in.size()), &err);
        if (err == U_BUFFER_OVERFLOW_ERROR) {
            capacity = n + 1;
            continue;
        }
        if (U_FAILURE(err) && err != U_STRING_NOT_TERMINATED_WARNING) break;
        out.resize(size_t(n));
        usedDefault = ctx.used;
        return true;
    }
    out.clear();
    error = ERROR_NO_UNICODE_TRANSLATION;
    return false;
}

bool EncodeIconv(const PageInfo& p, std::u16string_view in, const std::string& sub, std::string& out,
                 bool& usedDefault)
{
    iconv_t cd = IconvConverter(p, false);
    if (cd == iconv_t(-1)) return false;
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    out.clear();
    char* src = reinterpret_cast<char*>(const_cast<char16_t*>(in.data()));
    size_t srcLeft = in.size() * sizeof(char16_t);
    char buf[512];
    for (;;) {
        char* dst = buf;
        size_t dstLeft = sizeof buf;
        size_t r = srcLeft > 0 ? iconv(cd, &src, &srcLeft, &dst, &dstLeft)
                               : iconv(cd, nullptr, nullptr, &dst, &dstLeft);
        const int e = errno;
        out.append(buf, sizeof buf - dstLeft);
        if (r != size_t(-1)) {
            if (srcLeft == 0 && dstLeft == sizeof buf) break;  // flushed
            continue;
        }
        if (e == E2BIG) continue;
        // Unmappable or lone surrogate: skip one code point and write the default character.
        size_t skip = sizeof(char16_t);
        if (srcLeft >= 4) {
            char16_t u[2];
            std::memcpy(u, src, sizeof u);
            if (U16_IS_LEAD(u[0]) && U16_IS_TRAIL(u[1])) skip = 4;
        }
        if (skip > srcLeft) skip = srcLeft;
        src += skip;
        srcLeft -= skip;
        out += sub;
        usedDefault = true;
    }
    return true;
}

bool EncodeSymbol(std::u16string_view in, const std::string& sub, std::string& out, bool& usedDefault)
{
    out.clear();
    for (char16_t c : in) {
        if (c < 0x20) {
            out.push_back(char(c));
        } else if (c >= 0xF020 && c <= 0xF0FF) {
            out.push_back(char(c - 0xF000));
        } else {
            out += sub;
            usedDefault = true;
        }
    }
    return true;
}

bool Encode(const PageInfo& p, DWORD flags, std::u16string_view in, const char* defaultChar, std::string& out,
            bool& usedDefault, DWORD& error)
{
    usedDefault = false;
    if ((flags & WC_ERR_INVALID_CHARS) != 0 && HasLoneSurrogate(in)) {
        error = ERROR_NO_UNICODE_TRANSLATION;
        return false;
    }
    const std::string sub = DefaultBytes(p, defaultChar);
    switch (p.kind) {
    case Kind::Utf8: return EncodeUtf8(in, out);
    case Kind::Symbol: return EncodeSymbol(in, sub, out, usedDefault);
    default: break;
    }
    if (p.icuName) return EncodeIcu(p, flags, in, sub, out, usedDefault, error);
    if (!EncodeIconv(p, in, sub, out, usedDefault)) {
        error = ERROR_INVALID_PARAMETER;
        return false;
    }
    return true;
}

// The length of the longest prefix of 'bytes' within 'limit' that ends on a character boundary,
// for the pages whose characters can be told apart byte by byte.
size_t WholeCharacters(const PageInfo& p, const std::string& bytes, size_t limit)
{
    size_t end = 0;
    if (p.kind == Kind::Utf8) {
        while (end < bytes.size()) {
            const unsigned char b = static_cast<unsigned char>(bytes[end]);
            const size_t len = b < 0x80 ? 1 : b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
            if (end + len > limit) break;
            end += len;
        }
        return end;
    }
    if (p.kind == Kind::Dbcs) {
        while (end < bytes.size()) {
            const size_t len = IsDBCSLeadByteEx(p.codePage, BYTE(bytes[end])) ? 2 : 1;
            if (end + len > limit) break;
            end += len;
        }
        return end;
    }
    return limit;
}

int Fail(DWORD error)
{
    SetLastError(error);
    return 0;
}

} // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, const char* mb, int cbMultiByte, char16_t* wide,
                        int cchWideChar)
{
    if (!mb || cbMultiByte == 0 || cbMultiByte < -1 || cchWideChar < 0 || (!wide && cchWideChar != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const PageInfo* page = UsablePage(codePage);
    if (!page) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~MbFlagsAllowed(*page)) != 0) return Fail(ERROR_INVALID_FLAGS);

    const size_t length = cbMultiByte == -1 ? strlen(mb) + 1 : size_t(cbMultiByte);
    std::u16string out;
    DWORD error = ERROR_SUCCESS;
    if (!Decode(*page, flags, std::string_view(mb, length), out, error)) return Fail(error);
    if (out.size() > size_t(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
    if (out.empty()) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (cchWideChar == 0) return int(out.size());
    if (out.size() > size_t(cchWideChar)) {
        // As Win32: the buffer gets what fits (no half surrogate pair), then the call fails.
        size_t n = size_t(cchWideChar);
        if (U16_IS_LEAD(out[n - 1])) --n;
        std::memcpy(wide, out.data(), n * sizeof(char16_t));
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(wide, out.data(), out.size() * sizeof(char16_t));
    return int(out.size());
}

int WideCharToMultiByte(UINT codePage, DWORD flags, const char16_t* wide, int cchWideChar, char* mb,
                        int cbMultiByte, const char* defaultChar, BOOL* usedDefaultChar)
{
    if (!wide || cchWideChar == 0 || cchWideChar < -1 || cbMultiByte < 0 || (!mb && cbMultiByte != 0))
        return Fail(ERROR_INVALID_PARAMETER);
    const PageInfo* page = UsablePage(codePage);
    if (!page) return Fail(ERROR_INVALID_PARAMETER);
    const bool unicodePage = page->kind == Kind::Utf8 || page->kind == Kind::Utf7;
    // The UTF pages never substitute, so a default character makes no sense for them.
    if (unicodePage && (defaultChar || usedDefaultChar)) return Fail(ERROR_INVALID_PARAMETER);
    if ((flags & ~WcFlagsAllowed(*page)) != 0) return Fail(ERROR_INVALID_FLAGS);

    const size_t length = cchWideChar == -1 ? wcrt::wcslen16(wide) + 1 : size_t(cchWideChar);
    std::string out;
    bool used = false;
    DWORD error = ERROR_SUCCESS;
    if (!Encode(*page, flags, std::u16string_view(wide, length), defaultChar, out, used, error))
        return Fail(error);
    if (usedDefaultChar) *usedDefaultChar = used ? TRUE : FALSE;
    if (out.size() > size_t(INT_MAX)) return Fail(ERROR_INVALID_PARAMETER);
    if (out.empty()) return Fail(ERROR_NO_UNICODE_TRANSLATION);
    if (cbMultiByte == 0) return int(out.size());
    if (out.size() > size_t(cbMultiByte)) {
        // As Win32: the buffer gets the whole characters that fit, then the call fails.
        const size_t n = WholeCharacters(*page, out, size_t(cbMultiByte));
        std::memcpy(mb, out.data(), n);
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    }
    std::memcpy(mb, out.data(), out.size());
    return int(out.size());
}

UINT GetACP() { return PlatformConfig::Instance().AnsiCodePage(); }

UINT GetOEMCP() { return PlatformConfig::Instance().OemCodePage(); }

BOOL GetCPInfo(UINT codePage, CPINFO* info)
{
    const PageInfo* page = UsablePage(codePage);
    if (!info || !page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::memset(info, 0, sizeof *info);
    UINT maxSize = page->maxCharSize;
    if (maxSize == 0 && page->icuName) {
        if (UConverter* c = IcuConverter(*page)) maxSize = UINT(ucnv_getMaxCharSize(c));
    }
    info->MaxCharSize = maxSize ? maxSize : 1;
    info->DefaultChar[0] = IsEbcdic(*page) ? 0x6F : '?';
    if (page->leadRanges) {
        const size_t n = std::min<size_t>(strlen(page->leadRanges), MAX_LEADBYTES - 2);
        std::memcpy(info->LeadByte, page->leadRanges, n);
    }
    return TRUE;
}

BOOL IsValidCodePage(UINT codePage)
{
    // The pseudo pages (ACP, OEM, ...) are not code pages of their own.
    if (codePage == CP_ACP || codePage == CP_OEMCP || codePage == CP_MACCP || codePage == CP_THREAD_ACP)
        return FALSE;
    return UsablePage(codePage) ? TRUE : FALSE;
}

BOOL IsDBCSLeadByteEx(UINT codePage, BYTE b)
{
    const PageInfo* page = UsablePage(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (!page->leadRanges) return FALSE;
    for (const char* r = page->leadRanges; r[0] && r[1]; r += 2) {
        if (b >= BYTE(r[0]) && b <= BYTE(r[1])) return TRUE;
    }
    return FALSE;
}

namespace codepage {

std::u16string ToWide(UINT codePage, std::string_view bytes)
{
    const PageInfo* page = UsablePage(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::u16string();
    }
    std::u16string out;
    DWORD error = ERROR_SUCCESS;
    if (!Decode(*page, 0, bytes, out, error)) {
        SetLastError(error);
        return std::u16string();
    }
    return out;
}

std::string FromWide(UINT codePage, std::u16string_view text, bool* usedDefault)
{
    if (usedDefault) *usedDefault = false;
    const PageInfo* page = UsablePage(codePage);
    if (!page) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return std::string();
    }
    std::string out;
    bool used = false;
    DWORD error = ERROR_SUCCESS;
    if (!Encode(*page, 0, text, nullptr, out, used, error)) {
        SetLastError(error);
        return std::string();
    }
    if (usedDefault) *usedDefault = used;
    return out;
}

const char* IcuNameForCodePage(UINT codePage)
{
    const PageInfo* page = FindPage(Resolve(codePage));
    if (!page) return nullptr;
    if (page->kind == Kind::Utf8) return "UTF-8";
    return page->icuName;
}

} // namespace codepage
