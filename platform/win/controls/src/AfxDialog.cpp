// CDialog and dialog data exchange.
#include "win/AfxDialog.h"

#include "ControlCommon.h"
#include "resources/ResourceLoader.h"
#include "winfw/WinApp.h"

#include <cerrno>
#include <cstdlib>

namespace {

// Thrown by CDataExchange::Fail and caught by UpdateData: a validation that failed has already
// told the user.
struct ExchangeFailed {};

std::u16string TextOfControl(HWND h) { return winctl::WindowText(h); }

bool ParseInt(const std::u16string& text, bool isSigned, long long& out)
{
    std::string s;
    for (char16_t c : text) {
        if (c > 0x7F) return false;
        s += static_cast<char>(c);
    }
    size_t a = s.find_first_not_of(' '), b = s.find_last_not_of(' ');
    if (a == std::string::npos) return false;
    s = s.substr(a, b - a + 1);
    if (!isSigned && !s.empty() && s[0] == '-') return false;
    errno = 0;
    char* end = nullptr;
    long long v = std::strtoll(s.c_str(), &end, 10);
    if (errno || !end || *end || end == s.c_str()) return false;
    if (isSigned ? (v < INT32_MIN || v > INT32_MAX) : (v < 0 || v > UINT32_MAX)) return false;
    out = v;
    return true;
}

void Complain(CDataExchange* dx, const std::u16string& text)
{
    MessageBox(dx->m_pDlgWnd ? dx->m_pDlgWnd->m_hWnd : nullptr, text.c_str(), nullptr, MB_OK | MB_ICONEXCLAMATION);
    dx->Fail();
}

} // namespace

HWND CDataExchange::PrepareCtrl(int id)
{
    HWND h = ::GetDlgItem(m_pDlgWnd->m_hWnd, id);
    m_hWndLastControl = h;
    m_bEditLastControl = false;
    return h;
}

HWND CDataExchange::PrepareEditCtrl(int id)
{
    HWND h = PrepareCtrl(id);
    m_bEditLastControl = true;
    return h;
}

void CDataExchange::Fail()
{
    if (!m_bSaveAndValidate) throw ExchangeFailed{}; // loading cannot be corrected by the user
    if (m_hWndLastControl && ::IsWindow(m_hWndLastControl)) {
        ::SendMessage(m_pDlgWnd->m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(m_hWndLastControl), TRUE);
        if (m_bEditLastControl) ::SendMessage(m_hWndLastControl, EM_SETSEL, 0, -1);
    }
    throw ExchangeFailed{};
}

// The dialog procedure of framework dialogs: on WM_INITDIALOG the object takes the window over.
INT_PTR CDialogInitProc(HWND h, UINT msg, WPARAM, LPARAM lp)
{
    if (msg != WM_INITDIALOG) return FALSE;
    auto* dlg = reinterpret_cast<CDialog*>(lp);
    if (!dlg) return TRUE;
    dlg->SubclassWindow(h);
    return dlg->OnInitDialog();
}

HWND CDialog::OwnerWindow() const
{
    if (m_pParentWnd) return m_pParentWnd->m_hWnd;
    CWnd* main = AfxGetMainWnd();
    return main ? main->m_hWnd : nullptr;
}

bool CDialog::LoadTemplate(res::ResDialog& t) const
{
    if (m_pTemplate) {
        t = *m_pTemplate;
        return true;
    }
    return m_nIDTemplate && res::LoadDialogResource(m_nIDTemplate, t);
}

INT_PTR CDialog::DoModal()
{
    res::ResDialog t;
    if (!LoadTemplate(t)) return -1;
    t.style &= ~WS_VISIBLE;
    HWND owner = OwnerWindow();
    m_modal = true;
    HWND dlg = CreateDialogIndirectParam(nullptr, t, owner, CDialogInitProc, reinterpret_cast<LPARAM>(this));
    if (!dlg) {
        m_modal = false;
        return -1;
    }
    // Messages pass through PreTranslateMessage of the windows they are for, up to the dialog.
    INT_PTR r = winctl::RunModal(dlg, owner, [dlg](MSG* msg) { return CWnd::WalkPreTranslateTree(dlg, msg) != FALSE; });
    m_modal = false;
    if (m_hWnd && !::IsWindow(m_hWnd)) Detach();
    return r;
}

