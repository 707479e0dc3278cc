// Window objects: message sequences of creation, placement and destruction, subclassing,
// client rectangles per style, z-order, hit windows and invalidation.
#include "TestWindows.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace wintest;
using win::testing::MessageSpy;
using Names = std::vector<std::string>;

namespace {

// Messages of interest for sequence checks: placement, life cycle, activation, focus, painting.
bool Interesting(UINT m)
{
    switch (m) {
    case WM_GETMINMAXINFO: case WM_NCCREATE: case WM_NCCALCSIZE: case WM_CREATE: case WM_SHOWWINDOW:
    case WM_WINDOWPOSCHANGING: case WM_WINDOWPOSCHANGED: case WM_SIZE: case WM_MOVE: case WM_ACTIVATEAPP:
    case WM_NCACTIVATE: case WM_ACTIVATE: case WM_SETFOCUS: case WM_KILLFOCUS: case WM_DESTROY: case WM_NCDESTROY:
    case WM_PARENTNOTIFY: return true;
    default: return false;
    }
}

Names Sequence(const MessageSpy& spy, HWND only = nullptr)
{
    Names r;
    for (auto& rec : spy.Records())
        if ((!only || rec.hwnd == only) && Interesting(rec.message)) r.push_back(win::testing::MessageName(rec.message));
    return r;
}

} // namespace

class WindowCore : public WinTest {};

TEST_F(WindowCore, VisibleTopLevelCreationSequence)
{
    MessageSpy spy;
    HWND w = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{10, 10, 310, 210});
    ASSERT_TRUE(w);
    EXPECT_EQ(Sequence(spy, w), (Names{"WM_GETMINMAXINFO", "WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE", "WM_SHOWWINDOW",
                                       "WM_WINDOWPOSCHANGING", "WM_ACTIVATEAPP", "WM_NCACTIVATE", "WM_ACTIVATE",
                                       "WM_SETFOCUS", "WM_WINDOWPOSCHANGED", "WM_SIZE", "WM_MOVE"}));
    EXPECT_EQ(GetActiveWindow(), w);
    EXPECT_EQ(GetFocus(), w);
    DestroyWindow(w);
}

TEST_F(WindowCore, HiddenChildGetsSizeAndMoveAtCreationAndParentIsNotified)
{
    HWND parent = Make(WS_POPUP, RECT{0, 0, 200, 200});
    MessageSpy spy;
    HWND child = Make(WS_CHILD, RECT{5, 6, 55, 46}, parent, nullptr, 0, 0, u"", 77);
    EXPECT_EQ(Sequence(spy, child), (Names{"WM_NCCREATE", "WM_NCCALCSIZE", "WM_CREATE", "WM_SIZE", "WM_MOVE"}));
    ASSERT_EQ(Sequence(spy, parent), (Names{"WM_PARENTNOTIFY"}));
    for (auto& r : spy.Records())
        if (r.message == WM_SIZE) {
            EXPECT_EQ(r.lParam, MAKELPARAM(50, 40));
        }
    EXPECT_EQ(GetDlgCtrlID(child), 77);
    EXPECT_EQ(GetDlgItem(parent, 77), child);
    DestroyWindow(parent);
}

TEST_F(WindowCore, DestroyGoesParentFirstThenChildrenFirst)
{
    HWND p = Make(WS_POPUP, RECT{0, 0, 100, 100});
    HWND c = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, p);
    HWND g = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, c);
    MessageSpy spy;
    ASSERT_TRUE(DestroyWindow(p));
    std::vector<std::pair<HWND, UINT>> seen;
    for (auto& r : spy.Records())
        if (r.message == WM_DESTROY || r.message == WM_NCDESTROY) seen.emplace_back(r.hwnd, r.message);
    EXPECT_EQ(seen, (std::vector<std::pair<HWND, UINT>>{{p, WM_DESTROY}, {c, WM_DESTROY}, {g, WM_DESTROY},
                                                         {g, WM_NCDESTROY}, {c, WM_NCDESTROY}, {p, WM_NCDESTROY}}));
    EXPECT_FALSE(IsWindow(p) || IsWindow(c) || IsWindow(g));
    EXPECT_EQ(win::LiveWindowCount(), 0u);
}

