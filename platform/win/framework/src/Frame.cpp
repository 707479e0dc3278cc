#include "winfw/Frame.h"

#include "winfw/DocView.h"
#include "winfw/WinApp.h"

#include <algorithm>
#include <vector>

IMPLEMENT_DYNCREATE(CFrameWnd, CWnd)
IMPLEMENT_DYNCREATE(CMDIFrameWnd, CFrameWnd)
IMPLEMENT_DYNCREATE(CMDIChildWnd, CFrameWnd)

const RECT CFrameWnd::rectDefault = {CW_USEDEFAULT, CW_USEDEFAULT, 0, 0};

namespace {
// The creation context travels to WM_CREATE through CREATESTRUCT::lpCreateParams.
CCreateContext* ContextOf(LPCREATESTRUCT cs)
{
    return cs ? static_cast<CCreateContext*>(cs->lpCreateParams) : nullptr;
}

CString ResourceString(UINT id)
{
    CString s;
    s.LoadString(id);
    return s;
}
} // namespace

CFrameWnd::~CFrameWnd()
{
    if (m_hMenuDefault && ::IsMenu(m_hMenuDefault)) ::DestroyMenu(m_hMenuDefault);
    if (m_hAccelTable) ::DestroyAcceleratorTable(m_hAccelTable);
}

BOOL CFrameWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (!cs.lpszClass) cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, nullptr, nullptr);
    // A frame titled from its document keeps its own title out of the caption until then.
    return TRUE;
}

BOOL CFrameWnd::Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CWnd* parent,
                       LPCWSTR menuName, DWORD exStyle, CCreateContext* context)
{
    HMENU menu = nullptr;
    if (menuName) {
        menu = ::LoadMenu(nullptr, menuName);
        if (!menu) return FALSE;
    }
    m_strTitle = title ? title : u"";
    int cx = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.right - rect.left;
    int cy = rect.left == CW_USEDEFAULT ? CW_USEDEFAULT : rect.bottom - rect.top;
    if (!CreateEx(exStyle, className, title, style & ~FWS_ADDTOTITLE & ~FWS_PREFIXTITLE, rect.left, rect.top, cx, cy,
                  parent ? parent->m_hWnd : nullptr, nullptr, context)) {
        if (menu) ::DestroyMenu(menu);
        return FALSE;
    }
    // Frame style bits live with the object; the window gets the plain ones.
    m_nIdleFlags |= (style & FWS_ADDTOTITLE) ? idleTitle : 0;
    m_dwFrameStyle = style;
    if (menu) {
        ::SetMenu(m_hWnd, menu);
        m_hMenuDefault = menu;
    }
    return TRUE;
}

BOOL CFrameWnd::LoadFrame(UINT resourceId, DWORD style, CWnd* parent, CCreateContext* context)
{
    m_nIDHelp = resourceId;
    CString title = ResourceString(resourceId);
    // The document strings share the id: the window title is the part before the first '\n'.
    int nl = title.Find(u'\n');
    if (nl >= 0) title = title.Left(nl);
    HMENU menu = ::LoadMenu(nullptr, MAKEINTRESOURCE(resourceId));
    if (!Create(nullptr, title.GetString(), style, rectDefault, parent, nullptr, 0, context)) {
        if (menu) ::DestroyMenu(menu);
        return FALSE;
    }
    if (menu && !(GetStyle() & WS_CHILD)) {
        ::SetMenu(m_hWnd, menu);
        m_hMenuDefault = menu;
    } else if (menu) {
        m_hMenuDefault = menu;
    }
    // Without a document there is no later initial update: the children get it now.
    if (!context && m_hWnd) SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    return TRUE;
}

int CFrameWnd::OnCreate(LPCREATESTRUCT cs)
{
    if (CWnd::OnCreate(cs) == -1) return -1;
    if (!OnCreateClient(cs, ContextOf(cs))) return -1;
    RecalcLayout();
    return 0;
}

BOOL CFrameWnd::OnCreateClient(LPCREATESTRUCT, CCreateContext* context)
{
    if (context && context->m_pNewViewClass) {
        if (!CreateView(context, AFX_IDW_PANE_FIRST)) return FALSE;
    }
    return TRUE;
}

