// Drawing: pixel tables on small memory bitmaps, DIB layout, blending, clipping and DC state,
// and text layout in fixed-metrics mode.
#include "TestWindows.h"

#include <cstring>
#include <string>
#include <vector>

using namespace wintest;
using win::testing::BitmapPixels;

namespace {

constexpr COLORREF kGreen = RGB(0, 200, 0);
constexpr COLORREF kRed = RGB(220, 0, 0);

// A memory DC with a w x h colour bitmap filled with 'fill'.
struct Canvas {
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    Canvas(int w, int h, COLORREF fill = kGreen)
    {
        HDC screen = GetDC(nullptr);
        dc = CreateCompatibleDC(screen);
        bmp = CreateCompatibleBitmap(screen, w, h);
        ReleaseDC(nullptr, screen);
        old = SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(fill);
        RECT r{0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        SelectObject(dc, old);
        DeleteDC(dc);
        DeleteObject(bmp);
    }
    COLORREF At(int x, int y) const { return GetPixel(dc, x, y); }
    // Rows as strings: '#' where the pixel is 'c', '.' elsewhere.
    std::vector<std::string> Map(COLORREF c, int w, int h) const
    {
        std::vector<std::string> rows;
        for (int y = 0; y < h; ++y) {
            std::string s;
            for (int x = 0; x < w; ++x) s += At(x, y) == c ? '#' : '.';
            rows.push_back(s);
        }
        return rows;
    }
};

using Rows = std::vector<std::string>;

} // namespace

class Gdi : public WinTest {};

TEST_F(Gdi, CoverageRulesOfShapes)
{
    {
        Canvas c(6, 5);
        HBRUSH red = CreateSolidBrush(kRed);
        HGDIOBJ ob = SelectObject(c.dc, red);
        Rectangle(c.dc, 0, 0, 4, 3);
        SelectObject(c.dc, ob);
        DeleteObject(red);
        EXPECT_EQ(c.Map(RGB(0, 0, 0), 6, 5), (Rows{"####..", "#..#..", "####..", "......", "......"}));
        EXPECT_EQ(c.At(1, 1), kRed);
        EXPECT_EQ(c.At(2, 1), kRed);
    }
    {
        Canvas c(5, 3);
        MoveToEx(c.dc, 0, 1, nullptr);
        LineTo(c.dc, 3, 1);
        EXPECT_EQ(c.Map(RGB(0, 0, 0), 5, 3), (Rows{".....", "###..", "....."})) << "the end point stays unset";
    }
    {
        Canvas c(5, 5);
        RECT r{1, 1, 3, 3};
        FillRect(c.dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        EXPECT_EQ(c.Map(RGB(0, 0, 0), 5, 5), (Rows{".....", ".##..", ".##..", ".....", "....."}));
        FrameRect(c.dc, &(const RECT&)RECT{0, 0, 5, 5}, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EXPECT_EQ(c.Map(RGB(255, 255, 255), 5, 5), (Rows{"#####", "#...#", "#...#", "#...#", "#####"}));
    }
    {
        // Without a pen the rectangle's fill is one pixel smaller.
        Canvas c(5, 5);
        HGDIOBJ op = SelectObject(c.dc, GetStockObject(NULL_PEN));
        HGDIOBJ ob = SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
        Rectangle(c.dc, 0, 0, 4, 4);
        SelectObject(c.dc, op);
        SelectObject(c.dc, ob);
        EXPECT_EQ(c.Map(RGB(0, 0, 0), 5, 5), (Rows{"###..", "###..", "###..", ".....", "....."}));
    }
}

TEST_F(Gdi, InvertingTwiceRestoresAndXorIsExact)
{
    Canvas c(4, 4, RGB(0x12, 0x34, 0x56));
    RECT r{0, 0, 3, 3};
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.At(1, 1), RGB(0xED, 0xCB, 0xA9));
    EXPECT_EQ(c.At(3, 3), RGB(0x12, 0x34, 0x56));
    InvertRect(c.dc, &r);
    EXPECT_EQ(c.At(1, 1), RGB(0x12, 0x34, 0x56));
    SetROP2(c.dc, R2_XORPEN);
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(0xFF, 0x0F, 0xF0));
    HGDIOBJ op = SelectObject(c.dc, pen);
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    EXPECT_EQ(c.At(0, 0), RGB(0x12 ^ 0xFF, 0x34 ^ 0x0F, 0x56 ^ 0xF0));
    MoveToEx(c.dc, 0, 0, nullptr);
    LineTo(c.dc, 4, 0);
    EXPECT_EQ(c.At(0, 0), RGB(0x12, 0x34, 0x56));
    SelectObject(c.dc, op);
    DeleteObject(pen);
}

TEST_F(Gdi, RasterOperationTable)
{
    const COLORREF S = RGB(0xF0, 0x33, 0x0F), D = RGB(0xAA, 0x55, 0xCC), P = RGB(0x3C, 0xC3, 0x99);
    auto px = [](COLORREF c) { return static_cast<uint32_t>(c); };
    struct Case {
        DWORD rop;
        uint32_t expect;
    } cases[] = {
        {SRCCOPY, px(S)},
        {SRCPAINT, px(S) | px(D)},
        {SRCAND, px(S) & px(D)},
        {SRCINVERT, px(S) ^ px(D)},
        {NOTSRCCOPY, ~px(S) & 0xFFFFFF},
        {DSTINVERT, ~px(D) & 0xFFFFFF},
        {SRCERASE, px(S) & ~px(D) & 0xFFFFFF},
        {MERGECOPY, px(S) & px(P)},
        {PATCOPY, px(P)},
        {PATINVERT, px(P) ^ px(D)},
        {BLACKNESS, 0},
        {WHITENESS, 0xFFFFFF},
    };
    Canvas src(2, 2, S);
    for (auto& k : cases) {
        Canvas dst(2, 2, D);
        HBRUSH b = CreateSolidBrush(P);
        HGDIOBJ ob = SelectObject(dst.dc, b);
        BitBlt(dst.dc, 0, 0, 1, 1, src.dc, 0, 0, k.rop);
        SelectObject(dst.dc, ob);
        DeleteObject(b);
        EXPECT_EQ(dst.At(0, 0), static_cast<COLORREF>(k.expect)) << std::hex << k.rop;
        EXPECT_EQ(dst.At(1, 1), D) << "outside the blit " << std::hex << k.rop;
    }
}

TEST_F(Gdi, ClippingOriginsAndSavedState)
{
    Canvas c(8, 8);
    int saved = SaveDC(c.dc);
    IntersectClipRect(c.dc, 2, 2, 5, 5);
    SetViewportOrgEx(c.dc, 1, 1, nullptr);
    RECT box;
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_TRUE(EqualRect(&box, &(const RECT&)RECT{1, 1, 4, 4})) << "the clip box is in logical units";
    SelectObject(c.dc, GetStockObject(BLACK_BRUSH));
    PatBlt(c.dc, -1, -1, 8, 8, PATCOPY);
    RestoreDC(c.dc, saved);
    EXPECT_EQ(c.Map(RGB(0, 0, 0), 8, 8),
              (Rows{"........", "........", "..###...", "..###...", "..###...", "........", "........", "........"}))
        << "clip rectangles are fixed in device units when the origin moves";
    EXPECT_EQ(GetCurrentObject(c.dc, OBJ_BRUSH), GetStockObject(WHITE_BRUSH));
    POINT org;
    GetViewportOrgEx(c.dc, &org);
    EXPECT_EQ(org.x, 0);
    EXPECT_EQ(GetClipBox(c.dc, &box), SIMPLEREGION);
    EXPECT_EQ(box.right, 8);
    // Regions: combination results and filling.
    Canvas d(8, 8);
    HRGN a = CreateRectRgn(0, 0, 4, 4), b = CreateRectRgn(2, 2, 6, 6), r = CreateRectRgn(0, 0, 0, 0);
    EXPECT_EQ(CombineRgn(r, a, b, RGN_AND), SIMPLEREGION);
    EXPECT_EQ(CombineRgn(r, a, b, RGN_OR), COMPLEXREGION);
    EXPECT_EQ(CombineRgn(r, a, a, RGN_DIFF), NULLREGION);
    CombineRgn(r, a, b, RGN_XOR);
    FillRgn(d.dc, r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    EXPECT_EQ(d.Map(RGB(0, 0, 0), 8, 8),
              (Rows{"####....", "####....", "##..##..", "##..##..", "..####..", "..####..", "........", "........"}));
    DeleteObject(a);
    DeleteObject(b);
    DeleteObject(r);
}

TEST_F(Gdi, RegionFillsDrawTheBrushThroughTheMixMode)
{
    const COLORREF D = RGB(0xAA, 0x55, 0xCC), P = RGB(0x3C, 0xC3, 0x99);
    auto rgb = [](unsigned r, unsigned g, unsigned b) { return RGB(r & 0xFF, g & 0xFF, b & 0xFF); };
    struct Case {
        int mode;
        COLORREF expected;
    } cases[] = {
        {R2_COPYPEN, P},
        {R2_XORPEN, rgb(0xAA ^ 0x3C, 0x55 ^ 0xC3, 0xCC ^ 0x99)},
        {R2_MASKPEN, rgb(0xAA & 0x3C, 0x55 & 0xC3, 0xCC & 0x99)},
        {R2_MERGENOTPEN, rgb(~0x3Cu | 0xAA, ~0xC3u | 0x55, ~0x99u | 0xCC)},
        {R2_NOT, rgb(~0xAAu, ~0x55u, ~0xCCu)},
        {R2_NOP, D},
        {R2_BLACK, RGB(0, 0, 0)},
    };
    HBRUSH brush = CreateSolidBrush(P);
    HRGN rgn = CreateRectRgn(1, 1, 3, 3);
    for (const Case& k : cases) {
        Canvas paint(4, 4, D), fill(4, 4, D);
        SetROP2(paint.dc, k.mode);
        SetROP2(fill.dc, k.mode);
        HGDIOBJ ob = SelectObject(paint.dc, brush);
        EXPECT_TRUE(PaintRgn(paint.dc, rgn));
        SelectObject(paint.dc, ob);
        EXPECT_TRUE(FillRgn(fill.dc, rgn, brush));
        EXPECT_EQ(paint.At(2, 2), k.expected) << "PaintRgn, mode " << k.mode;
        EXPECT_EQ(fill.At(1, 1), k.expected) << "FillRgn, mode " << k.mode;
        EXPECT_EQ(paint.At(0, 0), D) << "outside the region, mode " << k.mode;
        EXPECT_EQ(fill.At(3, 3), D) << "outside the region, mode " << k.mode;
    }
    // A frame drawn twice in xor mode leaves nothing behind, and its inside is never touched.
    Canvas frame(6, 6, D);
    HRGN box = CreateRectRgn(0, 0, 6, 6);
    SetROP2(frame.dc, R2_XORPEN);
    FrameRgn(frame.dc, box, brush, 1, 1);
    EXPECT_EQ(frame.At(0, 3), rgb(0xAA ^ 0x3C, 0x55 ^ 0xC3, 0xCC ^ 0x99));
    EXPECT_EQ(frame.At(3, 3), D);
    FrameRgn(frame.dc, box, brush, 1, 1);
    EXPECT_EQ(frame.At(0, 3), D);
    DeleteObject(box);
    DeleteObject(rgn);
    DeleteObject(brush);
}

TEST_F(Gdi, DibRowsAreBottomUpInBlueGreenRedOrder)
{
    Canvas c(2, 2);
    SetPixel(c.dc, 0, 0, RGB(1, 2, 3));
    SetPixel(c.dc, 1, 1, RGB(4, 5, 6));
    SelectObject(c.dc, c.old); // a bitmap is read while not selected
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = 2;
    bmi.bmiHeader.biHeight = 2;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    uint8_t bits[16] = {};
    EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, bits, &bmi, DIB_RGB_COLORS), 2);
    // Row 0 of the buffer is the bottom row: pixel (1,1) is at bytes 4..7.
    EXPECT_EQ(bits[4], 6);
    EXPECT_EQ(bits[5], 5);
    EXPECT_EQ(bits[6], 4);
    EXPECT_EQ(bits[8 + 0], 3);
    EXPECT_EQ(bits[8 + 2], 1);
    bmi.bmiHeader.biHeight = -2; // top-down
    uint8_t rgb[16] = {};
    bmi.bmiHeader.biBitCount = 24;
    EXPECT_EQ(GetDIBits(c.dc, c.bmp, 0, 2, rgb, &bmi, DIB_RGB_COLORS), 2);
    EXPECT_EQ(rgb[0], 3);
    EXPECT_EQ(rgb[2], 1);
    EXPECT_EQ(rgb[8 + 3], 6) << "24-bit rows are padded to 4 bytes";
    c.old = SelectObject(c.dc, c.bmp);

