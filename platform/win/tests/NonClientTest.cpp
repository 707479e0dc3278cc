// Non-client area: hit testing, maximise and restore, the size loop; window scroll bars:
// clamping, visibility and the codes produced by mouse tracking.
#include "TestWindows.h"

#include <vector>

using namespace wintest;
using win::testing::MessageSpy;

class NonClient : public WinTest {};

TEST_F(NonClient, HitTestTable)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VSCROLL | WS_HSCROLL | WS_VISIBLE, RECT{100, 100, 400, 300});
    HWND child = Make(WS_CHILD | WS_BORDER | WS_VISIBLE, RECT{10, 10, 60, 60}, w);
    RECT cap;
    GetWindowRect(w, &cap);
    int right = cap.right - 1, bottom = cap.bottom - 1;
    struct Case {
        HWND hwnd;
        POINT pt;
        LRESULT hit;
    } cases[] = {
        {w, {250, 110}, HTCAPTION},
        {w, {100, 100}, HTTOPLEFT},
        {w, {101, 200}, HTLEFT},
        {w, {right, bottom}, HTBOTTOMRIGHT},
        {w, {right, 200}, HTRIGHT},
        {w, {250, bottom}, HTBOTTOM},
        {w, {right - 15, 115}, HTCLOSE},
        {w, {106, 115}, HTSYSMENU},
        {w, {200, 200}, HTCLIENT},
        {w, {right - 10, 200}, HTVSCROLL},
        {w, {200, bottom - 10}, HTHSCROLL},
        {w, {99, 99}, HTNOWHERE},
    };
    for (auto& k : cases)
        EXPECT_EQ(SendMessage(k.hwnd, WM_NCHITTEST, 0, MAKELPARAM(k.pt.x, k.pt.y)), k.hit) << k.pt.x << "," << k.pt.y;
    POINT edge{0, 0};
    ClientToScreen(child, &edge);
    EXPECT_EQ(SendMessage(child, WM_NCHITTEST, 0, MAKELPARAM(edge.x - 1, edge.y - 1)), HTBORDER);
    DestroyWindow(w);
}

TEST_F(NonClient, MaximizeAndRestoreThroughSystemCommands)
{
    std::vector<WPARAM> sizes;
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{50, 60, 450, 360}, nullptr,
                  [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                      if (m == WM_SIZE) sizes.push_back(wp);
                      return std::nullopt;
                  });
    sizes.clear();
    SendMessage(w, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    EXPECT_TRUE(IsZoomed(w));
    RECT r;
    GetWindowRect(w, &r);
    int f = GetSystemMetrics(SM_CXSIZEFRAME);
    EXPECT_EQ(r.left, -f);
    EXPECT_EQ(r.bottom, 1040 + f) << "the work area, with the frame outside it";
    WINDOWPLACEMENT wp{};
    wp.length = sizeof wp;
    GetWindowPlacement(w, &wp);
    EXPECT_EQ(wp.showCmd, static_cast<UINT>(SW_SHOWMAXIMIZED));
    EXPECT_EQ(wp.rcNormalPosition.left, 50);
    SendMessage(w, WM_SYSCOMMAND, SC_RESTORE, 0);
    EXPECT_FALSE(IsZoomed(w));
    GetWindowRect(w, &r);
    EXPECT_TRUE(EqualRect(&r, &(const RECT&)RECT{50, 60, 450, 360}));
    EXPECT_EQ(sizes, (std::vector<WPARAM>{SIZE_MAXIMIZED, SIZE_RESTORED}));
    SendMessage(w, WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_FALSE(IsWindow(w));
}

TEST_F(NonClient, SizeLoopHonoursMinimumTrackingSize)
{
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 500, 400}, nullptr,
                  [&](HWND, UINT m, WPARAM, LPARAM lp) -> std::optional<LRESULT> {
                      if (m == WM_GETMINMAXINFO) reinterpret_cast<MINMAXINFO*>(lp)->ptMinTrackSize = POINT{250, 150};
                      return std::nullopt;
                  });
    env.PumpUntilIdle();
    MessageSpy spy(w);
    POINT corner{499, 399};
    win::InjectMouseButton(VK_LBUTTON, true, corner);
    win::InjectMouseMove(POINT{200, 150});
    win::InjectMouseButton(VK_LBUTTON, false, POINT{200, 150});
    env.PumpUntilIdle();
    RECT r;
    GetWindowRect(w, &r);
    EXPECT_EQ(r.right - r.left, 250);
    EXPECT_EQ(r.bottom - r.top, 150);
    auto names = spy.Names(WM_SIZING, WM_EXITSIZEMOVE);
    ASSERT_GE(names.size(), 3u);
    EXPECT_EQ(names.front(), "WM_ENTERSIZEMOVE");
    EXPECT_EQ(names[1], "WM_SIZING");
    EXPECT_EQ(names.back(), "WM_EXITSIZEMOVE");
    DestroyWindow(w);
}

