// Window objects: classes, creation and destruction, the window tree and its z-order, window
// longs, text and properties.
#include "Core.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace win::core {

Globals& G()
{
    static Globals* g = new Globals; // never destroyed: threads may outlive static destruction
    return *g;
}

std::u16string Fold(const std::u16string& s)
{
    std::u16string r = s;
    for (auto& c : r)
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    return r;
}

std::u16string NameOf(LPCWSTR nameOrAtom)
{
    if (!nameOrAtom) return {};
    if (IS_INTRESOURCE(nameOrAtom)) {
        return u"#" + [](unsigned v) {
            std::u16string s;
            do { s.insert(s.begin(), static_cast<char16_t>(u'0' + v % 10)); v /= 10; } while (v);
            return s;
        }(static_cast<unsigned>(reinterpret_cast<uintptr_t>(nameOrAtom)));
    }
    return std::u16string(nameOrAtom);
}

Window* Find(HWND hwnd)
{
    if (!hwnd) return nullptr;
    auto& g = G();
    std::lock_guard lock(g.mutex);
    auto it = g.windows.find(reinterpret_cast<uintptr_t>(hwnd));
    if (it == g.windows.end()) return nullptr;
    return it->second;
}

Window* FindOrFail(HWND hwnd)
{
    Window* w = Find(hwnd);
    if (!w) SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return w;
}

bool IsTopLevel(const Window* w) { return w && !w->parent; }

Window* TopLevelOf(Window* w)
{
    while (w && w->parent) w = w->parent;
    return w;
}

bool IsVisible(const Window* w)
{
    for (; w; w = w->parent)
        if (!(w->style & WS_VISIBLE)) return false;
    return true;
}

POINT WindowOriginOnScreen(const Window* w)
{
    POINT p{w->rect.left, w->rect.top};
    for (const Window* p2 = w->parent; p2; p2 = p2->parent) {
        p.x += p2->rect.left + p2->client.left;
        p.y += p2->rect.top + p2->client.top;
    }
    return p;
}

POINT ClientOriginOnScreen(const Window* w)
{
    POINT p = WindowOriginOnScreen(w);
    return POINT{p.x + w->client.left, p.y + w->client.top};
}

RECT WindowRectOnScreen(const Window* w)
{
    POINT p = WindowOriginOnScreen(w);
    return RECT{p.x, p.y, p.x + (w->rect.right - w->rect.left), p.y + (w->rect.bottom - w->rect.top)};
}

static std::vector<Window*>& SiblingList(Window* w)
{
    return w->parent ? w->parent->children : G().topLevels;
}

static void ObserverlessDestroy(Window* w);

} // namespace win::core

using namespace win::core;

// -------------------------------------------------------------------------------------------------
// Rectangles
// -------------------------------------------------------------------------------------------------
BOOL SetRect(LPRECT rc, int l, int t, int r, int b)
{
    if (!rc) return FALSE;
    *rc = RECT{l, t, r, b};
    return TRUE;
}
BOOL SetRectEmpty(LPRECT rc) { return SetRect(rc, 0, 0, 0, 0); }
BOOL CopyRect(LPRECT dst, const RECT* src)
{
    if (!dst || !src) return FALSE;
    *dst = *src;
    return TRUE;
}
BOOL InflateRect(LPRECT rc, int dx, int dy)
{
    if (!rc) return FALSE;
    rc->left -= dx; rc->right += dx; rc->top -= dy; rc->bottom += dy;
    return TRUE;
}
BOOL OffsetRect(LPRECT rc, int dx, int dy)
{
    if (!rc) return FALSE;
    rc->left += dx; rc->right += dx; rc->top += dy; rc->bottom += dy;
    return TRUE;
}
BOOL IsRectEmpty(const RECT* rc) { return !rc || rc->right <= rc->left || rc->bottom <= rc->top; }
BOOL EqualRect(const RECT* a, const RECT* b)
{
    return a && b && a->left == b->left && a->top == b->top && a->right == b->right && a->bottom == b->bottom;
}
BOOL PtInRect(const RECT* rc, POINT pt)
{
    return rc && pt.x >= rc->left && pt.x < rc->right && pt.y >= rc->top && pt.y < rc->bottom;
}
BOOL IntersectRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    RECT r{std::max(a->left, b->left), std::max(a->top, b->top), std::min(a->right, b->right),
           std::min(a->bottom, b->bottom)};
    if (IsRectEmpty(&r)) {
        SetRectEmpty(dst);
        return FALSE;
    }
    *dst = r;
    return TRUE;
}
BOOL UnionRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    bool ea = IsRectEmpty(a), eb = IsRectEmpty(b);
    if (ea && eb) {
        SetRectEmpty(dst);
        return FALSE;
    }
    if (ea) { *dst = *b; return TRUE; }
    if (eb) { *dst = *a; return TRUE; }
    *dst = RECT{std::min(a->left, b->left), std::min(a->top, b->top), std::max(a->right, b->right),
                std::max(a->bottom, b->bottom)};
    return TRUE;
}
BOOL SubtractRect(LPRECT dst, const RECT* a, const RECT* b)
{
    if (!dst || !a || !b) return FALSE;
    RECT r = *a;
    RECT i;
    if (IntersectRect(&i, a, b)) {
        if (i.top == r.top && i.bottom == r.bottom) {
            if (i.left == r.left) r.left = i.right;
            else if (i.right == r.right) r.right = i.left;
        } else if (i.left == r.left && i.right == r.right) {
            if (i.top == r.top) r.top = i.bottom;
            else if (i.bottom == r.bottom) r.bottom = i.top;
        }
    }
    *dst = r;
    return !IsRectEmpty(dst);
}
int MulDiv(int number, int numerator, int denominator)
{
    if (denominator == 0) return -1;
    int64_t v = static_cast<int64_t>(number) * numerator;
    // Rounds half away from zero, as the system call does.
    int64_t d = denominator;
    int64_t q = (v >= 0) == (d >= 0) ? (std::llabs(v) + std::llabs(d) / 2) / std::llabs(d)
                                     : -((std::llabs(v) + std::llabs(d) / 2) / std::llabs(d));
    if (q > INT32_MAX || q < INT32_MIN) return -1;
    return static_cast<int>(q);
}

