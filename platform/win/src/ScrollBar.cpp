// Window scroll bars (WS_HSCROLL/WS_VSCROLL): scroll information with its clamping rules,
// drawing in the non-client band, and the mouse tracking that produces WM_HSCROLL/WM_VSCROLL.
// Also the modal size and move loop of framed windows.
#include "Core.h"
#include "Gdi.h"

#include <algorithm>

namespace win::core {

void DrawScrollBar(Window* w, HDC hdc, int bar);

namespace {

constexpr UINT_PTR kRepeatTimer = 0xFFFE;

int MaxPos(const ScrollBarState& s) { return s.max - std::max<int>(static_cast<int>(s.page) - 1, 0); }

bool Needed(const ScrollBarState& s)
{
    if (s.max <= s.min) return false;
    return s.page == 0 || static_cast<int64_t>(s.page) <= static_cast<int64_t>(s.max) - s.min;
}

void Clamp(ScrollBarState& s)
{
    if (s.max < s.min) s.max = s.min;
    int64_t range = static_cast<int64_t>(s.max) - s.min + 1;
    if (static_cast<int64_t>(s.page) > range) s.page = static_cast<UINT>(range);
    s.pos = std::clamp(s.pos, s.min, std::max(s.min, MaxPos(s)));
}

enum Part { None, LineUp, PageUp, Thumb, PageDown, LineDown };

// Scroll-bar controls ("ScrollBar" class, SB_CTL) keep their one bar in sb[0] and fill their
// client area; window scroll bars live in the non-client band.
bool IsControl(const Window* w) { return w->cls->proc == ScrollBarControlProc; }
ScrollBarState& State(Window* w, int bar) { return bar == SB_CTL ? w->sb[0] : w->sb[bar]; }
RECT BarRect(const Window* w, int bar) { return bar == SB_CTL ? w->client : ScrollBarRect(w, bar); }
bool Vertical(const Window* w, int bar) { return bar == SB_CTL ? (w->style & SBS_VERT) != 0 : bar == SB_VERT; }
bool Inert(const Window* w, int bar)
{
    const ScrollBarState& s = bar == SB_CTL ? w->sb[0] : w->sb[bar];
    return !Needed(s) || s.disabled == ESB_DISABLE_BOTH || (bar == SB_CTL && (w->style & WS_DISABLED));
}

struct Layout {
    bool vertical;
    RECT bar;     // window coordinates
    int length;   // along the bar
    int arrow;
    int thumbPos; // offset from the bar start; -1 without thumb
    int thumbLen;
};

Layout Compute(Window* w, int bar)
{
    Layout l{};
    l.vertical = Vertical(w, bar);
    l.bar = BarRect(w, bar);
    l.length = l.vertical ? l.bar.bottom - l.bar.top : l.bar.right - l.bar.left;
    l.arrow = std::min(l.vertical ? Metric(SM_CYVSCROLL) : Metric(SM_CXHSCROLL), l.length / 2);
    l.thumbPos = -1;
    const ScrollBarState& s = State(w, bar);
    int track = l.length - 2 * l.arrow;
    if (Inert(w, bar) || track <= 0) return l;
    int64_t range = static_cast<int64_t>(s.max) - s.min + 1;
    int len = s.page ? static_cast<int>(track * static_cast<int64_t>(s.page) / range) : Metric(SM_CYVTHUMB);
    len = std::max(len, std::min(8, track));
    if (len > track) return l;
    int span = MaxPos(s) - s.min;
    int pos = s.tracking ? s.trackPos : s.pos;
    l.thumbLen = len;
    l.thumbPos = l.arrow + (span > 0 ? static_cast<int>(static_cast<int64_t>(track - len) * (pos - s.min) / span) : 0);
    return l;
}

Part PartAt(const Layout& l, POINT p)
{
    if (!PtInRect(&l.bar, p)) return None;
    int off = l.vertical ? p.y - l.bar.top : p.x - l.bar.left;
    if (off < l.arrow) return LineUp;
    if (off >= l.length - l.arrow) return LineDown;
    if (l.thumbPos < 0) return None;
    if (off < l.thumbPos) return PageUp;
    if (off >= l.thumbPos + l.thumbLen) return PageDown;
    return Thumb;
}

void RedrawBar(Window* w, int bar)
{
    RECT r = BarRect(w, bar);
    if (!IsVisible(w) || IsRectEmpty(&r)) return;
    HDC hdc = GetWindowDC(w->handle);
    DrawScrollBar(w, hdc, bar);
    ReleaseDC(w->handle, hdc);
}

void ShowBar(Window* w, int bar, bool show)
{
    if (bar == SB_CTL) return; // a control stays; an empty range only makes it inert
    DWORD bit = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    bool has = w->style & bit;
    if (has == show) return;
    if (show) w->style |= bit;
    else w->style &= ~bit;
    RecalcFrame(w);
}

} // namespace

void DrawScrollBar(Window* w, HDC hdc, int bar)
{
    gdi::NoRecord system;
    Layout l = Compute(w, bar);
    if (IsRectEmpty(&l.bar)) return;
    bool inert = Inert(w, bar);
    HBRUSH track = CreateSolidBrush(SysColor(COLOR_SCROLLBAR));
    FillRect(hdc, &l.bar, track);
    DeleteObject(track);
    auto box = [&](int from, int len) {
        RECT r = l.bar;
        if (l.vertical) { r.top = l.bar.top + from; r.bottom = r.top + len; }
        else { r.left = l.bar.left + from; r.right = r.left + len; }
        return r;
    };
    HBRUSH face = GetSysColorBrush(COLOR_BTNFACE);
    COLORREF glyph = SysColor(inert ? COLOR_GRAYTEXT : COLOR_BTNTEXT);
    for (int i = 0; i < 2; ++i) {
        RECT r = box(i == 0 ? 0 : l.length - l.arrow, l.arrow);
        FillRect(hdc, &r, face);
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
        // Arrow glyph: a small filled triangle pointing away from the track.
        int cx = (r.left + r.right) / 2, cy = (r.top + r.bottom) / 2;
        int n = std::max(2, (l.arrow - 4) / 4);
        for (int k = 0; k < n; ++k) {
            int half = k;
            for (int t = -half; t <= half; ++t) {
                int a = (i == 0 ? -n / 2 + k : n / 2 - k);
                if (l.vertical) SetPixelV(hdc, cx + t, cy + a, glyph);
                else SetPixelV(hdc, cx + a, cy + t, glyph);
            }
        }
    }
    if (l.thumbPos >= 0) {
        RECT t = box(l.thumbPos, l.thumbLen);
        FillRect(hdc, &t, face);
        DrawEdge(hdc, &t, EDGE_RAISED, BF_RECT);
    }
}

void ScrollBarTrack(Window* w, int bar, POINT screen)
{
    HWND hwnd = w->handle;
    UINT msg = Vertical(w, bar) ? WM_VSCROLL : WM_HSCROLL;
    // Controls report to their parent, naming themselves; window bars report to their window.
    HWND target = hwnd;
    LPARAM from = 0;
    if (bar == SB_CTL) {
        target = w->parent ? w->parent->handle : H(w->owner);
        from = reinterpret_cast<LPARAM>(hwnd);
    }
    POINT wo = WindowOriginOnScreen(w);
    Layout l = Compute(w, bar);
    Part part = PartAt(l, POINT{screen.x - wo.x, screen.y - wo.y});
    ScrollBarState& s0 = State(w, bar);
    if (part == None || Inert(w, bar)) return;
    if ((part == LineUp && (s0.disabled & ESB_DISABLE_LTUP)) || (part == LineDown && (s0.disabled & ESB_DISABLE_RTDN)))
        return;
    auto code = [](Part p) -> WORD {
        switch (p) {
        case LineUp: return SB_LINEUP;
        case LineDown: return SB_LINEDOWN;
        case PageUp: return SB_PAGEUP;
        default: return SB_PAGEDOWN;
        }
    };
    SetCapture(hwnd);
    int grab = 0;
    if (part == Thumb) {
        s0.tracking = true;
        s0.trackPos = s0.pos;
        grab = (l.vertical ? screen.y - wo.y - l.bar.top : screen.x - wo.x - l.bar.left) - l.thumbPos;
    } else {
        SendMessage(target, msg, MAKEWPARAM(code(part), 0), from);
        SetTimer(hwnd, kRepeatTimer, 400, nullptr);
    }
    POINT cursor = screen;
    MSG m{};
    bool quit = false;
    for (;;) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        Window* cw = Find(hwnd);
        if (!cw || GetCapture() != hwnd) break;
        if (m.hwnd == hwnd && (m.message == WM_LBUTTONUP || m.message == WM_NCLBUTTONUP)) break;
        if (m.hwnd == hwnd && m.message == WM_MOUSEMOVE) {
            cursor = POINT{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(hwnd, &cursor);
            if (part == Thumb) {
                Layout cl = Compute(cw, bar);
                ScrollBarState& s = State(cw, bar);
                int track = cl.length - 2 * cl.arrow - cl.thumbLen;
                int off = (cl.vertical ? cursor.y - wo.y - cl.bar.top : cursor.x - wo.x - cl.bar.left) - grab - cl.arrow;
                int span = MaxPos(s) - s.min;
                int pos = track > 0 ? s.min + static_cast<int>((static_cast<int64_t>(off) * span + track / 2) / track) : s.min;
                pos = std::clamp(pos, s.min, std::max(s.min, MaxPos(s)));
                if (pos != s.trackPos) {
                    s.trackPos = pos;
                    SendMessage(target, msg, MAKEWPARAM(SB_THUMBTRACK, static_cast<WORD>(pos)), from);
                    if ((cw = Find(hwnd))) RedrawBar(cw, bar);
                }
            }
            continue;
        }
        if (m.hwnd == hwnd && m.message == WM_TIMER && m.wParam == kRepeatTimer) {
            SetTimer(hwnd, kRepeatTimer, 50, nullptr);
            Layout cl = Compute(cw, bar);
            Part now = PartAt(cl, POINT{cursor.x - wo.x, cursor.y - wo.y});
            if (now == part) SendMessage(target, msg, MAKEWPARAM(code(part), 0), from);
            continue;
        }
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (IsWindow(hwnd)) {
        KillTimer(hwnd, kRepeatTimer);
        if (part == Thumb) {
            Window* cw = Find(hwnd);
            int pos = State(cw, bar).trackPos;
            SendMessage(target, msg, MAKEWPARAM(SB_THUMBPOSITION, static_cast<WORD>(pos)), from);
            if ((cw = Find(hwnd))) State(cw, bar).tracking = false;
        }
        if (IsWindow(hwnd)) SendMessage(target, msg, MAKEWPARAM(SB_ENDSCROLL, 0), from);
        if (GetCapture() == hwnd) ReleaseCapture();
        if (Window* cw = Find(hwnd)) RedrawBar(cw, bar);
    }
    if (quit) PostQuitMessage(static_cast<int>(m.wParam));
}

void SizeMoveLoop(Window* w, WPARAM command, POINT screen)
{
    HWND hwnd = w->handle;
    bool moving = (command & 0xFFF0) == SC_MOVE;
    WPARAM edge = command & 0x000F;
    if (!moving && (edge < WMSZ_LEFT || edge > WMSZ_BOTTOMRIGHT)) return;
    SendMessage(hwnd, WM_ENTERSIZEMOVE, 0, 0);
    if (!(w = Find(hwnd))) return;
    MINMAXINFO mmi{};
    mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
    if (w->parent) mmi.ptMinTrackSize = POINT{0, 0};
    if (!moving) {
        SendMessage(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!(w = Find(hwnd))) return;
    }
    RECT start = WindowRectOnScreen(w);
    POINT parentOrigin{0, 0};
    if (w->parent) parentOrigin = ClientOriginOnScreen(w->parent);
    SetCapture(hwnd);
    MSG m{};
    bool quit = false;
    for (;;) {
        if (!GetMessage(&m, nullptr, 0, 0)) {
            quit = true;
            break;
        }
        if (!IsWindow(hwnd) || GetCapture() != hwnd) break;
        if (m.message == WM_LBUTTONUP && m.hwnd == hwnd) break;
        if (m.message == WM_KEYDOWN && m.wParam == static_cast<WPARAM>(VK_ESCAPE)) {
            SetWindowPos(hwnd, nullptr, start.left - parentOrigin.x, start.top - parentOrigin.y, start.right - start.left,
                         start.bottom - start.top, SWP_NOZORDER | SWP_NOACTIVATE);
            break;
        }
        if (m.message == WM_MOUSEMOVE && m.hwnd == hwnd) {
            POINT c{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(hwnd, &c);
            int dx = c.x - screen.x, dy = c.y - screen.y;
            RECT r = start;
            if (moving) {
                OffsetRect(&r, dx, dy);
                SendMessage(hwnd, WM_MOVING, 0, reinterpret_cast<LPARAM>(&r));
            } else {
                bool left = edge == WMSZ_LEFT || edge == WMSZ_TOPLEFT || edge == WMSZ_BOTTOMLEFT;
                bool right = edge == WMSZ_RIGHT || edge == WMSZ_TOPRIGHT || edge == WMSZ_BOTTOMRIGHT;
                bool top = edge == WMSZ_TOP || edge == WMSZ_TOPLEFT || edge == WMSZ_TOPRIGHT;
                bool bottom = edge == WMSZ_BOTTOM || edge == WMSZ_BOTTOMLEFT || edge == WMSZ_BOTTOMRIGHT;
                if (left) r.left += dx;
                if (right) r.right += dx;
                if (top) r.top += dy;
                if (bottom) r.bottom += dy;
                int wd = std::clamp<int>(r.right - r.left, mmi.ptMinTrackSize.x, mmi.ptMaxTrackSize.x);
                int ht = std::clamp<int>(r.bottom - r.top, mmi.ptMinTrackSize.y, mmi.ptMaxTrackSize.y);
                if (left) r.left = r.right - wd; else r.right = r.left + wd;
                if (top) r.top = r.bottom - ht; else r.bottom = r.top + ht;
                SendMessage(hwnd, WM_SIZING, edge, reinterpret_cast<LPARAM>(&r));
            }
            if (!IsWindow(hwnd)) break;
            SetWindowPos(hwnd, nullptr, r.left - parentOrigin.x, r.top - parentOrigin.y, r.right - r.left, r.bottom - r.top,
                         SWP_NOZORDER | SWP_NOACTIVATE);
            continue;
        }
        if (m.message == WM_MOUSEMOVE || m.message == WM_NCMOUSEMOVE) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (GetCapture() == hwnd) ReleaseCapture();
    if (IsWindow(hwnd)) SendMessage(hwnd, WM_EXITSIZEMOVE, 0, 0);
    if (quit) PostQuitMessage(static_cast<int>(m.wParam));
}

} // namespace win::core

using namespace win::core;

static bool ValidBar(Window* w, int bar)
{
    if (bar == SB_HORZ || bar == SB_VERT || (bar == SB_CTL && IsControl(w))) return true;
    SetLastError(ERROR_NO_SCROLLBARS);
    return false;
}

int SetScrollInfo(HWND hwnd, int bar, LPCSCROLLINFO si, BOOL redraw)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !si || !ValidBar(w, bar)) return 0;
    ScrollBarState& s = State(w, bar);
    if (si->fMask & SIF_RANGE) {
        s.min = si->nMin;
        s.max = si->nMax;
    }
    if (si->fMask & SIF_PAGE) s.page = si->nPage;
    if (si->fMask & SIF_POS) s.pos = si->nPos;
    Clamp(s);
    bool needed = Needed(s);
    if (si->fMask & (SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL)) {
        if (!needed && (si->fMask & SIF_DISABLENOSCROLL)) {
            s.disabledNoScroll = true;
            ShowBar(w, bar, true);
        } else if (!needed) {
            s.disabledNoScroll = false;
            ShowBar(w, bar, false);
        } else {
            s.disabledNoScroll = false;
            ShowBar(w, bar, true);
        }
    }
    if ((w = Find(hwnd)) && redraw) RedrawBar(w, bar);
    return w ? State(w, bar).pos : 0;
}

BOOL GetScrollInfo(HWND hwnd, int bar, LPSCROLLINFO si)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !si || !ValidBar(w, bar)) return FALSE;
    const ScrollBarState& s = State(w, bar);
    if (bar != SB_CTL && !(w->style & (bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL)) && s.min == 0 && s.max == 100 &&
        s.pos == 0 && s.page == 0) {
        // A window that never had this bar has no scroll information to give.
        SetLastError(ERROR_NO_SCROLLBARS);
        return FALSE;
    }
    if (si->fMask & SIF_RANGE) {
        si->nMin = s.min;
        si->nMax = s.max;
    }
    if (si->fMask & SIF_PAGE) si->nPage = s.page;
    if (si->fMask & SIF_POS) si->nPos = s.pos;
    if (si->fMask & SIF_TRACKPOS) si->nTrackPos = s.tracking ? s.trackPos : s.pos;
    return TRUE;
}