    // A DIB section's bits and GDI drawing stay in step both ways.
    void* raw = nullptr;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biHeight = 2;
    HBITMAP dib = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &raw, nullptr, 0);
    ASSERT_TRUE(dib && raw);
    auto* px = static_cast<uint32_t*>(raw);
    px[0] = 0x00FF0000; // bottom-left, red
    HDC mem = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mem, dib);
    EXPECT_EQ(GetPixel(mem, 0, 1), RGB(255, 0, 0));
    SetPixel(mem, 1, 0, RGB(0, 0, 255));
    EXPECT_EQ(px[3] & 0xFFFFFF, 0x0000FFu);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(dib);
}

TEST_F(Gdi, AlphaBlendGradientAndStretch)
{
    // Per-pixel alpha, premultiplied source.
    BITMAPINFO bmi{};
    bmi.bmiHeader = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), 1, 1, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
    void* raw = nullptr;
    HBITMAP src = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &raw, nullptr, 0);
    *static_cast<uint32_t*>(raw) = 0x80800000; // alpha 128, red 128
    HDC sdc = CreateCompatibleDC(nullptr);
    HGDIOBJ sold = SelectObject(sdc, src);
    Canvas dst(2, 1, RGB(255, 255, 255));
    EXPECT_TRUE(AlphaBlend(dst.dc, 0, 0, 1, 1, sdc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}));
    EXPECT_EQ(dst.At(0, 0), RGB(255, 127, 127));
    EXPECT_FALSE(AlphaBlend(dst.dc, 0, 0, 1, 1, sdc, 0, 0, 2, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA}))
        << "a source rectangle outside the source fails";
    SelectObject(sdc, sold);
    DeleteDC(sdc);
    DeleteObject(src);
    // Constant alpha.
    Canvas red(1, 1, RGB(255, 0, 0)), blue(1, 1, RGB(0, 0, 255));
    AlphaBlend(blue.dc, 0, 0, 1, 1, red.dc, 0, 0, 1, 1, BLENDFUNCTION{AC_SRC_OVER, 0, 128, 0});
    EXPECT_EQ(blue.At(0, 0), RGB(128, 0, 127));

    Canvas g(256, 1);
    TRIVERTEX v[2] = {{0, 0, 0, 0, 0, 0}, {256, 1, 0xFF00, 0xFF00, 0xFF00, 0}};
    GRADIENT_RECT gr{0, 1};
    EXPECT_TRUE(GradientFill(g.dc, v, 2, &gr, 1, GRADIENT_FILL_RECT_H));
    EXPECT_EQ(g.At(0, 0), RGB(0, 0, 0));
    EXPECT_EQ(g.At(128, 0), RGB(127, 127, 127));
    EXPECT_EQ(g.At(255, 0), RGB(254, 254, 254));

    Canvas two(2, 1);
    SetPixel(two.dc, 0, 0, RGB(1, 1, 1));
    SetPixel(two.dc, 1, 0, RGB(2, 2, 2));
    Canvas four(4, 1);
    StretchBlt(four.dc, 0, 0, 4, 1, two.dc, 0, 0, 2, 1, SRCCOPY);
    EXPECT_EQ(four.Map(RGB(1, 1, 1), 4, 1), (Rows{"##.."}));
    StretchBlt(four.dc, 0, 0, 4, 1, two.dc, 2, 0, -2, 1, SRCCOPY);
    EXPECT_EQ(four.Map(RGB(1, 1, 1), 4, 1), (Rows{"..##"})) << "a negative source width mirrors";
}