// -------------------------------------------------------------------------------------------------
// Classes
// -------------------------------------------------------------------------------------------------
static std::shared_ptr<WindowClass> FindClass(LPCWSTR name)
{
    EnsureSystemClasses();
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (IS_INTRESOURCE(name)) {
        ATOM atom = static_cast<ATOM>(reinterpret_cast<uintptr_t>(name));
        for (auto& [k, c] : g.classes)
            if (c->atom == atom) return c;
        return nullptr;
    }
    auto it = g.classes.find(Fold(name));
    return it == g.classes.end() ? nullptr : it->second;
}

void win::core::EnsureSystemClasses()
{
    // The system's own classes exist before any program class.
    static std::once_flag once;
    std::call_once(once, [] {
        WNDCLASSEXW sb{};
        sb.cbSize = sizeof sb;
        sb.style = CS_DBLCLKS | CS_VREDRAW | CS_HREDRAW | CS_PARENTDC | CS_GLOBALCLASS;
        sb.lpfnWndProc = ScrollBarControlProc;
        sb.lpszClassName = u"ScrollBar";
        RegisterClassEx(&sb);
    });
}

ATOM RegisterClassEx(const WNDCLASSEXW* wc)
{
    if (!wc || !wc->lpszClassName || !wc->lpfnWndProc || wc->cbWndExtra < 0 || wc->cbClsExtra < 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    auto& g = G();
    std::lock_guard lock(g.mutex);
    std::u16string name = NameOf(wc->lpszClassName);
    std::u16string key = Fold(name);
    if (g.classes.count(key)) {
        SetLastError(ERROR_CLASS_ALREADY_EXISTS);
        return 0;
    }
    auto c = std::make_shared<WindowClass>();
    c->name = name;
    c->atom = g.nextAtom++;
    c->style = wc->style;
    c->proc = wc->lpfnWndProc;
    c->clsExtra = wc->cbClsExtra;
    c->wndExtra = wc->cbWndExtra;
    c->instance = wc->hInstance;
    c->icon = wc->hIcon;
    c->iconSm = wc->hIconSm;
    c->cursor = wc->hCursor;
    c->background = wc->hbrBackground;
    if (wc->lpszMenuName) c->menuName = NameOf(wc->lpszMenuName);
    c->extra.assign(static_cast<size_t>(wc->cbClsExtra), 0);
    g.classes[key] = c;
    return c->atom;
}

ATOM RegisterClass(const WNDCLASSW* wc)
{
    if (!wc) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    WNDCLASSEXW ex{sizeof(WNDCLASSEXW), wc->style, wc->lpfnWndProc, wc->cbClsExtra, wc->cbWndExtra, wc->hInstance,
                   wc->hIcon, wc->hCursor, wc->hbrBackground, wc->lpszMenuName, wc->lpszClassName, nullptr};
    return RegisterClassEx(&ex);
}

BOOL UnregisterClass(LPCWSTR className, HINSTANCE)
{
    auto c = FindClass(className);
    if (!c) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (c->windows > 0) {
        SetLastError(ERROR_CLASS_HAS_WINDOWS);
        return FALSE;
    }
    g.classes.erase(Fold(c->name));
    return TRUE;
}

BOOL GetClassInfoEx(HINSTANCE, LPCWSTR className, WNDCLASSEXW* wc)
{
    auto c = className ? FindClass(className) : nullptr;
    if (!c || !wc) {
        SetLastError(ERROR_CLASS_DOES_NOT_EXIST);
        return FALSE;
    }
    wc->style = c->style;
    wc->lpfnWndProc = c->proc;
    wc->cbClsExtra = c->clsExtra;
    wc->cbWndExtra = c->wndExtra;
    wc->hInstance = c->instance;
    wc->hIcon = c->icon;
    wc->hIconSm = c->iconSm;
    wc->hCursor = c->cursor;
    wc->hbrBackground = c->background;
    wc->lpszMenuName = nullptr;
    wc->lpszClassName = className;
    return c->atom;
}

BOOL GetClassInfo(HINSTANCE inst, LPCWSTR className, WNDCLASSW* wc)
{
    WNDCLASSEXW ex{};
    if (!wc || !GetClassInfoEx(inst, className, &ex)) return FALSE;
    *wc = WNDCLASSW{ex.style, ex.lpfnWndProc, ex.cbClsExtra, ex.cbWndExtra, ex.hInstance, ex.hIcon, ex.hCursor,
                    ex.hbrBackground, ex.lpszMenuName, ex.lpszClassName};
    return TRUE;
}

int GetClassName(HWND hwnd, LPWSTR buffer, int maxCount)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !buffer || maxCount <= 0) return 0;
    const std::u16string& n = w->cls->name;
    int len = std::min(static_cast<int>(n.size()), maxCount - 1);
    std::copy(n.begin(), n.begin() + len, buffer);
    buffer[len] = 0;
    return len;
}

