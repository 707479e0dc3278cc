// "SysTreeView32".
#include "ControlCommon.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

struct TREEITEM__ {
    TREEITEM__* parent = nullptr;
    std::vector<TREEITEM__*> children;
    std::u16string text;
    bool textCallback = false; // the parent gives the text with TVN_GETDISPINFO
    LPARAM lParam = 0;
    UINT state = 0;
    int image = 0, selectedImage = 0;
    int cChildren = 0; // 1: show a button even without children (filled on expanding)
};

namespace winctl {
namespace {

constexpr int kIndent = 19;
constexpr int kImageGap = 3; // between an image and what follows it

struct TreeState {
    TREEITEM__ root;
    std::unordered_map<TREEITEM__*, std::unique_ptr<TREEITEM__>> owned; // by handle, so handles check at once
    HTREEITEM caret = nullptr;
    HTREEITEM top = nullptr;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr, stateImages = nullptr;
    HFONT bold = nullptr; // the font made bold, for TVIS_BOLD items; ours to delete
    HWND edit = nullptr;          // the label being edited
    HTREEITEM editing = nullptr;
    bool updatingBar = false;
};
StateMap<TreeState> g_trees;

bool Owns(TreeState* s, HTREEITEM item)
{
    if (!item) return false;
    return s->owned.count(item) != 0;
}

SIZE ImageSize(HIMAGELIST list)
{
    int cx = 0, cy = 0;
    if (list) ImageList_GetIconSize(list, &cx, &cy);
    return SIZE{cx, cy};
}

int RowHeight(HWND h, TreeState* s)
{
    int images = std::max(ImageSize(s->images).cy, ImageSize(s->stateImages).cy);
    return std::max({static_cast<int>(FontMetrics(h, s->font).tmHeight) + 3, 16, images + 1});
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

int FirstRow(TreeState* s, const std::vector<HTREEITEM>& rows)
{
    if (!s->top) return 0;
    auto it = std::find(rows.begin(), rows.end(), s->top);
    return it == rows.end() ? 0 : static_cast<int>(it - rows.begin());
}

int VisibleRows(HWND h, TreeState* s)
{
    RECT client;
    GetClientRect(h, &client);
    return std::max(1, static_cast<int>(client.bottom) / RowHeight(h, s));
}

int Depth(HTREEITEM item)
{
    int d = 0;
    for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) ++d;
    return d;
}

bool HasButton(HTREEITEM item) { return !item->children.empty() || item->cChildren > 0; }

UINT StateImageIndex(HTREEITEM item) { return (item->state & TVIS_STATEIMAGEMASK) >> 12; }

// Where the parts of an item's row begin: the state image, the image, the label.
struct RowParts {
    int indent, stateX, imageX, labelX;
};

RowParts Parts(HWND h, TreeState* s, HTREEITEM item)
{
    RowParts r{};
    r.indent = Depth(item) * kIndent + ((Style(h) & TVS_LINESATROOT) ? kIndent : 0);
    int x = r.indent;
    r.stateX = x;
    if (s->stateImages && StateImageIndex(item)) x += ImageSize(s->stateImages).cx + kImageGap;
    r.imageX = x;
    if (s->images) x += ImageSize(s->images).cx + kImageGap;
    r.labelX = x;
    return r;
}

// The item's text, asking the parent for a callback text.
std::u16string ItemText(HWND h, HTREEITEM item)
{
    if (!item->textCallback) return item->text;
    NMTVDISPINFOW info{};
    WCHAR buffer[260] = {};
    info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    info.item.hItem = item;
    info.item.state = item->state;
    info.item.lParam = item->lParam;
    info.item.pszText = buffer;
    info.item.cchTextMax = 260;
    SendNotify(h, &info.hdr, TVN_GETDISPINFOW);
    if (!info.item.pszText || info.item.pszText == LPSTR_TEXTCALLBACKW) return std::u16string();
    // The parent may point at a text of its own instead of filling the buffer.
    const char16_t* text = info.item.pszText;
    size_t n = 0;
    size_t max = text == buffer ? 259 : 0x7FFFFFFF;
    while (n < max && text[n]) ++n;
    return std::u16string(text, n);
}

int ItemImage(HWND h, HTREEITEM item, bool selected)
{
    int image = selected ? item->selectedImage : item->image;
    if (image != I_IMAGECALLBACK) return image;
    NMTVDISPINFOW info{};
    info.item.mask = (selected ? TVIF_SELECTEDIMAGE : TVIF_IMAGE) | TVIF_HANDLE | TVIF_PARAM;
    info.item.hItem = item;
    info.item.lParam = item->lParam;
    SendNotify(h, &info.hdr, TVN_GETDISPINFOW);
    return selected ? info.item.iSelectedImage : info.item.iImage;
}

// The font of an item's text: bold items in a bold copy of the tree's font.
HFONT ItemFont(HDC dc, TreeState* s, HTREEITEM item)
{
    if (!(item->state & TVIS_BOLD)) return s->font;
    if (!s->bold) {
        LOGFONTW lf{};
        HGDIOBJ current = s->font ? static_cast<HGDIOBJ>(s->font) : GetCurrentObject(dc, OBJ_FONT);
        if (!current || !GetObject(current, sizeof lf, &lf)) return s->font;
        lf.lfWeight = FW_BOLD;
        s->bold = CreateFontIndirect(&lf);
    }
    return s->bold;
}

int TextWidth(HWND h, TreeState* s, HTREEITEM item, const std::u16string& text)
{
    HDC dc = GetDC(h);
    if (s->font) SelectObject(dc, s->font);
    if (HFONT f = ItemFont(dc, s, item)) SelectObject(dc, f);
    SIZE sz{};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    ReleaseDC(h, dc);
    return sz.cx;
}

// After anything that changes which rows there are or how many fit: keeps the first visible
// row sensible, the scroll bar in step, and repaints.
void Changed(HWND h, TreeState* s)
{
    auto rows = VisibleItems(s);
    int page = VisibleRows(h, s);
    int first = std::clamp(FirstRow(s, rows), 0, std::max(0, static_cast<int>(rows.size()) - page));
    s->top = rows.empty() ? nullptr : rows[static_cast<size_t>(first)];
    if (!(Style(h) & TVS_NOSCROLL) && !s->updatingBar) {
        // Showing or hiding the bar resizes the client area, which comes back here.
        s->updatingBar = true;
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
        si.nMax = std::max(0, static_cast<int>(rows.size()) - 1);
        si.nPage = static_cast<UINT>(page);
        si.nPos = first;
        SetScrollInfo(h, SB_VERT, &si, TRUE);
        s->updatingBar = false;
    }
    InvalidateRect(h, nullptr, TRUE);
}

void ScrollToRow(HWND h, TreeState* s, int row)
{
    auto rows = VisibleItems(s);
    if (rows.empty()) return;
    int page = VisibleRows(h, s);
    row = std::clamp(row, 0, std::max(0, static_cast<int>(rows.size()) - page));
    if (rows[static_cast<size_t>(row)] == s->top) return;
    s->top = rows[static_cast<size_t>(row)];
    Changed(h, s);
}

// Scrolls as little as needed to show a visible item.
void ScrollIntoView(HWND h, TreeState* s, HTREEITEM item)
{
    auto rows = VisibleItems(s);
    auto pos = std::find(rows.begin(), rows.end(), item);
    if (pos == rows.end()) return;
    int row = static_cast<int>(pos - rows.begin());
    int first = FirstRow(s, rows), page = VisibleRows(h, s);
    if (row < first) ScrollToRow(h, s, row);
    else if (row >= first + page) ScrollToRow(h, s, row - page + 1);
}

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
    if (item == s->caret) {
        if (item) ScrollIntoView(h, s, item);
        return true;
    }
    if (Notify(h, TVN_SELCHANGINGW, how, s->caret, item)) return false;
    HTREEITEM old = s->caret;
    if (old) old->state &= ~TVIS_SELECTED;
    s->caret = item;
    if (item) {
        item->state |= TVIS_SELECTED;
        // A selected item is never hidden in a collapsed parent.
        for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) p->state |= TVIS_EXPANDED;
    }
    Changed(h, s);
    if (item) ScrollIntoView(h, s, item);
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
    // The first visible row may have gone into the collapsed item.
    if (action == TVE_COLLAPSE && s->top)
        for (HTREEITEM p = s->top->parent; p; p = p->parent)
            if (p == item) {
                s->top = item;
                break;
            }
    Changed(h, s);
    Notify(h, TVN_ITEMEXPANDEDW, static_cast<UINT>(action), nullptr, item);
    return true;
}

