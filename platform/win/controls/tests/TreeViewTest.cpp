#include "TestParent.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"
#include "win/testing/Harness.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

using namespace ctltest;
namespace wt = win::testing;

namespace {

HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* text, LPARAM data)
{
    TVINSERTSTRUCTW ins{};
    ins.hParent = parent;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = const_cast<LPWSTR>(text);
    ins.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
}

// TVM_GETITEMRECT takes the item where the rectangle comes out.
void ItemIntoRect(RECT& r, HTREEITEM item) { std::memcpy(&r, &item, sizeof item); }

HTREEITEM Caret(HWND tree) { return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_CARET, 0)); }

} // namespace

TEST(TreeView, KeysExpandCollapseAndSelect)
{
    wt::Environment env;
    Parent p;
    HWND tree = p.Add(WC_TREEVIEW, u"", TVS_HASBUTTONS | TVS_LINESATROOT | TVS_SHOWSELALWAYS, 110, {0, 0, 250, 200});
    HTREEITEM site = Insert(tree, TVI_ROOT, u"Site", 1);
    HTREEITEM css = Insert(tree, site, u"css", 2);
    Insert(tree, css, u"main.css", 3);
    HTREEITEM images = Insert(tree, site, u"images", 4);
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 4);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(css))), images);

    std::vector<std::pair<UINT, LPARAM>> log; // code, item data
    std::vector<UINT> keys;
    bool refuseSelection = false;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY) return kNotHandled;
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr->code == TVN_KEYDOWN) {
            auto* kd = reinterpret_cast<NMTVKEYDOWN*>(lp);
            keys.push_back(kd->wVKey);
            return kd->wVKey == VK_F5; // the parent takes F5 itself
        }
        auto* nm = reinterpret_cast<NMTREEVIEWW*>(lp);
        if (hdr->code == TVN_SELCHANGEDW || hdr->code == TVN_ITEMEXPANDEDW) log.push_back({hdr->code, nm->itemNew.lParam});
        if (hdr->code == TVN_SELCHANGEDW) {
            EXPECT_EQ(nm->action, TVC_BYKEYBOARD);
        }
        return hdr->code == TVN_SELCHANGINGW && refuseSelection;
    };
    SetFocus(tree);
    for (int vk : {VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT, VK_F5})
        wt::KeyPress(vk);
    env.PumpUntilIdle();
    EXPECT_EQ(keys, (std::vector<UINT>{VK_DOWN, VK_RIGHT, VK_RIGHT, VK_RIGHT, VK_LEFT, VK_LEFT, VK_F5}));
    EXPECT_EQ(log, (std::vector<std::pair<UINT, LPARAM>>{
                       {TVN_SELCHANGEDW, 1},   // Down: the first item
                       {TVN_ITEMEXPANDEDW, 1}, // Right: expand Site
                       {TVN_SELCHANGEDW, 2},   // Right: to its first child
                       {TVN_ITEMEXPANDEDW, 2}, // Right: expand css
                       {TVN_ITEMEXPANDEDW, 2}, // Left: collapse css
                       {TVN_SELCHANGEDW, 1},   // Left: up to the parent
                   }));
    EXPECT_EQ(Caret(tree), site);

    // A parent that refuses keeps the selection.
    refuseSelection = true;
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(Caret(tree), site);
    refuseSelection = false;

    // Visible order and the expand button.
    TVITEMW tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = css;
    tv.stateMask = TVIS_EXPANDED;
    SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    EXPECT_EQ(tv.state & TVIS_EXPANDED, 0u);
    RECT r{};
    ItemIntoRect(r, css);
    ASSERT_TRUE(SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&r)));
    TVHITTESTINFO hit{};
    hit.pt = POINT{r.left - 10, (r.top + r.bottom) / 2};
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit))), css);
    EXPECT_EQ(hit.flags, TVHT_ONITEMBUTTON);
    log.clear();
    wt::Click(tree, hit.pt);
    env.PumpUntilIdle();
    EXPECT_EQ(log, (std::vector<std::pair<UINT, LPARAM>>{{TVN_ITEMEXPANDEDW, 2}}));
    EXPECT_EQ(Caret(tree), site) << "the button does not select";

    std::vector<LPARAM> deleted;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg == WM_NOTIFY && reinterpret_cast<NMHDR*>(lp)->code == TVN_DELETEITEMW)
            deleted.push_back(reinterpret_cast<NMTREEVIEWW*>(lp)->itemOld.lParam);
        return msg == WM_NOTIFY ? 0 : kNotHandled;
    };
    EXPECT_TRUE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(css)));
    EXPECT_EQ(deleted, (std::vector<LPARAM>{3, 2}));
    EXPECT_FALSE(SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(css))) << "a stale handle is refused";
    EXPECT_EQ(SendMessage(tree, TVM_GETCOUNT, 0, 0), 2);
}

