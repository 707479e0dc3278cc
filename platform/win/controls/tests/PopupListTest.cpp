// Top-level popups that never take the activation: the combo box's open list, and the host's
// handling of popups destroyed while it is still activating them.
#include "TestParent.h"

#include "win/HostWidgets.h"

#include <QApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wt = win::testing;
using namespace ctltest;

namespace {

LRESULT PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProc(h, m, w, l); }

HWND MakePopup(HWND owner, DWORD exStyle)
{
    static bool registered = [] {
        WNDCLASSEXW wc{};
        wc.cbSize = sizeof wc;
        wc.lpfnWndProc = PlainProc;
        wc.lpszClassName = u"PopupListTestPopup";
        return RegisterClassEx(&wc) != 0;
    }();
    (void)registered;
    return CreateWindowEx(exStyle, u"PopupListTestPopup", u"", WS_POPUP | WS_BORDER, 120, 140, 100, 80, owner, nullptr,
                          nullptr, nullptr);
}

} // namespace

TEST(PopupWindows, DestroyedRightAfterBeingShown)
{
    wt::Environment env;
    Parent p;
    SetActiveWindow(p.hwnd);
    env.PumpUntilIdle();
    for (int round = 0; round < 20; ++round) {
        for (DWORD ex : {DWORD(0), DWORD(WS_EX_NOACTIVATE), DWORD(WS_EX_NOACTIVATE | WS_EX_TOPMOST | WS_EX_TOOLWINDOW)}) {
            for (int show : {SW_SHOWNOACTIVATE, SW_SHOW}) {
                HWND popup = MakePopup(p.hwnd, ex);
                ShowWindow(popup, show);
                if (round % 2) env.PumpUntilIdle();
                DestroyWindow(popup);
                env.PumpUntilIdle();
                EXPECT_EQ(GetActiveWindow(), p.hwnd) << "ex " << ex << " show " << show;
                SetActiveWindow(p.hwnd);
                env.PumpUntilIdle();
            }
        }
    }
}

TEST(PopupWindows, DestroyedWhileTheHostActivatesIt)
{
    wt::Environment env;
    Parent p;
    HWND popup = nullptr;
    p.hook = [&](UINT m, WPARAM wp, LPARAM) -> LRESULT {
        if (m == WM_ACTIVATE && LOWORD(wp) == WA_INACTIVE && popup && IsWindow(popup)) {
            HWND doomed = popup;
            popup = nullptr;
            DestroyWindow(doomed);
        }
        return kNotHandled;
    };
    SetActiveWindow(p.hwnd);
    env.PumpUntilIdle();
    popup = MakePopup(p.hwnd, 0);
    ShowWindow(popup, SW_SHOWNOACTIVATE);
    env.PumpUntilIdle();
    static_cast<QWidget*>(win::HostWidgetOf(popup))->activateWindow();
    env.PumpUntilIdle();
    EXPECT_FALSE(popup);
}

namespace {

HWND ListOf(HWND combo)
{
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    return GetComboBoxInfo(combo, &info) ? info.hwndList : nullptr;
}

std::vector<UINT> ListCodes(const Parent& p, int id)
{
    std::vector<UINT> out;
    for (UINT c : p.Codes(id))
        if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS) out.push_back(c);
    return out;
}

void Fill(HWND cb, int n)
{
    for (int i = 0; i < n; ++i) {
        std::u16string s = u"item ";
        for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
        SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
}

} // namespace

