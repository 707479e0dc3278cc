#include "Utility/ResponseFileObjects.h"
#include "Utility/URLHelpers.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeURLObjectServices.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

struct RecordingEditServices : ExternalEditServices {
    RecordingEditServices() { SetExternalEditServices(this); }
    ~RecordingEditServices() override { SetExternalEditServices(nullptr); }

    std::u16string FindSiteForPath(const std::u16string& path) override
    {
        return path.find(siteRoot) == 0 && !siteRoot.empty() ? u"site" : u"";
    }
    bool SiteUsesServerConnections(const std::u16string&) override { return true; }
    void RefreshFileInSite(const std::u16string&, const std::u16string& path) override { refreshed.push_back(path); }
    void ApplyFileMoves(const std::vector<FileMove>& list) override { moves = list; }
    void RecordSiteLinkChange(const std::u16string& link) override { linkChanges.push_back(link); }
    void RestartPlayingPlugin(KorbaDoc*) override { ++restarts; }

    std::u16string siteRoot;
    std::vector<std::u16string> refreshed;
    std::vector<FileMove> moves;
    std::vector<std::u16string> linkChanges;
    int restarts = 0;
};

struct ResponseFileTest : ::testing::Test {
    FakeURLObjectServices urlServices;
    RecordingEditServices services;
    TestFolder folder;
    KorbaURLObjectStore store;

    void SetUp() override { services.siteRoot = folder.win; }

    std::u16string Write(const std::string& name, const std::string& text)
    {
        std::ofstream(folder.Host(name), std::ios::binary | std::ios::trunc) << text;
        return folder.Win(VX::Transcoder::asUTF16(name));
    }
    std::u16string Url(const std::u16string& path)
    {
        CString url;
        LocalPathToFileURL(path.c_str(), url);
        return static_cast<const char16_t*>(url);
    }
    KorbaQFResponseFile* Response(const std::u16string& responsePath)
    {
        return static_cast<KorbaQFResponseFile*>(store.Find(Url(responsePath)));
    }
    std::string HostPath(const std::u16string& win)
    {
        std::string host;
        win::WinPathToHost(win, host);
        return host;
    }
};

} // namespace

TEST_F(ResponseFileTest, AnUpdateMovesTheLinkAndKeepsTheEditOpen)
{
    const std::u16string image = Write("art.png", MakeFakePng(4, 4));
    const std::u16string renamed = Write("art-2.png", MakeFakePng(4, 4));
    const std::u16string response = Write("edit.rsp", "");
    const std::u16string base = Url(folder.win);
    ASSERT_EQ(store.AddQFResponseFile(nullptr, Url(folder.Win(u"page.htm")).c_str(), base.c_str(), base.c_str(),
                                      u"art.png", response.c_str(), nullptr), 1);
    KorbaQFResponseFile* object = Response(response);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetType(), 6);
    EXPECT_EQ(object->GetRefCount(), 1);
    SIZE size{};
    EXPECT_EQ(object->GetSize(size), E_FAIL);

    // Nothing written yet: the unchanged file is not read and nothing is applied.
    EXPECT_EQ(store.ApplyExternalEdits(), 0);

    Write("edit.rsp", "editor U \"" + std::string(VX::Transcoder::asUTF8(renamed)) + "\"\n\n   \n");
    EXPECT_EQ(store.ApplyExternalEdits(), 1);
    ASSERT_EQ(services.moves.size(), 1u);
    EXPECT_EQ(services.moves[0].oldPath, image);
    EXPECT_EQ(services.moves[0].newPath, renamed);
    EXPECT_EQ(object->Session().CurrentLink(), CString(Url(renamed).c_str()));
    EXPECT_TRUE(object->Session().NewLink().IsEmpty());
    EXPECT_EQ(services.refreshed, std::vector<std::u16string>{renamed});
    EXPECT_FALSE(object->IsFinished());
    EXPECT_EQ(object->GetRefCount(), 1);

    // The same response again is not read again.
    services.moves.clear();
    EXPECT_EQ(store.ApplyExternalEdits(), 0);
    EXPECT_TRUE(services.moves.empty());
}

TEST_F(ResponseFileTest, ClosingEndsTheEditAndTheObjectIsPrunedLater)
{
    const std::u16string response = Write("close.rsp", "");
    const std::u16string base = Url(folder.win);
    store.AddQFResponseFile(nullptr, u"", base.c_str(), base.c_str(), u"pic.png", response.c_str(), nullptr);
    KorbaQFResponseFile* object = Response(response);
    ASSERT_NE(object, nullptr);

    Write("close.rsp", "editor C\n");
    EXPECT_EQ(object->Refresh(0), 1) << "a close reports nothing to apply";
    EXPECT_TRUE(object->IsFinished());
    EXPECT_EQ(object->GetRefCount(), 0);
    // Without references it is no longer visited, and the next prune deletes it.
    Write("close.rsp", "editor U \"C:\\\\elsewhere.png\"\n");
    EXPECT_EQ(store.ApplyExternalEdits(), 0);
    store.Prune(0);
    EXPECT_EQ(store.Find(Url(response)), nullptr);

    // A response file the editor never wrote ends the edit at the first read.
    const std::u16string never = folder.Win(u"never.rsp");
    store.AddQFResponseFile(nullptr, u"", base.c_str(), base.c_str(), u"pic.png", never.c_str(), nullptr);
    KorbaQFResponseFile* missing = Response(never);
    ASSERT_NE(missing, nullptr);
    EXPECT_EQ(missing->Refresh(1), 0) << "a forced refresh always reports";
    EXPECT_TRUE(missing->IsFinished());
}

TEST_F(ResponseFileTest, AnimationEditsAndChangedImagesReachTheSite)
{
    const std::u16string response = Write("movie.rsp", "");
    const std::u16string base = Url(folder.win);
    store.AddStrobixResponseFile(reinterpret_cast<KorbaDoc*>(this), u"", base.c_str(), base.c_str(), u"clip.swf",
                                 response.c_str(), nullptr);
    KorbaQFResponseFile* movie = Response(response);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetType(), 7);

    const std::u16string image = Write("photo.png", MakeFakePng(3, 3));
    KorbaURLObject* picture = store.GetForURL(image.c_str(), false, 0);
    ASSERT_NE(picture, nullptr);

    Write("movie.rsp", "editor U \"" + VX::Transcoder::asUTF8(folder.Win(u"clip.swf")) + "\"\n");
    Write("photo.png", MakeFakePng(9, 9) + "x");
    EXPECT_EQ(store.ApplyExternalEdits(), 1);
    EXPECT_EQ(services.restarts, 1);
    EXPECT_EQ(services.linkChanges.size(), 1u);
    EXPECT_EQ(picture->Width(), 9);
    EXPECT_EQ(services.refreshed.size(), 2u);
    picture->Release();
}
