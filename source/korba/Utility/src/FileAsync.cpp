#include "Utility/FileAsync.h"

#include "Utility/ApplicationHost.h"
#include "Utility/UrlTempFileCache.h"

#include "win/WinUser.h"

#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>
#include <boost/thread/thread.hpp>

#include <atomic>
#include <list>
#include <mutex>

namespace download {

using RequestList = std::list<FileAsync::RequestHandle>;

struct FileAsync::Shared {
    UrlTempFileCache* cache = nullptr;
    DownloaderSource downloaders;

    bool workerStarted = false;
    bool stopped = false;   // the queue is gone: the worker ends at its next wake-up
    RequestList pending;
    RequestList inProgress;
    RequestList completed;
    boost::thread worker;
    boost::mutex lock;
    boost::condition_variable wakeUp;

    UrlTempFileCache& Cache() { return cache ? *cache : GetUrlTempFileCache(); }
};

namespace {

void PostCompletion()
{
    PostMessage(apphost::GetMainWindow(), FileAsync::kCompletionMessage, 0, 0);
}

// Moves the newest pending request to the in-progress list; lock held.
FileAsync::RequestHandle TakeNewest(FileAsync::Shared& shared)
{
    if (shared.pending.empty())
        return {};
    FileAsync::RequestHandle request = shared.pending.back();
    shared.pending.pop_back();
    shared.inProgress.push_back(request);
    return request;
}

bool ShouldEnd(const FileAsync::Shared& shared)
{
    return apphost::IsApplicationExiting() || shared.stopped;
}

void WorkerLoop(std::shared_ptr<FileAsync::Shared> shared)
{
    const CountedHandle<Downloader> downloader =
        shared->downloaders ? shared->downloaders() : Registry::Instance().GetDefaultDownloader();
    for (;;) {
        {
            boost::unique_lock<boost::mutex> guard(shared->lock);
            while (shared->pending.empty() && !ShouldEnd(*shared))
                shared->wakeUp.wait(guard);
        }
        if (ShouldEnd(*shared))
            return;

        FileAsync::RequestHandle request;
        {
            boost::lock_guard<boost::mutex> guard(shared->lock);
            request = TakeNewest(*shared);
        }
        while (request) {
            UrlTempFileCache& cache = shared->Cache();
            VX::URI result = cache.Lookup(request->source);
            if (!result.IsValidURI()) {
                const VX::URI file = cache.Allocate(request->source, true, false, false);
                bool fetched = false;
                if (file.IsValidURI()) {
                    if (downloader)
                        fetched = downloader->DownloadToFile(request->source, file);
                    // Recorded even after a failure: a later request is answered from the
                    // cache rather than fetched again in this run.
                    cache.SetMapping(request->source, file, false);
                }
                if (fetched)
                    result = file;
            }
            // Only the worker writes the target, and only before the request is completed.
            request->target = result;
            {
                boost::lock_guard<boost::mutex> guard(shared->lock);
                if (!shared->inProgress.empty()) {
                    shared->inProgress.clear();
                    shared->completed.push_back(request);
                }
            }
            PostCompletion();

            request = FileAsync::RequestHandle();
            boost::lock_guard<boost::mutex> guard(shared->lock);
            if (shared->stopped)
                return;
            request = TakeNewest(*shared);
        }
    }
}


std::once_flag g_instanceOnce;
std::atomic<FileAsync*> g_instance{nullptr};
std::atomic<bool> g_instanceDestroyed{false};

} // namespace

FileAsync::UIThreadScopedLock::UIThreadScopedLock(FileAsync& queue) : m_queue(queue)
{
    m_queue.m_shared->lock.lock();
    m_queue.m_heldByUIThread = true;
}

FileAsync::UIThreadScopedLock::~UIThreadScopedLock()
{
    m_queue.m_heldByUIThread = false;
    m_queue.m_shared->lock.unlock();
}

FileAsync* FileAsync::Instance()
{
    std::call_once(g_instanceOnce, [] {
        if (!g_instanceDestroyed)
            g_instance = new FileAsync;
    });
    return g_instance;
}

void FileAsync::Destroy()
{
    g_instanceDestroyed = true;
    std::call_once(g_instanceOnce, [] {});   // a later first use makes nothing
    delete g_instance.exchange(nullptr);
}

FileAsync::FileAsync(UrlTempFileCache* cache, DownloaderSource downloaders)
    : m_shared(std::make_shared<Shared>())
{
    m_shared->cache = cache;
    m_shared->downloaders = std::move(downloaders);
}

FileAsync::~FileAsync()
{
    RequestList dropped;   // callbacks destroyed outside the lock
    {
        boost::lock_guard<boost::mutex> guard(m_shared->lock);
        m_shared->stopped = true;
        dropped.splice(dropped.end(), m_shared->pending);
        dropped.splice(dropped.end(), m_shared->inProgress);
        dropped.splice(dropped.end(), m_shared->completed);
    }
    m_shared->wakeUp.notify_all();
    if (m_shared->worker.joinable()) {
        if (apphost::IsApplicationExiting()) {
            m_shared->worker.join();
        } else {
            m_shared->worker.interrupt();
            m_shared->worker.detach();
        }
    }
}

void FileAsync::Lock()
{
    if (!m_heldByUIThread)
        m_shared->lock.lock();
}

void FileAsync::Unlock()
{
    if (!m_heldByUIThread)
        m_shared->lock.unlock();
}

bool FileAsync::Download(const VX::URI& source, const void* owner, Callback callback)
{
    if (!callback || !apphost::IsUIThread() || apphost::IsApplicationExiting())
        return false;
    RequestHandle request(new Request{source, VX::URI(), owner, std::move(callback)});

    const VX::URI cached = m_shared->Cache().Lookup(source);
    if (cached.IsValidURI()) {
        request->target = cached;
        Lock();
        m_shared->completed.push_back(request);
        Unlock();
        PostCompletion();
        return true;
    }

    Lock();
    m_shared->pending.push_back(request);
    if (!m_shared->workerStarted) {
        m_shared->workerStarted = true;
        m_shared->worker = boost::thread(WorkerLoop, m_shared);
    }
    Unlock();
    m_shared->wakeUp.notify_one();
    return true;
}

void FileAsync::DeliverCompleted()
{
    if (!apphost::IsUIThread() || apphost::IsApplicationExiting())
        return;
    if (m_heldByUIThread)   // a callback's own delivery request: the running pass serves it
        return;
    UIThreadScopedLock lock(*this);
    RequestList& completed = m_shared->completed;
    while (!completed.empty()) {
        const RequestHandle request = completed.front();
        const std::u16string path =
            request->target.IsValidURI() ? request->target.ToLocalPath().wstr() : std::u16string();
        request->callback(path);
        if (!completed.empty() && completed.front().get() == request.get())
            completed.pop_front();
    }
}

void FileAsync::Cancel(const void* owner)
{
    if (!apphost::IsUIThread())
        return;
    RequestList dropped;   // destroyed after the lock is released
    Lock();
    for (RequestList* list : {&m_shared->pending, &m_shared->inProgress, &m_shared->completed}) {
        for (auto it = list->begin(); it != list->end();) {
            auto next = std::next(it);
            if ((*it)->owner == owner)
                dropped.splice(dropped.end(), *list, it);
            it = next;
        }
    }
    Unlock();
}

} // namespace download
