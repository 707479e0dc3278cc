#include "winfw/DocView.h"
#include "winfw/Frame.h"
#include "winfw/WinApp.h"

#include <algorithm>
#include <unordered_map>
#include <vector>

namespace {

// What the client keeps: its children, most recently active first, and whether children
// are shown maximised (a newly activated child is maximised while this is set).
struct ClientState {
    std::vector<HWND> order;
    bool maximized = false;
};

std::unordered_map<HWND, ClientState>& States()
{
    thread_local std::unordered_map<HWND, ClientState> states;
    return states;
}

UINT ChildGoneMessage()
{
    static UINT msg = ::RegisterWindowMessage(u"WzMdiChildGone");
    return msg;
}

void Prune(ClientState& s)
{
    s.order.erase(std::remove_if(s.order.begin(), s.order.end(), [](HWND h) { return !::IsWindow(h); }),
                  s.order.end());
}

void FillClient(HWND client, HWND child)
{
    RECT rc;
    ::GetClientRect(client, &rc);
    ::SetWindowPos(child, nullptr, 0, 0, rc.right, rc.bottom, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Maximize(HWND client, ClientState& s, HWND child)
{
    if (!child) return;
    s.maximized = true;
    ::ShowWindow(child, SW_SHOWMAXIMIZED);
    FillClient(client, child);
}

void Restore(ClientState& s, HWND child)
{
    s.maximized = false;
    if (child && ::IsZoomed(child)) ::ShowWindow(child, SW_RESTORE);
}

void Activate(HWND client, ClientState& s, HWND child)
{
    Prune(s);
    HWND old = s.order.empty() ? nullptr : s.order.front();
    if (child && std::find(s.order.begin(), s.order.end(), child) == s.order.end()) s.order.insert(s.order.begin(), child);
    if (old == child) return;
    if (child) {
        s.order.erase(std::find(s.order.begin(), s.order.end(), child));
        s.order.insert(s.order.begin(), child);
    }
    // The maximised state passes to the child being activated.
    if (s.maximized && old && ::IsWindow(old) && child) {
        bool keep = s.maximized;
        ::ShowWindow(old, SW_RESTORE);
        s.maximized = keep;
    }
    if (child) {
        if (s.maximized) Maximize(client, s, child);
        else if (!::IsWindowVisible(child)) ::ShowWindow(child, SW_SHOWNA);
        ::SetWindowPos(child, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    }
    WPARAM w = reinterpret_cast<WPARAM>(old);
    LPARAM l = reinterpret_cast<LPARAM>(child);
    if (old && ::IsWindow(old)) {
        ::SendMessage(old, WM_NCACTIVATE, FALSE, 0);
        ::SendMessage(old, WM_MDIACTIVATE, w, l);
    }
    if (child) {
        ::SendMessage(child, WM_NCACTIVATE, TRUE, 0);
        ::SendMessage(child, WM_MDIACTIVATE, w, l);
        ::SetFocus(child);
    }
}

LRESULT ClientProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto& states = States();
    if (msg == WM_NCDESTROY) {
        states.erase(hwnd);
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }
    ClientState& s = states[hwnd];
    if (msg == ChildGoneMessage()) {
        HWND gone = reinterpret_cast<HWND>(wParam);
        bool wasActive = !s.order.empty() && s.order.front() == gone;
        s.order.erase(std::remove(s.order.begin(), s.order.end(), gone), s.order.end());
        Prune(s);
        if (wasActive) {
            HWND next = s.order.empty() ? nullptr : s.order.front();
            if (next) {
                s.order.erase(s.order.begin());
                Activate(hwnd, s, next);
            } else {
                s.maximized = false;
                // The frame hears that nothing is active any more.
                ::SendMessage(::GetParent(hwnd), WM_MDIACTIVATE, reinterpret_cast<WPARAM>(gone), 0);
            }
        }
        return 0;
    }
    switch (msg) {
    case WM_MDIACTIVATE:
        Activate(hwnd, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIGETACTIVE: {
        Prune(s);
        if (lParam) *reinterpret_cast<BOOL*>(lParam) = s.maximized && !s.order.empty();
        return s.order.empty() ? 0 : reinterpret_cast<LRESULT>(s.order.front());
    }
    case WM_MDINEXT: {
        Prune(s);
        if (s.order.size() < 2) return 0;
        // Next: the child behind the active one comes forward and the active one goes to the
        // back; previous: the child at the back comes forward.
        if (lParam) {
            Activate(hwnd, s, s.order.back());
        } else {
            HWND current = s.order.front();
            Activate(hwnd, s, s.order[1]);
            s.order.erase(std::find(s.order.begin(), s.order.end(), current));
            s.order.push_back(current);
            ::SetWindowPos(current, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
        }
        return 0;
    }
    case WM_MDIMAXIMIZE:
        Maximize(hwnd, s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIRESTORE:
        Restore(s, reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_MDIDESTROY:
        ::DestroyWindow(reinterpret_cast<HWND>(wParam));
        return 0;
    case WM_SIZE:
        Prune(s);
        if (s.maximized && !s.order.empty()) FillClient(hwnd, s.order.front());
        return 0;
    case WM_ERASEBKGND: {
        RECT rc;
        ::GetClientRect(hwnd, &rc);
        ::FillRect(reinterpret_cast<HDC>(wParam), &rc, ::GetSysColorBrush(COLOR_APPWORKSPACE));
        return 1;
    }
    default:
        return ::DefWindowProc(hwnd, msg, wParam, lParam);
    }
}

} // namespace

LPCWSTR MDIClientClassName()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        if (::GetClassInfo(nullptr, u"MDIClient", &wc)) return true;
        wc.lpfnWndProc = ClientProc;
        wc.lpszClassName = u"MDIClient";
        return ::RegisterClass(&wc) != 0;
    }();
    (void)registered;
    return u"MDIClient";
}

// ---------------------------------------------------------------------------------------------
// CMDIFrameWnd

BOOL CMDIFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    if (!CFrameWnd::LoadFrame(resourceId, style, parent, context)) return FALSE;
    return TRUE;
}

BOOL CMDIFrameWnd::OnCreateClient(LPCREATESTRUCT cs, CCreateContext*)
{
    return CreateClient(cs, nullptr);
}

BOOL CMDIFrameWnd::CreateClient(LPCREATESTRUCT, CMenu*)
{
    m_hWndMDIClient = ::CreateWindowEx(WS_EX_CLIENTEDGE, MDIClientClassName(), u"",
                                       WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, 0, 0, 0, 0, m_hWnd,
                                       reinterpret_cast<HMENU>(static_cast<uintptr_t>(AFX_IDW_PANE_FIRST)), nullptr,
                                       nullptr);
    return m_hWndMDIClient != nullptr;
}

CMDIChildWnd* CMDIFrameWnd::MDIGetActive(BOOL* maximized) const
{
    BOOL max = FALSE;
    HWND h = m_hWndMDIClient ? reinterpret_cast<HWND>(
                                   ::SendMessage(m_hWndMDIClient, WM_MDIGETACTIVE, 0, reinterpret_cast<LPARAM>(&max)))
                             : nullptr;
    if (maximized) *maximized = max;
    CWnd* w = CWnd::FromHandlePermanent(h);
    return w && w->IsKindOf(RUNTIME_CLASS(CMDIChildWnd)) ? static_cast<CMDIChildWnd*>(w) : nullptr;
}

void CMDIFrameWnd::MDIActivate(CWnd* wnd) { ::SendMessage(m_hWndMDIClient, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0); }
void CMDIFrameWnd::MDINext() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 0); }
void CMDIFrameWnd::MDIPrev() { ::SendMessage(m_hWndMDIClient, WM_MDINEXT, 0, 1); }
void CMDIFrameWnd::MDIMaximize(CWnd* wnd) { ::SendMessage(m_hWndMDIClient, WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0); }
void CMDIFrameWnd::MDIRestore(CWnd* wnd) { ::SendMessage(m_hWndMDIClient, WM_MDIRESTORE, reinterpret_cast<WPARAM>(wnd->m_hWnd), 0); }

void CMDIFrameWnd::MDICascade()
{
    int step = ::GetSystemMetrics(SM_CYCAPTION);
    int n = 0;
    std::vector<HWND> children;
    for (HWND c = ::GetTopWindow(m_hWndMDIClient); c; c = ::GetWindow(c, GW_HWNDNEXT)) children.push_back(c);
    std::reverse(children.begin(), children.end());
    RECT rc;
    ::GetClientRect(m_hWndMDIClient, &rc);
    for (HWND c : children) {
        if (::IsZoomed(c)) ::ShowWindow(c, SW_RESTORE);
        ::SetWindowPos(c, nullptr, n * step, n * step, rc.right * 3 / 4, rc.bottom * 3 / 4, SWP_NOZORDER | SWP_NOACTIVATE);
        ++n;
    }
}

CFrameWnd* CMDIFrameWnd::GetActiveFrame()
{
    CMDIChildWnd* child = MDIGetActive();
    return child ? static_cast<CFrameWnd*>(child) : this;
}

HMENU CMDIFrameWnd::GetWindowMenuPopup(HMENU) { return nullptr; }

void CMDIFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    HMENU menu = menuAlt;
    if (!menu) {
        CMDIChildWnd* child = MDIGetActive();
        if (child && child->m_hMenuShared) menu = child->m_hMenuShared;
    }
    CFrameWnd::OnUpdateFrameMenu(menu);
}

void CMDIFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if ((m_dwFrameStyle & FWS_ADDTOTITLE) == 0) return;
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (addToTitle && doc) {
        CString name = doc->GetTitle();
        if (child->m_nWindow > 0) {
            CString n;
            n.Format(u":%d", child->m_nWindow);
            name += n;
        }
        int saved = m_nWindow;
        m_nWindow = -1;
        UpdateFrameTitleForDocument(name.GetString());
        m_nWindow = saved;
    } else {
        UpdateFrameTitleForDocument(nullptr);
    }
}

void CMDIFrameWnd::RecalcLayout(BOOL notify) { CFrameWnd::RecalcLayout(notify); }

BOOL CMDIFrameWnd::OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query)
{
    // The active child (its view, document, template, itself, the application), then this
    // frame and the application.
    if (CMDIChildWnd* child = MDIGetActive()) {
        if (child->OnCmdMsg(id, code, extra, query)) return TRUE;
    }
    return CFrameWnd::OnCmdMsg(id, code, extra, query);
}

BOOL CMDIFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CFrameWnd::OnCommand(wParam, lParam)) return TRUE;
    // Unhandled window commands of the system range go to the default MDI processing.
    if (LOWORD(wParam) >= 0xF000 && lParam == 0) {
        DefWindowProc(WM_COMMAND, wParam, lParam);
        return TRUE;
    }
    return FALSE;
}

