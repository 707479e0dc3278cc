// The caret: an inverted rectangle in its window's client area. It is steady (no blinking), so
// screenshots are deterministic; painting and scrolling take it off and put it back.
#include "Core.h"
#include "Gdi.h"

namespace win::core {

namespace {

struct Caret {
    HWND hwnd = nullptr;
    HBITMAP bitmap = nullptr;
    int width = 0;
    int height = 0;
    POINT pos{0, 0};
    int hidden = 1; // a new caret is hidden until ShowCaret
    bool drawn = false;
    int suspended = 0;
};

Caret& TheCaret()
{
    thread_local Caret c;
    return c;
}

UINT g_blink = 530;

void Invert(Caret& c)
{
    gdi::NoRecord system;
    if (!IsWindow(c.hwnd)) return;
    HDC dc = GetDC(c.hwnd);
    if (c.bitmap && c.bitmap != reinterpret_cast<HBITMAP>(1)) {
        HDC mem = CreateCompatibleDC(dc);
        HGDIOBJ old = SelectObject(mem, c.bitmap);
        BitBlt(dc, c.pos.x, c.pos.y, c.width, c.height, mem, 0, 0, SRCINVERT);
        SelectObject(mem, old);
        DeleteDC(mem);
    } else if (c.bitmap) {
        // Grey caret: invert every other pixel.
        for (int y = 0; y < c.height; ++y)
            for (int x = (y & 1); x < c.width; x += 2) PatBlt(dc, c.pos.x + x, c.pos.y + y, 1, 1, DSTINVERT);
    } else {
        PatBlt(dc, c.pos.x, c.pos.y, c.width, c.height, DSTINVERT);
    }
    ReleaseDC(c.hwnd, dc);
    c.drawn = !c.drawn;
}

void Refresh(Caret& c)
{
    bool want = c.hwnd && c.hidden == 0 && c.suspended == 0 && IsWindowVisible(c.hwnd);
    if (want != c.drawn) Invert(c);
}

} // namespace

bool CaretSuspend(Window* w)
{
    Caret& c = TheCaret();
    if (!w || c.hwnd != w->handle) return false;
    c.suspended++;
    Refresh(c);
    return true;
}

void CaretResume(Window* w)
{
    Caret& c = TheCaret();
    if (!w || c.hwnd != w->handle || c.suspended == 0) return;
    c.suspended--;
    Refresh(c);
}

} // namespace win::core

using namespace win::core;

BOOL CreateCaret(HWND hwnd, HBITMAP bitmap, int width, int height)
{
    if (!FindOrFail(hwnd)) return FALSE;
    DestroyCaret();
    Caret& c = TheCaret();
    c.hwnd = hwnd;
    c.bitmap = bitmap;
    if (bitmap && bitmap != reinterpret_cast<HBITMAP>(1)) {
        BITMAP bm{};
        if (!GetObject(bitmap, sizeof bm, &bm)) return FALSE;
        width = bm.bmWidth;
        height = bm.bmHeight;
    }
    c.width = width > 0 ? width : GetSystemMetrics(SM_CXBORDER);
    c.height = height > 0 ? height : GetSystemMetrics(SM_CYBORDER);
    c.pos = POINT{0, 0};
    c.hidden = 1;
    c.drawn = false;
    c.suspended = 0;
    return TRUE;
}

BOOL DestroyCaret()
{
    Caret& c = TheCaret();
    if (!c.hwnd) return FALSE;
    if (c.drawn) Invert(c);
    c = Caret{};
    return TRUE;
}

BOOL ShowCaret(HWND hwnd)
{
    Caret& c = TheCaret();
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    if (c.hidden > 0) c.hidden--;
    Refresh(c);
    return TRUE;
}

BOOL HideCaret(HWND hwnd)
{
    Caret& c = TheCaret();
    if (!c.hwnd || (hwnd && hwnd != c.hwnd)) return FALSE;
    c.hidden++;
    Refresh(c);
    return TRUE;
}

BOOL SetCaretPos(int x, int y)
{
    Caret& c = TheCaret();
    if (!c.hwnd) return FALSE;
    if (c.pos.x == x && c.pos.y == y) return TRUE;
    bool was = c.drawn;
    if (was) Invert(c);
    c.pos = POINT{x, y};
    Refresh(c);
    return TRUE;
}

BOOL GetCaretPos(LPPOINT pt)
{
    if (!pt) return FALSE;
    *pt = TheCaret().pos;
    return TRUE;
}

UINT GetCaretBlinkTime() { return g_blink; }
BOOL SetCaretBlinkTime(UINT ms)
{
    g_blink = ms;
    return TRUE;
}
