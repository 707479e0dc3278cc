// Fonts and text: logical fonts mapped to the installed families, metrics and extents, text
// output with alignment and background, and DrawText's layout (lines, word breaks, prefixes,
// tabs, ellipses).
#include "Gdi.h"

#include <QFontMetrics>
#include <QPainter>
#include <QGlyphRun>
#include <QRawFont>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <memory>

namespace win::gdi {

namespace {

std::atomic<bool> g_fixed{false};

std::u16string Face(const LOGFONTW& lf)
{
    size_t n = 0;
    while (n < LF_FACESIZE && lf.lfFaceName[n]) ++n;
    return std::u16string(lf.lfFaceName, n);
}

QString Substitute(const std::u16string& face, BYTE pitchAndFamily)
{
    std::u16string f = core::Fold(face);
    static const char16_t* sans[] = {u"ms shell dlg", u"ms shell dlg 2", u"tahoma", u"segoe ui", u"arial", u"ms sans serif",
                                     u"microsoft sans serif", u"verdana", u"system", u"helvetica", u""};
    static const char16_t* mono[] = {u"courier new", u"consolas", u"courier", u"lucida console", u"fixedsys", u"terminal"};
    static const char16_t* serif[] = {u"times new roman", u"georgia", u"times"};
    for (auto* s : mono)
        if (f == s) return QStringLiteral("DejaVu Sans Mono");
    for (auto* s : serif)
        if (f == s) return QStringLiteral("DejaVu Serif");
    for (auto* s : sans)
        if (f == s) return (pitchAndFamily & 0x3) == FIXED_PITCH ? QStringLiteral("DejaVu Sans Mono") : QStringLiteral("DejaVu Sans");
    return QString::fromUtf16(face.data(), static_cast<qsizetype>(face.size()));
}

int CellHeight(const LOGFONTW& lf)
{
    if (lf.lfHeight < 0) return -lf.lfHeight;
    if (lf.lfHeight > 0) return lf.lfHeight;
    return 13;
}

} // namespace

QFont ToQFont(const LOGFONTW& lf)
{
    QFont f(Substitute(Face(lf), lf.lfPitchAndFamily));
    int px;
    if (lf.lfHeight < 0) {
        px = -lf.lfHeight;
    } else if (lf.lfHeight > 0) {
        // A positive height is the cell height (ascent + descent).
        QFont probe = f;
        probe.setPixelSize(100);
        QFontMetrics m(probe);
        int cell = std::max(1, m.ascent() + m.descent());
        px = std::max(1, static_cast<int>(std::lround(lf.lfHeight * 100.0 / cell)));
    } else {
        px = MulDiv(9, win::CurrentDisplayProfile().dpi, 72);
    }
    f.setPixelSize(std::max(1, px));
    int w = lf.lfWeight == 0 ? 400 : lf.lfWeight;
    f.setWeight(static_cast<QFont::Weight>(std::clamp(w, 100, 900)));
    f.setItalic(lf.lfItalic != 0);
    f.setUnderline(lf.lfUnderline != 0);
    f.setStrikeOut(lf.lfStrikeOut != 0);
    f.setStyleStrategy(lf.lfQuality == 3 /*NONANTIALIASED*/ ? QFont::NoAntialias : QFont::PreferDefault);
    f.setKerning(false);
    return f;
}

// Mapping a logical font and measuring with it are costly; text code asks about the same font
// many times in a row.
namespace {
struct FontCache {
    LOGFONTW lf{};
    bool valid = false;
    QFont font;
    std::unique_ptr<QFontMetrics> metrics;
};
const QFontMetrics& MetricsOf(const LOGFONTW& lf)
{
    thread_local FontCache cache;
    if (!cache.valid || std::memcmp(&cache.lf, &lf, sizeof lf) != 0) {
        cache.lf = lf;
        cache.font = ToQFont(lf);
        cache.metrics = std::make_unique<QFontMetrics>(cache.font);
        cache.valid = true;
    }
    return *cache.metrics;
}
} // namespace

Metrics FontMetrics(const LOGFONTW& lf)
{
    if (g_fixed) {
        int h = CellHeight(lf);
        int ascent = static_cast<int>(std::lround(h * 10.0 / 13.0));
        int cw = lf.lfWidth > 0 ? lf.lfWidth : static_cast<int>(std::lround(h * 7.0 / 13.0));
        return Metrics{h, ascent, h - ascent, 0, 0, cw, cw};
    }
    const QFontMetrics& m = MetricsOf(lf);
    int h = m.ascent() + m.descent();
    int internal = std::max(0, h - QFontInfo(ToQFont(lf)).pixelSize());
    return Metrics{h, m.ascent(), m.descent(), internal, std::max(0, m.leading()), m.averageCharWidth(), m.maxWidth()};
}

int CharAdvance(const LOGFONTW& lf, char16_t c)
{
    if (g_fixed) return FontMetrics(lf).aveWidth;
    return MetricsOf(lf).horizontalAdvance(QChar(c));
}

int TextWidth(const LOGFONTW& lf, const std::u16string& s)
{
    if (s.empty()) return 0;
    if (g_fixed) return FontMetrics(lf).aveWidth * static_cast<int>(s.size());
    return MetricsOf(lf).horizontalAdvance(QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
}

// Draws a run whose cell's top-left corner is at (x, y) in surface coordinates.
void DrawTextRun(DC& dc, int x, int y, const std::u16string& s, const INT* dx, bool underline, const INT* dy,
                 bool glyphIndexes)
{
    QImage* img = Target(dc);
    Font* font = CurrentFont(dc);
    if (!img || !font || s.empty()) return;
    const LOGFONTW& lf = font->lf;
    Metrics m = FontMetrics(lf);
    std::vector<int> adv(s.size());
    QRawFont raw;
    QVector<quint32> glyphs;
    if (glyphIndexes && !g_fixed) {
        raw = QRawFont::fromFont(ToQFont(lf));
        for (char16_t g : s) glyphs.push_back(g);
    }
    QVector<QPointF> rawAdvances = glyphs.isEmpty() ? QVector<QPointF>() : raw.advancesForGlyphIndexes(glyphs);
    int total = 0, drop = 0, rise = 0;
    for (size_t i = 0; i < s.size(); ++i) {
        if (dx) adv[i] = dx[i];
        else if (!rawAdvances.isEmpty()) adv[i] = static_cast<int>(std::lround(rawAdvances[static_cast<int>(i)].x()));
        else adv[i] = g_fixed ? m.aveWidth : CharAdvance(lf, s[i]);
        total += adv[i];
        if (dy) {
            int off = 0;
            for (size_t k = 0; k < i; ++k) off += dy[k];
            drop = std::max(drop, off);
            rise = std::min(rise, off);
        }
    }
    // Vertical offsets move glyphs up (negative dy) or down: room for both in the mask.
    QRect box(x, y + rise, std::max(1, total + m.height), m.height + 2 + drop - rise);
    int base = -rise; // mask row of the cell's top
    QImage mask(box.size(), QImage::Format_ARGB32_Premultiplied);
    mask.fill(0);
    auto yOf = [&](size_t i) {
        int off = 0;
        for (size_t k = 0; dy && k < i; ++k) off += dy[k];
        return base + off;
    };
    if (g_fixed) {
        int cx = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            if (glyphIndexes || (s[i] != u' ' && s[i] != u'\t')) {
                int top = yOf(i);
                // The glyph keeps its own width; dx only places the next one.
                for (int yy = top + std::min(2, m.ascent - 1); yy < top + m.ascent; ++yy)
                    for (int xx = cx + 1; xx < cx + m.aveWidth - 1; ++xx)
                        if (xx >= 0 && xx < mask.width() && yy >= 0 && yy < mask.height())
                            reinterpret_cast<uint32_t*>(mask.scanLine(yy))[xx] = 0xFFFFFFFFu;
            }
            cx += adv[i];
        }
    } else if (!glyphs.isEmpty()) {
        QPainter p(&mask);
        p.setPen(Qt::white);
        QGlyphRun run;
        run.setRawFont(raw);
        run.setGlyphIndexes(glyphs);
        QVector<QPointF> pos;
        int cx = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            pos.push_back(QPointF(cx, yOf(i) + m.ascent));
            cx += adv[i];
        }
        run.setPositions(pos);
        p.drawGlyphRun(QPointF(0, 0), run);
    } else {
        QPainter p(&mask);
        p.setRenderHint(QPainter::TextAntialiasing, lf.lfQuality != 3);
        QFont qf = ToQFont(lf);
        qf.setUnderline(false);
        p.setFont(qf);
        p.setPen(Qt::white);
        if (dx || dy) {
            int cx = 0;
            for (size_t i = 0; i < s.size(); ++i) {
                p.drawText(QPointF(cx, yOf(i) + m.ascent), QString(QChar(s[i])));
                cx += adv[i];
            }
        } else {
            p.drawText(QPointF(0, base + m.ascent), QString::fromUtf16(s.data(), static_cast<qsizetype>(s.size())));
        }
    }
    if (underline || lf.lfUnderline) {
        int uy = std::min(base + m.ascent + 1, mask.height() - 1);
        for (int xx = 0; xx < std::min(total, mask.width()); ++xx)
            reinterpret_cast<uint32_t*>(mask.scanLine(uy))[xx] = 0xFFFFFFFFu;
    }
    if (lf.lfStrikeOut) {
        int sy = base + m.ascent * 2 / 3;
        for (int xx = 0; xx < std::min(total, mask.width()); ++xx)
            reinterpret_cast<uint32_t*>(mask.scanLine(sy))[xx] = 0xFFFFFFFFu;
    }
    uint32_t color = Pix(dc.st.text);
    QRegion clip = Clip(dc) & box & img->rect();
    for (const QRect& r : clip)
        for (int py = r.top(); py <= r.bottom(); ++py) {
            const auto* ml = reinterpret_cast<const uint32_t*>(mask.constScanLine(py - box.top()));
            uint32_t* line = reinterpret_cast<uint32_t*>(img->scanLine(py));
            for (int px = r.left(); px <= r.right(); ++px) {
                int a = static_cast<int>(ml[px - box.left()] >> 24);
                if (!a) continue;
                uint32_t d = line[px];
                auto mix = [&](int shift) {
                    int dc8 = static_cast<int>((d >> shift) & 0xFF), sc = static_cast<int>((color >> shift) & 0xFF);
                    return static_cast<uint32_t>((sc * a + dc8 * (255 - a) + 127) / 255) << shift;
                };
                Store(*img, px, py, mix(16) | mix(8) | mix(0), static_cast<int>(d >> 24));
            }
        }
}

} // namespace win::gdi