TEST_F(Gdi, MonochromeBitmapsMapThroughTextAndBackgroundColours)
{
    HBITMAP mono = CreateBitmap(2, 1, 1, 1, nullptr);
    HDC mdc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(mdc, mono);
    SetPixel(mdc, 1, 0, RGB(255, 255, 255));
    Canvas c(2, 1);
    SetTextColor(c.dc, RGB(10, 20, 30));
    SetBkColor(c.dc, RGB(40, 50, 60));
    BitBlt(c.dc, 0, 0, 2, 1, mdc, 0, 0, SRCCOPY);
    EXPECT_EQ(c.At(0, 0), RGB(10, 20, 30));
    EXPECT_EQ(c.At(1, 0), RGB(40, 50, 60));
    // A fresh memory DC makes monochrome "compatible" bitmaps.
    HDC fresh = CreateCompatibleDC(nullptr);
    HBITMAP compat = CreateCompatibleBitmap(fresh, 4, 4);
    BITMAP bm;
    GetObject(compat, sizeof bm, &bm);
    EXPECT_EQ(bm.bmBitsPixel, 1);
    DeleteObject(compat);
    DeleteDC(fresh);
    SelectObject(mdc, old);
    DeleteDC(mdc);
    DeleteObject(mono);
}

TEST_F(Gdi, DesktopNotOutlinesCancel)
{
    HDC screen = GetDC(nullptr);
    auto before = win::testing::DesktopShot();
    SetROP2(screen, R2_NOT);
    HGDIOBJ ob = SelectObject(screen, GetStockObject(NULL_BRUSH));
    Rectangle(screen, 10, 10, 50, 40);
    auto during = win::testing::DesktopShot();
    EXPECT_NE(during.Pixel(10, 10), before.Pixel(10, 10));
    EXPECT_EQ(during.Pixel(20, 20), before.Pixel(20, 20)) << "a null brush leaves the inside";
    Rectangle(screen, 10, 10, 50, 40);
    EXPECT_EQ(win::testing::DesktopShot().pixels, before.pixels);
    SelectObject(screen, ob);
    ReleaseDC(nullptr, screen);
}

