#include "TestParent.h"

#include "resources/ResourceLoader.h"
#include "resources/ResourceScript.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

// A small settings dialog: a labelled name field, a check box, a radio group of three,
// OK (default) and Cancel.
const char kScript[] = R"(
dialog 300 40 30 200 120
  caption "Site settings"
  font 8 "Tahoma"
  style WS_POPUP WS_CAPTION WS_SYSMENU DS_MODALFRAME DS_SETFONT
  control static 101 "&Name:" 8 8 40 10
  control edit 102 "" 50 6 100 12 WS_TABSTOP WS_BORDER ES_AUTOHSCROLL
  control button 103 "&Passive mode" 8 24 100 12 BS_AUTOCHECKBOX WS_TABSTOP
  control button 104 "FTP" 8 40 60 12 BS_AUTORADIOBUTTON WS_GROUP WS_TABSTOP
  control button 105 "SFTP" 8 54 60 12 BS_AUTORADIOBUTTON
  control button 106 "WebDAV" 8 68 60 12 BS_AUTORADIOBUTTON
  control button 107 "Hidden" 8 82 60 12 WS_TABSTOP WS_GROUP -WS_VISIBLE
  control button 1 "OK" 90 100 50 14 BS_DEFPUSHBUTTON WS_TABSTOP WS_GROUP
  control button 2 "Cancel" 145 100 50 14 WS_TABSTOP
end
)";

std::shared_ptr<const res::ResourceBundle> Bundle()
{
    static std::shared_ptr<const res::ResourceBundle> bundle = [] {
        res::ResourceScriptCompiler c;
        EXPECT_TRUE(c.AddText(kScript, "dialog.wzrc", "."));
        for (auto& e : c.Errors()) ADD_FAILURE() << e.Text();
        auto bytes = c.Bundle().Build();
        return std::shared_ptr<const res::ResourceBundle>(res::ResourceBundle::OpenMemory(bytes.data(), bytes.size()));
    }();
    return bundle;
}

struct Answers {
    std::u16string name;
    UINT passive = 0;
    int protocol = 0;
    int kickIdle = 0;
    bool ownerDisabled = false;
    HWND owner = nullptr;
    std::vector<int> commands;
};

INT_PTR SettingsProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    auto* a = reinterpret_cast<Answers*>(GetWindowLongPtr(h, DWLP_USER));
    switch (msg) {
    case WM_INITDIALOG:
        SetWindowLongPtr(h, DWLP_USER, lp);
        CheckRadioButton(h, 104, 106, 104);
        return TRUE;
    case WM_KICKIDLE:
        ++a->kickIdle;
        a->ownerDisabled = a->owner && !IsWindowEnabled(a->owner);
        return FALSE;
    case WM_COMMAND:
        if (HIWORD(wp) != BN_CLICKED) return FALSE;
        a->commands.push_back(LOWORD(wp));
        if (LOWORD(wp) == IDOK) {
            char16_t buf[64];
            GetDlgItemText(h, 102, buf, 64);
            a->name = buf;
            a->passive = IsDlgButtonChecked(h, 103);
            for (int id = 104; id <= 106; ++id)
                if (IsDlgButtonChecked(h, id)) a->protocol = id;
            EndDialog(h, IDOK);
        } else if (LOWORD(wp) == IDCANCEL) {
            EndDialog(h, IDCANCEL);
        }
        return TRUE;
    default:
        return FALSE;
    }
}

void Type(const char* keys)
{
    for (const char* k = keys; *k; ++k) wt::KeyPress(*k >= 'a' && *k <= 'z' ? *k - 32 : *k);
}

} // namespace

TEST(Dialog, TemplateLayoutAndTabOrder)
{
    wt::Environment env;
    auto bundle = Bundle();
    ASSERT_TRUE(bundle);
    Answers a;
    HWND dlg = CreateDialogParam(res::ModuleHandle(bundle), MAKEINTRESOURCE(300), nullptr, SettingsProc,
                                 reinterpret_cast<LPARAM>(&a));
    ASSERT_TRUE(dlg);
    char16_t cls[16];
    GetClassName(dlg, cls, 16);
    EXPECT_EQ(std::u16string(cls), u"#32770");
    // Dialog units follow the font: rectangles map the same way MapDialogRect maps them.
    RECT du{50, 6, 150, 18};
    MapDialogRect(dlg, &du);
    RECT edit;
    GetWindowRect(GetDlgItem(dlg, 102), &edit);
    MapWindowPoints(nullptr, dlg, reinterpret_cast<POINT*>(&edit), 2);
    EXPECT_EQ(edit.left, du.left);
    EXPECT_EQ(edit.top, du.top);
    EXPECT_EQ(edit.right, du.right);
    EXPECT_EQ(edit.bottom, du.bottom);
    RECT client;
    GetClientRect(dlg, &client);
    RECT size{0, 0, 200, 120};
    MapDialogRect(dlg, &size);
    EXPECT_EQ(client.right, size.right);

    // Tab stops in template order; hidden and disabled controls are skipped; only the checked
    // radio button of a group is a stop.
    EnableWindow(GetDlgItem(dlg, 2), FALSE);
    std::vector<int> order;
    HWND c = GetNextDlgTabItem(dlg, nullptr, FALSE);
    for (int i = 0; i < 6 && c; ++i, c = GetNextDlgTabItem(dlg, c, FALSE)) order.push_back(GetDlgCtrlID(c));
    EXPECT_EQ(order, (std::vector<int>{102, 103, 104, 1, 102, 103}));
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgTabItem(dlg, GetDlgItem(dlg, 102), TRUE)), 1);
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 106), FALSE)), 104) << "groups wrap";
    EXPECT_EQ(GetDlgCtrlID(GetNextDlgGroupItem(dlg, GetDlgItem(dlg, 104), TRUE)), 106);
    EXPECT_EQ(SendMessage(dlg, DM_GETDEFID, 0, 0), MAKELRESULT(IDOK, DC_HASDEFID));

    EXPECT_TRUE(SetDlgItemInt(dlg, 102, static_cast<UINT>(-42), TRUE));
    BOOL ok = FALSE;
    EXPECT_EQ(static_cast<int>(GetDlgItemInt(dlg, 102, &ok, TRUE)), -42);
    EXPECT_TRUE(ok);
    SetDlgItemText(dlg, 102, u"12x");
    GetDlgItemInt(dlg, 102, &ok, FALSE);
    EXPECT_FALSE(ok);
    DestroyWindow(dlg);

    EXPECT_EQ(DialogBoxParam(res::ModuleHandle(bundle), MAKEINTRESOURCE(999), nullptr, SettingsProc, 0), -1);
}

