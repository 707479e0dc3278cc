// "SysListView32" in report view.
#include "ControlCommon.h"

#include "win/CommCtrl.h"

#include <algorithm>
#include <vector>

namespace winctl {
namespace {

constexpr int kHeaderHeight = 20;
constexpr int kEditId = 1;

struct LvItem {
    std::vector<std::u16string> texts; // by sub-item
    UINT state = 0;
    LPARAM lParam = 0;
    int image = 0;
};

struct LvState {
    std::vector<LvItem> items;
    HWND header = nullptr;
    HWND edit = nullptr;
    int editing = -1;
    bool endingEdit = false;
    DWORD exStyle = 0;
    HFONT font = nullptr;
    int top = 0;
};
StateMap<LvState> g_lists;
std::unordered_map<HWND, WNDPROC> g_editOld; // label edits and the procedure they had

int RowHeight(HWND h, LvState* s)
{
    return FontMetrics(h, s->font).tmHeight + 2;
}

int Top(HWND h, LvState* s) { return (s->header && !(Style(h) & LVS_NOCOLUMNHEADER)) ? kHeaderHeight : 0; }

int ColumnCount(LvState* s) { return s->header ? static_cast<int>(SendMessage(s->header, HDM_GETITEMCOUNT, 0, 0)) : 1; }

RECT ColumnRect(LvState* s, int column)
{
    RECT r{0, 0, 0, 0};
    if (s->header) SendMessage(s->header, HDM_GETITEMRECT, static_cast<WPARAM>(column), reinterpret_cast<LPARAM>(&r));
    return r;
}

RECT RowRect(HWND h, LvState* s, int index)
{
    RECT client;
    GetClientRect(h, &client);
    int rh = RowHeight(h, s);
    int y = Top(h, s) + (index - s->top) * rh;
    int right = 0;
    for (int c = 0; c < ColumnCount(s); ++c) right = std::max<int>(right, ColumnRect(s, c).right);
    return RECT{0, y, std::max<int>(right, 1), y + rh};
}

LRESULT Send(HWND h, void* nm, UINT code)
{
    return SendNotify(h, static_cast<NMHDR*>(nm), code);
}

// Changes an item's state with LVN_ITEMCHANGING (refusable) and LVN_ITEMCHANGED.
bool SetState(HWND h, LvState* s, int index, UINT state, UINT mask)
{
    LvItem& it = s->items[static_cast<size_t>(index)];
    UINT next = (it.state & ~mask) | (state & mask);
    if (next == it.state) return true;
    NMLISTVIEW nm{};
    nm.iItem = index;
    nm.uNewState = next;
    nm.uOldState = it.state;
    nm.uChanged = LVIF_STATE;
    nm.lParam = it.lParam;
    if (Send(h, &nm, LVN_ITEMCHANGING)) return false;
    it.state = next;
    InvalidateRect(h, nullptr, TRUE);
    return true;
}

// A state change the parent may refuse; LVN_ITEMCHANGED follows only a real change.
void SetStateNotified(HWND h, LvState* s, int index, UINT state, UINT mask)
{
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

// Selection by the user: the clicked item becomes the focused one and, without Ctrl, the only
// selected one.
void Choose(HWND h, LvState* s, int index, bool add)
{
    for (size_t i = 0; i < s->items.size(); ++i) {
        if (static_cast<int>(i) == index) continue;
        UINT drop = LVIS_FOCUSED | ((add && !(Style(h) & LVS_SINGLESEL)) ? 0 : LVIS_SELECTED);
        if (s->items[i].state & drop) SetStateNotified(h, s, static_cast<int>(i), 0, drop);
    }
    if (index >= 0) {
        UINT old = s->items[static_cast<size_t>(index)].state;
        UINT want = LVIS_FOCUSED | LVIS_SELECTED;
        if (add && (old & LVIS_SELECTED) && !(Style(h) & LVS_SINGLESEL)) want = LVIS_FOCUSED;
        SetStateNotified(h, s, index, want, LVIS_FOCUSED | LVIS_SELECTED);
    }
}

LVHITTESTINFO HitTest(HWND h, LvState* s, POINT pt)
{
    LVHITTESTINFO info{pt, LVHT_NOWHERE, -1, 0};
    if (pt.y < Top(h, s)) return info;
    int row = s->top + (pt.y - Top(h, s)) / RowHeight(h, s);
    if (row < 0 || row >= static_cast<int>(s->items.size())) return info;
    for (int c = 0; c < ColumnCount(s); ++c) {
        RECT cr = ColumnRect(s, c);
        if (pt.x >= cr.left && pt.x < cr.right) {
            info.iItem = row;
            info.iSubItem = c;
            info.flags = LVHT_ONITEMLABEL;
            return info;
        }
    }
    return info;
}

std::u16string TextOf(LvState* s, int item, int sub)
{
    const LvItem& it = s->items[static_cast<size_t>(item)];
    return sub >= 0 && static_cast<size_t>(sub) < it.texts.size() ? it.texts[static_cast<size_t>(sub)] : std::u16string();
}

void SetText(LvItem& it, int sub, const std::u16string& text)
{
    if (sub < 0) return;
    if (it.texts.size() <= static_cast<size_t>(sub)) it.texts.resize(static_cast<size_t>(sub) + 1);
    it.texts[static_cast<size_t>(sub)] = text;
}

void EndEdit(HWND h, LvState* s, bool accept);

LRESULT EditSubclass(HWND e, UINT msg, WPARAM wp, LPARAM lp)
{
    WNDPROC old = g_editOld[e];
    HWND list = GetParent(e);
    switch (msg) {
    case WM_GETDLGCODE:
        return DLGC_WANTALLKEYS | CallWindowProc(old, e, msg, wp, lp);
    case WM_KEYDOWN:
        if (wp == VK_RETURN || wp == VK_ESCAPE) {
            EndEdit(list, g_lists.Get(list), wp == VK_RETURN);
            return 0;
        }
        break;
    case WM_CHAR:
        if (wp == u'\r' || wp == 27) return 0;
        break;
    case WM_KILLFOCUS: {
        LRESULT r = CallWindowProc(old, e, msg, wp, lp);
        EndEdit(list, g_lists.Get(list), true);
        return r;
    }
    case WM_NCDESTROY: {
        LRESULT r = CallWindowProc(old, e, msg, wp, lp);
        g_editOld.erase(e);
        return r;
    }
    default:
        break;
    }
    return CallWindowProc(old, e, msg, wp, lp);
}

HWND BeginEdit(HWND h, LvState* s, int index)
{
    if (index < 0 || index >= static_cast<int>(s->items.size())) return nullptr;
    if (s->edit) EndEdit(h, s, true);
    NMLVDISPINFOW info{};
    info.item.mask = LVIF_TEXT | LVIF_PARAM;
    info.item.iItem = index;
    std::u16string text = TextOf(s, index, 0);
    info.item.pszText = text.data();
    info.item.lParam = s->items[static_cast<size_t>(index)].lParam;
    if (Send(h, &info, LVN_BEGINLABELEDITW)) return nullptr; // the parent refused
    RECT r = RowRect(h, s, index);
    RECT c0 = ColumnRect(s, 0);
    HWND e = CreateWindowEx(0, WC_EDIT, text.c_str(), WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, c0.left, r.top,
                            std::max<int>(c0.right - c0.left, 40), r.bottom - r.top, h,
                            reinterpret_cast<HMENU>(static_cast<intptr_t>(kEditId)), nullptr, nullptr);
    if (!e) return nullptr;
    SendMessage(e, WM_SETFONT, reinterpret_cast<WPARAM>(s->font), FALSE);
    g_editOld[e] = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(EditSubclass)));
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
        SetText(s->items[static_cast<size_t>(index)], 0, text);
        InvalidateRect(h, nullptr, TRUE);
    }
    if (focusBack && IsWindow(h)) SetFocus(h);
    if (IsWindow(e)) DestroyWindow(e);
    s->endingEdit = false;
}

