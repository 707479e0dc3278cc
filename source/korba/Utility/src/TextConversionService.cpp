#include "Utility/TextConversionService.h"

#include "base/CodePage.h"
#include "base/WideCrt.h"

#include <unicode/ucsdet.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

struct CharsetRow {
    const char* name;
    int codePage;
};

// Web charset names and their aliases; the first row of each page gives its web name.
constexpr CharsetRow kCharsets[] = {
    {"utf-8", 65001}, {"unicode-1-1-utf-8", 65001}, {"unicode-2-0-utf-8", 65001}, {"utf8", 65001},
    {"x-unicode20utf8", 65001},
    {"utf-16", 1200}, {"utf-16le", 1200}, {"unicode", 1200}, {"ucs-2", 1200}, {"iso-10646-ucs-2", 1200},
    {"unicodefffe", 1201}, {"utf-16be", 1201},
    {"utf-32", 12000}, {"utf-32le", 12000}, {"utf-32be", 12001},
    {"utf-7", 65000}, {"unicode-1-1-utf-7", 65000}, {"x-unicode20utf7", 65000},
    {"windows-1252", 1252}, {"iso-8859-1", 1252}, {"us-ascii", 1252}, {"ascii", 1252}, {"latin1", 1252},
    {"l1", 1252}, {"iso_8859-1", 1252}, {"iso8859-1", 1252}, {"cp1252", 1252}, {"x-ansi", 1252},
    {"cp819", 1252}, {"ibm819", 1252}, {"iso-ir-100", 1252}, {"csisolatin1", 1252},
    {"windows-1250", 1250}, {"x-cp1250", 1250}, {"cp1250", 1250},
    {"windows-1251", 1251}, {"x-cp1251", 1251}, {"cp1251", 1251},
    {"windows-1253", 1253}, {"cp1253", 1253},
    {"windows-1254", 1254}, {"cp1254", 1254},
    {"windows-1255", 1255}, {"cp1255", 1255},
    {"windows-1256", 1256}, {"cp1256", 1256},
    {"windows-1257", 1257}, {"cp1257", 1257},
    {"windows-1258", 1258}, {"cp1258", 1258},
    {"windows-874", 874}, {"tis-620", 874}, {"iso-8859-11", 874}, {"dos-874", 874},
    {"iso-8859-2", 28592}, {"latin2", 28592}, {"iso_8859-2", 28592}, {"csisolatin2", 28592},
    {"iso-8859-3", 28593}, {"latin3", 28593},
    {"iso-8859-4", 28594}, {"latin4", 28594},
    {"iso-8859-5", 28595}, {"cyrillic", 28595}, {"iso_8859-5", 28595},
    {"iso-8859-6", 28596}, {"arabic", 28596},
    {"iso-8859-7", 28597}, {"greek", 28597}, {"iso_8859-7", 28597},
    {"iso-8859-8", 28598}, {"hebrew", 28598}, {"visual", 28598},
    {"iso-8859-8-i", 38598}, {"logical", 38598},
    {"iso-8859-9", 28599}, {"latin5", 28599},
    {"iso-8859-13", 28603}, {"iso-8859-15", 28605}, {"latin-9", 28605}, {"latin9", 28605},
    {"koi8-r", 20866}, {"koi8", 20866}, {"cskoi8r", 20866}, {"koi8-u", 21866}, {"koi8-ru", 21866},
    {"ibm866", 866}, {"cp866", 866}, {"ibm437", 437}, {"cp437", 437}, {"ibm850", 850}, {"cp850", 850},
    {"ibm852", 852}, {"cp852", 852},
    {"macintosh", 10000}, {"mac", 10000}, {"x-mac-roman", 10000}, {"x-mac-cyrillic", 10007},
    {"x-mac-ce", 10029}, {"x-mac-greek", 10006}, {"x-mac-turkish", 10081},
    {"shift_jis", 932}, {"shift-jis", 932}, {"sjis", 932}, {"x-sjis", 932}, {"ms_kanji", 932},
    {"csshiftjis", 932}, {"windows-31j", 932}, {"cp932", 932}, {"iso-x-sjis", 932},
    {"euc-jp", 51932}, {"x-euc-jp", 51932}, {"x-euc", 51932}, {"cseucpkdfmtjapanese", 51932},
    {"iso-2022-jp", 50220}, {"csiso2022jp", 50221}, {"_iso-2022-jp", 50221},
    {"gb2312", 936}, {"gbk", 936}, {"x-gbk", 936}, {"cp936", 936}, {"csgb2312", 936}, {"chinese", 936},
    {"gb_2312-80", 936}, {"iso-ir-58", 936}, {"euc-cn", 936}, {"x-euc-cn", 936},
    {"gb18030", 54936}, {"hz-gb-2312", 52936},
    {"big5", 950}, {"cn-big5", 950}, {"x-x-big5", 950}, {"csbig5", 950}, {"big5-hkscs", 950}, {"cp950", 950},
    {"ks_c_5601-1987", 949}, {"korean", 949}, {"ks_c_5601", 949}, {"ks_c_5601-1989", 949},
    {"ksc_5601", 949}, {"ksc5601", 949}, {"csksc56011987", 949}, {"cp949", 949},
    {"euc-kr", 949}, {"cseuckr", 949}, {"iso-2022-kr", 50225}, {"csiso2022kr", 50225},
};