using namespace win::gdi;

void win::SetFixedFontMetrics(bool on) { g_fixed = on; }
bool win::FixedFontMetrics() { return g_fixed; }

static std::u16string Str(LPCWSTR text, int count)
{
    if (!text) return {};
    if (count < 0) return std::u16string(text);
    return std::u16string(text, static_cast<size_t>(count));
}

static void FillBackground(DC& dc, const QRect& r)
{
    HBRUSH b = CreateSolidBrush(dc.st.bk);
    FillRegionWith(dc, QRegion(r), b, PATCOPY);
    DeleteObject(b);
}

BOOL ExtTextOut(HDC hdc, int x, int y, UINT options, const RECT* rc, LPCWSTR text, UINT count, const INT* dx)
{
    DC* dc = DCOf(hdc);
    if (!dc) return FALSE;
    if (Recording()) Record("TextOut", hdc, RECT{x, y, x, y}, options, dc->st.text, Str(text, static_cast<int>(count)));
    Font* font = CurrentFont(*dc);
    if (!font || !Target(*dc)) return FALSE;
    std::u16string s = Str(text, static_cast<int>(count));
    const LOGFONTW& lf = font->lf;
    Metrics m = FontMetrics(lf);
    std::vector<INT> advances, drops;
    if (dx) {
        // With ETO_PDY the array holds (dx, dy) pairs: each moves the next glyph right and up.
        for (size_t i = 0; i < s.size(); ++i) {
            advances.push_back((options & ETO_PDY) ? dx[2 * i] : dx[i]);
            if (options & ETO_PDY) drops.push_back(-dx[2 * i + 1]);
        }
    }
    const bool glyphs = options & ETO_GLYPH_INDEX;
    int width = 0;
    if (dx) for (INT a : advances) width += a;
    else if (!glyphs) width = TextWidth(lf, s);
    else if (win::FixedFontMetrics()) width = m.aveWidth * static_cast<int>(s.size());
    else {
        QRawFont raw = QRawFont::fromFont(ToQFont(lf));
        QVector<quint32> idx;
        for (char16_t g : s) idx.push_back(g);
        for (const QPointF& a : raw.advancesForGlyphIndexes(idx)) width += static_cast<int>(std::lround(a.x()));
    }
    if (dc->st.align & TA_UPDATECP) {
        x = dc->st.cur.x;
        y = dc->st.cur.y;
    }
    UINT h = dc->st.align & (TA_LEFT | TA_RIGHT | TA_CENTER);
    UINT v = dc->st.align & (TA_TOP | TA_BOTTOM | TA_BASELINE);
    int x0 = h == TA_RIGHT ? x - width : h == TA_CENTER ? x - width / 2 : x;
    int y0 = v == TA_BASELINE ? y - m.ascent : v == TA_BOTTOM ? y - m.height : y;
    BeginOp(*dc);
    bool savedHas = dc->st.hasClip;
    QRegion savedClip = dc->st.clip;
    QRect dirty;
    if (rc) {
        QPoint a = ToSurface(*dc, rc->left, rc->top), b = ToSurface(*dc, rc->right, rc->bottom);
        QRect r(a, QSize(b.x() - a.x(), b.y() - a.y()));
        if (options & ETO_OPAQUE) {
            FillBackground(*dc, r);
            dirty |= r;
        }
        if (options & ETO_CLIPPED) {
            QRect dev = r.translated(-dc->origin);
            dc->st.clip = dc->st.hasClip ? (dc->st.clip & dev) : QRegion(dev);
            dc->st.hasClip = true;
        }
    }
    QPoint p = ToSurface(*dc, x0, y0);
    QRect textBox(p, QSize(width, m.height));
    if (dc->st.bkMode == OPAQUE && !(rc && (options & ETO_OPAQUE))) FillBackground(*dc, textBox);
    DrawTextRun(*dc, p.x(), p.y(), s, dx ? advances.data() : nullptr, false, drops.empty() ? nullptr : drops.data(), glyphs);
    dirty |= textBox.adjusted(0, 0, m.height, 2);
    dc->st.hasClip = savedHas;
    dc->st.clip = savedClip;
    EndOp(*dc, dirty);
    if ((dc->st.align & TA_UPDATECP) && h == TA_LEFT) dc->st.cur.x += width;
    else if ((dc->st.align & TA_UPDATECP) && h == TA_RIGHT) dc->st.cur.x -= width;
    return TRUE;
}

