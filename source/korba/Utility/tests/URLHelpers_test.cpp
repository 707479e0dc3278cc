#include "Utility/URLHelpers.h"

#include "UtilityFakes/FakeUtilityServices.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }
std::string Utf8(const char16_t* s) { return wcrt::Utf16ToUtf8(s ? s : u""); }

using Conversion = void (*)(const char16_t*, CString&);

struct ConversionCase {
    const char* name;
    Conversion convert;
    const char16_t* input;
    const char16_t* expected;
};

void FileURLToPathKeepQuery(const char16_t* url, CString& out) { FileURLToPath(url, out, false); }
void FileURLToPathDropQuery(const char16_t* url, CString& out) { FileURLToPath(url, out, true); }

TEST(URLHelpers, PathAndFileURLConversions)
{
    const ConversionCase cases[] = {
        {"LocalPathToFileURL", LocalPathToFileURL, u"C:\\my site\\#1.htm", u"file:///C|/my site/%231.htm"},
        {"LocalPathToFileURL", LocalPathToFileURL, u"FILE://host/x", u"FILE://host/x"},
        {"LocalPathToFileURL", LocalPathToFileURL, u"\\\\server\\share\\a", u"file://///server/share/a"},
        {"LocalPathToFileURL", LocalPathToFileURL, nullptr, u""},
        {"URLToLocalPath", URLToLocalPath, u"file:///C|/my site/%231.htm", u"C:\\my site\\#1.htm"},
        {"URLToLocalPath", URLToLocalPath, u"FILE://localhost/C|/a/b", u"C:\\a\\b"},
        {"URLToLocalPath", URLToLocalPath, u"file:C|/x", u"C:\\x"},
        {"URLToLocalPath", URLToLocalPath, u"file://server/x", u"file:\\\\server\\x"},
        {"URLToLocalPath", URLToLocalPath, u"http://host/a/b.htm", u"host\\a\\b.htm"},
        {"URLToLocalPath", URLToLocalPath, u"", u""},
        {"URLToLocalPath", URLToLocalPath, nullptr, u""},
        {"FileURLToPath", FileURLToPathKeepQuery, u"file://server/share/x", u"\\\\server\\share\\x"},
        {"FileURLToPath", FileURLToPathKeepQuery, u"file:///C|/a/b.php?x=1", u"C:\\a\\b.php?x=1"},
        {"FileURLToPath", FileURLToPathDropQuery, u"file:///C|/a/b.php?x=1/y", u"C:\\a\\b.php"},
        {"FileURLToPath", FileURLToPathKeepQuery, u"file:///C|/a%20b", u"C:\\a%20b"},
        {"FileURLToPath", FileURLToPathKeepQuery, u"relative/x", u"relative\\x"},
        {"FileURLToPathOrEmpty", FileURLToPathOrEmpty, u"file:///C|/x/y", u"C:\\x\\y"},
        {"FileURLToPathOrEmpty", FileURLToPathOrEmpty, u"http://host/x", u""},
        {"FileURLToPathOrEmpty", FileURLToPathOrEmpty, nullptr, u""},
        {"FileURLToHostlessPath", FileURLToHostlessPath, u"file:///C|/x", u"C:\\x"},
        {"FileURLToHostlessPath", FileURLToHostlessPath, u"file://host/C|/x", u"C:\\x"},
        {"FileURLToHostlessPath", FileURLToHostlessPath, u"file://host", u""},
        {"FileURLToHostlessPath", FileURLToHostlessPath, u"file:///C|/a|b/c", u"C:\\a:b\\c"},
        {"FileURLToHostlessPath", FileURLToHostlessPath, u"http://host/a/b", u"host\\a\\b"},
        {"PathToFileURLPath", PathToFileURLPath, u"C:\\a\\b", u"C|/a/b"},
        {"PathToFileURLPath", PathToFileURLPath, u"C:\\a:b\\c:d:e", u"C|/a|b/c|d:e"},
        {"EnsureFileURL", EnsureFileURL, u"C:\\a\\#b", u"file:///C|/a/#b"},
        {"EnsureFileURL", EnsureFileURL, u"File://x", u"File://x"},
    };
    for (const ConversionCase& c : cases) {
        CString out(u"stale");
        c.convert(c.input, out);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << c.name << "(" << Utf8(c.input) << ")";
    }
}

