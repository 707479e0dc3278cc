// Drawing: lines, shapes, rectangle fills, edges, pixels, blits with raster operations, DIB
// output, alpha blending and gradients. Coverage follows the Win32 rules: lines leave out
// their last point, fills leave out the right and bottom edges.
#include "Gdi.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace win::gdi {
QImage ImageFromDib(const BITMAPINFO* bmi, const void* bits);
}

using namespace win::gdi;
namespace core = win::core;

namespace {

QImage NewMask(const QRect& r)
{
    QImage m(r.size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m.fill(0);
    return m;
}

std::function<bool(int, int, uint32_t&)> PenColour(DC& dc)
{
    Pen* p = CurrentPen(dc);
    COLORREF c = p ? (p->dcPen ? dc.st.dcPen : p->color) : 0;
    uint32_t v = Pix(c);
    return [v](int, int, uint32_t& out) {
        out = v;
        return true;
    };
}

std::function<bool(int, int, uint32_t&)> BrushColour(DC& dc, const Brush* b)
{
    return [&dc, b](int x, int y, uint32_t& out) { return BrushPixel(dc, b, x, y, out); };
}

bool PenVisible(DC& dc)
{
    Pen* p = CurrentPen(dc);
    return p && p->style != PS_NULL;
}

// Dash patterns of cosmetic pens, in pixels on/off.
const std::vector<int>* DashOf(int style)
{
    static const std::vector<int> dash{18, 6}, dot{3, 3}, dashdot{9, 6, 3, 6}, dashdotdot{9, 3, 3, 3, 3, 3}, alt{1, 1};
    switch (style) {
    case PS_DASH: return &dash;
    case PS_DOT: return &dot;
    case PS_DASHDOT: return &dashdot;
    case PS_DASHDOTDOT: return &dashdotdot;
    case PS_ALTERNATE: return &alt;
    default: return nullptr;
    }
}

// Marks the pixels of a cosmetic line from a to b, end point excluded, into a mask covering
// 'box'. Gaps of styled pens are marked separately so an opaque background can fill them.
void BresenhamMask(QImage& mask, QImage* gaps, QPoint box, QPoint a, QPoint b, const std::vector<int>* dash)
{
    int x = a.x(), y = a.y();
    int dx = std::abs(b.x() - x), dy = -std::abs(b.y() - y);
    int sx = x < b.x() ? 1 : -1, sy = y < b.y() ? 1 : -1;
    int err = dx + dy;
    int step = 0;
    while (!(x == b.x() && y == b.y())) {
        bool on = true;
        if (dash) {
            int total = 0;
            for (int d : *dash) total += d;
            int pos = step % total, acc = 0;
            for (size_t i = 0; i < dash->size(); ++i) {
                acc += (*dash)[i];
                if (pos < acc) {
                    on = (i % 2) == 0;
                    break;
                }
            }
        }
        int mx = x - box.x(), my = y - box.y();
        if (mx >= 0 && my >= 0 && mx < mask.width() && my < mask.height()) {
            if (on) reinterpret_cast<uint32_t*>(mask.scanLine(my))[mx] = 0xFFFFFFFFu;
            else if (gaps) reinterpret_cast<uint32_t*>(gaps->scanLine(my))[mx] = 0xFFFFFFFFu;
        }
        ++step;
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y += sy;
        }
    }
}

void StrokePolyline(DC& dc, const std::vector<QPoint>& pts, bool closed)
{
    if (!PenVisible(dc) || pts.size() < 2) return;
    Pen* pen = CurrentPen(dc);
    QImage* img = Target(dc);
    if (!img) return;
    QRect bound = QPolygon(QVector<QPoint>(pts.begin(), pts.end())).boundingRect();
    int w = std::max(1, pen->width);
    QRect box = bound.adjusted(-w, -w, w, w);
    QImage mask = NewMask(box);
    QImage gaps = NewMask(box);
    if (w <= 1) {
        for (size_t i = 0; i + 1 < pts.size(); ++i) BresenhamMask(mask, &gaps, box.topLeft(), pts[i], pts[i + 1], DashOf(pen->style));
        if (closed) BresenhamMask(mask, &gaps, box.topLeft(), pts.back(), pts.front(), DashOf(pen->style));
    } else {
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        QPen qp(Qt::white, w, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
        p.setPen(qp);
        QPolygon poly;
        for (auto& pt : pts) poly << pt - box.topLeft();
        if (closed) p.drawPolygon(poly);
        else p.drawPolyline(poly);
    }
    BeginOp(dc);
    if (dc.st.bkMode == OPAQUE && DashOf(pen->style)) {
        uint32_t bk = Pix(dc.st.bk);
        ApplyMask(dc, gaps, box.topLeft(), [bk](int, int, uint32_t& o) {
            o = bk;
            return true;
        });
    }
    ApplyMask(dc, mask, box.topLeft(), PenColour(dc));
    EndOp(dc, box);
}

// Interior and outline of a closed shape drawn by 'path' in surface coordinates.
void FillAndStroke(DC& dc, const QRect& box, const std::function<void(QPainter&)>& fillShape,
                   const std::function<void(QPainter&)>& strokeShape)
{
    QImage* img = Target(dc);
    if (!img) return;
    BeginOp(dc);
    Brush* b = CurrentBrush(dc);
    if (b && (b->style != BS_NULL || b->sysIndex >= 0 || b->dcBrush)) {
        QImage mask = NewMask(box);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-box.topLeft());
        p.setPen(Qt::NoPen);
        p.setBrush(Qt::white);
        fillShape(p);
        p.end();
        ApplyMask(dc, mask, box.topLeft(), BrushColour(dc, b));
    }
    if (PenVisible(dc) && strokeShape) {
        QImage mask = NewMask(box);
        QPainter p(&mask);
        p.setRenderHint(QPainter::Antialiasing, false);
        p.translate(-box.topLeft());
        strokeShape(p);
        p.end();
        ApplyMask(dc, mask, box.topLeft(), PenColour(dc));
    }
    EndOp(dc, box);
}

QRect NormRect(QPoint a, QPoint b)
{
    int l = std::min(a.x(), b.x()), r = std::max(a.x(), b.x());
    int t = std::min(a.y(), b.y()), bt = std::max(a.y(), b.y());
    return QRect(l, t, r - l, bt - t);
}

} // namespace

