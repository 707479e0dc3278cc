#include "Utility/IntlUtil.h"

#include "IntlServices.h"
#include "Utility/IntlEnvironment.h"
#include "Utility/TextConversionService.h"

#include "DocumentModel/NeighbourServices.h"

#include "QZLog/QZLog.h"
#include "base/WideCrt.h"

#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

struct IntlState {
    int uiCharsetRaw = ANSI_CHARSET;
    int uiCharset = ANSI_CHARSET;
    int uiCodePage = -1;
    bool cjk = false;
    bool initialised = false;
    char16_t uiFontName[255] = {};
    char16_t defaultFontName[255] = {};
    int keyboardCharset = ANSI_CHARSET;
    uint16_t keyboardLanguage = 0;
    int keyboardCodePage = 0;
    bool keyboardCached = false;
    char16_t languageCode[3] = {};
    bool japaneseLanguage = false;
    bool eastAsianLanguage = false;
    std::unique_ptr<TextConversionService> service;
    std::unique_ptr<TextConversionService> olderService;
    bool localesComputed = false;
    std::vector<std::u16string> localeNames;
    std::vector<const char16_t*> localePointers;
};

IntlState& State()
{
    static IntlState* state = new IntlState;   // outlives static destructors that may ask
    return *state;
}

// Until InitIntl has run, the character set comes straight from the environment so that
// code running before start-up (and tests) sees a coherent answer.
void EnsureInitialised()
{
    IntlState& s = State();
    if (!s.initialised) {
        s.uiCharsetRaw = s.uiCharset = GetIntlEnvironment().GetStockFontCharset();
        s.cjk = IsCJKCharset(s.uiCharset);
        s.initialised = true;
    }
}

std::u16string UiLanguage3()
{
    return wcrt::ToLower(GetIntlEnvironment().LoadAppString(2101));
}

struct AliasRow {
    const char16_t* base;
    const char16_t* additional;
};
constexpr AliasRow kAliases[] = {
    {u"en_US", u"da_DK"}, {u"en_US", u"en_GB"}, {u"en_US", u"en_XM"}, {u"en_US", u"hu_HU"},
    {u"en_US", u"uk_UA"}, {u"en_US", u"en_AE"}, {u"en_US", u"en_IL"}, {u"en_US", u"fi_FI"},
    {u"es_ES", u"es_MX"}, {u"fr_FR", u"fr_CA"}, {u"fr_FR", u"fr_XM"}, {u"fr_FR", u"fr_MA"},
};

constexpr const char16_t* kLocaleCandidates[] = {
    u"cs_CZ", u"de_DE", u"en_US", u"es_ES", u"es_LA", u"fr_FR", u"it_IT", u"ja_JP", u"ko_KR",
    u"nl_NL", u"pl_PL", u"pt_BR", u"ru_RU", u"sv_SE", u"tr_TR", u"zh_CN", u"zh_TW",
};

// First and third character-type tables of the platform, from Unicode properties.
constexpr int C1_UPPER = 0x1, C1_DIGIT = 0x4, C1_SPACE = 0x8, C1_PUNCT = 0x10, C1_ALPHA = 0x100;
constexpr int C3_DIACRITIC = 0x2, C3_KATAKANA = 0x10, C3_HIRAGANA = 0x20, C3_IDEOGRAPH = 0x100,
              C3_KASHIDA = 0x200;

int CharType1(char16_t c)
{
    const UChar32 u = c;
    int flags = 0;
    if (u_isupper(u))
        flags |= C1_UPPER;
    if (u_isdigit(u))
        flags |= C1_DIGIT;
    if (u_isUWhiteSpace(u))
        flags |= C1_SPACE;
    if (u_isalpha(u))
        flags |= C1_ALPHA;
    else if (u_isgraph(u) && !u_isdigit(u))
        flags |= C1_PUNCT;   // the platform counts symbols as punctuation
    return flags;
}

