// Hook chains: filtering of input, rewriting of retrieved messages, message filters of modal
// loops, and the order of a chain.
#include "TestWindows.h"
#include "win/Hooks.h"

#include <vector>

using namespace wintest;

namespace {
std::vector<std::string> g_calls;
HHOOK g_first, g_second;
LRESULT MouseEatsDowns(int code, WPARAM wp, LPARAM lp)
{
    if (code == HC_ACTION && wp == WM_LBUTTONDOWN) return 1;
    return CallNextHookEx(g_first, code, wp, lp);
}
LRESULT Rewrite(int code, WPARAM, LPARAM lp)
{
    auto* m = reinterpret_cast<MSG*>(lp);
    if (code == HC_ACTION && m->message == WM_USER) m->wParam = 99;
    return 0;
}
LRESULT FilterOld(int code, WPARAM wp, LPARAM lp)
{
    g_calls.push_back("old " + std::to_string(code));
    return code == MSGF_USER + 7 ? 1 : CallNextHookEx(g_first, code, wp, lp);
}
LRESULT FilterNew(int code, WPARAM wp, LPARAM lp)
{
    g_calls.push_back("new " + std::to_string(code));
    return CallNextHookEx(g_second, code, wp, lp);
}
} // namespace

class Hooks : public WinTest {};

TEST_F(Hooks, MouseHookDropsMessagesAndMessageHookRewrites)
{
    std::vector<UINT> got;
    std::vector<WPARAM> users;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_LBUTTONDOWN || m == WM_LBUTTONUP) got.push_back(m);
        if (m == WM_USER) users.push_back(wp);
        return std::nullopt;
    });
    env.PumpUntilIdle();
    g_first = SetWindowsHookEx(WH_MOUSE, MouseEatsDowns, nullptr, win::CurrentThreadId());
    HHOOK rewrite = SetWindowsHookEx(WH_GETMESSAGE, Rewrite, nullptr, win::CurrentThreadId());
    win::testing::Click(w, POINT{5, 5});
    PostMessage(w, WM_USER, 1, 0);
    env.PumpUntilIdle();
    EXPECT_EQ(got, (std::vector<UINT>{WM_LBUTTONUP}));
    EXPECT_EQ(users, (std::vector<WPARAM>{99}));
    EXPECT_TRUE(UnhookWindowsHookEx(g_first));
    EXPECT_TRUE(UnhookWindowsHookEx(rewrite));
    EXPECT_FALSE(UnhookWindowsHookEx(rewrite));
    win::testing::Click(w, POINT{5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(got.size(), 3u);
    DestroyWindow(w);
}

TEST_F(Hooks, MessageFiltersRunNewestFirstAndCanClaimTheMessage)
{
    g_calls.clear();
    g_first = SetWindowsHookEx(WH_MSGFILTER, FilterOld, nullptr, win::CurrentThreadId());
    g_second = SetWindowsHookEx(WH_MSGFILTER, FilterNew, nullptr, win::CurrentThreadId());
    MSG m{nullptr, WM_KEYDOWN, VK_ESCAPE, 0, 0, {}};
    EXPECT_TRUE(CallMsgFilter(&m, MSGF_USER + 7));
    EXPECT_FALSE(CallMsgFilter(&m, MSGF_DIALOGBOX));
    EXPECT_EQ(g_calls, (std::vector<std::string>{"new 4103", "old 4103", "new 0", "old 0"}));
    UnhookWindowsHookEx(g_first);
    UnhookWindowsHookEx(g_second);
    g_calls.clear();
    EXPECT_FALSE(CallMsgFilter(&m, 0));
    EXPECT_TRUE(g_calls.empty());
}
