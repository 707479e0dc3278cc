#include "TestParent.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Lv {
    Parent p;
    HWND list;
    std::vector<UINT> codes;
    std::vector<std::pair<int, UINT>> changed; // item, new state
    bool refuseChanging = false;
    bool refuseTrack = false;
    LRESULT acceptEdit = TRUE;
    std::vector<std::u16string> edited; // text given to LVN_ENDLABELEDIT ("<null>" when cancelled)

    explicit Lv(DWORD style)
    {
        list = p.Add(WC_LISTVIEW, u"", LVS_REPORT | style, 100, {0, 0, 300, 200});
        p.hook = [this](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
            if (msg != WM_NOTIFY) return kNotHandled;
            auto* hdr = reinterpret_cast<NMHDR*>(lp);
            codes.push_back(hdr->code);
            switch (hdr->code) {
            case LVN_ITEMCHANGING: return refuseChanging;
            case LVN_ITEMCHANGED: {
                auto* nm = reinterpret_cast<NMLISTVIEW*>(lp);
                changed.push_back({nm->iItem, nm->uNewState});
                return 0;
            }
            case LVN_ENDLABELEDITW: {
                auto* di = reinterpret_cast<NMLVDISPINFOW*>(lp);
                edited.push_back(di->item.pszText ? std::u16string(di->item.pszText) : u"<null>");
                return acceptEdit;
            }
            case HDN_BEGINTRACKW: return refuseTrack;
            default: return 0;
            }
        };
        const char16_t* cols[] = {u"Name", u"Size"};
        for (int c = 0; c < 2; ++c) {
            LVCOLUMNW col{};
            col.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
            col.pszText = const_cast<LPWSTR>(cols[c]);
            col.cx = 120;
            col.iSubItem = c;
            SendMessage(list, LVM_INSERTCOLUMNW, static_cast<WPARAM>(c), reinterpret_cast<LPARAM>(&col));
        }
        const char16_t* names[] = {u"index.htm", u"style.css", u"logo.png"};
        for (int i = 0; i < 3; ++i) {
            LVITEMW it{};
            it.mask = LVIF_TEXT | LVIF_PARAM;
            it.iItem = i;
            it.pszText = const_cast<LPWSTR>(names[i]);
            it.lParam = 500 + i;
            SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&it));
            std::u16string size = std::u16string(1, static_cast<char16_t>(u'1' + i)) + u" KB";
            it.iSubItem = 1;
            it.pszText = size.data();
            SendMessage(list, LVM_SETITEMTEXTW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&it));
        }
        codes.clear();
    }
    POINT Center(int item) const
    {
        RECT r{LVIR_BOUNDS};
        SendMessage(list, LVM_GETITEMRECT, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&r));
        return POINT{20, (r.top + r.bottom) / 2};
    }
    std::u16string Text(int item, int sub) const
    {
        char16_t buf[64] = {};
        LVITEMW it{};
        it.iSubItem = sub;
        it.pszText = buf;
        it.cchTextMax = 64;
        SendMessage(list, LVM_GETITEMTEXTW, static_cast<WPARAM>(item), reinterpret_cast<LPARAM>(&it));
        return buf;
    }
};

bool Has(const std::vector<UINT>& v, UINT c) { return std::find(v.begin(), v.end(), c) != v.end(); }

} // namespace

