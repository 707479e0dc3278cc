#include "DocumentModel/KorbaSelectionManager.h"
#include "DocumentModel/RunFactory.h"
#include "SelectionFakes.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Log = std::vector<std::pair<std::string, uint32_t>>;

IKorbaDoc* Doc(int n) { return reinterpret_cast<IKorbaDoc*>(static_cast<uintptr_t>(0x1000 * n)); }
HWND View(int n) { return reinterpret_cast<HWND>(static_cast<uintptr_t>(0x100 * n)); }

class SelectionManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        root = UserRunFactory().CreateList(RunKindList, 0, nullptr, nullptr);
        for (int i = 0; i < 3; ++i) {
            RunTag* t = UserRunFactory().CreateTag(TagIds::P, nullptr, nullptr);
            Run::AppendChild(root, t);
            runs.push_back(t);
        }
        home.mainManager = &main;
        home.liveViewManager = &live;
        home.activeManager = &main;
        provider.document = Doc(1);
        provider.view = View(1);
        provider.range = RangeOn(0);
    }
    void TearDown() override {
        UserRunFactory().DestroyDescendants(root);
        UserRunFactory().DestroyRun(root);
    }
    RunRange RangeOn(int i) {
        RunRange r;
        r.Init(runs[static_cast<size_t>(i)], 0, runs[static_cast<size_t>(i)], -1, 2);
        return r;
    }
    IKorbaSelectionManager::ListenerCookie* Listen(IKorbaSelectionManager& m, FakeListener& l, int priority) {
        IKorbaSelectionManager::ListenerCookie* cookie = nullptr;
        EXPECT_EQ(m.AddListener(&l, priority, &cookie, false), S_OK);
        return cookie;
    }

    FakeListener& NewListener(const char* name) { return listeners.emplace_back(name, &log); }

    Log log;
    // Listeners outlive the managers, which release their registrations when destroyed.
    std::deque<FakeListener> listeners;
    FakeIdleProcessor idle;
    SelectionManagerHome home;
    KorbaSelectionManager main{&home, false};
    KorbaSelectionManager live{&home, true};
    RunList* root = nullptr;
    std::vector<::Run*> runs;
    FakeProvider provider;
};

} // namespace

TEST_F(SelectionManagerTest, RequestsBeforeIdleGiveOneSynchronisation) {
    FakeListener& a = NewListener("a");
    Listen(main, a, 0);
    IKorbaSelectionManager::ProviderCookie* cookie = nullptr;
    ASSERT_EQ(main.AddProvider(&provider, &cookie), S_OK);
    main.RequestSync();
    main.RequestSync();
    EXPECT_EQ(idle.RunOnce(), 0);
    EXPECT_EQ(provider.fetches, 1);
    const uint32_t all = SelectionProviderChanged | SelectionDocumentChanged | SelectionRangeChanged |
                         SelectionViewChanged | SelectionFinal;
    EXPECT_EQ(log, (Log{{"a", all}}));

    // Nothing changed and nothing asked: no notification.
    idle.RunOnce();
    EXPECT_EQ(log.size(), 1u);
    // A new range is the only change reported.
    provider.range = RangeOn(1);
    idle.RunOnce();
    EXPECT_EQ(log.back(), (std::pair<std::string, uint32_t>{"a", SelectionRangeChanged | SelectionFinal}));

    IKorbaSelection* selection = nullptr;
    ASSERT_EQ(main.GetSelection(&selection), S_OK);
    IKorbaDoc* doc = nullptr;
    RunRange range;
    HWND view = nullptr;
    selection->GetSelection(&doc, &range, &view);
    EXPECT_EQ(doc, Doc(1));
    EXPECT_EQ(view, View(1));
    EXPECT_TRUE(range.Equals(RangeOn(1)));
    SelectionProvider* got = nullptr;
    EXPECT_EQ(selection->GetProvider(&got), S_OK);
    EXPECT_EQ(got, &provider);

    // A provider that cannot answer: the query fails, the listeners learn of
    // the loss.
    provider.result = E_FAIL;
    EXPECT_EQ(main.GetSelection(&selection), E_FAIL);
    main.SynchronizeNow();
    EXPECT_EQ(log.back().second, SelectionDocumentChanged | SelectionRangeChanged | SelectionViewChanged | SelectionFinal);
}

TEST_F(SelectionManagerTest, DeferrerHoldsSynchronisationBack) {
    FakeListener& a = NewListener("a");
    Listen(main, a, 0);
    IKorbaSelectionManager::ProviderCookie* cookie = nullptr;
    main.AddProvider(&provider, &cookie);
    {
        IKorbaSelectionManager::StSelectionSyncDeferrer defer(&main);
        defer.synchronizeOnEnd = 1;
        main.RequestSync();
        EXPECT_TRUE(main.Synchronize(false));
        EXPECT_EQ(provider.fetches, 0);
        defer.End();
        EXPECT_EQ(log.size(), 1u);
    }
    EXPECT_EQ(log.size(), 1u);  // a second end does nothing
    EXPECT_EQ(provider.fetches, 1);
}