int CharType3(char16_t c)
{
    const UChar32 u = c;
    int flags = 0;
    UErrorCode status = U_ZERO_ERROR;
    const UScriptCode script = uscript_getScript(u, &status);
    if (c == 0x30FC || script == USCRIPT_KATAKANA || script == USCRIPT_KATAKANA_OR_HIRAGANA)
        flags |= C3_KATAKANA;
    if (c == 0x30FC || script == USCRIPT_HIRAGANA || script == USCRIPT_KATAKANA_OR_HIRAGANA)
        flags |= C3_HIRAGANA;
    if (u_hasBinaryProperty(u, UCHAR_IDEOGRAPHIC))
        flags |= C3_IDEOGRAPH;
    if (u_hasBinaryProperty(u, UCHAR_DIACRITIC))
        flags |= C3_DIACRITIC;
    if (c == 0x0640)
        flags |= C3_KASHIDA;
    return flags;
}

char16_t LowerUnit(char16_t c, int caseKind)
{
    if (caseKind != 1 && IsCJKCharset(GetUICharset()))
        return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c;
    return wcrt::towlower16(c);
}

} // namespace

// Shared with the text-file routines -----------------------------------------------------------
TextConversionService* GetIntlConversionService(bool createWhenMissing)
{
    IntlState& s = State();
    if (!s.service && createWhenMissing && GetIntlEnvironment().IsComInitialized())
        s.service = TextConversionService::Create();
    return s.service.get();
}

// Pure mappings ---------------------------------------------------------------------------
int CharsetToCodePage(int charset)
{
    switch (charset) {
    case 1: return 1200;
    case 128: return 932;
    case 129: return 949;
    case 134: return 936;
    case 136: return 950;
    case 161: return 1253;
    case 162: return 1254;
    case 177: return 1255;
    case 178: return 1256;
    case 186: return 1257;
    case 204: return 1251;
    case 222: return 874;
    case 238: return 1250;
    default: return 1252;
    }
}

int CodePageToCharset(int codePage)
{
    switch (codePage) {
    case 874: return 222;
    case 932: return 128;
    case 936: return 134;
    case 949: return 129;
    case 950: return 136;
    case 1250: return 238;
    case 1251: return 204;
    case 1252: return 0;
    case 1253: return 161;
    case 1254: return 162;
    case 1255: return 177;
    case 1256: return 178;
    case 1257: return 186;
    default: return 1;
    }
}

int CharsetToLCID(int charset)
{
    switch (charset) {
    case 0: case 2: return 1033;
    case 128: return 1041;
    case 129: return 1042;
    case 134: return 2052;
    case 136: return 1028;
    default: return 1024;
    }
}

int ResolveCodePage(int codePage)
{
    if (codePage == -1)
        return GetNewDocumentCodePage();
    return GetIntlEnvironment().GetMappedCodePage(codePage);
}

bool IsCJKCodePage(int cp)
{
    return cp == 50220 || cp == 932 || cp == 936 || cp == 949 || cp == 950 || cp == 51932;
}

bool IsJapaneseCodePage(int cp)
{
    return cp == 932 || cp == 50220 || cp == 51932;
}

bool IsCJKCharset(int charset)
{
    return charset == 128 || charset == 129 || charset == 134 || charset == 136;
}

bool IsWesternCharset(int charset)
{
    return charset == 0 || charset == 2 || charset == 255;
}

// The document model owns the new-document and system-default code pages; it learns the
// interface character set and the encoding preferences from here.
namespace {
const bool g_documentModelConnected = [] {
    DocumentModelServices& hooks = DocumentModelHooks();
    hooks.uiCharSet = [] { return GetUICharset(); };
    hooks.uiCodePage = [] { return GetUICodePage(); };
    hooks.defaultEncodingPreference = [] { return GetIntlEnvironment().GetNewDocumentCodePage(); };
    hooks.useDefaultEncodingForUnmarkedFiles = [] {
        return GetIntlEnvironment().GetUseDefaultEncodingPreference();
    };
    return true;
}();
} // namespace

