// The item-based dialogs (open, save, folder picking) with custom controls and events, and the
// folder browser, driven by scripted steps.
#include "FileDialogFixture.h"
#include "TestParent.h"

#include "win/ShellDialogs.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using namespace ctltest;
namespace wt = win::testing;

namespace {

struct Folder : TempFolder {
    Folder() : TempFolder({"a.htm", "b.css", "site/index.htm"}, {"site", "other"}) {}
};

std::u16string PathOf(IShellItem* item)
{
    LPWSTR s = nullptr;
    if (!item || FAILED(item->GetDisplayName(SIGDN_FILESYSPATH, &s))) return {};
    std::u16string out = s;
    CoTaskMemFree(s);
    return out;
}

IShellItem* Item(const std::u16string& path)
{
    IShellItem* item = nullptr;
    SHCreateItemFromParsingName(path.c_str(), nullptr, IID_IShellItem, reinterpret_cast<void**>(&item));
    return item;
}

// A sink recording what it hears, with answers a test sets.
class Sink : public IFileDialogEvents, public IFileDialogControlEvents {
public:
    std::vector<std::string> heard;
    HRESULT fileOk = S_OK;
    FDE_OVERWRITE_RESPONSE overwrite = FDEOR_DEFAULT;
    std::u16string siteRoot;
    std::u16string resultDuringFileOk;
    std::u16string typedDuringFileOk;
    bool pressOkOnNewSite = false;

    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) *out = static_cast<IFileDialogEvents*>(this);
        else if (iid == IID_IFileDialogControlEvents) *out = static_cast<IFileDialogControlEvents*>(this);
        else *out = nullptr;
        if (!*out) return E_NOINTERFACE;
        ++refs;
        return S_OK;
    }
    ULONG AddRef() override { return ++refs; }
    ULONG Release() override { return --refs; }
    ULONG refs = 1;

    HRESULT OnFileOk(IFileDialog* d) override
    {
        heard.push_back("fileok");
        IShellItem* r = nullptr;
        if (SUCCEEDED(d->GetResult(&r))) {
            resultDuringFileOk = PathOf(r);
            r->Release();
        }
        LPWSTR typed = nullptr;
        d->GetFileName(&typed);
        typedDuringFileOk = typed ? typed : u"";
        CoTaskMemFree(typed);
        return fileOk;
    }
    HRESULT OnFolderChanging(IFileDialog*, IShellItem*) override { return S_OK; }
    HRESULT OnFolderChange(IFileDialog*) override
    {
        heard.push_back("folder");
        return S_OK;
    }
    HRESULT OnSelectionChange(IFileDialog*) override { return S_OK; }
    HRESULT OnShareViolation(IFileDialog*, IShellItem*, FDE_SHAREVIOLATION_RESPONSE*) override { return E_NOTIMPL; }
    HRESULT OnTypeChange(IFileDialog*) override
    {
        heard.push_back("type");
        return S_OK;
    }
    HRESULT OnOverwrite(IFileDialog*, IShellItem*, FDE_OVERWRITE_RESPONSE* r) override
    {
        heard.push_back("overwrite");
        *r = overwrite;
        return S_OK;
    }
    HRESULT OnItemSelected(IFileDialogCustomize*, DWORD id, DWORD item) override
    {
        heard.push_back("item " + std::to_string(id) + " " + std::to_string(item));
        return S_OK;
    }
    HRESULT OnButtonClicked(IFileDialogCustomize* c, DWORD id) override
    {
        heard.push_back("button " + std::to_string(id));
        IFileDialog* d = nullptr;
        c->QueryInterface(IID_IFileDialog, reinterpret_cast<void**>(&d));
        if (id == 60198 && !siteRoot.empty()) {
            IShellItem* folder = Item(siteRoot);
            d->SetFolder(folder);
            folder->Release();
        }
        if (id == 60199 && pressOkOnNewSite) {
            // Press OK on the user's behalf: the OK button is child 1 of the dialog's window.
            IOleWindow* w = nullptr;
            HWND dlg = nullptr;
            c->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&w));
            w->GetWindow(&dlg);
            w->Release();
            HWND ok = GetDlgItem(dlg, IDOK);
            SendMessage(GetParent(ok), WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(ok));
        }
        d->Release();
        return S_OK;
    }
    HRESULT OnCheckButtonToggled(IFileDialogCustomize*, DWORD id, BOOL checked) override
    {
        heard.push_back("check " + std::to_string(id) + " " + std::to_string(checked));
        return S_OK;
    }
    HRESULT OnControlActivating(IFileDialogCustomize*, DWORD) override { return S_OK; }
};

