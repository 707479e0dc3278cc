// The hand-over between two processes: the second instance finds the first by window class
// and sends it a registered message with the command line in a global atom.
#include "TestApp.h"

#include <chrono>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace {

const char16_t kLaunchMessage[] = u"_test_launch_document_please_";
UINT g_launch = 0;

class FirstInstanceWnd : public CWnd {
    WZ_MESSAGE_MAP()
public:
    std::vector<std::u16string> received;
    LRESULT OnLaunch(WPARAM wParam, LPARAM lParam)
    {
        char16_t text[300] = {};
        UINT n = GlobalGetAtomName(static_cast<ATOM>(wParam), text, 300);
        received.push_back(std::u16string(text, n));
        return lParam == 7 ? 0 : 1; // lParam 7 asks "is it open and modified?": no
    }
};
WZ_DEFINE_MESSAGE_MAP(FirstInstanceWnd, CWnd, wz::registered(&g_launch, &FirstInstanceWnd::OnLaunch))

std::u16string ToU16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

} // namespace

// Runs only as the child process that the test below starts.
TEST(HandOverSecondInstance, SendsItsCommandLine)
{
    const char* cls = std::getenv("WZ_HANDOVER_TEST_CLASS");
    if (!cls) GTEST_SKIP() << "runs as the second process of HandOver tests";
    std::u16string className = ToU16(cls);
    auto remote = wz::RemoteWindow::Find(className.c_str());
    ASSERT_TRUE(remote.has_value());
    std::u16string commandLine = u"C:\\site\\index.htm";
    LRESULT r = -1;
    ASSERT_TRUE(remote->Send(kLaunchMessage, 0, 0, &r, &commandLine));
    EXPECT_EQ(r, 1);
    std::u16string longLine(300, u'x');
    ASSERT_TRUE(remote->Send(kLaunchMessage, 0, 7, &r, &longLine));
    EXPECT_EQ(r, 0);
    EXPECT_FALSE(remote->Send(u"", 0, 0, &r)) << "a message needs a name";
}

TEST(HandOver, SecondProcessFindsTheFirstAndGetsItsAnswer)
{
    win::testing::Environment env;
    g_launch = ::RegisterWindowMessage(kLaunchMessage);
    std::string cls = "_test_frame_window_" + std::to_string(::getpid());
    std::u16string className = ToU16(cls);

    FirstInstanceWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, nullptr, u"first", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr));
    EXPECT_FALSE(wz::RemoteWindow::Find(className.c_str()).has_value());
    ASSERT_TRUE(wz::PublishWindow(wnd.m_hWnd, className.c_str()));
    EXPECT_FALSE(wz::PublishWindow(wnd.m_hWnd, className.c_str())) << "one instance per class";

    std::string filter = "--gtest_filter=HandOverSecondInstance.SendsItsCommandLine";
    std::string exe = "/proc/self/exe";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    std::vector<std::string> envStrings;
    for (char** e = environ; *e; ++e) envStrings.push_back(*e);
    envStrings.push_back("WZ_HANDOVER_TEST_CLASS=" + cls);
    std::vector<char*> envp;
    for (auto& s : envStrings) envp.push_back(s.data());
    envp.push_back(nullptr);
    pid_t child = 0;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, envp.data()), 0);

    // The first instance keeps its loop running while the second one talks to it.
    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (::waitpid(child, &status, WNOHANG) == 0) {
        env.PumpUntilIdle();
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(child, SIGKILL);
            ::waitpid(child, &status, 0);
            FAIL() << "the second process did not finish";
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the second process's checks failed";
    ASSERT_EQ(wnd.received.size(), 2u);
    EXPECT_EQ(wnd.received[0], u"C:\\site\\index.htm");
    EXPECT_EQ(wnd.received[1], std::u16string(255, u'x')) << "an atom carries at most 255 characters";
    EXPECT_EQ(GlobalFindAtom(u"C:\\site\\index.htm"), 0) << "the atom is gone after the answer";

    wz::UnpublishWindow(className.c_str());
    EXPECT_FALSE(wz::RemoteWindow::Find(className.c_str()).has_value());
    wnd.DestroyWindow();
}