void Paint(HWND h, LvState* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT client;
    GetClientRect(h, &client);
    FillRect(dc, &client, ControlBrush(h, dc, WM_CTLCOLORLISTBOX, COLOR_WINDOW));
    if (s->font) SelectObject(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    int columns = ColumnCount(s);
    bool focused = GetFocus() == h;
    for (int i = s->top; i < static_cast<int>(s->items.size()); ++i) {
        RECT row = RowRect(h, s, i);
        if (row.top >= client.bottom) break;
        const LvItem& it = s->items[static_cast<size_t>(i)];
        bool selected = (it.state & LVIS_SELECTED) && (focused || (Style(h) & LVS_SHOWSELALWAYS));
        if (Style(h) & LVS_OWNERDRAWFIXED) {
            UINT state = ((it.state & LVIS_SELECTED) ? ODS_SELECTED : 0) | ((it.state & LVIS_FOCUSED) && focused ? ODS_FOCUS : 0);
            SendDrawItem(h, ODT_LISTVIEW, static_cast<UINT>(i), state, dc, row, static_cast<ULONG_PTR>(it.lParam));
            continue;
        }
        for (int c = 0; c < std::max(columns, 1); ++c) {
            RECT cr = ColumnRect(s, c);
            RECT cell{cr.left, row.top, cr.right, row.bottom};
            bool hi = selected && (c == 0 || (s->exStyle & LVS_EX_FULLROWSELECT));
            if (hi) FillRect(dc, &cell, GetSysColorBrush(COLOR_HIGHLIGHT));
            SetTextColor(dc, GetSysColor(hi ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
            std::u16string text = TextOf(s, i, c);
            RECT t = cell;
            InflateRect(&t, -3, 0);
            DrawText(dc, text.c_str(), static_cast<int>(text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX | DT_END_ELLIPSIS);
        }
    }
    EndPaint(h, &ps);
}

} // namespace

LRESULT ListViewProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    LvState* s = g_lists.Get(h);
    int count = static_cast<int>(s->items.size());
    auto valid = [&](WPARAM i) { return static_cast<int>(i) >= 0 && static_cast<int>(i) < count; };
    switch (msg) {
    case WM_CREATE: {
        RECT rc;
        GetClientRect(h, &rc);
        s->header = CreateWindowEx(0, WC_HEADER, u"", WS_CHILD | HDS_BUTTONS | HDS_FULLDRAG |
                                   ((Style(h) & LVS_NOCOLUMNHEADER) ? 0 : WS_VISIBLE),
                                   0, 0, rc.right, kHeaderHeight, h, nullptr, nullptr, nullptr);
        break;
    }
    case WM_SIZE:
        if (s->header) MoveWindow(s->header, 0, 0, LOWORD(static_cast<uintptr_t>(lp)), kHeaderHeight, TRUE);
        break;
    case WM_NCDESTROY:
        g_lists.Drop(h);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (s->header) SendMessage(s->header, WM_SETFONT, wp, lp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_NOTIFY: {
        // The header's notifications go on to our parent, which may refuse a drag.
        auto* hdr = reinterpret_cast<NMHDR*>(lp);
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
            if (hdr->code == HDN_ITEMCHANGEDW || hdr->code == HDN_ENDTRACKW) InvalidateRect(h, nullptr, TRUE);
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
    case LVM_GETHEADER:
        return reinterpret_cast<LRESULT>(s->header);
    case LVM_SETEXTENDEDLISTVIEWSTYLE: {
        DWORD old = s->exStyle;
        DWORD mask = wp ? static_cast<DWORD>(wp) : 0xFFFFFFFFu;
        s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        InvalidateRect(h, nullptr, TRUE);
        return old;
    }
    case LVM_GETEXTENDEDLISTVIEWSTYLE:
        return s->exStyle;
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
        return SendMessage(s->header, HDM_INSERTITEMW, wp, reinterpret_cast<LPARAM>(&hi));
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
        for (auto& it : s->items)
            if (it.texts.size() > wp) it.texts.erase(it.texts.begin() + static_cast<long>(wp));
        return SendMessage(s->header, HDM_DELETEITEM, wp, 0);
    case LVM_GETCOLUMNWIDTH:
        return ColumnRect(s, static_cast<int>(wp)).right - ColumnRect(s, static_cast<int>(wp)).left;
    case LVM_SETCOLUMNWIDTH: {
        HDITEMW hi{};
        hi.mask = HDI_WIDTH;
        hi.cxy = static_cast<int>(static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))));
        return s->header ? SendMessage(s->header, HDM_SETITEMW, wp, reinterpret_cast<LPARAM>(&hi)) : FALSE;
    }
    case LVM_GETITEMCOUNT:
        return count;
    case LVM_INSERTITEMW: {
        auto* in = reinterpret_cast<const LVITEMW*>(lp);
        if (!in || in->iSubItem != 0) return -1;
        LvItem it;
        if ((in->mask & LVIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) SetText(it, 0, in->pszText);
        if (in->mask & LVIF_PARAM) it.lParam = in->lParam;
        if (in->mask & LVIF_IMAGE) it.image = in->iImage;
        if (in->mask & LVIF_STATE) it.state = in->state & in->stateMask;
        int at = std::clamp(in->iItem, 0, count);
        s->items.insert(s->items.begin() + at, it);
        NMLISTVIEW nm{};
        nm.iItem = at;
        nm.lParam = it.lParam;
        Send(h, &nm, LVN_INSERTITEM);
        InvalidateRect(h, nullptr, TRUE);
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
            if (io->mask & LVIF_IMAGE) io->iImage = it.image;
            if (io->mask & LVIF_STATE) io->state = it.state & io->stateMask;
            return TRUE;
        }
        if ((io->mask & LVIF_TEXT) && io->pszText && io->pszText != LPSTR_TEXTCALLBACKW) SetText(it, io->iSubItem, io->pszText);
        if (io->mask & LVIF_PARAM) it.lParam = io->lParam;
        if (io->mask & LVIF_IMAGE) it.image = io->iImage;
        if (io->mask & LVIF_STATE) SetStateNotified(h, s, io->iItem, io->state, io->stateMask);
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_SETITEMTEXTW: {
        auto* io = reinterpret_cast<const LVITEMW*>(lp);
        if (!io || !valid(wp)) return FALSE;
        SetText(s->items[wp], io->iSubItem, io->pszText ? io->pszText : u"");
        InvalidateRect(h, nullptr, TRUE);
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
        SetStateNotified(h, s, static_cast<int>(wp), io->state, io->stateMask);
        return TRUE;
    }
    case LVM_GETITEMSTATE:
        return valid(wp) ? static_cast<LRESULT>(s->items[wp].state & static_cast<UINT>(lp)) : 0;
    case LVM_GETSELECTEDCOUNT:
        return std::count_if(s->items.begin(), s->items.end(), [](const LvItem& it) { return it.state & LVIS_SELECTED; });
    case LVM_GETNEXTITEM: {
        UINT flags = static_cast<UINT>(lp) & (LVNI_FOCUSED | LVNI_SELECTED);
        for (int i = static_cast<int>(wp) + 1; i < count; ++i)
            if ((s->items[static_cast<size_t>(i)].state & flags) == flags) return i;
        return -1;
    }
    case LVM_DELETEITEM: {
        if (!valid(wp)) return FALSE;
        if (s->editing == static_cast<int>(wp)) EndEdit(h, s, false);
        NMLISTVIEW nm{};
        nm.iItem = static_cast<int>(wp);
        nm.lParam = s->items[wp].lParam;
        Send(h, &nm, LVN_DELETEITEM);
        s->items.erase(s->items.begin() + static_cast<long>(wp));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_DELETEALLITEMS: {
        if (s->edit) EndEdit(h, s, false);
        NMLISTVIEW nm{};
        nm.iItem = -1;
        // A TRUE answer asks for no per-item notifications.
        bool quiet = Send(h, &nm, LVN_DELETEALLITEMS) != 0;
        for (int i = 0; i < count && !quiet; ++i) {
            NMLISTVIEW d{};
            d.iItem = 0;
            d.lParam = s->items[static_cast<size_t>(i)].lParam;
            Send(h, &d, LVN_DELETEITEM);
        }
        s->items.clear();
        s->top = 0;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case LVM_GETITEMRECT: {
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc || !valid(wp)) return FALSE;
        RECT row = RowRect(h, s, static_cast<int>(wp));
        if (rc->left == LVIR_LABEL) {
            RECT c0 = ColumnRect(s, 0);
            row.left = c0.left;
            row.right = c0.right;
        }
        *rc = row;
        return TRUE;
    }
    case LVM_HITTEST:
    case LVM_SUBITEMHITTEST: {
        auto* info = reinterpret_cast<LVHITTESTINFO*>(lp);
        if (!info) return -1;
        *info = HitTest(h, s, info->pt);
        if (msg == LVM_HITTEST) info->iSubItem = 0;
        return info->iItem;
    }
    case LVM_ENSUREVISIBLE: {
        if (!valid(wp)) return FALSE;
        RECT client;
        GetClientRect(h, &client);
        int rows = std::max(1, static_cast<int>((client.bottom - Top(h, s)) / RowHeight(h, s)));
        int i = static_cast<int>(wp);
        if (i < s->top) s->top = i;
        else if (i >= s->top + rows) s->top = i - rows + 1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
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
    case WM_LBUTTONDBLCLK: {
        if (GetFocus() != h) SetFocus(h);
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        LVHITTESTINFO hit = HitTest(h, s, pt);
        if (msg != WM_LBUTTONDBLCLK && (hit.iItem >= 0 || !(wp & MK_CONTROL)))
            Choose(h, s, hit.iItem, (wp & MK_CONTROL) != 0);
        NMITEMACTIVATE nm{};
        nm.iItem = hit.iItem;
        nm.iSubItem = hit.iSubItem;
        nm.ptAction = pt;
        nm.uKeyFlags = static_cast<UINT>(wp & (MK_CONTROL | MK_SHIFT));
        Send(h, &nm, msg == WM_RBUTTONDOWN ? NM_RCLICK : msg == WM_LBUTTONDBLCLK ? NM_DBLCLK : NM_CLICK);
        return 0;
    }
    case WM_KEYDOWN: {
        NMLVKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wp);
        Send(h, &kd, LVN_KEYDOWN);
        int focus = -1;
        for (int i = 0; i < count; ++i)
            if (s->items[static_cast<size_t>(i)].state & LVIS_FOCUSED) focus = i;
        int target = focus;
        switch (wp) {
        case VK_UP: target = std::max(0, focus - 1); break;
        case VK_DOWN: target = std::min(count - 1, focus + 1); break;
        case VK_HOME: target = 0; break;
        case VK_END: target = count - 1; break;
        case VK_F2:
            if ((Style(h) & LVS_EDITLABELS) && focus >= 0) BeginEdit(h, s, focus);
            return 0;
        case VK_RETURN: {
            NMHDR nm{};
            Send(h, &nm, NM_RETURN);
            return 0;
        }
        default: return 0;
        }
        if (count && target != focus && target >= 0) {
            Choose(h, s, target, false);
            SendMessage(h, LVM_ENSUREVISIBLE, static_cast<WPARAM>(target), FALSE);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
