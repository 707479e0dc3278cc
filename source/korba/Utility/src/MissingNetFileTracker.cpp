#include "Utility/MissingNetFileTracker.h"

#include "base/FileApi.h"

#include <chrono>

MissingNetFileTracker& MissingNetFileTracker::Instance()
{
    // Never destroyed: file queries may still run while static objects go away at exit.
    static MissingNetFileTracker* tracker = new MissingNetFileTracker;
    return *tracker;
}

bool MissingNetFileTracker::IsMissing(const std::u16string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths.count(path) != 0;
}

void MissingNetFileTracker::AddMissing(const std::u16string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_paths.size() <= kMaxPaths)
        m_paths.insert(path);
}

void MissingNetFileTracker::RemoveMissing(const std::u16string& path)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths.erase(path);
}

size_t MissingNetFileTracker::GetCount()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_paths.size();
}

void MissingNetFileTracker::Clear()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_paths.clear();
}

void MissingNetFileTracker::RecheckOne()
{
    std::u16string path;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_paths.empty())
            return;
        auto it = m_paths.upper_bound(m_lastChecked);
        if (it == m_paths.end())
            it = m_paths.begin();
        path = *it;
        m_lastChecked = path;
    }
    // The query itself runs outside the tracker's lock: a dead server may take long to answer.
    if (::GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES)
        RemoveMissing(path);
}

void MissingNetFileTracker::Start()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_worker.joinable())
        return;
    m_stop = false;
    m_worker = std::thread([this] {
        std::unique_lock<std::mutex> lock(m_mutex);
        while (!m_stop) {
            m_wake.wait_for(lock, std::chrono::milliseconds(100));
            if (m_stop)
                break;
            lock.unlock();
            RecheckOne();
            lock.lock();
        }
    });
}

void MissingNetFileTracker::Stop()
{
    std::thread worker;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
        worker = std::move(m_worker);
    }
    m_wake.notify_all();
    if (worker.joinable())
        worker.join();
}