namespace {

std::u16string TextOfItem(HWND tree, HTREEITEM item)
{
    WCHAR buf[128] = {};
    TVITEMW tv{};
    tv.mask = TVIF_TEXT;
    tv.hItem = item;
    tv.pszText = buf;
    tv.cchTextMax = 128;
    SendMessage(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return buf;
}

HTREEITEM FirstVisible(HWND tree)
{
    return reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
}

} // namespace

TEST(TreeView, ScrollsToKeepTheSelectionInView)
{
    wt::Environment env;
    Parent p;
    HWND tree = p.Add(WC_TREEVIEW, u"", TVS_HASBUTTONS | TVS_LINESATROOT, 111, {0, 0, 200, 100});
    std::vector<HTREEITEM> items;
    for (int i = 0; i < 30; ++i) items.push_back(Insert(tree, TVI_ROOT, u"row", i));
    int page = static_cast<int>(SendMessage(tree, TVM_GETVISIBLECOUNT, 0, 0));
    ASSERT_GT(page, 2);
    ASSERT_LT(page, 30);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    ASSERT_TRUE(GetScrollInfo(tree, SB_VERT, &si));
    EXPECT_EQ(si.nMax, 29);
    EXPECT_EQ(si.nPage, static_cast<UINT>(page));

    SetFocus(tree);
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(Caret(tree), items[29]);
    EXPECT_EQ(FirstVisible(tree), items[30 - page]) << "the last row at the bottom";
    struct Step {
        const char* what;
        std::function<void()> act;
        int first;
    };
    const Step steps[] = {
        {"top", [&] { SendMessage(tree, WM_VSCROLL, SB_TOP, 0); }, 0},
        {"line down", [&] { SendMessage(tree, WM_VSCROLL, SB_LINEDOWN, 0); }, 1},
        {"wheel", [&] { SendMessage(tree, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0); }, 4},
        {"ensure visible below", [&] { SendMessage(tree, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(items[20])); }, 20 - page + 1},
        {"selecting above", [&] { SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(items[2])); }, 2},
        {"first visible", [&] { SendMessage(tree, TVM_SELECTITEM, TVGN_FIRSTVISIBLE, reinterpret_cast<LPARAM>(items[7])); }, 7},
        {"a key's new selection comes into view", [&] { SetFocus(tree); wt::KeyPress(VK_DOWN); env.PumpUntilIdle(); }, 3},
        {"no further than a full last page", [&] { SendMessage(tree, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 29), 0); }, 30 - page},
        {"page down moves a page", [&] { SetFocus(tree); wt::KeyPress(VK_HOME); wt::KeyPress(VK_NEXT); wt::KeyPress(VK_NEXT); env.PumpUntilIdle(); }, 2 * (page - 1) - page + 1},
    };
    for (const Step& st : steps) {
        st.act();
        EXPECT_EQ(FirstVisible(tree), items[static_cast<size_t>(st.first)]) << st.what;
    }
    // Deleting rows never leaves the view scrolled past its end.
    for (int i = 29; i >= 5; --i) SendMessage(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(items[static_cast<size_t>(i)]));
    EXPECT_EQ(FirstVisible(tree), items[0]);
}

