#include "Utility/FileCache.h"
#include "Utility/KorbaURLObject.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeURLObjectServices.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include "base/FileApi.h"
#include "resources/ResourceBundle.h"
#include "resources/ResourceLoader.h"
#include "win/WinGdi.h"

#include <gtest/gtest.h>

#include <fstream>

namespace {

// The persistent file cache lives in the user configuration folder.
void NeedConfigFolder()
{
    static TestFolder folder;
    static FakeUtilityServices services;
    services.userConfigFolder = folder.win.c_str();
}

struct ImagesTest : ::testing::Test {
    FakeURLObjectServices services;
    TestFolder folder;
    std::shared_ptr<const res::ResourceBundle> previous = res::CurrentResources();

    void SetUp() override
    {
        NeedConfigFolder();
        FakeImageData::Draws().clear();
        // Resource 6102 (a built-in image) and nothing else.
        res::ResourceBundleWriter writer;
        const std::string png = MakeFakePng(6, 3);
        writer.Add(res::kTypePng, 6102, std::vector<uint8_t>(png.begin(), png.end()));
        bytes = writer.Build();
        res::SetCurrentResources(res::ResourceBundle::OpenMemory(bytes.data(), bytes.size()));
    }
    void TearDown() override { res::SetCurrentResources(previous); }

    std::u16string Make(const std::string& name, const std::string& content)
    {
        std::ofstream(folder.Host(name), std::ios::binary | std::ios::trunc) << content;
        return folder.Win(VX::Transcoder::asUTF16(name));
    }
    std::vector<uint8_t> bytes;
};

} // namespace

TEST_F(ImagesTest, StyledVariantsAreMadeOnceAndKeptPerStyle)
{
    const char16_t* names[] = {u"normalStyle", u"grayscaleStyle", u"disabledStyle", u"normalHighContrastStyle",
                               u"disabledHighContrastStyle", u"", u""};
    for (int style = 0; style <= 6; ++style)
        EXPECT_EQ(std::u16string(GetImageStyleName(style == 6 ? -1 : style)), names[style]);

    KorbaURLObjectStore store;
    const std::u16string path = Make("icon.png", MakeFakePng(8, 8));
    KorbaURLObject* object = store.GetForURL(path.c_str(), false, 0);
    ASSERT_NE(object, nullptr);
    // Stored under the path, the URL is empty: no such key, so the object itself comes back.
    KorbaURLObject* self = store.GetStyledVariant(object, disabledStyle);
    EXPECT_EQ(self, object);
    EXPECT_EQ(object->GetRefCount(), 2);
    object->Release();
    object->Release();

    KorbaURLObject* icon = store.GetResourceImage(6102, 0x0000FF);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(store.GetStyledVariant(icon, 5), nullptr);
    EXPECT_EQ(store.Find(u"qzres:6102", 5), nullptr);
    KorbaURLObject* disabled = store.GetStyledVariant(icon, disabledStyle);
    ASSERT_NE(disabled, nullptr);
    EXPECT_NE(disabled, icon);
    EXPECT_EQ(static_cast<FakeImageData*>(disabled->GetImage())->style, disabledStyle);
    EXPECT_EQ(disabled->Colour(), 0x0000FFu);
    EXPECT_EQ(store.GetStyledVariant(icon, disabledStyle), disabled);
    EXPECT_EQ(disabled->GetRefCount(), 2);
    EXPECT_EQ(store.GetStyledVariant(icon, normalStyle), icon);
}

TEST_F(ImagesTest, BitmapRecordsRoundTrip)
{
    KorbaURLObject source(nullptr, Make("a.png", MakeFakePng(5, 3)).c_str(), false, true, 0, nullptr, false, false);
    std::u16string record;
    ASSERT_EQ(source.GetBitmapData(record), 0);
    EXPECT_EQ(record.size(), (20u + 5 * 3 * 4) / 2);
    EXPECT_EQ(record[0], 0);          // type
    EXPECT_EQ(record[2], 5);          // width
    EXPECT_EQ(record[6], 20);         // bytes per row
    EXPECT_EQ(record[8], 1);          // planes
    EXPECT_EQ(record[9], 32);         // bits per pixel

    KorbaURLObject rebuilt(nullptr, nullptr, false, nullptr, record);
    EXPECT_EQ(rebuilt.Width(), 5);
    EXPECT_EQ(rebuilt.Height(), 3);
    EXPECT_EQ(rebuilt.BitDepth(), 32);
    EXPECT_EQ(rebuilt.GetType(), KorbaURLObject::kTypeOther);
    std::u16string mime;
    rebuilt.GetMimeType(mime);
    EXPECT_EQ(mime, u"*/*");
    std::u16string again;
    ASSERT_EQ(rebuilt.GetBitmapData(again), 0);
    EXPECT_EQ(again, record);

    // A record shorter than its header claims is refused, as is no record at all.
    for (const std::u16string& bad : {record.substr(0, record.size() - 1), std::u16string(), std::u16string(3, u'x')}) {
        KorbaURLObject broken(nullptr, nullptr, false, nullptr, bad);
        EXPECT_TRUE(broken.GetFlags() & KorbaURLObject::kLoadFailed);
        EXPECT_EQ(broken.GetImage(), nullptr);
    }
    KorbaURLObject empty(nullptr, nullptr, false, nullptr, std::u16string());
    std::u16string none;
    EXPECT_EQ(empty.GetBitmapData(none), 1);
}

