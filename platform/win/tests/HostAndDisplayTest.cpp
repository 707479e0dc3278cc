// The Qt hosts (input translation, what their widgets render), message-only windows, and the
// display model (metrics, monitors, settings broadcasts).
#include "TestWindows.h"
#include "win/HostWidgets.h"

#include <QWidget>
#include <QWindow>

#include <vector>

using namespace wintest;
using win::testing::MessageSpy;

class Host : public WinTest {};

constexpr int kQtKeyE = 0x45; // kQtKeyE

TEST_F(Host, QtInputBecomesWindowMessages)
{
    std::vector<std::pair<UINT, WPARAM>> got;
    std::vector<LPARAM> where;
    auto record = [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP || m == WM_KEYDOWN || m == WM_CHAR) {
            got.emplace_back(m, wp);
            where.push_back(lp);
        }
        return std::nullopt;
    };
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{20, 20, 320, 220}, nullptr, record);
    HWND child = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 110}, top, record);
    ASSERT_TRUE(win::testing::HasHost(top) && win::testing::HasHost(child));
    env.PumpUntilIdle();
    win::testing::HostMouse(child, POINT{7, 9}, VK_LBUTTON, true);
    win::testing::HostMouse(child, POINT{7, 9}, VK_LBUTTON, false);
    SetFocus(top);
    win::testing::HostKey(top, kQtKeyE, true, u"\u00e9");
    win::testing::HostKey(top, kQtKeyE, false);
    env.PumpUntilIdle();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].first, static_cast<UINT>(WM_LBUTTONDOWN));
    EXPECT_EQ(GET_X_LPARAM(where[0]), 7);
    EXPECT_EQ(GET_Y_LPARAM(where[0]), 9);
    EXPECT_EQ(got[0].second, MK_LBUTTON);
    EXPECT_EQ(got[1].first, static_cast<UINT>(WM_LBUTTONUP));
    EXPECT_EQ(got[2], (std::pair<UINT, WPARAM>{WM_KEYDOWN, 'E'}));
    EXPECT_EQ(got[3], (std::pair<UINT, WPARAM>{WM_CHAR, 0xE9})) << "the layout's character, not the US one";
    DestroyWindow(top);
}

TEST_F(Host, WidgetsShowWhatTheWindowsPainted)
{
    auto paintWith = [](COLORREF c) {
        return [c](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m != WM_PAINT) return std::nullopt;
            PAINTSTRUCT ps;
            HDC dc = BeginPaint(h, &ps);
            HBRUSH b = CreateSolidBrush(c);
            FillRect(dc, &ps.rcPaint, b);
            DeleteObject(b);
            EndPaint(h, &ps);
            return 0;
        };
    };
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 240, 180}, nullptr, paintWith(RGB(10, 20, 30)));
    HWND a = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 90}, top, paintWith(RGB(200, 0, 0)));
    Make(WS_CHILD | WS_VISIBLE, RECT{60, 40, 160, 120}, top, paintWith(RGB(0, 0, 200)));
    Make(WS_CHILD | WS_VISIBLE, RECT{5, 5, 50, 50}, a, paintWith(RGB(0, 200, 0)));
    env.PumpUntilIdle();
    auto ours = win::testing::Screenshot(top);
    auto qt = win::testing::HostGrab(top);
    ASSERT_EQ(qt.width, ours.width);
    ASSERT_EQ(qt.height, ours.height);
    EXPECT_EQ(qt.pixels, ours.pixels);
    DestroyWindow(top);
}

TEST_F(Host, MessageOnlyWindowsStayOutOfTheDesktop)
{
    int got = 0;
    Pending() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER + 9) ++got;
        return std::nullopt;
    };
    HWND m = CreateWindowEx(0, ClassName(0), u"pump", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_TRUE(m);
    EXPECT_FALSE(win::testing::HasHost(m));
    EXPECT_EQ(FindWindowEx(HWND_MESSAGE, nullptr, ClassName(0), u"pump"), m);
    EXPECT_EQ(FindWindow(ClassName(0), u"pump"), nullptr);
    PostMessage(HWND_BROADCAST, WM_USER + 9, 0, 0);
    PostMessage(m, WM_USER + 9, 0, 0);
    env.PumpUntilIdle();
    EXPECT_EQ(got, 1);
    DestroyWindow(m);
}

