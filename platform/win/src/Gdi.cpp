// Device contexts, drawing objects and their handles, bitmaps and DIBs, regions and clipping.
#include "Gdi.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>

namespace win::gdi {

namespace {

std::recursive_mutex g_mutex;
std::map<uintptr_t, std::unique_ptr<Object>>& Table()
{
    static auto* t = new std::map<uintptr_t, std::unique_ptr<Object>>;
    return *t;
}
uintptr_t g_next = 0x40000000;
HGDIOBJ g_stock[20] = {};
HBRUSH g_sysBrush[31] = {};
QImage* g_desktop = nullptr;

HGDIOBJ MakeStock(int i)
{
    std::unique_ptr<Object> o;
    auto brush = [](UINT style, COLORREF c) {
        auto b = std::make_unique<Brush>();
        b->style = style;
        b->color = c;
        return b;
    };
    auto pen = [](int style, COLORREF c) {
        auto p = std::make_unique<Pen>();
        p->style = style;
        p->color = c;
        return p;
    };
    switch (i) {
    case WHITE_BRUSH: o = brush(BS_SOLID, RGB(255, 255, 255)); break;
    case LTGRAY_BRUSH: o = brush(BS_SOLID, RGB(192, 192, 192)); break;
    case GRAY_BRUSH: o = brush(BS_SOLID, RGB(128, 128, 128)); break;
    case DKGRAY_BRUSH: o = brush(BS_SOLID, RGB(64, 64, 64)); break;
    case BLACK_BRUSH: o = brush(BS_SOLID, RGB(0, 0, 0)); break;
    case NULL_BRUSH: o = brush(BS_NULL, 0); break;
    case DC_BRUSH: {
        auto b = brush(BS_SOLID, 0);
        b->dcBrush = true;
        o = std::move(b);
        break;
    }
    case WHITE_PEN: o = pen(PS_SOLID, RGB(255, 255, 255)); break;
    case BLACK_PEN: o = pen(PS_SOLID, RGB(0, 0, 0)); break;
    case NULL_PEN: o = pen(PS_NULL, 0); break;
    case DC_PEN: {
        auto p = pen(PS_SOLID, 0);
        p->dcPen = true;
        o = std::move(p);
        break;
    }
    case OEM_FIXED_FONT:
    case ANSI_FIXED_FONT:
    case SYSTEM_FIXED_FONT:
    case ANSI_VAR_FONT:
    case SYSTEM_FONT:
    case DEVICE_DEFAULT_FONT:
    case DEFAULT_GUI_FONT: {
        auto f = std::make_unique<Font>();
        bool fixed = i == OEM_FIXED_FONT || i == ANSI_FIXED_FONT || i == SYSTEM_FIXED_FONT;
        f->lf.lfHeight = i == DEFAULT_GUI_FONT ? -11 : (fixed ? 13 : 16);
        f->lf.lfWeight = (i == SYSTEM_FONT || i == DEVICE_DEFAULT_FONT) ? FW_BOLD : FW_NORMAL;
        f->lf.lfPitchAndFamily = fixed ? FIXED_PITCH | FF_MODERN : VARIABLE_PITCH | FF_SWISS;
        const char16_t* face = fixed ? u"Courier New" : (i == DEFAULT_GUI_FONT ? u"MS Shell Dlg" : u"System");
        std::copy(face, face + std::char_traits<char16_t>::length(face), f->lf.lfFaceName);
        o = std::move(f);
        break;
    }
    default: return nullptr;
    }
    o->stock = true;
    return Register(std::move(o));
}

} // namespace

namespace {
std::mutex g_drawObsMutex;
std::shared_ptr<const std::vector<std::pair<int, win::DrawingObserver>>> g_drawObs;
int g_nextDrawObs = 1;
thread_local int t_noRecord = 0;
} // namespace

NoRecord::NoRecord() { ++t_noRecord; }
NoRecord::~NoRecord() { --t_noRecord; }

bool Recording()
{
    if (t_noRecord) return false;
    std::lock_guard lock(g_drawObsMutex);
    return g_drawObs && !g_drawObs->empty();
}

void Record(const char* op, HDC hdc, RECT rect, UINT flags, COLORREF color, const std::u16string& text)
{
    if (t_noRecord) return;
    std::shared_ptr<const std::vector<std::pair<int, win::DrawingObserver>>> obs;
    {
        std::lock_guard lock(g_drawObsMutex);
        obs = g_drawObs;
    }
    if (!obs || obs->empty()) return;
    DC* dc = DCOf(hdc);
    win::DrawingCall call{op, hdc, dc && dc->type == DC::WindowDC ? dc->hwnd : nullptr, rect, text, flags, color};
    NoRecord inner; // observers may draw
    for (auto& [id, o] : *obs) o(call);
}

COLORREF SolidColour(HBRUSH brush)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(brush);
    if (v > 0 && v <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) return core::SysColor(static_cast<int>(v - 1));
    Brush* b = BrushOf(brush);
    if (!b) return CLR_INVALID;
    if (b->sysIndex >= 0) return core::SysColor(b->sysIndex);
    return b->style == BS_SOLID && !b->dcBrush ? b->color : CLR_INVALID;
}

HGDIOBJ Register(std::unique_ptr<Object> obj)
{
    std::lock_guard lock(g_mutex);
    g_next += 4;
    HGDIOBJ h = reinterpret_cast<HGDIOBJ>(g_next);
    obj->handle = h;
    Table()[g_next] = std::move(obj);
    return h;
}

Object* Get(HGDIOBJ h)
{
    if (!h) return nullptr;
    std::lock_guard lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(h));
    return it == Table().end() ? nullptr : it->second.get();
}

HBRUSH SysColorBrush(int index)
{
    std::lock_guard lock(g_mutex);
    if (!g_sysBrush[index]) {
        auto b = std::make_unique<Brush>();
        b->sysIndex = index;
        b->stock = true;
        g_sysBrush[index] = static_cast<HBRUSH>(Register(std::move(b)));
    }
    return g_sysBrush[index];
}

QImage* Target(DC& dc)
{
    switch (dc.type) {
    case DC::WindowDC: {
        core::Window* w = core::Find(dc.hwnd);
        return w ? &w->surface : nullptr;
    }
    case DC::Memory: {
        Bitmap* b = BitmapOf(dc.st.bitmap);
        return b ? &b->img : nullptr;
    }
    case DC::Desktop: return g_desktop;
    }
    return nullptr;
}

void BeginOp(DC& dc)
{
    if (dc.type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc.st.bitmap); b && b->dib) PullDib(*b);
}

void EndOp(DC& dc, const QRect& r)
{
    if (dc.type == DC::Memory) {
        if (Bitmap* b = BitmapOf(dc.st.bitmap); b && b->dib) PushDib(*b);
    } else if (dc.type == DC::WindowDC) {
        if (core::Window* w = core::Find(dc.hwnd)) core::SurfaceChanged(w, r);
    }
}

QRegion Clip(DC& dc)
{
    QRegion r = dc.vis;
    if (dc.type == DC::Memory) {
        QImage* img = Target(dc);
        r = img ? QRegion(img->rect()) : QRegion();
    }
    if (dc.st.hasClip) r &= dc.st.clip.translated(dc.origin);
    return r;
}

QPoint ToSurface(const DC& dc, int x, int y)
{
    return QPoint(x - dc.st.winOrg.x + dc.st.vpOrg.x + dc.origin.x(), y - dc.st.winOrg.y + dc.st.vpOrg.y + dc.origin.y());
}

void Store(QImage& img, int x, int y, uint32_t rgb, int alpha)
{
    auto* line = reinterpret_cast<uint32_t*>(img.scanLine(y));
    uint32_t a;
    if (img.format() == QImage::Format_RGB32) a = 0xFF;
    else a = alpha < 0 ? 0 : static_cast<uint32_t>(alpha);
    line[x] = (a << 24) | (rgb & 0xFFFFFF);
}

