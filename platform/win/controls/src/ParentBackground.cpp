// Transparent controls draw what lies beneath them by having their parent paint into a bitmap.
#include "win/Controls.h"

BOOL DrawParentBackground(HWND control, HDC target, POINT at)
{
    HWND parent = control ? GetParent(control) : nullptr;
    if (!parent || !target) return FALSE;
    RECT client;
    GetClientRect(parent, &client);
    if (client.right <= 0 || client.bottom <= 0) return FALSE;
    HDC parentDC = GetDC(parent);
    HDC mem = CreateCompatibleDC(parentDC);
    HBITMAP bitmap = CreateCompatibleBitmap(parentDC, client.right, client.bottom);
    ReleaseDC(parent, parentDC);
    if (!mem || !bitmap) {
        if (bitmap) DeleteObject(bitmap);
        if (mem) DeleteDC(mem);
        return FALSE;
    }
    HGDIOBJ old = SelectObject(mem, bitmap);
    if (!SendMessage(parent, WM_PAINTPARENTBACKGROUND, reinterpret_cast<WPARAM>(mem), 0))
        SendMessage(parent, WM_ERASEBKGND, reinterpret_cast<WPARAM>(mem), 0);
    RECT under;
    GetWindowRect(control, &under);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&under), 2);
    BitBlt(target, at.x, at.y, under.right - under.left, under.bottom - under.top, mem, under.left, under.top, SRCCOPY);
    SelectObject(mem, old);
    DeleteObject(bitmap);
    DeleteDC(mem);
    return TRUE;
}