class Display : public WinTest {};

TEST_F(Display, MetricsAndMonitorsFollowTheProfile)
{
    win::DisplayProfile p = win::DefaultDisplayProfile();
    p.dpi = 144;
    p.monitors.push_back(win::Monitor{RECT{1920, 0, 3200, 1024}, RECT{1920, 0, 3200, 984}, u"\\\\.\\DISPLAY2"});
    p.monitors.push_back(win::Monitor{RECT{-1280, 200, 0, 1224}, RECT{-1280, 200, 0, 1224}, u"\\\\.\\DISPLAY3"});
    win::SetDisplayProfile(p);
    EXPECT_EQ(GetSystemMetrics(SM_CXVSCROLL), 26);
    EXPECT_EQ(GetSystemMetrics(SM_CMONITORS), 3);
    EXPECT_EQ(GetSystemMetrics(SM_XVIRTUALSCREEN), -1280);
    EXPECT_EQ(GetSystemMetrics(SM_CXVIRTUALSCREEN), 3200 + 1280);
    HDC screen = GetDC(nullptr);
    EXPECT_EQ(GetDeviceCaps(screen, LOGPIXELSY), 144);
    ReleaseDC(nullptr, screen);

    std::vector<RECT> order;
    EnumDisplayMonitors(nullptr, nullptr, [](HMONITOR, HDC, LPRECT r, LPARAM lp) -> BOOL {
        reinterpret_cast<std::vector<RECT>*>(lp)->push_back(*r);
        return TRUE;
    }, reinterpret_cast<LPARAM>(&order));
    ASSERT_EQ(order.size(), 3u);
    EXPECT_EQ(order[0].left, 0) << "the primary comes first";

    struct Case {
        POINT pt;
        DWORD flags;
        int monitor; // index into the profile, -1 for none
    } cases[] = {{{100, 100}, MONITOR_DEFAULTTONULL, 0},     {{2000, 50}, MONITOR_DEFAULTTONULL, 1},
                 {{2000, 1100}, MONITOR_DEFAULTTONEAREST, 1}, {{-10, 100}, MONITOR_DEFAULTTONULL, -1},
                 {{-10, 300}, MONITOR_DEFAULTTONULL, 2},      {{-2000, 0}, MONITOR_DEFAULTTONEAREST, 2},
                 {{5000, 5000}, MONITOR_DEFAULTTOPRIMARY, 0}};
    for (auto& k : cases) {
        HMONITOR h = MonitorFromPoint(k.pt, k.flags);
        if (k.monitor < 0) {
            EXPECT_EQ(h, nullptr);
            continue;
        }
        MONITORINFO mi{};
        mi.cbSize = sizeof mi;
        ASSERT_TRUE(GetMonitorInfo(h, &mi));
        EXPECT_TRUE(EqualRect(&mi.rcWork, &p.monitors[static_cast<size_t>(k.monitor)].work)) << k.pt.x << "," << k.pt.y;
        EXPECT_EQ((mi.dwFlags & MONITORINFOF_PRIMARY) != 0, k.monitor == 0);
    }
}

TEST_F(Display, HighContrastSwitchBroadcastsSettingThenColours)
{
    HWND a = Make(WS_POPUP, RECT{0, 0, 10, 10});
    HWND b = Make(WS_POPUP, RECT{0, 0, 10, 10});
    COLORREF window = GetSysColor(COLOR_WINDOW);
    MessageSpy spy;
    HIGHCONTRAST hc{sizeof hc, HCF_HIGHCONTRASTON, nullptr};
    SystemParametersInfo(SPI_SETHIGHCONTRAST, sizeof hc, &hc, SPIF_SENDCHANGE);
    std::vector<std::pair<UINT, WPARAM>> seen;
    for (auto& r : spy.Records())
        if (r.hwnd == a) seen.emplace_back(r.message, r.wParam);
    EXPECT_EQ(seen, (std::vector<std::pair<UINT, WPARAM>>{{WM_SETTINGCHANGE, 67}, {WM_SYSCOLORCHANGE, 0}}));
    EXPECT_EQ(spy.Names(0, 0xFFFF, b).size(), 2u);
    HIGHCONTRAST q{};
    q.cbSize = sizeof q;
    SystemParametersInfo(SPI_GETHIGHCONTRAST, sizeof q, &q, 0);
    EXPECT_TRUE(q.dwFlags & HCF_HIGHCONTRASTON);
    EXPECT_NE(GetSysColor(COLOR_WINDOW), window);
    hc.dwFlags = 0;
    SystemParametersInfo(SPI_SETHIGHCONTRAST, sizeof hc, &hc, SPIF_SENDCHANGE);
    EXPECT_EQ(GetSysColor(COLOR_WINDOW), window);
    DestroyWindow(a);
    DestroyWindow(b);
}

