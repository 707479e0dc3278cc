#include "Fundament/URI.h"

#include <gtest/gtest.h>

using VX::URI;

namespace {

std::string Raw(const URI& u)
{
    return u.ToString(false, false, false).str();
}

} // namespace

TEST(URIChDir, ReferenceTable)
{
    struct Case {
        const char* base;
        const char* reference;
        bool escape;
        const char* result;
    };
    const Case cases[] = {
        {"http://h/a/b/c", "../d", false, "http://h/a/d"},
        {"http://h/a/b/c", "d/", false, "http://h/a/b/d/"},
        {"http://h/a/b/c", "/x?q", false, "http://h/x?q"},
        {"http://h/a/b/c", "?q", false, "http://h/a/b/?q"},
        {"http://h/a/b/c?q", "#f", false, "http://h/a/b/c?q#f"},
        {"http://h/a/b/c", "//other/y", false, "http://other/y"},
        {"http://h/a/b/c", "ftp://s/z", false, "ftp://s/z"},
        {"http://h/a/b/c", "", false, "http://h/a/b/c"},
        {"http://h/a", "../../x", false, "http://h/x"},
        {"a/b", "../../c", false, "../c"},
        {"http://h/a/b/", ".", false, "http://h/a/b/"},
        {"http://h/a/b/", "..", false, "http://h/a/"},
        {"http://h/a/b/c", "a b?c", true, "http://h/a/b/a%20b%3Fc"},
        {"http://h/a/b/c", "./x/../y/.", false, "http://h/a/b/y/"},
        {"http://h/", "..", false, "http://h/"},
        {"http://h/a/b/c", "mailto:x", false, "mailto:x"},
        {"file:///C|/dir/f.htm", "img/a b.gif", false, "file:///C|/dir/img/a%20b.gif"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.base) + " + " + c.reference);
        URI u(c.base);
        EXPECT_TRUE(u.ChDir(c.reference, c.escape));
        EXPECT_EQ(Raw(u), c.result);
    }
}

TEST(URIChDir, RemoveLastPathComponent)
{
    URI file("http://h/a/b.htm");
    EXPECT_EQ(file.RemoveLastPathComponent().str(), "b.htm");
    EXPECT_EQ(Raw(file), "http://h/a/");
    URI folder("http://h/a/b/");
    EXPECT_EQ(folder.RemoveLastPathComponent().str(), "b");
    EXPECT_EQ(Raw(folder), "http://h/a/");
}

TEST(URIAbsoluteRelative, MakeAbsolute)
{
    URI rel("../x.htm");
    EXPECT_TRUE(rel.MakeAbsoluteURI(URI("http://h/a/b/c.htm")));
    EXPECT_EQ(Raw(rel), "http://h/a/x.htm");

    URI abs("http://h/y");
    EXPECT_FALSE(abs.MakeAbsoluteURI(URI("http://h/a/b/c.htm")));
    EXPECT_EQ(Raw(abs), "http://h/y");
    URI rel2("x");
    EXPECT_FALSE(rel2.MakeAbsoluteURI(URI("a/b")));
    EXPECT_EQ(Raw(rel2), "x");
}

TEST(URIAbsoluteRelative, MakeRelativeTable)
{
    struct Case {
        const char* uri;
        const char* base;
        bool caseSensitive;
        bool ok;
        const char* result;
    };
    const Case cases[] = {
        {"http://h/a/b/c.htm", "http://h/a/d/e.htm", true, true, "../b/c.htm"},
        {"http://h/a/b/c.htm", "http://h/a/b/x.htm", true, true, "c.htm"},
        {"http://h/a/b/", "http://h/a/b/x.htm", true, true, "./"},
        {"http://h/a/b/c.htm?q#f", "http://h/a/", true, true, "b/c.htm?q#f"},
        {"http://h/A/c.htm", "http://h/a/x.htm", true, true, "../A/c.htm"},
        {"http://h/A/c.htm", "http://h/a/x.htm", false, true, "c.htm"},
        {"http://h/a/b/c.htm", "http://other/a/", true, false, "http://h/a/b/c.htm"},
        {"ftp://h/a", "http://h/", true, false, "ftp://h/a"},
        {"http://h/a", "rel/x", true, false, "http://h/a"},
        {"already/relative", "http://h/", true, true, "already/relative"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.uri) + " against " + c.base);
        URI u(c.uri);
        EXPECT_EQ(u.MakeRelativeURI(URI(c.base), c.caseSensitive), c.ok);
        EXPECT_EQ(Raw(u), c.result);
    }
}

