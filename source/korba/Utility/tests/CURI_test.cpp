#include "Utility/CURI.h"
#include "Utility/FakeIntlEnvironment.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

std::u16string S(const CString& s)
{
    return s.GetStdString();
}

TEST(CURI, ParsingAndComposing)
{
    CURI uri(u"WEB://H.K:8080/Dir/P.htm?q=1#top");
    EXPECT_TRUE(uri.IsValidURI());
    EXPECT_EQ(S(uri.GetScheme()), u"web");
    EXPECT_EQ(S(uri.GetHost()), u"h.k");
    EXPECT_EQ(S(uri.GetServerPort()), u"8080");
    EXPECT_EQ(S(uri.GetPath()), u"/Dir/P.htm");
    EXPECT_EQ(S(uri.GetQuery()), u"q=1");
    EXPECT_EQ(S(uri.GetFragment()), u"top");
    EXPECT_EQ(S(uri.ToString()), u"web://h.k:8080/Dir/P.htm?q=1#top");
    EXPECT_EQ(S(uri.GetFilename(true)), u"P");
    EXPECT_EQ(S(uri.GetExtension(true)), u"htm");
    EXPECT_TRUE(uri.IsOfFileType(u"x.HTM"));
    EXPECT_FALSE(uri.IsOfFileType(u"htm"));
    EXPECT_TRUE(uri.IsOfType(u"Web"));

    CURI relative(u"a?b?c#d#e");
    EXPECT_TRUE(relative.IsRelative());
    EXPECT_EQ(S(relative.GetFragment()), u"e");
    EXPECT_EQ(S(relative.GetQuery()), u"c#d");
    EXPECT_EQ(S(relative.GetPath()), u"a?b");

    CURI opaque(u"news:comp.misc");
    EXPECT_FALSE(opaque.IsHierarchical());
    EXPECT_EQ(S(opaque.ToString()), u"news:comp.misc");

    CURI windows(u"C:\\a.htm");
    EXPECT_FALSE(windows.IsValidURI());
    EXPECT_EQ(S(windows.GetScheme()), u"unknown");
    CURI file;
    file.LocalPathToURI(u"C:\\a b\\x.htm");
    EXPECT_EQ(S(file.ToString()), u"file:///C|/a%20b/x.htm");
    EXPECT_EQ(S(file.ToLocalPath()), u"C:\\a b\\x.htm");
    file.LocalPathToURI(u"\\\\srv\\share\\x");
    EXPECT_EQ(S(file.ToString()), u"file://srv/share/x");
    EXPECT_EQ(S(file.ToLocalPath()), u"\\\\srv\\share\\x");
    EXPECT_EQ(S(CURI(u"file:///C:/x/y.htm").GetPath()), u"/C|/x/y.htm");
    EXPECT_EQ(S(CURI(u"file:////server/share").GetHost()), u"server");
}

TEST(CURI, ChDirResolvesReferences)
{
    struct Row { const char16_t* reference; const char16_t* result; };
    for (const Row& r : std::vector<Row>{{u"g", u"web://a/b/c/g"},
                                         {u"./g", u"web://a/b/c/g"},
                                         {u"g/", u"web://a/b/c/g/"},
                                         {u"/g", u"web://a/g"},
                                         {u"?y", u"web://a/b/c/?y"},
                                         {u"g?y", u"web://a/b/c/g?y"},
                                         {u"#s", u"web://a/b/c/d;p?q#s"},
                                         {u"..", u"web://a/b/"},
                                         {u"../g", u"web://a/b/g"},
                                         {u"../../../g", u"web://a/g"},
                                         {u"//other/x", u"web://other/x"},
                                         {u"ftp://f/z", u"ftp://f/z"},
                                         {u"", u"web://a/b/c/d;p?q"}}) {
        CURI uri(u"web://a/b/c/d;p?q");
        EXPECT_TRUE(uri.ChDir(r.reference));
        EXPECT_EQ(S(uri.ToString()), r.result) << CString(r.reference).GetLength();
    }
    CURI relative(u"x.htm");
    EXPECT_TRUE(relative.MakeAbsoluteURI(CURI(u"web://h/a/b.htm")));
    EXPECT_EQ(S(relative.ToString()), u"web://h/a/x.htm");
    CURI up(u"../../x");
    up.ChDir(u"../y");   // above the start of a relative reference the ".." stay
    EXPECT_EQ(S(up.ToString()), u"../../../y");
}

