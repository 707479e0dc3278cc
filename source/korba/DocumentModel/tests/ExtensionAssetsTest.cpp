#include "DocumentModel/ExtensionAssets.h"

#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"
#include "TreeBuilder.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

// Test-only stand-ins for the application's site list, configuration folders,
// dialog and link builder.
struct Env {
    static inline std::u16string siteRoot, siteAssets, shared, user;
    static inline std::vector<std::u16string> shown, added;
    static inline int dialogs = 0;
};

bool FakeFindSite(const std::u16string& path, std::u16string* root, std::u16string* assets) {
    if (Env::siteRoot.empty()) return false;
    if (!path.empty() && path.rfind(Env::siteRoot, 0) != 0) return false;
    *root = Env::siteRoot;
    *assets = Env::siteAssets;
    return true;
}

struct AssetsTest : ::testing::Test {
    ExtensionAssetServices saved = ExtensionAssetHooks();
    fs::path host;
    std::u16string base;  // internal form of the temp folder, ending in '\'

    AssetsTest() {
        std::string tmpl = (fs::temp_directory_path() / "docmodel-assets-XXXXXX").string();
        host = mkdtemp(tmpl.data());
        base = win::HostPathToWin(host.string() + "/");
        Env::siteRoot.clear();
        Env::siteAssets.clear();
        Env::shared = base + u"Configuration\\";
        Env::user = base + u"User\\";
        Env::shown.clear();
        Env::added.clear();
        Env::dialogs = 0;
        ExtensionAssetServices& h = ExtensionAssetHooks();
        h = ExtensionAssetServices();
        h.findSite = FakeFindSite;
        h.sharedConfigurationFolder = [] { return Env::shared; };
        h.userConfigurationFolder = [] { return Env::user; };
        h.showCopiedDependentFiles = [](const std::vector<std::u16string>& files) {
            Env::shown = files;
            ++Env::dialogs;
        };
        h.siteFileAdded = [](const std::u16string& p) { Env::added.push_back(p); };
        h.buildLink = [](IKorbaDoc*, const std::u16string& p) { return u"link:" + p; };
        Write("Configuration/Shared/jq/x.js", "shared x");
        Write("Configuration/Shared/jq/y.css", "shared y");
        Write("User/Shared/jq/y.css", "user y");
    }
    ~AssetsTest() override {
        ExtensionAssetHooks() = saved;
        std::error_code ec;
        for (auto& e : fs::recursive_directory_iterator(host, ec))
            fs::permissions(e.path(), fs::perms::owner_all, fs::perm_options::add, ec);
        fs::remove_all(host, ec);
    }
    void Write(const std::string& rel, const std::string& text) {
        fs::create_directories((host / rel).parent_path());
        std::ofstream(host / rel) << text;
    }
    std::string Read(const std::string& rel) {
        std::ifstream in(host / rel);
        std::stringstream s;
        s << in.rdbuf();
        return in ? s.str() : "<missing>";
    }
};

TEST(AssetRecords, OrderAndDuplicates) {
    ExtensionAssetServices saved = ExtensionAssetHooks();
    static std::shared_ptr<EditUndoneState> current;
    ExtensionAssetHooks().bindUndoneState = [](IKorbaDoc*) { return current; };

    ExtensionAssetManager m(nullptr);
    m.AddAsset(u"", u"a.js", false, false);  // nothing without a source
    m.AddAsset(u"Shared/b.js", u"b.js", true, false);
    m.AddAsset(u"Shared/b.js", u"b.js", false, false);
    m.AddAsset(u"Shared/a%20b.js", u"dir/a%20b.js", false, true);
    m.AddAsset(u"Shared/b.js", u"b.js", false, false);  // already recorded
    ASSERT_EQ(m.Records().size(), 3u);
    EXPECT_EQ(m.Records()[0].source, u"Shared/a b.js");
    EXPECT_EQ(m.Records()[0].destination, u"dir/a b.js");
    EXPECT_EQ(m.Records()[1].siteRelative, 0);
    EXPECT_EQ(m.Records()[2].siteRelative, 1);
    EXPECT_EQ(m.HasPendingAssets(), 0);  // no document

    // The edit that added a record is undone: adding it again keeps both,
    // the one in force first.
    ExtensionAssetManager doc(reinterpret_cast<IKorbaDoc*>(&m));
    current = std::make_shared<EditUndoneState>();
    doc.AddAsset(u"Shared/c.js", u"c.js", false, false);
    current->undone = true;
    current = std::make_shared<EditUndoneState>();
    doc.AddAsset(u"Shared/c.js", u"c.js", false, false);
    ASSERT_EQ(doc.Records().size(), 2u);
    EXPECT_FALSE(doc.Records()[0].IsUndone());
    EXPECT_TRUE(doc.Records()[1].IsUndone());
    EXPECT_EQ(doc.HasPendingAssets(), 1);

    current.reset();
    ExtensionAssetHooks() = saved;
}

