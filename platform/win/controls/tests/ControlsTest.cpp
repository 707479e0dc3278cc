#include "TestParent.h"

#include "win/Imm.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

WNDPROC g_oldProc = nullptr;
int g_eaten = 0;
LRESULT EatClicks(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_LBUTTONDOWN) {
        ++g_eaten;
        return 0;
    }
    return CallWindowProc(g_oldProc, h, msg, wp, lp);
}

} // namespace

TEST(Button, ClicksChecksAndRadioGroups)
{
    wt::Environment env;
    Parent p;
    HWND push = p.Add(WC_BUTTON, u"Push", BS_PUSHBUTTON, 10, {10, 10, 110, 40});
    HWND check = p.Add(WC_BUTTON, u"Check", BS_AUTOCHECKBOX, 11, {10, 50, 110, 70});
    HWND tri = p.Add(WC_BUTTON, u"Tri", BS_AUTO3STATE, 12, {10, 80, 110, 100});
    HWND r1 = p.Add(WC_BUTTON, u"One", BS_AUTORADIOBUTTON | WS_GROUP, 13, {150, 10, 250, 30});
    HWND r2 = p.Add(WC_BUTTON, u"Two", BS_AUTORADIOBUTTON, 14, {150, 40, 250, 60});
    HWND r3 = p.Add(WC_BUTTON, u"Three", BS_AUTORADIOBUTTON, 15, {150, 70, 250, 90});
    HWND other = p.Add(WC_BUTTON, u"Other", BS_AUTORADIOBUTTON | WS_GROUP, 16, {150, 100, 250, 120});
    env.PumpUntilIdle();

    wt::Click(push, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(10), std::vector<UINT>{BN_CLICKED});

    // Pressing, then leaving the button before release, is no click.
    wt::MouseDown(push, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, BST_PUSHED);
    wt::MouseMove(push, {300, 5});
    wt::MouseUp(push, {300, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(10).size(), 1u);
    EXPECT_EQ(SendMessage(push, BM_GETSTATE, 0, 0) & BST_PUSHED, 0);

    wt::Click(check, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));
    SendMessage(check, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_UNCHECKED));
    EXPECT_EQ(p.Codes(11), (std::vector<UINT>{BN_CLICKED, BN_CLICKED}));

    // Three states cycle; a two-state box takes "indeterminate" as checked.
    for (WPARAM expected : {BST_CHECKED, BST_INDETERMINATE, BST_UNCHECKED}) {
        SendMessage(tri, BM_CLICK, 0, 0);
        EXPECT_EQ(SendMessage(tri, BM_GETCHECK, 0, 0), static_cast<LRESULT>(expected));
    }
    SendMessage(check, BM_SETCHECK, BST_INDETERMINATE, 0);
    EXPECT_EQ(SendMessage(check, BM_GETCHECK, 0, 0), static_cast<LRESULT>(BST_CHECKED));

    SendMessage(other, BM_SETCHECK, BST_CHECKED, 0);
    SendMessage(r2, BM_CLICK, 0, 0);
    SendMessage(r3, BM_CLICK, 0, 0);
    EXPECT_EQ(SendMessage(r1, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(r2, BM_GETCHECK, 0, 0), 0);
    EXPECT_EQ(SendMessage(r3, BM_GETCHECK, 0, 0), 1);
    EXPECT_EQ(SendMessage(other, BM_GETCHECK, 0, 0), 1) << "another group is left alone";

    // Disabled buttons ignore clicks; Space on a focused button clicks it.
    EnableWindow(push, FALSE);
    SendMessage(push, BM_CLICK, 0, 0);
    EXPECT_EQ(p.Codes(10).size(), 1u);
    EnableWindow(push, TRUE);
    SetFocus(push);
    wt::KeyPress(VK_SPACE);
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(10).size(), 2u);

    // Dialog codes tell the dialog manager what each style is.
    EXPECT_TRUE(SendMessage(push, WM_GETDLGCODE, 0, 0) & DLGC_UNDEFPUSHBUTTON);
    EXPECT_TRUE(SendMessage(r1, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON);
    SendMessage(push, BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
    EXPECT_TRUE(SendMessage(push, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON);
}

TEST(Button, SubclassSeesInputFirstAndOwnerDrawPaintsThroughParent)
{
    wt::Environment env;
    Parent p;
    std::vector<DRAWITEMSTRUCT> draws;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_DRAWITEM) return kNotHandled;
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        draws.push_back(*dis);
        FillRect(dis->hDC, &dis->rcItem, GetSysColorBrush((dis->itemState & ODS_SELECTED) ? COLOR_HIGHLIGHT : COLOR_WINDOWTEXT));
        return TRUE;
    };
    HWND od = p.Add(WC_BUTTON, u"", BS_OWNERDRAW, 20, {10, 10, 60, 40});
    env.PumpUntilIdle();
    ASSERT_FALSE(draws.empty());
    EXPECT_EQ(draws.back().CtlType, ODT_BUTTON);
    EXPECT_EQ(draws.back().CtlID, 20u);
    EXPECT_EQ(draws.back().hwndItem, od);
    EXPECT_EQ(draws.back().itemState & ODS_SELECTED, 0u);
    auto shot = wt::Screenshot(od, true);
    EXPECT_EQ(shot.Pixel(5, 5), GetSysColor(COLOR_WINDOWTEXT));

    SendMessage(od, BM_SETSTATE, TRUE, 0);
    env.PumpUntilIdle();
    EXPECT_TRUE(draws.back().itemState & ODS_SELECTED);
    EXPECT_EQ(wt::Screenshot(od, true).Pixel(5, 5), GetSysColor(COLOR_HIGHLIGHT));
    SendMessage(od, BM_SETSTATE, FALSE, 0);

    // A subclass that eats the button-down message leaves the control without a click.
    g_eaten = 0;
    g_oldProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(od, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EatClicks)));
    wt::Click(od, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(g_eaten, 1);
    EXPECT_TRUE(p.Codes(20).empty());
    SetWindowLongPtr(od, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_oldProc));
    env.RunFor(1000); // not a double click
    wt::Click(od, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(20), std::vector<UINT>{BN_CLICKED});
}

