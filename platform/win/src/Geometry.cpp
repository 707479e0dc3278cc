// Window placement: SetWindowPos and everything built on it (showing, hiding, moving,
// z-order, minimise and maximise), rectangles and coordinate mapping, the non-client frame.
#include "Core.h"

#include <algorithm>

namespace win::core {

void ComputeNonClient(DWORD style, DWORD exStyle, bool isChild, RECT& rc)
{
    (void)isChild;
    int frame = 0;
    if (style & WS_THICKFRAME) frame = Metric(SM_CXSIZEFRAME);
    else if ((style & WS_DLGFRAME) || (exStyle & WS_EX_DLGMODALFRAME)) frame = Metric(SM_CXFIXEDFRAME);
    else if (style & WS_BORDER) frame = Metric(SM_CXBORDER);
    if ((exStyle & WS_EX_DLGMODALFRAME) && (style & WS_THICKFRAME)) frame += Metric(SM_CXEDGE);
    InflateRect(&rc, -frame, -frame);
    if ((style & WS_CAPTION) == WS_CAPTION)
        rc.top += (exStyle & WS_EX_TOOLWINDOW) ? Metric(SM_CYSMCAPTION) : Metric(SM_CYCAPTION);
    if (exStyle & WS_EX_CLIENTEDGE) InflateRect(&rc, -Metric(SM_CXEDGE), -Metric(SM_CYEDGE));
    else if (exStyle & WS_EX_STATICEDGE) InflateRect(&rc, -Metric(SM_CXBORDER), -Metric(SM_CYBORDER));
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
}

// The default client computation: frame, then the scroll bars if there is room for them.
static void DefaultNcCalc(Window* w, RECT& rc)
{
    ComputeNonClient(w->style, w->exStyle, w->parent != nullptr, rc);
    if ((w->style & WS_VSCROLL) && rc.right - rc.left >= Metric(SM_CXVSCROLL)) rc.right -= Metric(SM_CXVSCROLL);
    if ((w->style & WS_HSCROLL) && rc.bottom - rc.top >= Metric(SM_CYHSCROLL)) rc.bottom -= Metric(SM_CYHSCROLL);
}

RECT ScrollBarRect(const Window* w, int bar)
{
    DWORD need = bar == SB_VERT ? WS_VSCROLL : WS_HSCROLL;
    if (!(w->style & need)) return RECT{};
    const RECT& c = w->client;
    if (bar == SB_VERT) {
        RECT r{c.right, c.top, c.right + Metric(SM_CXVSCROLL), c.bottom};
        if (r.right > w->rect.right - w->rect.left) return RECT{};
        return r;
    }
    RECT r{c.left, c.bottom, c.right, c.bottom + Metric(SM_CYHSCROLL)};
    if (r.bottom > w->rect.bottom - w->rect.top) return RECT{};
    return r;
}

void RecalcFrame(Window* w)
{
    SetWindowPos(w->handle, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

LRESULT DefNcCalcSize(Window* w, WPARAM wParam, LPARAM lParam)
{
    RECT* rc = reinterpret_cast<RECT*>(lParam);
    if (!rc) return 0;
    (void)wParam; // rgrc[0] is first in NCCALCSIZE_PARAMS either way
    DefaultNcCalc(w, *rc);
    return 0;
}

} // namespace win::core

using namespace win::core;

namespace {

void ApplyZOrder(Window* w, HWND after, UINT flags)
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    auto& list = w->parent ? w->parent->children : g.topLevels;
    auto it = std::find(list.begin(), list.end(), w);
    if (it == list.end()) return;
    if (after == HWND_TOPMOST && !w->parent) w->exStyle |= WS_EX_TOPMOST;
    if (after == HWND_NOTOPMOST && !w->parent) w->exStyle &= ~WS_EX_TOPMOST;
    list.erase(std::find(list.begin(), list.end(), w));
    if (after == HWND_BOTTOM) {
        if (!w->parent) w->exStyle &= ~WS_EX_TOPMOST;
        list.push_back(w);
    } else if (after == HWND_TOP || after == HWND_TOPMOST || after == HWND_NOTOPMOST) {
        if (!w->parent && !(w->exStyle & WS_EX_TOPMOST)) {
            auto pos = std::find_if(list.begin(), list.end(), [](Window* o) { return !(o->exStyle & WS_EX_TOPMOST); });
            list.insert(pos, w);
        } else {
            list.insert(list.begin(), w);
        }
    } else {
        Window* a = Find(after);
        auto pos = a ? std::find(list.begin(), list.end(), a) : list.end();
        if (pos == list.end()) list.insert(list.begin(), w);
        else list.insert(pos + 1, w);
    }
    // Owned top-level windows stay above their owner.
    if (!w->parent && !(flags & SWP_NOOWNERZORDER)) {
        std::vector<Window*> owned;
        for (Window* o : list)
            if (o->owner == w) owned.push_back(o);
        for (Window* o : owned) {
            list.erase(std::find(list.begin(), list.end(), o));
            list.insert(std::find(list.begin(), list.end(), w), o);
        }
    }
}

} // namespace

// Activation lives with input; declared here for SetWindowPos.
namespace win::core {
void DeactivateFor(Window* hidden);
void FocusLostBy(Window* w);
}

BOOL SetWindowPos(HWND hwnd, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->messageOnly) return TRUE;
    if ((flags & SWP_SHOWWINDOW) && (w->style & WS_VISIBLE)) flags &= ~SWP_SHOWWINDOW;
    if ((flags & SWP_HIDEWINDOW) && !(w->style & WS_VISIBLE)) flags &= ~SWP_HIDEWINDOW;

