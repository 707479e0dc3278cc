#include "Utility/TextHelpers.h"

#include "UtilityFakes/FakeUtilityServices.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }

TEST(TextHelpers, AlphaAndRomanNumbering)
{
    const std::pair<int, const char*> alpha[] = {{0, "0"},    {-5, "0"},  {1, "a"},   {26, "z"},
                                                 {27, "aa"},  {28, "ab"}, {52, "az"}, {53, "ba"},
                                                 {702, "zz"}, {703, "aaa"}};
    for (const auto& [n, text] : alpha) {
        CString out;
        FormatAlphaListNumber(n, out, false);
        EXPECT_EQ(Utf8(out), text) << n;
    }
    CString upper;
    FormatAlphaListNumber(28, upper, true);
    EXPECT_EQ(Utf8(upper), "AB");

    const std::pair<int, const char*> roman[] = {
        {0, "0"},     {4, "iv"},     {9, "ix"},        {14, "xiv"},  {40, "xl"},
        {90, "xc"},   {400, "cd"},   {1994, "mcmxciv"}, {3999, "mmmcmxcix"},
        {4000, "mmmm"}, {12999, "mmmmmmmmmmmmcmxcix"}, {15000, "15m"}, {15004, "15miv"}};
    for (const auto& [n, text] : roman) {
        CString out;
        FormatRomanNumeral(n, out, false);
        EXPECT_EQ(Utf8(out), text) << n;
    }
    CString out;
    FormatRomanNumeral(1994, out, true);
    EXPECT_EQ(Utf8(out), "MCMXCIV");
}

TEST(TextHelpers, SplitCommaList)
{
    struct Case {
        const char16_t* text;
        std::vector<std::string> pieces;
    };
    const Case cases[] = {
        {u"a,\"b,c\",d", {"a", "b,c", "d"}},
        {u"\"say \\\"hi\\\"\",x", {"say \"hi\"", "x"}},
        {u"a,,b", {"a", "", "b"}},
        {u"a,", {"a", ""}},
        {u"plain", {"plain"}},
        {u"", {""}},
        {u" a , b ", {" a ", " b "}},
    };
    for (const Case& c : cases) {
        CStringArray out;
        SplitCommaList(c.text, out);
        std::vector<std::string> got;
        for (INT_PTR i = 0; i < out.GetSize(); ++i)
            got.push_back(Utf8(out[i]));
        EXPECT_EQ(got, c.pieces) << wcrt::Utf16ToUtf8(c.text);
    }
}

TEST(TextHelpers, SplittingWordsLinesAndSimpleLists)
{
    std::vector<CString> out{CString(u"stale")};
    SplitWords(u"  one\ttwo\r\nthree ", out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Utf8(out[2]), "three");
    SplitLines(u"a\r\n\r\nb\rc\n", out);
    ASSERT_EQ(out.size(), 3u);
    EXPECT_EQ(Utf8(out[1]), "b");
    SplitAtChars(nullptr, out, u",");
    EXPECT_TRUE(out.empty());
    SplitAtChars(u"whole", out, u",");
    ASSERT_EQ(out.size(), 1u);

    CStringList list;
    SplitCommaListSimple(u",a,,\"b,c\"", list);
    ASSERT_EQ(list.GetCount(), 3);   // no quoting
    CStringList copy;
    copy.AddTail(CString(u"old"));
    CopyStringList(list, copy);
    ASSERT_EQ(copy.GetCount(), 3);
    POSITION pos = copy.GetHeadPosition();
    EXPECT_EQ(Utf8(copy.GetNext(pos)), "a");

    CStringArray words;
    words.Add(CString(u"old"));
    SplitWordsToArray(u"x y", words);
    ASSERT_EQ(words.GetSize(), 2);

    NameList third{CString(u"Number"), nullptr};
    NameList second{CString(u"String"), &third};
    NameList first{CString(u"Element"), &second};
    CString joined;
    JoinNameList(first, joined);
    EXPECT_EQ(Utf8(joined), "Element,String,Number");
}

