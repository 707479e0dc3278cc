// "SysTreeView32".
#include "ControlCommon.h"

#include "win/CommCtrl.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

struct TREEITEM__ {
    TREEITEM__* parent = nullptr;
    std::vector<TREEITEM__*> children;
    std::u16string text;
    LPARAM lParam = 0;
    UINT state = 0;
    int image = 0, selectedImage = 0;
    int cChildren = 0; // 1: show a button even without children (filled on expanding)
};

namespace winctl {
namespace {

constexpr int kIndent = 19;

struct TreeState {
    TREEITEM__ root;
    std::vector<std::unique_ptr<TREEITEM__>> owned;
    HTREEITEM caret = nullptr;
    HTREEITEM top = nullptr;
    HFONT font = nullptr;
};
StateMap<TreeState> g_trees;

bool Owns(TreeState* s, HTREEITEM item)
{
    if (!item) return false;
    return std::any_of(s->owned.begin(), s->owned.end(), [&](const auto& p) { return p.get() == item; });
}

int RowHeight(HWND h, TreeState* s)
{
    return std::max<int>(FontMetrics(h, s->font).tmHeight + 3, 16);
}

void Visible(HTREEITEM node, std::vector<HTREEITEM>& out)
{
    for (HTREEITEM c : node->children) {
        out.push_back(c);
        if (c->state & TVIS_EXPANDED) Visible(c, out);
    }
}

std::vector<HTREEITEM> VisibleItems(TreeState* s)
{
    std::vector<HTREEITEM> out;
    Visible(&s->root, out);
    return out;
}

int Depth(HTREEITEM item)
{
    int d = 0;
    for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

bool HasButton(HTREEITEM item) { return !item->children.empty() || item->cChildren > 0; }

void FillItem(HTREEITEM item, TVITEMW& tv)
{
    tv.hItem = item;
    if (!item) return;
    tv.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    tv.state = item->state;
    tv.stateMask = 0xFFFF;
    tv.lParam = item->lParam;
}

LRESULT Notify(HWND h, UINT code, UINT action, HTREEITEM oldItem, HTREEITEM newItem)
{
    NMTREEVIEWW nm{};
    nm.action = action;
    FillItem(oldItem, nm.itemOld);
    FillItem(newItem, nm.itemNew);
    return SendNotify(h, &nm.hdr, code);
}

bool Select(HWND h, TreeState* s, HTREEITEM item, UINT how)
{
    if (item == s->caret) return true;
    if (Notify(h, TVN_SELCHANGINGW, how, s->caret, item)) return false;
    HTREEITEM old = s->caret;
    if (old) old->state &= ~TVIS_SELECTED;
    s->caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // A selected item is never hidden in a collapsed parent.
        for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;
    }
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, TVN_SELCHANGEDW, how, old, item);
    return true;
}

bool Expand(HWND h, TreeState* s, HTREEITEM item, WPARAM how)
{
    if (!item) return false;
    bool expanded = (item->state & TVIS_EXPANDED) != 0;
    WPARAM action = how & 3;
    if (action == TVE_TOGGLE) action = expanded ? TVE_COLLAPSE : TVE_EXPAND;
    if ((action == TVE_EXPAND) == expanded) return false;
    if (action == TVE_EXPAND && !HasButton(item)) return false;
    if (Notify(h, TVN_ITEMEXPANDINGW, static_cast<UINT>(action), nullptr, item)) return false;
    if (action == TVE_EXPAND) item->state |= TVIS_EXPANDED;
    else item->state &= ~TVIS_EXPANDED;
    // Collapsing over the selection moves it to the collapsed item.
    if (action == TVE_COLLAPSE && s->caret)
        for (HTREEITEM p = s->caret->parent; p; p = p->parent)
            if (p == item) {
                Select(h, s, item, TVC_UNKNOWN);
                break;
            }
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, TVN_ITEMEXPANDEDW, static_cast<UINT>(action), nullptr, item);
    return true;
}

void Delete(HWND h, TreeState* s, HTREEITEM item)
{
    while (!item->children.empty()) Delete(h, s, item->children.back());
    Notify(h, TVN_DELETEITEMW, 0, item, nullptr);
    auto& sib = item->parent->children;
    sib.erase(std::remove(sib.begin(), sib.end(), item), sib.end());
    if (s->caret == item) s->caret = nullptr;
    if (s->top == item) s->top = nullptr;
    s->owned.erase(std::remove_if(s->owned.begin(), s->owned.end(), [&](const auto& p) { return p.get() == item; }),
                   s->owned.end());
}

