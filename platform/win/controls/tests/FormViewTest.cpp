// Form views: a view made from a dialog template, with data exchange, focus and navigation.
#include "TestParent.h"

#include "win/AfxFormView.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

res::ResDialog FormTemplate()
{
    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | DS_SETFONT | WS_VISIBLE; // a form drops all but the child part
    t.cx = 200;
    t.cy = 120;
    const DWORD child = WS_CHILD | WS_VISIBLE;
    t.controls = {
        {child | ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 0, 8, 8, 100, 14, 100, u"Edit", u""},
        {child | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 28, 100, 12, 101, u"Button", u"&Passive"},
        {child | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP, 0, 8, 44, 100, 60, 102, u"ComboBox", u""},
        {child | SS_LEFT, 0, 8, 100, 100, 10, 103, u"Static", u"bottom"},
    };
    return t;
}

class ServerForm : public CFormView {
public:
    explicit ServerForm(const res::ResDialog* t) : CFormView(t) {}
    CString host = u"ftp.example.org";
    int passive = 1;
    int kind = 2;
    int initialUpdates = 0;
    static int destroyed;
    ~ServerForm() override { ++destroyed; }

    void OnInitialUpdate() override
    {
        HWND combo = ::GetDlgItem(m_hWnd, 102);
        for (const char16_t* s : {u"FTP", u"SFTP", u"WebDAV"}) ::SendMessage(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(s));
        ++initialUpdates;
        CFormView::OnInitialUpdate();
    }
    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 100, host);
        DDX_Check(dx, 101, passive);
        DDX_CBIndex(dx, 102, kind);
    }
};
int ServerForm::destroyed = 0;

} // namespace

TEST(FormView, MadeFromATemplateWithDataExchangeAndNavigation)
{
    wt::Environment env;
    Parent p;
    CWnd frame(p.hwnd);
    res::ResDialog t = FormTemplate();
    auto* view = new ServerForm(&t);
    ASSERT_TRUE(view->Create(nullptr, nullptr, WS_CHILD | WS_VISIBLE, RECT{0, 0, 120, 60}, &frame, 0xE900));
    HWND h = view->m_hWnd;
    ASSERT_TRUE(h);
    EXPECT_EQ(CWnd::FromHandlePermanent(h), view);
    EXPECT_EQ(::GetParent(h), p.hwnd);
    EXPECT_EQ(::GetDlgCtrlID(h), 0xE900);
    DWORD style = static_cast<DWORD>(::GetWindowLongPtr(h, GWL_STYLE));
    EXPECT_TRUE(style & WS_CHILD);
    EXPECT_FALSE(style & (WS_CAPTION | WS_POPUP));
    RECT rc;
    ::GetWindowRect(h, &rc);
    EXPECT_EQ(rc.right - rc.left, 120);
    // The scroll view covers the whole form, which is larger than the window.
    RECT form{0, 0, 200, 120};
    ::MapDialogRect(h, &form);
    EXPECT_EQ(view->GetTotalSize().cx, form.right);
    EXPECT_EQ(view->GetTotalSize().cy, form.bottom);

    view->OnInitialUpdate();
    EXPECT_EQ(TextOf(::GetDlgItem(h, 100)), u"ftp.example.org");
    EXPECT_EQ(::IsDlgButtonChecked(h, 101), static_cast<UINT>(BST_CHECKED));
    EXPECT_EQ(::SendDlgItemMessage(h, 102, CB_GETCURSEL, 0, 0), 2);

    ::SetDlgItemText(h, 100, u"files.example.net");
    ::CheckDlgButton(h, 101, BST_UNCHECKED);
    ::SendDlgItemMessage(h, 102, CB_SETCURSEL, 0, 0);
    EXPECT_TRUE(view->UpdateData(TRUE));
    EXPECT_EQ(view->host, CString(u"files.example.net"));
    EXPECT_EQ(view->passive, 0);
    EXPECT_EQ(view->kind, 0);

    // Focus on the view goes to its first tab stop; Tab moves through the form's controls.
    ::SetFocus(h);
    env.PumpUntilIdle();
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 100));
    MSG tab{::GetFocus(), WM_KEYDOWN, VK_TAB, 0, 0, {0, 0}};
    EXPECT_TRUE(view->PreTranslateMessage(&tab));
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 101));
    MSG enter{::GetFocus(), WM_KEYDOWN, VK_RETURN, 0, 0, {0, 0}};
    EXPECT_FALSE(view->PreTranslateMessage(&enter)) << "Enter is the frame's";
    // Coming back to the view returns to the control that had the focus.
    view->OnActivateView(FALSE, nullptr, view);
    ::SetFocus(p.hwnd);
    ::SetFocus(h);
    EXPECT_EQ(::GetFocus(), ::GetDlgItem(h, 101));

    int before = ServerForm::destroyed;
    ::DestroyWindow(h);
    EXPECT_EQ(ServerForm::destroyed, before + 1) << "a view goes with its window";
}