TEST(Edit, TypingNotificationsLimitsAndStyles)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"", ES_AUTOHSCROLL, 30, {10, 10, 200, 30});
    SetFocus(e);
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(30), std::vector<UINT>{EN_SETFOCUS});
    p.notices.clear();

    for (int vk : {'A', 'B', 'C'}) wt::KeyPress(vk);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"abc");
    EXPECT_EQ(p.Codes(30), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE, EN_UPDATE, EN_CHANGE}));
    EXPECT_TRUE(SendMessage(e, EM_GETMODIFY, 0, 0));

    // Caret moves and Backspace.
    wt::KeyPress(VK_LEFT);
    wt::KeyPress(VK_BACK);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"ac");
    DWORD a = 9, b = 9;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    EXPECT_EQ(a, 1u);
    EXPECT_EQ(b, 1u);

    // Replacing a selection, undo, and the limit with EN_MAXTEXT.
    SendMessage(e, EM_SETSEL, 0, -1);
    SendMessage(e, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"hello"));
    EXPECT_EQ(TextOf(e), u"hello");
    EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(e), u"ac");
    SendMessage(e, EM_LIMITTEXT, 4, 0);
    SendMessage(e, EM_SETSEL, 2, 2);
    p.notices.clear();
    SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"xyz"));
    EXPECT_EQ(TextOf(e), u"acxy");
    EXPECT_EQ(p.Codes(30), (std::vector<UINT>{EN_UPDATE, EN_CHANGE, EN_MAXTEXT}));
    p.notices.clear();
    wt::KeyPress('Q');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"acxy");
    EXPECT_EQ(p.Codes(30), std::vector<UINT>{EN_MAXTEXT});

    // SetWindowText resets the modify flag and still reports the change.
    p.notices.clear();
    SetWindowText(e, u"new");
    EXPECT_FALSE(SendMessage(e, EM_GETMODIFY, 0, 0));
    EXPECT_EQ(p.Codes(30), (std::vector<UINT>{EN_UPDATE, EN_CHANGE}));

    struct Case {
        DWORD style;
        std::u16string typed;
        std::u16string expected;
    };
    const Case cases[] = {
        {ES_NUMBER, u"a1b2", u"12"},
        {ES_UPPERCASE, u"MiX", u"MIX"},
        {ES_LOWERCASE, u"MiX", u"mix"},
        {ES_READONLY, u"abc", u""},
        {ES_MULTILINE | ES_WANTRETURN, u"a\rb", u"a\r\nb"},
        {0, u"a\rb", u"ab"},
    };
    for (const Case& c : cases) {
        HWND x = p.Add(WC_EDIT, u"", c.style, 31, {10, 40, 200, 60});
        for (char16_t ch : c.typed) SendMessage(x, WM_CHAR, ch, 0);
        EXPECT_EQ(TextOf(x), c.expected) << "style " << c.style;
        DestroyWindow(x);
    }
    HWND pw = p.Add(WC_EDIT, u"", ES_PASSWORD, 32);
    EXPECT_EQ(SendMessage(pw, EM_GETPASSWORDCHAR, 0, 0), u'*');
}

