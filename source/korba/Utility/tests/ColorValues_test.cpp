#include "Utility/ColorValues.h"

#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }

struct ParseCase {
    const char16_t* text;
    bool set;
    int r, g, b;
};

TEST(ColorValues, ParseColorStringInEveryNotation)
{
    const ParseCase cases[] = {
        {u"#f00", true, 255, 0, 0},
        {u"##ff0000", true, 255, 0, 0},
        {u"#aBc", true, 0xAA, 0xBB, 0xCC},
        {u"#12345", true, 0x12, 0x34, 0x05},
        {u"#1234567", true, 0x12, 0x34, 0x56},
        {u"#", true, 0, 0, 0},
        {u"#ff00zz", false, 0, 0, 0},
        {u"#ff 000", false, 0, 0, 0},
        {u"Red", true, 255, 0, 0},
        {u"RED", true, 255, 0, 0},
        {u" red", false, 0, 0, 0},
        {u"lightgrey", true, 0xD3, 0xD3, 0xD3},
        {u"lightgray", false, 0, 0, 0},
        {u"rebeccapurple", false, 0, 0, 0},
        {u"rgb(1,2,3)", true, 1, 2, 3},
        {u"rgb( 10 , 20 , 30 )", true, 10, 20, 30},
        {u"RGB(1,2,3)", false, 0, 0, 0},
        {u" rgb(1,2,3)", false, 0, 0, 0},
        {u"rgb(100%,50%,0%)", true, 255, 127, 0},
        {u"rgb(100%,50,0)", false, 0, 0, 0},
        {u"rgb(100,50%,0)", false, 0, 0, 0},
        {u"rgba(1,2,3,0.5)", true, 1, 2, 3},
        {u"rgb(1,2)", false, 0, 0, 0},
        {u"rgb(1, ,3)", false, 0, 0, 0},
        {u"rgb(256,0,-1)", true, 0, 0, 255},   // low eight bits
        {u"rgb(2147483647%,99999999%,-1%)", true, 99, 189, 254},   // of the product, taken without overflow
        {u"rgbx(1,2,3)", false, 0, 0, 0},
        {u"hsl(120,100%,50%)", true, 0, 255, 0},
        {u"hsl(-120,100%,50%)", true, 0, 0, 255},
        {u"hsl(360,100%,50%)", true, 255, 0, 0},
        {u"hsl(0,0%,50%)", true, 128, 128, 128},
        {u"hsla(240,100%,50%,0.3)", true, 0, 0, 255},
        {u"hsl(120%,100%,50%)", false, 0, 0, 0},
        {u"hsl(120,100,50%)", false, 0, 0, 0},
        {u"hsl(120,100%,50%,1)", false, 0, 0, 0},
        {u"hsl(0,200%,50%)", true, 255, 0, 0},   // saturation capped at 1
        {u"", false, 0, 0, 0},
    };
    for (const ParseCase& c : cases) {
        ColorBytes color;
        color.Set(9, 9, 9);
        ParseColorString(c.text, color);
        SCOPED_TRACE(wcrt::Utf16ToUtf8(c.text));
        EXPECT_EQ(color.IsSet(), c.set);
        EXPECT_EQ(color.red, c.r);
        EXPECT_EQ(color.green, c.g);
        EXPECT_EQ(color.blue, c.b);
    }
}

TEST(ColorValues, SystemColourNamesFollowTheInstalledTable)
{
    ColorBytes color;
    ParseColorString(u"buttonface", color);
    ASSERT_TRUE(color.IsSet());
    EXPECT_EQ(color.red, 240);

    SystemColorTable table = GetDefaultSystemColorTable();
    table[15] = 0x00332211;   // COLOR_BTNFACE, 0x00BBGGRR
    SetSystemColorTable(&table);
    ParseColorString(u"ButtonFace", color);
    EXPECT_EQ(color.red, 0x11);
    EXPECT_EQ(color.green, 0x22);
    EXPECT_EQ(color.blue, 0x33);
    ParseColorString(u"threedface", color);   // the same system colour under another name
    EXPECT_EQ(color.red, 0x11);
    SetSystemColorTable(nullptr);
}