CWnd* CFrameWnd::CreateView(CCreateContext* context, UINT id)
{
    CObject* obj = context->m_pNewViewClass->CreateObject();
    auto* view = dynamic_cast<CWnd*>(obj);
    if (!view) {
        delete obj;
        return nullptr;
    }
    RECT rc{0, 0, 0, 0};
    if (!view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, rc, this, id, context)) return nullptr; // deleted by PostNcDestroy
    return view;
}

void CFrameWnd::SetActiveView(CView* view, BOOL notify)
{
    CView* old = m_pViewActive;
    if (view == old) return;
    m_pViewActive = nullptr;
    if (notify && old) old->OnActivateView(FALSE, view, old);
    m_pViewActive = view;
    if (notify && view) view->OnActivateView(TRUE, view, old);
}

CDocument* CFrameWnd::GetActiveDocument()
{
    CView* v = GetActiveView();
    return v ? v->GetDocument() : nullptr;
}

void CFrameWnd::ActivateFrame(int cmdShow)
{
    if (cmdShow == -1) {
        if (!IsWindowVisible()) cmdShow = SW_SHOWNORMAL;
        else if (IsIconic()) cmdShow = SW_RESTORE;
    }
    if (cmdShow != -1) ShowWindow(cmdShow);
    ::BringWindowToTop(m_hWnd);
}

void CFrameWnd::InitialUpdateFrame(CDocument* doc, BOOL makeVisible)
{
    CView* view = GetActiveView();
    if (!view) {
        // The first view pane becomes the active view; in a splitter, its top-left pane.
        for (HWND h = ::GetDlgItem(m_hWnd, AFX_IDW_PANE_FIRST); h; h = ::GetDlgItem(h, AFX_IDW_PANE_FIRST)) {
            CWnd* pane = CWnd::FromHandlePermanent(h);
            if (pane && pane->IsKindOf(RUNTIME_CLASS(CView))) {
                view = static_cast<CView*>(pane);
                SetActiveView(view, FALSE);
                break;
            }
        }
    }
    SendMessageToDescendants(WM_INITIALUPDATE, 0, 0, TRUE, TRUE);
    if (makeVisible) {
        if (view) view->OnActivateFrame(WA_INACTIVE, this);
        ActivateFrame(AfxGetApp() && AfxGetApp()->m_pMainWnd == this ? AfxGetApp()->m_nCmdShow : -1);
        if (view) view->OnActivateView(TRUE, view, view);
    }
    if (doc) doc->UpdateFrameCounts();
    OnUpdateFrameTitle(TRUE);
}

void CFrameWnd::RecalcLayout(BOOL)
{
    if (m_bInRecalcLayout || !m_hWnd) return;
    m_bInRecalcLayout = TRUE;
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST);
    m_bInRecalcLayout = FALSE;
}

void CFrameWnd::OnUpdateFrameTitle(BOOL addToTitle)
{
    if ((m_dwFrameStyle & FWS_ADDTOTITLE) == 0) return;
    CDocument* doc = GetActiveDocument();
    if (addToTitle && doc) UpdateFrameTitleForDocument(doc->GetTitle().GetString());
    else UpdateFrameTitleForDocument(nullptr);
}

void CFrameWnd::UpdateFrameTitleForDocument(LPCWSTR docName)
{
    CString text;
    if (docName && *docName) {
        CString doc(docName);
        if (m_nWindow > 0) {
            CString n;
            n.Format(u":%d", m_nWindow);
            doc += n;
        }
        if (m_dwFrameStyle & FWS_PREFIXTITLE) text = doc + u" - " + m_strTitle;
        else if (m_strTitle.IsEmpty()) text = doc;
        else text = m_strTitle + u" - " + doc;
    } else {
        text = m_strTitle;
    }
    if (GetWindowTextString() != text) SetWindowText(text.GetString());
}

void CFrameWnd::OnUpdateFrameMenu(HMENU menuAlt)
{
    HMENU menu = menuAlt ? menuAlt : m_hMenuDefault;
    if (!(GetStyle() & WS_CHILD) && ::GetMenu(m_hWnd) != menu) ::SetMenu(m_hWnd, menu);
}

HACCEL CFrameWnd::GetDefaultAccelerator() { return m_hAccelTable; }

void CFrameWnd::GetMessageString(UINT id, CString& message) const
{
    CString s = ResourceString(id);
    int nl = s.Find(u'\n');
    message = nl >= 0 ? s.Left(nl) : s;
}