TEST_F(WindowCore, CreationFailsWhenCreateOrNcCreateRefuses)
{
    struct Case {
        UINT refuse;
        LRESULT value;
    } cases[] = {{WM_CREATE, -1}, {WM_NCCREATE, FALSE}};
    for (auto c : cases) {
        std::vector<UINT> got;
        HWND w = Make(WS_POPUP, RECT{0, 0, 10, 10}, nullptr, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            got.push_back(m);
            if (m == c.refuse) return c.value;
            return std::nullopt;
        });
        EXPECT_EQ(w, nullptr) << c.refuse;
        EXPECT_EQ(got.back(), static_cast<UINT>(WM_NCDESTROY)) << c.refuse;
        EXPECT_EQ(win::LiveWindowCount(), 0u);
    }
    EXPECT_EQ(CreateWindowEx(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_CANNOT_FIND_WND_CLASS);
}

namespace {
std::vector<int> g_chain;
WNDPROC g_prev1, g_prev2;
LRESULT Sub1(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER) g_chain.push_back(1);
    return CallWindowProc(g_prev1, h, m, w, l);
}
LRESULT Sub2(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == WM_USER) g_chain.push_back(2);
    return CallWindowProc(g_prev2, h, m, w, l);
}
} // namespace

TEST_F(WindowCore, SubclassChainRunsNewestFirstAndPropertiesMayBeMissing)
{
    HWND w = Make(WS_POPUP, RECT{0, 0, 10, 10}, nullptr, [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_USER) {
            g_chain.push_back(0);
            return 5;
        }
        return std::nullopt;
    });
    g_chain.clear();
    g_prev1 = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub1)));
    g_prev2 = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Sub2)));
    EXPECT_EQ(SendMessage(w, WM_USER, 0, 0), 5);
    EXPECT_EQ(g_chain, (std::vector<int>{2, 1, 0}));
    // A message reaching a subclass whose property was never set sees a null property.
    EXPECT_EQ(GetProp(w, u"Owner"), nullptr);
    SetProp(w, u"Owner", reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(GetProp(w, u"OWNER"), reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(RemoveProp(w, u"owner"), reinterpret_cast<HANDLE>(0x1234));
    EXPECT_EQ(GetProp(w, u"Owner"), nullptr);
    DestroyWindow(w);
}

TEST_F(WindowCore, SetWindowPosNotificationsPerFlagCombination)
{
    HWND p = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    HWND c = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, p);
    struct Case {
        int x, y, cx, cy;
        UINT flags;
        Names expect;
    } cases[] = {
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}},
        {20, 30, 0, 0, SWP_NOSIZE | SWP_NOZORDER, {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_MOVE"}},
        {0, 0, 80, 90, SWP_NOMOVE | SWP_NOZORDER, {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        {5, 5, 40, 40, SWP_NOZORDER, {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE", "WM_MOVE"}},
        {0, 0, 41, 41, SWP_NOMOVE | SWP_NOZORDER | SWP_NOSENDCHANGING, {"WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED", "WM_SIZE"}},
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED,
         {"WM_WINDOWPOSCHANGING", "WM_NCCALCSIZE", "WM_WINDOWPOSCHANGED"}},
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_HIDEWINDOW, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}},
        {0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_SHOWWINDOW, {"WM_WINDOWPOSCHANGING", "WM_WINDOWPOSCHANGED"}},
    };
    for (auto& k : cases) {
        MessageSpy spy(c);
        SetWindowPos(c, nullptr, k.x, k.y, k.cx, k.cy, k.flags);
        EXPECT_EQ(Sequence(spy), k.expect) << "flags " << std::hex << k.flags;
    }
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.right - r.left, 41);
    DestroyWindow(p);
}

