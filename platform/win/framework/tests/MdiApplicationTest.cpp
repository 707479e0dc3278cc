// The small MDI application driven by scripted input: opening documents of both kinds,
// switching, maximising, window numbers, closing with and without saving, and what the
// screen shows.
#include "TestApp.h"

#include <filesystem>

using namespace fwtest;

class MdiApplication : public AppTest {
protected:
    void Shot(const char* name)
    {
        // Screenshots land in the temporary folder for people to look at; tests check pixels.
        auto img = win::testing::Screenshot(app->main->m_hWnd);
        auto dir = std::filesystem::temp_directory_path() / "winfw-screenshots";
        std::filesystem::create_directories(dir);
        img.SavePng((dir / (std::string(name) + ".png")).string());
    }
};

TEST_F(MdiApplication, OpensSwitchesMaximisesAndClosesDocuments)
{
    // Opening goes through template, document, frame and view, then the initial update.
    auto* text = static_cast<TextDoc*>(Open(app->textTemplate));
    ASSERT_NE(text, nullptr);
    CMDIChildWnd* textFrame = Active();
    ASSERT_NE(textFrame, nullptr);
    auto* textView = static_cast<TextView*>(textFrame->GetActiveView());
    ASSERT_NE(textView, nullptr);
    EXPECT_EQ(textView->GetDocument(), text);
    EXPECT_EQ(textView->initialUpdates, 1);
    EXPECT_EQ(text->GetTitle(), CString(u"Text1"));
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App - Text1");
    EXPECT_EQ(Title(textFrame->m_hWnd), u"Text1");

    auto* pict = Open(app->pictTemplate, u"C:\\work\\holiday.pic");
    ASSERT_NE(pict, nullptr);
    CMDIChildWnd* pictFrame = Active();
    ASSERT_NE(pictFrame, textFrame);
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App - holiday.pic");
    // The second child cascades one caption below the first.
    RECT a, b;
    ::GetWindowRect(textFrame->m_hWnd, &a);
    ::GetWindowRect(pictFrame->m_hWnd, &b);
    EXPECT_EQ(b.top - a.top, ::GetSystemMetrics(SM_CYCAPTION));
    Shot("two_documents");
    auto two = win::testing::Screenshot(app->main->m_hWnd, true);
    // The picture view is on top (green) where the two overlap; the text view shows (blue) above it.
    RECT client;
    ::GetWindowRect(pictFrame->GetActiveView()->m_hWnd, &client);
    POINT inPict{client.left + 5, client.top + 5};
    ::ScreenToClient(app->main->m_hWnd, &inPict);
    EXPECT_EQ(two.Pixel(inPict.x, inPict.y), RGB(0, 160, 0));

    // Clicking into the text document's view activates its frame.
    RECT tv;
    ::GetWindowRect(textView->m_hWnd, &tv);
    POINT inText{tv.left + 3, tv.top + 3};
    ::ScreenToClient(textView->m_hWnd, &inText);
    win::testing::Click(textView->m_hWnd, inText);
    Pump();
    EXPECT_EQ(Active(), textFrame);
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App - Text1");

    // Maximise: the child fills the client area; switching keeps children maximised.
    textFrame->MDIMaximize();
    Pump();
    BOOL maximised = FALSE;
    EXPECT_EQ(app->main->MDIGetActive(&maximised), textFrame);
    EXPECT_TRUE(maximised);
    RECT mdiClient, child;
    ::GetClientRect(app->main->m_hWndMDIClient, &mdiClient);
    ::GetWindowRect(textFrame->m_hWnd, &child);
    EXPECT_EQ(child.right - child.left, mdiClient.right);
    EXPECT_EQ(child.bottom - child.top, mdiClient.bottom);
    app->main->MDINext();
    Pump();
    EXPECT_EQ(app->main->MDIGetActive(&maximised), pictFrame);
    EXPECT_TRUE(maximised);
    EXPECT_TRUE(::IsZoomed(pictFrame->m_hWnd));
    EXPECT_FALSE(::IsZoomed(textFrame->m_hWnd));
    Shot("maximised");
    auto max = win::testing::Screenshot(app->main->m_hWndMDIClient, true);
    // The picture frame splits into the picture (left) and its text pane (right).
    EXPECT_EQ(max.Pixel(20, mdiClient.bottom / 2), RGB(0, 160, 0));
    EXPECT_EQ(max.Pixel(mdiClient.right - 20, mdiClient.bottom / 2), RGB(0, 0, 255));

    // A second window on the picture numbers both frames.
    app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_WINDOW_NEW, 0), 0);
    Pump();
    EXPECT_EQ(pict->GetViewCount(), 4); // two panes in each frame
    EXPECT_EQ(Title(Active()->m_hWnd), u"holiday.pic:2");
    EXPECT_EQ(Title(pictFrame->m_hWnd), u"holiday.pic:1");
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App - holiday.pic:2");

    // Closing one of two frames leaves the document open and the numbers go.
    Active()->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(pict->GetViewCount(), 2);
    EXPECT_EQ(Title(pictFrame->m_hWnd), u"holiday.pic");

    // Closing the last frame of a modified document asks; Cancel keeps it, No discards it.
    pict->SetModifiedFlag(TRUE);
    std::vector<int> answers = {IDCANCEL, IDNO};
    std::vector<std::u16string> prompts;
    AfxSetMessageBoxHandler([&](HWND, LPCWSTR text, LPCWSTR, UINT type) {
        prompts.push_back(text);
        EXPECT_EQ(type & 0x0F, MB_YESNOCANCEL);
        int a = answers.front();
        answers.erase(answers.begin());
        return a;
    });
    pictFrame->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_TRUE(::IsWindow(pictFrame->m_hWnd));
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    pictFrame->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(prompts.size(), 2u);
    EXPECT_EQ(prompts[0], u"Save changes to C:\\work\\holiday.pic?");

    // The text document is active again, still maximised, and its menu is on the bar.
    EXPECT_EQ(app->main->MDIGetActive(&maximised), textFrame);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(::GetMenu(app->main->m_hWnd), app->textTemplate->m_hMenuShared);
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App - Text1");

    // Yes saves through the file-name prompt (a new document has no name yet).
    text->SetModifiedFlag(TRUE);
    answers = {IDYES};
    CDocManager::SetPromptFileName([](CString& name, BOOL open, CDocTemplate*) {
        EXPECT_FALSE(open);
        name = u"C:\\work\\notes.txt";
        return TRUE;
    });
    textFrame->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(Active(), nullptr);
    // With no child the main frame's own menu and plain title come back.
    EXPECT_EQ(::GetMenu(app->main->m_hWnd), app->main->m_hMenuDefault);
    EXPECT_EQ(Title(app->main->m_hWnd), u"Test App");
    Shot("empty");
}

