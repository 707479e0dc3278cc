// Internal model of device contexts and drawing objects. Pixels are written by our own code
// (raster operations, Win32 coverage rules); Qt only rasterises shapes into coverage masks and
// renders glyphs.
#pragma once

#include "Core.h"

#include <QFont>
#include <QImage>
#include <QRegion>

#include <functional>
#include <memory>
#include <vector>

namespace win::gdi {

enum class Kind { Pen = 1, Brush = 2, DC = 3, Font = 6, Bitmap = 7, Region = 8 };

struct Object {
    explicit Object(Kind k) : kind(k) {}
    virtual ~Object() = default;
    Kind kind;
    bool stock = false;
    int selected = 0;
    HGDIOBJ handle = nullptr;
};

struct Pen : Object {
    Pen() : Object(Kind::Pen) {}
    int style = PS_SOLID;
    int width = 1;
    COLORREF color = 0;
    bool dcPen = false;
};

struct Brush : Object {
    Brush() : Object(Kind::Brush) {}
    UINT style = BS_SOLID;
    COLORREF color = 0;
    int hatch = 0;
    QImage pattern;
    bool monoPattern = false;
    int sysIndex = -1; // system colour brushes follow the colour table
    bool dcBrush = false;
};

struct Font : Object {
    Font() : Object(Kind::Font) {}
    LOGFONTW lf{};
};

struct Bitmap : Object {
    Bitmap() : Object(Kind::Bitmap) {}
    QImage img;    // RGB32, or ARGB32 for 32-bit DIB sections (alpha kept as stored)
    int bpp = 32;
    bool mono = false;
    // DIB sections: the program owns a pointer into 'bits' and may write it at any time.
    std::vector<uint8_t> bits;
    BITMAPINFOHEADER header{};
    std::vector<RGBQUAD> palette;
    bool dib = false;
};

struct Region : Object {
    Region() : Object(Kind::Region) {}
    QRegion rgn;
};

struct DCState {
    HPEN pen = nullptr;
    HBRUSH brush = nullptr;
    HFONT font = nullptr;
    COLORREF text = RGB(0, 0, 0);
    COLORREF bk = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    int rop2 = R2_COPYPEN;
    UINT align = TA_LEFT | TA_TOP;
    int mapMode = MM_TEXT;
    int polyFill = ALTERNATE;
    int stretchMode = BLACKONWHITE;
    POINT vpOrg{0, 0};
    POINT winOrg{0, 0};
    POINT brushOrg{0, 0};
    POINT cur{0, 0};
    bool hasClip = false;
    QRegion clip; // device coordinates
    COLORREF dcBrush = RGB(255, 255, 255);
    COLORREF dcPen = RGB(0, 0, 0);
    HBITMAP bitmap = nullptr;
};

struct PrintJob;

struct DC : Object {
    DC() : Object(Kind::DC) {}
    enum Type { WindowDC, Memory, Desktop } type = Memory;
    HWND hwnd = nullptr;
    QRegion vis;     // surface coordinates
    QPoint origin;   // surface position of device (0,0)
    bool owned = false; // a window's own DC: survives ReleaseDC
    DCState st;
    std::vector<DCState> saved;
    // Printer DCs: memory DCs drawing into a page bitmap, with the printer's job.
    std::shared_ptr<PrintJob> print;
};

// Printing.cpp
bool PrinterCaps(const DC& dc, int index, int& value); // false: not a printer's own capability
HBITMAP EndPrinting(DC& dc); // the DC goes: an open job is abandoned; answers the page bitmap to delete

// Handle table
HGDIOBJ Register(std::unique_ptr<Object> obj);
Object* Get(HGDIOBJ h);
template <class T> T* As(HGDIOBJ h, Kind k)
{
    Object* o = Get(h);
    return o && o->kind == k ? static_cast<T*>(o) : nullptr;
}
inline DC* DCOf(HDC h) { return As<DC>(h, Kind::DC); }
inline Pen* PenOf(HGDIOBJ h) { return As<Pen>(h, Kind::Pen); }
inline Brush* BrushOf(HGDIOBJ h) { return As<Brush>(h, Kind::Brush); }
inline Font* FontOf(HGDIOBJ h) { return As<Font>(h, Kind::Font); }
inline Bitmap* BitmapOf(HGDIOBJ h) { return As<Bitmap>(h, Kind::Bitmap); }
inline Region* RegionObj(HGDIOBJ h) { return As<Region>(h, Kind::Region); }

// Surfaces
QImage* Target(DC& dc);             // nullptr when the window is gone
void BeginOp(DC& dc);               // DIB sections: take up what the program wrote into the bits
void EndOp(DC& dc, const QRect& r); // publish a change (surface rectangle)
QRegion Clip(DC& dc);               // surface coordinates
QPoint ToSurface(const DC& dc, int x, int y);
void PullDib(Bitmap& b);
void PushDib(Bitmap& b);

// Pixels: 0x00RRGGBB values in QImage order.
inline uint32_t Pix(COLORREF c) { return (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c); }
inline COLORREF Ref(uint32_t p) { return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF); }
uint32_t Rop2(int mode, uint32_t pen, uint32_t dst);
uint32_t Rop3(BYTE code, uint32_t p, uint32_t s, uint32_t d);
void Store(QImage& img, int x, int y, uint32_t rgb, int alpha = -1); // alpha -1: what the format wants
COLORREF ResolveColor(COLORREF c);
bool BrushPixel(const DC& dc, const Brush* b, int sx, int sy, uint32_t& out);
Brush* CurrentBrush(DC& dc);
Pen* CurrentPen(DC& dc);
Font* CurrentFont(DC& dc);

// Fill a coverage mask (surface coordinates, any pixel with alpha > 0 is covered) with the
// brush or pen colour through the DC's ROP2 and clip.
void ApplyMask(DC& dc, const QImage& mask, QPoint maskOrigin, const std::function<bool(int, int, uint32_t&)>& colour,
               bool useRop2 = true);
void FillRegionWith(DC& dc, const QRegion& surfaceRgn, HBRUSH brush, DWORD rop3);

// Fonts
QFont ToQFont(const LOGFONTW& lf);
struct Metrics {
    int height, ascent, descent, internalLeading, externalLeading, aveWidth, maxWidth;
};
Metrics FontMetrics(const LOGFONTW& lf);
int TextWidth(const LOGFONTW& lf, const std::u16string& s);
int CharAdvance(const LOGFONTW& lf, char16_t c);
// 'dy' (optional) moves each following glyph down by that much; with 'glyphIndexes' the text holds
// glyph indexes of the selected font instead of characters.
void DrawTextRun(DC& dc, int x, int y, const std::u16string& s, const INT* dx, bool underline, const INT* dy = nullptr,
                 bool glyphIndexes = false);

HDC NewDC(DC::Type type);

// Reporting of drawing calls to observers (win::AddDrawingObserver).
bool Recording();
void Record(const char* op, HDC hdc, RECT rect, UINT flags, COLORREF color, const std::u16string& text = {});
COLORREF SolidColour(HBRUSH brush); // CLR_INVALID unless a solid brush
// While alive, drawing calls on this thread are not reported (system drawing, inner calls).
struct NoRecord {
    NoRecord();
    ~NoRecord();
};

} // namespace win::gdi
