#include "Utility/KorbaURLObject.h"
#include "Utility/UrlTempFileCache.h"

#include "LoopbackHttpServer.h"
#include "TestFolder.h"
#include "UIThreadPump.h"
#include "UtilityFakes/FakeURLObjectServices.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include "base/Time.h"
#include "resources/ResourceBundle.h"
#include "resources/ResourceLoader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <thread>
#include <vector>

namespace {

// The process-wide temp-file cache needs a configuration folder before its first use.
void NeedConfigFolder()
{
    static TestFolder folder;
    static FakeUtilityServices services;
    services.userConfigFolder = folder.win.c_str();
}

std::u16string FileUrl(const std::u16string& path)
{
    VX::URI uri;
    uri.LocalPathToURI(path);
    return uri.ToString().wstr();
}

void WriteFile(const std::string& host, const std::string& bytes)
{
    std::ofstream(host, std::ios::binary | std::ios::trunc) << bytes;
}

struct URLObjectTest : ::testing::Test {
    FakeURLObjectServices services;
    TestFolder folder;

    std::u16string MakeImage(const std::string& name, const std::string& bytes)
    {
        WriteFile(folder.Host(name), bytes);
        return folder.Win(VX::Transcoder::asUTF16(name));
    }
};

constexpr size_t kBuiltIns = 68;

} // namespace

TEST(URLObjectKeys, ResourceKeysAliasesAndFileTypes)
{
    struct KeyCase {
        const char16_t* url;
        bool isKey;
        UINT id;
        int32_t colour;
    } keys[] = {
        {u"qzres:6000", true, 6000, -1},
        {u"qzres:6000/#ff0000", true, 6000, 0x0000FF},
        {u"qzres:6001/rgb(0,128,255)", true, 6001, 0xFF8000},
        {u"qzres:6002/not a colour", true, 6002, -1},
        {u"qzres:", true, 0, -1},
        {u"http://example.test/a.png", false, 0, -1},
    };
    for (const auto& c : keys) {
        UINT id = 1234;
        int32_t colour = 77;
        EXPECT_EQ(KorbaURLObject::ParseResourceKey(c.url, id, colour), c.isKey) << VX::Transcoder::asUTF8(c.url);
        if (c.isKey) {
            EXPECT_EQ(id, c.id);
            EXPECT_EQ(colour, c.colour);
        }
    }

    struct { const char16_t* in; const char16_t* out; } aliases[] = {
        {u"vxres://fileicon_img_small.gif", u"qzres:6195"},
        {u"VXRES://FileIcon_Img_Small.GIF", u"qzres:6195"},
        {u"vxres://fileicon_img_large.gif", u"vxres://fileicon_img_large.gif"},
        {u"vxres://fileicon_img_small.gifx", u"vxres://fileicon_img_small.gifx"},
        {u"http://fileicon_img_small.gif", u"http://fileicon_img_small.gif"},
    };
    for (const auto& c : aliases)
        EXPECT_EQ(KorbaURLObject::ApplyResourceAlias(c.in), c.out);

    // The alias reaches the object: it becomes a resource image.
    FakeURLObjectServices services;
    KorbaURLObject aliased(u"vxres://fileicon_img_small.gif", nullptr, false, true, 0, nullptr, false, false);
    EXPECT_EQ(aliased.Url(), u"qzres:6195");
    EXPECT_EQ(aliased.GetType(), KorbaURLObject::kTypeResource);
}

TEST_F(URLObjectTest, FileTypesByExtensionThenContent)
{
    struct { std::string name; std::string bytes; int type; } cases[] = {
        {"a.PNG", "anything", 2},
        {"b.gif", "", 0},
        {"c.Jpg", "", 1},
        {"d.jpeg", "\xFF\xD8\xFF\xE0", 1},
        {"e", "GIF89a\x01\0\x01\0\0", 0},
        {"f.bmp", "BM", 4},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KorbaURLObject::GetImageFileType(MakeImage(c.name, c.bytes), false), c.type) << c.name;
}