class ScrollBars : public WinTest {};

TEST_F(ScrollBars, InformationIsClampedTheSystemWay)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{0, 0, 200, 200});
    struct Case {
        int min, max;
        UINT page;
        int pos;
        UINT expectPage;
        int expectPos;
        bool visible;
    } cases[] = {
        {0, 32511, 800, 40000, 800, 31712, true}, // largest position is max - page + 1
        {0, 100, 0, 150, 0, 100, true},
        {0, 100, 500, 50, 101, 0, false},          // page clamped to the range: nothing to scroll
        {10, 20, 5, 5, 5, 10, true},
        {0, 9, 10, 5, 10, 0, false},
    };
    for (auto& k : cases) {
        SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, k.min, k.max, k.page, k.pos, 0};
        int ret = SetScrollInfo(w, SB_VERT, &si, TRUE);
        SCROLLINFO got{};
        got.cbSize = sizeof got;
        got.fMask = SIF_ALL;
        ASSERT_TRUE(GetScrollInfo(w, SB_VERT, &got));
        EXPECT_EQ(got.nPage, k.expectPage) << k.max << "/" << k.page;
        EXPECT_EQ(got.nPos, k.expectPos) << k.max << "/" << k.page;
        EXPECT_EQ(ret, k.expectPos);
        EXPECT_EQ((GetWindowLong(w, GWL_STYLE) & WS_VSCROLL) != 0, k.visible) << k.max << "/" << k.page;
    }
    // With SIF_DISABLENOSCROLL a bar that is not needed stays, disabled.
    SCROLLINFO keep{sizeof keep, SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL, 0, 9, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &keep, TRUE);
    EXPECT_TRUE(GetWindowLong(w, GWL_STYLE) & WS_VSCROLL);
    RECT c;
    GetClientRect(w, &c);
    EXPECT_EQ(c.right, 200 - GetSystemMetrics(SM_CXVSCROLL));
    DestroyWindow(w);
}

