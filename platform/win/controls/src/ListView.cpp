// "SysListView32": icon, small-icon, list and report views over one item store.
//
// Report rows scroll by whole rows under the header child; the list view scrolls by columns;
// the two icon views scroll by pixels over positions kept per item (arranged in a grid, or where
// LVM_SETITEMPOSITION put them). A press on an item selects it at once; what else it was (a click,
// a second click that edits the label, the start of a drag) is decided by what the pointer does
// before the button comes up, with the mouse captured meanwhile.
#include "ControlCommon.h"
#include "Pixels.h"

#include "base/WideCrt.h"
#include "win/CommCtrl.h"

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

namespace winctl {
namespace {

constexpr int kHeaderHeight = 20;
constexpr int kEditId = 1;
constexpr UINT_PTR kEditTimer = 42;
constexpr int kDefaultIcon = 32;
constexpr int kDefaultSmall = 16;

struct LvItem {
    std::vector<std::u16string> texts; // by sub-item
    std::vector<int> subImages;        // by sub-item, from 1 (LVS_EX_SUBITEMIMAGES)
    UINT state = 0;
    LPARAM lParam = 0;
    int image = 0;
    int indent = 0;
    POINT pos{0, 0}; // icon views: the item's cell in view coordinates
    bool placed = false;
    int labelWidth = -1; // measured label, -1 until needed
};

struct LvState {
    std::vector<LvItem> items;
    HWND header = nullptr;
    HWND tip = nullptr;       // label tips of items whose label is cut off
    int tipItem = -1;
    std::u16string tipText;
    HWND edit = nullptr;
    int editing = -1;
    bool endingEdit = false;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    int measured = -1;    // owner-drawn rows: the height the parent gave (-1: not asked yet)
    bool measuring = false;
    int top = 0;          // report and list views: first row (report) or first column (list) shown
    int scrollX = 0;      // report view: pixels scrolled to the right
    POINT origin{0, 0};   // icon views: view coordinates of the client area's top left
    HIMAGELIST lists[3] = {nullptr, nullptr, nullptr};
    HIMAGELIST checkList = nullptr; // the check boxes made for LVS_EX_CHECKBOXES
    COLORREF bk = CLR_DEFAULT, text = CLR_DEFAULT, textBk = CLR_DEFAULT;
    int mark = -1;        // selection mark: the anchor of Shift selections
    SIZE spacing{0, 0};   // icon spacing set by LVM_SETICONSPACING (0: the default)
    int listColumn = 0;   // list view column width set by LVM_SETCOLUMNWIDTH (0: the widest item)
    int widest = -1;      // the widest label, -1 until needed
    int lineHeight = -1;  // of the font, -1 until needed
    bool layingOut = false;
    int depth = 0;      // calls of the procedure under way
    bool gone = false;  // the window went while a call was under way: the state goes after it
    // The press being followed until the button comes up.
    bool pressing = false;
    UINT pressButton = 0;
    POINT pressPt{0, 0};
    int pressItem = -1;
    bool pressDeferred = false; // a plain press on a selected item: the selection narrows at release
    bool marquee = false;       // a press on no item that became a rubber band
    bool marqueeToggles = false; // with Ctrl: the band toggles what was selected before
    RECT marqueeRect{};
    std::vector<bool> before;   // the selection when the band began
    bool pressWasFocused = false;
    int pendingEdit = -1;
    // Type-ahead
    std::u16string search;
    LONG searchTime = 0;
};
StateMap<LvState> g_lists;

DWORD View(HWND h) { return Style(h) & LVS_TYPEMASK; }
bool IconView(HWND h) { return View(h) == LVS_ICON || View(h) == LVS_SMALLICON; }

int LineHeight(HWND h, LvState* s)
{
    if (s->lineHeight < 0) s->lineHeight = FontMetrics(h, s->font).tmHeight;
    return s->lineHeight;
}

SIZE ListSize(HIMAGELIST l, int fallback)
{
    int cx = fallback, cy = fallback;
    if (l) ImageList_GetIconSize(l, &cx, &cy);
    return SIZE{cx, cy};
}
// Width kept for the state image and the small image in rows (0 when there is no list).
int StateWidth(LvState* s) { return s->lists[LVSIL_STATE] ? ListSize(s->lists[LVSIL_STATE], 0).cx : 0; }
int SmallWidth(LvState* s) { return s->lists[LVSIL_SMALL] ? ListSize(s->lists[LVSIL_SMALL], 0).cx : 0; }

int RowHeight(HWND h, LvState* s)
{
    if ((Style(h) & LVS_OWNERDRAWFIXED) && View(h) == LVS_REPORT) {
        // Owner-drawn rows are as high as the parent says, asked once (again after a font change).
        if (s->measured < 0 && !s->measuring) {
            s->measuring = true;
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_LISTVIEW;
            mis.CtlID = static_cast<UINT>(CtrlId(h));
            mis.itemHeight = static_cast<UINT>(LineHeight(h, s) + 2);
            if (HWND parent = GetParent(h)) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
            s->measured = std::max(1, static_cast<int>(mis.itemHeight));
            s->measuring = false;
        }
        if (s->measured > 0) return s->measured;
    }
    int rh = LineHeight(h, s) + 2;
    if (s->lists[LVSIL_SMALL]) rh = std::max<int>(rh, ListSize(s->lists[LVSIL_SMALL], 0).cy + 1);
    if (s->lists[LVSIL_STATE]) rh = std::max<int>(rh, ListSize(s->lists[LVSIL_STATE], 0).cy + 1);
    return rh;
}

int Top(HWND h, LvState* s)
{
    return (View(h) == LVS_REPORT && s->header && !(Style(h) & LVS_NOCOLUMNHEADER)) ? kHeaderHeight : 0;
}

RECT Client(HWND h)
{
    RECT rc;
    GetClientRect(h, &rc);
    return rc;
}

int ColumnCount(LvState* s) { return s->header ? static_cast<int>(SendMessage(s->header, HDM_GETITEMCOUNT, 0, 0)) : 1; }

// Column 'column' in the list's client coordinates (the header scrolls with the rows).
RECT ColumnRect(LvState* s, int column)
{
    RECT r{0, 0, 0, 0};
    if (s->header && SendMessage(s->header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r)))
        OffsetRect(&r, -s->scrollX, 0);
    return r;
}

int TotalWidth(LvState* s)
{
    int right = 0;
    for (int c = 0; c < ColumnCount(s); ++c) right = std::max<int>(right, ColumnRect(s, c).right + s->scrollX);
    return right;
}

void PlaceHeader(HWND h, LvState* s)
{
    if (!s->header) return;
    RECT rc;
    GetClientRect(h, &rc);
    MoveWindow(s->header, -s->scrollX, 0, std::max<int>(rc.right + s->scrollX, TotalWidth(s)), kHeaderHeight, TRUE);
}

std::u16string TextOf(LvState* s, int item, int sub)
{
    const LvItem& it = s->items[static_cast<size_t>(item)];
    return sub >= 0 && static_cast<size_t>(sub) < it.texts.size() ? it.texts[static_cast<size_t>(sub)] : std::u16string();
}

void SetText(LvState* s, LvItem& it, int sub, const std::u16string& text)
{
    if (sub < 0) return;
    if (sub == 0) {
        it.labelWidth = -1;
        s->widest = -1;
    }
    if (it.texts.size() <= static_cast<size_t>(sub)) it.texts.resize(static_cast<size_t>(sub) + 1);
    it.texts[static_cast<size_t>(sub)] = text;
}

int SubImage(const LvItem& it, int sub)
{
    if (sub == 0) return it.image;
    return static_cast<size_t>(sub) < it.subImages.size() ? it.subImages[static_cast<size_t>(sub)] : -1;
}

int StringWidth(HWND h, LvState* s, const std::u16string& text)
{
    HDC dc = GetDC(h);
    if (s->font) SelectObject(dc, s->font);
    SIZE sz{0, 0};
    GetTextExtentPoint32(dc, text.c_str(), static_cast<int>(text.size()), &sz);
    ReleaseDC(h, dc);
    return sz.cx;
}

// Labels are measured once and again only when their text or the font changes.
int LabelWidth(HWND h, LvState* s, int index)
{
    LvItem& it = s->items[static_cast<size_t>(index)];
    if (it.labelWidth < 0) it.labelWidth = StringWidth(h, s, TextOf(s, index, 0));
    return it.labelWidth;
}

int Widest(HWND h, LvState* s)
{
    if (s->widest < 0) {
        s->widest = 1;
        for (size_t i = 0; i < s->items.size(); ++i) s->widest = std::max(s->widest, LabelWidth(h, s, static_cast<int>(i)));
    }
    return s->widest;
}

void Remeasure(LvState* s)
{
    s->widest = -1;
    for (auto& it : s->items) it.labelWidth = -1;
}

// Icon views ------------------------------------------------------------------------------------

SIZE Spacing(HWND h, LvState* s)
{
    if (View(h) == LVS_ICON) {
        SIZE icon = ListSize(s->lists[LVSIL_NORMAL], kDefaultIcon);
        SIZE def{icon.cx + 43, icon.cy + 2 * LineHeight(h, s) + 12};
        return SIZE{s->spacing.cx > 0 ? s->spacing.cx : def.cx, s->spacing.cy > 0 ? s->spacing.cy : def.cy};
    }
    // Small icons and the list: one row per item, as wide as the widest item (or as set).
    int cx = StateWidth(s) + SmallWidth(s) + Widest(h, s) + 10;
    if (View(h) == LVS_LIST && s->listColumn > 0) cx = s->listColumn;
    return SIZE{cx, RowHeight(h, s)};
}

// Grid slot k of an arrangement: rows from the top (columns from the left with LVS_ALIGNLEFT).
POINT Slot(HWND h, LvState* s, int k)
{
    SIZE sp = Spacing(h, s);
    RECT rc = Client(h);
    if (Style(h) & LVS_ALIGNLEFT) {
        int perColumn = std::max<int>(1, (rc.bottom - rc.top) / sp.cy);
        return POINT{(k / perColumn) * sp.cx, (k % perColumn) * sp.cy};
    }
    int perRow = std::max<int>(1, (rc.right - rc.left) / sp.cx);
    return POINT{(k % perRow) * sp.cx, (k / perRow) * sp.cy};
}

void Arrange(HWND h, LvState* s)
{
    SIZE sp = Spacing(h, s);
    RECT rc = Client(h);
    bool columns = (Style(h) & LVS_ALIGNLEFT) != 0;
    int per = std::max<int>(1, columns ? (rc.bottom - rc.top) / sp.cy : (rc.right - rc.left) / sp.cx);
    for (size_t i = 0; i < s->items.size(); ++i) {
        int k = static_cast<int>(i);
        s->items[i].pos = columns ? POINT{(k / per) * sp.cx, (k % per) * sp.cy} : POINT{(k % per) * sp.cx, (k / per) * sp.cy};
        s->items[i].placed = true;
    }
    InvalidateRect(h, nullptr, TRUE);
}

// Items added without auto-arrangement take the first slot nobody stands on.
void PlaceNew(HWND h, LvState* s)
{
    if (!IconView(h)) return;
    if (Style(h) & LVS_AUTOARRANGE) {
        Arrange(h, s);
        return;
    }
    std::set<std::pair<LONG, LONG>> taken;
    for (const LvItem& o : s->items)
        if (o.placed) taken.insert({o.pos.x, o.pos.y});
    int k = 0;
    for (auto& it : s->items) {
        if (it.placed) continue;
        for (;; ++k) {
            POINT p = Slot(h, s, k);
            if (taken.insert({p.x, p.y}).second) {
                it.pos = p;
                it.placed = true;
                break;
            }
        }
    }
}

// Item geometry ---------------------------------------------------------------------------------

struct Parts {
    RECT bounds{}, state{}, icon{}, label{};
};

int PerColumn(HWND h, LvState* s)
{
    RECT rc = Client(h);
    return std::max<int>(1, (rc.bottom - rc.top) / RowHeight(h, s));
}

RECT RowRect(HWND h, LvState* s, int index)
{
    int rh = RowHeight(h, s);
    int y = Top(h, s) + (index - s->top) * rh;
    int right = TotalWidth(s) - s->scrollX;
    return RECT{-s->scrollX, y, std::max<int>(right, 1 - s->scrollX), y + rh};
}

// Parts laid out in a row from 'left': state image, small image, label up to 'right'.
void RowParts(LvState* s, Parts& p, int left, int top, int bottom, int right, int indent)
{
    int x = left + indent * std::max(SmallWidth(s), kDefaultSmall);
    p.state = RECT{x, top, x + StateWidth(s), bottom};
    x = p.state.right;
    p.icon = RECT{x, top, x + SmallWidth(s), bottom};
    p.label = RECT{p.icon.right, top, std::max<int>(right, p.icon.right), bottom};
}

Parts PartsOf(HWND h, LvState* s, int index)
{
    Parts p;
    const LvItem& it = s->items[static_cast<size_t>(index)];
    switch (View(h)) {
    case LVS_REPORT: {
        RECT row = RowRect(h, s, index);
        RECT c0 = ColumnRect(s, 0);
        RowParts(s, p, c0.left, row.top, row.bottom, c0.right, it.indent);
        p.bounds = row;
        break;
    }
    case LVS_LIST: {
        SIZE sp = Spacing(h, s);
        int per = PerColumn(h, s);
        int x = (index / per - s->top) * sp.cx, y = (index % per) * sp.cy;
        int textRight = x + StateWidth(s) + SmallWidth(s) + LabelWidth(h, s, index) + 6;
        RowParts(s, p, x, y, y + sp.cy, std::min<int>(x + sp.cx, textRight), 0);
        p.bounds = RECT{x, y, p.label.right, y + sp.cy};
        break;
    }
    case LVS_SMALLICON: {
        SIZE sp = Spacing(h, s);
        int x = it.pos.x - s->origin.x, y = it.pos.y - s->origin.y;
        int textRight = x + StateWidth(s) + SmallWidth(s) + LabelWidth(h, s, index) + 6;
        RowParts(s, p, x, y, y + sp.cy, std::min<int>(x + sp.cx, textRight), 0);
        p.bounds = RECT{x, y, p.label.right, y + sp.cy};
        break;
    }
    default: { // LVS_ICON
        SIZE sp = Spacing(h, s);
        SIZE icon = ListSize(s->lists[LVSIL_NORMAL], kDefaultIcon);
        int x = it.pos.x - s->origin.x, y = it.pos.y - s->origin.y;
        int iconLeft = x + (sp.cx - icon.cx) / 2;
        p.icon = RECT{iconLeft, y + 2, iconLeft + icon.cx, y + 2 + icon.cy};
        SIZE st = ListSize(s->lists[LVSIL_STATE], 0);
        p.state = RECT{p.icon.left - st.cx, p.icon.bottom - st.cy, p.icon.left, p.icon.bottom};
        int lines = (Style(h) & LVS_NOLABELWRAP) ? 1 : 2;
        int lh = LineHeight(h, s);
        int textWidth = LabelWidth(h, s, index);
        int labelWidth = std::min<int>(sp.cx - 2, textWidth + 4);
        if (textWidth + 4 <= sp.cx - 2) lines = 1;
        p.label = RECT{x + (sp.cx - labelWidth) / 2, p.icon.bottom + 2, x + (sp.cx + labelWidth) / 2, p.icon.bottom + 2 + lines * lh};
        p.bounds = RECT{std::min(p.label.left, p.state.left), y, std::max(p.label.right, p.icon.right), p.label.bottom};
        break;
    }
    }
    return p;
}

// Scrolling -------------------------------------------------------------------------------------

RECT ViewExtent(HWND h, LvState* s) // icon views, in view coordinates: the cells of the items
{
    SIZE sp = Spacing(h, s);
    RECT r{0, 0, 0, 0};
    for (const LvItem& it : s->items) {
        r.left = std::min<LONG>(r.left, it.pos.x);
        r.top = std::min<LONG>(r.top, it.pos.y);
        r.right = std::max<LONG>(r.right, it.pos.x + sp.cx);
        r.bottom = std::max<LONG>(r.bottom, it.pos.y + sp.cy);
    }
    return r;
}

void UpdateScrollBars(HWND h, LvState* s)
{
    if ((Style(h) & LVS_NOSCROLL) || s->layingOut) return;
    s->layingOut = true; // showing a bar resizes the client area, which lays out again
    RECT rc = Client(h);
    int count = static_cast<int>(s->items.size());
    SCROLLINFO v{sizeof(SCROLLINFO), SIF_RANGE | SIF_PAGE | SIF_POS, 0, 0, 0, 0, 0};
    SCROLLINFO hz = v;
    switch (View(h)) {
    case LVS_REPORT: {
        int rows = std::max<int>(1, (rc.bottom - Top(h, s)) / RowHeight(h, s));
        v.nMax = count - 1;
        v.nPage = static_cast<UINT>(rows);
        v.nPos = s->top;
        hz.nMax = TotalWidth(s) - 1;
        hz.nPage = static_cast<UINT>(rc.right - rc.left);
        hz.nPos = s->scrollX;
        break;
    }
    case LVS_LIST: {
        int per = PerColumn(h, s);
        int columns = (count + per - 1) / per;
        SIZE sp = Spacing(h, s);
        hz.nMax = columns - 1;
        hz.nPage = static_cast<UINT>(std::max<int>(1, (rc.right - rc.left) / sp.cx));
        hz.nPos = s->top;
        break;
    }
    default: {
        RECT ext = ViewExtent(h, s);
        v.nMin = std::min<int>(0, ext.top);
        v.nMax = ext.bottom - 1;
        v.nPage = static_cast<UINT>(rc.bottom - rc.top);
        v.nPos = s->origin.y;
        hz.nMin = std::min<int>(0, ext.left);
        hz.nMax = ext.right - 1;
        hz.nPage = static_cast<UINT>(rc.right - rc.left);
        hz.nPos = s->origin.x;
        break;
    }
    }
    SetScrollInfo(h, SB_VERT, &v, TRUE);
    SetScrollInfo(h, SB_HORZ, &hz, TRUE);
    s->layingOut = false;
}

void Changed(HWND h, LvState* s)
{
    UpdateScrollBars(h, s);
    InvalidateRect(h, nullptr, TRUE);
}

// Scrolls so that the row, column or pixel offset is 'pos' (clamped).
void ScrollTo(HWND h, LvState* s, int bar, int pos)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &si);
    int count = static_cast<int>(s->items.size());
    RECT rc = Client(h);
    switch (View(h)) {
    case LVS_REPORT: {
        if (bar == SB_HORZ) {
            s->scrollX = std::clamp(pos, 0, std::max<int>(0, TotalWidth(s) - (rc.right - rc.left)));
            PlaceHeader(h, s);
            break;
        }
        int rows = std::max<int>(1, (rc.bottom - Top(h, s)) / RowHeight(h, s));
        s->top = std::clamp(pos, 0, std::max(0, count - rows));
        break;
    }
    case LVS_LIST: {
        if (bar != SB_HORZ) return;
        int per = PerColumn(h, s);
        int columns = (count + per - 1) / per;
        int shown = std::max<int>(1, (rc.right - rc.left) / Spacing(h, s).cx);
        s->top = std::clamp(pos, 0, std::max(0, columns - shown));
        break;
    }
    default: {
        RECT ext = ViewExtent(h, s);
        if (bar == SB_VERT)
            s->origin.y = std::clamp<int>(pos, std::min<int>(0, ext.top), std::max<int>(std::min<int>(0, ext.top), ext.bottom - (rc.bottom - rc.top)));
        else
            s->origin.x = std::clamp<int>(pos, std::min<int>(0, ext.left), std::max<int>(std::min<int>(0, ext.left), ext.right - (rc.right - rc.left)));
        break;
    }
    }
    Changed(h, s);
}

