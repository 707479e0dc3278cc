// The framework's list box and combo box objects: member functions, and owner draw answered by
// the control's own class when the owner leaves it.
#include "win/AfxListBox.h"
#include "win/testing/Harness.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace wt = win::testing;

namespace {

// A sorted owner-drawn list of numbers (no strings): the class orders, measures and draws them.
class NumberList : public CListBox {
public:
    std::vector<UINT> drawn, deleted, focusDrawn;
    int measured = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT mis) override
    {
        ++measured;
        mis->itemHeight = 19;
    }
    int CompareItem(LPCOMPAREITEMSTRUCT cis) override
    {
        return cis->itemData1 < cis->itemData2 ? -1 : cis->itemData1 > cis->itemData2 ? 1 : 0;
    }
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        (dis->itemAction == ODA_FOCUS ? focusDrawn : drawn).push_back(static_cast<UINT>(dis->itemData));
    }
    void DeleteItem(LPDELETEITEMSTRUCT dis) override { deleted.push_back(static_cast<UINT>(dis->itemData)); }
    int VKeyToItem(UINT key, UINT) override { return key == VK_END ? 0 : -1; } // End goes to the first row
};

} // namespace

TEST(AfxListControls, OwnerDrawAnsweredByTheControlsClass)
{
    wt::Environment env;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    NumberList list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_SORT | LBS_OWNERDRAWFIXED | LBS_NOTIFY | LBS_WANTKEYBOARDINPUT,
                            RECT{10, 10, 200, 150}, &owner, 40));
    EXPECT_EQ(list.measured, 1);
    EXPECT_EQ(list.GetItemHeight(0), 19);
    for (uintptr_t n : {30u, 10u, 20u}) list.AddString(reinterpret_cast<LPCWSTR>(n));
    std::vector<DWORD_PTR> order;
    for (int i = 0; i < list.GetCount(); ++i) order.push_back(list.GetItemData(i));
    EXPECT_EQ(order, (std::vector<DWORD_PTR>{10, 20, 30}));
    env.PumpUntilIdle();
    ::UpdateWindow(list.m_hWnd);
    EXPECT_EQ(list.drawn, (std::vector<UINT>{10, 20, 30}));

    EXPECT_TRUE(list.focusDrawn.empty());
    list.SetCurSel(2);
    ::SetFocus(list.m_hWnd);
    env.PumpUntilIdle();
    ::UpdateWindow(list.m_hWnd);
    EXPECT_EQ(list.focusDrawn, std::vector<UINT>{30}) << "the focus mark is drawn apart, on the current row";
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(list.GetCurSel(), 0) << "VKeyToItem's answer";

    list.DeleteString(1);
    EXPECT_EQ(list.deleted, (std::vector<UINT>{20}));
    list.DestroyWindow();
    EXPECT_EQ(list.deleted, (std::vector<UINT>{20, 30, 10}));
    owner.DestroyWindow();
}

TEST(AfxListControls, MemberFunctions)
{
    wt::Environment env;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    CListBox list;
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_HASSTRINGS | LBS_EXTENDEDSEL, RECT{10, 10, 150, 100}, &owner, 41));
    for (const char16_t* s : {u"alpha", u"beta", u"gamma"}) list.AddString(s);
    CString text;
    list.GetText(1, text);
    EXPECT_EQ(text, CString(u"beta"));
    list.GetText(7, text);
    EXPECT_TRUE(text.IsEmpty());
    list.SelItemRange(TRUE, 0, 1);
    int sel[4] = {};
    EXPECT_EQ(list.GetSelItems(4, sel), 2);
    BOOL outside = FALSE;
    EXPECT_EQ(list.ItemFromPoint(CPoint(5, 2), outside), 0u);
    EXPECT_FALSE(outside);
    list.ItemFromPoint(CPoint(5, 85), outside);
    EXPECT_TRUE(outside);

    CComboBox combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS, RECT{160, 10, 290, 150}, &owner, 42));
    combo.AddString(u"UTF-8");
    combo.AddString(u"Latin-1");
    combo.SetItemData(1, 28591);
    EXPECT_EQ(combo.FindStringExact(-1, u"latin-1"), 1);
    EXPECT_EQ(combo.SelectString(-1, u"UT"), 0);
    combo.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"Latin-1"));
    EXPECT_EQ(combo.GetItemData(1), 28591u);
    combo.ShowDropDown();
    EXPECT_TRUE(combo.GetDroppedState());
    combo.ShowDropDown(FALSE);
    EXPECT_FALSE(combo.GetDroppedState());
    EXPECT_EQ(combo.SetDroppedWidth(250), 250);
    owner.DestroyWindow();
}