TEST_F(MdiApplication, OpeningFailuresAndAlreadyOpenFiles)
{
    // A file that fails to open leaves nothing behind.
    EXPECT_EQ(Open(app->textTemplate, u"C:\\missing.txt"), nullptr);
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
    EXPECT_EQ(Active(), nullptr);

    // The manager picks the template by extension and finds documents already open.
    CDocument* a = app->OpenDocumentFile(u"C:\\a.pic");
    ASSERT_NE(a, nullptr);
    EXPECT_TRUE(a->IsKindOf(RUNTIME_CLASS(PictDoc)));
    CDocument* b = app->OpenDocumentFile(u"C:\\b.TXT");
    ASSERT_NE(b, nullptr);
    EXPECT_FALSE(b->IsKindOf(RUNTIME_CLASS(PictDoc)));
    Pump();
    EXPECT_EQ(app->OpenDocumentFile(u"c:\\A.pic"), a);
    Pump();
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    EXPECT_EQ(Active()->GetActiveDocument(), a);

    // Closing the main window with a modified document that refuses (Cancel) keeps everything.
    a->SetModifiedFlag(TRUE);
    AfxSetMessageBoxHandler([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDCANCEL; });
    app->main->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_TRUE(::IsWindow(app->main->m_hWnd));
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    // Yes with no file name chosen (the save dialog cancelled) keeps the document open too.
    AfxSetMessageBoxHandler([](HWND, LPCWSTR, LPCWSTR, UINT) { return IDYES; });
    CDocManager::SetPromptFileName([](CString&, BOOL, CDocTemplate*) { return FALSE; });
    a->SetPathName(u"", FALSE);
    app->main->SendMessage(WM_CLOSE);
    Pump();
    EXPECT_TRUE(::IsWindow(app->main->m_hWnd));
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    EXPECT_TRUE(a->IsModified());
    // Without anyone to answer, the question is answered with Cancel, never Yes.
    AfxSetMessageBoxHandler(nullptr);
    EXPECT_EQ(AfxMessageBox(u"Save?", MB_YESNOCANCEL), IDCANCEL);
    EXPECT_EQ(AfxMessageBox(u"Go on?", MB_YESNO), IDNO);
}