uint32_t Rop2(int mode, uint32_t p, uint32_t d)
{
    unsigned v = static_cast<unsigned>(mode - 1) & 0xF;
    uint32_t r = 0;
    for (unsigned idx = 0; idx < 4; ++idx) {
        if (!((v >> idx) & 1)) continue;
        uint32_t pp = (idx & 2) ? p : ~p;
        uint32_t dd = (idx & 1) ? d : ~d;
        r |= pp & dd;
    }
    return r & 0xFFFFFF;
}

uint32_t Rop3(BYTE code, uint32_t p, uint32_t s, uint32_t d)
{
    switch (code) {
    case 0xCC: return s & 0xFFFFFF;
    case 0xF0: return p & 0xFFFFFF;
    case 0x00: return 0;
    case 0xFF: return 0xFFFFFF;
    default: break;
    }
    uint32_t r = 0;
    for (unsigned idx = 0; idx < 8; ++idx) {
        if (!((code >> idx) & 1)) continue;
        uint32_t pp = (idx & 4) ? p : ~p;
        uint32_t ss = (idx & 2) ? s : ~s;
        uint32_t dd = (idx & 1) ? d : ~d;
        r |= pp & ss & dd;
    }
    return r & 0xFFFFFF;
}

COLORREF ResolveColor(COLORREF c) { return c & 0xFFFFFF; }

Brush* CurrentBrush(DC& dc) { return BrushOf(dc.st.brush); }
Pen* CurrentPen(DC& dc) { return PenOf(dc.st.pen); }
Font* CurrentFont(DC& dc) { return FontOf(dc.st.font); }

static bool HatchBit(int hatch, int x, int y)
{
    x &= 7;
    y &= 7;
    switch (hatch) {
    case HS_HORIZONTAL: return y == 4;
    case HS_VERTICAL: return x == 4;
    case HS_FDIAGONAL: return x == y;
    case HS_BDIAGONAL: return x == 7 - y;
    case HS_CROSS: return x == 4 || y == 4;
    case HS_DIAGCROSS: return x == y || x == 7 - y;
    default: return false;
    }
}

bool BrushPixel(const DC& dc, const Brush* b, int sx, int sy, uint32_t& out)
{
    if (!b) return false;
    if (b->sysIndex >= 0) {
        out = Pix(core::SysColor(b->sysIndex));
        return true;
    }
    if (b->dcBrush) {
        out = Pix(dc.st.dcBrush);
        return true;
    }
    switch (b->style) {
    case BS_SOLID: out = Pix(b->color); return true;
    case BS_NULL: return false;
    case BS_HATCHED: {
        int px = sx - dc.origin.x() - dc.st.brushOrg.x, py = sy - dc.origin.y() - dc.st.brushOrg.y;
        if (HatchBit(b->hatch, px, py)) {
            out = Pix(b->color);
            return true;
        }
        if (dc.st.bkMode == OPAQUE) {
            out = Pix(dc.st.bk);
            return true;
        }
        return false;
    }
    case BS_PATTERN: {
        if (b->pattern.isNull()) return false;
        int w = b->pattern.width(), h = b->pattern.height();
        int px = ((sx - dc.origin.x() - dc.st.brushOrg.x) % w + w) % w;
        int py = ((sy - dc.origin.y() - dc.st.brushOrg.y) % h + h) % h;
        uint32_t v = reinterpret_cast<const uint32_t*>(b->pattern.constScanLine(py))[px] & 0xFFFFFF;
        if (b->monoPattern) v = v ? Pix(dc.st.bk) : Pix(dc.st.text);
        out = v;
        return true;
    }
    default: return false;
    }
}

void ApplyMask(DC& dc, const QImage& mask, QPoint maskOrigin, const std::function<bool(int, int, uint32_t&)>& colour,
               bool useRop2)
{
    QImage* img = Target(dc);
    if (!img || img->isNull()) return;
    QRegion clip = Clip(dc) & QRect(maskOrigin, mask.size()) & img->rect();
    bool mono = false;
    if (dc.type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc.st.bitmap)) mono = b->mono;
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            const uint32_t* m = reinterpret_cast<const uint32_t*>(mask.constScanLine(y - maskOrigin.y()));
            uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                if (!(m[x - maskOrigin.x()] >> 24)) continue;
                uint32_t c;
                if (!colour(x, y, c)) continue;
                uint32_t d = line[x] & 0xFFFFFF;
                uint32_t v = useRop2 ? Rop2(dc.st.rop2, c, d) : c;
                if (mono) v = (v & 0xFFFFFF) == 0 ? 0 : ((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) >= 384 ? 0xFFFFFF : 0);
                Store(*img, x, y, v);
            }
        }
    }
}

void FillRegionWith(DC& dc, const QRegion& surfaceRgn, HBRUSH brush, DWORD rop)
{
    QImage* img = Target(dc);
    if (!img || img->isNull()) return;
    BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
    Brush* b = BrushOf(brush);
    bool usesP = ((code >> 4) & 0x0F) != (code & 0x0F);
    QRegion clip = Clip(dc) & surfaceRgn & img->rect();
    bool mono = false;
    if (dc.type == DC::Memory)
        if (Bitmap* bm = BitmapOf(dc.st.bitmap)) mono = bm->mono;
    // Plain fills with a solid colour are the common case: write whole rows.
    uint32_t solid = 0;
    if (code == 0xF0 && !mono && b && (b->sysIndex >= 0 || b->dcBrush || b->style == BS_SOLID) &&
        BrushPixel(dc, b, 0, 0, solid)) {
        uint32_t a = img->format() == QImage::Format_RGB32 ? 0xFF000000u : 0;
        for (const QRect& r : clip)
            for (int y = r.top(); y <= r.bottom(); ++y) {
                uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(y));
                std::fill(line + r.left(), line + r.right() + 1, a | solid);
            }
        return;
    }
    for (const QRect& r : clip) {
        for (int y = r.top(); y <= r.bottom(); ++y) {
            uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(y));
            for (int x = r.left(); x <= r.right(); ++x) {
                uint32_t p = 0;
                if (usesP && !BrushPixel(dc, b, x, y, p)) continue;
                uint32_t v = Rop3(code, p, 0, line[x] & 0xFFFFFF);
                if (mono) v = ((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) >= 384) ? 0xFFFFFF : 0;
                Store(*img, x, y, v);
            }
        }
    }
}

HDC NewDC(DC::Type type)
{
    auto dc = std::make_unique<DC>();
    dc->type = type;
    dc->st.pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
    dc->st.brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    dc->st.font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
    return static_cast<HDC>(Register(std::move(dc)));
}

HDC CreateWindowDC(core::Window* w, bool wholeWindow, const QRegion* paintClip)
{
    // Windows of CS_OWNDC classes keep one DC whose attributes persist between uses.
    bool own = !wholeWindow && (w->cls->style & (CS_OWNDC | CS_CLASSDC));
    HDC h = own && DCOf(w->ownDC) ? w->ownDC : NewDC(DC::WindowDC);
    DC* dc = DCOf(h);
    if (own) {
        dc->owned = true;
        w->ownDC = h;
    }
    dc->hwnd = w->handle;
    QRect client(w->client.left, w->client.top, w->client.right - w->client.left, w->client.bottom - w->client.top);
    if (wholeWindow) {
        dc->origin = QPoint(0, 0);
        dc->vis = QRegion(0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top);
    } else {
        dc->origin = client.topLeft();
        dc->vis = QRegion(client);
        if (paintClip) dc->vis &= paintClip->translated(client.topLeft());
    }
    return h;
}