TEST(AssetRecords, SourceAndDestinationPaths) {
    const std::u16string cfg = u"C:\\cfg\\";
    struct SourceCase {
        std::u16string source, expected;
    } sources[] = {
        {u"Shared/jq/x.js", u"C:\\cfg\\Shared\\jq\\x.js"},
        {u"./Shared/../Shared/x.js", u"C:\\cfg\\Shared\\x.js"},
        {u"file:///D|/lib/x%20y.js", u"D:\\lib\\x y.js"},
        {u"file:///D:/lib/x.js", u"D:\\lib\\x.js"},
        {u"E:\\lib\\x.js", u"E:\\lib\\x.js"},
        {u"http://example.com/x.js", u""},
        {u"../secret.txt", u""},   // leaves the configuration folder
        {u"Shared/../../x", u""},
        {u"/etc/passwd", u""},
        {u"", u""},
    };
    for (const SourceCase& c : sources) {
        AssetRecord r;
        r.source = c.source;
        EXPECT_EQ(AssetRecord::GetSourcePath(r, cfg), c.expected) << std::string(c.source.begin(), c.source.end());
    }

    struct DestCase {
        bool siteRelative, assetFolder;
        std::u16string siteRoot, documentFolder, destination, expected;
    } dests[] = {
        {true, false, u"C:\\site\\", u"C:\\site\\pages\\", u"jq/x.js", u"C:\\assets\\jq\\x.js"},
        {false, true, u"C:\\site\\", u"C:\\site\\pages\\", u"jq/x.js", u"C:\\site\\pages\\jq\\x.js"},
        {false, true, u"C:\\site\\", u"", u"jq/x.js", u"C:\\site\\jq\\x.js"},
        {false, false, u"C:\\site\\", u"C:\\site\\pages\\", u"jq/x.js", u"C:\\site\\jq\\x.js"},
        {false, false, u"", u"C:\\site\\pages\\", u"jq/x.js", u"jq/x.js"},
        {true, false, u"C:\\site\\", u"", u"../../x.js", u""},
        {false, false, u"C:\\site\\", u"", u"C:\\Windows\\x.dll", u""},
        {false, false, u"C:\\site\\", u"", u"a\\...\\x.js", u""},
    };
    for (const DestCase& c : dests) {
        AssetRecord r;
        r.siteRelative = c.siteRelative;
        r.assetFolder = c.assetFolder;
        r.destination = c.destination;
        EXPECT_EQ(AssetRecord::GetDestinationPath(r, u"C:\\assets\\", c.siteRoot, c.documentFolder), c.expected)
            << std::string(c.destination.begin(), c.destination.end());
    }
}

TEST(AssetRecords, UrlDecodingAndFileUrls) {
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"a%20b", u"a b"},       {u"%E2%82%AC", u"\u20AC"}, {u"100%", u"100%"},
        {u"%zz%4", u"%zz%4"},     {u"%2e%2E/x", u"../x"},    {u"", u""},
    };
    for (const Case& c : cases) EXPECT_EQ(DecodeAssetUrl(c.in), c.out);
    EXPECT_EQ(AssetPathToFileUrl(u"C:\\a b\\c#.js"), u"file:///C|/a%20b/c%23.js");
}