void Delete(HWND h, TreeState* s, HTREEITEM item)
{
    while (!item->children.empty()) Delete(h, s, item->children.back());
    Notify(h, TVN_DELETEITEMW, 0, item, nullptr);
    auto& sib = item->parent->children;
    if (s->top == item) {
        // The row above takes its place at the top.
        auto rows = VisibleItems(s);
        auto pos = std::find(rows.begin(), rows.end(), item);
        s->top = (pos != rows.end() && pos != rows.begin()) ? *(pos - 1) : nullptr;
    }
    sib.erase(std::remove(sib.begin(), sib.end(), item), sib.end());
    if (s->caret == item) s->caret = nullptr;
    if (s->editing == item) s->editing = nullptr;
    s->owned.erase(item);
}

TVHITTESTINFO HitTest(HWND h, TreeState* s, POINT pt)
{
    TVHITTESTINFO info{pt, TVHT_NOWHERE, nullptr};
    auto rows = VisibleItems(s);
    int rh = RowHeight(h, s);
    if (pt.y < 0) return info;
    int row = FirstRow(s, rows) + pt.y / rh;
    if (row >= static_cast<int>(rows.size())) return info;
    HTREEITEM item = rows[static_cast<size_t>(row)];
    RowParts parts = Parts(h, s, item);
    info.hItem = item;
    if (pt.x < parts.indent - kIndent || pt.x < 0) info.flags = TVHT_ONITEMINDENT;
    else if (pt.x < parts.indent) info.flags = HasButton(item) ? TVHT_ONITEMBUTTON : TVHT_ONITEMINDENT;
    else if (pt.x < parts.imageX) info.flags = TVHT_ONITEMSTATEICON;
    else if (pt.x < parts.labelX) info.flags = TVHT_ONITEMICON;
    else info.flags = TVHT_ONITEMLABEL;
    return info;
}

