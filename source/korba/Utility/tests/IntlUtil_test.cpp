#include "Utility/IntlUtil.h"
#include "Utility/FakeIntlEnvironment.h"

#include "QZLog/QZLog.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(IntlUtil, MappingTables)
{
    struct Row { int charset, codePage, lcid; };
    for (const Row& r : std::vector<Row>{{0, 1252, 1033}, {1, 1200, 1024}, {2, 1252, 1033}, {128, 932, 1041},
                                         {129, 949, 1042}, {134, 936, 2052}, {136, 950, 1028}, {204, 1251, 1024},
                                         {238, 1250, 1024}, {222, 874, 1024}, {77, 1252, 1024}}) {
        EXPECT_EQ(CharsetToCodePage(r.charset), r.codePage) << r.charset;
        EXPECT_EQ(CharsetToLCID(r.charset), r.lcid) << r.charset;
    }
    for (int cp : {874, 932, 936, 949, 950, 1250, 1251, 1252, 1253, 1254, 1255, 1256, 1257})
        EXPECT_EQ(CharsetToCodePage(CodePageToCharset(cp)), cp);
    EXPECT_EQ(CodePageToCharset(65001), 1);
    EXPECT_TRUE(IsCJKCodePage(51932));
    EXPECT_FALSE(IsCJKCodePage(54936));
    EXPECT_TRUE(IsJapaneseCodePage(50220));
    EXPECT_FALSE(IsJapaneseCodePage(949));
    EXPECT_TRUE(IsWesternCharset(255));
    EXPECT_FALSE(IsWesternCharset(1));
}

TEST(IntlUtil, UILanguageLocale)
{
    struct Row { uint16_t id; const char16_t* locale; };
    for (const Row& r : std::vector<Row>{{0x0804, u"zh_CN"}, {0x0404, u"zh_TW"}, {0x0C04, u"zh_TW"},
                                         {0x1004, u"zh_TW"}, {0x0004, u"zh_CN"}, {0x0409, u"en_US"},
                                         {0x0411, u"ja_JP"}, {0x0416, u"pt_BR"}, {0x0425, u"en_US"}})
        EXPECT_EQ(LanguageIdToUILocale(r.id), CString(r.locale)) << r.id;
    FakeIntlEnvironment env;
    env.uiLanguage = 0x0407;
    EXPECT_EQ(GetUILanguageLocale(), CString(u"de_DE"));
}

TEST(IntlUtil, InterfaceStateFollowsStartUp)
{
    FakeIntlEnvironment env;
    env.UseInterface(128, u"jpn", u"ja");
    EXPECT_TRUE(IsJapaneseUI());
    EXPECT_EQ(GetUICodePage(), 932);
    EXPECT_EQ(GetUICJKLanguage(), 1);
    EXPECT_TRUE(IsJapaneseLanguageUI());
    EXPECT_TRUE(IsEastAsianLanguageUI());
    EXPECT_EQ(GetUILanguageCodePage(), 932);
    EXPECT_TRUE(IsCJKUILanguage());
    EXPECT_EQ(GetSystemDefaultCodePage(), 932);
    EXPECT_EQ(std::u16string(GetUIFontName()), u"Test Sans");

    env.UseInterface(0, u"ENU", u"en");
    EXPECT_EQ(GetUICJKLanguage(), 0);
    EXPECT_FALSE(IsEastAsianLanguageUI());
    EXPECT_EQ(GetUILanguageCodePage(), 1252);
    IntlLogFont font;
    GetUIFontLogFont(font);
    EXPECT_EQ(font.lfCharSet, 0);
    EXPECT_EQ(font.lfPitchAndFamily, 0x22);
    EXPECT_EQ(font.lfWeight, 400);

    // Keyboard: follows the layout's language on every call.
    env.keyboardLanguage = 0x0419;
    EXPECT_EQ(GetKeyboardCodePage(), 1251);
    EXPECT_EQ(GetKeyboardCharset(), 204);
    env.keyboardLanguage = 0x0405;
    EXPECT_EQ(GetKeyboardCodePage(), 1250);
}