TVHITTESTINFO HitTest(HWND h, TreeState* s, POINT pt)
{
    TVHITTESTINFO info{pt, TVHT_NOWHERE, nullptr};
    auto rows = VisibleItems(s);
    int rh = RowHeight(h, s);
    int first = 0;
    if (s->top) first = static_cast<int>(std::find(rows.begin(), rows.end(), s->top) - rows.begin());
    if (pt.y < 0) return info;
    int row = first + pt.y / rh;
    if (row >= static_cast<int>(rows.size())) return info;
    HTREEITEM item = rows[static_cast<size_t>(row)];
    int rootIndent = (Style(h) & TVS_LINESATROOT) ? kIndent : 0;
    int x0 = Depth(item) * kIndent + rootIndent;
    info.hItem = item;
    if (pt.x < x0 - kIndent || pt.x < 0) info.flags = TVHT_ONITEMINDENT;
    else if (pt.x < x0) info.flags = HasButton(item) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else info.flags = TVHT_ONITEMLABEL;
    return info;
}

void SendClick(HWND h, UINT code)
{
    NMHDR nm{};
    SendNotify(h, &nm, code);
}

} // namespace

LRESULT TreeViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TreeState* s = g_trees.Get(h);
    auto item = [&](LPARAM v) -> HTREEITEM {
        auto it = reinterpret_cast<HTREEITEM>(v);
        return Owns(s, it) ? it : nullptr;
    };
    switch (msg) {
    case WM_NCDESTROY:
        g_trees.Drop(h);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case TVM_INSERTITEMW: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
        if (!ins) return 0;
        HTREEITEM parent = (ins->hParent == TVI_ROOT || !ins->hParent) ? &s->root : item(reinterpret_cast<LPARAM>(ins->hParent));
        if (!parent) return 0;
        auto node = std::make_unique<TREEITEM__>();
        node->parent = parent;
        const TVITEMW& tv = ins->item;
        if ((tv.mask & TVIF_TEXT) && tv.pszText && tv.pszText != LPSTR_TEXTCALLBACKW) node->text = tv.pszText;
        if (tv.mask & TVIF_PARAM) node->lParam = tv.lParam;
        if (tv.mask & TVIF_STATE) node->state = (tv.state & tv.stateMask) & ~TVIS_SELECTED;
        if (tv.mask & TVIF_IMAGE) node->image = tv.iImage;
        if (tv.mask & TVIF_SELECTEDIMAGE) node->selectedImage = tv.iSelectedImage;
        if (tv.mask & TVIF_CHILDREN) node->cChildren = tv.cChildren;
        HTREEITEM raw = node.get();
        auto& sib = parent->children;
        if (ins->hInsertAfter == TVI_FIRST) {
            sib.insert(sib.begin(), raw);
        } else if (ins->hInsertAfter == TVI_SORT) {
            auto at = std::find_if(sib.begin(), sib.end(), [&](HTREEITEM o) { return o->text > raw->text; });
            sib.insert(at, raw);
        } else {
            auto at = std::find(sib.begin(), sib.end(), ins->hInsertAfter);
            sib.insert(at == sib.end() ? sib.end() : at + 1, raw);
        }
        s->owned.push_back(std::move(node));
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(raw);
    }
    case TVM_DELETEITEM: {
        if (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) {
            while (!s->root.children.empty()) Delete(h, s, s->root.children.back());
        } else if (HTREEITEM it = item(lp)) {
            Delete(h, s, it);
        } else {
            return FALSE;
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(s->owned.size());
    case TVM_EXPAND:
        return Expand(h, s, item(lp), wp);
    case TVM_SELECTITEM:
        if (wp != TVGN_CARET) return FALSE;
        if (lp && !item(lp)) return FALSE;
        return Select(h, s, item(lp), TVC_UNKNOWN);
    case TVM_GETNEXTITEM: {
        HTREEITEM it = item(lp);
        auto sibling = [&](int delta) -> HTREEITEM {
            if (!it) return nullptr;
            auto& sib = it->parent->children;
            auto pos = std::find(sib.begin(), sib.end(), it) - sib.begin() + delta;
            return pos >= 0 && pos < static_cast<long>(sib.size()) ? sib[static_cast<size_t>(pos)] : nullptr;
        };
        HTREEITEM r = nullptr;
        switch (wp) {
        case TVGN_ROOT: r = s->root.children.empty() ? nullptr : s->root.children.front(); break;
        case TVGN_NEXT: r = sibling(1); break;
        case TVGN_PREVIOUS: r = sibling(-1); break;
        case TVGN_PARENT: r = it && it->parent != &s->root ? it->parent : nullptr; break;
        case TVGN_CHILD: {
            HTREEITEM p = lp ? it : &s->root;
            r = p && !p->children.empty() ? p->children.front() : nullptr;
            break;
        }
        case TVGN_CARET: r = s->caret; break;
        case TVGN_FIRSTVISIBLE: {
            auto rows = VisibleItems(s);
            r = s->top ? s->top : (rows.empty() ? nullptr : rows.front());
            break;
        }
        case TVGN_NEXTVISIBLE:
        case TVGN_PREVIOUSVISIBLE: {
            auto rows = VisibleItems(s);
            auto pos = std::find(rows.begin(), rows.end(), it);
            if (pos == rows.end()) break;
            if (wp == TVGN_NEXTVISIBLE) r = pos + 1 == rows.end() ? nullptr : *(pos + 1);
            else r = pos == rows.begin() ? nullptr : *(pos - 1);
            break;
        }
        default: break;
        }
        return reinterpret_cast<LRESULT>(r);
    }
    case TVM_GETITEMW:
    case TVM_SETITEMW: {
        auto* tv = reinterpret_cast<TVITEMW*>(lp);
        HTREEITEM it = tv ? item(reinterpret_cast<LPARAM>(tv->hItem)) : nullptr;
        if (!it) return FALSE;
        if (msg == TVM_GETITEMW) {
            if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->cchTextMax > 0) {
                size_t n = std::min<size_t>(it->text.size(), static_cast<size_t>(tv->cchTextMax - 1));
                std::copy(it->text.begin(), it->text.begin() + static_cast<long>(n), tv->pszText);
                tv->pszText[n] = 0;
            }
            if (tv->mask & TVIF_PARAM) tv->lParam = it->lParam;
            if (tv->mask & TVIF_STATE) tv->state = it->state & tv->stateMask;
            if (tv->mask & TVIF_CHILDREN) tv->cChildren = it->children.empty() ? it->cChildren : 1;
            if (tv->mask & TVIF_IMAGE) tv->iImage = it->image;
            if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = it->selectedImage;
            return TRUE;
        }
        if ((tv->mask & TVIF_TEXT) && tv->pszText && tv->pszText != LPSTR_TEXTCALLBACKW) it->text = tv->pszText;
        if (tv->mask & TVIF_PARAM) it->lParam = tv->lParam;
        if (tv->mask & TVIF_CHILDREN) it->cChildren = tv->cChildren;
        if (tv->mask & TVIF_IMAGE) it->image = tv->iImage;
        if (tv->mask & TVIF_SELECTEDIMAGE) it->selectedImage = tv->iSelectedImage;
        if (tv->mask & TVIF_STATE) {
            UINT mask = tv->stateMask & ~(TVIS_SELECTED | TVIS_EXPANDED); // those go through their calls
            it->state = (it->state & ~mask) | (tv->state & mask);
        }
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc) return FALSE;
        HTREEITEM it = item(*reinterpret_cast<LPARAM*>(lp));
        auto rows = VisibleItems(s);
        auto pos = std::find(rows.begin(), rows.end(), it);
        if (!it || pos == rows.end()) return FALSE;
        int first = s->top ? static_cast<int>(std::find(rows.begin(), rows.end(), s->top) - rows.begin()) : 0;
        int rh = RowHeight(h, s);
        int y = static_cast<int>(pos - rows.begin() - first) * rh;
        RECT client;
        GetClientRect(h, &client);
        int x0 = Depth(it) * kIndent + ((Style(h) & TVS_LINESATROOT) ? kIndent : 0);
        *rc = wp ? RECT{x0, y, client.right, y + rh} : RECT{0, y, client.right, y + rh};
        return TRUE;
    }
    case TVM_HITTEST: {
        auto* info = reinterpret_cast<TVHITTESTINFO*>(lp);
        if (!info) return 0;
        *info = HitTest(h, s, info->pt);
        return reinterpret_cast<LRESULT>(info->hItem);
    }
    case TVM_ENSUREVISIBLE: {
        HTREEITEM it = item(lp);
        if (!it) return FALSE;
        for (HTREEITEM p = it->parent; p && p->parent; p = p->parent)
            if (!(p->state & TVIS_EXPANDED)) Expand(h, s, p, TVE_EXPAND);
        return TRUE;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        TVHITTESTINFO hit = HitTest(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (msg == WM_LBUTTONDOWN && (hit.flags & TVHT_ONITEMBUTTON)) {
            Expand(h, s, hit.hItem, TVE_TOGGLE);
            return 0;
        }
        if (msg != WM_RBUTTONDOWN && hit.hItem && (hit.flags & TVHT_ONITEM)) Select(h, s, hit.hItem, TVC_BYMOUSE);
        SendClick(h, msg == WM_RBUTTONDOWN ? NM_RCLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        if (msg == WM_LBUTTONDBLCLK && hit.hItem) Expand(h, s, hit.hItem, TVE_TOGGLE);
        return 0;
    }
    case WM_KEYDOWN: {
        NMTVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wp);
        // A non-zero answer means the parent took the key.
        if (SendNotify(h, &kd.hdr, TVN_KEYDOWN)) return 0;
        auto rows = VisibleItems(s);
        if (rows.empty()) return 0;
        auto pos = std::find(rows.begin(), rows.end(), s->caret);
        HTREEITEM cur = pos == rows.end() ? nullptr : *pos;
        switch (wp) {
        case VK_UP:
            if (!cur) Select(h, s, rows.front(), TVC_BYKEYBOARD);
            else if (pos != rows.begin()) Select(h, s, *(pos - 1), TVC_BYKEYBOARD);
            break;
        case VK_DOWN:
            if (!cur) Select(h, s, rows.front(), TVC_BYKEYBOARD);
            else if (pos + 1 != rows.end()) Select(h, s, *(pos + 1), TVC_BYKEYBOARD);
            break;
        case VK_HOME: Select(h, s, rows.front(), TVC_BYKEYBOARD); break;
        case VK_END: Select(h, s, rows.back(), TVC_BYKEYBOARD); break;
        case VK_LEFT:
            if (cur && (cur->state & TVIS_EXPANDED)) Expand(h, s, cur, TVE_COLLAPSE);
            else if (cur && cur->parent != &s->root) Select(h, s, cur->parent, TVC_BYKEYBOARD);
            break;
        case VK_RIGHT:
            if (cur && !(cur->state & TVIS_EXPANDED)) Expand(h, s, cur, TVE_EXPAND);
            else if (cur && !cur->children.empty()) Select(h, s, cur->children.front(), TVC_BYKEYBOARD);
            break;
        case VK_ADD: if (cur) Expand(h, s, cur, TVE_EXPAND); break;
        case VK_SUBTRACT: if (cur) Expand(h, s, cur, TVE_COLLAPSE); break;
        default: break;
        }
        return 0;
    }
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        SendClick(h, msg == WM_SETFOCUS ? NM_SETFOCUS : NM_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, ControlBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW));
        if (s->font) SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        auto rows = VisibleItems(s);
        int first = s->top ? static_cast<int>(std::find(rows.begin(), rows.end(), s->top) - rows.begin()) : 0;
        int rh = RowHeight(h, s);
        bool focused = GetFocus() == h;
        for (size_t i = static_cast<size_t>(first); i < rows.size(); ++i) {
            int y = static_cast<int>(i - static_cast<size_t>(first)) * rh;
            if (y >= client.bottom) break;
            HTREEITEM it = rows[i];
            int x0 = Depth(it) * kIndent + ((Style(h) & TVS_LINESATROOT) ? kIndent : 0);
            if ((Style(h) & TVS_HASBUTTONS) && HasButton(it) && x0 >= kIndent) {
                RECT b{x0 - kIndent + 5, y + rh / 2 - 4, x0 - kIndent + 14, y + rh / 2 + 5};
                FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
                RECT dash{b.left + 2, y + rh / 2, b.right - 2, y + rh / 2 + 1};
                FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
                if (!(it->state & TVIS_EXPANDED)) {
                    RECT bar{(b.left + b.right) / 2, b.top + 2, (b.left + b.right) / 2 + 1, b.bottom - 2};
                    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
            SIZE sz{};
            GetTextExtentPoint32(dc, it->text.c_str(), static_cast<int>(it->text.size()), &sz);
            RECT label{x0 + 2, y, x0 + sz.cx + 6, y + rh};
            bool selected = it == s->caret && (focused || (Style(h) & TVS_SHOWSELALWAYS));
            if (selected) FillRect(dc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            TextOut(dc, x0 + 4, y + 1, it->text.c_str(), static_cast<int>(it->text.size()));
        }
        EndPaint(h, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
