// "Edit": single- and multi-line text entry. The text is the window's own text (so
// GetWindowText works unchanged); the control keeps selection, limit, modify flag and one level
// of undo. Committed input-method text arrives as WM_CHAR through DefWindowProc.
#include "ControlCommon.h"

#include "win/Imm.h"

#include <algorithm>

namespace winctl {
namespace {

struct EditState {
    size_t anchor = 0;
    size_t caret = 0;
    bool modified = false;
    size_t limit = 0x7FFFFFFE;
    char16_t password = 0;
    std::u16string undo;
    bool canUndo = false;
    bool focus = false;
    HFONT font = nullptr;
};
StateMap<EditState> g_edits;

size_t SelStart(const EditState* s) { return std::min(s->anchor, s->caret); }
size_t SelEnd(const EditState* s) { return std::max(s->anchor, s->caret); }

void SetText(HWND h, const std::u16string& text) { DefWindowProc(h, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str())); }

int CharWidth(HWND h, EditState* s)
{
    return std::max<int>(1, FontMetrics(h, s->font).tmAveCharWidth);
}

void PlaceCaret(HWND h, EditState* s)
{
    if (!s->focus) return;
    std::u16string text = WindowText(h);
    size_t lineStart = text.rfind(u'\n', s->caret ? s->caret - 1 : 0);
    lineStart = (lineStart == std::u16string::npos || lineStart >= s->caret) ? 0 : lineStart + 1;
    int line = static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(s->caret), u'\n'));
    HDC dc = GetDC(h);
    if (s->font) SelectObject(dc, s->font);
    SIZE sz{};
    GetTextExtentPoint32(dc, text.c_str() + lineStart, static_cast<int>(s->caret - lineStart), &sz);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    ReleaseDC(h, dc);
    SetCaretPos(1 + sz.cx, 1 + line * tm.tmHeight);
}

void Changed(HWND h, EditState* s)
{
    s->modified = true;
    InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h, s);
    NotifyParent(h, EN_UPDATE);
    NotifyParent(h, EN_CHANGE);
}

// Replaces the selection as typing or EM_REPLACESEL does: style filters, the length limit
// (EN_MAXTEXT when text had to be dropped) and the undo copy.
void ReplaceSelection(HWND h, EditState* s, std::u16string insert, bool allowUndo)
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
    std::u16string text = WindowText(h);
    size_t a = std::min(SelStart(s), text.size()), b = std::min(SelEnd(s), text.size());
    size_t room = s->limit > text.size() - (b - a) ? s->limit - (text.size() - (b - a)) : 0;
    bool truncated = insert.size() > room;
    if (truncated) insert.resize(room);
    if (insert.empty() && a == b) {
        if (truncated) NotifyParent(h, EN_MAXTEXT);
        return;
    }
    if (allowUndo) {
        s->undo = text;
        s->canUndo = true;
    }
    text.replace(a, b - a, insert);
    SetText(h, text);
    s->anchor = s->caret = a + insert.size();
    Changed(h, s);
    if (truncated) NotifyParent(h, EN_MAXTEXT);
}

size_t IndexFromPoint(HWND h, EditState* s, int x, int y)
{
    std::u16string text = WindowText(h);
    HDC dc = GetDC(h);
    if (s->font) SelectObject(dc, s->font);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    int line = std::max(0, (y - 1) / std::max<int>(1, tm.tmHeight));
    size_t start = 0;
    for (int i = 0; i < line; ++i) {
        size_t nl = text.find(u'\n', start);
        if (nl == std::u16string::npos) break;
        start = nl + 1;
    }
    size_t end = text.find_first_of(u"\r\n", start);
    if (end == std::u16string::npos) end = text.size();
    size_t best = start;
    for (size_t i = start; i <= end; ++i) {
        SIZE sz{};
        GetTextExtentPoint32(dc, text.c_str() + start, static_cast<int>(i - start), &sz);
        if (sz.cx + 1 <= x + CharWidth(h, s) / 2) best = i;
    }
    ReleaseDC(h, dc);
    return best;
}

