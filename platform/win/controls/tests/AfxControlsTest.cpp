// The framework's objects for the system controls: member functions over the real controls, and
// owner draw handed back to the object.
#include "win/AfxControls.h"
#include "win/testing/Harness.h"
#include "winfw/Clipboard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace wt = win::testing;

namespace {

struct Owner {
    CWnd wnd;
    Owner()
    {
        EXPECT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), u"", WS_POPUP | WS_VISIBLE, 0, 0, 400, 300, nullptr, nullptr));
    }
    ~Owner() { wnd.DestroyWindow(); }
};

class FaceButton : public CButton {
public:
    std::vector<UINT> actions;
    void DrawItem(LPDRAWITEMSTRUCT dis) override { actions.push_back(dis->itemAction); }
};

class PictureStatic : public CStatic {
public:
    int drawn = 0;
    void DrawItem(LPDRAWITEMSTRUCT) override { ++drawn; }
};

} // namespace

TEST(AfxControls, OwnerDrawnButtonsAndStaticsDrawThemselves)
{
    wt::Environment env;
    Owner owner;
    FaceButton face;
    ASSERT_TRUE(face.Create(u"", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 60, 40}, &owner.wnd, 10));
    PictureStatic picture;
    ASSERT_TRUE(picture.Create(u"", WS_CHILD | WS_VISIBLE | SS_OWNERDRAW, RECT{100, 10, 150, 40}, &owner.wnd));
    env.PumpUntilIdle();
    ::UpdateWindow(owner.wnd.m_hWnd);
    EXPECT_EQ(face.actions, std::vector<UINT>{ODA_DRAWENTIRE});
    EXPECT_EQ(picture.drawn, 1);
    face.SetState(TRUE);
    EXPECT_EQ(face.actions.back(), ODA_SELECT);
    EXPECT_EQ(face.GetState() & BST_PUSHED, BST_PUSHED);
    EXPECT_TRUE(face.IsKindOf(RUNTIME_CLASS(CButton)));
    EXPECT_FALSE(picture.IsKindOf(RUNTIME_CLASS(CButton)));

    CStatic image;
    ASSERT_TRUE(image.Create(u"", WS_CHILD | WS_VISIBLE | SS_ICON | SS_CENTERIMAGE, RECT{200, 10, 240, 50}, &owner.wnd));
    HBITMAP colour = CreateBitmap(16, 16, 1, 32, nullptr), mask = CreateBitmap(16, 16, 1, 1, nullptr);
    ICONINFO ii{TRUE, 0, 0, mask, colour};
    HICON icon = CreateIconIndirect(&ii);
    EXPECT_EQ(image.SetIcon(icon), nullptr);
    EXPECT_EQ(image.GetIcon(), icon);
    EXPECT_EQ(image.SetBitmap(colour), nullptr) << "an icon static takes no bitmap";
    image.DestroyWindow();
    DestroyIcon(icon);
    DeleteObject(colour);
    DeleteObject(mask);

    CButton check;
    ASSERT_TRUE(check.Create(u"Check", WS_CHILD | WS_VISIBLE | BS_AUTOCHECKBOX, RECT{10, 50, 100, 70}, &owner.wnd, 11));
    check.SetCheck(BST_CHECKED);
    EXPECT_EQ(check.GetCheck(), BST_CHECKED);
    check.Click();
    EXPECT_EQ(check.GetCheck(), BST_UNCHECKED);
    CButton push;
    ASSERT_TRUE(push.Create(u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 80, 100, 100}, &owner.wnd, 12));
    push.SetButtonStyle(BS_DEFPUSHBUTTON | BS_CENTER);
    EXPECT_EQ(push.GetButtonStyle(), BS_DEFPUSHBUTTON);
    HBITMAP glyph = CreateBitmap(8, 8, 1, 32, nullptr);
    EXPECT_EQ(push.SetBitmap(glyph), nullptr);
    EXPECT_EQ(push.GetBitmap(), glyph);
    EXPECT_EQ(push.GetIcon(), nullptr);
    push.SetBitmap(nullptr);
    DeleteObject(glyph);
}

