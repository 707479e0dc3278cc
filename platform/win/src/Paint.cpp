// Update regions, WM_PAINT and the window surfaces that painting lands in.
#include "Core.h"
#include "Gdi.h"

#include <algorithm>
#include <cstring>

namespace win::core {

static QRect ClientQRect(const Window* w)
{
    return QRect(0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top);
}

void EnsureSurface(Window* w)
{
    QSize size(std::max<LONG>(0, w->rect.right - w->rect.left), std::max<LONG>(0, w->rect.bottom - w->rect.top));
    if (w->surface.size() == size) return;
    QImage fresh(size, QImage::Format_RGB32);
    fresh.fill(0xFFFFFFFFu);
    if (!w->surface.isNull()) {
        int cw = std::min(size.width(), w->surface.width());
        int ch = std::min(size.height(), w->surface.height());
        for (int y = 0; y < ch; ++y)
            std::memcpy(fresh.scanLine(y), w->surface.constScanLine(y), static_cast<size_t>(cw) * 4);
    }
    w->surface = std::move(fresh);
}

void SurfaceChanged(Window* w, const QRect& windowRect)
{
    host::Update(w, windowRect);
}

static bool IsLocked(const Window* w)
{
    HWND locked = G().lockedUpdate;
    if (!locked) return false;
    for (; w; w = w->parent)
        if (w->handle == locked) return true;
    return false;
}

static bool NeedsPaint(const Window* w)
{
    return (!w->update.isEmpty() || w->internalPaint || w->ncPaint) && !w->redrawOff && !IsLocked(w);
}

static Window* FindPaint(Window* w, ThreadQueue& q, HWND filter)
{
    if (!(w->style & WS_VISIBLE)) return nullptr;
    if (w->queue.get() == &q && NeedsPaint(w) && (!filter || filter == w->handle)) return w;
    for (Window* c : w->children)
        if (Window* r = FindPaint(c, q, filter)) return r;
    return nullptr;
}

Window* NextWindowToPaint(ThreadQueue& q, HWND filter)
{
    if (filter == reinterpret_cast<HWND>(static_cast<intptr_t>(-1))) return nullptr;
    std::lock_guard lock(G().mutex);
    for (Window* t : G().topLevels)
        if (Window* r = FindPaint(t, q, filter)) return r;
    return nullptr;
}

void InvalidateWindow(Window* w, const QRegion* clientRgn, bool erase, bool children, bool frame)
{
    QRect cr = ClientQRect(w);
    QRegion rgn = clientRgn ? (*clientRgn & cr) : QRegion(cr);
    if (!rgn.isEmpty()) {
        w->update += rgn;
        if (erase) w->erase = true;
    }
    if (frame && (w->client.left > 0 || w->client.top > 0 || w->client.right < w->rect.right - w->rect.left ||
                  w->client.bottom < w->rect.bottom - w->rect.top))
        w->ncPaint = true;
    if (children) {
        for (Window* c : w->children) {
            if (!(c->style & WS_VISIBLE)) continue;
            QRect cw = ToQ(c->rect);
            QRegion part = (clientRgn ? *clientRgn : QRegion(cr)) & cw;
            if (part.isEmpty()) continue;
            bool coversFrame = part != (part & cw.adjusted(c->client.left, c->client.top,
                                                           c->client.right - cw.width(), c->client.bottom - cw.height()));
            part.translate(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
            InvalidateWindow(c, &part, erase, true, frame || coversFrame);
        }
    }
    WakeQueue(w->queue);
}

} // namespace win::core

using namespace win::core;

HDC BeginPaint(HWND hwnd, LPPAINTSTRUCT ps)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !ps) return nullptr;
    if (w->ncPaint) {
        w->ncPaint = false;
        SendMessage(hwnd, WM_NCPAINT, 1, 0);
        if (!(w = Find(hwnd))) return nullptr;
    }
    EnsureSurface(w);
    CaretSuspend(w);
    QRegion rgn = w->update & ClientQRect(w);
    bool erase = w->erase;
    w->update = QRegion();
    w->erase = false;
    w->internalPaint = false;
    HDC hdc = gdi::CreateWindowDC(w, false, &rgn);
    std::memset(ps, 0, sizeof *ps);
    ps->hdc = hdc;
    ps->rcPaint = ToR(rgn.boundingRect());
    if (erase) ps->fErase = SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0) ? FALSE : TRUE;
    return hdc;
}

BOOL EndPaint(HWND hwnd, const PAINTSTRUCT* ps)
{
    if (!ps || !ps->hdc) return FALSE;
    gdi::ReleaseWindowDC(ps->hdc);
    CaretResume(Find(hwnd));
    return TRUE;
}

static bool ClipsChildren(const Window* w) { return w->style & WS_CLIPCHILDREN; }