// User interface and keyboard ----------------------------------------------------------------
void InitIntl()
{
    IntlState& s = State();
    IntlEnvironment& env = GetIntlEnvironment();
    s.keyboardCharset = CodePageToCharset(GetKeyboardCodePage());

    IntlLogFont font;
    s.initialised = true;
    s.uiCharsetRaw = s.uiCharset = env.GetStockFontCharset();   // GetUIFontLogFont asks it
    GetUIFontLogFont(font);
    s.uiCharsetRaw = font.lfCharSet;
    s.cjk = IsCJKCharset(s.uiCharsetRaw);
    wcrt::wcscpy_s16(s.uiFontName, 255, font.lfFaceName);
    wcrt::wcscpy_s16(s.defaultFontName, 255, font.lfFaceName);

    s.service.reset();
    s.olderService.reset();
    if (env.IsComInitialized()) {
        s.service = TextConversionService::Create();
        s.olderService = TextConversionService::Create();
    }

    const std::u16string text = env.LoadAppString(3063);
    s.languageCode[0] = text.size() > 4 ? text[4] : 0;
    s.languageCode[1] = text.size() > 5 ? text[5] : 0;
    s.languageCode[2] = 0;
    const std::u16string code = wcrt::ToLower(s.languageCode);
    s.japaneseLanguage = s.cjk && code == u"ja";
    s.eastAsianLanguage = s.cjk && (code == u"ja" || code == u"ko" || code == u"zh");

    s.uiCharset = s.uiCharsetRaw;
    s.uiCodePage = -1;
}

void ReleaseIntl()
{
    IntlState& s = State();
    s.service.reset();
    s.olderService.reset();
    s.localeNames.clear();
    s.localePointers.clear();
}

int GetUICharset()
{
    EnsureInitialised();
    return State().uiCharset;
}

int GetUICharsetRaw()
{
    EnsureInitialised();
    return State().uiCharsetRaw;
}

int GetUICodePage()
{
    IntlState& s = State();
    if (s.uiCodePage == -1)
        s.uiCodePage = CharsetToCodePage(GetUICharset());
    return s.uiCodePage;
}

int GetUICJKLanguage()
{
    switch (GetUICharset()) {
    case 128: return 1;
    case 136: return 2;
    case 129: return 3;
    case 134: return 4;
    default: return 0;
    }
}

bool IsJapaneseUI() { return GetUICharset() == 128; }
bool IsKoreanUI() { return GetUICharset() == 129; }
bool IsSimplifiedChineseUI() { return GetUICharset() == 134; }
bool IsTraditionalChineseUI() { return GetUICharset() == 136; }
bool IsJapaneseLanguageUI() { return State().japaneseLanguage; }
bool IsEastAsianLanguageUI() { return State().eastAsianLanguage; }
const char16_t* GetUIFontName() { return State().uiFontName; }
const char16_t* GetDefaultFontName() { return State().defaultFontName; }

void GetUIFontLogFont(IntlLogFont& font)
{
    IntlEnvironment& env = GetIntlEnvironment();
    const int charset = env.GetStockFontCharset();
    font = IntlLogFont{};
    // The desktop's interface font stands in for both the default GUI font of CJK systems
    // and the dialog font of the others; its size is the dialog font's 9 points.
    font.lfHeight = IsKoreanWindows52() ? -11 : -12;
    font.lfWeight = 400;
    font.lfCharSet = static_cast<uint8_t>(charset);
    const std::u16string face = env.GetStockFontFaceName();
    wcrt::wcscpy_s16(font.lfFaceName, 32, face.c_str());
    if (IsWesternCharset(charset)) {
        font.lfCharSet = 0;
        font.lfPitchAndFamily = 0x22;
    }
}

int GetUILanguageCodePage()
{
    const std::u16string code = UiLanguage3();
    if (code == u"jpn") return 932;
    if (code == u"kor") return 949;
    if (code == u"cht") return 950;
    if (code == u"chs") return 936;
    if (code == u"cze" || code == u"pol") return 1250;
    if (code == u"rus") return 1251;
    if (code == u"tur") return 1254;
    return 1252;
}