    WINDOWPOS wp{hwnd, insertAfter, x, y, cx, cy, flags};
    if (flags & SWP_NOMOVE) { wp.x = w->rect.left; wp.y = w->rect.top; }
    if (flags & SWP_NOSIZE) { wp.cx = w->rect.right - w->rect.left; wp.cy = w->rect.bottom - w->rect.top; }
    if (!(flags & SWP_NOSENDCHANGING)) {
        Send(hwnd, WM_WINDOWPOSCHANGING, 0, reinterpret_cast<LPARAM>(&wp));
        if (!(w = Find(hwnd))) return FALSE;
    }
    flags = wp.flags;
    wp.cx = std::max(0, wp.cx);
    wp.cy = std::max(0, wp.cy);

    RECT oldRect = w->rect;
    RECT oldClient = w->client;
    RECT newRect{wp.x, wp.y, wp.x + wp.cx, wp.y + wp.cy};
    bool moved = newRect.left != oldRect.left || newRect.top != oldRect.top;
    bool sized = (newRect.right - newRect.left) != (oldRect.right - oldRect.left) ||
                 (newRect.bottom - newRect.top) != (oldRect.bottom - oldRect.top);

    if (!(flags & SWP_NOZORDER)) ApplyZOrder(w, wp.hwndInsertAfter, flags);