TEST_F(MdiApplication, MenuBarClicksOpenPopupsWithUpdatedItems)
{
    Open(app->textTemplate);
    HWND f = app->main->m_hWnd;
    HMENU bar = ::GetMenu(f);
    ASSERT_EQ(::GetMenuItemCount(bar), 3);
    // The band sits between caption and client area.
    RECT item{}, wr{};
    ASSERT_TRUE(::GetMenuItemRect(f, bar, 1, &item));
    POINT origin{0, 0};
    ::ClientToScreen(f, &origin);
    EXPECT_EQ(item.bottom, origin.y);
    EXPECT_EQ(item.bottom - item.top, wz::MenuBarHeight());

    UINT seen = 0;
    HMENU opened = nullptr;
    SetMenuDriver([&](HMENU menu, HWND) -> UINT {
        opened = menu;
        seen = ::GetMenuState(menu, ID_UPD_NONE, MF_BYCOMMAND);
        return ID_UPD_DOCCMD;
    });
    ResetProbes();
    ::GetWindowRect(f, &wr);
    POINT click{(item.left + item.right) / 2 - wr.left, (item.top + item.bottom) / 2 - wr.top};
    // Non-client click at window coordinates: through the device, as a user's.
    win::InjectMouseButton(VK_LBUTTON, true, POINT{click.x + wr.left, click.y + wr.top});
    win::InjectMouseButton(VK_LBUTTON, false, POINT{click.x + wr.left, click.y + wr.top});
    Pump();
    EXPECT_EQ(opened, ::GetSubMenu(bar, 1)) << "the Edit popup";
    EXPECT_TRUE(seen & MF_GRAYED);
    EXPECT_EQ(Log().back(), "doc-cmd");
    Shot("menu_bar");
    auto shot = win::testing::Screenshot(f);
    EXPECT_EQ(shot.Pixel(item.right - wr.left - 2, item.top - wr.top + 2), ::GetSysColor(COLOR_MENU));
}