TEST(URLHelpers, SchemeTests)
{
    EXPECT_TRUE(IsFileURL(u"FILE:x"));
    EXPECT_TRUE(IsFtpURL(u"ftp://h"));
    EXPECT_TRUE(IsHttpURL(u"HTTP://h"));
    EXPECT_FALSE(IsHttpURL(u"https://h"));
    EXPECT_TRUE(IsHttpsURL(u"https://h"));
    EXPECT_TRUE(IsFileTripleSlashURL(u"file:///C|/"));
    EXPECT_FALSE(IsFileTripleSlashURL(u"file://"));
    EXPECT_TRUE(IsJavaScriptURL(u"JavaScript:void(0)"));
    EXPECT_FALSE(IsJavaScriptURL(nullptr));
}

class URLEscaping : public ::testing::Test {
protected:
    FakeUtilityServices services;
    FakeServerMarkupMatcher markup;
};

TEST_F(URLEscaping, EscapeURLStringByModeAndFlags)
{
    struct Case {
        int preference;
        int flags;
        int codePage;
        bool xsl;
        const char16_t* url;
        const char16_t* expected;
    };
    const Case cases[] = {
        // Preference 0 and no flags: untouched but composed to NFC.
        {0, 0, 65001, false, u"a b\u00E9e\u0301", u"a b\u00E9\u00E9"},
        {0, 1, 65001, false, u"a b\u00E9", u"a%20b%C3%A9"},
        {0, 1, 1252, false, u"a b\u00E9", u"a%20b%E9"},
        {2, 0, 1252, false, u"\u00E9", u"%E9"},
        {1, 0, 65001, false, u"a b\u00E9", u"a%20b&#233;"},
        {1, 0, 65001, false, u"\U0001F600", u"&#55357;&#56832;"},
        {0, 2, 65001, false, u"\U0001F600", u"%F0%9F%98%80"},
        {0, 1, 65001, false, u"%41%zz%4", u"%41%25zz%254"},
        {0, 1, 65001, false, u"\"<>[\\]^`{}~|", u"%22%3C%3E%5B%5C%5D%5E%60%7B%7D%7E|"},
        {0, 1, 65001, false, u"!#$()*+,-./:;=?@_'", u"!#$()*+,-./:;=?@_%27"},
        {0, 1, 65001, false, u"a&b&#38;", u"a&b&#38;"},
        {0, 9, 65001, false, u"a&b&#38;&#x", u"a&b%26#38;&#x"},
        {0, 1, 65001, false, u"JavaScript:go('a b')", u"JavaScript:go('a b')"},
        {0, 1, 65001, false, u"a b<?php echo $x ?>c d", u"a%20b<?php echo $x ?>c%20d"},
        {0, 5, 65001, false, u"<% x %>", u"%3C%25%20x%20%25%3E"},
        {0, 1, 65001, true, u"{$base}/a b.htm", u"{$base}/a%20b.htm"},
        {0, 1, 65001, true, u"{a}}b", u"{a}%7Db"},
        {0, 1, 65001, false, u"{$base}", u"%7B$base%7D"},
    };
    for (const Case& c : cases) {
        services.urlEncoding = c.preference;
        services.activeDocumentIsXsl = c.xsl;
        CString out;
        EscapeURLString(c.url, out, c.flags, c.codePage);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.url) << " flags " << c.flags;
    }
}