TEST(TextHelpers, LineEndingConversions)
{
    struct Case {
        const char16_t* text;
        int mode;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"a\r\n\rb", 10, u"a\n\nb"},
        {u"a\nb\r\nc", 13, u"a\rb\rc"},
        {u"a\r\nb\r\n", 3338, u"a\r\nb\r\n"},
        {u"a\r\nb\n", 3338, u"a\r\nb\r\n"},
        {u"a\r\nb\r", 3338, u"a\r\nb\r\n"},
        {u"a\nb\r\nc\rd", 3338, u"a\r\nb\r\nc\r\nd"},
        {u"a\nb", 7, u"a\nb"},
        {u"", 10, u""},
    };
    for (const Case& c : cases) {
        CString text(c.text);
        const int length = ConvertLineEndings(text, c.mode);
        EXPECT_EQ(text.GetStdString(), c.expected) << wcrt::Utf16ToUtf8(c.text) << " " << c.mode;
        EXPECT_EQ(length, text.GetLength());
    }
    CString out;
    ConvertLFLineEndings(u"a\nb\r", out, 3338);
    EXPECT_EQ(out.GetStdString(), u"a\r\nb\r");
    ConvertLFLineEndings(u"a\nb", out, 13);
    EXPECT_EQ(out.GetStdString(), u"a\rb");
    NormalizeLineEndingsToLF(u"a\r\nb\rc\n", out);
    EXPECT_EQ(out.GetStdString(), u"a\nb\nc\n");
    CString breaks(u"a\r\nb\rc");
    RemoveLineBreaks(breaks);
    EXPECT_EQ(Utf8(breaks), "abc");
}

