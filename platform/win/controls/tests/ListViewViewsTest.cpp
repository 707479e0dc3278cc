#include "TestParent.h"

#include "win/CommCtrl.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace ctltest;
namespace wt = win::testing;

namespace {

// A list view of 'n' items named "item0"... with lParam 100 + index, and what it told its parent.
struct View {
    Parent p;
    HWND list;
    std::vector<UINT> codes;
    std::vector<NMLISTVIEW> changes; // LVN_ITEMCHANGED
    std::vector<int> drags;          // LVN_BEGINDRAG items

    View(DWORD style, int n, RECT rc = {0, 0, 300, 200})
    {
        list = p.Add(WC_LISTVIEW, u"", style, 100, rc);
        p.hook = [this](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
            if (msg != WM_NOTIFY) return kNotHandled;
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            codes.push_back(hdr->code);
            if (hdr->code == LVN_ITEMCHANGED) changes.push_back(*reinterpret_cast<NMLISTVIEW*>(lp));
            if (hdr->code == LVN_BEGINDRAG) drags.push_back(reinterpret_cast<NMLISTVIEW*>(lp)->iItem);
            if (hdr->code == LVN_ENDLABELEDITW) return TRUE;
            return 0;
        };
        for (int i = 0; i < n; ++i) Insert(u"item" + std::u16string(1, static_cast<char16_t>(u'0' + i)), 100 + i);
        codes.clear();
    }
    int Insert(const std::u16string& text, LPARAM param, int at = 1000)
    {
        LVITEMW it{};
        it.mask = LVIF_TEXT | LVIF_PARAM | LVIF_IMAGE;
        it.iItem = at;
        it.pszText = const_cast<LPWSTR>(text.c_str());
        it.lParam = param;
        it.iImage = 0;
        return static_cast<int>(SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it)));
    }
    RECT Rect(int item, int part) const
    {
        RECT r{part};
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return r;
    }
    POINT Centre(int item, int part = LVIR_LABEL) const
    {
        RECT r = Rect(item, part);
        return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
    }
    POINT Pos(int item) const
    {
        POINT pt{};
        SendMessage(list, LVM_GETITEMPOSITION, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&pt));
        return pt;
    }
    LVHITTESTINFO Hit(POINT pt) const
    {
        LVHITTESTINFO hit{};
        hit.pt = pt;
        SendMessage(list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
        return hit;
    }
    int Next(UINT flags, int from = -1) const
    {
        return static_cast<int>(SendMessage(list, LVM_GETNEXTITEM, static_cast<WPARAM>(from), flags));
    }
    std::vector<int> Selected() const
    {
        std::vector<int> out;
        for (int i = Next(LVNI_SELECTED); i >= 0; i = Next(LVNI_SELECTED, i)) out.push_back(i);
        return out;
    }
    void Select(int item)
    {
        LVITEMW st{};
        st.state = st.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
        SendMessage(list, LVM_SETITEMSTATE, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&st));
    }
};

HIMAGELIST SolidList(int size, int count, COLORREF colour)
{
    HIMAGELIST il = ImageList_Create(size, size, ILC_COLOR24, count, 1);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = size * count;
    bmi.bmiHeader.biHeight = -size;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(dc, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, b);
    HBRUSH brush = CreateSolidBrush(colour);
    RECT all{0, 0, size * count, size};
    FillRect(dc, &all, brush);
    DeleteObject(brush);
    SelectObject(dc, old);
    DeleteDC(dc);
    ImageList_Add(il, b, nullptr);
    DeleteObject(b);
    return il;
}

bool Has(const std::vector<UINT>& v, UINT c) { return std::find(v.begin(), v.end(), c) != v.end(); }

} // namespace