TEST_F(Gdi, TextInFixedMetricsMode)
{
    Canvas c(120, 40, RGB(255, 255, 255));
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ of = SelectObject(c.dc, f);
    SIZE s;
    GetTextExtentPoint32(c.dc, u"abc", 3, &s);
    EXPECT_EQ(s.cx, 21);
    EXPECT_EQ(s.cy, 13);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmAscent, 10);
    EXPECT_EQ(tm.tmDescent, 3);

    struct Case {
        const char16_t* text;
        UINT format;
        RECT in;
        int height;
        LONG right, bottom;
    } cases[] = {
        {u"Hello\nWorld!", DT_CALCRECT, {0, 0, 1000, 0}, 26, 42, 26},
        {u"&File", DT_CALCRECT | DT_SINGLELINE, {0, 0, 1000, 0}, 13, 28, 13},
        {u"&File", DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX, {0, 0, 1000, 0}, 13, 35, 13},
        {u"a&&b", DT_CALCRECT | DT_SINGLELINE, {0, 0, 1000, 0}, 13, 21, 13},
        {u"aaa bbb ccc", DT_CALCRECT | DT_WORDBREAK, {0, 0, 50, 0}, 26, 49, 26},
        {u"a\tb", DT_CALCRECT | DT_EXPANDTABS | DT_SINGLELINE, {0, 0, 1000, 0}, 13, 63, 13},
    };
    for (auto& k : cases) {
        RECT r = k.in;
        EXPECT_EQ(DrawText(c.dc, k.text, -1, &r, k.format), k.height) << std::string(k.text, k.text + 3);
        EXPECT_EQ(r.right, k.right) << std::string(k.text, k.text + 3);
        EXPECT_EQ(r.bottom, k.bottom) << std::string(k.text, k.text + 3);
    }
    // Vertical centring reports the offset of the text's bottom.
    RECT box{0, 0, 100, 33};
    EXPECT_EQ(DrawText(c.dc, u"x", 1, &box, DT_SINGLELINE | DT_VCENTER), 10 + 13);

    // Glyphs are boxes in this mode: the drawn extent shows what was laid out.
    auto inked = [&](int y) {
        int last = -1;
        for (int x = 0; x < 120; ++x)
            if (c.At(x, y) != RGB(255, 255, 255)) last = x;
        return last;
    };
    SetBkMode(c.dc, TRANSPARENT);
    RECT clip{0, 0, 49, 13};
    DrawText(c.dc, u"abcdefghij", -1, &clip, DT_SINGLELINE | DT_END_ELLIPSIS);
    EXPECT_LT(inked(5), 49) << "ellipsis keeps the text inside";
    RECT full{0, 20, 49, 33};
    DrawText(c.dc, u"abcdefghij", -1, &full, DT_SINGLELINE | DT_NOCLIP);
    EXPECT_GT(inked(25), 60);
    // The prefixed character is underlined one pixel below the baseline.
    Canvas u(40, 16, RGB(255, 255, 255));
    SelectObject(u.dc, f);
    RECT ur{0, 0, 40, 16};
    DrawText(u.dc, u"&File", -1, &ur, DT_SINGLELINE);
    EXPECT_EQ(u.At(3, 11), RGB(0, 0, 0));
    EXPECT_EQ(u.At(10, 11), RGB(255, 255, 255)) << "only the first character";
    SelectObject(u.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(c.dc, of);
    DeleteObject(f);
}

