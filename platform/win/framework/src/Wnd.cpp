#include "winfw/Wnd.h"

#include "win/Controls.h"
#include "win/Environment.h"
#include "win/Hooks.h"
#include "winfw/Frame.h"
#include "winfw/WinApp.h"

#include <algorithm>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)

namespace {

struct ThreadMaps {
    std::unordered_map<HWND, CWnd*> permanent;
    std::unordered_map<HWND, std::unique_ptr<CWnd>> temporary;
    std::unordered_map<HDC, std::unique_ptr<CDC>> tempDCs;
    CWnd* creating = nullptr; // the object CreateEx attaches to the next new window
    std::u16string creatingClass; // its class name, so no other window is taken for it
    HHOOK createHook = nullptr;
    std::vector<MSG> current; // messages being processed, innermost last
};

ThreadMaps& Maps()
{
    thread_local ThreadMaps maps;
    return maps;
}

bool IsOfClass(HWND hwnd, const std::u16string& className)
{
    if (className.empty()) return true; // an atom: nothing to compare by name
    char16_t name[256] = {};
    int n = ::GetClassName(hwnd, name, 256);
    if (n != static_cast<int>(className.size())) return false;
    for (int i = 0; i < n; ++i) {
        char16_t a = name[i], b = className[static_cast<size_t>(i)];
        if (a >= u'A' && a <= u'Z') a = static_cast<char16_t>(a + 32);
        if (b >= u'A' && b <= u'Z') b = static_cast<char16_t>(b + 32);
        if (a != b) return false;
    }
    return true;
}

// Sees the first message sent to the window being created. A framework class runs
// AfxWndProc already; any other class is subclassed here so that what follows goes through
// the object.
LRESULT CreateHookProc(int code, WPARAM wParam, LPARAM lParam)
{
    ThreadMaps& m = Maps();
    if (code == HC_ACTION && m.creating) {
        auto* cwp = reinterpret_cast<CWPSTRUCT*>(lParam);
        if (!CWnd::FromHandlePermanent(cwp->hwnd) && IsOfClass(cwp->hwnd, m.creatingClass)) {
            CWnd* wnd = m.creating;
            m.creating = nullptr;
            wnd->Attach(cwp->hwnd);
            auto proc = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(cwp->hwnd, GWLP_WNDPROC));
            if (proc != AfxWndProc) wnd->SubclassWindow(cwp->hwnd);
        }
    }
    return CallNextHookEx(m.createHook, code, wParam, lParam);
}

struct CurrentMessage {
    explicit CurrentMessage(const MSG& msg) { Maps().current.push_back(msg); }
    ~CurrentMessage() { Maps().current.pop_back(); }
};

} // namespace

const MSG* AfxGetCurrentMessage()
{
    auto& cur = Maps().current;
    return cur.empty() ? nullptr : &cur.back();
}

LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    ThreadMaps& maps = Maps();
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    if (!wnd && maps.creating) {
        wnd = maps.creating;
        maps.creating = nullptr;
        wnd->Attach(hwnd);
    }
    if (!wnd) return ::DefWindowProc(hwnd, msg, wParam, lParam);

    CurrentMessage current(MSG{hwnd, msg, wParam, lParam, 0, {0, 0}});
    LRESULT result = wnd->WindowProc(msg, wParam, lParam);
    if (msg == WM_NCDESTROY && CWnd::FromHandlePermanent(hwnd) == wnd) {
        WNDPROC super = wnd->m_pfnSuper;
        wnd->m_pfnSuper = nullptr;
        wnd->Detach();
        // The previous procedure gets its last message too.
        if (super && super != AfxWndProc) ::CallWindowProc(super, hwnd, msg, wParam, lParam);
        wnd->PostNcDestroy();
    }
    return result;
}

LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor, HBRUSH background, HICON icon)
{
    // One class per combination, named after it, so that equal requests share a class.
    thread_local std::unordered_map<std::u16string, std::unique_ptr<std::u16string>> names;
    CString name;
    name.Format(u"Wz:%x:%llx:%llx:%llx", classStyle, static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(cursor)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(background)),
                static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(icon)));
    std::u16string key(name.GetString());
    auto it = names.find(key);
    if (it != names.end()) return it->second->c_str();
    WNDCLASSW wc{};
    if (!::GetClassInfo(nullptr, name.GetString(), &wc)) {
        wc.style = classStyle;
        wc.lpfnWndProc = AfxWndProc;
        wc.hCursor = cursor;
        wc.hbrBackground = background;
        wc.hIcon = icon;
        wc.lpszClassName = name.GetString();
        if (!::RegisterClass(&wc)) return nullptr;
    }
    auto stored = std::make_unique<std::u16string>(key);
    LPCWSTR result = stored->c_str();
    names.emplace(key, std::move(stored));
    return result;
}

// ---------------------------------------------------------------------------------------------
// Handle maps

CWnd::~CWnd()
{
    if (m_hWnd && FromHandlePermanent(m_hWnd) == this) {
        // Deleting a live window's object destroys the window, as the framework does. The
        // object lets go first: the window's last messages must not reach a half-destroyed
        // object (whose PostNcDestroy might delete it again).
        HWND h = m_hWnd;
        WNDPROC super = m_pfnSuper;
        m_pfnSuper = nullptr;
        Detach();
        if (super && ::IsWindow(h)) ::SetWindowLongPtr(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(super));
        if (::IsWindow(h)) ::DestroyWindow(h);
    }
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    if (!hwnd) return nullptr;
    auto& perm = Maps().permanent;
    auto it = perm.find(hwnd);
    return it == perm.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (!hwnd) return nullptr;
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    auto& temp = Maps().temporary;
    auto it = temp.find(hwnd);
    if (it != temp.end()) return it->second.get();
    auto wnd = std::make_unique<CWnd>();
    wnd->m_hWnd = hwnd;
    CWnd* result = wnd.get();
    temp.emplace(hwnd, std::move(wnd));
    return result;
}

void CWnd::DeleteTempMap()
{
    auto& temp = Maps().temporary;
    // Temporary wrappers never own their windows: clear the handle before deleting.
    for (auto& [h, w] : temp) w->m_hWnd = nullptr;
    temp.clear();
}

BOOL CWnd::Attach(HWND hwnd)
{
    if (!hwnd || m_hWnd) return FALSE;
    auto& maps = Maps();
    if (maps.permanent.count(hwnd)) return FALSE;
    m_hWnd = hwnd;
    maps.permanent[hwnd] = this;
    // A temporary wrapper of the same handle is no longer needed.
    auto it = maps.temporary.find(hwnd);
    if (it != maps.temporary.end()) {
        it->second->m_hWnd = nullptr;
        maps.temporary.erase(it);
    }
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h) {
        auto& perm = Maps().permanent;
        auto it = perm.find(h);
        if (it != perm.end() && it->second == this) perm.erase(it);
    }
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    if (!::IsWindow(hwnd)) return FALSE;
    if (m_hWnd != hwnd && !Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    auto old = reinterpret_cast<WNDPROC>(::GetWindowLongPtr(hwnd, GWLP_WNDPROC));
    if (old != AfxWndProc) {
        ::SetWindowLongPtr(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&AfxWndProc));
        m_pfnSuper = old;
    }
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    HWND child = ::GetDlgItem(parent->m_hWnd, static_cast<int>(id));
    return child ? SubclassWindow(child) : FALSE;
}

HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper) {
        ::SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(m_pfnSuper));
        m_pfnSuper = nullptr;
    }
    return Detach();
}

// ---------------------------------------------------------------------------------------------
// Creation and destruction

BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS);
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y, int cx,
                    int cy, HWND parent, HMENU idOrMenu, LPVOID param)
{
    CREATESTRUCT cs{};
    cs.dwExStyle = exStyle;
    cs.lpszClass = className;
    cs.lpszName = windowName;
    cs.style = static_cast<LONG>(style);
    cs.x = x;
    cs.y = y;
    cs.cx = cx;
    cs.cy = cy;
    cs.hwndParent = parent;
    cs.hMenu = idOrMenu;
    cs.lpCreateParams = param;
    if (!PreCreateWindow(cs)) {
        PostNcDestroy();
        return FALSE;
    }
    ThreadMaps& maps = Maps();
    CWnd* savedCreating = maps.creating;
    std::u16string savedClass = maps.creatingClass;
    maps.creating = this;
    maps.creatingClass = (cs.lpszClass && !IS_INTRESOURCE(cs.lpszClass)) ? std::u16string(cs.lpszClass) : std::u16string();
    // One hook per thread, however deeply creations nest (a frame creating its view).
    bool outermost = maps.createHook == nullptr;
    if (outermost) maps.createHook = ::SetWindowsHookEx(WH_CALLWNDPROC, CreateHookProc, nullptr, win::CurrentThreadId());
    HWND hwnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, static_cast<DWORD>(cs.style), cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, nullptr, cs.lpCreateParams);
    if (outermost && maps.createHook) {
        ::UnhookWindowsHookEx(maps.createHook);
        maps.createHook = nullptr;
    }
    bool stillPending = maps.creating == this;
    maps.creating = savedCreating;
    maps.creatingClass = savedClass;
    if (!hwnd) {
        // WM_NCCREATE or WM_CREATE refused: the window is gone already.
        if (!stillPending && m_hWnd) Detach();
        PostNcDestroy();
        return FALSE;
    }
    if (stillPending) SubclassWindow(hwnd); // the window sent nothing while being created
    return TRUE;
}

BOOL CWnd::CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rc,
                    CWnd* parent, UINT id, LPVOID param)
{
    return CreateEx(exStyle, className, windowName, style, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                    parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<uintptr_t>(id)), param);
}

BOOL CWnd::Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                  void* context)
{
    return CreateEx(0, className, windowName, style | WS_CHILD, rc, parent, id, context);
}

BOOL CWnd::DestroyWindow()
{
    if (!m_hWnd) return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---------------------------------------------------------------------------------------------
// Dispatch

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (result) *result = 1;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        if (!OnNotify(wParam, lParam, &r)) return FALSE;
        if (result) *result = r;
        return TRUE;
    }
    const wz::MapEntry* e = FindMessageEntry(message);
    if (!e) {
        // Owner-draw and list-key messages the owner leaves alone go back to the control that
        // sent them, whose class draws, measures, compares, deletes and answers keys itself.
        HWND control = nullptr;
        switch (message) {
        case WM_DRAWITEM:
            if (auto* d = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam); d && d->CtlType != ODT_MENU) control = d->hwndItem;
            break;
        case WM_MEASUREITEM:
            if (auto* mi = reinterpret_cast<const MEASUREITEMSTRUCT*>(lParam); mi && mi->CtlType != ODT_MENU)
                control = ::GetDlgItem(m_hWnd, static_cast<int>(mi->CtlID));
            break;
        case WM_DELETEITEM:
            if (auto* d = reinterpret_cast<const DELETEITEMSTRUCT*>(lParam)) control = d->hwndItem;
            break;
        case WM_COMPAREITEM:
            if (auto* c = reinterpret_cast<const COMPAREITEMSTRUCT*>(lParam)) control = c->hwndItem;
            break;
        case WM_VKEYTOITEM:
        case WM_CHARTOITEM:
            control = reinterpret_cast<HWND>(lParam);
            break;
        default:
            // A control may colour itself (a reflected WM_CTLCOLOR) when its parent does not.
            if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) control = reinterpret_cast<HWND>(lParam);
            break;
        }
        return control && control != m_hWnd && ReflectLastMsg(control, result);
    }
    r = e->onMessage(this, wParam, lParam);
    if (result) *result = r;
    return TRUE;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper) return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    const MSG* m = AfxGetCurrentMessage();
    if (!m) return 0;
    MSG copy = *m;
    return DefWindowProc(copy.message, copy.wParam, copy.lParam);
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    int code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    if (control) {
        // The control gets the first chance at its own notification.
        if (ReflectLastMsg(control)) return TRUE;
        // Accelerator flag aside, notifications from controls carry their code.
    } else if (code == 1) {
        code = CN_COMMAND; // from an accelerator: routed as a plain command
    }
    return OnCmdMsg(id, code, nullptr, nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (!hdr) return FALSE;
    if (hdr->hwndFrom && ReflectLastMsg(hdr->hwndFrom, result)) return TRUE;
    wz::NotifyCall call{hdr, result};
    return OnCmdMsg(static_cast<UINT>(hdr->idFrom), CN_NOTIFY_BASE | static_cast<int>(hdr->code & 0xFFFF), &call,
                    nullptr);
}