BOOL CFrameWnd::OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query)
{
    // The active view (which offers it to its document and template), this frame, then the
    // application.
    if (CView* view = GetActiveView()) {
        if (view->OnCmdMsg(id, code, extra, query)) return TRUE;
    }
    if (CWnd::OnCmdMsg(id, code, extra, query)) return TRUE;
    CWinApp* app = AfxGetApp();
    if (app && app->OnCmdMsg(id, code, extra, query)) return TRUE;
    return FALSE;
}

BOOL CFrameWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    HWND control = reinterpret_cast<HWND>(lParam);
    if (!control && HIWORD(wParam) == 1) {
        // An accelerator: the command is routed as if chosen from the menu.
        wParam = MAKEWPARAM(LOWORD(wParam), 0);
    }
    return CWnd::OnCommand(wParam, lParam);
}

BOOL CFrameWnd::PreTranslateMessage(MSG* msg)
{
    // Keyboard access to the menu bar: F10 opens the first menu, Alt with a letter the menu
    // whose mnemonic it is.
    if (!(GetStyle() & WS_CHILD) && ::GetMenu(m_hWnd)) {
        bool f10 = (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) &&
                   msg->wParam == static_cast<WPARAM>(VK_F10) && ::GetKeyState(VK_SHIFT) >= 0 &&
                   ::GetKeyState(VK_CONTROL) >= 0;
        if (f10) {
            TrackMenuBarItem(0, TRUE);
            return TRUE;
        }
        if (msg->message == WM_SYSCHAR) {
            int index = wz::MenuBarItemFromMnemonic(::GetMenu(m_hWnd), static_cast<char16_t>(msg->wParam));
            if (index >= 0) {
                TrackMenuBarItem(index, TRUE);
                return TRUE;
            }
        }
    }
    if (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) {
        HACCEL accel = GetDefaultAccelerator();
        if (accel && ::TranslateAccelerator(m_hWnd, accel, msg)) return TRUE;
    }
    return CWnd::PreTranslateMessage(msg);
}

void CFrameWnd::PostNcDestroy() { delete this; }

