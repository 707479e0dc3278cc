// Fetching the content of a remote URL (http, https, ftp), blocking the caller until the
// transfer ends: one downloader per transfer technique, a process-wide registry that picks
// the downloader for a URL, and a small request object that fetches into a local file or
// hands the bytes to a callback as they arrive.
#pragma once

#include "Fundament/URI.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

// A shared handle whose use count changes atomically, so that several threads may copy the
// handles the registry gives out. An empty handle still owns a count.
template <class T>
class CountedHandle {
public:
    CountedHandle() : m_count(new std::atomic<uint32_t>(1)), m_object(nullptr) {}
    explicit CountedHandle(T* object) : m_count(new std::atomic<uint32_t>(1)), m_object(object) {}
    CountedHandle(const CountedHandle& other) : m_count(other.m_count), m_object(other.m_object)
    {
        m_count->fetch_add(1, std::memory_order_relaxed);
    }
    CountedHandle& operator=(const CountedHandle& other)
    {
        if (m_count != other.m_count) {
            other.m_count->fetch_add(1, std::memory_order_relaxed);
            Release();
            m_count = other.m_count;
            m_object = other.m_object;
        }
        return *this;
    }
    ~CountedHandle() { Release(); }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    uint32_t UseCount() const { return m_count->load(std::memory_order_relaxed); }

private:
    void Release()
    {
        if (m_count->fetch_sub(1, std::memory_order_acq_rel) == 1) {
            delete m_object;
            delete m_count;
        }
    }

    std::atomic<uint32_t>* m_count;
    T* m_object;
};

namespace download {

// Implemented by the caller. Exactly one of OnError and OnComplete follows the last OnData,
// all on the thread that called Download.
class DownloadCallback {
public:
    virtual ~DownloadCallback() = default;
    virtual void OnData(const VX::URI& source, const void* data, uint32_t length) = 0;
    virtual bool OnError(const VX::URI& source) = 0;
    virtual void OnComplete(const VX::URI& source) = 0;
};

class Downloader {
public:
    virtual ~Downloader() = default;
    virtual bool CanDownload(const VX::URI& source) = 0;
    // Fetches into the existing local file 'target' names (emptied first).
    virtual bool DownloadToFile(const VX::URI& source, const VX::URI& target) = 0;
    virtual void Download(const VX::URI& source, DownloadCallback& callback) = 0;
};

// libcurl's easy interface; no state, so one instance serves several threads at once.
// Redirects are followed; peers and host names are verified; HTTP error statuses are
// content like any other (the page arrives, the transfer succeeds).
class CurlDownloader : public Downloader {
public:
    bool CanDownload(const VX::URI& source) override;
    bool DownloadToFile(const VX::URI& source, const VX::URI& target) override;
    void Download(const VX::URI& source, DownloadCallback& callback) override;

    using WriteHandler = size_t (*)(char* data, size_t size, size_t count, void* handlerData);
    // Runs one transfer; libcurl's result code (0 success, 2 when no handle could be made).
    static int Perform(const VX::URI& source, WriteHandler handler, void* handlerData);
};

// Certificate authorities the downloads trust, as a PEM file (host path); empty keeps the
// library's default trust store. Verification itself is never switched off.
void SetCertificateAuthorityFile(const std::string& pemFile);
std::string GetCertificateAuthorityFile();

class Registry {
public:
    virtual ~Registry();
    // Created on first use (once, whichever threads ask) and destroyed at process exit.
    static Registry& Instance();

    // Appends the handle unless the same object is registered already.
    void Register(const CountedHandle<Downloader>& downloader);
    // The first registered downloader that accepts the source; an empty handle when none does.
    CountedHandle<Downloader> FindDownloaderFor(const VX::URI& source) const;
    CountedHandle<Downloader> GetDefaultDownloader() const;

private:
    Registry();

    std::vector<CountedHandle<Downloader>> m_downloaders;
    CountedHandle<Downloader> m_defaultDownloader;
};

// One request, built on the caller's stack.
class File {
public:
    explicit File(const VX::URI& source);
    File(const VX::URI& source, const VX::URI& target);
    virtual ~File();

    // The local file that now holds the content, or the empty URI on failure. Without a
    // target the content goes to the URL temp-file cache (a copy it holds already is
    // returned without a transfer).
    VX::URI Download();
    // Hands the bytes to the callback; OnError at once when no downloader takes the source.
    void DownloadWithCallback(DownloadCallback& callback);

private:
    VX::URI m_source;
    VX::URI m_target;
};

} // namespace download
