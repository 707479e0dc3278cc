#include "TestParent.h"

#include "win/AfxDialog.h"
#include "win/AfxListBox.h"
#include "winfw/CmdTarget.h"
#include "winfw/WinApp.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

res::ResDialog ConnectionTemplate()
{
    res::ResDialog t;
    t.style = WS_POPUP | WS_CAPTION | DS_MODALFRAME;
    t.cx = 200;
    t.cy = 100;
    t.caption = u"Connection";
    const DWORD v = WS_VISIBLE;
    t.controls = {
        {v | ES_AUTOHSCROLL | WS_TABSTOP | WS_GROUP, 0, 8, 8, 100, 12, 201, u"Edit", u""},
        {v | ES_AUTOHSCROLL | WS_TABSTOP, 0, 8, 24, 40, 12, 202, u"Edit", u""},
        {v | BS_AUTOCHECKBOX | WS_TABSTOP, 0, 8, 40, 80, 12, 203, u"Button", u"Passive"},
        {v | BS_AUTORADIOBUTTON | WS_TABSTOP | WS_GROUP, 0, 8, 56, 50, 12, 204, u"Button", u"FTP"},
        {v | BS_AUTORADIOBUTTON, 0, 60, 56, 50, 12, 205, u"Button", u"SFTP"},
        {v | BS_AUTORADIOBUTTON, 0, 112, 56, 50, 12, 206, u"Button", u"WebDAV"},
        {v | BS_DEFPUSHBUTTON | WS_TABSTOP | WS_GROUP, 0, 90, 80, 50, 14, IDOK, u"Button", u"OK"},
        {v | BS_PUSHBUTTON | WS_TABSTOP, 0, 145, 80, 50, 14, IDCANCEL, u"Button", u"Cancel"},
    };
    return t;
}

class ConnectionDialog : public CDialog {
public:
    explicit ConnectionDialog(const res::ResDialog* t, CWnd* parent) : CDialog(t, parent) {}
    CString m_host = CString(u"example.org");
    int m_port = 21;
    int m_passive = 1;
    int m_protocol = 1;
    int m_kickIdle = 0;
    int m_keysSeen = 0;

    void DoDataExchange(CDataExchange* dx) override
    {
        DDX_Text(dx, 201, m_host);
        DDV_MaxChars(dx, m_host, 20);
        DDX_Text(dx, 202, m_port);
        DDV_MinMaxInt(dx, m_port, 1, 65535);
        DDX_Check(dx, 203, m_passive);
        DDX_Radio(dx, 204, m_protocol);
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        if (msg->message == WM_KEYDOWN) ++m_keysSeen;
        return CDialog::PreTranslateMessage(msg);
    }
    LRESULT OnKickIdle(WPARAM, LPARAM)
    {
        ++m_kickIdle;
        return 0;
    }
    WZ_MESSAGE_MAP()
};

WZ_DEFINE_MESSAGE_MAP(ConnectionDialog, CDialog, wz::message(WM_KICKIDLE, &ConnectionDialog::OnKickIdle))

std::u16string Item(HWND dlg, int id)
{
    char16_t buf[64] = {};
    GetDlgItemText(dlg, id, buf, 64);
    return buf;
}

} // namespace