TEST(AfxControls, EditMembers)
{
    wt::Environment env;
    Owner owner;
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_AUTOVSCROLL, RECT{10, 10, 300, 40}, &owner.wnd, 20));
    EXPECT_TRUE(edit.IsKindOf(RUNTIME_CLASS(CEdit)));
    edit.SetWindowText(u"first\r\nsecond\r\nthird");
    EXPECT_EQ(edit.GetLineCount(), 3);
    EXPECT_EQ(edit.LineIndex(2), 15);
    EXPECT_EQ(edit.LineFromChar(9), 1);
    EXPECT_EQ(edit.GetLine(1), CString(u"second"));
    EXPECT_EQ(edit.GetLine(7), CString());
    WCHAR small[4] = {};
    EXPECT_EQ(edit.GetLine(2, small, 3), 3) << "only what fits";
    EXPECT_EQ(std::u16string(small, 3), u"thi");

    // SetSel scrolls to the caret unless told not to; the selection reads back both ways.
    edit.SetSel(20, 20, TRUE);
    EXPECT_EQ(edit.GetFirstVisibleLine(), 0);
    edit.SetSel(20, 20);
    EXPECT_GT(edit.GetFirstVisibleLine(), 0);
    edit.SetSel(6, 12);
    int a = 0, b = 0;
    edit.GetSel(a, b);
    EXPECT_EQ(a, 6);
    EXPECT_EQ(b, 12);
    EXPECT_EQ(edit.GetSel(), static_cast<DWORD>(MAKELONG(6, 12)));

    edit.ReplaceSel(u"2nd", TRUE);
    EXPECT_TRUE(edit.GetModify());
    EXPECT_TRUE(edit.CanUndo());
    edit.Undo();
    EXPECT_EQ(edit.GetLine(1), CString(u"second"));
    edit.SetSel(0, 5);
    edit.Copy();
    edit.SetSel(0, 0);
    edit.Paste();
    EXPECT_EQ(edit.GetLine(0), CString(u"firstfirst"));
    edit.SetModify(FALSE);
    EXPECT_FALSE(edit.GetModify());
    edit.LimitText(4);
    EXPECT_EQ(edit.GetLimitText(), 4u);
    CPoint p0 = edit.PosFromChar(0);
    EXPECT_EQ(edit.CharFromPos(p0) & 0xFFFF, 0);
    EXPECT_EQ(edit.PosFromChar(1000), CPoint(-1, -1));

    CEdit field;
    ASSERT_TRUE(field.Create(WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, RECT{10, 50, 300, 70}, &owner.wnd, 21));
    EXPECT_TRUE(field.SetCueBanner(u"Find"));
    EXPECT_EQ(field.GetCueBanner(), CString(u"Find"));
    field.SetPasswordChar(u'*');
    EXPECT_EQ(field.GetPasswordChar(), u'*');
    field.SetMargins(3, 5);
    EXPECT_EQ(field.GetMargins(), static_cast<DWORD>(MAKELONG(3, 5)));
    EXPECT_TRUE(field.SetReadOnly());
    EXPECT_TRUE(::GetWindowLongPtr(field.m_hWnd, GWL_STYLE) & ES_READONLY);
}