TEST_F(URLEscaping, UnescapeURLString)
{
    struct Case {
        const char16_t* url;
        int codePage;
        int flags;
        const char16_t* expected;
        int firstMarkup;
    };
    const Case cases[] = {
        {u"a%3Ab%3ac", -1, 0, u"a%3Ab:c", -1},
        {u"&#65;x", -1, 0, u"Ax", -1},
        {u"&#65", -1, 0, u"A", -1},
        {u"&#65x", -1, 0, u"Ax", -1},
        {u"%C3%A9", -1, 0, u"\u00E9", -1},
        {u"%E9", -1, 0, u"\u00E9", -1},             // not UTF-8: the ANSI code page
        {u"%E9", 1251, 0, u"\u0439", -1},
        {u"%C3%A9\u4E2D", -1, 0, u"\u00E9\u4E2D", -1},   // wide characters stay as they are
        {u"a%20b%zz%4", -1, 0, u"a b%zz%4", -1},
        {u"javascript:a%20b", -1, 0, u"javascript:a%20b", -1},
        {u"a%20<?php $a%20 ?>", -1, 0, u"a <?php $a%20 ?>", 2},
        {u"a%20<?php $a%20 ?>", -1, 4, u"a <?php $a  ?>", -1},
    };
    for (const Case& c : cases) {
        CString out;
        int first = 99;
        UnescapeURLString(c.url, out, &first, c.codePage, c.flags);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.url);
        EXPECT_EQ(first, c.firstMarkup) << Utf8(c.url);
    }
}

TEST_F(URLEscaping, UnescapedURLAttribute)
{
    FakeMarkupRun link;
    CString out(u"kept");
    EXPECT_FALSE(GetUnescapedURLAttribute(link, out, -1));
    EXPECT_EQ(Utf8(out), "kept");
    link.attributes[u"ORIG"] = u"a%20<?php %41 ?>%E9";
    EXPECT_TRUE(GetUnescapedURLAttribute(link, out, 1252));
    EXPECT_EQ(Utf8(out), "a <?php A ?>\u00E9");   // no server markup recognised here
}

TEST_F(URLEscaping, EscapeThenUnescapeGivesTheTextBack)
{
    for (const char16_t* text : {u"a b/\u00E9t\u00E9 #1?x=\u4E2D&y=%", u"[x] \"q\" {y} ~z"}) {
        CString escaped, back;
        EscapeURLString(text, escaped, kEscapeAlways, 65001);
        UnescapeURLString(escaped, back);
        EXPECT_EQ(Utf8(back), Utf8(text));
    }
}

TEST_F(URLEscaping, MemoCachesLiveWhileAScopeIsOpen)
{
    CString out;
    {
        UnescapeCacheScope outer;
        UnescapeURLString(u"a%20b", out);
        EXPECT_EQ(Utf8(out), "a b");
        {
            UnescapeCacheScope inner;
            markup.~FakeServerMarkupMatcher();   // markup recognition gone: a cached answer
            new (&markup) FakeServerMarkupMatcher();
        }
        UnescapeURLString(u"a%20b", out);
        EXPECT_EQ(Utf8(out), "a b");
    }

    CString query;
    int index = -1;
    {
        QueryCacheScope scope;
        EXPECT_TRUE(SplitQueryString(u"<?php ?>p.php?a", query, index));
        EXPECT_EQ(index, 13);
        SetServerMarkupMatcher(nullptr);
        // Without the markup matcher the '?' inside "<?php" would be found first; the cache
        // still answers with the stored result.
        EXPECT_TRUE(SplitQueryString(u"<?php ?>p.php?a", query, index));
        EXPECT_EQ(index, 13);
    }
    EXPECT_TRUE(SplitQueryString(u"<?php ?>p.php?a", query, index));
    EXPECT_EQ(index, 1);
    SetServerMarkupMatcher(&markup);
}