int SetScrollPos(HWND hwnd, int bar, int pos, BOOL redraw)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !ValidBar(w, bar)) return 0;
    int old = State(w, bar).pos;
    SCROLLINFO si{sizeof si, SIF_POS, 0, 0, 0, pos, 0};
    SetScrollInfo(hwnd, bar, &si, redraw);
    return old;
}

int GetScrollPos(HWND hwnd, int bar)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !ValidBar(w, bar)) return 0;
    return State(w, bar).pos;
}

BOOL SetScrollRange(HWND hwnd, int bar, int minPos, int maxPos, BOOL redraw)
{
    if (static_cast<int64_t>(maxPos) - minPos > INT32_MAX) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    SCROLLINFO si{sizeof si, SIF_RANGE, minPos, maxPos, 0, 0, 0};
    if (!FindOrFail(hwnd)) return FALSE;
    SetScrollInfo(hwnd, bar, &si, redraw);
    return TRUE;
}

BOOL GetScrollRange(HWND hwnd, int bar, int* minPos, int* maxPos)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !ValidBar(w, bar)) return FALSE;
    if (minPos) *minPos = State(w, bar).min;
    if (maxPos) *maxPos = State(w, bar).max;
    return TRUE;
}

BOOL ShowScrollBar(HWND hwnd, int bar, BOOL show)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (bar == SB_BOTH) {
        DWORD bits = WS_HSCROLL | WS_VSCROLL;
        DWORD want = show ? bits : 0;
        if ((w->style & bits) == want) return TRUE;
        w->style = (w->style & ~bits) | want;
        RecalcFrame(w);
        return TRUE;
    }
    if (bar == SB_CTL && IsControl(w)) return ShowWindow(hwnd, show ? SW_SHOW : SW_HIDE), TRUE;
    if (!ValidBar(w, bar)) return FALSE;
    ShowBar(w, bar, show != FALSE);
    return TRUE;
}