TEST(TreeView, ImagesCallbackTextsAndSorting)
{
    wt::Environment env;
    Parent p;
    HWND tree = p.Add(WC_TREEVIEW, u"", TVS_LINESATROOT, 112, {0, 0, 200, 120});
    HTREEITEM plain = Insert(tree, TVI_ROOT, u"plain", 1);
    RECT before{};
    ItemIntoRect(before, plain);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&before));

    // Two 16x16 images: red, then blue.
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 2, 0);
    for (COLORREF colour : {RGB(255, 0, 0), RGB(0, 0, 255)}) {
        HBITMAP image = SolidBitmap(16, 16, colour);
        ImageList_Add(list, image, nullptr);
        DeleteObject(image);
    }
    EXPECT_EQ(SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(list)), 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(tree, TVM_GETIMAGELIST, TVSIL_NORMAL, 0)), list);
    TVITEMW tv{};
    tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    tv.hItem = plain;
    tv.iImage = 0;
    tv.iSelectedImage = 1;
    SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));

    RECT after{};
    ItemIntoRect(after, plain);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&after));
    EXPECT_EQ(after.left, before.left + 16 + 3) << "the label moves right of the image";
    TVHITTESTINFO hit{};
    hit.pt = POINT{before.left + 8, (after.top + after.bottom) / 2};
    SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMICON);
    auto pixel = [&] {
        UpdateWindow(tree);
        return wt::Screenshot(tree, true).Pixel(hit.pt.x, hit.pt.y);
    };
    EXPECT_EQ(pixel(), RGB(255, 0, 0)) << "the image";
    SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(plain));
    EXPECT_EQ(pixel(), RGB(0, 0, 255)) << "the selected image";

    // A state image comes before the image.
    tv.mask = TVIF_STATE;
    tv.state = INDEXTOSTATEIMAGEMASK(1);
    tv.stateMask = TVIS_STATEIMAGEMASK;
    SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_STATE, reinterpret_cast<LPARAM>(list));
    SendMessage(tree, TVM_HITTEST, 0, reinterpret_cast<LPARAM>(&hit));
    EXPECT_EQ(hit.flags, TVHT_ONITEMSTATEICON);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_STATE, 0);
    SendMessage(tree, TVM_SETIMAGELIST, TVSIL_NORMAL, 0);
    ImageList_Destroy(list);

    // Texts the parent gives when asked, and sorting by them.
    int asked = 0;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->code != TVN_GETDISPINFOW) return kNotHandled;
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(lp);
        ++asked;
        std::u16string t = info->item.lParam == 2 ? u"alpha" : u"zulu";
        std::copy(t.begin(), t.end(), info->item.pszText);
        info->item.pszText[t.size()] = 0;
        return 0;
    };
    TVINSERTSTRUCTW ins{};
    ins.hParent = TVI_ROOT;
    ins.hInsertAfter = TVI_LAST;
    ins.item.mask = TVIF_TEXT | TVIF_PARAM;
    ins.item.pszText = LPSTR_TEXTCALLBACKW;
    ins.item.lParam = 3;
    HTREEITEM zulu = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    ins.item.lParam = 2;
    HTREEITEM alpha = reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&ins)));
    EXPECT_EQ(TextOfItem(tree, alpha), u"alpha");
    EXPECT_GT(asked, 0);
    SendMessage(tree, TVM_SORTCHILDREN, FALSE, 0);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0)), alpha);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(alpha))), plain);
    EXPECT_EQ(reinterpret_cast<HTREEITEM>(SendMessage(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(plain))), zulu);
}