    if (moved || sized || (flags & SWP_FRAMECHANGED)) {
        NCCALCSIZE_PARAMS ncp{};
        ncp.rgrc[0] = newRect;
        ncp.rgrc[1] = oldRect;
        ncp.rgrc[2] = RECT{oldRect.left + oldClient.left, oldRect.top + oldClient.top, oldRect.left + oldClient.right,
                           oldRect.top + oldClient.bottom};
        ncp.lppos = &wp;
        Send(hwnd, WM_NCCALCSIZE, TRUE, reinterpret_cast<LPARAM>(&ncp));
        if (!(w = Find(hwnd))) return FALSE;
        RECT c = ncp.rgrc[0];
        c.right = std::max(c.left, c.right);
        c.bottom = std::max(c.top, c.bottom);
        w->rect = newRect;
        w->client = RECT{c.left - newRect.left, c.top - newRect.top, c.right - newRect.left, c.bottom - newRect.top};
        if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) w->normalRect = newRect;
    }
    bool clientSized = (w->client.right - w->client.left) != (oldClient.right - oldClient.left) ||
                       (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top);
    bool clientMoved = (w->rect.left + w->client.left) != (oldRect.left + oldClient.left) ||
                       (w->rect.top + w->client.top) != (oldRect.top + oldClient.top);

    bool showing = flags & SWP_SHOWWINDOW;
    bool hiding = flags & SWP_HIDEWINDOW;
    if (showing) w->style |= WS_VISIBLE;
    if (hiding) w->style &= ~WS_VISIBLE;

    if (w->style & WS_VISIBLE) EnsureSurface(w);
    host::Sync(w);

    if (!(flags & SWP_NOREDRAW) && (w->style & WS_VISIBLE)) {
        if (showing || (flags & SWP_FRAMECHANGED) || sized) {
            bool whole = showing || (flags & SWP_FRAMECHANGED);
            UINT cs = w->cls->style;
            if (clientSized && (((cs & CS_HREDRAW) && (w->client.right - w->client.left) != (oldClient.right - oldClient.left)) ||
                                ((cs & CS_VREDRAW) && (w->client.bottom - w->client.top) != (oldClient.bottom - oldClient.top))))
                whole = true;
            if (whole) {
                InvalidateWindow(w, nullptr, true, true, true);
            } else {
                // Only what the growth uncovered needs painting; the frame moves with the edges.
                QRegion fresh(QRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top));
                fresh -= QRect(0, 0, oldClient.right - oldClient.left, oldClient.bottom - oldClient.top);
                InvalidateWindow(w, &fresh, true, false, true);
            }
        }
    }
    if (hiding) {
        DeactivateFor(w);
        if ((w = Find(hwnd))) FocusLostBy(w);
        if (!(w = Find(hwnd))) return FALSE;
    }
    if (!(flags & SWP_NOACTIVATE) && !w->parent && (w->style & WS_VISIBLE) && !(w->exStyle & WS_EX_NOACTIVATE) &&
        G().active != hwnd) {
        ActivateWindow(w, WA_ACTIVE, false); // this placement already raises it
        if (!(w = Find(hwnd))) return FALSE;
    }

    if (!clientSized) wp.flags |= SWP_NOCLIENTSIZE;
    if (!clientMoved) wp.flags |= SWP_NOCLIENTMOVE;
    if (!w->sizeMoveSent && (w->style & WS_VISIBLE)) wp.flags &= ~(SWP_NOCLIENTSIZE | SWP_NOCLIENTMOVE);
    wp.x = w->rect.left;
    wp.y = w->rect.top;
    wp.cx = w->rect.right - w->rect.left;
    wp.cy = w->rect.bottom - w->rect.top;
    Send(hwnd, WM_WINDOWPOSCHANGED, 0, reinterpret_cast<LPARAM>(&wp));
    if ((w = Find(hwnd)) && (w->style & WS_VISIBLE)) w->sizeMoveSent = true;
    return TRUE;
}

BOOL MoveWindow(HWND hwnd, int x, int y, int width, int height, BOOL repaint)
{
    return SetWindowPos(hwnd, nullptr, x, y, width, height, SWP_NOZORDER | SWP_NOACTIVATE | (repaint ? 0 : SWP_NOREDRAW));
}