TEST(TextHelpers, WhiteSpace)
{
    CString out;
    CollapseWhiteSpace(out, u"  a \t\r\n b  ");
    EXPECT_EQ(Utf8(out), " a b ");

    CString text(u"  a \t b\u00A0\u00A0c  ");
    EXPECT_EQ(CollapseWhiteSpaceForCodePage(text, 1252), 6);
    EXPECT_EQ(text.GetStdString(), u"a b c ");

    FakeMarkupRun plain;
    FakeMarkupRun fromEntity;
    fromEntity.auxStrings[u"{TEXT-ENTITY-NAME}"] = u"&nbsp;";
    EXPECT_FALSE(IsCollapsibleSpace(u' ', nullptr));
    EXPECT_TRUE(IsCollapsibleSpace(u' ', &plain));
    EXPECT_TRUE(IsCollapsibleSpace(0xA0, &plain));
    EXPECT_FALSE(IsCollapsibleSpace(0xA0, &fromEntity));
    EXPECT_FALSE(IsCollapsibleSpace(0x2003, &plain));   // above 255
    EXPECT_FALSE(IsCollapsibleSpace(0x200B, &plain));
    EXPECT_TRUE(IsCollapsibleSpaceOrZWSP(0x200B, &plain));

    struct Case {
        const char16_t* a;
        const char16_t* b;
        int flags;
        bool equal;
    };
    const Case cases[] = {
        {u"a\r\nb", u"a\nb", 1, true},   {u"a\rb", u"a\r\nb", 1, true},
        {u"a\r\nb", u"a\nb", 0, false},  {u"A\nB", u"a\r\nb", 3, true},
        {u"A\nB", u"a\r\nb", 1, false},  {u"ab", u"abc", 3, false},
        {nullptr, u"", 3, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(EqualIgnoringLineBreaks(c.a, c.b, c.flags), c.equal);

    EXPECT_EQ(ClampToNonNegative(-3), 0);
    EXPECT_EQ(ClampToNonNegative(3), 3);
    CString zeros(u"000120");
    TrimLeadingChar(zeros, u'0');
    EXPECT_EQ(Utf8(zeros), "120");
}

TEST(TextHelpers, EncodeEntities)
{
    FakeEntityEncoderScope encoder;
    struct Case {
        const char16_t* text;
        bool asciiPasses;
        bool doNotKeep;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"&amp;x", false, false, u"&amp;x"},
        {u"&#233;\u00E9", false, false, u"&#233;&eacute;"},
        {u"&#xE9;", false, false, u"&#xE9;"},
        {u"&#12345;", false, false, u"&amp;#12345;"},   // five digits: not a kept reference
        {u"a & b", false, false, u"a &amp; b"},
        {u"&bogus;", false, false, u"&amp;bogus;"},
        {u"&amp;", false, true, u"&amp;amp;"},
        {u"<a & \u00E9>", true, false, u"<a & &eacute;>"},
        {u"\u20AC\u4E2D", false, false, u"&euro;\u4E2D"},
    };
    for (const Case& c : cases) {
        CString out;
        EncodeEntities(out, 1252, c.text, c.asciiPasses, c.doNotKeep);
        EXPECT_EQ(out.GetStdString(), c.expected) << wcrt::Utf16ToUtf8(c.text);
    }
}

TEST(TextHelpers, DirectiveNames)
{
    EXPECT_TRUE(IsSSIDirective(u"#include"));
    EXPECT_TRUE(IsSSIDirective(u"#FLASTMOD"));
    EXPECT_FALSE(IsSSIDirective(u"include"));
    EXPECT_FALSE(IsSSIDirective(u"#includes"));
    EXPECT_TRUE(IsTemplateDirective(u"VXQZTemplateRegion"));
    EXPECT_TRUE(IsTemplateDirective(u"#begindate"));
    EXPECT_TRUE(IsTemplateDirective(u"#EndLibraryItem"));
    EXPECT_FALSE(IsTemplateDirective(u"#BeginTemplate"));
    EXPECT_FALSE(IsTemplateDirective(nullptr));
}

TEST(TextHelpers, ElementLabels)
{
    FakeMarkupRun div;
    div.tagName = u"DIV";
    div.attributes[u"id"] = u"main";
    div.attributes[u"class"] = u" a  b ";
    FakeMarkupRun span;
    span.tagName = u"span";
    FakeMarkupRun classesOnly;
    classesOnly.tagName = u"p";
    classesOnly.attributes[u"class"] = u"x y";
    FakeKorbaDoc xmlDoc;
    xmlDoc.markupKind = 1;
    FakeMarkupRun original = div;
    original.auxStrings[u"{ORIG-START-TAG-NAME}"] = u"MyTag";

    CString out;
    FormatSelectorLabel(out, div, nullptr);
    EXPECT_EQ(Utf8(out), "#main .a .b");
    FormatSelectorLabel(out, classesOnly, nullptr);
    EXPECT_EQ(Utf8(out), ".x .y");
    FormatSelectorLabel(out, div, &xmlDoc);
    EXPECT_EQ(Utf8(out), "");

    FormatTagLabel(out, div, nullptr, false);
    EXPECT_EQ(Utf8(out), "div#main.a.b");
    FormatTagLabel(out, div, nullptr, true);
    EXPECT_EQ(Utf8(out), "div...");
    FormatTagLabel(out, span, nullptr, true);
    EXPECT_EQ(Utf8(out), "span");
    FormatTagLabel(out, original, &xmlDoc, false);
    EXPECT_EQ(Utf8(out), "MyTag.a.b");
}

// One pixel per character.
class CountingMeasurer : public TextExtentMeasurer {
public:
    int GetTextWidth(const char16_t*, int length) override { return length; }
};

TEST(TextHelpers, EllipsizeTextToWidth)
{
    struct Case {
        const char16_t* text;
        int width;
        bool fromStart;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"abcdef", 6, false, u"abcdef"},
        {u"abcdefgh", 6, false, u"abc..."},
        {u"abcdefgh", 6, true, u"...fgh"},
        {u"abcdefgh", 2, false, u""},
        {u"abcdefgh", 0, false, u""},
        {u"abcdefgh", 3, false, u"ab..."},   // two characters always stay
        {u"abcdefgh", 3, true, u"..."},
    };
    CountingMeasurer dc;
    for (const Case& c : cases) {
        CString text(c.text);
        EllipsizeTextToWidth(dc, text, c.width, c.fromStart);
        EXPECT_EQ(text.GetStdString(), c.expected) << c.width << " " << c.fromStart;
    }
}