void OnScroll(HWND h, LvState* s, int bar, WPARAM wp)
{
    SCROLLINFO si{sizeof(SCROLLINFO), SIF_ALL, 0, 0, 0, 0, 0};
    GetScrollInfo(h, bar, &si);
    int line = IconView(h) ? Spacing(h, s).cy / 2 : (View(h) == LVS_REPORT && bar == SB_HORZ) ? 8 : 1;
    int page = std::max<int>(1, static_cast<int>(si.nPage));
    int pos = si.nPos;
    switch (LOWORD(wp)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= page; break;
    case SB_PAGEDOWN: pos += page; break;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return;
    }
    ScrollTo(h, s, bar, pos);
}

bool EnsureVisible(HWND h, LvState* s, int index)
{
    if (index < 0 || index >= static_cast<int>(s->items.size())) return false;
    RECT rc = Client(h);
    switch (View(h)) {
    case LVS_REPORT: {
        int rows = std::max(1, static_cast<int>((rc.bottom - Top(h, s)) / RowHeight(h, s)));
        if (index < s->top) s->top = index;
        else if (index >= s->top + rows) s->top = index - rows + 1;
        break;
    }
    case LVS_LIST: {
        int per = PerColumn(h, s);
        int shown = std::max<int>(1, (rc.right - rc.left) / Spacing(h, s).cx);
        int column = index / per;
        if (column < s->top) s->top = column;
        else if (column >= s->top + shown) s->top = column - shown + 1;
        break;
    }
    default: {
        Parts p = PartsOf(h, s, index);
        if (p.bounds.top < 0) s->origin.y += p.bounds.top;
        else if (p.bounds.bottom > rc.bottom) s->origin.y += std::min<int>(p.bounds.bottom - rc.bottom, p.bounds.top);
        if (p.bounds.left < 0) s->origin.x += p.bounds.left;
        else if (p.bounds.right > rc.right) s->origin.x += std::min<int>(p.bounds.right - rc.right, p.bounds.left);
        break;
    }
    }
    Changed(h, s);
    return true;
}

LRESULT Send(HWND h, void* nm, UINT code)
{
    return SendNotify(h, static_cast<NMHDR*>(nm), code);
}

// State -----------------------------------------------------------------------------------------

// Changes an item's state with LVN_ITEMCHANGING (refusable) and LVN_ITEMCHANGED.
bool Has(LvState* s, int index) { return index >= 0 && static_cast<size_t>(index) < s->items.size(); }

