// Text styles of statics, the colours parents give statics and buttons, and how owner-drawn
// buttons ask their parents to draw.
#include "TestParent.h"

#include "win/ImageList.h"
#include "win/testing/Harness.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Drawn {
    std::u16string text;
    UINT flags;
    COLORREF color;
};

std::vector<Drawn> TextsDrawn(HWND h)
{
    wt::DrawingRecorder rec(h);
    InvalidateRect(h, nullptr, TRUE);
    UpdateWindow(h);
    std::vector<Drawn> out;
    for (const auto& c : rec.Calls())
        if (c.op == "DrawText" || c.op == "TextOut") out.push_back({c.text, c.flags, c.color});
    return out;
}

} // namespace

TEST(Static, TextStylesChooseWrappingAndEllipsis)
{
    wt::Environment env;
    Parent p;
    struct Case {
        const char* what;
        DWORD style;
        UINT wanted;   // DrawText flags that must be there
        UINT unwanted; // and those that must not
    };
    const Case cases[] = {
        {"left wraps", SS_LEFT, DT_WORDBREAK | DT_LEFT, DT_SINGLELINE},
        {"right wraps", SS_RIGHT, DT_WORDBREAK | DT_RIGHT, DT_SINGLELINE},
        {"simple is one line", SS_SIMPLE, DT_SINGLELINE, DT_WORDBREAK},
        {"no word wrap cuts lines", SS_LEFTNOWORDWRAP, DT_EXPANDTABS, DT_WORDBREAK | DT_SINGLELINE},
        {"end ellipsis", SS_RIGHT | SS_ENDELLIPSIS, DT_RIGHT | DT_END_ELLIPSIS, DT_WORDBREAK},
        {"path ellipsis", SS_LEFT | SS_PATHELLIPSIS, DT_PATH_ELLIPSIS, DT_WORDBREAK},
        {"no prefix", SS_LEFT | SS_NOPREFIX, DT_NOPREFIX, 0},
        {"centred image", SS_LEFT | SS_CENTERIMAGE, DT_SINGLELINE | DT_VCENTER, DT_WORDBREAK},
    };
    for (const Case& c : cases) {
        HWND st = p.Add(WC_STATIC, u"a label", c.style, 10, {0, 0, 200, 20});
        auto drawn = TextsDrawn(st);
        ASSERT_EQ(drawn.size(), 1u) << c.what;
        EXPECT_EQ(drawn[0].flags & c.wanted, c.wanted) << c.what;
        EXPECT_EQ(drawn[0].flags & c.unwanted, 0u) << c.what;
        DestroyWindow(st);
    }
}

TEST(Static, ParentsColourStaticsAndCheckBoxesButNotPushButtons)
{
    wt::Environment env;
    Parent p;
    const COLORREF blue = RGB(0, 0, 190);
    p.hook = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_CTLCOLORSTATIC || msg == WM_CTLCOLORBTN) {
            SetTextColor(reinterpret_cast<HDC>(wp), blue);
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        return kNotHandled;
    };
    struct Case {
        LPCWSTR cls;
        DWORD style;
        COLORREF color;
    };
    const Case cases[] = {
        {WC_STATIC, SS_LEFT, blue},
        {WC_BUTTON, BS_AUTOCHECKBOX, blue},
        {WC_BUTTON, BS_AUTORADIOBUTTON, blue},
        {WC_BUTTON, BS_PUSHBUTTON, GetSysColor(COLOR_BTNTEXT)},
    };
    for (const Case& c : cases) {
        HWND w = p.Add(c.cls, u"text", c.style, 20, {0, 0, 200, 20});
        auto drawn = TextsDrawn(w);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].color, c.color) << "style " << c.style;
        EnableWindow(w, FALSE);
        drawn = TextsDrawn(w);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn[0].color, GetSysColor(COLOR_GRAYTEXT)) << "disabled, style " << c.style;
        DestroyWindow(w);
    }
}

TEST(Button, OwnerDrawnButtonsNameWhatChanged)
{
    wt::Environment env;
    Parent p;
    std::vector<std::pair<UINT, UINT>> draws; // action, state
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_DRAWITEM) return kNotHandled;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        draws.emplace_back(dis->itemAction, dis->itemState);
        return TRUE;
    };
    HWND b = p.Add(WC_BUTTON, u"", BS_OWNERDRAW, 30, {10, 10, 60, 40});
    HWND other = p.Add(WC_BUTTON, u"x", BS_PUSHBUTTON, 31, {100, 10, 160, 40});
    env.PumpUntilIdle();
    draws.clear();
    wt::MouseDown(b, {5, 5});
    env.PumpUntilIdle();
    wt::MouseUp(b, {5, 5});
    env.PumpUntilIdle();
    SetFocus(other);
    env.PumpUntilIdle();
    using Draws = std::vector<std::pair<UINT, UINT>>;
    EXPECT_EQ(draws, (Draws{{ODA_FOCUS, ODS_FOCUS},
                            {ODA_SELECT, ODS_SELECTED | ODS_FOCUS},
                            {ODA_SELECT, ODS_FOCUS},
                            {ODA_FOCUS, 0}}));
    EXPECT_EQ(p.Codes(30), std::vector<UINT>{BN_CLICKED});
    draws.clear();
    EnableWindow(b, FALSE);
    InvalidateRect(b, nullptr, TRUE);
    UpdateWindow(b);
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back(), (std::pair<UINT, UINT>{ODA_DRAWENTIRE, ODS_DISABLED}));
}