TEST(Edit, CompositionArrivesAsCharacters)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"x", 0, 40, {10, 10, 200, 30});
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 1, 1);
    env.PumpUntilIdle();
    wt::MessageSpy spy(e);
    win::InjectComposition(u"ni", 2);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"x") << "the preedit is not text yet";
    win::InjectCommit(u"\u4f60\u597d");
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"x\u4f60\u597d");
    EXPECT_EQ(spy.Names(WM_CHAR, WM_CHAR).size(), 2u);
    std::vector<UINT> kinds;
    for (UINT m : spy.Messages(e))
        if (m >= WM_IME_STARTCOMPOSITION && m <= WM_IME_KEYUP && (kinds.empty() || kinds.back() != m)) kinds.push_back(m);
    // The result comes as WM_IME_CHAR while the final WM_IME_COMPOSITION is handled, before the end.
    EXPECT_EQ(kinds, (std::vector<UINT>{WM_IME_STARTCOMPOSITION, WM_IME_COMPOSITION, WM_IME_CHAR, WM_IME_ENDCOMPOSITION}));
    // The composition window was placed at the caret.
    HIMC imc = ImmGetContext(e);
    COMPOSITIONFORM cf{};
    ImmGetCompositionWindow(imc, &cf);
    ImmReleaseContext(e, imc);
    EXPECT_EQ(cf.dwStyle, CFS_POINT);
    EXPECT_GT(cf.ptCurrentPos.x, 1);
}

TEST(ListBox, ItemsSelectionAndNotifications)
{
    wt::Environment env;
    Parent p;
    HWND lb = p.Add(WC_LISTBOX, u"", LBS_NOTIFY | LBS_SORT | LBS_HASSTRINGS, 50, {10, 10, 200, 200});
    for (const char16_t* s : {u"pear", u"Apple", u"fig", u"banana"})
        SendMessage(lb, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    char16_t buf[32];
    std::vector<std::u16string> order;
    for (int i = 0; i < SendMessage(lb, LB_GETCOUNT, 0, 0); ++i) {
        SendMessage(lb, LB_GETTEXT, i, reinterpret_cast<LPARAM>(buf));
        order.push_back(buf);
    }
    EXPECT_EQ(order, (std::vector<std::u16string>{u"Apple", u"banana", u"fig", u"pear"}));
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"B")), 1);
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRING, 1, reinterpret_cast<LPARAM>(u"a")), 0) << "the search wraps";
    EXPECT_EQ(SendMessage(lb, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"fi")), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_GETTEXTLEN, 9, 0), LB_ERR);
    EXPECT_EQ(SendMessage(lb, LB_DELETESTRING, 9, 0), LB_ERR);

    // Programmatic selection is silent; the user's is told.
    EXPECT_EQ(SendMessage(lb, LB_SETCURSEL, 2, 0), 2);
    EXPECT_TRUE(p.Codes(50).empty());
    RECT item;
    SendMessage(lb, LB_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&item));
    wt::Click(lb, {item.left + 3, item.top + 2});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 1);
    wt::KeyPress(VK_DOWN);
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 3);
    auto codes = p.Codes(50);
    EXPECT_EQ(std::count(codes.begin(), codes.end(), LBN_SELCHANGE), 3);
    env.RunFor(1000);
    SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&item));
    wt::Click(lb, {item.left + 3, item.top + 2});
    wt::Click(lb, {item.left + 3, item.top + 2});
    env.PumpUntilIdle();
    codes = p.Codes(50);
    EXPECT_EQ(codes.back(), LBN_DBLCLK);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), 2);

    // Deleting the selected item clears the selection; the items after it move up.
    SendMessage(lb, LB_SETCURSEL, 1, 0);
    SendMessage(lb, LB_DELETESTRING, 1, 0);
    EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), LB_ERR);
    SendMessage(lb, LB_GETTEXT, 1, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(std::u16string(buf), u"fig");
}