TEST(IntlUtil, InstalledLocalesInPreferenceOrderWithAliases)
{
    FakeIntlEnvironment env;
    env.installed = {u"fr_FR", u"en_US"};
    env.preferredLocales = {u"fr_FR"};
    auto sink = std::make_shared<QZLogMemorySink>();
    QZLogAddSink(sink);
    QZLogSetEnabled(true);
    const char16_t* const* list = ibIntl::GetInstalledLocales();
    QZLogSetEnabled(false);
    QZLogRemoveSink(sink);
    std::vector<std::u16string> got;
    for (; *list; ++list)
        got.emplace_back(*list);
    EXPECT_EQ(got, (std::vector<std::u16string>{u"fr_FR", u"fr_CA", u"fr_XM", u"fr_MA", u"en_US", u"da_DK",
                                                u"en_GB", u"en_XM", u"hu_HU", u"uk_UA", u"en_AE", u"en_IL",
                                                u"fi_FI"}));
    CString locale;
    SetDefaultUILocale(locale);
    EXPECT_EQ(locale, CString(u"fr_FR"));
    EXPECT_EQ(env.uiLocale, u"fr_FR");
    CString base;
    MapLocaleToBaseLocale(u"fr_CA", base);
    EXPECT_EQ(base, CString(u"fr_FR"));
    MapLocaleToBaseLocale(u"de_DE", base);
    EXPECT_EQ(base, CString(u"de_DE"));
}

TEST(IntlUtil, QuoteFontFamilyNames)
{
    FakeIntlEnvironment env;
    struct Row { const char16_t* in; bool single; int charset; const char16_t* out; };
    for (const Row& r : std::vector<Row>{
             {u" Arial,Times New Roman , serif ", false, 0, u"Arial, \"Times New Roman\", serif"},
             {u"Arial,Times New Roman,serif", true, 0, u"Arial, 'Times New Roman', serif"},
             {u"Font1", false, 0, u"\"Font1\""},
             {u"Font1", false, 128, u"Font1"},
             {u"'My Font', sans-serif", false, 0, u"'My Font', sans-serif"},
             {u"Arial,", false, 0, u"Arial, "},
             {u"\u30E1\u30A4\u30EA\u30AA", false, 128, u"\"\u30E1\u30A4\u30EA\u30AA\""},
         }) {
        SetUICharsetForTesting(r.charset);
        CString list = r.in;
        QuoteFontFamilyNames(list, r.single);
        EXPECT_EQ(list, CString(r.out)) << CString(r.in).GetStdString().size();
    }
}

TEST(IntlUtil, CharacterClassesAndWordRuns)
{
    FakeIntlEnvironment env;
    EXPECT_EQ(GetCharClassOf(u'_', 0, false), 0x9);
    EXPECT_EQ(GetCharClassOf(u'-', 0, false), 0x8);
    EXPECT_EQ(GetCharClassOf(u'-', 0, true), 0x9);
    EXPECT_EQ(GetCharClassOf(u'A', 0, false), 0x11);
    EXPECT_EQ(GetCharClassOf(u'a', 0, false), 0x1);
    EXPECT_EQ(GetCharClassOf(u'7', 0, false), 0x2);
    EXPECT_EQ(GetCharClassOf(u' ', 0, false), 0x4);
    EXPECT_EQ(GetCharClassOf(u'\u3042', 0, false) & 0xC0, 0x80);   // hiragana a
    EXPECT_EQ(GetCharClassOf(u'\u30A2', 0, false) & 0xC0, 0x40);   // katakana a
    EXPECT_EQ(GetCharClassOf(u'\u6F22', 1, false), 0x20 | 0x100);  // ideograph, CJK unit
    // Words: "ab cd" under space-counting has boundaries at ' ' and 'c'.
    const char16_t* text = u"ab cd.\u3042\u30A2";
    int previous = 0;
    std::vector<int> boundaries;
    for (int i = 0; text[i]; ++i)
        if (IsWordBoundary(text + i, 0, previous, true, false))
            boundaries.push_back(i);
    EXPECT_EQ(boundaries, (std::vector<int>{2, 3, 5, 6, 7}));
}