HBRUSH CWnd::OnCtlColor(CDC*, CWnd* wnd, UINT)
{
    // The control's own colours first (reflection), then the window's default answer.
    LRESULT r = 0;
    if (wnd && wnd->m_hWnd != m_hWnd && ReflectLastMsg(wnd->m_hWnd, &r)) return reinterpret_cast<HBRUSH>(r);
    return reinterpret_cast<HBRUSH>(Default());
}

BOOL CWnd::ReflectLastMsg(HWND child, LRESULT* result)
{
    CWnd* wnd = FromHandlePermanent(child);
    if (!wnd) return FALSE;
    return wnd->SendChildNotifyLastMsg(result);
}

BOOL CWnd::SendChildNotifyLastMsg(LRESULT* result)
{
    const MSG* m = AfxGetCurrentMessage();
    if (!m) return FALSE;
    MSG copy = *m;
    return OnChildNotify(copy.message, copy.wParam, copy.lParam, result);
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    for (const wz::MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
        for (const wz::MapEntry& e : map->entries) {
            if (message == WM_COMMAND && e.kind == wz::EntryKind::ReflectControl && e.code == HIWORD(wParam)) {
                e.onCommand(this, LOWORD(wParam), nullptr);
                if (result) *result = 0;
                return TRUE;
            }
            if (message == WM_NOTIFY && e.kind == wz::EntryKind::ReflectNotify) {
                auto* hdr = reinterpret_cast<NMHDR*>(lParam);
                if (hdr && (hdr->code & 0xFFFF) == (e.code & 0xFFFF)) {
                    LRESULT dummy = 0;
                    wz::NotifyCall call{hdr, result ? result : &dummy};
                    e.onCommand(this, static_cast<UINT>(hdr->idFrom), &call);
                    return TRUE;
                }
            }
            if (e.kind == wz::EntryKind::ReflectMessage && e.TakesMessage(message)) {
                LRESULT r = e.onMessage(this, wParam, lParam);
                if (result) *result = r;
                return TRUE;
            }
        }
    }
    return FALSE;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL CWnd::WalkPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND h = msg->hwnd; h; h = ::GetParent(h)) {
        if (CWnd* w = FromHandlePermanent(h)) {
            if (w->PreTranslateMessage(msg)) return TRUE;
        }
        if (h == stop) break;
    }
    return FALSE;
}

void CWnd::OnUpdateCmdUI(CFrameWnd*, BOOL) {}

void CWnd::SendMessageToDescendants(UINT msg, WPARAM w, LPARAM l, BOOL deep, BOOL permanentOnly)
{
    SendMessageToDescendants(m_hWnd, msg, w, l, deep, permanentOnly);
}

