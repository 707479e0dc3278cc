// "tooltips_class32".
#include "ControlCommon.h"

#include "resources/ResourceLoader.h"
#include "win/CommCtrl.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace winctl {
namespace {

constexpr UINT_PTR kInitialTimer = 1;
constexpr UINT_PTR kPopTimer = 2;

struct Tool {
    UINT flags = 0;
    HWND hwnd = nullptr;
    UINT_PTR id = 0;
    RECT rect{};
    bool callback = false;
    std::u16string text;
    UINT textId = 0; // a string of module 'hinst' instead of a text
    HINSTANCE hinst = nullptr;
    LPARAM lParam = 0;
};

// A tool's text as given: a text, the callback marker, or the id of a string of 'hinst'.
void TakeText(Tool& t, const TTTOOLINFOW* ti)
{
    t.callback = ti->lpszText == LPSTR_TEXTCALLBACKW;
    t.text.clear();
    t.textId = 0;
    t.hinst = ti->hinst;
    if (t.callback || !ti->lpszText) return;
    if (IS_INTRESOURCE(ti->lpszText)) t.textId = static_cast<UINT>(reinterpret_cast<uintptr_t>(ti->lpszText));
    else t.text = ti->lpszText;
}

std::u16string ModuleString(HINSTANCE module, UINT id)
{
    std::u16string text;
    if (id) res::LoadStringForModule(module, id, text);
    return text;
}

struct TipState {
    std::vector<Tool> tools;
    bool active = true;
    int hot = -1;     // the tool under the pointer
    int shown = -1;   // the tool whose tip is up
    int tracking = -1;
    POINT trackAt{};
    UINT initial = 0, autopop = 0; // 0: automatic
    int maxWidth = -1;
    std::u16string current;
};
StateMap<TipState> g_tips;

// Windows subclassed for TTF_SUBCLASS tools: their procedure before us and the tooltips that
// listen to them.
struct Subclassed {
    WNDPROC old = nullptr;
    std::vector<HWND> tips;
};
std::unordered_map<HWND, Subclassed>& SubclassMap()
{
    static std::unordered_map<HWND, Subclassed> m;
    return m;
}

bool SameTool(const Tool& t, HWND hwnd, UINT_PTR id) { return t.hwnd == hwnd && t.id == id; }

int FindTool(TipState* s, const TTTOOLINFOW* ti)
{
    if (!ti) return -1;
    for (size_t i = 0; i < s->tools.size(); ++i)
        if (SameTool(s->tools[i], ti->hwnd, ti->uId)) return static_cast<int>(i);
    return -1;
}

UINT InitialDelay(TipState* s) { return s->initial ? s->initial : GetDoubleClickTime(); }
UINT AutoPopDelay(TipState* s) { return s->autopop ? s->autopop : GetDoubleClickTime() * 10; }

std::u16string ToolText(HWND tip, TipState* s, int index)
{
    Tool& t = s->tools[static_cast<size_t>(index)];
    if (t.textId) return ModuleString(t.hinst, t.textId);
    if (!t.callback) return t.text;
    NMTTDISPINFOW info{};
    info.hdr.hwndFrom = tip;
    info.hdr.idFrom = t.id;
    info.hdr.code = TTN_GETDISPINFOW;
    info.uFlags = t.flags;
    info.lParam = t.lParam;
    HWND to = (t.flags & TTF_IDISHWND) ? GetParent(reinterpret_cast<HWND>(t.id)) : t.hwnd;
    if (!to) to = t.hwnd;
    if (to) SendMessage(to, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&info));
    std::u16string text;
    if (info.lpszText && info.lpszText != LPSTR_TEXTCALLBACKW) {
        if (IS_INTRESOURCE(info.lpszText)) text = ModuleString(info.hinst, static_cast<UINT>(reinterpret_cast<uintptr_t>(info.lpszText)));
        else text = info.lpszText;
    } else {
        text = info.szText;
    }
    return text;
}

void Notify(HWND tip, TipState* s, int index, UINT code)
{
    if (index < 0 || index >= static_cast<int>(s->tools.size())) return;
    const Tool& t = s->tools[static_cast<size_t>(index)];
    NMHDR hdr{tip, t.id, code};
    HWND to = (t.flags & TTF_IDISHWND) ? GetParent(reinterpret_cast<HWND>(t.id)) : t.hwnd;
    if (to) SendMessage(to, WM_NOTIFY, t.id, reinterpret_cast<LPARAM>(&hdr));
}