HDC CreateDesktopDC()
{
    auto prof = win::CurrentDisplayProfile();
    RECT u = prof.monitors.front().rect;
    for (auto& m : prof.monitors) UnionRect(&u, &u, &m.rect);
    {
        std::lock_guard lock(g_mutex);
        QSize size(u.right - u.left, u.bottom - u.top);
        if (!g_desktop) g_desktop = new QImage();
        if (g_desktop->size() != size) {
            *g_desktop = QImage(size, QImage::Format_RGB32);
            g_desktop->fill(0xFF000000u);
        }
    }
    HDC h = NewDC(DC::Desktop);
    DC* dc = DCOf(h);
    dc->origin = QPoint(-u.left, -u.top);
    dc->vis = QRegion(g_desktop->rect());
    return h;
}

void ReleaseWindowDC(HDC hdc)
{
    DC* dc = DCOf(hdc);
    if (dc && !dc->owned) DeleteDC(hdc);
}

void DestroyOwnDC(core::Window* w)
{
    if (DC* dc = DCOf(w->ownDC)) {
        dc->owned = false;
        DeleteDC(w->ownDC);
    }
    w->ownDC = nullptr;
}

core::Window* WindowOfDC(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc && dc->type == DC::WindowDC ? core::Find(dc->hwnd) : nullptr;
}

QRegion* RegionOf(HRGN rgn)
{
    Region* r = RegionObj(rgn);
    return r ? &r->rgn : nullptr;
}

QImage DesktopImage()
{
    std::lock_guard lock(g_mutex);
    return g_desktop ? *g_desktop : QImage();
}

// DIB layout <-> image ------------------------------------------------------------------------
static int Stride(int width, int bpp) { return ((width * bpp + 31) / 32) * 4; }

static uint32_t ReadDibPixel(const uint8_t* row, int x, int bpp, const std::vector<RGBQUAD>& pal)
{
    switch (bpp) {
    case 32: {
        uint32_t v;
        std::memcpy(&v, row + x * 4, 4);
        return v; // B,G,R,A in memory = 0xAARRGGBB
    }
    case 24: return 0xFF000000u | (row[x * 3 + 2] << 16) | (row[x * 3 + 1] << 8) | row[x * 3];
    case 16: {
        uint16_t v = static_cast<uint16_t>(row[x * 2] | (row[x * 2 + 1] << 8));
        uint32_t r = ((v >> 10) & 31) * 255 / 31, g = ((v >> 5) & 31) * 255 / 31, b = (v & 31) * 255 / 31;
        return 0xFF000000u | (r << 16) | (g << 8) | b;
    }
    case 8:
    case 4:
    case 1: {
        int idx;
        if (bpp == 8) idx = row[x];
        else if (bpp == 4) idx = (row[x / 2] >> ((1 - x % 2) * 4)) & 0xF;
        else idx = (row[x / 8] >> (7 - x % 8)) & 1;
        if (idx < static_cast<int>(pal.size()))
            return 0xFF000000u | (pal[idx].rgbRed << 16) | (pal[idx].rgbGreen << 8) | pal[idx].rgbBlue;
        return bpp == 1 && idx ? 0xFFFFFFFFu : 0xFF000000u;
    }
    default: return 0xFF000000u;
    }
}

static int NearestIndex(uint32_t v, const std::vector<RGBQUAD>& pal)
{
    int best = 0;
    long bestD = LONG_MAX;
    for (size_t i = 0; i < pal.size(); ++i) {
        long dr = static_cast<long>((v >> 16) & 0xFF) - pal[i].rgbRed;
        long dg = static_cast<long>((v >> 8) & 0xFF) - pal[i].rgbGreen;
        long db = static_cast<long>(v & 0xFF) - pal[i].rgbBlue;
        long d = dr * dr + dg * dg + db * db;
        if (d < bestD) {
            bestD = d;
            best = static_cast<int>(i);
        }
    }
    return best;
}

static void WriteDibPixel(uint8_t* row, int x, int bpp, uint32_t v, const std::vector<RGBQUAD>& pal)
{
    switch (bpp) {
    case 32: std::memcpy(row + x * 4, &v, 4); break;
    case 24:
        row[x * 3] = v & 0xFF;
        row[x * 3 + 1] = (v >> 8) & 0xFF;
        row[x * 3 + 2] = (v >> 16) & 0xFF;
        break;
    case 16: {
        uint16_t p = static_cast<uint16_t>((((v >> 19) & 31) << 10) | (((v >> 11) & 31) << 5) | ((v >> 3) & 31));
        row[x * 2] = p & 0xFF;
        row[x * 2 + 1] = p >> 8;
        break;
    }
    case 8: row[x] = static_cast<uint8_t>(NearestIndex(v, pal)); break;
    case 4: {
        int i = NearestIndex(v, pal);
        int shift = (1 - x % 2) * 4;
        row[x / 2] = static_cast<uint8_t>((row[x / 2] & ~(0xF << shift)) | (i << shift));
        break;
    }
    case 1: {
        int i = pal.size() >= 2 ? NearestIndex(v, pal) : ((v & 0xFFFFFF) == 0xFFFFFF ? 1 : 0);
        if (i) row[x / 8] |= static_cast<uint8_t>(0x80 >> (x % 8));
        else row[x / 8] &= static_cast<uint8_t>(~(0x80 >> (x % 8)));
        break;
    }
    default: break;
    }
}

// Copies rows of a DIB (bottom-up when height > 0) into image rows.
static void DibToImage(const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& pal, const uint8_t* bits, QImage& img,
                       int firstScan, int lines)
{
    int w = h.biWidth, ht = std::abs(h.biHeight);
    bool topDown = h.biHeight < 0;
    int stride = Stride(w, h.biBitCount);
    bool keepAlpha = img.format() != QImage::Format_RGB32;
    for (int i = 0; i < lines; ++i) {
        int scan = firstScan + i;
        if (scan < 0 || scan >= ht) continue;
        int y = topDown ? scan : ht - 1 - scan;
        if (y >= img.height()) continue;
        const uint8_t* row = bits + static_cast<size_t>(i) * stride;
        auto* out = reinterpret_cast<uint32_t*>(img.scanLine(y));
        for (int x = 0; x < std::min(w, img.width()); ++x) {
            uint32_t v = ReadDibPixel(row, x, h.biBitCount, pal);
            out[x] = keepAlpha ? v : (v | 0xFF000000u);
        }
    }
}

static void ImageToDib(const QImage& img, const BITMAPINFOHEADER& h, const std::vector<RGBQUAD>& pal, uint8_t* bits,
                       int firstScan, int lines)
{
    int w = h.biWidth, ht = std::abs(h.biHeight);
    bool topDown = h.biHeight < 0;
    int stride = Stride(w, h.biBitCount);
    bool rgb32 = img.format() == QImage::Format_RGB32;
    for (int i = 0; i < lines; ++i) {
        int scan = firstScan + i;
        if (scan < 0 || scan >= ht) continue;
        int y = topDown ? scan : ht - 1 - scan;
        uint8_t* row = bits + static_cast<size_t>(i) * stride;
        if (y >= img.height()) continue;
        const auto* in = reinterpret_cast<const uint32_t*>(img.constScanLine(y));
        for (int x = 0; x < std::min(w, img.width()); ++x) {
            uint32_t v = in[x];
            if (rgb32 && h.biBitCount == 32) v &= 0x00FFFFFF; // device pixels carry no alpha
            WriteDibPixel(row, x, h.biBitCount, v, pal);
        }
    }
}

void PullDib(Bitmap& b)
{
    if (!b.dib) return;
    DibToImage(b.header, b.palette, b.bits.data(), b.img, 0, std::abs(b.header.biHeight));
}

void PushDib(Bitmap& b)
{
    if (!b.dib) return;
    ImageToDib(b.img, b.header, b.palette, b.bits.data(), 0, std::abs(b.header.biHeight));
}