void CWnd::SendMessageToDescendants(HWND hwnd, UINT msg, WPARAM w, LPARAM l, BOOL deep, BOOL permanentOnly)
{
    // Collected first: handlers may create or destroy children.
    std::vector<HWND> children;
    for (HWND c = ::GetTopWindow(hwnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
        if (!::IsWindow(c)) continue;
        if (!permanentOnly) {
            ::SendMessage(c, msg, w, l);
        } else if (CWnd* wnd = FromHandlePermanent(c)) {
            wnd->SendMessage(msg, w, l);
        }
        if (deep && ::IsWindow(c)) SendMessageToDescendants(c, msg, w, l, deep, permanentOnly);
    }
}

CWnd* CWnd::GetTopLevelParent() const
{
    HWND h = m_hWnd;
    for (HWND p; (p = ::GetParent(h)) != nullptr && (::GetWindowLongPtr(h, GWL_STYLE) & WS_CHILD);) h = p;
    return FromHandle(h);
}

CFrameWnd* CWnd::GetParentFrame() const
{
    for (HWND h = ::GetParent(m_hWnd); h; h = ::GetParent(h)) {
        CWnd* w = FromHandlePermanent(h);
        if (w && w->IsFrameWnd()) return static_cast<CFrameWnd*>(w);
    }
    return nullptr;
}

CFrameWnd* CWnd::GetTopLevelFrame() const
{
    CFrameWnd* frame = IsFrameWnd() ? static_cast<CFrameWnd*>(FromHandlePermanent(m_hWnd)) : GetParentFrame();
    while (frame) {
        CFrameWnd* up = frame->GetParentFrame();
        if (!up) break;
        frame = up;
    }
    return frame;
}

BOOL CWnd::IsFrameWnd() const { return IsKindOf(RUNTIME_CLASS(CFrameWnd)); }

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT swpFlags)
{
    DWORD style = GetStyle();
    DWORD next = (style & ~remove) | add;
    if (next == style) return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(next));
    if (swpFlags)
        ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | swpFlags);
    return TRUE;
}

void CWnd::ScreenToClient(LPRECT rc) const
{
    ::MapWindowPoints(nullptr, m_hWnd, reinterpret_cast<LPPOINT>(rc), 2);
}

void CWnd::ClientToScreen(LPRECT rc) const
{
    ::MapWindowPoints(m_hWnd, nullptr, reinterpret_cast<LPPOINT>(rc), 2);
}

void CWnd::GetWindowText(CString& text) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    int got = ::GetWindowText(m_hWnd, buffer.data(), n + 1);
    buffer.resize(static_cast<size_t>(got < 0 ? 0 : got));
    text = CString(buffer.c_str());
}

int CWnd::MessageBox(LPCWSTR text, LPCWSTR caption, UINT type)
{
    return AfxRunMessageBox(m_hWnd, text, caption, type);
}

// ---------------------------------------------------------------------------------------------
// Handler virtuals: default processing of the message being handled.

BOOL CWnd::OnNcCreate(LPCREATESTRUCT) { return static_cast<BOOL>(Default()); }
int CWnd::OnCreate(LPCREATESTRUCT) { return static_cast<int>(Default()); }
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return static_cast<BOOL>(Default()); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return static_cast<int>(Default()); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return static_cast<BOOL>(Default()); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CWnd*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CWnd*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return static_cast<BOOL>(Default()); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnInitMenu(CMenu*) { Default(); }
void CWnd::OnInitMenuPopup(CMenu*, UINT, BOOL) { Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCWSTR) { Default(); }
void CWnd::OnMDIActivate(BOOL, CWnd*, CWnd*) { Default(); }
void CWnd::OnChildActivate() { Default(); }
BOOL CWnd::OnNcActivate(BOOL) { return static_cast<BOOL>(Default()); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }

WZ_DEFINE_MESSAGE_MAP(CWnd, CCmdTarget,
    wz::on<WM_NCCREATE>(&CWnd::OnNcCreate),
    wz::on<WM_CREATE>(&CWnd::OnCreate),
    wz::on<WM_DESTROY>(&CWnd::OnDestroy),
    wz::on<WM_NCDESTROY>(&CWnd::OnNcDestroy),
    wz::on<WM_CLOSE>(&CWnd::OnClose),
    wz::on<WM_SIZE>(&CWnd::OnSize),
    wz::on<WM_MOVE>(&CWnd::OnMove),
    wz::on<WM_PAINT>(&CWnd::OnPaint),
    wz::on<WM_ERASEBKGND>(&CWnd::OnEraseBkgnd),
    wz::on<WM_TIMER>(&CWnd::OnTimer),
    wz::on<WM_SETFOCUS>(&CWnd::OnSetFocus),
    wz::on<WM_KILLFOCUS>(&CWnd::OnKillFocus),
    wz::on<WM_ACTIVATE>(&CWnd::OnActivate),
    wz::on<WM_MOUSEACTIVATE>(&CWnd::OnMouseActivate),
    wz::on<WM_SHOWWINDOW>(&CWnd::OnShowWindow),
    wz::on<WM_LBUTTONDOWN>(&CWnd::OnLButtonDown),
    wz::on<WM_LBUTTONUP>(&CWnd::OnLButtonUp),
    wz::on<WM_LBUTTONDBLCLK>(&CWnd::OnLButtonDblClk),
    wz::on<WM_RBUTTONDOWN>(&CWnd::OnRButtonDown),
    wz::on<WM_RBUTTONUP>(&CWnd::OnRButtonUp),
    wz::on<WM_MOUSEMOVE>(&CWnd::OnMouseMove),
    wz::on<WM_MOUSEWHEEL>(&CWnd::OnMouseWheel),
    wz::on<WM_KEYDOWN>(&CWnd::OnKeyDown),
    wz::on<WM_KEYUP>(&CWnd::OnKeyUp),
    wz::on<WM_CHAR>(&CWnd::OnChar),
    wz::on<WM_HSCROLL>(&CWnd::OnHScroll),
    wz::on<WM_VSCROLL>(&CWnd::OnVScroll),
    wz::on<WM_SETCURSOR>(&CWnd::OnSetCursor),
    wz::on<WM_CONTEXTMENU>(&CWnd::OnContextMenu),
    wz::on<WM_INITMENU>(&CWnd::OnInitMenu),
    wz::on<WM_INITMENUPOPUP>(&CWnd::OnInitMenuPopup),
    wz::on<WM_MENUSELECT>(&CWnd::OnMenuSelect),
    wz::on<WM_GETMINMAXINFO>(&CWnd::OnGetMinMaxInfo),
    wz::on<WM_WINDOWPOSCHANGED>(&CWnd::OnWindowPosChanged),
    wz::on<WM_SYSCOMMAND>(&CWnd::OnSysCommand),
    wz::on<WM_SYSCOLORCHANGE>(&CWnd::OnSysColorChange),
    wz::on<WM_SETTINGCHANGE>(&CWnd::OnSettingChange),
    wz::on<WM_MDIACTIVATE>(&CWnd::OnMDIActivate),
    wz::on<WM_CHILDACTIVATE>(&CWnd::OnChildActivate),
    wz::on<WM_NCACTIVATE>(&CWnd::OnNcActivate),
    wz::on<WM_ENABLE>(&CWnd::OnEnable),
    wz::on<WM_CAPTURECHANGED>(&CWnd::OnCaptureChanged))

// ---------------------------------------------------------------------------------------------
// Device contexts

CDC* CDC::FromHandle(HDC dc)
{
    if (!dc) return nullptr;
    auto& temp = Maps().tempDCs;
    auto it = temp.find(dc);
    if (it != temp.end()) return it->second.get();
    auto p = std::make_unique<CDC>(dc);
    CDC* r = p.get();
    temp.emplace(dc, std::move(p));
    return r;
}

void CDC::DeleteTempMap() { Maps().tempDCs.clear(); }

BOOL CDC::FillSolidRect(const RECT& rc, COLORREF color)
{
    HBRUSH brush = ::CreateSolidBrush(color);
    int ok = ::FillRect(m_hDC, &rc, brush);
    ::DeleteObject(brush);
    return ok != 0;
}

BOOL CDC::TextOut(int x, int y, const CString& text)
{
    return ::TextOut(m_hDC, x, y, text.GetString(), text.GetLength());
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    POINT old{};
    ::SetViewportOrgEx(m_hDC, x, y, &old);
    return CPoint(old);
}

CPoint CDC::GetViewportOrg() const
{
    POINT p{};
    ::GetViewportOrgEx(m_hDC, &p);
    return CPoint(p);
}

