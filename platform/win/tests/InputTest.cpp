// Input: focus, activation by clicks, capture, cursor negotiation, keyboard state, wheel,
// double clicks and mouse tracking.
#include "TestWindows.h"

#include <vector>

using namespace wintest;
using win::testing::MessageSpy;

class Input : public WinTest {};

TEST_F(Input, FocusMovesWithKillThenSetAndSkipsUnfocusableWindows)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200});
    HWND a = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 50}, top);
    HWND b = Make(WS_CHILD | WS_VISIBLE, RECT{60, 0, 110, 50}, top);
    HWND hidden = Make(WS_CHILD, RECT{0, 60, 50, 110}, top);
    SetFocus(a);
    MessageSpy spy;
    EXPECT_EQ(SetFocus(b), a);
    std::vector<std::tuple<HWND, UINT, WPARAM>> seen;
    for (auto& r : spy.Records())
        if (r.message == WM_SETFOCUS || r.message == WM_KILLFOCUS) seen.emplace_back(r.hwnd, r.message, r.wParam);
    EXPECT_EQ(seen, (std::vector<std::tuple<HWND, UINT, WPARAM>>{{a, WM_KILLFOCUS, reinterpret_cast<WPARAM>(b)},
                                                                  {b, WM_SETFOCUS, reinterpret_cast<WPARAM>(a)}}));
    EXPECT_EQ(SetFocus(hidden), nullptr);
    EXPECT_EQ(GetFocus(), b);
    EnableWindow(a, FALSE);
    EXPECT_EQ(SetFocus(a), nullptr);
    EXPECT_EQ(GetFocus(), b);
    spy.Clear();
    EnableWindow(b, FALSE);
    EXPECT_EQ(GetFocus(), nullptr) << "disabling the focused window takes the focus away";
    EXPECT_EQ(spy.Names(WM_KILLFOCUS, WM_KILLFOCUS, b).size(), 1u);
    DestroyWindow(top);
}

TEST_F(Input, ClickActivationFollowsMouseActivateAnswer)
{
    struct Case {
        LRESULT answer;
        bool activates;
        bool buttonDelivered;
    } cases[] = {{MA_ACTIVATE, true, true},
                 {MA_ACTIVATEANDEAT, true, false},
                 {MA_NOACTIVATE, false, true},
                 {MA_NOACTIVATEANDEAT, false, false}};
    for (auto& k : cases) {
        HWND first = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100});
        int downs = 0;
        HWND second = Make(WS_POPUP | WS_VISIBLE | WS_BORDER, RECT{300, 0, 400, 100}, nullptr,
                           [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                               if (m == WM_MOUSEACTIVATE) return k.answer;
                               if (m == WM_LBUTTONDOWN) ++downs;
                               return std::nullopt;
                           });
        SetActiveWindow(first);
        env.PumpUntilIdle();
        win::testing::Click(second, POINT{10, 10});
        env.PumpUntilIdle();
        EXPECT_EQ(GetActiveWindow() == second, k.activates) << k.answer;
        EXPECT_EQ(downs, k.buttonDelivered ? 1 : 0) << k.answer;
        DestroyWindow(first);
        DestroyWindow(second);
    }
}

// Inside the active window a press still asks the window under the pointer first (passed up
// to the parent by default), so a parent can pick what takes the press or eat it; nothing is
// activated again. A press on the active window itself, or while the mouse is captured, asks
// nothing.
TEST_F(Input, PressesInChildrenOfTheActiveWindowAskFirstAndMayBeEaten)
{
    struct Case {
        LRESULT parentAnswer;
        bool buttonDelivered;
    } cases[] = {{MA_ACTIVATE, true}, {MA_ACTIVATEANDEAT, false}, {MA_NOACTIVATE, true}, {MA_NOACTIVATEANDEAT, false}};
    for (auto& k : cases) {
        HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr,
                        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                            if (m == WM_MOUSEACTIVATE) return k.parentAnswer;
                            return std::nullopt;
                        });
        int downs = 0;
        HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, top,
                          [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                              if (m == WM_LBUTTONDOWN) ++downs;
                              return std::nullopt;
                          });
        SetActiveWindow(top);
        env.PumpUntilIdle();
        MessageSpy spy;
        win::testing::Click(child, POINT{5, 5});
        env.PumpUntilIdle();
        std::vector<std::pair<HWND, LPARAM>> asked;
        for (auto& r : spy.Records())
            if (r.message == WM_MOUSEACTIVATE) {
                EXPECT_EQ(r.wParam, reinterpret_cast<WPARAM>(top));
                asked.emplace_back(r.hwnd, r.lParam);
            }
        LPARAM press = MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN);
        EXPECT_EQ(asked, (std::vector<std::pair<HWND, LPARAM>>{{child, press}, {top, press}})) << k.parentAnswer;
        EXPECT_EQ(downs, k.buttonDelivered ? 1 : 0) << k.parentAnswer;
        EXPECT_TRUE(spy.Names(WM_ACTIVATE, WM_ACTIVATE).empty()) << "already active";
        EXPECT_EQ(GetActiveWindow(), top);

        spy.Clear();
        win::testing::Click(top, POINT{150, 150});
        env.PumpUntilIdle();
        SetCapture(child);
        win::testing::Click(child, POINT{5, 5});
        env.PumpUntilIdle();
        ReleaseCapture();
        EXPECT_TRUE(spy.Names(WM_MOUSEACTIVATE, WM_MOUSEACTIVATE).empty()) << k.parentAnswer;
        EXPECT_EQ(downs, k.buttonDelivered ? 2 : 1) << "a captured press is never eaten";
        DestroyWindow(top);
    }
}