LRESULT CMDIFrameWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_COMMAND && LOWORD(wParam) >= 0xF000) {
        // System commands from the frame's menu act on the active child.
        if (CMDIChildWnd* child = MDIGetActive()) {
            child->SendMessage(WM_SYSCOMMAND, LOWORD(wParam), lParam);
            return 0;
        }
        return 0;
    }
    if (message == WM_SIZE) return 0; // the client is laid out by RecalcLayout
    return CFrameWnd::DefWindowProc(message, wParam, lParam);
}

BOOL CMDIFrameWnd::PreTranslateMessage(MSG* msg)
{
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        // The MDI keys: Ctrl+F6 next child, Ctrl+Shift+F6 previous, Ctrl+F4 closes the child.
        if (msg->message == WM_KEYDOWN && ::GetKeyState(VK_CONTROL) < 0 && ::GetKeyState(VK_MENU) >= 0 &&
            (msg->wParam == VK_F6 || msg->wParam == VK_F4)) {
            if (CMDIChildWnd* child = MDIGetActive()) {
                UINT sc = msg->wParam == VK_F4 ? SC_CLOSE : (::GetKeyState(VK_SHIFT) < 0 ? SC_PREVWINDOW : SC_NEXTWINDOW);
                child->SendMessage(WM_SYSCOMMAND, sc, 0);
                return TRUE;
            }
        }
        if (CMDIChildWnd* child = MDIGetActive()) {
            HACCEL accel = child->GetDefaultAccelerator();
            if (accel && ::TranslateAccelerator(m_hWnd, accel, msg)) return TRUE;
        }
        // The frame's own table and keyboard access to the menu bar.
        return CFrameWnd::PreTranslateMessage(msg);
    }
    return CWnd::PreTranslateMessage(msg);
}

void CMDIFrameWnd::OnSize(UINT type, int cx, int cy) { CFrameWnd::OnSize(type, cx, cy); }

void CMDIFrameWnd::OnIdleUpdateCmdUI()
{
    CFrameWnd::OnIdleUpdateCmdUI();
    OnUpdateFrameTitle(TRUE);
}

void CMDIFrameWnd::OnWindowNew()
{
    CMDIChildWnd* child = MDIGetActive();
    CDocument* doc = child ? child->GetActiveDocument() : nullptr;
    if (!doc || !doc->GetDocTemplate()) return;
    CFrameWnd* frame = doc->GetDocTemplate()->CreateNewFrame(doc, child);
    if (frame) doc->GetDocTemplate()->InitialUpdateFrame(frame, doc);
}