BOOL BringWindowToTop(HWND hwnd)
{
    return SetWindowPos(hwnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
}

static RECT MaximizedRect(Window* w)
{
    if (w->parent) {
        RECT r{0, 0, w->parent->client.right - w->parent->client.left, w->parent->client.bottom - w->parent->client.top};
        RECT probe = r;
        ComputeNonClient(w->style & ~(WS_VSCROLL | WS_HSCROLL), w->exStyle, true, probe);
        return RECT{r.left - (probe.left - r.left), r.top - (probe.top - r.top), r.right + (r.right - probe.right),
                    r.bottom + (r.bottom - probe.bottom)};
    }
    HMONITOR mon = MonitorFromWindow(w->handle, MONITOR_DEFAULTTONEAREST);
    MONITORINFO mi{sizeof mi, {}, {}, 0};
    GetMonitorInfo(mon, &mi);
    int fx = (w->style & WS_THICKFRAME) ? Metric(SM_CXSIZEFRAME) : (w->style & WS_CAPTION) ? Metric(SM_CXFIXEDFRAME) : 0;
    MINMAXINFO mmi{};
    mmi.ptMaxPosition = POINT{mi.rcWork.left - fx, mi.rcWork.top - fx};
    mmi.ptMaxSize = POINT{mi.rcWork.right - mi.rcWork.left + 2 * fx, mi.rcWork.bottom - mi.rcWork.top + 2 * fx};
    mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
    mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
    Send(w->handle, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
    return RECT{mmi.ptMaxPosition.x, mmi.ptMaxPosition.y, mmi.ptMaxPosition.x + mmi.ptMaxSize.x,
                mmi.ptMaxPosition.y + mmi.ptMaxSize.y};
}

BOOL ShowWindow(HWND hwnd, int cmd)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    bool wasVisible = w->style & WS_VISIBLE;
    UINT swp = SWP_NOSIZE | SWP_NOMOVE;
    bool show = true;
    DWORD newState = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
    switch (cmd) {
    case SW_HIDE:
        show = false;
        swp |= SWP_HIDEWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        break;
    case SW_SHOWNOACTIVATE:
    case SW_SHOWNA:
        swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        if (cmd == SW_SHOWNOACTIVATE && newState) newState = 0;
        break;
    case SW_SHOW:
        swp |= SWP_SHOWWINDOW;
        break;
    case SW_SHOWNORMAL:
    case SW_RESTORE:
    case SW_SHOWDEFAULT:
        swp |= SWP_SHOWWINDOW;
        newState = 0;
        break;
    case SW_SHOWMAXIMIZED:
        swp |= SWP_SHOWWINDOW;
        newState = WS_MAXIMIZE;
        break;
    case SW_MINIMIZE:
    case SW_SHOWMINNOACTIVE:
    case SW_FORCEMINIMIZE:
        swp |= SWP_SHOWWINDOW | SWP_NOACTIVATE | SWP_NOZORDER;
        newState = WS_MINIMIZE;
        break;
    case SW_SHOWMINIMIZED:
        swp |= SWP_SHOWWINDOW;
        newState = WS_MINIMIZE;
        break;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (w->parent) swp |= SWP_NOACTIVATE | SWP_NOZORDER;

    DWORD oldState = w->style & (WS_MINIMIZE | WS_MAXIMIZE);
    bool stateChange = show && newState != oldState;
    if (!stateChange && show == wasVisible && !(cmd == SW_SHOW && !w->parent && G().active != hwnd)) return wasVisible;

    if (show != wasVisible) {
        Send(hwnd, WM_SHOWWINDOW, show ? TRUE : FALSE, 0);
        if (!(w = Find(hwnd))) return wasVisible;
    }
    int x = 0, y = 0, cx = 0, cy = 0;
    if (stateChange) {
        RECT target;
        if (oldState == 0) w->normalRect = w->rect;
        if (newState == WS_MAXIMIZE) {
            target = MaximizedRect(w);
            if (!(w = Find(hwnd))) return wasVisible;
        } else if (newState == WS_MINIMIZE) {
            int mw = Metric(SM_CXMINIMIZED), mh = Metric(SM_CYMINIMIZED);
            if (w->parent) {
                int ph = w->parent->client.bottom - w->parent->client.top;
                target = RECT{0, ph - mh, mw, ph};
            } else {
                target = RECT{-32000, -32000, -32000 + mw, -32000 + mh};
            }
        } else {
            target = w->normalRect;
        }
        w->style = (w->style & ~(WS_MINIMIZE | WS_MAXIMIZE)) | newState;
        x = target.left;
        y = target.top;
        cx = target.right - target.left;
        cy = target.bottom - target.top;
        swp &= ~(SWP_NOSIZE | SWP_NOMOVE);
        swp |= SWP_FRAMECHANGED;
    }
    SetWindowPos(hwnd, HWND_TOP, x, y, cx, cy, swp);
    if (stateChange && (w = Find(hwnd)) && w->sizeMoveSent) {
        // The placement change is reported even when the client size stayed.
        (void)w;
    }
    if (newState == WS_MINIMIZE && (w = Find(hwnd)) && G().active == hwnd && cmd != SW_SHOWMINIMIZED)
        DeactivateFor(w);
    return wasVisible;
}

BOOL GetWindowPlacement(HWND hwnd, WINDOWPLACEMENT* wp)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !wp) return FALSE;
    wp->length = sizeof(WINDOWPLACEMENT);
    wp->flags = 0;
    if (w->style & WS_MINIMIZE) wp->showCmd = SW_SHOWMINIMIZED;
    else if (w->style & WS_MAXIMIZE) wp->showCmd = SW_SHOWMAXIMIZED;
    else wp->showCmd = (w->style & WS_VISIBLE) ? SW_SHOWNORMAL : SW_HIDE;
    wp->ptMinPosition = w->minPos;
    wp->ptMaxPosition = w->maxPos;
    wp->rcNormalPosition = (w->style & (WS_MINIMIZE | WS_MAXIMIZE)) ? w->normalRect : w->rect;
    return TRUE;
}

