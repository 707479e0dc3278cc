// Queues: priorities, sends across threads, limits, quitting, character translation, timers.
#include "TestWindows.h"
#include "base/FileApi.h"
#include "base/Sync.h"

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using namespace wintest;
using win::testing::MessageSpy;

class Queue : public WinTest {};

TEST_F(Queue, PostedBeforeInputBeforePaintBeforeTimer)
{
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 50, 50});
    env.PumpUntilIdle();
    SetTimer(w, 1, 10, nullptr);
    win::AdvanceVirtualClock(10);
    InvalidateRect(w, nullptr, FALSE);
    win::testing::KeyDown('A');
    PostMessage(w, WM_USER + 1, 0, 0);
    std::vector<UINT> order;
    MSG m;
    while (order.size() < 4 && PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) {
        order.push_back(m.message);
        if (m.message == WM_PAINT) ValidateRect(w, nullptr);
        if (m.message == WM_TIMER) KillTimer(w, 1);
    }
    EXPECT_EQ(order, (std::vector<UINT>{WM_USER + 1, WM_KEYDOWN, WM_PAINT, WM_TIMER}));
    // A send bypasses the queue entirely.
    bool handled = false;
    HWND s = Make(WS_POPUP, RECT{0, 0, 1, 1}, nullptr, [&](HWND, UINT msg, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (msg == WM_USER) handled = true;
        return std::nullopt;
    });
    SendMessage(s, WM_USER, 0, 0);
    EXPECT_TRUE(handled);
    DestroyWindow(s);
    DestroyWindow(w);
}

TEST_F(Queue, CrossThreadSendWaitsAndAnswersSendsBack)
{
    std::atomic<HWND> workerWnd{nullptr};
    HWND mainWnd = Make(WS_POPUP, RECT{0, 0, 1, 1}, nullptr, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m != WM_USER) return std::nullopt;
        // Re-entrant: ask the sending thread while it waits for this answer.
        return SendMessage(workerWnd.load(), WM_USER + 1, 0, 0) + 1;
    });
    std::atomic<LRESULT> answer{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        Pending() = [](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_USER + 1) return 41;
            return std::nullopt;
        };
        HWND own = CreateWindowEx(0, ClassName(0), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        workerWnd = own;
        answer = SendMessage(mainWnd, WM_USER, 0, 0);
        done = true;
        DestroyWindow(own);
    });
    // The worker is blocked until this thread retrieves messages.
    while (!done) {
        MSG m;
        PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE);
        std::this_thread::yield();
    }
    worker.join();
    EXPECT_EQ(answer.load(), 42);
    DestroyWindow(mainWnd);
}

TEST_F(Queue, PostingFailsWhenTheQueueIsFullOrTheTargetIsGone)
{
    HWND w = Make(WS_POPUP, RECT{0, 0, 1, 1});
    win::SetPostedMessageLimit(3);
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(PostMessage(w, WM_USER, i, 0));
    EXPECT_FALSE(PostMessage(w, WM_USER, 3, 0));
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_QUOTA);
    EXPECT_FALSE(PostThreadMessage(win::CurrentThreadId(), WM_USER, 0, 0)) << "thread messages share the queue";
    MSG m;
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_REMOVE));
    EXPECT_TRUE(PostMessage(w, WM_USER, 4, 0)) << "room again after a retrieval";
    env.PumpUntilIdle();
    DestroyWindow(w);
    EXPECT_FALSE(PostMessage(w, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_WINDOW_HANDLE);
    EXPECT_FALSE(PostThreadMessage(0x7FFFFFF0, WM_USER, 0, 0));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_THREAD_ID);
}