// Families: the Windows page that shares a page's script.
struct FamilyRow {
    int codePage;
    int family;
};
constexpr FamilyRow kFamilyRows[] = {
    {28591, 1252}, {20127, 1252}, {10000, 1252}, {850, 1252}, {437, 1252}, {28605, 1252},
    {28592, 1250}, {10029, 1250}, {852, 1250},
    {28595, 1251}, {20866, 1251}, {21866, 1251}, {10007, 1251}, {866, 1251},
    {28597, 1253}, {10006, 1253},
    {28599, 1254}, {10081, 1254},
    {28598, 1255}, {38598, 1255},
    {28596, 1256},
    {28594, 1257}, {28603, 1257},
    {51932, 932}, {50220, 932}, {50221, 932}, {50222, 932},
    {51949, 949}, {50225, 949},
    {52936, 936}, {54936, 936}, {50227, 936},
};

bool IsUnicodePage(int cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

bool Known(int cp)
{
    return cp == 65001 || IsUnicodePage(cp) || (cp > 0 && IsValidCodePage(static_cast<UINT>(cp)));
}

// The UTF-16 and UTF-32 pages are converted here: the platform's converters refuse them.
HRESULT BytesToUnits(int cp, const unsigned char* src, int srcSize, char16_t* dst, int* dstSize)
{
    if (cp == 1200) {
        const int units = srcSize / 2;
        if (dst) {
            if (units > *dstSize)
                return E_FAIL;
            std::memcpy(dst, src, static_cast<size_t>(units) * 2);   // the host is little-endian
        }
        *dstSize = units;
        return S_OK;
    }
    std::u16string out;
    if (cp == 1201) {
        const int units = srcSize / 2;
        out.resize(static_cast<size_t>(units));
        for (int i = 0; i < units; ++i) {
            const unsigned a = src[2 * i], b = src[2 * i + 1];
            out[static_cast<size_t>(i)] = static_cast<char16_t>(cp == 1200 ? (a | b << 8) : (a << 8 | b));
        }
    } else {
        for (int i = 0; i + 4 <= srcSize; i += 4) {
            const uint32_t v = cp == 12000 ? (src[i] | src[i + 1] << 8 | src[i + 2] << 16 | uint32_t(src[i + 3]) << 24)
                                           : (uint32_t(src[i]) << 24 | src[i + 1] << 16 | src[i + 2] << 8 | src[i + 3]);
            if (v >= 0x10000 && v <= 0x10FFFF) {
                out += static_cast<char16_t>(0xD800 + ((v - 0x10000) >> 10));
                out += static_cast<char16_t>(0xDC00 + ((v - 0x10000) & 0x3FF));
            } else {
                out += v > 0x10FFFF ? u'\xFFFD' : static_cast<char16_t>(v);
            }
        }
    }
    const int needed = static_cast<int>(out.size());
    if (dst) {
        if (needed > *dstSize)
            return E_FAIL;
        std::copy(out.begin(), out.end(), dst);
    }
    *dstSize = needed;
    return S_OK;
}

HRESULT UnitsToBytes(int cp, const char16_t* src, int srcSize, char* dst, int* dstSize)
{
    std::string out;
    auto put16 = [&](char16_t u) {
        if (cp == 1200) { out += char(u & 0xFF); out += char(u >> 8); }
        else { out += char(u >> 8); out += char(u & 0xFF); }
    };
    auto put32 = [&](uint32_t v) {
        if (cp == 12000) for (int k = 0; k < 4; ++k) out += char((v >> (8 * k)) & 0xFF);
        else for (int k = 3; k >= 0; --k) out += char((v >> (8 * k)) & 0xFF);
    };
    for (int i = 0; i < srcSize; ++i) {
        const char16_t u = src[i];
        if (cp == 1200 || cp == 1201) {
            put16(u);
        } else if (u >= 0xD800 && u <= 0xDBFF && i + 1 < srcSize && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) {
            put32(0x10000 + ((uint32_t(u) - 0xD800) << 10) + (src[i + 1] - 0xDC00));
            ++i;
        } else {
            put32(u);   // a lone surrogate is kept as it is so that the file comes back unchanged
        }
    }
    const int needed = static_cast<int>(out.size());
    if (dst) {
        if (needed > *dstSize)
            return E_FAIL;
        std::memcpy(dst, out.data(), out.size());
    }
    *dstSize = needed;
    return S_OK;
}

bool SameName(std::u16string_view a, const char* b)
{
    const size_t n = std::strlen(b);
    if (a.size() != n)
        return false;
    for (size_t i = 0; i < n; ++i)
        if (wcrt::towlower16(a[i]) != static_cast<unsigned char>(b[i]))
            return false;
    return true;
}

int CodePageForDetectorName(const char* name)
{
    // ICU reports plain Latin-1 when no C1 bytes occur: the Western page holds it as well.
    if (std::strcmp(name, "ISO-8859-1") == 0) return 1252;
    if (std::strcmp(name, "GB18030") == 0) return 54936;
    if (std::strcmp(name, "Shift_JIS") == 0) return 932;
    if (std::strcmp(name, "EUC-KR") == 0) return 949;
    const std::u16string wide(name, name + std::strlen(name));
    for (const auto& row : kCharsets)
        if (SameName(wide, row.name))
            return row.codePage;
    return 0;
}

class IcuConversionService final : public TextConversionService {
};

} // namespace

