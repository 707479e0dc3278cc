#include "TestParent.h"

#include "win/CommCtrl.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

WNDPROC g_headerOld = nullptr;
LRESULT PaintRed(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        HBRUSH red = CreateSolidBrush(RGB(255, 0, 0));
        FillRect(dc, &rc, red);
        DeleteObject(red);
        EndPaint(h, &ps);
        return 0;
    }
    return CallWindowProc(g_headerOld, h, msg, wp, lp);
}

HWND MakeHeader(const Parent& p)
{
    InitCommonControls();
    HWND h = p.Add(WC_HEADER, u"", HDS_BUTTONS, 90, {0, 0, 380, 20});
    const char16_t* names[] = {u"Name", u"Size", u"Modified"};
    for (int i = 0; i < 3; ++i) {
        HDITEMW hi{};
        hi.mask = HDI_TEXT | HDI_WIDTH | HDI_LPARAM;
        hi.pszText = const_cast<LPWSTR>(names[i]);
        hi.cxy = 100;
        hi.lParam = 10 + i;
        SendMessage(h, HDM_INSERTITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&hi));
    }
    return h;
}

} // namespace

TEST(Header, DividerDragNotifiesAndCanBeRefused)
{
    wt::Environment env;
    Parent p;
    HWND h = MakeHeader(p);
    std::vector<std::pair<UINT, int>> seen;
    bool refuse = false;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY) return kNotHandled;
        auto* nm = reinterpret_cast<NMHEADERW*>(lp);
        if (nm->hdr.code == HDN_ITEMCHANGINGW || nm->hdr.code == HDN_ITEMCHANGEDW) return 0;
        seen.push_back({nm->hdr.code, nm->pitem ? nm->pitem->cxy : -1});
        return nm->hdr.code == HDN_BEGINTRACKW && refuse;
    };
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3);
    char16_t buf[32];
    HDITEMW get{};
    get.mask = HDI_TEXT | HDI_LPARAM | HDI_WIDTH;
    get.pszText = buf;
    get.cchTextMax = 32;
    ASSERT_TRUE(SendMessage(h, HDM_GETITEMW, 1, reinterpret_cast<LPARAM>(&get)));
    EXPECT_EQ(std::u16string(buf), u"Size");
    EXPECT_EQ(get.lParam, 11);
    EXPECT_FALSE(SendMessage(h, HDM_GETITEMW, 3, reinterpret_cast<LPARAM>(&get)));

    wt::MouseMove(h, {100, 10});
    wt::MouseDown(h, {100, 10});
    env.PumpUntilIdle();
    wt::MouseMove(h, {120, 10});
    env.PumpUntilIdle();
    wt::MouseMove(h, {140, 10});
    env.PumpUntilIdle();
    wt::MouseUp(h, {140, 10});
    env.PumpUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{
                        {HDN_BEGINTRACKW, 100}, {HDN_TRACKW, 120}, {HDN_TRACKW, 140}, {HDN_ENDTRACKW, 140}}));
    RECT r;
    SendMessage(h, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.left, 140);
    EXPECT_EQ(r.right, 240);

    seen.clear();
    refuse = true;
    wt::MouseMove(h, {240, 10});
    wt::MouseDown(h, {240, 10});
    wt::MouseMove(h, {200, 10});
    wt::MouseUp(h, {200, 10});
    env.PumpUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{{HDN_BEGINTRACKW, 100}}));
    SendMessage(h, HDM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.right, 240);

    // A click on a heading (not a divider) is an item click.
    seen.clear();
    env.RunFor(1000);
    wt::Click(h, {300, 10});
    env.PumpUntilIdle();
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, int>>{{HDN_ITEMCLICKW, -1}}));
}

TEST(Header, SubclassPaintingReplacesTheHeaders)
{
    wt::Environment env;
    Parent p;
    HWND h = MakeHeader(p);
    env.PumpUntilIdle();
    EXPECT_NE(wt::Screenshot(h, true).Pixel(50, 10), RGB(255, 0, 0));
    g_headerOld = reinterpret_cast<WNDPROC>(SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(PaintRed)));
    InvalidateRect(h, nullptr, TRUE);
    env.PumpUntilIdle();
    EXPECT_EQ(wt::Screenshot(h, true).Pixel(50, 10), RGB(255, 0, 0));
    EXPECT_EQ(SendMessage(h, HDM_GETITEMCOUNT, 0, 0), 3) << "everything else still reaches the header";
}