TEST(ListViewViews, IconViewGridHitTestKeysAndArrangement)
{
    wt::Environment env;
    // 240 pixels hold three 75-pixel cells of 32-pixel icons per row.
    View v(LVS_ICON | LVS_AUTOARRANGE, 5, {0, 0, 240, 200});
    EXPECT_EQ(SendMessage(v.list, LVM_GETVIEW, 0, 0), static_cast<LRESULT>(LV_VIEW_ICON));
    LRESULT spacing = SendMessage(v.list, LVM_GETITEMSPACING, FALSE, 0);
    int cx = LOWORD(spacing), cy = HIWORD(spacing);
    EXPECT_EQ(cx, 75);
    struct { int item; POINT at; } grid[] = {{0, {0, 0}}, {2, {2 * cx, 0}}, {3, {0, cy}}, {4, {cx, cy}}};
    for (auto& g : grid) {
        POINT p = v.Pos(g.item);
        EXPECT_EQ(p.x, g.at.x) << g.item;
        EXPECT_EQ(p.y, g.at.y) << g.item;
    }
    RECT icon = v.Rect(4, LVIR_ICON), label = v.Rect(4, LVIR_LABEL);
    EXPECT_EQ(icon.right - icon.left, 32);
    EXPECT_EQ(icon.left, cx + (cx - 32) / 2) << "centred in its cell";
    EXPECT_GE(label.top, icon.bottom) << "the label under the icon";
    LVHITTESTINFO hit = v.Hit(POINT{icon.left + 3, icon.top + 3});
    EXPECT_EQ(hit.iItem, 4);
    EXPECT_EQ(hit.flags, LVHT_ONITEMICON);
    EXPECT_EQ(v.Hit(v.Centre(4)).flags, LVHT_ONITEMLABEL);
    EXPECT_EQ(v.Hit(POINT{230, 190}).iItem, -1);

    // Arrows move through the grid as it shows.
    SetFocus(v.list);
    wt::Click(v.list, v.Centre(0, LVIR_ICON));
    env.PumpUntilIdle();
    struct { int vk; int to; } keys[] = {{VK_RIGHT, 1}, {VK_DOWN, 4}, {VK_LEFT, 3}, {VK_UP, 0}, {VK_END, 4}};
    for (auto& k : keys) {
        wt::KeyPress(k.vk);
        env.PumpUntilIdle();
        EXPECT_EQ(v.Next(LVNI_FOCUSED), k.to) << k.vk;
    }
    EXPECT_EQ(v.Next(LVNI_BELOW, 1), 4);
    EXPECT_EQ(v.Next(LVNI_TORIGHT, 4), -1);

    // Auto-arrangement closes the gap of a deleted item; a moved item goes back on arranging.
    SendMessage(v.list, LVM_DELETEITEM, 1, 0);
    EXPECT_EQ(v.Pos(1).x, cx);
    SetWindowLongPtr(v.list, GWL_STYLE, GetWindowLongPtr(v.list, GWL_STYLE) & ~static_cast<LONG_PTR>(LVS_AUTOARRANGE));
    SendMessage(v.list, LVM_SETITEMPOSITION, 0, MAKELPARAM(150, 120));
    EXPECT_EQ(v.Pos(0).x, 150);
    EXPECT_EQ(v.Hit(POINT{150 + cx / 2, 125}).iItem, 0);
    // Without auto-arrangement a new item takes the first free cell.
    EXPECT_EQ(v.Insert(u"new", 7), 4);
    EXPECT_EQ(v.Pos(4).x, 0);
    EXPECT_EQ(v.Pos(4).y, 0);
    SendMessage(v.list, LVM_ARRANGE, LVA_DEFAULT, 0);
    EXPECT_EQ(v.Pos(0).x, 0);
    EXPECT_EQ(v.Pos(4).x, cx);
    EXPECT_EQ(v.Pos(4).y, cy);
}