BOOL TextOut(HDC hdc, int x, int y, LPCWSTR text, int count)
{
    if (count < 0) return FALSE;
    return ExtTextOut(hdc, x, y, 0, nullptr, text, static_cast<UINT>(count), nullptr);
}

BOOL GetTextExtentPoint32(HDC hdc, LPCWSTR text, int count, SIZE* size)
{
    DC* dc = DCOf(hdc);
    if (!dc || !size || count < 0 || (count > 0 && !text)) return FALSE;
    Font* f = CurrentFont(*dc);
    if (!f) return FALSE;
    size->cx = TextWidth(f->lf, Str(text, count));
    size->cy = FontMetrics(f->lf).height;
    return TRUE;
}

BOOL GetTextExtentExPoint(HDC hdc, LPCWSTR text, int count, int maxExtent, LPINT fit, LPINT dx, SIZE* size)
{
    DC* dc = DCOf(hdc);
    if (!dc || count < 0 || (count > 0 && !text)) return FALSE;
    Font* f = CurrentFont(*dc);
    if (!f) return FALSE;
    int total = 0, n = 0;
    std::u16string s = Str(text, count);
    for (int i = 0; i < count; ++i) {
        total += CharAdvance(f->lf, s[static_cast<size_t>(i)]); // kerning is off: advances add up
        if (dx) dx[i] = total;
        if (total <= maxExtent) n = i + 1;
    }
    if (fit) *fit = n;
    if (size) {
        size->cx = total;
        size->cy = FontMetrics(f->lf).height;
    }
    return TRUE;
}