BOOL SetWindowPlacement(HWND hwnd, const WINDOWPLACEMENT* wp)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !wp) return FALSE;
    w->normalRect = wp->rcNormalPosition;
    if (wp->flags & WPF_SETMINPOSITION) w->minPos = wp->ptMinPosition;
    w->maxPos = wp->ptMaxPosition;
    if (!(w->style & (WS_MINIMIZE | WS_MAXIMIZE))) {
        const RECT& r = wp->rcNormalPosition;
        SetWindowPos(hwnd, nullptr, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    ShowWindow(hwnd, static_cast<int>(wp->showCmd));
    return TRUE;
}

// -------------------------------------------------------------------------------------------------
// Rectangles and mapping
// -------------------------------------------------------------------------------------------------
BOOL GetWindowRect(HWND hwnd, LPRECT rc)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !rc) return FALSE;
    std::lock_guard lock(G().mutex);
    *rc = WindowRectOnScreen(w);
    return TRUE;
}

BOOL GetClientRect(HWND hwnd, LPRECT rc)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !rc) return FALSE;
    *rc = RECT{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    return TRUE;
}

BOOL ClientToScreen(HWND hwnd, LPPOINT pt)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !pt) return FALSE;
    std::lock_guard lock(G().mutex);
    POINT o = ClientOriginOnScreen(w);
    pt->x += o.x;
    pt->y += o.y;
    return TRUE;
}

BOOL ScreenToClient(HWND hwnd, LPPOINT pt)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !pt) return FALSE;
    std::lock_guard lock(G().mutex);
    POINT o = ClientOriginOnScreen(w);
    pt->x -= o.x;
    pt->y -= o.y;
    return TRUE;
}

int MapWindowPoints(HWND from, HWND to, LPPOINT points, UINT count)
{
    POINT a{0, 0}, b{0, 0};
    std::lock_guard lock(G().mutex);
    if (from && from != GetDesktopWindow()) {
        Window* w = FindOrFail(from);
        if (!w) return 0;
        a = ClientOriginOnScreen(w);
    }
    if (to && to != GetDesktopWindow()) {
        Window* w = FindOrFail(to);
        if (!w) return 0;
        b = ClientOriginOnScreen(w);
    }
    int dx = a.x - b.x, dy = a.y - b.y;
    for (UINT i = 0; points && i < count; ++i) {
        points[i].x += dx;
        points[i].y += dy;
    }
    SetLastError(0);
    return static_cast<int>(MAKELONG(static_cast<WORD>(dx), static_cast<WORD>(dy)));
}

BOOL AdjustWindowRectEx(LPRECT rc, DWORD style, BOOL menu, DWORD exStyle)
{
    if (!rc) return FALSE;
    RECT probe{0, 0, 1000, 1000};
    ComputeNonClient(style & ~(WS_VSCROLL | WS_HSCROLL), exStyle, (style & WS_CHILD) != 0, probe);
    rc->left -= probe.left;
    rc->top -= probe.top;
    rc->right += 1000 - probe.right;
    rc->bottom += 1000 - probe.bottom;
    if (menu) rc->top -= Metric(SM_CYMENU);
    return TRUE;
}