TEST(AfxControls, ToolTipTools)
{
    wt::Environment env;
    Owner owner;
    CButton button;
    ASSERT_TRUE(button.Create(u"Go", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, RECT{10, 10, 60, 40}, &owner.wnd, 30));
    CToolTipCtrl tips;
    ASSERT_TRUE(tips.Create(&owner.wnd, TTS_ALWAYSTIP));
    EXPECT_EQ(::GetWindow(tips.m_hWnd, GW_OWNER), owner.wnd.m_hWnd);
    ASSERT_TRUE(tips.AddTool(&button, u"Go there"));
    RECT area{100, 100, 200, 150};
    ASSERT_TRUE(tips.AddTool(&owner.wnd, u"An area", &area, 7));
    EXPECT_FALSE(tips.AddTool(&owner.wnd, u"x", &area)) << "an area needs an id";
    EXPECT_EQ(tips.GetToolCount(), 2);

    TOOLINFOW info{};
    ASSERT_TRUE(tips.GetToolInfo(info, &button));
    EXPECT_EQ(info.uFlags & (TTF_IDISHWND | TTF_SUBCLASS), TTF_IDISHWND | TTF_SUBCLASS);
    EXPECT_EQ(info.hwnd, owner.wnd.m_hWnd) << "the window's parent hears about it";
    CString text;
    tips.UpdateTipText(u"Go somewhere else", &button);
    tips.GetText(text, &button);
    EXPECT_EQ(text, CString(u"Go somewhere else"));
    RECT moved{0, 0, 10, 10};
    tips.SetToolRect(&owner.wnd, 7, &moved);
    ASSERT_TRUE(tips.GetToolInfo(info, &owner.wnd, 7));
    EXPECT_TRUE(EqualRect(&info.rect, &moved));

    tips.SetMaxTipWidth(400);
    EXPECT_EQ(tips.GetMaxTipWidth(), 400);
    tips.SetDelayTime(TTDT_AUTOPOP, 20000);
    EXPECT_EQ(tips.GetDelayTime(TTDT_AUTOPOP), 20000);
    tips.DelTool(&button);
    EXPECT_EQ(tips.GetToolCount(), 1);
    EXPECT_FALSE(tips.GetToolInfo(info, &button));
}

TEST(AfxControls, TreeMembers)
{
    wt::Environment env;
    Owner owner;
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_LINESATROOT, RECT{0, 0, 300, 200}, &owner.wnd, 40));
    HTREEITEM site = tree.InsertItem(u"site");
    HTREEITEM page = tree.InsertItem(u"page.html", 3, 4, site);
    std::u16string longName(600, u'x');
    HTREEITEM other = tree.InsertItem(TVIF_TEXT | TVIF_PARAM | TVIF_STATE, longName.c_str(), 0, 0, TVIS_BOLD, TVIS_BOLD, 77,
                                      TVI_ROOT, TVI_LAST);
    EXPECT_EQ(tree.GetCount(), 3u);
    EXPECT_EQ(tree.GetRootItem(), site);
    EXPECT_EQ(tree.GetChildItem(site), page);
    EXPECT_EQ(tree.GetParentItem(page), site);
    EXPECT_EQ(tree.GetNextSiblingItem(site), other);
    EXPECT_EQ(tree.GetPrevSiblingItem(other), site);
    EXPECT_TRUE(tree.ItemHasChildren(site));
    EXPECT_FALSE(tree.ItemHasChildren(page));
    EXPECT_EQ(tree.GetItemText(other), CString(longName.c_str())) << "texts longer than a first buffer";
    EXPECT_EQ(tree.GetItemData(other), 77u);
    EXPECT_EQ(tree.GetItemState(other, TVIS_BOLD), TVIS_BOLD);
    tree.SetItemState(other, 0, TVIS_BOLD);
    EXPECT_EQ(tree.GetItemState(other, TVIS_BOLD), 0u);
    int image = 0, selected = 0;
    ASSERT_TRUE(tree.GetItemImage(page, image, selected));
    EXPECT_EQ(image, 3);
    EXPECT_EQ(selected, 4);
    tree.SetItemText(page, u"index.html");
    tree.SetItemData(page, 5);
    EXPECT_EQ(tree.GetItemText(page), CString(u"index.html"));
    EXPECT_EQ(tree.GetItemData(page), 5u);

    EXPECT_EQ(tree.GetNextVisibleItem(site), other) << "collapsed";
    tree.Expand(site, TVE_EXPAND);
    EXPECT_EQ(tree.GetNextVisibleItem(site), page);
    EXPECT_TRUE(tree.SelectItem(page));
    EXPECT_EQ(tree.GetSelectedItem(), page);
    RECT rc{};
    ASSERT_TRUE(tree.GetItemRect(page, &rc, TRUE));
    UINT flags = 0;
    EXPECT_EQ(tree.HitTest(CPoint(rc.left + 2, rc.top + 2), &flags), page);
    EXPECT_TRUE(flags & TVHT_ONITEM);
    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR32, 1, 1));
    EXPECT_EQ(tree.SetImageList(&icons, TVSIL_NORMAL), nullptr);
    ASSERT_TRUE(tree.GetImageList(TVSIL_NORMAL));
    EXPECT_EQ(tree.GetImageList(TVSIL_NORMAL)->GetSafeHandle(), icons.GetSafeHandle());
    EXPECT_EQ(tree.GetImageList(TVSIL_STATE), nullptr);
    CImageList* previous = tree.SetImageList(nullptr, TVSIL_NORMAL);
    ASSERT_TRUE(previous);
    EXPECT_EQ(previous->GetSafeHandle(), icons.GetSafeHandle());
    HWND edit = tree.EditLabel(page);
    ASSERT_TRUE(edit);
    EXPECT_EQ(tree.GetEditControl(), edit);
    EXPECT_TRUE(tree.EndEditLabelNow(TRUE));
    EXPECT_EQ(tree.GetEditControl(), nullptr);
    tree.DeleteAllItems();
    EXPECT_EQ(tree.GetCount(), 0u);
}