BOOL GetTextMetrics(HDC hdc, LPTEXTMETRIC tm)
{
    DC* dc = DCOf(hdc);
    if (!dc || !tm) return FALSE;
    Font* f = CurrentFont(*dc);
    if (!f) return FALSE;
    Metrics m = FontMetrics(f->lf);
    std::memset(tm, 0, sizeof *tm);
    tm->tmHeight = m.height;
    tm->tmAscent = m.ascent;
    tm->tmDescent = m.descent;
    tm->tmInternalLeading = m.internalLeading;
    tm->tmExternalLeading = m.externalLeading;
    tm->tmAveCharWidth = m.aveWidth;
    tm->tmMaxCharWidth = m.maxWidth;
    tm->tmWeight = f->lf.lfWeight ? f->lf.lfWeight : FW_NORMAL;
    tm->tmDigitizedAspectX = tm->tmDigitizedAspectY = win::CurrentDisplayProfile().dpi;
    tm->tmFirstChar = 0x20;
    tm->tmLastChar = 0xFFFC;
    tm->tmDefaultChar = 0x1F;
    tm->tmBreakChar = 0x20;
    tm->tmItalic = f->lf.lfItalic;
    tm->tmUnderlined = f->lf.lfUnderline;
    tm->tmStruckOut = f->lf.lfStrikeOut;
    // Note the inverted meaning of the fixed-pitch bit: set means variable pitch.
    bool fixedPitch = (f->lf.lfPitchAndFamily & 0x3) == FIXED_PITCH;
    tm->tmPitchAndFamily = static_cast<BYTE>((fixedPitch ? 0 : TMPF_FIXED_PITCH) | TMPF_VECTOR | TMPF_TRUETYPE |
                                             (f->lf.lfPitchAndFamily & 0xF0));
    tm->tmCharSet = f->lf.lfCharSet;
    return TRUE;
}

