// "Edit": single- and multi-line text entry. The text is the window's own text (so
// GetWindowText works unchanged); the control keeps selection, limit, modify flag, one level of
// undo (a run of typing counts as one step, and undoing twice redoes), margins, the cue banner
// and its scroll position. Multi-line edits without horizontal scrolling wrap their lines at
// word boundaries and report the wrapped lines to the line messages, as callers that size a box
// to its text expect. Cut, copy and paste go through the clipboard as CF_UNICODETEXT; a password
// edit never puts its text there. The input method's composition shows at the caret; the
// committed text arrives as WM_CHAR through DefWindowProc.
#include "ControlCommon.h"

#include "win/Imm.h"
#include "winfw/Clipboard.h"
#include "winfw/Menu.h"

#include <algorithm>
#include <climits>
#include <memory>
#include <unordered_map>
#include <vector>

namespace winctl {
namespace {

struct Layout;

// How a change may be undone: not at all, as a step of its own, or as part of a run of typed
// characters or of erased ones, which undo together.
enum class Undo { No, Step, Typed, Erased };

struct EditState {
    size_t anchor = 0;
    size_t caret = 0;
    bool modified = false;
    size_t limit = 0x7FFFFFFE;
    char16_t password = 0;

    // Undo: the text and selection before the last change; undoing swaps them with the present.
    std::u16string undoText;
    size_t undoAnchor = 0, undoCaret = 0;
    bool canUndo = false;
    Undo run = Undo::No; // the run the last change started or continued
    size_t runEnd = 0;   // where the caret stood after it