TEST(ComboPopup, OpensAsATopLevelPopupThatLeavesActivationAndFocusAlone)
{
    wt::Environment env;
    Parent p;
    // Asked for 150 pixels: the field keeps its own height, the rest is the list's.
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 70, {10, 10, 200, 160});
    Fill(cb, 3);
    SetActiveWindow(p.hwnd);
    SetFocus(cb);
    env.PumpUntilIdle();
    RECT cr;
    GetWindowRect(cb, &cr);
    EXPECT_LT(cr.bottom - cr.top, 40) << "the field is as tall as its font needs";
    EXPECT_EQ(SendMessage(cb, CB_GETITEMHEIGHT, static_cast<WPARAM>(-1), 0), cr.bottom - cr.top - 6);
    // A new font (dialogs give every control theirs) keeps what the list may take: with two rows
    // to show at least, the height asked for still shows all three.
    SendMessage(cb, CB_SETMINVISIBLE, 2, 0);
    LOGFONTW lf{};
    lf.lfHeight = -20;
    HFONT big = CreateFontIndirect(&lf);
    SendMessage(cb, WM_SETFONT, reinterpret_cast<WPARAM>(big), TRUE);
    RECT bigField;
    GetWindowRect(cb, &bigField);
    EXPECT_GT(bigField.bottom - bigField.top, cr.bottom - cr.top);
    RECT asked;
    SendMessage(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&asked));
    int row = static_cast<int>(SendMessage(cb, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(asked.bottom - asked.top, (bigField.bottom - bigField.top) + 3 * row + 2);
    SendMessage(cb, WM_SETFONT, 0, TRUE);
    SendMessage(cb, CB_SETMINVISIBLE, 30, 0);
    DeleteObject(big);
    GetWindowRect(cb, &cr);

    wt::KeyPress(VK_F4);
    env.PumpUntilIdle();
    HWND list = ListOf(cb);
    ASSERT_TRUE(list && IsWindowVisible(list));
    EXPECT_EQ(GetWindow(list, GW_OWNER), p.hwnd);
    EXPECT_TRUE(GetWindowLongPtr(list, GWL_STYLE) & WS_POPUP);
    EXPECT_TRUE(GetWindowLongPtr(list, GWL_EXSTYLE) & WS_EX_NOACTIVATE);
    EXPECT_EQ(GetActiveWindow(), p.hwnd);
    EXPECT_EQ(GetFocus(), cb);
    EXPECT_EQ(GetCapture(), list);
    RECT lr;
    GetWindowRect(list, &lr);
    EXPECT_EQ(lr.left, cr.left);
    EXPECT_EQ(lr.top, cr.bottom);
    EXPECT_EQ(lr.right, cr.right);
    RECT dropped;
    SendMessage(cb, CB_GETDROPPEDCONTROLRECT, 0, reinterpret_cast<LPARAM>(&dropped));
    EXPECT_EQ(dropped.bottom, lr.bottom);
    EXPECT_EQ(dropped.top, cr.top);

    // Keys still go to the combo: arrows move the selection, Enter accepts.
    wt::KeyPress(VK_DOWN);
    wt::KeyPress(VK_DOWN);
    wt::KeyPress(VK_RETURN);
    env.PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(list));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    EXPECT_EQ(ListCodes(p, 70),
              (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}));

    // A press on another window closes the list without a pick, and the press does not get through.
    int otherPresses = 0;
    HWND other = p.Add(WC_BUTTON, u"other", BS_PUSHBUTTON, 71, {250, 10, 350, 40});
    p.notices.clear();
    env.RunFor(1000);
    wt::Click(cb, {20, 5});
    env.PumpUntilIdle();
    EXPECT_TRUE(IsWindowVisible(list));
    wt::Click(other, {10, 10});
    env.PumpUntilIdle();
    for (UINT c : p.Codes(71)) otherPresses += c == BN_CLICKED;
    EXPECT_EQ(otherPresses, 0);
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(ListCodes(p, 70), (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
}

TEST(ComboPopup, LongListsScrollAndFollowTheSelection)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_VSCROLL, 70, {10, 10, 200, 32});
    Fill(cb, 60);
    SendMessage(cb, CB_SETMINVISIBLE, 5, 0);
    EXPECT_EQ(SendMessage(cb, CB_GETMINVISIBLE, 0, 0), 5);
    SetFocus(cb);
    SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
    env.PumpUntilIdle();
    HWND list = ListOf(cb);
    RECT client;
    GetClientRect(list, &client);
    int row = static_cast<int>(SendMessage(cb, CB_GETITEMHEIGHT, 0, 0));
    EXPECT_EQ(client.bottom, 5 * row);
    wt::KeyPress(VK_NEXT);
    wt::KeyPress(VK_NEXT);
    env.PumpUntilIdle();
    int cur = static_cast<int>(SendMessage(cb, CB_GETCURSEL, 0, 0));
    int top = static_cast<int>(SendMessage(cb, CB_GETTOPINDEX, 0, 0));
    EXPECT_GT(cur, 5);
    EXPECT_TRUE(cur >= top && cur < top + 5) << cur << " " << top;
    // The wheel scrolls the open list without changing the selection.
    wt::Wheel(list, {10, 10}, -WHEEL_DELTA);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETTOPINDEX, 0, 0), top + 3);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), cur);
    // A click on the list's scroll bar scrolls and keeps it open.
    RECT wr;
    GetWindowRect(list, &wr);
    POINT bar{wr.right - 3 - wr.left, wr.bottom - 4 - wr.top};
    POINT origin{0, 0};
    ClientToScreen(list, &origin);
    wt::Click(list, {wr.left + bar.x - origin.x, wr.top + bar.y - origin.y});
    env.PumpUntilIdle();
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetCapture(), list);
    EXPECT_EQ(SendMessage(cb, CB_GETTOPINDEX, 0, 0), top + 4);
    // A pick from a scrolled list takes the row under the pointer.
    int now = static_cast<int>(SendMessage(cb, CB_GETTOPINDEX, 0, 0));
    wt::Click(list, {10, row + row / 2});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), now + 1);
}