TEST(CDialog, DataExchangeValidatesAndRoundTrips)
{
    wt::Environment env;
    Parent owner;
    CWnd ownerWnd;
    ownerWnd.Attach(owner.hwnd);
    res::ResDialog t = ConnectionTemplate();
    ConnectionDialog dlg(&t, &ownerWnd);
    std::u16string complaint;
    win::QueueDialogStep([&](HWND h) {
        // The members reached the controls.
        EXPECT_EQ(Item(h, 201), u"example.org");
        EXPECT_EQ(Item(h, 202), u"21");
        EXPECT_EQ(IsDlgButtonChecked(h, 203), BST_CHECKED);
        EXPECT_EQ(IsDlgButtonChecked(h, 205), BST_CHECKED);
        EXPECT_EQ(GetWindowLongPtr(h, GWLP_WNDPROC) != 0, true);
        // An out-of-range port is refused: the user is told and the field has the focus.
        SetDlgItemText(h, 202, u"70000");
        win::QueueMessageBoxStep([&](const win::MessageBoxInfo& info) {
            complaint = info.text;
            return IDOK;
        });
        wt::KeyPress(VK_RETURN);
    });
    win::QueueDialogStep([&](HWND h) {
        EXPECT_TRUE(IsWindowVisible(h)) << "the dialog stays after a failed validation";
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 202);
        SetDlgItemText(h, 202, u"2121");
        SetDlgItemText(h, 201, u"ftp.example.org");
        SendMessage(h, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(h, 206)), TRUE);
        wt::KeyPress(VK_SPACE);
        wt::KeyPress(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(complaint, u"Enter an integer between 1 and 65535.");
    EXPECT_EQ(dlg.m_port, 2121);
    EXPECT_EQ(dlg.m_host, CString(u"ftp.example.org"));
    EXPECT_EQ(dlg.m_protocol, 2);
    EXPECT_EQ(dlg.m_passive, 1);
    EXPECT_GT(dlg.m_kickIdle, 0) << "the map's idle handler ran";
    EXPECT_GT(dlg.m_keysSeen, 0) << "PreTranslateMessage saw the keys";
    EXPECT_EQ(dlg.m_hWnd, nullptr);
    ownerWnd.Detach();
}

TEST(CDialog, CancelKeepsMembersAndBadNumbersAreRefused)
{
    wt::Environment env;
    res::ResDialog t = ConnectionTemplate();
    ConnectionDialog dlg(&t, nullptr);
    win::QueueDialogStep([](HWND h) {
        SetDlgItemText(h, 202, u"12ab");
        win::QueueMessageBoxAnswer(IDOK);
        SendMessage(h, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_TRUE(IsWindow(h));
        EXPECT_EQ(win::PendingMessageBoxAnswers(), 0u) << "the complaint was shown";
        wt::KeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(dlg.DoModal(), IDCANCEL);
    EXPECT_EQ(dlg.m_port, 21);
    EXPECT_EQ(dlg.m_host, CString(u"example.org"));

    ConnectionDialog missing(nullptr, nullptr);
    EXPECT_EQ(missing.DoModal(), -1);
}

TEST(CDialog, FrameworkMessageBoxesUseTheDialogs)
{
    wt::Environment env;
    AfxUseDialogMessageBoxes();
    std::u16string seen;
    win::QueueMessageBoxStep([&](const win::MessageBoxInfo& info) {
        seen = info.text;
        return IDYES;
    });
    EXPECT_EQ(AfxMessageBox(u"Upload the changed files?", MB_YESNO), IDYES);
    EXPECT_EQ(seen, u"Upload the changed files?");
    AfxSetMessageBoxHandler(nullptr);
}

TEST(AfxDialog, DialogExPaintsItsBackgroundColour)
{
    wt::Environment env;
    Parent p;
    CWnd owner(p.hwnd);
    res::ResDialog t = ConnectionTemplate();
    t.style |= WS_VISIBLE;
    t.controls.push_back({WS_VISIBLE | SS_LEFT, 0, 120, 8, 60, 10, 207, u"Static", u"Host"});
    class Tinted : public CDialogEx {
    public:
        using CDialogEx::CDialogEx;
        BOOL OnInitDialog() override
        {
            SetBackgroundColor(RGB(200, 220, 240));
            return CDialogEx::OnInitDialog();
        }
    } dlg(&t, &owner);
    ASSERT_TRUE(dlg.CreateIndirect(t, &owner));
    env.PumpUntilIdle();
    auto shot = wt::Screenshot(dlg.m_hWnd, true);
    RECT blank{180, 30, 190, 36};
    ::MapDialogRect(dlg.m_hWnd, &blank);
    EXPECT_EQ(shot.Pixel(blank.left, blank.top), RGB(200, 220, 240));
    HDC dc = ::GetDC(dlg.m_hWnd);
    LRESULT brush = ::SendMessage(dlg.m_hWnd, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc),
                                  reinterpret_cast<LPARAM>(::GetDlgItem(dlg.m_hWnd, 207)));
    EXPECT_NE(brush, 0);
    EXPECT_EQ(::GetBkColor(dc), RGB(200, 220, 240));
    ::ReleaseDC(dlg.m_hWnd, dc);
    dlg.DestroyWindow();
}

TEST(AfxDialog, ControlObjectsBoundByDataExchange)
{
    wt::Environment env;
    Parent p;
    CWnd owner(p.hwnd);
    res::ResDialog t = ConnectionTemplate();
    t.controls.push_back({WS_VISIBLE | CBS_DROPDOWNLIST | CBS_HASSTRINGS | WS_TABSTOP, 0, 120, 8, 70, 60, 208, u"ComboBox", u""});
    class Bound : public CDialog {
    public:
        using CDialog::CDialog;
        CComboBox kind;
        void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 208, kind); }
    } dlg(&t, &owner);
    ASSERT_TRUE(dlg.CreateIndirect(t, &owner));
    ASSERT_TRUE(dlg.kind.m_hWnd);
    EXPECT_EQ(dlg.kind.m_hWnd, ::GetDlgItem(dlg.m_hWnd, 208));
    EXPECT_EQ(CWnd::FromHandlePermanent(dlg.kind.m_hWnd), &dlg.kind);
    dlg.kind.AddString(u"FTP");
    EXPECT_EQ(dlg.kind.GetCount(), 1);
    EXPECT_TRUE(dlg.UpdateData(TRUE)) << "a second exchange leaves the binding alone";
    dlg.DestroyWindow();
    EXPECT_FALSE(dlg.kind.m_hWnd) << "the object lets go with the window";
}

TEST(CDialog, WithoutATemplateRunsModallyFromOneInMemory)
{
    wt::Environment env;
    Parent p;
    CWnd owner(p.hwnd);
    class Plain : public CDialog {
    public:
        int initialised = 0;
        BOOL OnInitDialog() override
        {
            ++initialised;
            return CDialog::OnInitDialog();
        }
    } dlg;
    EXPECT_EQ(dlg.DoModal(), -1) << "no template yet";
    EXPECT_FALSE(dlg.InitModalIndirect(nullptr));
    res::ResDialog t = ConnectionTemplate();
    ASSERT_TRUE(dlg.InitModalIndirect(&t, &owner));
    win::QueueDialogStep([&](HWND h) {
        EXPECT_FALSE(::IsWindowEnabled(p.hwnd)) << "the parent given is the owner";
        EXPECT_EQ(Item(h, 203), u"Passive");
        wt::KeyPress(VK_RETURN);
    });
    EXPECT_EQ(dlg.DoModal(), IDOK);
    EXPECT_EQ(dlg.initialised, 1);
    EXPECT_TRUE(::IsWindowEnabled(p.hwnd));
}