TEST(ListBox, OwnerDrawAndKeyboardHook)
{
    wt::Environment env;
    Parent p;
    int measured = 0;
    std::vector<UINT> drawn, deleted;
    LRESULT vkeyAnswer = -1;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        switch (msg) {
        case WM_MEASUREITEM:
            ++measured;
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 20;
            return TRUE;
        case WM_DRAWITEM:
            drawn.push_back(reinterpret_cast<DRAWITEMSTRUCT*>(lp)->itemID);
            return TRUE;
        case WM_DELETEITEM:
            deleted.push_back(static_cast<UINT>(reinterpret_cast<DELETEITEMSTRUCT*>(lp)->itemData));
            return TRUE;
        case WM_VKEYTOITEM:
            return vkeyAnswer;
        default:
            return kNotHandled;
        }
    };
    HWND lb = p.Add(WC_LISTBOX, u"", LBS_NOTIFY | LBS_OWNERDRAWFIXED | LBS_WANTKEYBOARDINPUT, 60, {10, 10, 200, 200});
    EXPECT_EQ(measured, 1);
    for (LPARAM v : {101, 102, 103}) SendMessage(lb, LB_ADDSTRING, 0, v);
    EXPECT_EQ(SendMessage(lb, LB_GETITEMDATA, 1, 0), 102) << "without strings the value is the item data";
    EXPECT_EQ(SendMessage(lb, LB_GETITEMHEIGHT, 0, 0), 20);
    env.PumpUntilIdle();
    EXPECT_EQ(drawn, (std::vector<UINT>{0, 1, 2}));
    RECT r;
    SendMessage(lb, LB_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 40);

    SendMessage(lb, LB_SETCURSEL, 0, 0);
    SetFocus(lb);
    struct Case {
        LRESULT answer;
        int expectedSel;
    };
    for (Case c : {Case{-2, 0}, Case{-1, 1}, Case{2, 2}}) {
        vkeyAnswer = c.answer;
        wt::KeyPress(VK_DOWN);
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(lb, LB_GETCURSEL, 0, 0), c.expectedSel) << "answer " << c.answer;
    }
    SendMessage(lb, LB_DELETESTRING, 0, 0);
    EXPECT_EQ(deleted, std::vector<UINT>{101});
    DestroyWindow(lb);
    EXPECT_EQ(deleted, (std::vector<UINT>{101, 103, 102}));
}

