#include "TestParent.h"

#include "win/CommCtrl.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ctltest;
namespace wt = win::testing;

namespace {

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGreen = RGB(0, 255, 0); // the mask colour of the strips below
constexpr COLORREF kGrey = RGB(128, 128, 128);

// A 32-bit bitmap w x h whose pixel (x, y) is colour(x, y) (0xAARRGGBB).
HBITMAP MakeBitmap(int w, int h, const std::function<uint32_t(int, int)>& colour)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    std::vector<uint32_t> px(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[static_cast<size_t>(y) * w + x] = colour(x, y);
    SetDIBits(nullptr, b, 0, static_cast<UINT>(h), px.data(), &bmi, DIB_RGB_COLORS);
    return b;
}

uint32_t Rgb(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }

// Two 4x4 images side by side: a red one and a blue one, each with a green (mask colour) left
// column, and a 2-pixel remainder that is no whole image.
HBITMAP Strip()
{
    return MakeBitmap(10, 4, [](int x, int) -> uint32_t {
        if (x % 4 == 0) return Rgb(kGreen);
        return x < 4 ? Rgb(kRed) : Rgb(kBlue);
    });
}

// A grey canvas to draw on and read back.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Canvas()
    {
        dc = CreateCompatibleDC(nullptr);
        bmp = MakeBitmap(20, 8, [](int, int) { return Rgb(kGrey); });
        old = SelectObject(dc, bmp);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
};

} // namespace

TEST(ImageList, CutsBitmapsIntoImagesAndDrawsThemThroughTheMask)
{
    wt::Environment env;
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
    ASSERT_TRUE(il);
    HBITMAP strip = Strip();
    EXPECT_EQ(ImageList_AddMasked(il, strip, kGreen), 0);
    EXPECT_EQ(ImageList_AddMasked(il, strip, kGreen), 2) << "the index of the first image added";
    EXPECT_EQ(ImageList_GetImageCount(il), 4);
    int cx = 0, cy = 0;
    EXPECT_TRUE(ImageList_GetIconSize(il, &cx, &cy));
    EXPECT_EQ(cx * 100 + cy, 404);

    struct Case {
        UINT style;
        COLORREF bk;
        COLORREF maskedPixel, imagePixel;
    } cases[] = {
        {ILD_NORMAL, CLR_NONE, kGrey, kBlue},      // masked pixels leave the canvas alone
        {ILD_TRANSPARENT, kRed, kGrey, kBlue},     // transparent drawing ignores the background colour
        {ILD_NORMAL, RGB(1, 2, 3), RGB(1, 2, 3), kBlue}, // the list's background fills masked pixels
        {ILD_IMAGE, CLR_NONE, kGreen, kBlue},      // the image without its mask
        {ILD_MASK, CLR_NONE, RGB(255, 255, 255), RGB(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.style);
        Canvas cv;
        ImageList_SetBkColor(il, c.bk);
        EXPECT_TRUE(ImageList_Draw(il, 1, cv.dc, 5, 2, c.style));
        EXPECT_EQ(cv.At(5, 3), c.maskedPixel);
        EXPECT_EQ(cv.At(6, 3), c.imagePixel);
        EXPECT_EQ(cv.At(9, 3), kGrey) << "nothing beyond the image";
    }
    {
        // Selected images are blended half with the highlight colour.
        Canvas cv;
        ImageList_SetBkColor(il, CLR_NONE);
        ImageList_DrawEx(il, 0, cv.dc, 0, 0, 0, 0, CLR_NONE, RGB(0, 0, 255), ILD_SELECTED);
        COLORREF p = cv.At(2, 2);
        EXPECT_NEAR(GetRValue(p), 127, 2);
        EXPECT_NEAR(GetBValue(p), 127, 2);
        EXPECT_EQ(cv.At(0, 2), kGrey);
    }

    EXPECT_TRUE(ImageList_Remove(il, 0));
    EXPECT_EQ(ImageList_GetImageCount(il), 3);
    {
        Canvas cv;
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(1, 1), kBlue) << "the images after the removed one moved up";
    }
    EXPECT_FALSE(ImageList_Draw(il, 3, nullptr, 0, 0, ILD_NORMAL));
    EXPECT_FALSE(ImageList_Remove(il, 7));
    EXPECT_TRUE(ImageList_Remove(il, -1));
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    EXPECT_EQ(ImageList_AddMasked(il, MakeBitmap(3, 4, [](int, int) { return 0u; }), kGreen), -1)
        << "narrower than one image";
    EXPECT_TRUE(ImageList_Destroy(il));
    EXPECT_FALSE(ImageList_Destroy(il)) << "a destroyed list is no list";
    EXPECT_EQ(ImageList_GetImageCount(il), 0);
    EXPECT_EQ(ImageList_Create(0, 4, ILC_MASK, 0, 1), nullptr);
    DeleteObject(strip);
}