TEST(ListView, ItemsColumnsSelectionAndClicks)
{
    wt::Environment env;
    Lv lv(LVS_SINGLESEL | LVS_SHOWSELALWAYS);
    EXPECT_EQ(SendMessage(lv.list, LVM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(lv.Text(1, 1), u"2 KB");
    char16_t buf[32];
    LVCOLUMNW col{};
    col.mask = LVCF_TEXT | LVCF_WIDTH;
    col.pszText = buf;
    col.cchTextMax = 32;
    ASSERT_TRUE(SendMessage(lv.list, LVM_GETCOLUMNW, 1, reinterpret_cast<LPARAM>(&col)));
    EXPECT_EQ(std::u16string(buf), u"Size");
    EXPECT_EQ(col.cx, 120);
    HWND header = reinterpret_cast<HWND>(SendMessage(lv.list, LVM_GETHEADER, 0, 0));
    EXPECT_EQ(SendMessage(header, HDM_GETITEMCOUNT, 0, 0), 2);

    wt::Click(lv.list, lv.Center(1));
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(lv.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(lv.changed, (std::vector<std::pair<int, UINT>>{{1, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_TRUE(Has(lv.codes, NM_CLICK));

    // Arrow keys move the selection; the old item is told it lost it.
    lv.changed.clear();
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(lv.changed, (std::vector<std::pair<int, UINT>>{{1, 0}, {2, LVIS_SELECTED | LVIS_FOCUSED}}));
    EXPECT_TRUE(Has(lv.codes, LVN_KEYDOWN));

    // A parent that refuses the change keeps the selection where it is.
    lv.refuseChanging = true;
    lv.changed.clear();
    env.RunFor(1000);
    wt::Click(lv.list, lv.Center(0));
    env.PumpUntilIdle();
    EXPECT_TRUE(lv.changed.empty());
    EXPECT_EQ(SendMessage(lv.list, LVM_GETITEMSTATE, 2, LVIS_SELECTED), static_cast<LRESULT>(LVIS_SELECTED));
    lv.refuseChanging = false;

    lv.codes.clear();
    env.RunFor(1000);
    wt::Click(lv.list, lv.Center(0));
    wt::Click(lv.list, lv.Center(0));
    wt::Click(lv.list, lv.Center(0), VK_RBUTTON);
    env.PumpUntilIdle();
    EXPECT_TRUE(Has(lv.codes, NM_DBLCLK));
    EXPECT_TRUE(Has(lv.codes, NM_RCLICK));

    LVHITTESTINFO hit{};
    hit.pt = POINT{150, lv.Center(2).y};
    EXPECT_EQ(SendMessage(lv.list, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit)), 2);
    EXPECT_EQ(hit.iSubItem, 1);

    EXPECT_TRUE(SendMessage(lv.list, LVM_DELETEITEM, 0, 0));
    EXPECT_EQ(lv.Text(0, 0), u"style.css");
    EXPECT_TRUE(Has(lv.codes, LVN_DELETEITEM));
}

// Lists that edit in place open their editor from WM_MOUSEACTIVATE and eat the press: every
// press asks first, in the active window too, and an eaten press never reaches the list.
TEST(ListView, APressTheParentEatsNeverReachesTheList)
{
    wt::Environment env;
    Lv lv(LVS_SINGLESEL);
    int asked = 0;
    LRESULT answer = MA_NOACTIVATEANDEAT;
    auto notices = lv.p.hook;
    lv.p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg != WM_MOUSEACTIVATE) return notices(msg, wp, lp);
        ++asked;
        return answer;
    };
    SetActiveWindow(lv.p.hwnd);
    env.PumpUntilIdle();
    for (int item : {1, 2}) {
        wt::Click(lv.list, lv.Center(item));
        env.PumpUntilIdle();
        env.RunFor(1000);
    }
    EXPECT_EQ(asked, 2);
    EXPECT_TRUE(lv.changed.empty());
    EXPECT_FALSE(Has(lv.codes, NM_CLICK));

    answer = MA_ACTIVATE;
    wt::Click(lv.list, lv.Center(1));
    env.PumpUntilIdle();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(SendMessage(lv.list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 1);
    EXPECT_EQ(GetActiveWindow(), lv.p.hwnd);
}

TEST(ListView, LabelEditingAcceptRejectCancel)
{
    wt::Environment env;
    Lv lv(LVS_EDITLABELS | LVS_SINGLESEL);
    SetFocus(lv.list);
    struct Case {
        LRESULT parentAnswer;
        int endKey;
        std::u16string expectedText;
        std::u16string told;
    };
    const Case cases[] = {
        {TRUE, VK_RETURN, u"home.htm", u"home.htm"},
        {FALSE, VK_RETURN, u"home.htm", u"about.htm"}, // the parent rejects the new name
        {TRUE, VK_ESCAPE, u"home.htm", u"<null>"},     // Esc cancels
    };
    const std::u16string typed[] = {u"home.htm", u"about.htm", u"x"};
    for (int k = 0; k < 3; ++k) {
        const Case& c = cases[k];
        lv.acceptEdit = c.parentAnswer;
        HWND edit = reinterpret_cast<HWND>(SendMessage(lv.list, LVM_EDITLABELW, 0, 0));
        ASSERT_TRUE(edit);
        EXPECT_EQ(GetFocus(), edit);
        SetWindowText(edit, typed[k].c_str());
        wt::KeyPress(c.endKey);
        env.PumpUntilIdle();
        EXPECT_FALSE(IsWindow(edit));
        EXPECT_EQ(lv.edited.back(), c.told);
        EXPECT_EQ(lv.Text(0, 0), c.expectedText);
        EXPECT_EQ(GetFocus(), lv.list);
    }
    // F2 edits the focused item.
    LVITEMW focus{};
    focus.state = focus.stateMask = LVIS_FOCUSED | LVIS_SELECTED;
    SendMessage(lv.list, LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&focus));
    wt::KeyPress(VK_F2);
    env.PumpUntilIdle();
    HWND edit = reinterpret_cast<HWND>(SendMessage(lv.list, LVM_GETEDITCONTROL, 0, 0));
    ASSERT_TRUE(edit);
    EXPECT_EQ(TextOf(edit), u"style.css");
    SendMessage(lv.list, LVM_CANCELEDITLABEL, 0, 0);
    EXPECT_EQ(lv.edited.back(), u"<null>");
}

TEST(ListView, HeaderTrackingReachesTheParentAndOwnerDraw)
{
    wt::Environment env;
    Lv lv(LVS_OWNERDRAWFIXED);
    std::vector<UINT> drawn;
    auto notify = lv.p.hook;
    lv.p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
            EXPECT_EQ(dis->CtlType, ODT_LISTVIEW);
            drawn.push_back(dis->itemID);
            return TRUE;
        }
        return notify(msg, wp, lp);
    };
    env.PumpUntilIdle();
    EXPECT_EQ(drawn, (std::vector<UINT>{0, 1, 2}));

    HWND header = reinterpret_cast<HWND>(SendMessage(lv.list, LVM_GETHEADER, 0, 0));
    lv.refuseTrack = true;
    wt::MouseMove(header, {120, 10});
    wt::MouseDown(header, {120, 10});
    wt::MouseMove(header, {160, 10});
    wt::MouseUp(header, {160, 10});
    env.PumpUntilIdle();
    EXPECT_TRUE(Has(lv.codes, HDN_BEGINTRACKW));
    EXPECT_EQ(SendMessage(lv.list, LVM_GETCOLUMNWIDTH, 0, 0), 120);
    lv.refuseTrack = false;
    env.RunFor(1000);
    wt::MouseMove(header, {120, 10});
    wt::MouseDown(header, {120, 10});
    env.PumpUntilIdle();
    wt::MouseMove(header, {160, 10});
    env.PumpUntilIdle();
    wt::MouseUp(header, {160, 10});
    env.PumpUntilIdle();
    EXPECT_TRUE(Has(lv.codes, HDN_ENDTRACKW));
    EXPECT_EQ(SendMessage(lv.list, LVM_GETCOLUMNWIDTH, 0, 0), 160);
}

TEST(ListView, SubItemImagesShowOnlyWithTheExtendedStyle)
{
    wt::Environment env;
    Parent p;
    HWND list = p.Add(WC_LISTVIEW, u"", LVS_REPORT, 101, {0, 0, 300, 200});
    HIMAGELIST images = ImageList_Create(16, 16, ILC_COLOR24, 1, 0);
    HBITMAP red = SolidBitmap(16, 16, RGB(220, 0, 0));
    ImageList_Add(images, red, nullptr);
    DeleteObject(red);
    SendMessage(list, LVM_SETIMAGELIST, LVSIL_SMALL, reinterpret_cast<LPARAM>(images));
    LVCOLUMNW col{};
    col.mask = LVCF_WIDTH | LVCF_TEXT;
    col.cx = 100;
    col.pszText = const_cast<LPWSTR>(u"Name");
    SendMessage(list, LVM_INSERTCOLUMNW, 0, reinterpret_cast<LPARAM>(&col));
    col.pszText = const_cast<LPWSTR>(u"Kind");
    SendMessage(list, LVM_INSERTCOLUMNW, 1, reinterpret_cast<LPARAM>(&col));
    LVITEMW item{};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iImage = I_IMAGENONE;
    item.pszText = const_cast<LPWSTR>(u"index.htm");
    SendMessage(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    item.iImage = 0;
    item.pszText = const_cast<LPWSTR>(u"page");
    SendMessage(list, LVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&item));

    LVITEMW got{};
    got.mask = LVIF_IMAGE;
    got.iSubItem = 1;
    got.iImage = -7;
    ASSERT_TRUE(SendMessage(list, LVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&got)));
    EXPECT_EQ(got.iImage, 0) << "the sub-item keeps its image either way";

    RECT cell{};
    cell.top = 1; // sub-item 1
    cell.left = LVIR_BOUNDS;
    ASSERT_TRUE(SendMessage(list, LVM_GETSUBITEMRECT, 0, reinterpret_cast<LPARAM>(&cell)));
    POINT icon{cell.left + 2 + 8, (cell.top + cell.bottom) / 2};
    auto pixel = [&] {
        InvalidateRect(list, nullptr, TRUE);
        env.PumpUntilIdle();
        return wt::Screenshot(list, true).Pixel(icon.x, icon.y);
    };
    EXPECT_NE(pixel(), RGB(220, 0, 0));
    SendMessage(list, LVM_SETEXTENDEDLISTVIEWSTYLE, LVS_EX_SUBITEMIMAGES, LVS_EX_SUBITEMIMAGES);
    EXPECT_EQ(pixel(), RGB(220, 0, 0));
    DestroyWindow(list);
    ImageList_Destroy(images);
}
