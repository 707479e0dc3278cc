// Command routing through view, document, template, child frame, main frame and application,
// and the update handlers of a menu popup.
#include "TestApp.h"

using namespace fwtest;

class Routing : public AppTest {};

namespace {
class Thrower : public CCmdTarget {
    WZ_MESSAGE_MAP()
    void Boom() { throw CUserException(); }
};
WZ_DEFINE_MESSAGE_MAP(Thrower, CCmdTarget, wz::command(1, &Thrower::Boom))
} // namespace

TEST_F(Routing, CommandGoesToTheFirstLevelThatTakesIt)
{
    Open(app->textTemplate);
    ASSERT_NE(Active(), nullptr);
    struct Case {
        std::vector<int> accepting;
        const char* expected; // nullptr: nobody
    };
    const Case cases[] = {
        {{kView, kDoc, kTemplate, kChild, kMain, kApp}, "view"},
        {{kDoc, kApp}, "doc"},
        {{kTemplate, kMain}, "template"},
        {{kChild, kMain, kApp}, "child"},
        {{kMain}, "main"},
        {{kApp}, "app"},
        {{}, nullptr},
    };
    for (const Case& c : cases) {
        ResetProbes();
        for (int level : c.accepting) Enabled(level) = true;
        LRESULT r = app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_PROBE, 0), 0);
        if (c.expected) {
            EXPECT_EQ(Log(), std::vector<std::string>{c.expected});
        } else {
            EXPECT_TRUE(Log().empty());
        }
        (void)r;
    }
}

TEST_F(Routing, WithoutAChildTheMainFrameAndApplicationStillRoute)
{
    Enabled(kView) = Enabled(kDoc) = Enabled(kApp) = true;
    app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_PROBE, 0), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"app"});
}

TEST_F(Routing, UnhandledCommandsAndSystemIds)
{
    Open(app->textTemplate);
    // Nobody handles an ordinary id: OnCommand says so.
    EXPECT_FALSE(app->main->OnCommand(MAKEWPARAM(ID_NOWHERE, 0), 0));
    // A system id nobody handles goes to the default MDI processing: the active child gets it
    // as a system command (here: close, which closes the document with its only frame).
    CMDIChildWnd* child = Active();
    ASSERT_NE(child, nullptr);
    HWND h = child->m_hWnd;
    EXPECT_TRUE(app->main->OnCommand(MAKEWPARAM(SC_CLOSE, 0), 0));
    env.PumpUntilIdle();
    EXPECT_FALSE(::IsWindow(h));
    EXPECT_EQ(app->GetOpenDocumentCount(), 0);
}

TEST_F(Routing, AcceleratorFlagIsClearedAndExceptionsPassThrough)
{
    Open(app->textTemplate);
    // High word 1 (an accelerator) reaches the same handler as a menu choice.
    app->main->SendMessage(WM_COMMAND, MAKEWPARAM(ID_TEXT_ONLY, 1), 0);
    EXPECT_EQ(Log(), std::vector<std::string>{"text-only"});

    Thrower target;
    EXPECT_THROW(target.OnCmdMsg(1, CN_COMMAND, nullptr, nullptr), CUserException);
}

TEST_F(Routing, UpdateHandlersSetTheMenuState)
{
    Open(app->textTemplate);
    HMENU bar = ::GetMenu(app->main->m_hWnd);
    ASSERT_NE(bar, nullptr);
    // The document's menu is shown while its child is active.
    EXPECT_EQ(bar, app->textTemplate->m_hMenuShared);
    HMENU edit = ::GetSubMenu(bar, 1);
    ASSERT_NE(edit, nullptr);
    // Start from the opposite of what the handlers should leave behind.
    ::EnableMenuItem(edit, ID_UPD_NONE, MF_ENABLED);
    ::EnableMenuItem(edit, ID_UPD_DOCCMD, MF_GRAYED);
    ::EnableMenuItem(edit, ID_UPD_CHAIN, MF_ENABLED);
    ::EnableMenuItem(edit, ID_UPD_AFTER, MF_GRAYED);
    app->main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, 0));

    auto grayed = [&](UINT id) { return (::GetMenuState(edit, id, MF_BYCOMMAND) & MF_GRAYED) != 0; };
    EXPECT_TRUE(grayed(ID_UPD_NONE)) << "no handler anywhere";
    EXPECT_FALSE(grayed(ID_UPD_DOCCMD)) << "a command handler at the document enables";
    EXPECT_TRUE(grayed(ID_UPD_CHAIN)) << "the view passes on, the document disables";
    char16_t text[64] = {};
    ::GetMenuString(edit, ID_UPD_TEXT, text, 64, MF_BYCOMMAND);
    EXPECT_EQ(std::u16string(text), u"Undo\tCtrl+Z");
    EXPECT_EQ(::GetMenuState(edit, ID_UPD_REMOVE, MF_BYCOMMAND), 0xFFFFFFFFu) << "removed by its handler";
    EXPECT_FALSE(grayed(ID_UPD_AFTER)) << "the loop went on after the removal";
    EXPECT_EQ(Log(), (std::vector<std::string>{"update-remove", "update-after"}));
    EXPECT_FALSE(grayed(ID_TEXT_ONLY));

    // Auto-enable off: items without handlers keep their state.
    app->main->m_bAutoMenuEnable = FALSE;
    ::EnableMenuItem(edit, ID_UPD_NONE, MF_ENABLED);
    app->main->SendMessage(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(edit), MAKELPARAM(1, 0));
    EXPECT_FALSE(grayed(ID_UPD_NONE));
}

TEST_F(Routing, PopupTrackingSendsUpdatesFirstAndPostsTheChoice)
{
    Open(app->textTemplate);
    HMENU edit = ::GetSubMenu(::GetMenu(app->main->m_hWnd), 1);
    win::testing::MessageSpy spy(app->main->m_hWnd);
    UINT seenState = 0;
    SetMenuDriver([&](HMENU menu, HWND) -> UINT {
        seenState = ::GetMenuState(menu, ID_UPD_NONE, MF_BYCOMMAND);
        return ID_UPD_DOCCMD;
    });
    ASSERT_TRUE(::TrackPopupMenu(edit, TPM_LEFTBUTTON, 10, 10, 0, app->main->m_hWnd, nullptr));
    EXPECT_TRUE(seenState & MF_GRAYED) << "update handlers ran before the menu was read";
    env.PumpUntilIdle();
    EXPECT_EQ(Log(), (std::vector<std::string>{"update-remove", "update-after", "doc-cmd"}));
    std::vector<UINT> menuMessages;
    for (UINT m : spy.Messages(app->main->m_hWnd))
        if (m == WM_ENTERMENULOOP || m == WM_INITMENUPOPUP || m == WM_MENUSELECT || m == WM_EXITMENULOOP ||
            m == WM_COMMAND)
            menuMessages.push_back(m);
    EXPECT_EQ(menuMessages, (std::vector<UINT>{WM_ENTERMENULOOP, WM_INITMENUPOPUP, WM_MENUSELECT, WM_MENUSELECT,
                                               WM_EXITMENULOOP, WM_COMMAND}));

    // A disabled item cannot be chosen; cancelling gives no command.
    Log().clear();
    for (UINT pick : {ID_UPD_NONE, 0u}) {
        SetMenuDriver([pick](HMENU, HWND) { return pick; });
        EXPECT_EQ(::TrackPopupMenu(edit, TPM_RETURNCMD, 0, 0, 0, app->main->m_hWnd, nullptr), 0);
    }
    env.PumpUntilIdle();
    EXPECT_EQ(Log(), (std::vector<std::string>{"update-after", "update-after"}));
}