TEST_F(AssetsTest, SiteAssetFolders) {
    std::u16string assets, root;
    GetSiteAssetsFolder(u"", &assets, &root);
    EXPECT_EQ(assets + root, u"");
    GetSiteAssetsFolder(u"C:\\pages\\a.htm", &assets, &root);
    EXPECT_EQ(root, u"C:\\pages\\");
    EXPECT_EQ(assets, u"C:\\pages\\jQueryAssets\\");
    EXPECT_EQ(GetSiteRootFor(u""), u"");

    Env::siteRoot = u"C:\\site\\";
    GetSiteAssetsFolder(u"C:\\site\\p\\a.htm", &assets, &root);
    EXPECT_EQ(root, u"C:\\site\\");
    EXPECT_EQ(assets, u"C:\\site\\");  // empty asset setting: the root
    Env::siteAssets = u"C:\\site\\lib\\";
    GetSiteAssetsFolder(u"C:\\site\\p\\a.htm", &assets, &root);
    EXPECT_EQ(assets, u"C:\\site\\lib\\");
    EXPECT_EQ(GetSiteRootFor(u""), u"C:\\site\\");
}

TEST_F(AssetsTest, SavingOutsideASiteCopiesBesideTheDocument) {
    ExtensionAssetManager m(reinterpret_cast<IKorbaDoc*>(this));
    m.AddAsset(u"Shared/jq/x.js", u"jq/x.js", true, false);
    m.AddAsset(u"Shared/jq/y.css", u"jq/y.css", true, false);
    m.AddAsset(u"Shared/jq/missing.js", u"jq/missing.js", true, false);
    m.AddAsset(u"Shared/jq/x.js", u"../../outside.js", true, false);
    m.siteRefresh = true;
    Write("pages/jQueryAssets/jq/x.js", "old");
    fs::permissions(host / "pages/jQueryAssets/jq/x.js", fs::perms::owner_write, fs::perm_options::remove);

    std::u16string assets, root;
    GetSiteAssetsFolder(base + u"pages\\a.htm", &assets, &root);
    m.CopyAssetsToSite(assets, root, base + u"pages\\a.htm");

    EXPECT_EQ(Read("pages/jQueryAssets/jq/x.js"), "shared x");  // read-only copy replaced
    EXPECT_EQ(Read("pages/jQueryAssets/jq/y.css"), "user y");   // the user's copy first
    EXPECT_FALSE(fs::exists(host / "outside.js"));
    EXPECT_FALSE(fs::exists(host / "pages/outside.js"));
    EXPECT_EQ(Env::dialogs, 1);
    EXPECT_EQ(Env::shown, (std::vector<std::u16string>{u"jQueryAssets/jq/x.js", u"jQueryAssets/jq/y.css"}));
    ASSERT_EQ(Env::added.size(), 1u);
    EXPECT_FALSE(m.siteRefresh);
    EXPECT_EQ(m.HasPendingAssets(), 0);  // failed copies count as copied

    // Nothing left to copy; a new asset after a silent first save is not reported.
    m.CopyAssetsToSite(assets, root, base + u"pages\\a.htm");
    EXPECT_EQ(Env::dialogs, 1);
    m.firstCopy = false;
    m.AddAsset(u"Shared/jq/x.js", u"jq/z.js", true, false);
    m.CopyAssetsToSite(assets, root, base + u"pages\\a.htm");
    EXPECT_EQ(Read("pages/jQueryAssets/jq/z.js"), "shared x");
    EXPECT_EQ(Env::dialogs, 1);
    EXPECT_TRUE(m.firstCopy);
}

TEST_F(AssetsTest, UndoneAndOpenAssetsInASite) {
    static std::shared_ptr<EditUndoneState> state;
    static int saves = 0;
    state = std::make_shared<EditUndoneState>();
    ExtensionAssetHooks().bindUndoneState = [](IKorbaDoc*) { return state; };
    ExtensionAssetHooks().saveOpenDocumentAs = [](const std::u16string& src, const std::u16string&) {
        ++saves;
        return src.find(u"y.css") != std::u16string::npos ? 1 : -1;
    };
    Env::siteRoot = base + u"site\\";
    Env::siteAssets = base + u"site\\lib\\";

    ExtensionAssetManager m(reinterpret_cast<IKorbaDoc*>(this));
    m.AddAsset(u"Shared/jq/x.js", u"x.js", true, false);
    state->undone = true;
    state = nullptr;
    m.AddAsset(u"Shared/jq/y.css", u"css/y.css", false, true);
    std::u16string assets, root;
    GetSiteAssetsFolder(base + u"site\\p\\a.htm", &assets, &root);
    m.CopyAssetsToSite(assets, root, base + u"site\\p\\a.htm");

    EXPECT_FALSE(fs::exists(host / "site/lib/x.js"));  // its edit was undone
    EXPECT_EQ(saves, 1);                                // the open document was saved instead
    EXPECT_EQ(Env::shown, (std::vector<std::u16string>{u"p/css/y.css"}));
    EXPECT_EQ(m.HasPendingAssets(), 1);  // the undone record stays pending
}

