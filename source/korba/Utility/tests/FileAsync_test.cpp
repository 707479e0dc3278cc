#include "Utility/FileAsync.h"
#include "Utility/UrlTempFileCache.h"

#include "LoopbackHttpServer.h"
#include "TestFolder.h"
#include "UIThreadPump.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using download::FileAsync;

namespace {

// The real downloader behind a gate: a transfer starts only once the gate has been opened for
// it, so that a test can queue requests while the worker is known to be busy.
class GatedDownloader : public download::Downloader {
public:
    bool CanDownload(const VX::URI& source) override { return m_real.CanDownload(source); }
    bool DownloadToFile(const VX::URI& source, const VX::URI& target) override
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_started.push_back(source.ToString().str());
        m_changed.notify_all();
        m_changed.wait(guard, [&] { return m_open > 0; });
        --m_open;
        guard.unlock();
        return m_real.DownloadToFile(source, target);
    }
    void Download(const VX::URI& source, download::DownloadCallback& callback) override
    {
        m_real.Download(source, callback);
    }

    void Open(int transfers)
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_open += transfers;
        m_changed.notify_all();
    }
    void WaitForStarts(size_t count)
    {
        std::unique_lock<std::mutex> guard(m_lock);
        m_changed.wait(guard, [&] { return m_started.size() >= count; });
    }
    std::vector<std::string> Started()
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_started;
    }

private:
    download::CurlDownloader m_real;
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::vector<std::string> m_started;
    int m_open = 0;
};

struct FileAsyncTest : ::testing::Test {
    TestFolder folder;
    LoopbackHttpServer server;
    UrlTempFileCache cache{100, folder.win};
    TestMainWindow window;
    GatedDownloader* gate = nullptr;
    CountedHandle<download::Downloader> downloader;   // keeps the gate alive past the queue
    std::unique_ptr<FileAsync> queue;
    std::vector<std::string> calls;   // "name:content" per callback, in delivery order
    int completionMessages = 0;

    void MakeQueue(bool gated)
    {
        if (gated) {
            gate = new GatedDownloader;
            downloader = CountedHandle<download::Downloader>(gate);
        } else {
            downloader = CountedHandle<download::Downloader>(new download::CurlDownloader);
        }
        queue = std::make_unique<FileAsync>(&cache, [handle = downloader] { return handle; });
        window.On(FileAsync::kCompletionMessage, [this](WPARAM, LPARAM) {
            ++completionMessages;
            if (queue)   // as the main frame does with the single queue, which may be gone
                queue->DeliverCompleted();
        });
    }
    void TearDown() override
    {
        if (gate)
            gate->Open(100);
        // Joins the worker so that no transfer outlives the server.
        apphost::SetApplicationExiting(true);
        queue.reset();
        apphost::SetApplicationExiting(false);
    }

    VX::URI Serve(const std::string& path, const std::string& body)
    {
        server.Set(path, {200, "OK", body, {}, 0});
        return VX::URI(server.Url(path).c_str());
    }
    FileAsync::Callback Record(const std::string& name)
    {
        return [this, name](const std::u16string& path) {
            std::string content = "<empty>";
            if (!path.empty()) {
                std::string host;
                win::WinPathToHost(path, host);
                content = ReadHostFile(host);
            }
            calls.push_back(name + ":" + content);
        };
    }
    bool WaitForCalls(size_t count)
    {
        return window.PumpUntil([&] { return calls.size() >= count; });
    }
};

} // namespace