TEST(AfxControls, SmallControlMembers)
{
    wt::Environment env;
    Owner owner;
    CProgressCtrl progress;
    ASSERT_TRUE(progress.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 10}, &owner.wnd, 50));
    progress.SetRange32(10, 50);
    int lo = 0, hi = 0;
    progress.GetRange(lo, hi);
    EXPECT_EQ(lo, 10);
    EXPECT_EQ(hi, 50);
    progress.SetPos(20);
    EXPECT_EQ(progress.OffsetPos(5), 20);
    progress.SetStep(10);
    EXPECT_EQ(progress.StepIt(), 25);
    EXPECT_EQ(progress.GetPos(), 35);
    EXPECT_EQ(progress.GetStep(), 10);
    progress.SetBarColor(RGB(1, 2, 3));
    EXPECT_EQ(progress.GetBarColor(), RGB(1, 2, 3));

    CEdit buddy;
    ASSERT_TRUE(buddy.Create(WS_CHILD | WS_VISIBLE, RECT{0, 20, 60, 40}, &owner.wnd, 51));
    CSpinButtonCtrl spin;
    ASSERT_TRUE(spin.Create(WS_CHILD | WS_VISIBLE | UDS_SETBUDDYINT, RECT{60, 20, 76, 40}, &owner.wnd, 52));
    spin.SetBuddy(&buddy);
    EXPECT_EQ(spin.GetBuddy()->m_hWnd, buddy.m_hWnd);
    spin.SetRange32(-5, 5000);
    spin.GetRange(lo, hi);
    EXPECT_EQ(lo, -5);
    EXPECT_EQ(hi, 5000);
    UDACCEL accel[3] = {};
    EXPECT_EQ(spin.GetAccel(3, accel), 3u) << "the default table";
    const UDACCEL mine[] = {{0, 2}};
    EXPECT_TRUE(spin.SetAccel(1, mine));
    EXPECT_EQ(spin.GetAccel(3, accel), 1u);
    spin.SetPos32(1234);
    EXPECT_EQ(spin.GetPos32(), 1234);
    CString shown;
    buddy.GetWindowText(shown);
    EXPECT_EQ(shown, CString(u"1,234"));

    CStatusBarCtrl status;
    ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 0, 0}, &owner.wnd, 53));
    const int rights[] = {100, -1};
    ASSERT_TRUE(status.SetParts(2, rights));
    int back[2] = {};
    EXPECT_EQ(status.GetParts(2, back), 2);
    EXPECT_EQ(back[0], 100);
    status.SetText(u"Ready", 1, SBT_NOBORDERS);
    int type = 0;
    EXPECT_EQ(status.GetText(1, &type), CString(u"Ready"));
    EXPECT_EQ(type, static_cast<int>(SBT_NOBORDERS));
    EXPECT_EQ(status.GetTextLength(1), 5);
    RECT part{};
    ASSERT_TRUE(status.GetRect(0, &part));
    EXPECT_EQ(part.right, 100);

    CTabCtrl tabs;
    ASSERT_TRUE(tabs.Create(WS_CHILD | WS_VISIBLE, RECT{0, 100, 300, 200}, &owner.wnd, 54));
    tabs.InsertItem(0, u"Code");
    tabs.InsertItem(1, u"Design");
    EXPECT_EQ(tabs.GetItemCount(), 2);
    tabs.SetCurSel(1);
    EXPECT_EQ(tabs.GetCurSel(), 1);

    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, RECT{0, 210, 300, 230}, &owner.wnd, 55));
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = const_cast<LPWSTR>(u"Name");
    item.cxy = 120;
    EXPECT_EQ(header.InsertItem(0, &item), 0);
    EXPECT_EQ(header.GetItemCount(), 1);
    HDITEMW got{};
    got.mask = HDI_WIDTH;
    ASSERT_TRUE(header.GetItem(0, &got));
    EXPECT_EQ(got.cxy, 120);

    CImageList icons;
    ASSERT_TRUE(icons.Create(16, 16, ILC_COLOR32, 1, 1));
    for (CWnd* wnd : {static_cast<CWnd*>(&header), static_cast<CWnd*>(&tabs)}) {
        auto set = [&](CImageList* list) {
            return wnd == &header ? header.SetImageList(list) : tabs.SetImageList(list);
        };
        EXPECT_EQ(set(&icons), nullptr);
        CImageList* now = wnd == &header ? header.GetImageList() : tabs.GetImageList();
        ASSERT_TRUE(now);
        EXPECT_EQ(now->GetSafeHandle(), icons.GetSafeHandle());
        EXPECT_EQ(set(nullptr)->GetSafeHandle(), icons.GetSafeHandle());
    }
    TCHITTESTINFO hit{{5, 5}, 0}; // client coordinates
    EXPECT_EQ(tabs.HitTest(&hit), 0);
}