TEST_F(Host, PrintRendersWindowAndChildrenIntoAnyDC)
{
    auto painter = [](COLORREF c) {
        return [c](HWND h, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
            auto draw = [&](HDC dc) {
                RECT r;
                GetClientRect(h, &r);
                HBRUSH b = CreateSolidBrush(c);
                FillRect(dc, &r, b);
                DeleteObject(b);
            };
            if (m == WM_PRINTCLIENT) {
                draw(reinterpret_cast<HDC>(wp));
                return 0;
            }
            if (m != WM_PAINT) return std::nullopt;
            PAINTSTRUCT ps;
            draw(BeginPaint(h, &ps));
            EndPaint(h, &ps);
            return 0;
        };
    };
    HWND top = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{0, 0, 120, 90}, nullptr, painter(RGB(250, 240, 10)));
    HWND kid = Make(WS_CHILD | WS_VISIBLE, RECT{20, 20, 60, 50}, top, painter(RGB(0, 90, 180)),
                    WS_EX_CLIENTEDGE);
    env.PumpUntilIdle();
    auto shot = win::testing::Screenshot(top);
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 120, 90);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    SendMessage(top, WM_PRINT, reinterpret_cast<WPARAM>(mem), PRF_NONCLIENT | PRF_CLIENT | PRF_CHILDREN | PRF_ERASEBKGND);
    SelectObject(mem, old);
    DeleteDC(mem);
    auto printed = win::testing::BitmapPixels(bmp);
    DeleteObject(bmp);
    ASSERT_EQ(printed.width, shot.width);
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x)
            ASSERT_EQ(printed.Pixel(x, y), shot.Pixel(x, y)) << x << "," << y;
    (void)kid;
    DestroyWindow(top);
}

TEST_F(Host, EmbeddedWidgetFollowsTheClientAreaAndIsHandedBack)
{
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200});
    HWND view = Make(WS_CHILD | WS_VISIBLE | WS_BORDER, RECT{10, 10, 110, 60}, top);
    QWidget content;
    ASSERT_TRUE(win::EmbedHostWidget(view, &content));
    EXPECT_EQ(content.parentWidget(), static_cast<QWidget*>(win::HostWidgetOf(view)));
    EXPECT_EQ(content.geometry(), QRect(1, 1, 98, 48)) << "the client area inside the border";
    MoveWindow(view, 10, 10, 200, 100, TRUE);
    EXPECT_EQ(content.size(), QSize(198, 98));
    ShowWindow(view, SW_HIDE);
    EXPECT_FALSE(content.isVisible());
    ShowWindow(view, SW_SHOW);
    EXPECT_TRUE(content.isVisible());
    DestroyWindow(top);
    EXPECT_EQ(content.parentWidget(), nullptr) << "the widget goes back to its owner";
}

TEST_F(Host, TitlesAndCursorShapesReachTheHostWidgets)
{
    HWND top = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 200, 150}, nullptr, nullptr, 0, 0, u"First");
    HWND edit = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top);
    auto* frame = static_cast<QWidget*>(win::HostWidgetOf(top));
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("First"));
    SetWindowText(top, u"Second");
    EXPECT_EQ(frame->windowTitle(), QStringLiteral("Second"));
    SetClassLongPtr(edit, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(LoadCursor(nullptr, IDC_IBEAM)));
    win::testing::MouseMove(edit, POINT{10, 10});
    env.PumpUntilIdle();
    EXPECT_EQ(static_cast<QWidget*>(win::HostWidgetOf(edit))->cursor().shape(), Qt::IBeamCursor);
    SetClassLongPtr(edit, GCLP_HCURSOR, 0);
    DestroyWindow(top);
}