TEST_F(FileAsyncTest, DownloadsOnTheWorkerAndCallsBackOnTheUIThread)
{
    MakeQueue(false);
    const VX::URI css = Serve("/site/style.css", "body{}");
    std::thread::id callbackThread;
    std::u16string localPath;
    ASSERT_TRUE(queue->Download(css, this, [&](const std::u16string& path) {
        callbackThread = std::this_thread::get_id();
        localPath = path;
    }));
    ASSERT_TRUE(window.PumpUntil([&] { return !localPath.empty(); }));
    EXPECT_EQ(callbackThread, std::this_thread::get_id());
    EXPECT_EQ(localPath.substr(localPath.size() - 4), u".css");
    std::string host;
    ASSERT_TRUE(win::WinPathToHost(localPath, host));
    EXPECT_EQ(ReadHostFile(host), "body{}");
    EXPECT_EQ(cache.Lookup(css).ToLocalPath().wstr(), localPath);

    // A cached URL costs no transfer; its callback waits for the completion message.
    bool called = false;
    ASSERT_TRUE(queue->Download(css, this, [&](const std::u16string& path) {
        called = true;
        EXPECT_EQ(path, localPath);
    }));
    EXPECT_FALSE(called);
    ASSERT_TRUE(window.PumpUntil([&] { return called; }));
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(FileAsyncTest, RefusesOtherThreadsExitAndEmptyCallbacks)
{
    MakeQueue(false);
    const VX::URI css = Serve("/a.css", "a");
    struct Probe {
        bool* destroyed;
        ~Probe() { *destroyed = true; }
    };
    bool destroyed = false;
    auto probe = std::make_shared<Probe>(Probe{&destroyed});
    bool called = false;
    FileAsync::Callback callback = [probe, &called](const std::u16string&) { called = true; };
    probe.reset();

    bool accepted = true;
    std::thread([&] { accepted = queue->Download(css, this, std::move(callback)); }).join();
    EXPECT_FALSE(accepted);
    EXPECT_TRUE(destroyed) << "a refused callback is destroyed";

    apphost::SetApplicationExiting(true);
    EXPECT_FALSE(queue->Download(css, this, [&](const std::u16string&) { called = true; }));
    apphost::SetApplicationExiting(false);
    EXPECT_FALSE(queue->Download(css, this, FileAsync::Callback()));

    window.PumpPending();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    window.PumpPending();
    EXPECT_FALSE(called);
    EXPECT_EQ(server.Requests(), 0);
}

TEST_F(FileAsyncTest, NewestWaitingRequestIsServedFirst)
{
    MakeQueue(true);
    const VX::URI running = Serve("/running.css", "R");
    ASSERT_TRUE(queue->Download(running, this, Record("running")));
    gate->WaitForStarts(1);
    for (const char* name : {"A", "B", "C"})
        ASSERT_TRUE(queue->Download(Serve(std::string("/") + name + ".css", name), this, Record(name)));
    gate->Open(4);
    ASSERT_TRUE(WaitForCalls(4));
    EXPECT_EQ(calls, (std::vector<std::string>{"running:R", "C:C", "B:B", "A:A"}));
}

TEST_F(FileAsyncTest, SameUrlTwiceIsFetchedOnceForBoth)
{
    MakeQueue(true);
    const VX::URI css = Serve("/same.css", "S");
    {
        // Both are queued before the worker can look at the list.
        FileAsync::UIThreadScopedLock lock(*queue);
        ASSERT_TRUE(queue->Download(css, this, Record("first")));
        ASSERT_TRUE(queue->Download(css, this, Record("second")));
    }
    gate->Open(2);
    ASSERT_TRUE(WaitForCalls(2));
    EXPECT_EQ(calls, (std::vector<std::string>{"second:S", "first:S"}));
    EXPECT_EQ(gate->Started().size(), 1u);
    EXPECT_EQ(server.Requests(), 1);
}

TEST_F(FileAsyncTest, CallbacksMayQueueAndCancel)
{
    MakeQueue(false);
    const VX::URI a = Serve("/a.css", "A");
    const VX::URI b = Serve("/b.css", "B");
    int owner1 = 0, owner2 = 0;
    ASSERT_TRUE(queue->Download(a, &owner1, Record("a")));
    ASSERT_TRUE(WaitForCalls(1));

    // From inside a callback: a cached request is accepted without a deadlock and delivered
    // in the same pass; a cancel of another owner's completed request drops it.
    ASSERT_TRUE(queue->Download(a, &owner1, [&](const std::u16string&) {
        calls.push_back("outer");
        EXPECT_TRUE(queue->Download(a, &owner1, Record("inner")));
        queue->Cancel(&owner2);
    }));
    ASSERT_TRUE(queue->Download(a, &owner2, Record("other")));
    const int before = completionMessages;
    ASSERT_TRUE(window.PumpUntil([&] { return completionMessages >= before + 2; }));
    window.PumpPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"a:A", "outer", "inner:A"}));

    // A callback that cancels its own owner ends its request once.
    calls.clear();
    ASSERT_TRUE(queue->Download(b, &owner1, [&](const std::u16string&) {
        calls.push_back("self");
        queue->Cancel(&owner1);
    }));
    ASSERT_TRUE(WaitForCalls(1));
    window.PumpPending();
    EXPECT_EQ(calls, (std::vector<std::string>{"self"}));
}

TEST_F(FileAsyncTest, CancelDuringTransferKeepsTheFileButCallsNothing)
{
    MakeQueue(true);
    const VX::URI css = Serve("/slow.css", "SLOW");
    int owner = 0;
    ASSERT_TRUE(queue->Download(css, &owner, Record("cancelled")));
    gate->WaitForStarts(1);
    queue->Cancel(&owner);
    gate->Open(1);
    // The worker still reports its (dropped) completion.
    ASSERT_TRUE(window.PumpUntil([&] { return completionMessages >= 1; }));
    EXPECT_TRUE(calls.empty());

    ASSERT_TRUE(queue->Download(css, &owner, Record("later")));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(calls, (std::vector<std::string>{"later:SLOW"}));
    EXPECT_EQ(gate->Started().size(), 1u);
}

TEST_F(FileAsyncTest, FailedTransferGivesAnEmptyPath)
{
    MakeQueue(false);
    server.Set("/cut.css", {200, "OK", "par", {}, 100});   // closes before the announced end
    const VX::URI cut(server.Url("/cut.css").c_str());
    ASSERT_TRUE(queue->Download(cut, this, Record("cut")));
    ASSERT_TRUE(WaitForCalls(1));
    EXPECT_EQ(calls[0], "cut:<empty>");
    // The failed URL stays mapped; a later request is answered from the cache.
    EXPECT_TRUE(cache.Contains(cut));
}

TEST_F(FileAsyncTest, QueueDestroyedWithWorkAndWithoutWaiting)
{
    MakeQueue(true);
    const VX::URI css = Serve("/gone.css", "G");
    ASSERT_TRUE(queue->Download(css, this, Record("gone")));
    gate->WaitForStarts(1);
    // Not exiting: the queue goes at once; the worker finishes its transfer on its own copy.
    queue.reset();
    gate->Open(1);
    // Its file is recorded, its result dropped.
    ASSERT_TRUE(window.PumpUntil([&] { return cache.Contains(css); }));
    window.PumpPending();
    EXPECT_TRUE(calls.empty());
}

TEST(FileAsyncInstanceTest, SingleQueueUntilDestroyed)
{
    FileAsync* first = FileAsync::Instance();
    ASSERT_NE(first, nullptr);
    std::vector<FileAsync*> seen(4);
    std::vector<std::thread> threads;
    for (auto& slot : seen)
        threads.emplace_back([&slot] { slot = FileAsync::Instance(); });
    for (auto& t : threads)
        t.join();
    for (FileAsync* q : seen)
        EXPECT_EQ(q, first);
    FileAsync::Destroy();
    EXPECT_EQ(FileAsync::Instance(), nullptr);
}