TEST(AfxControls, ControlsPrintIntoAGivenDC)
{
    wt::Environment env;
    Owner owner;
    CHeaderCtrl header;
    ASSERT_TRUE(header.Create(WS_CHILD | WS_VISIBLE, RECT{0, 0, 300, 20}, &owner.wnd, 60));
    HDITEMW item{};
    item.mask = HDI_TEXT | HDI_WIDTH;
    item.pszText = const_cast<LPWSTR>(u"Name");
    item.cxy = 120;
    header.InsertItem(0, &item);
    CTreeCtrl tree;
    ASSERT_TRUE(tree.Create(WS_CHILD | WS_VISIBLE, RECT{0, 30, 300, 130}, &owner.wnd, 61));
    tree.InsertItem(u"site");
    CEdit edit;
    ASSERT_TRUE(edit.Create(WS_CHILD | WS_VISIBLE, RECT{0, 140, 300, 160}, &owner.wnd, 62));
    edit.SetWindowText(u"typed");
    CStatusBarCtrl status;
    ASSERT_TRUE(status.Create(WS_CHILD | WS_VISIBLE, RECT{}, &owner.wnd, 63));
    status.SetText(u"Ready", 0, 0);
    env.PumpUntilIdle();

    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, 300, 100);
    ReleaseDC(nullptr, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    struct Case {
        CWnd* wnd;
        std::u16string text;
    };
    const Case cases[] = {{&header, u"Name"}, {&tree, u"site"}, {&edit, u"typed"}, {&status, u"Ready"}};
    for (const Case& c : cases) {
        wt::DrawingRecorder rec;
        c.wnd->SendMessage(WM_PRINTCLIENT, reinterpret_cast<WPARAM>(mem), PRF_CLIENT);
        bool drawn = false;
        for (const auto& call : rec.Calls())
            if (call.hdc == mem && call.text == c.text) drawn = true;
        EXPECT_TRUE(drawn) << std::string(c.text.begin(), c.text.end());
    }
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
}
