#include "FileDialogFixture.h"
#include "TestParent.h"

#include "win/CommDlg.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Folder : TempFolder {
    Folder() : TempFolder({"a.htm", "b.css", "c.html", "sub/inner.htm"}, {"sub"}) {}
};

const char16_t kFilter[] = u"HTML files\0*.htm;*.html\0Style sheets\0*.css\0All files\0*.*\0";

OPENFILENAMEW Ofn(const Folder& f, char16_t* buffer, DWORD size, DWORD flags)
{
    OPENFILENAMEW o{};
    o.lStructSize = sizeof o;
    o.lpstrFilter = kFilter;
    o.nFilterIndex = 1;
    o.lpstrFile = buffer;
    o.nMaxFile = size;
    o.lpstrInitialDir = f.win.c_str();
    o.Flags = flags;
    return o;
}

std::vector<UINT> g_hookCodes;
int g_rejectFileOk = 0;
UINT_PTR Hook(HWND dlg, UINT msg, WPARAM, LPARAM lp)
{
    if (msg != WM_NOTIFY) return 0;
    UINT code = reinterpret_cast<OFNOTIFYW*>(lp)->hdr.code;
    g_hookCodes.push_back(code);
    if (code == CDN_FILEOK && g_rejectFileOk > 0) {
        --g_rejectFileOk;
        SetWindowLongPtr(dlg, DWLP_MSGRESULT, 1);
        return 1;
    }
    return 0;
}

} // namespace

TEST(FileDialog, OpenListsByTypeAndChecksTheFileExists)
{
    wt::Environment env;
    Folder f;
    Parent owner;
    char16_t buffer[MAX_PATH] = {};
    OPENFILENAMEW o = Ofn(f, buffer, MAX_PATH, OFN_FILEMUSTEXIST | OFN_HIDEREADONLY);
    o.hwndOwner = owner.hwnd;
    std::u16string shown;
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_EQ(ListItems(dlg), (std::vector<std::u16string>{u"[sub]", u"a.htm", u"c.html"}));
        EXPECT_FALSE(IsWindowVisible(GetDlgItem(dlg, kReadOnlyControl)));
        // A typed wildcard filters the list; a typed folder is entered.
        SetDlgItemText(dlg, kFileNameControl, u"*.css");
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(ListItems(dlg), (std::vector<std::u16string>{u"[sub]", u"b.css"}));
        SetDlgItemText(dlg, kFileNameControl, u"sub");
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        EXPECT_EQ(ListItems(dlg), (std::vector<std::u16string>{}));
        SetDlgItemText(dlg, kFileNameControl, u"..");
        SendMessage(dlg, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
        // A missing file is refused with a message, and the dialog stays.
        win::QueueMessageBoxStep([&](const win::MessageBoxInfo& info) {
            shown = info.text;
            return IDOK;
        });
        SetDlgItemText(dlg, kFileNameControl, u"missing.htm");
        PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
    win::QueueFileDialogAnswer(u"c.html", 0);
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(shown, u"missing.htm\nFile not found.\nCheck the file name and try again.");
    std::u16string path = buffer;
    EXPECT_EQ(path, f.win + u"\\c.html");
    EXPECT_EQ(o.nFileOffset, f.win.size() + 1);
    EXPECT_EQ(path.substr(o.nFileExtension), u"html");
    EXPECT_EQ(o.nFilterIndex, 1u);
    EXPECT_TRUE(IsWindowEnabled(owner.hwnd));

    win::QueueFileDialogCancel();
    EXPECT_FALSE(GetOpenFileName(&o));
    EXPECT_EQ(CommDlgExtendedError(), 0u);
}

TEST(FileDialog, SaveAddsExtensionsAndAsksBeforeReplacing)
{
    wt::Environment env;
    Folder f;
    char16_t buffer[MAX_PATH] = {};
    struct Case {
        std::u16string typed;
        int type;
        std::vector<int> boxAnswers;
        bool accepted;
        std::u16string expected;
    };
    const Case cases[] = {
        {u"page", 0, {}, true, u"page.htm"},
        {u"style", 1, {}, true, u"style.css"},       // the chosen type's extension
        {u"notes.txt", 0, {}, true, u"notes.txt"},   // an extension given is kept
        {u"a", 0, {IDYES}, true, u"a.htm"},          // replacing is confirmed
        {u"a", 0, {IDNO}, false, u""},              // ... or not: the dialog stays, then is cancelled
    };
    for (const Case& c : cases) {
        OPENFILENAMEW o = Ofn(f, buffer, MAX_PATH, OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST);
        o.lpstrDefExt = u"htm";
        for (int a : c.boxAnswers) win::QueueMessageBoxAnswer(a);
        win::QueueFileDialogAnswer(c.typed, c.type);
        if (!c.accepted) win::QueueFileDialogCancel();
        EXPECT_EQ(GetSaveFileName(&o), c.accepted ? TRUE : FALSE) << std::string(c.typed.begin(), c.typed.end());
        if (c.accepted) EXPECT_EQ(std::u16string(buffer), f.win + u"\\" + c.expected);
        EXPECT_EQ(win::PendingMessageBoxAnswers(), 0u);
        win::ClearDialogSteps();
    }
}

TEST(FileDialog, HookNotificationsAndSmallBuffers)
{
    wt::Environment env;
    Folder f;
    char16_t buffer[MAX_PATH] = {};
    OPENFILENAMEW o = Ofn(f, buffer, MAX_PATH, OFN_EXPLORER | OFN_ENABLEHOOK);
    o.lpfnHook = Hook;
    g_hookCodes.clear();
    g_rejectFileOk = 1;
    win::QueueFileDialogAnswer(u"b.css", 1); // refused once by the hook
    win::QueueFileDialogAnswer(u"b.css");
    ASSERT_TRUE(GetOpenFileName(&o));
    EXPECT_EQ(g_hookCodes, (std::vector<UINT>{CDN_INITDONE, CDN_TYPECHANGE, CDN_FILEOK, CDN_FILEOK}));
    EXPECT_EQ(o.nFilterIndex, 2u);

    char16_t tiny[8] = {};
    OPENFILENAMEW s = Ofn(f, tiny, 8, 0);
    win::QueueFileDialogAnswer(u"a.htm");
    EXPECT_FALSE(GetOpenFileName(&s));
    EXPECT_EQ(CommDlgExtendedError(), FNERR_BUFFERTOOSMALL);
    EXPECT_EQ(static_cast<size_t>(tiny[0]), f.win.size() + 7);
}