TEST_F(URLObjectTest, LoadsMeasuresAndNoticesChanges)
{
    const std::u16string path = MakeImage("logo.png", MakeFakePng(40, 20));
    KorbaURLObject object(nullptr, path.c_str(), false, true, 0, nullptr, false, false);
    SIZE size{};
    EXPECT_EQ(object.GetSize(size), 0);
    EXPECT_EQ(size.cx, 40);
    EXPECT_EQ(size.cy, 20);
    EXPECT_EQ(object.BitDepth(), 32);
    EXPECT_EQ(object.GetType(), KorbaURLObject::kTypePng);
    std::u16string mime;
    object.GetMimeType(mime);
    EXPECT_EQ(mime, u"image/png");
    int64_t fileSize = 0;
    EXPECT_EQ(object.GetFileSize(fileSize), 0);
    EXPECT_EQ(fileSize, static_cast<int64_t>(MakeFakePng(40, 20).size()));
    EXPECT_FALSE(object.HasChanged(false));
    EXPECT_TRUE(object.HasChanged(true));

    // A change is noticed at most every ten seconds, unless a recheck was asked for.
    MakeImage("logo.png", MakeFakePng(64, 64) + "more");
    object.SetLastCheckTick(GetTickCount());
    EXPECT_FALSE(object.CheckForChanges());
    EXPECT_EQ(object.Width(), 40);
    object.RequestRecheck();
    EXPECT_TRUE(object.CheckForChanges());
    EXPECT_EQ(object.Width(), 64);
    EXPECT_FALSE(object.GetFlags() & KorbaURLObject::kRecheck);

    // A deleted file: the signature becomes all zero, the reload fails, 32 x 32 is reported.
    boost::filesystem::remove(folder.Host("logo.png"));
    EXPECT_TRUE(object.HasChanged(false));
    EXPECT_EQ(object.ReloadIfChanged(false, 0), 0);
    EXPECT_TRUE(object.GetFlags() & KorbaURLObject::kLoadFailed);
    EXPECT_EQ(object.GetSize(size), 1);
    EXPECT_EQ(size.cx, 32);
    EXPECT_EQ(size.cy, 32);
    EXPECT_EQ(object.GetFileSize(fileSize), E_FAIL);
    EXPECT_EQ(fileSize, -1);

    // No image object at all: failed, with the no-object mark.
    services.imagesAvailable = false;
    KorbaURLObject none(nullptr, MakeImage("x.png", MakeFakePng(1, 1)).c_str(), false, true, 0, nullptr, false, false);
    EXPECT_TRUE(none.GetFlags() & KorbaURLObject::kLoadFailed);
}

TEST_F(URLObjectTest, ThemedPathPrefersTheDarkVariant)
{
    const std::u16string plain = MakeImage("b.png", MakeFakePng(2, 2));
    KorbaURLObject object(nullptr, plain.c_str(), false, false, 0, nullptr, false, false);
    std::u16string themed;
    object.GetThemedPath(themed);
    EXPECT_EQ(themed, plain);
    services.iconType = 2;
    object.GetThemedPath(themed);
    EXPECT_EQ(themed, plain);
    const std::u16string dark = MakeImage("b_D.png", MakeFakePng(2, 2));
    object.GetThemedPath(themed);
    EXPECT_EQ(themed, dark);
}

TEST_F(URLObjectTest, LinkedOriginalChangesMarkTheImage)
{
    const std::u16string image = MakeImage("export.png", MakeFakePng(8, 8));
    const std::u16string original = MakeImage("design.psd", "v1");
    services.originals[image] = original;
    KorbaURLObject object(nullptr, image.c_str(), false, true, 0, nullptr, false, false);
    EXPECT_TRUE(object.GetSourceFlags() & KorbaURLObject::kLinkedToOriginal);
    EXPECT_EQ(object.GetOriginalState(), 1);
    object.SetFlags(object.GetFlags() & ~KorbaURLObject::kOriginalChanged);
    EXPECT_FALSE(object.HasChanged(false));
    MakeImage("design.psd", "version 2");
    EXPECT_TRUE(object.HasChanged(false));

    // The original goes away: its state becomes missing.
    boost::filesystem::remove(folder.Host("design.psd"));
    std::u16string found;
    EXPECT_FALSE(object.CheckOriginal(image, found));
    EXPECT_EQ(object.GetOriginalState(), 2);
}