bool IsCJKUILanguage()
{
    const std::u16string code = UiLanguage3();
    return code == u"jpn" || code == u"kor" || code == u"cht" || code == u"chs";
}

// The host answers as a current system (version 10), so the old-system checks are false.
bool IsKoreanWindows52() { return false; }
bool IsWindowsBeforeVista() { return false; }
bool IsSimplifiedChineseOldWindows() { return false; }

int LanguageIdToAnsiCodePage(uint16_t languageId)
{
    const int primary = languageId & 0x3FF;
    const int sub = languageId >> 10;
    switch (primary) {
    case 0x11: return 932;
    case 0x12: return 949;
    case 0x04: return (sub == 2 || sub == 4) ? 936 : 950;   // PRC and Singapore simplified
    case 0x05: case 0x0E: case 0x15: case 0x18: case 0x1A: case 0x1B: case 0x24: case 0x1C:
        return 1250;
    case 0x19: case 0x22: case 0x02: case 0x23: case 0x2F: case 0x3F: case 0x44:
        return 1251;
    case 0x08: return 1253;
    case 0x1F: case 0x2C: case 0x43: return 1254;
    case 0x0D: return 1255;
    case 0x01: case 0x20: case 0x29: return 1256;
    case 0x25: case 0x26: case 0x27: return 1257;
    case 0x2A: return 1258;
    case 0x1E: return 874;
    case 0: return 0;
    default: return 1252;
    }
}

int GetKeyboardCodePage()
{
    IntlState& s = State();
    const uint16_t language = GetIntlEnvironment().GetKeyboardLanguageId();
    if (!s.keyboardCached || s.keyboardLanguage != language) {
        s.keyboardLanguage = language;
        s.keyboardCodePage = LanguageIdToAnsiCodePage(language);
        s.keyboardCached = true;
    }
    return s.keyboardCodePage;
}

int GetKeyboardCharset()
{
    State().keyboardCharset = CodePageToCharset(GetKeyboardCodePage());
    return State().keyboardCharset;
}

// Locales --------------------------------------------------------------------------------
const char16_t* const* ibIntl::GetInstalledLocales()
{
    IntlState& s = State();
    if (!s.localesComputed) {
        s.localesComputed = true;
        IntlEnvironment& env = GetIntlEnvironment();
        std::vector<std::u16string> kept;
        for (const char16_t* candidate : kLocaleCandidates)
            if (env.IsLocaleInstalled(candidate))
                kept.emplace_back(candidate);
        const int result = env.SortLocalesByPreference(kept);
        QZLOG_INF("ibIntl::GetInstalledLocales", "MuiSortLocalesPerUserPreference %d", result);
        for (const auto& name : kept) {
            s.localeNames.push_back(name);
            for (const auto& alias : kAliases)
                if (name == alias.base)
                    s.localeNames.emplace_back(alias.additional);
        }
        for (const auto& name : s.localeNames)
            s.localePointers.push_back(name.c_str());
        s.localePointers.push_back(nullptr);
    }
    if (s.localePointers.empty())
        s.localePointers.push_back(nullptr);   // freed at exit: an empty answer
    return s.localePointers.data();
}

void SetDefaultUILocale(CString& locale)
{
    const char16_t* const* locales = ibIntl::GetInstalledLocales();
    locale = locales[0] ? locales[0] : u"";
    GetIntlEnvironment().SetUILocale(locale.GetStdString());
}

void MapLocaleToBaseLocale(const char16_t* locale, CString& base)
{
    base = locale;
    for (const auto& alias : kAliases)
        if (locale && std::u16string_view(locale) == alias.additional) {
            base = alias.base;
            return;
        }
}