static std::vector<RGBQUAD> PaletteOf(const BITMAPINFO* bmi)
{
    std::vector<RGBQUAD> pal;
    int bpp = bmi->bmiHeader.biBitCount;
    if (bpp > 8) return pal;
    int n = bmi->bmiHeader.biClrUsed ? static_cast<int>(bmi->bmiHeader.biClrUsed) : (1 << bpp);
    n = std::min(n, 1 << bpp);
    pal.assign(bmi->bmiColors, bmi->bmiColors + n);
    return pal;
}

static bool ValidDibHeader(const BITMAPINFOHEADER& h)
{
    if (h.biWidth <= 0 || h.biHeight == 0) return false;
    if (h.biCompression != BI_RGB && !(h.biCompression == BI_BITFIELDS && (h.biBitCount == 32 || h.biBitCount == 16)))
        return false;
    switch (h.biBitCount) {
    case 1: case 4: case 8: case 16: case 24: case 32: return true;
    default: return false;
    }
}

// Exposed to the blitters: an image of a DIB given by pointer.
QImage ImageFromDib(const BITMAPINFO* bmi, const void* bits)
{
    const auto& h = bmi->bmiHeader;
    if (!ValidDibHeader(h) || !bits) return {};
    QImage img(h.biWidth, std::abs(h.biHeight), h.biBitCount == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    DibToImage(h, PaletteOf(bmi), static_cast<const uint8_t*>(bits), img, 0, std::abs(h.biHeight));
    return img;
}

} // namespace win::gdi

using namespace win::gdi;
namespace core = win::core;

// -------------------------------------------------------------------------------------------------
// Objects
// -------------------------------------------------------------------------------------------------
HGDIOBJ GetStockObject(int index)
{
    if (index < 0 || index >= 20) return nullptr;
    std::lock_guard lock(g_mutex);
    if (!g_stock[index]) g_stock[index] = MakeStock(index);
    return g_stock[index];
}

HPEN CreatePen(int style, int width, COLORREF color)
{
    int s = style & PS_STYLE_MASK;
    if (s > PS_ALTERNATE || s == 7) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto p = std::make_unique<Pen>();
    p->style = s;
    p->width = std::max(width, 0);
    p->color = color & 0xFFFFFF;
    if (p->width > 1 && s >= PS_DASH && s <= PS_DASHDOTDOT && !(style & PS_GEOMETRIC)) p->style = PS_SOLID;
    return static_cast<HPEN>(Register(std::move(p)));
}

HPEN CreatePenIndirect(const LOGPEN* lp)
{
    if (!lp) return nullptr;
    return CreatePen(static_cast<int>(lp->lopnStyle), lp->lopnWidth.x, lp->lopnColor);
}