BOOL EnableScrollBar(HWND hwnd, int bar, UINT arrows)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    int first = bar == SB_BOTH ? SB_HORZ : bar, last = bar == SB_BOTH ? SB_VERT : bar;
    if (bar != SB_BOTH && !ValidBar(w, bar)) return FALSE;
    if (bar == SB_CTL) first = last = SB_CTL;
    bool changed = false;
    for (int b = first; b <= last; ++b) {
        changed |= State(w, b).disabled != arrows;
        State(w, b).disabled = arrows;
        RedrawBar(w, b);
    }
    return changed ? TRUE : FALSE;
}

// -------------------------------------------------------------------------------------------------
// The "ScrollBar" control class
// -------------------------------------------------------------------------------------------------
static void DrawSizeGrip(HWND hwnd)
{
    gdi::NoRecord system;
    HDC dc = GetDC(hwnd);
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_BTNFACE));
    // Three diagonal ridges in the bottom-right corner.
    HPEN light = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DHILIGHT));
    HPEN dark = CreatePen(PS_SOLID, 1, GetSysColor(COLOR_3DSHADOW));
    for (int k = 0; k < 3; ++k) {
        int d = 3 + 4 * k;
        HGDIOBJ old = SelectObject(dc, dark);
        MoveToEx(dc, r.right - 1, r.bottom - 1 - d, nullptr);
        LineTo(dc, r.right - 1 - d - 1, r.bottom);
        SelectObject(dc, light);
        MoveToEx(dc, r.right - 1, r.bottom - 1 - d - 1, nullptr);
        LineTo(dc, r.right - 1 - d - 2, r.bottom);
        SelectObject(dc, old);
    }
    DeleteObject(light);
    DeleteObject(dark);
    ReleaseDC(hwnd, dc);
}