TEST_F(ImagesTest, ResourceVariantsAreCachedUnderTheProgramFile)
{
    services.programPath = Make("webzell.exe", "program");
    const std::u16string entry = u"qzres:6102;grayscaleStyle";
    {
        KorbaURLObjectStore store;
        KorbaURLObject* grey = store.GetStyledVariant(store.Find(u"qzres:6102"), grayscaleStyle);
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(grey->GetType(), KorbaURLObject::kTypeResource);
        FILETIME time{};
        EXPECT_TRUE(FileCacheLookupTime(services.programPath.c_str(), entry.c_str(), time));
    }
    {
        // The next run finds the record: the variant is rebuilt from it (type 4), not computed.
        KorbaURLObjectStore store;
        KorbaURLObject* grey = store.GetStyledVariant(store.Find(u"qzres:6102"), grayscaleStyle);
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(grey->GetType(), KorbaURLObject::kTypeOther);
        EXPECT_EQ(grey->Width(), 6);
    }
    {
        // A newer program file makes the record stale: computed again.
        FILETIME later{};
        WIN32_FILE_ATTRIBUTE_DATA data{};
        ASSERT_TRUE(GetFileAttributesExW(services.programPath.c_str(), GetFileExInfoStandard, &data));
        uint64_t t = (uint64_t(data.ftLastWriteTime.dwHighDateTime) << 32 | data.ftLastWriteTime.dwLowDateTime) +
                     3600ull * 10000000ull;
        later.dwLowDateTime = static_cast<DWORD>(t);
        later.dwHighDateTime = static_cast<DWORD>(t >> 32);
        HANDLE file = CreateFileW(services.programPath.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        ASSERT_TRUE(SetFileTime(file, nullptr, nullptr, &later));
        CloseHandle(file);
        KorbaURLObjectStore store;
        KorbaURLObject* grey = store.GetStyledVariant(store.Find(u"qzres:6102"), grayscaleStyle);
        ASSERT_NE(grey, nullptr);
        EXPECT_EQ(grey->GetType(), KorbaURLObject::kTypeResource);
    }
}

TEST_F(ImagesTest, DrawingFallsBackToThePlaceholder)
{
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = 40;
    info.bmiHeader.biHeight = -40;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bitmap);

    // A failed load with a source beyond the fallback: the placeholder (grey, black diagonals).
    KorbaURLObject failed(nullptr, folder.Win(u"missing.png").c_str(), false, true, 0, nullptr, false, false);
    FakeImageData fallback;
    fallback.width = fallback.height = 4;
    const RECT whole{0, 0, 40, 40};
    EXPECT_EQ(failed.DrawImage(dc, whole, RECT{8, 8, 12, 12}, &fallback), 0);
    EXPECT_TRUE(FakeImageData::Draws().empty());
    EXPECT_EQ(GetPixel(dc, 20, 5), RGB(192, 192, 192));
    EXPECT_EQ(GetPixel(dc, 10, 10), RGB(0, 0, 0));
    // Within the fallback: the fallback is drawn, whole.
    EXPECT_EQ(failed.DrawImage(dc, whole, RECT{0, 0, -1, -1}, &fallback), 1);
    ASSERT_EQ(FakeImageData::Draws().size(), 1u);
    EXPECT_EQ(FakeImageData::Draws()[0].source.right, 4);

    // Too little memory for the draw: the placeholder.
    KorbaURLObject image(nullptr, Make("i.png", MakeFakePng(10, 10)).c_str(), false, true, 0, nullptr, false, false);
    services.availableMemory = 1000;
    EXPECT_EQ(image.Draw(dc, whole, RECT{0, 0, -1, -1}), 1);
    services.availableMemory = UINT64_MAX;
    EXPECT_EQ(image.Draw(dc, whole, RECT{0, 0, -1, -1}), 0);

    // An entirely transparent image draws nothing and succeeds.
    FakeImageData::Draws().clear();
    KorbaURLObject transparent(nullptr, u"", false, false, 0, nullptr, false, false);
    transparent.SetFlags(KorbaURLObject::kAllTransparent);
    EXPECT_EQ(transparent.DrawImage(dc, whole, RECT{0, 0, -1, -1}, &fallback), 1);
    EXPECT_TRUE(FakeImageData::Draws().empty());

    SelectObject(dc, old);
    DeleteObject(bitmap);
    DeleteDC(dc);
}