ULONG_PTR GetClassLongPtr(HWND hwnd, int index)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    WindowClass& c = *w->cls;
    switch (index) {
    case GCLP_HBRBACKGROUND: return reinterpret_cast<ULONG_PTR>(c.background);
    case GCLP_HCURSOR: return reinterpret_cast<ULONG_PTR>(c.cursor);
    case GCLP_HICON: return reinterpret_cast<ULONG_PTR>(c.icon);
    case GCLP_HICONSM: return reinterpret_cast<ULONG_PTR>(c.iconSm);
    case GCLP_HMODULE: return reinterpret_cast<ULONG_PTR>(c.instance);
    case GCLP_WNDPROC: return reinterpret_cast<ULONG_PTR>(c.proc);
    case GCL_STYLE: return c.style;
    case GCL_CBWNDEXTRA: return static_cast<ULONG_PTR>(c.wndExtra);
    case GCL_CBCLSEXTRA: return static_cast<ULONG_PTR>(c.clsExtra);
    case GCW_ATOM: return c.atom;
    default:
        if (index >= 0 && index + static_cast<int>(sizeof(LONG_PTR)) <= c.clsExtra) {
            LONG_PTR v;
            std::memcpy(&v, c.extra.data() + index, sizeof v);
            return static_cast<ULONG_PTR>(v);
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

ULONG_PTR SetClassLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    WindowClass& c = *w->cls;
    ULONG_PTR old = GetClassLongPtr(hwnd, index);
    switch (index) {
    case GCLP_HBRBACKGROUND: c.background = reinterpret_cast<HBRUSH>(value); break;
    case GCLP_HCURSOR: c.cursor = reinterpret_cast<HCURSOR>(value); break;
    case GCLP_HICON: c.icon = reinterpret_cast<HICON>(value); break;
    case GCLP_HICONSM: c.iconSm = reinterpret_cast<HICON>(value); break;
    case GCLP_WNDPROC: c.proc = reinterpret_cast<WNDPROC>(value); break;
    case GCL_STYLE: c.style = static_cast<UINT>(value); break;
    default:
        if (index >= 0 && index + static_cast<int>(sizeof(LONG_PTR)) <= c.clsExtra) {
            std::memcpy(c.extra.data() + index, &value, sizeof value);
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

// -------------------------------------------------------------------------------------------------
// Creation and destruction
// -------------------------------------------------------------------------------------------------
static void SendSizeMove(Window* w)
{
    w->sizeMoveSent = true;
    WPARAM kind = (w->style & WS_MINIMIZE) ? SIZE_MINIMIZED : (w->style & WS_MAXIMIZE) ? SIZE_MAXIMIZED : SIZE_RESTORED;
    Send(w->handle, WM_SIZE, kind,
         MAKELPARAM(w->client.right - w->client.left, w->client.bottom - w->client.top));
    if (Find(w->handle))
        Send(w->handle, WM_MOVE, 0,
             MAKELPARAM(w->rect.left + w->client.left, w->rect.top + w->client.top));
}

static void Unlink(Window* w)
{
    auto& list = SiblingList(w);
    list.erase(std::remove(list.begin(), list.end(), w), list.end());
}

static void LinkTop(Window* w)
{
    auto& list = SiblingList(w);
    if (!w->parent && !(w->exStyle & WS_EX_TOPMOST)) {
        // Below every topmost window.
        auto it = std::find_if(list.begin(), list.end(), [](Window* o) { return !(o->exStyle & WS_EX_TOPMOST); });
        list.insert(it, w);
    } else {
        list.insert(list.begin(), w);
    }
}

HWND CreateWindowEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int width,
                    int height, HWND parentHwnd, HMENU menu, HINSTANCE instance, LPVOID param)
{
    auto cls = className ? FindClass(className) : nullptr;
    if (!cls) {
        SetLastError(ERROR_CANNOT_FIND_WND_CLASS);
        return nullptr;
    }
    Window* parent = nullptr;
    Window* owner = nullptr;
    bool messageOnly = parentHwnd == HWND_MESSAGE;
    if (parentHwnd && !messageOnly) {
        Window* p = FindOrFail(parentHwnd);
        if (!p) return nullptr;
        if (style & WS_CHILD) parent = p;
        else owner = TopLevelOf(p);
    } else if ((style & WS_CHILD) && !messageOnly) {
        SetLastError(ERROR_TLW_WITH_WSCHILD);
        return nullptr;
    }
    if (messageOnly) style &= ~(WS_CHILD | WS_VISIBLE);

    auto& g = G();
    auto* w = new Window;
    w->cls = cls;
    w->proc = cls->proc;
    w->style = style & ~WS_VISIBLE;
    w->exStyle = exStyle;
    if (!(style & WS_CHILD)) {
        w->style |= WS_CLIPSIBLINGS;
        if ((style & (WS_POPUP | WS_CHILD)) == 0) w->style |= WS_CAPTION; // overlapped windows always have one
    }
    if ((w->style & WS_CAPTION) == WS_CAPTION || (w->style & WS_THICKFRAME) || (exStyle & WS_EX_DLGMODALFRAME))
        w->exStyle |= WS_EX_WINDOWEDGE;
    w->parent = parent;
    w->owner = owner;
    w->messageOnly = messageOnly;
    w->instance = instance;
    if (style & WS_CHILD) w->id = reinterpret_cast<LONG_PTR>(menu);
    else w->menu = menu;
    w->extra.assign(static_cast<size_t>(cls->wndExtra), 0);
    w->queue = CurrentQueue();
    w->threadId = w->queue->tid;

    // Default placement
    bool topLevel = !parent;
    if (topLevel && !messageOnly && !(style & WS_POPUP)) {
        auto prof = win::CurrentDisplayProfile();
        const RECT& work = prof.monitors.front().work;
        static std::atomic<int> cascade{0};
        if (x == CW_USEDEFAULT) {
            int step = Metric(SM_CYCAPTION) + Metric(SM_CYSIZEFRAME);
            int n = cascade++ % 8;
            x = work.left + n * step;
            y = work.top + n * step;
        }
        if (width == CW_USEDEFAULT) {
            width = (work.right - work.left) * 3 / 4;
            height = (work.bottom - work.top) * 3 / 4;
        }
    }
    if (x == CW_USEDEFAULT) x = y = 0;
    if (width == CW_USEDEFAULT) width = height = 0;

    {
        std::lock_guard lock(g.mutex);
        g.nextHandle += 0x10;
        w->handle = reinterpret_cast<HWND>(g.nextHandle);
        g.windows[g.nextHandle] = w;
        cls->windows++;
        // A new child goes below its siblings, so the first child made is GW_CHILD and GW_HWNDNEXT
        // walks creation order (dialog tab order is built on it); a new top-level window goes on top.
        if (parent) parent->children.push_back(w);
        else if (!messageOnly) LinkTop(w);
    }
    HWND hwnd = w->handle;

    // Size limits of resizable top-level windows come from WM_GETMINMAXINFO before anything else.
    if (topLevel && !messageOnly && ((w->style & WS_THICKFRAME) || !(w->style & WS_POPUP))) {
        MINMAXINFO mmi{};
        auto prof = win::CurrentDisplayProfile();
        const RECT& mon = prof.monitors.front().rect;
        int fx = Metric(SM_CXSIZEFRAME);
        mmi.ptMaxSize = POINT{mon.right - mon.left + 2 * fx, mon.bottom - mon.top + 2 * fx};
        mmi.ptMaxPosition = POINT{-fx, -fx};
        mmi.ptMinTrackSize = POINT{Metric(SM_CXMINTRACK), Metric(SM_CYMINTRACK)};
        mmi.ptMaxTrackSize = POINT{Metric(SM_CXMAXTRACK), Metric(SM_CYMAXTRACK)};
        Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&mmi));
        if (!Find(hwnd)) return nullptr;
        width = std::min<int>(width, mmi.ptMaxTrackSize.x);
        height = std::min<int>(height, mmi.ptMaxTrackSize.y);
    }
    w->rect = RECT{x, y, x + std::max(0, width), y + std::max(0, height)};
    w->normalRect = w->rect;
    w->client = RECT{0, 0, w->rect.right - w->rect.left, w->rect.bottom - w->rect.top};

    CREATESTRUCTW cs{param, instance, menu, parentHwnd, height, width, y, x, static_cast<LONG>(style),
                     windowName, className, exStyle};
    LRESULT ok = Send(hwnd, WM_NCCREATE, 0, reinterpret_cast<LPARAM>(&cs));
    if (!Find(hwnd)) return nullptr;
    if (!ok) {
        ObserverlessDestroy(w);
        return nullptr;
    }
    // Client area
    {
        NCCALCSIZE_PARAMS ncp{};
        RECT wr{x, y, w->rect.right, w->rect.bottom};
        ncp.rgrc[0] = wr;
        Send(hwnd, WM_NCCALCSIZE, FALSE, reinterpret_cast<LPARAM>(&ncp.rgrc[0]));
        if (!Find(hwnd)) return nullptr;
        RECT c = ncp.rgrc[0];
        c.right = std::max(c.left, c.right);
        c.bottom = std::max(c.top, c.bottom);
        w->client = RECT{c.left - wr.left, c.top - wr.top, c.right - wr.left, c.bottom - wr.top};
    }
    host::Create(w);
    if (Send(hwnd, WM_CREATE, 0, reinterpret_cast<LPARAM>(&cs)) == -1) {
        if (Find(hwnd)) DestroyWindow(hwnd);
        return nullptr;
    }
    if (!Find(hwnd)) return nullptr;
    w->created = true;
    if (!(style & WS_VISIBLE)) {
        SendSizeMove(w);
        if (!Find(hwnd)) return nullptr;
    }
    if (parent && !(exStyle & WS_EX_NOPARENTNOTIFY)) {
        Send(parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_CREATE, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
        if (!Find(hwnd)) return nullptr;
    }
    if (style & (WS_MAXIMIZE | WS_MINIMIZE)) {
        w->style &= ~(WS_MAXIMIZE | WS_MINIMIZE);
        ShowWindow(hwnd, (style & WS_MAXIMIZE) ? (style & WS_VISIBLE ? SW_SHOWMAXIMIZED : SW_MAXIMIZE)
                                               : SW_SHOWMINNOACTIVE);
        if (!(style & WS_VISIBLE) && Find(hwnd)) ShowWindow(hwnd, SW_HIDE);
    } else if (style & WS_VISIBLE) {
        ShowWindow(hwnd, SW_SHOW);
    }
    return Find(hwnd) ? hwnd : nullptr;
}

namespace win::core {

static void FreeWindow(Window* w)
{
    auto& g = G();
    {
        std::lock_guard lock(g.mutex);
        g.windows.erase(reinterpret_cast<uintptr_t>(w->handle));
        if (!w->messageOnly) Unlink(w);
        w->cls->windows--;
        if (g.focus == w->handle) g.focus = nullptr;
        if (g.active == w->handle) g.active = nullptr;
        if (g.capture == w->handle) g.capture = nullptr;
        if (g.lockedUpdate == w->handle) g.lockedUpdate = nullptr;
        if (g.trackWnd == w->handle) g.trackWnd = nullptr;
        if (g.lastMouseWnd == w->handle) g.lastMouseWnd = nullptr;
        for (auto& [k, o] : g.windows)
            if (o->owner == w) o->owner = nullptr;
    }
    host::Destroy(w);
    delete w;
}

static void ObserverlessDestroy(Window* w)
{
    HWND h = w->handle;
    Send(h, WM_NCDESTROY, 0, 0);
    if (Window* still = Find(h)) FreeWindow(still);
}

// WM_DESTROY goes parent first, WM_NCDESTROY children first.
static void SendDestroy(HWND h)
{
    Window* w = Find(h);
    if (!w) return;
    w->destroying = true;
    Send(h, WM_DESTROY, 0, 0);
    w = Find(h);
    if (!w) return;
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND k : kids) SendDestroy(k);
}

static void SendNcDestroy(HWND h)
{
    Window* w = Find(h);
    if (!w) return;
    std::vector<HWND> kids;
    for (Window* c : w->children) kids.push_back(c->handle);
    for (HWND k : kids) SendNcDestroy(k);
    w = Find(h);
    if (!w) return;
    KillTimersOf(h);
    OnWindowDestroyed(w);
    Send(h, WM_NCDESTROY, 0, 0);
    if ((w = Find(h))) FreeWindow(w);
}

} // namespace win::core

BOOL DestroyWindow(HWND hwnd)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return FALSE;
    if (w->queue != CurrentQueue()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (w->destroying) return TRUE;
    w->destroying = true;
    if (w->parent && !(w->exStyle & WS_EX_NOPARENTNOTIFY))
        Send(w->parent->handle, WM_PARENTNOTIFY, MAKEWPARAM(WM_DESTROY, static_cast<WORD>(w->id)),
             reinterpret_cast<LPARAM>(hwnd));
    if (!Find(hwnd)) return TRUE;
    // Owned windows go first.
    std::vector<HWND> owned;
    {
        auto& g = G();
        std::lock_guard lock(g.mutex);
        for (auto& [k, o] : g.windows)
            if (o->owner == w) owned.push_back(o->handle);
    }
    for (HWND o : owned)
        if (Find(o)) DestroyWindow(o);
    if (!Find(hwnd)) return TRUE;
    if (w->style & WS_VISIBLE) {
        SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                     SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        if (!Find(hwnd)) return TRUE;
    }
    SendDestroy(hwnd);
    SendNcDestroy(hwnd);
    return TRUE;
}

BOOL IsWindow(HWND hwnd) { return Find(hwnd) != nullptr; }
BOOL IsWindowVisible(HWND hwnd)
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    Window* w = Find(hwnd);
    return w && IsVisible(w);
}
BOOL IsWindowEnabled(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && !(w->style & WS_DISABLED);
}
BOOL IsIconic(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && (w->style & WS_MINIMIZE);
}
BOOL IsZoomed(HWND hwnd)
{
    Window* w = Find(hwnd);
    return w && (w->style & WS_MAXIMIZE);
}
BOOL IsChild(HWND parent, HWND hwnd)
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    Window* w = Find(hwnd);
    for (Window* p = w ? w->parent : nullptr; p; p = p->parent)
        if (p->handle == parent) return TRUE;
    return FALSE;
}

