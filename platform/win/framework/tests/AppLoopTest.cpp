// The application loop: idle sequence, PreTranslateMessage order, accelerators, exit codes.
#include "TestApp.h"

#include <chrono>
#include <thread>

using namespace fwtest;

namespace {

// Counts idle calls and drives the loop from inside it: after the first idle round it posts
// a message (which restarts the sequence), after the second it quits with code 3.
class LoopApp : public CWinApp {
public:
    std::vector<LONG> counts;
    bool initOk = true;
    int rounds = 0;
    HWND target = nullptr;
    BOOL InitInstance() override
    {
        if (!initOk) return FALSE;
        target = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr,
                                  nullptr);
        return TRUE;
    }
    BOOL OnIdle(LONG count) override
    {
        counts.push_back(count);
        BOOL more = CWinApp::OnIdle(count);
        if (!more && ++rounds == 1) ::PostMessage(target, WM_USER + 1, 0, 0);
        if (!more && rounds == 2) ::PostQuitMessage(3);
        return more;
    }
    int ExitInstance() override
    {
        if (target) ::DestroyWindow(target);
        return CWinApp::ExitInstance();
    }
};

} // namespace

TEST(AppLoop, IdleSequenceRestartsAfterAMessageAndQuitCodeIsReturned)
{
    win::testing::Environment env;
    LoopApp app;
    EXPECT_EQ(app.RunApplication(u"", SW_HIDE), 3);
    EXPECT_EQ(app.counts, (std::vector<LONG>{0, 1, 2, 0, 1, 2}));
}

TEST(AppLoop, FailedInitialisationExitsWithoutALoop)
{
    win::testing::Environment env;
    LoopApp app;
    app.initOk = false;
    ::PostQuitMessage(9); // would end a loop at once; it must not even be looked at
    EXPECT_EQ(app.RunApplication(), 0);
    EXPECT_TRUE(app.counts.empty());
}

TEST(AppLoop, WhichMessagesCountAsUserActivity)
{
    win::testing::Environment env;
    LoopApp app;
    struct Case {
        UINT message;
        POINT pt;
        BOOL idle;
    };
    const Case cases[] = {
        {WM_USER + 1, {0, 0}, TRUE}, {WM_KEYDOWN, {0, 0}, TRUE},        {WM_PAINT, {0, 0}, FALSE},
        {0x0118, {0, 0}, FALSE},     {WM_MOUSEMOVE, {5, 5}, TRUE},      {WM_MOUSEMOVE, {5, 5}, FALSE},
        {WM_MOUSEMOVE, {6, 5}, TRUE}, {WM_KICKIDLE, {0, 0}, FALSE},
    };
    for (const Case& c : cases) {
        app.m_msgCur = MSG{nullptr, c.message, 0, 0, 0, c.pt};
        EXPECT_EQ(app.IsIdleMessage(&app.m_msgCur), c.idle) << "message " << std::hex << c.message;
    }
}

class AppInput : public AppTest {};

TEST_F(AppInput, PreTranslateRunsFromTheWindowOutwardsThenTheApplication)
{
    Open(app->textTemplate);
    CView* view = Active()->GetActiveView();
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(::GetFocus(), view->m_hWnd);
    ResetProbes();
    ::PostMessage(view->m_hWnd, WM_KEYDOWN, VK_TRACE, 0);
    ASSERT_TRUE(app->PumpMessage());
    EXPECT_EQ(Log(), (std::vector<std::string>{"pt-view", "pt-child", "pt-main", "pt-app"}));
}

TEST_F(AppInput, AcceleratorsOfTheActiveDocumentAndTheFrame)
{
    Open(app->textTemplate);
    HWND view = Active()->GetActiveView()->m_hWnd;
    auto press = [&](int vk, bool ctrl) {
        if (ctrl) win::testing::KeyDown(VK_CONTROL);
        win::testing::KeyDown(vk);
        MSG m;
        while (::PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE)) {
            if (!app->PumpMessage()) break;
        }
        win::testing::KeyUp(vk);
        if (ctrl) win::testing::KeyUp(VK_CONTROL);
        env.PumpUntilIdle();
    };
    ResetProbes();
    press('T', true);
    EXPECT_EQ(Log(), std::vector<std::string>{"text-only"});
    // A miss passes the key on: plain T reaches the view as a key.
    ResetProbes();
    press('T', false);
    EXPECT_TRUE(Log().empty());
    (void)view;

    // Ctrl+N belongs to the main frame: a new document of the kind the chooser picks.
    CDocManager::SetChooseTemplate([&](const std::vector<CDocTemplate*>& t) { return t.at(1); });
    press('N', true);
    CDocManager::SetChooseTemplate(nullptr);
    EXPECT_EQ(app->GetOpenDocumentCount(), 2);
    CDocument* doc = Active()->GetActiveDocument();
    ASSERT_NE(doc, nullptr);
    EXPECT_TRUE(doc->IsKindOf(RUNTIME_CLASS(PictDoc)));
    // The picture template has no table of its own: Ctrl+T is not a command there.
    ResetProbes();
    press('T', true);
    EXPECT_TRUE(Log().empty());
}

namespace {
// A window running its own modal loop: counts kick-idle messages and ends on a timer.
class ModalWnd : public CWnd {
    WZ_MESSAGE_MAP()
public:
    std::vector<WPARAM> kicks;
    int maxKick = 2;
    int ticks = 0;
    LRESULT OnKickIdle(WPARAM, LPARAM count)
    {
        kicks.push_back(static_cast<WPARAM>(count));
        return count < maxKick;
    }
    void OnTimer(UINT_PTR) override
    {
        if (++ticks == 2) EndModalLoop(42);
    }
};
WZ_DEFINE_MESSAGE_MAP(ModalWnd, CWnd, wz::message(WM_KICKIDLE, &ModalWnd::OnKickIdle))
} // namespace

TEST(AppLoop, ModalLoopKicksIdleAndEndsWithItsResult)
{
    win::testing::Environment env;
    LoopApp app; // the thread object whose PreTranslateMessage and idle rules the loop uses
    ModalWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    wnd.SetTimer(1, 10);
    // The virtual clock does not move by itself: move it while the loop waits.
    std::thread clock([] {
        for (int i = 0; i < 50; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
            win::AdvanceVirtualClock(10);
        }
    });
    EXPECT_EQ(wnd.RunModalLoop(), 42);
    clock.join();
    // Each idle period counts up from 0 until the window answers 0 (at 2); the first timer
    // message starts a new period, the second ends the loop.
    EXPECT_EQ(wnd.kicks, (std::vector<WPARAM>{0, 1, 2, 0, 1, 2}));

    // A quit request ends the modal loop and is passed on to the outer loop.
    wnd.kicks.clear();
    ::PostQuitMessage(5);
    EXPECT_EQ(wnd.RunModalLoop(), -1);
    MSG m;
    ASSERT_TRUE(::PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(m.message, WM_QUIT);
    EXPECT_EQ(m.wParam, 5u);
    wnd.DestroyWindow();
}