TEST_F(Input, CaptureRedirectsMouseAndReportsLoss)
{
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{100, 100, 400, 400});
    std::vector<LPARAM> moves;
    HWND a = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 60, 60}, top, [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MOUSEMOVE) moves.push_back(l);
        return std::nullopt;
    });
    HWND b = Make(WS_CHILD | WS_VISIBLE, RECT{100, 10, 150, 60}, top);
    env.PumpUntilIdle();
    SetCapture(a);
    win::InjectMouseMove(POINT{100 + 5, 100 + 5}); // left of and above a's client area
    env.PumpUntilIdle();
    ASSERT_EQ(moves.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(moves[0]), -5);
    EXPECT_EQ(GET_Y_LPARAM(moves[0]), -5);
    MessageSpy spy;
    SetCapture(b);
    ReleaseCapture();
    std::vector<std::pair<HWND, LPARAM>> changed;
    for (auto& r : spy.Records())
        if (r.message == WM_CAPTURECHANGED) changed.emplace_back(r.hwnd, r.lParam);
    EXPECT_EQ(changed, (std::vector<std::pair<HWND, LPARAM>>{{a, reinterpret_cast<LPARAM>(b)}, {b, 0}}));
    EXPECT_EQ(GetCapture(), nullptr);
    DestroyWindow(top);
}

TEST_F(Input, SetCursorAsksTheParentFirst)
{
    HCURSOR classCursor = LoadCursor(nullptr, IDC_IBEAM);
    for (LRESULT parentAnswer : {TRUE, FALSE}) {
        SetCursor(nullptr);
        HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr,
                        [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                            if (m == WM_SETCURSOR) return parentAnswer;
                            return std::nullopt;
                        });
        HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top);
        SetClassLongPtr(child, GCLP_HCURSOR, reinterpret_cast<LONG_PTR>(classCursor));
        MessageSpy spy;
        win::testing::MouseMove(child, POINT{5, 5});
        env.PumpUntilIdle();
        std::vector<HWND> order;
        for (auto& r : spy.Records())
            if (r.message == WM_SETCURSOR) order.push_back(r.hwnd);
        EXPECT_EQ(order, (std::vector<HWND>{child, top}));
        EXPECT_EQ(GetCursor() == classCursor, parentAnswer == FALSE);
        SetClassLongPtr(child, GCLP_HCURSOR, 0);
        DestroyWindow(top);
    }
}

TEST_F(Input, KeyStateSeenByAHandlerIsThatOfItsMessage)
{
    std::vector<bool> shiftAtA;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN && wp == 'A') shiftAtA.push_back(GetKeyState(VK_SHIFT) < 0);
        return std::nullopt;
    });
    env.PumpUntilIdle();
    win::testing::KeyDown(VK_SHIFT);
    win::testing::KeyPress('A');
    win::testing::KeyUp(VK_SHIFT);
    win::testing::KeyPress('A');
    EXPECT_EQ(GetAsyncKeyState(VK_SHIFT), 0) << "the device already let go of Shift";
    env.PumpUntilIdle();
    EXPECT_EQ(shiftAtA, (std::vector<bool>{true, false}));
    DestroyWindow(w);
}

TEST_F(Input, WheelGoesToTheFocusAndUpToParents)
{
    std::vector<WPARAM> wheels;
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 200, 200}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_MOUSEWHEEL) {
            wheels.push_back(wp);
            return 0;
        }
        return std::nullopt;
    });
    HWND child = Make(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 100}, top);
    SetFocus(child);
    win::testing::Wheel(child, POINT{150, 150}, -WHEEL_DELTA);
    env.PumpUntilIdle();
    ASSERT_EQ(wheels.size(), 1u);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(wheels[0]), -120);
    UINT lines = 0;
    SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &lines, 0);
    EXPECT_EQ(lines, 3u);
    DestroyWindow(top);
}