// -------------------------------------------------------------------------------------------------
// Tree and z-order
// -------------------------------------------------------------------------------------------------
HWND GetDesktopWindow()
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (!g.desktop) {
        auto* d = new Window;
        static auto cls = [] {
            auto c = std::make_shared<WindowClass>();
            c->name = u"#32769";
            c->proc = DefWindowProc;
            return c;
        }();
        d->cls = cls;
        d->proc = DefWindowProc;
        d->style = WS_VISIBLE | WS_POPUP | WS_CLIPCHILDREN;
        d->messageOnly = true; // never in a z-order list, never hosted
        g.nextHandle += 0x10;
        d->handle = reinterpret_cast<HWND>(g.nextHandle);
        g.windows[g.nextHandle] = d;
        g.desktop = d;
    }
    auto prof = win::CurrentDisplayProfile();
    RECT u = prof.monitors.front().rect;
    for (auto& m : prof.monitors) UnionRect(&u, &u, &m.rect);
    g.desktop->rect = u;
    g.desktop->client = RECT{0, 0, u.right - u.left, u.bottom - u.top};
    return g.desktop->handle;
}

HWND GetParent(HWND hwnd)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    if (w->style & WS_CHILD) return H(w->parent);
    if (w->style & WS_POPUP) return H(w->owner);
    return nullptr;
}