SIZE TipSize(HWND tip, TipState* s, const std::u16string& text)
{
    HDC dc = GetDC(tip);
    RECT rc{0, 0, s->maxWidth > 0 ? s->maxWidth : 10000, 0};
    UINT fmt = DT_CALCRECT | (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
    if (GetWindowLongPtr(tip, GWL_STYLE) & TTS_NOPREFIX) fmt |= DT_NOPREFIX;
    DrawText(dc, text.c_str(), static_cast<int>(text.size()), &rc, fmt);
    ReleaseDC(tip, dc);
    return SIZE{rc.right - rc.left + 8, rc.bottom - rc.top + 4};
}

void Hide(HWND tip, TipState* s)
{
    KillTimer(tip, kPopTimer);
    if (s->shown >= 0) {
        int was = s->shown;
        s->shown = -1;
        ShowWindow(tip, SW_HIDE);
        Notify(tip, s, was, TTN_POP);
    }
}

void Show(HWND tip, TipState* s, int index, POINT at)
{
    std::u16string text = ToolText(tip, s, index);
    if (text.empty()) return; // nothing to say: no tip
    s->current = text;
    s->shown = index;
    SIZE size = TipSize(tip, s, text);
    SetWindowPos(tip, HWND_TOPMOST, at.x, at.y, size.cx, size.cy, SWP_NOACTIVATE);
    Notify(tip, s, index, TTN_SHOW);
    ShowWindow(tip, SW_SHOWNOACTIVATE);
    InvalidateRect(tip, nullptr, TRUE);
}

HWND ToolWindow(const Tool& t) { return (t.flags & TTF_IDISHWND) ? reinterpret_cast<HWND>(t.id) : t.hwnd; }

// Hovering shows a tip only while the tool's window belongs to the active window's family,
// unless the tooltip always tips.
bool MayShow(HWND tip, const Tool& t)
{
    if (GetWindowLongPtr(tip, GWL_STYLE) & TTS_ALWAYSTIP) return true;
    HWND active = GetActiveWindow();
    HWND w = ToolWindow(t);
    return active && w && GetAncestor(w, GA_ROOTOWNER) == GetAncestor(active, GA_ROOTOWNER);
}

int HitTool(TipState* s, HWND hwnd, POINT client)
{
    for (size_t i = 0; i < s->tools.size(); ++i) {
        const Tool& t = s->tools[i];
        if (t.flags & TTF_TRACK) continue;
        if (t.flags & TTF_IDISHWND) {
            if (reinterpret_cast<HWND>(t.id) == hwnd) return static_cast<int>(i);
        } else if (t.hwnd == hwnd && PtInRect(&t.rect, client)) {
            return static_cast<int>(i);
        }
    }
    return -1;
}

void Relay(HWND tip, TipState* s, const MSG* m)
{
    if (!m || !s->active) return;
    switch (m->message) {
    case WM_MOUSEMOVE: {
        POINT client{GET_X_LPARAM(m->lParam), GET_Y_LPARAM(m->lParam)};
        int hit = HitTool(s, m->hwnd, client);
        if (hit != s->hot) {
            s->hot = hit;
            if (s->shown >= 0) Hide(tip, s);
            KillTimer(tip, kInitialTimer);
            if (hit >= 0) SetTimer(tip, kInitialTimer, InitialDelay(s), nullptr);
        }
        break;
    }
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_MOUSELEAVE:
        // Pressing anything puts the tip away until the pointer moves to another tool.
        KillTimer(tip, kInitialTimer);
        Hide(tip, s);
        if (m->message == WM_MOUSELEAVE) s->hot = -1;
        break;
    default:
        break;
    }
}

LRESULT SubclassProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto& map = SubclassMap();
    auto it = map.find(h);
    if (it == map.end()) return DefWindowProc(h, msg, wp, lp);
    WNDPROC old = it->second.old;
    if ((msg >= WM_MOUSEFIRST && msg <= WM_MOUSELAST) || msg == WM_MOUSELEAVE) {
        MSG m{h, msg, wp, lp, static_cast<DWORD>(GetMessageTime()), {}};
        std::vector<HWND> tips = it->second.tips;
        for (HWND tip : tips)
            if (IsWindow(tip)) SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&m));
    }
    if (msg == WM_NCDESTROY) {
        SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
        map.erase(h);
    }
    return CallWindowProc(old, h, msg, wp, lp);
}


void Subclass(HWND tip, const Tool& t)
{
    HWND w = ToolWindow(t);
    if (!w || !IsWindow(w)) return;
    auto& map = SubclassMap();
    auto it = map.find(w);
    if (it == map.end()) {
        Subclassed sc;
        sc.old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SubclassProc)));
        it = map.emplace(w, sc).first;
    }
    if (std::find(it->second.tips.begin(), it->second.tips.end(), tip) == it->second.tips.end()) it->second.tips.push_back(tip);
}

