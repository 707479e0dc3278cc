// The framework's file dialog object in both styles: its virtuals, its names, and the item dialog
// it keeps for the newer style.
#include "FileDialogFixture.h"
#include "TestParent.h"

#include "win/AfxFileDialog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Folder : TempFolder {
    Folder() : TempFolder({"a.htm", "b.css", "c.htm"}) {}
};

const char16_t kFilter[] = u"Pages|*.htm;*.html|Style sheets|*.css|All files|*.*||";

// Records its virtuals; the name check turns "name." into "name.page", as programs fix names up.
class RecordingDialog : public CFileDialog {
public:
    using CFileDialog::CFileDialog;
    std::vector<std::string> heard;
    std::u16string pathWhileConfirming, typedAtSelection;
    int refuseFirst = 0;
    int selectTypeAtStart = -1;
    DWORD lastButton = 0;

protected:
    void OnInitDone() override
    {
        heard.push_back("init");
        if (selectTypeAtStart >= 0) ::SendDlgItemMessage(m_hWnd, kFileTypeControl, CB_SETCURSEL, selectTypeAtStart, 0);
    }
    void OnTypeChange() override { heard.push_back("type"); }
    void OnFileNameChange() override
    {
        heard.push_back("selection");
        typedAtSelection = GetFileName().GetString();
    }
    BOOL OnFileNameOK() override
    {
        heard.push_back("ok");
        pathWhileConfirming = GetPathName().GetString();
        if (refuseFirst > 0) {
            --refuseFirst;
            return TRUE;
        }
        std::u16string p = pathWhileConfirming;
        if (!p.empty() && p.back() == u'.') {
            p += u"page";
            std::copy(p.begin(), p.end(), m_ofn.lpstrFile);
            m_ofn.lpstrFile[p.size()] = 0;
        }
        return FALSE;
    }
    void OnButtonClicked(DWORD id) override { lastButton = id; }
};

} // namespace

TEST(AfxFileDialog, ClassicStyleVirtualsAndNameFixUps)
{
    wt::Environment env;
    Parent p;
    Folder f;
    CWnd owner(p.hwnd);
    RecordingDialog d(FALSE, u"htm", u"draft", OFN_HIDEREADONLY, kFilter, &owner, 0, FALSE);
    EXPECT_FALSE(d.IsVistaStyle());
    EXPECT_EQ(std::u16string(d.m_ofn.lpstrFilter, 12), std::u16string(u"Pages\0*.htm;", 12));
    d.m_ofn.lpstrInitialDir = f.win.c_str();
    d.refuseFirst = 1;
    d.selectTypeAtStart = 1;
    int typeAtStart = -1;
    win::QueueDialogStep([&](HWND dlg) {
        typeAtStart = static_cast<int>(SendDlgItemMessage(dlg, kFileTypeControl, CB_GETCURSEL, 0, 0));
        // A pick in the list, then a type change by the user.
        HWND list = GetDlgItem(dlg, kFileListControl);
        SendMessage(list, LB_SETCURSEL, 0, 0);
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(kFileListControl, LBN_SELCHANGE), reinterpret_cast<LPARAM>(list));
    });
    win::QueueFileDialogAnswer(u"first", 0);  // refused by the object
    win::QueueFileDialogAnswer(u"final.", -1); // fixed up by the object
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(typeAtStart, 1) << "OnInitDone may choose the type";
    EXPECT_EQ(d.typedAtSelection, u"a.htm") << "choosing the type without its notification leaves the list as it was";
    EXPECT_EQ(d.heard, (std::vector<std::string>{"init", "selection", "type", "ok", "ok"}));
    EXPECT_EQ(d.pathWhileConfirming, f.Win(u"final."));
    EXPECT_EQ(std::u16string(d.GetPathName().GetString()), f.Win(u"final.page"));
    EXPECT_EQ(std::u16string(d.GetFileName().GetString()), u"final.page");
    EXPECT_EQ(std::u16string(d.GetFileExt().GetString()), u"page");
    EXPECT_EQ(std::u16string(d.GetFileTitle().GetString()), u"final");
    EXPECT_EQ(std::u16string(d.GetFolderPath().GetString()), f.win);
    EXPECT_EQ(d.m_ofn.nFileOffset, f.win.size() + 1);
    EXPECT_EQ(d.m_ofn.nFileExtension, f.win.size() + 7) << "offsets follow the corrected name";
    EXPECT_EQ(d.m_ofn.nFilterIndex, 1u);
}

TEST(AfxFileDialog, NewerStyleSeveralNamesAndCustomControls)
{
    wt::Environment env;
    Parent p;
    Folder f;
    CWnd owner(p.hwnd);
    RecordingDialog d(TRUE, nullptr, nullptr, OFN_ALLOWMULTISELECT | OFN_FILEMUSTEXIST, kFilter, &owner);
    ASSERT_TRUE(d.IsVistaStyle());
    EXPECT_EQ(d.GetIFileSaveDialog(), nullptr);
    d.m_ofn.lpstrInitialDir = f.win.c_str();
    IFileDialogCustomize* c = d.GetIFileDialogCustomize();
    ASSERT_TRUE(c);
    c->AddPushButton(60198, u"Site Root");
    c->Release();
    win::QueueDialogStep([&](HWND dlg) { win::PressFileDialogButton(dlg, 60198); });
    win::QueueFileDialogAnswer(u"\"a.htm\" \"c.htm\"");
    ASSERT_EQ(d.DoModal(), IDOK);
    EXPECT_EQ(d.lastButton, 60198u);
    EXPECT_EQ(d.heard.front(), "init");
    EXPECT_EQ(d.heard.back(), "ok");
    std::vector<std::u16string> names;
    for (POSITION pos = d.GetStartPosition(); pos;) names.push_back(d.GetNextPathName(pos).GetString());
    EXPECT_EQ(names, (std::vector<std::u16string>{f.Win(u"a.htm"), f.Win(u"c.htm")}));
    EXPECT_EQ(d.m_ofn.nFileOffset, f.win.size() + 1);

    // Shown by the caller through its interface, the results are copied back on request.
    IFileOpenDialog* open = d.GetIFileOpenDialog();
    ASSERT_TRUE(open);
    win::QueueFileDialogAnswer(u"b.css", 1);
    ASSERT_EQ(open->Show(p.hwnd), S_OK);
    open->Release();
    d.UpdateOFNFromShellDialog();
    EXPECT_EQ(std::u16string(d.m_ofn.lpstrFile), f.Win(u"b.css"));
    EXPECT_EQ(d.m_ofn.nFilterIndex, 2u);
    EXPECT_EQ(std::u16string(d.GetFileName().GetString()), u"b.css");
}