LRESULT win::core::ScrollBarControlProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w) return 0;
    bool sizeBox = w->style & (SBS_SIZEBOX | SBS_SIZEGRIP);
    ScrollBarState& s = w->sb[0];
    switch (msg) {
    case WM_NCCREATE:
        s.max = 0; // a control starts with an empty range
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        if (sizeBox) DrawSizeGrip(hwnd);
        else RedrawBar(w, SB_CTL);
        return 0;
    }
    case WM_ERASEBKGND: return 1;
    case WM_ENABLE:
        InvalidateRect(hwnd, nullptr, FALSE);
        return 0;
    case WM_SETCURSOR:
        if (sizeBox && LOWORD(lParam) == HTCLIENT) {
            SetCursor(LoadCursor(nullptr, IDC_SIZENWSE));
            return TRUE;
        }
        return DefWindowProc(hwnd, msg, wParam, lParam);
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        if (sizeBox) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            if (top && !IsZoomed(top)) SendMessage(top, WM_SYSCOMMAND, SC_SIZE + WMSZ_BOTTOMRIGHT, MAKELPARAM(p.x, p.y));
            return 0;
        }
        if (w->style & WS_TABSTOP) SetFocus(hwnd);
        if ((w = Find(hwnd))) ScrollBarTrack(w, SB_CTL, p);
        return 0;
    }
    case WM_KEYDOWN: {
        if (sizeBox || Inert(w, SB_CTL)) return 0;
        WORD code;
        switch (static_cast<int>(wParam)) {
        case VK_UP: case VK_LEFT: code = SB_LINEUP; break;
        case VK_DOWN: case VK_RIGHT: code = SB_LINEDOWN; break;
        case VK_PRIOR: code = SB_PAGEUP; break;
        case VK_NEXT: code = SB_PAGEDOWN; break;
        case VK_HOME: code = SB_TOP; break;
        case VK_END: code = SB_BOTTOM; break;
        default: return 0;
        }
        HWND target = w->parent ? w->parent->handle : H(w->owner);
        UINT sm = (w->style & SBS_VERT) ? WM_VSCROLL : WM_HSCROLL;
        SendMessage(target, sm, MAKEWPARAM(code, 0), reinterpret_cast<LPARAM>(hwnd));
        SendMessage(target, sm, MAKEWPARAM(SB_ENDSCROLL, 0), reinterpret_cast<LPARAM>(hwnd));
        return 0;
    }
    case WM_GETDLGCODE: return 0x0001; // DLGC_WANTARROWS
    case SBM_SETPOS: return SetScrollPos(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<BOOL>(lParam));
    case SBM_GETPOS: return s.pos;
    case SBM_SETRANGE:
    case SBM_SETRANGEREDRAW: {
        int old = s.pos;
        SetScrollRange(hwnd, SB_CTL, static_cast<int>(wParam), static_cast<int>(lParam), msg == SBM_SETRANGEREDRAW);
        return old;
    }
    case SBM_GETRANGE:
        if (wParam) *reinterpret_cast<int*>(wParam) = s.min;
        if (lParam) *reinterpret_cast<int*>(lParam) = s.max;
        return 0;
    case SBM_ENABLE_ARROWS: return EnableScrollBar(hwnd, SB_CTL, static_cast<UINT>(wParam));
    case SBM_SETSCROLLINFO:
        return SetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPCSCROLLINFO>(lParam), static_cast<BOOL>(wParam));
    case SBM_GETSCROLLINFO: return GetScrollInfo(hwnd, SB_CTL, reinterpret_cast<LPSCROLLINFO>(lParam));
    default: return DefWindowProc(hwnd, msg, wParam, lParam);
    }
}