int GetTextFace(HDC hdc, int count, LPWSTR face)
{
    DC* dc = DCOf(hdc);
    if (!dc) return 0;
    Font* f = CurrentFont(*dc);
    if (!f) return 0;
    size_t n = 0;
    while (n < LF_FACESIZE && f->lf.lfFaceName[n]) ++n;
    if (!face) return static_cast<int>(n + 1);
    if (count <= 0) return 0;
    size_t c = std::min<size_t>(n, static_cast<size_t>(count - 1));
    std::copy(f->lf.lfFaceName, f->lf.lfFaceName + c, face);
    face[c] = 0;
    return static_cast<int>(c);
}

BOOL GetCharWidth32(HDC hdc, UINT first, UINT last, LPINT widths)
{
    DC* dc = DCOf(hdc);
    if (!dc || !widths || last < first) return FALSE;
    Font* f = CurrentFont(*dc);
    if (!f) return FALSE;
    for (UINT c = first; c <= last; ++c) widths[c - first] = CharAdvance(f->lf, static_cast<char16_t>(c));
    return TRUE;
}

// -------------------------------------------------------------------------------------------------
// DrawText
// -------------------------------------------------------------------------------------------------
namespace {

struct Line {
    std::u16string text;
    int underline = -1; // index of the prefixed character in 'text'
};

int Width(const LOGFONTW& lf, const std::u16string& s) { return TextWidth(lf, s); }

std::u16string EndEllipsis(const LOGFONTW& lf, const std::u16string& s, int maxW)
{
    const std::u16string dots = u"...";
    if (Width(lf, s) <= maxW) return s;
    for (size_t n = s.size(); n-- > 0;) {
        std::u16string t = s.substr(0, n) + dots;
        if (Width(lf, t) <= maxW) return t;
    }
    return dots;
}

std::u16string PathEllipsis(const LOGFONTW& lf, const std::u16string& s, int maxW)
{
    if (Width(lf, s) <= maxW) return s;
    size_t sep = s.find_last_of(u"\\/");
    if (sep == std::u16string::npos) return EndEllipsis(lf, s, maxW);
    std::u16string tail = s.substr(sep);
    for (size_t n = sep; n-- > 0;) {
        std::u16string t = s.substr(0, n) + u"..." + tail;
        if (Width(lf, t) <= maxW) return t;
    }
    return EndEllipsis(lf, u"..." + tail, maxW);
}

std::u16string WordEllipsis(const LOGFONTW& lf, const std::u16string& s, int maxW)
{
    if (Width(lf, s) <= maxW) return s;
    size_t cut = s.size();
    while (cut > 0) {
        size_t sp = s.rfind(u' ', cut - 1);
        if (sp == std::u16string::npos) break;
        std::u16string t = s.substr(0, sp) + u"...";
        if (Width(lf, t) <= maxW) return t;
        cut = sp;
    }
    return EndEllipsis(lf, s, maxW);
}

std::vector<Line> Layout(const LOGFONTW& lf, std::u16string text, UINT format, int maxW, int tabChars)
{
    bool prefix = !(format & DT_NOPREFIX);
    // Prefixes: "&x" marks x, "&&" is a literal ampersand.
    std::u16string plain;
    int underline = -1;
    for (size_t i = 0; i < text.size(); ++i) {
        if (prefix && text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') {
                plain += u'&';
                ++i;
            } else if (i + 1 < text.size()) {
                underline = static_cast<int>(plain.size());
            }
            continue;
        }
        plain += text[i];
    }
    if (format & DT_EXPANDTABS) {
        std::u16string out;
        int col = 0;
        for (char16_t c : plain) {
            if (c == u'\n' || c == u'\r') col = -1;
            if (c == u'\t') {
                int n = tabChars - (col % tabChars);
                out.append(static_cast<size_t>(n), u' ');
                col += n;
                continue;
            }
            out += c;
            ++col;
        }
        plain = out;
    }
    std::vector<Line> lines;
    auto pushLine = [&](const std::u16string& s, size_t startIndex) {
        Line l;
        l.text = s;
        if (underline >= static_cast<int>(startIndex) && underline < static_cast<int>(startIndex + s.size()))
            l.underline = underline - static_cast<int>(startIndex);
        lines.push_back(l);
    };
    if (format & DT_SINGLELINE) {
        std::u16string s;
        for (char16_t c : plain)
            if (c != u'\r' && c != u'\n') s += c;
        pushLine(s, 0);
        return lines;
    }
    size_t start = 0;
    while (start <= plain.size()) {
        size_t end = plain.find_first_of(u"\r\n", start);
        size_t para = end == std::u16string::npos ? plain.size() : end;
        std::u16string p = plain.substr(start, para - start);
        if (!(format & DT_WORDBREAK)) {
            pushLine(p, start);
        } else {
            size_t pos = 0;
            do {
                // Take words while they fit; a word wider than the rectangle stands alone.
                size_t lineEnd = pos, next = pos;
                std::u16string cur;
                while (next < p.size()) {
                    size_t sp = p.find(u' ', next);
                    size_t wordEnd = sp == std::u16string::npos ? p.size() : sp;
                    std::u16string cand = p.substr(pos, wordEnd - pos);
                    if (!cur.empty() && Width(lf, cand) > maxW) break;
                    cur = cand;
                    lineEnd = wordEnd;
                    next = sp == std::u16string::npos ? p.size() : sp + 1;
                    if (Width(lf, cand) > maxW) break;
                }
                if ((format & DT_EDITCONTROL) && Width(lf, cur) > maxW && cur.size() > 1) {
                    size_t n = cur.size();
                    while (n > 1 && Width(lf, cur.substr(0, n)) > maxW) --n;
                    cur = cur.substr(0, n);
                    lineEnd = pos + n;
                    next = lineEnd;
                }
                pushLine(cur, start + pos);
                pos = next;
                while (pos < p.size() && p[pos] == u' ' && next != lineEnd) ++pos;
            } while (pos < p.size());
        }
        if (end == std::u16string::npos) break;
        start = end + 1;
        if (plain[end] == u'\r' && start < plain.size() && plain[start] == u'\n') ++start;
        if (start == plain.size()) break;
    }
    return lines;
}

} // namespace