TEST(ListViewViews, ListAndSmallIconViewsFlowAndScroll)
{
    wt::Environment env;
    // The list view fills columns top to bottom.
    View v(LVS_LIST, 30, {0, 0, 200, 100});
    RECT r0 = v.Rect(0, LVIR_BOUNDS), r1 = v.Rect(1, LVIR_BOUNDS);
    int rowH = r1.top - r0.top;
    ASSERT_GT(rowH, 0);
    RECT client;
    GetClientRect(v.list, &client);
    EXPECT_LT(client.bottom, 100) << "room is made for the horizontal scroll bar";
    int per = client.bottom / rowH;
    EXPECT_EQ(v.Rect(per, LVIR_BOUNDS).top, 0) << "the next column starts at the top";
    int columnWidth = static_cast<int>(SendMessage(v.list, LVM_GETCOLUMNWIDTH, 0, 0));
    EXPECT_EQ(v.Rect(per, LVIR_BOUNDS).left, columnWidth);
    EXPECT_EQ(SendMessage(v.list, LVM_GETCOUNTPERPAGE, 0, 0), per * (client.right / columnWidth));

    SetFocus(v.list);
    v.Select(0);
    wt::KeyPress(VK_RIGHT);
    env.PumpUntilIdle();
    EXPECT_EQ(v.Next(LVNI_FOCUSED), per) << "Right goes to the next column";
    // Making the last item visible scrolls by columns.
    EXPECT_TRUE(SendMessage(v.list, LVM_ENSUREVISIBLE, 29, FALSE));
    int top = static_cast<int>(SendMessage(v.list, LVM_GETTOPINDEX, 0, 0));
    EXPECT_GT(top, 0);
    EXPECT_EQ(top % per, 0);
    RECT last = v.Rect(29, LVIR_BOUNDS);
    EXPECT_LE(last.right, 200);
    EXPECT_EQ(v.Hit(v.Centre(29)).iItem, 29);
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    EXPECT_TRUE(GetScrollInfo(v.list, SB_HORZ, &si));
    EXPECT_EQ(si.nPos, top / per);
    SendMessage(v.list, WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(v.list, LVM_GETTOPINDEX, 0, 0), 0);

    // Switching to small icons lays the same items out in rows.
    SendMessage(v.list, LVM_SETVIEW, LV_VIEW_SMALLICON, 0);
    EXPECT_EQ(v.Rect(1, LVIR_BOUNDS).top, 0);
    EXPECT_GT(v.Rect(1, LVIR_BOUNDS).left, 0);
    EXPECT_EQ(v.Hit(v.Centre(1)).iItem, 1);
    // And to the report view, with its header back.
    SendMessage(v.list, LVM_SETVIEW, LV_VIEW_DETAILS, 0);
    HWND header = reinterpret_cast<HWND>(SendMessage(v.list, LVM_GETHEADER, 0, 0));
    EXPECT_TRUE(IsWindowVisible(header));
}