CPaintDC::CPaintDC(CWnd* wnd) : m_hWnd(wnd->m_hWnd) { m_hDC = ::BeginPaint(m_hWnd, &m_ps); }
CPaintDC::~CPaintDC() { ::EndPaint(m_hWnd, &m_ps); }
CClientDC::CClientDC(CWnd* wnd) : m_hWnd(wnd ? wnd->m_hWnd : nullptr) { m_hDC = ::GetDC(m_hWnd); }
CClientDC::~CClientDC() { ::ReleaseDC(m_hWnd, m_hDC); }

void CWnd::RepositionBars(UINT first, UINT last, UINT idLeftOver, UINT, LPRECT rcParam, LPCRECT rcClient,
                          BOOL stretch)
{
    AFX_SIZEPARENTPARAMS layout{};
    if (rcClient) layout.rect = *rcClient;
    else ::GetClientRect(m_hWnd, &layout.rect);
    layout.bStretch = stretch;
    HWND leftOver = nullptr;
    std::vector<HWND> children;
    for (HWND c = ::GetTopWindow(m_hWnd); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    for (HWND c : children) {
        UINT id = static_cast<UINT>(::GetDlgCtrlID(c));
        if (id == idLeftOver) leftOver = c;
        else if (id >= first && id <= last && (::GetWindowLongPtr(c, GWL_STYLE) & WS_VISIBLE))
            ::SendMessage(c, WM_SIZEPARENT, 0, reinterpret_cast<LPARAM>(&layout));
    }
    if (rcParam) {
        *rcParam = layout.rect;
        return;
    }
    if (leftOver) {
        const RECT& r = layout.rect;
        ::MoveWindow(leftOver, r.left, r.top, std::max(0, static_cast<int>(r.right - r.left)),
                     std::max(0, static_cast<int>(r.bottom - r.top)), TRUE);
    }
}

// ---------------------------------------------------------------------------------------------
// Modal loop

int CWnd::RunModalLoop(DWORD flags)
{
    m_bContinueModal = TRUE;
    m_nModalResult = -1;
    bool showIdle = (flags & MLF_SHOWONIDLE) && !(GetStyle() & WS_VISIBLE);
    HWND parent = ::GetParent(m_hWnd);
    bool idle = true;
    LONG idleCount = 0;
    CWinThread* thread = AfxGetThread();
    MSG msg;
    while (m_bContinueModal) {
        while (idle && !::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE)) {
            if (showIdle) {
                ShowWindow(SW_SHOWNORMAL);
                UpdateWindow();
                showIdle = false;
            }
            if (!(flags & MLF_NOIDLEMSG) && parent && idleCount == 0)
                ::SendMessage(parent, WM_ENTERIDLE, 0 /* MSGF_DIALOGBOX */, reinterpret_cast<LPARAM>(m_hWnd));
            if ((flags & MLF_NOKICKIDLE) || !::SendMessage(m_hWnd, WM_KICKIDLE, 0 /* MSGF_DIALOGBOX */, idleCount++))
                idle = false;
            if (!m_bContinueModal || !::IsWindow(m_hWnd)) break;
        }
        if (!m_bContinueModal || !::IsWindow(m_hWnd)) break;
        do {
            if (!::GetMessage(&msg, nullptr, 0, 0)) {
                // The application is quitting: leave, and let the outer loop see it too.
                ::PostQuitMessage(static_cast<int>(msg.wParam));
                m_bContinueModal = FALSE;
                m_nModalResult = -1;
                break;
            }
            if (msg.message != WM_KICKIDLE && !(thread && thread->PreTranslateMessage(&msg))) {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            if (!m_bContinueModal || !::IsWindow(m_hWnd)) break;
            if (!thread || thread->IsIdleMessage(&msg)) {
                idle = true;
                idleCount = 0;
            }
        } while (::PeekMessage(&msg, nullptr, 0, 0, PM_NOREMOVE));
    }
    m_bContinueModal = FALSE;
    return m_nModalResult;
}

void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    if (m_bContinueModal) {
        m_bContinueModal = FALSE;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0); // wakes a loop waiting in GetMessage
    }
}
