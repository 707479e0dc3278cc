#include "Utility/TextHelpers.h"

#include "Utility/IntlUtil.h"
#include "Utility/UtilityServices.h"
#include "base/CodePage.h"
#include "base/WideCrt.h"
#include "framework/StringUtf8.h"

#include <ctime>

namespace {

bool IsLineBreak(char16_t c) { return c == u'\r' || c == u'\n'; }

bool IsCodePageWhiteSpace(char16_t c, int codePage)
{
    return (GetCharClassOf(c, CodePageToCharset(codePage), false) & CHARCLASS_SPACE) != 0;
}

CString LoadResourceText(UINT id)
{
    CString text;
    text.LoadString(id);
    return text;
}

void SplitClasses(const CString& value, std::vector<CString>& classes)
{
    SplitWords(value, classes);
}

CString UnquotePiece(const CString& piece)
{
    const int n = piece.GetLength();
    if (n >= 2 && piece[0] == u'"' && piece[n - 1] == u'"') {
        CString inner = piece.Mid(1, n - 2);
        inner.Replace(u"\\\"", u"\"");
        return inner;
    }
    return piece;
}

// The length of a numeric character reference at 'text' ("&#233;", "&#xE9;"), or 0.
int NumericReferenceLength(const char16_t* text)
{
    if (text[0] != u'&' || text[1] != u'#')
        return 0;
    int i = 2;
    const bool hex = text[i] == u'x' || text[i] == u'X';
    if (hex)
        ++i;
    const int first = i;
    while (i - first < 4 && (hex ? wcrt::iswxdigit16(text[i]) : wcrt::iswdigit16(text[i])))
        ++i;
    if (i == first || text[i] != u';')
        return 0;
    return i + 1;
}

} // namespace

// Numbering ---------------------------------------------------------------------------------------

void FormatAlphaListNumber(int number, CString& out, bool upperCase)
{
    if (number < 1) {
        out.Format(u"%d", 0);
        return;
    }
    std::u16string digits;
    unsigned n = static_cast<unsigned>(number);
    while (n > 0) {
        --n;
        digits.insert(digits.begin(), char16_t((upperCase ? u'A' : u'a') + n % 26));
        n /= 26;
    }
    out = CString(digits);
}

void FormatRomanNumeral(int number, CString& out, bool upperCase)
{
    if (number < 1) {
        out.Format(u"%d", 0);
        return;
    }
    const char16_t* letters = upperCase ? u"MDCLXVI" : u"mdclxvi";
    out.Empty();
    int n = number;
    if (n / 1000 > 12) {
        out.Format(u"%d%c", n / 1000, letters[0]);
        n %= 1000;
    }
    int unit = 1000;
    int letter = 0;
    while (n > 0) {
        while (n >= unit) {
            out += letters[letter];
            n -= unit;
        }
        unit /= 10;
        if (unit == 0)
            break;
        if (n / unit == 9) {
            out += letters[letter + 2];
            out += letters[letter];
            n -= 9 * unit;
        }
        if (n / unit >= 5) {
            out += letters[letter + 1];
            n -= 5 * unit;
        }
        if (n / unit == 4) {
            out += letters[letter + 2];
            out += letters[letter + 1];
            n -= 4 * unit;
        }
        letter += 2;
    }
}

// Lists and words -------------------------------------------------------------------------------

void SplitCommaList(const char16_t* text, CStringArray& out)
{
    CString rest(text ? text : u"");
    if (rest.Find(u',') < 0) {
        out.Add(rest);
        return;
    }
    for (;;) {
        int cut = -1;
        bool quoted = false;
        for (int i = 0; i < rest.GetLength(); ++i) {
            const char16_t c = rest[i];
            if (c == u'"' && (i == 0 || rest[i - 1] != u'\\'))
                quoted = !quoted;
            else if (c == u',' && !quoted) {
                cut = i;
                break;
            }
        }
        if (cut < 0) {
            out.Add(UnquotePiece(rest));
            return;
        }
        out.Add(UnquotePiece(rest.Left(cut)));
        rest = rest.Mid(cut + 1);
    }
}

void SplitCommaListSimple(const char16_t* text, CStringList& out)
{
    std::vector<CString> pieces;
    SplitAtChars(text, pieces, u",");
    for (const CString& piece : pieces)
        out.AddTail(piece);
}

void SplitAtChars(const char16_t* text, std::vector<CString>& out, const char16_t* delimiters)
{
    out.clear();
    if (!text)
        return;
    CString piece;
    for (const char16_t* p = text;; ++p) {
        if (!*p || wcrt::wcschr16(delimiters, *p)) {
            if (!piece.IsEmpty())
                out.push_back(piece);
            piece.Empty();
            if (!*p)
                break;
        } else {
            piece += *p;
        }
    }
}

