// "ListBox" and "ComboBox". Both keep their items in the same list model: text (or, for
// owner-drawn lists without LBS_HASSTRINGS, the caller's value), item data, selection and
// per-item height. Owner-drawn lists measure through WM_MEASUREITEM, paint through WM_DRAWITEM
// and report removals through WM_DELETEITEM, all sent to the parent.
#include "ControlCommon.h"


#include <algorithm>
#include <vector>

namespace winctl {
namespace {

struct Item {
    std::u16string text;
    ULONG_PTR data = 0;
    bool selected = false;
    UINT height = 0;
};

struct ListModel {
    std::vector<Item> items;
    int cur = -1;    // single selection / caret
    int top = 0;
    UINT itemHeight = 0;
    HFONT font = nullptr;
    bool focus = false;
    int anchor = -1;        // list boxes with extended selection: where a Shift range starts
    std::u16string typed;   // characters typed in a row, for the incremental search
    LONG typedAt = 0;
    int hExtent = 0;        // LB_SETHORIZONTALEXTENT
    HWND dropList = nullptr; // combo boxes: the list window, made on first opening
    int dropTop = 0;         // combo boxes: the first row the open list shows
    UINT fieldHeight = 0;    // combo boxes: the selection field's height, 0 for the font's
    int requestedHeight = 0; // combo boxes: the height asked for, field and list together
    int droppedWidth = 0;
    int minVisible = 0;
    bool extendedUI = false;
};

bool HasStrings(DWORD style, bool combo)
{
    DWORD ownerDraw = combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE);
    DWORD hasStrings = combo ? CBS_HASSTRINGS : LBS_HASSTRINGS;
    return !(style & ownerDraw) || (style & hasStrings);
}
bool OwnerDraw(DWORD style, bool combo)
{
    return (style & (combo ? (CBS_OWNERDRAWFIXED | CBS_OWNERDRAWVARIABLE) : (LBS_OWNERDRAWFIXED | LBS_OWNERDRAWVARIABLE))) != 0;
}
bool Variable(DWORD style, bool combo) { return (style & (combo ? CBS_OWNERDRAWVARIABLE : LBS_OWNERDRAWVARIABLE)) != 0; }

int CompareNoCase(const std::u16string& a, const std::u16string& b)
{
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return x < y ? -1 : 1;
    }
    return a.size() < b.size() ? -1 : a.size() > b.size() ? 1 : 0;
}

UINT FontHeight(HWND h, HFONT font)
{
    return static_cast<UINT>(FontMetrics(h, font).tmHeight);
}

UINT Measure(HWND h, ListModel* m, int index, UINT ctlType)
{
    MEASUREITEMSTRUCT mis{};
    mis.CtlType = ctlType;
    mis.CtlID = static_cast<UINT>(CtrlId(h));
    mis.itemID = static_cast<UINT>(index);
    mis.itemHeight = m->itemHeight ? m->itemHeight : FontHeight(h, m->font);
    mis.itemData = index >= 0 && index < static_cast<int>(m->items.size()) ? m->items[static_cast<size_t>(index)].data : 0;
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_MEASUREITEM, mis.CtlID, reinterpret_cast<LPARAM>(&mis));
    return mis.itemHeight;
}

void DeleteNotify(HWND h, ListModel* m, int index, UINT ctlType, bool ownerDraw)
{
    const Item& it = m->items[static_cast<size_t>(index)];
    if (!ownerDraw && !it.data) return;
    DELETEITEMSTRUCT dis{ctlType, static_cast<UINT>(CtrlId(h)), static_cast<UINT>(index), h, it.data};
    if (HWND parent = GetParent(h)) SendMessage(parent, WM_DELETEITEM, dis.CtlID, reinterpret_cast<LPARAM>(&dis));
}

// The search string after typing 'c': characters typed within a second of each other add up; a
// run of one repeated character steps through the items that begin with it. 'from' is the index
// to search after.
std::u16string TypeAhead(ListModel* m, char16_t c, int& from)
{
    LONG now = GetMessageTime();
    if (m->typed.empty() || now - m->typedAt > 1000 || now < m->typedAt) m->typed.clear();
    m->typedAt = now;
    m->typed += c;
    bool repeated = std::all_of(m->typed.begin(), m->typed.end(), [&](char16_t x) { return x == m->typed[0]; });
    if (repeated) {
        from = m->cur;
        return std::u16string(1, c);
    }
    from = m->cur - 1; // the current item may still match the longer text
    return m->typed;
}

// Asks the parent how item 'index' sorts against a new item's data: -1, 0 or 1.
int CompareWithOwner(HWND h, ListModel* m, int index, ULONG_PTR newData, UINT ctlType)
{
    COMPAREITEMSTRUCT cis{};
    cis.CtlType = ctlType;
    cis.CtlID = static_cast<UINT>(CtrlId(h));
    cis.hwndItem = h;
    cis.itemID1 = static_cast<UINT>(index);
    cis.itemData1 = m->items[static_cast<size_t>(index)].data;
    cis.itemID2 = static_cast<UINT>(-1);
    cis.itemData2 = newData;
    HWND parent = GetParent(h);
    LRESULT r = parent ? SendMessage(parent, WM_COMPAREITEM, cis.CtlID, reinterpret_cast<LPARAM>(&cis)) : 0;
    return r < 0 ? -1 : r > 0 ? 1 : 0;
}