TEST(Static, ImagesTakeTheirPlaceAndSize)
{
    wt::Environment env;
    Parent p;
    HBITMAP red = SolidBitmap(20, 10, RGB(255, 0, 0));
    HWND picture = p.Add(WC_STATIC, u"", SS_BITMAP, 40, {5, 5, 100, 100});
    EXPECT_EQ(SendMessage(picture, STM_SETIMAGE, 0, reinterpret_cast<LPARAM>(red)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(picture, STM_GETIMAGE, 0, 0)), red);
    RECT rc{};
    GetClientRect(picture, &rc);
    EXPECT_EQ(rc.right, 20) << "the control takes the bitmap's size";
    EXPECT_EQ(rc.bottom, 10);
    UpdateWindow(picture);
    EXPECT_EQ(wt::Screenshot(picture, true).Pixel(10, 5), RGB(255, 0, 0));
    EXPECT_EQ(SendMessage(picture, STM_SETICON, 0, 0), 0) << "a bitmap static takes no icon";

    // An icon, centred in a control that keeps its size.
    HBITMAP blue = SolidBitmap(16, 16, RGB(0, 0, 255));
    HBITMAP mask = CreateBitmap(16, 16, 1, 1, nullptr); // all 0: opaque
    ICONINFO ii{TRUE, 0, 0, mask, blue};
    HICON icon = CreateIconIndirect(&ii);
    HWND sign = p.Add(WC_STATIC, u"", SS_ICON | SS_CENTERIMAGE, 41, {5, 50, 65, 90});
    SendMessage(sign, STM_SETICON, reinterpret_cast<WPARAM>(icon), 0);
    EXPECT_EQ(reinterpret_cast<HICON>(SendMessage(sign, STM_GETICON, 0, 0)), icon);
    GetClientRect(sign, &rc);
    EXPECT_EQ(rc.right, 60);
    UpdateWindow(sign);
    wt::Image shot = wt::Screenshot(sign, true);
    EXPECT_EQ(shot.Pixel(30, 20), RGB(0, 0, 255)) << "the middle";
    EXPECT_NE(shot.Pixel(2, 2), RGB(0, 0, 255)) << "the corner is background";
    DestroyWindow(picture);
    DestroyWindow(sign);
    DestroyIcon(icon);
    DeleteObject(red);
    DeleteObject(blue);
    DeleteObject(mask);
}

TEST(Button, ImagesAndTextPlacement)
{
    wt::Environment env;
    Parent p;
    HBITMAP red = SolidBitmap(16, 16, RGB(255, 0, 0));
    HWND pictureOnly = p.Add(WC_BUTTON, u"unused", BS_PUSHBUTTON | BS_BITMAP, 50, {10, 10, 70, 40});
    EXPECT_EQ(SendMessage(pictureOnly, BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(red)), 0);
    EXPECT_EQ(reinterpret_cast<HBITMAP>(SendMessage(pictureOnly, BM_GETIMAGE, 0, 0)), red);
    EXPECT_EQ(SendMessage(pictureOnly, BM_GETIMAGE, 1, 0), 0) << "no icon";
    UpdateWindow(pictureOnly);
    EXPECT_EQ(wt::Screenshot(pictureOnly, true).Pixel(30, 15), RGB(255, 0, 0)) << "the image in the middle";
    EXPECT_TRUE(TextsDrawn(pictureOnly).empty()) << "and no text";

    HWND both = p.Add(WC_BUTTON, u"Go", BS_PUSHBUTTON, 51, {10, 50, 110, 80});
    SendMessage(both, BM_SETIMAGE, 0, reinterpret_cast<LPARAM>(red));
    wt::DrawingRecorder rec(both);
    InvalidateRect(both, nullptr, TRUE);
    UpdateWindow(both);
    RECT textRect{};
    for (const auto& c : rec.Calls())
        if (c.op == "DrawText" && c.text == u"Go") textRect = c.rect;
    EXPECT_GE(textRect.left, 3 + 16) << "the text beside the image";

    struct Case {
        DWORD style;
        UINT wanted;
    };
    const Case cases[] = {
        {BS_PUSHBUTTON, DT_CENTER | DT_VCENTER | DT_SINGLELINE},
        {BS_PUSHBUTTON | BS_LEFT | BS_TOP, DT_TOP | DT_SINGLELINE},
        {BS_AUTOCHECKBOX | BS_RIGHT, DT_RIGHT | DT_VCENTER | DT_SINGLELINE},
        {BS_AUTOCHECKBOX | BS_MULTILINE, DT_WORDBREAK},
    };
    for (const Case& c : cases) {
        HWND b = p.Add(WC_BUTTON, u"text", c.style, 52, {10, 90, 110, 130});
        auto drawn = TextsDrawn(b);
        ASSERT_FALSE(drawn.empty());
        EXPECT_EQ(drawn.back().flags & c.wanted, c.wanted) << "style " << c.style;
        DestroyWindow(b);
    }
    DestroyWindow(pictureOnly);
    DestroyWindow(both);
    DeleteObject(red);
}

