#include "TestParent.h"

#include "win/CommCtrl.h"

#include <gtest/gtest.h>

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
        if (hdr->code == TVN_SELCHANGEDW) EXPECT_EQ(nm->action, TVC_BYKEYBOARD);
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
    *reinterpret_cast<HTREEITEM*>(&r) = css;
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