static int DrawTextImpl(HDC hdc, const std::u16string& text, LPRECT rc, UINT format, int tabChars, int leftMargin,
                        int rightMargin)
{
    DC* dc = DCOf(hdc);
    if (!dc || !rc) return 0;
    if (Recording() && !(format & DT_CALCRECT)) Record("DrawText", hdc, *rc, format, dc->st.text, text);
    Font* font = CurrentFont(*dc);
    if (!font) return 0;
    const LOGFONTW& lf = font->lf;
    Metrics m = FontMetrics(lf);
    int lineH = m.height + ((format & DT_EXTERNALLEADING) ? m.externalLeading : 0);
    RECT r = *rc;
    r.left += leftMargin;
    r.right -= rightMargin;
    int maxW = r.right - r.left;
    std::vector<Line> lines = Layout(lf, text, format, maxW, tabChars);
    for (Line& l : lines) {
        if (format & DT_CALCRECT) break;
        std::u16string t = l.text;
        if (format & DT_PATH_ELLIPSIS) t = PathEllipsis(lf, t, maxW);
        else if (format & DT_END_ELLIPSIS) t = EndEllipsis(lf, t, maxW);
        else if (format & DT_WORD_ELLIPSIS) t = WordEllipsis(lf, t, maxW);
        if (t != l.text && l.underline >= static_cast<int>(t.size()) - 3) l.underline = -1;
        l.text = t;
    }
    int maxLine = 0;
    for (const Line& l : lines) maxLine = std::max(maxLine, Width(lf, l.text));
    int total = static_cast<int>(lines.size()) * lineH;
    if (format & DT_CALCRECT) {
        if (!(format & DT_WORDBREAK) || maxLine > maxW || true) rc->right = rc->left + leftMargin + maxLine + rightMargin;
        rc->bottom = rc->top + total;
        return total;
    }
    int y = r.top;
    bool single = format & DT_SINGLELINE;
    if (single && (format & DT_VCENTER)) y = r.top + ((r.bottom - r.top) - lineH) / 2;
    else if (single && (format & DT_BOTTOM)) y = r.bottom - lineH;
    int result = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? (y - r.top) + total : total;

    bool savedHas = dc->st.hasClip;
    QRegion savedClip = dc->st.clip;
    if (!(format & DT_NOCLIP)) {
        QPoint a = ToSurface(*dc, r.left, rc->top), b = ToSurface(*dc, r.right, rc->bottom);
        QRect dev = QRect(a, QSize(b.x() - a.x(), b.y() - a.y())).translated(-dc->origin);
        dc->st.clip = dc->st.hasClip ? (dc->st.clip & dev) : QRegion(dev);
        dc->st.hasClip = true;
    }
    BeginOp(*dc);
    QRect dirty;
    for (const Line& l : lines) {
        int w = Width(lf, l.text);
        int x = (format & DT_CENTER) ? r.left + (maxW - w) / 2 : (format & DT_RIGHT) ? r.right - w : r.left;
        QPoint p = ToSurface(*dc, x, y);
        QRect box(p, QSize(w, m.height));
        if (!(format & DT_PREFIXONLY)) {
            if (dc->st.bkMode == OPAQUE) FillBackground(*dc, box);
            DrawTextRun(*dc, p.x(), p.y(), l.text, nullptr, false);
        }
        if (l.underline >= 0 && !(format & DT_HIDEPREFIX)) {
            int ux = p.x() + Width(lf, l.text.substr(0, static_cast<size_t>(l.underline)));
            int uw = Width(lf, l.text.substr(static_cast<size_t>(l.underline), 1));
            HBRUSH b = CreateSolidBrush(dc->st.text);
            FillRegionWith(*dc, QRegion(ux, p.y() + m.ascent + 1, uw, 1), b, PATCOPY);
            DeleteObject(b);
        }
        dirty |= box.adjusted(0, 0, m.height, 2);
        y += lineH;
    }
    dc->st.hasClip = savedHas;
    dc->st.clip = savedClip;
    EndOp(*dc, dirty);
    return result;
}