template <class T>
T* Make(REFCLSID clsid, REFIID iid)
{
    T* p = nullptr;
    EXPECT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER, iid, reinterpret_cast<void**>(&p)), S_OK);
    return p;
}

IFileDialogCustomize* Customize(IUnknown* d)
{
    IFileDialogCustomize* c = nullptr;
    d->QueryInterface(IID_IFileDialogCustomize, reinterpret_cast<void**>(&c));
    return c;
}

} // namespace

TEST(ItemDialogs, OpenWithCustomControlsAndEvents)
{
    wt::Environment env;
    Parent p;
    Folder f;
    auto* d = Make<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
    ASSERT_TRUE(d);
    IFileSaveDialog* notSave = nullptr;
    EXPECT_EQ(d->QueryInterface(IID_IFileSaveDialog, reinterpret_cast<void**>(&notSave)), E_NOINTERFACE);
    COMDLG_FILTERSPEC types[] = {{u"Pages", u"*.htm;*.html"}, {u"All", u"*.*"}};
    d->SetFileTypes(2, types);
    IShellItem* start = Item(f.win);
    ASSERT_TRUE(start);
    d->SetFolder(start);
    start->Release();
    FILEOPENDIALOGOPTIONS o = 0;
    d->GetOptions(&o);
    d->SetOptions(o | FOS_ALLOWMULTISELECT);
    IFileDialogCustomize* c = Customize(d);
    ASSERT_TRUE(c);
    EXPECT_EQ(c->StartVisualGroup(60200, u"Encoding:"), S_OK);
    c->AddComboBox(60203);
    c->AddControlItem(60203, 100, u"Default");
    c->AddControlItem(60203, 65001, u"Unicode (UTF-8)");
    EXPECT_EQ(c->AddControlItem(60203, 100, u"again"), E_INVALIDARG);
    c->SetSelectedControlItem(60203, 100);
    c->EndVisualGroup();
    c->AddPushButton(60198, u"Site Root");
    c->MakeProminent(60198);
    c->AddCheckButton(700, u"Read only", FALSE);
    Sink sink;
    sink.siteRoot = f.Win(u"site");
    DWORD cookie = 0;
    ASSERT_EQ(d->Advise(&sink, &cookie), S_OK);

    std::vector<std::u16string> listedAtStart, listedAfterSiteRoot;
    win::QueueDialogStep([&](HWND dlg) {
        listedAtStart = ListItems(dlg);
        EXPECT_EQ(win::ChooseFileDialogItem(dlg, 60203, 65001), S_OK);
        EXPECT_EQ(win::PressFileDialogButton(dlg, 60198), S_OK);
        PostMessage(win::FileDialogCustomControl(dlg, 700), BM_CLICK, 0, 0);
    });
    win::QueueDialogStep([&](HWND dlg) { listedAfterSiteRoot = ListItems(dlg); });
    win::QueueFileDialogAnswer(u"index.htm");
    EXPECT_EQ(d->Show(p.hwnd), S_OK);

    EXPECT_EQ(listedAtStart, (std::vector<std::u16string>{u"[other]", u"[site]", u"a.htm"}));
    EXPECT_EQ(listedAfterSiteRoot, (std::vector<std::u16string>{u"index.htm"}));
    EXPECT_EQ(sink.heard, (std::vector<std::string>{"folder", "item 60203 65001", "button 60198", "folder",
                                                    "check 700 1", "fileok"}));
    EXPECT_EQ(sink.resultDuringFileOk, f.Win(u"site\\index.htm"));
    EXPECT_EQ(sink.typedDuringFileOk, u"index.htm");
    IShellItemArray* results = nullptr;
    ASSERT_EQ(d->GetResults(&results), S_OK);
    DWORD n = 0;
    results->GetCount(&n);
    EXPECT_EQ(n, 1u);
    IShellItem* first = nullptr;
    results->GetItemAt(0, &first);
    EXPECT_EQ(PathOf(first), f.Win(u"site\\index.htm"));
    first->Release();
    results->Release();
    DWORD chosen = 0;
    EXPECT_EQ(c->GetSelectedControlItem(60203, &chosen), S_OK);
    EXPECT_EQ(chosen, 65001u);
    BOOL checked = FALSE;
    c->GetCheckButtonState(700, &checked);
    EXPECT_TRUE(checked);
    EXPECT_EQ(d->Unadvise(cookie), S_OK);
    EXPECT_EQ(sink.refs, 1u) << "the dialog gave back every reference it took";
    c->Release();
    d->Release();
}