TEST_F(Gdi, GlyphRunsWithDisplacementPairs)
{
    Canvas c(40, 30, RGB(255, 255, 255));
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Segoe UI");
    HGDIOBJ of = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    const char16_t glyphs[] = {36, 37};
    const INT pairs[] = {10, 3, 0, 0}; // the second glyph 10 pixels right and 3 up
    ASSERT_TRUE(ExtTextOut(c.dc, 2, 10, ETO_GLYPH_INDEX | ETO_PDY, nullptr, glyphs, 2, pairs));
    auto topInk = [&](int x0, int x1) {
        for (int y = 0; y < 30; ++y)
            for (int x = x0; x < x1; ++x)
                if (c.At(x, y) != RGB(255, 255, 255)) return y;
        return -1;
    };
    int first = topInk(2, 12), second = topInk(12, 22);
    ASSERT_GE(first, 0);
    EXPECT_EQ(second, first - 3);
    EXPECT_EQ(topInk(0, 3), -1) << "the first glyph's box starts one pixel into its cell";
    SelectObject(c.dc, of);
    DeleteObject(f);
}

TEST(GdiRealFonts, InstalledFontsMeasureAndDrawConsistently)
{
    win::testing::Options options;
    options.fixedFonts = false;
    win::testing::Environment env(options);
    Canvas c(120, 30, RGB(255, 255, 255));
    HFONT f = CreateFont(-11, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ of = SelectObject(c.dc, f);
    SIZE whole;
    ASSERT_TRUE(GetTextExtentPoint32(c.dc, u"Hello", 5, &whole));
    EXPECT_GT(whole.cx, 15);
    EXPECT_LT(whole.cx, 45);
    int fit = 0, dx[5] = {};
    SIZE ex;
    GetTextExtentExPoint(c.dc, u"Hello", 5, whole.cx - 1, &fit, dx, &ex);
    EXPECT_EQ(dx[4], whole.cx) << "advances add up to the extent";
    EXPECT_EQ(fit, 4);
    TEXTMETRIC tm;
    GetTextMetrics(c.dc, &tm);
    EXPECT_EQ(tm.tmHeight, whole.cy);
    EXPECT_EQ(tm.tmAscent + tm.tmDescent, tm.tmHeight);
    SetBkMode(c.dc, TRANSPARENT);
    TextOut(c.dc, 10, 5, u"Hello", 5);
    int minX = 1000, maxX = -1;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 120; ++x)
            if (c.At(x, y) != RGB(255, 255, 255)) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
            }
    ASSERT_GE(maxX, 0) << "something was drawn";
    EXPECT_GE(minX, 10);
    EXPECT_LE(maxX, 10 + whole.cx + 1);
    SelectObject(c.dc, of);
    DeleteObject(f);
}