    bool focus = false;
    HFONT font = nullptr;
    int leftMargin = 1, rightMargin = 1;
    bool hasRect = false; // EM_SETRECT gave the formatting rectangle
    RECT rect{};
    int xOffset = 0;   // pixels scrolled to the left
    int firstLine = 0; // first visible line of a multi-line edit
    std::u16string cue;
    bool cueWhenFocused = false;
    bool updatingBars = false;
    bool selecting = false;
    // The input method's text being composed, shown at the caret until it is committed.
    std::u16string preedit;
    int preeditCursor = 0;
    int goalX = -1; // where Up and Down aim, from the text's left, kept over a run of them
    // The last layout and what it was made from: measuring is the costly part, and callers
    // walking the lines ask for it once per line.
    std::shared_ptr<const Layout> layout;
    size_t textGeneration = 0; // counts changes of the text
    size_t layoutGeneration = 0;
    DWORD layoutStyle = 0;
    HFONT layoutFont = nullptr;
    char16_t layoutPassword = 0;
    std::unordered_map<std::u16string, std::vector<size_t>> wrapBreaks;
};
StateMap<EditState> g_edits;

size_t SelStart(const EditState* s) { return std::min(s->anchor, s->caret); }
size_t SelEnd(const EditState* s) { return std::max(s->anchor, s->caret); }

// The text as the control holds it, not as a subclass might answer WM_GETTEXT.
std::u16string Text(HWND h)
{
    LRESULT n = DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0);
    std::u16string s(static_cast<size_t>(std::max<LRESULT>(n, 0)) + 1, u'\0');
    LRESULT got = DefWindowProc(h, WM_GETTEXT, s.size(), reinterpret_cast<LPARAM>(s.data()));
    s.resize(static_cast<size_t>(std::max<LRESULT>(got, 0)));
    return s;
}

void SetText(HWND h, EditState* s, const std::u16string& text)
{
    ++s->textGeneration;
    DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

bool IsMulti(HWND h) { return (Style(h) & ES_MULTILINE) != 0; }
bool ReadOnly(HWND h) { return (Style(h) & ES_READONLY) != 0; }

// A DC of the edit with its font selected, for measuring.
class MeasureDC {
public:
    MeasureDC(HWND h, HFONT font) : m_h(h), m_dc(GetDC(h))
    {
        if (font) m_old = SelectObject(m_dc, font);
    }
    ~MeasureDC()
    {
        if (m_old) SelectObject(m_dc, m_old);
        ReleaseDC(m_h, m_dc);
    }
    MeasureDC(const MeasureDC&) = delete;
    MeasureDC& operator=(const MeasureDC&) = delete;
    HDC dc() const { return m_dc; }

private:
    HWND m_h;
    HDC m_dc;
    HGDIOBJ m_old = nullptr;
};

// One line as shown: characters [start, end) are drawn, 'next' is where the following line
// starts (after the line break, or at the wrap point).
struct Line {
    size_t start, end, next;
};

struct Layout {
    std::u16string text;
    std::u16string shown; // password characters in place of the text
    std::vector<Line> lines;
    RECT area{};          // the formatting rectangle, in client coordinates
    int lineHeight = 1;
    int tabWidth = 8;
    DWORD align = ES_LEFT;
    bool multi = false;
    bool wrap = false;
    mutable int widest = -1; // the widest line, measured when first asked for

    int Width() const { return std::max(1, static_cast<int>(area.right - area.left)); }
    int VisibleLines() const { return std::max(1, static_cast<int>(area.bottom - area.top) / lineHeight); }
};

// x of every position from 'start' to 'end' of the shown text, from the run's start; tabs
// advance to the next multiple of the tab width.
std::vector<int> Extents(HDC dc, const Layout& L, size_t start, size_t end)
{
    std::vector<int> xs(end - start + 1, 0);
    int x = 0;
    size_t i = start;
    std::vector<int> dx;
    while (i < end) {
        if (L.shown[i] == u'\t') {
            x = (x / L.tabWidth + 1) * L.tabWidth;
            ++i;
            xs[i - start] = x;
            continue;
        }
        size_t j = i;
        while (j < end && L.shown[j] != u'\t') ++j;
        dx.assign(j - i, 0);
        SIZE sz{};
        GetTextExtentExPoint(dc, L.shown.c_str() + i, static_cast<int>(j - i), INT_MAX, nullptr, dx.data(), &sz);
        for (size_t k = 0; k < j - i; ++k) xs[i - start + k + 1] = x + dx[k];
        x += sz.cx;
        i = j;
    }
    return xs;
}

bool IsBlank(char16_t c) { return c == u' ' || c == u'\t'; }

// Where wrapped paragraphs break, by their text, for one width, font and style: typing changes
// one paragraph, and the others need not be measured again.
using WrapBreaks = std::unordered_map<std::u16string, std::vector<size_t>>;

void BreakParagraph(HDC dc, Layout& L, size_t pos, size_t visEnd, size_t next, const WrapBreaks& known, WrapBreaks& used)
{
    if (!L.wrap || visEnd == pos) {
        L.lines.push_back({pos, visEnd, next});
        return;
    }
    std::u16string key = L.text.substr(pos, visEnd - pos);
    auto hit = known.find(key);
    if (hit != known.end()) {
        size_t start = pos;
        for (size_t b : hit->second) {
            L.lines.push_back({start, pos + b, pos + b});
            start = pos + b;
        }
        L.lines.push_back({start, visEnd, next});
        used.emplace(std::move(key), hit->second);
        return;
    }
    std::vector<size_t> breaks;
    std::vector<int> xs = Extents(dc, L, pos, visEnd);
    int width = L.Width();
    size_t s = pos;
    while (xs[visEnd - pos] - xs[s - pos] > width) {
        // The most characters that fit, at least one.
        size_t k = s + 1;
        while (k < visEnd && xs[k + 1 - pos] - xs[s - pos] <= width) ++k;
        size_t brk = k;
        if (IsBlank(L.text[k])) {
            // Blanks at the wrap point stay at the end of the line.
            while (brk < visEnd && IsBlank(L.text[brk])) ++brk;
        } else {
            size_t sp = k;
            while (sp > s && !IsBlank(L.text[sp - 1])) --sp;
            if (sp > s) brk = sp;
        }
        if (brk >= visEnd) break;
        L.lines.push_back({s, brk, brk});
        breaks.push_back(brk - pos);
        s = brk;
    }
    L.lines.push_back({s, visEnd, next});
    used.emplace(std::move(key), std::move(breaks));
}

void BreakLines(HDC dc, Layout& L, const WrapBreaks& known, WrapBreaks& used);

RECT FormatRect(HWND h, const EditState* s)
{
    if (s->hasRect) return s->rect;
    RECT rc;
    GetClientRect(h, &rc);
    rc.left += s->leftMargin;
    rc.right -= s->rightMargin;
    rc.top += 1;
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

std::shared_ptr<const Layout> BuildLayout(HWND h, HDC dc, EditState* s)
{
    DWORD style = Style(h);
    RECT area = FormatRect(h, s);
    if (s->layout && s->layoutGeneration == s->textGeneration && s->layoutStyle == style && s->layoutFont == s->font &&
        s->layoutPassword == s->password && EqualRect(&s->layout->area, &area) &&
        DefWindowProc(h, WM_GETTEXTLENGTH, 0, 0) == static_cast<LRESULT>(s->layout->text.size()))
        return s->layout;
    Layout L;
    L.text = Text(h);
    L.shown = L.text;
    if (s->password) std::fill(L.shown.begin(), L.shown.end(), s->password);
    L.multi = (style & ES_MULTILINE) != 0;
    L.wrap = L.multi && !(style & (ES_AUTOHSCROLL | WS_HSCROLL));
    L.align = style & (ES_CENTER | ES_RIGHT);
    L.area = area;
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    L.lineHeight = std::max<int>(1, tm.tmHeight);
    L.tabWidth = std::max<int>(1, tm.tmAveCharWidth) * 8;
    if (!L.multi) {
        L.lines.push_back({0, L.text.size(), L.text.size()});
    } else {
        // Breaks found for another width, font or style say nothing about this one.
        bool sameKind = s->layout && s->layoutStyle == style && s->layoutFont == s->font &&
                        s->layoutPassword == s->password && s->layout->Width() == L.Width();
        WrapBreaks used;
        BreakLines(dc, L, sameKind ? s->wrapBreaks : WrapBreaks(), used);
        s->wrapBreaks = std::move(used);
    }
    s->layoutGeneration = s->textGeneration;
    s->layout = std::make_shared<const Layout>(std::move(L));
    s->layoutStyle = style;
    s->layoutFont = s->font;
    s->layoutPassword = s->password;
    return s->layout;
}

void BreakLines(HDC dc, Layout& L, const WrapBreaks& known, WrapBreaks& used)
{
    size_t pos = 0;
    for (;;) {
        size_t nl = L.text.find(u'\n', pos);
        size_t hardEnd = nl == std::u16string::npos ? L.text.size() : nl;
        size_t visEnd = (nl != std::u16string::npos && hardEnd > pos && L.text[hardEnd - 1] == u'\r') ? hardEnd - 1 : hardEnd;
        size_t next = nl == std::u16string::npos ? L.text.size() : nl + 1;
        BreakParagraph(dc, L, pos, visEnd, next, known, used);
        if (nl == std::u16string::npos) break;
        pos = next;
    }
}

// The line a position is on; a position at a wrap point starts the following line.
size_t LineOf(const Layout& L, size_t pos)
{
    auto it = std::upper_bound(L.lines.begin(), L.lines.end(), pos, [](size_t p, const Line& l) { return p < l.start; });
    return it == L.lines.begin() ? 0 : static_cast<size_t>(it - L.lines.begin() - 1);
}

int AlignOffset(const Layout& L, int lineWidth)
{
    if (L.align & ES_RIGHT) return std::max(0, L.Width() - lineWidth);
    if (L.align & ES_CENTER) return std::max(0, (L.Width() - lineWidth) / 2);
    return 0;
}

POINT PosOf(HDC dc, const Layout& L, const EditState* s, size_t pos)
{
    size_t li = LineOf(L, pos);
    const Line& ln = L.lines[li];
    std::vector<int> xs = Extents(dc, L, ln.start, ln.end);
    size_t p = std::clamp(pos, ln.start, ln.end);
    int x = L.area.left + AlignOffset(L, xs.back()) + xs[p - ln.start] - s->xOffset;
    int y = L.area.top + (static_cast<int>(li) - s->firstLine) * L.lineHeight;
    return POINT{x, y};
}

size_t LineAtY(const Layout& L, const EditState* s, int y)
{
    int rel = y - L.area.top;
    int row = rel >= 0 ? rel / L.lineHeight : -((-rel + L.lineHeight - 1) / L.lineHeight);
    return static_cast<size_t>(std::clamp(s->firstLine + row, 0, static_cast<int>(L.lines.size()) - 1));
}

// The last caret place of a line. Where a line wraps after blanks, its end is also the start
// of the next line; the caret stays on this one before the last blank.
size_t LineEndCaret(const Layout& L, size_t li)
{
    const Line& ln = L.lines[li];
    bool soft = ln.next == ln.end && ln.end < L.text.size();
    return soft && ln.end > ln.start && IsBlank(L.text[ln.end - 1]) ? ln.end - 1 : ln.end;
}

size_t CharInLine(HDC dc, const Layout& L, const EditState* s, size_t li, int x)
{
    const Line& ln = L.lines[li];
    std::vector<int> xs = Extents(dc, L, ln.start, ln.end);
    int rel = x - L.area.left - AlignOffset(L, xs.back()) + s->xOffset;
    size_t last = LineEndCaret(L, li);
    for (size_t k = 0; k + 1 < xs.size() && ln.start + k < last; ++k) {
        char16_t c = L.text[ln.start + k];
        if (c >= 0xDC00 && c <= 0xDFFF) continue; // never between the halves of a pair
        if (rel < (xs[k] + xs[k + 1] + 1) / 2) return ln.start + k;
    }
    return last;
}

int MaxLineWidth(HDC dc, const Layout& L)
{
    if (L.widest < 0) {
        int w = 0;
        for (const Line& ln : L.lines) w = std::max(w, Extents(dc, L, ln.start, ln.end).back());
        L.widest = w;
    }
    return L.widest;
}

// Keeps the window scroll bars in step with what is shown. Showing or hiding a bar changes the
// client area and so the layout; the guard stops that from coming back here.
void UpdateScrollBars(HWND h, EditState* s, HDC dc, const Layout& L)
{
    DWORD style = Style(h);
    if (!(style & (WS_VSCROLL | WS_HSCROLL)) || s->updatingBars) return;
    s->updatingBars = true;
    if (style & WS_VSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMax = static_cast<int>(L.lines.size()) - 1;
        si.nPage = static_cast<UINT>(L.VisibleLines());
        si.nPos = s->firstLine;
        SetScrollInfo(h, SB_VERT, &si, TRUE);
    }
    if (style & WS_HSCROLL) {
        SCROLLINFO si{};
        si.cbSize = sizeof si;
        si.fMask = SIF_RANGE | SIF_PAGE | SIF_POS | SIF_DISABLENOSCROLL;
        si.nMax = MaxLineWidth(dc, L);
        si.nPage = static_cast<UINT>(L.Width());
        si.nPos = s->xOffset;
        SetScrollInfo(h, SB_HORZ, &si, TRUE);
    }
    s->updatingBars = false;
}

// Scrolling stops when the last line reaches the bottom, where the scroll bar's range ends.
int LastFirstLine(const Layout& L) { return std::max(0, static_cast<int>(L.lines.size()) - L.VisibleLines()); }

void ClampScroll(HDC dc, const Layout& L, EditState* s)
{
    s->firstLine = std::clamp(s->firstLine, 0, LastFirstLine(L));
    if (L.wrap) {
        s->xOffset = 0;
    } else if (s->xOffset > 0) {
        s->xOffset = std::min(s->xOffset, std::max(0, MaxLineWidth(dc, L) - L.Width() + 1));
    }
}

// Scrolls so that the caret is inside the formatting rectangle: by whole lines vertically, by
// just enough pixels horizontally.
void ScrollToCaret(HDC dc, const Layout& L, EditState* s)
{
    if (L.multi) {
        int line = static_cast<int>(LineOf(L, s->caret));
        if (line < s->firstLine) s->firstLine = line;
        else if (line >= s->firstLine + L.VisibleLines()) s->firstLine = line - L.VisibleLines() + 1;
    }
    if (L.wrap) return;
    const Line& ln = L.lines[LineOf(L, s->caret)];
    std::vector<int> xs = Extents(dc, L, ln.start, ln.end);
    int x = AlignOffset(L, xs.back()) + xs[std::clamp(s->caret, ln.start, ln.end) - ln.start];
    if (x < s->xOffset) s->xOffset = x;
    else if (x >= s->xOffset + L.Width()) s->xOffset = x - L.Width() + 1;
}

void PlaceCaret(HWND h, EditState* s, HDC dc, const Layout& L)
{
    if (!s->focus) return;
    POINT pt = PosOf(dc, L, s, s->caret);
    if (!s->preedit.empty()) {
        SIZE sz{};
        GetTextExtentPoint32(dc, s->preedit.c_str(), std::clamp(s->preeditCursor, 0, static_cast<int>(s->preedit.size())), &sz);
        pt.x += sz.cx;
    }
    SetCaretPos(pt.x, pt.y);
}

// After anything that changes text, selection, size or scrolling: lays out, keeps the scroll
// position sensible (and the caret in view when asked), and repaints.
void Refresh(HWND h, EditState* s, bool toCaret)
{
    MeasureDC m(h, s->font);
    auto held = BuildLayout(h, m.dc(), s);
    const Layout& L = *held;
    s->anchor = std::min(s->anchor, L.text.size());
    s->caret = std::min(s->caret, L.text.size());
    ClampScroll(m.dc(), L, s);
    if (toCaret) ScrollToCaret(m.dc(), L, s);
    UpdateScrollBars(h, s, m.dc(), L);
    InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h, s, m.dc(), L);
}

void Changed(HWND h, EditState* s)
{
    s->modified = true;
    Refresh(h, s, true);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

void RememberUndo(EditState* s, const std::u16string& text)
{
    s->undoText = text;
    s->undoAnchor = s->anchor;
    s->undoCaret = s->caret;
    s->canUndo = true;
}

void EmptyUndo(EditState* s)
{
    s->canUndo = false;
    s->run = Undo::No;
    s->undoText.clear();
}


// Replaces the selection as typing, pasting or EM_REPLACESEL does: style filters, the length
// limit (EN_MAXTEXT when text had to be dropped) and the undo copy.
void ReplaceSelection(HWND h, EditState* s, std::u16string insert, Undo undo)
{
    DWORD style = Style(h);
    if (style & ES_UPPERCASE)
        for (auto& c : insert)
            if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
    if (style & ES_LOWERCASE)
        for (auto& c : insert)
            if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    if (!(style & ES_MULTILINE)) {
        size_t nl = insert.find_first_of(u"\r\n");
        if (nl != std::u16string::npos) insert.resize(nl);
    }
    std::u16string text = Text(h);
    size_t a = std::min(SelStart(s), text.size()), b = std::min(SelEnd(s), text.size());
    size_t room = s->limit > text.size() - (b - a) ? s->limit - (text.size() - (b - a)) : 0;
    bool truncated = insert.size() > room;
    if (truncated) {
        insert.resize(room);
        // Never leave half of a line break or of a surrogate pair behind.
        if (!insert.empty() && (insert.back() == u'\r' || (insert.back() >= 0xD800 && insert.back() <= 0xDBFF))) insert.pop_back();
    }
    if (insert.empty() && a == b) {
        if (truncated) NotifyParent(h, EN_MAXTEXT);
        return;
    }
    if (undo == Undo::No) {
        EmptyUndo(s);
    } else if (!(s->canUndo && undo == s->run &&
                 ((undo == Undo::Typed && a == b && a == s->runEnd) || (undo == Undo::Erased && (a == s->runEnd || b == s->runEnd))))) {
        RememberUndo(s, text);
    }
    text.replace(a, b - a, insert);
    SetText(h, s, text);
    s->anchor = s->caret = a + insert.size();
    s->run = (undo == Undo::Typed || undo == Undo::Erased) ? undo : Undo::No;
    s->runEnd = s->caret;
    Changed(h, s);
    if (truncated) NotifyParent(h, EN_MAXTEXT);
}

void Paint(HWND h, EditState* s, HDC dc)
{
    RECT rc;
    GetClientRect(h, &rc);
    bool readOnly = ReadOnly(h);
    bool enabled = IsWindowEnabled(h) != FALSE;
    // Read-only and disabled edits are coloured as statics, as parents expect to colour them.
    UINT ctl = (readOnly || !enabled) ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT;
    HBRUSH bg = ControlBrush(h, dc, ctl, (readOnly || !enabled) ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(dc, &rc, bg);
    if (s->font) SelectObject(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    COLORREF textColor = enabled ? GetTextColor(dc) : GetSysColor(COLOR_GRAYTEXT);
    auto held = BuildLayout(h, dc, s);
    const Layout& L = *held;
    IntersectClipRect(dc, L.area.left, L.area.top - 1, L.area.right, rc.bottom);

    if (L.text.empty() && s->preedit.empty() && !s->cue.empty() && (!s->focus || s->cueWhenFocused)) {
        SetTextColor(dc, GetSysColor(COLOR_GRAYTEXT));
        TextOut(dc, L.area.left - s->xOffset, L.area.top, s->cue.c_str(), static_cast<int>(s->cue.size()));
        return;
    }
    bool showSel = (s->focus || (Style(h) & ES_NOHIDESEL)) && s->anchor != s->caret;
    size_t selA = SelStart(s), selB = SelEnd(s);
    int last = std::min(static_cast<int>(L.lines.size()), s->firstLine + L.VisibleLines() + 1);
    for (int li = s->firstLine; li < last; ++li) {
        const Line& ln = L.lines[static_cast<size_t>(li)];
        std::vector<int> xs = Extents(dc, L, ln.start, ln.end);
        int x0 = L.area.left + AlignOffset(L, xs.back()) - s->xOffset;
        int y = L.area.top + (li - s->firstLine) * L.lineHeight;
        size_t a = showSel ? std::clamp(selA, ln.start, ln.end) : ln.end;
        size_t b = showSel ? std::clamp(selB, ln.start, ln.end) : ln.end;
        if (a < b) {
            RECT hi{x0 + xs[a - ln.start], y, x0 + xs[b - ln.start], y + L.lineHeight};
            FillRect(dc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        // Runs between tabs and selection edges, each at its own measured place.
        size_t i = ln.start;
        while (i < ln.end) {
            if (L.shown[i] == u'\t') {
                ++i;
                continue;
            }
            size_t j = i;
            bool selected = i >= a && i < b;
            size_t edge = selected ? b : (i < a ? a : ln.end);
            while (j < edge && L.shown[j] != u'\t') ++j;
            SetTextColor(dc, selected ? GetSysColor(COLOR_HIGHLIGHTTEXT) : textColor);
            TextOut(dc, x0 + xs[i - ln.start], y, L.shown.c_str() + i, static_cast<int>(j - i));
            i = j;
        }
    }
    if (!s->preedit.empty() && s->focus) {
        // The composition covers what follows the caret, underlined, until it is committed.
        POINT at = PosOf(dc, L, s, s->caret);
        SIZE sz{};
        GetTextExtentPoint32(dc, s->preedit.c_str(), static_cast<int>(s->preedit.size()), &sz);
        RECT box{at.x, at.y, at.x + sz.cx, at.y + L.lineHeight};
        FillRect(dc, &box, bg);
        SetTextColor(dc, textColor);
        TextOut(dc, at.x, at.y, s->preedit.c_str(), static_cast<int>(s->preedit.size()));
        RECT underline{box.left, box.bottom - 1, box.right, box.bottom};
        FillRect(dc, &underline, GetSysColorBrush(COLOR_WINDOWTEXT));
    }
}

void MoveCaret(HWND h, EditState* s, size_t to, bool extend)
{
    s->caret = to;
    if (!extend) s->anchor = to;
    s->run = Undo::No;
    s->goalX = -1;
    Refresh(h, s, true);
}

bool IsWordChar(char16_t c) { return !(c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'); }

// One character back or forward: a line break and a surrogate pair count as one.
size_t StepLeft(const std::u16string& t, size_t i)
{
    if (i == 0) return 0;
    if (i >= 2 && t[i - 1] == u'\n' && t[i - 2] == u'\r') return i - 2;
    if (i >= 2 && t[i - 1] >= 0xDC00 && t[i - 1] <= 0xDFFF && t[i - 2] >= 0xD800 && t[i - 2] <= 0xDBFF) return i - 2;
    return i - 1;
}

size_t StepRight(const std::u16string& t, size_t i)
{
    if (i >= t.size()) return t.size();
    if (i + 1 < t.size() && t[i] == u'\r' && t[i + 1] == u'\n') return i + 2;
    if (i + 1 < t.size() && t[i] >= 0xD800 && t[i] <= 0xDBFF && t[i + 1] >= 0xDC00 && t[i + 1] <= 0xDFFF) return i + 2;
    return i + 1;
}

size_t WordLeft(const std::u16string& t, size_t i)
{
    while (i > 0 && !IsWordChar(t[i - 1])) --i;
    while (i > 0 && IsWordChar(t[i - 1])) --i;
    return i;
}

size_t WordRight(const std::u16string& t, size_t i)
{
    while (i < t.size() && IsWordChar(t[i])) ++i;
    while (i < t.size() && !IsWordChar(t[i])) ++i;
    return i;
}

bool CopySelection(HWND h, EditState* s)
{
    // A password never leaves the control.
    if (s->password || s->anchor == s->caret) return false;
    std::u16string text = Text(h);
    size_t a = std::min(SelStart(s), text.size()), b = std::min(SelEnd(s), text.size());
    std::u16string part = text.substr(a, b - a);
    if (!OpenClipboard(h)) return false;
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (part.size() + 1) * sizeof(char16_t));
    bool ok = false;
    if (mem) {
        if (auto* p = static_cast<char16_t*>(GlobalLock(mem))) {
            std::copy(part.begin(), part.end(), p);
            p[part.size()] = 0;
            GlobalUnlock(mem);
            ok = SetClipboardData(CF_UNICODETEXT, mem) != nullptr;
        }
        if (!ok) GlobalFree(mem);
    }
    CloseClipboard();
    return ok;
}

bool ClipboardText(HWND h, std::u16string& out)
{
    if (!OpenClipboard(h)) return false;
    bool ok = false;
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
        if (const auto* p = static_cast<const char16_t*>(GlobalLock(mem))) {
            // The block may come from another program: read no further than it reaches.
            size_t max = GlobalSize(mem) / sizeof(char16_t);
            size_t n = 0;
            while (n < max && p[n]) ++n;
            out.assign(p, n);
            GlobalUnlock(mem);
            ok = true;
        }
    }
    CloseClipboard();
    return ok;
}

void Paste(HWND h, EditState* s)
{
    if (ReadOnly(h)) return;
    std::u16string text;
    if (!ClipboardText(h, text) || text.empty()) return;
    ReplaceSelection(h, s, text, Undo::Step);
}

bool DoUndo(HWND h, EditState* s)
{
    if (!s->canUndo || ReadOnly(h)) return false;
    std::u16string now = Text(h);
    size_t nowAnchor = s->anchor, nowCaret = s->caret;
    SetText(h, s, s->undoText);
    s->anchor = s->undoAnchor;
    s->caret = s->undoCaret;
    s->undoText = now;
    s->undoAnchor = nowAnchor;
    s->undoCaret = nowCaret;
    s->run = Undo::No;
    Changed(h, s);
    return true;
}

// Scrolls a multi-line edit by lines; the number of lines actually moved.
int ScrollLines(HWND h, EditState* s, int delta)
{
    MeasureDC m(h, s->font);
    auto held = BuildLayout(h, m.dc(), s);
    const Layout& L = *held;
    int before = s->firstLine;
    s->firstLine = std::clamp(s->firstLine + delta, 0, LastFirstLine(L));
    if (s->firstLine != before) {
        UpdateScrollBars(h, s, m.dc(), L);
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, s, m.dc(), L);
    }
    return s->firstLine - before;
}

void ScrollPixels(HWND h, EditState* s, int dx)
{
    MeasureDC m(h, s->font);
    auto held = BuildLayout(h, m.dc(), s);
    const Layout& L = *held;
    if (L.wrap) return;
    int before = s->xOffset;
    s->xOffset = std::clamp(s->xOffset + dx, 0, std::max(0, MaxLineWidth(m.dc(), L) - L.Width() + 1));
    if (s->xOffset != before) {
        UpdateScrollBars(h, s, m.dc(), L);
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, s, m.dc(), L);
    }
}

int VisibleLineCount(HWND h, EditState* s)
{
    MeasureDC m(h, s->font);
    return BuildLayout(h, m.dc(), s)->VisibleLines();
}

// The standard edit menu at a screen point (keyboard: at the caret).
void ContextMenu(HWND h, EditState* s, POINT at)
{
    if (GetFocus() != h) SetFocus(h);
    if (at.x == -1 && at.y == -1) {
        GetCaretPos(&at);
        ClientToScreen(h, &at);
    }
    bool ro = ReadOnly(h), sel = s->anchor != s->caret, pw = s->password != 0;
    size_t len = Text(h).size();
    HMENU menu = CreatePopupMenu();
    AppendMenu(menu, MF_STRING | (s->canUndo && !ro ? 0 : MF_GRAYED), WM_UNDO, u"&Undo");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | (sel && !ro && !pw ? 0 : MF_GRAYED), WM_CUT, u"Cu&t");
    AppendMenu(menu, MF_STRING | (sel && !pw ? 0 : MF_GRAYED), WM_COPY, u"&Copy");
    AppendMenu(menu, MF_STRING | (!ro && IsClipboardFormatAvailable(CF_UNICODETEXT) ? 0 : MF_GRAYED), WM_PASTE, u"&Paste");
    AppendMenu(menu, MF_STRING | (sel && !ro ? 0 : MF_GRAYED), WM_CLEAR, u"&Delete");
    AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
    AppendMenu(menu, MF_STRING | (len && (SelStart(s) != 0 || SelEnd(s) != len) ? 0 : MF_GRAYED), EM_SETSEL, u"Select &All");
    UINT cmd = static_cast<UINT>(TrackPopupMenu(menu, TPM_LEFTALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD, at.x, at.y, 0, h, nullptr));
    DestroyMenu(menu);
    if (cmd == EM_SETSEL) SendMessage(h, EM_SETSEL, 0, -1);
    else if (cmd) SendMessage(h, cmd, 0, 0);
}

} // namespace

LRESULT EditProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    EditState* s = g_edits.Get(h);
    switch (msg) {
    case WM_NCDESTROY:
        g_edits.Drop(h);
        break;
    case WM_CREATE:
        if (Style(h) & ES_PASSWORD) s->password = u'*';
        if (!IsMulti(h)) s->limit = 30000;
        Refresh(h, s, false);
        return 0;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (IsMulti(h)) {
            // A multi-line edit takes every key except those that leave it: Tab, Esc, and
            // Enter unless it keeps returns.
            const MSG* m = reinterpret_cast<const MSG*>(lp);
            bool leaves = m && m->message == WM_KEYDOWN &&
                          (m->wParam == VK_TAB || m->wParam == VK_ESCAPE ||
                           (m->wParam == VK_RETURN && !(Style(h) & ES_WANTRETURN)));
            if (!leaves) code |= DLGC_WANTALLKEYS;
        }
        return code;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (s->focus) {
            DestroyCaret();
            CreateCaret(h, nullptr, 1, FontMetrics(h, s->font).tmHeight);
            ShowCaret(h);
        }
        Refresh(h, s, false);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        ++s->textGeneration;
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        s->anchor = s->caret = 0;
        s->modified = false;
        s->xOffset = 0;
        s->firstLine = 0;
        EmptyUndo(s);
        Refresh(h, s, false);
        NotifyParent(h, EN_UPDATE);
        NotifyParent(h, EN_CHANGE);
        return r;
    }
    case WM_SIZE:
    case WM_STYLECHANGED:
        Refresh(h, s, false);
        break;
    case WM_SETFOCUS: {
        s->focus = true;
        CreateCaret(h, nullptr, 1, FontMetrics(h, s->font).tmHeight);
        Refresh(h, s, false);
        ShowCaret(h);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s->focus = false;
        s->preedit.clear();
        s->selecting = false;
        DestroyCaret();
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        Paint(h, s, dc);
        EndPaint(h, &ps);
        return 0;
    }
    case WM_PRINTCLIENT: {
        int saved = SaveDC(reinterpret_cast<HDC>(wp));
        Paint(h, s, reinterpret_cast<HDC>(wp));
        RestoreDC(reinterpret_cast<HDC>(wp), saved);
        return 0;
    }
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN: {
        if (GetFocus() != h) SetFocus(h);
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        size_t at = CharInLine(m.dc(), L, s, LineAtY(L, s, GET_Y_LPARAM(lp)), GET_X_LPARAM(lp));
        MoveCaret(h, s, at, (wp & MK_SHIFT) != 0);
        s->selecting = true;
        SetCapture(h);
        return 0;
    }
    case WM_MOUSEMOVE:
        if (s->selecting && GetCapture() == h && (wp & MK_LBUTTON)) {
            MeasureDC m(h, s->font);
            auto held = BuildLayout(h, m.dc(), s);
            const Layout& L = *held;
            size_t at = CharInLine(m.dc(), L, s, LineAtY(L, s, GET_Y_LPARAM(lp)), GET_X_LPARAM(lp));
            if (at != s->caret) MoveCaret(h, s, at, true);
        }
        return 0;
    case WM_LBUTTONUP:
        s->selecting = false;
        if (GetCapture() == h) ReleaseCapture();
        return 0;
    case WM_CAPTURECHANGED:
        s->selecting = false;
        return 0;
    case WM_LBUTTONDBLCLK: {
        std::u16string text = Text(h);
        size_t i = std::min(s->caret, text.size()), a = i, b = i;
        while (a > 0 && IsWordChar(text[a - 1])) --a;
        while (b < text.size() && IsWordChar(text[b])) ++b;
        s->anchor = a;
        MoveCaret(h, s, b, true);
        return 0;
    }
    case WM_CONTEXTMENU:
        ContextMenu(h, s, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        return 0;
    case WM_MOUSEWHEEL: {
        if (!IsMulti(h)) break;
        UINT perNotch = 3;
        SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &perNotch, 0);
        int notches = GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA;
        int lines = perNotch == WHEEL_PAGESCROLL ? notches * VisibleLineCount(h, s) : notches * static_cast<int>(perNotch);
        if (lines) {
            NotifyParent(h, EN_VSCROLL);
            ScrollLines(h, s, -lines);
        }
        return 0;
    }
    case WM_VSCROLL:
    case EM_SCROLL: {
        if (!IsMulti(h)) return msg == EM_SCROLL ? FALSE : 0;
        int page = VisibleLineCount(h, s);
        int delta = 0;
        switch (LOWORD(wp)) {
        case SB_LINEUP: delta = -1; break;
        case SB_LINEDOWN: delta = 1; break;
        case SB_PAGEUP: delta = -page; break;
        case SB_PAGEDOWN: delta = page; break;
        case SB_TOP: delta = INT_MIN / 2; break;
        case SB_BOTTOM: delta = INT_MAX / 2; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION:
            if (msg == WM_VSCROLL) delta = static_cast<short>(HIWORD(wp)) - s->firstLine;
            break;
        default: break;
        }
        if (msg == WM_VSCROLL) NotifyParent(h, EN_VSCROLL);
        int moved = ScrollLines(h, s, delta);
        return msg == EM_SCROLL ? MAKELRESULT(static_cast<WORD>(moved), TRUE) : 0;
    }
    case WM_HSCROLL: {
        int page = 0;
        {
            MeasureDC m(h, s->font);
            page = BuildLayout(h, m.dc(), s)->Width();
        }
        int step = std::max<int>(1, FontMetrics(h, s->font).tmAveCharWidth);
        int dx = 0;
        switch (LOWORD(wp)) {
        case SB_LINELEFT: dx = -step; break;
        case SB_LINERIGHT: dx = step; break;
        case SB_PAGELEFT: dx = -page; break;
        case SB_PAGERIGHT: dx = page; break;
        case SB_LEFT: dx = INT_MIN / 2; break;
        case SB_RIGHT: dx = INT_MAX / 2; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: dx = static_cast<short>(HIWORD(wp)) - s->xOffset; break;
        default: break;
        }
        NotifyParent(h, EN_HSCROLL);
        ScrollPixels(h, s, dx);
        return 0;
    }
    case EM_LINESCROLL:
        if (!IsMulti(h)) return FALSE;
        ScrollPixels(h, s, static_cast<int>(wp) * std::max<int>(1, FontMetrics(h, s->font).tmAveCharWidth));
        ScrollLines(h, s, static_cast<int>(lp));
        return TRUE;
    case EM_GETFIRSTVISIBLELINE: {
        if (IsMulti(h)) return s->firstLine;
        // A single-line edit answers the first character in view.
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        std::vector<int> xs = Extents(m.dc(), L, 0, L.text.size());
        size_t i = 0;
        while (i < L.text.size() && xs[i] < s->xOffset) ++i;
        return static_cast<LRESULT>(i);
    }
    case WM_KEYDOWN: {
        std::u16string text = Text(h);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        bool ctrl = GetKeyState(VK_CONTROL) < 0;
        bool multi = IsMulti(h);
        auto stepLeft = [&](size_t i) { return StepLeft(text, i); };
        auto stepRight = [&](size_t i) { return StepRight(text, i); };
        switch (wp) {
        case VK_UP:
        case VK_DOWN:
        case VK_PRIOR:
        case VK_NEXT: {
            if (!multi) {
                // A single line has no lines to move between: Up and Down go as Left and Right.
                if (wp == VK_UP) return SendMessage(h, WM_KEYDOWN, VK_LEFT, lp);
                if (wp == VK_DOWN) return SendMessage(h, WM_KEYDOWN, VK_RIGHT, lp);
                return 0;
            }
            MeasureDC m(h, s->font);
            auto held = BuildLayout(h, m.dc(), s);
            const Layout& L = *held;
            int line = static_cast<int>(LineOf(L, s->caret));
            int delta = wp == VK_UP ? -1 : wp == VK_DOWN ? 1 : wp == VK_PRIOR ? -L.VisibleLines() : L.VisibleLines();
            int target = std::clamp(line + delta, 0, static_cast<int>(L.lines.size()) - 1);
            if (wp == VK_PRIOR || wp == VK_NEXT) s->firstLine += target - line;
            // Through short lines the caret comes back to the column it started from.
            int goal = s->goalX >= 0 ? s->goalX : PosOf(m.dc(), L, s, s->caret).x + s->xOffset;
            size_t at = CharInLine(m.dc(), L, s, static_cast<size_t>(target), goal - s->xOffset);
            MoveCaret(h, s, at, shift);
            s->goalX = goal;
            return 0;
        }
        case VK_LEFT:
            if (!shift && s->anchor != s->caret && !ctrl) MoveCaret(h, s, SelStart(s), false);
            else if (ctrl) MoveCaret(h, s, WordLeft(text, s->caret), shift);
            else if (s->caret > 0) MoveCaret(h, s, stepLeft(s->caret), shift);
            else if (!shift) MoveCaret(h, s, 0, false);
            return 0;
        case VK_RIGHT:
            if (!shift && s->anchor != s->caret && !ctrl) MoveCaret(h, s, SelEnd(s), false);
            else if (ctrl) MoveCaret(h, s, WordRight(text, s->caret), shift);
            else if (s->caret < text.size()) MoveCaret(h, s, stepRight(s->caret), shift);
            else if (!shift) MoveCaret(h, s, s->caret, false);
            return 0;
        case VK_HOME:
        case VK_END: {
            if (ctrl || !multi) {
                MoveCaret(h, s, wp == VK_HOME ? 0 : text.size(), shift);
                return 0;
            }
            MeasureDC m(h, s->font);
            auto held = BuildLayout(h, m.dc(), s);
            const Layout& L = *held;
            size_t li = LineOf(L, s->caret);
            MoveCaret(h, s, wp == VK_HOME ? L.lines[li].start : LineEndCaret(L, li), shift);
            return 0;
        }
        case VK_INSERT:
            if (shift && !ctrl) SendMessage(h, WM_PASTE, 0, 0);
            else if (ctrl && !shift) SendMessage(h, WM_COPY, 0, 0);
            return 0;
        case VK_DELETE:
            if (shift && !ctrl) return SendMessage(h, WM_CUT, 0, 0);
            if (ReadOnly(h)) return 0;
            if (s->anchor != s->caret) {
                ReplaceSelection(h, s, u"", Undo::Step);
                return 0;
            }
            if (s->caret >= text.size()) return 0;
            s->caret = ctrl ? WordRight(text, s->caret) : stepRight(s->caret);
            ReplaceSelection(h, s, u"", Undo::Erased);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR: {
        char16_t c = static_cast<char16_t>(wp);
        switch (c) {
        case 1: // Ctrl+A
            s->anchor = 0;
            MoveCaret(h, s, Text(h).size(), true);
            return 0;
        case 3: // Ctrl+C
            SendMessage(h, WM_COPY, 0, 0);
            return 0;
        case 22: // Ctrl+V
            SendMessage(h, WM_PASTE, 0, 0);
            return 0;
        case 24: // Ctrl+X
            SendMessage(h, WM_CUT, 0, 0);
            return 0;
        case 26: // Ctrl+Z
            SendMessage(h, EM_UNDO, 0, 0);
            return 0;
        default:
            break;
        }
        if (ReadOnly(h)) {
            if (c >= 0x20 || c == 8 || c == u'\r') MessageBeep(0);
            return 0;
        }
        if (c == 8) {
            if (s->anchor != s->caret) {
                ReplaceSelection(h, s, u"", Undo::Step);
                return 0;
            }
            if (s->caret == 0) return 0;
            std::u16string text = Text(h);
            s->anchor = StepLeft(text, s->caret);
            ReplaceSelection(h, s, u"", Undo::Erased);
            return 0;
        }
        if (c == 0x7F) { // Ctrl+Backspace: the word before the caret
            std::u16string text = Text(h);
            if (s->anchor != s->caret || s->caret == 0) return 0;
            s->anchor = WordLeft(text, s->caret);
            ReplaceSelection(h, s, u"", Undo::Step);
            return 0;
        }
        if (c == u'\r' || c == u'\n') {
            if (IsMulti(h)) ReplaceSelection(h, s, u"\r\n", Undo::Step);
            return 0;
        }
        if (c == u'\t' && !IsMulti(h)) return 0;
        if (c < 0x20 && c != u'\t') return 0;
        if ((Style(h) & ES_NUMBER) && (c < u'0' || c > u'9')) {
            MessageBeep(0);
            return 0;
        }
        ReplaceSelection(h, s, std::u16string(1, c), Undo::Typed);
        return 0;
    }
    case WM_IME_COMPOSITION: {
        std::u16string comp;
        int cursor = 0;
        if ((lp & GCS_COMPSTR) && !(lp & GCS_RESULTSTR)) {
            if (HIMC imc = ImmGetContext(h)) {
                LONG bytes = ImmGetCompositionString(imc, GCS_COMPSTR, nullptr, 0);
                if (bytes > 0) {
                    comp.resize(static_cast<size_t>(bytes) / sizeof(char16_t));
                    ImmGetCompositionString(imc, GCS_COMPSTR, comp.data(), static_cast<DWORD>(bytes));
                }
                cursor = (lp & GCS_CURSORPOS) ? ImmGetCompositionString(imc, GCS_CURSORPOS, nullptr, 0) : static_cast<int>(comp.size());
                ImmReleaseContext(h, imc);
            }
        }
        if (comp != s->preedit || cursor != s->preeditCursor) {
            s->preedit = comp;
            s->preeditCursor = cursor;
            Refresh(h, s, false);
        }
        break;
    }
    case WM_IME_ENDCOMPOSITION:
        if (!s->preedit.empty()) {
            s->preedit.clear();
            Refresh(h, s, false);
        }
        break;
    case WM_IME_STARTCOMPOSITION: {
        // The composition window opens at the caret.
        if (HIMC imc = ImmGetContext(h)) {
            COMPOSITIONFORM cf{};
            cf.dwStyle = CFS_POINT;
            GetCaretPos(&cf.ptCurrentPos);
            ImmSetCompositionWindow(imc, &cf);
            ImmReleaseContext(h, imc);
        }
        break;
    }
    case WM_COPY:
        CopySelection(h, s);
        return 0;
    case WM_CUT:
        if (ReadOnly(h) || s->password) return 0;
        if (CopySelection(h, s)) ReplaceSelection(h, s, u"", Undo::Step);
        return 0;
    case WM_PASTE:
        Paste(h, s);
        return 0;
    case WM_CLEAR:
        if (!ReadOnly(h) && s->anchor != s->caret) ReplaceSelection(h, s, u"", Undo::Step);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        return DoUndo(h, s);
    case EM_CANUNDO:
        return s->canUndo;
    case EM_EMPTYUNDOBUFFER:
        EmptyUndo(s);
        return 0;
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(SelStart(s)), b = static_cast<DWORD>(SelEnd(s));
        if (wp) *reinterpret_cast<DWORD*>(wp) = a;
        if (lp) *reinterpret_cast<DWORD*>(lp) = b;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        size_t n = Text(h).size();
        long long a = static_cast<long long>(static_cast<int>(wp)), b = static_cast<long long>(static_cast<int>(lp));
        if (a < 0) { // -1 start: no selection, caret kept
            s->anchor = s->caret;
        } else {
            if (b < 0) b = static_cast<long long>(n);
            s->anchor = std::min<size_t>(static_cast<size_t>(a), n);
            s->caret = std::min<size_t>(static_cast<size_t>(b), n);
        }
        s->run = Undo::No;
        // The view stays where it is: callers that want the caret shown send EM_SCROLLCARET,
        // and some put a selection back without moving the view.
        Refresh(h, s, false);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(h, s, lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string(), wp ? Undo::Step : Undo::No);
        return 0;
    case EM_SCROLLCARET:
        Refresh(h, s, true);
        return TRUE;
    case EM_GETMODIFY:
        return s->modified;
    case EM_SETMODIFY:
        s->modified = wp != 0;
        return 0;
    case EM_LIMITTEXT:
        s->limit = wp ? static_cast<size_t>(wp) : (IsMulti(h) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
        s->password = static_cast<char16_t>(wp);
        {
            LONG_PTR st = GetWindowLongPtr(h, GWL_STYLE);
            SetWindowLongPtr(h, GWL_STYLE, wp ? (st | ES_PASSWORD) : (st & ~static_cast<LONG_PTR>(ES_PASSWORD)));
        }
        Refresh(h, s, false);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s->password;
    case EM_SETREADONLY: {
        LONG_PTR st = GetWindowLongPtr(h, GWL_STYLE);
        SetWindowLongPtr(h, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~static_cast<LONG_PTR>(ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_SETMARGINS: {
        int ave = std::max<int>(1, FontMetrics(h, s->font).tmAveCharWidth);
        if (wp & EC_LEFTMARGIN) s->leftMargin = LOWORD(lp) == EC_USEFONTINFO ? ave / 2 : LOWORD(lp);
        if (wp & EC_RIGHTMARGIN) s->rightMargin = HIWORD(lp) == EC_USEFONTINFO ? ave / 2 : HIWORD(lp);
        s->hasRect = false;
        Refresh(h, s, false);
        return 0;
    }
    case EM_GETMARGINS:
        return MAKELRESULT(s->leftMargin, s->rightMargin);
    case EM_GETRECT:
        if (lp) *reinterpret_cast<RECT*>(lp) = FormatRect(h, s);
        return 0;
    case EM_SETRECT:
    case EM_SETRECTNP:
        if (!IsMulti(h)) return 0;
        if (lp) {
            s->hasRect = true;
            s->rect = *reinterpret_cast<const RECT*>(lp);
        } else {
            s->hasRect = false;
        }
        Refresh(h, s, false);
        return 0;
    case EM_SETCUEBANNER:
        // A hint in grey while the field is empty; single-line edits only.
        if (IsMulti(h)) return FALSE;
        s->cue = lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string();
        s->cueWhenFocused = wp != 0;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case EM_GETCUEBANNER: {
        if (IsMulti(h) || !wp || lp <= 0) return FALSE;
        auto* out = reinterpret_cast<char16_t*>(wp);
        size_t n = std::min<size_t>(s->cue.size(), static_cast<size_t>(lp) - 1);
        std::copy(s->cue.begin(), s->cue.begin() + static_cast<long>(n), out);
        out[n] = 0;
        return TRUE;
    }
    case EM_POSFROMCHAR: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        if (wp >= L.text.size()) {
            if (!L.text.empty() || wp > 0) return -1;
        }
        POINT pt = PosOf(m.dc(), L, s, static_cast<size_t>(wp));
        return MAKELRESULT(static_cast<WORD>(pt.x), static_cast<WORD>(pt.y));
    }
    case EM_CHARFROMPOS: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        size_t li = LineAtY(L, s, GET_Y_LPARAM(lp));
        size_t at = CharInLine(m.dc(), L, s, li, GET_X_LPARAM(lp));
        return MAKELRESULT(static_cast<WORD>(std::min<size_t>(at, 0xFFFF)), static_cast<WORD>(std::min<size_t>(li, 0xFFFF)));
    }
    case EM_GETLINECOUNT: {
        MeasureDC m(h, s->font);
        return static_cast<LRESULT>(BuildLayout(h, m.dc(), s)->lines.size());
    }
    case EM_LINEINDEX: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        long long line = static_cast<int>(wp);
        if (line < 0) line = static_cast<long long>(LineOf(L, s->caret));
        if (line >= static_cast<long long>(L.lines.size())) return -1;
        return static_cast<LRESULT>(L.lines[static_cast<size_t>(line)].start);
    }
    case EM_LINEFROMCHAR: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        size_t i = static_cast<int>(wp) < 0 ? SelStart(s) : std::min<size_t>(wp, L.text.size());
        return static_cast<LRESULT>(LineOf(L, i));
    }
    case EM_LINELENGTH: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        if (static_cast<int>(wp) < 0) {
            // The characters on the selected lines that are not selected.
            if (s->anchor == s->caret) return static_cast<LRESULT>(L.lines[LineOf(L, s->caret)].end - L.lines[LineOf(L, s->caret)].start);
            const Line& first = L.lines[LineOf(L, SelStart(s))];
            const Line& last = L.lines[LineOf(L, SelEnd(s))];
            return static_cast<LRESULT>((SelStart(s) - first.start) + (last.end - std::min(SelEnd(s), last.end)));
        }
        const Line& ln = L.lines[LineOf(L, std::min<size_t>(wp, L.text.size()))];
        return static_cast<LRESULT>(ln.end - ln.start);
    }
    case EM_GETLINE: {
        MeasureDC m(h, s->font);
        auto held = BuildLayout(h, m.dc(), s);
        const Layout& L = *held;
        size_t line = IsMulti(h) ? static_cast<size_t>(wp) : 0;
        if (line >= L.lines.size() || !lp) return 0;
        const Line& ln = L.lines[line];
        auto* buf = reinterpret_cast<char16_t*>(lp);
        size_t room = *reinterpret_cast<WORD*>(lp);
        size_t n = std::min(room, ln.end - ln.start);
        std::copy(L.text.begin() + static_cast<long>(ln.start), L.text.begin() + static_cast<long>(ln.start + n), buf);
        return static_cast<LRESULT>(n);
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