TEST_F(Queue, WorkerThreadsUnderLoadLoseNoMessage)
{
    constexpr int kThreads = 8, kEach = 4000;
    std::vector<int> last(kThreads, -1);
    int received = 0;
    bool inOrder = true;
    HWND w = Make(WS_POPUP, RECT{0, 0, 1, 1}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m != WM_APP) return std::nullopt;
        int t = static_cast<int>(wp), seq = static_cast<int>(lp);
        if (seq != last[static_cast<size_t>(t)] + 1) inOrder = false;
        last[static_cast<size_t>(t)] = seq;
        ++received;
        return 0;
    });
    win::SetPostedMessageLimit(256); // small, so that posters meet a full queue and retry
    std::atomic<int> refused{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i)
                while (!PostMessage(w, WM_APP, static_cast<WPARAM>(t), i)) {
                    refused++;
                    std::this_thread::yield();
                }
        });
    MSG m;
    while (received < kThreads * kEach && GetMessage(&m, nullptr, 0, 0) > 0) DispatchMessage(&m);
    for (auto& t : threads) t.join();
    EXPECT_EQ(received, kThreads * kEach);
    EXPECT_TRUE(inOrder) << "each thread's messages arrive in the order posted";
    DestroyWindow(w);
}

TEST_F(Queue, QuitComesAfterPostedMessagesAndPeekCanLeaveIt)
{
    ASSERT_TRUE(PostThreadMessage(win::CurrentThreadId(), WM_USER, 0, 0));
    PostQuitMessage(3);
    MSG m;
    ASSERT_TRUE(GetMessage(&m, nullptr, 0, 0));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_USER));
    ASSERT_TRUE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(m.message, static_cast<UINT>(WM_QUIT));
    ASSERT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_NOREMOVE)) << "a filter never hides WM_QUIT";
    EXPECT_EQ(GetMessage(&m, nullptr, 0, 0), FALSE);
    EXPECT_EQ(m.wParam, 3u);
    EXPECT_FALSE(PeekMessage(&m, nullptr, 0, 0, PM_NOREMOVE));
}

TEST_F(Queue, RegisteredMessagesAreSharedByName)
{
    UINT a = RegisterWindowMessage(u"com.example.Ping");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage(u"COM.EXAMPLE.PING"), a);
    EXPECT_NE(RegisterWindowMessage(u"com.example.Pong"), a);
    EXPECT_EQ(RegisterWindowMessage(u""), 0u);
}

TEST_F(Queue, TranslateMessageTable)
{
    std::vector<std::pair<UINT, WPARAM>> chars;
    std::vector<LPARAM> lparams;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM lp) -> std::optional<LRESULT> {
        if (m == WM_CHAR || m == WM_SYSCHAR) {
            chars.emplace_back(m, wp);
            lparams.push_back(lp);
        }
        return m == WM_SYSKEYDOWN || m == WM_SYSCHAR ? std::optional<LRESULT>(0) : std::nullopt;
    });
    env.PumpUntilIdle();
    struct Case {
        std::vector<int> mods;
        int vk;
        UINT msg;
        char16_t ch;
    } cases[] = {
        {{}, 'A', WM_CHAR, u'a'},
        {{VK_SHIFT}, 'A', WM_CHAR, u'A'},
        {{VK_CONTROL}, 'A', WM_CHAR, 0x01},
        {{VK_SHIFT}, '1', WM_CHAR, u'!'},
        {{}, VK_RETURN, WM_CHAR, u'\r'},
        {{}, VK_OEM_4, WM_CHAR, u'['},
        {{VK_MENU}, VK_OEM_MINUS, WM_SYSCHAR, u'-'},
        {{}, VK_F1, 0, 0},
    };
    for (auto& k : cases) {
        chars.clear();
        lparams.clear();
        for (int mod : k.mods) win::testing::KeyDown(mod);
        win::testing::KeyPress(k.vk);
        for (auto it = k.mods.rbegin(); it != k.mods.rend(); ++it) win::testing::KeyUp(*it);
        env.PumpUntilIdle();
        if (!k.msg) {
            EXPECT_TRUE(chars.empty()) << k.vk;
            continue;
        }
        ASSERT_EQ(chars.size(), 1u) << k.vk;
        EXPECT_EQ(chars[0].first, k.msg) << k.vk;
        EXPECT_EQ(chars[0].second, static_cast<WPARAM>(k.ch)) << k.vk;
        if (k.msg == WM_SYSCHAR) {
            EXPECT_TRUE(lparams[0] & (1 << 29)) << "Alt is held: context bit";
        }
    }
    DestroyWindow(w);
}

