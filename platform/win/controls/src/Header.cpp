// "SysHeader32".
#include "ControlCommon.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"

#include <algorithm>
#include <vector>

namespace winctl {
namespace {

constexpr int kDividerSlop = 3;

struct HeaderItem {
    int width = 0;
    std::u16string text;
    int fmt = HDF_LEFT | HDF_STRING;
    LPARAM lParam = 0;
    int image = -1;
};

struct HeaderState {
    std::vector<HeaderItem> items;
    HFONT font = nullptr;
    int tracking = -1; // the item whose right divider is being dragged
    int trackStartX = 0;
    int trackStartWidth = 0;
    int pressed = -1;
    HIMAGELIST images = nullptr;
};

constexpr int kSortArrowWidth = 9;

// A small filled triangle pointing up or down, centred on (cx, cy).
void DrawSortArrow(HDC dc, int cx, int cy, bool up)
{
    HBRUSH ink = GetSysColorBrush(COLOR_BTNSHADOW);
    for (int row = 0; row < 4; ++row) {
        int half = up ? row : 3 - row;
        RECT line{cx - half, cy - 2 + row, cx + half + 1, cy - 1 + row};
        FillRect(dc, &line, ink);
    }
}
StateMap<HeaderState> g_headers;

RECT ItemRect(HWND h, HeaderState* s, int index)
{
    RECT client;
    GetClientRect(h, &client);
    int x = 0;
    for (int i = 0; i < index; ++i) x += s->items[static_cast<size_t>(i)].width;
    return RECT{x, 0, x + s->items[static_cast<size_t>(index)].width, client.bottom};
}

HDHITTESTINFO Hit(HWND h, HeaderState* s, POINT pt)
{
    HDHITTESTINFO info{pt, HHT_NOWHERE, -1};
    int x = 0;
    for (size_t i = 0; i < s->items.size(); ++i) {
        int right = x + s->items[i].width;
        if (std::abs(pt.x - right) <= kDividerSlop) {
            info.flags = HHT_ONDIVIDER;
            info.iItem = static_cast<int>(i);
            // The divider of the later of two columns wins, so zero-width columns can be widened.
        } else if (pt.x >= x && pt.x < right && info.flags != HHT_ONDIVIDER) {
            info.flags = HHT_ONHEADER;
            info.iItem = static_cast<int>(i);
        }
        x = right;
    }
    (void)h;
    return info;
}

LRESULT Notify(HWND h, UINT code, int item, HDITEMW* hi = nullptr, int button = 0)
{
    NMHEADERW nm{};
    nm.iItem = item;
    nm.iButton = button;
    nm.pitem = hi;
    return SendNotify(h, &nm.hdr, code);
}

void Fill(const HeaderItem& it, HDITEMW* out)
{
    if (out->mask & HDI_WIDTH) out->cxy = it.width;
    if (out->mask & HDI_FORMAT) out->fmt = it.fmt;
    if (out->mask & HDI_LPARAM) out->lParam = it.lParam;
    if (out->mask & HDI_IMAGE) out->iImage = it.image;
    if ((out->mask & HDI_TEXT) && out->pszText && out->cchTextMax > 0) {
        size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(out->cchTextMax - 1));
        std::copy(it.text.begin(), it.text.begin() + static_cast<long>(n), out->pszText);
        out->pszText[n] = 0;
    }
}

void Apply(HeaderItem& it, const HDITEMW* in)
{
    if (in->mask & HDI_WIDTH) it.width = std::max(0, in->cxy);
    if (in->mask & HDI_FORMAT) it.fmt = in->fmt;
    if (in->mask & HDI_LPARAM) it.lParam = in->lParam;
    if (in->mask & HDI_IMAGE) it.image = in->iImage;
    if ((in->mask & HDI_TEXT) && in->pszText && !IS_INTRESOURCE(in->pszText)) it.text = in->pszText;
}

// A width change the parent may refuse (HDN_ITEMCHANGING) and hears of (HDN_ITEMCHANGED).
bool SetWidth(HWND h, HeaderState* s, int index, int width)
{
    HDITEMW hi{};
    hi.mask = HDI_WIDTH;
    hi.cxy = std::max(0, width);
    if (Notify(h, HDN_ITEMCHANGINGW, index, &hi)) return false;
    s->items[static_cast<size_t>(index)].width = hi.cxy;
    InvalidateRect(h, nullptr, TRUE);
    Notify(h, HDN_ITEMCHANGEDW, index, &hi);
    return true;
}

} // namespace

