#include "TestParent.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"
#include "win/testing/Harness.h"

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

TEST(Header, ImagesAndSortArrows)
{
    wt::Environment env;
    Parent p;
    HWND header = p.Add(WC_HEADER, u"", 0, 140, {0, 0, 300, 24});
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH | HDI_FORMAT | HDI_IMAGE;
    item.pszText = const_cast<LPWSTR>(u"Name");
    item.cxy = 150;
    item.fmt = HDF_LEFT | HDF_STRING | HDF_IMAGE | HDF_SORTUP;
    item.iImage = 0;
    SendMessage(header, HDM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    HDITEMW got{};
    got.mask = HDI_IMAGE | HDI_FORMAT;
    SendMessage(header, HDM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got));
    EXPECT_EQ(got.iImage, 0);
    EXPECT_EQ(got.fmt & HDF_SORTUP, HDF_SORTUP);

    // A red image before the text, an arrow at the right end of the item.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 0);
    HBITMAP red = SolidBitmap(16, 16, RGB(255, 0, 0));
    ImageList_Add(list, red, nullptr);
    DeleteObject(red);
    EXPECT_EQ(SendMessage(header, HDM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)), 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(header, HDM_GETIMAGELIST, 0, 0)), list);
    UpdateWindow(header);
    wt::Image shot = wt::Screenshot(header, true);
    EXPECT_EQ(shot.Pixel(4 + 8, 12), RGB(255, 0, 0)) << "the image";
    auto inkNearTheEnd = [&](const wt::Image& img) {
        // Inside the item, clear of its edge.
        for (int x = 130; x < 147; ++x)
            for (int y = 6; y < 18; ++y)
                if (img.Pixel(x, y) == GetSysColor(COLOR_BTNSHADOW)) return true;
        return false;
    };
    EXPECT_TRUE(inkNearTheEnd(shot)) << "the sort arrow";
    got.mask = HDI_FORMAT;
    got.fmt = HDF_LEFT | HDF_STRING | HDF_IMAGE;
    SendMessage(header, HDM_SETITEMW, 0, reinterpret_cast<LPARAM>(&got));
    UpdateWindow(header);
    EXPECT_FALSE(inkNearTheEnd(wt::Screenshot(header, true))) << "no arrow without a sort flag";
    SendMessage(header, HDM_SETIMAGELIST, 0, 0);
    ImageList_Destroy(list);
}