void CMDIFrameWnd::OnMDIWindowCmd(UINT id)
{
    if (id == ID_WINDOW_CASCADE) MDICascade();
}

void CMDIFrameWnd::OnUpdateMDIWindowCmd(CCmdUI* ui) { ui->Enable(MDIGetActive() != nullptr); }

WZ_DEFINE_MESSAGE_MAP(CMDIFrameWnd, CFrameWnd,
    wz::command(ID_WINDOW_NEW, &CMDIFrameWnd::OnWindowNew),
    wz::commandRange(ID_WINDOW_CASCADE, ID_WINDOW_CASCADE, &CMDIFrameWnd::OnMDIWindowCmd),
    wz::updateRange(ID_WINDOW_NEW, ID_WINDOW_SPLIT, &CMDIFrameWnd::OnUpdateMDIWindowCmd))

// ---------------------------------------------------------------------------------------------
// CMDIChildWnd

CMDIFrameWnd* CMDIChildWnd::GetMDIFrame() const
{
    HWND client = ::GetParent(m_hWnd);
    CWnd* frame = CWnd::FromHandlePermanent(client ? ::GetParent(client) : nullptr);
    return frame && frame->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(frame) : nullptr;
}

BOOL CMDIChildWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!CFrameWnd::PreCreateWindow(cs)) return FALSE;
    cs.style |= WS_CHILD | WS_CLIPSIBLINGS;
    cs.dwExStyle |= WS_EX_MDICHILD;
    if (cs.x == CW_USEDEFAULT && cs.hwndParent) {
        // Cascade: each new child one caption height down and right of the previous one.
        int count = 0;
        for (HWND c = ::GetTopWindow(cs.hwndParent); c; c = ::GetWindow(c, GW_HWNDNEXT)) ++count;
        RECT rc;
        ::GetClientRect(cs.hwndParent, &rc);
        int step = ::GetSystemMetrics(SM_CYCAPTION);
        cs.x = cs.y = count * step;
        cs.cx = std::max(100, static_cast<int>(rc.right * 3 / 4));
        cs.cy = std::max(80, static_cast<int>(rc.bottom * 3 / 4));
    }
    return TRUE;
}

BOOL CMDIChildWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                          CCreateContext* context)
{
    if (!parent) {
        CWnd* main = AfxGetMainWnd();
        if (!main || !main->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd))) return FALSE;
        parent = static_cast<CMDIFrameWnd*>(main);
    }
    m_strTitle = title ? title : u"";
    m_dwFrameStyle = style;
    int cx = rect.left == CW_USEDEFAULT ? 0 : rect.right - rect.left;
    int cy = rect.left == CW_USEDEFAULT ? 0 : rect.bottom - rect.top;
    // Created hidden; ActivateFrame shows it once its view is ready.
    return CreateEx(WS_EX_MDICHILD, className, title,
                    (style & ~(WS_VISIBLE | FWS_ADDTOTITLE | FWS_PREFIXTITLE)) | WS_CHILD, rect.left, rect.top, cx, cy,
                    parent->m_hWndMDIClient, nullptr, context);
}

BOOL CMDIChildWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    CString title;
    title.LoadString(resourceId);
    int nl = title.Find(u'\n');
    if (nl >= 0) title = title.Left(nl);
    CMDIFrameWnd* frame = parent && parent->IsKindOf(RUNTIME_CLASS(CMDIFrameWnd)) ? static_cast<CMDIFrameWnd*>(parent) : nullptr;
    if (!Create(nullptr, title.GetString(), style, rectDefault, frame, context)) return FALSE;
    // Children share their template's menu; the main frame shows it while they are active.
    if (context && context->m_pNewDocTemplate) m_hMenuShared = context->m_pNewDocTemplate->m_hMenuShared;
    return TRUE;
}

void CMDIChildWnd::ActivateFrame(int cmdShow)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    BOOL maximized = FALSE;
    CMDIChildWnd* active = frame ? frame->MDIGetActive(&maximized) : nullptr;
    if (cmdShow == -1 && !IsWindowVisible()) cmdShow = maximized || active == nullptr ? -1 : SW_SHOWNORMAL;
    if (cmdShow == SW_SHOWMAXIMIZED || cmdShow == SW_MAXIMIZE) {
        MDIActivate();
        MDIMaximize();
    } else {
        if (cmdShow != -1) ShowWindow(cmdShow);
        MDIActivate();
    }
    if (frame) {
        frame->OnUpdateFrameMenu(nullptr);
        frame->DelayUpdateFrameTitle();
    }
}

