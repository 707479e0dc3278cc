#include "Utility/LinkBrowse.h"
#include "Utility/URLHelpers.h"

#include "TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

std::u16string S(const CString& s) { return static_cast<const char16_t*>(s); }

CString UrlOf(const std::u16string& path)
{
    CString url;
    EnsureFileURL(path.c_str(), url);
    return url;
}

struct ScriptedDialog : LinkFileDialog {
    struct Script {
        bool ok = true;
        CString path, link, folder;
        int linkMode = 1;
        bool typed = false;
        int buildResult = 0;
        Setup seen;
    };
    explicit ScriptedDialog(Script& s) : script(s) {}
    bool Run(const Setup& setup) override { return script.seen = setup, script.ok; }
    CString GetPath() override { return script.path; }
    CString GetLinkText() override { return script.link; }
    int GetLinkMode() override { return script.linkMode; }
    bool LinkWasTyped() override { return script.typed; }
    int GetBuildResult() override { return script.buildResult; }
    CString GetCurrentFolder() override { return script.folder; }
    Script& script;
};

struct Services : LinkBrowseServices {
    Services() { SetLinkBrowseServices(this); }
    ~Services() override { SetLinkBrowseServices(nullptr); }
    std::unique_ptr<LinkFileDialog> CreateLinkFileDialog() override { return std::make_unique<ScriptedDialog>(script); }
    int AskUser(const CString&, UINT) override { return ++questions, answer; }
    bool RunCopySaveDialog(const CString& folder, const CString& name, CString& chosen) override
    {
        if (saveTarget.empty())
            return false;
        chosen = saveTarget.c_str();
        savedIn = S(folder) + u"|" + S(name);
        return true;
    }
    void NotifyAssetAdded(const CString&) override { ++assets; }
    CString GetLastDirectoryPreference() override { return lastDirectory.c_str(); }

    ScriptedDialog::Script script;
    int answer = kAnswerYes;
    int questions = 0;
    int assets = 0;
    std::u16string saveTarget;
    std::u16string savedIn;
    std::u16string lastDirectory;
};

struct LinkBrowseTest : ::testing::Test {
    Services services;
    TestFolder folder;
    std::u16string site, outside;
    CString rootUrl, baseUrl;

    void SetUp() override
    {
        boost::filesystem::create_directories(folder.host / "site");
        boost::filesystem::create_directories(folder.host / "outside");
        std::ofstream((folder.host / "outside" / "pic.gif").string()) << "GIF";
        site = folder.Win(u"site\\");
        outside = folder.Win(u"outside\\");
        rootUrl = UrlOf(site);
        baseUrl = rootUrl;
    }
};

} // namespace

TEST_F(LinkBrowseTest, StartFolderAndFolderMemory)
{
    SetRememberedBrowseFolder(10, CString(u"C:\\maps\\"));
    services.script.ok = false;
    CString link;
    EXPECT_EQ(BrowseForFileURL(nullptr, 11, baseUrl, rootUrl, CString(), link, 0, 1, nullptr, 0), 2);
    EXPECT_EQ(S(services.script.seen.startFolder), u"C:\\maps\\");
    EXPECT_TRUE(services.script.seen.save);

    // Mode 2 reads no remembered folder: the last-directory preference, then the base folder.
    services.lastDirectory = u"C:\\last\\";
    BrowseForFileURL(nullptr, 11, baseUrl, rootUrl, CString(), link, 2, 1, nullptr, 0);
    EXPECT_EQ(S(services.script.seen.startFolder), u"C:\\last\\");
    services.lastDirectory.clear();
    BrowseForFileURL(nullptr, 7, baseUrl, rootUrl, CString(), link, 2, 1, u"Pick a page", 0);
    EXPECT_EQ(S(services.script.seen.title), u"Pick a page");
    EXPECT_FALSE(S(services.script.seen.startFolder).empty());

    // A current file link starts in its folder with its name.
    link = UrlOf(outside + u"pic.gif");
    BrowseForFileURL(nullptr, 1, baseUrl, rootUrl, CString(), link, 0, 1, nullptr, 0);
    EXPECT_EQ(S(services.script.seen.startFolder), outside);
    EXPECT_EQ(S(services.script.seen.initialFileName), u"pic.gif");

    // The folder the dialog ended in is remembered, but not for mode 2.
    services.script = {};
    services.script.ok = false;
    services.script.path = (outside + u"pic.gif").c_str();
    services.script.folder = outside.c_str();
    BrowseForFileURL(nullptr, 12, baseUrl, rootUrl, CString(), link, 2, 1, nullptr, 0);
    EXPECT_EQ(S(GetRememberedBrowseFolder(12)), u"");
    EXPECT_EQ(S(GetLastBrowseFolder()), outside);
    BrowseForFileURL(nullptr, 12, baseUrl, rootUrl, CString(), link, 0, 1, nullptr, 0);
    EXPECT_EQ(S(GetRememberedBrowseFolder(12)), outside);
}

TEST_F(LinkBrowseTest, FilesOutsideTheSiteAreOfferedACopy)
{
    services.script.path = (outside + u"pic.gif").c_str();
    services.script.link = UrlOf(outside + u"pic.gif");
    services.script.buildResult = 1;
    services.script.linkMode = 1;

    // No copy offers with flag 4.
    CString link;
    EXPECT_EQ(BrowseForFileURL(nullptr, 1, baseUrl, rootUrl, CString(), link, 2, 1, nullptr, kBrowseNoCopyOffer), 1);
    EXPECT_EQ(S(link), S(services.script.link));
    EXPECT_EQ(services.questions, 0);

    // Yes: copied where the save dialog says, inside the site, and linked relatively.
    services.saveTarget = site + u"pic.gif";
    EXPECT_EQ(BrowseForFileURL(nullptr, 1, baseUrl, rootUrl, CString(), link, 2, 1, nullptr, 0), 1);
    EXPECT_EQ(services.questions, 1);
    EXPECT_EQ(services.savedIn, site + u"|pic.gif");
    EXPECT_TRUE(boost::filesystem::exists(folder.host / "site" / "pic.gif"));
    EXPECT_EQ(S(link), u"pic.gif");
    EXPECT_EQ(services.assets, 1);

    // Cancel answers 2; a cancelled save dialog leaves the chosen file's own URL.
    services.answer = kAnswerCancel;
    EXPECT_EQ(BrowseForFileURL(nullptr, 1, baseUrl, rootUrl, CString(), link, 2, 1, nullptr, 0), 2);
    services.answer = kAnswerYes;
    services.saveTarget.clear();
    EXPECT_EQ(CopyFileIntoSiteDialog(nullptr, baseUrl, rootUrl, CString((outside + u"pic.gif").c_str()), link,
                                     CString(), false, false, false, 1),
              2);
    EXPECT_EQ(S(link), S(UrlOf(outside + u"pic.gif")));

    // Without the dialog: No keeps the file where it is, with its own link.
    services.answer = kAnswerNo;
    EXPECT_EQ(BuildLinkURLWithCopyOffer(baseUrl, rootUrl, CString((outside + u"pic.gif").c_str()), link), 0);
    EXPECT_FALSE(link.IsEmpty());
    services.answer = kAnswerCancel;
    BuildLinkURLWithCopyOffer(baseUrl, rootUrl, CString((outside + u"pic.gif").c_str()), link);
    EXPECT_TRUE(link.IsEmpty());
}