void Paint(HWND h, EditState* s)
{
    PAINTSTRUCT ps;
    HDC dc = BeginPaint(h, &ps);
    RECT rc;
    GetClientRect(h, &rc);
    bool readOnly = (Style(h) & ES_READONLY) != 0;
    HBRUSH bg = ControlBrush(h, dc, readOnly ? WM_CTLCOLORSTATIC : WM_CTLCOLOREDIT, readOnly ? COLOR_BTNFACE : COLOR_WINDOW);
    FillRect(dc, &rc, bg);
    if (s->font) SelectObject(dc, s->font);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, GetSysColor(IsWindowEnabled(h) ? COLOR_WINDOWTEXT : COLOR_GRAYTEXT));
    std::u16string text = WindowText(h);
    if (s->password) std::fill(text.begin(), text.end(), s->password);
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    size_t start = 0;
    int y = 1;
    while (start <= text.size()) {
        size_t end = text.find(u'\n', start);
        size_t lineEnd = end == std::u16string::npos ? text.size() : end;
        size_t visEnd = (lineEnd > start && text[lineEnd - 1] == u'\r') ? lineEnd - 1 : lineEnd;
        size_t a = std::clamp(SelStart(s), start, visEnd), b = std::clamp(SelEnd(s), start, visEnd);
        if ((s->focus || (Style(h) & ES_NOHIDESEL)) && a < b) {
            SIZE pre{}, sel{};
            GetTextExtentPoint32(dc, text.c_str() + start, static_cast<int>(a - start), &pre);
            GetTextExtentPoint32(dc, text.c_str() + a, static_cast<int>(b - a), &sel);
            RECT hi{1 + pre.cx, y, 1 + pre.cx + sel.cx, y + tm.tmHeight};
            FillRect(dc, &hi, GetSysColorBrush(COLOR_HIGHLIGHT));
        }
        TextOut(dc, 1, y, text.c_str() + start, static_cast<int>(visEnd - start));
        if (end == std::u16string::npos) break;
        start = end + 1;
        y += tm.tmHeight;
    }
    EndPaint(h, &ps);
}