TEST(AfxListControls, ExtendedComboWithImages)
{
    wt::Environment env;
    CWnd owner;
    ASSERT_TRUE(owner.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr));
    struct Heard {
        std::vector<UINT> commands;
        std::vector<UINT> notes;
    } heard;
    // The owner's messages, seen through a subclass of its window.
    static Heard* s_heard = nullptr;
    static WNDPROC s_previous = nullptr;
    s_heard = &heard;
    s_previous = reinterpret_cast<WNDPROC>(::SetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(
        +[](HWND h, UINT m, WPARAM w, LPARAM l) -> LRESULT {
            if (m == WM_COMMAND && LOWORD(w) == 57357) s_heard->commands.push_back(HIWORD(w));
            if (m == WM_NOTIFY) s_heard->notes.push_back(reinterpret_cast<NMHDR*>(l)->code);
            return ::CallWindowProc(s_previous, h, m, w, l);
        })));

    CComboBoxEx fonts;
    ASSERT_TRUE(fonts.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_DROPDOWN | CBS_AUTOHSCROLL, RECT{10, 10, 200, 300}, &owner, 57357));
    RECT rc;
    ::GetWindowRect(fonts.m_hWnd, &rc);
    EXPECT_LT(rc.bottom - rc.top, 40) << "as tall as its field";
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    EXPECT_EQ(fonts.SetImageList(images), nullptr);
    EXPECT_GE(fonts.GetItemHeight(0), 17) << "rows fit the images";
    const char16_t* names[] = {u"Arial", u"Georgia", u"-----"};
    for (int i = 0; i < 3; ++i) {
        COMBOBOXEXITEMW item{};
        item.mask = CBEIF_TEXT | CBEIF_LPARAM | (i < 2 ? CBEIF_IMAGE | CBEIF_SELECTEDIMAGE : 0);
        item.iItem = i;
        item.pszText = const_cast<LPWSTR>(names[i]);
        item.iImage = item.iSelectedImage = i;
        item.lParam = 9 + i;
        EXPECT_EQ(fonts.InsertItem(&item), i);
    }
    EXPECT_EQ(fonts.GetCount(), 3);
    EXPECT_EQ(fonts.GetItemData(1), 10u) << "CB_GETITEMDATA answers the item's data";
    char16_t buf[32] = {};
    COMBOBOXEXITEMW got{};
    got.mask = CBEIF_TEXT | CBEIF_IMAGE | CBEIF_LPARAM;
    got.iItem = 1;
    got.pszText = buf;
    got.cchTextMax = 32;
    ASSERT_TRUE(fonts.GetItem(&got));
    EXPECT_EQ(std::u16string(buf), u"Georgia");
    EXPECT_EQ(got.iImage, 1);
    got.mask = CBEIF_TEXT;
    got.pszText = const_cast<LPWSTR>(u"Georgia Pro");
    EXPECT_TRUE(fonts.SetItem(&got));
    CString text;
    fonts.GetLBText(1, text);
    EXPECT_EQ(text, CString(u"Georgia Pro"));
    EXPECT_EQ(fonts.GetItemData(1), 10u) << "a new text keeps the item's data";

    // The inner combo's notifications arrive as the extended combo's; typing begins and ends an edit.
    CWnd* edit = fonts.GetEditCtrl();
    ASSERT_TRUE(edit && edit->m_hWnd);
    ::SetFocus(edit->m_hWnd);
    wt::KeyPress('V');
    env.PumpUntilIdle();
    EXPECT_TRUE(fonts.HasEditChanged());
    ::SetFocus(owner.m_hWnd);
    env.PumpUntilIdle();
    EXPECT_NE(std::find(heard.commands.begin(), heard.commands.end(), CBN_EDITCHANGE), heard.commands.end());
    EXPECT_NE(std::find(heard.commands.begin(), heard.commands.end(), CBN_KILLFOCUS), heard.commands.end());
    EXPECT_NE(std::find(heard.notes.begin(), heard.notes.end(), CBEN_ENDEDITW), heard.notes.end());
    EXPECT_FALSE(fonts.HasEditChanged());

    heard.notes.clear();
    EXPECT_EQ(fonts.DeleteItem(0), 2);
    EXPECT_EQ(heard.notes, std::vector<UINT>{CBEN_DELETEITEM});
    EXPECT_EQ(fonts.GetItemData(0), 10u);
    fonts.DestroyWindow();
    ImageList_Destroy(images);
    ::SetWindowLongPtr(owner.m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(s_previous));
    owner.DestroyWindow();
}