// -------------------------------------------------------------------------------------------------
// Lines and shapes
// -------------------------------------------------------------------------------------------------
BOOL MoveToEx(HDC hdc, int x, int y, LPPOINT old)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (old) *old = dc->st.cur;
    dc->st.cur = POINT{x, y};
    return TRUE;
}

BOOL GetCurrentPositionEx(HDC hdc, LPPOINT pt)
{
    DC* dc = DCOf(hdc);
    if (!dc || !pt) return FALSE;
    *pt = dc->st.cur;
    return TRUE;
}

BOOL LineTo(HDC hdc, int x, int y)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (Recording()) Record("LineTo", hdc, RECT{dc->st.cur.x, dc->st.cur.y, x, y}, static_cast<UINT>(dc->st.rop2), CLR_INVALID);
    QPoint a = ToSurface(*dc, dc->st.cur.x, dc->st.cur.y), b = ToSurface(*dc, x, y);
    StrokePolyline(*dc, {a, b}, false);
    dc->st.cur = POINT{x, y};
    return TRUE;
}

BOOL Polyline(HDC hdc, const POINT* pts, int count)
{
    DC* dc = DCOf(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    if (Recording()) Record("Polyline", hdc, RECT{pts[0].x, pts[0].y, pts[count - 1].x, pts[count - 1].y}, static_cast<UINT>(dc->st.rop2), CLR_INVALID);
    std::vector<QPoint> v;
    for (int i = 0; i < count; ++i) v.push_back(ToSurface(*dc, pts[i].x, pts[i].y));
    StrokePolyline(*dc, v, false);
    return TRUE;
}

BOOL Polygon(HDC hdc, const POINT* pts, int count)
{
    DC* dc = DCOf(hdc);
    if (!dc || !pts || count < 2) return FALSE;
    if (Recording()) {
        QPolygon lp;
        for (int i = 0; i < count; ++i) lp << QPoint(pts[i].x, pts[i].y);
        QRect b = lp.boundingRect();
        Record("Polygon", hdc, RECT{b.left(), b.top(), b.right() + 1, b.bottom() + 1}, static_cast<UINT>(dc->st.rop2), SolidColour(dc->st.brush));
    }
    NoRecord inner;
    QPolygon poly;
    for (int i = 0; i < count; ++i) poly << ToSurface(*dc, pts[i].x, pts[i].y);
    QRect box = poly.boundingRect().adjusted(-2, -2, 2, 2);
    Qt::FillRule rule = dc->st.polyFill == WINDING ? Qt::WindingFill : Qt::OddEvenFill;
    FillAndStroke(*dc, box, [&](QPainter& p) { p.drawPolygon(poly, rule); }, nullptr);
    std::vector<QPoint> v(poly.begin(), poly.end());
    StrokePolyline(*dc, v, true);
    return TRUE;
}

BOOL Rectangle(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (Recording()) Record("Rectangle", hdc, RECT{left, top, right, bottom}, static_cast<UINT>(dc->st.rop2), SolidColour(dc->st.brush));
    QRect r = NormRect(ToSurface(*dc, left, top), ToSurface(*dc, right, bottom));
    if (r.width() <= 0 || r.height() <= 0) return TRUE;
    bool pen = PenVisible(*dc);
    int w = pen ? std::max(1, CurrentPen(*dc)->width) : 0;
    // With a pen the outline takes the outer pixels; without, the shape is one pixel smaller.
    QRect inner = pen ? r.adjusted(w, w, -w, -w) : r.adjusted(0, 0, -1, -1);
    FillAndStroke(
        *dc, r, [&](QPainter& p) { if (inner.isValid()) p.fillRect(inner, Qt::white); },
        [&](QPainter& p) {
            QRegion frame = QRegion(r) - QRegion(r.adjusted(w, w, -w, -w));
            for (const QRect& fr : frame) p.fillRect(fr, Qt::white);
        });
    return TRUE;
}

BOOL RoundRect(HDC hdc, int left, int top, int right, int bottom, int ew, int eh)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (Recording()) Record("RoundRect", hdc, RECT{left, top, right, bottom}, static_cast<UINT>(dc->st.rop2), SolidColour(dc->st.brush));
    QRect r = NormRect(ToSurface(*dc, left, top), ToSurface(*dc, right, bottom)).adjusted(0, 0, -1, -1);
    FillAndStroke(
        *dc, r.adjusted(-1, -1, 1, 1), [&](QPainter& p) { p.drawRoundedRect(r, ew / 2.0, eh / 2.0); },
        [&](QPainter& p) {
            p.setPen(QPen(Qt::white, std::max(1, CurrentPen(*dc)->width)));
            p.setBrush(Qt::NoBrush);
            p.drawRoundedRect(r, ew / 2.0, eh / 2.0);
        });
    return TRUE;
}