TEST(ComboPopup, OpensAboveWhenTheScreenEndsBelow)
{
    wt::Environment env;
    Parent p;
    RECT work;
    SystemParametersInfo(SPI_GETWORKAREA, 0, &work, 0);
    SetWindowPos(p.hwnd, nullptr, 100, work.bottom - 120, 400, 120, SWP_NOZORDER);
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 70, {10, 60, 200, 82});
    Fill(cb, 20);
    SendMessage(cb, CB_SETDROPPEDWIDTH, 300, 0);
    SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
    env.PumpUntilIdle();
    RECT lr, cr;
    GetWindowRect(ListOf(cb), &lr);
    GetWindowRect(cb, &cr);
    EXPECT_EQ(lr.bottom, cr.top);
    EXPECT_EQ(lr.right - lr.left, 300);
    EXPECT_GE(lr.top, work.top);
    SendMessage(cb, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST(ComboPopup, DestroyedWhileOpen)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWN | CBS_HASSTRINGS, 70, {10, 10, 200, 32});
    Fill(cb, 4);
    SetFocus(cb);
    SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
    env.PumpUntilIdle();
    HWND list = ListOf(cb);
    ASSERT_EQ(GetCapture(), list);
    DestroyWindow(cb);
    env.PumpUntilIdle();
    EXPECT_FALSE(IsWindow(list));
    EXPECT_EQ(GetCapture(), nullptr);
    // The next combo opens normally.
    HWND next = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 72, {10, 40, 200, 62});
    Fill(next, 2);
    SendMessage(next, CB_SHOWDROPDOWN, TRUE, 0);
    EXPECT_TRUE(SendMessage(next, CB_GETDROPPEDSTATE, 0, 0));
    SendMessage(next, CB_SHOWDROPDOWN, FALSE, 0);
}

