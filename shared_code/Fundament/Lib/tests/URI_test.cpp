#include "Fundament/URI.h"

#include <gtest/gtest.h>

using VX::URI;

namespace {

std::string Raw(const URI& u)
{
    return u.ToString(false, false, false).str();
}

} // namespace

TEST(URIParse, SplitsEveryComponentAndComposesBack)
{
    URI u("HTTP://User:Secret@WWW.Example.COM:8080/a/b?x=1#top");
    ASSERT_TRUE(u.IsValidURI());
    EXPECT_EQ(u.GetScheme().str(), "http");
    EXPECT_EQ(u.GetAuthority().str(), "www.example.com");
    EXPECT_EQ(u.GetUsername().str(), "User");
    EXPECT_EQ(u.GetPassword().str(), "Secret");
    EXPECT_EQ(u.GetServerPort().str(), "8080");
    EXPECT_EQ(u.GetPath().str(), "/a/b");
    EXPECT_EQ(u.GetQuery().str(), "x=1");
    EXPECT_EQ(u.GetFragment().str(), "top");
    EXPECT_TRUE(u.IsAbsolute());
    EXPECT_TRUE(u.IsHierarchical());
    EXPECT_EQ(Raw(u), "http://User:Secret@www.example.com:8080/a/b?x=1#top");
}

