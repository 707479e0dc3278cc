// The international layer: which character set the user interface speaks, mappings between
// font character sets, code pages and locale ids, the installed interface locales, and small
// language-dependent text routines (character classes, case-insensitive search, CSS
// font-family quoting, number parsing). UI thread only.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <string>

// Font character sets.
constexpr int ANSI_CHARSET = 0;
constexpr int DEFAULT_CHARSET = 1;
constexpr int SYMBOL_CHARSET = 2;
constexpr int SHIFTJIS_CHARSET = 128;
constexpr int HANGUL_CHARSET = 129;
constexpr int GB2312_CHARSET = 134;
constexpr int CHINESEBIG5_CHARSET = 136;
constexpr int GREEK_CHARSET = 161;
constexpr int TURKISH_CHARSET = 162;
constexpr int HEBREW_CHARSET = 177;
constexpr int ARABIC_CHARSET = 178;
constexpr int BALTIC_CHARSET = 186;
constexpr int RUSSIAN_CHARSET = 204;
constexpr int THAI_CHARSET = 222;
constexpr int EASTEUROPE_CHARSET = 238;
constexpr int OEM_CHARSET = 255;

// Character-class bits of GetCharClass.
constexpr int CHARCLASS_WORD = 0x1;
constexpr int CHARCLASS_DIGIT = 0x2;
constexpr int CHARCLASS_SPACE = 0x4;
constexpr int CHARCLASS_PUNCT = 0x8;
constexpr int CHARCLASS_UPPER = 0x10;
constexpr int CHARCLASS_CJK = 0x20;
constexpr int CHARCLASS_KATAKANA = 0x40;
constexpr int CHARCLASS_HIRAGANA = 0x80;
constexpr int CHARCLASS_IDEOGRAPH = 0x100;

// The logical font the user interface is drawn with (the fields the program reads).
struct IntlLogFont {
    int32_t lfHeight = 0;
    int32_t lfWidth = 0;
    int32_t lfEscapement = 0;
    int32_t lfOrientation = 0;
    int32_t lfWeight = 0;
    uint8_t lfItalic = 0;
    uint8_t lfUnderline = 0;
    uint8_t lfStrikeOut = 0;
    uint8_t lfCharSet = 0;
    uint8_t lfOutPrecision = 0;
    uint8_t lfClipPrecision = 0;
    uint8_t lfQuality = 0;
    uint8_t lfPitchAndFamily = 0;
    char16_t lfFaceName[32] = {};
};

// Pure mappings ---------------------------------------------------------------------------
int CharsetToCodePage(int charset);
int CodePageToCharset(int codePage);
int CharsetToLCID(int charset);
int ResolveCodePage(int codePage);
bool IsCJKCodePage(int codePage);
bool IsJapaneseCodePage(int codePage);
bool IsCJKCharset(int charset);
bool IsWesternCharset(int charset);

// The code page the encodings table uses for new documents, and the system default one
// (the CJK page of a CJK interface, else 1252). Both belong to the document encodings
// (DocumentModel/DocEncoding.h); declared here for the text-file code.
int32_t GetNewDocumentCodePage();
int32_t GetSystemDefaultCodePage();

// User interface and keyboard ----------------------------------------------------------------
void InitIntl();
void ReleaseIntl();
int GetUICharset();
int GetUICharsetRaw();
int GetUICodePage();
int GetUICJKLanguage();
bool IsJapaneseUI();
bool IsKoreanUI();
bool IsSimplifiedChineseUI();
bool IsTraditionalChineseUI();
bool IsJapaneseLanguageUI();
bool IsEastAsianLanguageUI();
const char16_t* GetUIFontName();
const char16_t* GetDefaultFontName();
void GetUIFontLogFont(IntlLogFont& font);
int GetUILanguageCodePage();
bool IsCJKUILanguage();
bool IsKoreanWindows52();
bool IsWindowsBeforeVista();
bool IsSimplifiedChineseOldWindows();
int GetKeyboardCodePage();
int GetKeyboardCharset();
// The ANSI code page of a Windows language id (0 for an unknown one).
int LanguageIdToAnsiCodePage(uint16_t languageId);

// Locales --------------------------------------------------------------------------------
namespace ibIntl {
// Null-terminated, computed once per process (until ReleaseIntl).
const char16_t* const* GetInstalledLocales();
} // namespace ibIntl
void SetDefaultUILocale(CString& locale);
void MapLocaleToBaseLocale(const char16_t* locale, CString& base);
CString GetUILanguageLocale();
// The same rule for a given language id.
CString LanguageIdToUILocale(uint16_t languageId);

// Text routines ----------------------------------------------------------------------------
void QuoteFontFamilyNames(CString& list, bool singleQuotes);
int GetCharClass(const char16_t* unit, int charset, bool hyphenIsWord);
int GetCharClassOf(char16_t unit, int charset, bool hyphenIsWord);
bool IsWordBoundary(const char16_t* unit, int charset, int& previousKind, bool spaceCounts,
                    bool hyphenIsWord);
// caseKind 1 lowers with the Unicode simple mapping; other kinds use the ANSI-only rule of
// CJK interfaces when the interface is CJK.
int FindTextNoCase(const char16_t* text, const char16_t* pattern, int caseKind, bool mustEnd,
                   bool foldCase);
char16_t ToLowerAt(const char16_t* text, int index, int caseKind = 0);
char16_t ToLowerAndAdvance(const char16_t* text, int& index, int caseKind = 0);
bool ContainsNonASCII(const char16_t* text);
bool ContainsUnitAbove255(const char16_t* text, int count);
bool IsBlankUnit(const char16_t* unit, bool lineEnds);
double ParseDouble(const char16_t* text);
double ParseDoubleNoExponent(const char16_t* text);
inline int UnitCountToCharCount(int count) { return count; }
inline int CharIndexAfter(int index) { return index + 1; }
inline int CharIndexBefore(const char16_t*, int index) { return index <= 1 ? 0 : index - 1; }
inline const char16_t* CharPointerBefore(const char16_t* start, const char16_t* end)
{
    return end > start ? end - 1 : start;
}

// For tests and start-up code that must pin the interface's character set and language.
void SetUICharsetForTesting(int charset);
void ResetIntlForTesting();