TEST_F(WindowCore, ClientRectanglePerStyleMatchesAdjustWindowRect)
{
    HWND top = Make(WS_POPUP, RECT{0, 0, 500, 500});
    struct Case {
        DWORD style, ex;
        bool child;
        int cw, ch;
    } cases[] = {
        {WS_CHILD, 0, true, 200, 100},
        {WS_CHILD | WS_BORDER, 0, true, 198, 98},
        {WS_CHILD, WS_EX_CLIENTEDGE, true, 196, 96},
        {WS_CHILD | WS_VSCROLL, 0, true, 200 - 17, 100},
        {WS_CHILD | WS_VSCROLL | WS_HSCROLL | WS_BORDER, 0, true, 198 - 17, 98 - 17},
        {WS_CHILD | WS_CAPTION, 0, true, 194, 100 - 6 - 23},
        {WS_CHILD | WS_THICKFRAME, 0, true, 192, 92},
        {WS_OVERLAPPEDWINDOW, 0, false, 192, 100 - 8 - 23},
        {WS_POPUP | WS_BORDER, WS_EX_CLIENTEDGE, false, 194, 94},
    };
    for (auto& k : cases) {
        HWND w = Make(k.style, RECT{0, 0, 200, 100}, k.child ? top : nullptr, nullptr, k.ex);
        RECT c;
        GetClientRect(w, &c);
        EXPECT_EQ(c.right, k.cw) << std::hex << k.style << " " << k.ex;
        EXPECT_EQ(c.bottom, k.ch) << std::hex << k.style << " " << k.ex;
        if (!(k.style & (WS_VSCROLL | WS_HSCROLL))) {
            RECT a{0, 0, k.cw, k.ch};
            AdjustWindowRectEx(&a, k.style, FALSE, k.ex);
            EXPECT_EQ(a.right - a.left, 200);
            EXPECT_EQ(a.bottom - a.top, 100);
        }
        POINT pt{0, 0};
        ClientToScreen(w, &pt);
        POINT back = pt;
        ScreenToClient(w, &back);
        EXPECT_EQ(back.x, 0);
        DestroyWindow(w);
    }
    DestroyWindow(top);
}

TEST_F(WindowCore, ZOrderAndWindowFromPoint)
{
    HWND p = Make(WS_POPUP | WS_VISIBLE, RECT{100, 100, 300, 300});
    HWND a = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, p);
    HWND b = Make(WS_CHILD | WS_VISIBLE, RECT{50, 50, 150, 150}, p);
    HWND c = Make(WS_CHILD | WS_VISIBLE, RECT{60, 60, 160, 160}, p);
    // A new child starts below its siblings: the top-down walk is creation order.
    EXPECT_EQ(GetWindow(p, GW_CHILD), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), b);
    EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), c);
    EXPECT_EQ(GetWindow(c, GW_HWNDNEXT), nullptr);
    EXPECT_EQ(GetWindow(a, GW_HWNDLAST), c);
    // A new top-level window starts on top.
    HWND q = Make(WS_POPUP, RECT{0, 0, 10, 10});
    EXPECT_EQ(GetWindow(q, GW_HWNDNEXT), p);
    DestroyWindow(q);
    SetWindowPos(c, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(p, GW_CHILD), c);
    EXPECT_EQ(GetWindow(a, GW_HWNDPREV), c); // the window just before a
    SetWindowPos(a, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
    EXPECT_EQ(GetWindow(b, GW_HWNDLAST), a);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
    SetWindowPos(a, c, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
    EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr) << "SWP_NOZORDER keeps the order";

    POINT inAll{100 + 70, 100 + 70};
    EXPECT_EQ(WindowFromPoint(inAll), c);
    ShowWindow(c, SW_HIDE);
    EXPECT_EQ(WindowFromPoint(inAll), b);
    EnableWindow(b, FALSE);
    EXPECT_EQ(WindowFromPoint(inAll), a);
    EnableWindow(a, FALSE);
    EXPECT_EQ(WindowFromPoint(inAll), p);
    EXPECT_EQ(WindowFromPoint(POINT{5, 5}), nullptr);
    EXPECT_EQ(ChildWindowFromPoint(p, POINT{70, 70}), c) << "hidden windows count unless skipped";
    EXPECT_EQ(ChildWindowFromPointEx(p, POINT{70, 70}, CWP_SKIPINVISIBLE), b);
    DestroyWindow(p);
}

