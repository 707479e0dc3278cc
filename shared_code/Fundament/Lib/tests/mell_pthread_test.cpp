#include "Fundament/mell_pthread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <ctime>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

mell_timespec InMilliseconds(int64_t ms)
{
    timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    int64_t ns = int64_t(now.tv_sec) * 1000000000LL + now.tv_nsec + ms * 1000000LL;
    return mell_timespec{static_cast<int32_t>(ns / 1000000000LL), static_cast<int32_t>(ns % 1000000000LL)};
}

int64_t ElapsedMs(Clock::time_point since)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count();
}

// Spins (with short sleeps) until the predicate holds or two seconds pass.
template <typename Predicate>
bool Eventually(Predicate predicate)
{
    const auto until = Clock::now() + std::chrono::seconds(2);
    while (!predicate()) {
        if (Clock::now() > until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

} // namespace

TEST(MellThread, CreateJoinDetachAndExitCodes)
{
    static std::atomic<mell_pthread_t> seenId{0};
    mell_pthread_t id = 0;
    ASSERT_EQ(mell_pthread_create(&id, nullptr, [](void*) -> void* {
        seenId = mell_pthread_self();
        return reinterpret_cast<void*>(uintptr_t(0x1234567890ABCDEFull));
    }, nullptr), 0);
    void* value = nullptr;
    ASSERT_EQ(mell_pthread_join(id, &value), 0);
    EXPECT_EQ(seenId.load(), id);
    // Exit codes are 32-bit, zero-extended.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value), uintptr_t(0x90ABCDEFu));
    EXPECT_EQ(mell_pthread_join(id, &value), -1);   // the entry is gone

    ASSERT_EQ(mell_pthread_create(&id, nullptr, [](void*) -> void* { return nullptr; }, nullptr), 0);
    EXPECT_EQ(mell_pthread_detach(id), 0);
    EXPECT_EQ(mell_pthread_detach(id), -1);
    EXPECT_EQ(mell_pthread_join(id, nullptr), -1);
    EXPECT_EQ(mell_pthread_join(mell_pthread_self(), nullptr), -1);
}

TEST(MellThread, ExitValueReachesTheJoiner)
{
    mell_pthread_t id = 0;
    ASSERT_EQ(mell_pthread_create(&id, nullptr, [](void* arg) -> void* {
        mell_pthread_exit(arg);
    }, reinterpret_cast<void*>(uintptr_t(77))), 0);
    void* value = nullptr;
    ASSERT_EQ(mell_pthread_join(id, &value), 0);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(value), 77u);
}

TEST(MellMutex, StaticInitialiserUnderContention)
{
    static mell_pthread_mutex_t mutex;
    static long counter;
    mutex = MELL_PTHREAD_MUTEX_INITIALIZER;
    counter = 0;
    constexpr int kThreads = 8;
    constexpr int kRounds = 20000;
    std::vector<mell_pthread_t> ids(kThreads);
    for (auto& id : ids)
        ASSERT_EQ(mell_pthread_create(&id, nullptr, [](void*) -> void* {
            for (int i = 0; i < kRounds; ++i) {
                mell_pthread_mutex_lock(&mutex);
                mell_pthread_mutex_lock(&mutex);   // recursive
                ++counter;
                mell_pthread_mutex_unlock(&mutex);
                mell_pthread_mutex_unlock(&mutex);
            }
            return nullptr;
        }, nullptr), 0);
    for (auto id : ids)
        ASSERT_EQ(mell_pthread_join(id, nullptr), 0);
    EXPECT_EQ(counter, long(kThreads) * kRounds);
    EXPECT_NE(mutex, MELL_PTHREAD_MUTEX_INITIALIZER);
    EXPECT_EQ(mell_pthread_mutex_destroy(&mutex), 0);
    EXPECT_EQ(mutex, nullptr);
}

TEST(MellMutex, RecursiveLockMustBeReleasedAsOftenAsTaken)
{
    mell_pthread_mutex_t mutex = nullptr;
    ASSERT_EQ(mell_pthread_mutex_init(&mutex, nullptr), 0);
    ASSERT_EQ(mell_pthread_mutex_lock(&mutex), 0);
    ASSERT_EQ(mell_pthread_mutex_lock(&mutex), 0);

    std::atomic<bool> acquired{false};
    std::thread other([&] {
        mell_pthread_mutex_lock(&mutex);
        acquired = true;
        mell_pthread_mutex_unlock(&mutex);
    });
    mell_pthread_mutex_unlock(&mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_FALSE(acquired);
    mell_pthread_mutex_unlock(&mutex);
    EXPECT_TRUE(Eventually([&] { return acquired.load(); }));
    other.join();
    EXPECT_EQ(mell_pthread_mutex_destroy(&mutex), 0);

    mell_pthread_mutex_t untouched = MELL_PTHREAD_MUTEX_INITIALIZER;
    EXPECT_EQ(mell_pthread_mutex_destroy(&untouched), 0);
    EXPECT_EQ(untouched, nullptr);
    EXPECT_EQ(mell_pthread_mutexattr_init(nullptr), 0);
    EXPECT_EQ(mell_pthread_mutexattr_settype(nullptr, 1), 0);
}

namespace {

struct Waiters {
    mell_pthread_mutex_t mutex = MELL_PTHREAD_MUTEX_INITIALIZER;
    mell_pthread_cond_t cond = MELL_PTHREAD_COND_INITIALIZER;
    int queued = 0;
    std::vector<int> woken;
    int released = 0;
    struct Start {
        Waiters* waiters;
        int index;
    };

    static void* Wait(void* raw)
    {
        auto* start = static_cast<Start*>(raw);
        Waiters& w = *start->waiters;
        mell_pthread_mutex_lock(&w.mutex);
        ++w.queued;
        while (true) {
            mell_pthread_cond_wait(&w.cond, &w.mutex);
            if (w.released > 0) {
                --w.released;
                break;
            }
        }
        w.woken.push_back(start->index);
        mell_pthread_mutex_unlock(&w.mutex);
        return nullptr;
    }

    int Queued()
    {
        mell_pthread_mutex_lock(&mutex);
        const int n = queued;
        mell_pthread_mutex_unlock(&mutex);
        return n;
    }

    size_t Woken()
    {
        mell_pthread_mutex_lock(&mutex);
        const size_t n = woken.size();
        mell_pthread_mutex_unlock(&mutex);
        return n;
    }

    ~Waiters()
    {
        mell_pthread_cond_destroy(&cond);
        mell_pthread_mutex_destroy(&mutex);
    }
};

} // namespace

TEST(MellCondition, SignalWakesInArrivalOrder)
{
    constexpr int kWaiters = 6;
    Waiters w;
    std::vector<Waiters::Start> starts;
    for (int i = 0; i < kWaiters; ++i)
        starts.push_back({&w, i});
    std::vector<mell_pthread_t> ids(kWaiters);
    for (int i = 0; i < kWaiters; ++i) {
        ASSERT_EQ(mell_pthread_create(&ids[i], nullptr, Waiters::Wait, &starts[i]), 0);
        // Seeing the count under the mutex means the waiter is queued: a wait enqueues
        // before it lets the mutex go.
        ASSERT_TRUE(Eventually([&] { return w.Queued() == i + 1; }));
    }
    for (int i = 0; i < kWaiters; ++i) {
        mell_pthread_mutex_lock(&w.mutex);
        ++w.released;
        mell_pthread_mutex_unlock(&w.mutex);
        ASSERT_EQ(mell_pthread_cond_signal(&w.cond), 0);
        ASSERT_TRUE(Eventually([&] { return w.Woken() == size_t(i + 1); }));
    }
    for (auto id : ids)
        mell_pthread_join(id, nullptr);
    EXPECT_EQ(w.woken, (std::vector<int>{0, 1, 2, 3, 4, 5}));
}

TEST(MellCondition, BroadcastWakesEveryQueuedWaiter)
{
    constexpr int kWaiters = 5;
    Waiters w;
    std::vector<Waiters::Start> starts;
    for (int i = 0; i < kWaiters; ++i)
        starts.push_back({&w, i});
    std::vector<mell_pthread_t> ids(kWaiters);
    for (int i = 0; i < kWaiters; ++i)
        ASSERT_EQ(mell_pthread_create(&ids[i], nullptr, Waiters::Wait, &starts[i]), 0);
    ASSERT_TRUE(Eventually([&] { return w.Queued() == kWaiters; }));
    mell_pthread_mutex_lock(&w.mutex);
    w.released = kWaiters;
    mell_pthread_mutex_unlock(&w.mutex);
    ASSERT_EQ(mell_pthread_cond_broadcast(&w.cond), 0);
    for (auto id : ids)
        ASSERT_EQ(mell_pthread_join(id, nullptr), 0);
    EXPECT_EQ(w.woken.size(), size_t(kWaiters));
}

TEST(MellCondition, TimedWaits)
{
    mell_pthread_mutex_t mutex = MELL_PTHREAD_MUTEX_INITIALIZER;
    mell_pthread_cond_t cond = MELL_PTHREAD_COND_INITIALIZER;
    // Signal and broadcast with nobody waiting leave nothing behind for a later waiter.
    EXPECT_EQ(mell_pthread_cond_signal(&cond), 0);
    EXPECT_EQ(mell_pthread_cond_broadcast(&cond), 0);

    mell_pthread_mutex_lock(&mutex);
    auto start = Clock::now();
    const mell_timespec past = InMilliseconds(-5000);
    EXPECT_EQ(mell_pthread_cond_timedwait(&cond, &mutex, &past), 60);
    EXPECT_LT(ElapsedMs(start), 100);

    start = Clock::now();
    const mell_timespec soon = InMilliseconds(150);
    EXPECT_EQ(mell_pthread_cond_timedwait(&cond, &mutex, &soon), 60);
    EXPECT_GE(ElapsedMs(start), 140);
    mell_pthread_mutex_unlock(&mutex);

    // The mutex is held again after a time-out.
    std::atomic<bool> acquired{false};
    mell_pthread_mutex_lock(&mutex);
    const mell_timespec shortly = InMilliseconds(10);
    EXPECT_EQ(mell_pthread_cond_timedwait(&cond, &mutex, &shortly), 60);
    std::thread probe([&] {
        mell_pthread_mutex_lock(&mutex);
        acquired = true;
        mell_pthread_mutex_unlock(&mutex);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_FALSE(acquired);
    mell_pthread_mutex_unlock(&mutex);
    probe.join();

    mell_pthread_cond_destroy(&cond);
    mell_pthread_mutex_destroy(&mutex);
}

// A deadline weeks away must wait, not wrap around into an immediate time-out.
TEST(MellCondition, FarDeadlineWaitsForTheSignal)
{
    mell_pthread_mutex_t mutex = MELL_PTHREAD_MUTEX_INITIALIZER;
    mell_pthread_cond_t cond = MELL_PTHREAD_COND_INITIALIZER;
    std::atomic<int> result{-2};
    std::atomic<bool> waiting{false};
    std::thread waiter([&] {
        mell_pthread_mutex_lock(&mutex);
        waiting = true;
        const mell_timespec weeks = InMilliseconds(int64_t(30) * 24 * 3600 * 1000);
        result = mell_pthread_cond_timedwait(&cond, &mutex, &weeks);
        mell_pthread_mutex_unlock(&mutex);
    });
    ASSERT_TRUE(Eventually([&] { return waiting.load(); }));
    mell_pthread_mutex_lock(&mutex);   // the waiter is queued once it let the mutex go
    mell_pthread_mutex_unlock(&mutex);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_EQ(result.load(), -2);
    mell_pthread_cond_signal(&cond);
    waiter.join();
    EXPECT_EQ(result.load(), 0);
    mell_pthread_cond_destroy(&cond);
    mell_pthread_mutex_destroy(&mutex);
}

// Time-outs racing with signals: a wake-up aimed at a waiter that just timed out is taken
// by that waiter, so no stale wake-up survives into the next wait.
TEST(MellCondition, TimeOutRacingWithSignalsLeavesNoStaleWakeUp)
{
    mell_pthread_mutex_t mutex = MELL_PTHREAD_MUTEX_INITIALIZER;
    mell_pthread_cond_t cond = MELL_PTHREAD_COND_INITIALIZER;
    std::atomic<bool> stop{false};
    std::atomic<int> woken{0}, timedOut{0};
    std::thread waiter([&] {
        for (int i = 0; i < 300; ++i) {
            mell_pthread_mutex_lock(&mutex);
            const mell_timespec deadline = InMilliseconds(1);
            const int rc = mell_pthread_cond_timedwait(&cond, &mutex, &deadline);
            (rc == 0 ? woken : timedOut)++;
            mell_pthread_mutex_unlock(&mutex);
        }
        stop = true;
    });
    std::thread signaller([&] {
        while (!stop) {
            mell_pthread_cond_signal(&cond);
            std::this_thread::yield();
        }
    });
    waiter.join();
    signaller.join();
    EXPECT_EQ(woken + timedOut, 300);

    mell_pthread_mutex_lock(&mutex);
    const mell_timespec deadline = InMilliseconds(50);
    EXPECT_EQ(mell_pthread_cond_timedwait(&cond, &mutex, &deadline), 60);
    mell_pthread_mutex_unlock(&mutex);
    mell_pthread_cond_destroy(&cond);
    mell_pthread_mutex_destroy(&mutex);
}

TEST(MellKeys, PerThreadValuesAndNoDestructors)
{
    mell_pthread_key_t key = 0;
    EXPECT_EQ(mell_pthread_key_create(&key, [](void*) {}), -1);
    ASSERT_EQ(mell_pthread_key_create(&key, nullptr), 0);
    EXPECT_EQ(mell_pthread_getspecific(key), nullptr);
    int mine = 1, theirs = 2;
    ASSERT_EQ(mell_pthread_setspecific(key, &mine), 0);
    std::thread other([&] {
        EXPECT_EQ(mell_pthread_getspecific(key), nullptr);
        mell_pthread_setspecific(key, &theirs);
        EXPECT_EQ(mell_pthread_getspecific(key), &theirs);
    });
    other.join();
    EXPECT_EQ(mell_pthread_getspecific(key), &mine);
    EXPECT_EQ(mell_pthread_key_delete(key), 0);
}

TEST(MellOnce, RunsOnceAndEveryCallerWaitsForIt)
{
    static mell_pthread_once_t once = MELL_PTHREAD_ONCE_INIT;
    static std::atomic<int> runs{0};
    static std::atomic<int> finished{0};
    EXPECT_EQ(mell_pthread_once(nullptr, [] {}), 22);
    EXPECT_EQ(mell_pthread_once(&once, nullptr), 22);

    constexpr int kThreads = 8;
    std::vector<std::thread> threads;
    std::atomic<int> sawUnfinished{0};
    for (int i = 0; i < kThreads; ++i)
        threads.emplace_back([&] {
            EXPECT_EQ(mell_pthread_once(&once, [] {
                ++runs;
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
                finished = 1;
            }), 0);
            if (finished.load() != 1)
                ++sawUnfinished;
        });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(runs.load(), 1);
    EXPECT_EQ(sawUnfinished.load(), 0);
    EXPECT_EQ(mell_pthread_once(&once, [] { ++runs; }), 0);
    EXPECT_EQ(runs.load(), 1);
}
