// Keyboard focus, activation, mouse capture, and turning device events into window messages:
// hit testing, WM_SETCURSOR, WM_MOUSEACTIVATE, double clicks, mouse tracking, key state and
// character translation.
#include "Core.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace win::core {

namespace {
std::atomic<LANGID> g_language{0x0409};

bool WithinTopLevel(HWND h, Window* top)
{
    Window* w = Find(h);
    return w && TopLevelOf(w) == top;
}
} // namespace

void ActivateWindow(Window* w, WORD how, bool raise)
{
    auto& g = G();
    HWND h = w->handle;
    HWND old = g.active;
    if (old == h) return;
    if (old && IsWindow(old)) {
        SendMessage(old, WM_NCACTIVATE, FALSE, reinterpret_cast<LPARAM>(h));
        SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, IsIconic(old) ? 1 : 0), reinterpret_cast<LPARAM>(h));
    }
    if (!IsWindow(h)) return;
    if (!g.appActive) {
        g.appActive = true;
        std::vector<HWND> tops;
        {
            std::lock_guard lock(g.mutex);
            for (Window* t : g.topLevels)
                if (t->queue == w->queue) tops.push_back(t->handle);
        }
        for (HWND t : tops)
            if (IsWindow(t)) SendMessage(t, WM_ACTIVATEAPP, TRUE, 0);
        if (!IsWindow(h)) return;
    }
    g.active = h;
    if (raise) {
        SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        if (!IsWindow(h)) return;
    }
    host::Activated(Find(h));
    SendMessage(h, WM_NCACTIVATE, TRUE, reinterpret_cast<LPARAM>(old));
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(how, IsIconic(h) ? 1 : 0), reinterpret_cast<LPARAM>(old));
    Window* now = Find(h);
    if (now && g.focus && !WithinTopLevel(g.focus, now)) SetFocus(nullptr);
}

