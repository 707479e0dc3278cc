// The framework's list box and combo box objects: member functions, and owner draw answered by
// the control's own class when the owner leaves it.
#include "win/AfxListBox.h"
#include "win/testing/Harness.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wt = win::testing;

namespace {

// A sorted owner-drawn list of numbers (no strings): the class orders, measures and draws them.
class NumberList : public CListBox {
public:
    std::vector<UINT> drawn, deleted;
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
    void DrawItem(LPDRAWITEMSTRUCT dis) override { drawn.push_back(static_cast<UINT>(dis->itemData)); }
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

    list.SetCurSel(2);
    ::SetFocus(list.m_hWnd);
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