TEST_F(URLObjectTest, StoreSharesObjectsAndPrunesOnlyTheUnreferenced)
{
    KorbaURLObjectStore store;
    EXPECT_EQ(store.KeyCount(), kBuiltIns);
    const std::u16string url = FileUrl(MakeImage("pic.png", MakeFakePng(10, 4, 8, 2)));

    KorbaURLObject* first = store.GetURLObjectForLink(u"", u"", url.c_str(), false, 0, 0, false);
    ASSERT_NE(first, nullptr);
    KorbaURLObject* second = store.GetURLObjectForLink(u"", u"", url.c_str(), false, 0, 0, false);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first->GetRefCount(), 2);
    SIZE size{};
    store.GetLinkImageSize(size, u"", u"", url.c_str(), false, false);
    EXPECT_EQ(size.cx, 10);
    EXPECT_EQ(size.cy, 4);
    EXPECT_EQ(first->GetRefCount(), 2);

    // Releasing to zero keeps the object until the next prune.
    EXPECT_EQ(first->Release(), 1u);
    EXPECT_EQ(first->Release(), 0u);
    EXPECT_EQ(first->Release(), 0u) << "the count never wraps";
    EXPECT_EQ(store.Find(url), first);
    KorbaURLObject* failed = store.GetForURL(folder.Win(u"missing.png").c_str(), false, 0);
    ASSERT_NE(failed, nullptr);
    failed->Release();
    EXPECT_EQ(store.KeyCount(), kBuiltIns + 2);

    // One key per pass with flag 4; the estimate is depth x height x width / 8 + 51 (1
    // without an image). The pinned built-in images always stay.
    const int64_t one = store.Prune(4);
    EXPECT_TRUE(one == 1 || one == 24 * 4 * 10 / 8 + 51) << one;
    EXPECT_EQ(store.KeyCount(), kBuiltIns + 1);
    EXPECT_EQ(store.Prune(0) + one, 1 + 24 * 4 * 10 / 8 + 51);
    EXPECT_EQ(store.KeyCount(), kBuiltIns);
    EXPECT_EQ(store.Prune(0), 0);
    EXPECT_EQ(store.KeyCount(), kBuiltIns);

    // Idle pruning registers once and unregisters after a pass that frees nothing.
    store.GetForURL(folder.Win(u"gone.png").c_str(), false, 0)->Release();
    EXPECT_EQ(store.RequestRefresh(1), 0);
    EXPECT_EQ(store.RequestRefresh(1), 0);
    EXPECT_EQ(services.idleRegistrations, 1);
    EXPECT_EQ(store.OnIdle(), 1);
    EXPECT_EQ(store.OnIdle(), 0);
    EXPECT_EQ(services.idleRegistrations, 0);
    EXPECT_FALSE(store.IsRegisteredForIdle());
}

TEST_F(URLObjectTest, ResourceImagesComeFromTheResourceLibrary)
{
    res::ResourceBundleWriter writer;
    const std::string png = MakeFakePng(16, 16);
    writer.Add(res::kTypePng, 7001, std::vector<uint8_t>(png.begin(), png.end()));
    writer.Add(res::kTypeBitmap, 6000, std::vector<uint8_t>(png.begin(), png.end()));
    const std::vector<uint8_t> bytes = writer.Build();
    const auto previous = res::CurrentResources();
    res::SetCurrentResources(res::ResourceBundle::OpenMemory(bytes.data(), bytes.size()));
    {
        KorbaURLObjectStore store;
        // A built-in image, pinned, with its colour as the transparent one.
        KorbaURLObject* builtIn = store.Find(u"qzres:6000");
        ASSERT_NE(builtIn, nullptr);
        EXPECT_EQ(builtIn->GetRefCount(), 1);
        EXPECT_FALSE(builtIn->GetFlags() & KorbaURLObject::kLoadFailed);
        EXPECT_EQ(builtIn->Colour(), 0x0000FFu);
        EXPECT_EQ(static_cast<FakeImageData*>(builtIn->GetImage())->transparent, 0x0000FFu);

        EXPECT_EQ(store.GetResourceImage(7999, 0), nullptr);
        EXPECT_EQ(store.Find(u"qzres:7999"), nullptr);
        KorbaURLObject* image = store.GetResourceImage(7001, 0xC0C0C0);
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(store.GetResourceImage(7001, 0x000080), image);
        EXPECT_EQ(image->Colour(), 0xC0C0C0u);
        EXPECT_EQ(image->GetRefCount(), 2);
        SIZE size{};
        EXPECT_EQ(image->GetSize(size), 0);
        EXPECT_EQ(size.cx, 16);

        // A theme change reloads referenced resource images and prunes the others.
        image->Release();
        image->Release();
        KorbaURLObject* kept = store.GetResourceImage(7001, 0);
        store.ReloadResourceImages();
        EXPECT_EQ(store.Find(u"qzres:7001"), kept);
        kept->Release();
        store.ReloadResourceImages();
        EXPECT_EQ(store.Find(u"qzres:7001"), nullptr);
        EXPECT_NE(store.Find(u"qzres:6000"), nullptr);
    }
    res::SetCurrentResources(previous);
}