BOOL Ellipse(HDC hdc, int left, int top, int right, int bottom)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (Recording()) Record("Ellipse", hdc, RECT{left, top, right, bottom}, static_cast<UINT>(dc->st.rop2), SolidColour(dc->st.brush));
    QRect r = NormRect(ToSurface(*dc, left, top), ToSurface(*dc, right, bottom)).adjusted(0, 0, -1, -1);
    FillAndStroke(
        *dc, r.adjusted(-1, -1, 1, 1), [&](QPainter& p) { p.drawEllipse(r); },
        [&](QPainter& p) {
            p.setPen(QPen(Qt::white, std::max(1, CurrentPen(*dc)->width) == 1 ? 0 : CurrentPen(*dc)->width));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(r);
        });
    return TRUE;
}

COLORREF SetPixel(HDC hdc, int x, int y, COLORREF color)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    if (Recording()) Record("SetPixel", hdc, RECT{x, y, x + 1, y + 1}, 0, color);
    QImage* img = Target(*dc);
    QPoint p = ToSurface(*dc, x, y);
    if (!img || !img->rect().contains(p) || !Clip(*dc).contains(p)) return CLR_INVALID;
    BeginOp(*dc);
    bool mono = false;
    if (dc->type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc->st.bitmap)) mono = b->mono;
    uint32_t v = Pix(color);
    if (mono) v = ((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) >= 384) ? 0xFFFFFF : 0;
    Store(*img, p.x(), p.y(), v);
    EndOp(*dc, QRect(p, QSize(1, 1)));
    return Ref(v);
}

BOOL SetPixelV(HDC hdc, int x, int y, COLORREF color) { return SetPixel(hdc, x, y, color) != CLR_INVALID; }

COLORREF GetPixel(HDC hdc, int x, int y)
{
    DC* dc = DCOf(hdc);
    if (!dc) return CLR_INVALID;
    QImage* img = Target(*dc);
    QPoint p = ToSurface(*dc, x, y);
    if (!img || !img->rect().contains(p) || !Clip(*dc).contains(p)) return CLR_INVALID;
    BeginOp(*dc);
    return Ref(reinterpret_cast<const uint32_t*>(img->constScanLine(p.y()))[p.x()]);
}

