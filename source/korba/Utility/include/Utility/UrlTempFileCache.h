// Local temporary copies of remote URLs: each remote image or file is fetched once per run and
// then read from disk. The cache hands out the local file names, keeps at most 'capacity'
// entries (least recently used first out, reusing the evicted file) and removes its files
// when it is destroyed.
#pragma once

#include "Fundament/URI.h"

#include <cstdint>
#include <functional>
#include <list>
#include <map>
#include <mutex>
#include <string>

class UrlTempFileCache {
public:
    // 'folder' (internal form, trailing backslash) fixes the folder; empty derives it from the
    // user configuration folder ("<config>\Temp\DownloadCache\") whenever it is needed.
    // The folder is emptied at construction so that copies left by an earlier run go.
    explicit UrlTempFileCache(uint32_t capacity, const std::u16string& folder = {});
    virtual ~UrlTempFileCache();

    UrlTempFileCache(const UrlTempFileCache&) = delete;
    UrlTempFileCache& operator=(const UrlTempFileCache&) = delete;

    // The local file URI, or the empty URI; a hit makes the URL the most recently used.
    VX::URI Lookup(const VX::URI& url);
    // Whether the URL is known (no reordering).
    bool Contains(const VX::URI& url);
    // A fresh, empty local file for the URL (the evicted entry's file when the cache is full).
    // 'giveExtension' names the file after the URL's extension; 'registerUrl' records the
    // mapping, made most recently used unless 'noTouch'. The empty URI when no file could be
    // made.
    VX::URI Allocate(const VX::URI& url, bool giveExtension, bool noTouch, bool registerUrl);
    VX::URI GetOrAllocate(const VX::URI& url, bool giveExtension, bool noTouch);
    // A URL recorded with 'noTouch' is never evicted and does not count towards the capacity.
    void SetMapping(const VX::URI& url, const VX::URI& local, bool noTouch);
    // A new empty file in the folder, named after the first three characters of 'prefix'.
    VX::URI CreateTempFile(const std::u16string& prefix);
    // Deletes the URL's local file and forgets the URL.
    void Remove(const VX::URI& url);
    // Remove for every URL that counts towards the capacity.
    void RemoveAll();
    // The folder, internal form with a trailing backslash; empty when no configuration folder
    // is known.
    std::u16string GetFolder();

    uint32_t GetCapacity() const { return m_capacity; }
    int64_t GetCount();

private:
    void Touch(const VX::URI& url);   // lock held
    void ComputeFolder();

    std::map<VX::URI, VX::URI> m_map;
    std::list<VX::URI> m_lruList;
    int64_t m_count = 0;
    uint32_t m_capacity;
    std::u16string m_folder;
    bool m_fixedFolder;
    const VX::URI m_emptyUri;
    std::mutex m_lock;
    std::mutex m_folderLock;   // the folder alone; never held together with m_lock
};

// The process-wide cache, created on first use and destroyed at process exit.
UrlTempFileCache& GetUrlTempFileCache();

// Where the process-wide cache reads its capacity (the remote-download preference; 1000 when
// nothing is installed). Read once, when the cache is created.
void SetUrlTempFileCacheCapacitySource(std::function<uint32_t()> source);