TEST_F(URLObjectTest, RemoteImagesDownloadInTheBackground)
{
    NeedConfigFolder();
    LoopbackHttpServer server;
    TestMainWindow window;
    KorbaURLObjectStore store;
    int completions = 0;
    window.On(RegisterWindowMessage(KorbaURLObjectStore::RemoteDownloadCompleteMessageName()),
              [&](WPARAM, LPARAM l) {
                  std::unique_ptr<VX::URI> uri(reinterpret_cast<VX::URI*>(l));
                  store.OnRemoteDownloadComplete(*uri);
                  ++completions;
              });

    // Several objects download at once, each into its own cached copy.
    std::vector<KorbaURLObject*> objects;
    for (int i = 1; i <= 6; ++i) {
        const std::string path = "/img/" + std::to_string(i) + ".png";
        server.Set(path, {200, "OK", MakeFakePng(i, 2 * i), {}, 0});
        const std::u16string url = VX::Transcoder::asUTF16(server.Url(path));
        KorbaURLObject* object = store.GetURLObjectForLink(u"", u"", url.c_str(), false, 0, 1, false);
        ASSERT_NE(object, nullptr);
        EXPECT_TRUE(object->GetFlags() & KorbaURLObject::kRemote);
        EXPECT_TRUE(object->GetFlags() & KorbaURLObject::kLoadFailed);
        EXPECT_EQ(object->GetDownloadState(), KorbaURLObject::kDownloadPending);
        object->Release();
        objects.push_back(object);
    }
    // Pending downloads are never pruned.
    EXPECT_EQ(store.Prune(0), 0);
    ASSERT_TRUE(window.PumpUntil([&] { return completions == 6; }));
    for (int i = 1; i <= 6; ++i) {
        KorbaURLObject* object = objects[i - 1];
        EXPECT_EQ(object->GetDownloadState(), KorbaURLObject::kDownloaded);
        SIZE size{};
        EXPECT_EQ(object->GetSize(size), 0);
        EXPECT_EQ(size.cx, i);
        EXPECT_EQ(size.cy, 2 * i);
    }
    EXPECT_EQ(server.Requests(), 6);

    // A size asked for synchronously downloads at once.
    server.Set("/sync.gif", {200, "OK", std::string("GIF89a\x05\0\x03\0\x02", 11), {}, 0});
    SIZE size{};
    store.GetLinkImageSize(size, u"", u"", VX::Transcoder::asUTF16(server.Url("/sync.gif")).c_str(), false, false);
    EXPECT_EQ(size.cx, 5);
    EXPECT_EQ(size.cy, 3);
    // Unreferenced now, downloaded objects go at the next prune.
    int64_t expected = 3 * 3 * 5 / 8 + 51;   // the GIF: 3 bits per pixel
    for (int i = 1; i <= 6; ++i)
        expected += 32 * (2 * i) * i / 8 + 51;
    EXPECT_EQ(store.Prune(0), expected);
    EXPECT_EQ(store.KeyCount(), kBuiltIns);
}