TEST_F(Queue, TimersOnTheVirtualClock)
{
    std::vector<std::pair<UINT_PTR, DWORD>> fired;
    HWND w = Make(WS_POPUP, RECT{0, 0, 1, 1}, nullptr, [&](HWND, UINT m, WPARAM wp, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) fired.emplace_back(wp, static_cast<DWORD>(GetMessageTime()));
        return std::nullopt;
    });
    SetTimer(w, 5986, 500, nullptr);
    env.RunFor(499);
    EXPECT_TRUE(fired.empty());
    env.RunFor(1);
    EXPECT_EQ(fired.size(), 1u);
    KillTimer(w, 5986);

    // Missed periods collapse into one message.
    fired.clear();
    SetTimer(w, 2, 100, nullptr);
    win::AdvanceVirtualClock(350);
    env.PumpUntilIdle();
    EXPECT_EQ(fired.size(), 1u);

    // A due timer that is killed delivers nothing.
    fired.clear();
    win::AdvanceVirtualClock(100);
    KillTimer(w, 2);
    env.PumpUntilIdle();
    EXPECT_TRUE(fired.empty());

    // Setting an existing id again restarts it with the new period.
    SetTimer(w, 3, 100, nullptr);
    env.RunFor(60);
    SetTimer(w, 3, 100, nullptr);
    env.RunFor(60);
    EXPECT_TRUE(fired.empty());
    env.RunFor(40);
    EXPECT_EQ(fired.size(), 1u);
    KillTimer(w, 3);
    EXPECT_FALSE(KillTimer(w, 3));
    DestroyWindow(w);
}

namespace {
std::vector<std::tuple<HWND, UINT, UINT_PTR, DWORD>> g_procCalls;
void TimerCallback(HWND h, UINT m, UINT_PTR id, DWORD tick) { g_procCalls.emplace_back(h, m, id, tick); }
} // namespace

TEST_F(Queue, TimerProceduresAreCalledInsteadOfTheWindow)
{
    int windowTimers = 0;
    HWND w = Make(WS_POPUP, RECT{0, 0, 1, 1}, nullptr, [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
        if (m == WM_TIMER) ++windowTimers;
        return std::nullopt;
    });
    g_procCalls.clear();
    SetTimer(w, 7, 20, TimerCallback);
    UINT_PTR threadTimer = SetTimer(nullptr, 0, 30, TimerCallback);
    EXPECT_NE(threadTimer, 0u);
    env.RunFor(30);
    ASSERT_EQ(g_procCalls.size(), 2u);
    EXPECT_EQ(std::get<0>(g_procCalls[0]), w);
    EXPECT_EQ(std::get<1>(g_procCalls[0]), static_cast<UINT>(WM_TIMER));
    EXPECT_EQ(std::get<2>(g_procCalls[0]), 7u);
    EXPECT_EQ(std::get<0>(g_procCalls[1]), nullptr);
    EXPECT_EQ(std::get<2>(g_procCalls[1]), threadTimer);
    EXPECT_EQ(windowTimers, 0);
    // A posted WM_TIMER naming a procedure that is no timer's is not called.
    g_procCalls.clear();
    PostMessage(w, WM_TIMER, 99, reinterpret_cast<LPARAM>(TimerCallback));
    MSG m;
    while (PeekMessage(&m, w, WM_TIMER, WM_TIMER, PM_REMOVE))
        if (m.wParam == 99) DispatchMessage(&m);
    EXPECT_TRUE(g_procCalls.empty());
    KillTimer(nullptr, threadTimer);
    DestroyWindow(w);
}