TEST(ImageList, MaskBitmapsAlphaAndListsWithoutMask)
{
    wt::Environment env;
    HBITMAP strip = Strip();
    {
        // Without ILC_MASK the mask colour is just a colour.
        HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24, 0, 1);
        ImageList_AddMasked(il, strip, kGreen);
        Canvas cv;
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(0, 0), kGreen);
        ImageList_Destroy(il);
    }
    {
        // A monochrome mask: white is transparent.
        HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
        HBITMAP mask = CreateBitmap(4, 4, 1, 1, nullptr);
        HDC mdc = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(mdc, mask);
        PatBlt(mdc, 0, 0, 4, 4, BLACKNESS);
        PatBlt(mdc, 2, 0, 2, 4, WHITENESS);
        SelectObject(mdc, old);
        DeleteDC(mdc);
        EXPECT_EQ(ImageList_Add(il, strip, mask), 0);
        Canvas cv;
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(1, 1), kRed);
        EXPECT_EQ(cv.At(2, 1), kGrey);
        // Replacing an image keeps its index.
        HBITMAP blue = MakeBitmap(4, 4, [](int, int) { return Rgb(kBlue); });
        EXPECT_TRUE(ImageList_Replace(il, 0, blue, nullptr));
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(2, 1), kBlue);
        DeleteObject(blue);
        DeleteObject(mask);
        ImageList_Destroy(il);
    }
    {
        // A 32-bit image with alpha draws with it, whatever the list's colour depth.
        HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32, 0, 1);
        HBITMAP a = MakeBitmap(4, 4, [](int x, int) -> uint32_t { return x < 2 ? 0u : 0xFF0000FFu; });
        ImageList_Add(il, a, nullptr);
        Canvas cv;
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(0, 0), kGrey);
        EXPECT_EQ(cv.At(3, 0), kBlue);
        DeleteObject(a);
        ImageList_Destroy(il);
    }
    DeleteObject(strip);
}