TEST_F(URLObjectTest, RemoteUrlsThatAreNotDownloaded)
{
    NeedConfigFolder();
    LoopbackHttpServer server;
    server.Set("/a.png", {200, "OK", MakeFakePng(1, 1), {}, 0});
    services.remoteDownloads = false;
    KorbaURLObject off(VX::Transcoder::asUTF16(server.Url("/a.png")).c_str(), nullptr, false, true, 0, nullptr,
                       false, false);
    EXPECT_TRUE(off.GetFlags() & KorbaURLObject::kLoadFailed);
    EXPECT_TRUE(off.GetFlags() & KorbaURLObject::kRemote);
    EXPECT_EQ(off.GetDownloadState(), KorbaURLObject::kDownloadNone);

    services.remoteDownloads = true;
    KorbaURLObject network(u"file://///server/share/a.png", u"\\\\server\\share\\a.png", false, true, 0,
                           nullptr, false, false);
    EXPECT_TRUE(network.GetFlags() & KorbaURLObject::kRemote);
    EXPECT_TRUE(network.GetSourceFlags() & KorbaURLObject::kRemoteUrl);
    EXPECT_EQ(network.GetDownloadState(), KorbaURLObject::kDownloadNone);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(URLObjectTest, NetworkOriginalsAreCheckedOnAThreadOfTheirOwn)
{
    TestMainWindow window;
    KorbaURLObjectStore store;
    int answers = 0;
    window.On(RegisterWindowMessage(KorbaURLObjectStore::OriginalExistsMessageName()), [&](WPARAM, LPARAM l) {
        std::unique_ptr<OriginalExistsResult> record(reinterpret_cast<OriginalExistsResult*>(l));
        EXPECT_TRUE(store.OnOriginalExistsEvaluated(record->imageUri, record->exists != 0));
        ++answers;
    });
    const std::u16string image = MakeImage("net.png", MakeFakePng(3, 3));
    services.originals[image] = u"\\\\nowhere.invalid\\share\\design.psd";
    KorbaURLObject* object = store.GetForURL(image.c_str(), false, 0);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetOriginalState(), 0) << "never tested on this thread";

    std::u16string original;
    EXPECT_FALSE(object->CheckOriginal(image, original));
    EXPECT_FALSE(object->CheckOriginal(image, original)) << "one check at a time";
    ASSERT_TRUE(window.PumpUntil([&] { return answers == 1; }));
    EXPECT_EQ(object->GetOriginalState(), 2);
    // Known now: answered without another thread.
    EXPECT_FALSE(object->CheckOriginal(image, original));
    window.PumpPending();
    EXPECT_EQ(answers, 1);
    object->Release();
}

TEST_F(URLObjectTest, AFullTempFileCacheReusesTheOldestCopy)
{
    LoopbackHttpServer server;
    TestMainWindow window;
    UrlTempFileCache cache(2, folder.Win(u"copies\\"));
    SetURLObjectTempFileCache(&cache);
    struct Restore {
        ~Restore() { SetURLObjectTempFileCache(nullptr); }
    } restore;
    {
        KorbaURLObjectStore store;
        int completions = 0;
        window.On(RegisterWindowMessage(KorbaURLObjectStore::RemoteDownloadCompleteMessageName()),
                  [&](WPARAM, LPARAM l) {
                      std::unique_ptr<VX::URI> uri(reinterpret_cast<VX::URI*>(l));
                      store.OnRemoteDownloadComplete(*uri);
                      ++completions;
                  });
        std::vector<KorbaURLObject*> objects;
        for (int i = 1; i <= 3; ++i) {
            const std::string path = "/e" + std::to_string(i) + ".png";
            server.Set(path, {200, "OK", MakeFakePng(i, i), {}, 0});
            const std::u16string url = VX::Transcoder::asUTF16(server.Url(path));
            objects.push_back(store.GetURLObjectForLink(u"", u"", url.c_str(), false, 0, 1, false));
            ASSERT_TRUE(window.PumpUntil([&] { return completions == i; }));
            EXPECT_EQ(objects.back()->Width(), i);
        }
        // The third copy took the first one's file; the first object fails at its next load.
        EXPECT_EQ(cache.GetCount(), 2);
        KorbaURLObject* first = objects[0];
        EXPECT_FALSE(cache.Contains(VX::URI(server.Url("/e1.png").c_str())));
        EXPECT_EQ(first->ReloadIfChanged(true, 0), 0);
        EXPECT_TRUE(first->GetFlags() & KorbaURLObject::kLoadFailed);
        EXPECT_EQ(first->GetDownloadState(), KorbaURLObject::kDownloadFailed);
        EXPECT_EQ(objects[2]->Width(), 3);
        for (KorbaURLObject* object : objects)
            object->Release();
    }
}