TEST(URIPathPieces, FileNamesAndExtensions)
{
    struct Case {
        const char* uri;
        const char* filename;
        const char* stripped;
        const char* extension;
        const char* last;
    };
    const Case cases[] = {
        {"http://h/a/b.tar.gz", "b.tar.gz", "b.tar", ".gz", "b.tar.gz"},
        {"http://h/.htaccess", ".htaccess", "", "", ".htaccess"},
        {"http://h/a/", "", "", "", "a"},
        {"http://h/", "", "", "", ""},
        {"http://h", "", "", "", ""},
        {"noext", "noext", "noext", "", "noext"},
        {"http://h/a%20b.htm", "a b.htm", "a b", ".htm", "a b.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.uri);
        URI u(c.uri);
        EXPECT_EQ(u.GetFilename(false).str(), c.filename);
        EXPECT_EQ(u.GetFilename(true).str(), c.stripped);
        EXPECT_EQ(u.GetExtension(false).str(), c.extension);
        EXPECT_EQ(u.GetLastPathComponent().str(), c.last);
    }
    EXPECT_EQ(URI("http://h/a/b.tar.gz").GetExtension(true).str(), "gz");
}

TEST(URIPathPieces, FileTypesAndFolders)
{
    URI u("http://h/site/x.HTM");
    EXPECT_TRUE(u.IsOfFileType("htm"));
    EXPECT_TRUE(u.IsOfFileType(".htm"));
    EXPECT_TRUE(u.IsOfFileType("page.Htm"));
    EXPECT_FALSE(u.IsOfFileType("html"));
    EXPECT_FALSE(URI("http://h/x").IsOfFileType(""));
    EXPECT_TRUE(u.IsUnderDirectory("site"));
    EXPECT_TRUE(u.IsUnderDirectory("x.HTM"));
    EXPECT_FALSE(u.IsUnderDirectory("Site"));
    EXPECT_FALSE(u.IsUnderDirectory("si"));
}

TEST(URIRelation, RelationTable)
{
    struct Case {
        const char* a;
        const char* b;
        bool caseSensitive;
        URI::RELATION relation;
    };
    const Case cases[] = {
        {"http://h/a/b", "http://h/a", true, URI::RELATION_CHILD},
        {"http://h/a", "http://h/a/b", true, URI::RELATION_PARENT},
        {"http://h/a/", "http://h/a", true, URI::RELATION_SAME},
        {"http://h/", "http://h", true, URI::RELATION_SAME},
        {"http://h:80/a", "http://h/a", true, URI::RELATION_SAME},
        {"https://h:443/a", "https://h/a", true, URI::RELATION_NONE},
        {"file:///C|/A", "file:///c|/a", true, URI::RELATION_SAME},
        {"http://h/A", "http://h/a", true, URI::RELATION_NONE},
        {"http://h/A", "http://h/a", false, URI::RELATION_SAME},
        {"http://h/ab", "http://h/a", true, URI::RELATION_NONE},
        {"http://h/a", "ftp://h/a", true, URI::RELATION_NONE},
        {"http://h/a", "http://g/a", true, URI::RELATION_NONE},
        {"a/b", "a", true, URI::RELATION_NONE},
        {"mailto:x", "mailto:x", true, URI::RELATION_SAME},
        {"mailto:x", "mailto:y", true, URI::RELATION_NONE},
        {"mailto:x", "http://x/", true, URI::RELATION_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.a) + " to " + c.b);
        EXPECT_EQ(URI(c.a).GetRelation(URI(c.b), c.caseSensitive), c.relation);
        if (c.caseSensitive) {
            EXPECT_EQ(URI::GetRelationByString(c.a, c.b), c.relation);
        }
    }
}

TEST(URIRelation, CommonParent)
{
    EXPECT_EQ(Raw(URI("http://h/a/b/c.htm").GetCommonParent(URI("http://h/a/d/e.htm"))), "http://h/a/");
    EXPECT_EQ(Raw(URI("http://h/a/b/c.htm").GetCommonParent(URI("http://other/a/b/"))), "http://h/");
    EXPECT_EQ(Raw(URI("http://h/a/b/").GetCommonParent(URI("http://h/a/b/c/d.htm"))), "http://h/a/b/");
    EXPECT_EQ(Raw(URI::GetCommonParentByString("file:///C|/A/x", "file:///c|/a/y", true)), "file:///C|/A/");
    EXPECT_FALSE(URI("a/b").GetCommonParent(URI("http://h/")).IsValidURI());
    // Invalid URIs have no folder to climb from.
    EXPECT_FALSE(URI("c:x").GetCommonParent(URI("http://h/a/")).IsValidURI());
    EXPECT_FALSE(URI("http://h/a/").GetCommonParent(URI("c:x")).IsValidURI());
    EXPECT_EQ(Raw(URI("mailto:x").GetCommonParent(URI("mailto:y"))), "mailto:");
    EXPECT_TRUE(URI::CompareAuthority("http://H/a", "ftp://h/b"));
    EXPECT_FALSE(URI::CompareAuthority("http://h/a", "http://g/a"));
}

namespace {

// Maps a mirror host onto the main one, as the program's site resolvers do.
class MirrorResolver : public VX::URIResolver {
public:
    URI Resolve(const URI& source) override
    {
        URI resolved(source);
        if (resolved.GetAuthority().str() == "mirror")
            resolved.SetAuthority("main");
        return resolved;
    }
};

} // namespace

TEST(URIRelation, ResolverRewritesBeforeComparing)
{
    const URI uri("http://h/a?q#f");
    EXPECT_EQ(Raw(URI::Resolve(uri)), Raw(uri));

    MirrorResolver resolver;
    EXPECT_EQ(URI::SetResolver(&resolver), nullptr);
    EXPECT_EQ(URI("http://mirror/a/b").GetRelation(URI("http://main/a")), URI::RELATION_CHILD);
    EXPECT_TRUE(URI::CompareAuthority("http://mirror/", "http://main/"));
    EXPECT_EQ(Raw(URI::GetCommonParentByString("http://mirror/a/x", "http://main/a/y")), "http://main/a/");
    EXPECT_EQ(URI::SetResolver(nullptr), &resolver);
    EXPECT_EQ(URI("http://mirror/a/b").GetRelation(URI("http://main/a")), URI::RELATION_NONE);
}