// -------------------------------------------------------------------------------------------------
// Rectangle operations
// -------------------------------------------------------------------------------------------------
static QRect SurfaceRect(DC& dc, const RECT* rc)
{
    return NormRect(ToSurface(dc, rc->left, rc->top), ToSurface(dc, rc->right, rc->bottom));
}

static HBRUSH ResolveBrush(HBRUSH b)
{
    uintptr_t v = reinterpret_cast<uintptr_t>(b);
    if (v > 0 && v <= static_cast<uintptr_t>(COLOR_MENUBAR) + 1) return GetSysColorBrush(static_cast<int>(v - 1));
    return b;
}

int FillRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc || !Target(*dc)) return 0;
    if (Recording()) Record("FillRect", hdc, *rc, 0, SolidColour(brush));
    brush = ResolveBrush(brush);
    if (!BrushOf(brush)) return 0;
    QRect r = SurfaceRect(*dc, rc);
    if (r.isEmpty()) return 1;
    BeginOp(*dc);
    FillRegionWith(*dc, QRegion(r), brush, PATCOPY);
    EndOp(*dc, r);
    return 1;
}

int FrameRect(HDC hdc, const RECT* rc, HBRUSH brush)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc || !Target(*dc)) return 0;
    if (Recording()) Record("FrameRect", hdc, *rc, 0, SolidColour(brush));
    brush = ResolveBrush(brush);
    if (!BrushOf(brush)) return 0;
    QRect r = SurfaceRect(*dc, rc);
    if (r.isEmpty()) return 1;
    BeginOp(*dc);
    FillRegionWith(*dc, QRegion(r) - QRegion(r.adjusted(1, 1, -1, -1)), brush, PATCOPY);
    EndOp(*dc, r);
    return 1;
}

BOOL InvertRect(HDC hdc, const RECT* rc)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc || !Target(*dc)) return FALSE;
    if (Recording()) Record("InvertRect", hdc, *rc, 0, CLR_INVALID);
    QRect r = SurfaceRect(*dc, rc);
    BeginOp(*dc);
    FillRegionWith(*dc, QRegion(r), nullptr, DSTINVERT);
    EndOp(*dc, r);
    return TRUE;
}

BOOL DrawFocusRect(HDC hdc, const RECT* rc)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc || !Target(*dc)) return FALSE;
    if (Recording()) Record("DrawFocusRect", hdc, *rc, 0, CLR_INVALID);
    QRect r = SurfaceRect(*dc, rc);
    if (r.width() <= 0 || r.height() <= 0) return TRUE;
    QImage mask = NewMask(r);
    // Every other pixel along the border, inverted: drawing it twice removes it.
    auto mark = [&](int x, int y) {
        if (((x + y) & 1) == 0) reinterpret_cast<uint32_t*>(mask.scanLine(y - r.top()))[x - r.left()] = 0xFFFFFFFFu;
    };
    for (int x = r.left(); x <= r.right(); ++x) {
        mark(x, r.top());
        if (r.height() > 1) mark(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        mark(r.left(), y);
        if (r.width() > 1) mark(r.right(), y);
    }
    BeginOp(*dc);
    int saved = dc->st.rop2;
    dc->st.rop2 = R2_NOT;
    ApplyMask(*dc, mask, r.topLeft(), [](int, int, uint32_t& o) {
        o = 0;
        return true;
    });
    dc->st.rop2 = saved;
    EndOp(*dc, r);
    return TRUE;
}