TEST(ComboBox, ListAndDropDownNotifications)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 70, {10, 10, 200, 32});
    for (const char16_t* s : {u"UTF-8", u"Latin-1", u"Shift_JIS"}) SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 1, 0), 1);
    EXPECT_EQ(TextOf(cb), u"Latin-1");
    EXPECT_EQ(SendMessage(cb, CB_SETCURSEL, 7, 0), CB_ERR);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), CB_ERR);
    SendMessage(cb, CB_SETCURSEL, 0, 0);
    SetFocus(cb);
    env.PumpUntilIdle();
    p.notices.clear();
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 1);
    wt::KeyPress(VK_F4);
    env.PumpUntilIdle();
    EXPECT_TRUE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    wt::KeyPress(VK_ESCAPE);
    env.PumpUntilIdle();
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(p.Codes(70), (std::vector<UINT>{CBN_SELCHANGE, CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));

    // The mouse opens the list under the field and picks from it; a click elsewhere closes it.
    p.notices.clear();
    env.RunFor(1000);
    wt::Click(cb, {20, 10});
    env.PumpUntilIdle();
    COMBOBOXINFO info{};
    info.cbSize = sizeof info;
    ASSERT_TRUE(GetComboBoxInfo(cb, &info));
    HWND list = info.hwndList;
    ASSERT_TRUE(list);
    EXPECT_TRUE(IsWindowVisible(list));
    RECT lr, cr;
    GetWindowRect(list, &lr);
    GetWindowRect(cb, &cr);
    EXPECT_EQ(lr.top, cr.bottom);
    int rowHeight = (lr.bottom - lr.top - 2) / 3;
    wt::MouseMove(list, {10, rowHeight * 2 + 2});
    wt::Click(list, {10, rowHeight * 2 + 2});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
    EXPECT_FALSE(IsWindowVisible(list));
    auto listCodes = [&] {
        std::vector<UINT> out;
        for (UINT c : p.Codes(70))
            if (c != CBN_SETFOCUS && c != CBN_KILLFOCUS) out.push_back(c);
        return out;
    };
    EXPECT_EQ(listCodes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_SELCHANGE, CBN_CLOSEUP, CBN_SELENDOK}));
    p.notices.clear();
    env.RunFor(1000);
    wt::Click(cb, {20, 10});
    env.PumpUntilIdle();
    wt::Click(p.hwnd, {300, 250});
    env.PumpUntilIdle();
    EXPECT_FALSE(SendMessage(cb, CB_GETDROPPEDSTATE, 0, 0));
    EXPECT_EQ(listCodes(), (std::vector<UINT>{CBN_DROPDOWN, CBN_CLOSEUP, CBN_SELENDCANCEL}));
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);

    // A drop-down combo types into its edit child and reports the edits as its own.
    HWND dd = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWN | CBS_HASSTRINGS, 71, {10, 40, 200, 62});
    SendMessage(dd, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(u"one"));
    SetFocus(dd);
    wt::KeyPress('Z');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(dd), u"z");
    auto codes = p.Codes(71);
    EXPECT_NE(std::find(codes.begin(), codes.end(), CBN_EDITCHANGE), codes.end());
    SendMessage(dd, CB_SETCURSEL, 0, 0);
    EXPECT_EQ(TextOf(dd), u"one");
}

TEST(Progress, RangeStepAndClamp)
{
    wt::Environment env;
    Parent p;
    HWND pb = p.Add(PROGRESS_CLASS, u"", 0, 80, {10, 10, 110, 30});
    SendMessage(pb, PBM_SETRANGE32, 0, 50);
    EXPECT_EQ(SendMessage(pb, PBM_SETPOS, 80, 0), 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 50);
    SendMessage(pb, PBM_SETPOS, -5, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 0);
    SendMessage(pb, PBM_SETSTEP, 20, 0);
    SendMessage(pb, PBM_STEPIT, 0, 0);
    SendMessage(pb, PBM_DELTAPOS, 5, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 25);
    env.PumpUntilIdle();
    auto shot = wt::Screenshot(pb, true);
    EXPECT_EQ(shot.Pixel(10, 10), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(shot.Pixel(90, 10), GetSysColor(COLOR_BTNFACE));
}

TEST(ComboBox, FindAndSelectStringSearchTable)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 70, {10, 10, 200, 200});
    for (const char16_t* s : {u"UTF-8", u"utf-16", u"Latin-1", u"UTF-8 (BOM)", u"Western"})
        SendMessage(cb, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
    struct Case {
        const char* what;
        UINT msg;
        int start;
        const char16_t* key;
        LRESULT expected;
    };
    // The search starts after the start index, wraps past the end, ignores case; -1 starts at the top.
    const Case cases[] = {
        {"exact ignores case", CB_FINDSTRINGEXACT, -1, u"LATIN-1", 2},
        {"exact wants the whole text", CB_FINDSTRINGEXACT, -1, u"UTF", CB_ERR},
        {"exact after the start", CB_FINDSTRINGEXACT, 0, u"utf-8", 0}, // wraps back to item 0
        {"prefix from the top", CB_FINDSTRING, -1, u"utf", 0},
        {"prefix after the start", CB_FINDSTRING, 0, u"utf", 1},
        {"prefix after the start, case", CB_FINDSTRING, 1, u"UTF-8", 3},
        {"prefix wraps", CB_FINDSTRING, 3, u"utf-1", 1},
        {"no match", CB_FINDSTRING, -1, u"Eastern", CB_ERR},
        {"start past the end is the top", CB_FINDSTRING, 99, u"w", 4},
        {"select by prefix", CB_SELECTSTRING, -1, u"lat", 2},
        {"select after the start", CB_SELECTSTRING, 0, u"u", 1},
    };
    for (const Case& c : cases) {
        SendMessage(cb, CB_SETCURSEL, 4, 0);
        EXPECT_EQ(SendMessage(cb, c.msg, static_cast<WPARAM>(c.start), reinterpret_cast<LPARAM>(c.key)), c.expected)
            << c.what;
        LRESULT sel = SendMessage(cb, CB_GETCURSEL, 0, 0);
        if (c.msg == CB_SELECTSTRING) EXPECT_EQ(sel, c.expected) << c.what;
        else EXPECT_EQ(sel, 4) << c.what << ": finding selects nothing";
    }
    // A failed selection keeps the current item and the text shown.
    SendMessage(cb, CB_SETCURSEL, 2, 0);
    EXPECT_EQ(SendMessage(cb, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"x")), CB_ERR);
    EXPECT_EQ(SendMessage(cb, CB_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(TextOf(cb), u"Latin-1");
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"")), CB_ERR);
    SendMessage(cb, CB_RESETCONTENT, 0, 0);
    EXPECT_EQ(SendMessage(cb, CB_FINDSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(u"u")), CB_ERR);
}