TEST(ItemDialogs, SaveRefusalsOverwriteAndOkPressedByAButton)
{
    wt::Environment env;
    Parent p;
    Folder f;
    auto* d = Make<IFileSaveDialog>(CLSID_FileSaveDialog, IID_IFileSaveDialog);
    ASSERT_TRUE(d);
    IShellItem* start = Item(f.win);
    d->SetFolder(start);
    start->Release();
    d->SetDefaultExtension(u"htm");
    d->SetFileName(u"page");
    IFileDialogCustomize* c = Customize(d);
    c->AddPushButton(60199, u"New Site...");
    Sink sink;
    DWORD cookie = 0;
    d->Advise(&sink, &cookie);

    // Refused by the sink: the dialog stays; then cancelled.
    sink.fileOk = S_FALSE;
    std::u16string nameShown;
    win::QueueDialogStep([&](HWND dlg) { nameShown = TextOf(GetDlgItem(dlg, kFileNameControl)); });
    win::QueueFileDialogAnswer(u"page");
    win::QueueDialogStep([&](HWND dlg) { EXPECT_TRUE(IsWindowVisible(dlg)); });
    win::QueueFileDialogCancel();
    EXPECT_EQ(d->Show(p.hwnd), HRESULT_FROM_WIN32_ERROR_CANCELLED);
    EXPECT_EQ(nameShown, u"page");
    EXPECT_EQ(sink.resultDuringFileOk, f.Win(u"page.htm")) << "the default extension is added before the sink sees it";
    IShellItem* none = nullptr;
    EXPECT_NE(d->GetResult(&none), S_OK);

    // An existing name: the sink refuses the overwrite, then accepts it without the question.
    sink.fileOk = S_OK;
    sink.heard.clear();
    sink.overwrite = FDEOR_REFUSE;
    win::QueueFileDialogAnswer(u"a.htm");
    win::QueueDialogStep([&](HWND) { sink.overwrite = FDEOR_ACCEPT; });
    win::QueueFileDialogAnswer(u"a.htm");
    EXPECT_EQ(d->Show(p.hwnd), S_OK);
    EXPECT_EQ(sink.heard, (std::vector<std::string>{"folder", "overwrite", "overwrite", "fileok"}));
    EXPECT_EQ(win::PendingMessageBoxAnswers(), 0u);

    // A button of the caller's presses OK.
    sink.heard.clear();
    sink.pressOkOnNewSite = true;
    win::QueueDialogStep([&](HWND dlg) {
        SetDlgItemText(dlg, kFileNameControl, u"new");
        win::PressFileDialogButton(dlg, 60199);
    });
    EXPECT_EQ(d->Show(p.hwnd), S_OK);
    IShellItem* r = nullptr;
    ASSERT_EQ(d->GetResult(&r), S_OK);
    EXPECT_EQ(PathOf(r), f.Win(u"new.htm"));
    r->Release();
    d->Unadvise(cookie);
    c->Release();
    d->Release();
}