BOOL DrawEdge(HDC hdc, LPRECT rc, UINT edge, UINT flags)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc) return FALSE;
    if (Recording()) Record("DrawEdge", hdc, *rc, (edge << 16) | (flags & 0xFFFF), CLR_INVALID);
    NoRecord inner;
    RECT r = *rc;
    auto line = [&](int l, int t, int rr, int b, int color) {
        RECT x{l, t, rr, b};
        HBRUSH br = GetSysColorBrush(color);
        FillRect(hdc, &x, br);
    };
    struct Layer {
        UINT raised, sunken;
        int tlRaised, brRaised, tlSunken, brSunken;
    };
    const Layer layers[2] = {{BDR_RAISEDOUTER, BDR_SUNKENOUTER, COLOR_3DLIGHT, COLOR_3DDKSHADOW, COLOR_3DSHADOW, COLOR_3DHILIGHT},
                             {BDR_RAISEDINNER, BDR_SUNKENINNER, COLOR_3DHILIGHT, COLOR_3DSHADOW, COLOR_3DDKSHADOW, COLOR_3DLIGHT}};
    for (const Layer& ly : layers) {
        bool raised = edge & ly.raised, sunken = edge & ly.sunken;
        if (!raised && !sunken) continue;
        int tl = raised ? ly.tlRaised : ly.tlSunken, br = raised ? ly.brRaised : ly.brSunken;
        if (flags & BF_MONO) tl = br = COLOR_WINDOWFRAME;
        else if (flags & BF_FLAT) tl = br = COLOR_3DSHADOW;
        if (flags & BF_TOP) line(r.left, r.top, r.right, r.top + 1, tl);
        if (flags & BF_LEFT) line(r.left, r.top, r.left + 1, r.bottom, tl);
        if (flags & BF_BOTTOM) line(r.left, r.bottom - 1, r.right, r.bottom, br);
        if (flags & BF_RIGHT) line(r.right - 1, r.top, r.right, r.bottom, br);
        if (flags & BF_TOP) r.top++;
        if (flags & BF_LEFT) r.left++;
        if (flags & BF_BOTTOM) r.bottom--;
        if (flags & BF_RIGHT) r.right--;
    }
    if (flags & BF_MIDDLE) FillRect(hdc, &r, GetSysColorBrush(COLOR_BTNFACE));
    if (flags & BF_ADJUST) *rc = r;
    return TRUE;
}

// -------------------------------------------------------------------------------------------------
// Blits
// -------------------------------------------------------------------------------------------------
namespace {

struct Source {
    const QImage* img = nullptr;
    QImage owned;
    QPoint origin; // surface position of the source's logical (0,0)
    bool mono = false;
    COLORREF bk = RGB(255, 255, 255);
};

bool SourceOf(HDC src, Source& s)
{
    DC* sdc = DCOf(src);
    if (!sdc) return false;
    BeginOp(*sdc);
    s.img = Target(*sdc);
    s.origin = ToSurface(*sdc, 0, 0);
    s.bk = sdc->st.bk;
    if (sdc->type == DC::Memory)
        if (Bitmap* b = BitmapOf(sdc->st.bitmap)) s.mono = b->mono;
    return s.img != nullptr;
}

bool RopUsesSource(BYTE code) { return ((code >> 2) & 0x33) != (code & 0x33); }
bool RopUsesPattern(BYTE code) { return ((code >> 4) & 0x0F) != (code & 0x0F); }

// Maps dest pixel i of n onto a source span of m starting at s0 (negative m mirrors).
int MapCoord(int i, int n, int s0, int m)
{
    if (m >= 0) return s0 + static_cast<int>((static_cast<int64_t>(2 * i + 1) * m) / (2 * n));
    return s0 - 1 - static_cast<int>((static_cast<int64_t>(2 * i + 1) * (-m)) / (2 * n));
}

BOOL Blit(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, DWORD rop, const QImage* direct,
          QPoint directOrigin)
{
    DC* dc = DCOf(hdst);
    if (!dc) return FALSE;
    QImage* img = Target(*dc);
    if (!img) return FALSE;
    BYTE code = static_cast<BYTE>((rop >> 16) & 0xFF);
    Source src;
    bool usesS = RopUsesSource(code);
    if (usesS) {
        if (direct) {
            src.img = direct;
            src.origin = directOrigin;
        } else if (!SourceOf(hsrc, src)) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
    }
    // Destination rectangle in surface coordinates; negative extents mirror.
    bool mirrorX = (w < 0) != (sw < 0), mirrorY = (h < 0) != (sh < 0);
    QRect dr = NormRect(ToSurface(*dc, x, y), ToSurface(*dc, x + w, y + h));
    int aw = std::abs(sw), ah = std::abs(sh);
    int sx0 = std::min(sx, sx + sw), sy0 = std::min(sy, sy + sh);
    if (dr.isEmpty()) return TRUE;
    BeginOp(*dc);
    bool dstMono = false;
    if (dc->type == DC::Memory)
        if (Bitmap* b = BitmapOf(dc->st.bitmap)) dstMono = b->mono;
    bool dstArgb = img->format() != QImage::Format_RGB32;
    Brush* brush = CurrentBrush(*dc);
    QRegion clip = Clip(*dc) & dr & img->rect();
    for (const QRect& r : clip) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(py));
            int iy = py - dr.top();
            if (mirrorY) iy = dr.height() - 1 - iy;
            int srcY = MapCoord(iy, dr.height(), sy0, ah) + src.origin.y();
            for (int px = r.left(); px <= r.right(); ++px) {
                uint32_t s = 0, sAlpha = 0xFF;
                if (usesS) {
                    int ix = px - dr.left();
                    if (mirrorX) ix = dr.width() - 1 - ix;
                    int srcX = MapCoord(ix, dr.width(), sx0, aw) + src.origin.x();
                    if (srcX < 0 || srcY < 0 || srcX >= src.img->width() || srcY >= src.img->height()) continue;
                    uint32_t raw = reinterpret_cast<const uint32_t*>(src.img->constScanLine(srcY))[srcX];
                    s = raw & 0xFFFFFF;
                    sAlpha = src.img->format() == QImage::Format_RGB32 ? 0xFF : raw >> 24;
                    if (src.mono && !dstMono) s = s ? Pix(dc->st.bk) : Pix(dc->st.text);
                    else if (!src.mono && dstMono) s = (s == Pix(src.bk)) ? 0xFFFFFF : 0;
                }
                uint32_t p = 0;
                if (RopUsesPattern(code) && !BrushPixel(*dc, brush, px, py, p)) continue;
                uint32_t v = Rop3(code, p, s, line[px] & 0xFFFFFF);
                if (dstMono) v = ((((v >> 16) & 0xFF) + ((v >> 8) & 0xFF) + (v & 0xFF)) >= 384) ? 0xFFFFFF : 0;
                Store(*img, px, py, v, dstArgb && code == 0xCC ? static_cast<int>(sAlpha) : 0);
            }
        }
    }
    EndOp(*dc, dr);
    return TRUE;
}

} // namespace