void SplitLines(const char16_t* text, std::vector<CString>& out) { SplitAtChars(text, out, u"\r\n"); }

void SplitWords(const char16_t* text, std::vector<CString>& out)
{
    SplitAtChars(text, out, u" \t\n\r");
}

void SplitWordsToArray(const char16_t* text, CStringArray& out)
{
    out.RemoveAll();
    std::vector<CString> words;
    SplitWords(text, words);
    for (const CString& word : words)
        out.Add(word);
}

void CopyStringList(const CStringList& source, CStringList& out)
{
    out.RemoveAll();
    for (POSITION pos = source.GetHeadPosition(); pos;)
        out.AddTail(source.GetNext(pos));
}

void JoinNameList(const NameList& names, CString& out)
{
    out = names.name;
    for (const NameList* next = names.next; next; next = next->next) {
        out += u',';
        out += next->name;
    }
}

// Line breaks and white space ------------------------------------------------------------------

int ConvertLineEndings(CString& text, int mode)
{
    const int n = text.GetLength();
    if (mode == kLineEndLF || mode == kLineEndCR) {
        CString out;
        out.Preallocate(n);
        for (int i = 0; i < n; ++i) {
            const char16_t c = text[i];
            if (c == u'\r') {
                out += char16_t(mode);
                if (i + 1 < n && text[i + 1] == u'\n')
                    ++i;
            } else if (c == u'\n') {
                out += char16_t(mode);
            } else {
                out += c;
            }
        }
        text = out;
    } else if (mode == kLineEndCRLF) {
        int firstOdd = -1;
        for (int i = 0; i < n; ++i) {
            if (text[i] == u'\r' && i + 1 < n && text[i + 1] == u'\n') {
                ++i;
            } else if (IsLineBreak(text[i])) {
                firstOdd = i;
                break;
            }
        }
        if (firstOdd == n - 1) {
            text.SetAt(firstOdd, u'\r');
            text += u'\n';
        } else if (firstOdd >= 0) {
            CString out;
            out.Preallocate(n + n / 8);
            for (int i = 0; i < n; ++i) {
                const char16_t c = text[i];
                if (IsLineBreak(c)) {
                    out += u"\r\n";
                    if (c == u'\r' && i + 1 < n && text[i + 1] == u'\n')
                        ++i;
                } else {
                    out += c;
                }
            }
            text = out;
        }
    }
    return text.GetLength();
}

void ConvertLFLineEndings(const char16_t* text, CString& out, int mode)
{
    out.Empty();
    if (!text)
        return;
    for (const char16_t* p = text; *p; ++p) {
        if (*p != u'\n' || mode == kLineEndLF)
            out += *p;
        else if (mode == kLineEndCR)
            out += u'\r';
        else
            out += u"\r\n";
    }
}

void NormalizeLineEndingsToLF(const char16_t* text, CString& out)
{
    out.Empty();
    if (!text)
        return;
    for (const char16_t* p = text; *p; ++p) {
        if (*p == u'\r') {
            out += u'\n';
            if (p[1] == u'\n')
                ++p;
        } else {
            out += *p;
        }
    }
}

void RemoveLineBreaks(CString& text)
{
    text.Remove(u'\r');
    text.Remove(u'\n');
}

void CollapseWhiteSpace(CString& out, const char16_t* text)
{
    out.Empty();
    if (!text)
        return;
    bool inRun = false;
    for (const char16_t* p = text; *p; ++p) {
        const bool space = *p == u' ' || *p == u'\t' || *p == u'\n' || *p == u'\r';
        if (space) {
            if (!inRun)
                out += u' ';
            inRun = true;
        } else {
            out += *p;
            inRun = false;
        }
    }
}

int CollapseWhiteSpaceForCodePage(CString& text, int codePage)
{
    CString out;
    bool pending = false;
    for (int i = 0; i < text.GetLength(); ++i) {
        const char16_t c = text[i];
        if (IsCodePageWhiteSpace(c, codePage)) {
            pending = !out.IsEmpty();
        } else {
            if (pending)
                out += u' ';
            pending = false;
            out += c;
        }
    }
    if (pending)
        out += u' ';
    text = out;
    return text.GetLength();
}

bool IsCollapsibleSpace(char16_t c, const MarkupRunView* textRun)
{
    if (!textRun)
        return false;
    CString entity;
    if (textRun->GetAuxString(u"{TEXT-ENTITY-NAME}", entity) &&
        (entity == u"&nbsp;" || entity == u"nbsp"))
        return false;
    return c <= 255 && wcrt::iswspace16(c);
}

bool IsCollapsibleSpaceOrZWSP(char16_t c, const MarkupRunView* textRun)
{
    return IsCollapsibleSpace(c, textRun) || c == 0x200B;
}