HWND GetAncestor(HWND hwnd, UINT flags)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    auto& g = G();
    if (g.desktop && w == g.desktop) return nullptr;
    switch (flags) {
    case GA_PARENT: return w->parent ? w->parent->handle : (w->messageOnly ? nullptr : GetDesktopWindow());
    case GA_ROOT: return TopLevelOf(w)->handle;
    case GA_ROOTOWNER: {
        Window* r = TopLevelOf(w);
        while (r->owner) r = r->owner;
        return r->handle;
    }
    default: SetLastError(ERROR_INVALID_PARAMETER); return nullptr;
    }
}

HWND SetParent(HWND child, HWND newParent)
{
    Window* w = FindOrFail(child);
    if (!w) return nullptr;
    auto& g = G();
    Window* np = nullptr;
    if (newParent && newParent != GetDesktopWindow()) {
        np = FindOrFail(newParent);
        if (!np) return nullptr;
        for (Window* p = np; p; p = p->parent)
            if (p == w) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return nullptr;
            }
    }
    HWND old = w->parent ? w->parent->handle : GetDesktopWindow();
    bool wasVisible = w->style & WS_VISIBLE;
    if (wasVisible) ShowWindow(child, SW_HIDE);
    {
        // The position keeps its numbers, now read in the new parent's client area.
        std::lock_guard lock(g.mutex);
        Unlink(w);
        w->parent = np;
        LinkTop(w);
    }
    host::Destroy(w);
    host::Create(w);
    if (wasVisible) ShowWindow(child, SW_SHOWNA);
    return old;
}

