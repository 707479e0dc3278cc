#include "TestParent.h"

#include "resources/ResourceLoader.h"
#include "resources/ResourceScript.h"
#include "win/Hooks.h"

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

namespace {

// Templates built in code, as the program builds the dialogs it has no resource for.
res::ResDialogControl Control(const char16_t* cls, int id, const char16_t* text, int16_t x, int16_t y, int16_t cx,
                              int16_t cy, uint32_t style)
{
    res::ResDialogControl c;
    c.className = cls;
    c.id = id;
    c.text = text;
    c.x = x;
    c.y = y;
    c.cx = cx;
    c.cy = cy;
    c.style = WS_VISIBLE | style;
    return c;
}

res::ResDialog Template(uint32_t style, std::vector<res::ResDialogControl> controls)
{
    res::ResDialog t;
    t.style = style;
    t.cx = 160;
    t.cy = 80;
    t.fontPointSize = 8;
    t.fontFace = u"Tahoma";
    t.controls = std::move(controls);
    return t;
}

struct Nesting {
    HWND owner = nullptr;
    HWND outer = nullptr;
    INT_PTR innerResult = 0;
    bool outerEnabledDuringInner = true;
    bool ownerEnabledDuringInner = true;
    HWND activeDuringInner = nullptr;
    HWND inner = nullptr;
};
Nesting* g_nesting = nullptr;

INT_PTR InnerProc(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        g_nesting->inner = h;
        return TRUE;
    }
    if (msg == WM_COMMAND && (LOWORD(wp) == IDOK || LOWORD(wp) == IDCANCEL)) {
        EndDialog(h, LOWORD(wp) == IDOK ? 77 : IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

INT_PTR OuterProc(HWND h, UINT msg, WPARAM wp, LPARAM)
{
    if (msg == WM_INITDIALOG) {
        g_nesting->outer = h;
        return TRUE;
    }
    if (msg != WM_COMMAND || HIWORD(wp) != BN_CLICKED) return FALSE;
    switch (LOWORD(wp)) {
    case 10: {
        // The handler of a button runs a second modal dialog owned by this one.
        res::ResDialog inner = Template(WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                        {Control(WC_EDIT, 20, u"", 8, 8, 100, 12, WS_TABSTOP | WS_BORDER),
                                         Control(WC_BUTTON, IDOK, u"OK", 8, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
                                         Control(WC_BUTTON, IDCANCEL, u"Cancel", 62, 40, 50, 14, WS_TABSTOP)});
        g_nesting->innerResult = DialogBoxIndirectParam(nullptr, inner, h, InnerProc, 0);
        return TRUE;
    }
    case IDOK:
    case IDCANCEL:
        EndDialog(h, LOWORD(wp));
        return TRUE;
    default:
        return FALSE;
    }
}

struct BeepLog {
    std::vector<UINT> types;
    int cookie = win::AddBeepObserver([this](UINT t) { types.push_back(t); });
    ~BeepLog() { win::RemoveBeepObserver(cookie); }
};

} // namespace

TEST(Dialog, NestedModalDialogInsideAHandler)
{
    wt::Environment env;
    Parent owner;
    env.PumpUntilIdle();
    Nesting n;
    n.owner = owner.hwnd;
    g_nesting = &n;
    std::vector<std::pair<WPARAM, HWND>> idle;
    owner.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_ENTERIDLE) idle.emplace_back(wp, reinterpret_cast<HWND>(lp));
        return kNotHandled;
    };
    res::ResDialog outer = Template(WS_POPUP | WS_CAPTION | DS_MODALFRAME,
                                    {Control(WC_BUTTON, 10, u"&Details...", 8, 8, 60, 14, WS_TABSTOP),
                                     Control(WC_BUTTON, IDOK, u"OK", 8, 40, 50, 14, BS_DEFPUSHBUTTON | WS_TABSTOP),
                                     Control(WC_BUTTON, IDCANCEL, u"Cancel", 62, 40, 50, 14, WS_TABSTOP)});
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(dlg, g_nesting->outer);
        wt::KeyPress('D'); // the mnemonic presses the button whose handler runs the inner dialog
    });
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(dlg, g_nesting->inner) << "the inner loop takes the next step";
        g_nesting->outerEnabledDuringInner = IsWindowEnabled(g_nesting->outer) != FALSE;
        g_nesting->ownerEnabledDuringInner = IsWindowEnabled(g_nesting->owner) != FALSE;
        g_nesting->activeDuringInner = GetActiveWindow();
        wt::KeyPress(VK_RETURN);
    });
    win::QueueDialogStep([](HWND dlg) {
        EXPECT_EQ(dlg, g_nesting->outer);
        EXPECT_FALSE(IsWindow(g_nesting->inner));
        EXPECT_TRUE(IsWindowEnabled(dlg)) << "the outer dialog is enabled again when the inner one ends";
        EXPECT_EQ(GetActiveWindow(), dlg);
        EXPECT_FALSE(IsWindowEnabled(g_nesting->owner)) << "the owner stays disabled under the outer dialog";
        wt::KeyPress(VK_ESCAPE);
    });
    INT_PTR r = DialogBoxIndirectParam(nullptr, outer, owner.hwnd, OuterProc, 0);
    g_nesting = nullptr;
    EXPECT_EQ(r, IDCANCEL);
    EXPECT_EQ(n.innerResult, 77);
    EXPECT_FALSE(n.outerEnabledDuringInner);
    EXPECT_FALSE(n.ownerEnabledDuringInner);
    EXPECT_EQ(n.activeDuringInner, n.inner);
    ASSERT_FALSE(idle.empty()) << "the owner hears when the dialog waits";
    EXPECT_EQ(idle.front().first, static_cast<WPARAM>(MSGF_DIALOGBOX));
    EXPECT_EQ(idle.front().second, n.outer);
    for (const auto& i : idle) EXPECT_NE(i.second, n.inner) << "the inner dialog's owner is the outer one";
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));
    EXPECT_EQ(GetActiveWindow(), owner.hwnd);
}