TEST_F(URLEscaping, TakingURLsApart)
{
    CString query;
    int index = 0;
    EXPECT_TRUE(SplitQueryString(u"page.php?a=1#top", query, index));
    EXPECT_EQ(Utf8(query), "?a=1#top");
    EXPECT_EQ(index, 8);
    EXPECT_FALSE(SplitQueryString(u"page<?php if($a?1:2) ?>.php", query, index));
    EXPECT_EQ(index, -1);
    EXPECT_TRUE(query.IsEmpty());

    struct SuffixCase {
        const char16_t* link;
        const char16_t* base;
        int found;
        const char16_t* suffix;
    };
    const SuffixCase suffixes[] = {
        {u"a.htm#top", u"a.htm", 1, u"#top"},
        {u"a.php?x=1#y", u"a.php", 1, u"?x=1#y"},
        {u"a.htm#x?y", u"a.htm", 1, u"#x?y"},
        {u"#Expr#", u"#Expr#", 0, u""},
        {u"a.htm?x=&#35", u"a.htm?x=&#35", 0, u""},
        {u"plain.htm", u"plain.htm", 0, u""},
    };
    for (const SuffixCase& c : suffixes) {
        CString base, suffix;
        int found = -1;
        SplitURLSuffix(c.link, base, found, suffix);
        EXPECT_EQ(Utf8(base), Utf8(c.base)) << Utf8(c.link);
        EXPECT_EQ(found, c.found) << Utf8(c.link);
        EXPECT_EQ(Utf8(suffix), Utf8(c.suffix)) << Utf8(c.link);
    }

    int start = -1, schemeLength = -1;
    const char16_t* text = nullptr;
    const char16_t* url = u"http://host/x";
    SplitURLScheme(url, start, text, schemeLength);
    EXPECT_EQ(schemeLength, 4);
    EXPECT_EQ(start, 7);
    EXPECT_EQ(text, url + 7);
    SplitURLScheme(u"mailto:a@b", start, text, schemeLength);
    EXPECT_EQ(start, 7);
    SplitURLScheme(u"no/scheme", start, text, schemeLength);
    EXPECT_EQ(start, 0);
    EXPECT_EQ(schemeLength, 0);

    std::vector<std::string> segments;
    int i = 0, segStart, segLength;
    const char16_t* path = u"a/bc//d";
    while (i >= 0) {
        NextSlashSegment(path, i, segStart, segLength);
        segments.push_back(Utf8(CString(path + segStart, segLength)));
    }
    EXPECT_EQ(segments, (std::vector<std::string>{"a", "bc", "", "d"}));
    const char16_t* winPath = u"C:\\x\\y";
    FirstBackslashSegment(winPath, i, segStart, segLength);
    EXPECT_EQ(segLength, 2);
    NextBackslashSegment(winPath, i, segStart, segLength);
    EXPECT_EQ(segStart, 3);
    NextBackslashSegment(winPath, i, segStart, segLength);
    EXPECT_EQ(i, -1);
}

TEST(URLHelpers, SegmentEditing)
{
    struct Case {
        const char16_t* url;
        const char16_t* expected;
    };
    const Case truncations[] = {
        {u"a/b/c", u"a/b"}, {u"a/b/", u"a"}, {u"C|/x", u"C|"}, {u"file:///C|", u"file:///C|"},
        {u"http://h", u"http:/"},
    };
    for (const Case& c : truncations) {
        CString url(c.url);
        TruncateLastURLSegment(url);
        EXPECT_EQ(Utf8(url), Utf8(c.expected)) << Utf8(c.url);
    }
    CString url(u"file:///C|/a/");
    RemoveTrailingSlash(url);
    EXPECT_EQ(Utf8(url), "file:///C|/a");
    AppendURLSegment(url, u"D:x:y", 5);
    EXPECT_EQ(Utf8(url), "file:///C|/a/D|x:y");

    CString text(u"host/p");
    PrependScheme(text, u"");
    EXPECT_EQ(Utf8(text), "host/p");
    PrependScheme(text, u"ftp");
    EXPECT_EQ(Utf8(text), "ftp://host/p");
    text = u"C|/x";
    PrependSchemeWithFileSlash(text, u"FILE");
    EXPECT_EQ(Utf8(text), "FILE:///C|/x");
    text = u"h/x";
    PrependSchemeWithFileSlash(text, u"http");
    EXPECT_EQ(Utf8(text), "http://h/x");

    CString out;
    EXPECT_TRUE(TextBeforeLastColon(u"a:b:c", out));
    EXPECT_EQ(Utf8(out), "a:b");
    EXPECT_FALSE(TextBeforeLastColon(u"abc", out));
    EXPECT_EQ(Utf8(out), "abc");
    EXPECT_TRUE(TextAfterLastColon(u"a:b:c", out));
    EXPECT_EQ(Utf8(out), "c");
    EXPECT_TRUE(TextAfterLastColon(u"abc", out));
    EXPECT_EQ(Utf8(out), "abc");
}