CString LanguageIdToUILocale(uint16_t id)
{
    switch (id & 0x3FF) {
    case 4: return (id >> 10) == 2 || id < 1024 || id > 5119 ? u"zh_CN" : u"zh_TW";
    case 5: return u"cs_CZ";
    case 7: return u"de_DE";
    case 10: return u"es_ES";
    case 12: return u"fr_FR";
    case 16: return u"it_IT";
    case 17: return u"ja_JP";
    case 18: return u"ko_KR";
    case 19: return u"nl_NL";
    case 21: return u"pl_PL";
    case 22: return u"pt_BR";
    case 25: return u"ru_RU";
    case 29: return u"sv_SE";
    case 31: return u"tr_TR";
    default: return u"en_US";
    }
}

CString GetUILanguageLocale()
{
    return LanguageIdToUILocale(GetIntlEnvironment().GetUserDefaultUILanguage());
}

// Text routines ----------------------------------------------------------------------------
void QuoteFontFamilyNames(CString& list, bool singleQuotes)
{
    CString trimmed = list;
    trimmed.Trim();
    std::vector<CString> names;
    int start = 0;
    for (;;) {
        const int comma = trimmed.Find(u',', start);
        names.push_back(comma < 0 ? trimmed.Mid(start) : trimmed.Mid(start, comma - start));
        if (comma < 0)
            break;
        start = comma + 1;
    }
    const bool cjk = GetUICJKLanguage() != 0;
    CString result;
    for (size_t i = 0; i < names.size(); ++i) {
        CString name = names[i];
        name.Trim();
        bool quote = false;
        if (name.Find(u'\'') < 0 && name.Find(u'"') < 0 && !name.IsEmpty()) {
            if (cjk) {
                for (char16_t c : name.View())
                    if (c > 0x80 || c == u' ')
                        quote = true;
            } else {
                for (char16_t c : name.View())
                    if (!wcrt::iswalpha16(c) && c != u'-')
                        quote = true;
            }
        }
        if (i > 0)
            result += u", ";
        if (quote) {
            const char16_t* q = singleQuotes ? u"'" : u"\"";
            result += q;
            result += name;
            result += q;
        } else {
            result += name;
        }
    }
    list = result;
}

int GetCharClass(const char16_t* unit, int charset, bool hyphenIsWord)
{
    const char16_t c = *unit;
    // The platform's tables answer for every unit, so the query never fails here.
    int cls = 0;
    if (charset == DEFAULT_CHARSET && c > 0x3000)
        cls = CHARCLASS_CJK;
    const int t1 = CharType1(c);
    if (t1 & C1_PUNCT)
        cls |= CHARCLASS_PUNCT;
    else if (t1 & C1_ALPHA) {
        if (cls != CHARCLASS_CJK)
            cls |= CHARCLASS_WORD;
    } else if (t1 & C1_DIGIT)
        cls |= CHARCLASS_DIGIT;
    else if (t1 & C1_SPACE)
        cls |= CHARCLASS_SPACE;
    if (t1 & C1_UPPER)
        cls |= CHARCLASS_UPPER;
    const int t3 = CharType3(c);
    if (t3 & C3_KATAKANA)
        cls |= CHARCLASS_KATAKANA;
    if (t3 & C3_HIRAGANA)
        cls |= CHARCLASS_HIRAGANA;
    if (t3 & C3_IDEOGRAPH)
        cls |= CHARCLASS_IDEOGRAPH;
    if ((t3 & (C3_DIACRITIC | C3_KASHIDA)) && GetIntlEnvironment().IsBidirectionalLocale())
        cls |= CHARCLASS_WORD;
    if (t1 & C1_PUNCT) {
        if (c == u'_' || (hyphenIsWord && c == u'-'))
            cls |= CHARCLASS_WORD;
    }
    return cls;
}

int GetCharClassOf(char16_t unit, int charset, bool hyphenIsWord)
{
    return GetCharClass(&unit, charset, hyphenIsWord);
}