RECT LabelRect(HWND h, TreeState* s, HTREEITEM item, int y)
{
    RowParts parts = Parts(h, s, item);
    int w = TextWidth(h, s, item, ItemText(h, item));
    return RECT{parts.labelX + 2, y, parts.labelX + w + 6, y + RowHeight(h, s)};
}

bool HasNextSibling(HTREEITEM item)
{
    const auto& sib = item->parent->children;
    return !sib.empty() && sib.back() != item;
}

// Dotted lines joining an item to its parent and siblings: a vertical line down through every
// level whose item has more siblings below, and the item's own elbow.
void DrawLines(HDC dc, HWND h, HTREEITEM item, int x0, int y, int rh)
{
    COLORREF ink = GetSysColor(COLOR_BTNSHADOW);
    auto dotsV = [&](int x, int top, int bottom) {
        for (int yy = top; yy < bottom; ++yy)
            if (((x + yy) & 1) == 0) SetPixelV(dc, x, yy, ink);
    };
    auto dotsH = [&](int left, int right, int yy) {
        for (int x = left; x < right; ++x)
            if (((x + yy) & 1) == 0) SetPixelV(dc, x, yy, ink);
    };
    int mid = y + rh / 2;
    int x = x0 - kIndent + 9; // the middle of the item's button
    if (x < 0) return;        // a root item without TVS_LINESATROOT
    bool rootItem = !item->parent->parent;
    bool first = item->parent->children.front() == item;
    // Up to the parent or the sibling above (the first root item has nothing above it).
    dotsV(x, (rootItem && first) ? mid : y, mid + 1);
    if (HasNextSibling(item)) dotsV(x, mid, y + rh);
    dotsH(x, x0, mid);
    // The ancestors' lines passing by.
    int ax = x;
    for (HTREEITEM p = item->parent; p && p->parent; p = p->parent) {
        ax -= kIndent;
        if (ax < 0) break;
        if (HasNextSibling(p)) dotsV(ax, y, y + rh);
    }
    (void)h;
}

void SendClick(HWND h, UINT code)
{
    NMHDR nm{};
    SendNotify(h, &nm, code);
}

// Label editing ----------------------------------------------------------------------------------

void EndEdit(HWND h, TreeState* s, bool cancel)
{
    HWND edit = s->edit;
    HTREEITEM item = s->editing;
    if (!edit) return;
    s->edit = nullptr; // the edit's focus loss while it goes must not end the edit again
    s->editing = nullptr;
    std::u16string text = WindowText(edit);
    if (item && Owns(s, item)) {
        NMTVDISPINFOW info{};
        info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM;
        info.item.hItem = item;
        info.item.lParam = item->lParam;
        info.item.pszText = cancel ? nullptr : text.data();
        info.item.cchTextMax = static_cast<int>(text.size() + 1);
        LRESULT keep = SendNotify(h, &info.hdr, TVN_ENDLABELEDITW);
        if (!cancel && keep && Owns(s, item)) {
            item->text = text;
            item->textCallback = false;
        }
    }
    if (GetFocus() == edit) SetFocus(h);
    DestroyWindow(edit);
    InvalidateRect(h, nullptr, TRUE);
}