std::unique_ptr<TextConversionService> TextConversionService::Create()
{
    return std::unique_ptr<TextConversionService>(new IcuConversionService);
}

HRESULT TextConversionService::IsConvertible(int from, int to)
{
    if (from == 1200)
        return Known(to) ? S_OK : S_FALSE;
    if (to == 1200)
        return Known(from) ? S_OK : S_FALSE;
    return Known(from) && Known(to) ? S_OK : S_FALSE;
}

HRESULT TextConversionService::GetFamilyCodePage(int codePage, int* family)
{
    for (const auto& row : kFamilyRows)
        if (row.codePage == codePage) {
            *family = row.family;
            return S_OK;
        }
    if (!Known(codePage))
        return E_FAIL;
    *family = codePage;
    return S_OK;
}

HRESULT TextConversionService::ConvertStringToUnicode(int cp, const char* src, int* srcSize, char16_t* dst,
                                                      int* dstSize)
{
    if (!srcSize || !dstSize || *srcSize < 0 || !Known(cp))
        return E_FAIL;
    if (*srcSize == 0) {
        *dstSize = 0;
        return S_OK;
    }
    if (IsUnicodePage(cp))
        return BytesToUnits(cp, reinterpret_cast<const unsigned char*>(src), *srcSize, dst, dstSize);
    const int written = MultiByteToWideChar(static_cast<UINT>(cp), 0, src, *srcSize, dst, dst ? *dstSize : 0);
    if (written == 0)
        return E_FAIL;
    *dstSize = written;
    return S_OK;
}

