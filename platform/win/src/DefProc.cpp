// The default window procedure: the behaviour every window has unless its procedure answers
// first, including the non-client frame (hit testing and painting) and system commands.
#include "Core.h"
#include "Gdi.h"

#include <algorithm>
#include <cstring>

namespace win::core {

LRESULT DefNcCalcSize(Window* w, WPARAM wParam, LPARAM lParam);
void DrawScrollBar(Window* w, HDC hdc, int bar);

struct CaptionButton {
    LRESULT hit;
    RECT rc; // window coordinates
};

static int FrameWidth(const Window* w)
{
    if (w->style & WS_THICKFRAME) return Metric(SM_CXSIZEFRAME);
    if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) return Metric(SM_CXFIXEDFRAME);
    if (w->style & WS_BORDER) return Metric(SM_CXBORDER);
    return 0;
}

static bool HasCaption(const Window* w) { return (w->style & WS_CAPTION) == WS_CAPTION; }

static RECT CaptionRect(const Window* w)
{
    if (!HasCaption(w)) return RECT{};
    int f = FrameWidth(w);
    int h = (w->exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    return RECT{f, f, (w->rect.right - w->rect.left) - f, f + h};
}

static std::vector<CaptionButton> CaptionButtons(const Window* w)
{
    std::vector<CaptionButton> r;
    if (!HasCaption(w) || !(w->style & WS_SYSMENU)) return r;
    RECT cap = CaptionRect(w);
    int size = cap.bottom - cap.top - 2;
    int x = cap.right - 2;
    auto add = [&](LRESULT hit) {
        r.push_back(CaptionButton{hit, RECT{x - size, cap.top + 1, x, cap.top + 1 + size}});
        x -= size + 2;
    };
    add(HTCLOSE);
    if (!(w->exStyle & WS_EX_TOOLWINDOW) && (w->style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX))) {
        add(HTMAXBUTTON);
        add(HTMINBUTTON);
    }
    return r;
}

LRESULT HitTest(Window* w, POINT screen)
{
    RECT wr = WindowRectOnScreen(w);
    if (!PtInRect(&wr, screen)) return HTNOWHERE;
    POINT p{screen.x - wr.left, screen.y - wr.top};
    if (PtInRect(&w->client, p)) return HTCLIENT;
    RECT v = ScrollBarRect(w, SB_VERT), hz = ScrollBarRect(w, SB_HORZ);
    if (PtInRect(&v, p)) return HTVSCROLL;
    if (PtInRect(&hz, p)) return HTHSCROLL;
    if (!IsRectEmpty(&v) && !IsRectEmpty(&hz)) {
        RECT box{v.left, hz.top, v.right, hz.bottom};
        if (PtInRect(&box, p)) return (w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE) ? HTBOTTOMRIGHT : HTNOWHERE;
    }
    int width = wr.right - wr.left, height = wr.bottom - wr.top;
    int f = FrameWidth(w);
    if ((w->style & WS_THICKFRAME) && !(w->style & WS_MAXIMIZE)) {
        int grip = Metric(SM_CXSIZE);
        bool left = p.x < f, right = p.x >= width - f, top = p.y < f, bottom = p.y >= height - f;
        if (left || right || top || bottom) {
            bool nearLeft = p.x < grip, nearRight = p.x >= width - grip;
            bool nearTop = p.y < grip, nearBottom = p.y >= height - grip;
            if ((top && nearLeft) || (left && nearTop)) return HTTOPLEFT;
            if ((top && nearRight) || (right && nearTop)) return HTTOPRIGHT;
            if ((bottom && nearLeft) || (left && nearBottom)) return HTBOTTOMLEFT;
            if ((bottom && nearRight) || (right && nearBottom)) return HTBOTTOMRIGHT;
            return left ? HTLEFT : right ? HTRIGHT : top ? HTTOP : HTBOTTOM;
        }
    } else if (f > 0 && (p.x < f || p.y < f || p.x >= width - f || p.y >= height - f)) {
        return HTBORDER;
    }
    RECT cap = CaptionRect(w);
    if (PtInRect(&cap, p)) {
        for (auto& b : CaptionButtons(w))
            if (PtInRect(&b.rc, p)) return b.hit;
        if ((w->style & WS_SYSMENU) && p.x < cap.left + Metric(SM_CXSMICON) + 4) return HTSYSMENU;
        return HTCAPTION;
    }
    return HTBORDER;
}