TEST(ItemDialogs, PickingAFolder)
{
    wt::Environment env;
    Parent p;
    Folder f;
    auto* d = Make<IFileOpenDialog>(CLSID_FileOpenDialog, IID_IFileOpenDialog);
    FILEOPENDIALOGOPTIONS o = 0;
    d->GetOptions(&o);
    d->SetOptions(o | FOS_PICKFOLDERS | FOS_DONTADDTORECENT);
    IShellItem* start = Item(f.win);
    d->SetFolder(start);
    start->Release();
    std::vector<std::u16string> listed;
    win::QueueDialogStep([&](HWND dlg) {
        listed = ListItems(dlg);
        win::OpenFileDialogFolder(dlg, u"site");
        PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
    EXPECT_EQ(d->Show(p.hwnd), S_OK);
    EXPECT_EQ(listed, (std::vector<std::u16string>{u"[other]", u"[site]"})) << "folders only";
    IShellItem* r = nullptr;
    ASSERT_EQ(d->GetResult(&r), S_OK);
    EXPECT_EQ(PathOf(r), f.Win(u"site")) << "OK with nothing typed takes the folder shown";
    LPWSTR name = nullptr;
    r->GetDisplayName(SIGDN_NORMALDISPLAY, &name);
    EXPECT_EQ(std::u16string(name), u"site");
    CoTaskMemFree(name);
    SFGAOF attrs = 0;
    EXPECT_EQ(r->GetAttributes(SFGAO_FOLDER, &attrs), S_OK);
    r->Release();

    // A typed folder name is the answer; a name that is no folder keeps the dialog open.
    win::QueueFileDialogAnswer(u"nothing-here");
    win::QueueMessageBoxAnswer(IDOK);
    win::QueueFileDialogAnswer(u"other");
    EXPECT_EQ(d->Show(p.hwnd), S_OK);
    ASSERT_EQ(d->GetResult(&r), S_OK);
    EXPECT_EQ(PathOf(r), f.Win(u"other"));
    r->Release();
    d->Release();

    IShellItem* missing = nullptr;
    EXPECT_EQ(SHCreateItemFromParsingName(f.Win(u"missing").c_str(), nullptr, IID_IShellItem,
                                          reinterpret_cast<void**>(&missing)),
              HRESULT_FROM_WIN32_ERROR_FILE_NOT_FOUND);
}

namespace {
std::vector<std::pair<UINT, std::u16string>> g_browserHeard;
std::u16string g_browserStart;

int BrowseCallback(HWND dlg, UINT msg, LPARAM lp, LPARAM)
{
    std::u16string path;
    if (msg == BFFM_SELCHANGED) {
        char16_t buf[MAX_PATH];
        if (SHGetPathFromIDList(reinterpret_cast<PCIDLIST_ABSOLUTE>(lp), buf)) path = buf;
    }
    g_browserHeard.emplace_back(msg, path);
    if (msg == BFFM_INITIALIZED) SendMessage(dlg, BFFM_SETSELECTIONW, TRUE, reinterpret_cast<LPARAM>(g_browserStart.c_str()));
    return 0;
}
} // namespace

TEST(ItemDialogs, FolderBrowserStartsWhereTheCallbackSaysAndAnswersAnItemIdList)
{
    wt::Environment env;
    Parent p;
    Folder f;
    g_browserHeard.clear();
    g_browserStart = f.Win(u"site");
    char16_t display[MAX_PATH] = {};
    BROWSEINFOW bi{};
    bi.hwndOwner = p.hwnd;
    bi.pszDisplayName = display;
    bi.lpszTitle = u"Choose the local root folder";
    bi.ulFlags = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
    bi.lpfn = BrowseCallback;
    std::u16string shownTitle;
    win::QueueDialogStep([&](HWND dlg) {
        shownTitle = TextOf(GetDlgItem(dlg, 1089));
        PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0);
    });
    PIDLIST_ABSOLUTE pidl = SHBrowseForFolder(&bi);
    ASSERT_TRUE(pidl);
    char16_t path[MAX_PATH];
    ASSERT_TRUE(SHGetPathFromIDList(pidl, path));
    EXPECT_EQ(std::u16string(path), f.Win(u"site"));
    EXPECT_EQ(std::u16string(display), u"site");
    CoTaskMemFree(pidl);
    ASSERT_GE(g_browserHeard.size(), 2u);
    EXPECT_EQ(g_browserHeard.front().first, BFFM_INITIALIZED);
    EXPECT_EQ(g_browserHeard.back(), (std::pair<UINT, std::u16string>{BFFM_SELCHANGED, f.Win(u"site")}));

    EXPECT_EQ(shownTitle, u"Choose the local root folder");

    // "Make New Folder" makes one in the folder shown and offers it as the answer.
    win::QueueDialogStep([&](HWND dlg) {
        EXPECT_EQ(win::PressFileDialogButton(dlg, 1), S_OK);
        EXPECT_EQ(win::PressFileDialogButton(dlg, 1), S_OK);
    });
    win::QueueDialogStep([&](HWND dlg) { PostMessage(GetDlgItem(dlg, IDOK), BM_CLICK, 0, 0); });
    pidl = SHBrowseForFolder(&bi);
    ASSERT_TRUE(pidl);
    ASSERT_TRUE(SHGetPathFromIDList(pidl, path));
    EXPECT_EQ(std::u16string(path), f.Win(u"site\\New Folder (2)"));
    CoTaskMemFree(pidl);
    EXPECT_TRUE(std::filesystem::is_directory(f.host + "/site/New Folder"));
    EXPECT_TRUE(std::filesystem::is_directory(f.host + "/site/New Folder (2)"));

    // Without the newer style there is no such button; cancelled, there is no answer.
    bi.ulFlags = BIF_EDITBOX;
    win::QueueDialogStep([&](HWND dlg) { EXPECT_EQ(win::FileDialogCustomControl(dlg, 1), nullptr); });
    win::QueueFileDialogCancel();
    EXPECT_EQ(SHBrowseForFolder(&bi), nullptr);
}