TEST_F(Gdi, RecorderSeesTheProgramsCallsOnly)
{
    std::vector<std::pair<int, int>> columns = {{0, 100}, {100, 80}, {180, 60}}; // left, width
    HWND w = Make(WS_POPUP | WS_VISIBLE | WS_BORDER | WS_VSCROLL, RECT{0, 0, 300, 40}, nullptr,
                  [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                      if (m != WM_PAINT) return std::nullopt;
                      PAINTSTRUCT ps;
                      HDC dc = BeginPaint(h, &ps);
                      for (auto [left, width] : columns) {
                          RECT r{left, 0, left + width, 20};
                          DrawEdge(dc, &r, EDGE_RAISED, BF_RECT);
                          DrawText(dc, u"Name", 4, &r, DT_SINGLELINE | DT_VCENTER);
                      }
                      EndPaint(h, &ps);
                      return 0;
                  });
    win::testing::DrawingRecorder rec(w);
    env.PumpUntilIdle();
    EXPECT_EQ(rec.Ops(), (std::vector<std::string>{"DrawEdge", "DrawText", "DrawEdge", "DrawText", "DrawEdge", "DrawText"}))
        << "frame, scroll bar and background erasing are the system's";
    ASSERT_EQ(rec.Calls().size(), 6u);
    EXPECT_EQ(rec.Calls()[2].rect.left, 100);
    EXPECT_EQ(rec.Calls()[4].rect.left, 180);
    EXPECT_EQ(rec.Calls()[5].text, u"Name");
    EXPECT_EQ(rec.Calls()[5].flags, DT_SINGLELINE | DT_VCENTER);
    DestroyWindow(w);
}