void CMDIChildWnd::MDIActivate()
{
    HWND client = ::GetParent(m_hWnd);
    ::SendMessage(client, WM_MDIACTIVATE, reinterpret_cast<WPARAM>(m_hWnd), 0);
}

void CMDIChildWnd::MDIMaximize() { ::SendMessage(::GetParent(m_hWnd), WM_MDIMAXIMIZE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIRestore() { ::SendMessage(::GetParent(m_hWnd), WM_MDIRESTORE, reinterpret_cast<WPARAM>(m_hWnd), 0); }
void CMDIChildWnd::MDIDestroy() { DestroyWindow(); }

BOOL CMDIChildWnd::DestroyWindow()
{
    HWND client = ::GetParent(m_hWnd);
    HWND self = m_hWnd;
    CMDIFrameWnd* frame = GetMDIFrame();
    BOOL ok = CFrameWnd::DestroyWindow();
    if (client && ::IsWindow(client)) ::SendMessage(client, ChildGoneMessage(), reinterpret_cast<WPARAM>(self), 0);
    if (frame && ::IsWindow(frame->m_hWnd)) {
        frame->OnUpdateFrameMenu(nullptr);
        frame->OnUpdateFrameTitle(TRUE);
    }
    return ok;
}

HACCEL CMDIChildWnd::GetDefaultAccelerator()
{
    if (m_hAccelTable) return m_hAccelTable;
    CDocument* doc = GetActiveDocument();
    if (doc && doc->GetDocTemplate() && doc->GetDocTemplate()->m_hAccelTable) return doc->GetDocTemplate()->m_hAccelTable;
    return nullptr;
}

void CMDIChildWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc) UpdateFrameTitleForDocument(doc->GetTitle().GetString());
    else UpdateFrameTitleForDocument(nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->OnUpdateFrameTitle(TRUE);
}

void CMDIChildWnd::OnUpdateFrameMenu(BOOL activate, CWnd*, HMENU menuAlt)
{
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame) return;
    frame->OnUpdateFrameMenu(activate ? (menuAlt ? menuAlt : m_hMenuShared) : nullptr);
}

BOOL CMDIChildWnd::PreTranslateMessage(MSG* msg)
{
    // Accelerators are the main frame's business (it knows the active child's table).
    return CWnd::PreTranslateMessage(msg);
}

void CMDIChildWnd::OnMDIActivate(BOOL activate, CWnd* activated, CWnd*)
{
    CView* view = GetActiveView();
    if (view) view->OnActivateView(activate, view, view);
    OnUpdateFrameMenu(activate, activated, nullptr);
    if (CMDIFrameWnd* frame = GetMDIFrame()) frame->DelayUpdateFrameTitle();
}

int CMDIChildWnd::OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message)
{
    int r = CFrameWnd::OnMouseActivate(topParent, hitTest, message);
    if (r == MA_NOACTIVATE || r == MA_NOACTIVATEANDEAT) return r;
    CMDIFrameWnd* frame = GetMDIFrame();
    if (!frame || frame->MDIGetActive() != this) MDIActivate();
    return r;
}

void CMDIChildWnd::OnSize(UINT type, int cx, int cy) { CFrameWnd::OnSize(type, cx, cy); }

void CMDIChildWnd::OnClose() { CFrameWnd::OnClose(); }

void CMDIChildWnd::OnSysCommand(UINT id, LPARAM lParam)
{
    // The client keeps the maximised state and the activation order: these go through it.
    HWND client = ::GetParent(m_hWnd);
    switch (id & 0xFFF0) {
    case SC_MAXIMIZE: MDIMaximize(); return;
    case SC_RESTORE:
        if (IsZoomed()) {
            MDIRestore();
            return;
        }
        break;
    case SC_NEXTWINDOW: ::SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(m_hWnd), 0); return;
    case SC_PREVWINDOW: ::SendMessage(client, WM_MDINEXT, reinterpret_cast<WPARAM>(m_hWnd), 1); return;
    default: break;
    }
    CFrameWnd::OnSysCommand(id, lParam);
}

WZ_DEFINE_MESSAGE_MAP(CMDIChildWnd, CFrameWnd)