TEST(ListBoxSelection, ExtendedSelectionRangesAndScrolling)
{
    wt::Environment env;
    Parent p;
    HWND lb = p.Add(WC_LISTBOX, u"", LBS_NOTIFY | LBS_EXTENDEDSEL | LBS_HASSTRINGS | WS_VSCROLL, 90, {10, 10, 200, 110});
    for (int i = 0; i < 40; ++i) {
        std::u16string s = u"row ";
        for (char c : std::to_string(i)) s += static_cast<char16_t>(c);
        SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s.c_str()));
    }
    int row = static_cast<int>(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0));
    auto selected = [&] {
        int buf[64];
        int n = static_cast<int>(SendMessage(lb, LB_GETSELITEMS, 64, reinterpret_cast<LPARAM>(buf)));
        return std::vector<int>(buf, buf + std::max(n, 0));
    };
    wt::Click(lb, {10, row + 2});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETANCHORINDEX, 0, 0), 1);
    wt::KeyDown(VK_SHIFT);
    wt::Click(lb, {10, 3 * row + 2});
    wt::KeyUp(VK_SHIFT);
    env.PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3}));
    wt::KeyDown(VK_SHIFT);
    wt::KeyPress(VK_DOWN);
    wt::KeyUp(VK_SHIFT);
    env.PumpUntilIdle();
    EXPECT_EQ(selected(), (std::vector<int>{1, 2, 3, 4}));

    SendMessage(lb, LB_SELITEMRANGE, FALSE, MAKELPARAM(2, 3));
    EXPECT_EQ(selected(), (std::vector<int>{1, 4}));
    SendMessage(lb, LB_SELITEMRANGEEX, 10, 12);
    SendMessage(lb, LB_SELITEMRANGEEX, 4, 1); // backwards: deselects
    EXPECT_EQ(selected(), (std::vector<int>{10, 11, 12}));
    EXPECT_EQ(SendMessage(lb, LB_GETSELCOUNT, 0, 0), 3);

    // The top index stops where the last page is full; keys keep the caret in view.
    RECT rc;
    GetClientRect(lb, &rc);
    int page = rc.bottom / row;
    SendMessage(lb, LB_SETTOPINDEX, 39, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 40 - page);
    SetFocus(lb);
    wt::KeyPress(VK_HOME);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 0);
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 40 - page);
    wt::Wheel(lb, {10, 10}, WHEEL_DELTA);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETTOPINDEX, 0, 0), 40 - page - 3);
}

TEST(ListBoxSelection, TypingSearchesIncrementally)
{
    wt::Environment env;
    Parent p;
    HWND lb = p.Add(WC_LISTBOX, u"", LBS_NOTIFY | LBS_HASSTRINGS, 90, {10, 10, 200, 110});
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 91, {210, 10, 380, 32});
    for (const char16_t* s : {u"Arial", u"Geneva", u"Georgia", u"Gill Sans", u"Verdana"}) {
        SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    }
    for (HWND w : {lb, cb}) {
        UINT getSel = w == lb ? LB_GETCURSEL : CB_GETCURSEL;
        SetFocus(w);
        env.RunFor(1500);
        wt::KeyPress('G');
        wt::KeyPress('I');
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(w, getSel, 0, 0), 3) << "\"gi\" typed in a row";
        env.RunFor(1500);
        wt::KeyPress('G');
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(w, getSel, 0, 0), 1) << "after a pause, a new search from the next item";
        wt::KeyPress('G');
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(w, getSel, 0, 0), 2) << "the same letter again steps on";
        wt::KeyPress('E');
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(w, getSel, 0, 0), 2) << "\"gge\" matches nothing: the selection stays";
    }
}

TEST(ListBoxSelection, ShowsWholeRowsUnlessToldNotTo)
{
    wt::Environment env;
    Parent p;
    HWND whole = p.Add(WC_LISTBOX, u"", LBS_HASSTRINGS | WS_BORDER, 90, {10, 10, 150, 110});
    HWND free = p.Add(WC_LISTBOX, u"", LBS_HASSTRINGS | WS_BORDER | LBS_NOINTEGRALHEIGHT, 91, {160, 10, 300, 110});
    int row = static_cast<int>(SendMessage(whole, LB_GETITEMHEIGHT, 0, 0));
    ASSERT_GT(row, 0);
    RECT rc;
    GetClientRect(whole, &rc);
    EXPECT_EQ(rc.bottom % row, 0);
    EXPECT_GT(rc.bottom, 100 - 2 - row);
    GetWindowRect(free, &rc);
    EXPECT_EQ(rc.bottom - rc.top, 100);
    SetWindowPos(whole, nullptr, 0, 0, 140, row * 3 + row / 2 + 2, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(whole, &rc);
    EXPECT_EQ(rc.bottom, row * 3);
    SetWindowPos(whole, nullptr, 0, 0, 140, 3, SWP_NOMOVE | SWP_NOZORDER);
    GetClientRect(whole, &rc);
    EXPECT_LT(rc.bottom, row) << "cutting never makes it taller than asked";
}

TEST(ComboPopup, ClosesWhenAnotherProgramTakesTheForeground)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 70, {10, 10, 200, 32});
    Fill(cb, 3);
    SetActiveWindow(p.hwnd);
    SetFocus(cb);
    env.PumpUntilIdle();
    auto* host = static_cast<QWidget*>(win::HostWidgetOf(p.hwnd));
    ASSERT_TRUE(host);
    host->activateWindow();
    env.PumpUntilIdle();
    SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
    env.PumpUntilIdle();
    ASSERT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    p.notices.clear();
    QApplication::setActiveWindow(nullptr); // what the host does when the user switches programs
    env.PumpUntilIdle();
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(GetCapture(), nullptr);
    EXPECT_EQ(ListCodes(p, 70), (std::vector<UINT>{CBN_CLOSEUP, CBN_SELENDCANCEL}));
}