HBRUSH CreateSolidBrush(COLORREF color)
{
    auto b = std::make_unique<Brush>();
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateHatchBrush(int hatch, COLORREF color)
{
    if (hatch < HS_HORIZONTAL || hatch > HS_DIAGCROSS) return nullptr;
    auto b = std::make_unique<Brush>();
    b->style = BS_HATCHED;
    b->hatch = hatch;
    b->color = color & 0xFFFFFF;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreatePatternBrush(HBITMAP bitmap)
{
    Bitmap* bm = BitmapOf(bitmap);
    if (!bm) return nullptr;
    if (bm->dib) PullDib(*bm);
    auto b = std::make_unique<Brush>();
    b->style = BS_PATTERN;
    b->pattern = bm->img.convertToFormat(QImage::Format_RGB32); // the brush keeps its own copy
    b->monoPattern = bm->mono;
    return static_cast<HBRUSH>(Register(std::move(b)));
}

HBRUSH CreateBrushIndirect(const LOGBRUSH* lb)
{
    if (!lb) return nullptr;
    switch (lb->lbStyle) {
    case BS_SOLID: return CreateSolidBrush(lb->lbColor);
    case BS_NULL: return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
    case BS_HATCHED: return CreateHatchBrush(static_cast<int>(lb->lbHatch), lb->lbColor);
    case BS_PATTERN: return CreatePatternBrush(reinterpret_cast<HBITMAP>(lb->lbHatch));
    default: return nullptr;
    }
}

HFONT CreateFontIndirect(const LOGFONTW* lf)
{
    if (!lf) return nullptr;
    auto f = std::make_unique<Font>();
    f->lf = *lf;
    f->lf.lfFaceName[LF_FACESIZE - 1] = 0;
    return static_cast<HFONT>(Register(std::move(f)));
}

HFONT CreateFont(int height, int width, int escapement, int orientation, int weight, DWORD italic, DWORD underline,
                 DWORD strikeOut, DWORD charSet, DWORD outPrecision, DWORD clipPrecision, DWORD quality,
                 DWORD pitchAndFamily, LPCWSTR faceName)
{
    LOGFONTW lf{};
    lf.lfHeight = height;
    lf.lfWidth = width;
    lf.lfEscapement = escapement;
    lf.lfOrientation = orientation;
    lf.lfWeight = weight;
    lf.lfItalic = static_cast<BYTE>(italic);
    lf.lfUnderline = static_cast<BYTE>(underline);
    lf.lfStrikeOut = static_cast<BYTE>(strikeOut);
    lf.lfCharSet = static_cast<BYTE>(charSet);
    lf.lfOutPrecision = static_cast<BYTE>(outPrecision);
    lf.lfClipPrecision = static_cast<BYTE>(clipPrecision);
    lf.lfQuality = static_cast<BYTE>(quality);
    lf.lfPitchAndFamily = static_cast<BYTE>(pitchAndFamily);
    if (faceName) {
        size_t n = std::min<size_t>(std::char_traits<char16_t>::length(faceName), LF_FACESIZE - 1);
        std::copy(faceName, faceName + n, lf.lfFaceName);
    }
    return CreateFontIndirect(&lf);
}

static HBITMAP NewBitmap(int width, int height, bool mono, int bpp)
{
    auto b = std::make_unique<Bitmap>();
    b->img = QImage(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32);
    b->img.fill(mono ? 0xFF000000u : 0xFF000000u);
    b->mono = mono;
    b->bpp = mono ? 1 : bpp;
    return static_cast<HBITMAP>(Register(std::move(b)));
}

HBITMAP CreateBitmap(int width, int height, UINT planes, UINT bitsPerPixel, const void* bits)
{
    if (width < 0 || height < 0 || planes != 1 || (bitsPerPixel != 1 && bitsPerPixel != 8 && bitsPerPixel != 16 &&
                                                    bitsPerPixel != 24 && bitsPerPixel != 32 && bitsPerPixel != 4)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (width == 0 || height == 0) return static_cast<HBITMAP>(NewBitmap(1, 1, true, 1));
    HBITMAP h = NewBitmap(width, height, bitsPerPixel == 1, static_cast<int>(bitsPerPixel));
    if (bits) {
        // Device-dependent rows are top-down and padded to 16 bits.
        Bitmap* b = BitmapOf(h);
        int stride = ((width * static_cast<int>(bitsPerPixel) + 15) / 16) * 2;
        std::vector<RGBQUAD> pal;
        if (bitsPerPixel == 1) pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        for (int y = 0; y < height; ++y) {
            const uint8_t* row = static_cast<const uint8_t*>(bits) + static_cast<size_t>(y) * stride;
            auto* out = reinterpret_cast<uint32_t*>(b->img.scanLine(y));
            for (int x = 0; x < width; ++x) out[x] = ReadDibPixel(row, x, static_cast<int>(bitsPerPixel), pal) | 0xFF000000u;
        }
    }
    return h;
}

HBITMAP CreateCompatibleBitmap(HDC hdc, int width, int height)
{
    DC* dc = DCOf(hdc);
    if (!dc || width < 0 || height < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A memory DC yields bitmaps like the one selected into it (monochrome for a fresh DC).
    bool mono = false;
    if (dc->type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc->st.bitmap)) mono = b->mono;
    if (width == 0 || height == 0) return NewBitmap(1, 1, true, 1);
    return NewBitmap(width, height, mono, win::CurrentDisplayProfile().bitsPerPixel);
}

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* bmi, UINT usage, void** bitsOut, HANDLE section, DWORD)
{
    if (bitsOut) *bitsOut = nullptr;
    if (!bmi || !ValidDibHeader(bmi->bmiHeader) || section || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const auto& h = bmi->bmiHeader;
    auto b = std::make_unique<Bitmap>();
    b->dib = true;
    b->header = h;
    b->header.biSize = sizeof(BITMAPINFOHEADER);
    b->header.biSizeImage = static_cast<DWORD>(Stride(h.biWidth, h.biBitCount) * std::abs(h.biHeight));
    b->palette = PaletteOf(bmi);
    b->bpp = h.biBitCount;
    b->mono = h.biBitCount == 1;
    b->bits.assign(b->header.biSizeImage, 0);
    b->img = QImage(h.biWidth, std::abs(h.biHeight), h.biBitCount == 32 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    PullDib(*b);
    if (bitsOut) *bitsOut = b->bits.data();
    return static_cast<HBITMAP>(Register(std::move(b)));
}

HBITMAP CreateDIBitmap(HDC hdc, const BITMAPINFOHEADER* header, DWORD init, const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    if (!header) return nullptr;
    HBITMAP h = CreateCompatibleBitmap(hdc, header->biWidth, std::abs(header->biHeight));
    if (h && (init & CBM_INIT) && bits && bmi) SetDIBits(hdc, h, 0, static_cast<UINT>(std::abs(header->biHeight)), bits, bmi, usage);
    return h;
}

int GetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, LPVOID bits, LPBITMAPINFO bmi, UINT usage)
{
    Bitmap* b = BitmapOf(bitmap);
    if (!b || !bmi || usage != DIB_RGB_COLORS) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (b->selected > 0 && b->dib) PullDib(*b);
    auto& h = bmi->bmiHeader;
    if (!bits) {
        if (h.biBitCount == 0) {
            h.biWidth = b->img.width();
            h.biHeight = b->img.height();
            h.biPlanes = 1;
            h.biBitCount = static_cast<WORD>(b->mono ? 1 : b->bpp);
            h.biCompression = BI_RGB;
        }
        h.biSizeImage = static_cast<DWORD>(Stride(h.biWidth, h.biBitCount) * std::abs(h.biHeight));
        return static_cast<int>(std::abs(h.biHeight));
    }
    if (!ValidDibHeader(h) || h.biWidth != b->img.width()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::vector<RGBQUAD> pal;
    if (h.biBitCount == 1) {
        pal = {RGBQUAD{0, 0, 0, 0}, RGBQUAD{255, 255, 255, 0}};
        bmi->bmiColors[0] = pal[0];
        (&bmi->bmiColors[0])[1] = pal[1];
    } else if (h.biBitCount <= 8) {
        pal = PaletteOf(bmi);
    }
    int total = b->img.height();
    int n = std::max(0, std::min<int>(static_cast<int>(lines), total - static_cast<int>(start)));
    BITMAPINFOHEADER hh = h;
    hh.biHeight = h.biHeight < 0 ? -total : total;
    // Rows are produced relative to 'start' in DIB scan order.
    ImageToDib(b->img, hh, pal, static_cast<uint8_t*>(bits) - 0, static_cast<int>(start), n);
    return n;
}

int SetDIBits(HDC, HBITMAP bitmap, UINT start, UINT lines, const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    Bitmap* b = BitmapOf(bitmap);
    if (!b || !bmi || !bits || usage != DIB_RGB_COLORS || !ValidDibHeader(bmi->bmiHeader)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    BITMAPINFOHEADER hh = bmi->bmiHeader;
    int total = std::abs(hh.biHeight);
    int n = std::max(0, std::min<int>(static_cast<int>(lines), total - static_cast<int>(start)));
    DibToImage(hh, PaletteOf(bmi), static_cast<const uint8_t*>(bits), b->img, static_cast<int>(start), n);
    if (b->img.format() == QImage::Format_RGB32)
        for (int y = 0; y < b->img.height(); ++y) {
            auto* l = reinterpret_cast<uint32_t*>(b->img.scanLine(y));
            for (int x = 0; x < b->img.width(); ++x) l[x] |= 0xFF000000u;
        }
    if (b->mono)
        for (int y = 0; y < b->img.height(); ++y) {
            auto* l = reinterpret_cast<uint32_t*>(b->img.scanLine(y));
            for (int x = 0; x < b->img.width(); ++x) {
                uint32_t v = l[x];
                l[x] = ((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) >= 384) ? 0xFFFFFFFFu : 0xFF000000u;
            }
        }
    if (b->dib) PushDib(*b);
    return n;
}

BOOL GetBitmapDimensionEx(HBITMAP bitmap, SIZE* size)
{
    Bitmap* b = BitmapOf(bitmap);
    if (!b || !size) return FALSE;
    *size = SIZE{0, 0};
    return TRUE;
}

DWORD GetObjectType(HGDIOBJ obj)
{
    Object* o = Get(obj);
    if (!o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (o->kind == Kind::DC) {
        auto* dc = static_cast<DC*>(o);
        return dc->type == DC::Memory && !dc->print ? OBJ_MEMDC : OBJ_DC;
    }
    return static_cast<DWORD>(o->kind);
}

int GetObject(HGDIOBJ obj, int size, LPVOID out)
{
    Object* o = Get(obj);
    if (!o) return 0;
    switch (o->kind) {
    case Kind::Pen: {
        auto* p = static_cast<Pen*>(o);
        if (!out) return sizeof(LOGPEN);
        if (size < static_cast<int>(sizeof(LOGPEN))) return 0;
        *static_cast<LOGPEN*>(out) = LOGPEN{static_cast<UINT>(p->style), POINT{p->width, 0}, p->color};
        return sizeof(LOGPEN);
    }
    case Kind::Brush: {
        auto* b = static_cast<Brush*>(o);
        if (!out) return sizeof(LOGBRUSH);
        if (size < static_cast<int>(sizeof(LOGBRUSH))) return 0;
        COLORREF c = b->sysIndex >= 0 ? core::SysColor(b->sysIndex) : b->color;
        *static_cast<LOGBRUSH*>(out) = LOGBRUSH{b->style, c, static_cast<ULONG_PTR>(b->hatch)};
        return sizeof(LOGBRUSH);
    }
    case Kind::Font: {
        if (!out) return sizeof(LOGFONTW);
        int n = std::min<int>(size, sizeof(LOGFONTW));
        std::memcpy(out, &static_cast<Font*>(o)->lf, static_cast<size_t>(n));
        return n;
    }
    case Kind::Bitmap: {
        auto* b = static_cast<Bitmap*>(o);
        int bpp = b->mono ? 1 : b->bpp;
        BITMAP bm{0, b->img.width(), b->img.height(), Stride(b->img.width(), bpp), 1, static_cast<WORD>(bpp),
                  b->dib ? b->bits.data() : nullptr};
        if (b->dib && b->header.biHeight > 0) bm.bmWidthBytes = Stride(b->img.width(), bpp);
        if (!out) return b->dib ? sizeof(DIBSECTION) : sizeof(BITMAP);
        if (b->dib && size >= static_cast<int>(sizeof(DIBSECTION))) {
            DIBSECTION ds{};
            ds.dsBm = bm;
            ds.dsBmih = b->header;
            *static_cast<DIBSECTION*>(out) = ds;
            return sizeof(DIBSECTION);
        }
        if (size < static_cast<int>(sizeof(BITMAP))) return 0;
        *static_cast<BITMAP*>(out) = bm;
        return sizeof(BITMAP);
    }
    default: return 0;
    }
}

BOOL DeleteObject(HGDIOBJ obj)
{
    std::lock_guard lock(g_mutex);
    auto it = Table().find(reinterpret_cast<uintptr_t>(obj));
    if (it == Table().end() || it->second->kind == Kind::DC) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (it->second->stock) return TRUE;
    if (it->second->selected > 0) return FALSE; // still selected into a device context
    Table().erase(it);
    return TRUE;
}

BOOL GdiFlush() { return TRUE; }

int win::AddDrawingObserver(DrawingObserver observer)
{
    std::lock_guard lock(g_drawObsMutex);
    auto list = g_drawObs ? std::make_shared<std::vector<std::pair<int, DrawingObserver>>>(*g_drawObs)
                          : std::make_shared<std::vector<std::pair<int, DrawingObserver>>>();
    int id = g_nextDrawObs++;
    list->emplace_back(id, std::move(observer));
    g_drawObs = list;
    return id;
}

void win::RemoveDrawingObserver(int cookie)
{
    std::lock_guard lock(g_drawObsMutex);
    if (!g_drawObs) return;
    auto list = std::make_shared<std::vector<std::pair<int, DrawingObserver>>>(*g_drawObs);
    list->erase(std::remove_if(list->begin(), list->end(), [&](auto& p) { return p.first == cookie; }), list->end());
    g_drawObs = list;
}

size_t win::LiveGdiObjectCount()
{
    std::lock_guard lock(g_mutex);
    size_t n = 0;
    for (auto& [k, o] : Table())
        if (!o->stock) ++n;
    return n;
}

// -------------------------------------------------------------------------------------------------
// Device contexts
// -------------------------------------------------------------------------------------------------
HDC CreateCompatibleDC(HDC hdc)
{
    if (hdc && !DCOf(hdc)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    static HBITMAP defaultBitmap = [] {
        HBITMAP b = NewBitmap(1, 1, true, 1);
        BitmapOf(b)->stock = true;
        return b;
    }();
    HDC h = NewDC(DC::Memory);
    DC* dc = DCOf(h);
    dc->st.bitmap = defaultBitmap;
    return h;
}

static void Unselect(HGDIOBJ h)
{
    if (Object* o = Get(h)) o->selected = std::max(0, o->selected - 1);
}

static void SelectRef(HGDIOBJ h)
{
    if (Object* o = Get(h)) o->selected++;
}

static void ReleaseState(DCState& st)
{
    Unselect(st.pen);
    Unselect(st.brush);
    Unselect(st.font);
    Unselect(st.bitmap);
}

BOOL DeleteDC(HDC hdc)
{
    DC* dc = DCOf(hdc);
    if (!dc) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    HBITMAP page = dc->print ? EndPrinting(*dc) : nullptr;
    ReleaseState(dc->st);
    for (auto& s : dc->saved) ReleaseState(s);
    {
        std::lock_guard lock(g_mutex);
        Table().erase(reinterpret_cast<uintptr_t>(hdc));
    }
    if (page) DeleteObject(page);
    return TRUE;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ obj)
{
    DC* dc = DCOf(hdc);
    Object* o = Get(obj);
    if (!dc || !o) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    HGDIOBJ old = nullptr;
    switch (o->kind) {
    case Kind::Pen: old = dc->st.pen; dc->st.pen = static_cast<HPEN>(obj); break;
    case Kind::Brush: old = dc->st.brush; dc->st.brush = static_cast<HBRUSH>(obj); break;
    case Kind::Font: old = dc->st.font; dc->st.font = static_cast<HFONT>(obj); break;
    case Kind::Bitmap: {
        if (dc->type != DC::Memory) return nullptr;
        auto* b = static_cast<Bitmap*>(o);
        if (b->selected > 0 && !b->stock && dc->st.bitmap != obj) return nullptr; // one DC at a time
        old = dc->st.bitmap;
        dc->st.bitmap = static_cast<HBITMAP>(obj);
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        break;
    }
    case Kind::Region: {
        int r = SelectClipRgn(hdc, static_cast<HRGN>(obj));
        return reinterpret_cast<HGDIOBJ>(static_cast<intptr_t>(r));
    }
    default: return nullptr;
    }
    SelectRef(obj);
    Unselect(old);
    return old;
}

HGDIOBJ GetCurrentObject(HDC hdc, UINT type)
{
    DC* dc = DCOf(hdc);
    if (!dc) return nullptr;
    switch (type) {
    case OBJ_PEN: return dc->st.pen;
    case OBJ_BRUSH: return dc->st.brush;
    case OBJ_FONT: return dc->st.font;
    case OBJ_BITMAP: return dc->st.bitmap;
    default: return nullptr;
    }
}

int SaveDC(HDC hdc)
{
    DC* dc = DCOf(hdc);
    if (!dc) return 0;
    dc->saved.push_back(dc->st);
    SelectRef(dc->st.pen);
    SelectRef(dc->st.brush);
    SelectRef(dc->st.font);
    SelectRef(dc->st.bitmap);
    return static_cast<int>(dc->saved.size());
}

BOOL RestoreDC(HDC hdc, int saved)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    int n = static_cast<int>(dc->saved.size());
    int target = saved < 0 ? n + saved + 1 : saved;
    if (target < 1 || target > n) return FALSE;
    ReleaseState(dc->st);
    dc->st = dc->saved[static_cast<size_t>(target - 1)];
    for (int i = target; i < n; ++i) ReleaseState(dc->saved[static_cast<size_t>(i)]);
    dc->saved.resize(static_cast<size_t>(target - 1));
    return TRUE;
}

int GetDeviceCaps(HDC hdc, int index)
{
    DC* dc = DCOf(hdc);
    if (!dc) return 0;
    if (int v = 0; dc->print && PrinterCaps(*dc, index, v)) return v;
    auto prof = win::CurrentDisplayProfile();
    int bpp = prof.bitsPerPixel;
    if (dc->type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc->st.bitmap)) bpp = b->mono ? 1 : b->bpp;
    const RECT& m = prof.monitors.front().rect;
    switch (index) {
    case DRIVERVERSION: return 0x4000;
    case TECHNOLOGY: return DT_RASDISPLAY;
    case HORZRES: case DESKTOPHORZRES: return m.right - m.left;
    case VERTRES: case DESKTOPVERTRES: return m.bottom - m.top;
    case HORZSIZE: return MulDiv(m.right - m.left, 254, prof.dpi * 10);
    case VERTSIZE: return MulDiv(m.bottom - m.top, 254, prof.dpi * 10);
    case BITSPIXEL: return bpp;
    case PLANES: return 1;
    case NUMCOLORS: return bpp <= 8 ? (1 << bpp) : -1;
    case NUMBRUSHES: case NUMPENS: return -1;
    case NUMFONTS: return 0;
    case LOGPIXELSX: case LOGPIXELSY: return prof.dpi;
    case SIZEPALETTE: return bpp <= 8 ? (1 << bpp) : 0;
    case COLORRES: return bpp <= 8 ? 18 : 24;
    case RASTERCAPS: return RC_BITBLT | RC_STRETCHBLT | RC_DI_BITMAP | RC_STRETCHDIB;
    case SHADEBLENDCAPS: return SB_CONST_ALPHA | SB_PIXEL_ALPHA | SB_GRAD_RECT | SB_GRAD_TRI;
    default: return 0;
    }
}

#define DC_GETSET(Name, field, Type)                                                                                   \
    Type Set##Name(HDC hdc, Type v)                                                                                    \
    {                                                                                                                  \
        DC* dc = DCOf(hdc);                                                                                            \
        if (!dc) return 0;                                                                                             \
        Type old = dc->st.field;                                                                                       \
        dc->st.field = v;                                                                                              \
        return old;                                                                                                    \
    }                                                                                                                  \
    Type Get##Name(HDC hdc)                                                                                            \
    {                                                                                                                  \
        DC* dc = DCOf(hdc);                                                                                            \
        return dc ? dc->st.field : 0;                                                                                  \
    }
DC_GETSET(TextAlign, align, UINT)
DC_GETSET(MapMode, mapMode, int)
#undef DC_GETSET

COLORREF SetTextColor(HDC hdc, COLORREF c)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF o = dc->st.text;
    dc->st.text = c & 0xFFFFFF;
    return o;
}
COLORREF GetTextColor(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc ? dc->st.text : CLR_INVALID;
}
COLORREF SetBkColor(HDC hdc, COLORREF c)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF o = dc->st.bk;
    dc->st.bk = c & 0xFFFFFF;
    return o;
}
COLORREF GetBkColor(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc ? dc->st.bk : CLR_INVALID;
}
int SetBkMode(HDC hdc, int mode)
{
    DC* dc = DCOf(hdc);
    if (!dc || (mode != OPAQUE && mode != TRANSPARENT)) return 0;
    int o = dc->st.bkMode;
    dc->st.bkMode = mode;
    return o;
}
int GetBkMode(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc ? dc->st.bkMode : 0;
}
int SetROP2(HDC hdc, int mode)
{
    DC* dc = DCOf(hdc);
    if (!dc || mode < R2_BLACK || mode > R2_WHITE) return 0;
    int o = dc->st.rop2;
    dc->st.rop2 = mode;
    return o;
}
int GetROP2(HDC hdc)
{
    DC* dc = DCOf(hdc);
    return dc ? dc->st.rop2 : 0;
}
int SetPolyFillMode(HDC hdc, int mode)
{
    DC* dc = DCOf(hdc);
    if (!dc) return 0;
    int o = dc->st.polyFill;
    dc->st.polyFill = mode;
    return o;
}
int SetStretchBltMode(HDC hdc, int mode)
{
    DC* dc = DCOf(hdc);
    if (!dc) return 0;
    int o = dc->st.stretchMode;
    dc->st.stretchMode = mode;
    return o;
}
COLORREF SetDCBrushColor(HDC hdc, COLORREF c)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF o = dc->st.dcBrush;
    dc->st.dcBrush = c & 0xFFFFFF;
    return o;
}
COLORREF SetDCPenColor(HDC hdc, COLORREF c)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    COLORREF o = dc->st.dcPen;
    dc->st.dcPen = c & 0xFFFFFF;
    return o;
}

static BOOL SetOrg(HDC hdc, POINT DCState::*field, int x, int y, LPPOINT old, bool offset)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    POINT& p = dc->st.*field;
    if (old) *old = p;
    if (offset) {
        p.x += x;
        p.y += y;
    } else {
        p = POINT{x, y};
    }
    return TRUE;
}
BOOL SetViewportOrgEx(HDC h, int x, int y, LPPOINT o) { return SetOrg(h, &DCState::vpOrg, x, y, o, false); }
BOOL OffsetViewportOrgEx(HDC h, int x, int y, LPPOINT o) { return SetOrg(h, &DCState::vpOrg, x, y, o, true); }
BOOL SetWindowOrgEx(HDC h, int x, int y, LPPOINT o) { return SetOrg(h, &DCState::winOrg, x, y, o, false); }
BOOL OffsetWindowOrgEx(HDC h, int x, int y, LPPOINT o) { return SetOrg(h, &DCState::winOrg, x, y, o, true); }
BOOL SetBrushOrgEx(HDC h, int x, int y, LPPOINT o) { return SetOrg(h, &DCState::brushOrg, x, y, o, false); }
BOOL GetViewportOrgEx(HDC hdc, LPPOINT p)
{
    DC* dc = DCOf(hdc);
    if (!dc || !p) return FALSE;
    *p = dc->st.vpOrg;
    return TRUE;
}
BOOL GetWindowOrgEx(HDC hdc, LPPOINT p)
{
    DC* dc = DCOf(hdc);
    if (!dc || !p) return FALSE;
    *p = dc->st.winOrg;
    return TRUE;
}
BOOL LPtoDP(HDC hdc, LPPOINT pts, int count)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    for (int i = 0; i < count; ++i) {
        pts[i].x += dc->st.vpOrg.x - dc->st.winOrg.x;
        pts[i].y += dc->st.vpOrg.y - dc->st.winOrg.y;
    }
    return TRUE;
}
BOOL DPtoLP(HDC hdc, LPPOINT pts, int count)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    for (int i = 0; i < count; ++i) {
        pts[i].x -= dc->st.vpOrg.x - dc->st.winOrg.x;
        pts[i].y -= dc->st.vpOrg.y - dc->st.winOrg.y;
    }
    return TRUE;
}