TEST(URIParse, ComponentTable)
{
    struct Case {
        const char* text;
        bool valid;
        const char* scheme;
        const char* host;
        const char* port;
        const char* path;   // stored, escaped
        const char* composed;
    };
    const Case cases[] = {
        {"a#b#c", true, "", "", "", "a#b", "a%23b#c"},
        {"http://h/p#", true, "http", "h", "", "/p", "http://h/p#"},
        {"http://h/p?", true, "http", "h", "", "/p", "http://h/p"},
        {"file:///C:/dir/f.htm", true, "file", "", "", "/C|/dir/f.htm", "file:///C|/dir/f.htm"},
        {"http:///x", true, "http", "", "", "/x", "http:/x"},
        {"file:///x", true, "file", "", "", "/x", "file:///x"},
        {"file:////server/share", true, "file", "server", "", "/share", "file://server/share"},
        {"http://", true, "http", "", "", "", "http:"},
        {"//host/x", true, "", "", "", "//host/x", "//host/x"},
        {"http://[::1]:8080/x", true, "http", "[::1]", "8080", "/x", "http://[::1]:8080/x"},
        {"http://::1/x", true, "http", "[::1]", "", "/x", "http://[::1]/x"},
        {"http://1:2:3:4:5:6:7:8:8080/", true, "http", "[1:2:3:4:5:6:7:8]", "8080", "/",
         "http://[1:2:3:4:5:6:7:8]:8080/"},
        {"http://1:2:3:4:5:6:7:8:0/", true, "http", "[1:2:3:4:5:6:7:8:0]", "", "/", "http://[1:2:3:4:5:6:7:8:0]/"},
        {"http://a b/%zz", true, "http", "a b", "", "/%zz", "http://a b/%zz"},
        // Invalid texts leave the initial object behind.
        {"c:/x", false, "unknown", "", "", "", "unknown:"},
        {"C:\\x", false, "unknown", "", "", "", "unknown:"},
        {"svn+ssh://h/", false, "unknown", "", "", "", "unknown:"},
        {"http://h/a\\b", false, "unknown", "", "", "", "unknown:"},
        {"mailto:a\\b", false, "unknown", "", "", "", "unknown:"},
        {"", true, "", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        URI u(c.text);
        EXPECT_EQ(u.IsValidURI(), c.valid);
        EXPECT_EQ(u.GetScheme().str(), c.scheme);
        EXPECT_EQ(u.GetAuthority(true).str(), c.host);
        EXPECT_EQ(u.GetServerPort().str(), c.port);
        EXPECT_EQ(u.getPath(), c.path);
        EXPECT_EQ(Raw(u), c.composed);
    }
}

TEST(URIParse, NonHierarchicalAndRelativeState)
{
    URI mail("mailto:someone");
    EXPECT_TRUE(mail.IsValidURI());
    EXPECT_FALSE(mail.IsHierarchical());
    EXPECT_FALSE(mail.IsRelative());
    EXPECT_EQ(mail.GetNonHierarchical().str(), "someone");
    EXPECT_EQ(Raw(mail), "mailto:someone");

    URI rel("a/b.htm?q#f");
    EXPECT_TRUE(rel.IsRelative());
    EXPECT_TRUE(rel.IsHierarchical());
    EXPECT_EQ(rel.getPath(), "a/b.htm");

    URI bad("c:/x");
    EXPECT_FALSE(bad.IsHierarchical());
    EXPECT_FALSE(bad.IsRelative());
}

TEST(URIParse, PasswordIsNormalisedToTheAuthoritySet)
{
    URI u("ftp://me:p%41ss%2Fw@h/");
    // Unescaped, then escaped again: ASCII escapes disappear, '/' stays escaped.
    EXPECT_EQ(u.GetPassword().str(), "pAss/w");
    EXPECT_EQ(Raw(u), "ftp://me:pAss%2Fw@h/");
}

TEST(URIParse, SshFieldsSurviveCopyButNotReparse)
{
    URI u("sftp://h/x");
    u.setIdentityFile("key file");
    u.setIdentityFileAbsolutePath(u"/home/me/.ssh/id");
    u.setPassphrase("pass phrase");
    u.setDefaultAuthMethod(false);
    URI copy(u);
    EXPECT_EQ(copy.GetIdentityFile().str(), "key file");
    EXPECT_EQ(copy.GetIdentityFileAbsolutePath(), u"/home/me/.ssh/id");
    EXPECT_EQ(copy.GetPassphrase().str(), "pass phrase");
    EXPECT_FALSE(copy.IsPasswordDefaultAuthMethod());
    EXPECT_EQ(Raw(copy), "sftp://h/x");   // never part of the text form
    copy = "sftp://h/x";
    EXPECT_EQ(copy.GetIdentityFile().str(), "");
    EXPECT_TRUE(copy.IsPasswordDefaultAuthMethod());
}

TEST(URIEscape, EscapeAndUnescapeTable)
{
    EXPECT_EQ(URI::Escape("a b<>#%\"c:?@{}|\\^[]`/;&=+$,\x01\x7f").str(),
              "a%20b%3C%3E%23%25%22c%3A%3F%40%7B%7D%7C%5C%5E%5B%5D%60/;&=+$,%01%7F");
    EXPECT_EQ(URI::Escape("caf\xC3\xA9").str(), "caf\xC3\xA9");   // UTF-8 passes unchanged

    struct Case {
        const char* text;
        bool keepAscii;
        std::string expected;
    };
    const Case cases[] = {
        {"%41%2", false, "A%2"},
        {"%zz", false, "%zz"},
        {"% 41", false, "% 41"},
        {"%41%C3%A9", true, std::string("%41") + "\xC3\xA9"},
        {"%41%C3%A9", false, std::string("A") + "\xC3\xA9"},
        {"100%", false, "100%"},
        {"%-1", false, "\xFF"},   // the C library's %x accepts a sign
        {"%4g", false, std::string("\x04") + ""},
        {"%%41", false, "%A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(URI::Unescape(c.text, c.keepAscii).str(), c.expected);
    }
}

TEST(URIEscape, IPv6AndAlphaPredicates)
{
    EXPECT_TRUE(URI::IsIPv6("[x]"));
    EXPECT_TRUE(URI::IsIPv6("::"));
    EXPECT_FALSE(URI::IsIPv6("h:80"));
    EXPECT_FALSE(URI::IsIPv6(""));
    EXPECT_TRUE(URI::VerifyAlpha(""));
    EXPECT_TRUE(URI::VerifyAlpha("abcXYZ"));
    EXPECT_FALSE(URI::VerifyAlpha("svn+ssh"));
}

TEST(URISetters, StoreEscapedAndReturnUnescaped)
{
    URI u("http://h/");
    u.SetPath("/a b#c");
    EXPECT_EQ(u.getPath(), "/a%20b%23c");
    EXPECT_EQ(u.GetPath().str(), "/a b#c");

    u.SetAuthority("::1");
    EXPECT_EQ(u.GetAuthority(true).str(), "[::1]");
    EXPECT_EQ(u.GetAuthority(false).str(), "::1");
    u.SetAuthority("::");
    EXPECT_EQ(u.GetAuthority(true).str(), "::");
    u.SetAuthority("Host Name/x");
    EXPECT_EQ(Raw(u), "http://host%20name%2Fx/a%20b%23c");

    u.SetScheme("HT TP");
    EXPECT_EQ(Raw(u).substr(0, 8), "ht%20tp:");

    u.SetQuery("a b", false);
    EXPECT_EQ(u.GetQuery(false).str(), "a b");
    u.SetQuery("a b", true);
    EXPECT_EQ(u.GetQuery(false).str(), "a%20b");
    EXPECT_EQ(u.GetQuery(true).str(), "a b");
}

TEST(URISetters, FileDrivePartStaysAndUnknownSchemeGoes)
{
    URI file("file:///x");
    file.SetPath("/C|/a b");
    EXPECT_EQ(file.getPath(), "/C|/a%20b");
    URI http("http://h/");
    http.SetPath("/C|/a");
    EXPECT_EQ(http.getPath(), "/C%7C/a");

    URI blank;
    EXPECT_EQ(blank.GetScheme().str(), "unknown");
    blank.SetPath("x/y");
    EXPECT_EQ(blank.GetScheme().str(), "");
    EXPECT_TRUE(blank.IsRelative());
    EXPECT_TRUE(blank.IsValidURI());
}

TEST(URISetters, HierarchyStateFollowsTheLastStructuralChange)
{
    URI u("http://user:pw@h:81/p");
    u.SetNonHierarchical("a b:c");
    EXPECT_FALSE(u.IsHierarchical());
    EXPECT_TRUE(u.IsValidURI());
    EXPECT_EQ(Raw(u), "http:a%20b%3Ac");
    EXPECT_EQ(u.GetUsername().str(), "");

    u.SetParts("ftp", "Srv", "21", "/d/", "q=1", "frag");
    EXPECT_TRUE(u.IsHierarchical());
    EXPECT_EQ(Raw(u), "ftp://srv:21/d/?q=1#frag");

    URI invalid;
    invalid.SetParts("http", "", "", "", "", "");
    EXPECT_FALSE(invalid.IsValidURI());
}

TEST(URIAccess, GetPartsFillsNarrowAndWideTargets)
{
    URI u("http://[::1]:80/d%C3%A9j%C3%A0?a=%20#f");
    std::string scheme, host, port, query, fragment;
    std::u16string path;
    u.GetParts(scheme, host, port, path, query, fragment);
    EXPECT_EQ(scheme, "http");
    EXPECT_EQ(host, "::1");
    EXPECT_EQ(port, "80");
    EXPECT_EQ(path, u"/d\u00e9j\u00e0");
    EXPECT_EQ(query, "a= ");
    EXPECT_EQ(fragment, "f");
}

TEST(URIAccess, DefaultPortsAndTypes)
{
    const std::pair<const char*, const char*> ports[] = {
        {"http://h/", "80"}, {"ftp://h/", "21"}, {"ftps://h/", "990"},
        {"sftp://h/", "22"}, {"https://h/", ""}, {"file:///x", ""},
    };
    for (const auto& [text, port] : ports)
        EXPECT_EQ(URI(text).GetDefaultPort().str(), port) << text;

    URI http("http://h/");
    EXPECT_TRUE(http.IsOfType("HTTP"));
    EXPECT_FALSE(http.IsOfType("https"));
    EXPECT_TRUE(URI("Gopher://h/").IsOfType("GOPHER"));
    EXPECT_TRUE(URI("a/b").IsOfType(""));
    EXPECT_FALSE(URI("a/b").IsOfType("http"));
    EXPECT_TRUE(URI("http://h/d/").IsDirectory());
    EXPECT_FALSE(URI("http://h/d").IsDirectory());
}

TEST(URICompare, FileURIsIgnoreCaseOthersDoNot)
{
    EXPECT_TRUE(URI("FILE:///C|/A") == URI("file:///c|/a"));
    EXPECT_FALSE(URI("http://h/A") == URI("http://h/a"));
    EXPECT_TRUE(URI("http://h/A") != URI("http://h/a"));
    EXPECT_TRUE(URI("file:///C|/A") == "FILE:///c|/a");
    EXPECT_TRUE(URI("http://h/a") == URI::StringProxy(std::string("http://h/a")));
    // The text is not parsed: an upper-case scheme on the right does not match.
    EXPECT_FALSE(URI("http://h/a") == "HTTP://h/a");
    EXPECT_TRUE(URI("http://h/a") < URI("http://h/b"));
    EXPECT_TRUE(URI("http://h/a") < URI("http://h/a/"));
    EXPECT_TRUE(URI("http://h/z") < URI("http://h/\xC3\xA9"));   // bytes compare unsigned
}

TEST(URIClasses, CharacterClassesAreBuiltInOrder)
{
    EXPECT_EQ(URI::URIalpha, URI::URIlowalpha + URI::URIupalpha);
    EXPECT_EQ(URI::URIhex, "0123456789ABCDEFabcdef");
    EXPECT_EQ(URI::URIcontrol.size(), 32u);
    EXPECT_EQ(std::string(VX::controlchars), URI::URIcontrol);
    EXPECT_EQ(URI::URIexcluded, URI::URIcontrol + " <>#%\":?@{}|\\^[]`");
    EXPECT_EQ(URI::URIqueryexcluded, URI::URIexcluded + "/?:@&=+$");
    EXPECT_EQ(URI::URInonhierexcluded, URI::URIcontrol + " <>#%\":?{}|\\^[]`");
}

// Operations reach each other through the virtual slots, so a derived class redirects
// them.
TEST(URIVirtualSlots, DerivedClassesRedirectDefaults)
{
    struct Redirected : URI {
        using URI::URI;
        StringProxy ToLocalPathWin() const override { return "redirected"; }
        StringProxy ToString(bool, bool, bool) const override { return "same"; }
    };
    Redirected a("file:///x");
    Redirected b("http://other/");
    EXPECT_EQ(a.ToLocalPath().str(), "redirected");
    EXPECT_TRUE(a == b);
    EXPECT_TRUE(a == "same");
}