HWND GetWindow(HWND hwnd, UINT cmd)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return nullptr;
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (cmd == GW_CHILD) return w->children.empty() ? nullptr : w->children.front()->handle;
    if (cmd == GW_OWNER) return H(w->owner);
    if (cmd == GW_ENABLEDPOPUP) {
        for (Window* o : g.topLevels)
            if (o->owner == w && (o->style & WS_VISIBLE) && !(o->style & WS_DISABLED)) return o->handle;
        return nullptr;
    }
    if (w->messageOnly) return nullptr;
    auto& list = SiblingList(w);
    auto it = std::find(list.begin(), list.end(), w);
    switch (cmd) {
    case GW_HWNDFIRST: return list.front()->handle;
    case GW_HWNDLAST: return list.back()->handle;
    case GW_HWNDNEXT: return (it + 1) == list.end() ? nullptr : (*(it + 1))->handle;
    case GW_HWNDPREV: return it == list.begin() ? nullptr : (*(it - 1))->handle;
    default: SetLastError(ERROR_INVALID_GW_COMMAND); return nullptr;
    }
}

HWND GetTopWindow(HWND hwnd)
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (!hwnd || hwnd == GetDesktopWindow()) return g.topLevels.empty() ? nullptr : g.topLevels.front()->handle;
    Window* w = FindOrFail(hwnd);
    return w && !w->children.empty() ? w->children.front()->handle : nullptr;
}

HWND GetDlgItem(HWND dialog, int id)
{
    Window* w = FindOrFail(dialog);
    if (!w) return nullptr;
    for (Window* c : w->children)
        if (static_cast<int>(c->id) == id) return c->handle;
    SetLastError(ERROR_INVALID_WINDOW_HANDLE);
    return nullptr;
}

