// "ComboBoxEx32": a combo box with images. An owner-drawn "ComboBox" child does the work; this
// window keeps each item's image, selected image, overlay, indent and data, draws the rows and
// passes the child's notifications on as its own.
#include "ControlCommon.h"

#include "win/CommCtrl.h"

#include <algorithm>
#include <vector>

namespace winctl {
namespace {

struct ExItem {
    int image = -1;
    int selectedImage = -1;
    int overlay = 0;
    int indent = 0;
    LPARAM data = 0;
};

struct ComboEx {
    HWND combo = nullptr;
    HIMAGELIST images = nullptr;
    std::vector<ExItem> items; // in the child's order
    DWORD exStyle = 0;
    bool editChanged = false;
    bool replacing = false; // an item's text is being replaced: the child's deletion is not a removal
    HFONT font = nullptr;
};

StateMap<ComboEx> g_comboExes;

LRESULT Child(ComboEx* s, UINT msg, WPARAM wp = 0, LPARAM lp = 0) { return s->combo ? SendMessage(s->combo, msg, wp, lp) : CB_ERR; }

std::u16string ItemText(ComboEx* s, int i)
{
    LRESULT n = Child(s, CB_GETLBTEXTLEN, static_cast<WPARAM>(i));
    if (n < 0) return {};
    std::u16string t(static_cast<size_t>(n) + 1, u'\0');
    Child(s, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(t.data()));
    t.resize(static_cast<size_t>(n));
    return t;
}

void FillItem(ComboEx* s, int i, COMBOBOXEXITEMW* out)
{
    const ExItem& it = s->items[static_cast<size_t>(i)];
    if ((out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
        std::u16string t = ItemText(s, i);
        size_t n = std::min<size_t>(t.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::copy(t.begin(), t.begin() + static_cast<long>(n), out->pszText);
        out->pszText[n] = 0;
    }
    if (out->mask & CBEIF_IMAGE) out->iImage = it.image;
    if (out->mask & CBEIF_SELECTEDIMAGE) out->iSelectedImage = it.selectedImage;
    if (out->mask & CBEIF_OVERLAY) out->iOverlay = it.overlay;
    if (out->mask & CBEIF_INDENT) out->iIndent = it.indent;
    if (out->mask & CBEIF_LPARAM) out->lParam = it.data;
}

void ApplyItem(ExItem& it, const COMBOBOXEXITEMW* in)
{
    if (in->mask & CBEIF_IMAGE) it.image = in->iImage;
    if (in->mask & CBEIF_SELECTEDIMAGE) it.selectedImage = in->iSelectedImage;
    if (in->mask & CBEIF_OVERLAY) it.overlay = in->iOverlay;
    if (in->mask & CBEIF_INDENT) it.indent = in->iIndent;
    if (in->mask & CBEIF_LPARAM) it.data = in->lParam;
}

void NotifyItem(HWND h, ComboEx* s, UINT code, int i)
{
    NMCOMBOBOXEXW n{};
    n.ceItem.mask = CBEIF_IMAGE | CBEIF_SELECTEDIMAGE | CBEIF_OVERLAY | CBEIF_INDENT | CBEIF_LPARAM;
    n.ceItem.iItem = i;
    if (i >= 0 && i < static_cast<int>(s->items.size())) FillItem(s, i, &n.ceItem);
    SendNotify(h, &n.hdr, code);
}

int RowHeight(HWND h, ComboEx* s)
{
    int cx = 0, cy = 0;
    if (s->images) ImageList_GetIconSize(s->images, &cx, &cy);
    return std::max(static_cast<int>(FontMetrics(h, s->font).tmHeight), cy) + 2;
}

void DrawRow(HWND h, ComboEx* s, const DRAWITEMSTRUCT* dis)
{
    HDC dc = dis->hDC;
    RECT r = dis->rcItem;
    bool selected = (dis->itemState & ODS_SELECTED) != 0;
    bool field = (dis->itemState & ODS_COMBOBOXEDIT) != 0;
    FillRect(dc, &r, GetSysColorBrush(selected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    int i = static_cast<int>(dis->itemID);
    if (i < 0 || i >= static_cast<int>(s->items.size())) return;
    const ExItem& it = s->items[static_cast<size_t>(i)];
    int x = r.left + 2;
    if (!(field && (s->exStyle & CBES_EX_NOEDITIMAGEINDENT))) x += field ? 0 : it.indent * 10;
    if (s->images && !(field && (s->exStyle & (CBES_EX_NOEDITIMAGE | CBES_EX_NOEDITIMAGEINDENT)))) {
        int cx = 0, cy = 0;
        ImageList_GetIconSize(s->images, &cx, &cy);
        int image = selected && it.selectedImage >= 0 ? it.selectedImage : it.image;
        if (image >= 0) {
            UINT style = ILD_TRANSPARENT | (it.overlay > 0 ? INDEXTOOVERLAYMASK(it.overlay) : 0);
            ImageList_Draw(s->images, image, dc, x, r.top + (r.bottom - r.top - cy) / 2, style);
        }
        x += cx + 3;
    }
    if (s->font) SelectObject(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    std::u16string t = ItemText(s, i);
    RECT tr{x, r.top, r.right, r.bottom};
    DrawText(dc, t.c_str(), static_cast<int>(t.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    if ((dis->itemState & ODS_FOCUS) && !field) DrawFocusRect(dc, &r);
}

void EndEdit(HWND h, ComboEx* s, int why)
{
    if (!s->editChanged) return;
    NMCBEENDEDITW n{};
    n.fChanged = TRUE;
    n.iNewSelection = static_cast<int>(Child(s, CB_GETCURSEL));
    GetWindowText(s->combo, n.szText, CBEMAXSTRLEN);
    n.iWhy = why;
    s->editChanged = false;
    SendNotify(h, &n.hdr, CBEN_ENDEDITW);
}

} // namespace

LRESULT ComboBoxExProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    ComboEx* s = g_comboExes.Get(h);
    switch (msg) {
    case WM_CREATE: {
        const auto* cs = reinterpret_cast<const CREATESTRUCTW*>(lp);
        DWORD own = Style(h);
        DWORD style = WS_CHILD | WS_VISIBLE | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS |
                      (own & (CBS_DROPDOWN | CBS_DROPDOWNLIST | CBS_SIMPLE | CBS_AUTOHSCROLL | CBS_NOINTEGRALHEIGHT |
                              WS_VSCROLL | WS_TABSTOP));
        if (!(own & 3)) style |= CBS_DROPDOWN;
        // Made as tall as asked, so its list gets the rest; the field keeps its own height.
        s->combo = CreateWindowEx(0, WC_COMBOBOX, u"", style & ~WS_TABSTOP, 0, 0, cs ? cs->cx : 100, cs ? cs->cy : 100, h,
                                  reinterpret_cast<HMENU>(static_cast<intptr_t>(CtrlId(h))), nullptr, nullptr);
        if (!s->combo) return -1;
        RECT rc;
        GetWindowRect(s->combo, &rc);
        SetWindowPos(h, nullptr, 0, 0, cs ? cs->cx : rc.right - rc.left, rc.bottom - rc.top,
                     SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_NCDESTROY: {
        // The child goes first and tells of its items (WM_DELETEITEM), which are reported here.
        g_comboExes.Drop(h);
        return DefWindowProc(h, msg, wp, lp);
    }
    case WM_SIZE:
        if (s->combo) SetWindowPos(s->combo, nullptr, 0, 0, LOWORD(lp), HIWORD(lp), SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
        return 0;
    case WM_WINDOWPOSCHANGING: {
        // Like the combo inside, the window is as tall as the field; a taller request goes to the child's list.
        auto* pos = reinterpret_cast<WINDOWPOS*>(lp);
        if (s->combo && !(pos->flags & SWP_NOSIZE)) {
            RECT cr;
            GetWindowRect(s->combo, &cr);
            if (pos->cy != cr.bottom - cr.top) SetWindowPos(s->combo, nullptr, 0, 0, pos->cx, pos->cy, SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOMOVE);
            GetWindowRect(s->combo, &cr);
            pos->cy = cr.bottom - cr.top;
        }
        break;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        Child(s, WM_SETFONT, wp, lp);
        Child(s, CB_SETITEMHEIGHT, 0, RowHeight(h, s));
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETFOCUS:
        if (s->combo) SetFocus(s->combo);
        return 0;
    case WM_ENABLE:
        if (s->combo) EnableWindow(s->combo, wp != 0);
        return 0;
    case WM_GETDLGCODE:
        return Child(s, WM_GETDLGCODE, wp, lp);
    case WM_SETTEXT:
    case WM_GETTEXT:
    case WM_GETTEXTLENGTH:
        return Child(s, msg, wp, lp);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_MEASUREITEM: {
        auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lp);
        if (mis && mis->CtlType == ODT_COMBOBOX) mis->itemHeight = static_cast<UINT>(RowHeight(h, s));
        return TRUE;
    }
    case WM_DRAWITEM: {
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lp);
        if (dis && dis->hwndItem == s->combo) DrawRow(h, s, dis);
        return TRUE;
    }
    case WM_DELETEITEM: {
        auto* dis = reinterpret_cast<DELETEITEMSTRUCT*>(lp);
        int i = dis ? static_cast<int>(dis->itemID) : -1;
        if (!s->replacing && i >= 0 && i < static_cast<int>(s->items.size())) {
            NotifyItem(h, s, CBEN_DELETEITEM, i);
            s->items.erase(s->items.begin() + i);
        }
        return TRUE;
    }
    case WM_COMMAND:
        if (reinterpret_cast<HWND>(lp) == s->combo || (s->combo && GetParent(reinterpret_cast<HWND>(lp)) == s->combo)) {
            UINT code = HIWORD(wp);
            if (reinterpret_cast<HWND>(lp) != s->combo) return 0; // the child's own edit talks to the child
            if (code == CBN_EDITCHANGE) {
                if (!s->editChanged) {
                    NMHDR begin{};
                    SendNotify(h, &begin, CBEN_BEGINEDIT);
                }
                s->editChanged = true;
            }
            if (code == CBN_KILLFOCUS) EndEdit(h, s, CBENF_KILLFOCUS);
            if (code == CBN_DROPDOWN) EndEdit(h, s, CBENF_DROPDOWN);
            NotifyParent(h, code);
            return 0;
        }
        break;
    case CBEM_INSERTITEMW: {
        auto* in = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
        if (!in) return -1;
        int count = static_cast<int>(s->items.size());
        int at = in->iItem < 0 || in->iItem > count ? count : static_cast<int>(in->iItem);
        const char16_t* text = (in->mask & CBEIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW ? in->pszText : u"";
        ExItem it;
        ApplyItem(it, in);
        s->items.insert(s->items.begin() + at, it);
        LRESULT r = Child(s, CB_INSERTSTRING, static_cast<WPARAM>(at), reinterpret_cast<LPARAM>(text));
        if (r < 0) {
            s->items.erase(s->items.begin() + at);
            return -1;
        }
        NotifyItem(h, s, CBEN_INSERTITEM, at);
        return at;
    }
    case CBEM_SETITEMW: {
        auto* in = reinterpret_cast<const COMBOBOXEXITEMW*>(lp);
        if (!in) return FALSE;
        int i = in->iItem < 0 ? static_cast<int>(Child(s, CB_GETCURSEL)) : static_cast<int>(in->iItem);
        if (i < 0 || i >= static_cast<int>(s->items.size())) {
            // The selection field of an editable combo takes text only.
            if (in->iItem < 0 && (in->mask & CBEIF_TEXT) && in->pszText) return Child(s, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(in->pszText)) ? TRUE : FALSE;
            return FALSE;
        }
        ApplyItem(s->items[static_cast<size_t>(i)], in);
        if ((in->mask & CBEIF_TEXT) && in->pszText && in->pszText != LPSTR_TEXTCALLBACKW) {
            // The child's strings cannot be changed in place: replace the entry, keeping the selection.
            LRESULT sel = Child(s, CB_GETCURSEL);
            s->replacing = true;
            Child(s, CB_DELETESTRING, static_cast<WPARAM>(i));
            Child(s, CB_INSERTSTRING, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(in->pszText));
            s->replacing = false;
            if (sel == i) Child(s, CB_SETCURSEL, static_cast<WPARAM>(i));
        }
        InvalidateRect(s->combo, nullptr, TRUE);
        return TRUE;
    }
    case CBEM_GETITEMW: {
        auto* out = reinterpret_cast<COMBOBOXEXITEMW*>(lp);
        if (!out) return FALSE;
        int i = out->iItem < 0 ? static_cast<int>(Child(s, CB_GETCURSEL)) : static_cast<int>(out->iItem);
        if (i < 0 || i >= static_cast<int>(s->items.size())) {
            if (out->iItem < 0 && (out->mask & CBEIF_TEXT) && out->pszText && out->cchTextMax > 0) {
                // An editable combo's field holds text that is no item.
                GetWindowText(s->combo, out->pszText, out->cchTextMax);
                return TRUE;
            }
            return FALSE;
        }
        FillItem(s, i, out);
        return TRUE;
    }
    case CB_DELETESTRING: {
        // Also CBEM_DELETEITEM; the child's WM_DELETEITEM drops the record.
        return Child(s, CB_DELETESTRING, wp, lp);
    }
    case CB_RESETCONTENT:
        return Child(s, CB_RESETCONTENT);
    case CB_ADDSTRING:
    case CB_INSERTSTRING: {
        int count = static_cast<int>(s->items.size());
        int at = msg == CB_ADDSTRING || static_cast<int>(wp) < 0 || static_cast<int>(wp) > count ? count : static_cast<int>(wp);
        s->items.insert(s->items.begin() + at, ExItem{});
        LRESULT r = Child(s, CB_INSERTSTRING, static_cast<WPARAM>(at), lp);
        if (r < 0) s->items.erase(s->items.begin() + at);
        return r;
    }
    case CB_GETITEMDATA:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= static_cast<int>(s->items.size())) return CB_ERR;
        return s->items[wp].data;
    case CB_SETITEMDATA:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= static_cast<int>(s->items.size())) return CB_ERR;
        s->items[wp].data = lp;
        return TRUE;
    case CBEM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lp);
        Child(s, CB_SETITEMHEIGHT, 0, RowHeight(h, s));
        Child(s, CB_SETITEMHEIGHT, static_cast<WPARAM>(-1), RowHeight(h, s) - 2);
        InvalidateRect(s->combo, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case CBEM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case CBEM_GETCOMBOCONTROL:
        return reinterpret_cast<LRESULT>(s->combo);
    case CBEM_GETEDITCONTROL: {
        COMBOBOXINFO info{};
        info.cbSize = sizeof info;
        return GetComboBoxInfo(s->combo, &info) ? reinterpret_cast<LRESULT>(info.hwndItem) : 0;
    }
    case CBEM_SETEXSTYLE:
    case CBEM_SETEXTENDEDSTYLE: {
        DWORD old = s->exStyle;
        DWORD mask = msg == CBEM_SETEXSTYLE || wp == 0 ? 0xFFFFFFFFu : static_cast<DWORD>(wp);
        s->exStyle = (s->exStyle & ~mask) | (static_cast<DWORD>(lp) & mask);
        InvalidateRect(s->combo, nullptr, TRUE);
        return old;
    }
    case CBEM_GETEXTENDEDSTYLE:
        return s->exStyle;
    case CBEM_HASEDITCHANGED:
        return s->editChanged;
    default:
        // The combo box messages are the child's.
        if ((msg >= CB_GETEDITSEL && msg <= CB_GETCOMBOBOXINFO) || msg == CB_SETMINVISIBLE || msg == CB_GETMINVISIBLE)
            return Child(s, msg, wp, lp);
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