static int TabChars(UINT& format)
{
    if (format & DT_TABSTOP) {
        int n = static_cast<int>((format >> 8) & 0xFF);
        format &= ~0xFF00u;
        return n > 0 ? n : 8;
    }
    return 8;
}

int DrawText(HDC hdc, LPCWSTR text, int count, LPRECT rc, UINT format)
{
    if (!text && count != 0) return 0;
    int tabs = TabChars(format);
    return DrawTextImpl(hdc, Str(text, count), rc, format, tabs, 0, 0);
}

int DrawTextEx(HDC hdc, LPWSTR text, int count, LPRECT rc, UINT format, DRAWTEXTPARAMS* params)
{
    if (!text && count != 0) return 0;
    int tabs = TabChars(format);
    int left = 0, right = 0;
    if (params) {
        if (params->iTabLength > 0) tabs = params->iTabLength;
        left = params->iLeftMargin;
        right = params->iRightMargin;
    }
    std::u16string s = Str(text, count);
    int r = DrawTextImpl(hdc, s, rc, format, tabs, left, right);
    if (params) params->uiLengthDrawn = static_cast<UINT>(s.size());
    return r;
}

LONG TabbedTextOut(HDC hdc, int x, int y, LPCWSTR text, int count, int tabCount, const INT* tabStops, int tabOrigin)
{
    DC* dc = DCOf(hdc);
    if (!dc || count < 0) return 0;
    if (Recording()) Record("TabbedTextOut", hdc, RECT{x, y, x, y}, 0, dc->st.text, Str(text, count));
    NoRecord inner;
    Font* f = CurrentFont(*dc);
    if (!f) return 0;
    std::u16string s = Str(text, count);
    Metrics m = FontMetrics(f->lf);
    int defaultTab = tabCount == 1 && tabStops ? tabStops[0] : 8 * m.aveWidth;
    int cx = x;
    size_t start = 0;
    int stopIndex = 0;
    UINT savedAlign = dc->st.align;
    dc->st.align &= ~TA_UPDATECP;
    while (start <= s.size()) {
        size_t tab = s.find(u'\t', start);
        std::u16string part = s.substr(start, tab == std::u16string::npos ? std::u16string::npos : tab - start);
        TextOut(hdc, cx, y, part.c_str(), static_cast<int>(part.size()));
        cx += TextWidth(f->lf, part);
        if (tab == std::u16string::npos) break;
        int next;
        if (tabCount > 1 && tabStops) {
            while (stopIndex < tabCount && tabOrigin + tabStops[stopIndex] <= cx) ++stopIndex;
            next = stopIndex < tabCount ? tabOrigin + tabStops[stopIndex] : cx + defaultTab;
        } else {
            int step = std::max(1, defaultTab);
            next = tabOrigin + ((cx - tabOrigin) / step + 1) * step;
        }
        cx = next;
        start = tab + 1;
    }
    dc->st.align = savedAlign;
    return static_cast<LONG>(MAKELONG(static_cast<WORD>(cx - x), static_cast<WORD>(m.height)));
}