TEST_F(SelectionManagerTest, ListenersByPriority) {
    FakeListener& five = NewListener("5");
    FakeListener& tenA = NewListener("10a");
    FakeListener& tenB = NewListener("10b");
    Listen(main, five, 5);
    Listen(main, tenA, 10);
    auto* cookieB = Listen(main, tenB, 10);
    main.RequestSync();
    main.SynchronizeNow();
    std::vector<std::string> order;
    for (auto& [name, flags] : log) order.push_back(name);
    EXPECT_EQ(order, (std::vector<std::string>{"10a", "10b", "5"}));

    int32_t old = 0;
    EXPECT_EQ(main.SetListenerPriority(cookieB, 10, &old), 1);
    EXPECT_EQ(old, 10);
    EXPECT_EQ(main.SetListenerPriority(cookieB, 20, &old), S_OK);
    log.clear();
    main.RequestSync();
    main.SynchronizeNow();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.front().first, "10b");

    IKorbaSelectionManager::ListenerCookie* taken = cookieB;
    EXPECT_EQ(main.AddListener(&tenB, 0, &taken, false), E_INVALIDARG);
    EXPECT_EQ(main.RemoveListener(nullptr), E_INVALIDARG);
}

TEST_F(SelectionManagerTest, ListenersChangingDuringNotification) {
    FakeListener& first = NewListener("first");
    FakeListener& second = NewListener("second");
    FakeListener& third = NewListener("third");
    auto* c1 = Listen(main, first, 3);
    auto* c2 = Listen(main, second, 2);
    Listen(main, third, 1);
    // The first drops itself and moves the second last; the pass goes on.
    first.onCall = [&] {
        main.RemoveListener(c1);
        main.SetListenerPriority(c2, 0, nullptr);
    };
    main.RequestSync();
    main.SynchronizeNow();
    ASSERT_EQ(log.size(), 3u);
    log.clear();
    main.RequestSync();
    main.SynchronizeNow();
    EXPECT_EQ(log, (Log{{"third", SelectionFinal}, {"second", SelectionFinal}}));
    EXPECT_EQ(first.registrationCount, 0);
}

TEST_F(SelectionManagerTest, RemovingTheNotifiedProviderAbortsThePass) {
    FakeListener& a = NewListener("a");
    FakeListener& b = NewListener("b");
    Listen(main, a, 2);
    Listen(main, b, 1);
    FakeProvider other;
    other.range = RangeOn(2);
    IKorbaSelectionManager::ProviderCookie *c1 = nullptr, *c2 = nullptr;
    main.AddProvider(&other, &c2);
    main.AddProvider(&provider, &c1);
    bool removed = false;
    a.onCall = [&] {
        if (!removed) {
            removed = true;
            main.RemoveProvider(c1);
        }
    };
    main.RequestSync();
    main.SynchronizeNow();
    // "b" never heard of the removed provider's selection; the follow-up
    // synchronisation fetched from the remaining one.
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[0].first, "a");
    EXPECT_EQ(log[1].first, "a");
    EXPECT_EQ(log[2].first, "b");
    IKorbaSelection* selection = nullptr;
    ASSERT_EQ(main.GetSelection(&selection), S_OK);
    SelectionProvider* got = nullptr;
    selection->GetProvider(&got);
    EXPECT_EQ(got, &other);
}

TEST_F(SelectionManagerTest, StaleSelectionGetsAPreliminaryNotification) {
    FakeListener& a = NewListener("a");
    Listen(main, a, 0);
    IKorbaSelectionManager::ProviderCookie* cookie = nullptr;
    main.AddProvider(&provider, &cookie);
    main.RequestSync();
    main.SynchronizeNow();
    log.clear();
    // The selected run dies; the provider now selects another.
    ::Run* dead = runs[0];
    UserRunFactory().DestroyRun(dead);
    runs[0] = nullptr;
    provider.range = RangeOn(1);
    main.SynchronizeNow();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].second, SelectionRangeChanged | SelectionPreliminary);
    EXPECT_EQ(log[1].second, SelectionRangeChanged | SelectionFinal);

    // A selection never hands out a document that died after it was fetched.
    IKorbaSelection* selection = nullptr;
    ASSERT_EQ(main.GetSelection(&selection), S_OK);
    KorbaSelectionManager::DocumentDestroyed(Doc(1));
    IKorbaDoc* doc = Doc(9);
    selection->GetSelection(&doc, nullptr, nullptr);
    EXPECT_EQ(doc, nullptr);
}