TEST(URLHelpers, PathsAndFileNames)
{
    struct Case {
        const char16_t* path;
        bool changed;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"C:\\a\\..\\b.htm", true, u"C:\\b.htm"},
        {u"C:\\a\\..\\b", true, u"C:\\b\\"},
        {u"C:\\a\\.\\b", false, u"C:\\a\\.\\b"},
        {u"C:\\..\\..\\x.htm", true, u"C:\\x.htm"},
        {u"C:\\a\\b\\..\\.\\c\\", true, u"C:\\a\\c\\"},
    };
    for (const Case& c : cases) {
        CString path(c.path);
        EXPECT_EQ(CollapseDotSegments(path), c.changed) << Utf8(c.path);
        EXPECT_EQ(Utf8(path), Utf8(c.expected));
    }

    EXPECT_TRUE(HasFileExtension(u"page.HTM", u".htm"));
    EXPECT_TRUE(HasFileExtension(u"htm", u"htm"));
    EXPECT_FALSE(HasFileExtension(u"xhtm", u"htm"));
    EXPECT_FALSE(HasFileExtension(u"", u"htm"));
    EXPECT_FALSE(HasFileExtension(u"a.htm", nullptr));
    CStringArray extensions;
    extensions.Add(CString(u"css"));
    extensions.Add(CString(u".js"));
    EXPECT_TRUE(HasAnyFileExtension(u"x.JS", extensions));
    EXPECT_FALSE(HasAnyFileExtension(u"x.json", extensions));

    CString slashes(u"a/b");
    EXPECT_TRUE(SlashesToBackslashes(slashes, true));
    EXPECT_EQ(Utf8(slashes), "a\\b\\");
    EXPECT_FALSE(SlashesToBackslashes(slashes, true));
    CString empty;
    EXPECT_FALSE(SlashesToBackslashes(empty, true));
}

TEST(URLHelpers, AppendFolderWildcardOnlyForExistingFolders)
{
    namespace fs = boost::filesystem;
    const fs::path dir = fs::temp_directory_path() / fs::unique_path("util-wildcard-%%%%%%%%");
    fs::create_directories(dir / "sub");
    { std::ofstream(dir.string() + "/file.htm") << "x"; }
    // Host /tmp/... is C:\tmp\... with the default drive table.
    CString folderURL(u"file:///C|" + wcrt::Utf8ToUtf16((dir / "sub").string()));
    CString url = folderURL;
    AppendFolderWildcard(url);
    EXPECT_EQ(Utf8(url), Utf8(folderURL) + "/*");
    url = folderURL + u"/";
    AppendFolderWildcard(url);
    EXPECT_EQ(Utf8(url), Utf8(folderURL) + "/*");
    CString fileURL(u"file:///C|" + wcrt::Utf8ToUtf16(dir.string() + "/file.htm"));
    url = fileURL;
    AppendFolderWildcard(url);
    EXPECT_EQ(Utf8(url), Utf8(fileURL));
    url = u"http://host/";
    AppendFolderWildcard(url);
    EXPECT_EQ(Utf8(url), "http://host/");
    fs::remove_all(dir);
}

} // namespace
