// Small text routines shared across the editor: list numbering, comma lists and words, line
// breaks and white space, entity encoding, server-side-include and template directives,
// element labels, shortening text to a width, menu labels, hex bytes and clipboard text.
#pragma once

#include "base/WinTypes.h"
#include "framework/CArray.h"
#include "framework/CList.h"
#include "framework/CString.h"

#include <locale>
#include <string>
#include <vector>

class IKorbaDoc;
class MarkupRunView;

// Numbering -------------------------------------------------------------------------------------
void FormatAlphaListNumber(int number, CString& out, bool upperCase);
void FormatRomanNumeral(int number, CString& out, bool upperCase);

// Lists and words ------------------------------------------------------------------------------
void SplitCommaList(const char16_t* text, CStringArray& out);
void SplitCommaListSimple(const char16_t* text, CStringList& out);
void SplitAtChars(const char16_t* text, std::vector<CString>& out, const char16_t* delimiters);
void SplitLines(const char16_t* text, std::vector<CString>& out);
void SplitWords(const char16_t* text, std::vector<CString>& out);
void SplitWordsToArray(const char16_t* text, CStringArray& out);
void CopyStringList(const CStringList& source, CStringList& out);

// A first name and a chain of further names (the type lists of code hints).
struct NameList {
    CString name;
    const NameList* next = nullptr;
};
void JoinNameList(const NameList& names, CString& out);

// Line breaks and white space ------------------------------------------------------------------
constexpr int kLineEndLF = 10;
constexpr int kLineEndCR = 13;
constexpr int kLineEndCRLF = 3338;   // CR and LF read as one 16-bit number

int ConvertLineEndings(CString& text, int mode);
void ConvertLFLineEndings(const char16_t* text, CString& out, int mode);
void NormalizeLineEndingsToLF(const char16_t* text, CString& out);
void RemoveLineBreaks(CString& text);
void CollapseWhiteSpace(CString& out, const char16_t* text);
int CollapseWhiteSpaceForCodePage(CString& text, int codePage);
bool IsCollapsibleSpace(char16_t c, const MarkupRunView* textRun);
bool IsCollapsibleSpaceOrZWSP(char16_t c, const MarkupRunView* textRun);
constexpr int kCompareLineBreaksAlike = 1;
constexpr int kCompareNoCase = 2;
bool EqualIgnoringLineBreaks(const char16_t* a, const char16_t* b, int flags);
inline int ClampToNonNegative(int value) { return value < 0 ? 0 : value; }
void TrimLeadingChar(CString& text, char16_t c);
// Removes every character of the localised string 10403.
void RemoveCharsOfString(CString& text);

// Markup and labels -----------------------------------------------------------------------------
void EncodeEntities(CString& out, int codePage, const char16_t* text, bool asciiPasses,
                    bool doNotKeepReferences);
bool IsSSIDirective(const char16_t* name);
bool IsTemplateDirective(const char16_t* name);
void FormatSelectorLabel(CString& out, const MarkupRunView& element, IKorbaDoc* document);
void FormatTagLabel(CString& out, const MarkupRunView& element, IKorbaDoc* document,
                    bool shortForm);

// Measures text the way a device context with the caller's font would.
class TextExtentMeasurer {
public:
    virtual ~TextExtentMeasurer() = default;
    virtual int GetTextWidth(const char16_t* text, int length) = 0;
};
void EllipsizeTextToWidth(TextExtentMeasurer& dc, CString& text, int width, bool fromStart);

void StripMenuMnemonic(CString& label);
void AppendAcceleratorText(CString& label, UINT firstId, UINT secondId);
void FormatCurrentDateTime(CString& out);

// A clipboard or drag-and-drop data object: the bytes of a format as a global memory block.
class ClipboardDataSource {
public:
    virtual ~ClipboardDataSource() = default;
    virtual bool HasFormat(UINT format) = 0;
    virtual bool GetGlobalData(UINT format, std::vector<BYTE>& block) = 0;
};
bool GetClipboardFormatText(ClipboardDataSource& data, CString& out, UINT format);

// 'out' receives 2 * count characters and a terminating zero.
void BytesToHex(int count, const BYTE* bytes, char16_t* out);
// 'out' receives digitCount / 2 bytes and a terminating zero byte.
void HexToBytes(int digitCount, const char16_t* hex, BYTE* out);
bool EqualsIgnoreCase(const std::string& a, const char* b, const std::locale& locale);