BOOL PatBlt(HDC hdc, int x, int y, int w, int h, DWORD rop)
{
    if (Recording())
        if (DC* dc = DCOf(hdc)) Record("PatBlt", hdc, RECT{x, y, x + w, y + h}, rop, SolidColour(dc->st.brush));
    return Blit(hdc, x, y, w, h, nullptr, 0, 0, w, h, rop, nullptr, QPoint());
}

BOOL BitBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, DWORD rop)
{
    if (Recording()) Record("BitBlt", dst, RECT{x, y, x + w, y + h}, rop, CLR_INVALID);
    if (w < 0 || h < 0) {
        if (w < 0) { x += w; sx += w; w = -w; }
        if (h < 0) { y += h; sy += h; h = -h; }
    }
    return Blit(dst, x, y, w, h, src, sx, sy, w, h, rop, nullptr, QPoint());
}

BOOL StretchBlt(HDC dst, int x, int y, int w, int h, HDC src, int sx, int sy, int sw, int sh, DWORD rop)
{
    if (Recording()) Record("StretchBlt", dst, RECT{x, y, x + w, y + h}, rop, CLR_INVALID);
    if (sw == 0 || sh == 0) return FALSE;
    return Blit(dst, x, y, w, h, src, sx, sy, sw, sh, rop, nullptr, QPoint());
}

int StretchDIBits(HDC hdc, int x, int y, int w, int h, int sx, int sy, int sw, int sh, const void* bits,
                  const BITMAPINFO* bmi, UINT usage, DWORD rop)
{
    if (Recording()) Record("StretchDIBits", hdc, RECT{x, y, x + w, y + h}, rop, CLR_INVALID);
    if (!bmi || usage != DIB_RGB_COLORS) return 0;
    QImage img = ImageFromDib(bmi, bits);
    if (img.isNull()) return 0;
    // Source rows count from the bottom of a bottom-up DIB.
    if (bmi->bmiHeader.biHeight > 0) sy = img.height() - sy - sh;
    if (!Blit(hdc, x, y, w, h, nullptr, sx, sy, sw, sh, rop, &img, QPoint(0, 0))) return 0;
    return std::abs(sh);
}

int SetDIBitsToDevice(HDC hdc, int x, int y, DWORD w, DWORD h, int sx, int sy, UINT startScan, UINT lines,
                      const void* bits, const BITMAPINFO* bmi, UINT usage)
{
    if (!bmi || usage != DIB_RGB_COLORS) return 0;
    BITMAPINFO header = *bmi;
    int total = std::abs(bmi->bmiHeader.biHeight);
    if (startScan != 0 || static_cast<int>(lines) != total) return 0; // banded output is not used
    QImage img = ImageFromDib(&header, bits);
    if (img.isNull()) return 0;
    if (bmi->bmiHeader.biHeight > 0) sy = total - sy - static_cast<int>(h);
    Blit(hdc, x, y, static_cast<int>(w), static_cast<int>(h), nullptr, sx, sy, static_cast<int>(w), static_cast<int>(h),
         SRCCOPY, &img, QPoint(0, 0));
    return static_cast<int>(lines);
}