TEST_F(ImagesTest, TilingStretchesThinImagesAndPretilesSmallOnes)
{
    HDC dc = CreateCompatibleDC(nullptr);
    // A 1-pixel-wide column over a wide area: one draw, stretched to the right edge.
    KorbaURLObject column(nullptr, Make("col.png", MakeFakePng(1, 10)).c_str(), false, true, 0, nullptr, false, false);
    EXPECT_EQ(column.DrawImageTiled(dc, RECT{0, 0, 500, 10}, RECT{0, 0, 500, 10}, true, false, nullptr), 1);
    ASSERT_EQ(FakeImageData::Draws().size(), 1u);
    EXPECT_EQ(FakeImageData::Draws()[0].destination.right, 500);
    EXPECT_EQ(FakeImageData::Draws()[0].source.right, 1);

    // 10 x 10 over 600 x 400 is 2400 tiles: pre-tiled to 100 x 100, 24 draws.
    FakeImageData::Draws().clear();
    KorbaURLObject small(nullptr, Make("s.png", MakeFakePng(10, 10)).c_str(), false, true, 0, nullptr, false, false);
    EXPECT_EQ(small.DrawImageTiled(dc, RECT{0, 0, 600, 400}, RECT{0, 0, 600, 400}, true, true, nullptr), 1);
    EXPECT_EQ(FakeImageData::Draws().size(), 24u);
    EXPECT_EQ(small.GetImage()->GetWidth(), 100);

    // A clip that starts inside a tile begins at the matching offset; no tiling keeps one tile.
    FakeImageData::Draws().clear();
    KorbaURLObject big(nullptr, Make("b.png", MakeFakePng(30, 30)).c_str(), false, true, 0, nullptr, false, false);
    EXPECT_EQ(big.DrawImageTiled(dc, RECT{0, 0, 90, 90}, RECT{40, 40, 60, 60}, false, false, nullptr), 0);
    EXPECT_TRUE(FakeImageData::Draws().empty()) << "the one tile lies outside the clip";
    EXPECT_EQ(big.DrawImageTiled(dc, RECT{0, 0, 90, 90}, RECT{40, 40, 60, 60}, true, true, nullptr), 1);
    ASSERT_FALSE(FakeImageData::Draws().empty());
    EXPECT_EQ(FakeImageData::Draws()[0].source.left, 10);
    EXPECT_EQ(FakeImageData::Draws()[0].source.top, 10);
    DeleteDC(dc);
}

TEST_F(ImagesTest, ControlsKeepTheirOwnReferences)
{
    struct Button : ImageButton {
        std::vector<KorbaURLObject*> held;
        int SetImageURLs(KorbaURLObject* normal, KorbaURLObject* alternate) override
        {
            held = {normal, alternate};
            for (KorbaURLObject* image : held)
                if (image)
                    image->AddRef();
            return 7;
        }
    } button;
    KorbaURLObjectStore store;
    KorbaURLObject* icon = store.Find(u"qzres:6102");
    const uint16_t pinned = icon->GetRefCount();
    EXPECT_EQ(store.SetButtonImages(button, 6102, 9999, 0xFF), 7);
    EXPECT_EQ(button.held, (std::vector<KorbaURLObject*>{icon, nullptr}));
    EXPECT_EQ(icon->GetRefCount(), pinned + 1);

    const std::u16string path = Make("btn.png", MakeFakePng(2, 2));
    VX::URI uri;
    uri.LocalPathToURI(path);
    const std::u16string url = uri.ToString().wstr();
    EXPECT_EQ(store.SetMaskedButtonImageURLs(button, false, url.c_str(), nullptr), 7);
    ASSERT_NE(button.held[0], nullptr);
    EXPECT_EQ(button.held[0]->GetRefCount(), 1);
    EXPECT_EQ(button.held[0]->Width(), 2);

    struct Control : SelfSizingImageControl, ResourceBitmapHolder {
        KorbaURLObject* image = nullptr;
        bool sized = false;
        int SetImage(KorbaURLObject* i) override { return image = i, 1; }
        ResourceBitmapHolder& Holder() override { return *this; }
        void SizeToImage() override { sized = true; }
    } control;
    EXPECT_EQ(store.SetImageControlImage(control, 6102, 0), 1);
    EXPECT_EQ(control.image, icon);
    EXPECT_TRUE(control.sized);
    EXPECT_EQ(icon->GetRefCount(), pinned + 1);
}
