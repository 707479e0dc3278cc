// CFormView: a scroll view whose window is a child dialog.
#include "win/AfxFormView.h"

#include "ControlCommon.h"
#include "resources/ResourceLoader.h"

IMPLEMENT_DYNAMIC(CFormView, CScrollView)
WZ_DEFINE_MESSAGE_MAP(CFormView, CScrollView)

// The dialog procedure of form views: the view takes the window over on WM_INITDIALOG, so its
// map sees everything after that, as a dialog's does.
INT_PTR CFormViewInitProc(HWND h, UINT msg, WPARAM, LPARAM lp)
{
    if (msg != WM_INITDIALOG) return FALSE;
    if (auto* view = reinterpret_cast<CFormView*>(lp)) view->SubclassWindow(h);
    return FALSE; // the focus is the view's to give when it is activated
}

BOOL CFormView::Create(LPCWSTR, LPCWSTR, DWORD style, const RECT& rc, CWnd* parent, UINT id, void* context)
{
    if (!parent || !parent->m_hWnd) return FALSE;
    res::ResDialog t;
    if (m_pTemplate) t = *m_pTemplate;
    else if (!m_nIDTemplate || !res::LoadDialogResource(m_nIDTemplate, t)) return FALSE;
    // Whatever the template says of frames and captions, a form is a plain child of its frame.
    t.style &= ~(WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_MODALFRAME | WS_VISIBLE | WS_DISABLED |
                 WS_MINIMIZEBOX | WS_MAXIMIZEBOX | DS_CENTER);
    t.style |= WS_CHILD | DS_CONTROL;
    t.exStyle &= ~(WS_EX_DLGMODALFRAME | WS_EX_WINDOWEDGE);
    HWND h = CreateDialogIndirectParam(nullptr, t, parent->m_hWnd, CFormViewInitProc, reinterpret_cast<LPARAM>(this));
    if (!h) return FALSE;
    if (m_hWnd != h) {
        ::DestroyWindow(h);
        return FALSE;
    }
    // The form's own size, before it is placed: what the scroll bars cover.
    RECT form;
    ::GetClientRect(h, &form);
    ::SetWindowLongPtr(h, GWLP_ID, static_cast<LONG_PTR>(id));
    ::SetWindowLongPtr(h, GWL_STYLE, ::GetWindowLongPtr(h, GWL_STYLE) | (style & (WS_BORDER | WS_HSCROLL | WS_VSCROLL | WS_TABSTOP | WS_GROUP | WS_CLIPCHILDREN | WS_CLIPSIBLINGS)));
    SetScrollSizes(MM_TEXT, SIZE{form.right, form.bottom});
    ::SetWindowPos(h, nullptr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top,
                   SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED);
    if (auto* ctx = static_cast<CCreateContext*>(context); ctx && ctx->m_pCurrentDoc) ctx->m_pCurrentDoc->AddView(this);
    if (style & WS_VISIBLE) ::ShowWindow(h, SW_SHOWNA);
    return TRUE;
}

void CFormView::DoDataExchange(CDataExchange*) {}

BOOL CFormView::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    return RunDataExchange(dx, [this](CDataExchange* d) { DoDataExchange(d); });
}

void CFormView::OnInitialUpdate()
{
    UpdateData(FALSE);
    CScrollView::OnInitialUpdate();
}

BOOL CFormView::PreTranslateMessage(MSG* msg)
{
    // Keys for the form's controls go through the dialog manager first (Tab, arrows in groups,
    // mnemonics); Enter and Esc are left to the frame, which has no default button here.
    if (!m_hWnd || msg->message < WM_KEYFIRST || msg->message > WM_KEYLAST) return FALSE;
    if (msg->hwnd != m_hWnd && !::IsChild(m_hWnd, msg->hwnd)) return FALSE;
    if ((msg->message == WM_KEYDOWN || msg->message == WM_CHAR) && (msg->wParam == VK_RETURN || msg->wParam == VK_ESCAPE))
        return FALSE;
    return ::IsDialogMessage(m_hWnd, msg);
}

void CFormView::SaveFocusControl()
{
    HWND focus = ::GetFocus();
    if (focus && ::IsChild(m_hWnd, focus)) m_hWndFocus = focus;
}

void CFormView::OnSetFocus(CWnd* oldWnd)
{
    // The view passes the focus on to its control: the one it had, or the first tab stop.
    if (!m_hWndFocus || !::IsWindow(m_hWndFocus) || !::IsChild(m_hWnd, m_hWndFocus))
        m_hWndFocus = ::GetNextDlgTabItem(m_hWnd, nullptr, FALSE);
    if (m_hWndFocus && ::IsWindowEnabled(m_hWndFocus) && ::IsWindowVisible(m_hWndFocus)) {
        ::SetFocus(m_hWndFocus);
        return;
    }
    CScrollView::OnSetFocus(oldWnd);
}

void CFormView::OnActivateView(BOOL activate, CView* activateView, CView* deactiveView)
{
    if (!activate && deactiveView == this) SaveFocusControl();
    CScrollView::OnActivateView(activate, activateView, deactiveView);
}