void MoveCaret(HWND h, EditState* s, size_t to, bool extend)
{
    s->caret = to;
    if (!extend) s->anchor = to;
    InvalidateRect(h, nullptr, TRUE);
    PlaceCaret(h, s);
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
        if (!(Style(h) & ES_MULTILINE)) s->limit = 30000;
        break;
    case WM_GETDLGCODE: {
        LRESULT code = DLGC_WANTCHARS | DLGC_HASSETSEL | DLGC_WANTARROWS;
        if (Style(h) & ES_MULTILINE) {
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
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case WM_SETTEXT: {
        LRESULT r = DefWindowProc(h, msg, wp, lp);
        s->anchor = s->caret = 0;
        s->modified = false;
        s->canUndo = false;
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, s);
        NotifyParent(h, EN_UPDATE);
        NotifyParent(h, EN_CHANGE);
        return r;
    }
    case WM_SETFOCUS: {
        s->focus = true;
        CreateCaret(h, nullptr, 1, FontMetrics(h, s->font).tmHeight);
        PlaceCaret(h, s);
        ShowCaret(h);
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_SETFOCUS);
        return 0;
    }
    case WM_KILLFOCUS:
        s->focus = false;
        DestroyCaret();
        InvalidateRect(h, nullptr, TRUE);
        NotifyParent(h, EN_KILLFOCUS);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
        Paint(h, s);
        return 0;
    case WM_ENABLE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_LBUTTONDOWN:
        if (GetFocus() != h) SetFocus(h);
        MoveCaret(h, s, IndexFromPoint(h, s, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), (wp & MK_SHIFT) != 0);
        SetCapture(h);
        return 0;
    case WM_MOUSEMOVE:
        if (GetCapture() == h && (wp & MK_LBUTTON))
            MoveCaret(h, s, IndexFromPoint(h, s, GET_X_LPARAM(lp), GET_Y_LPARAM(lp)), true);
        return 0;
    case WM_LBUTTONUP:
        if (GetCapture() == h) ReleaseCapture();
        return 0;
    case WM_LBUTTONDBLCLK: {
        std::u16string text = WindowText(h);
        size_t i = std::min(s->caret, text.size()), a = i, b = i;
        auto word = [](char16_t c) { return c != u' ' && c != u'\t' && c != u'\r' && c != u'\n'; };
        while (a > 0 && word(text[a - 1])) --a;
        while (b < text.size() && word(text[b])) ++b;
        s->anchor = a;
        MoveCaret(h, s, b, true);
        return 0;
    }
    case WM_KEYDOWN: {
        std::u16string text = WindowText(h);
        bool shift = GetKeyState(VK_SHIFT) < 0;
        size_t lineStart = s->caret;
        while (lineStart > 0 && text[lineStart - 1] != u'\n') --lineStart;
        size_t lineEnd = text.find_first_of(u"\r\n", s->caret);
        if (lineEnd == std::u16string::npos) lineEnd = text.size();
        switch (wp) {
        case VK_LEFT:
            if (!shift && s->anchor != s->caret) MoveCaret(h, s, SelStart(s), false);
            else if (s->caret > 0) MoveCaret(h, s, s->caret - (s->caret >= 2 && text[s->caret - 1] == u'\n' && text[s->caret - 2] == u'\r' ? 2 : 1), shift);
            return 0;
        case VK_RIGHT:
            if (!shift && s->anchor != s->caret) MoveCaret(h, s, SelEnd(s), false);
            else if (s->caret < text.size()) MoveCaret(h, s, s->caret + (text[s->caret] == u'\r' && s->caret + 1 < text.size() ? 2 : 1), shift);
            return 0;
        case VK_HOME:
            MoveCaret(h, s, GetKeyState(VK_CONTROL) < 0 ? 0 : lineStart, shift);
            return 0;
        case VK_END:
            MoveCaret(h, s, GetKeyState(VK_CONTROL) < 0 ? text.size() : lineEnd, shift);
            return 0;
        case VK_DELETE:
            if (Style(h) & ES_READONLY) return 0;
            if (s->anchor == s->caret) {
                if (s->caret >= text.size()) return 0;
                s->caret += (text[s->caret] == u'\r' && s->caret + 1 < text.size()) ? 2 : 1;
            }
            ReplaceSelection(h, s, u"", true);
            return 0;
        default:
            return 0;
        }
    }
    case WM_CHAR: {
        char16_t c = static_cast<char16_t>(wp);
        if (c == 1) { // Ctrl+A
            s->anchor = 0;
            MoveCaret(h, s, WindowText(h).size(), true);
            return 0;
        }
        if (c == 24) return SendMessage(h, WM_CUT, 0, 0);
        if (c == 26) return SendMessage(h, EM_UNDO, 0, 0);
        if (Style(h) & ES_READONLY) return 0;
        if (c == 8) {
            if (s->anchor == s->caret) {
                if (s->caret == 0) return 0;
                std::u16string text = WindowText(h);
                s->anchor = s->caret - (s->caret >= 2 && text[s->caret - 1] == u'\n' && text[s->caret - 2] == u'\r' ? 2 : 1);
            }
            ReplaceSelection(h, s, u"", true);
            return 0;
        }
        if (c == u'\r') {
            if ((Style(h) & ES_MULTILINE)) ReplaceSelection(h, s, u"\r\n", true);
            return 0;
        }
        if (c == u'\t' && !(Style(h) & ES_MULTILINE)) return 0;
        if (c < 0x20 && c != u'\t') return 0;
        if ((Style(h) & ES_NUMBER) && (c < u'0' || c > u'9')) {
            MessageBeep(0);
            return 0;
        }
        ReplaceSelection(h, s, std::u16string(1, c), true);
        return 0;
    }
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
    case WM_CUT:
    case WM_CLEAR:
        if (!(Style(h) & ES_READONLY) && s->anchor != s->caret) ReplaceSelection(h, s, u"", true);
        return 0;
    case WM_UNDO:
    case EM_UNDO:
        if (!s->canUndo || (Style(h) & ES_READONLY)) return FALSE;
        {
            std::u16string now = WindowText(h);
            SetText(h, s->undo);
            s->undo = now;
            s->anchor = s->caret = WindowText(h).size();
            Changed(h, s);
        }
        return TRUE;
    case EM_CANUNDO:
        return s->canUndo;
    case EM_EMPTYUNDOBUFFER:
        s->canUndo = false;
        s->undo.clear();
        return 0;
    case EM_GETSEL: {
        DWORD a = static_cast<DWORD>(SelStart(s)), b = static_cast<DWORD>(SelEnd(s));
        if (wp) *reinterpret_cast<DWORD*>(wp) = a;
        if (lp) *reinterpret_cast<DWORD*>(lp) = b;
        return static_cast<LRESULT>(MAKELONG(static_cast<WORD>(std::min<DWORD>(a, 0xFFFF)), static_cast<WORD>(std::min<DWORD>(b, 0xFFFF))));
    }
    case EM_SETSEL: {
        size_t n = WindowText(h).size();
        long long a = static_cast<long long>(static_cast<int>(wp)), b = static_cast<long long>(static_cast<int>(lp));
        if (a < 0) { // -1 start: no selection, caret kept
            s->anchor = s->caret;
        } else {
            if (b < 0) b = static_cast<long long>(n);
            s->anchor = std::min<size_t>(static_cast<size_t>(a), n);
            s->caret = std::min<size_t>(static_cast<size_t>(b), n);
        }
        InvalidateRect(h, nullptr, TRUE);
        PlaceCaret(h, s);
        return 0;
    }
    case EM_REPLACESEL:
        ReplaceSelection(h, s, lp ? std::u16string(reinterpret_cast<LPCWSTR>(lp)) : std::u16string(), wp != 0);
        return 0;
    case EM_SCROLLCARET:
        // The whole text is laid out from the left edge, so the caret is always in view.
        PlaceCaret(h, s);
        return TRUE;
    case EM_GETMODIFY:
        return s->modified;
    case EM_SETMODIFY:
        s->modified = wp != 0;
        return 0;
    case EM_LIMITTEXT:
        s->limit = wp ? static_cast<size_t>(wp) : ((Style(h) & ES_MULTILINE) ? 0xFFFFFFFFu : 0x7FFFFFFEu);
        return 0;
    case EM_GETLIMITTEXT:
        return static_cast<LRESULT>(s->limit);
    case EM_SETPASSWORDCHAR:
        s->password = static_cast<char16_t>(wp);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case EM_GETPASSWORDCHAR:
        return s->password;
    case EM_SETREADONLY: {
        LONG_PTR st = GetWindowLongPtr(h, GWL_STYLE);
        SetWindowLongPtr(h, GWL_STYLE, wp ? (st | ES_READONLY) : (st & ~static_cast<LONG_PTR>(ES_READONLY)));
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case EM_GETLINECOUNT: {
        std::u16string text = WindowText(h);
        return 1 + std::count(text.begin(), text.end(), u'\n');
    }
    case EM_LINEINDEX: {
        std::u16string text = WindowText(h);
        long long line = static_cast<int>(wp);
        if (line < 0) line = std::count(text.begin(), text.begin() + static_cast<long>(std::min(s->caret, text.size())), u'\n');
        size_t at = 0;
        for (long long i = 0; i < line; ++i) {
            size_t nl = text.find(u'\n', at);
            if (nl == std::u16string::npos) return -1;
            at = nl + 1;
        }
        return static_cast<LRESULT>(at);
    }
    case EM_LINEFROMCHAR: {
        std::u16string text = WindowText(h);
        size_t i = static_cast<int>(wp) < 0 ? s->caret : std::min<size_t>(wp, text.size());
        return std::count(text.begin(), text.begin() + static_cast<long>(i), u'\n');
    }
    case EM_LINELENGTH: {
        std::u16string text = WindowText(h);
        size_t i = static_cast<int>(wp) < 0 ? s->caret : std::min<size_t>(wp, text.size());
        size_t a = i;
        while (a > 0 && text[a - 1] != u'\n') --a;
        size_t b = text.find_first_of(u"\r\n", i);
        return static_cast<LRESULT>((b == std::u16string::npos ? text.size() : b) - a);
    }
    case EM_GETLINE: {
        std::u16string text = WindowText(h);
        LRESULT start = SendMessage(h, EM_LINEINDEX, wp, 0);
        if (start < 0 || !lp) return 0;
        size_t b = text.find_first_of(u"\r\n", static_cast<size_t>(start));
        std::u16string line = text.substr(static_cast<size_t>(start), (b == std::u16string::npos ? text.size() : b) - static_cast<size_t>(start));
        auto* buf = reinterpret_cast<char16_t*>(lp);
        size_t room = *reinterpret_cast<WORD*>(lp);
        size_t n = std::min(room, line.size());
        std::copy(line.begin(), line.begin() + static_cast<long>(n), buf);
        return static_cast<LRESULT>(n);
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