HWND BeginEdit(HWND h, TreeState* s, HTREEITEM item)
{
    if (!item) return nullptr;
    if (s->edit) EndEdit(h, s, false);
    Select(h, s, item, TVC_UNKNOWN);
    ScrollIntoView(h, s, item);
    NMTVDISPINFOW info{};
    std::u16string text = ItemText(h, item);
    info.item.mask = TVIF_TEXT | TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
    info.item.hItem = item;
    info.item.state = item->state;
    info.item.lParam = item->lParam;
    info.item.pszText = text.data();
    info.item.cchTextMax = static_cast<int>(text.size() + 1);
    if (SendNotify(h, &info.hdr, TVN_BEGINLABELEDITW) || !Owns(s, item)) return nullptr; // refused
    auto rows = VisibleItems(s);
    auto pos = std::find(rows.begin(), rows.end(), item);
    if (pos == rows.end()) return nullptr;
    int y = static_cast<int>(pos - rows.begin() - FirstRow(s, rows)) * RowHeight(h, s);
    RECT r = LabelRect(h, s, item, y);
    RECT client;
    GetClientRect(h, &client);
    r.right = std::max<LONG>(r.right + 20, std::min<LONG>(client.right, r.left + 80));
    HWND edit = CreateWindowEx(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                               r.right - r.left, r.bottom - r.top, h, nullptr, nullptr, nullptr);
    if (!edit) return nullptr;
    if (s->font) SendMessage(edit, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    SubclassLabelEdit(edit, h, [](HWND tree, bool keep) { SendMessage(tree, TVM_ENDEDITLABELNOW, !keep, 0); });
    s->edit = edit;
    s->editing = item;
    SendMessage(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return edit;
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
        if (s->bold) DeleteObject(s->bold);
        g_trees.Drop(h);
        break;
    case WM_DESTROY:
        if (s->edit) EndEdit(h, s, true);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (s->bold) DeleteObject(s->bold);
        s->bold = nullptr;
        Changed(h, s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SIZE:
        Changed(h, s);
        return 0;
    case TVM_SETIMAGELIST: {
        HIMAGELIST* slot = wp == TVSIL_STATE ? &s->stateImages : wp == TVSIL_NORMAL ? &s->images : nullptr;
        if (!slot) return 0;
        HIMAGELIST old = *slot;
        *slot = reinterpret_cast<HIMAGELIST>(lp);
        Changed(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case TVM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(wp == TVSIL_STATE ? s->stateImages : wp == TVSIL_NORMAL ? s->images : nullptr);
    case TVM_INSERTITEMW: {
        auto* ins = reinterpret_cast<const TVINSERTSTRUCTW*>(lp);
        if (!ins) return 0;
        HTREEITEM parent = (ins->hParent == TVI_ROOT || !ins->hParent) ? &s->root : item(reinterpret_cast<LPARAM>(ins->hParent));
        if (!parent) return 0;
        auto node = std::make_unique<TREEITEM__>();
        node->parent = parent;
        const TVITEMW& tv = ins->item;
        if ((tv.mask & TVIF_TEXT) && tv.pszText == LPSTR_TEXTCALLBACKW) node->textCallback = true;
        else if ((tv.mask & TVIF_TEXT) && tv.pszText) node->text = tv.pszText;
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
        s->owned.emplace(raw, std::move(node));
        // Under a collapsed item no row comes or goes; at most the parent's button shows.
        bool shown = true;
        for (HTREEITEM p = parent; p && p->parent; p = p->parent)
            if (!(p->state & TVIS_EXPANDED)) shown = false;
        if (shown) Changed(h, s);
        else InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(raw);
    }
    case TVM_DELETEITEM: {
        if (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) {
            if (s->edit) EndEdit(h, s, true);
            while (!s->root.children.empty()) Delete(h, s, s->root.children.back());
        } else if (HTREEITEM it = item(lp)) {
            for (HTREEITEM p = s->editing; s->edit && p; p = p->parent)
                if (p == it) EndEdit(h, s, true); // the label being edited goes with it
            Delete(h, s, it);
        } else {
            return FALSE;
        }
        Changed(h, s);
        return TRUE;
    }
    case TVM_GETCOUNT:
        return static_cast<LRESULT>(s->owned.size());
    case TVM_GETVISIBLECOUNT:
        return VisibleRows(h, s);
    case TVM_EXPAND:
        return Expand(h, s, item(lp), wp);
    case TVM_SELECTITEM:
        if (wp == TVGN_FIRSTVISIBLE) {
            HTREEITEM it = item(lp);
            if (!it) return FALSE;
            auto rows = VisibleItems(s);
            auto pos = std::find(rows.begin(), rows.end(), it);
            if (pos == rows.end()) return FALSE;
            ScrollToRow(h, s, static_cast<int>(pos - rows.begin()));
            return TRUE;
        }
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
            r = rows.empty() ? nullptr : rows[static_cast<size_t>(FirstRow(s, rows))];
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
                std::u16string text = ItemText(h, it);
                size_t n = std::min<size_t>(text.size(), static_cast<size_t>(tv->cchTextMax - 1));
                std::copy(text.begin(), text.begin() + static_cast<long>(n), tv->pszText);
                tv->pszText[n] = 0;
            }
            if (tv->mask & TVIF_PARAM) tv->lParam = it->lParam;
            if (tv->mask & TVIF_STATE) tv->state = it->state & tv->stateMask;
            if (tv->mask & TVIF_CHILDREN) tv->cChildren = it->children.empty() ? it->cChildren : 1;
            if (tv->mask & TVIF_IMAGE) tv->iImage = it->image;
            if (tv->mask & TVIF_SELECTEDIMAGE) tv->iSelectedImage = it->selectedImage;
            return TRUE;
        }
        if ((tv->mask & TVIF_TEXT) && tv->pszText == LPSTR_TEXTCALLBACKW) {
            it->textCallback = true;
        } else if ((tv->mask & TVIF_TEXT) && tv->pszText) {
            it->text = tv->pszText;
            it->textCallback = false;
        }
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
        int rh = RowHeight(h, s);
        int y = static_cast<int>(pos - rows.begin() - FirstRow(s, rows)) * rh;
        RECT client;
        GetClientRect(h, &client);
        if (wp) {
            RECT label = LabelRect(h, s, it, y);
            *rc = RECT{Parts(h, s, it).labelX, y, label.right, y + rh};
        } else {
            *rc = RECT{0, y, client.right, y + rh};
        }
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
        ScrollIntoView(h, s, it);
        return TRUE;
    }
    case TVM_SORTCHILDREN: {
        HTREEITEM parent = (lp == 0 || reinterpret_cast<HTREEITEM>(lp) == TVI_ROOT) ? &s->root : item(lp);
        if (!parent) return FALSE;
        std::function<void(HTREEITEM)> sort = [&](HTREEITEM node) {
            std::stable_sort(node->children.begin(), node->children.end(),
                             [&](HTREEITEM a, HTREEITEM b) { return ItemText(h, a) < ItemText(h, b); });
            if (wp)
                for (HTREEITEM c : node->children) sort(c);
        };
        sort(parent);
        Changed(h, s);
        return TRUE;
    }
    case TVM_EDITLABELW:
        return reinterpret_cast<LRESULT>(BeginEdit(h, s, item(lp)));
    case TVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s->edit);
    case TVM_ENDEDITLABELNOW:
        if (!s->edit) return FALSE;
        EndEdit(h, s, wp != 0);
        return TRUE;
    case WM_VSCROLL: {
        auto rows = VisibleItems(s);
        int first = FirstRow(s, rows), page = VisibleRows(h, s);
        switch (LOWORD(wp)) {
        case SB_LINEUP: ScrollToRow(h, s, first - 1); break;
        case SB_LINEDOWN: ScrollToRow(h, s, first + 1); break;
        case SB_PAGEUP: ScrollToRow(h, s, first - page); break;
        case SB_PAGEDOWN: ScrollToRow(h, s, first + page); break;
        case SB_TOP: ScrollToRow(h, s, 0); break;
        case SB_BOTTOM: ScrollToRow(h, s, static_cast<int>(rows.size())); break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: ScrollToRow(h, s, static_cast<short>(HIWORD(wp))); break;
        default: break;
        }
        return 0;
    }
    case WM_MOUSEWHEEL: {
        UINT perNotch = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        int lines = perNotch == WHEEL_PAGESCROLL ? notches * VisibleRows(h, s) : notches * static_cast<int>(perNotch);
        auto rows = VisibleItems(s);
        ScrollToRow(h, s, FirstRow(s, rows) - lines);
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (s->edit) EndEdit(h, s, false);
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
        int at = cur ? static_cast<int>(pos - rows.begin()) : -1;
        int page = VisibleRows(h, s);
        auto row = [&](int i) { return rows[static_cast<size_t>(std::clamp(i, 0, static_cast<int>(rows.size()) - 1))]; };
        switch (wp) {
        case VK_UP:
            if (!cur) Select(h, s, rows.front(), TVC_BYKEYBOARD);
            else if (pos != rows.begin()) Select(h, s, *(pos - 1), TVC_BYKEYBOARD);
            break;
        case VK_DOWN:
            if (!cur) Select(h, s, rows.front(), TVC_BYKEYBOARD);
            else if (pos + 1 != rows.end()) Select(h, s, *(pos + 1), TVC_BYKEYBOARD);
            break;
        case VK_PRIOR: Select(h, s, row(cur ? at - (page - 1) : 0), TVC_BYKEYBOARD); break;
        case VK_NEXT: Select(h, s, row(cur ? at + (page - 1) : 0), TVC_BYKEYBOARD); break;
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
        case VK_F2:
            if (cur && (Style(h) & TVS_EDITLABELS)) BeginEdit(h, s, cur);
            break;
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
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, ControlBrush(h, dc, WM_CTLCOLOREDIT, COLOR_WINDOW));
        if (s->font) SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        auto rows = VisibleItems(s);
        int first = FirstRow(s, rows);
        int rh = RowHeight(h, s);
        bool focused = GetFocus() == h;
        SIZE stateSize = ImageSize(s->stateImages), imageSize = ImageSize(s->images);
        HGDIOBJ baseFont = GetCurrentObject(dc, OBJ_FONT);
        for (size_t i = static_cast<size_t>(first); i < rows.size(); ++i) {
            int y = static_cast<int>(i - static_cast<size_t>(first)) * rh;
            if (y >= client.bottom) break;
            HTREEITEM it = rows[i];
            RowParts parts = Parts(h, s, it);
            int x0 = parts.indent;
            if (Style(h) & TVS_HASLINES) DrawLines(dc, h, it, x0, y, rh);
            if ((Style(h) & TVS_HASBUTTONS) && HasButton(it) && x0 >= kIndent) {
                RECT b{x0 - kIndent + 5, y + rh / 2 - 4, x0 - kIndent + 14, y + rh / 2 + 5};
                FillRect(dc, &b, GetSysColorBrush(COLOR_WINDOW)); // over the lines
                FrameRect(dc, &b, GetSysColorBrush(COLOR_BTNSHADOW));
                RECT dash{b.left + 2, y + rh / 2, b.right - 2, y + rh / 2 + 1};
                FillRect(dc, &dash, GetSysColorBrush(COLOR_WINDOWTEXT));
                if (!(it->state & TVIS_EXPANDED)) {
                    RECT bar{(b.left + b.right) / 2, b.top + 2, (b.left + b.right) / 2 + 1, b.bottom - 2};
                    FillRect(dc, &bar, GetSysColorBrush(COLOR_WINDOWTEXT));
                }
            }
            bool selected = it == s->caret && (focused || (Style(h) & TVS_SHOWSELALWAYS));
            if (s->stateImages && StateImageIndex(it))
                ImageList_Draw(s->stateImages, static_cast<int>(StateImageIndex(it)), dc, parts.stateX, y + (rh - stateSize.cy) / 2,
                               ILD_TRANSPARENT);
            if (s->images)
                ImageList_Draw(s->images, ItemImage(h, it, it == s->caret), dc, parts.imageX, y + (rh - imageSize.cy) / 2,
                               ILD_TRANSPARENT);
            if (it == s->editing) continue; // the edit shows the label
            std::u16string text = ItemText(h, it);
            SelectObject(dc, baseFont);
            if (HFONT f = ItemFont(dc, s, it)) SelectObject(dc, f);
            SIZE sz{};
            GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
            RECT label{parts.labelX + 2, y, parts.labelX + sz.cx + 6, y + rh};
            if (selected) FillRect(dc, &label, GetSysColorBrush(focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, GetSysColor(selected && focused ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            TextOut(dc, parts.labelX + 4, y + (rh - sz.cy) / 2, text.c_str(), static_cast<int>(text.size()));
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