bool EqualIgnoringLineBreaks(const char16_t* a, const char16_t* b, int flags)
{
    if (!a || !b)
        return false;
    while (*a && *b) {
        if ((flags & kCompareLineBreaksAlike) && IsLineBreak(*a) && IsLineBreak(*b)) {
            a += (a[0] == u'\r' && a[1] == u'\n') ? 2 : 1;
            b += (b[0] == u'\r' && b[1] == u'\n') ? 2 : 1;
            continue;
        }
        char16_t ca = *a, cb = *b;
        if (flags & kCompareNoCase) {
            ca = wcrt::towlower16(ca);
            cb = wcrt::towlower16(cb);
        }
        if (ca != cb)
            return false;
        ++a;
        ++b;
    }
    return !*a && !*b;
}

void TrimLeadingChar(CString& text, char16_t c) { text.TrimLeft(c); }

void RemoveCharsOfString(CString& text)
{
    const CString remove = LoadResourceText(10403);
    for (int i = 0; i < remove.GetLength(); ++i)
        text.Remove(remove[i]);
}

// Markup and labels -----------------------------------------------------------------------------

void EncodeEntities(CString& out, int codePage, const char16_t* text, bool asciiPasses,
                    bool doNotKeepReferences)
{
    out.Empty();
    if (!text)
        return;
    std::unique_ptr<EntityEncoder> encoder = CreateEntityEncoder(codePage);
    for (const char16_t* p = text; *p;) {
        const char16_t c = *p;
        if (asciiPasses && c < 127) {
            out += c;
            ++p;
            continue;
        }
        if (!doNotKeepReferences && c == u'&') {
            int length = NumericReferenceLength(p);
            if (!length && encoder) {
                const char16_t* semicolon = wcrt::wcschr16(p, u';');
                if (semicolon && semicolon > p + 1 && encoder->FindEntity(p) > 0)
                    length = static_cast<int>(semicolon - p) + 1;
            }
            if (length) {
                out.Append(p, length);
                p += length;
                continue;
            }
        }
        const char16_t* name = encoder ? encoder->GetEntityName(c) : nullptr;
        if (name) {
            out += u'&';
            out += name;
            out += u';';
        } else {
            out += c;
        }
        ++p;
    }
}

bool IsSSIDirective(const char16_t* name)
{
    static const char16_t* const kNames[] = {
        u"#break", u"#config", u"#echo",  u"#endif",    u"#elif",  u"#else",
        u"#exec",  u"#email",  u"#flastmod", u"#fsize", u"#goto",  u"#include",
        u"#if",    u"#label",  u"#odbc",  u"#printenv", u"#set",
    };
    if (!name)
        return false;
    for (const char16_t* known : kNames) {
        if (wcrt::wcsicmp16(name, known) == 0)
            return true;
    }
    return false;
}

bool IsTemplateDirective(const char16_t* name)
{
    if (!name)
        return false;
    if (wcrt::wcsncmp16(name, u"VXQZ", 4) == 0)
        return true;
    for (const char16_t* known : {u"#BeginDate", u"#EndDate", u"#BeginLibraryItem", u"#EndLibraryItem"}) {
        if (wcrt::wcsicmp16(name, known) == 0)
            return true;
    }
    return false;
}

void FormatSelectorLabel(CString& out, const MarkupRunView& element, IKorbaDoc* document)
{
    out.Empty();
    if (document && document->GetMarkupKind() == 1)
        return;
    CString id;
    if (element.GetAttribute(u"id", id) && !id.IsEmpty())
        out = u"#" + id;
    CString classValue;
    std::vector<CString> classes;
    if (element.GetAttribute(element.GetClassAttributeName(document), classValue))
        SplitClasses(classValue, classes);
    for (size_t i = 0; i < classes.size(); ++i) {
        if (!out.IsEmpty())
            out += u' ';
        out += u'.';
        out += classes[i];
    }
}

void FormatTagLabel(CString& out, const MarkupRunView& element, IKorbaDoc* document, bool shortForm)
{
    const bool original = document && document->GetMarkupKind() == 1;
    CString name;
    if (!original || !element.GetAuxString(u"{ORIG-START-TAG-NAME}", name) || name.IsEmpty()) {
        name = element.GetTagName();
        name.MakeLower();
    }
    out = name;
    CString id;
    const bool hasId = !original && element.GetAttribute(u"id", id) && !id.IsEmpty();
    CString classValue;
    std::vector<CString> classes;
    if (element.GetAttribute(element.GetClassAttributeName(document), classValue))
        SplitClasses(classValue, classes);
    if (shortForm) {
        if (hasId || !classes.empty())
            out += u"...";
        return;
    }
    if (hasId)
        out += u"#" + id;
    for (const CString& cls : classes)
        out += u"." + cls;
}