// The active window was hidden or minimised: the next visible, enabled top-level window of the
// thread takes over, the owner first.
void DeactivateFor(Window* hidden)
{
    auto& g = G();
    if (!g.active) return;
    Window* active = Find(g.active);
    if (!active || TopLevelOf(hidden) != active) return;
    Window* next = nullptr;
    {
        std::lock_guard lock(g.mutex);
        auto ok = [&](Window* t) {
            return t != active && (t->style & WS_VISIBLE) && !(t->style & (WS_DISABLED | WS_MINIMIZE)) &&
                   t->queue == active->queue && !(t->exStyle & WS_EX_NOACTIVATE);
        };
        if (active->owner && ok(active->owner)) next = active->owner;
        for (Window* t : g.topLevels)
            if (!next && ok(t)) next = t;
    }
    if (next) {
        ActivateWindow(next, WA_ACTIVE);
        return;
    }
    HWND h = g.active;
    g.active = nullptr;
    SendMessage(h, WM_NCACTIVATE, FALSE, 0);
    SendMessage(h, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
}

void FocusLostBy(Window* w)
{
    auto& g = G();
    if (!g.focus) return;
    Window* f = Find(g.focus);
    for (; f; f = f->parent)
        if (f == w) {
            SetFocus(nullptr);
            return;
        }
}

void OnWindowDestroyed(Window* w)
{
    auto& g = G();
    gdi::DestroyOwnDC(w);
    ImeForget(w->handle);
    if (g.capture == w->handle) {
        g.capture = nullptr;
    }
    if (g.focus == w->handle) g.focus = nullptr;
    if (g.active == w->handle) g.active = nullptr;
    if (g.trackWnd == w->handle) g.trackWnd = nullptr;
}

void SetSyncKey(ThreadQueue& q, int vk, bool down)
{
    auto set = [&](int k) {
        BYTE& s = q.keyState[k & 0xFF];
        if (down) s = static_cast<BYTE>(((s & 0x80) ? s : (s ^ 1)) | 0x80);
        else s &= 0x7F;
    };
    set(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

static void SetAsyncKey(int vk, bool down)
{
    auto& g = G();
    auto set = [&](int k) {
        BYTE& s = g.asyncKeys[k & 0xFF];
        if (down) s = static_cast<BYTE>(((s & 0x80) ? s : (s ^ 1)) | 0x80);
        else s &= 0x7F;
    };
    set(vk);
    if (vk == VK_LSHIFT || vk == VK_RSHIFT) set(VK_SHIFT);
    if (vk == VK_LCONTROL || vk == VK_RCONTROL) set(VK_CONTROL);
    if (vk == VK_LMENU || vk == VK_RMENU) set(VK_MENU);
}

void PushRawInput(const RawInput& rawIn)
{
    RawInput raw = rawIn;
    raw.time = static_cast<DWORD>(NowMs());
    auto& g = G();
    std::shared_ptr<ThreadQueue> q;
    {
        std::lock_guard lock(g.mutex);
        bool ime = raw.kind == RawInput::ImePreedit || raw.kind == RawInput::ImeCommit || raw.kind == RawInput::ImeCandidates;
        bool device = raw.kind != RawInput::Key && !ime;
        if (device) g.cursor = raw.pt;
        if (raw.kind == RawInput::ButtonDown || raw.kind == RawInput::ButtonUp)
            SetAsyncKey(raw.button, raw.kind == RawInput::ButtonDown);
        if (raw.kind == RawInput::Key) SetAsyncKey(raw.vk, raw.down);
        Window* t = nullptr;
        if (raw.kind == RawInput::Key || raw.kind == RawInput::Wheel || raw.kind == RawInput::HWheel || ime)
            t = Find(g.focus ? g.focus : g.active);
        if (!t && g.capture) t = Find(g.capture);
        if (!t && device) t = Find(WindowFromPoint(raw.pt));
        if (!t) t = Find(g.active);
        if (t) q = t->queue;
    }
    if (!q) q = CurrentQueue();
    {
        std::lock_guard lock(q->m);
        // Consecutive moves collapse into the latest, as the device queue does.
        if (raw.kind == RawInput::MouseMove && !q->raw.empty() && q->raw.back().kind == RawInput::MouseMove)
            q->raw.back() = raw;
        else
            q->raw.push_back(raw);
    }
    q->cv.notify_all();
}

static WPARAM MouseKeys(const ThreadQueue& q, int changedButton, bool down)
{
    auto on = [&](int vk) {
        if (vk == changedButton) return down;
        return (q.keyState[vk] & 0x80) != 0;
    };
    WPARAM k = 0;
    if (on(VK_LBUTTON)) k |= MK_LBUTTON;
    if (on(VK_RBUTTON)) k |= MK_RBUTTON;
    if (on(VK_MBUTTON)) k |= MK_MBUTTON;
    if (q.keyState[VK_SHIFT] & 0x80) k |= MK_SHIFT;
    if (q.keyState[VK_CONTROL] & 0x80) k |= MK_CONTROL;
    return k;
}

void CheckHover(ThreadQueue& q)
{
    auto& g = G();
    if (!g.trackWnd || !(g.trackFlags & TME_HOVER) || NowMs() < g.hoverDue) return;
    Window* w = Find(g.trackWnd);
    if (!w || w->queue.get() != &q) return;
    g.trackFlags &= ~TME_HOVER;
    if (g.trackFlags & TME_NONCLIENT) {
        PostMessage(g.trackWnd, WM_NCMOUSEHOVER, static_cast<WPARAM>(g.lastMouseHit), MAKELPARAM(g.cursor.x, g.cursor.y));
        return;
    }
    POINT o = ClientOriginOnScreen(w);
    PostMessage(g.trackWnd, WM_MOUSEHOVER, MouseKeys(q, 0, false), MAKELPARAM(g.cursor.x - o.x, g.cursor.y - o.y));
}

static void RestartHover(POINT pt)
{
    auto& g = G();
    if (!g.trackWnd || !(g.trackFlags & TME_HOVER)) return;
    UINT w = 4, h = 4;
    SystemParametersInfo(SPI_GETMOUSEHOVERWIDTH, 0, &w, 0);
    SystemParametersInfo(SPI_GETMOUSEHOVERHEIGHT, 0, &h, 0);
    if (std::abs(pt.x - g.hoverPt.x) > static_cast<int>(w / 2) || std::abs(pt.y - g.hoverPt.y) > static_cast<int>(h / 2)) {
        g.hoverPt = pt;
        g.hoverDue = NowMs() + g.hoverTime;
    }
}

static void EndTracking(HWND target, bool client)
{
    auto& g = G();
    if (!g.trackWnd) return;
    bool trackingNc = g.trackFlags & TME_NONCLIENT;
    if (g.trackWnd == target && client != trackingNc) return;
    if (g.trackFlags & TME_LEAVE)
        PostMessage(g.trackWnd, trackingNc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
    g.trackWnd = nullptr;
    g.trackFlags = 0;
}

static bool TranslateOne(ThreadQueue& q, const RawInput& raw, InputMsg& out);

void TranslateRaw(ThreadQueue& q, const RawInput& raw, std::vector<InputMsg>& out)
{
    if (raw.kind == RawInput::ImePreedit || raw.kind == RawInput::ImeCommit || raw.kind == RawInput::ImeCandidates) {
        HWND target = G().focus ? G().focus : G().active;
        if (target && IsWindow(target)) ImeMessages(target, raw, out);
        return;
    }
    InputMsg one;
    if (TranslateOne(q, raw, one)) out.push_back(std::move(one));
}

static bool TranslateOne(ThreadQueue& q, const RawInput& raw, InputMsg& out)
{
    auto& g = G();
    out = InputMsg{};
    out.msg.time = raw.time;
    out.msg.pt = raw.kind == RawInput::Key ? g.cursor : raw.pt;
    if (raw.kind == RawInput::Key) {
        HWND target = g.focus;
        bool noFocus = !target;
        if (!target) target = g.active;
        if (!target || !IsWindow(target)) {
            SetSyncKey(q, raw.vk, raw.down); // the state still follows the keyboard
            return false;
        }
        bool alt = q.keyState[VK_MENU] & 0x80;
        bool ctrl = q.keyState[VK_CONTROL] & 0x80;
        if (raw.vk == VK_MENU || raw.vk == VK_LMENU || raw.vk == VK_RMENU) alt = raw.down || alt;
        bool sys = (alt && !ctrl) || raw.vk == VK_F10 || noFocus;
        if (!raw.down && (raw.vk == VK_MENU || raw.vk == VK_LMENU || raw.vk == VK_RMENU)) sys = !ctrl;
        bool wasDown = q.keyState[raw.vk & 0xFF] & 0x80;
        LPARAM lp = 1 | (static_cast<LPARAM>(raw.scan & 0xFF) << 16) | (raw.extended ? (1 << 24) : 0) |
                    ((alt && !(raw.vk == VK_MENU && !raw.down)) || (raw.vk == VK_MENU && raw.down) ? (1 << 29) : 0) |
                    ((raw.down ? wasDown : true) ? (1 << 30) : 0);
        if (!raw.down) lp |= static_cast<LPARAM>(1u << 31);
        lp &= 0xFFFFFFFF;
        out.msg.hwnd = target;
        out.msg.message = raw.down ? (sys ? WM_SYSKEYDOWN : WM_KEYDOWN) : (sys ? WM_SYSKEYUP : WM_KEYUP);
        out.msg.wParam = static_cast<WPARAM>(raw.vk);
        out.msg.lParam = lp;
        out.vk = raw.vk;
        out.down = raw.down;
        out.text = raw.text;
        return true;
    }

    POINT pt = raw.pt;
    if (raw.kind == RawInput::Wheel || raw.kind == RawInput::HWheel) {
        HWND target = g.focus ? g.focus : g.active;
        if (!target) target = WindowFromPoint(pt);
        if (!target) return false;
        out.msg.hwnd = target;
        out.msg.message = raw.kind == RawInput::Wheel ? WM_MOUSEWHEEL : WM_MOUSEHWHEEL;
        out.msg.wParam = MAKEWPARAM(MouseKeys(q, 0, false), static_cast<WORD>(static_cast<short>(raw.delta)));
        out.msg.lParam = MAKELPARAM(pt.x, pt.y);
        return true;
    }

    HWND target;
    LRESULT hit;
    if (g.capture && IsWindow(g.capture)) {
        target = g.capture;
        hit = HTCLIENT;
    } else {
        target = WindowFromPoint(pt);
        if (!target) return false;
        hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        while (hit == HTTRANSPARENT) {
            Window* w = Find(target);
            if (!w || !w->parent) break;
            target = w->parent->handle;
            hit = SendMessage(target, WM_NCHITTEST, 0, MAKELPARAM(pt.x, pt.y));
        }
        if (!IsWindow(target)) return false;
    }
    bool client = hit == HTCLIENT;
    UINT msg = WM_MOUSEMOVE;
    int button = 0;
    bool down = false;
    if (raw.kind == RawInput::ButtonDown || raw.kind == RawInput::ButtonUp) {
        button = raw.button;
        down = raw.kind == RawInput::ButtonDown;
        UINT base = button == VK_RBUTTON ? WM_RBUTTONDOWN : button == VK_MBUTTON ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        msg = down ? base : base + 1;
    }
    g.lastMouseWnd = target;
    g.lastMouseHit = hit;
    if (!g.capture) {
        SendMessage(target, WM_SETCURSOR, reinterpret_cast<WPARAM>(target), MAKELPARAM(static_cast<WORD>(hit), msg));
        if (!IsWindow(target)) return false;
    }
    EndTracking(target, client);
    RestartHover(pt);

    if (down) {
        Window* w = Find(target);
        Window* top = w ? TopLevelOf(w) : nullptr;
        // Every press outside the active window itself asks first: a child of the active window
        // too (never active itself), where it picks the view or cell that takes the press, and
        // may eat the press even though nothing needs activating.
        bool inactive = top && g.active != top->handle;
        if (top && (inactive || target != top->handle) && !g.capture) {
            LRESULT ma = SendMessage(target, WM_MOUSEACTIVATE, reinterpret_cast<WPARAM>(top->handle),
                                     MAKELPARAM(static_cast<WORD>(hit), msg));
            if (inactive && (ma == MA_ACTIVATE || ma == MA_ACTIVATEANDEAT || ma == 0) && IsWindow(top->handle) &&
                g.active != top->handle)
                ActivateWindow(top, WA_CLICKACTIVE);
            if (ma == MA_ACTIVATEANDEAT || ma == MA_NOACTIVATEANDEAT) {
                out.vk = button; // the button is still down for the keyboard state
                out.down = true;
                SetSyncKey(q, button, true);
                return false;
            }
            if (!IsWindow(target)) return false;
        }
        // Double clicks: same window and button, within time and distance.
        Window* tw = Find(target);
        bool wantsDbl = !client || (tw && (tw->cls->style & CS_DBLCLKS));
        bool isDbl = wantsDbl && !g.lastClickWasDouble && g.lastClickWnd == target && g.lastClickMsg == msg &&
                     raw.time - g.lastClickTime <= GetDoubleClickTime() &&
                     std::abs(pt.x - g.lastClickPt.x) <= GetSystemMetrics(SM_CXDOUBLECLK) / 2 &&
                     std::abs(pt.y - g.lastClickPt.y) <= GetSystemMetrics(SM_CYDOUBLECLK) / 2;
        g.lastClickWnd = target;
        g.lastClickMsg = msg;
        g.lastClickPt = pt;
        g.lastClickTime = raw.time;
        g.lastClickWasDouble = isDbl;
        if (isDbl) msg += 2;
    }
    out.msg.hwnd = target;
    if (client) {
        Window* w = Find(target);
        POINT o = ClientOriginOnScreen(w);
        out.msg.message = msg;
        out.msg.wParam = MouseKeys(q, button, down);
        out.msg.lParam = MAKELPARAM(pt.x - o.x, pt.y - o.y);
    } else {
        out.msg.message = msg - (WM_MOUSEMOVE - WM_NCMOUSEMOVE);
        out.msg.wParam = static_cast<WPARAM>(hit);
        out.msg.lParam = MAKELPARAM(pt.x, pt.y);
    }
    out.vk = button;
    out.down = down;
    return true;
}

// US keyboard characters for a key and the keyboard state.
std::u16string Characters(int vk, const BYTE* ks)
{
    bool shift = ks[VK_SHIFT] & 0x80;
    bool ctrl = ks[VK_CONTROL] & 0x80;
    bool alt = ks[VK_MENU] & 0x80;
    bool caps = ks[VK_CAPITAL] & 1;
    if (ctrl && alt) return {};
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
        bool upper = shift != caps;
        return std::u16string(1, static_cast<char16_t>(upper ? vk : vk - 'A' + 'a'));
    }
    if (vk >= '0' && vk <= '9') {
        if (ctrl) return {};
        static const char16_t shifted[] = u")!@#$%^&*(";
        return std::u16string(1, shift ? shifted[vk - '0'] : static_cast<char16_t>(vk));
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::u16string(1, static_cast<char16_t>(u'0' + vk - VK_NUMPAD0));
    struct Oem {
        int vk;
        char16_t plain, shifted, control;
    };
    static const Oem oem[] = {
        {VK_OEM_1, u';', u':', 0},      {VK_OEM_PLUS, u'=', u'+', 0}, {VK_OEM_COMMA, u',', u'<', 0},
        {VK_OEM_MINUS, u'-', u'_', 0x1F}, {VK_OEM_PERIOD, u'.', u'>', 0}, {VK_OEM_2, u'/', u'?', 0},
        {VK_OEM_3, u'`', u'~', 0},      {VK_OEM_4, u'[', u'{', 0x1B}, {VK_OEM_5, u'\\', u'|', 0x1C},
        {VK_OEM_6, u']', u'}', 0x1D},   {VK_OEM_7, u'\'', u'"', 0},   {VK_MULTIPLY, u'*', u'*', 0},
        {VK_ADD, u'+', u'+', 0},        {VK_SUBTRACT, u'-', u'-', 0}, {VK_DECIMAL, u'.', u'.', 0},
        {VK_DIVIDE, u'/', u'/', 0},
    };
    for (const Oem& o : oem)
        if (o.vk == vk) {
            if (ctrl) return o.control ? std::u16string(1, o.control) : std::u16string();
            return std::u16string(1, shift ? o.shifted : o.plain);
        }
    switch (vk) {
    case VK_SPACE: return u" ";
    case VK_RETURN: return ctrl ? std::u16string(1, u'\n') : std::u16string(1, u'\r');
    case VK_BACK: return ctrl ? std::u16string(1, char16_t(0x7F)) : std::u16string(1, char16_t(0x08));
    case VK_TAB: return ctrl ? std::u16string() : std::u16string(1, u'\t');
    case VK_ESCAPE: return std::u16string(1, char16_t(0x1B));
    case VK_CANCEL: return ctrl ? std::u16string(1, char16_t(0x03)) : std::u16string();
    default: return {};
    }
}

} // namespace win::core

using namespace win::core;

BOOL TranslateMessage(const MSG* msg)
{
    if (!msg) return FALSE;
    if (msg->message != WM_KEYDOWN && msg->message != WM_SYSKEYDOWN) return FALSE;
    auto q = CurrentQueue();
    std::u16string chars;
    const MSG& t = q->currentTextMsg;
    if (!q->currentText.empty() && t.hwnd == msg->hwnd && t.message == msg->message && t.wParam == msg->wParam &&
        t.lParam == msg->lParam && t.time == msg->time)
        chars = q->currentText;
    else
        chars = Characters(static_cast<int>(msg->wParam), q->keyState);
    UINT out = msg->message == WM_SYSKEYDOWN ? WM_SYSCHAR : WM_CHAR;
    for (char16_t c : chars) PostMessage(msg->hwnd, out, c, msg->lParam);
    return TRUE;
}

HWND SetFocus(HWND hwnd)
{
    auto& g = G();
    HWND old = g.focus;
    if (!hwnd) {
        g.focus = nullptr;
        if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, 0, 0);
        return old;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    for (Window* p = w; p; p = p->parent)
        if ((p->style & WS_DISABLED) || (p != w && (p->style & WS_MINIMIZE))) return nullptr;
    if (!IsVisible(w) && !w->messageOnly) return nullptr;
    if (old == hwnd) return old;
    Window* top = TopLevelOf(w);
    if (g.active != top->handle && !w->messageOnly) {
        ActivateWindow(top, WA_ACTIVE);
        if (!IsWindow(hwnd)) return nullptr;
        old = g.focus;
        if (old == hwnd) return old;
    }
    if (old && IsWindow(old)) SendMessage(old, WM_KILLFOCUS, reinterpret_cast<WPARAM>(hwnd), 0);
    if (!IsWindow(hwnd)) return old;
    g.focus = hwnd;
    host::FocusChanged(Find(hwnd));
    SendMessage(hwnd, WM_SETFOCUS, reinterpret_cast<WPARAM>(old), 0);
    return old;
}

HWND GetFocus() { return G().focus; }

HWND SetActiveWindow(HWND hwnd)
{
    auto& g = G();
    HWND old = g.active;
    if (!hwnd) {
        if (old) {
            g.active = nullptr;
            SendMessage(old, WM_NCACTIVATE, FALSE, 0);
            SendMessage(old, WM_ACTIVATE, MAKEWPARAM(WA_INACTIVE, 0), 0);
        }
        return old;
    }
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    w = TopLevelOf(w);
    if (w->style & WS_DISABLED) return nullptr;
    ActivateWindow(w, WA_ACTIVE);
    return old;
}

HWND GetActiveWindow() { return G().active; }
BOOL SetForegroundWindow(HWND hwnd) { return SetActiveWindow(hwnd) != nullptr || G().active == hwnd; }
HWND GetForegroundWindow() { return G().active; }

HWND SetCapture(HWND hwnd)
{
    auto& g = G();
    HWND old = g.capture;
    if (hwnd && !FindOrFail(hwnd)) return nullptr;
    g.capture = hwnd;
    if (old && old != hwnd && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, reinterpret_cast<LPARAM>(hwnd));
    return old;
}

HWND GetCapture() { return G().capture; }

BOOL ReleaseCapture()
{
    auto& g = G();
    HWND old = g.capture;
    g.capture = nullptr;
    if (old && IsWindow(old)) SendMessage(old, WM_CAPTURECHANGED, 0, 0);
    return TRUE;
}

BOOL TrackMouseEvent(LPTRACKMOUSEEVENT tme)
{
    if (!tme || tme->cbSize < sizeof(TRACKMOUSEEVENT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    auto& g = G();
    if (tme->dwFlags & TME_QUERY) {
        tme->dwFlags = g.trackWnd ? g.trackFlags : 0;
        tme->hwndTrack = g.trackWnd;
        tme->dwHoverTime = g.hoverTime;
        return TRUE;
    }
    if (!FindOrFail(tme->hwndTrack)) return FALSE;
    if (tme->dwFlags & TME_CANCEL) {
        if (g.trackWnd == tme->hwndTrack) {
            g.trackFlags &= ~(tme->dwFlags & (TME_LEAVE | TME_HOVER));
            if (!(g.trackFlags & (TME_LEAVE | TME_HOVER))) g.trackWnd = nullptr;
        }
        return TRUE;
    }
    // Leaving is reported at once when the mouse is not over the window (or the area) any more.
    bool nc = tme->dwFlags & TME_NONCLIENT;
    POINT pt = g.cursor;
    HWND under = WindowFromPoint(pt);
    bool over = under == tme->hwndTrack;
    if (over) {
        LRESULT hit = g.lastMouseWnd == under ? g.lastMouseHit : HTCLIENT;
        over = (hit == HTCLIENT) != nc;
    }
    if (!over && (tme->dwFlags & TME_LEAVE) && !g.capture) {
        PostMessage(tme->hwndTrack, nc ? WM_NCMOUSELEAVE : WM_MOUSELEAVE, 0, 0);
        return TRUE;
    }
    if (g.trackWnd && g.trackWnd != tme->hwndTrack) g.trackFlags = 0;
    g.trackWnd = tme->hwndTrack;
    g.trackFlags = (g.trackFlags & ~TME_NONCLIENT) | (tme->dwFlags & (TME_LEAVE | TME_HOVER | TME_NONCLIENT));
    if (tme->dwFlags & TME_HOVER) {
        g.hoverTime = tme->dwHoverTime == HOVER_DEFAULT ? 400 : tme->dwHoverTime;
        g.hoverPt = g.cursor;
        g.hoverDue = NowMs() + g.hoverTime;
    }
    return TRUE;
}

SHORT GetKeyState(int vk)
{
    auto q = CurrentQueue();
    BYTE s = q->keyState[vk & 0xFF];
    return static_cast<SHORT>(((s & 0x80) ? 0xFF80 : 0) | (s & 1));
}

SHORT GetAsyncKeyState(int vk)
{
    BYTE s = G().asyncKeys[vk & 0xFF];
    return static_cast<SHORT>((s & 0x80) ? 0x8000 : 0);
}

BOOL GetKeyboardState(BYTE* state)
{
    if (!state) return FALSE;
    auto q = CurrentQueue();
    std::copy(q->keyState, q->keyState + 256, state);
    return TRUE;
}

UINT GetDoubleClickTime() { return 500; }

BOOL GetCursorPos(LPPOINT pt)
{
    if (!pt) return FALSE;
    std::lock_guard lock(G().mutex);
    *pt = G().cursor;
    return TRUE;
}

BOOL SetCursorPos(int x, int y)
{
    win::InjectMouseMove(POINT{x, y});
    return TRUE;
}

HCURSOR SetCursor(HCURSOR cursor)
{
    HCURSOR old = G().currentCursor;
    G().currentCursor = cursor;
    if (old != cursor) host::ApplyCursor(cursor);
    return old;
}

HCURSOR GetCursor() { return G().currentCursor; }

HCURSOR LoadCursor(HINSTANCE instance, LPCWSTR name)
{
    if (!instance && IS_INTRESOURCE(name)) {
        uintptr_t id = reinterpret_cast<uintptr_t>(name);
        if ((id >= 32512 && id <= 32516) || (id >= 32640 && id <= 32651))
            return reinterpret_cast<HCURSOR>(static_cast<uintptr_t>(0x7C000000u + id)); // system cursor
    }
    SetLastError(1814); // ERROR_RESOURCE_NAME_NOT_FOUND: program cursors come from the resource bundle
    return nullptr;
}

int ShowCursor(BOOL show)
{
    return show ? ++G().cursorCount : --G().cursorCount;
}

namespace {
std::mutex g_beepMutex;
std::vector<std::pair<int, win::BeepObserver>> g_beepObservers;
int g_nextBeepObserver = 1;
} // namespace

int win::AddBeepObserver(BeepObserver observer)
{
    std::lock_guard lock(g_beepMutex);
    g_beepObservers.emplace_back(g_nextBeepObserver, std::move(observer));
    return g_nextBeepObserver++;
}

void win::RemoveBeepObserver(int cookie)
{
    std::lock_guard lock(g_beepMutex);
    std::erase_if(g_beepObservers, [&](const auto& p) { return p.first == cookie; });
}

BOOL MessageBeep(UINT type)
{
    std::vector<std::pair<int, win::BeepObserver>> observers;
    {
        std::lock_guard lock(g_beepMutex);
        observers = g_beepObservers; // an observer may remove itself while it is told
    }
    for (auto& o : observers) o.second(type);
    host::Beep();
    return TRUE;
}
LANGID GetKeyboardLayoutLanguage() { return g_language; }

void win::SetKeyboardLanguage(LANGID language) { g_language = language; }

void win::InjectMouseMove(POINT screen)
{
    RawInput r;
    r.kind = RawInput::MouseMove;
    r.pt = screen;
    PushRawInput(r);
}

void win::InjectMouseButton(int vkButton, bool down, POINT screen)
{
    RawInput r;
    r.kind = down ? RawInput::ButtonDown : RawInput::ButtonUp;
    r.button = vkButton;
    r.pt = screen;
    PushRawInput(r);
}

void win::InjectMouseWheel(int delta, POINT screen, bool horizontal)
{
    RawInput r;
    r.kind = horizontal ? RawInput::HWheel : RawInput::Wheel;
    r.delta = delta;
    r.pt = screen;
    PushRawInput(r);
}

void win::InjectKey(int vk, bool down, const std::u16string& text)
{
    RawInput r;
    r.kind = RawInput::Key;
    r.vk = vk;
    r.down = down;
    r.text = text;
    r.scan = MapVirtualKey(static_cast<UINT>(vk), MAPVK_VK_TO_VSC);
    r.extended = (vk >= VK_PRIOR && vk <= VK_DOWN) || vk == VK_INSERT || vk == VK_DELETE || vk == VK_DIVIDE;
    PushRawInput(r);
}

BOOL EnableWindow(HWND hwnd, BOOL enable)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    bool wasDisabled = w->style & WS_DISABLED;
    if (enable && wasDisabled) {
        w->style &= ~WS_DISABLED;
        SendMessage(hwnd, WM_ENABLE, TRUE, 0);
    } else if (!enable && !wasDisabled) {
        SendMessage(hwnd, WM_CANCELMODE, 0, 0);
        if (!(w = Find(hwnd))) return FALSE;
        w->style |= WS_DISABLED;
        FocusLostBy(w);
        if (IsWindow(hwnd)) SendMessage(hwnd, WM_ENABLE, FALSE, 0);
    }
    return wasDisabled ? TRUE : FALSE;
}