TEST_F(Gdi, GreyAndDisabledText)
{
    Canvas c(60, 20, RGB(255, 255, 255));
    HFONT f = CreateFont(-13, 0, 0, 0, FW_NORMAL, 0, 0, 0, DEFAULT_CHARSET, 0, 0, 0, 0, u"Tahoma");
    HGDIOBJ of = SelectObject(c.dc, f);
    SetBkMode(c.dc, TRANSPARENT);
    GrayString(c.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"ab"), 2, 0, 0, 0, 0);
    EXPECT_EQ(c.At(3, 5), GetSysColor(COLOR_GRAYTEXT));
    EXPECT_EQ(GetTextColor(c.dc), RGB(0, 0, 0)) << "the DC's colour is left alone";
    Canvas d(60, 20, RGB(255, 255, 255));
    SelectObject(d.dc, f);
    DrawState(d.dc, nullptr, nullptr, reinterpret_cast<LPARAM>(u"ab"), 2, 0, 0, 0, 0, DST_TEXT | DSS_DISABLED);
    EXPECT_EQ(d.At(3, 5), GetSysColor(COLOR_3DSHADOW));
    EXPECT_EQ(d.At(6, 11), GetSysColor(COLOR_3DHILIGHT)) << "the highlight shows below and right of the shadow";
    SelectObject(d.dc, GetStockObject(SYSTEM_FONT));
    SelectObject(c.dc, of);
    DeleteObject(f);
}