// -------------------------------------------------------------------------------------------------
// Regions and clipping
// -------------------------------------------------------------------------------------------------
static int Complexity(const QRegion& r)
{
    if (r.isEmpty()) return NULLREGION;
    return r.rectCount() == 1 ? SIMPLEREGION : COMPLEXREGION;
}

static HRGN NewRegion(const QRegion& r)
{
    auto o = std::make_unique<Region>();
    o->rgn = r;
    return static_cast<HRGN>(Register(std::move(o)));
}

static QRect Norm(int l, int t, int r, int b)
{
    if (l > r) std::swap(l, r);
    if (t > b) std::swap(t, b);
    return QRect(l, t, r - l, b - t);
}

HRGN CreateRectRgn(int l, int t, int r, int b) { return NewRegion(QRegion(Norm(l, t, r, b))); }
HRGN CreateRectRgnIndirect(const RECT* rc) { return rc ? CreateRectRgn(rc->left, rc->top, rc->right, rc->bottom) : nullptr; }
HRGN CreateEllipticRgn(int l, int t, int r, int b) { return NewRegion(QRegion(Norm(l, t, r, b), QRegion::Ellipse)); }
HRGN CreateRoundRectRgn(int l, int t, int r, int b, int w, int h)
{
    QRect rc = Norm(l, t, r, b);
    QRegion rg(rc.adjusted(w / 2, 0, -w / 2, 0));
    rg += QRegion(rc.adjusted(0, h / 2, 0, -h / 2));
    for (QPoint c : {rc.topLeft(), QPoint(rc.right() - w + 1, rc.top()), QPoint(rc.left(), rc.bottom() - h + 1),
                     QPoint(rc.right() - w + 1, rc.bottom() - h + 1)})
        rg += QRegion(QRect(c, QSize(w, h)), QRegion::Ellipse) & rc;
    return NewRegion(rg);
}
HRGN CreatePolygonRgn(const POINT* pts, int count, int fillMode)
{
    if (!pts || count < 3) return NewRegion(QRegion());
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << QPoint(pts[i].x, pts[i].y);
    return NewRegion(QRegion(poly, fillMode == WINDING ? Qt::WindingFill : Qt::OddEvenFill));
}