bool IsWordBoundary(const char16_t* unit, int charset, int& previousKind, bool spaceCounts,
                    bool hyphenIsWord)
{
    int cls = GetCharClass(unit, charset, hyphenIsWord);
    if (cls & CHARCLASS_DIGIT)
        cls = CHARCLASS_WORD;
    int kind;
    const int kana = CHARCLASS_KATAKANA | CHARCLASS_HIRAGANA;
    if ((cls & kana) == kana)
        kind = (previousKind & kana) ? previousKind : kana;
    else if (cls & CHARCLASS_KATAKANA)
        kind = CHARCLASS_KATAKANA;
    else if (cls & CHARCLASS_HIRAGANA)
        kind = CHARCLASS_HIRAGANA;
    else if (cls & CHARCLASS_IDEOGRAPH)
        kind = CHARCLASS_IDEOGRAPH;
    else if (cls & CHARCLASS_CJK)
        kind = CHARCLASS_CJK;
    else if (cls & CHARCLASS_WORD)
        kind = CHARCLASS_WORD;
    else if (cls & CHARCLASS_PUNCT)
        kind = CHARCLASS_PUNCT;
    else if ((cls & CHARCLASS_SPACE) && spaceCounts)
        kind = CHARCLASS_SPACE;
    else {
        previousKind = 0;
        return true;
    }
    const bool boundary = previousKind != 0 && (previousKind & kind) == 0;
    previousKind = kind;
    return boundary;
}

char16_t ToLowerAt(const char16_t* text, int index, int caseKind)
{
    return LowerUnit(text[index], caseKind);
}

char16_t ToLowerAndAdvance(const char16_t* text, int& index, int caseKind)
{
    return LowerUnit(text[index++], caseKind);
}

int FindTextNoCase(const char16_t* text, const char16_t* pattern, int caseKind, bool mustEnd,
                   bool foldCase)
{
    if (!pattern || !*pattern)
        return 0;
    if (!text)
        return -1;
    const size_t n = wcrt::wcslen16(text), m = wcrt::wcslen16(pattern);
    auto unit = [&](char16_t c) { return foldCase ? LowerUnit(c, caseKind) : c; };
    for (size_t i = 0; i + m <= n; ++i) {
        size_t j = 0;
        while (j < m && unit(text[i + j]) == unit(pattern[j]))
            ++j;
        if (j == m) {
            if (mustEnd && i + m != n)
                return -1;
            return static_cast<int>(i);
        }
    }
    return -1;
}

bool ContainsNonASCII(const char16_t* text)
{
    for (; text && *text; ++text)
        if (*text > 128)
            return true;
    return false;
}

bool ContainsUnitAbove255(const char16_t* text, int count)
{
    if (!text || count == 0)
        return false;
    for (int i = 0; count < 0 ? text[i] != 0 : i < count; ++i)
        if (text[i] >= 256)
            return true;
    return false;
}

bool IsBlankUnit(const char16_t* unit, bool lineEnds)
{
    switch (*unit) {
    case u'\t': case u' ': return true;
    case u'\n': case u'\r': return lineEnds;
    default: return false;
    }
}

double ParseDouble(const char16_t* text)
{
    return text ? wcrt::wcstod16(text, nullptr) : 0.0;
}

double ParseDoubleNoExponent(const char16_t* text)
{
    if (!text)
        return 0.0;
    std::u16string cut(text);
    const auto at = cut.find_first_of(u"eEdD");
    if (at != std::u16string::npos)
        cut.resize(at);
    return wcrt::wcstod16(cut.c_str(), nullptr);
}

void SetUICharsetForTesting(int charset)
{
    IntlState& s = State();
    s.initialised = true;
    s.uiCharsetRaw = s.uiCharset = charset;
    s.cjk = IsCJKCharset(charset);
    s.uiCodePage = -1;
}

void ResetIntlForTesting()
{
    IntlState& s = State();
    s.initialised = false;
    s.uiCodePage = -1;
    s.keyboardCached = false;
    s.localesComputed = false;
    s.localeNames.clear();
    s.localePointers.clear();
    s.service.reset();
    s.olderService.reset();
}