TEST_F(Host, GetDCExLimitsDrawingToTheGivenRegion)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{100, 100, 140, 140});
    env.PumpUntilIdle();
    HRGN rgn = CreateRectRgn(110, 110, 120, 120); // screen coordinates
    HDC dc = GetDCEx(w, rgn, DCX_WINDOW | DCX_INTERSECTRGN);
    RECT all{0, 0, 40, 40};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    ReleaseDC(w, dc);
    DeleteObject(rgn);
    auto shot = win::testing::Screenshot(w);
    EXPECT_EQ(shot.Pixel(15, 15), RGB(0, 0, 0));
    EXPECT_NE(shot.Pixel(5, 5), RGB(0, 0, 0));
    EXPECT_NE(shot.Pixel(25, 15), RGB(0, 0, 0));
    DestroyWindow(w);
}

TEST_F(Host, OwnedPopupsStayWithTheirOwner)
{
    HWND owner = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200});
    HWND popup = Make(WS_POPUP | WS_BORDER | WS_VISIBLE, RECT{50, 50, 150, 100}, owner);
    EXPECT_EQ(GetWindow(popup, GW_OWNER), owner);
    EXPECT_EQ(GetParent(popup), owner) << "a popup's parent is its owner";
    auto* p = static_cast<QWidget*>(win::HostWidgetOf(popup));
    auto* o = static_cast<QWidget*>(win::HostWidgetOf(owner));
    ASSERT_TRUE(p && o && p->windowHandle());
    EXPECT_EQ(p->windowHandle()->transientParent(), o->windowHandle());
    SetWindowPos(owner, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetTopWindow(nullptr), popup) << "owned windows stay above their owner";
    DestroyWindow(owner);
    EXPECT_FALSE(IsWindow(popup)) << "owned windows go with their owner";
}

TEST_F(Host, WindowsShownWithoutActivationLeaveActivationAndFocusAlone)
{
    HWND main = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 300, 200});
    HWND edit = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 100, 30}, main);
    SetActiveWindow(main);
    SetFocus(edit);
    env.PumpUntilIdle();
    ASSERT_EQ(GetActiveWindow(), main);
    auto* mainHost = static_cast<QWidget*>(win::HostWidgetOf(main));
    ASSERT_TRUE(mainHost);

    // The host's window manager reports every shown window as activated; neither a window shown
    // with SWP_NOACTIVATE nor one that never takes activation may keep it.
    struct Case {
        const char* name;
        DWORD exStyle;
        bool useSetWindowPos;
    } cases[] = {
        {"SWP_NOACTIVATE", 0, true},
        {"SW_SHOWNOACTIVATE", 0, false},
        {"WS_EX_NOACTIVATE", WS_EX_NOACTIVATE, false},
    };
    for (const Case& k : cases) {
        HWND popup = Make(WS_POPUP | WS_BORDER, RECT{50, 50, 150, 100}, main, nullptr, k.exStyle);
        if (k.useSetWindowPos)
            SetWindowPos(popup, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_SHOWWINDOW | SWP_NOACTIVATE);
        else
            ShowWindow(popup, SW_SHOWNOACTIVATE);
        env.PumpUntilIdle();
        EXPECT_TRUE(IsWindowVisible(popup)) << k.name;
        EXPECT_EQ(GetActiveWindow(), main) << k.name;
        EXPECT_EQ(GetFocus(), edit) << k.name;
        EXPECT_TRUE(mainHost->isActiveWindow()) << k.name << ": the host's active window follows";

        // Later, the user activates it through the window manager: an ordinary window takes it,
        // a WS_EX_NOACTIVATE one does not.
        static_cast<QWidget*>(win::HostWidgetOf(popup))->activateWindow();
        env.PumpUntilIdle();
        EXPECT_EQ(GetActiveWindow(), k.exStyle ? main : popup) << k.name;
        DestroyWindow(popup);
        SetActiveWindow(main);
        SetFocus(edit);
        env.PumpUntilIdle();
    }
    DestroyWindow(main);
}