TEST(IntlUtil, TextRoutines)
{
    FakeIntlEnvironment env;
    EXPECT_EQ(FindTextNoCase(u"aab", u"ab", 1, false, true), 1);
    EXPECT_EQ(FindTextNoCase(u"xABy", u"ab", 1, false, true), 1);
    EXPECT_EQ(FindTextNoCase(u"xABy", u"ab", 1, false, false), -1);
    EXPECT_EQ(FindTextNoCase(u"xAB", u"ab", 1, true, true), 1);
    EXPECT_EQ(FindTextNoCase(u"abab", u"ab", 1, true, true), -1);   // only the first occurrence counts
    EXPECT_EQ(FindTextNoCase(u"abc", u"", 1, false, true), 0);
    // Under a CJK interface only ASCII letters fold (case kind other than 1).
    SetUICharsetForTesting(128);
    EXPECT_EQ(ToLowerAt(u"\u00C9", 0, 0), u'\u00C9');
    EXPECT_EQ(ToLowerAt(u"\u00C9", 0, 1), u'\u00E9');
    SetUICharsetForTesting(0);
    EXPECT_EQ(ToLowerAt(u"\u00C9", 0, 0), u'\u00E9');
    EXPECT_DOUBLE_EQ(ParseDoubleNoExponent(u"1e5"), 1.0);
    EXPECT_DOUBLE_EQ(ParseDouble(u"1e5"), 100000.0);
    EXPECT_DOUBLE_EQ(ParseDouble(u" 2.5px"), 2.5);
    EXPECT_TRUE(ContainsNonASCII(u"a\u00E9"));
    EXPECT_FALSE(ContainsNonASCII(u"a\u0080"));
    EXPECT_TRUE(ContainsUnitAbove255(u"ab\u0100", -1));
    EXPECT_FALSE(ContainsUnitAbove255(u"ab\u0100", 2));
    EXPECT_FALSE(ContainsUnitAbove255(u"\u0100", 0));
    EXPECT_TRUE(IsBlankUnit(u"\t", false));
    EXPECT_FALSE(IsBlankUnit(u"\n", false));
    EXPECT_TRUE(IsBlankUnit(u"\r", true));
    EXPECT_EQ(CharIndexBefore(u"abc", 1), 0);
    const char16_t* s = u"abc";
    EXPECT_EQ(CharPointerBefore(s, s + 3), s + 2);
    EXPECT_EQ(CharPointerBefore(s, s), s);
}

} // namespace

#include "base/PlatformConfig.h"

namespace {

// Before the application installs its own, the interface follows the configured language.
TEST(IntlUtil, DefaultEnvironmentFollowsTheConfiguredLanguage)
{
    PlatformConfig& config = PlatformConfig::Instance();
    const std::string saved = config.UiLanguage();
    ResetIntlForTesting();
    config.SetUiLanguage("ja_JP");
    InitIntl();
    EXPECT_TRUE(IsJapaneseUI());
    EXPECT_TRUE(IsJapaneseLanguageUI());
    EXPECT_EQ(GetUILanguageCodePage(), 932);
    EXPECT_EQ(GetUILanguageLocale(), CString(u"ja_JP"));
    EXPECT_EQ(GetKeyboardCodePage(), 932);
    EXPECT_EQ(GetNewDocumentCodePage(), 65001);
    ResetIntlForTesting();
    config.SetUiLanguage("zh_TW");
    EXPECT_EQ(GetUICharset(), 136);
    EXPECT_EQ(GetSystemDefaultCodePage(), 950);
    config.SetUiLanguage(saved);
    ResetIntlForTesting();
}

} // namespace