static void UpdateNow(HWND hwnd, bool children)
{
    Window* w = Find(hwnd);
    if (!w || !IsVisible(w)) return;
    if (NeedsPaint(w) && w->queue == CurrentQueue()) {
        SendMessage(hwnd, WM_PAINT, 0, 0);
        if (!(w = Find(hwnd))) return;
    }
    if (!children) return;
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND k : kids) UpdateNow(k, true);
}

BOOL RedrawWindow(HWND hwnd, const RECT* rc, HRGN hrgn, UINT flags)
{
    if (!hwnd) {
        std::vector<HWND> tops;
        {
            std::lock_guard lock(G().mutex);
            for (Window* t : G().topLevels) tops.push_back(t->handle);
        }
        for (HWND t : tops) RedrawWindow(t, nullptr, nullptr, flags | RDW_ALLCHILDREN);
        return TRUE;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    QRegion rgn;
    if (hrgn) {
        if (QRegion* r = gdi::RegionOf(hrgn)) rgn = *r;
    } else if (rc) {
        rgn = QRegion(ToQ(*rc));
    } else {
        rgn = QRegion(ClientQRect(w));
    }
    bool children = (flags & RDW_ALLCHILDREN) || (!(flags & RDW_NOCHILDREN) && !ClipsChildren(w));
    if (flags & RDW_INVALIDATE) {
        InvalidateWindow(w, &rgn, flags & RDW_ERASE, children, (flags & RDW_FRAME) != 0);
    } else if (flags & RDW_VALIDATE) {
        w->update -= rgn;
        if (flags & RDW_NOERASE) w->erase = false;
        if (flags & RDW_NOFRAME) w->ncPaint = false;
        if (w->update.isEmpty()) w->erase = false;
        if (children) {
            for (Window* c : w->children) {
                QRegion part = rgn & ToQ(c->rect);
                part.translate(-(c->rect.left + c->client.left), -(c->rect.top + c->client.top));
                c->update -= part;
            }
        }
    }
    if (flags & RDW_INTERNALPAINT) w->internalPaint = true;
    if (flags & RDW_NOINTERNALPAINT) w->internalPaint = false;
    if (flags & (RDW_UPDATENOW | RDW_ERASENOW)) UpdateNow(hwnd, children);
    return TRUE;
}

BOOL InvalidateRect(HWND hwnd, const RECT* rc, BOOL erase)
{
    return RedrawWindow(hwnd, rc, nullptr, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL InvalidateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    return RedrawWindow(hwnd, nullptr, rgn, RDW_INVALIDATE | (erase ? RDW_ERASE : 0));
}

BOOL ValidateRect(HWND hwnd, const RECT* rc)
{
    if (!rc) {
        Window* w = FindOrFail(hwnd);
        if (!w) return FALSE;
        w->internalPaint = false;
    }
    return RedrawWindow(hwnd, rc, nullptr, RDW_VALIDATE | RDW_NOCHILDREN);
}

BOOL ValidateRgn(HWND hwnd, HRGN rgn) { return RedrawWindow(hwnd, nullptr, rgn, RDW_VALIDATE | RDW_NOCHILDREN); }

BOOL UpdateWindow(HWND hwnd)
{
    if (!FindOrFail(hwnd)) return FALSE;
    UpdateNow(hwnd, true);
    return TRUE;
}

BOOL GetUpdateRect(HWND hwnd, LPRECT rc, BOOL erase)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    QRect b = w->update.boundingRect();
    if (rc) *rc = w->update.isEmpty() ? RECT{0, 0, 0, 0} : ToR(b);
    if (erase && w->erase && !w->update.isEmpty()) {
        w->erase = false;
        QRegion clip = w->update;
        EnsureSurface(w);
        HDC hdc = gdi::CreateWindowDC(w, false, &clip);
        SendMessage(hwnd, WM_ERASEBKGND, reinterpret_cast<WPARAM>(hdc), 0);
        gdi::ReleaseWindowDC(hdc);
    }
    return w->update.isEmpty() ? FALSE : TRUE;
}

int GetUpdateRgn(HWND hwnd, HRGN rgn, BOOL erase)
{
    Window* w = FindOrFail(hwnd);
    QRegion* r = gdi::RegionOf(rgn);
    if (!w || !r) return 0;
    *r = w->update;
    GetUpdateRect(hwnd, nullptr, erase);
    if (r->isEmpty()) return 1;
    return r->rectCount() == 1 ? 2 : 3;
}

BOOL LockWindowUpdate(HWND hwnd)
{
    auto& g = G();
    if (hwnd) {
        if (!FindOrFail(hwnd)) return FALSE;
        std::lock_guard lock(g.mutex);
        if (g.lockedUpdate && g.lockedUpdate != hwnd) return FALSE;
        g.lockedUpdate = hwnd;
        return TRUE;
    }
    HWND old;
    {
        std::lock_guard lock(g.mutex);
        old = g.lockedUpdate;
        g.lockedUpdate = nullptr;
    }
    // What was drawn while locked never reached the screen.
    if (old && IsWindow(old)) RedrawWindow(old, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
    return TRUE;
}

int ScrollWindowEx(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect, HRGN update,
                   LPRECT updateRect, UINT flags)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    EnsureSurface(w);
    bool caret = CaretSuspend(w);
    QRect client = ClientQRect(w);
    QRect src = scrollRect ? (ToQ(*scrollRect) & client) : client;
    QRect clip = clipRect ? (ToQ(*clipRect) & client) : client;
    QRect dst = src.translated(dx, dy) & clip;
    // Move the pixels that stay visible.
    QImage& s = w->surface;
    int ox = w->client.left, oy = w->client.top;
    if (!dst.isEmpty()) {
        QImage copy = s.copy(src.translated(ox, oy));
        for (int y = dst.top(); y <= dst.bottom(); ++y) {
            int sy = y - dy - src.top();
            if (sy < 0 || sy >= copy.height()) continue;
            int sx0 = dst.left() - dx - src.left();
            std::memcpy(s.scanLine(y + oy) + (dst.left() + ox) * 4, copy.constScanLine(sy) + sx0 * 4,
                        static_cast<size_t>(dst.width()) * 4);
        }
    }
    QRegion uncovered = QRegion(src & clip) - QRegion(dst);
    // A pending update moves with the content.
    QRegion moved = w->update & src;
    w->update -= moved;
    w->update += moved.translated(dx, dy) & clip;
    if (flags & SW_SCROLLCHILDREN) {
        for (Window* c : w->children) {
            QRect cr = ToQ(c->rect);
            if (scrollRect && !src.intersects(cr)) continue;
            c->rect.left += dx; c->rect.right += dx; c->rect.top += dy; c->rect.bottom += dy;
            c->normalRect = c->rect;
            host::Sync(c);
        }
    }
    if (update)
        if (QRegion* r = gdi::RegionOf(update)) *r = uncovered;
    if (updateRect) *updateRect = ToR(uncovered.boundingRect());
    if (flags & (SW_INVALIDATE | SW_ERASE)) InvalidateWindow(w, &uncovered, flags & SW_ERASE, (flags & SW_SCROLLCHILDREN) != 0, false);
    SurfaceChanged(w, src.translated(ox, oy));
    if (caret) CaretResume(w);
    if (uncovered.isEmpty()) return 1;
    return uncovered.rectCount() == 1 ? 2 : 3;
}

BOOL ScrollWindow(HWND hwnd, int dx, int dy, const RECT* scrollRect, const RECT* clipRect)
{
    // Without a scroll rectangle the children move along.
    UINT flags = SW_INVALIDATE | SW_ERASE | (scrollRect ? 0 : SW_SCROLLCHILDREN);
    return ScrollWindowEx(hwnd, dx, dy, scrollRect, clipRect, nullptr, nullptr, flags) != 0;
}

HDC GetDC(HWND hwnd)
{
    if (!hwnd) return gdi::CreateDesktopDC();
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    EnsureSurface(w);
    return gdi::CreateWindowDC(w, false, nullptr);
}

HDC GetWindowDC(HWND hwnd)
{
    if (!hwnd) return gdi::CreateDesktopDC();
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    EnsureSurface(w);
    return gdi::CreateWindowDC(w, true, nullptr);
}

HDC GetDCEx(HWND hwnd, HRGN clip, DWORD flags)
{
    if (!hwnd) return gdi::CreateDesktopDC();
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    EnsureSurface(w);
    HDC hdc = gdi::CreateWindowDC(w, (flags & DCX_WINDOW) != 0, nullptr);
    gdi::DC* dc = gdi::DCOf(hdc);
    if (!dc) return hdc;
    POINT origin = WindowOriginOnScreen(w);
    QRegion* r = reinterpret_cast<uintptr_t>(clip) > 1 ? gdi::RegionOf(clip) : nullptr;
    if (r && (flags & DCX_INTERSECTRGN)) dc->vis &= r->translated(-origin.x, -origin.y);
    if (r && (flags & DCX_EXCLUDERGN)) dc->vis -= r->translated(-origin.x, -origin.y);
    QRegion update = w->update.translated(w->client.left, w->client.top);
    if (flags & DCX_INTERSECTUPDATE) dc->vis &= update;
    if (flags & DCX_EXCLUDEUPDATE) dc->vis -= update;
    if ((flags & DCX_VALIDATE) && (flags & DCX_INTERSECTUPDATE)) {
        w->update = QRegion();
        w->erase = false;
    }
    return hdc;
}

int ReleaseDC(HWND, HDC hdc)
{
    if (!hdc) return 0;
    gdi::ReleaseWindowDC(hdc);
    return 1;
}

HWND WindowFromDC(HDC hdc) { return H(gdi::WindowOfDC(hdc)); }
