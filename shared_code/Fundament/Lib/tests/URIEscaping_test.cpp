#include "Fundament/URI.h"

#include <gtest/gtest.h>

using VX::URI;

namespace {

std::string Raw(const URI& u)
{
    return u.ToString(false, false, false).str();
}

} // namespace

TEST(URIQuery, EscapingTable)
{
    EXPECT_EQ(URI::QueryEscape("a b&c=d").str(), "a%20b%26c%3Dd");
    EXPECT_EQ(URI::QueryEscape("/?:@&=+$,;").str(), "%2F%3F%3A%40%26%3D%2B%24,;");
    EXPECT_EQ(URI::QueryUnescape("a+b%2Bc").str(), "a b+c");
    EXPECT_EQ(URI::EscapeChars("a<b", "<").str(), "a%3Cb");
    EXPECT_EQ(URI::EscapeChars(std::string("a\0b\x7f\x1f", 5), "").str(), "a%00b%7F%1F");
    EXPECT_EQ(URI::EscapeChars("\xC3\xA9", "\xC3").str(), "%C3\xA9");
    // Escaping then unescaping gives the text back, whatever its bytes.
    const std::string all = [] {
        std::string s;
        for (int b = 0; b < 256; ++b)
            s += static_cast<char>(b);
        return s;
    }();
    EXPECT_EQ(URI::QueryUnescape(URI::QueryEscape(all)).str(), all);
    EXPECT_EQ(URI::Unescape(URI::Escape(all)).str(), all);
}

TEST(URIQuery, MapReadsLastValueAndWritesSorted)
{
    URI u("http://h/p?b=2&a=1&a=3&flag");
    std::map<std::string, std::string> map;
    u.GetQueryByMap(map);
    const std::map<std::string, std::string> expected{{"a", "3"}, {"b", "2"}, {"flag", ""}};
    EXPECT_EQ(map, expected);
    u.SetQueryByMap(map);
    EXPECT_EQ(u.GetQuery(false).str(), "a=3&b=2&flag=");

    URI edges("http://h/?x=1&&y=a+b%26c&");
    edges.GetQueryByMap(map);
    const std::map<std::string, std::string> withEmpty{{"", ""}, {"x", "1"}, {"y", "a b&c"}};
    EXPECT_EQ(map, withEmpty);

    u.SetQueryByMap({});
    EXPECT_EQ(Raw(u), "http://h/p");
}

TEST(URIQuery, SingleValues)
{
    URI u("http://h/?b=2&a=1");
    u.SetQueryValue("x", "1 2");
    EXPECT_EQ(u.GetQuery(false).str(), "a=1&b=2&x=1%202");

    std::string value = "untouched";
    EXPECT_FALSE(u.GetQueryValue("missing", value));
    EXPECT_EQ(value, "untouched");
    EXPECT_TRUE(u.GetQueryValue("x", value));
    EXPECT_EQ(value, "1 2");
    std::u16string wide;
    EXPECT_TRUE(u.GetQueryValue("a", wide));
    EXPECT_EQ(wide, u"1");
}

TEST(URIForceEscape, EscapesWhatTheTextLeftUnescaped)
{
    struct Case {
        const char* text;
        const char* composed;
    };
    const Case cases[] = {
        {"http://h/a b", "http://h/a%20b"},
        {"http://h/100%", "http://h/100%25"},
        {"http://h/a%20b c", "http://h/a%20b%20c"},
        {"http://h/p?q=a b&r", "http://h/p?q=a%20b&r="},
        {"http://h/p#a b", "http://h/p#a%20b"},
        {"http://H o/p", "http://h%20o/p"},
        {"file:///C|/a b", "file:///C|/a%20b"},
        {"file:///C|/ab", "file:///C|/ab"},
        {"mailto:a b", "mailto:a%20b"},
        {"http://u s:p@h/", "http://u s:p@h/"},   // user information is left alone
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        URI u(c.text);
        u.ForceEscape();
        EXPECT_EQ(Raw(u), c.composed);
    }
}

TEST(URIEncodedForms, Utf8TextForms)
{
    URI u("http://h/x");
    u.SetPath("/\xC3\xA9");
    EXPECT_EQ(u.ToStringUTF8Escaped().str(), "http://h/%C3%A9");
    EXPECT_EQ(URI("http://h/%C3%A9%20x").ToStringUTF8().str(), "http://h/\xC3\xA9%20x");
}

TEST(URIEncodedForms, ForeignEncodingRoundTrip)
{
    URI u;
    EXPECT_TRUE(u.FromEncodedString("http://h/%E9", "windows-1252"));
    EXPECT_EQ(u.getPath(), "/\xC3\xA9");
    EXPECT_EQ(u.ToEncodedString("windows-1252").str(), "http://h/\xE9");

    // Plain text in the given encoding is read too; escapes stand for that encoding's bytes.
    URI shiftJis;
    EXPECT_TRUE(shiftJis.FromEncodedString("http://h/\x82\xA0?q=%82%A0", "shift_jis"));
    EXPECT_EQ(shiftJis.GetPath().str(), "/\xE3\x81\x82");
    EXPECT_EQ(shiftJis.GetQuery(true).str(), "q=\xE3\x81\x82");
}

TEST(URIEncodedForms, FailuresAndUnparsableText)
{
    struct Normalizer : URI {
        bool Normalize(std::string& text, const char* encoding) { return NormalizeEncoding(text, encoding); }
    };
    Normalizer n;
    std::string text = "a%E9";
    EXPECT_TRUE(n.Normalize(text, "windows-1252"));
    EXPECT_EQ(text, "a\xC3\xA9");
    text = "%zz%4";   // escapes that do not decode stay as they are
    EXPECT_TRUE(n.Normalize(text, "windows-1252"));
    EXPECT_EQ(text, "%zz%4");
    // A code page the converters refuse cannot express a run of text.
    text = "a";
    EXPECT_FALSE(n.Normalize(text, "utf-16"));
    text = "";
    EXPECT_TRUE(n.Normalize(text, "utf-16"));

    // Text in a refused encoding decodes to nothing, which parses as the empty reference.
    URI u("http://kept/");
    EXPECT_TRUE(u.FromEncodedString("http://h/x", "utf-16"));
    EXPECT_EQ(Raw(u), "");

    // Only the encoding step is reported: text that does not parse still gives true.
    URI bad;
    EXPECT_TRUE(bad.FromEncodedString("c:\\x", "windows-1252"));
    EXPECT_FALSE(bad.IsValidURI());
}