HRESULT TextConversionService::ConvertStringFromUnicode(int cp, const char16_t* src, int* srcSize, char* dst,
                                                        int* dstSize)
{
    if (!srcSize || !dstSize || *srcSize < 0 || !Known(cp))
        return E_FAIL;
    if (*srcSize == 0) {
        *dstSize = 0;
        return S_OK;
    }
    if (IsUnicodePage(cp))
        return UnitsToBytes(cp, src, *srcSize, dst, dstSize);
    BOOL usedDefault = FALSE;
    const bool canReport = cp != 65001 && cp != 65000 && cp != 54936;
    const int written = WideCharToMultiByte(static_cast<UINT>(cp), 0, src, *srcSize, dst, dst ? *dstSize : 0,
                                            nullptr, canReport ? &usedDefault : nullptr);
    if (written == 0)
        return E_FAIL;
    *dstSize = written;
    return usedDefault ? E_FAIL : S_OK;
}

HRESULT TextConversionService::GetCharsetCodePage(std::u16string_view name, int* codePage)
{
    for (const auto& row : kCharsets)
        if (SameName(name, row.name)) {
            *codePage = row.codePage;
            return S_OK;
        }
    // "windows-NNNN", "cpNNNN", "ibmNNN" and "x-cpNNNN" spell a page number directly.
    std::u16string lower = wcrt::ToLower(name);
    for (const char16_t* prefix : {u"windows-", u"x-cp", u"cp", u"ibm"}) {
        const std::u16string_view p(prefix);
        if (lower.size() > p.size() && lower.compare(0, p.size(), p) == 0) {
            const std::u16string digits = lower.substr(p.size());
            if (digits.find_first_not_of(u"0123456789") != std::u16string::npos || digits.size() > 5)
                break;
            const int cp = static_cast<int>(wcrt::wcstol16(digits.c_str(), nullptr, 10));
            if (Known(cp)) {
                *codePage = cp;
                return S_OK;
            }
            break;
        }
    }
    return E_FAIL;
}

HRESULT TextConversionService::GetWebCharset(int codePage, std::u16string* name)
{
    for (const auto& row : kCharsets)
        if (row.codePage == codePage) {
            const std::string_view n(row.name);
            name->assign(n.begin(), n.end());
            return S_OK;
        }
    return E_FAIL;
}

HRESULT TextConversionService::DetectInputCodepage(const char* bytes, int* size, DetectEncodingInfo* candidates,
                                                   int* count)
{
    if (!bytes || !size || *size <= 0 || !candidates || !count || *count <= 0)
        return E_FAIL;
    UErrorCode status = U_ZERO_ERROR;
    UCharsetDetector* detector = ucsdet_open(&status);
    if (U_FAILURE(status))
        return E_FAIL;
    ucsdet_setText(detector, bytes, *size, &status);
    int32_t found = 0;
    const UCharsetMatch** matches = ucsdet_detectAll(detector, &found, &status);
    int taken = 0;
    int bestConfidence = 0;
    if (U_SUCCESS(status)) {
        for (int32_t i = 0; i < found && taken < *count; ++i) {
            UErrorCode s = U_ZERO_ERROR;
            const char* name = ucsdet_getName(matches[i], &s);
            const int confidence = ucsdet_getConfidence(matches[i], &s);
            if (U_FAILURE(s) || !name)
                continue;
            const int cp = CodePageForDetectorName(name);
            if (cp == 0 || !Known(cp))
                continue;
            bool duplicate = false;
            for (int k = 0; k < taken; ++k)
                duplicate |= static_cast<int>(candidates[k].nCodePage) == cp;
            if (duplicate)
                continue;
            candidates[taken].nCodePage = static_cast<UINT>(cp);
            candidates[taken].nDocPercent = 100;
            candidates[taken].nConfidence = confidence;
            candidates[taken].nLangID = 0;
            if (taken == 0)
                bestConfidence = confidence;
            ++taken;
        }
    }
    ucsdet_close(detector);
    *count = taken;
    if (taken == 0)
        return E_FAIL;
    return bestConfidence >= 50 ? S_OK : S_FALSE;
}