TEST(TreeView, LabelEditing)
{
    wt::Environment env;
    Parent p;
    HWND tree = p.Add(WC_TREEVIEW, u"", TVS_LINESATROOT | TVS_EDITLABELS, 113, {0, 0, 200, 120});
    HTREEITEM page = Insert(tree, TVI_ROOT, u"page.html", 1);
    bool refuseBegin = false;
    LRESULT keep = TRUE;
    std::vector<std::u16string> ends; // "<cancelled>" for a null text
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY) return kNotHandled;
        auto* info = reinterpret_cast<NMTVDISPINFOW*>(lp);
        if (info->hdr.code == TVN_BEGINLABELEDITW) return refuseBegin;
        if (info->hdr.code == TVN_ENDLABELEDITW) {
            ends.push_back(info->item.pszText ? std::u16string(info->item.pszText) : u"<cancelled>");
            return keep;
        }
        return 0;
    };
    struct Case {
        const char* what;
        bool refuse;
        LRESULT keep;
        int finish; // VK_RETURN, VK_ESCAPE, or 0 for moving the focus away
        std::u16string text;
        std::u16string end;
    };
    const Case cases[] = {
        {"Enter keeps", false, TRUE, VK_RETURN, u"index.htmlx", u"index.htmlx"},
        {"the parent may say no", false, FALSE, VK_RETURN, u"index.htmlx", u"index.htmlxx"},
        {"Esc cancels", false, TRUE, VK_ESCAPE, u"index.htmlx", u"<cancelled>"},
        {"leaving keeps", false, TRUE, 0, u"index.htmlxx", u"index.htmlxx"},
        {"refused before it starts", true, TRUE, VK_RETURN, u"index.htmlxx", u""},
    };
    TVITEMW rename{};
    rename.mask = TVIF_TEXT;
    rename.hItem = page;
    rename.pszText = const_cast<LPWSTR>(u"index.html");
    SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&rename));
    HWND other = p.Add(WC_BUTTON, u"x", BS_PUSHBUTTON, 114, {0, 150, 50, 170});
    for (const Case& c : cases) {
        refuseBegin = c.refuse;
        keep = c.keep;
        ends.clear();
        SetFocus(tree);
        SendMessage(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(page));
        wt::KeyPress(VK_F2);
        env.PumpUntilIdle();
        HWND edit = reinterpret_cast<HWND>(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0));
        if (c.refuse) {
            EXPECT_EQ(edit, nullptr) << c.what;
        } else {
            ASSERT_TRUE(edit) << c.what;
            EXPECT_EQ(GetFocus(), edit) << c.what;
            EXPECT_EQ(TextOf(edit), TextOfItem(tree, page)) << c.what;
            wt::KeyPress(VK_END);
            wt::KeyPress('X');
            env.PumpUntilIdle();
            if (c.finish) wt::KeyPress(c.finish);
            else SetFocus(other);
            env.PumpUntilIdle();
            EXPECT_FALSE(IsWindow(edit)) << c.what;
            EXPECT_EQ(SendMessage(tree, TVM_GETEDITCONTROL, 0, 0), 0) << c.what;
        }
        EXPECT_EQ(TextOfItem(tree, page), c.text) << c.what;
        EXPECT_EQ(ends, c.end.empty() ? std::vector<std::u16string>{} : std::vector<std::u16string>{c.end}) << c.what;
    }
}

TEST(TreeView, LinesAndBoldItems)
{
    wt::Environment env;
    Parent p;
    HWND tree = p.Add(WC_TREEVIEW, u"", TVS_HASLINES | TVS_LINESATROOT, 115, {0, 0, 200, 120});
    HTREEITEM a = Insert(tree, TVI_ROOT, u"aaaa", 1);
    HTREEITEM b = Insert(tree, TVI_ROOT, u"bbbb", 2);
    RECT ra{}, rb{};
    ItemIntoRect(ra, a);
    ItemIntoRect(rb, b);
    SendMessage(tree, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&ra));
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&rb));
    UpdateWindow(tree);
    wt::Image shot = wt::Screenshot(tree, true);
    auto dotted = [&](int x, int y) {
        return shot.Pixel(x, y) == GetSysColor(COLOR_BTNSHADOW) || shot.Pixel(x, y + 1) == GetSysColor(COLOR_BTNSHADOW);
    };
    int lineX = 9; // the middle of a root item's button column
    EXPECT_TRUE(dotted(lineX, ra.bottom - 2)) << "from the first item down to the next";
    EXPECT_TRUE(dotted(lineX + 4, (ra.top + ra.bottom) / 2) || dotted(lineX + 5, (ra.top + ra.bottom) / 2 - 1)) << "the elbow";
    EXPECT_FALSE(dotted(lineX, rb.bottom + 2)) << "nothing below the last item";

    // A bold item is wider than the same text in the plain font.
    RECT plain{};
    ItemIntoRect(plain, b);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&plain));
    TVITEMW tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = b;
    tv.state = TVIS_BOLD;
    tv.stateMask = TVIS_BOLD;
    SendMessage(tree, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    RECT bold{};
    ItemIntoRect(bold, b);
    SendMessage(tree, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(&bold));
    EXPECT_GE(bold.right - bold.left, plain.right - plain.left);
    wt::DrawingRecorder rec(tree);
    InvalidateRect(tree, nullptr, TRUE);
    UpdateWindow(tree);
    int texts = 0;
    for (const auto& c : rec.Calls())
        if (c.op == "TextOut") ++texts;
    EXPECT_EQ(texts, 2);
}