TEST(ComboBox, EditSelectionOfADropDown)
{
    wt::Environment env;
    Parent p;
    HWND cb = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWN | CBS_AUTOHSCROLL | CBS_HASSTRINGS, 71, {10, 10, 200, 200});
    SetWindowText(cb, u"index.htm");
    struct Case {
        short start, end;
        DWORD expected; // start in the low word, end in the high word
    };
    // -1 as the end runs to the end of the text; -1 as the start clears the selection.
    for (Case c : {Case{0, 5, MAKELONG(0, 5)}, Case{6, -1, MAKELONG(6, 9)}, Case{0, -1, MAKELONG(0, 9)},
                   Case{-1, 0, MAKELONG(9, 9)}}) {
        EXPECT_EQ(SendMessage(cb, CB_SETEDITSEL, 0, MAKELPARAM(c.start, c.end)), TRUE);
        EXPECT_EQ(static_cast<DWORD>(SendMessage(cb, CB_GETEDITSEL, 0, 0)), c.expected) << c.start << ".." << c.end;
    }
    HWND list = p.Add(WC_COMBOBOX, u"", CBS_DROPDOWNLIST | CBS_HASSTRINGS, 72, {10, 40, 200, 200});
    EXPECT_EQ(SendMessage(list, CB_SETEDITSEL, 0, MAKELPARAM(0, 1)), CB_ERR) << "no edit to select in";
}

TEST(ListBox, OwnerSortsItemsWithoutStrings)
{
    wt::Environment env;
    Parent p;
    std::vector<COMPAREITEMSTRUCT> asked;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_MEASUREITEM) {
            reinterpret_cast<MEASUREITEMSTRUCT*>(lp)->itemHeight = 16;
            return TRUE;
        }
        if (msg != WM_COMPAREITEM) return kNotHandled;
        auto* c = reinterpret_cast<COMPAREITEMSTRUCT*>(lp);
        asked.push_back(*c);
        // Descending by value.
        return c->itemData1 > c->itemData2 ? -1 : c->itemData1 < c->itemData2 ? 1 : 0;
    };
    for (LPCWSTR cls : {WC_LISTBOX, WC_COMBOBOX}) {
        bool combo = cls == WC_COMBOBOX;
        DWORD style = combo ? (CBS_DROPDOWNLIST | CBS_SORT | CBS_OWNERDRAWFIXED) : (LBS_SORT | LBS_OWNERDRAWFIXED);
        HWND h = p.Add(cls, u"", style, 80, {10, 10, 200, 200});
        UINT add = combo ? CB_ADDSTRING : LB_ADDSTRING, get = combo ? CB_GETITEMDATA : LB_GETITEMDATA;
        asked.clear();
        for (LPARAM v : {20, 50, 10, 30}) SendMessage(h, add, 0, v);
        std::vector<LRESULT> order;
        for (int i = 0; i < 4; ++i) order.push_back(SendMessage(h, get, static_cast<WPARAM>(i), 0));
        EXPECT_EQ(order, (std::vector<LRESULT>{50, 30, 20, 10})) << (combo ? "combo" : "list");
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked[0].CtlType, combo ? ODT_COMBOBOX : ODT_LISTBOX);
        EXPECT_EQ(asked[0].CtlID, 80u);
        EXPECT_EQ(asked[0].hwndItem, h);
        DestroyWindow(h);
    }
}