int CombineRgn(HRGN dst, HRGN a, HRGN b, int mode)
{
    Region* d = RegionObj(dst);
    Region* ra = RegionObj(a);
    Region* rb = mode == RGN_COPY ? nullptr : RegionObj(b);
    if (!d || !ra || (mode != RGN_COPY && !rb)) return ERROR;
    QRegion r;
    switch (mode) {
    case RGN_AND: r = ra->rgn & rb->rgn; break;
    case RGN_OR: r = ra->rgn | rb->rgn; break;
    case RGN_XOR: r = ra->rgn ^ rb->rgn; break;
    case RGN_DIFF: r = ra->rgn - rb->rgn; break;
    case RGN_COPY: r = ra->rgn; break;
    default: return ERROR;
    }
    d->rgn = r;
    return Complexity(r);
}

BOOL SetRectRgn(HRGN rgn, int l, int t, int r, int b)
{
    Region* o = RegionObj(rgn);
    if (!o) return FALSE;
    o->rgn = QRegion(Norm(l, t, r, b));
    return TRUE;
}

int OffsetRgn(HRGN rgn, int dx, int dy)
{
    Region* o = RegionObj(rgn);
    if (!o) return ERROR;
    o->rgn.translate(dx, dy);
    return Complexity(o->rgn);
}