TEST(ImageList, IconsRoundTripThroughLists)
{
    wt::Environment env;
    HBITMAP colour = MakeBitmap(8, 8, [](int, int) { return Rgb(kRed); });
    HBITMAP mask = CreateBitmap(8, 8, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mask);
    PatBlt(mdc, 0, 0, 8, 8, BLACKNESS);
    PatBlt(mdc, 0, 0, 8, 2, WHITENESS); // the top two rows are transparent
    SelectObject(mdc, old);
    DeleteDC(mdc);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_TRUE(icon);
    DeleteObject(colour);
    DeleteObject(mask);

    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR32 | ILC_MASK, 0, 1);
    EXPECT_EQ(ImageList_AddIcon(il, icon), 0) << "scaled to the list's size";
    {
        Canvas cv;
        ImageList_Draw(il, 0, cv.dc, 0, 0, ILD_NORMAL);
        EXPECT_EQ(cv.At(0, 0), kGrey);
        EXPECT_EQ(cv.At(0, 3), kRed);
    }
    HICON back = ImageList_GetIcon(il, 0, ILD_NORMAL);
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(back, &info));
    wt::Image m = wt::BitmapPixels(info.hbmMask);
    EXPECT_EQ(m.width, 4);
    EXPECT_EQ(m.Pixel(0, 0), RGB(255, 255, 255));
    EXPECT_EQ(m.Pixel(0, 3), RGB(0, 0, 0));
    DeleteObject(info.hbmMask);
    DeleteObject(info.hbmColor);
    {
        Canvas cv;
        EXPECT_TRUE(DrawIconEx(cv.dc, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
        EXPECT_EQ(cv.At(7, 1), kGrey);
        EXPECT_EQ(cv.At(7, 2), kRed);
    }
    IMAGEINFO ima{};
    ASSERT_TRUE(ImageList_GetImageInfo(il, 0, &ima));
    EXPECT_EQ(ima.rcImage.right, 4);
    EXPECT_EQ(wt::BitmapPixels(ima.hbmImage).Pixel(0, 3), kRed);
    EXPECT_TRUE(DestroyIcon(back));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_FALSE(DestroyIcon(icon));
    EXPECT_FALSE(DrawIconEx(nullptr, 0, 0, icon, 0, 0, 0, nullptr, DI_NORMAL));
    EXPECT_EQ(ImageList_ReplaceIcon(il, -1, LoadCursor(nullptr, IDC_ARROW)), -1) << "a system cursor is none of ours";
    ImageList_Destroy(il);
}

TEST(ImageList, DragImageFollowsThePointerAtItsHotSpot)
{
    wt::Environment env;
    Parent p;
    HIMAGELIST il = ImageList_Create(4, 4, ILC_COLOR24 | ILC_MASK, 0, 1);
    HBITMAP strip = Strip();
    ImageList_AddMasked(il, strip, kGreen);
    DeleteObject(strip);

    ASSERT_TRUE(ImageList_BeginDrag(il, 1, 3, 2));
    EXPECT_EQ(win::DragImageWindow(), nullptr) << "shown only once entered";
    ASSERT_TRUE(ImageList_DragEnter(nullptr, 600, 500));
    HWND w = win::DragImageWindow();
    ASSERT_TRUE(w);
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 597);
    EXPECT_EQ(r.top, 498);
    EXPECT_EQ(r.right - r.left, 4);
    EXPECT_EQ(WindowFromPoint(POINT{598, 499}), nullptr) << "the image never takes the pointer";
    env.PumpUntilIdle();
    EXPECT_EQ(wt::Screenshot(w).Pixel(1, 1), kBlue);

    ImageList_DragMove(700, 100);
    GetWindowRect(w, &r);
    EXPECT_EQ(r.left, 697);
    ImageList_DragShowNolock(FALSE);
    EXPECT_EQ(win::DragImageWindow(), nullptr);
    ImageList_DragShowNolock(TRUE);
    EXPECT_EQ(win::DragImageWindow(), w);

    // Relative to a locked window's top left corner.
    ImageList_DragLeave(nullptr);
    EXPECT_EQ(win::DragImageWindow(), nullptr);
    ImageList_DragEnter(p.hwnd, 10, 10);
    GetWindowRect(win::DragImageWindow(), &r);
    RECT pr;
    GetWindowRect(p.hwnd, &pr);
    EXPECT_EQ(r.left, pr.left + 7);

    // A cursor image joins the drag image, hot spot on hot spot.
    HIMAGELIST cursor = ImageList_Create(2, 2, ILC_COLOR24, 0, 1);
    HBITMAP c = MakeBitmap(2, 2, [](int, int) { return Rgb(kRed); });
    ImageList_Add(cursor, c, nullptr);
    DeleteObject(c);
    EXPECT_TRUE(ImageList_SetDragCursorImage(cursor, 0, 0, 0));
    POINT pos, hot;
    HIMAGELIST merged = ImageList_GetDragImage(&pos, &hot);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(merged, &cx, &cy);
    EXPECT_EQ(cx * 100 + cy, 504) << "image 0..4, cursor at 3..5";
    EXPECT_EQ(hot.x, 3);
    EXPECT_EQ(pos.x, 10);

    ImageList_EndDrag();
    EXPECT_EQ(win::DragImageWindow(), nullptr);
    EXPECT_EQ(ImageList_GetDragImage(nullptr, nullptr), nullptr);
    EXPECT_FALSE(ImageList_DragMove(1, 1));
    ImageList_Destroy(cursor);
    ImageList_Destroy(il);
}