TEST_F(WindowCore, InvalidationValidationAndUpdateControl)
{
    int paints = 0;
    bool validate = true;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        ++paints;
        if (!validate) return 0;
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    });
    env.PumpUntilIdle();
    paints = 0;
    RECT a{10, 10, 20, 20}, b{30, 40, 50, 60}, u;
    InvalidateRect(w, &a, FALSE);
    InvalidateRect(w, &b, FALSE);
    ASSERT_TRUE(GetUpdateRect(w, &u, FALSE));
    EXPECT_TRUE(EqualRect(&u, &(const RECT&)RECT{10, 10, 50, 60}));
    env.PumpUntilIdle();
    EXPECT_EQ(paints, 1);
    EXPECT_FALSE(GetUpdateRect(w, &u, FALSE)) << "BeginPaint validates";

    InvalidateRect(w, nullptr, TRUE);
    RedrawWindow(w, nullptr, nullptr, RDW_UPDATENOW);
    EXPECT_EQ(paints, 2) << "RDW_UPDATENOW paints without the queue";

    LockWindowUpdate(w);
    InvalidateRect(w, nullptr, FALSE);
    MSG m;
    EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    LockWindowUpdate(nullptr);
    EXPECT_TRUE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    env.PumpUntilIdle();

    SendMessage(w, WM_SETREDRAW, FALSE, 0);
    InvalidateRect(w, nullptr, FALSE);
    EXPECT_FALSE(PeekMessage(&m, w, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    SendMessage(w, WM_SETREDRAW, TRUE, 0);

    // A handler that never validates keeps getting WM_PAINT.
    validate = false;
    paints = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
        EXPECT_EQ(m.message, static_cast<UINT>(WM_PAINT));
        DispatchMessage(&m);
    }
    EXPECT_EQ(paints, 3);
    ValidateRect(w, nullptr);
    EXPECT_FALSE(PeekMessage(&m, nullptr, WM_PAINT, WM_PAINT, PM_NOREMOVE));
    DestroyWindow(w);
}