TEST(Dialog, ModalRunDrivenByKeys)
{
    wt::Environment env;
    Parent owner;
    env.PumpUntilIdle();
    Answers a;
    a.owner = owner.hwnd;
    // Type a name, Tab to the check box and tick it with Space, Tab into the radio group and
    // move down twice with the arrows, then Enter presses the default button.
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102) << "the first tab stop has the focus";
        Type("site");
        wt::KeyPress(VK_TAB);
        wt::KeyPress(VK_SPACE);
        wt::KeyPress(VK_TAB);
        wt::KeyPress(VK_DOWN);
        wt::KeyPress(VK_DOWN);
        (void)dlg;
    });
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 106);
        wt::KeyPress(VK_RETURN);
        (void)dlg;
    });
    INT_PTR r = DialogBoxParam(res::ModuleHandle(Bundle()), MAKEINTRESOURCE(300), owner.hwnd, SettingsProc,
                               reinterpret_cast<LPARAM>(&a));
    EXPECT_EQ(r, IDOK);
    EXPECT_EQ(a.name, u"site");
    EXPECT_EQ(a.passive, BST_CHECKED);
    EXPECT_EQ(a.protocol, 106);
    EXPECT_GT(a.kickIdle, 0);
    EXPECT_TRUE(a.ownerDisabled) << "the owner is disabled while the dialog runs";
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(GetActiveWindow(), owner.hwnd);
}

TEST(Dialog, EscapeMnemonicsAndNesting)
{
    wt::Environment env;
    Parent owner;
    Answers a;
    // A mnemonic on a label moves to the field after it; one on a check box presses it; Esc
    // cancels.
    win::QueueDialogStep([](HWND dlg) {
        SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 1)), TRUE);
        wt::KeyPress('P');
        wt::KeyPress('N');
    });
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(GetDlgCtrlID(GetFocus()), 102);
        EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED);
        // A message box from inside the dialog runs its own loop and answers first.
        win::QueueMessageBoxAnswer(IDNO);
        EXPECT_EQ(MessageBox(dlg, u"Really?", u"Question", MB_YESNO), IDNO);
        EXPECT_TRUE(IsWindow(dlg));
        wt::KeyPress(VK_ESCAPE);
    });
    INT_PTR r = DialogBoxParam(res::ModuleHandle(Bundle()), MAKEINTRESOURCE(300), owner.hwnd, SettingsProc,
                               reinterpret_cast<LPARAM>(&a));
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(a.commands.back(), IDCANCEL);
    EXPECT_EQ(std::count(a.commands.begin(), a.commands.end(), 103), 1);
}

TEST(MessageBox, ScriptedAnswersAndKeys)
{
    wt::Environment env;
    Parent owner;
    struct Case {
        UINT type;
        std::vector<int> keysOrAnswer; // positive: button to press; negative: -vk to type
        int expected;
    };
    const Case cases[] = {
        {MB_YESNOCANCEL, {IDNO}, IDNO},
        {MB_OKCANCEL | MB_DEFBUTTON2, {-VK_RETURN}, IDCANCEL},
        {MB_OK, {-VK_ESCAPE}, IDOK},
        {MB_YESNO, {-VK_ESCAPE, IDYES}, IDYES}, // Esc cannot cancel a yes/no question
        {MB_ABORTRETRYIGNORE, {-'R'}, IDRETRY},   // mnemonics press buttons
    };
    for (const Case& c : cases) {
        for (int step : c.keysOrAnswer) {
            win::QueueMessageBoxStep([step](const win::MessageBoxInfo&) {
                if (step > 0) return step;
                wt::KeyPress(-step);
                return 0;
            });
        }
        EXPECT_EQ(MessageBox(owner.hwnd, u"Text", u"Title", c.type), c.expected) << "type " << c.type;
        EXPECT_EQ(win::PendingMessageBoxAnswers(), 0u);
        EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    }

    win::MessageBoxInfo seen{};
    win::QueueMessageBoxStep([&](const win::MessageBoxInfo& info) {
        seen = info;
        return IDOK;
    });
    EXPECT_EQ(MessageBox(owner.hwnd, u"The file has changed.\nSave it?", nullptr, MB_OK | MB_ICONEXCLAMATION), IDOK);
    EXPECT_EQ(seen.text, u"The file has changed.\nSave it?");
    EXPECT_EQ(seen.caption, u"Error");
    EXPECT_EQ(seen.type, MB_OK | MB_ICONEXCLAMATION);
}
