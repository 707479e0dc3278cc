#include "Utility/QZImageList.h"

#include <gtest/gtest.h>

namespace {

constexpr COLORREF kMagenta = RGB(255, 0, 255);
constexpr COLORREF kGrey = RGB(90, 90, 90);
constexpr COLORREF kColours[3] = {RGB(200, 0, 0), RGB(0, 200, 0), RGB(0, 0, 200)};

// A strip of three 4x5 images in red, green and blue; each has its top-left pixel in the
// mask colour.
HBITMAP MakeStrip()
{
    HDC screen = GetDC(nullptr);
    HBITMAP strip = CreateCompatibleBitmap(screen, 12, 5);
    HDC dc = CreateCompatibleDC(screen);
    HGDIOBJ old = SelectObject(dc, strip);
    for (int i = 0; i < 3; ++i) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 4; ++x) SetPixel(dc, i * 4 + x, y, (x == 0 && y == 0) ? kMagenta : kColours[i]);
    }
    SelectObject(dc, old);
    DeleteDC(dc);
    ReleaseDC(nullptr, screen);
    return strip;
}

HBITMAP StripLoader(UINT id)
{
    return id == 301 ? MakeStrip() : nullptr;
}

struct LoaderScope {
    LoaderScope() { SetResourceBitmapLoader(StripLoader); }
    ~LoaderScope() { SetResourceBitmapLoader(nullptr); }
};

struct Canvas {
    HDC hdc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = nullptr;
    HGDIOBJ old = nullptr;
    Canvas()
    {
        HDC screen = GetDC(nullptr);
        bitmap = CreateCompatibleBitmap(screen, 20, 20);
        ReleaseDC(nullptr, screen);
        old = SelectObject(hdc, bitmap);
        HBRUSH b = CreateSolidBrush(kGrey);
        RECT all{0, 0, 20, 20};
        FillRect(hdc, &all, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        SelectObject(hdc, old);
        DeleteObject(bitmap);
        DeleteDC(hdc);
    }
};

}  // namespace

TEST(QZImageListTest, MaskedBitmapResourceIsCutIntoImagesAndDrawnTransparently)
{
    LoaderScope loader;
    QZImageList list;
    ASSERT_TRUE(AddMaskedBitmapResource(list, 301, 4, 8, kMagenta));
    EXPECT_EQ(list.GetImageCount(), 3);
    int cx = 0, cy = 0;
    ASSERT_TRUE(list.GetImageSize(cx, cy));
    EXPECT_EQ(cx, 4);
    EXPECT_EQ(cy, 5);
    EXPECT_EQ(list.GetFlags(), 0x19u);
    EXPECT_EQ(list.GetGrowCount(), 1);

    Canvas canvas;
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(list.Draw(canvas.hdc, i, POINT{i * 5, 2}, QZImageList::kDrawTransparent));
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(GetPixel(canvas.hdc, i * 5, 2), kGrey);  // the mask colour shows the background
        EXPECT_EQ(GetPixel(canvas.hdc, i * 5 + 1, 2), kColours[i]);
        EXPECT_EQ(GetPixel(canvas.hdc, i * 5 + 3, 6), kColours[i]);
        EXPECT_EQ(GetPixel(canvas.hdc, i * 5 + 4, 2), kGrey);  // outside the cell
    }
    // A normal draw copies the whole cell: the transparent pixel is black.
    ASSERT_TRUE(list.Draw(canvas.hdc, 1, POINT{0, 10}, QZImageList::kDrawNormal));
    EXPECT_EQ(GetPixel(canvas.hdc, 0, 10), RGB(0, 0, 0));
    EXPECT_EQ(GetPixel(canvas.hdc, 1, 10), kColours[1]);
    EXPECT_FALSE(list.Draw(canvas.hdc, 3, POINT{0, 0}, QZImageList::kDrawNormal));
    EXPECT_FALSE(list.Draw(canvas.hdc, -1, POINT{0, 0}, QZImageList::kDrawNormal));
}

TEST(QZImageListTest, FailuresAndPartialStrips)
{
    LoaderScope loader;
    {
        QZImageList list;
        EXPECT_FALSE(AddMaskedBitmapResource(list, 999, 4, 1, kMagenta));  // no such resource
        EXPECT_FALSE(list.IsCreated());
    }
    {
        // Images wider than the bitmap: the list exists but nothing could be added.
        QZImageList list;
        EXPECT_FALSE(AddMaskedBitmapResource(list, 301, 16, 1, kMagenta));
        EXPECT_EQ(list.GetImageCount(), 0);
    }
    {
        // A remainder narrower than one image is dropped; adding appends after what is there.
        QZImageList list;
        ASSERT_TRUE(list.Create(5, 5, QZImageList::kColor24 | QZImageList::kMask, 0, 4));
        EXPECT_FALSE(list.Create(5, 5, 0, 0, 4));
        HBITMAP strip = MakeStrip();
        EXPECT_EQ(list.Add(strip, kMagenta), 0);
        EXPECT_EQ(list.GetImageCount(), 2);
        EXPECT_EQ(list.Add(strip, kMagenta), 2);
        EXPECT_EQ(list.GetImageCount(), 4);
        DeleteObject(strip);
        list.DeleteImageList();
        EXPECT_FALSE(list.IsCreated());
        EXPECT_EQ(list.GetImageCount(), 0);
    }
    SetResourceBitmapLoader(nullptr);
    QZImageList list;
    EXPECT_FALSE(AddMaskedBitmapResource(list, 301, 4, 1, kMagenta));  // no loader installed
}