TEST_F(WindowCore, ClassesAndWindowLongs)
{
    WNDCLASSEXW wc{};
    wc.cbSize = sizeof wc;
    wc.lpfnWndProc = DefWindowProc;
    wc.cbWndExtra = 16;
    wc.lpszClassName = u"ExtraBytes";
    ATOM atom = RegisterClassEx(&wc);
    ASSERT_NE(atom, 0);
    EXPECT_EQ(RegisterClassEx(&wc), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
    HWND w = CreateWindowEx(0, MAKEINTATOM(atom), u"Title", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(w);
    SetWindowLongPtr(w, 8, 0x1122334455667788LL);
    EXPECT_EQ(GetWindowLongPtr(w, 8), 0x1122334455667788LL);
    EXPECT_EQ(GetWindowLongPtr(w, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_INDEX);
    char16_t buf[16];
    EXPECT_EQ(GetWindowText(w, buf, 3), 2);
    EXPECT_EQ(std::u16string(buf), u"Ti");
    EXPECT_EQ(GetClassName(w, buf, 16), 10);
    EXPECT_FALSE(UnregisterClass(u"extrabytes", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_CLASS_HAS_WINDOWS);
    DestroyWindow(w);
    EXPECT_TRUE(UnregisterClass(u"extrabytes", nullptr));
}

TEST_F(WindowCore, SetParentKeepsThePositionInTheNewParent)
{
    HWND p1 = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND p2 = Make(WS_POPUP | WS_VISIBLE, RECT{300, 100, 500, 300});
    HWND c = Make(WS_CHILD | WS_VISIBLE, RECT{5, 6, 55, 46}, p1);
    EXPECT_EQ(SetParent(c, p2), p1);
    EXPECT_EQ(GetParent(c), p2);
    EXPECT_TRUE(IsChild(p2, c));
    EXPECT_FALSE(IsChild(p1, c));
    RECT r;
    GetWindowRect(c, &r);
    EXPECT_EQ(r.left, 305);
    EXPECT_EQ(r.top, 106);
    EXPECT_TRUE(IsWindowVisible(c));
    EXPECT_EQ(SetParent(p2, c), nullptr) << "a window cannot become its own descendant's child";
    DestroyWindow(p1);
    EXPECT_TRUE(IsWindow(c));
    DestroyWindow(p2);
    EXPECT_FALSE(IsWindow(c));
}

TEST_F(WindowCore, ThreadWindowsCanBeDisabledForAModalStateAndRestored)
{
    // The modal-state pattern: walk this thread's top-level windows, disable each enabled one but
    // the window kept for input, activate that one, and later enable exactly those recorded.
    HWND frame = Make(WS_OVERLAPPEDWINDOW | WS_VISIBLE, {0, 0, 300, 200});
    HWND palette = Make(WS_POPUP | WS_VISIBLE, {310, 0, 400, 100}, frame);
    HWND disabled = Make(WS_POPUP | WS_VISIBLE | WS_DISABLED, {410, 0, 500, 100});
    HWND keep = Make(WS_POPUP | WS_VISIBLE | WS_CAPTION, {50, 50, 250, 150}, frame);
    HWND child = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, frame);
    HWND edit = Make(WS_CHILD | WS_VISIBLE, {0, 0, 50, 50}, palette);
    SetActiveWindow(palette);
    SetFocus(edit);

    std::mutex m;
    std::condition_variable cv;
    HWND foreign = nullptr;
    bool done = false;
    std::thread other([&] {
        HWND w = CreateWindowEx(0, ClassName(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
        std::unique_lock lock(m);
        foreign = w;
        cv.notify_all();
        cv.wait(lock, [&] { return done; });
    });
    {
        std::unique_lock lock(m);
        cv.wait(lock, [&] { return foreign != nullptr; });
    }

    struct Walk {
        HWND keep;
        std::vector<HWND> seen;
        std::vector<HWND> disabled;
    } walk{keep, {}, {}};
    MessageSpy spy;
    EXPECT_TRUE(EnumThreadWindows(GetWindowThreadProcessId(frame, nullptr), [](HWND h, LPARAM lp) -> BOOL {
        auto* w = reinterpret_cast<Walk*>(lp);
        w->seen.push_back(h);
        if (h != w->keep && IsWindowEnabled(h)) {
            EnableWindow(h, FALSE);
            w->disabled.push_back(h);
        }
        return TRUE;
    }, reinterpret_cast<LPARAM>(&walk)));
    SetActiveWindow(keep);

    auto has = [](const std::vector<HWND>& v, HWND h) { return std::find(v.begin(), v.end(), h) != v.end(); };
    for (HWND h : {frame, palette, disabled, keep}) EXPECT_TRUE(has(walk.seen, h));
    EXPECT_FALSE(has(walk.seen, child)) << "children are not top-level windows";
    EXPECT_FALSE(has(walk.seen, foreign)) << "another thread's windows are not walked";
    EXPECT_EQ(walk.disabled.size(), 2u);
    EXPECT_TRUE(has(walk.disabled, frame) && has(walk.disabled, palette));
    EXPECT_TRUE(IsWindowEnabled(keep));
    EXPECT_EQ(GetActiveWindow(), keep);
    EXPECT_NE(GetFocus(), edit) << "the focus leaves a window that was disabled";
    int enableOff = 0;
    for (auto& r : spy.Records())
        if (r.message == WM_ENABLE && r.wParam == FALSE && (r.hwnd == frame || r.hwnd == palette)) ++enableOff;
    EXPECT_EQ(enableOff, 2);
    // The walk stops when the callback says so.
    int calls = 0;
    EXPECT_FALSE(EnumThreadWindows(GetWindowThreadProcessId(frame, nullptr), [](HWND, LPARAM lp) -> BOOL {
        ++*reinterpret_cast<int*>(lp);
        return FALSE;
    }, reinterpret_cast<LPARAM>(&calls)));
    EXPECT_EQ(calls, 1);

    for (HWND h : walk.disabled) EnableWindow(h, TRUE);
    SetActiveWindow(frame);
    EXPECT_TRUE(IsWindowEnabled(frame) && IsWindowEnabled(palette));
    EXPECT_FALSE(IsWindowEnabled(disabled)) << "a window disabled before stays disabled";
    EXPECT_EQ(GetActiveWindow(), frame);

    {
        std::lock_guard lock(m);
        done = true;
    }
    cv.notify_all();
    other.join();
}