TEST_F(Input, DoubleClicksNeedTheClassStyleTimeAndPlace)
{
    struct Case {
        UINT classStyle;
        DWORD gap;
        int dx;
        UINT second;
    } cases[] = {{CS_DBLCLKS, 100, 0, WM_LBUTTONDBLCLK},
                 {0, 100, 0, WM_LBUTTONDOWN},
                 {CS_DBLCLKS, 600, 0, WM_LBUTTONDOWN},
                 {CS_DBLCLKS, 100, 5, WM_LBUTTONDOWN}};
    for (auto& k : cases) {
        std::vector<UINT> downs;
        HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr,
                      [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
                          if (m == WM_LBUTTONDOWN || m == WM_LBUTTONDBLCLK) downs.push_back(m);
                          return std::nullopt;
                      },
                      0, k.classStyle);
        env.PumpUntilIdle();
        win::testing::Click(w, POINT{20, 20});
        env.PumpUntilIdle();
        win::AdvanceVirtualClock(k.gap);
        win::testing::Click(w, POINT{20 + k.dx, 20});
        env.PumpUntilIdle();
        ASSERT_EQ(downs.size(), 2u);
        EXPECT_EQ(downs[1], k.second) << k.classStyle << " " << k.gap << " " << k.dx;
        DestroyWindow(w);
        win::AdvanceVirtualClock(1000);
    }
}

TEST_F(Input, TrackMouseEventReportsLeavingOnce)
{
    int leaves = 0;
    HWND top = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 300, 300});
    HWND w = Make(WS_CHILD | WS_VISIBLE, RECT{10, 10, 110, 110}, top, [&](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_MOUSEMOVE) {
            TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, h, 0};
            TrackMouseEvent(&t);
        }
        if (m == WM_MOUSELEAVE) ++leaves;
        return std::nullopt;
    });
    win::testing::MouseMove(w, POINT{5, 5});
    win::testing::MouseMove(w, POINT{6, 6});
    env.PumpUntilIdle();
    EXPECT_EQ(leaves, 0);
    win::testing::MouseMove(top, POINT{200, 200});
    env.PumpUntilIdle();
    win::testing::MouseMove(top, POINT{210, 200});
    env.PumpUntilIdle();
    EXPECT_EQ(leaves, 1);
    DestroyWindow(top);
}

TEST_F(Input, CaretInvertsItsCellAndSurvivesRepaints)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, [](HWND h, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_PAINT) return std::nullopt;
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        FillRect(dc, &ps.rcPaint, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
        EndPaint(h, &ps);
        return 0;
    });
    env.PumpUntilIdle();
    auto at = [&](int x, int y) { return win::testing::Screenshot(w, true).Pixel(x, y); };
    ASSERT_TRUE(CreateCaret(w, nullptr, 2, 10));
    SetCaretPos(5, 5);
    EXPECT_EQ(at(5, 5), RGB(255, 255, 255)) << "a new caret is hidden";
    ShowCaret(w);
    EXPECT_EQ(at(5, 5), RGB(0, 0, 0));
    EXPECT_EQ(at(6, 14), RGB(0, 0, 0));
    EXPECT_EQ(at(7, 5), RGB(255, 255, 255));
    InvalidateRect(w, nullptr, TRUE);
    UpdateWindow(w);
    EXPECT_EQ(at(5, 5), RGB(0, 0, 0)) << "painting takes the caret off and puts it back once";
    SetCaretPos(20, 5);
    EXPECT_EQ(at(5, 5), RGB(255, 255, 255));
    EXPECT_EQ(at(20, 5), RGB(0, 0, 0));
    HideCaret(w);
    EXPECT_EQ(at(20, 5), RGB(255, 255, 255));
    POINT p;
    GetCaretPos(&p);
    EXPECT_EQ(p.x, 20);
    DestroyCaret();
    DestroyWindow(w);
}

TEST_F(Input, OwnDeviceContextKeepsItsAttributes)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40}, nullptr, nullptr, 0, CS_OWNDC);
    HWND plain = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 40, 40});
    HDC a = GetDC(w);
    SetTextColor(a, RGB(1, 2, 3));
    ReleaseDC(w, a);
    HDC b = GetDC(w);
    EXPECT_EQ(a, b);
    EXPECT_EQ(GetTextColor(b), RGB(1, 2, 3));
    ReleaseDC(w, b);
    HDC c = GetDC(plain);
    EXPECT_EQ(GetTextColor(c), RGB(0, 0, 0));
    ReleaseDC(plain, c);
    DestroyWindow(w);
    DestroyWindow(plain);
}

TEST_F(Input, HoverIsReportedOnceTheMouseRests)
{
    std::vector<LPARAM> hovers;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 100, 100}, nullptr, [&](HWND h, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_MOUSEMOVE && hovers.empty()) {
            TRACKMOUSEEVENT t{sizeof t, TME_HOVER, h, 300};
            TrackMouseEvent(&t);
        }
        if (m == WM_MOUSEHOVER) hovers.push_back(l);
        return std::nullopt;
    });
    win::testing::MouseMove(w, POINT{10, 10});
    env.RunFor(200);
    win::testing::MouseMove(w, POINT{30, 30}); // moved beyond the hover rectangle: the wait starts again
    env.RunFor(200);
    EXPECT_TRUE(hovers.empty());
    env.RunFor(150);
    ASSERT_EQ(hovers.size(), 1u);
    EXPECT_EQ(GET_X_LPARAM(hovers[0]), 30);
    env.RunFor(1000);
    EXPECT_EQ(hovers.size(), 1u) << "hover tracking ends with the report";
    DestroyWindow(w);
}