BOOL CFrameWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    // The menu bar band of a top-level frame, between caption and client area.
    HMENU bar = (GetStyle() & WS_CHILD) ? nullptr : ::GetMenu(m_hWnd);
    if (bar) {
        switch (message) {
        case WM_NCCALCSIZE: {
            LRESULT r = DefWindowProc(message, wParam, lParam);
            auto* rc = reinterpret_cast<RECT*>(lParam); // rgrc[0] leads both forms
            rc->top = std::min(rc->bottom, static_cast<LONG>(rc->top + wz::MenuBarHeight()));
            if (result) *result = r;
            return TRUE;
        }
        case WM_NCPAINT: {
            LRESULT r = DefWindowProc(message, wParam, lParam);
            wz::DrawMenuBarBand(m_hWnd, bar);
            if (result) *result = r;
            return TRUE;
        }
        case WM_NCHITTEST: {
            POINT pt{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
            RECT wr{};
            ::GetWindowRect(m_hWnd, &wr);
            POINT origin{0, 0};
            ::ClientToScreen(m_hWnd, &origin);
            if (pt.y >= origin.y - wz::MenuBarHeight() && pt.y < origin.y && pt.x >= origin.x && pt.x < wr.right) {
                if (result) *result = HTMENU;
                return TRUE;
            }
            break;
        }
        case WM_NCLBUTTONDOWN:
            if (wParam == static_cast<WPARAM>(HTMENU)) {
                TrackMenuBarItem(wz::MenuBarItemFromPoint(m_hWnd, bar, POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)}));
                if (result) *result = 0;
                return TRUE;
            }
            break;
        default:
            break;
        }
    }
    if (message == WM_IDLEUPDATECMDUI) {
        OnIdleUpdateCmdUI();
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_SETMESSAGESTRING) {
        LRESULT r = OnSetMessageString(wParam, lParam);
        if (result) *result = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

void CFrameWnd::TrackMenuBarItem(int index, BOOL fromKeyboard)
{
    HMENU bar = ::GetMenu(m_hWnd);
    int count = bar ? ::GetMenuItemCount(bar) : 0;
    if (!bar || index < 0 || index >= count) return;
    HMENU popup = ::GetSubMenu(bar, index);
    if (!popup) {
        // A command item directly on the bar.
        UINT id = ::GetMenuItemID(bar, index);
        UINT state = ::GetMenuState(bar, static_cast<UINT>(index), MF_BYPOSITION);
        if (id && id != 0xFFFFFFFFu && !(state & (MF_GRAYED | MF_DISABLED))) PostMessage(WM_COMMAND, id, 0);
        return;
    }
    SendMessage(WM_INITMENU, reinterpret_cast<WPARAM>(bar), 0);
    if (!fromKeyboard) {
        RECT rc{};
        ::GetMenuItemRect(m_hWnd, bar, static_cast<UINT>(index), &rc);
        ::TrackPopupMenu(popup, TPM_LEFTALIGN | TPM_LEFTBUTTON, rc.left, rc.bottom, 0, m_hWnd, nullptr);
        return;
    }
    // From the keyboard: Left and Right walk along the bar, one popup after the other.
    SendMessage(WM_ENTERMENULOOP, FALSE, 0);
    UINT chosen = 0;
    for (;;) {
        popup = ::GetSubMenu(bar, index);
        if (!popup) break;
        SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(popup), MAKELPARAM(index, 0));
        RECT rc{};
        ::GetMenuItemRect(m_hWnd, bar, static_cast<UINT>(index), &rc);
        int navigate = 0;
        chosen = wz::RunPopupMenu(popup, m_hWnd, POINT{rc.left, rc.bottom}, &navigate, true);
        if (navigate == 0) break;
        // The next item along that opens a popup.
        int next = index;
        for (int k = 0; k < count; ++k) {
            next = (next + navigate + count) % count;
            if (::GetSubMenu(bar, next)) break;
        }
        index = next;
    }
    if (chosen) {
        UINT state = ::GetMenuState(bar, chosen, MF_BYCOMMAND);
        if (state == 0xFFFFFFFFu || (state & (MF_GRAYED | MF_DISABLED))) chosen = 0;
    }
    SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    SendMessage(WM_EXITMENULOOP, FALSE, 0);
    if (chosen) PostMessage(WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
}

void CFrameWnd::OnIdleUpdateCmdUI()
{
    if (m_nIdleFlags & idleLayout) {
        RecalcLayout((m_nIdleFlags & idleNotify) != 0);
        UpdateWindow();
    }
    if (m_nIdleFlags & idleTitle) OnUpdateFrameTitle(TRUE);
    m_nIdleFlags = 0;
}

LRESULT CFrameWnd::OnSetMessageString(WPARAM wParam, LPARAM lParam)
{
    UINT last = m_nIDLastMessage;
    m_nIDLastMessage = static_cast<UINT>(wParam);
    CString text;
    if (lParam) text = reinterpret_cast<LPCWSTR>(lParam);
    else if (wParam) GetMessageString(static_cast<UINT>(wParam), text);
    m_strLastMessage = text;
    if (CWnd* bar = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, AFX_IDW_STATUS_BAR)))
        bar->SetWindowText(text.GetString());
    return last;
}

LRESULT CFrameWnd::OnIdleUpdateMessage(WPARAM, LPARAM)
{
    OnIdleUpdateCmdUI();
    return 0;
}

void CFrameWnd::OnUpdateControlBarMenu(CCmdUI* ui)
{
    HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(ui->m_nID));
    if (!bar) {
        ui->ContinueRouting();
        return;
    }
    ui->SetCheck(::IsWindowVisible(bar) ? 1 : 0);
}

BOOL CFrameWnd::OnBarCheck(UINT id)
{
    HWND bar = ::GetDlgItem(m_hWnd, static_cast<int>(id));
    if (!bar) return FALSE;
    ::ShowWindow(bar, ::IsWindowVisible(bar) ? SW_HIDE : SW_SHOWNA);
    RecalcLayout();
    return TRUE;
}

void CFrameWnd::OnDestroy()
{
    // The application loses its main window with this frame.
    if (CWinApp* app = AfxGetApp(); app && app->m_pMainWnd == this) {
        app->m_pMainWnd = nullptr;
        ::PostQuitMessage(0);
    }
    if (m_hMenuDefault && ::GetMenu(m_hWnd) == m_hMenuDefault) ::SetMenu(m_hWnd, nullptr);
    CWnd::OnDestroy();
}

