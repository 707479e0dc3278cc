// Grey text and state-dependent drawing (disabled embossing, mono) of text and bitmaps.
#include "Gdi.h"

using namespace win::gdi;

namespace {

std::u16string TextOf(LPARAM data, int count)
{
    auto* s = reinterpret_cast<LPCWSTR>(data);
    if (!s) return {};
    if (count <= 0) return std::u16string(s);
    return std::u16string(s, static_cast<size_t>(count));
}

// Draws the content once at (x, y) in the DC's current text colour.
BOOL Content(HDC hdc, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy, UINT kind, UINT flags)
{
    switch (kind) {
    case DST_TEXT:
    case DST_PREFIXTEXT: {
        std::u16string text = TextOf(data, static_cast<int>(wData));
        RECT r{x, y, x + (cx ? cx : 0x3FFF), y + (cy ? cy : 0x3FFF)};
        UINT f = DT_SINGLELINE | DT_NOCLIP | (kind == DST_TEXT ? DT_NOPREFIX : 0);
        if (flags & DSS_HIDEPREFIX) f |= DT_HIDEPREFIX;
        if (flags & DSS_PREFIXONLY) f |= DT_PREFIXONLY;
        if (flags & DSS_RIGHT) f |= DT_RIGHT;
        DrawText(hdc, text.c_str(), static_cast<int>(text.size()), &r, f);
        return TRUE;
    }
    case DST_BITMAP: {
        HBITMAP bmp = reinterpret_cast<HBITMAP>(data);
        BITMAP bm{};
        if (!GetObject(bmp, sizeof bm, &bm)) return FALSE;
        HDC mem = CreateCompatibleDC(hdc);
        HGDIOBJ old = SelectObject(mem, bmp);
        BitBlt(hdc, x, y, cx ? cx : bm.bmWidth, cy ? cy : bm.bmHeight, mem, 0, 0, SRCCOPY);
        SelectObject(mem, old);
        DeleteDC(mem);
        return TRUE;
    }
    case DST_COMPLEX: {
        if (!proc) return FALSE;
        int saved = SaveDC(hdc);
        OffsetViewportOrgEx(hdc, x, y, nullptr);
        BOOL r = proc(hdc, data, wData, cx, cy);
        RestoreDC(hdc, saved);
        return r;
    }
    default: return FALSE; // icons come with the resource bundle
    }
}

} // namespace

BOOL GrayString(HDC hdc, HBRUSH brush, GRAYSTRINGPROC proc, LPARAM data, int count, int x, int y, int width, int height)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    // The display has a solid grey: the text is simply drawn in it.
    COLORREF old = SetTextColor(hdc, GetSysColor(COLOR_GRAYTEXT));
    BOOL r;
    if (proc) {
        int saved = SaveDC(hdc);
        OffsetViewportOrgEx(hdc, x, y, nullptr);
        r = proc(hdc, data, count);
        RestoreDC(hdc, saved);
    } else {
        std::u16string text = TextOf(data, count);
        r = TextOut(hdc, x, y, text.c_str(), static_cast<int>(text.size()));
    }
    SetTextColor(hdc, old);
    (void)brush;
    (void)width;
    (void)height;
    return r;
}

BOOL DrawState(HDC hdc, HBRUSH brush, DRAWSTATEPROC proc, LPARAM data, WPARAM wData, int x, int y, int cx, int cy,
               UINT flags)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    UINT kind = flags & 0x000F;
    int savedMode = SetBkMode(hdc, TRANSPARENT);
    COLORREF savedText = GetTextColor(hdc);
    BOOL r;
    if (flags & DSS_DISABLED) {
        // Embossed: a highlight one pixel down and right, the shadow on top.
        SetTextColor(hdc, GetSysColor(COLOR_3DHILIGHT));
        Content(hdc, proc, data, wData, x + 1, y + 1, cx, cy, kind, flags);
        SetTextColor(hdc, GetSysColor(COLOR_3DSHADOW));
        r = Content(hdc, proc, data, wData, x, y, cx, cy, kind, flags);
    } else if (flags & DSS_MONO) {
        COLORREF c = brush ? SolidColour(brush) : savedText;
        SetTextColor(hdc, c == CLR_INVALID ? savedText : c);
        r = Content(hdc, proc, data, wData, x, y, cx, cy, kind, flags);
    } else {
        r = Content(hdc, proc, data, wData, x, y, cx, cy, kind, flags);
    }
    SetTextColor(hdc, savedText);
    SetBkMode(hdc, savedMode);
    return r;
}