TEST(ColorValues, NamedTableIsSortedAndComplete)
{
    const NamedColor* table = GetNamedColorTable();
    int system = 0;
    for (int i = 0; i < kNamedColorCount; ++i) {
        if (i > 0)
            EXPECT_LT(std::u16string(table[i - 1].name), std::u16string(table[i].name));
        if (table[i].value >> 24)
            ++system;
    }
    EXPECT_EQ(system, 28);
    // Every entry is reachable through the lookup.
    for (int i = 0; i < kNamedColorCount; ++i) {
        ColorBytes color;
        LookupNamedColor(table[i].name, color);
        EXPECT_TRUE(color.IsSet()) << wcrt::Utf16ToUtf8(table[i].name);
    }
    ColorBytes hash;
    LookupNamedColor(u"#red", hash);
    EXPECT_FALSE(hash.IsSet());
}

TEST(ColorValues, ParseColorToRGBA)
{
    struct Case {
        const char16_t* text;
        bool ok;
        float r, g, b, a;
    };
    const Case cases[] = {
        {u"transparent", true, 0, 0, 0, 0},
        {u"TRANSPARENT", true, 0, 0, 0, 0},
        {u"rgba(255,0,0,2)", true, 1, 0, 0, 1},
        {u"rgba(0,0,255,0.25)", true, 0, 0, 1, 0.25f},
        {u"rgba(100%,0%,50%,50%)", true, 1, 0, 0.5f, 1},   // '%' stripped, 50 clamped
        {u"rgba(255,0,0,50%)", false, 0, 0, 0, 0},
        {u"rgb(255,0,0,1)", false, 0, 0, 0, 0},
        {u"rgb(51,102,255)", true, 0.2f, 0.4f, 1, 1},
        {u"hsla(0,100%,50%,0.5)", true, 1, 0, 0, 0.5f},
        {u"hsla(0,100%,50%,50%)", false, 0, 0, 0, 0},
        {u"hsl(0,100%,25%)", true, 0.5f, 0, 0, 1},
        {u"white", true, 1, 1, 1, 1},
        {u"#000", true, 0, 0, 0, 1},
        {u"nonsense", false, 0, 0, 0, 0},
        {u"", false, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        nvqui::drawbot::ColorRGBA color{0.7f, 0.7f, 0.7f, 0.7f};
        SCOPED_TRACE(wcrt::Utf16ToUtf8(c.text));
        EXPECT_EQ(ParseColorToRGBA(c.text, color), c.ok);
        EXPECT_NEAR(color.red, c.r, 1e-6);
        EXPECT_NEAR(color.green, c.g, 1e-6);
        EXPECT_NEAR(color.blue, c.b, 1e-6);
        EXPECT_NEAR(color.alpha, c.a, 1e-6);
    }
}

TEST(ColorValues, GetColorNotation)
{
    struct Case {
        const char16_t* text;
        int notation;
        float alpha;
    };
    const Case cases[] = {
        {u"#abc", 1, 1},
        {u"#aabbcc", 0, 1},
        {u"rgba(1,2,3,0.25)", 3, 0.25f},
        {u"rgba(1%,2%,3%, 0.5 )", 7, 0.5f},
        {u"hsla(1,2%,3%,0.75)", 5, 0.75f},
        {u"rgb(1,2,3)", 2, 1},
        {u"rgb(1%,2%,3%)", 6, 1},
        {u"hsl(1,2%,3%)", 4, 1},
        {u"navy", 8, 1},
        {u"", 8, 1},
    };
    for (const Case& c : cases) {
        int notation = -1;
        float alpha = -1;
        GetColorNotation(c.text, notation, alpha);
        SCOPED_TRACE(wcrt::Utf16ToUtf8(c.text));
        EXPECT_EQ(notation, c.notation);
        EXPECT_FLOAT_EQ(alpha, c.alpha);
    }
}

TEST(ColorValues, WritingInEveryNotation)
{
    struct Case {
        int r, g, b;
        int notation;
        const char* plain;
        const char* withAlpha;   // alpha 0.5
    };
    const Case cases[] = {
        {0x11, 0x22, 0x33, 1, "#123", "#123"},
        {0x11, 0x22, 0x34, 1, "#112234", "#112234"},
        {0x11, 0x22, 0x34, 0, "#112234", "#112234"},
        {0x11, 0x22, 0x34, 8, "#112234", "#112234"},
        {0x11, 0x22, 0x34, 42, "#112234", "#112234"},
        {1, 2, 3, 2, "rgb(1,2,3)", "rgb(1,2,3)"},
        {1, 2, 3, 3, "rgba(1,2,3,1)", "rgba(1,2,3,0.50)"},
        {255, 0, 0, 4, "hsl(0,100%,50%)", "hsl(0,100%,50%)"},
        {0, 0, 255, 5, "hsla(240,100%,50%,1)", "hsla(240,100%,50%,0.50)"},
        {255, 255, 255, 6, "rgb(100%,100%,100%)", "rgb(100%,100%,100%)"},
        {128, 64, 0, 7, "rgba(50%,25%,0%,1)", "rgba(50%,25%,0%,0.50)"},
    };
    for (const Case& c : cases) {
        ColorBytes color;
        color.Set(BYTE(c.r), BYTE(c.g), BYTE(c.b));
        CString text;
        color.FormatColorValue(text, c.notation);
        EXPECT_EQ(Utf8(text), c.plain);
        EXPECT_EQ(Utf8(FormatColorWithAlpha(c.r, c.g, c.b, 0.5f, c.notation)), c.withAlpha);
        EXPECT_EQ(Utf8(ColorToTextOrEmpty(color, c.notation)), c.plain);
    }
    ColorBytes unset;
    CString text = u"stale";
    FormatColorOrEmpty(unset, text, 0);
    EXPECT_TRUE(text.IsEmpty());
}

TEST(ColorValues, RoundTripKeepsTheSpelling)
{
    for (const char16_t* text : {u"#ABC", u"#A1B2C3", u"rgb(10,20,30)", u"rgb(40%,20%,0%)",
                                 u"hsl(120,100%,25%)"}) {
        ColorBytes color;
        ParseColorString(text, color);
        int notation;
        float alpha;
        GetColorNotation(text, notation, alpha);
        CString back;
        color.FormatColorValue(back, notation);
        EXPECT_EQ(Utf8(back), wcrt::Utf16ToUtf8(text));
    }
}

TEST(ColorValues, HslConversionsAreInverse)
{
    for (int r = 0; r < 256; r += 51) {
        for (int g = 0; g < 256; g += 85) {
            for (int b = 0; b < 256; b += 17) {
                double h, s, l, r2, g2, b2;
                RGBToHSL(r / 255.0, g / 255.0, b / 255.0, h, s, l);
                HSLToRGB(h, s, l, r2, g2, b2);
                EXPECT_NEAR(r2 * 255, r, 1e-6);
                EXPECT_NEAR(g2 * 255, g, 1e-6);
                EXPECT_NEAR(b2 * 255, b, 1e-6);
            }
        }
    }
}

TEST(ColorValues, IsHexColorText)
{
    struct Case {
        const char16_t* text;
        bool hex;
        int hashes;
    };
    const Case cases[] = {
        {u"#fff", true, 1},  {u"  ##a1b2c3 ", true, 2}, {u"#1", true, 1},
        {u"#", false, 0},    {u"#1234567", false, 0},   {u"###fff", false, 0},
        {u"fff", false, 0},  {u"#ffg", false, 0},
    };
    for (const Case& c : cases) {
        int hashes = -1;
        EXPECT_EQ(IsHexColorText(c.text, hashes), c.hex) << wcrt::Utf16ToUtf8(c.text);
        EXPECT_EQ(hashes, c.hashes);
    }
}

} // namespace