TEST(CURI, MakeRelative)
{
    CURI uri(u"web://h/a/b/x.htm");
    EXPECT_TRUE(uri.MakeRelativeURI(CURI(u"web://h/a/c/y.htm"), true));
    EXPECT_EQ(S(uri.ToString()), u"../b/x.htm");
    EXPECT_TRUE(uri.IsRelative());
    CURI same(u"web://h/a/b/x.htm");
    EXPECT_TRUE(same.MakeRelativeURI(CURI(u"web://h/a/b/"), true));
    EXPECT_EQ(S(same.ToString()), u"x.htm");
    CURI other(u"web://h/a/b/x.htm");
    EXPECT_FALSE(other.MakeRelativeURI(CURI(u"ftp://h/a/"), true));
    EXPECT_EQ(S(other.ToString()), u"web://h/a/b/x.htm");
    CURI cased(u"web://h/A/x.htm");
    EXPECT_TRUE(cased.MakeRelativeURI(CURI(u"web://h/a/"), false));
    EXPECT_EQ(S(cased.ToString()), u"x.htm");
    CURI dir(u"web://h/a/");
    EXPECT_TRUE(dir.MakeRelativeURI(CURI(u"web://h/a/i.htm"), true));
    EXPECT_EQ(S(dir.ToString()), u"./");
}

TEST(CURI, RelativeAndBackGivesTheTarget)
{
    struct Row { const char16_t* target; const char16_t* base; const char16_t* relative; };
    for (const Row& r : std::vector<Row>{
             {u"web://h/x/a:b.htm", u"web://h/x/y.htm", u"a%3ab.htm"},   // not the scheme "a"
             {u"web://h/x/a:b/c:d.htm", u"web://h/x/", u"a%3ab/c%3ad.htm"},
             {u"web://h/a:b.htm", u"web://h/x/y/", u"../../a%3ab.htm"},
             {u"web://h/x/b.htm?q=1#f", u"web://h/x/y.htm", u"b.htm?q=1#f"}}) {
        CURI uri(r.target);
        ASSERT_TRUE(uri.MakeRelativeURI(CURI(r.base), true));
        EXPECT_EQ(S(uri.ToString()), r.relative);
        EXPECT_EQ(S(uri.GetPath()), S(CURI(r.relative).GetPath()));   // the path itself is unchanged
        EXPECT_TRUE(uri.MakeAbsoluteURI(CURI(r.base)));
        EXPECT_EQ(S(uri.ToString()), r.target);
    }
}

TEST(CURI, UnknownToURI)
{
    FakeIntlEnvironment env;
    struct Row { const char16_t* text; bool ok; const char16_t* result; };
    for (const Row& r : std::vector<Row>{{u"h.k", true, u"web://h.k"},
                                         {u"box:8080", true, u"box:8080"},
                                         {u"../x.htm", true, u"../x.htm"},
                                         {u"h.k:8080/x", false, nullptr},
                                         {u"C:/site/i.htm", true, u"file:///C|/site/i.htm"},
                                         {u"http://x.org/a b", true, u"http://x.org/a%20b"},
                                         {u"www.x.org/p?q=1", true, u"web://www.x.org/p?q=1"}}) {
        CURI uri;
        EXPECT_EQ(uri.UnknownToURI(r.text, u"web"), r.ok) << CString(r.text).GetLength();
        if (r.result) {
            EXPECT_EQ(S(uri.ToString()), r.result);
        }
    }
    CURI empty(u"web://h/");
    EXPECT_FALSE(empty.UnknownToURI(u"", u"web"));
    EXPECT_EQ(S(empty.ToString()), u"web://h/");
    CURI bare;
    EXPECT_FALSE(bare.UnknownToURI(u"web://", u"web"));
    EXPECT_FALSE(bare.IsValidURI());
    EXPECT_EQ(S(bare.GetScheme()), u"web");
}

TEST(CURI, EscapingRoundTrips)
{
    EXPECT_EQ(S(CURI::Escape(u"a b%")), u"a%20b%25");
    EXPECT_EQ(S(CURI::Escape(u"\u00E9")), u"%e9");
    EXPECT_EQ(S(CURI::Unescape(u"%41%4g%")), u"A%4g%");
    EXPECT_EQ(S(CURI::Unescape(u"%E9t%e9")), u"\u00E9t\u00E9");
    // Beyond Latin-1 the characters survive setter and getter.
    CURI uri(u"web://h/");
    uri.SetPath(u"/\u65E5\u672C/\U0001F600.htm");
    EXPECT_EQ(S(uri.ToString()), u"web://h/%e6%97%a5%e6%9c%ac/%f0%9f%98%80.htm");
    EXPECT_EQ(S(uri.GetPath()), u"/\u65E5\u672C/\U0001F600.htm");
}