TEST_F(ScrollBars, MouseTrackingProducesTheCodeSequences)
{
    std::vector<std::pair<WORD, WORD>> codes;
    HWND w = Make(WS_POPUP | WS_VISIBLE | WS_VSCROLL, RECT{100, 100, 300, 300}, nullptr,
                  [&](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
                      if (m != WM_VSCROLL) return std::nullopt;
                      codes.emplace_back(LOWORD(wp), HIWORD(wp));
                      if (LOWORD(wp) == SB_THUMBPOSITION) SetScrollPos(h, SB_VERT, HIWORD(wp), TRUE);
                      return 0;
                  });
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 0, 0};
    SetScrollInfo(w, SB_VERT, &si, TRUE);
    env.PumpUntilIdle();
    int x = 300 - 8, arrow = GetSystemMetrics(SM_CYVSCROLL);
    auto click = [&](int y) {
        win::InjectMouseButton(VK_LBUTTON, true, POINT{x, y});
        win::InjectMouseButton(VK_LBUTTON, false, POINT{x, y});
        env.PumpUntilIdle();
    };
    click(300 - arrow / 2);
    EXPECT_EQ(codes, (std::vector<std::pair<WORD, WORD>>{{SB_LINEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    codes.clear();
    click(250);
    EXPECT_EQ(codes, (std::vector<std::pair<WORD, WORD>>{{SB_PAGEDOWN, 0}, {SB_ENDSCROLL, 0}}));
    codes.clear();
    // Drag the thumb (at the top of the track) half way down.
    int thumbY = 100 + arrow + 3;
    win::InjectMouseButton(VK_LBUTTON, true, POINT{x, thumbY});
    win::InjectMouseMove(POINT{x, thumbY + 40});
    win::InjectMouseMove(POINT{x, thumbY + 80});
    win::InjectMouseButton(VK_LBUTTON, false, POINT{x, thumbY + 80});
    env.PumpUntilIdle();
    // Moves queued back to back reach the loop as one, as device input does.
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(codes[0].first, SB_THUMBTRACK);
    EXPECT_EQ(codes[codes.size() - 2].first, SB_THUMBPOSITION);
    EXPECT_EQ(codes.back().first, SB_ENDSCROLL);
    // 80 pixels of a 150-pixel thumb travel over positions 0..90.
    EXPECT_EQ(codes[codes.size() - 3].second, 48);
    EXPECT_EQ(codes[codes.size() - 2].second, 48);
    EXPECT_EQ(GetScrollPos(w, SB_VERT), codes[codes.size() - 2].second);
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(w);
}

TEST_F(ScrollBars, ScrollBarControlsReportToTheirParent)
{
    std::vector<std::tuple<UINT, WORD, LPARAM>> got;
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{100, 100, 400, 400}, nullptr,
                    [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
                        if (m == WM_VSCROLL || m == WM_HSCROLL) got.emplace_back(m, LOWORD(wp), lp);
                        return std::nullopt;
                    });
    HWND bar = CreateWindowEx(0, u"SCROLLBAR", u"", WS_CHILD | WS_VISIBLE | WS_TABSTOP | SBS_VERT, 10, 10, 17, 200, top,
                              nullptr, nullptr, nullptr);
    ASSERT_TRUE(bar);
    int lo = -1, hi = -1;
    GetScrollRange(bar, SB_CTL, &lo, &hi);
    EXPECT_EQ(hi, 0) << "a control starts with an empty range";
    SCROLLINFO si{sizeof si, SIF_RANGE | SIF_PAGE | SIF_POS, 0, 99, 10, 95, 0};
    EXPECT_EQ(SetScrollInfo(bar, SB_CTL, &si, TRUE), 90);
    EXPECT_EQ(SendMessage(bar, SBM_GETPOS, 0, 0), 90);
    SCROLLINFO none{};
    none.cbSize = sizeof none;
    none.fMask = SIF_ALL;
    EXPECT_FALSE(GetScrollInfo(top, SB_CTL, &none));
    EXPECT_EQ(GetLastError(), ERROR_NO_SCROLLBARS);
    env.PumpUntilIdle();

    RECT r;
    GetWindowRect(bar, &r);
    win::InjectMouseButton(VK_LBUTTON, true, POINT{r.left + 8, r.top + 5});
    win::InjectMouseButton(VK_LBUTTON, false, POINT{r.left + 8, r.top + 5});
    env.PumpUntilIdle();
    LPARAM from = reinterpret_cast<LPARAM>(bar);
    EXPECT_EQ(got, (std::vector<std::tuple<UINT, WORD, LPARAM>>{{WM_VSCROLL, SB_LINEUP, from}, {WM_VSCROLL, SB_ENDSCROLL, from}}));
    got.clear();
    EXPECT_EQ(GetFocus(), bar) << "a tab-stop control takes the focus when clicked";
    win::testing::KeyPress(VK_NEXT);
    env.PumpUntilIdle();
    EXPECT_EQ(got, (std::vector<std::tuple<UINT, WORD, LPARAM>>{{WM_VSCROLL, SB_PAGEDOWN, from}, {WM_VSCROLL, SB_ENDSCROLL, from}}));

    // A size box resizes the frame it sits in.
    RECT client;
    GetClientRect(top, &client);
    HWND grip = CreateWindowEx(0, u"ScrollBar", u"", WS_CHILD | WS_VISIBLE | SBS_SIZEBOX, client.right - 17,
                               client.bottom - 17, 17, 17, top, nullptr, nullptr, nullptr);
    RECT g, before, after;
    GetWindowRect(grip, &g);
    GetWindowRect(top, &before);
    win::InjectMouseButton(VK_LBUTTON, true, POINT{g.left + 8, g.top + 8});
    win::InjectMouseMove(POINT{g.left + 38, g.top + 28});
    win::InjectMouseButton(VK_LBUTTON, false, POINT{g.left + 38, g.top + 28});
    env.PumpUntilIdle();
    GetWindowRect(top, &after);
    EXPECT_EQ(after.right - before.right, 30);
    EXPECT_EQ(after.bottom - before.bottom, 20);
    DestroyWindow(top);
}