// The list messages common to list boxes and combo boxes, with the list-box numbering; combo
// boxes translate theirs before calling. 'handled' is false for anything else.
LRESULT ListMessage(HWND h, ListModel* m, UINT msg, WPARAM wp, LPARAM lp, bool combo, bool& handled)
{
    handled = true;
    DWORD style = Style(h);
    bool strings = HasStrings(style, combo);
    bool ownerDraw = OwnerDraw(style, combo);
    UINT ctlType = combo ? ODT_COMBOBOX : ODT_LISTBOX;
    int count = static_cast<int>(m->items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    auto textOf = [&](LPARAM l) {
        return strings ? (l ? std::u16string(reinterpret_cast<LPCWSTR>(l)) : std::u16string()) : std::u16string();
    };
    auto find = [&](int after, LPARAM l, bool exact) -> LRESULT {
        if (count == 0) return LB_ERR;
        std::u16string key = textOf(l);
        int start = (after < 0 || after >= count) ? 0 : after + 1;
        for (int k = 0; k < count; ++k) {
            int i = (start + k) % count;
            const Item& it = m->items[static_cast<size_t>(i)];
            if (!strings) {
                if (it.data == static_cast<ULONG_PTR>(l)) return i;
            } else if (exact ? CompareNoCase(it.text, key) == 0
                             : (it.text.size() >= key.size() && CompareNoCase(it.text.substr(0, key.size()), key) == 0)) {
                return i;
            }
        }
        return LB_ERR;
    };
    switch (msg) {
    case LB_ADDSTRING:
    case LB_INSERTSTRING: {
        Item it;
        it.text = textOf(lp);
        if (!strings) it.data = static_cast<ULONG_PTR>(lp);
        int at;
        bool sorted = (style & (combo ? CBS_SORT : LBS_SORT)) != 0;
        if (msg == LB_ADDSTRING && sorted && strings) {
            at = 0;
            while (at < count && CompareNoCase(m->items[static_cast<size_t>(at)].text, it.text) <= 0) ++at;
        } else if (msg == LB_ADDSTRING && sorted && ownerDraw) {
            // Items without strings are the owner's to order.
            at = 0;
            while (at < count && CompareWithOwner(h, m, at, it.data, ctlType) <= 0) ++at;
        } else if (msg == LB_ADDSTRING || static_cast<int>(wp) == -1) {
            at = count;
        } else {
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) > count) return LB_ERR;
            at = static_cast<int>(wp);
        }
        m->items.insert(m->items.begin() + at, it);
        if (m->cur >= at) ++m->cur;
        if (Variable(style, combo)) m->items[static_cast<size_t>(at)].height = Measure(h, m, at, ctlType);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case LB_DELETESTRING: {
        if (!valid(wp)) return LB_ERR;
        int i = static_cast<int>(wp);
        DeleteNotify(h, m, i, ctlType, ownerDraw);
        m->items.erase(m->items.begin() + i);
        if (m->cur == i) m->cur = -1;
        else if (m->cur > i) --m->cur;
        m->top = std::min(m->top, std::max(0, count - 2));
        InvalidateRect(h, nullptr, TRUE);
        return count - 1;
    }
    case LB_RESETCONTENT:
        for (int i = count - 1; i >= 0; --i) DeleteNotify(h, m, i, ctlType, ownerDraw);
        m->items.clear();
        m->cur = -1;
        m->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETCOUNT:
        return count;
    case LB_GETTEXT: {
        if (!valid(wp) || !lp) return LB_ERR;
        const Item& it = m->items[static_cast<size_t>(wp)];
        if (!strings) {
            *reinterpret_cast<ULONG_PTR*>(lp) = it.data;
            return sizeof(ULONG_PTR);
        }
        auto* out = reinterpret_cast<char16_t*>(lp);
        std::copy(it.text.begin(), it.text.end(), out);
        out[it.text.size()] = 0;
        return static_cast<LRESULT>(it.text.size());
    }
    case LB_GETTEXTLEN:
        if (!valid(wp)) return LB_ERR;
        return strings ? static_cast<LRESULT>(m->items[static_cast<size_t>(wp)].text.size()) : sizeof(ULONG_PTR);
    case LB_GETITEMDATA:
        if (!valid(wp)) return LB_ERR;
        return static_cast<LRESULT>(m->items[static_cast<size_t>(wp)].data);
    case LB_SETITEMDATA:
        if (!valid(wp)) return LB_ERR;
        m->items[static_cast<size_t>(wp)].data = static_cast<ULONG_PTR>(lp);
        return TRUE;
    case LB_FINDSTRING:
        return find(static_cast<int>(wp), lp, false);
    case LB_FINDSTRINGEXACT:
        return find(static_cast<int>(wp), lp, true);
    case LB_GETITEMHEIGHT:
        if (Variable(style, combo) && valid(wp)) return m->items[static_cast<size_t>(wp)].height;
        return m->itemHeight ? m->itemHeight : FontHeight(h, m->font);
    case LB_SETITEMHEIGHT:
        if ((lp & 0xFFFF) > 255) return LB_ERR;
        if (Variable(style, combo)) {
            if (!valid(wp)) return LB_ERR;
            m->items[static_cast<size_t>(wp)].height = static_cast<UINT>(lp & 0xFFFF);
        } else {
            m->itemHeight = static_cast<UINT>(lp & 0xFFFF);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    default:
        handled = false;
        return 0;
    }
}

StateMap<ListModel> g_lists;
StateMap<ListModel> g_combos;

bool MultiSel(HWND h) { return (Style(h) & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0; }

RECT ItemRect(HWND h, ListModel* m, int index)
{
    RECT rc;
    GetClientRect(h, &rc);
    bool variable = Variable(Style(h), false);
    UINT fixed = m->itemHeight ? m->itemHeight : FontHeight(h, m->font);
    int y = 0;
    if (index >= m->top) {
        for (int i = m->top; i < index; ++i) y += static_cast<int>(variable ? m->items[static_cast<size_t>(i)].height : fixed);
    } else {
        for (int i = index; i < m->top; ++i) y -= static_cast<int>(variable ? m->items[static_cast<size_t>(i)].height : fixed);
    }
    UINT hgt = variable ? m->items[static_cast<size_t>(index)].height : fixed;
    return RECT{0, y, rc.right, y + static_cast<int>(hgt)};
}

int ItemFromPoint(HWND h, ListModel* m, POINT pt)
{
    for (int i = m->top; i < static_cast<int>(m->items.size()); ++i) {
        RECT r = ItemRect(h, m, i);
        if (pt.y >= r.top && pt.y < r.bottom) return i;
    }
    return -1;
}

int FixedHeight(HWND h, ListModel* m) { return static_cast<int>(std::max<UINT>(1, m->itemHeight ? m->itemHeight : FontHeight(h, m->font))); }

// The first row a scroll-bar request moves a list of 'count' rows to, 'page' rows showing from
// 'top'; not yet kept within the list.
int ScrollRequestTop(WPARAM wp, int top, int page, int count)
{
    switch (LOWORD(wp)) {
    case SB_LINEUP: return top - 1;
    case SB_LINEDOWN: return top + 1;
    case SB_PAGEUP: return top - page;
    case SB_PAGEDOWN: return top + page;
    case SB_TOP: return 0;
    case SB_BOTTOM: return count;
    case SB_THUMBTRACK:
    case SB_THUMBPOSITION: return static_cast<short>(HIWORD(wp));
    default: return top;
    }
}

// Rows that fit from the top index down.
int PageRows(HWND h, ListModel* m)
{
    RECT rc;
    GetClientRect(h, &rc);
    if (!Variable(Style(h), false)) return std::max(1, static_cast<int>(rc.bottom) / FixedHeight(h, m));
    int y = 0, n = 0;
    for (int i = m->top; i < static_cast<int>(m->items.size()); ++i) {
        y += static_cast<int>(m->items[static_cast<size_t>(i)].height);
        if (y > rc.bottom) break;
        ++n;
    }
    return std::max(1, n);
}

bool IntegralHeight(HWND h)
{
    DWORD style = Style(h);
    return !(style & LBS_NOINTEGRALHEIGHT) && !(style & LBS_OWNERDRAWVARIABLE);
}

// Sizes the list box again at its own height, which WM_WINDOWPOSCHANGING cuts to whole rows.
void FitRows(HWND h)
{
    if (!IntegralHeight(h)) return;
    RECT wr;
    GetWindowRect(h, &wr);
    SetWindowPos(h, nullptr, 0, 0, wr.right - wr.left, wr.bottom - wr.top, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void UpdateScroll(HWND h, ListModel* m)
{
    if (!(Style(h) & WS_VSCROLL)) return;
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMax = std::max(0, static_cast<int>(m->items.size()) - 1);
    si.nPage = static_cast<UINT>(PageRows(h, m));
    si.nPos = m->top;
    SetScrollInfo(h, SB_VERT, &si, TRUE);
}

void ScrollTo(HWND h, ListModel* m, int top)
{
    int count = static_cast<int>(m->items.size());
    top = std::clamp(top, 0, std::max(0, count - PageRows(h, m)));
    if (top == m->top) return;
    m->top = top;
    UpdateScroll(h, m);
    InvalidateRect(h, nullptr, TRUE);
}

void EnsureVisible(HWND h, ListModel* m, int i)
{
    if (i < 0) return;
    if (i < m->top) {
        ScrollTo(h, m, i);
        return;
    }
    int top = m->top;
    while (top < i) {
        int saved = m->top;
        m->top = top;
        bool fits = i < top + PageRows(h, m);
        m->top = saved;
        if (fits) break;
        ++top;
    }
    ScrollTo(h, m, top);
}

void Select(HWND h, ListModel* m, int index, bool notify)
{
    if (MultiSel(h)) {
        m->cur = index;
    } else {
        if (m->cur == index) return;
        m->cur = index;
    }
    InvalidateRect(h, nullptr, TRUE);
    if (notify && (Style(h) & LBS_NOTIFY)) NotifyParent(h, LBN_SELCHANGE);
}

void PaintList(HWND h, ListModel* m)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    FillRect(dc, &rc, ControlBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    if (m->font) SelectObject(dc, m->font);
    SetBkMode(dc, TRANSPARENT);
    DWORD style = Style(h);
    for (int i = m->top; i < static_cast<int>(m->items.size()); ++i) {
        RECT r = ItemRect(h, m, i);
        if (r.top >= rc.bottom) break;
        const Item& it = m->items[static_cast<size_t>(i)];
        bool selected = MultiSel(h) ? it.selected : i == m->cur;
        if (OwnerDraw(style, false)) {
            UINT state = (selected ? ODS_SELECTED : 0) | (m->focus && i == m->cur ? ODS_FOCUS : 0) |
                         (IsWindowEnabled(h) ? 0 : ODS_DISABLED);
            SendDrawItem(h, ODT_LISTBOX, static_cast<UINT>(i), state, dc, r, it.data);
            // The owner draws the focus mark apart, as a focus action on the item just drawn.
            if (m->focus && i == m->cur) SendDrawItem(h, ODT_LISTBOX, static_cast<UINT>(i), state, dc, r, it.data, ODA_FOCUS);
            continue;
        }
        if (selected) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
        SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
        RECT t = r;
        t.left += 2;
        DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &t, DT_LEFT | DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
        if (m->focus && i == m->cur) DrawFocusRect(dc, &r);
    }
    EndPaint(h, &ps);
}

} // namespace

LRESULT ListBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListModel* m = g_lists.Get(h);
    bool handled = false;
    LRESULT r = ListMessage(h, m, msg, wp, lp, false, handled);
    if (handled) {
        if (msg == LB_ADDSTRING || msg == LB_INSERTSTRING || msg == LB_DELETESTRING || msg == LB_RESETCONTENT ||
            msg == LB_SETITEMHEIGHT) {
            if (msg == LB_RESETCONTENT) m->anchor = -1;
            else if (msg == LB_DELETESTRING && m->anchor >= static_cast<int>(m->items.size())) m->anchor = -1;
            UpdateScroll(h, m);
        }
        return r;
    }
    int count = static_cast<int>(m->items.size());
    // Extended selection: the items from the anchor to 'to' become the selection.
    auto selectRange = [&](int from, int to, bool clearOthers) {
        if (clearOthers)
            for (auto& o : m->items) o.selected = false;
        if (from < 0) from = to;
        for (int i = std::min(from, to); i <= std::max(from, to); ++i) m->items[static_cast<size_t>(i)].selected = true;
    };
    switch (msg) {
    case WM_CREATE:
        if (OwnerDraw(Style(h), false) && !Variable(Style(h), false)) m->itemHeight = Measure(h, m, 0, ODT_LISTBOX);
        FitRows(h);
        break;
    case WM_WINDOWPOSCHANGING: {
        // A list box shows whole rows: its height is cut to a multiple of the row height.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (!(pos->flags & SWP_NOSIZE) && IntegralHeight(h)) {
            RECT wr, cr;
            GetWindowRect(h, &wr);
            GetClientRect(h, &cr);
            int frame = (wr.bottom - wr.top) - cr.bottom;
            int row = FixedHeight(h, m);
            int rows = std::max(1, (pos->cy - frame) / row);
            pos->cy = std::min(pos->cy, rows * row + frame);
        }
        break;
    }
    case WM_NCDESTROY:
        for (int i = count - 1; i >= 0; --i) DeleteNotify(h, m, i, ODT_LISTBOX, OwnerDraw(Style(h), false));
        g_lists.Drop(h);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        m->font = reinterpret_cast<HFONT>(wp);
        FitRows(h);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m->font);
    case WM_SETFOCUS:
        m->focus = true;
        InvalidateRect(h, nullptr, TRUE);
        if (Style(h) & LBS_NOTIFY) NotifyParent(h, LBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS:
        m->focus = false;
        InvalidateRect(h, nullptr, TRUE);
        if (Style(h) & LBS_NOTIFY) NotifyParent(h, LBN_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        PaintList(h, m);
        return 0;
    case WM_SIZE:
        UpdateScroll(h, m);
        break;
    case WM_VSCROLL:
        ScrollTo(h, m, ScrollRequestTop(wp, m->top, PageRows(h, m), count));
        return 0;
    case WM_MOUSEWHEEL:
        ScrollTo(h, m, m->top - GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA * 3);
        return 0;
    case LB_SELITEMRANGE:
    case LB_SELITEMRANGEEX: {
        if (!MultiSel(h)) return LB_ERR;
        int first, last;
        bool on = true;
        if (msg == LB_SELITEMRANGE) {
            first = LOWORD(static_cast<uintptr_t>(lp));
            last = HIWORD(static_cast<uintptr_t>(lp));
            on = wp != 0;
        } else {
            // A range given backwards deselects.
            first = static_cast<int>(wp);
            last = static_cast<int>(lp);
            if (last < first) {
                std::swap(first, last);
                on = false;
            }
        }
        if (count == 0) return LB_OKAY;
        first = std::max(first, 0);
        last = std::min(last, count - 1);
        for (int i = first; i <= last; ++i) m->items[static_cast<size_t>(i)].selected = on;
        InvalidateRect(h, nullptr, TRUE);
        return LB_OKAY;
    }
    case LB_SETANCHORINDEX:
        if (static_cast<int>(wp) < -1 || static_cast<int>(wp) >= count) return LB_ERR;
        m->anchor = static_cast<int>(wp);
        return LB_OKAY;
    case LB_GETANCHORINDEX:
        return m->anchor;
    case LB_SETHORIZONTALEXTENT:
        m->hExtent = static_cast<int>(wp);
        return 0;
    case LB_GETHORIZONTALEXTENT:
        return m->hExtent;
    case LB_INITSTORAGE:
        m->items.reserve(m->items.size() + wp);
        return static_cast<LRESULT>(m->items.capacity());
    case LB_GETCURSEL:
        if (MultiSel(h)) return m->cur >= 0 && m->items[static_cast<size_t>(m->cur)].selected ? m->cur : LB_ERR;
        return m->cur;
    case LB_SETCURSEL:
        if (MultiSel(h)) return LB_ERR;
        if (static_cast<int>(wp) >= count || static_cast<int>(wp) < -1) {
            Select(h, m, -1, false);
            return LB_ERR;
        }
        Select(h, m, static_cast<int>(wp), false);
        EnsureVisible(h, m, static_cast<int>(wp));
        return static_cast<int>(wp) == -1 ? LB_ERR : static_cast<LRESULT>(static_cast<int>(wp));
    case LB_SELECTSTRING: {
        LRESULT i = SendMessage(h, LB_FINDSTRING, wp, lp);
        if (i == LB_ERR) return LB_ERR;
        if (MultiSel(h)) m->items[static_cast<size_t>(i)].selected = true;
        Select(h, m, static_cast<int>(i), false);
        EnsureVisible(h, m, static_cast<int>(i));
        return i;
    }
    case LB_SETSEL: {
        if (!MultiSel(h)) return LB_ERR;
        int i = static_cast<int>(lp);
        if (i == -1) {
            for (auto& it : m->items) it.selected = wp != 0;
        } else {
            if (i < 0 || i >= count) return LB_ERR;
            m->items[static_cast<size_t>(i)].selected = wp != 0;
            m->cur = i;
            m->anchor = i;
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case LB_GETSEL:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return LB_ERR;
        return MultiSel(h) ? m->items[static_cast<size_t>(wp)].selected : static_cast<int>(wp) == m->cur;
    case LB_GETSELCOUNT: {
        if (!MultiSel(h)) return LB_ERR;
        return std::count_if(m->items.begin(), m->items.end(), [](const Item& it) { return it.selected; });
    }
    case LB_GETSELITEMS: {
        if (!MultiSel(h)) return LB_ERR;
        int* out = reinterpret_cast<int*>(lp);
        int n = 0;
        for (int i = 0; i < count && n < static_cast<int>(wp); ++i)
            if (m->items[static_cast<size_t>(i)].selected) out[n++] = i;
        return n;
    }
    case LB_GETTOPINDEX:
        return m->top;
    case LB_SETTOPINDEX:
        if (static_cast<int>(wp) < 0 || (count && static_cast<int>(wp) >= count)) return LB_ERR;
        // As far down as asked, while the last page stays full.
        ScrollTo(h, m, static_cast<int>(wp));
        return 0;
    case LB_GETCARETINDEX:
        return m->cur;
    case LB_SETCARETINDEX:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return LB_ERR;
        m->cur = static_cast<int>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case LB_GETITEMRECT:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return LB_ERR;
        *reinterpret_cast<RECT*>(lp) = ItemRect(h, m, static_cast<int>(wp));
        return 1;
    case LB_ITEMFROMPOINT: {
        int i = ItemFromPoint(h, m, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        // High word 1: the point is outside every item (the nearest is answered).
        if (i < 0) return MAKELRESULT(count ? count - 1 : 0, 1);
        return MAKELRESULT(i, 0);
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        // A double click selects like a press and then tells the parent.
        int i = ItemFromPoint(h, m, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (i < 0 || (Style(h) & LBS_NOSEL)) {
            if (i >= 0 && msg == WM_LBUTTONDBLCLK && (Style(h) & LBS_NOTIFY)) NotifyParent(h, LBN_DBLCLK);
            return 0;
        }
        if (MultiSel(h)) {
            auto& it = m->items[static_cast<size_t>(i)];
            if (!(Style(h) & LBS_MULTIPLESEL) && (wp & MK_SHIFT)) {
                selectRange(m->anchor, i, !(wp & MK_CONTROL));
            } else if ((Style(h) & LBS_MULTIPLESEL) || (wp & MK_CONTROL)) {
                it.selected = !it.selected;
                m->anchor = i;
            } else {
                for (auto& o : m->items) o.selected = false;
                it.selected = true;
                m->anchor = i;
            }
            Select(h, m, i, true);
        } else if (i != m->cur) {
            Select(h, m, i, true);
        }
        if (msg == WM_LBUTTONDBLCLK && (Style(h) & LBS_NOTIFY)) NotifyParent(h, LBN_DBLCLK);
        return 0;
    }
    case WM_KEYDOWN: {
        int target = m->cur;
        if (Style(h) & LBS_WANTKEYBOARDINPUT) {
            // The parent sees the key first: -2 means it did everything, -1 asks for the
            // default action, an index asks for the default action on that item.
            HWND parent = GetParent(h);
            LRESULT a = parent ? SendMessage(parent, WM_VKEYTOITEM, MAKEWPARAM(wp, m->cur), reinterpret_cast<LPARAM>(h)) : -1;
            if (a == -2) return 0;
            if (a >= 0 && a < count) {
                Select(h, m, static_cast<int>(a), true);
                return 0;
            }
        }
        RECT rc;
        GetClientRect(h, &rc);
        int page = std::max(1, static_cast<int>((rc.bottom - rc.top) / std::max<UINT>(1, m->itemHeight ? m->itemHeight : FontHeight(h, m->font))));
        switch (wp) {
        case VK_UP: target = std::max(0, m->cur - 1); break;
        case VK_DOWN: target = std::min(count - 1, m->cur + 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_PRIOR: target = std::max(0, m->cur - page); break;
        case VK_NEXT: target = std::min(count - 1, m->cur + page); break;
        case VK_SPACE:
            if (MultiSel(h) && m->cur >= 0) {
                m->items[static_cast<size_t>(m->cur)].selected = !m->items[static_cast<size_t>(m->cur)].selected;
                Select(h, m, m->cur, true);
            }
            return 0;
        default: return 0;
        }
        if (count == 0 || target == m->cur) return 0;
        if (MultiSel(h) && !(Style(h) & LBS_MULTIPLESEL)) {
            if (GetKeyState(VK_SHIFT) < 0) {
                selectRange(m->anchor, target, true);
            } else {
                for (auto& o : m->items) o.selected = false;
                m->items[static_cast<size_t>(target)].selected = true;
                m->anchor = target;
            }
        }
        EnsureVisible(h, m, target);
        Select(h, m, target, true);
        return 0;
    }
    case WM_CHAR: {
        if (!HasStrings(Style(h), false) || count == 0 || wp < 0x20) return 0;
        int from = m->cur;
        std::u16string key = TypeAhead(m, static_cast<char16_t>(wp), from);
        LRESULT i = SendMessage(h, LB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(key.c_str()));
        if (i == LB_ERR || i == m->cur) return 0;
        if (MultiSel(h) && !(Style(h) & LBS_MULTIPLESEL)) {
            for (auto& o : m->items) o.selected = false;
            m->items[static_cast<size_t>(i)].selected = true;
            m->anchor = static_cast<int>(i);
        }
        EnsureVisible(h, m, static_cast<int>(i));
        Select(h, m, static_cast<int>(i), true);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Combo box ----------------------------------------------------------------------------------------
// The selection field shows the current item; a drop-down combo has an "Edit" child (id 1001)
// for typing. The open list is a top-level popup ("ComboLBox") owned by the combo's top-level
// window: it floats above everything, never takes the activation (the combo keeps the focus and
// the keyboard), and holds the mouse while open, so a press anywhere outside it closes it. The
// owner hears of opening and closing (CBN_DROPDOWN, CBN_CLOSEUP); picking with the mouse or Enter
// ends with CBN_SELENDOK, Esc and outside clicks with CBN_SELENDCANCEL.

namespace {
constexpr int kComboEditId = 1001;
constexpr int kComboButtonWidth = 16;
constexpr int kComboMinVisible = 30;

HWND g_droppedCombo = nullptr; // one drop-down list is open at a time
HWND g_dropList = nullptr;     // its popup
int g_dropHot = -1;
bool g_closing = false;
bool g_trackingBar = false; // the list's scroll bar holds the mouse for a moment

HWND ComboEdit(HWND h) { return GetDlgItem(h, kComboEditId); }
bool IsDropKind(HWND h) { return (Style(h) & 3) != CBS_SIMPLE; }

void SyncEdit(HWND h, ListModel* m)
{
    if (HWND e = ComboEdit(h)) {
        std::u16string t = m->cur >= 0 ? m->items[static_cast<size_t>(m->cur)].text : std::u16string();
        SendMessage(e, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(t.c_str()));
        SendMessage(e, EM_SETSEL, 0, -1);
    }
}

int ComboRowHeight(HWND h, ListModel* m, int i)
{
    if (Variable(Style(h), true) && i >= 0 && i < static_cast<int>(m->items.size()))
        return static_cast<int>(std::max<UINT>(m->items[static_cast<size_t>(i)].height, 1));
    return static_cast<int>(std::max<UINT>(m->itemHeight ? m->itemHeight : FontHeight(h, m->font), 1));
}

// The selection field's height: what the owner measured for item -1, or the font's with a margin.
int FieldHeight(HWND h, ListModel* m)
{
    if (m->fieldHeight) return static_cast<int>(m->fieldHeight);
    return static_cast<int>(FontHeight(h, m->font)) + 6;
}

// Combos are as tall as their field; the height asked for at creation or in a later resize is
// what the open list may take, as the platform's combos do.
void FitField(HWND h, ListModel* m)
{
    if (!IsDropKind(h)) return;
    RECT rc;
    GetWindowRect(h, &rc);
    if (rc.bottom - rc.top == FieldHeight(h, m)) return;
    // Asked again for the height asked for before, so that what the list may take stays.
    int asked = m->requestedHeight ? m->requestedHeight : rc.bottom - rc.top;
    SetWindowPos(h, nullptr, 0, 0, rc.right - rc.left, asked, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void LayoutEdit(HWND h)
{
    if (HWND e = ComboEdit(h)) {
        RECT rc;
        GetClientRect(h, &rc);
        MoveWindow(e, 0, 0, std::max(0, static_cast<int>(rc.right) - kComboButtonWidth), rc.bottom, TRUE);
    }
}

// Screen rectangle of the open list: under the field (above it when the monitor's work area
// has no room below), as wide as the field or the width set with CB_SETDROPPEDWIDTH.
RECT DropRect(HWND h, ListModel* m)
{
    RECT rc;
    GetWindowRect(h, &rc);
    int count = static_cast<int>(m->items.size());
    int shown = std::min(count, m->minVisible > 0 ? m->minVisible : kComboMinVisible);
    int rows = 0;
    for (int i = 0; i < shown; ++i) rows += ComboRowHeight(h, m, i);
    if (count == 0) rows = ComboRowHeight(h, m, -1);
    // A taller request (the combo's height less its field) shows more rows, up to all of them.
    int requested = m->requestedHeight - (rc.bottom - rc.top) - 2;
    if (requested > rows) {
        int all = 0;
        for (int i = 0; i < count; ++i) all += ComboRowHeight(h, m, i);
        rows = std::min(requested, std::max(all, rows));
    }
    int height = rows + 2;
    int width = std::max(static_cast<int>(rc.right - rc.left), m->droppedWidth);
    MONITORINFO mi{};
    mi.cbSize = sizeof mi;
    RECT work{0, 0, 0, 0};
    if (GetMonitorInfo(MonitorFromWindow(h, MONITOR_DEFAULTTONEAREST), &mi)) work = mi.rcWork;
    bool haveWork = work.bottom > work.top;
    RECT out{rc.left, rc.bottom, rc.left + width, rc.bottom + height};
    if (haveWork && out.bottom > work.bottom) {
        int below = work.bottom - rc.bottom, above = rc.top - work.top;
        if (above > below) {
            height = std::min(height, above);
            out = RECT{rc.left, rc.top - height, rc.left + width, rc.top};
        } else {
            out.bottom = rc.bottom + std::max(below, ComboRowHeight(h, m, -1) + 2);
        }
    }
    if (haveWork && out.right > work.right) OffsetRect(&out, std::max(work.left - out.left, work.right - out.right), 0);
    return out;
}

int DropVisibleRows(HWND list, HWND combo, ListModel* m)
{
    RECT rc;
    GetClientRect(list, &rc);
    int y = 0, n = 0;
    for (int i = m->dropTop; i < static_cast<int>(m->items.size()); ++i) {
        y += ComboRowHeight(combo, m, i);
        if (y > rc.bottom) break;
        ++n;
    }
    return std::max(n, 1);
}

void UpdateDropScroll(HWND list, HWND combo, ListModel* m)
{
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS;
    si.nMin = 0;
    si.nMax = std::max(0, static_cast<int>(m->items.size()) - 1);
    si.nPage = static_cast<UINT>(DropVisibleRows(list, combo, m));
    si.nPos = m->dropTop;
    SetScrollInfo(list, SB_VERT, &si, TRUE);
}

// Keeps row 'i' of the open list in view.
void DropEnsureVisible(HWND combo, ListModel* m, int i)
{
    if (!g_dropList || g_droppedCombo != combo || i < 0) return;
    if (i < m->dropTop) m->dropTop = i;
    else
        while (i >= m->dropTop + DropVisibleRows(g_dropList, combo, m) && m->dropTop < i) ++m->dropTop;
    UpdateDropScroll(g_dropList, combo, m);
    InvalidateRect(g_dropList, nullptr, TRUE);
}

void ShowDropDown(HWND h, ListModel* m, bool show, bool accept)
{
    bool dropped = g_droppedCombo == h;
    if (show == dropped || g_closing) return;
    if (show) {
        if (!IsDropKind(h)) return;
        if (g_droppedCombo) ShowDropDown(g_droppedCombo, g_combos.Get(g_droppedCombo), false, false);
        NotifyParent(h, CBN_DROPDOWN);
        if (!IsWindow(h)) return;
        g_droppedCombo = h;
        g_dropHot = m->cur;
        m->dropTop = 0;
        // The list window is made on first opening and hidden between openings. It is owned by
        // the combo's top-level window, so it stays above it and goes with it.
        HWND top = GetAncestor(h, GA_ROOT);
        if (!m->dropList || !IsWindow(m->dropList))
            m->dropList = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"",
                                         WS_POPUP | WS_BORDER | WS_VSCROLL | WS_CLIPSIBLINGS, 0, 0, 1, 1, top, nullptr,
                                         nullptr, nullptr);
        g_dropList = m->dropList;
        if (g_dropList) {
            SetWindowLongPtr(g_dropList, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
            RECT r = DropRect(h, m);
            SetWindowPos(g_dropList, HWND_TOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top,
                         SWP_NOACTIVATE | SWP_SHOWWINDOW);
            DropEnsureVisible(h, m, m->cur);
            UpdateDropScroll(g_dropList, h, m);
            InvalidateRect(g_dropList, nullptr, TRUE);
            SetCapture(g_dropList);
        }
    } else {
        g_closing = true;
        g_droppedCombo = nullptr;
        if (HWND list = g_dropList) {
            g_dropList = nullptr;
            if (GetCapture() == list) ReleaseCapture();
            ShowWindow(list, SW_HIDE);
        }
        g_closing = false;
        NotifyParent(h, CBN_CLOSEUP);
        if (IsWindow(h)) NotifyParent(h, accept ? CBN_SELENDOK : CBN_SELENDCANCEL);
    }
    if (IsWindow(h)) InvalidateRect(h, nullptr, TRUE);
}

UINT ComboToList(UINT msg)
{
    switch (msg) {
    case CB_ADDSTRING: return LB_ADDSTRING;
    case CB_INSERTSTRING: return LB_INSERTSTRING;
    case CB_DELETESTRING: return LB_DELETESTRING;
    case CB_RESETCONTENT: return LB_RESETCONTENT;
    case CB_GETCOUNT: return LB_GETCOUNT;
    case CB_GETLBTEXT: return LB_GETTEXT;
    case CB_GETLBTEXTLEN: return LB_GETTEXTLEN;
    case CB_GETITEMDATA: return LB_GETITEMDATA;
    case CB_SETITEMDATA: return LB_SETITEMDATA;
    case CB_FINDSTRING: return LB_FINDSTRING;
    case CB_FINDSTRINGEXACT: return LB_FINDSTRINGEXACT;
    default: return 0;
    }
}

void ComboSelect(HWND h, ListModel* m, int i, bool notify)
{
    if (i == m->cur) return;
    m->cur = i;
    SyncEdit(h, m);
    InvalidateRect(h, nullptr, TRUE);
    if (g_droppedCombo == h) {
        g_dropHot = i;
        DropEnsureVisible(h, m, i);
    }
    if (notify) NotifyParent(h, CBN_SELCHANGE);
}

int DropRow(HWND combo, ListModel* m, int y)
{
    if (y < 0) return -1;
    int top = 0;
    for (int i = m->dropTop; i < static_cast<int>(m->items.size()); ++i) {
        int bottom = top + ComboRowHeight(combo, m, i);
        if (y < bottom) return i;
        top = bottom;
    }
    return -1;
}

void DropScrollTo(HWND list, HWND combo, ListModel* m, int top)
{
    int count = static_cast<int>(m->items.size());
    int maxTop = std::max(0, count - DropVisibleRows(list, combo, m));
    top = std::clamp(top, 0, maxTop);
    if (top == m->dropTop) return;
    m->dropTop = top;
    UpdateDropScroll(list, combo, m);
    InvalidateRect(list, nullptr, TRUE);
}

WNDPROC g_editClassProc = nullptr; // the edit class's procedure, under the combo's

// The edit field of a drop-down combo: the keys that work the list (arrows, pages, F4, Alt+arrows,
// and Enter and Esc while the list is open) are the combo's.
LRESULT ComboEditProc(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND combo = GetParent(e);
    bool dropped = combo && g_droppedCombo == combo;
    switch (msg) {
    case WM_GETDLGCODE: {
        LRESULT code = CallWindowProc(g_editClassProc, e, msg, wp, lp) | DLGC_WANTARROWS;
        const MSG* k = reinterpret_cast<const MSG*>(lp);
        if (dropped && k && (k->message == WM_KEYDOWN || k->message == WM_CHAR) &&
            (k->wParam == VK_RETURN || k->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN: {
        bool alt = GetKeyState(VK_MENU) < 0;
        bool listKey = wp == VK_UP || wp == VK_DOWN || wp == VK_PRIOR || wp == VK_NEXT || wp == VK_F4 ||
                       (dropped && (wp == VK_RETURN || wp == VK_ESCAPE));
        if (combo && listKey && (msg == WM_KEYDOWN || alt)) {
            SendMessage(combo, WM_KEYDOWN, wp, lp);
            return 0;
        }
        break;
    }
    case WM_CHAR:
        // The Enter or Esc that closed the list is not text.
        if (wp == u'\r' || wp == 0x1B) return 0;
        break;
    default:
        break;
    }
    return CallWindowProc(g_editClassProc, e, msg, wp, lp);
}

} // namespace

// The open list of a combo box: paints the combo's items and picks one with the mouse.
LRESULT ComboListProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HWND combo = reinterpret_cast<HWND>(GetWindowLongPtr(h, GWLP_USERDATA));
    if (!combo || !IsWindow(combo)) return DefWindowProc(h, msg, wp, lp);
    ListModel* m = g_combos.Get(combo);
    RECT client;
    GetClientRect(h, &client);
    switch (msg) {
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case WM_MOUSEMOVE: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        int i = PtInRect(&client, pt) ? DropRow(combo, m, pt.y) : -1;
        if (i >= 0 && i != g_dropHot) {
            g_dropHot = i;
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (PtInRect(&client, pt)) return 0;
        // The list's own scroll bar works while the list is open; a press anywhere else closes it.
        POINT screen = pt;
        ClientToScreen(h, &screen);
        if (msg == WM_LBUTTONDOWN &&
            DefWindowProc(h, WM_NCHITTEST, 0, MAKELPARAM(screen.x, screen.y)) == HTVSCROLL) {
            g_trackingBar = true;
            DefWindowProc(h, WM_NCLBUTTONDOWN, HTVSCROLL, MAKELPARAM(screen.x, screen.y));
            g_trackingBar = false;
            if (g_dropList == h && GetCapture() != h) SetCapture(h);
            return 0;
        }
        ShowDropDown(combo, m, false, false);
        return 0;
    }
    case WM_LBUTTONUP: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (!PtInRect(&client, pt)) return 0;
        int i = DropRow(combo, m, pt.y);
        if (i < 0) return 0;
        ComboSelect(combo, m, i, true);
        ShowDropDown(combo, m, false, true);
        return 0;
    }
    case WM_MOUSEWHEEL: {
        int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        DropScrollTo(h, combo, m, m->dropTop - notches * 3);
        return 0;
    }
    case WM_VSCROLL:
        DropScrollTo(h, combo, m, ScrollRequestTop(wp, m->dropTop, DropVisibleRows(h, combo, m), static_cast<int>(m->items.size())));
        return 0;
    case WM_CAPTURECHANGED:
        if (g_dropList == h && !g_closing && !g_trackingBar) ShowDropDown(combo, m, false, false);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        // The combo's owner colours its list as it would a list box of its own.
        FillRect(dc, &client, ControlBrush(combo, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
        if (m->font) SelectObject(dc, m->font);
        SetBkMode(dc, TRANSPARENT);
        int y = 0;
        for (int i = m->dropTop; i < static_cast<int>(m->items.size()) && y < client.bottom; ++i) {
            RECT r{0, y, client.right, y + ComboRowHeight(combo, m, i)};
            y = r.bottom;
            bool hot = i == g_dropHot;
            const Item& it = m->items[static_cast<size_t>(i)];
            if (OwnerDraw(Style(combo), true)) {
                SendDrawItem(combo, ODT_COMBOBOX, static_cast<UINT>(i), hot ? ODS_SELECTED | ODS_FOCUS : 0, dc, r, it.data);
                continue;
            }
            if (hot) FillRect(dc, &r, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            RECT t = r;
            t.left += 2;
            DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        EndPaint(h, &ps);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

LRESULT ComboBoxProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ListModel* m = g_combos.Get(h);
    if (UINT lb = ComboToList(msg)) {
        bool handled = false;
        int before = m->cur;
        LRESULT r = ListMessage(h, m, lb, wp, lp, true, handled);
        if (lb == LB_RESETCONTENT || (lb == LB_DELETESTRING && before != m->cur && m->cur == -1)) SyncEdit(h, m);
        if (g_droppedCombo == h && g_dropList && (lb == LB_ADDSTRING || lb == LB_INSERTSTRING || lb == LB_DELETESTRING ||
                                                  lb == LB_RESETCONTENT)) {
            m->dropTop = std::min(m->dropTop, std::max(0, static_cast<int>(m->items.size()) - 1));
            UpdateDropScroll(g_dropList, h, m);
            InvalidateRect(g_dropList, nullptr, TRUE);
        }
        return r;
    }
    DWORD kind = Style(h) & 3;
    int count = static_cast<int>(m->items.size());
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        m->requestedHeight = cs ? cs->cy : 0;
        if (kind == CBS_DROPDOWN || kind == CBS_SIMPLE) {
            DWORD es = WS_CHILD | WS_VISIBLE | ((Style(h) & CBS_AUTOHSCROLL) ? ES_AUTOHSCROLL : 0);
            HWND edit = CreateWindowEx(0, WC_EDIT, u"", es, 0, 0, 1, 1, h,
                                       reinterpret_cast<HMENU>(static_cast<intptr_t>(kComboEditId)), nullptr, nullptr);
            if (edit) {
                WNDPROC previous = reinterpret_cast<WNDPROC>(
                    SetWindowLongPtr(edit, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ComboEditProc)));
                if (!g_editClassProc) g_editClassProc = previous;
            }
        }
        if (OwnerDraw(Style(h), true)) {
            m->fieldHeight = Measure(h, m, -1, ODT_COMBOBOX) + 6;
            if (!Variable(Style(h), true)) m->itemHeight = Measure(h, m, 0, ODT_COMBOBOX);
        }
        FitField(h, m);
        LayoutEdit(h);
        break;
    }
    case WM_WINDOWPOSCHANGING: {
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (IsDropKind(h) && !(pos->flags & SWP_NOSIZE)) {
            int field = FieldHeight(h, m);
            if (pos->cy != field) m->requestedHeight = pos->cy;
            pos->cy = field;
        }
        break;
    }
    case WM_SIZE:
        LayoutEdit(h);
        break;
    case WM_NCDESTROY:
        for (int i = count - 1; i >= 0; --i) DeleteNotify(h, m, i, ODT_COMBOBOX, OwnerDraw(Style(h), true));
        if (g_droppedCombo == h) {
            g_droppedCombo = nullptr;
            if (g_dropList && GetCapture() == g_dropList) {
                g_closing = true;
                ReleaseCapture();
                g_closing = false;
            }
            g_dropList = nullptr;
        }
        if (m->dropList && IsWindow(m->dropList)) {
            SetWindowLongPtr(m->dropList, GWLP_USERDATA, 0);
            DestroyWindow(m->dropList);
        }
        g_combos.Drop(h);
        break;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTARROWS | DLGC_WANTCHARS;
        // Enter and Esc belong to an open list.
        const MSG* k = reinterpret_cast<const MSG*>(lp);
        if (g_droppedCombo == h && k && k->message == WM_KEYDOWN && (k->wParam == VK_RETURN || k->wParam == VK_ESCAPE))
            code |= DLGC_WANTALLKEYS;
        return code;
    }
    case WM_SETFONT:
        m->font = reinterpret_cast<HFONT>(wp);
        if (HWND e = ComboEdit(h)) SendMessage(e, WM_SETFONT, wp, lp);
        FitField(h, m);
        LayoutEdit(h);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(m->font);
    case WM_SETFOCUS:
        m->focus = true;
        if (HWND e = ComboEdit(h)) SetFocus(e);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_SETFOCUS);
        return 0;
    case WM_KILLFOCUS: {
        HWND to = reinterpret_cast<HWND>(wp);
        if (to && (to == ComboEdit(h))) return 0;
        m->focus = false;
        ShowDropDown(h, m, false, false);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, CBN_KILLFOCUS);
        return 0;
    }
    case WM_COMMAND:
        // The edit child's changes are the combo's.
        if (LOWORD(wp) == kComboEditId) {
            if (HIWORD(wp) == EN_CHANGE) NotifyParent(h, CBN_EDITCHANGE);
            else if (HIWORD(wp) == EN_UPDATE) NotifyParent(h, CBN_EDITUPDATE);
            else if (HIWORD(wp) == EN_KILLFOCUS && GetFocus() != h) {
                m->focus = false;
                ShowDropDown(h, m, false, false);
                NotifyParent(h, CBN_KILLFOCUS);
            }
            return 0;
        }
        break;
    case WM_SETTEXT:
        if (HWND e = ComboEdit(h)) return SendMessage(e, WM_SETTEXT, wp, lp);
        break;
    case WM_GETTEXT:
        if (HWND e = ComboEdit(h)) return SendMessage(e, WM_GETTEXT, wp, lp);
        if (wp && lp) {
            std::u16string t = m->cur >= 0 ? m->items[static_cast<size_t>(m->cur)].text : std::u16string();
            size_t n = std::min<size_t>(t.size(), wp - 1);
            auto* out = reinterpret_cast<char16_t*>(lp);
            std::copy(t.begin(), t.begin() + static_cast<long>(n), out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        return 0;
    case WM_GETTEXTLENGTH:
        if (HWND e = ComboEdit(h)) return SendMessage(e, WM_GETTEXTLENGTH, 0, 0);
        return m->cur >= 0 ? static_cast<LRESULT>(m->items[static_cast<size_t>(m->cur)].text.size()) : 0;
    case CB_GETCURSEL:
        return m->cur;
    case CB_SETCURSEL:
        if (static_cast<int>(wp) < -1 || static_cast<int>(wp) >= count) {
            ComboSelect(h, m, -1, false);
            return CB_ERR;
        }
        ComboSelect(h, m, static_cast<int>(wp), false);
        return static_cast<int>(wp) == -1 ? CB_ERR : static_cast<LRESULT>(static_cast<int>(wp));
    case CB_SELECTSTRING: {
        LRESULT i = SendMessage(h, CB_FINDSTRING, wp, lp);
        if (i != CB_ERR) ComboSelect(h, m, static_cast<int>(i), false);
        return i;
    }
    case CB_SHOWDROPDOWN:
        ShowDropDown(h, m, wp != 0, true);
        return TRUE;
    case CB_GETDROPPEDSTATE:
        return g_droppedCombo == h;
    case CB_GETDROPPEDCONTROLRECT: {
        if (!lp) return CB_ERR;
        RECT rc;
        GetWindowRect(h, &rc);
        RECT drop = DropRect(h, m);
        *reinterpret_cast<RECT*>(lp) = RECT{rc.left, std::min(rc.top, drop.top), std::max(rc.right, drop.right),
                                            std::max(rc.bottom, drop.bottom)};
        return TRUE;
    }
    case CB_GETITEMHEIGHT:
        if (static_cast<int>(wp) == -1) return FieldHeight(h, m) - 6;
        if (Variable(Style(h), true) && (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count)) return CB_ERR;
        return ComboRowHeight(h, m, static_cast<int>(wp));
    case CB_SETITEMHEIGHT: {
        int v = static_cast<int>(lp & 0xFFFF);
        if (v <= 0 || v > 255) return CB_ERR;
        if (static_cast<int>(wp) == -1) {
            m->fieldHeight = static_cast<UINT>(v + 6);
            FitField(h, m);
            LayoutEdit(h);
        } else if (Variable(Style(h), true)) {
            if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return CB_ERR;
            m->items[static_cast<size_t>(wp)].height = static_cast<UINT>(v);
        } else {
            m->itemHeight = static_cast<UINT>(v);
        }
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    }
    case CB_SETEXTENDEDUI:
        m->extendedUI = wp != 0;
        return CB_OKAY;
    case CB_GETEXTENDEDUI:
        return m->extendedUI;
    case CB_GETTOPINDEX:
        return m->dropTop;
    case CB_SETTOPINDEX:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return CB_ERR;
        m->dropTop = static_cast<int>(wp);
        if (g_droppedCombo == h && g_dropList) DropScrollTo(g_dropList, h, m, m->dropTop);
        return CB_OKAY;
    case CB_GETDROPPEDWIDTH: {
        RECT rc;
        GetWindowRect(h, &rc);
        return std::max(static_cast<int>(rc.right - rc.left), m->droppedWidth);
    }
    case CB_SETDROPPEDWIDTH: {
        m->droppedWidth = static_cast<int>(wp);
        RECT rc;
        GetWindowRect(h, &rc);
        return std::max(static_cast<int>(rc.right - rc.left), m->droppedWidth);
    }
    case CB_SETMINVISIBLE:
        if (static_cast<int>(wp) <= 0) return FALSE;
        m->minVisible = static_cast<int>(wp);
        return TRUE;
    case CB_GETMINVISIBLE:
        return m->minVisible > 0 ? m->minVisible : kComboMinVisible;
    case CB_INITSTORAGE:
        m->items.reserve(m->items.size() + wp);
        return static_cast<LRESULT>(m->items.capacity());
    case CB_GETCOMBOBOXINFO: {
        auto* info = reinterpret_cast<COMBOBOXINFO*>(lp);
        if (!info) return FALSE;
        RECT rc;
        GetClientRect(h, &rc);
        info->hwndCombo = h;
        info->hwndItem = ComboEdit(h);
        info->rcButton = kind == CBS_SIMPLE ? RECT{0, 0, 0, 0} : RECT{rc.right - kComboButtonWidth, rc.top, rc.right, rc.bottom};
        info->rcItem = RECT{rc.left, rc.top, kind == CBS_SIMPLE ? rc.right : rc.right - kComboButtonWidth, rc.bottom};
        info->stateButton = 0;
        if (IsDropKind(h) && (!m->dropList || !IsWindow(m->dropList)))
            m->dropList = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_NOACTIVATE, u"ComboLBox", u"",
                                         WS_POPUP | WS_BORDER | WS_VSCROLL | WS_CLIPSIBLINGS, 0, 0, 1, 1,
                                         GetAncestor(h, GA_ROOT), nullptr, nullptr, nullptr);
        if (m->dropList) SetWindowLongPtr(m->dropList, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(h));
        info->hwndList = m->dropList;
        return TRUE;
    }
    case CB_LIMITTEXT:
        if (HWND e = ComboEdit(h)) SendMessage(e, EM_LIMITTEXT, wp, 0);
        return TRUE;
    case CB_GETEDITSEL:
        if (HWND e = ComboEdit(h)) return SendMessage(e, EM_GETSEL, wp, lp);
        return CB_ERR;
    case CB_SETEDITSEL:
        if (HWND e = ComboEdit(h)) return SendMessage(e, EM_SETSEL, static_cast<WPARAM>(static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)))), static_cast<LPARAM>(static_cast<short>(HIWORD(static_cast<uintptr_t>(lp))))), TRUE;
        return CB_ERR;
    case WM_LBUTTONDOWN:
        if (GetFocus() != h && GetFocus() != ComboEdit(h)) SetFocus(h);
        ShowDropDown(h, m, g_droppedCombo != h, true);
        return 0;
    case WM_MOUSEWHEEL:
        if (g_droppedCombo == h && g_dropList) return SendMessage(g_dropList, WM_MOUSEWHEEL, wp, lp);
        if (count && GetFocus() == h) {
            int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
            int target = std::clamp(m->cur - notches, 0, count - 1);
            if (target != m->cur) ComboSelect(h, m, target, true);
        }
        return 0;
    case WM_KEYDOWN: {
        bool dropped = g_droppedCombo == h;
        bool alt = GetKeyState(VK_MENU) < 0;
        if (wp == VK_F4 || ((wp == VK_DOWN || wp == VK_UP) && alt) ||
            (m->extendedUI && !dropped && wp == VK_DOWN)) {
            ShowDropDown(h, m, !dropped, true);
            return 0;
        }
        if (dropped && (wp == VK_RETURN || wp == VK_ESCAPE)) {
            ShowDropDown(h, m, false, wp == VK_RETURN);
            return 0;
        }
        int page = dropped && g_dropList ? DropVisibleRows(g_dropList, h, m) : std::max(1, m->minVisible);
        int target = m->cur;
        switch (wp) {
        case VK_UP: target = std::max(0, m->cur - 1); break;
        case VK_DOWN: target = std::min(count - 1, m->cur + 1); break;
        case VK_PRIOR: target = std::max(0, m->cur - page); break;
        case VK_NEXT: target = std::min(count - 1, (m->cur < 0 ? 0 : m->cur) + page); break;
        case VK_HOME:
            if (ComboEdit(h)) return 0;
            target = 0;
            break;
        case VK_END:
            if (ComboEdit(h)) return 0;
            target = count - 1;
            break;
        default: return 0;
        }
        if (count && target != m->cur) ComboSelect(h, m, target, true);
        return 0;
    }
    case WM_CHAR: {
        if (ComboEdit(h) || count == 0 || wp < 0x20 || !HasStrings(Style(h), true)) return 0;
        int from = m->cur;
        std::u16string key = TypeAhead(m, static_cast<char16_t>(wp), from);
        LRESULT i = SendMessage(h, CB_FINDSTRING, static_cast<WPARAM>(from), reinterpret_cast<LPARAM>(key.c_str()));
        if (i != CB_ERR) ComboSelect(h, m, static_cast<int>(i), true);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_WINDOW));
        if (kind != CBS_SIMPLE) {
            RECT button{rc.right - kComboButtonWidth, rc.top, rc.right, rc.bottom};
            DrawEdge(dc, &button, g_droppedCombo == h ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        }
        if (!ComboEdit(h)) {
            RECT field{rc.left, rc.top, rc.right - kComboButtonWidth, rc.bottom};
            bool selected = m->focus && g_droppedCombo != h;
            if (OwnerDraw(Style(h), true)) {
                SendDrawItem(h, ODT_COMBOBOX, static_cast<UINT>(m->cur), ODS_COMBOBOXEDIT | (selected ? ODS_SELECTED | ODS_FOCUS : 0), dc,
                             field, m->cur >= 0 ? m->items[static_cast<size_t>(m->cur)].data : 0);
            } else {
                if (selected) FillRect(dc, &field, GetSysColorBrush(COLOR_HIGHLIGHT));
                if (m->font) SelectObject(dc, m->font);
                SetBkMode(dc, TRANSPARENT);
                SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
                if (m->cur >= 0) {
                    const std::u16string& t = m->items[static_cast<size_t>(m->cur)].text;
                    RECT tr = field;
                    tr.left += 2;
                    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
                }
            }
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

BOOL GetComboBoxInfo(HWND combo, PCOMBOBOXINFO info)
{
    if (!info || info->cbSize != sizeof(COMBOBOXINFO)) return FALSE;
    return SendMessage(combo, CB_GETCOMBOBOXINFO, 0, reinterpret_cast<LPARAM>(info)) ? TRUE : FALSE;
}