void Unsubclass(HWND tip, const Tool& t, const TipState* s)
{
    HWND w = ToolWindow(t);
    auto& map = SubclassMap();
    auto it = map.find(w);
    if (it == map.end()) return;
    // Another subclassing tool of this tooltip on the same window keeps the hook.
    for (const Tool& o : s->tools)
        if (&o != &t && (o.flags & TTF_SUBCLASS) && ToolWindow(o) == w) return;
    auto& tips = it->second.tips;
    tips.erase(std::remove(tips.begin(), tips.end(), tip), tips.end());
    if (tips.empty() && reinterpret_cast<WNDPROC>(GetWindowLongPtr(w, GWLP_WNDPROC)) == SubclassProc) {
        SetWindowLongPtr(w, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.old));
        map.erase(it);
    }
}

void CopyOut(const Tool& t, TTTOOLINFOW* ti)
{
    ti->uFlags = t.flags;
    ti->hwnd = t.hwnd;
    ti->uId = t.id;
    ti->rect = t.rect;
    ti->lParam = t.lParam;
    ti->hinst = t.hinst;
    if (t.callback) ti->lpszText = LPSTR_TEXTCALLBACKW;
    else if (t.textId) ti->lpszText = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(t.textId));
    else if (ti->lpszText && ti->lpszText != LPSTR_TEXTCALLBACKW) {
        // The caller's buffer holds at most 80 characters, as with the platform's tooltips.
        size_t n = std::min<size_t>(t.text.size(), 79);
        std::copy(t.text.begin(), t.text.begin() + static_cast<long>(n), ti->lpszText);
        ti->lpszText[n] = 0;
    }
}

} // namespace