void CFrameWnd::OnClose()
{
    CWinApp* app = AfxGetApp();
    CDocument* doc = GetActiveDocument();
    if (app && app->m_pMainWnd == this) {
        // Closing the main window ends the application: every document is asked first.
        if (!app->SaveAllModified()) return;
        app->CloseAllDocuments(FALSE);
        if (!::IsWindow(m_hWnd)) return;
        DestroyWindow();
        return;
    }
    if (doc) {
        if (!doc->CanCloseFrame(this)) return;
        // The last frame of a document closes the document (which destroys this frame).
        if (doc->GetViewCount() > 0) {
            int views = 0;
            for (POSITION pos = doc->GetFirstViewPosition(); pos;) {
                CView* v = doc->GetNextView(pos);
                if (v->GetParentFrame() != this) ++views;
            }
            if (views == 0) {
                doc->OnCloseDocument();
                return;
            }
        }
    }
    DestroyWindow();
}

void CFrameWnd::OnSize(UINT type, int cx, int cy)
{
    CWnd::OnSize(type, cx, cy);
    if (type != SIZE_MINIMIZED) RecalcLayout();
}

void CFrameWnd::OnSetFocus(CWnd* oldWnd)
{
    if (CView* v = GetActiveView(); v && v->m_hWnd) ::SetFocus(v->m_hWnd);
    else CWnd::OnSetFocus(oldWnd);
}

void CFrameWnd::OnActivate(UINT state, CWnd* other, BOOL minimized)
{
    CWnd::OnActivate(state, other, minimized);
    CView* v = GetActiveView();
    if (state != WA_INACTIVE && !minimized && v) {
        v->OnActivateView(TRUE, v, v);
        if (v->m_hWnd) ::SetFocus(v->m_hWnd);
    }
}

void CFrameWnd::OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu)
{
    if (sysMenu || !popup) return;
    CCmdUI state;
    state.m_pMenu = popup;
    state.m_nIndexMax = popup->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = popup->GetMenuItemID(static_cast<int>(state.m_nIndex));
        if (state.m_nID == 0) continue; // separator
        if (state.m_nID == 0xFFFFFFFFu) {
            // A submenu: its first item's command decides whether the submenu is usable.
            state.m_pSubMenu = popup->GetSubMenu(static_cast<int>(state.m_nIndex));
            if (!state.m_pSubMenu) continue;
            state.m_nID = state.m_pSubMenu->GetMenuItemID(0);
            if (state.m_nID == 0 || state.m_nID == 0xFFFFFFFFu) {
                state.m_pSubMenu = nullptr;
                continue;
            }
            state.DoUpdate(this, FALSE);
            state.m_pSubMenu = nullptr;
        } else if (state.m_nID < 0xF000) {
            // System commands are the window's own; everything else follows the handler rule.
            state.m_pSubMenu = nullptr;
            state.DoUpdate(this, m_bAutoMenuEnable);
        }
        // A handler may have added or removed items: keep the loop on the same item.
        UINT count = popup->GetMenuItemCount();
        if (count < state.m_nIndexMax) {
            state.m_nIndex -= (state.m_nIndexMax - count);
            while (state.m_nIndex < count && popup->GetMenuItemID(static_cast<int>(state.m_nIndex)) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = count;
    }
    (void)index;
}

void CFrameWnd::OnMenuSelect(UINT item, UINT flags, HMENU menu)
{
    // The status line shows the help string of the item under the pointer, and clears after.
    if (flags == 0xFFFF && menu == nullptr) {
        // Back to the idle text ("Ready"), when the resources have one.
        m_nIDTracking = 0;
        SendMessage(WM_SETMESSAGESTRING, AFX_IDS_IDLEMESSAGE, 0);
    } else if (!(flags & (MF_POPUP | MF_SEPARATOR)) && item != 0) {
        m_nIDTracking = item;
        SendMessage(WM_SETMESSAGESTRING, item, 0);
    }
}

BOOL CFrameWnd::OnEraseBkgnd(CDC* dc)
{
    // The view covers the client area; erasing under it would only flicker.
    if (GetActiveView()) return TRUE;
    return CWnd::OnEraseBkgnd(dc);
}

WZ_DEFINE_MESSAGE_MAP(CFrameWnd, CWnd,
    wz::updateRange(AFX_IDW_STATUS_BAR, AFX_IDW_STATUS_BAR, &CFrameWnd::OnUpdateControlBarMenu),
    wz::commandRangeEx(AFX_IDW_STATUS_BAR, AFX_IDW_STATUS_BAR, &CFrameWnd::OnBarCheck))
