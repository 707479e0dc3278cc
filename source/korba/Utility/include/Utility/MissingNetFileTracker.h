// Network paths found missing, remembered so that a dead server does not stall every later
// attribute query. A worker re-checks one listed path every 100 ms and forgets it once it
// exists again. The tracker has its own mutex; callers may hold the file-operations lock
// when they enter it, never the other way round.
#pragma once

#include <condition_variable>
#include <mutex>
#include <set>
#include <string>
#include <thread>

class MissingNetFileTracker {
public:
    static MissingNetFileTracker& Instance();

    bool IsMissing(const std::u16string& path);
    // Ignored once the set holds more than 100 paths.
    void AddMissing(const std::u16string& path);
    void RemoveMissing(const std::u16string& path);
    size_t GetCount();
    void Clear();

    // The re-check worker: started at application start-up and stopped at exit.
    void Start();
    void Stop();
    // One round-robin re-check step (the worker calls it every 100 ms).
    void RecheckOne();

    static constexpr size_t kMaxPaths = 100;

private:
    MissingNetFileTracker() = default;

    std::mutex m_mutex;
    std::set<std::u16string> m_paths;
    std::u16string m_lastChecked;
    std::thread m_worker;
    std::condition_variable m_wake;
    bool m_stop = false;
};