int GetDlgCtrlID(HWND hwnd)
{
    Window* w = FindOrFail(hwnd);
    return w && (w->style & WS_CHILD) ? static_cast<int>(w->id) : 0;
}

static bool ContainsScreen(const Window* w, POINT pt)
{
    RECT r = WindowRectOnScreen(w);
    return PtInRect(&r, pt);
}

static Window* DeepestAt(Window* w, POINT pt, UINT skip)
{
    POINT co = ClientOriginOnScreen(w);
    RECT cr{co.x, co.y, co.x + w->client.right - w->client.left, co.y + w->client.bottom - w->client.top};
    if (!PtInRect(&cr, pt)) return w;
    for (Window* c : w->children) {
        if ((skip & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((skip & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((skip & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (ContainsScreen(c, pt)) return DeepestAt(c, pt, skip);
    }
    return w;
}

HWND WindowFromPoint(POINT pt)
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    for (Window* t : g.topLevels) {
        if (!(t->style & WS_VISIBLE) || (t->style & WS_DISABLED) || !ContainsScreen(t, pt)) continue;
        return DeepestAt(t, pt, CWP_SKIPINVISIBLE | CWP_SKIPDISABLED)->handle;
    }
    return nullptr;
}

HWND ChildWindowFromPointEx(HWND parent, POINT pt, UINT flags)
{
    Window* w = FindOrFail(parent);
    if (!w) return nullptr;
    RECT cr{0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
    if (!PtInRect(&cr, pt)) return nullptr;
    POINT co = ClientOriginOnScreen(w);
    POINT s{pt.x + co.x, pt.y + co.y};
    for (Window* c : w->children) {
        if ((flags & CWP_SKIPINVISIBLE) && !(c->style & WS_VISIBLE)) continue;
        if ((flags & CWP_SKIPDISABLED) && (c->style & WS_DISABLED)) continue;
        if ((flags & CWP_SKIPTRANSPARENT) && (c->exStyle & WS_EX_TRANSPARENT)) continue;
        if (ContainsScreen(c, s)) return c->handle;
    }
    return parent;
}
HWND ChildWindowFromPoint(HWND parent, POINT pt) { return ChildWindowFromPointEx(parent, pt, CWP_ALL); }
HWND RealChildWindowFromPoint(HWND parent, POINT pt)
{
    return ChildWindowFromPointEx(parent, pt, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
}

static std::vector<HWND> Snapshot(const std::vector<Window*>& list)
{
    std::vector<HWND> r;
    for (Window* w : list) r.push_back(w->handle);
    return r;
}

BOOL EnumWindows(WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard lock(G().mutex);
        list = Snapshot(G().topLevels);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

static bool EnumChildren(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard lock(G().mutex);
        Window* w = Find(parent);
        if (!w) return true;
        list = Snapshot(w->children);
    }
    for (HWND h : list) {
        if (!IsWindow(h)) continue;
        if (!proc(h, lParam)) return false;
        if (!EnumChildren(h, proc, lParam)) return false;
    }
    return true;
}

BOOL EnumChildWindows(HWND parent, WNDENUMPROC proc, LPARAM lParam)
{
    if (!parent) return EnumWindows(proc, lParam);
    return EnumChildren(parent, proc, lParam) ? TRUE : FALSE;
}

BOOL EnumThreadWindows(DWORD threadId, WNDENUMPROC proc, LPARAM lParam)
{
    std::vector<HWND> list;
    {
        std::lock_guard lock(G().mutex);
        for (Window* w : G().topLevels)
            if (w->threadId == threadId) list.push_back(w->handle);
    }
    for (HWND h : list)
        if (IsWindow(h) && !proc(h, lParam)) return FALSE;
    return TRUE;
}

HWND FindWindowEx(HWND parent, HWND childAfter, LPCWSTR className, LPCWSTR windowName)
{
    std::vector<Window*> list;
    auto& g = G();
    std::lock_guard lock(g.mutex);
    if (parent == HWND_MESSAGE) {
        for (auto& [k, w] : g.windows)
            if (w->messageOnly && w != g.desktop) list.push_back(w);
    } else if (parent && parent != GetDesktopWindow()) {
        Window* p = FindOrFail(parent);
        if (!p) return nullptr;
        list = p->children;
    } else {
        list = g.topLevels;
    }
    bool started = childAfter == nullptr;
    std::u16string cn = className ? Fold(NameOf(className)) : u"";
    ATOM atom = className && IS_INTRESOURCE(className) ? static_cast<ATOM>(reinterpret_cast<uintptr_t>(className)) : 0;
    for (Window* w : list) {
        if (!started) {
            started = w->handle == childAfter;
            continue;
        }
        if (className && (atom ? w->cls->atom != atom : Fold(w->cls->name) != cn)) continue;
        if (windowName && w->text != windowName) continue;
        return w->handle;
    }
    return nullptr;
}

HWND FindWindow(LPCWSTR className, LPCWSTR windowName) { return FindWindowEx(nullptr, nullptr, className, windowName); }

DWORD GetWindowThreadProcessId(HWND hwnd, LPDWORD processId)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    if (processId) *processId = static_cast<DWORD>(::getpid());
    return w->threadId;
}

// -------------------------------------------------------------------------------------------------
// Window longs, text and properties
// -------------------------------------------------------------------------------------------------
LONG_PTR GetWindowLongPtr(HWND hwnd, int index)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    switch (index) {
    case GWLP_WNDPROC: return reinterpret_cast<LONG_PTR>(w->proc);
    case GWLP_HINSTANCE: return reinterpret_cast<LONG_PTR>(w->instance);
    case GWLP_HWNDPARENT: return reinterpret_cast<LONG_PTR>(w->parent ? w->parent->handle : H(w->owner));
    case GWL_STYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->style));
    case GWL_EXSTYLE: return static_cast<LONG_PTR>(static_cast<LONG>(w->exStyle));
    case GWLP_USERDATA: return w->userData;
    case GWLP_ID: return w->id;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            if (static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size()) {
                LONG_PTR v;
                std::memcpy(&v, w->extra.data() + index, sizeof v);
                return v;
            }
            LONG v;
            std::memcpy(&v, w->extra.data() + index, sizeof v);
            return v;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
}

LONG_PTR SetWindowLongPtr(HWND hwnd, int index, LONG_PTR value)
{
    Window* w = FindOrFail(hwnd);
    if (!w) return 0;
    LONG_PTR old = GetWindowLongPtr(hwnd, index);
    SetLastError(0);
    switch (index) {
    case GWLP_WNDPROC:
        if (!value) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return 0;
        }
        w->proc = reinterpret_cast<WNDPROC>(value);
        break;
    case GWLP_HINSTANCE: w->instance = reinterpret_cast<HINSTANCE>(value); break;
    case GWLP_HWNDPARENT:
        if (!w->parent) w->owner = Find(reinterpret_cast<HWND>(value));
        break;
    case GWL_STYLE:
    case GWL_EXSTYLE: {
        STYLESTRUCT ss{static_cast<DWORD>(old), static_cast<DWORD>(value)};
        Send(hwnd, WM_STYLECHANGING, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        if (!(w = Find(hwnd))) return 0;
        DWORD& field = index == GWL_STYLE ? w->style : w->exStyle;
        bool visChange = index == GWL_STYLE && ((field ^ ss.styleNew) & WS_VISIBLE);
        field = ss.styleNew;
        Send(hwnd, WM_STYLECHANGED, static_cast<WPARAM>(index), reinterpret_cast<LPARAM>(&ss));
        if (visChange && (w = Find(hwnd))) host::Sync(w);
        break;
    }
    case GWLP_USERDATA: w->userData = value; break;
    case GWLP_ID: w->id = value; break;
    default:
        if (index >= 0 && static_cast<size_t>(index) + sizeof(LONG) <= w->extra.size()) {
            if (static_cast<size_t>(index) + sizeof(LONG_PTR) <= w->extra.size())
                std::memcpy(w->extra.data() + index, &value, sizeof value);
            else {
                LONG v = static_cast<LONG>(value);
                std::memcpy(w->extra.data() + index, &v, sizeof v);
            }
            break;
        }
        SetLastError(ERROR_INVALID_INDEX);
        return 0;
    }
    return old;
}

int GetWindowText(HWND hwnd, LPWSTR buffer, int maxCount)
{
    if (!buffer || maxCount <= 0) return 0;
    buffer[0] = 0;
    if (!FindOrFail(hwnd)) return 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXT, static_cast<WPARAM>(maxCount), reinterpret_cast<LPARAM>(buffer)));
}

int GetWindowTextLength(HWND hwnd)
{
    if (!FindOrFail(hwnd)) return 0;
    return static_cast<int>(Send(hwnd, WM_GETTEXTLENGTH, 0, 0));
}

BOOL SetWindowText(HWND hwnd, LPCWSTR text)
{
    if (!FindOrFail(hwnd)) return FALSE;
    return Send(hwnd, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text)) ? TRUE : FALSE;
}

BOOL SetProp(HWND hwnd, LPCWSTR name, HANDLE data)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !name) return FALSE;
    w->props[Fold(NameOf(name))] = data;
    return TRUE;
}

HANDLE GetProp(HWND hwnd, LPCWSTR name)
{
    Window* w = Find(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(Fold(NameOf(name)));
    return it == w->props.end() ? nullptr : it->second;
}

HANDLE RemoveProp(HWND hwnd, LPCWSTR name)
{
    Window* w = FindOrFail(hwnd);
    if (!w || !name) return nullptr;
    auto it = w->props.find(Fold(NameOf(name)));
    if (it == w->props.end()) return nullptr;
    HANDLE v = it->second;
    w->props.erase(it);
    return v;
}

size_t win::LiveWindowCount()
{
    auto& g = G();
    std::lock_guard lock(g.mutex);
    return g.windows.size() - (g.desktop ? 1 : 0);
}