TEST_F(Queue, WindowsDieWithTheirThread)
{
    HWND made = nullptr;
    std::thread t([&] {
        made = CreateWindowEx(0, ClassName(0), u"", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    });
    t.join();
    ASSERT_NE(made, nullptr);
    EXPECT_FALSE(IsWindow(made));
    EXPECT_FALSE(PostMessage(made, WM_USER, 0, 0));
}

TEST_F(Queue, KeyboardLayoutTables)
{
    EXPECT_EQ(VkKeyScan(u'a'), 'A');
    EXPECT_EQ(VkKeyScan(u'A'), 0x100 | 'A');
    EXPECT_EQ(VkKeyScan(u'!'), 0x100 | '1');
    EXPECT_EQ(VkKeyScan(u'/'), VK_OEM_2);
    EXPECT_EQ(VkKeyScan(u'\u00e9'), -1);
    EXPECT_EQ(MapVirtualKey('A', MAPVK_VK_TO_VSC), 0x1Eu);
    EXPECT_EQ(MapVirtualKey(0x1E, MAPVK_VSC_TO_VK), static_cast<UINT>('A'));
    EXPECT_EQ(MapVirtualKey(VK_OEM_MINUS, MAPVK_VK_TO_CHAR), static_cast<UINT>('-'));
    EXPECT_EQ(MapVirtualKey(VK_F5, MAPVK_VK_TO_CHAR), 0u);
    // Key messages carry the scan code in bits 16-23.
    LPARAM lp = 0;
    HWND w = Make(WS_POPUP | WS_VISIBLE, RECT{0, 0, 10, 10}, nullptr, [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
        if (m == WM_KEYDOWN) lp = l;
        return std::nullopt;
    });
    env.PumpUntilIdle();
    win::testing::KeyPress('Q');
    env.PumpUntilIdle();
    EXPECT_EQ((lp >> 16) & 0xFF, 0x10);
    EXPECT_EQ(lp & 0xFFFF, 1) << "repeat count";
    DestroyWindow(w);
}

TEST_F(Queue, WaitingForHandlesOrInput)
{
    HANDLE ev = CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ASSERT_TRUE(ev);
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 10, QS_ALLINPUT), WAIT_TIMEOUT);
    std::thread setter([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        SetEvent(ev);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_ALLINPUT), WAIT_OBJECT_0);
    setter.join();
    std::thread poster([tid = win::CurrentThreadId()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostThreadMessage(tid, WM_USER, 0, 0);
    });
    EXPECT_EQ(MsgWaitForMultipleObjects(1, &ev, FALSE, 5000, QS_POSTMESSAGE), WAIT_OBJECT_0 + 1);
    poster.join();
    MSG m;
    EXPECT_TRUE(PeekMessage(&m, nullptr, WM_USER, WM_USER, PM_REMOVE));
    CloseHandle(ev);
}

TEST_F(Queue, SendsToAnotherThreadCanTimeOutOrNotWait)
{
    std::atomic<HWND> other{nullptr};
    std::atomic<bool> pump{false}, stop{false};
    std::atomic<int> notified{0};
    std::thread t([&] {
        Pending() = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
            if (m == WM_USER + 2) ++notified;
            return m == WM_USER ? std::optional<LRESULT>(7) : std::nullopt;
        };
        other = CreateWindowEx(0, ClassName(0), u"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
        while (!pump) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        MSG m;
        while (!stop) {
            while (PeekMessage(&m, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(&m);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        DestroyWindow(other.load());
    });
    while (!other) std::this_thread::yield();
    DWORD_PTR result = 0;
    EXPECT_EQ(SendMessageTimeout(other, WM_USER, 0, 0, SMTO_NORMAL, 30, &result), 0) << "the other thread is not listening";
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);
    EXPECT_TRUE(SendNotifyMessage(other, WM_USER + 2, 0, 0)) << "returns without waiting";
    pump = true;
    EXPECT_EQ(SendMessageTimeout(other, WM_USER, 0, 0, SMTO_NORMAL, 5000, &result), 1);
    EXPECT_EQ(result, 7u);
    EXPECT_EQ(notified.load(), 1);
    stop = true;
    t.join();
}