BOOL CDialog::Create(UINT idTemplate, CWnd* parent)
{
    m_nIDTemplate = idTemplate;
    if (parent) m_pParentWnd = parent;
    res::ResDialog t;
    if (!LoadTemplate(t)) return FALSE;
    return CreateIndirect(t, m_pParentWnd);
}

BOOL CDialog::CreateIndirect(const res::ResDialog& t, CWnd* parent)
{
    if (parent) m_pParentWnd = parent;
    m_modal = false;
    HWND dlg = CreateDialogIndirectParam(nullptr, t, OwnerWindow(), CDialogInitProc, reinterpret_cast<LPARAM>(this));
    return dlg != nullptr;
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

void CDialog::DoDataExchange(CDataExchange*) {}

BOOL RunDataExchange(CDataExchange& dx, const std::function<void(CDataExchange*)>& exchange)
{
    try {
        exchange(&dx);
    } catch (const ExchangeFailed&) {
        return FALSE;
    }
    return TRUE;
}

BOOL CDialog::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    return RunDataExchange(dx, [this](CDataExchange* d) { DoDataExchange(d); });
}

void CDialog::NextDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 0, 0); }
void CDialog::PrevDlgCtrl() const { ::SendMessage(m_hWnd, WM_NEXTDLGCTL, 1, 0); }
void CDialog::GotoDlgCtrl(CWnd* control)
{
    if (control) ::SendMessage(m_hWnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control->m_hWnd), TRUE);
}
void CDialog::SetDefID(UINT id) { ::SendMessage(m_hWnd, DM_SETDEFID, id, 0); }
DWORD CDialog::GetDefID() const { return static_cast<DWORD>(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)); }

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // Keyboard and mouse input is the dialog manager's first (Tab, Enter, Esc, mnemonics).
    bool input = (msg->message >= WM_KEYFIRST && msg->message <= WM_KEYLAST) ||
                 (msg->message >= WM_MOUSEFIRST && msg->message <= WM_MOUSELAST);
    if (!input || !m_hWnd) return FALSE;
    return ::IsDialogMessage(m_hWnd, msg);
}

BOOL CDialog::OnCommand(WPARAM wParam, LPARAM lParam)
{
    if (CWnd::OnCommand(wParam, lParam)) return TRUE;
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    if (code != BN_CLICKED && !(lParam == 0 && code <= 1)) return FALSE;
    if (id == IDOK) {
        OnOK();
        return TRUE;
    }
    if (id == IDCANCEL) {
        OnCancel();
        return TRUE;
    }
    return FALSE;
}

// CDialogEx ---------------------------------------------------------------------------------------

WZ_DEFINE_MESSAGE_MAP(CDialogEx, CDialog,
    wz::message(WM_CTLCOLORDLG, &CDialogEx::OnCtlColor),
    wz::message(WM_CTLCOLORSTATIC, &CDialogEx::OnCtlColor),
    wz::message(WM_CTLCOLORBTN, &CDialogEx::OnCtlColor))

CDialogEx::~CDialogEx()
{
    if (m_brBack) DeleteObject(m_brBack);
}

void CDialogEx::SetBackgroundColor(COLORREF color, BOOL repaint)
{
    if (m_brBack) DeleteObject(m_brBack);
    m_brBack = CreateSolidBrush(color);
    m_clrBack = color;
    if (repaint && m_hWnd) ::InvalidateRect(m_hWnd, nullptr, TRUE);
}

BOOL CDialogEx::OnEraseBkgnd(CDC* dc)
{
    if (!m_brBack || !dc) return CDialog::OnEraseBkgnd(dc);
    RECT rc;
    ::GetClientRect(m_hWnd, &rc);
    ::FillRect(dc->m_hDC, &rc, m_brBack);
    return TRUE;
}

LRESULT CDialogEx::OnCtlColor(WPARAM dc, LPARAM)
{
    if (!m_brBack) return Default();
    ::SetBkColor(reinterpret_cast<HDC>(dc), m_clrBack);
    ::SetBkMode(reinterpret_cast<HDC>(dc), TRANSPARENT);
    return reinterpret_cast<LRESULT>(m_brBack);
}