TEST(Dialog, ChildTemplateSitsInAPanelWithoutTakingOverTheWindow)
{
    wt::Environment env;
    Parent frame;
    HWND panel = frame.Add(WC_STATIC, u"", SS_NOTIFY, 500, {0, 0, 380, 250});
    SetWindowLongPtr(panel, GWL_EXSTYLE, GetWindowLongPtr(panel, GWL_EXSTYLE) | WS_EX_CONTROLPARENT);
    env.PumpUntilIdle();
    res::ResDialog t = Template(WS_CHILD | WS_VISIBLE | DS_CONTROL,
                                {Control(WC_STATIC, 30, u"Data source:", 0, 2, 50, 10, 0),
                                 Control(WC_EDIT, 31, u"", 52, 0, 80, 12, WS_TABSTOP | WS_BORDER),
                                 Control(WC_BUTTON, 32, u"Browse", 52, 20, 50, 14, WS_TABSTOP)});
    DLGPROC proc = [](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; };
    HWND dlg = CreateDialogIndirectParam(nullptr, t, panel, proc, 0);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(GetParent(dlg), panel);
    EXPECT_TRUE(IsWindowVisible(dlg));
    EXPECT_EQ(GetWindowLongPtr(dlg, GWL_STYLE) & (WS_CAPTION | WS_POPUP), 0);
    SetWindowPos(dlg, nullptr, 15, 15, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    RECT rc;
    GetWindowRect(dlg, &rc);
    MapWindowPoints(nullptr, panel, reinterpret_cast<POINT*>(&rc), 2);
    EXPECT_EQ(rc.left, 15);
    EXPECT_EQ(rc.top, 15);
    // The frame stays active and enabled, and the first tab stop inside the panel has the focus.
    EXPECT_EQ(GetActiveWindow(), frame.hwnd);
    EXPECT_TRUE(IsWindowEnabled(frame.hwnd));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 31));
    // Tab runs over the child dialog's own controls when its messages go through it.
    MSG m{};
    m.hwnd = GetFocus();
    m.message = WM_KEYDOWN;
    m.wParam = VK_TAB;
    EXPECT_TRUE(IsDialogMessage(dlg, &m));
    EXPECT_EQ(GetFocus(), GetDlgItem(dlg, 32));
    DestroyWindow(dlg);
    EXPECT_TRUE(IsWindow(panel));
}