TEST_F(SelectionManagerTest, AnnouncementsAndReset) {
    FakeListener& a = NewListener("a");
    Listen(main, a, 0);
    IKorbaSelectionManager::ProviderCookie *cookie = nullptr, *other = nullptr;
    FakeProvider second;
    main.AddProvider(&second, &other);
    main.AddProvider(&provider, &cookie);
    main.RequestSync();
    main.SynchronizeNow();
    log.clear();
    EXPECT_EQ(main.AnnounceSelectionChange(other, SelectionRangeChanged), 1);
    EXPECT_EQ(main.AnnounceSelectionChange(cookie, SelectionRangeChanged | SelectionFinal), S_OK);
    EXPECT_EQ(main.AnnounceSelectionChange(cookie, SelectionRangeChanged), 1);
    EXPECT_EQ(log, (Log{{"a", SelectionRangeChanged | SelectionPreliminary}}));
    EXPECT_EQ(main.AnnounceSelectionChange(nullptr, 0), E_INVALIDARG);
    // The next fetch clears the pending mark.
    main.SynchronizeNow();
    EXPECT_EQ(main.AnnounceSelectionChange(cookie, SelectionViewChanged), S_OK);

    log.clear();
    EXPECT_EQ(main.ResetSelection(cookie), S_OK);
    EXPECT_EQ(log, (Log{{"a", SelectionAllChangedPreliminary}}));
    EXPECT_EQ(main.CommittedSelection().range.kind, 0);
}

TEST_F(SelectionManagerTest, ProviderLocking) {
    FakeProvider second;
    IKorbaSelectionManager::ProviderCookie *c1 = nullptr, *c2 = nullptr;
    main.AddProvider(&provider, &c1);
    main.AddProvider(&second, &c2);
    EXPECT_EQ(main.LockProvider(c1), S_OK);
    EXPECT_EQ(main.LockProvider(c1), 1);
    EXPECT_EQ(main.LockProvider(c2), E_FAIL);
    EXPECT_EQ(main.SetActiveProvider(c2), S_OK);  // moves to the front, the lock holds
    main.SynchronizeNow();
    EXPECT_EQ(provider.fetches, 1);
    EXPECT_EQ(second.fetches, 0);
    EXPECT_EQ(main.UnlockProvider(c2), E_FAIL);
    EXPECT_EQ(main.UnlockProvider(c1), 1);
    EXPECT_EQ(main.UnlockProvider(c1), S_OK);
    main.SynchronizeNow();
    EXPECT_EQ(second.fetches, 1);
    EXPECT_EQ(main.SetActiveProvider(c2), 1);
    EXPECT_EQ(main.UnlockProvider(c1), E_FAIL);

    // Removing a locked provider frees the lock with it.
    EXPECT_EQ(main.LockProvider(c2), S_OK);
    EXPECT_EQ(main.RemoveProvider(c2), S_OK);
    main.SynchronizeNow();
    EXPECT_EQ(provider.fetches, 2);
    EXPECT_EQ(main.RemoveProvider(nullptr), E_INVALIDARG);
}

TEST_F(SelectionManagerTest, TwoManagers) {
    FakeListener& both = NewListener("both");
    FakeListener& mainOnly = NewListener("main");
    FakeListener& liveOnly = NewListener("live");
    Listen(main, both, 0);
    Listen(live, both, 0);
    Listen(main, mainOnly, 0);
    Listen(live, liveOnly, 0);

    // Main active: the live manager tells nobody; main tells everyone of its own.
    live.RequestSync();
    live.Synchronize(false);
    EXPECT_TRUE(log.empty() || log.front().first != "live");
    log.clear();

    FakeProvider generated;
    IKorbaSelectionManager::ProviderCookie* liveCookie = nullptr;
    live.AddProvider(&generated, &liveCookie);
    EXPECT_EQ(live.SetActiveProvider(liveCookie), S_OK);
    EXPECT_EQ(home.activeManager, &live);
    main.RequestSync();
    main.Synchronize(false);
    // Main is inactive: the shared listener hears only the active manager,
    // main's own listener still hears main.
    std::vector<std::string> heard;
    for (auto& [name, flags] : log) heard.push_back(name);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "main"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "live"), 1);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "both"), 1);

    // The live browser view's designated listener hears main while live is active.
    static FakeListener* designated;
    designated = &both;
    SelectionHooks().liveViewDesignatedListener = [] { return static_cast<SelectionListener*>(designated); };
    log.clear();
    main.RequestSync();
    main.Synchronize(false);
    heard.clear();
    for (auto& [name, flags] : log) heard.push_back(name);
    EXPECT_EQ(std::count(heard.begin(), heard.end(), "both"), 2);
    SelectionHooks().liveViewDesignatedListener = nullptr;

    // Removing the live manager's last provider hands the role back.
    EXPECT_EQ(live.RemoveProvider(liveCookie), S_OK);
    EXPECT_EQ(home.activeManager, &main);
    // The inactive live manager's idle handler retires.
    EXPECT_TRUE(IsIdleHandlerRegistered(&live.GetIdleHandler()));
    idle.RunOnce();
    EXPECT_FALSE(IsIdleHandlerRegistered(&live.GetIdleHandler()));
    EXPECT_TRUE(IsIdleHandlerRegistered(&main.GetIdleHandler()));
}