void EllipsizeTextToWidth(TextExtentMeasurer& dc, CString& text, int width, bool fromStart)
{
    static const char16_t kDots[] = u"...";
    if (dc.GetTextWidth(text, text.GetLength()) <= width)
        return;
    if (width == 0 || dc.GetTextWidth(kDots, 3) > width) {
        text.Empty();
        return;
    }
    const CString whole = text;
    const int n = whole.GetLength();
    CString candidate;
    if (!fromStart) {
        // The whole text is tried twice before characters go; two always stay.
        for (int step = 0;; ++step) {
            const int keep = step == 0 ? n : n - step + 1;
            candidate = whole.Left(keep) + kDots;
            if (dc.GetTextWidth(candidate, candidate.GetLength()) <= width || keep <= 2)
                break;
        }
    } else {
        for (int drop = 1; drop <= n; ++drop) {
            candidate = kDots + whole.Mid(drop);
            if (dc.GetTextWidth(candidate, candidate.GetLength()) <= width)
                break;
        }
    }
    text = candidate;
}

void StripMenuMnemonic(CString& label)
{
    if (GetUtilityServices().GetInterfaceLanguage().CompareNoCase(u"jpn") == 0) {
        const int open = label.Find(u"(&");
        if (open >= 0) {
            label = label.Left(open);
            return;
        }
    }
    label.Remove(u'&');
    label.Trim();
}

void AppendAcceleratorText(CString& label, UINT firstId, UINT secondId)
{
    label += u'\t';
    label += LoadResourceText(firstId);
    label += LoadResourceText(secondId);
}

void FormatCurrentDateTime(CString& out)
{
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    UtilityServices& services = GetUtilityServices();
    const CString date = services.FormatShortDate(local);
    const CString time = services.FormatShortTime(local);
    out.Format(u"%s %s", date, time);
}

bool GetClipboardFormatText(ClipboardDataSource& data, CString& out, UINT format)
{
    constexpr UINT kText = 1, kOemText = 7, kUnicodeText = 13;
    if (!data.HasFormat(format))
        return false;
    std::vector<BYTE> block;
    if (!data.GetGlobalData(format, block))
        return false;
    // A valid string ends inside its block.
    if (format == kUnicodeText) {
        const size_t units = block.size() / 2;
        for (size_t i = 0; i < units; ++i) {
            if (block[2 * i] == 0 && block[2 * i + 1] == 0) {
                std::u16string text(i, u'\0');
                for (size_t k = 0; k < i; ++k)
                    text[k] = char16_t(block[2 * k] | block[2 * k + 1] << 8);
                out = CString(text);
                break;
            }
        }
        return true;
    }
    for (size_t i = 0; i < block.size(); ++i) {
        if (block[i] == 0) {
            const char* bytes = reinterpret_cast<const char*>(block.data());
            if (format == kText || format == kOemText) {
                const UINT cp = format == kText ? GetACP() : GetOEMCP();
                const int units = MultiByteToWideChar(cp, 0, bytes, int(i), nullptr, 0);
                std::u16string text(size_t(units > 0 ? units : 0), u'\0');
                if (units > 0)
                    MultiByteToWideChar(cp, 0, bytes, int(i), text.data(), units);
                out = CString(text);
            } else {
                out = framework::FromUtf8(std::string_view(bytes, i));
            }
            break;
        }
    }
    return true;
}

void BytesToHex(int count, const BYTE* bytes, char16_t* out)
{
    static const char16_t kDigits[] = u"0123456789ABCDEF";
    for (int i = 0; i < count; ++i) {
        *out++ = kDigits[bytes[i] >> 4];
        *out++ = kDigits[bytes[i] & 15];
    }
    *out = 0;
}

void HexToBytes(int digitCount, const char16_t* hex, BYTE* out)
{
    auto value = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9')
            return c - u'0';
        if (c >= u'A' && c <= u'F')
            return c - u'A' + 10;
        if (c >= u'a' && c <= u'f')
            return c - u'a' + 10;
        return 0;
    };
    for (int i = 0; i + 1 < digitCount; i += 2)
        *out++ = BYTE(value(hex[i]) << 4 | value(hex[i + 1]));
    *out = 0;
}

bool EqualsIgnoreCase(const std::string& a, const char* b, const std::locale& locale)
{
    if (!b || a.size() != std::char_traits<char>::length(b))
        return false;
    const auto& ctype = std::use_facet<std::ctype<char>>(locale);
    for (size_t i = 0; i < a.size(); ++i) {
        if (ctype.toupper(a[i]) != ctype.toupper(b[i]))
            return false;
    }
    return true;
}