TEST_F(MdiApplication, SystemCommandsAndMdiKeys)
{
    Open(app->textTemplate);
    CMDIChildWnd* first = Active();
    Open(app->textTemplate);
    CMDIChildWnd* second = Active();
    Open(app->pictTemplate);
    CMDIChildWnd* third = Active();
    ASSERT_NE(first, second);

    // The maximise button's command goes through the client's state.
    third->SendMessage(WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    BOOL maximised = FALSE;
    app->main->MDIGetActive(&maximised);
    EXPECT_TRUE(maximised);

    auto key = [&](int vk, bool shift) {
        win::testing::KeyDown(VK_CONTROL);
        if (shift) win::testing::KeyDown(VK_SHIFT);
        win::testing::KeyDown(vk);
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            if (!app->PumpMessage()) break;
        win::testing::KeyUp(vk);
        if (shift) win::testing::KeyUp(VK_SHIFT);
        win::testing::KeyUp(VK_CONTROL);
        Pump();
    };
    // Ctrl+F6 brings the child behind forward and sends the active one to the back;
    // Ctrl+Shift+F6 brings the one at the back forward again.
    key(VK_F6, false);
    EXPECT_EQ(Active(), second);
    EXPECT_TRUE(::IsZoomed(second->m_hWnd));
    EXPECT_FALSE(::IsZoomed(third->m_hWnd));
    key(VK_F6, true);
    EXPECT_EQ(Active(), third);
    // Restore through the system command, then Ctrl+F4 closes the active child.
    third->SendMessage(WM_SYSCOMMAND, SC_RESTORE, 0);
    app->main->MDIGetActive(&maximised);
    EXPECT_FALSE(maximised);
    EXPECT_FALSE(::IsZoomed(third->m_hWnd));
    key(VK_F4, false);
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    EXPECT_NE(Active(), nullptr);
    EXPECT_NE(Active(), third);
}

TEST_F(MdiApplication, RecentFilesFillTheMenuAndReopen)
{
    app->m_pRecentFileList = new CRecentFileList(ID_FILE_MRU_FILE1, u"Recent File List", u"File%d", 4);
    HMENU file = ::CreatePopupMenu();
    ::AppendMenu(file, MF_STRING, ID_FILE_OPEN, u"&Open...");
    ::AppendMenu(file, MF_STRING, ID_FILE_MRU_FILE1, u"Recent File");
    ::AppendMenu(file, MF_SEPARATOR, 0, nullptr);
    ::AppendMenu(file, MF_STRING, ID_APP_EXIT, u"E&xit");
    auto texts = [&] {
        std::vector<std::u16string> out;
        for (int i = 0; i < ::GetMenuItemCount(file); ++i) {
            char16_t t[128] = {};
            ::GetMenuString(file, static_cast<UINT>(i), t, 128, MF_BYPOSITION);
            out.push_back(t);
        }
        return out;
    };
    app->main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_TRUE(::GetMenuState(file, ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED) << "empty list";

    // Opening documents by path adds them, newest first; a second open moves it to the front.
    ASSERT_NE(app->OpenDocumentFile(u"C:\\docs\\a.txt"), nullptr);
    ASSERT_NE(app->OpenDocumentFile(u"C:\\docs\\b&c.pic"), nullptr);
    app->AddToRecentFileList(u"C:\\docs\\gone.txt");
    Pump();
    app->main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(texts(), (std::vector<std::u16string>{u"&Open...", u"&1 C:\\docs\\gone.txt", u"&2 C:\\docs\\b&&c.pic",
                                                    u"&3 C:\\docs\\a.txt", u"", u"E&xit"}));
    EXPECT_FALSE(::GetMenuState(file, ID_FILE_MRU_FILE1 + 2, MF_BYCOMMAND) & MF_GRAYED);
    // Updating again does not pile the entries up.
    app->main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(file), 0);
    EXPECT_EQ(::GetMenuItemCount(file), 6);

    // Choosing an entry opens it (or brings it forward); one that fails to open leaves the list.
    app->CloseAllDocuments(FALSE);
    Pump();
    app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_MRU_FILE1 + 2, 0), 0);
    Pump();
    EXPECT_EQ(app->GetOpenDocumentCount(), 1);
    EXPECT_EQ(Active()->GetActiveDocument()->GetPathName(), CString(u"C:\\docs\\a.txt"));
    EXPECT_EQ((*app->m_pRecentFileList)[0], CString(u"C:\\docs\\a.txt"));
    app->m_pRecentFileList->Add(u"C:\\docs\\missing.txt");
    app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_FILE_MRU_FILE1, 0), 0);
    Pump();
    EXPECT_EQ(app->m_pRecentFileList->GetCount(), 3);
    EXPECT_NE((*app->m_pRecentFileList)[0], CString(u"C:\\docs\\missing.txt"));
    ::DestroyMenu(file);
}

TEST_F(MdiApplication, MenuBarFromTheKeyboard)
{
    Open(app->textTemplate);
    SetMenuDriver(nullptr);
    // Every key is queued before the loop runs: the menu's own loop reads them.
    auto keys = [&](std::initializer_list<int> vks, bool alt = false) {
        if (alt) win::testing::KeyDown(VK_MENU);
        for (int vk : vks) {
            win::testing::KeyDown(vk);
            win::testing::KeyUp(vk);
            if (alt) {
                win::testing::KeyUp(VK_MENU);
                alt = false;
            }
        }
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE))
            if (!app->PumpMessage()) break;
        Pump();
    };
    // F10 opens File; Right moves to Edit; the first item is highlighted, Down goes on to
    // the document's command, Enter runs it.
    ResetProbes();
    keys({VK_F10, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(Log(), (std::vector<std::string>{"update-remove", "update-after", "doc-cmd"}));
    // Alt+E opens Edit directly; Esc closes it with nothing run.
    ResetProbes();
    keys({'E', VK_ESCAPE}, true);
    EXPECT_EQ(Log(), (std::vector<std::string>{"update-after"})) << "updated on opening, nothing chosen";
}