TEST(Static, ClicksNotifyOnlyWithTheNotifyStyle)
{
    wt::Environment env;
    Parent p;
    std::vector<POINT> parentPresses;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_LBUTTONDOWN) parentPresses.push_back({GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return kNotHandled;
    };
    HWND told = p.Add(WC_STATIC, u"Site root", SS_NOTIFY, 11, {10, 10, 110, 30});
    HWND plain = p.Add(WC_STATIC, u"Label", SS_LEFT, 12, {10, 50, 110, 70});
    env.PumpUntilIdle();

    wt::Click(told, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(11), (std::vector<UINT>{STN_CLICKED}));
    EXPECT_TRUE(parentPresses.empty()) << "the label took the press";

    // A plain label lets the press through to the window beneath it.
    wt::Click(plain, {5, 5});
    env.PumpUntilIdle();
    EXPECT_TRUE(p.Codes(12).empty());
    ASSERT_EQ(parentPresses.size(), 1u);
    EXPECT_EQ(parentPresses[0].x, 15);
    EXPECT_EQ(parentPresses[0].y, 55);
}

TEST(Static, TransparentControlsGetTheirParentsBackground)
{
    wt::Environment env;
    Parent p;
    const COLORREF red = RGB(200, 0, 0), blue = RGB(0, 0, 200);
    bool answer = true;
    std::vector<std::pair<UINT, HDC>> asked;
    p.hook = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg != WM_PAINTPARENTBACKGROUND && !(msg == WM_ERASEBKGND && !asked.empty())) return kNotHandled;
        auto dc = reinterpret_cast<HDC>(wp);
        asked.emplace_back(msg, dc);
        if (msg == WM_PAINTPARENTBACKGROUND && !answer) return 0;
        // Red left of x = 200, blue from there on.
        RECT left{0, 0, 200, 400}, right{200, 0, 800, 400};
        HBRUSH r = CreateSolidBrush(msg == WM_ERASEBKGND ? blue : red), b = CreateSolidBrush(blue);
        FillRect(dc, &left, r);
        FillRect(dc, &right, b);
        DeleteObject(r);
        DeleteObject(b);
        return 1;
    };
    HWND ctl = p.Add(WC_STATIC, u"", SS_LEFT, 20, {150, 10, 250, 30});
    auto drawInto = [&](POINT at, BOOL* ok) {
        HDC screen = GetDC(nullptr);
        HDC mem = CreateCompatibleDC(screen);
        HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 30);
        ReleaseDC(nullptr, screen);
        HGDIOBJ old = SelectObject(mem, bmp);
        RECT all{0, 0, 120, 30};
        FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        *ok = DrawParentBackground(ctl, mem, at);
        SelectObject(mem, old);
        DeleteDC(mem);
        wt::Image img = wt::BitmapPixels(bmp);
        DeleteObject(bmp);
        return img;
    };
    BOOL ok = FALSE;
    wt::Image img = drawInto({10, 5}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].first, WM_PAINTPARENTBACKGROUND);
    EXPECT_EQ(img.Pixel(5, 5), RGB(255, 255, 255)) << "nothing left of where the copy goes";
    EXPECT_EQ(img.Pixel(10 + 49, 5 + 10), red) << "the parent's pixels under the control's left half";
    EXPECT_EQ(img.Pixel(10 + 50, 5 + 10), blue);
    EXPECT_EQ(img.Pixel(10 + 99, 5 + 19), blue);
    EXPECT_EQ(img.Pixel(10 + 100, 5 + 19), RGB(255, 255, 255)) << "no more than the control's size";

    // A parent that does not answer is asked to erase into the same context.
    asked.clear();
    answer = false;
    img = drawInto({0, 0}, &ok);
    ASSERT_TRUE(ok);
    ASSERT_EQ(asked.size(), 2u);
    EXPECT_EQ(asked[1].first, static_cast<UINT>(WM_ERASEBKGND));
    EXPECT_EQ(asked[1].second, asked[0].second);
    EXPECT_EQ(img.Pixel(0, 0), blue);

    // Without a parent nothing is drawn.
    HWND lone = CreateWindowEx(0, WC_STATIC, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    HDC dc = GetDC(lone);
    EXPECT_FALSE(DrawParentBackground(lone, dc, {0, 0}));
    ReleaseDC(lone, dc);
    DestroyWindow(lone);
}