// Exchange ----------------------------------------------------------------------------------------

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    if (control.m_hWnd) return;
    HWND h = dx->PrepareCtrl(id);
    // A template without the control is the program's mistake, and binding cannot be corrected
    // by the user: the exchange fails.
    if (!h || !control.SubclassWindow(h)) throw ExchangeFailed{};
}

void DDX_Text(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) value = CString(TextOfControl(h));
    else ::SetWindowText(h, value.GetString());
}

namespace {
template <class T>
void ExchangeNumber(CDataExchange* dx, int id, T& value, bool isSigned)
{
    HWND h = dx->PrepareEditCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        long long v = 0;
        if (!ParseInt(TextOfControl(h), isSigned, v))
            Complain(dx, isSigned ? u"Enter an integer." : u"Enter a positive integer.");
        value = static_cast<T>(v);
    } else {
        std::string s = std::to_string(value);
        std::u16string w(s.begin(), s.end());
        ::SetWindowText(h, w.c_str());
    }
}
} // namespace

void DDX_Text(CDataExchange* dx, int id, int& value) { ExchangeNumber(dx, id, value, true); }
void DDX_Text(CDataExchange* dx, int id, UINT& value) { ExchangeNumber(dx, id, value, false); }

void DDX_Check(CDataExchange* dx, int id, int& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) value = static_cast<int>(::SendMessage(h, BM_GETCHECK, 0, 0));
    else ::SendMessage(h, BM_SETCHECK, static_cast<WPARAM>(value < 0 || value > 2 ? 0 : value), 0);
}

void DDX_Radio(CDataExchange* dx, int id, int& value)
{
    HWND first = dx->PrepareCtrl(id);
    if (!first) return;
    HWND dialog = dx->m_pDlgWnd->m_hWnd;
    if (dx->m_bSaveAndValidate) value = -1;
    // The group's radio buttons in order, from the first one to the next WS_GROUP.
    int index = 0;
    HWND h = first;
    do {
        if (::SendMessage(h, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON) {
            if (dx->m_bSaveAndValidate) {
                if (::SendMessage(h, BM_GETCHECK, 0, 0) == BST_CHECKED) value = index;
            } else {
                ::SendMessage(h, BM_SETCHECK, index == value ? BST_CHECKED : BST_UNCHECKED, 0);
            }
            ++index;
        }
        h = ::GetNextDlgGroupItem(dialog, h, FALSE);
    } while (h && h != first && !(::GetWindowLongPtr(h, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, CB_GETCURSEL, 0, 0));
    else ::SendMessage(h, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_LBIndex(CDataExchange* dx, int id, int& index)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) index = static_cast<int>(::SendMessage(h, LB_GETCURSEL, 0, 0));
    else ::SendMessage(h, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
}

void DDX_CBString(CDataExchange* dx, int id, CString& value)
{
    HWND h = dx->PrepareCtrl(id);
    if (!h) return;
    if (dx->m_bSaveAndValidate) {
        value = CString(TextOfControl(h));
    } else if (::SendMessage(h, CB_SELECTSTRING, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(value.GetString())) == CB_ERR) {
        ::SetWindowText(h, value.GetString());
    }
}

void DDV_MaxChars(CDataExchange* dx, const CString& value, int maxChars)
{
    if (!dx->m_bSaveAndValidate) {
        if (dx->m_hWndLastControl) ::SendMessage(dx->m_hWndLastControl, EM_LIMITTEXT, static_cast<WPARAM>(maxChars), 0);
        return;
    }
    if (value.GetLength() > maxChars) {
        std::string n = std::to_string(maxChars);
        Complain(dx, u"Enter no more than " + std::u16string(n.begin(), n.end()) + u" characters.");
    }
}

void DDV_MinMaxInt(CDataExchange* dx, int value, int minValue, int maxValue)
{
    if (!dx->m_bSaveAndValidate || (value >= minValue && value <= maxValue)) return;
    std::string a = std::to_string(minValue), b = std::to_string(maxValue);
    Complain(dx, u"Enter an integer between " + std::u16string(a.begin(), a.end()) + u" and " +
                     std::u16string(b.begin(), b.end()) + u".");
}

void AfxUseDialogMessageBoxes()
{
    AfxSetMessageBoxHandler([](HWND owner, LPCWSTR text, LPCWSTR caption, UINT type) {
        return ::MessageBox(owner, text, caption, type);
    });
}