static int Mul255(int a, int b) { return (a * b + 127) / 255; }

BOOL AlphaBlend(HDC hdst, int x, int y, int w, int h, HDC hsrc, int sx, int sy, int sw, int sh, BLENDFUNCTION bf)
{
    if (Recording()) Record("AlphaBlend", hdst, RECT{x, y, x + w, y + h}, bf.SourceConstantAlpha, CLR_INVALID);
    DC* dc = DCOf(hdst);
    Source src;
    if (!dc || !SourceOf(hsrc, src) || bf.BlendOp != AC_SRC_OVER) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (w < 0 || h < 0 || sw < 0 || sh < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    QRect srcRect(src.origin.x() + sx, src.origin.y() + sy, sw, sh);
    if (!src.img->rect().contains(srcRect) && sw > 0 && sh > 0) {
        SetLastError(ERROR_INVALID_PARAMETER); // the source must lie inside its surface
        return FALSE;
    }
    QImage* img = Target(*dc);
    if (!img) return FALSE;
    QRect dr(ToSurface(*dc, x, y), QSize(w, h));
    if (dr.isEmpty() || sw == 0 || sh == 0) return TRUE;
    BeginOp(*dc);
    bool perPixel = bf.AlphaFormat & AC_SRC_ALPHA;
    bool srcHasAlpha = src.img->format() != QImage::Format_RGB32;
    int sca = bf.SourceConstantAlpha;
    bool dstArgb = img->format() != QImage::Format_RGB32;
    QRegion clip = Clip(*dc) & dr & img->rect();
    for (const QRect& r : clip) {
        for (int py = r.top(); py <= r.bottom(); ++py) {
            uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(py));
            int srcY = MapCoord(py - dr.top(), dr.height(), srcRect.top(), sh);
            for (int px = r.left(); px <= r.right(); ++px) {
                int srcX = MapCoord(px - dr.left(), dr.width(), srcRect.left(), sw);
                uint32_t s = reinterpret_cast<const uint32_t*>(src.img->constScanLine(srcY))[srcX];
                uint32_t d = line[px];
                int sa = perPixel ? (srcHasAlpha ? static_cast<int>(s >> 24) : 255) : 255;
                int sr = (s >> 16) & 0xFF, sg = (s >> 8) & 0xFF, sb = s & 0xFF;
                int dr8 = (d >> 16) & 0xFF, dg = (d >> 8) & 0xFF, db = d & 0xFF, da = static_cast<int>(d >> 24);
                int a, rr, rg, rb;
                if (perPixel) {
                    // Source colours are premultiplied by their alpha.
                    sr = Mul255(sr, sca);
                    sg = Mul255(sg, sca);
                    sb = Mul255(sb, sca);
                    a = Mul255(sa, sca);
                    rr = std::min(255, sr + Mul255(dr8, 255 - a));
                    rg = std::min(255, sg + Mul255(dg, 255 - a));
                    rb = std::min(255, sb + Mul255(db, 255 - a));
                } else {
                    a = sca;
                    rr = Mul255(sr, a) + Mul255(dr8, 255 - a);
                    rg = Mul255(sg, a) + Mul255(dg, 255 - a);
                    rb = Mul255(sb, a) + Mul255(db, 255 - a);
                }
                int ra = std::min(255, a + Mul255(da, 255 - a));
                Store(*img, px, py, (static_cast<uint32_t>(std::min(rr, 255)) << 16) | (static_cast<uint32_t>(std::min(rg, 255)) << 8) |
                                        static_cast<uint32_t>(std::min(rb, 255)),
                      dstArgb ? ra : 0xFF);
            }
        }
    }
    EndOp(*dc, dr);
    return TRUE;
}