static void Fill(HDC hdc, RECT r, COLORREF c)
{
    HBRUSH b = CreateSolidBrush(c);
    FillRect(hdc, &r, b);
    DeleteObject(b);
}

void PaintNonClient(Window* w)
{
    gdi::NoRecord system; // the frame is the system's drawing, not the program's
    if (w->surface.isNull()) EnsureSurface(w);
    HDC hdc = GetWindowDC(w->handle);
    if (!hdc) return;
    ExcludeClipRect(hdc, w->client.left, w->client.top, w->client.right, w->client.bottom);
    RECT r{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};
    if (w->style & WS_THICKFRAME) {
        Fill(hdc, r, SysColor(w->ncActive ? COLOR_ACTIVEBORDER : COLOR_INACTIVEBORDER));
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    } else if ((w->style & WS_DLGFRAME) || (w->exStyle & WS_EX_DLGMODALFRAME)) {
        Fill(hdc, r, SysColor(COLOR_BTNFACE));
        DrawEdge(hdc, &r, EDGE_RAISED, BF_RECT);
    } else if (w->style & WS_BORDER) {
        HBRUSH b = CreateSolidBrush(SysColor(COLOR_WINDOWFRAME));
        FrameRect(hdc, &r, b);
        DeleteObject(b);
    }
    if (HasCaption(w)) {
        RECT cap = CaptionRect(w);
        Fill(hdc, cap, SysColor(w->ncActive ? COLOR_ACTIVECAPTION : COLOR_INACTIVECAPTION));
        NONCLIENTMETRICSW ncm{};
        ncm.cbSize = sizeof ncm;
        SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof ncm, &ncm, 0);
        HFONT font = CreateFontIndirect(&ncm.lfCaptionFont);
        HGDIOBJ oldFont = SelectObject(hdc, font);
        SetBkMode(hdc, TRANSPARENT);
        SetTextColor(hdc, SysColor(w->ncActive ? COLOR_CAPTIONTEXT : COLOR_INACTIVECAPTIONTEXT));
        RECT tr = cap;
        tr.left += 4;
        auto buttons = CaptionButtons(w);
        if (!buttons.empty()) tr.right = buttons.back().rc.left - 2;
        DrawText(hdc, w->text.c_str(), static_cast<int>(w->text.size()), &tr,
                 DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
        SelectObject(hdc, oldFont);
        DeleteObject(font);
        HPEN pen = CreatePen(PS_SOLID, 1, SysColor(COLOR_BTNTEXT));
        HGDIOBJ oldPen = SelectObject(hdc, pen);
        for (auto& b : buttons) {
            RECT br = b.rc;
            Fill(hdc, br, SysColor(COLOR_BTNFACE));
            DrawEdge(hdc, &br, EDGE_RAISED, BF_RECT);
            int cx = (br.left + br.right) / 2, cy = (br.top + br.bottom) / 2, d = (br.right - br.left) / 4;
            if (b.hit == HTCLOSE) {
                MoveToEx(hdc, cx - d, cy - d, nullptr);
                LineTo(hdc, cx + d + 1, cy + d + 1);
                MoveToEx(hdc, cx + d, cy - d, nullptr);
                LineTo(hdc, cx - d - 1, cy + d + 1);
            } else if (b.hit == HTMAXBUTTON) {
                Rectangle(hdc, cx - d, cy - d, cx + d + 1, cy + d + 1);
            } else {
                MoveToEx(hdc, cx - d, cy + d, nullptr);
                LineTo(hdc, cx + d + 1, cy + d);
            }
        }
        SelectObject(hdc, oldPen);
        DeleteObject(pen);
    }
    if (w->exStyle & (WS_EX_CLIENTEDGE | WS_EX_STATICEDGE)) {
        RECT probe{0, 0, r.right, r.bottom};
        ComputeNonClient(w->style, w->exStyle & ~(WS_EX_CLIENTEDGE | WS_EX_STATICEDGE), w->parent != nullptr, probe);
        if (w->exStyle & WS_EX_CLIENTEDGE) DrawEdge(hdc, &probe, EDGE_SUNKEN, BF_RECT);
        else DrawEdge(hdc, &probe, BDR_SUNKENOUTER, BF_RECT);
    }
    DrawScrollBar(w, hdc, SB_HORZ);
    DrawScrollBar(w, hdc, SB_VERT);
    RECT v = ScrollBarRect(w, SB_VERT), hz = ScrollBarRect(w, SB_HORZ);
    if (!IsRectEmpty(&v) && !IsRectEmpty(&hz)) Fill(hdc, RECT{v.left, hz.top, v.right, hz.bottom}, SysColor(COLOR_BTNFACE));
    ReleaseDC(w->handle, hdc);
}