int GetRgnBox(HRGN rgn, LPRECT rc)
{
    Region* o = RegionObj(rgn);
    if (!o || !rc) return ERROR;
    *rc = o->rgn.isEmpty() ? RECT{0, 0, 0, 0} : core::ToR(o->rgn.boundingRect());
    return Complexity(o->rgn);
}

BOOL PtInRegion(HRGN rgn, int x, int y)
{
    Region* o = RegionObj(rgn);
    return o && o->rgn.contains(QPoint(x, y));
}

BOOL RectInRegion(HRGN rgn, const RECT* rc)
{
    Region* o = RegionObj(rgn);
    return o && rc && o->rgn.intersects(Norm(rc->left, rc->top, rc->right, rc->bottom));
}

BOOL EqualRgn(HRGN a, HRGN b)
{
    Region* ra = RegionObj(a);
    Region* rb = RegionObj(b);
    if (!ra || !rb) return ERROR;
    return ra->rgn == rb->rgn;
}

static QRegion LogicalToSurface(DC& dc, const QRegion& r)
{
    QPoint o = ToSurface(dc, 0, 0);
    return r.translated(o);
}

// The raster operation that does with a brush what a mix mode does with a pen: the mix mode's
// table over (pen, destination) spread over (pattern, source, destination) with the source unused.
static DWORD MixAsRop3(int mode)
{
    unsigned mix = static_cast<unsigned>(mode - 1) & 0xF;
    unsigned code = 0;
    for (unsigned idx = 0; idx < 8; ++idx) {
        unsigned pd = (((idx >> 2) & 1) << 1) | (idx & 1);
        if ((mix >> pd) & 1) code |= 1u << idx;
    }
    return static_cast<DWORD>(code) << 16;
}

// Region fills draw the brush through the mix mode, like the interiors of filled shapes.
BOOL FillRgn(HDC hdc, HRGN rgn, HBRUSH brush)
{
    DC* dc = DCOf(hdc);
    Region* r = RegionObj(rgn);
    if (!dc || !r || !Target(*dc)) return FALSE;
    if (Recording()) Record("FillRgn", hdc, core::ToR(r->rgn.boundingRect()), 0, SolidColour(brush));
    BeginOp(*dc);
    QRegion s = LogicalToSurface(*dc, r->rgn);
    FillRegionWith(*dc, s, brush, MixAsRop3(dc->st.rop2));
    EndOp(*dc, s.boundingRect());
    return TRUE;
}

BOOL PaintRgn(HDC hdc, HRGN rgn)
{
    DC* dc = DCOf(hdc);
    return dc && FillRgn(hdc, rgn, dc->st.brush);
}

BOOL InvertRgn(HDC hdc, HRGN rgn)
{
    DC* dc = DCOf(hdc);
    Region* r = RegionObj(rgn);
    if (!dc || !r || !Target(*dc)) return FALSE;
    BeginOp(*dc);
    QRegion s = LogicalToSurface(*dc, r->rgn);
    FillRegionWith(*dc, s, nullptr, DSTINVERT);
    EndOp(*dc, s.boundingRect());
    return TRUE;
}

BOOL FrameRgn(HDC hdc, HRGN rgn, HBRUSH brush, int w, int h)
{
    DC* dc = DCOf(hdc);
    Region* r = RegionObj(rgn);
    if (!dc || !r || !Target(*dc)) return FALSE;
    // The frame is the region minus itself eroded by w x h.
    QRegion inner = r->rgn;
    for (int dx = -w; dx <= w; dx += std::max(1, w)) inner &= r->rgn.translated(dx, 0);
    for (int dy = -h; dy <= h; dy += std::max(1, h)) inner &= r->rgn.translated(0, dy);
    BeginOp(*dc);
    QRegion s = LogicalToSurface(*dc, r->rgn - inner);
    FillRegionWith(*dc, s, brush, MixAsRop3(dc->st.rop2));
    EndOp(*dc, s.boundingRect());
    return TRUE;
}

static int ClipComplexity(DC& dc)
{
    QRegion c = Clip(dc);
    return Complexity(c);
}

int ExtSelectClipRgn(HDC hdc, HRGN rgn, int mode)
{
    DC* dc = DCOf(hdc);
    if (!dc) return ERROR;
    Region* r = RegionObj(rgn);
    if (!r) {
        if (mode != RGN_COPY) return ERROR;
        dc->st.hasClip = false;
        dc->st.clip = QRegion();
        return ClipComplexity(*dc);
    }
    QRegion base = dc->st.hasClip ? dc->st.clip : QRegion(QRect(-0x3FFFFFF, -0x3FFFFFF, 0x7FFFFFE, 0x7FFFFFE));
    switch (mode) {
    case RGN_COPY: dc->st.clip = r->rgn; break;
    case RGN_AND: dc->st.clip = base & r->rgn; break;
    case RGN_OR: dc->st.clip = dc->st.hasClip ? (dc->st.clip | r->rgn) : base; break;
    case RGN_XOR: dc->st.clip = base ^ r->rgn; break;
    case RGN_DIFF: dc->st.clip = base - r->rgn; break;
    default: return ERROR;
    }
    dc->st.hasClip = true;
    return ClipComplexity(*dc);
}

int SelectClipRgn(HDC hdc, HRGN rgn) { return ExtSelectClipRgn(hdc, rgn, RGN_COPY); }

static QRect LogicalRectToDevice(DC& dc, int l, int t, int r, int b)
{
    QRect q = Norm(l, t, r, b);
    return q.translated(dc.st.vpOrg.x - dc.st.winOrg.x, dc.st.vpOrg.y - dc.st.winOrg.y);
}

int IntersectClipRect(HDC hdc, int l, int t, int r, int b)
{
    DC* dc = DCOf(hdc);
    if (!dc) return ERROR;
    QRect d = LogicalRectToDevice(*dc, l, t, r, b);
    dc->st.clip = dc->st.hasClip ? (dc->st.clip & d) : QRegion(d);
    dc->st.hasClip = true;
    return ClipComplexity(*dc);
}

int ExcludeClipRect(HDC hdc, int l, int t, int r, int b)
{
    DC* dc = DCOf(hdc);
    if (!dc) return ERROR;
    QRect d = LogicalRectToDevice(*dc, l, t, r, b);
    QRegion base = dc->st.hasClip ? dc->st.clip : Clip(*dc).translated(-dc->origin);
    dc->st.clip = base - d;
    dc->st.hasClip = true;
    return ClipComplexity(*dc);
}

int OffsetClipRgn(HDC hdc, int dx, int dy)
{
    DC* dc = DCOf(hdc);
    if (!dc) return ERROR;
    if (dc->st.hasClip) dc->st.clip.translate(dx, dy);
    return ClipComplexity(*dc);
}

int GetClipBox(HDC hdc, LPRECT rc)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc) return ERROR;
    QRegion c = Clip(*dc);
    QRect b = c.boundingRect();
    QPoint o = ToSurface(*dc, 0, 0);
    *rc = c.isEmpty() ? RECT{0, 0, 0, 0} : core::ToR(b.translated(-o));
    return Complexity(c);
}

int GetClipRgn(HDC hdc, HRGN rgn)
{
    DC* dc = DCOf(hdc);
    Region* r = RegionObj(rgn);
    if (!dc || !r) return -1;
    if (!dc->st.hasClip) return 0;
    r->rgn = dc->st.clip;
    return 1;
}

BOOL PtVisible(HDC hdc, int x, int y)
{
    DC* dc = DCOf(hdc);
    return dc && Clip(*dc).contains(ToSurface(*dc, x, y));
}

BOOL RectVisible(HDC hdc, const RECT* rc)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc) return FALSE;
    QRect q = Norm(rc->left, rc->top, rc->right, rc->bottom).translated(ToSurface(*dc, 0, 0));
    return Clip(*dc).intersects(q);
}
