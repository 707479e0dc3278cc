#include "Utility/LinkUtil.h"

#include "UtilityFakes/FakeUtilityServices.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }
std::string Utf8(const char16_t* s) { return wcrt::Utf16ToUtf8(s ? s : u""); }

TEST(LinkUtil, ClassifyLinkPath)
{
    const std::pair<const char16_t*, int> cases[] = {
        {u"/images/a.gif", 2}, {u"images/a.gif", 3}, {u"#top", 3},          {u"?a=1", 3},
        {u"http://x/", 1},     {u"C:\\x", 1},        {u"mailto:a@b", 1},    {u"", 0},
        {nullptr, 0},          {u":x", 3},           {u"a/b:c", 1},
    };
    for (const auto& [link, kind] : cases)
        EXPECT_EQ(ClassifyLinkPath(link), kind) << Utf8(link);
}

class Links : public ::testing::Test {
protected:
    FakeUtilityServices services;
};

struct ResolveCase {
    const char16_t* base;
    const char16_t* root;
    const char16_t* address;
    const char16_t* link;
    int result;
    const char16_t* expected;
};

TEST_F(Links, ResolveLinkAgainstBase)
{
    services.AddSite(u"C:\\site\\", u"http://www.example.com/sub/");
    const char16_t* base = u"file:///C|/site/dir/";
    const char16_t* root = u"file:///C|/site/";
    const ResolveCase cases[] = {
        {base, root, u"", u"../img/a.gif", 0, u"file:///C|/site/img/a.gif"},
        {base, root, u"", u"images/../img/a.gif", 0, u"file:///C|/site/dir/img/a.gif"},
        {base, root, u"", u"./a.htm", 0, u"file:///C|/site/dir/a.htm"},
        {base, root, u"", u"a//b.htm", 0, u"file:///C|/site/dir/a/b.htm"},
        {base, root, u"", u"sub/./x/.", 0, u"file:///C|/site/dir/sub/x"},
        {base, root, u"", u".", 0, u"file:///C|/site/dir"},
        {base, root, u"", u"a.php?u=/h//x/../y#f", 0, u"file:///C|/site/dir/a.php?u=/h//x/../y#f"},
        {base, root, u"", u"", 1, u"file:///C|/site/dir"},
        {base, root, u"", u" {$x} ", 1, u" {$x} "},
        {base, root, u"", u"#top", 3, u"#top"},
        {base, root, u"", u"\\\\srv\\share\\a", 0, u"\\\\srv\\share\\a"},
        {base, root, u"", u"FILE:///D|/x/", 0, u"FILE:///D|/x"},
        {base, root, u"", u"http://h/x/", 2, u"http://h/x"},
        {u"ftp:///", root, u"", u"a.htm", 1, u"a.htm"},
        {u"", root, u"", u"a.htm", 1, u"a.htm"},
        {base, root, u"", u"/img/a.gif", 0, u"file:///C|/site/img/a.gif"},
        {base, u"", u"", u"/img/a.gif", 1, u"/img/a.gif"},
        {base, u"ftp:///", u"", u"/img/a.gif", 1, u"/img/a.gif"},
        {base, root, u"http://www.example.com/sub/", u"/sub/img/a.gif", 0, u"file:///C|/site/img/a.gif"},
        {base, root, u"http://www.example.com/sub/", u"/Templates/t.zod", 0, u"file:///C|/site/Templates/t.zod"},
        {base, root, u"http://www.example.com/sub/", u"/other/a.gif", 0, u"unchanged"},
    };
    for (const ResolveCase& c : cases) {
        CString out(u"unchanged");
        EXPECT_EQ(ResolveLinkAgainstBase(c.base, c.root, c.address, c.link, out), c.result)
            << Utf8(c.link);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.link);
    }
}

TEST_F(Links, ResolveLinkURLFindsTheSiteAddress)
{
    services.AddSite(u"C:\\site\\", u"http://www.example.com/sub/");
    CString out;
    EXPECT_EQ(ResolveLinkURL(u"file:///C|/site/", u"file:///C|/site/", u"/sub/a.htm", out), 0);
    EXPECT_EQ(Utf8(out), "file:///C|/site/a.htm");
}

struct BuildCase {
    const char16_t* base;
    const char16_t* root;
    const char16_t* target;
    int mode;
    bool splitQuery;
    int result;
    const char16_t* expected;
};