namespace {
std::vector<UINT> g_dialogCombo;
INT_PTR ComboDialogProc(HWND dlg, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_COMMAND && LOWORD(wp) == 300) g_dialogCombo.push_back(HIWORD(wp));
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) EndDialog(dlg, LOWORD(wp));
    return msg == WM_INITDIALOG ? TRUE : FALSE;
}
} // namespace

TEST(ComboPopup, EditableComboKeysInADialog)
{
    wt::Environment env;
    Parent p;
    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.cx = 160;
    t.cy = 80;
    t.controls = {
        {WS_VISIBLE | CBS_DROPDOWN | CBS_HASSTRINGS | CBS_AUTOHSCROLL | WS_TABSTOP, 0, 8, 8, 100, 80, 300, u"ComboBox", u""},
        {WS_VISIBLE | BS_DEFPUSHBUTTON | WS_TABSTOP, 0, 8, 50, 50, 14, IDOK, u"Button", u"OK"},
        {WS_VISIBLE | BS_PUSHBUTTON | WS_TABSTOP, 0, 70, 50, 50, 14, IDCANCEL, u"Button", u"Cancel"},
    };
    g_dialogCombo.clear();
    bool droppedByF4 = false, openAfterEsc = true, textAfterDown = false;
    int selAfterEnter = -1;
    win::QueueDialogStep([&](HWND dlg) {
        HWND cb = GetDlgItem(dlg, 300);
        for (const char16_t* s : {u"10px", u"12px", u"14px"}) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        SendMessage(cb, CB_SETCURSEL, 0, 0);
        wt::KeyPress(VK_DOWN); // in the edit field: the next item
        wt::KeyPress(VK_F4);
    });
    win::QueueDialogStep([&](HWND dlg) {
        HWND cb = GetDlgItem(dlg, 300);
        textAfterDown = TextOf(cb) == u"12px";
        droppedByF4 = SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0) != 0;
        wt::KeyPress(VK_DOWN);
        wt::KeyPress(VK_RETURN); // closes the list; the dialog stays
    });
    win::QueueDialogStep([&](HWND dlg) {
        HWND cb = GetDlgItem(dlg, 300);
        selAfterEnter = static_cast<int>(SendMessage(cb, CB_GETCURSEL, 0, 0));
        SendMessage(cb, CB_SHOWDROPDOWN, TRUE, 0);
        wt::KeyPress(VK_ESCAPE); // closes the list; the dialog stays
    });
    win::QueueDialogStep([&](HWND dlg) {
        openAfterEsc = IsWindowVisible(dlg) && !SendMessage(GetDlgItem(dlg, 300), CB_GETDROPPEDSTATE, 0, 0);
        wt::KeyPress(VK_RETURN); // now the default button
    });
    EXPECT_EQ(DialogBoxIndirectParam(nullptr, t, p.hwnd, ComboDialogProc, 0), IDOK);
    EXPECT_TRUE(textAfterDown);
    EXPECT_TRUE(droppedByF4);
    EXPECT_EQ(selAfterEnter, 2);
    EXPECT_TRUE(openAfterEsc);
    std::vector<UINT> picks;
    for (UINT c : g_dialogCombo)
        if (c == CBN_SELENDOK || c == CBN_SELENDCANCEL) picks.push_back(c);
    EXPECT_EQ(picks, (std::vector<UINT>{CBN_SELENDOK, CBN_SELENDCANCEL}));
}