TEST(TextHelpers, MenuLabels)
{
    FakeUtilityServices services;
    CString label(u" &File ");
    StripMenuMnemonic(label);
    EXPECT_EQ(Utf8(label), "File");
    label = u"File(&F)";
    StripMenuMnemonic(label);
    EXPECT_EQ(Utf8(label), "File(F)");
    services.interfaceLanguage = u"jpn";
    label = u"File(&F)";
    StripMenuMnemonic(label);
    EXPECT_EQ(Utf8(label), "File");
    label = u"&Edit";
    StripMenuMnemonic(label);
    EXPECT_EQ(Utf8(label), "Edit");
}

class BlockSource : public ClipboardDataSource {
public:
    std::map<UINT, std::vector<BYTE>> blocks;
    bool HasFormat(UINT format) override { return blocks.count(format) != 0; }
    bool GetGlobalData(UINT format, std::vector<BYTE>& block) override
    {
        block = blocks[format];
        return true;
    }
};

TEST(TextHelpers, ClipboardFormatText)
{
    BlockSource source;
    source.blocks[13] = {'h', 0, 0xE9, 0, 0, 0, 'x', 0};
    source.blocks[1] = {'a', 0xE9, 0};
    source.blocks[49300] = {'<', 'b', '>', 0xC3, 0xA9, 0};
    source.blocks[49301] = {'n', 'o', 'e', 'n', 'd'};
    CString out;
    EXPECT_TRUE(GetClipboardFormatText(source, out, 13));
    EXPECT_EQ(out.GetStdString(), u"h\u00E9");
    EXPECT_TRUE(GetClipboardFormatText(source, out, 1));
    EXPECT_EQ(out.GetStdString(), u"a\u00E9");
    EXPECT_TRUE(GetClipboardFormatText(source, out, 49300));
    EXPECT_EQ(out.GetStdString(), u"<b>\u00E9");
    out = u"kept";
    EXPECT_TRUE(GetClipboardFormatText(source, out, 49301));   // not a terminated string
    EXPECT_EQ(Utf8(out), "kept");
    EXPECT_FALSE(GetClipboardFormatText(source, out, 2));
}

bool MenuStrings(HINSTANCE, UINT id, std::u16string& text)
{
    switch (id) {
    case 10403: text = u"&_"; return true;
    case 500: text = u"Ctrl+"; return true;
    case 501: text = u"S"; return true;
    default: return false;
    }
}

TEST(TextHelpers, LocalisedStringHelpers)
{
    SetStringResourceLoader(MenuStrings);
    CString label(u"&Save_As");
    RemoveCharsOfString(label);
    EXPECT_EQ(Utf8(label), "SaveAs");
    label = u"Save";
    AppendAcceleratorText(label, 500, 501);
    EXPECT_EQ(Utf8(label), "Save\tCtrl+S");
    SetStringResourceLoader(nullptr);
}

TEST(TextHelpers, HexBytesAndNarrowComparison)
{
    const BYTE bytes[] = {0x00, 0x7F, 0xA5, 0xFF};
    char16_t hex[9];
    BytesToHex(4, bytes, hex);
    EXPECT_EQ(std::u16string(hex), u"007FA5FF");
    BYTE back[5] = {1, 1, 1, 1, 1};
    HexToBytes(8, hex, back);
    EXPECT_EQ(0, memcmp(back, bytes, 4));
    EXPECT_EQ(back[4], 0);

    const std::locale c = std::locale::classic();
    EXPECT_TRUE(EqualsIgnoreCase("Content-Type", "CONTENT-type", c));
    EXPECT_FALSE(EqualsIgnoreCase("Content-Type", "Content-Typ", c));
    EXPECT_FALSE(EqualsIgnoreCase("abc", nullptr, c));
}

TEST(TextHelpers, CurrentDateTimeUsesTheUsersForms)
{
    CString out;
    FormatCurrentDateTime(out);
    // "M/D/YYYY H:MM AM" in the default forms.
    EXPECT_GE(out.GetLength(), 16);
    EXPECT_EQ(out.Replace(u'/', u'-'), 2);
    EXPECT_EQ(out.Replace(u':', u'-'), 1);
    EXPECT_TRUE(out.Right(2) == u"AM" || out.Right(2) == u"PM");
}

} // namespace