TEST_F(Links, BuildLinkURLWithoutHttpAddress)
{
    services.AddSite(u"C:\\site\\", nullptr, 1);
    const char16_t* root = u"file:///C|/site/";
    const BuildCase cases[] = {
        {u"file:///C|/site/x/y/", root, u"file:///C|/site/a/b.htm", 1, false, 0, u"../../a/b.htm"},
        {u"file:///C|/site/x/", root, u"file:///C|/site/x/", 1, false, 0, u"./"},
        {u"file:///C|/site/x/", root, u"file:///C|/Site/X/p.htm", 1, false, 0, u"p.htm"},
        {u"file:///C|/site/x/", root, u"file:///C|/site", 1, false, 0, u"../"},
        {u"file:///C|/site/x/", root, u"file:///C|/elsewhere/a.htm", 1, false, 1, u"file:///C|/elsewhere/a.htm"},
        {u"file:///C|/site/x/", root, u"file:///C|/elsewhere/a.htm", 0, false, 1, u"file:///C|/elsewhere/a.htm"},
        {u"file:///C|/site/x/", u"", u"file:///D|/a.htm", 1, false, 4, u"file:///D|/a.htm"},
        {u"", root, u"file:///C|/site/a.htm", 1, false, 3, u"file:///C|/site/a.htm"},
        {u"", u"", u"file:///C|/site/a.htm", 0, false, 2, u"file:///C|/site/a.htm"},
        {u"", root, u"file:///C|/site/a/b.htm?x=1", 0, true, 0, u"/a/b.htm?x=1"},
        {u"", root, u"file:///C|/site/a/b.htm", 0, false, 0, u"/a/b.htm"},
        {u"file:///C|/site/x/", root, u"file:///C|/site/a.php?q=1", 1, true, 0, u"../a.php?q=1"},
        {u"file:///C|/site/x/", root, u"file:///C|/site/a.htm", 3, false, 0, u"../a.htm"},
        {u"file:///C|/site/x/", root, u"file:///C|/site/a.htm", 7, false, 0, u"file:///C|/site/a.htm"},
        {u"file:///C|/site/x/", root, u"", 1, false, 0, u""},
    };
    for (const BuildCase& c : cases) {
        CString out;
        EXPECT_EQ(BuildLinkURL(c.base, c.root, c.target, out, c.mode, c.splitQuery), c.result)
            << Utf8(c.target) << " mode " << c.mode;
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.target) << " mode " << c.mode;
    }
}

TEST_F(Links, BuildLinkURLWithHttpAddress)
{
    services.AddSite(u"C:\\site\\", u"http://www.example.com/sub/", 0);
    EXPECT_EQ(Utf8(services.sites[0].serverPath), "/sub");
    CString out;
    EXPECT_EQ(BuildLinkURL(u"file:///C|/site/x/", u"file:///C|/site/",
                           u"file:///C|/site/images/a.gif", out, 3, false), 0);
    EXPECT_EQ(Utf8(out), "/sub/images/a.gif");

    CString path;
    LocalPathToServerPath(u"C:\\site\\", u"ftp://files.example.com/pub/", u"C:\\site\\a\\b.htm", path);
    EXPECT_EQ(Utf8(path), "/a/b.htm");   // not http: the placeholder address at the root
}

TEST_F(Links, MakeDocRelativeLink)
{
    const BuildCase cases[] = {
        {u"file:///C|/site/x/y/", u"file:///C|/site/", u"file:///C|/site/a/B.htm?q", 0, false, 0, u"../../a/B.htm"},
        {u"file:///C|/site/x", u"", u"file:///C|/site/x/a.htm", 0, false, 0, u"a.htm"},
        {u"file:///C|/a/", u"", u"file:///D|/a/x.htm", 0, false, 4, u"file:///D|/a/x.htm"},
        {u"file:///C|/a/", u"file:///C|/a/", u"file:///C|/b/x.htm", 0, false, 1, u"file:///C|/b/x.htm"},
        {u"", u"", u"file:///C|/b/x.htm", 0, false, 3, u"file:///C|/b/x.htm"},
    };
    for (const BuildCase& c : cases) {
        CString out;
        EXPECT_EQ(MakeDocRelativeLink(c.base, c.root, c.target, out), c.result) << Utf8(c.target);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.target);
    }
}

