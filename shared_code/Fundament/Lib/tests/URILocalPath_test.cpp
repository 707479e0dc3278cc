#include "Fundament/URI.h"

#include <gtest/gtest.h>

using VX::URI;

namespace {

std::string Raw(const URI& u)
{
    return u.ToString(false, false, false).str();
}

} // namespace

TEST(URILocalPath, WindowsPathsTable)
{
    struct Case {
        const char* path;
        const char* composed;
        const char* host;
        const char* back;
    };
    const Case cases[] = {
        {"C:\\dir\\a b.htm", "file:///C|/dir/a%20b.htm", "", "C:\\dir\\a b.htm"},
        {"\\\\Server\\share\\x", "file://server/share/x", "server", "\\\\server\\share\\x"},
        {"\\\\server", "file://server", "server", "\\\\server"},
        {"\\\\", "file://", "", ""},
        {"relative\\f.htm", "file:///relative/f.htm", "", "relative\\f.htm"},
        {"C:\\a#b\\c%d", "file:///C|/a%23b/c%25d", "", "C:\\a#b\\c%d"},
        {"", "file://", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        URI u;
        u.LocalPathToURIWin(c.path);
        EXPECT_EQ(Raw(u), c.composed);
        EXPECT_EQ(u.GetAuthority().str(), c.host);
        EXPECT_EQ(u.ToLocalPathWin().str(), c.back);
        EXPECT_EQ(u.ToLocalPath().str(), c.back);
    }
    URI u;
    u.LocalPathToURI("D:\\x");
    EXPECT_EQ(Raw(u), "file:///D|/x");
    EXPECT_TRUE(u.IsValidURI());
    EXPECT_TRUE(u.IsAbsolute());
}

TEST(URILocalPath, UnixAndMacPaths)
{
    URI u;
    u.LocalPathToURIUnix("/home/me/a b");
    EXPECT_EQ(Raw(u), "file:///home/me/a%20b");
    EXPECT_EQ(u.ToLocalPathUnix().str(), "/home/me/a b");
    u.LocalPathToURIUnix("rel/x");
    EXPECT_EQ(Raw(u), "file:///rel/x");

    u.LocalPathToURIMac("Disk:Users:a.txt");
    EXPECT_EQ(Raw(u), "file:///Disk/Users/a.txt");
    EXPECT_EQ(u.ToLocalPathMac().str(), "Disk:Users:a.txt");
}

TEST(URILocalPath, ReadingBackDependsOnSchemeAndHost)
{
    struct Case {
        const char* uri;
        const char* win;
        const char* unix;
        const char* mac;
    };
    const Case cases[] = {
        {"file://localhost/C|/x", "\\\\localhost\\C:\\x", "", "C|:x"},
        {"file://other/x", "\\\\other\\x", "", ""},
        {"a/b.htm", "a\\b.htm", "a/b.htm", ":a:b.htm"},
        {"http://h/a/b", "", "", ""},
        {"mailto:x", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        URI u(c.uri);
        EXPECT_EQ(u.ToLocalPathWin().str(), c.win);
        EXPECT_EQ(u.ToLocalPathUnix().str(), c.unix);
        EXPECT_EQ(u.ToLocalPathMac().str(), c.mac);
    }
}

TEST(URILocalPath, Localhost)
{
    EXPECT_TRUE(URI("http://LocalHost/x").IsLocalhostURI());
    EXPECT_TRUE(URI("ftp://127.0.0.1/").IsLocalhostURI());
    EXPECT_FALSE(URI("file://localhost/x").IsLocalhostURI());
    EXPECT_FALSE(URI("http://example.com/").IsLocalhostURI());
}

TEST(URIUnknownText, ClassificationTable)
{
    struct Case {
        const char* text;
        bool taken;
        const char* composed;
    };
    const Case cases[] = {
        {"C:\\x", true, "file:///C|/x"},
        {"//srv/share", true, "file://srv/share"},
        {"\\\\srv\\share", true, "file://srv/share"},
        {"/usr/a", true, "file:///usr/a"},
        {"\\usr\\a", true, "file:///usr/a"},
        {"intranet/page", true, "http://intranet/page"},
        {"a.htm", true, "http://a.htm"},
        {"./a b.htm", true, "./a%20b.htm"},
        {"../x", true, "../x"},
        {"mailto:x", true, "mailto:x"},
        {"ftp://h/a b", true, "ftp://h/a%20b"},
        {"file:///x", true, "file:///x"},
        {"http://", false, "http:"},
        {"http:///x", true, "http://http///x"},
        {"", false, "unchanged:"},
        {"c:x", false, "unchanged:"},
        {"bad\\name", false, "unchanged:"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        URI u("unchanged:");
        EXPECT_EQ(u.UnknownToURI(c.text, "http"), c.taken);
        EXPECT_EQ(Raw(u), c.composed);
    }
    URI invalid("unchanged:");
    EXPECT_FALSE(invalid.UnknownToURI("http://", "http"));
    EXPECT_FALSE(invalid.IsValidURI());
    EXPECT_TRUE(URI("unchanged:").IsValidURI());
}
