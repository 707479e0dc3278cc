// Downloads for the user interface that do not block it: the UI thread asks for a URL with a
// completion callback; one worker thread fetches it into the URL temp-file cache; the callback
// runs later on the UI thread, when the main frame handles the completion message, with the
// local path (empty when the download failed). The newest waiting request is served first.
#pragma once

#include "Utility/Download.h"

#include "Fundament/URI.h"
#include "base/WinTypes.h"

#include <functional>
#include <memory>
#include <string>

class UrlTempFileCache;

namespace download {

class FileAsync {
public:
    // Posted to the main window (both parameters 0) when completed requests wait; the main
    // frame's handler calls Instance()->DeliverCompleted() unless the application is exiting.
    static constexpr UINT kCompletionMessage = 0x0400 + 7024;

    using Callback = std::function<void(const std::u16string& localPath)>;
    // Where the worker gets its downloader (once, when it starts).
    using DownloaderSource = std::function<CountedHandle<Downloader>()>;

    struct Request {
        VX::URI source;
        VX::URI target;          // empty until served, and after a failure
        const void* owner;       // compared only
        Callback callback;
    };
    using RequestHandle = CountedHandle<Request>;

    // Taken by the UI thread only; while it exists, Download and Cancel called on the UI
    // thread (from a completion callback, say) do not lock again.
    class UIThreadScopedLock {
    public:
        explicit UIThreadScopedLock(FileAsync& queue);
        virtual ~UIThreadScopedLock();
        UIThreadScopedLock(const UIThreadScopedLock&) = delete;
        UIThreadScopedLock& operator=(const UIThreadScopedLock&) = delete;

    private:
        FileAsync& m_queue;
    };

    // The single queue of the process, made on first use; null after Destroy.
    static FileAsync* Instance();
    // At application exit: takes the single queue out of use and frees it.
    static void Destroy();

    // A queue over the given cache (null: the process-wide one) and downloader source (empty:
    // the registry's default downloader). The single queue is one of these.
    explicit FileAsync(UrlTempFileCache* cache = nullptr, DownloaderSource downloaders = {});
    // Drops every request without calling it. Waits for the worker when the application is
    // exiting; otherwise the worker ends at its next wait without touching this object.
    ~FileAsync();
    FileAsync(const FileAsync&) = delete;
    FileAsync& operator=(const FileAsync&) = delete;

    // False, destroying the callback uncalled, off the UI thread, while exiting, or for an
    // empty callback. The callback never runs inside this call.
    bool Download(const VX::URI& source, const void* owner, Callback callback);
    // Runs the callbacks of all completed requests (UI thread only).
    void DeliverCompleted();
    // Drops every request of the owner; none of their callbacks runs afterwards. A transfer
    // in flight runs to its end and its file stays in the cache.
    void Cancel(const void* owner);

    struct Shared;

private:
    void Lock();
    void Unlock();

    std::shared_ptr<Shared> m_shared;   // shared with the worker thread
    bool m_heldByUIThread = false;      // UI thread only
};

} // namespace download