TEST(CURI, ComposedTextParsesBackToItself)
{
    // Opaque texts keep what the parser took off as query and fragment.
    for (const char16_t* text : {u"mailto:a@b.com?subject=hi", u"news:comp.lang#top", u"javascript:f()?x#y",
                                 u"http:/x:8/c.h#t=1?qm#f", u"web://h:81/a%20b/?q#f", u"a/b?c#d"}) {
        CURI uri(text);
        ASSERT_TRUE(uri.IsValidURI());
        EXPECT_EQ(S(uri.ToString()), text);
        EXPECT_EQ(S(CURI(S(uri.ToString()).c_str()).ToString()), text);
    }
    CURI mail(u"mailto:a@b.com?subject=a%20b");
    EXPECT_EQ(S(mail.GetQuery()), u"subject=a b");
    EXPECT_EQ(S(mail.ToString(true)), u"mailto:a@b.com?subject=a b");
}

TEST(CURI, EscapeThenUnescapeGivesEveryTextBack)
{
    // Latin-1 runs that read as UTF-8, the replacement character, lone and reversed
    // surrogates, and a high surrogate before an ordinary character.
    const std::u16string texts[] = {
        u"\u00C3\u00A9",                    // would come back as U+00E9
        u"\u00EF\u0093\u0093\u0093\u00EF",  // would come back as U+F4D3
        u"x\u00F0\u009F\u0098\u0080y",       // would come back as U+1F600
        u"\u00E9\u00E9 \u00E9\u4E2D",
        u"a\uFFFDb",
        std::u16string(1, char16_t(0xD800)) + u"a",
        std::u16string(1, char16_t(0xDC00)) + std::u16string(1, char16_t(0xD800)),
        u"%C3%A9 \u00FF\u00BF",
    };
    for (const std::u16string& text : texts) {
        const CString escaped = CURI::Escape(CString(text.c_str()));
        EXPECT_EQ(S(CURI::Unescape(escaped)), text);
    }
    EXPECT_EQ(S(CURI::Escape(u"\u00E9\u00E9")), u"%e9%e9");   // the one-octet form stays where it is unambiguous
    EXPECT_EQ(S(CURI::Escape(u"\u00C3\u00A9")), u"%c3%83%a9");
}

TEST(CURI, HostNames)
{
    FakeIntlEnvironment env;
    struct Row { const char16_t* text; bool ipv4; };
    for (const Row& r : std::vector<Row>{{u"10.0.0.1", true}, {u"10.0.0", false}, {u"10.0.0.256", false},
                                         {u"10.00.0.1", false}, {u"0.0.0.0", true}, {u"1.2.3.4.", false},
                                         {u"a.b.c.d", false}})
        EXPECT_EQ(IsIPv4Address(r.text), r.ipv4) << CString(r.text).GetLength();

    int lookups = 0;
    SetHostNameLookup([&](const std::string& host, bool byAddress, std::string& official,
                          std::vector<std::string>& aliases) {
        ++lookups;
        if (host == "intra") {
            official = "gateway.corp.example";
            aliases = {"www.corp.example", "INTRA.corp.example"};
            return true;
        }
        if (byAddress && host == "10.1.2.3") {
            official = "ten.corp.example";
            return true;
        }
        return false;
    });
    EXPECT_EQ(S(ResolveHostName(u"intra")), u"INTRA.corp.example");
    EXPECT_EQ(S(ResolveHostName(u"intra")), u"INTRA.corp.example");
    EXPECT_EQ(lookups, 1);   // remembered
    EXPECT_EQ(S(ResolveHostName(u"www.qualified.example")), u"www.qualified.example");
    EXPECT_EQ(S(ResolveHostName(u"nowhere")), u"nowhere");
    EXPECT_EQ(S(ResolveHostName(u"")), u"");

    CURI uri(u"http://INTRA/x");
    EXPECT_TRUE(uri.CanonicalizeHost(false));
    EXPECT_EQ(S(uri.ToString()), u"http://intra.corp.example/x");
    CURI address(u"http://10.1.2.3/");
    EXPECT_TRUE(address.CanonicalizeHost(false));
    EXPECT_EQ(S(address.GetHost()), u"10.1.2.3");
    EXPECT_TRUE(address.CanonicalizeHost(true));
    EXPECT_EQ(S(address.GetHost()), u"ten.corp.example");
    SetHostNameLookup(nullptr);
}

} // namespace