TEST(ListViewViews, ImagesCheckBoxesAndOwnershipOfImageLists)
{
    wt::Environment env;
    {
        View v(LVS_REPORT | LVS_SHOWSELALWAYS, 3);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 150;
        SendMessage(v.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        HIMAGELIST small = SolidList(16, 1, RGB(0, 200, 0));
        EXPECT_EQ(SendMessage(v.list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(small)), 0);
        EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(v.list, LVM_GETIMAGELIST, LVSIL_SMALL, 0)), small);
        RECT icon = v.Rect(1, LVIR_ICON);
        EXPECT_EQ(icon.right - icon.left, 16);
        EXPECT_GE(v.Rect(1, LVIR_LABEL).left, icon.right);
        env.PumpUntilIdle();
        wt::Image shot = wt::Screenshot(v.list, true);
        EXPECT_EQ(shot.Pixel(icon.left + 8, (icon.top + icon.bottom) / 2), RGB(0, 200, 0));

        // Check boxes: a click on the box toggles it and tells the parent; so does Space.
        SendMessage(v.list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_CHECKBOXES, LVS_EX_CHECKBOXES);
        EXPECT_TRUE(SendMessage(v.list, LVM_GETIMAGELIST, LVSIL_STATE, 0));
        EXPECT_EQ(SendMessage(v.list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
        RECT box = v.Rect(2, LVIR_BOUNDS);
        POINT onBox{box.left + 8, (box.top + box.bottom) / 2};
        EXPECT_EQ(v.Hit(onBox).flags, LVHT_ONITEMSTATEICON);
        v.changes.clear();
        wt::Click(v.list, onBox);
        env.PumpUntilIdle();
        ASSERT_EQ(v.changes.size(), 1u);
        EXPECT_EQ(v.changes[0].iItem, 2);
        EXPECT_EQ(v.changes[0].uNewState & LVIS_STATEIMAGEMASK, INDEXTOSTATEIMAGEMASK(2));
        EXPECT_EQ(v.Selected(), std::vector<int>{}) << "the box alone changes";
        v.Select(2);
        SetFocus(v.list);
        wt::KeyPress(VK_SPACE);
        env.PumpUntilIdle();
        EXPECT_EQ(SendMessage(v.list, LVM_GETITEMSTATE, 2, LVIS_STATEIMAGEMASK), static_cast<LRESULT>(INDEXTOSTATEIMAGEMASK(1)));
        DestroyWindow(v.list);
        EXPECT_EQ(ImageList_GetImageCount(small), 0) << "destroyed with the list view";
        EXPECT_FALSE(ImageList_Destroy(small));
    }
    {
        View v(LVS_ICON | LVS_SHAREIMAGELISTS, 1);
        HIMAGELIST normal = SolidList(32, 1, RGB(0, 0, 200));
        SendMessage(v.list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
        DestroyWindow(v.list);
        EXPECT_TRUE(ImageList_Destroy(normal)) << "shared lists stay their owner's";
    }
}

TEST(ListViewViews, PressesClicksDragsAndRanges)
{
    wt::Environment env;
    View v(LVS_REPORT | LVS_EDITLABELS, 6);
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    col.cx = 150;
    SendMessage(v.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));

    // Shift extends from the selection mark, Ctrl toggles.
    wt::Click(v.list, v.Centre(1));
    env.RunFor(1000);
    EXPECT_EQ(SendMessage(v.list, LVM_GETSELECTIONMARK, 0, 0), 1);
    wt::KeyDown(VK_SHIFT);
    wt::Click(v.list, v.Centre(3));
    wt::KeyUp(VK_SHIFT);
    env.RunFor(1000);
    EXPECT_EQ(v.Selected(), (std::vector<int>{1, 2, 3}));
    wt::KeyDown(VK_CONTROL);
    wt::Click(v.list, v.Centre(2));
    wt::KeyUp(VK_CONTROL);
    env.RunFor(1000);
    EXPECT_EQ(v.Selected(), (std::vector<int>{1, 3}));

    // A press on the selection that moves away starts a drag of it: no click, the selection kept.
    v.codes.clear();
    POINT from = v.Centre(3);
    wt::MouseMove(v.list, from);
    wt::MouseDown(v.list, from);
    env.PumpUntilIdle();
    EXPECT_EQ(GetCapture(), v.list);
    wt::MouseMove(v.list, POINT{from.x + 2, from.y + 1});
    env.PumpUntilIdle();
    EXPECT_TRUE(v.drags.empty()) << "within the drag threshold";
    wt::MouseMove(v.list, POINT{from.x + 20, from.y + 10});
    env.PumpUntilIdle();
    EXPECT_EQ(v.drags, std::vector<int>{3});
    wt::MouseUp(v.list, POINT{from.x + 20, from.y + 10});
    env.PumpUntilIdle();
    EXPECT_FALSE(Has(v.codes, NM_CLICK));
    EXPECT_EQ(v.Selected(), (std::vector<int>{1, 3}));

    // Without moving, the release makes it a click that narrows the selection.
    env.RunFor(1000);
    wt::Click(v.list, from);
    env.PumpUntilIdle();
    EXPECT_TRUE(Has(v.codes, NM_CLICK));
    EXPECT_EQ(v.Selected(), std::vector<int>{3});
    // A second click on the focused item's label edits it once no double click can follow.
    env.RunFor(1000);
    wt::Click(v.list, from);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(v.list, LVM_GETEDITCONTROL, 0, 0), 0);
    env.RunFor(GetDoubleClickTime() + 20);
    HWND edit = reinterpret_cast<HWND>(SendMessage(v.list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    EXPECT_EQ(TextOf(edit), u"item3");
    SendMessage(v.list, LVM_CANCELEDITLABEL, 0, 0);

    // The drag image of an item is as big as what it shows.
    POINT corner{-1, -1};
    auto image = reinterpret_cast<HIMAGELIST>(SendMessage(v.list, LVM_CREATEDRAGIMAGE, 2, reinterpret_cast<LPARAM>(&corner)));
    ASSERT_TRUE(image);
    int cx = 0, cy = 0;
    ImageList_GetIconSize(image, &cx, &cy);
    RECT label = v.Rect(2, LVIR_BOUNDS);
    EXPECT_EQ(corner.y, label.top);
    EXPECT_EQ(cy, label.bottom - label.top);
    EXPECT_GT(cx, 0);
    ImageList_Destroy(image);
}

TEST(ListViewViews, FindSortTypeAheadAndSortedInsert)
{
    wt::Environment env;
    View v(LVS_LIST, 0);
    for (auto* name : {u"beta", u"alpha", u"gamma", u"Alps"}) v.Insert(name, 0);
    for (int i = 0; i < 4; ++i) {
        LVITEMW it{};
        it.mask = LVIF_PARAM;
        it.iItem = i;
        it.lParam = i;
        SendMessage(v.list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    LVFINDINFOW fi{};
    fi.flags = LVFI_STRING;
    fi.psz = u"ALPHA";
    EXPECT_EQ(SendMessage(v.list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 1);
    fi.flags = LVFI_PARTIAL;
    fi.psz = u"al";
    EXPECT_EQ(SendMessage(v.list, LVM_FINDITEMW, 1, reinterpret_cast<LPARAM>(&fi)), 3) << "searching after the start";
    fi.flags = LVFI_PARTIAL | LVFI_WRAP;
    EXPECT_EQ(SendMessage(v.list, LVM_FINDITEMW, 3, reinterpret_cast<LPARAM>(&fi)), 1);
    fi.flags = LVFI_PARAM;
    fi.lParam = 2;
    EXPECT_EQ(SendMessage(v.list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 2);

    // Sorting by the items' parameters in reverse.
    SendMessage(v.list, LVM_SORTITEMS, 0, reinterpret_cast<LPARAM>(static_cast<PFNLVCOMPARE>([](LPARAM a, LPARAM b, LPARAM) {
                    return static_cast<int>(b - a);
                })));
    fi.flags = LVFI_STRING;
    fi.psz = u"beta";
    EXPECT_EQ(SendMessage(v.list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 3);

    // Typing selects by prefix; the same letter again goes on to the next match.
    SetFocus(v.list);
    for (char16_t c : {u'g', u'a', u'a'}) {
        SendMessage(v.list, WM_CHAR, c, 0);
    }
    // 'g' then "ga" stays on gamma; the repeated 'a' is part of the prefix "gaa": nothing.
    EXPECT_EQ(v.Next(LVNI_SELECTED), 1);
    env.RunFor(1500);
    PostMessage(v.list, WM_CHAR, u'a', 0);
    env.PumpUntilIdle();
    int first = v.Next(LVNI_SELECTED);
    env.RunFor(1500);
    PostMessage(v.list, WM_CHAR, u'a', 0);
    env.PumpUntilIdle();
    EXPECT_NE(v.Next(LVNI_SELECTED), first);

    View sorted(LVS_REPORT | LVS_SORTASCENDING, 0);
    for (auto* name : {u"m", u"c", u"x", u"a"}) sorted.Insert(name, 0);
    fi.flags = LVFI_STRING;
    fi.psz = u"a";
    EXPECT_EQ(SendMessage(sorted.list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 0);
    fi.psz = u"x";
    EXPECT_EQ(SendMessage(sorted.list, LVM_FINDITEMW, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&fi)), 3);
}

TEST(ListViewViews, ReportRowsScrollSidewaysWithTheirHeader)
{
    wt::Environment env;
    View v(LVS_REPORT, 3, {0, 0, 300, 150});
    for (int c = 0; c < 2; ++c) {
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 200;
        SendMessage(v.list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
    }
    SCROLLINFO si{sizeof si, SIF_ALL, 0, 0, 0, 0, 0};
    ASSERT_TRUE(GetScrollInfo(v.list, SB_HORZ, &si)) << "400 pixels of columns in 300";
    EXPECT_EQ(si.nMax, 399);
    EXPECT_TRUE(SendMessage(v.list, LVM_SCROLL, 50, 0));
    GetScrollInfo(v.list, SB_HORZ, &si);
    EXPECT_EQ(si.nPos, 50);
    EXPECT_EQ(v.Rect(0, LVIR_BOUNDS).left, -50);
    HWND header = reinterpret_cast<HWND>(SendMessage(v.list, LVM_GETHEADER, 0, 0));
    RECT hr, lr;
    GetWindowRect(header, &hr);
    GetWindowRect(v.list, &lr);
    EXPECT_EQ(hr.left, lr.left - 50) << "the header moves with the rows";
    POINT row = v.Centre(1);
    EXPECT_EQ(v.Hit(POINT{170, row.y}).iSubItem, 1) << "column 1 now starts at 150";
    EXPECT_EQ(v.Hit(POINT{140, row.y}).iSubItem, 0);
    SendMessage(v.list, WM_HSCROLL, SB_BOTTOM, 0);
    RECT client;
    GetClientRect(v.list, &client);
    EXPECT_EQ(v.Rect(0, LVIR_BOUNDS).right, client.right) << "scrolled no further than the last column";
    SendMessage(v.list, WM_HSCROLL, SB_TOP, 0);
    EXPECT_EQ(v.Rect(0, LVIR_BOUNDS).left, 0);
}

TEST(ListViewViews, OwnerDrawnRowsAreAsHighAsTheParentSays)
{
    wt::Environment env;
    Parent p;
    int asked = 0;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_MEASUREITEM) return kNotHandled;
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        EXPECT_EQ(mis->CtlType, ODT_LISTVIEW);
        EXPECT_EQ(mis->CtlID, 9u);
        mis->itemHeight = 30;
        ++asked;
        return TRUE;
    };
    HWND list = p.Add(WC_LISTVIEW, u"", LVS_REPORT | LVS_OWNERDRAWFIXED | LVS_NOCOLUMNHEADER, 9, {0, 0, 200, 200});
    LVITEMW it{};
    it.mask = LVIF_TEXT;
    it.pszText = const_cast<LPWSTR>(u"a");
    for (int i = 0; i < 3; ++i) {
        it.iItem = i;
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    RECT r{LVIR_BOUNDS};
    SendMessage(list, LVM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    EXPECT_EQ(r.top, 60);
    EXPECT_EQ(r.bottom - r.top, 30);
    EXPECT_EQ(asked, 1) << "asked once";
    // Scrolling by pixels moves whole rows, to the nearest one.
    for (int i = 3; i < 20; ++i) {
        it.iItem = i;
        SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
    }
    SendMessage(list, LVM_SCROLL, 0, 40);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 1);
    SendMessage(list, LVM_SCROLL, 0, 50);
    EXPECT_EQ(SendMessage(list, LVM_GETTOPINDEX, 0, 0), 3);
}

TEST(ListViewViews, LabelsCutOffShowWholeInATipThatTheOwnerCanSwitchOff)
{
    wt::Environment env;
    View v(LVS_ICON | LVS_AUTOARRANGE, 0, {0, 0, 300, 200});
    v.Insert(u"a", 1);
    v.Insert(u"a-name-far-too-long-for-two-lines-under-an-icon-of-this-list.htm", 2);
    HWND tip = reinterpret_cast<HWND>(SendMessage(v.list, LVM_GETTOOLTIPS, 0, 0));
    ASSERT_TRUE(tip);
    auto tipText = [&] {
        char16_t buf[256] = {};
        TTTOOLINFOW ti{};
        ti.cbSize = sizeof ti;
        ti.hwnd = v.list;
        ti.uId = 1;
        ti.lpszText = buf;
        SendMessage(tip, TTM_GETTEXTW, 256, reinterpret_cast<LPARAM>(&ti));
        return std::u16string(buf);
    };
    wt::MouseMove(v.list, v.Centre(1));
    env.RunFor(2000);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(tipText(), u"a-name-far-too-long-for-two-lines-under-an-icon-of-this-list.htm");
    wt::MouseMove(v.list, v.Centre(0, LVIR_ICON));
    env.RunFor(2000);
    EXPECT_FALSE(IsWindowVisible(tip) && !tipText().empty()) << "a label that fits needs no tip";

    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    wt::MouseMove(v.list, v.Centre(1));
    env.RunFor(2000);
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(v.list);
    EXPECT_FALSE(IsWindow(tip)) << "the tip goes with its list";
}

namespace {
WNDPROC g_listProc = nullptr;
int g_eaten = 0;
LRESULT EatDown(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_KEYDOWN && wp == VK_DOWN) {
        ++g_eaten;
        return 0;
    }
    return CallWindowProc(g_listProc, h, msg, wp, lp);
}
} // namespace

TEST(ListViewViews, ASubclassSeesTheMessagesFirst)
{
    wt::Environment env;
    View v(LVS_REPORT | LVS_SINGLESEL, 3);
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH;
    col.cx = 150;
    SendMessage(v.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    g_listProc = reinterpret_cast<WNDPROC>(SetWindowLongPtr(v.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EatDown)));
    SetFocus(v.list);
    v.Select(0);
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(g_eaten, 1);
    EXPECT_EQ(v.Next(LVNI_FOCUSED), 0) << "the list never saw the key";
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(v.Next(LVNI_FOCUSED), 2);
    SetWindowLongPtr(v.list, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_listProc));
}

TEST(ListViewViews, IconsAndSelectedLabelsAsTheyShow)
{
    wt::Environment env;
    View v(LVS_ICON | LVS_AUTOARRANGE, 2);
    HIMAGELIST normal = SolidList(32, 1, RGB(0, 0, 255));
    SendMessage(v.list, LVM_SETIMAGELIST, LVSIL_NORMAL, reinterpret_cast<LPARAM>(normal));
    SetFocus(v.list);
    v.Select(1);
    env.PumpUntilIdle();
    wt::Image shot = wt::Screenshot(v.list, true);
    RECT plain = v.Rect(0, LVIR_ICON), chosen = v.Rect(1, LVIR_ICON), label = v.Rect(1, LVIR_LABEL);
    EXPECT_EQ(shot.Pixel((plain.left + plain.right) / 2, (plain.top + plain.bottom) / 2), RGB(0, 0, 255));
    COLORREF blended = shot.Pixel((chosen.left + chosen.right) / 2, (chosen.top + chosen.bottom) / 2);
    EXPECT_NE(blended, RGB(0, 0, 255)) << "a selected icon is blended with the highlight";
    EXPECT_EQ(shot.Pixel(label.left + 1, label.top + 1), GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(shot.Pixel(plain.right + 2, plain.top), GetSysColor(COLOR_WINDOW));
}

TEST(ListViewViews, ABandFromNoItemSelectsWhatItTouches)
{
    wt::Environment env;
    View v(LVS_ICON | LVS_AUTOARRANGE, 5, {0, 0, 240, 200});
    int cx = LOWORD(SendMessage(v.list, LVM_GETITEMSPACING, FALSE, 0)), cy = HIWORD(SendMessage(v.list, LVM_GETITEMSPACING, FALSE, 0));
    auto band = [&](POINT from, POINT to) {
        wt::MouseMove(v.list, from);
        wt::MouseDown(v.list, from);
        env.PumpUntilIdle();
        wt::MouseMove(v.list, POINT{(from.x + to.x) / 2, (from.y + to.y) / 2});
        env.PumpUntilIdle();
        wt::MouseMove(v.list, to);
        env.PumpUntilIdle();
        wt::MouseUp(v.list, to);
        env.PumpUntilIdle();
        env.RunFor(1000);
    };
    POINT empty{5, 2 * cy + 10};
    v.Select(0);
    band(empty, POINT{cx + 40, cy + 10});
    EXPECT_EQ(v.Selected(), (std::vector<int>{3, 4})) << "the press on no item dropped the old selection";
    EXPECT_TRUE(Has(v.codes, LVN_MARQUEEBEGIN));
    EXPECT_EQ(GetCapture(), nullptr);

    wt::KeyDown(VK_CONTROL);
    band(POINT{cx + 30, 2 * cy + 10}, POINT{cx + 40, cy + 10});
    wt::KeyUp(VK_CONTROL);
    EXPECT_EQ(v.Selected(), std::vector<int>{3}) << "with Ctrl the band toggles";

    // A parent that refuses the band keeps the plain press.
    auto notify = v.p.hook;
    v.p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == LVN_MARQUEEBEGIN) return 1;
        return notify(msg, wp, lp);
    };
    band(empty, POINT{cx + 40, cy + 10});
    EXPECT_EQ(v.Selected(), std::vector<int>{});
}

TEST(ListViewViews, ParentsMayDeleteItemsOrTheListFromANotification)
{
    wt::Environment env;
    {
        // An item deleted while the parent is asked about a change.
        View v(LVS_REPORT, 4);
        bool deleting = false;
        auto notify = v.p.hook;
        v.p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == LVN_ITEMCHANGING && !deleting) {
                deleting = true;
                SendMessage(v.list, LVM_DELETEALLITEMS, 0, 0);
                deleting = false;
            }
            return notify(msg, wp, lp);
        };
        LVITEMW st{};
        st.state = st.stateMask = LVIS_SELECTED;
        SendMessage(v.list, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&st));
        EXPECT_EQ(SendMessage(v.list, LVM_GETITEMCOUNT, 0, 0), 0);
    }
    {
        // The list destroyed by its parent on a click; its items are told they go.
        View v(LVS_REPORT, 3);
        LVCOLUMNW col{};
        col.mask = LVCF_WIDTH;
        col.cx = 150;
        SendMessage(v.list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
        std::vector<LPARAM> freed;
        auto notify = v.p.hook;
        v.p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
            if (msg == WM_NOTIFY) {
                auto* hdr = reinterpret_cast<NMHDR*>(lp);
                if (hdr->code == NM_CLICK) DestroyWindow(v.list);
                if (hdr->code == LVN_DELETEITEM) freed.push_back(reinterpret_cast<NMLISTVIEW*>(lp)->lParam);
            }
            return notify(msg, wp, lp);
        };
        wt::Click(v.list, v.Centre(1));
        env.PumpUntilIdle();
        EXPECT_FALSE(IsWindow(v.list));
        EXPECT_EQ(freed, (std::vector<LPARAM>{100, 101, 102}));
    }
}