LRESULT HeaderProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    HeaderState* s = g_headers.Get(h);
    int count = static_cast<int>(s->items.size());
    switch (msg) {
    case WM_NCDESTROY:
        g_headers.Drop(h);
        break;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case HDM_GETITEMCOUNT:
        return count;
    case HDM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case HDM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case HDM_INSERTITEMW: {
        auto* in = reinterpret_cast<const HDITEMW*>(lp);
        if (!in) return -1;
        HeaderItem it;
        Apply(it, in);
        int at = std::clamp(static_cast<int>(wp), 0, count);
        s->items.insert(s->items.begin() + at, it);
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case HDM_DELETEITEM:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return FALSE;
        s->items.erase(s->items.begin() + static_cast<int>(wp));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMW:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return FALSE;
        Fill(s->items[wp], reinterpret_cast<HDITEMW*>(lp));
        return TRUE;
    case HDM_SETITEMW:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return FALSE;
        Apply(s->items[wp], reinterpret_cast<const HDITEMW*>(lp));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case HDM_GETITEMRECT:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = ItemRect(h, s, static_cast<int>(wp));
        return TRUE;
    case HDM_HITTEST: {
        auto* info = reinterpret_cast<HDHITTESTINFO*>(lp);
        if (!info) return -1;
        *info = Hit(h, s, info->pt);
        return info->iItem;
    }
    case WM_SETCURSOR: {
        POINT pt;
        GetCursorPos(&pt);
        ScreenToClient(h, &pt);
        if (!(Style(h) & HDS_NOSIZING) && (s->tracking >= 0 || Hit(h, s, pt).flags == HHT_ONDIVIDER)) {
            SetCursor(LoadCursor(nullptr, IDC_SIZEWE));
            return TRUE;
        }
        break;
    }
    case WM_LBUTTONDOWN: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        HDHITTESTINFO hit = Hit(h, s, pt);
        if (hit.flags == HHT_ONDIVIDER && !(Style(h) & HDS_NOSIZING)) {
            HDITEMW hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = s->items[static_cast<size_t>(hit.iItem)].width;
            if (Notify(h, HDN_BEGINTRACKW, hit.iItem, &hi)) return 0; // the parent refused
            s->tracking = hit.iItem;
            s->trackStartX = pt.x;
            s->trackStartWidth = hi.cxy;
            SetCapture(h);
        } else if (hit.flags == HHT_ONHEADER && (Style(h) & HDS_BUTTONS)) {
            s->pressed = hit.iItem;
            SetCapture(h);
            InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->tracking >= 0) {
            HDITEMW hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = std::max(0, s->trackStartWidth + GET_X_LPARAM(lp) - s->trackStartX);
            if (Notify(h, HDN_TRACKW, s->tracking, &hi)) {
                // Refused mid-way: the drag ends where it is, as a cancelled one.
                Notify(h, HDN_ENDTRACKW, s->tracking, &hi);
                s->tracking = -1;
                ReleaseCapture();
                return 0;
            }
            if (Style(h) & HDS_FULLDRAG) SetWidth(h, s, s->tracking, hi.cxy);
        }
        return 0;
    case WM_LBUTTONUP:
        if (s->tracking >= 0) {
            int item = s->tracking;
            s->tracking = -1;
            HDITEMW hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = std::max(0, s->trackStartWidth + GET_X_LPARAM(lp) - s->trackStartX);
            if (GetCapture() == h) ReleaseCapture();
            Notify(h, HDN_ENDTRACKW, item, &hi);
            SetWidth(h, s, item, hi.cxy);
        } else if (s->pressed >= 0) {
            int item = s->pressed;
            s->pressed = -1;
            if (GetCapture() == h) ReleaseCapture();
            InvalidateRect(h, nullptr, TRUE);
            if (Hit(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)}).iItem == item) Notify(h, HDN_ITEMCLICKW, item);
        }
        return 0;
    case WM_LBUTTONDBLCLK: {
        HDHITTESTINFO hit = Hit(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (hit.flags == HHT_ONDIVIDER) Notify(h, HDN_DIVIDERDBLCLICKW, hit.iItem);
        return 0;
    }
    case WM_CAPTURECHANGED:
        if (s->tracking >= 0 && reinterpret_cast<HWND>(lp) != h) {
            HDITEMW hi{};
            hi.mask = HDI_WIDTH;
            hi.cxy = s->trackStartWidth;
            int item = s->tracking;
            s->tracking = -1;
            Notify(h, HDN_ENDTRACKW, item, &hi);
        }
        s->pressed = -1;
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        if (s->font) SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        for (int i = 0; i < count; ++i) {
            RECT r = ItemRect(h, s, i);
            const HeaderItem& it = s->items[static_cast<size_t>(i)];
            if (it.fmt & HDF_OWNERDRAW) {
                SendDrawItem(h, 100 /* ODT_HEADER */, static_cast<UINT>(i), s->pressed == i ? ODS_SELECTED : 0, dc, r,
                             static_cast<ULONG_PTR>(it.lParam));
                continue;
            }
            DrawEdge(dc, &r, s->pressed == i ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
            RECT t = r;
            InflateRect(&t, -4, 0);
            if (it.fmt & (HDF_SORTUP | HDF_SORTDOWN)) {
                t.right -= kSortArrowWidth + 2;
                DrawSortArrow(dc, t.right + 2 + kSortArrowWidth / 2, (r.top + r.bottom) / 2, (it.fmt & HDF_SORTUP) != 0);
            }
            if ((it.fmt & HDF_IMAGE) && s->images && it.image >= 0) {
                int cx = 0, cy = 0;
                ImageList_GetIconSize(s->images, &cx, &cy);
                bool right = (it.fmt & HDF_BITMAP_ON_RIGHT) != 0;
                int x = right ? t.right - cx : t.left;
                ImageList_Draw(s->images, it.image, dc, x, r.top + (r.bottom - r.top - cy) / 2, ILD_TRANSPARENT);
                if (right) t.right -= cx + 3;
                else t.left += cx + 3;
            }
            UINT align = (it.fmt & HDF_CENTER) ? DT_CENTER : (it.fmt & HDF_RIGHT) ? DT_RIGHT : DT_LEFT;
            DrawText(dc, it.text.c_str(), static_cast<int>(it.text.size()), &t, align | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