LRESULT TooltipProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TipState* s = g_tips.Get(h);
    // Only the tool messages carry a tool structure in lParam.
    bool toolMessage = (msg >= TTM_ADDTOOLW && msg <= TTM_UPDATETIPTEXTW) || msg == TTM_TRACKACTIVATE || msg == TTM_GETBUBBLESIZE;
    auto* ti = toolMessage ? reinterpret_cast<TTTOOLINFOW*>(lp) : nullptr;
    bool tiValid = ti && ti->cbSize >= offsetof(TTTOOLINFOW, lParam);
    switch (msg) {
    case WM_NCDESTROY:
        for (const Tool& t : s->tools)
            if (t.flags & TTF_SUBCLASS) Unsubclass(h, t, s);
        g_tips.Drop(h);
        break;
    case WM_NCHITTEST:
        return HTTRANSPARENT;
    case WM_MOUSEACTIVATE:
        return MA_NOACTIVATE;
    case TTM_ACTIVATE:
        s->active = wp != 0;
        if (!s->active) {
            KillTimer(h, kInitialTimer);
            Hide(h, s);
        }
        return 0;
    case TTM_SETDELAYTIME: {
        // A negative time brings back the default (0 here); the automatic setting derives the
        // others from the initial delay.
        int v = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        UINT t = v < 0 ? 0 : static_cast<UINT>(v);
        if (wp == TTDT_INITIAL) s->initial = t;
        else if (wp == TTDT_AUTOPOP) s->autopop = t;
        else if (wp == TTDT_AUTOMATIC) {
            s->initial = t;
            s->autopop = t * 10;
        }
        return 0;
    }
    case TTM_GETDELAYTIME:
        return wp == TTDT_AUTOPOP ? AutoPopDelay(s) : InitialDelay(s);
    case TTM_ADDTOOLW: {
        if (!tiValid) return FALSE;
        Tool t;
        t.flags = ti->uFlags;
        t.hwnd = ti->hwnd;
        t.id = ti->uId;
        t.rect = ti->rect;
        t.lParam = ti->cbSize > offsetof(TTTOOLINFOW, lParam) ? ti->lParam : 0;
        TakeText(t, ti);
        int existing = FindTool(s, ti);
        if (existing >= 0) s->tools[static_cast<size_t>(existing)] = t;
        else s->tools.push_back(t);
        if (t.flags & TTF_SUBCLASS) Subclass(h, t);
        return TRUE;
    }
    case TTM_DELTOOLW: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i < 0) return 0;
        if (s->shown == i || s->tracking == i) {
            s->tracking = -1;
            Hide(h, s);
        }
        Tool t = s->tools[static_cast<size_t>(i)];
        s->tools.erase(s->tools.begin() + i);
        if (t.flags & TTF_SUBCLASS) Unsubclass(h, t, s);
        if (s->hot == i) s->hot = -1;
        else if (s->hot > i) --s->hot;
        if (s->shown > i) --s->shown;
        return 0;
    }
    case TTM_NEWTOOLRECTW: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i >= 0) s->tools[static_cast<size_t>(i)].rect = ti->rect;
        return 0;
    }
    case TTM_GETTOOLINFOW: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i < 0) return FALSE;
        CopyOut(s->tools[static_cast<size_t>(i)], ti);
        return TRUE;
    }
    case TTM_SETTOOLINFOW:
    case TTM_UPDATETIPTEXTW: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i < 0) return 0;
        Tool& t = s->tools[static_cast<size_t>(i)];
        if (msg == TTM_SETTOOLINFOW) {
            t.flags = ti->uFlags;
            t.rect = ti->rect;
            t.lParam = ti->lParam;
        }
        TakeText(t, ti);
        bool up = s->shown == i;
        if (up || ((t.flags & TTF_TRACK) && !t.callback)) {
            // A tip that is up follows its new text; a tracking tip takes its size at once, so
            // that its owner can place it by its size before switching it on.
            std::u16string text = up ? ToolText(h, s, i) : t.textId ? ModuleString(t.hinst, t.textId) : t.text;
            if (up) s->current = text;
            SIZE size = TipSize(h, s, text);
            SetWindowPos(h, nullptr, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
            if (up) InvalidateRect(h, nullptr, TRUE);
        }
        return 0;
    }
    case TTM_GETBUBBLESIZE: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i < 0) return 0;
        SIZE size = TipSize(h, s, ToolText(h, s, i));
        return MAKELRESULT(size.cx, size.cy);
    }
    case TTM_GETTEXTW: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (i < 0 || !ti->lpszText) return 0;
        std::u16string text = ToolText(h, s, i);
        size_t n = wp ? std::min<size_t>(text.size(), wp - 1) : std::min<size_t>(text.size(), 79);
        std::copy(text.begin(), text.begin() + static_cast<long>(n), ti->lpszText);
        ti->lpszText[n] = 0;
        return static_cast<LRESULT>(n);
    }
    case TTM_GETTOOLCOUNT:
        return static_cast<LRESULT>(s->tools.size());
    case TTM_RELAYEVENT:
        Relay(h, s, reinterpret_cast<const MSG*>(lp));
        return 0;
    case TTM_TRACKACTIVATE: {
        int i = FindTool(s, tiValid ? ti : nullptr);
        if (!wp) {
            if (s->tracking >= 0) {
                s->tracking = -1;
                Hide(h, s);
            }
            return 0;
        }
        if (i < 0) return 0;
        s->tracking = i;
        Show(h, s, i, s->trackAt);
        return 0;
    }
    case TTM_TRACKPOSITION:
        s->trackAt = POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        if (s->tracking >= 0 && s->shown == s->tracking)
            SetWindowPos(h, nullptr, s->trackAt.x, s->trackAt.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    case TTM_SETMAXTIPWIDTH: {
        int old = s->maxWidth;
        s->maxWidth = static_cast<int>(lp);
        return old;
    }
    case TTM_GETMAXTIPWIDTH:
        return s->maxWidth;
    case TTM_POP:
        KillTimer(h, kInitialTimer);
        Hide(h, s);
        return 0;
    case TTM_UPDATE:
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_TIMER:
        if (wp == kInitialTimer) {
            KillTimer(h, kInitialTimer);
            if (s->active && s->hot >= 0 && MayShow(h, s->tools[static_cast<size_t>(s->hot)])) {
                POINT at;
                GetCursorPos(&at);
                at.y += 20; // below the pointer
                Show(h, s, s->hot, at);
                if (s->shown >= 0) SetTimer(h, kPopTimer, AutoPopDelay(s), nullptr);
            } else if (s->hot >= 0) {
                // Not now: the next move over the tool starts the wait again.
                s->hot = -1;
            }
            return 0;
        }
        if (wp == kPopTimer) {
            Hide(h, s);
            return 0;
        }
        break;
    case WM_GETTEXT:
        if (wp && lp) {
            size_t n = std::min<size_t>(s->current.size(), wp - 1);
            auto* out = reinterpret_cast<char16_t*>(lp);
            std::copy(s->current.begin(), s->current.begin() + static_cast<long>(n), out);
            out[n] = 0;
            return static_cast<LRESULT>(n);
        }
        return 0;
    case WM_GETTEXTLENGTH:
        return static_cast<LRESULT>(s->current.size());
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT rc;
        GetClientRect(h, &rc);
        FillRect(dc, &rc, GetSysColorBrush(COLOR_INFOBK));
        FrameRect(dc, &rc, GetSysColorBrush(COLOR_INFOTEXT));
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_INFOTEXT));
        RECT t = rc;
        InflateRect(&t, -4, -2);
        UINT fmt = (s->maxWidth > 0 ? DT_WORDBREAK : DT_SINGLELINE);
        if (GetWindowLongPtr(h, GWL_STYLE) & TTS_NOPREFIX) fmt |= DT_NOPREFIX;
        DrawText(dc, s->current.c_str(), static_cast<int>(s->current.size()), &t, fmt);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