static HBRUSH BackgroundBrush(const Window* w)
{
    HBRUSH b = w->cls->background;
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    if (v > 0 && v <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}

static void TrackCaptionButton(HWND hwnd, LRESULT hit)
{
    SetCapture(hwnd);
    MSG m;
    bool pressedInside = true;
    while (GetMessage(&m, nullptr, 0, 0)) {
        if (GetCapture() != hwnd) {
            pressedInside = false;
            break;
        }
        if (m.message == WM_LBUTTONUP) {
            Window* w = Find(hwnd);
            POINT s{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
            ClientToScreen(hwnd, &s);
            pressedInside = w && HitTest(w, s) == hit;
            break;
        }
        if (m.message == WM_MOUSEMOVE) continue;
        TranslateMessage(&m);
        DispatchMessage(&m);
    }
    if (m.message == WM_QUIT) PostQuitMessage(static_cast<int>(m.wParam));
    if (GetCapture() == hwnd) ReleaseCapture();
    if (!pressedInside || !IsWindow(hwnd)) return;
    WPARAM cmd = hit == HTCLOSE ? SC_CLOSE : hit == HTMINBUTTON ? SC_MINIMIZE : (IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE);
    SendMessage(hwnd, WM_SYSCOMMAND, cmd, 0);
}

} // namespace win::core

using namespace win::core;

LRESULT CallWindowProc(WNDPROC proc, HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (!proc) return 0;
    return proc(hwnd, msg, wParam, lParam);
}

LRESULT DefWindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    Window* w = Find(hwnd);
    if (!w) return 0;
    switch (msg) {
    case WM_NCCREATE: {
        auto* cs = reinterpret_cast<CREATESTRUCTW*>(lParam);
        if (cs && cs->lpszName && !IS_INTRESOURCE(cs->lpszName)) w->text = cs->lpszName;
        return TRUE;
    }
    case WM_NCCALCSIZE: return DefNcCalcSize(w, wParam, lParam);
    case WM_NCHITTEST: return HitTest(w, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
    case WM_NCPAINT: PaintNonClient(w); return 0;
    case WM_NCACTIVATE:
        w->ncActive = wParam != 0;
        if (HasCaption(w) || (w->style & WS_THICKFRAME)) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC: {
        // The system's colours for the kind of control: fields on the window colour, the rest on
        // the face colour.
        bool field = msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORLISTBOX;
        auto dc = reinterpret_cast<HDC>(wParam);
        SetTextColor(dc, GetSysColor(field ? COLOR_WINDOWTEXT : COLOR_BTNTEXT));
        SetBkColor(dc, GetSysColor(field ? COLOR_WINDOW : COLOR_BTNFACE));
        return reinterpret_cast<LRESULT>(GetSysColorBrush(field ? COLOR_WINDOW : COLOR_BTNFACE));
    }
    case WM_PAINT: {
        PAINTSTRUCT ps;
        BeginPaint(hwnd, &ps);
        EndPaint(hwnd, &ps);
        return 0;
    }
    case WM_ERASEBKGND: {
        gdi::NoRecord system;
        HBRUSH b = BackgroundBrush(w);
        if (!b) return 0;
        RECT r;
        GetClipBox(reinterpret_cast<HDC>(wParam), &r);
        FillRect(reinterpret_cast<HDC>(wParam), &r, b);
        return 1;
    }
    case WM_SETREDRAW:
        w->redrawOff = wParam == 0;
        return 0;
    case WM_SETTEXT: {
        auto* t = reinterpret_cast<LPCWSTR>(lParam);
        w->text = t ? std::u16string(t) : std::u16string();
        host::Sync(w);
        if (HasCaption(w)) RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_NOCHILDREN);
        return TRUE;
    }
    case WM_GETTEXT: {
        auto* buf = reinterpret_cast<LPWSTR>(lParam);
        if (!buf || wParam == 0) return 0;
        size_t n = std::min<size_t>(w->text.size(), wParam - 1);
        std::copy(w->text.begin(), w->text.begin() + static_cast<long>(n), buf);
        buf[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case WM_GETTEXTLENGTH: return static_cast<LRESULT>(w->text.size());
    case WM_CLOSE: DestroyWindow(hwnd); return 0;
    case WM_WINDOWPOSCHANGED: {
        auto* wp = reinterpret_cast<WINDOWPOS*>(lParam);
        if (!wp) return 0;
        if (!(wp->flags & SWP_NOCLIENTSIZE)) {
            WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
            SendMessage(hwnd, WM_SIZE, kind, MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
            if (!(w = Find(hwnd))) return 0;
        }
        if (!(wp->flags & SWP_NOCLIENTMOVE))
            SendMessage(hwnd, WM_MOVE, 0, MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
        return 0;
    }
    case WM_SETCURSOR: {
        WORD hit = LOWORD(lParam);
        if ((w->style & WS_CHILD) && w->parent && SendMessage(w->parent->handle, WM_SETCURSOR, wParam, lParam))
            return TRUE;
        LPCWSTR shape = IDC_ARROW;
        switch (static_cast<short>(hit)) {
        case HTCLIENT:
            if (w->cls->cursor) {
                SetCursor(w->cls->cursor);
                return TRUE;
            }
            return FALSE;
        case HTLEFT:
        case HTRIGHT: shape = IDC_SIZEWE; break;
        case HTTOP:
        case HTBOTTOM: shape = IDC_SIZENS; break;
        case HTTOPLEFT:
        case HTBOTTOMRIGHT: shape = IDC_SIZENWSE; break;
        case HTTOPRIGHT:
        case HTBOTTOMLEFT: shape = IDC_SIZENESW; break;
        case HTERROR:
            if (HIWORD(lParam) == WM_LBUTTONDOWN) MessageBeep(0);
            break;
        default: break;
        }
        SetCursor(LoadCursor(nullptr, shape));
        return TRUE;
    }
    case WM_MOUSEACTIVATE:
        if ((w->style & WS_CHILD) && w->parent) {
            LRESULT r = SendMessage(w->parent->handle, WM_MOUSEACTIVATE, wParam, lParam);
            if (r) return r;
        }
        return MA_ACTIVATE;
    case WM_ACTIVATE:
        if (LOWORD(wParam) != WA_INACTIVE && !(w->style & WS_MINIMIZE)) SetFocus(hwnd);
        return 0;
    case WM_CANCELMODE:
        if (GetCapture() == hwnd) ReleaseCapture();
        return 0;
    case WM_CONTEXTMENU:
        if ((w->style & WS_CHILD) && w->parent) SendMessage(w->parent->handle, WM_CONTEXTMENU, wParam, lParam);
        return 0;
    case WM_RBUTTONUP: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        ClientToScreen(hwnd, &p);
        SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), MAKELPARAM(p.x, p.y));
        return 0;
    }
    case WM_NCRBUTTONUP:
        if (wParam != static_cast<WPARAM>(HTCAPTION) && wParam != static_cast<WPARAM>(HTSYSMENU))
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), lParam);
        return 0;
    case WM_KEYUP:
        if (wParam == static_cast<WPARAM>(VK_APPS)) SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        return 0;
    case WM_SYSKEYDOWN:
        if (wParam == static_cast<WPARAM>(VK_F4) && (HIWORD(lParam) & 0x2000)) {
            HWND top = GetAncestor(hwnd, GA_ROOT);
            SendMessage(top, WM_SYSCOMMAND, SC_CLOSE, 0);
        } else if (wParam == static_cast<WPARAM>(VK_F10) && (GetKeyState(VK_SHIFT) & 0x8000)) {
            SendMessage(hwnd, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(hwnd), -1);
        }
        return 0;
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL:
        if ((w->style & WS_CHILD) && w->parent) return SendMessage(w->parent->handle, msg, wParam, lParam);
        return 0;
    case WM_NCLBUTTONDOWN: {
        POINT s{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        switch (static_cast<LRESULT>(wParam)) {
        case HTVSCROLL: ScrollBarTrack(w, SB_VERT, s); return 0;
        case HTHSCROLL: ScrollBarTrack(w, SB_HORZ, s); return 0;
        case HTCAPTION:
            if (!(w->style & WS_MAXIMIZE)) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE + HTCAPTION, lParam);
            return 0;
        case HTCLOSE:
        case HTMINBUTTON:
        case HTMAXBUTTON: TrackCaptionButton(hwnd, static_cast<LRESULT>(wParam)); return 0;
        default:
            if (static_cast<LRESULT>(wParam) >= HTLEFT && static_cast<LRESULT>(wParam) <= HTBOTTOMRIGHT)
                SendMessage(hwnd, WM_SYSCOMMAND, SC_SIZE + (wParam - HTLEFT + 1), lParam);
            return 0;
        }
    }
    case WM_NCLBUTTONDBLCLK:
        if (static_cast<LRESULT>(wParam) == HTCAPTION && (w->style & WS_MAXIMIZEBOX))
            SendMessage(hwnd, WM_SYSCOMMAND, IsZoomed(hwnd) ? SC_RESTORE : SC_MAXIMIZE, lParam);
        else if (static_cast<LRESULT>(wParam) == HTVSCROLL || static_cast<LRESULT>(wParam) == HTHSCROLL)
            return DefWindowProc(hwnd, WM_NCLBUTTONDOWN, wParam, lParam);
        return 0;
    case WM_SYSCOMMAND:
        switch (wParam & 0xFFF0) {
        case SC_CLOSE:
            if (!(w->cls->style & CS_NOCLOSE)) SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_MAXIMIZE: ShowWindow(hwnd, SW_MAXIMIZE); return 0;
        case SC_MINIMIZE: ShowWindow(hwnd, SW_MINIMIZE); return 0;
        case SC_RESTORE: ShowWindow(hwnd, SW_RESTORE); return 0;
        case SC_MOVE:
        case SC_SIZE:
            SizeMoveLoop(w, wParam, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
            return 0;
        case SC_VSCROLL: ScrollBarTrack(w, SB_VERT, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
        case SC_HSCROLL: ScrollBarTrack(w, SB_HORZ, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}); return 0;
        default: return 0;
        }
    case WM_PRINT: {
        // Renders the window, as it would paint itself, into the caller's DC.
        HDC hdc = reinterpret_cast<HDC>(wParam);
        if ((lParam & PRF_CHECKVISIBLE) && !IsWindowVisible(hwnd)) return 0;
        POINT org;
        GetViewportOrgEx(hdc, &org);
        if (lParam & PRF_NONCLIENT) {
            PaintNonClient(w);
            if (!(w = Find(hwnd))) return 0;
            HDC src = GetWindowDC(hwnd);
            int saved = SaveDC(hdc);
            ExcludeClipRect(hdc, w->client.left, w->client.top, w->client.right, w->client.bottom);
            BitBlt(hdc, 0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top, src, 0, 0, SRCCOPY);
            RestoreDC(hdc, saved);
            ReleaseDC(hwnd, src);
        }
        int saved = SaveDC(hdc);
        SetViewportOrgEx(hdc, org.x + w->client.left, org.y + w->client.top, nullptr);
        IntersectClipRect(hdc, 0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
        if (lParam & PRF_ERASEBKGND) SendMessage(hwnd, WM_ERASEBKGND, wParam, 0);
        if (lParam & PRF_CLIENT) SendMessage(hwnd, WM_PRINTCLIENT, wParam, lParam);
        if ((lParam & PRF_CHILDREN) && (w = Find(hwnd))) {
            std::vector<HWND> kids;
            for (auto it = w->children.rbegin(); it != w->children.rend(); ++it)
                if ((*it)->style & WS_VISIBLE) kids.push_back((*it)->handle);
            for (HWND k : kids) {
                Window* c = Find(k);
                if (!c) continue;
                int inner = SaveDC(hdc);
                OffsetViewportOrgEx(hdc, c->rect.left, c->rect.top, nullptr);
                SendMessage(k, WM_PRINT, wParam, lParam | PRF_NONCLIENT);
                RestoreDC(hdc, inner);
            }
        }
        RestoreDC(hdc, saved);
        return 0;
    }
    case WM_IME_STARTCOMPOSITION:
    case WM_IME_COMPOSITION:
    case WM_IME_ENDCOMPOSITION:
    case 0x0286: // WM_IME_CHAR
        return ImeDefault(hwnd, msg, wParam, lParam);
    case WM_QUERYENDSESSION: return TRUE;
    default: return 0;
    }
}