TEST_F(AssetsTest, CopyToTheTemporaryFolder) {
    ExtensionAssetManager m(nullptr);
    std::u16string url;
    ASSERT_EQ(m.CopyAssetToTemp(u"Shared/jq/y.css", u"a/y.css", &url), 1);
    std::u16string folder = m.GetTempFolder(false);
    EXPECT_EQ(folder.rfind(base + u"User\\Temp\\Assets\\eam", 0), 0u);
    EXPECT_EQ(folder.back(), u'\\');
    EXPECT_EQ(url, AssetPathToFileUrl(folder + u"a\\y.css"));
    std::string hostFolder;
    ASSERT_TRUE(win::WinPathToHost(folder, hostFolder));
    EXPECT_EQ(Read(fs::relative(fs::path(hostFolder) / "a/y.css", host).string()), "user y");

    EXPECT_EQ(m.CopyAssetToTemp(u"Shared/jq/none.js", u"none.js", &url), 0);
    EXPECT_EQ(m.CopyAssetToTemp(u"Shared/jq/x.js", u"../../x.js", &url), 0);
    // A read-only bootstrap file already in place counts as copied.
    std::string bootstrap = fs::relative(fs::path(hostFolder) / "Bootstrap.min.js", host).string();
    Write(bootstrap, "kept");
    fs::permissions(host / bootstrap, fs::perms::owner_write, fs::perm_options::remove);
    EXPECT_EQ(m.CopyAssetToTemp(u"Shared/jq/none.js", u"Bootstrap.min.js", &url), 1);
    EXPECT_EQ(Read(bootstrap), "kept");
}

TEST(AssetLinks, ConfigurationLinksAreReplaced) {
    ExtensionAssetServices saved = ExtensionAssetHooks();
    ExtensionAssetHooks().buildLink = [](IKorbaDoc*, const std::u16string& p) { return u"link:" + p; };
    ExtensionAssetManager m(nullptr);
    m.AddAsset(u"Shared/x.js", u"jq/x.js", true, false);
    m.AddAsset(u"Shared/a b.js", u"a b.js", false, false);
    QZConfigLinkReplacer replacer(&m, u"C:\\site\\lib\\", u"C:\\site\\", u"C:\\site\\p\\");
    struct Case {
        std::u16string link;
        int result;
        std::u16string newLink;
    } cases[] = {
        {u"qzconfiguration/Shared/x.js", 2, u"link:C:\\site\\lib\\jq\\x.js"},
        {u"QZConfiguration/Shared/a%20b.js", 2, u"link:C:\\site\\a b.js"},
        {u"QZConfiguration/Shared/X.js", 0, u""},
        {u"QZConfiguration/Shared/other.js", 0, u""},
        {u"", 0, u""},
    };
    for (const Case& c : cases) {
        std::u16string out;
        EXPECT_EQ(replacer.ReplaceLink(c.link, &out), c.result);
        EXPECT_EQ(out, c.newLink);
    }
    EXPECT_TRUE(replacer.replaced);
    ExtensionAssetHooks() = saved;
}

TEST(AssetScripts, FollowedByScriptElement) {
    using namespace testtree;
    RunFactory factory{"_RunFactory_Test", 65536};
    RunList* root = Root(factory, {E(TagIds::SCRIPT), T(u" \n "), E(TagIds::SCRIPT), T(u" x "), E(TagIds::SCRIPT),
                                   E(TagIds::DIV), E(TagIds::SCRIPT)});
    struct Case {
        int child, expected;
    } cases[] = {{0, 1}, {2, 0}, {4, 0}, {6, 0}};
    for (const Case& c : cases) EXPECT_EQ(IsFollowedByScriptElement(Child(root, c.child)), c.expected) << c.child;
    EXPECT_EQ(IsFollowedByScriptElement(nullptr), 0);
    factory.DestroyRun(root);
}

} // namespace