BOOL GradientFill(HDC hdc, TRIVERTEX* v, ULONG nv, PVOID mesh, ULONG nmesh, ULONG mode)
{
    DC* dc = DCOf(hdc);
    if (!dc || !v || !mesh) return FALSE;
    if (Recording() && nv > 0) {
        RECT b{v[0].x, v[0].y, v[0].x, v[0].y};
        for (ULONG i = 1; i < nv; ++i) {
            b.left = std::min(b.left, v[i].x);
            b.top = std::min(b.top, v[i].y);
            b.right = std::max(b.right, v[i].x);
            b.bottom = std::max(b.bottom, v[i].y);
        }
        Record("GradientFill", hdc, b, mode, CLR_INVALID);
    }
    QImage* img = Target(*dc);
    if (!img) return FALSE;
    BeginOp(*dc);
    QRegion clip = Clip(*dc) & img->rect();
    QRect dirty;
    auto put = [&](int px, int py, int r, int g, int b) {
        if (!clip.contains(QPoint(px, py))) return;
        Store(*img, px, py, (static_cast<uint32_t>(r >> 8) << 16) | (static_cast<uint32_t>(g >> 8) << 8) | static_cast<uint32_t>(b >> 8));
    };
    if (mode == GRADIENT_FILL_RECT_H || mode == GRADIENT_FILL_RECT_V) {
        auto* rects = static_cast<GRADIENT_RECT*>(mesh);
        for (ULONG i = 0; i < nmesh; ++i) {
            if (rects[i].UpperLeft >= nv || rects[i].LowerRight >= nv) continue;
            TRIVERTEX a = v[rects[i].UpperLeft], b = v[rects[i].LowerRight];
            if (a.x > b.x) std::swap(a.x, b.x);
            if (a.y > b.y) std::swap(a.y, b.y);
            QPoint p0 = ToSurface(*dc, a.x, a.y), p1 = ToSurface(*dc, b.x, b.y);
            QRect r(p0, QSize(p1.x() - p0.x(), p1.y() - p0.y()));
            dirty |= r;
            bool horiz = mode == GRADIENT_FILL_RECT_H;
            int n = horiz ? r.width() : r.height();
            for (int k = 0; k < n; ++k) {
                int cr = a.Red + static_cast<int>((static_cast<int64_t>(b.Red) - a.Red) * k / n);
                int cg = a.Green + static_cast<int>((static_cast<int64_t>(b.Green) - a.Green) * k / n);
                int cb = a.Blue + static_cast<int>((static_cast<int64_t>(b.Blue) - a.Blue) * k / n);
                if (horiz)
                    for (int yy = r.top(); yy < r.top() + r.height(); ++yy) put(r.left() + k, yy, cr, cg, cb);
                else
                    for (int xx = r.left(); xx < r.left() + r.width(); ++xx) put(xx, r.top() + k, cr, cg, cb);
            }
        }
    } else if (mode == GRADIENT_FILL_TRIANGLE) {
        auto* tris = static_cast<GRADIENT_TRIANGLE*>(mesh);
        for (ULONG i = 0; i < nmesh; ++i) {
            if (tris[i].Vertex1 >= nv || tris[i].Vertex2 >= nv || tris[i].Vertex3 >= nv) continue;
            const TRIVERTEX* t[3] = {&v[tris[i].Vertex1], &v[tris[i].Vertex2], &v[tris[i].Vertex3]};
            QPoint q[3];
            for (int k = 0; k < 3; ++k) q[k] = ToSurface(*dc, t[k]->x, t[k]->y);
            QRect box = QPolygon({q[0], q[1], q[2]}).boundingRect();
            dirty |= box;
            double den = static_cast<double>(q[1].y() - q[2].y()) * (q[0].x() - q[2].x()) +
                         static_cast<double>(q[2].x() - q[1].x()) * (q[0].y() - q[2].y());
            if (den == 0) continue;
            for (int py = box.top(); py <= box.bottom(); ++py)
                for (int px = box.left(); px <= box.right(); ++px) {
                    double l0 = ((q[1].y() - q[2].y()) * (px - q[2].x()) + (q[2].x() - q[1].x()) * (py - q[2].y())) / den;
                    double l1 = ((q[2].y() - q[0].y()) * (px - q[2].x()) + (q[0].x() - q[2].x()) * (py - q[2].y())) / den;
                    double l2 = 1 - l0 - l1;
                    if (l0 < 0 || l1 < 0 || l2 < 0) continue;
                    auto mix = [&](COLOR16 TRIVERTEX::*c) {
                        return static_cast<int>(l0 * (t[0]->*c) + l1 * (t[1]->*c) + l2 * (t[2]->*c));
                    };
                    put(px, py, mix(&TRIVERTEX::Red), mix(&TRIVERTEX::Green), mix(&TRIVERTEX::Blue));
                }
        }
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    EndOp(*dc, dirty);
    return TRUE;
}