TEST(Dialog, RefusedKeysAndMessageBoxIconsBeep)
{
    wt::Environment env;
    Parent owner;
    BeepLog beeps;
    HWND ro = owner.Add(WC_EDIT, u"fixed", ES_READONLY | ES_AUTOHSCROLL, 40, {10, 10, 200, 30});
    HWND digits = owner.Add(WC_EDIT, u"", ES_NUMBER, 41, {10, 40, 200, 60});
    env.PumpUntilIdle();
    SetFocus(ro);
    wt::KeyPress('X');
    env.PumpUntilIdle();
    EXPECT_EQ(beeps.types, (std::vector<UINT>{0})) << "a read-only edit refuses typing with a beep";
    EXPECT_EQ(TextOf(ro), u"fixed");
    SetFocus(digits);
    wt::KeyPress('7');
    wt::KeyPress('X');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(digits), u"7");
    EXPECT_EQ(beeps.types.size(), 2u);

    struct Case {
        UINT type;
        std::vector<UINT> expected;
    };
    const Case cases[] = {
        {MB_OK, {}},
        {MB_OK | MB_ICONHAND, {MB_ICONHAND}},
        {MB_YESNO | MB_ICONQUESTION, {MB_ICONQUESTION}},
        {MB_OKCANCEL | MB_ICONEXCLAMATION, {MB_ICONEXCLAMATION}},
        {MB_OK | MB_ICONASTERISK, {MB_ICONASTERISK}},
    };
    for (const Case& c : cases) {
        beeps.types.clear();
        win::QueueMessageBoxAnswer((c.type & MB_TYPEMASK) == MB_YESNO ? IDYES : IDOK);
        MessageBox(owner.hwnd, u"Text", u"Title", c.type);
        EXPECT_EQ(beeps.types, c.expected) << "type " << c.type;
    }

    // In a dialog, a letter that is no control's mnemonic beeps; one that is does not.
    Answers a;
    beeps.types.clear();
    win::QueueDialogStep([&](HWND dlg) {
        SendMessage(dlg, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(GetDlgItem(dlg, 103)), TRUE);
        wt::KeyPress('Q');
        wt::KeyPress('P');
    });
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_EQ(beeps.types, (std::vector<UINT>{0}));
        EXPECT_EQ(IsDlgButtonChecked(dlg, 103), BST_CHECKED);
        wt::KeyPress(VK_ESCAPE);
    });
    EXPECT_EQ(DialogBoxParam(res::ModuleHandle(Bundle()), MAKEINTRESOURCE(300), owner.hwnd, SettingsProc,
                             reinterpret_cast<LPARAM>(&a)),
              IDCANCEL);
}

TEST(Dialog, BackgroundIsTheBrushTheDialogGivesItself)
{
    wt::Environment env;
    Parent owner;
    static HBRUSH tint = nullptr;
    tint = CreateSolidBrush(RGB(230, 200, 120));
    struct Case {
        DLGPROC proc;
        COLORREF expected;
    };
    const Case cases[] = {
        {[](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR {
             return msg == WM_CTLCOLORDLG ? reinterpret_cast<INT_PTR>(tint) : msg == WM_INITDIALOG;
         },
         RGB(230, 200, 120)},
        {[](HWND, UINT msg, WPARAM, LPARAM) -> INT_PTR { return msg == WM_INITDIALOG; }, GetSysColor(COLOR_BTNFACE)},
    };
    for (const Case& c : cases) {
        res::ResDialog t = Template(WS_POPUP | WS_VISIBLE, {Control(WC_BUTTON, IDOK, u"OK", 100, 60, 50, 14, 0)});
        HWND dlg = CreateDialogIndirectParam(nullptr, t, owner.hwnd, c.proc, 0);
        ASSERT_NE(dlg, nullptr);
        env.PumpUntilIdle();
        EXPECT_EQ(wt::Screenshot(dlg, true).Pixel(5, 5), c.expected);
        DestroyWindow(dlg);
    }
    DeleteObject(tint);
}