TEST_F(Links, RebaseRelativeLink)
{
    services.AddSite(u"C:\\site\\", nullptr, 1);
    const char16_t* root = u"file:///C|/site/";
    struct Case {
        const char16_t* link;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"img/a.gif", u"../a/img/a.gif"},
        {u"img/", u"../a/img/"},
        {u"../b.htm?x=1", u"../b.htm?x=1"},
        {u"/img/a.gif", u"/img/a.gif"},
        {u"http://h/x", u"untouched"},
        {u"#top", u"untouched"},
    };
    for (const Case& c : cases) {
        CString out(u"untouched");
        RebaseRelativeLink(u"file:///C|/site/a/", root, u"file:///C|/site/b/", root, c.link, out);
        EXPECT_EQ(Utf8(out), Utf8(c.expected)) << Utf8(c.link);
    }
}

TEST_F(Links, SiteRootRelativeLinksAndLocalPaths)
{
    services.AddSite(u"C:\\site\\", u"http://www.example.com/sub/");
    FakeKorbaDoc doc;
    doc.siteRootURL = u"file:///C|/site/";
    doc.baseURL = u"file:///C|/site/dir/";

    CString out;
    MakeSiteRootRelativeLink(&doc, u"file:///C|/site/img/a.gif", out);
    EXPECT_EQ(Utf8(out), "/img/a.gif");
    MakeSiteRootRelativeLink(&doc, u"file:///C|/other/a.gif", out);
    EXPECT_EQ(Utf8(out), "file:///C|/other/a.gif");
    MakeSiteRootRelativeLink(nullptr, u"file:///C|/site/a.gif", out);
    EXPECT_EQ(Utf8(out), "file:///C|/site/a.gif");

    LinkToLocalPath(doc, u"file:///C|/x/y.htm", out);
    EXPECT_EQ(Utf8(out), "C:\\x\\y.htm");
    LinkToLocalPath(doc, u"/sub/img/a.gif", out);
    EXPECT_EQ(Utf8(out), "C:\\site\\img\\a.gif");
    LinkToLocalPath(doc, u"/img/a.gif", out);
    EXPECT_EQ(Utf8(out), "C:\\site\\img\\a.gif");
    LinkToLocalPath(doc, u"a.htm", out);
    EXPECT_EQ(Utf8(out), "C:\\site\\dir\\a.htm");

    CString folderURL, rootURL;
    GetFolderAndSiteRootURLs(u"C:\\site\\dir\\page.htm", folderURL, rootURL);
    EXPECT_EQ(Utf8(folderURL), "file:///C|/site/dir/");
    EXPECT_EQ(Utf8(rootURL), "file:///C|/site/");
}

TEST_F(Links, ServerPathsAndTemplateLinks)
{
    services.AddSite(u"C:\\site\\", u"http://www.example.com/sub/");
    CString out;
    LocalPathToServerPath(u"C:\\site\\", u"http://www.example.com/sub/", u"C:\\site\\a b\\c.htm", out);
    EXPECT_EQ(Utf8(out), "/sub/a b/c.htm");

    out = u"untouched";
    ServerURLToLocalPath(u"file:///C|/site/", u"http://www.example.com/sub/",
                         u"http://www.example.com/sub/x/y.htm", out);
    EXPECT_EQ(Utf8(out), "C:\\site\\x\\y.htm");
    out = u"untouched";
    ServerURLToLocalPath(u"file:///C|/site/", u"http://www.example.com/sub/",
                         u"http://www.example.com/other/y.htm", out);
    EXPECT_EQ(Utf8(out), "untouched");
    ServerURLToLocalPath(u"file:///C|/site/", u"http://www.example.com/sub/",
                         u"http://elsewhere.example.com/sub/y.htm", out);
    EXPECT_EQ(Utf8(out), "untouched");

    PrefixServerPathForTemplateLinks(out, u"file:///C|/site/", u"/Templates/t.zod");
    EXPECT_EQ(Utf8(out), "/sub/Templates/t.zod");
    PrefixServerPathForTemplateLinks(out, u"file:///C|/site/", u"/templates/t.zod");
    EXPECT_EQ(Utf8(out), "/templates/t.zod");
    PrefixServerPathForTemplateLinks(out, u"", u"/Library/l.lbi");
    EXPECT_EQ(Utf8(out), "/Library/l.lbi");
    StripServerPathFromTemplateLinks(out, u"/sub", u"/sub/Library/l.lbi");
    EXPECT_EQ(Utf8(out), "/Library/l.lbi");
    StripServerPathFromTemplateLinks(out, u"/sub", u"/sub/img/a.gif");
    EXPECT_EQ(Utf8(out), "/sub/img/a.gif");
}

} // namespace