bool SetState(HWND h, LvState* s, int index, UINT state, UINT mask)
{
    if (!Has(s, index)) return false;
    UINT now = s->items[static_cast<size_t>(index)].state;
    UINT next = (now & ~mask) | (state & mask);
    if (next == now) return true;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = next;
    nm.uOldState = now;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s->items[static_cast<size_t>(index)].lParam;
    if (Send(h, &nm, LVN_ITEMCHANGING)) return false;
    // The parent may have deleted items while it was asked.
    if (!Has(s, index)) return false;
    s->items[static_cast<size_t>(index)].state = next;
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

// A state change the parent may refuse; LVN_ITEMCHANGED follows only a real change.
void SetStateNotified(HWND h, LvState* s, int index, UINT state, UINT mask)
{
    if (!Has(s, index)) return;
    UINT old = s->items[static_cast<size_t>(index)].state;
    if (!SetState(h, s, index, state, mask) || s->items[static_cast<size_t>(index)].state == old) return;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = s->items[static_cast<size_t>(index)].state;
    nm.uOldState = old;
    nm.uChanged = LVIF_STATE;
    nm.lParam = s->items[static_cast<size_t>(index)].lParam;
    Send(h, &nm, LVN_ITEMCHANGED);
}

int Focused(LvState* s)
{
    for (size_t i = 0; i < s->items.size(); ++i)
        if (s->items[i].state & LVIS_FOCUSED) return static_cast<int>(i);
    return -1;
}

// Selection by the user. 'add' (Ctrl) toggles the item and keeps the rest; 'range' (Shift)
// selects from the selection mark to the item; otherwise the item becomes the only one. The item
// is the focused one in every case.
void Choose(HWND h, LvState* s, int index, bool add, bool range = false)
{
    bool single = (Style(h) & LVS_SINGLESEL) != 0;
    if (single) add = range = false;
    int from = std::min(s->mark, index), to = std::max(s->mark, index);
    if (range && s->mark < 0) from = to = index;
    for (size_t i = 0; i < s->items.size(); ++i) {
        int k = static_cast<int>(i);
        if (k == index) continue;
        bool inRange = range && k >= from && k <= to;
        UINT drop = LVIS_FOCUSED;
        if (!add && !inRange) drop |= LVIS_SELECTED;
        if (inRange) SetStateNotified(h, s, k, LVIS_SELECTED, LVIS_SELECTED | LVIS_FOCUSED);
        else if (s->items[i].state & drop) SetStateNotified(h, s, k, 0, drop);
    }
    if (index >= 0) {
        UINT old = s->items[static_cast<size_t>(index)].state;
        UINT want = LVIS_FOCUSED | LVIS_SELECTED;
        if (add && (old & LVIS_SELECTED)) want = LVIS_FOCUSED;
        SetStateNotified(h, s, index, want, LVIS_FOCUSED | LVIS_SELECTED);
        if (!range) s->mark = index;
    }
}

// Check boxes: state image 1 unchecked, 2 checked.
HIMAGELIST MakeCheckBoxes()
{
    constexpr int n = 16;
    HIMAGELIST l = ImageList_Create(n, n, ILC_COLOR32 | ILC_MASK, 2, 1);
    std::vector<uint32_t> px(static_cast<size_t>(2 * n) * n, 0);
    auto put = [&](int x, int y, COLORREF c) {
        px[static_cast<size_t>(y) * 2 * n + x] = 0xFF000000u | (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
    };
    COLORREF frame = GetSysColor(COLOR_BTNSHADOW), inside = GetSysColor(COLOR_WINDOW), mark = GetSysColor(COLOR_WINDOWTEXT);
    for (int k = 0; k < 2; ++k)
        for (int y = 1; y < 14; ++y)
            for (int x = 1; x < 14; ++x) put(k * n + x, y, (x == 1 || y == 1 || x == 13 || y == 13) ? frame : inside);
    // The tick: down from (4,7) to (6,9), then up to (11,4), three pixels thick.
    for (int t = 0; t < 3; ++t) {
        for (int i = 0; i <= 2; ++i) put(n + 4 + i, 7 + i + t - 1, mark);
        for (int i = 0; i <= 5; ++i) put(n + 6 + i, 9 - i + t - 1, mark);
    }
    HBITMAP b = BitmapFromPixels(2 * n, n, px.data());
    ImageList_Add(l, b, nullptr);
    DeleteObject(b);
    return l;
}

int CheckState(const LvItem& it) { return static_cast<int>((it.state & LVIS_STATEIMAGEMASK) >> 12); }

void ToggleCheck(HWND h, LvState* s, int index)
{
    if (!(s->exStyle & LVS_EX_CHECKBOXES) || index < 0) return;
    UINT next = CheckState(s->items[static_cast<size_t>(index)]) == 2 ? 1 : 2;
    SetStateNotified(h, s, index, INDEXTOSTATEIMAGEMASK(next), LVIS_STATEIMAGEMASK);
}

// Hit testing -----------------------------------------------------------------------------------

LVHITTESTINFO HitTest(HWND h, LvState* s, POINT pt)
{
    LVHITTESTINFO info{pt, LVHT_NOWHERE, -1, 0};
    int count = static_cast<int>(s->items.size());
    auto classify = [&](int i, const Parts& p) {
        if (PtInRect(&p.state, pt)) info.flags = LVHT_ONITEMSTATEICON;
        else if (PtInRect(&p.icon, pt)) info.flags = LVHT_ONITEMICON;
        else info.flags = LVHT_ONITEMLABEL;
        info.iItem = i;
    };
    if (View(h) == LVS_REPORT) {
        if (pt.y < Top(h, s)) return info;
        int row = s->top + (pt.y - Top(h, s)) / RowHeight(h, s);
        if (row < 0 || row >= count) return info;
        for (int c = 0; c < ColumnCount(s); ++c) {
            RECT cr = ColumnRect(s, c);
            if (pt.x >= cr.left && pt.x < cr.right) {
                if (c == 0) classify(row, PartsOf(h, s, row));
                else {
                    info.iItem = row;
                    info.flags = LVHT_ONITEMLABEL;
                }
                info.iSubItem = c;
                return info;
            }
        }
        return info;
    }
    // Later items are drawn over earlier ones: look from the top of the pile.
    for (int i = count - 1; i >= 0; --i) {
        Parts p = PartsOf(h, s, i);
        if (PtInRect(&p.icon, pt) || PtInRect(&p.label, pt) || PtInRect(&p.state, pt)) {
            classify(i, p);
            return info;
        }
    }
    return info;
}

// The item next to 'from' in a direction (VK_LEFT/RIGHT/UP/DOWN) as the items are shown; -1 when
// there is none.
int Neighbour(HWND h, LvState* s, int from, UINT vk)
{
    int count = static_cast<int>(s->items.size());
    if (from < 0) return count ? 0 : -1;
    switch (View(h)) {
    case LVS_REPORT:
        if (vk == VK_UP) return from > 0 ? from - 1 : -1;
        if (vk == VK_DOWN) return from + 1 < count ? from + 1 : -1;
        return -1;
    case LVS_LIST: {
        int per = PerColumn(h, s);
        int to = vk == VK_UP ? from - 1 : vk == VK_DOWN ? from + 1 : vk == VK_LEFT ? from - per : from + per;
        if (vk == VK_RIGHT && to >= count && from / per < (count - 1) / per) to = count - 1;
        return to >= 0 && to < count ? to : -1;
    }
    default: {
        // The nearest item whose position lies that way in the same row or column (within a cell).
        POINT c = s->items[static_cast<size_t>(from)].pos;
        SIZE sp = Spacing(h, s);
        int best = -1;
        long bestScore = 0;
        for (int i = 0; i < count; ++i) {
            if (i == from) continue;
            POINT p = s->items[static_cast<size_t>(i)].pos;
            long along = 0, across = 0;
            switch (vk) {
            case VK_LEFT: along = c.x - p.x; across = std::abs(p.y - c.y); break;
            case VK_RIGHT: along = p.x - c.x; across = std::abs(p.y - c.y); break;
            case VK_UP: along = c.y - p.y; across = std::abs(p.x - c.x); break;
            default: along = p.y - c.y; across = std::abs(p.x - c.x); break;
            }
            bool horizontal = vk == VK_LEFT || vk == VK_RIGHT;
            if (along <= 0 || across >= (horizontal ? sp.cy : sp.cx)) continue;
            long score = along + across * 4;
            if (best < 0 || score < bestScore) {
                best = i;
                bestScore = score;
            }
        }
        return best;
    }
    }
}

// Label editing ---------------------------------------------------------------------------------

void EndEdit(HWND h, LvState* s, bool accept);

HWND BeginEdit(HWND h, LvState* s, int index)
{
    if (index < 0 || index >= static_cast<int>(s->items.size())) return nullptr;
    if (s->edit) EndEdit(h, s, true);
    EnsureVisible(h, s, index);
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index;
    std::u16string text = TextOf(s, index, 0);
    info.item.pszText = text.data();
    info.item.lParam = s->items[static_cast<size_t>(index)].lParam;
    if (Send(h, &info, LVN_BEGINLABELEDITW)) return nullptr; // the parent refused
    Parts p = PartsOf(h, s, index);
    RECT r = p.label;
    if (View(h) == LVS_ICON) r.right = std::max<int>(r.right, r.left + 40);
    else r.right = View(h) == LVS_REPORT ? r.right : std::max<int>(r.right + 40, r.left + 60);
    HWND e = CreateWindowEx(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, r.left, r.top,
                            std::max<int>(r.right - r.left, 40), std::max<int>(RowHeight(h, s), LineHeight(h, s) + 4), h,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (!e) return nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    SubclassLabelEdit(e, h, [](HWND list, bool keep) { EndEdit(list, g_lists.Get(list), keep); });
    s->edit = e;
    s->editing = index;
    SendMessage(e, EM_SETSEL, 0, -1);
    SetFocus(e);
    return e;
}

void EndEdit(HWND h, LvState* s, bool accept)
{
    if (!s->edit || s->endingEdit) return;
    s->endingEdit = true;
    HWND e = s->edit;
    int index = s->editing;
    std::u16string text = WindowText(e);
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index;
    info.item.pszText = accept ? text.data() : nullptr;
    info.item.cchTextMax = static_cast<int>(text.size()) + 1;
    info.item.lParam = index >= 0 && index < static_cast<int>(s->items.size()) ? s->items[static_cast<size_t>(index)].lParam : 0;
    s->edit = nullptr;
    s->editing = -1;
    bool focusBack = GetFocus() == e;
    LRESULT keep = Send(h, &info, LVN_ENDLABELEDITW);
    if (accept && keep && index >= 0 && index < static_cast<int>(s->items.size())) {
        SetText(s, s->items[static_cast<size_t>(index)], 0, text);
        Changed(h, s);
    }
    if (focusBack && IsWindow(h)) SetFocus(h);
    if (IsWindow(e)) DestroyWindow(e);
    s->endingEdit = false;
}

// Painting --------------------------------------------------------------------------------------

struct Colours {
    COLORREF text, textBk;
    bool focused;
};

void DrawImage(HIMAGELIST l, int index, HDC dc, const RECT& area, UINT style)
{
    if (!l || index < 0) return;
    int cx = 0, cy = 0;
    ImageList_GetIconSize(l, &cx, &cy);
    ImageList_Draw(l, index, dc, area.left + (area.right - area.left - cx) / 2, area.top + (area.bottom - area.top - cy) / 2,
                   style);
}

void PaintItem(HWND h, LvState* s, HDC dc, int i, const Colours& c)
{
    const LvItem& it = s->items[static_cast<size_t>(i)];
    Parts p = PartsOf(h, s, i);
    bool selected = (it.state & (LVIS_SELECTED | LVIS_DROPHILITED)) && (c.focused || (Style(h) & LVS_SHOWSELALWAYS) || (it.state & LVIS_DROPHILITED));
    UINT overlay = it.state & LVIS_OVERLAYMASK;
    if (CheckState(it) > 0) DrawImage(s->lists[LVSIL_STATE], CheckState(it) - 1, dc, p.state, ILD_TRANSPARENT);
    HIMAGELIST images = View(h) == LVS_ICON ? s->lists[LVSIL_NORMAL] : s->lists[LVSIL_SMALL];
    UINT style = ILD_TRANSPARENT | overlay | (selected && c.focused ? ILD_SELECTED : 0) | ((it.state & LVIS_CUT) ? ILD_BLEND50 : 0);
    DrawImage(images, it.image, dc, p.icon, style);
    std::u16string text = TextOf(s, i, 0);
    RECT label = p.label;
    if (View(h) == LVS_REPORT && (s->exStyle & LVS_EX_FULLROWSELECT)) label.right = p.bounds.right;
    if (selected) FillRect(dc, &label, GetSysColorBrush(c.focused || (it.state & LVIS_DROPHILITED) ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
    else if (c.textBk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(c.textBk);
        FillRect(dc, &label, b);
        DeleteObject(b);
    }
    SetTextColor(dc, selected && (c.focused || (it.state & LVIS_DROPHILITED)) ? GetSysColor(COLOR_HIGHLIGHTTEXT) : c.text);
    RECT t = p.label;
    InflateRect(&t, -2, 0);
    UINT fmt = DT_NOPREFIX | DT_END_ELLIPSIS;
    if (View(h) == LVS_ICON && !(Style(h) & LVS_NOLABELWRAP)) fmt |= DT_CENTER | DT_WORDBREAK | DT_EDITCONTROL;
    else fmt |= DT_SINGLELINE | DT_VCENTER | (View(h) == LVS_ICON ? DT_CENTER : DT_LEFT);
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, fmt);
    if ((it.state & LVIS_FOCUSED) && c.focused) DrawFocusRect(dc, &label);
}

void PaintReport(HWND h, LvState* s, HDC dc, const RECT& client, const Colours& c)
{
    int columns = std::max(ColumnCount(s), 1);
    for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
        RECT row = RowRect(h, s, i);
        if (row.top >= client.bottom) break;
        const LvItem& it = s->items[static_cast<size_t>(i)];
        if (Style(h) & LVS_OWNERDRAWFIXED) {
            UINT state = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && c.focused ? ODS_FOCUS : 0);
            SendDrawItem(h, ODT_LISTVIEW, static_cast<UINT>(i), state, dc, row, static_cast<ULONG_PTR>(it.lParam));
            continue;
        }
        bool selected = (it.state & LVIS_SELECTED) && (c.focused || (Style(h) & LVS_SHOWSELALWAYS));
        PaintItem(h, s, dc, i, c);
        for (int col = 1; col < columns; ++col) {
            RECT cr = ColumnRect(s, col);
            RECT cell{cr.left, row.top, cr.right, row.bottom};
            bool hi = selected && (s->exStyle & LVS_EX_FULLROWSELECT);
            if (hi) FillRect(dc, &cell, GetSysColorBrush(c.focused ? COLOR_HIGHLIGHT : COLOR_BTNFACE));
            SetTextColor(dc, hi && c.focused ? GetSysColor(COLOR_HIGHLIGHTTEXT) : c.text);
            RECT t = cell;
            int image = (s->exStyle & LVS_EX_SUBITEMIMAGES) ? SubImage(it, col) : -1;
            if (image >= 0 && s->lists[LVSIL_SMALL]) {
                RECT area{cell.left + 2, cell.top, cell.left + 2 + SmallWidth(s), cell.bottom};
                DrawImage(s->lists[LVSIL_SMALL], image, dc, area, ILD_TRANSPARENT);
                t.left = area.right;
            }
            std::u16string text = TextOf(s, i, col);
            InflateRect(&t, -3, 0);
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
        if (s->exStyle & LVS_EX_GRIDLINES) {
            HPEN pen = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_BTNFACE));
            HGDIOBJ old = SelectObject(dc, pen);
            MoveToEx(dc, row.left, row.bottom - 1, nullptr);
            LineTo(dc, row.right, row.bottom - 1);
            for (int col = 0; col < columns; ++col) {
                RECT cr = ColumnRect(s, col);
                MoveToEx(dc, cr.right - 1, row.top, nullptr);
                LineTo(dc, cr.right - 1, row.bottom);
            }
            SelectObject(dc, old);
            DeleteObject(pen);
        }
    }
}

void Paint(HWND h, LvState* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client = Client(h);
    if (s->bk == CLR_DEFAULT) {
        FillRect(dc, &client, ControlBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    } else if (s->bk != CLR_NONE) {
        HBRUSH b = CreateSolidBrush(s->bk);
        FillRect(dc, &client, b);
        DeleteObject(b);
    }
    if (s->font) SelectObject(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    Colours c{s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text, s->textBk == CLR_DEFAULT ? CLR_NONE : s->textBk,
              GetFocus() == h};
    if (View(h) == LVS_REPORT) {
        PaintReport(h, s, dc, client, c);
    } else {
        for (int i = 0; i < static_cast<int>(s->items.size()); ++i) {
            Parts p = PartsOf(h, s, i);
            RECT clip;
            if (IntersectRect(&clip, &p.bounds, &client)) PaintItem(h, s, dc, i, c);
        }
    }
    if (s->marquee) DrawFocusRect(dc, &s->marqueeRect);
    EndPaint(h, &ps);
}

// An image of the item (its icon and label) for dragging it.
HIMAGELIST DragImageOf(HWND h, LvState* s, int index, POINT* corner)
{
    Parts p = PartsOf(h, s, index);
    RECT r = p.bounds;
    if (View(h) == LVS_REPORT) r.right = p.label.right;
    int w = std::max<int>(1, r.right - r.left), ht = std::max<int>(1, r.bottom - r.top);
    HDC screen = GetDC(h);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateCompatibleBitmap(screen, w, ht);
    ReleaseDC(h, screen);
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all{0, 0, w, ht};
    COLORREF key = RGB(255, 0, 255); // what is not the item is masked out
    HBRUSH b = CreateSolidBrush(key);
    FillRect(mem, &all, b);
    DeleteObject(b);
    SetViewportOrgEx(mem, -r.left, -r.top, nullptr);
    if (s->font) SelectObject(mem, s->font);
    SetBkMode(mem, TRANSPARENT);
    LvItem& it = s->items[static_cast<size_t>(index)];
    UINT keep = it.state;
    it.state &= ~(LVIS_SELECTED | LVIS_FOCUSED | LVIS_DROPHILITED);
    PaintItem(h, s, mem, index, Colours{GetSysColor(COLOR_WINDOWTEXT), CLR_NONE, false});
    it.state = keep;
    SelectObject(mem, old);
    DeleteDC(mem);
    HIMAGELIST l = ImageList_Create(w, ht, ILC_COLOR32 | ILC_MASK, 1, 1);
    ImageList_AddMasked(l, bmp, key);
    DeleteObject(bmp);
    if (corner) *corner = POINT{r.left, r.top};
    return l;
}

// Label tips --------------------------------------------------------------------------------------

// The item under the pointer when its label is cut off (in icon views always, as their labels
// wrap and shorten; elsewhere with LVS_EX_LABELTIP), else -1.
int TipItem(HWND h, LvState* s)
{
    if (View(h) != LVS_ICON && !(s->exStyle & LVS_EX_LABELTIP)) return -1;
    POINT pt;
    GetCursorPos(&pt);
    ScreenToClient(h, &pt);
    LVHITTESTINFO hit = HitTest(h, s, pt);
    if (hit.iItem < 0 || hit.iSubItem != 0) return -1;
    Parts p = PartsOf(h, s, hit.iItem);
    int room = p.label.right - p.label.left - 4;
    if (View(h) == LVS_ICON && !(Style(h) & LVS_NOLABELWRAP)) room *= (p.label.bottom - p.label.top) / std::max(1, LineHeight(h, s));
    return LabelWidth(h, s, hit.iItem) > room ? hit.iItem : -1;
}

void MakeTip(HWND h, LvState* s)
{
    s->tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, 0, 0, 0, 0, h,
                            nullptr, nullptr, nullptr);
    if (!s->tip) return;
    TTTOOLINFOW ti{};
    ti.cbSize = sizeof ti;
    ti.uFlags = TTF_SUBCLASS | TTF_TRANSPARENT;
    ti.hwnd = h;
    ti.uId = 1;
    ti.rect = Client(h);
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessage(s->tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

// Mouse -----------------------------------------------------------------------------------------

void Activate(HWND h, int index, POINT pt)
{
    NMITEMACTIVATE nm{};
    nm.iItem = index;
    nm.ptAction = pt;
    Send(h, &nm, LVN_ITEMACTIVATE);
}

void Press(HWND h, LvState* s, UINT msg, WPARAM wp, LPARAM lp)
{
    if (GetFocus() != h) SetFocus(h);
    if (s->pendingEdit >= 0) {
        KillTimer(h, kEditTimer);
        s->pendingEdit = -1;
    }
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    LVHITTESTINFO hit = HitTest(h, s, pt);
    bool ctrl = (wp & MK_CONTROL) != 0, shift = (wp & MK_SHIFT) != 0;
    if (msg == WM_LBUTTONDBLCLK) {
        NMITEMACTIVATE nm{};
        nm.iItem = hit.iItem;
        nm.iSubItem = hit.iSubItem;
        nm.ptAction = pt;
        nm.uKeyFlags = static_cast<UINT>(wp & (MK_CONTROL | MK_SHIFT));
        Send(h, &nm, NM_DBLCLK);
        if (hit.iItem >= 0) Activate(h, hit.iItem, pt);
        return;
    }
    if (hit.iItem >= 0 && hit.flags == LVHT_ONITEMSTATEICON && msg == WM_LBUTTONDOWN && (s->exStyle & LVS_EX_CHECKBOXES)) {
        ToggleCheck(h, s, hit.iItem);
        NMITEMACTIVATE nm{};
        nm.iItem = hit.iItem;
        nm.ptAction = pt;
        Send(h, &nm, NM_CLICK);
        return;
    }
    s->pressWasFocused = hit.iItem >= 0 && (s->items[static_cast<size_t>(hit.iItem)].state & (LVIS_FOCUSED | LVIS_SELECTED)) ==
                                                (LVIS_FOCUSED | LVIS_SELECTED);
    bool multi = SendMessage(h, LVM_GETSELECTEDCOUNT, 0, 0) > 1;
    s->pressDeferred = hit.iItem >= 0 && !ctrl && !shift && multi && (s->items[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED);
    if (!s->pressDeferred && (hit.iItem >= 0 || !ctrl)) {
        bool onSelected = hit.iItem >= 0 && (s->items[static_cast<size_t>(hit.iItem)].state & LVIS_SELECTED);
        if (msg == WM_RBUTTONDOWN && onSelected) {
            // A right press on the selection keeps it, for the context menu to act on.
            int f = Focused(s);
            if (f >= 0 && f != hit.iItem) SetStateNotified(h, s, f, 0, LVIS_FOCUSED);
            SetStateNotified(h, s, hit.iItem, LVIS_FOCUSED, LVIS_FOCUSED);
        } else {
            Choose(h, s, hit.iItem, ctrl, shift);
        }
    }
    s->pressing = true;
    s->pressButton = msg == WM_RBUTTONDOWN ? MK_RBUTTON : MK_LBUTTON;
    s->pressPt = pt;
    s->pressItem = hit.iItem;
    SetCapture(h);
}

void Release(HWND h, LvState* s, UINT msg, WPARAM wp, LPARAM lp)
{
    if (!s->pressing) return;
    s->pressing = false;
    if (GetCapture() == h) ReleaseCapture();
    if (s->marquee) {
        s->marquee = false;
        InvalidateRect(h, nullptr, TRUE);
        return;
    }
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    LVHITTESTINFO hit = HitTest(h, s, s->pressPt);
    if (s->pressDeferred && hit.iItem >= 0) Choose(h, s, hit.iItem, false);
    NMITEMACTIVATE nm{};
    nm.iItem = hit.iItem;
    nm.iSubItem = hit.iSubItem;
    nm.ptAction = s->pressPt;
    nm.uKeyFlags = static_cast<UINT>(wp & (MK_CONTROL | MK_SHIFT));
    bool right = msg == WM_RBUTTONUP;
    if (Send(h, &nm, right ? NM_RCLICK : NM_CLICK) == 0 && right) {
        POINT screen = pt;
        ClientToScreen(h, &screen);
        SendMessage(h, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(h), MAKELPARAM(screen.x, screen.y));
    }
    // A second click on the label of the focused item edits it, unless a double click follows.
    if (!right && s->pressWasFocused && hit.iItem >= 0 && hit.flags == LVHT_ONITEMLABEL && hit.iSubItem == 0 &&
        (Style(h) & LVS_EDITLABELS) && !(wp & (MK_CONTROL | MK_SHIFT))) {
        s->pendingEdit = hit.iItem;
        SetTimer(h, kEditTimer, GetDoubleClickTime(), nullptr);
    }
}

// The rubber band from the press to 'pt': items it touches are selected (toggled with Ctrl).
void Band(HWND h, LvState* s, POINT pt)
{
    RECT band{std::min(s->pressPt.x, pt.x), std::min(s->pressPt.y, pt.y), std::max(s->pressPt.x, pt.x) + 1,
              std::max(s->pressPt.y, pt.y) + 1};
    s->marqueeRect = band;
    for (size_t i = 0; i < s->items.size() && i < s->before.size(); ++i) {
        Parts p = PartsOf(h, s, static_cast<int>(i));
        RECT area = p.icon;
        UnionRect(&area, &area, &p.label);
        if (View(h) == LVS_REPORT && (s->exStyle & LVS_EX_FULLROWSELECT)) area = p.bounds;
        RECT hit;
        bool in = IntersectRect(&hit, &area, &band) != 0;
        bool want = s->marqueeToggles ? (s->before[i] != in) : in;
        if (((s->items[i].state & LVIS_SELECTED) != 0) != want)
            SetStateNotified(h, s, static_cast<int>(i), want ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    InvalidateRect(h, nullptr, TRUE);
}

void Track(HWND h, LvState* s, LPARAM lp)
{
    if (s->tip && !s->pressing) {
        // Another item under the pointer: the tip goes and comes back with its text.
        int item = TipItem(h, s);
        if (item != s->tipItem) {
            s->tipItem = item;
            if (IsWindowVisible(s->tip)) SendMessage(s->tip, TTM_POP, 0, 0);
        }
    }
    if (!s->pressing) return;
    POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
    if (s->marquee) {
        Band(h, s, pt);
        return;
    }
    if (std::abs(pt.x - s->pressPt.x) <= GetSystemMetrics(SM_CXDRAG) && std::abs(pt.y - s->pressPt.y) <= GetSystemMetrics(SM_CYDRAG))
        return;
    if (s->pressItem < 0 && s->pressButton == MK_LBUTTON && !(Style(h) & LVS_SINGLESEL)) {
        // Dragging from no item draws a band that selects what it touches, unless the parent says no.
        NMLISTVIEW nm{};
        nm.iItem = -1;
        nm.ptAction = s->pressPt;
        if (Send(h, &nm, LVN_MARQUEEBEGIN) == 0) {
            s->marquee = true;
            s->marqueeToggles = GetKeyState(VK_CONTROL) < 0;
            s->before.assign(s->items.size(), false);
            for (size_t i = 0; i < s->items.size(); ++i) s->before[i] = (s->items[i].state & LVIS_SELECTED) != 0;
            Band(h, s, pt);
            return;
        }
    }
    s->pressing = false;
    if (GetCapture() == h) ReleaseCapture();
    if (!Has(s, s->pressItem)) return;
    NMLISTVIEW nm{};
    nm.iItem = s->pressItem;
    nm.ptAction = s->pressPt;
    nm.lParam = s->items[static_cast<size_t>(s->pressItem)].lParam;
    Send(h, &nm, s->pressButton == MK_RBUTTON ? LVN_BEGINRDRAG : LVN_BEGINDRAG);
}

// Keyboard --------------------------------------------------------------------------------------

void KeyDown(HWND h, LvState* s, WPARAM wp)
{
    NMLVKEYDOWN kd{};
    kd.wVKey = static_cast<WORD>(wp);
    Send(h, &kd, LVN_KEYDOWN);
    int count = static_cast<int>(s->items.size());
    int focus = Focused(s);
    bool shift = GetKeyState(VK_SHIFT) < 0, ctrl = GetKeyState(VK_CONTROL) < 0;
    int target = -1;
    switch (wp) {
    case VK_UP:
    case VK_DOWN:
    case VK_LEFT:
    case VK_RIGHT:
        target = focus < 0 ? (count ? 0 : -1) : Neighbour(h, s, focus, static_cast<UINT>(wp));
        break;
    case VK_HOME: target = count ? 0 : -1; break;
    case VK_END: target = count - 1; break;
    case VK_PRIOR:
    case VK_NEXT: {
        int page = 1;
        if (View(h) == LVS_REPORT) page = std::max(1, static_cast<int>((Client(h).bottom - Top(h, s)) / RowHeight(h, s)) - 1);
        else if (View(h) == LVS_LIST) page = PerColumn(h, s);
        else page = std::max(1, static_cast<int>(Client(h).bottom / Spacing(h, s).cy));
        if (IconView(h)) {
            target = focus;
            for (int k = 0; k < page && target >= 0; ++k) {
                int n = Neighbour(h, s, target, wp == VK_PRIOR ? VK_UP : VK_DOWN);
                if (n < 0) break;
                target = n;
            }
        } else {
            target = std::clamp(focus + (wp == VK_PRIOR ? -page : page), 0, count - 1);
        }
        break;
    }
    case VK_SPACE:
        if (focus < 0) return;
        if (s->exStyle & LVS_EX_CHECKBOXES) {
            ToggleCheck(h, s, focus);
        } else if (ctrl) {
            Choose(h, s, focus, true);
        } else {
            Choose(h, s, focus, false);
        }
        return;
    case VK_F2:
        if ((Style(h) & LVS_EDITLABELS) && focus >= 0) BeginEdit(h, s, focus);
        return;
    case VK_RETURN: {
        NMHDR nm{};
        Send(h, &nm, NM_RETURN);
        if (focus >= 0) Activate(h, focus, POINT{0, 0});
        return;
    }
    default: return;
    }
    if (target < 0 || target == focus) return;
    if (ctrl && !shift) {
        // Ctrl moves the focus alone.
        if (focus >= 0) SetStateNotified(h, s, focus, 0, LVIS_FOCUSED);
        SetStateNotified(h, s, target, LVIS_FOCUSED, LVIS_FOCUSED);
    } else {
        if (shift && s->mark < 0) s->mark = focus >= 0 ? focus : target;
        Choose(h, s, target, false, shift);
    }
    EnsureVisible(h, s, target);
}

// Type-ahead: characters typed within a second of each other make up a prefix.
void TypeAhead(HWND h, LvState* s, char16_t ch)
{
    if (ch < 0x20) return;
    LONG now = GetMessageTime();
    if (now - s->searchTime > 1000) s->search.clear();
    s->searchTime = now;
    s->search.push_back(ch);
    int count = static_cast<int>(s->items.size());
    if (!count) return;
    int focus = Focused(s);
    // A repeated single character walks through the items starting with it.
    int start = (s->search.size() == 1 || focus < 0) ? focus + 1 : focus;
    for (int k = 0; k < count; ++k) {
        int i = (start + k) % count;
        std::u16string t = TextOf(s, i, 0);
        if (t.size() >= s->search.size() && wcrt::wcsnicmp16(t.c_str(), s->search.c_str(), s->search.size()) == 0) {
            Choose(h, s, i, false);
            EnsureVisible(h, s, i);
            return;
        }
    }
}

int FindItem(LvState* s, int start, const LVFINDINFOW* fi)
{
    if (!fi) return -1;
    int count = static_cast<int>(s->items.size());
    int first = std::max(start + 1, 0);
    int n = (fi->flags & LVFI_WRAP) ? count : count - first;
    for (int k = 0; k < n; ++k) {
        int i = (first + k) % std::max(count, 1);
        if (i >= count) break;
        const LvItem& it = s->items[static_cast<size_t>(i)];
        if (fi->flags & LVFI_PARAM) {
            if (it.lParam == fi->lParam) return i;
            continue;
        }
        if (!(fi->flags & (LVFI_STRING | LVFI_PARTIAL | LVFI_SUBSTRING)) || !fi->psz) continue;
        std::u16string t = TextOf(s, i, 0);
        size_t len = std::char_traits<char16_t>::length(fi->psz);
        bool partial = (fi->flags & (LVFI_PARTIAL | LVFI_SUBSTRING)) != 0;
        if (partial ? (t.size() >= len && wcrt::wcsnicmp16(t.c_str(), fi->psz, len) == 0) : wcrt::wcsicmp16(t.c_str(), fi->psz) == 0)
            return i;
    }
    return -1;
}

void SetImageList(HWND h, LvState* s, int which, HIMAGELIST l)
{
    s->lists[which] = l;
    if (IconView(h)) {
        if (Style(h) & LVS_AUTOARRANGE) Arrange(h, s);
    }
    Changed(h, s);
}

void DestroyLists(HWND h, LvState* s)
{
    if (s->checkList) {
        if (s->lists[LVSIL_STATE] == s->checkList) s->lists[LVSIL_STATE] = nullptr;
        ImageList_Destroy(s->checkList);
        s->checkList = nullptr;
    }
    if (Style(h) & LVS_SHAREIMAGELISTS) return;
    for (HIMAGELIST& l : s->lists) {
        if (l) ImageList_Destroy(l);
        l = nullptr;
    }
}

void Sort(HWND h, LvState* s, PFNLVCOMPARE cmp, LPARAM data, bool byIndex)
{
    if (!cmp) return;
    std::vector<int> order(s->items.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = static_cast<int>(i);
    std::vector<LPARAM> params(s->items.size());
    for (size_t i = 0; i < params.size(); ++i) params[i] = s->items[i].lParam;
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
        return byIndex ? cmp(a, b, data) < 0 : cmp(params[static_cast<size_t>(a)], params[static_cast<size_t>(b)], data) < 0;
    });
    std::vector<LvItem> sorted;
    sorted.reserve(order.size());
    int mark = -1;
    for (int i : order) {
        if (i == s->mark) mark = static_cast<int>(sorted.size());
        sorted.push_back(std::move(s->items[static_cast<size_t>(i)]));
    }
    s->items = std::move(sorted);
    s->mark = mark;
    if (IconView(h) && (Style(h) & LVS_AUTOARRANGE)) Arrange(h, s);
    Changed(h, s);
}

// Where a new item goes in a list sorted by its text.
int SortedPosition(HWND h, LvState* s, const std::u16string& text)
{
    bool down = (Style(h) & LVS_SORTDESCENDING) != 0;
    int count = static_cast<int>(s->items.size());
    for (int i = 0; i < count; ++i) {
        int c = wcrt::wcsicmp16(text.c_str(), TextOf(s, i, 0).c_str());
        if (down ? c > 0 : c < 0) return i;
    }
    return count;
}

LRESULT ListViewImpl(HWND h, LvState* s, UINT msg, WPARAM wp, LPARAM lp);

} // namespace

// The state outlives a destruction that happens inside one of the list's own calls (a parent
// destroying the list from a notification), so that the call can finish.
LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    LvState* s = g_lists.Get(h);
    ++s->depth;
    LRESULT r = ListViewImpl(h, s, msg, wp, lp);
    if (--s->depth == 0 && s->gone) g_lists.Drop(h);
    return r;
}

namespace {

LRESULT ListViewImpl(HWND h, LvState* s, UINT msg, WPARAM wp, LPARAM lp)
{
    int count = static_cast<int>(s->items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_CREATE: {
        RECT rc = Client(h);
        bool shown = View(h) == LVS_REPORT && !(Style(h) & LVS_NOCOLUMNHEADER);
        s->header = CreateWindowEx(0, WC_HEADER, u"", WS_CHILD | HDS_BUTTONS | HDS_FULLDRAG | (shown ? WS_VISIBLE : 0), 0, 0,
                                   rc.right, kHeaderHeight, h, nullptr, nullptr, nullptr);
        MakeTip(h, s);
        break;
    }
    case WM_SIZE:
        PlaceHeader(h, s);
        if (s->tip) {
            TTTOOLINFOW ti{};
            ti.cbSize = sizeof ti;
            ti.hwnd = h;
            ti.uId = 1;
            ti.rect = Client(h);
            SendMessage(s->tip, TTM_NEWTOOLRECTW, 0, reinterpret_cast<LPARAM>(&ti));
        }
        if (!s->layingOut) {
            if (IconView(h) && (Style(h) & LVS_AUTOARRANGE)) Arrange(h, s);
            Changed(h, s);
        }
        break;
    case WM_STYLECHANGED:
        if (wp == static_cast<WPARAM>(GWL_STYLE)) {
            auto* ss = reinterpret_cast<const STYLESTRUCT*>(lp);
            DWORD oldView = ss->styleOld & LVS_TYPEMASK, newView = ss->styleNew & LVS_TYPEMASK;
            if (s->header) ShowWindow(s->header, newView == LVS_REPORT && !(ss->styleNew & LVS_NOCOLUMNHEADER) ? SW_SHOWNA : SW_HIDE);
            if (oldView != newView) {
                if (s->edit) EndEdit(h, s, false);
                s->top = 0;
                s->scrollX = 0;
                s->origin = POINT{0, 0};
                PlaceHeader(h, s);
                if (newView == LVS_ICON || newView == LVS_SMALLICON) Arrange(h, s);
            }
            Changed(h, s);
        }
        break;
    case WM_DESTROY:
        if (s->tip && IsWindow(s->tip)) DestroyWindow(s->tip);
        s->tip = nullptr;
        // The items go as by LVM_DELETEALLITEMS, so owners free what their parameters hold.
        if (!s->items.empty()) ListViewImpl(h, s, LVM_DELETEALLITEMS, 0, 0);
        break;
    case WM_NCDESTROY:
        DestroyLists(h, s);
        s->gone = true;
        s->items.clear();
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        s->measured = -1;
        s->lineHeight = -1;
        Remeasure(s);
        if (s->header) SendMessage(s->header, WM_SETFONT, wp, lp);
        if (IconView(h) && (Style(h) & LVS_AUTOARRANGE)) Arrange(h, s);
        if (lp) Changed(h, s);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_NOTIFY: {
        // The header's notifications go on to our parent, which may refuse a drag.
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
        if (hdr && s->tip && hdr->hwndFrom == s->tip) {
            if (hdr->code == TTN_GETDISPINFOW) {
                auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
                s->tipItem = TipItem(h, s);
                s->tipText = s->tipItem >= 0 ? TextOf(s, s->tipItem, 0) : std::u16string();
                di->lpszText = s->tipText.data();
            }
            return 0;
        }
        if (hdr && hdr->hwndFrom == s->header) {
            if (hdr->code == HDN_ITEMCLICKW) {
                NMLISTVIEW nm{};
                nm.iItem = -1;
                nm.iSubItem = reinterpret_cast<NMHEADERW*>(lp)->iItem;
                Send(h, &nm, LVN_COLUMNCLICK);
                return 0;
            }
            HWND parent = GetParent(h);
            LRESULT r = parent ? SendMessage(parent, WM_NOTIFY, wp, lp) : 0;
            if (hdr->code == HDN_ITEMCHANGEDW || hdr->code == HDN_ENDTRACKW) Changed(h, s);
            return r;
        }
        break;
    }
    case WM_SETFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        {
            NMHDR nm{};
            Send(h, &nm, NM_SETFOCUS);
        }
        return 0;
    case WM_KILLFOCUS:
        InvalidateRect(h, nullptr, TRUE);
        {
            NMHDR nm{};
            Send(h, &nm, NM_KILLFOCUS);
        }
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(h, s);
        return 0;
    case WM_VSCROLL:
        OnScroll(h, s, SB_VERT, wp);
        return 0;
    case WM_HSCROLL:
        OnScroll(h, s, SB_HORZ, wp);
        return 0;
    case WM_MOUSEWHEEL: {
        int notches = static_cast<short>(HIWORD(static_cast<DWORD>(wp))) / -120;
        if (View(h) == LVS_REPORT) ScrollTo(h, s, SB_VERT, s->top + notches * 3);
        else if (View(h) == LVS_LIST) ScrollTo(h, s, SB_HORZ, s->top + notches);
        else ScrollTo(h, s, SB_VERT, s->origin.y + notches * Spacing(h, s).cy / 2);
        return 0;
    }
    case WM_TIMER:
        if (wp == kEditTimer) {
            KillTimer(h, kEditTimer);
            int item = std::exchange(s->pendingEdit, -1);
            if (item >= 0 && item < count && (s->items[static_cast<size_t>(item)].state & LVIS_FOCUSED) && GetFocus() == h)
                BeginEdit(h, s, item);
            return 0;
        }
        break;
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s->header);
    case LVM_GETTOOLTIPS:
        return reinterpret_cast<LRESULT>(s->tip);
    case LVM_SETTOOLTIPS:
        return reinterpret_cast<LRESULT>(std::exchange(s->tip, reinterpret_cast<HWND>(wp)));
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->exStyle;
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        if ((s->exStyle & LVS_EX_CHECKBOXES) && !(old & LVS_EX_CHECKBOXES)) {
            if (!s->checkList) s->checkList = MakeCheckBoxes();
            s->lists[LVSIL_STATE] = s->checkList;
            for (auto& it : s->items)
                if (CheckState(it) == 0) it.state |= INDEXTOSTATEIMAGEMASK(1);
        } else if (!(s->exStyle & LVS_EX_CHECKBOXES) && (old & LVS_EX_CHECKBOXES)) {
            if (s->lists[LVSIL_STATE] == s->checkList) s->lists[LVSIL_STATE] = nullptr;
            for (auto& it : s->items) it.state &= ~LVIS_STATEIMAGEMASK;
        }
        Changed(h, s);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s->exStyle;
    case LVM_SETIMAGELIST: {
        int which = static_cast<int>(wp);
        if (which < LVSIL_NORMAL || which > LVSIL_STATE) return 0;
        HIMAGELIST old = s->lists[which];
        SetImageList(h, s, which, reinterpret_cast<HIMAGELIST>(lp));
        return reinterpret_cast<LRESULT>(old);
    }
    case LVM_GETIMAGELIST:
        return static_cast<int>(wp) >= LVSIL_NORMAL && static_cast<int>(wp) <= LVSIL_STATE ? reinterpret_cast<LRESULT>(s->lists[wp]) : 0;
    case LVM_SETBKCOLOR:
        s->bk = static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETBKCOLOR:
        return s->bk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->bk;
    case LVM_SETTEXTCOLOR:
        s->text = static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTCOLOR:
        return s->text == CLR_DEFAULT ? GetSysColor(COLOR_WINDOWTEXT) : s->text;
    case LVM_SETTEXTBKCOLOR:
        s->textBk = static_cast<COLORREF>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_GETTEXTBKCOLOR:
        return s->textBk == CLR_DEFAULT ? GetSysColor(COLOR_WINDOW) : s->textBk;
    case LVM_SETVIEW:
        if (wp > LV_VIEW_LIST) return -1;
        SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>((Style(h) & ~LVS_TYPEMASK) | static_cast<DWORD>(wp)));
        return 1;
    case LVM_GETVIEW:
        return View(h);
    case LVM_INSERTCOLUMNW: {
        auto* col = reinterpret_cast<const LVCOLUMNW*>(lp);
        if (!col || !s->header) return -1;
        HDITEMW hi{};
        hi.mask = HDI_FORMAT;
        hi.fmt = HDF_STRING | ((col->mask & LVCF_FMT) ? (col->fmt & 3) : 0);
        if (col->mask & LVCF_WIDTH) {
            hi.mask |= HDI_WIDTH;
            hi.cxy = col->cx;
        }
        if ((col->mask & LVCF_TEXT) && col->pszText) {
            hi.mask |= HDI_TEXT;
            hi.pszText = col->pszText;
        }
        hi.mask |= HDI_LPARAM;
        hi.lParam = (col->mask & LVCF_SUBITEM) ? col->iSubItem : static_cast<LPARAM>(wp);
        LRESULT r = SendMessage(s->header, HDM_INSERTITEMW, wp, reinterpret_cast<LPARAM>(&hi));
        PlaceHeader(h, s);
        Changed(h, s);
        return r;
    }
    case LVM_GETCOLUMNW:
    case LVM_SETCOLUMNW: {
        auto* col = reinterpret_cast<LVCOLUMNW*>(lp);
        if (!col || !s->header || static_cast<int>(wp) >= ColumnCount(s)) return FALSE;
        HDITEMW hi{};
        hi.mask = HDI_FORMAT | HDI_WIDTH | HDI_LPARAM | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0);
        if (msg == LVM_GETCOLUMNW) {
            hi.pszText = col->pszText;
            hi.cchTextMax = col->cchTextMax;
            if (!SendMessage(s->header, HDM_GETITEMW, wp, reinterpret_cast<LPARAM>(&hi))) return FALSE;
            if (col->mask & LVCF_WIDTH) col->cx = hi.cxy;
            if (col->mask & LVCF_FMT) col->fmt = hi.fmt & 3;
            if (col->mask & LVCF_SUBITEM) col->iSubItem = static_cast<int>(hi.lParam);
            return TRUE;
        }
        hi.mask = ((col->mask & LVCF_WIDTH) ? HDI_WIDTH : 0) | ((col->mask & LVCF_TEXT) ? HDI_TEXT : 0) |
                  ((col->mask & LVCF_FMT) ? HDI_FORMAT : 0);
        hi.cxy = col->cx;
        hi.pszText = col->pszText;
        hi.fmt = HDF_STRING | (col->fmt & 3);
        return SendMessage(s->header, HDM_SETITEMW, wp, reinterpret_cast<LPARAM>(&hi));
    }
    case LVM_DELETECOLUMN:
        if (!s->header) return FALSE;
        for (auto& it : s->items) {
            if (it.texts.size() > wp) it.texts.erase(it.texts.begin() + static_cast<long>(wp));
            if (wp > 0 && it.subImages.size() > wp) it.subImages.erase(it.subImages.begin() + static_cast<long>(wp));
        }
        {
            LRESULT r = SendMessage(s->header, HDM_DELETEITEM, wp, 0);
            s->scrollX = std::min(s->scrollX, std::max<int>(0, TotalWidth(s) - static_cast<int>(Client(h).right)));
            PlaceHeader(h, s);
            Changed(h, s);
            return r;
        }
    case LVM_GETCOLUMNWIDTH:
        if (View(h) == LVS_LIST) return Spacing(h, s).cx;
        return ColumnRect(s, static_cast<int>(wp)).right - ColumnRect(s, static_cast<int>(wp)).left;
    case LVM_SETCOLUMNWIDTH: {
        int cx = static_cast<int>(static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))));
        if (View(h) == LVS_LIST) {
            s->listColumn = std::max(cx, 0);
            Changed(h, s);
            return TRUE;
        }
        if (cx == LVSCW_AUTOSIZE || cx == LVSCW_AUTOSIZE_USEHEADER) {
            int column = static_cast<int>(wp), widest = 0;
            for (int i = 0; i < count; ++i) widest = std::max(widest, StringWidth(h, s, TextOf(s, i, column)));
            widest += 12 + (column == 0 ? StateWidth(s) + SmallWidth(s) : 0);
            if (cx == LVSCW_AUTOSIZE_USEHEADER) {
                char16_t buf[260] = {};
                HDITEMW hi{};
                hi.mask = HDI_TEXT;
                hi.pszText = buf;
                hi.cchTextMax = 260;
                if (s->header && SendMessage(s->header, HDM_GETITEMW, wp, reinterpret_cast<LPARAM>(&hi)))
                    widest = std::max(widest, StringWidth(h, s, buf) + 12);
                // The last column takes what is left of the client area.
                if (column == ColumnCount(s) - 1) widest = std::max<int>(widest, Client(h).right - ColumnRect(s, column).left);
            }
            cx = widest;
        }
        HDITEMW hi{};
        hi.mask = HDI_WIDTH;
        hi.cxy = cx;
        LRESULT r = s->header ? SendMessage(s->header, HDM_SETITEMW, wp, reinterpret_cast<LPARAM>(&hi)) : FALSE;
        PlaceHeader(h, s);
        Changed(h, s);
        return r;
    }
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_SETITEMCOUNT:
        s->items.reserve(static_cast<size_t>(wp));
        return TRUE;
    case LVM_INSERTITEMW: {
        auto* in = reinterpret_cast<const LVITEMW*>(lp);
        if (!in || in->iSubItem != 0) return -1;
        LvItem it;
        if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) SetText(s, it, 0, in->pszText);
        if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
        if (in->mask & LVIF_IMAGE) it.image = in->iImage;
        if (in->mask & LVIF_INDENT) it.indent = std::max(0, in->iIndent);
        if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
        if ((s->exStyle & LVS_EX_CHECKBOXES) && CheckState(it) == 0) it.state |= INDEXTOSTATEIMAGEMASK(1);
        if (Style(h) & LVS_SINGLESEL && (it.state & LVIS_SELECTED))
            for (auto& o : s->items) o.state &= ~LVIS_SELECTED;
        int at = std::clamp(in->iItem, 0, count);
        if (Style(h) & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) at = SortedPosition(h, s, it.texts.empty() ? u"" : it.texts[0]);
        s->items.insert(s->items.begin() + at, it);
        if (s->mark >= at) ++s->mark;
        PlaceNew(h, s);
        NMLISTVIEW nm{};
        nm.iItem = at;
        nm.lParam = it.lParam;
        Send(h, &nm, LVN_INSERTITEM);
        Changed(h, s);
        return at;
    }
    case LVM_SETITEMW:
    case LVM_GETITEMW: {
        auto* io = reinterpret_cast<LVITEMW*>(lp);
        if (!io || !valid(static_cast<WPARAM>(io->iItem))) return FALSE;
        LvItem& it = s->items[static_cast<size_t>(io->iItem)];
        if (msg == LVM_GETITEMW) {
            if ((io->mask & LVIF_TEXT) && io->pszText && io->cchTextMax > 0) {
                std::u16string t = TextOf(s, io->iItem, io->iSubItem);
                size_t n = std::min<size_t>(t.size(), static_cast<size_t>(io->cchTextMax - 1));
                std::copy(t.begin(), t.begin() + static_cast<long>(n), io->pszText);
                io->pszText[n] = 0;
            }
            if (io->mask & LVIF_PARAM) io->lParam = it.lParam;
            if (io->mask & LVIF_IMAGE) io->iImage = SubImage(it, io->iSubItem);
            if (io->mask & LVIF_INDENT) io->iIndent = it.indent;
            if (io->mask & LVIF_STATE) io->state = it.state & io->stateMask;
            return TRUE;
        }
        if ((io->mask & LVIF_TEXT) && io->pszText && io->pszText != LPSTR_TEXTCALLBACKW) SetText(s, it, io->iSubItem, io->pszText);
        if (io->mask & LVIF_PARAM) it.lParam = io->lParam;
        if (io->mask & LVIF_IMAGE) {
            if (io->iSubItem == 0) it.image = io->iImage;
            else if (io->iSubItem > 0) {
                if (it.subImages.size() <= static_cast<size_t>(io->iSubItem)) it.subImages.resize(static_cast<size_t>(io->iSubItem) + 1, -1);
                it.subImages[static_cast<size_t>(io->iSubItem)] = io->iImage;
            }
        }
        if (io->mask & LVIF_INDENT) it.indent = std::max(0, io->iIndent);
        if (io->mask & LVIF_STATE) SetStateNotified(h, s, io->iItem, io->state, io->stateMask);
        Changed(h, s);
        return TRUE;
    }
    case LVM_SETITEMTEXTW: {
        auto* io = reinterpret_cast<const LVITEMW*>(lp);
        if (!io || !valid(wp)) return FALSE;
        SetText(s, s->items[wp], io->iSubItem, io->pszText && io->pszText != LPSTR_TEXTCALLBACKW ? io->pszText : u"");
        Changed(h, s);
        return TRUE;
    }
    case LVM_GETITEMTEXTW: {
        auto* io = reinterpret_cast<LVITEMW*>(lp);
        if (!io || !valid(wp) || !io->pszText || io->cchTextMax <= 0) return 0;
        std::u16string t = TextOf(s, static_cast<int>(wp), io->iSubItem);
        size_t n = std::min<size_t>(t.size(), static_cast<size_t>(io->cchTextMax - 1));
        std::copy(t.begin(), t.begin() + static_cast<long>(n), io->pszText);
        io->pszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case LVM_SETITEMSTATE: {
        auto* io = reinterpret_cast<const LVITEMW*>(lp);
        if (!io) return FALSE;
        if (static_cast<int>(wp) == -1) {
            for (int i = 0; i < count; ++i) SetStateNotified(h, s, i, io->state, io->stateMask);
            return TRUE;
        }
        if (!valid(wp)) return FALSE;
        if ((io->stateMask & io->state & LVIS_FOCUSED) && (Style(h) & LVS_SINGLESEL) == 0) {
            // One item has the focus: setting it moves it.
            int f = Focused(s);
            if (f >= 0 && f != static_cast<int>(wp)) SetStateNotified(h, s, f, 0, LVIS_FOCUSED);
        }
        if ((io->stateMask & io->state & LVIS_SELECTED) && (Style(h) & LVS_SINGLESEL))
            for (int i = 0; i < count; ++i)
                if (i != static_cast<int>(wp) && (s->items[static_cast<size_t>(i)].state & LVIS_SELECTED))
                    SetStateNotified(h, s, i, 0, LVIS_SELECTED);
        SetStateNotified(h, s, static_cast<int>(wp), io->state, io->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return valid(wp) ? static_cast<LRESULT>(s->items[wp].state & static_cast<UINT>(lp)) : 0;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return it.state & LVIS_SELECTED; });
    case LVM_GETSELECTIONMARK:
        return s->mark;
    case LVM_SETSELECTIONMARK: {
        int old = s->mark;
        s->mark = static_cast<int>(lp) >= -1 && static_cast<int>(lp) < count ? static_cast<int>(lp) : -1;
        return old;
    }
    case LVM_GETNEXTITEM: {
        UINT flags = static_cast<UINT>(lp);
        UINT need = flags & (LVNI_FOCUSED | LVNI_SELECTED | LVNI_CUT | LVNI_DROPHILITED);
        UINT stateNeed = ((need & LVNI_FOCUSED) ? LVIS_FOCUSED : 0) | ((need & LVNI_SELECTED) ? LVIS_SELECTED : 0) |
                         ((need & LVNI_CUT) ? LVIS_CUT : 0) | ((need & LVNI_DROPHILITED) ? LVIS_DROPHILITED : 0);
        UINT dir = flags & (LVNI_ABOVE | LVNI_BELOW | LVNI_TOLEFT | LVNI_TORIGHT);
        if (dir) {
            UINT vk = dir == LVNI_ABOVE ? VK_UP : dir == LVNI_BELOW ? VK_DOWN : dir == LVNI_TOLEFT ? VK_LEFT : VK_RIGHT;
            for (int i = Neighbour(h, s, static_cast<int>(wp), vk); i >= 0; i = Neighbour(h, s, i, vk))
                if ((s->items[static_cast<size_t>(i)].state & stateNeed) == stateNeed) return i;
            return -1;
        }
        for (int i = static_cast<int>(wp) + 1; i < count; ++i)
            if ((s->items[static_cast<size_t>(i)].state & stateNeed) == stateNeed) return i;
        return -1;
    }
    case LVM_FINDITEMW:
        return FindItem(s, static_cast<int>(wp), reinterpret_cast<const LVFINDINFOW*>(lp));
    case LVM_SORTITEMS:
    case LVM_SORTITEMSEX:
        if (s->edit) EndEdit(h, s, true);
        Sort(h, s, reinterpret_cast<PFNLVCOMPARE>(lp), static_cast<LPARAM>(wp), msg == LVM_SORTITEMSEX);
        return TRUE;
    case LVM_GETSTRINGWIDTHW:
        return lp ? StringWidth(h, s, reinterpret_cast<LPCWSTR>(lp)) : 0;
    case LVM_DELETEITEM: {
        if (!valid(wp)) return FALSE;
        if (s->editing == static_cast<int>(wp)) EndEdit(h, s, false);
        NMLISTVIEW nm{};
        nm.iItem = static_cast<int>(wp);
        nm.lParam = s->items[wp].lParam;
        Send(h, &nm, LVN_DELETEITEM);
        if (s->gone || !Has(s, static_cast<int>(wp))) return FALSE; // the parent took it away meanwhile
        s->items.erase(s->items.begin() + static_cast<long>(wp));
        s->widest = -1;
        if (s->mark == static_cast<int>(wp)) s->mark = -1;
        else if (s->mark > static_cast<int>(wp)) --s->mark;
        if (IconView(h) && (Style(h) & LVS_AUTOARRANGE)) Arrange(h, s);
        Changed(h, s);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        if (s->edit) EndEdit(h, s, false);
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // A TRUE answer asks for no per-item notifications.
        bool quiet = Send(h, &nm, LVN_DELETEALLITEMS) != 0;
        // The items as they were: what the parent does meanwhile changes nothing here.
        std::vector<LPARAM> params;
        for (const LvItem& it : s->items) params.push_back(it.lParam);
        for (size_t i = 0; i < params.size() && !quiet; ++i) {
            NMLISTVIEW d{};
            d.iItem = 0;
            d.lParam = params[i];
            Send(h, &d, LVN_DELETEITEM);
        }
        s->items.clear();
        s->widest = -1;
        s->top = 0;
        s->origin = POINT{0, 0};
        s->mark = -1;
        Changed(h, s);
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc || !valid(wp)) return FALSE;
        Parts p = PartsOf(h, s, static_cast<int>(wp));
        switch (rc->left) {
        case LVIR_ICON: *rc = p.icon; break;
        case LVIR_LABEL: *rc = p.label; break;
        case LVIR_SELECTBOUNDS: {
            RECT r = p.icon;
            UnionRect(&r, &r, &p.label);
            if (View(h) == LVS_REPORT && (s->exStyle & LVS_EX_FULLROWSELECT)) r = p.bounds;
            *rc = r;
            break;
        }
        case LVIR_BOUNDS: *rc = p.bounds; break;
        default: return FALSE;
        }
        return TRUE;
    }
    case LVM_GETSUBITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc || !valid(wp) || View(h) != LVS_REPORT) return FALSE;
        int sub = rc->top;
        if (sub < 0 || sub >= std::max(ColumnCount(s), 1)) return FALSE;
        Parts p = PartsOf(h, s, static_cast<int>(wp));
        if (sub == 0) {
            if (rc->left == LVIR_ICON) *rc = p.icon;
            else if (rc->left == LVIR_LABEL) *rc = p.label;
            else *rc = p.bounds;
            return TRUE;
        }
        RECT cr = ColumnRect(s, sub);
        RECT cell{cr.left, p.bounds.top, cr.right, p.bounds.bottom};
        if (rc->left == LVIR_ICON) cell.right = cell.left + SmallWidth(s);
        *rc = cell;
        return TRUE;
    }
    case LVM_GETITEMPOSITION: {
        auto* pt = reinterpret_cast<POINT*>(lp);
        if (!pt || !valid(wp)) return FALSE;
        RECT b = PartsOf(h, s, static_cast<int>(wp)).bounds;
        if (IconView(h)) {
            const LvItem& it = s->items[wp];
            *pt = POINT{it.pos.x - s->origin.x, it.pos.y - s->origin.y};
        } else {
            *pt = POINT{b.left, b.top};
        }
        return TRUE;
    }
    case LVM_SETITEMPOSITION:
    case LVM_SETITEMPOSITION32: {
        if (!valid(wp) || !IconView(h)) return FALSE;
        POINT pt;
        if (msg == LVM_SETITEMPOSITION32) {
            if (!lp) return FALSE;
            pt = *reinterpret_cast<const POINT*>(lp);
        } else {
            pt = POINT{static_cast<short>(LOWORD(static_cast<DWORD>(lp))), static_cast<short>(HIWORD(static_cast<DWORD>(lp)))};
        }
        LvItem& it = s->items[wp];
        it.pos = POINT{pt.x + s->origin.x, pt.y + s->origin.y};
        it.placed = true;
        Changed(h, s);
        return TRUE;
    }
    case LVM_ARRANGE:
        if (!IconView(h)) return FALSE;
        if (wp == LVA_ALIGNLEFT || wp == LVA_ALIGNTOP) {
            DWORD keep = Style(h);
            DWORD want = wp == LVA_ALIGNLEFT ? (keep | LVS_ALIGNLEFT) : (keep & ~LVS_ALIGNLEFT);
            SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(want));
            Arrange(h, s);
            SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(keep));
        } else if (wp == LVA_SNAPTOGRID) {
            SIZE sp = Spacing(h, s);
            for (auto& it : s->items) {
                it.pos.x = (it.pos.x + sp.cx / 2) / sp.cx * sp.cx;
                it.pos.y = (it.pos.y + sp.cy / 2) / sp.cy * sp.cy;
            }
        } else {
            Arrange(h, s);
        }
        Changed(h, s);
        return TRUE;
    case LVM_GETVIEWRECT: {
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc || View(h) == LVS_REPORT) return FALSE;
        RECT r{0, 0, 0, 0};
        for (int i = 0; i < count; ++i) {
            RECT b = PartsOf(h, s, i).bounds;
            UnionRect(&r, &r, &b);
        }
        *rc = r;
        return TRUE;
    }
    case LVM_GETORIGIN: {
        auto* pt = reinterpret_cast<POINT*>(lp);
        if (!pt) return FALSE;
        *pt = IconView(h) ? s->origin : POINT{0, 0};
        return IconView(h);
    }
    case LVM_SCROLL: {
        int dx = static_cast<int>(wp), dy = static_cast<int>(lp);
        switch (View(h)) {
        case LVS_REPORT: {
            // Rows scroll whole: the pixels are rounded to the nearest row.
            int rh = RowHeight(h, s);
            if (dy) ScrollTo(h, s, SB_VERT, s->top + (dy >= 0 ? (dy + rh / 2) / rh : -((-dy + rh / 2) / rh)));
            if (dx) ScrollTo(h, s, SB_HORZ, s->scrollX + dx);
            break;
        }
        case LVS_LIST: {
            int cw = Spacing(h, s).cx;
            ScrollTo(h, s, SB_HORZ, s->top + (dx >= 0 ? (dx + cw - 1) / cw : -((-dx + cw - 1) / cw)));
            break;
        }
        default:
            if (dy) ScrollTo(h, s, SB_VERT, s->origin.y + dy);
            if (dx) ScrollTo(h, s, SB_HORZ, s->origin.x + dx);
            break;
        }
        return TRUE;
    }
    case LVM_GETTOPINDEX:
        if (View(h) == LVS_REPORT) return s->top;
        if (View(h) == LVS_LIST) return s->top * PerColumn(h, s);
        return 0;
    case LVM_GETCOUNTPERPAGE: {
        RECT rc = Client(h);
        if (View(h) == LVS_REPORT) return std::max(0, static_cast<int>((rc.bottom - Top(h, s)) / RowHeight(h, s)));
        if (View(h) == LVS_LIST) return PerColumn(h, s) * std::max<int>(1, (rc.right - rc.left) / Spacing(h, s).cx);
        return count;
    }
    case LVM_GETITEMSPACING: {
        DWORD keep = Style(h);
        bool small = wp != 0;
        if (small != (View(h) == LVS_SMALLICON)) SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>((keep & ~LVS_TYPEMASK) | (small ? LVS_SMALLICON : LVS_ICON)));
        SIZE sp = Spacing(h, s);
        if (Style(h) != keep) SetWindowLongPtr(h, GWL_STYLE, static_cast<LONG_PTR>(keep));
        return MAKELONG(sp.cx, sp.cy);
    }
    case LVM_SETICONSPACING: {
        SIZE old = View(h) == LVS_ICON ? Spacing(h, s) : s->spacing;
        int cx = static_cast<short>(LOWORD(static_cast<DWORD>(lp))), cy = static_cast<short>(HIWORD(static_cast<DWORD>(lp)));
        s->spacing = SIZE{cx > 0 ? cx : 0, cy > 0 ? cy : 0};
        if (View(h) == LVS_ICON && (Style(h) & LVS_AUTOARRANGE)) Arrange(h, s);
        Changed(h, s);
        return MAKELONG(old.cx, old.cy);
    }
    case LVM_REDRAWITEMS:
    case LVM_UPDATE:
        if (IconView(h) && (Style(h) & LVS_AUTOARRANGE) && msg == LVM_UPDATE) Arrange(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case LVM_CREATEDRAGIMAGE:
        if (!valid(wp)) return 0;
        return reinterpret_cast<LRESULT>(DragImageOf(h, s, static_cast<int>(wp), reinterpret_cast<POINT*>(lp)));
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!info) return -1;
        *info = HitTest(h, s, info->pt);
        if (msg == LVM_HITTEST) info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE:
        return EnsureVisible(h, s, static_cast<int>(wp));
    case LVM_EDITLABELW:
        if (static_cast<int>(wp) == -1) {
            EndEdit(h, s, false);
            return 0;
        }
        if (GetFocus() != h) SetFocus(h);
        return reinterpret_cast<LRESULT>(BeginEdit(h, s, static_cast<int>(wp)));
    case LVM_CANCELEDITLABEL:
        EndEdit(h, s, false);
        return 0;
    case LVM_GETEDITCONTROL:
        return reinterpret_cast<LRESULT>(s->edit);
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        Press(h, s, msg, wp, lp);
        return 0;
    case WM_RBUTTONDBLCLK:
        Press(h, s, WM_RBUTTONDOWN, wp, lp);
        return 0;
    case WM_MOUSEMOVE:
        Track(h, s, lp);
        return 0;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
        if (s->pressing && ((msg == WM_LBUTTONUP) == (s->pressButton == MK_LBUTTON))) Release(h, s, msg, wp, lp);
        return 0;
    case WM_CAPTURECHANGED:
        s->pressing = false;
        if (std::exchange(s->marquee, false)) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_KEYDOWN:
        KeyDown(h, s, wp);
        return 0;
    case WM_CHAR:
        if (wp != u' ') TypeAhead(h, s, static_cast<char16_t>(wp));
        return 0;
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace
} // namespace winctl
