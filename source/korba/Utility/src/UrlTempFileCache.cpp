#include "Utility/UrlTempFileCache.h"

#include "Utility/UtilityServices.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"

#include <boost/filesystem.hpp>

#include <atomic>
#include <cstdlib>
#include <random>
#include <vector>

namespace {

std::function<uint32_t()>& CapacitySource()
{
    static std::function<uint32_t()> source;
    return source;
}

void DeleteTree(const std::u16string& folder)
{
    std::string host;
    if (folder.empty() || !win::WinPathToHost(folder, host))
        return;
    boost::system::error_code ec;
    boost::filesystem::remove_all(host, ec);
}

bool MakeFolderPath(const std::u16string& folder)
{
    std::string host;
    if (folder.empty() || !win::WinPathToHost(folder, host))
        return false;
    boost::system::error_code ec;
    boost::filesystem::create_directories(host, ec);
    return boost::filesystem::is_directory(host, ec);
}

void TruncateFile(const std::u16string& path)
{
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    SetEndOfFile(file);
    CloseHandle(file);
}

std::u16string LocalPathOf(const VX::URI& uri)
{
    return uri.ToLocalPath().wstr();
}

VX::URI FileUriOf(const std::u16string& path)
{
    VX::URI uri;
    uri.LocalPathToURI(path);
    return uri;
}

bool IsUsableExtension(const std::u16string& extension)
{
    if (extension.empty() || (extension.size() == 3 && (extension[0] | 0x20) == u't' &&
                               (extension[1] | 0x20) == u'm' && (extension[2] | 0x20) == u'p'))
        return false;
    return extension.find_first_of(u"/\\:;<>?&*=%$") == std::u16string::npos;
}

// When the system call cannot make a temporary name: prefix, random hex digits, ".tmp",
// created exclusively so that no existing file is ever taken over.
std::u16string CreateFallbackTempFile(const std::u16string& folder, const std::u16string& prefix)
{
    static std::atomic<unsigned> sequence{0};
    std::random_device device;
    for (int attempt = 0; attempt < 64; ++attempt) {
        const unsigned value = (device() ^ (sequence++ * 0x9E3779B9u)) & 0xFFFFFFu;
        std::u16string name = folder + prefix.substr(0, 3);
        static const char16_t digits[] = u"0123456789ABCDEF";
        for (int shift = 20; shift >= 0; shift -= 4)
            name += digits[(value >> shift) & 0xF];
        name += u".tmp";
        HANDLE file = CreateFileW(name.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            CloseHandle(file);
            return name;
        }
        if (GetLastError() != ERROR_FILE_EXISTS && GetLastError() != ERROR_ALREADY_EXISTS)
            break;
    }
    return {};
}

} // namespace

UrlTempFileCache::UrlTempFileCache(uint32_t capacity, const std::u16string& folder)
    : m_capacity(capacity), m_folder(folder), m_fixedFolder(!folder.empty())
{
    if (!m_fixedFolder)
        ComputeFolder();
    DeleteTree(m_folder);
}

UrlTempFileCache::~UrlTempFileCache()
{
    RemoveAll();
    DeleteTree(m_folder);
}

void UrlTempFileCache::ComputeFolder()
{
    CString config;
    if (!GetUtilityServices().GetUserConfigFolder(config) || config.IsEmpty())
        return;
    std::u16string folder(static_cast<const char16_t*>(config));
    if (folder.back() != u'\\')
        folder += u'\\';
    m_folder = folder + u"Temp\\DownloadCache\\";
}

std::u16string UrlTempFileCache::GetFolder()
{
    std::lock_guard<std::mutex> guard(m_folderLock);
    if (m_folder.empty() && !m_fixedFolder) {
        ComputeFolder();
        // Known only now (the configuration folder came late): copies of an earlier run go
        // as they would have at creation.
        DeleteTree(m_folder);
    }
    return m_folder;
}

int64_t UrlTempFileCache::GetCount()
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_count;
}

void UrlTempFileCache::Touch(const VX::URI& url)
{
    for (auto it = m_lruList.begin(); it != m_lruList.end(); ++it) {
        if (*it == url) {
            m_lruList.erase(it);
            --m_count;
            break;
        }
    }
    m_lruList.push_back(url);
    ++m_count;
}

VX::URI UrlTempFileCache::Lookup(const VX::URI& url)
{
    std::lock_guard<std::mutex> guard(m_lock);
    auto it = m_map.find(url);
    if (it == m_map.end())
        return m_emptyUri;
    VX::URI local = it->second;
    Touch(url);
    return local;
}

bool UrlTempFileCache::Contains(const VX::URI& url)
{
    std::lock_guard<std::mutex> guard(m_lock);
    return m_map.find(url) != m_map.end();
}

void UrlTempFileCache::SetMapping(const VX::URI& url, const VX::URI& local, bool noTouch)
{
    // Registrations made outside Allocate (downloads that bring their own file, or several
    // threads allocating at once) can push the count past the capacity; the oldest entries
    // beyond it go, with their files, so the folder never keeps growing.
    std::vector<VX::URI> dropped;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_map[url] = local;
        if (!noTouch)
            Touch(url);
        while (static_cast<uint64_t>(m_count) > m_capacity && m_lruList.front() != url) {
            const VX::URI oldest = m_lruList.front();
            m_lruList.pop_front();
            --m_count;
            auto it = m_map.find(oldest);
            if (it != m_map.end()) {
                if (it->second.IsValidURI() && it->second != local)
                    dropped.push_back(it->second);
                m_map.erase(it);
            }
        }
    }
    for (const VX::URI& file : dropped) {
        const std::u16string path = LocalPathOf(file);
        DeleteFileW(path.c_str());
    }
}

VX::URI UrlTempFileCache::CreateTempFile(const std::u16string& prefix)
{
    const std::u16string folder = GetFolder();
    if (folder.empty() || !MakeFolderPath(folder))
        return VX::URI();
    char16_t name[MAX_PATH] = {};
    std::u16string path;
    if (GetTempFileNameW(folder.c_str(), prefix.c_str(), 0, name) != 0)
        path = name;
    else
        path = CreateFallbackTempFile(folder, prefix);
    if (path.empty())
        return VX::URI();
    return FileUriOf(path);
}

VX::URI UrlTempFileCache::Allocate(const VX::URI& url, bool giveExtension, bool noTouch, bool registerUrl)
{
    VX::URI result;
    bool reused = false;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (!m_lruList.empty() && static_cast<uint64_t>(m_count) >= m_capacity) {
            const VX::URI oldest = m_lruList.front();
            auto it = m_map.find(oldest);
            if (it != m_map.end()) {
                result = it->second;
                m_map.erase(it);
            }
            m_lruList.pop_front();
            --m_count;
            if (result.IsValidURI()) {
                TruncateFile(LocalPathOf(result));
                reused = true;
            }
        }
    }
    if (!reused)
        result = CreateTempFile(url.GetFilename().wstr());
    if (!result.IsValidURI())
        return VX::URI();

    if (giveExtension) {
        const std::string full = url.ToString().str();
        const std::u16string local = LocalPathOf(result);
        const size_t urlDot = full.rfind('.');
        const size_t localDot = local.rfind(u'.');
        if (urlDot != std::string::npos && localDot != std::u16string::npos) {
            const std::u16string extension = VX::Transcoder::asUTF16(full.substr(urlDot + 1));
            if (IsUsableExtension(extension)) {
                const std::u16string renamed = local.substr(0, localDot + 1) + extension;
                if (MoveFileW(local.c_str(), renamed.c_str()))
                    result = FileUriOf(renamed);
            }
        }
    }
    if (registerUrl)
        SetMapping(url, result, noTouch);
    return result;
}

VX::URI UrlTempFileCache::GetOrAllocate(const VX::URI& url, bool giveExtension, bool noTouch)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        auto it = m_map.find(url);
        if (it != m_map.end())
            return it->second;
    }
    return Allocate(url, giveExtension, noTouch, true);
}

void UrlTempFileCache::Remove(const VX::URI& url)
{
    const VX::URI local = Lookup(url);
    if (local.IsValidURI()) {
        const std::u16string path = LocalPathOf(local);
        DeleteFileW(path.c_str());
    }
    std::lock_guard<std::mutex> guard(m_lock);
    m_map.erase(url);
    for (auto it = m_lruList.begin(); it != m_lruList.end(); ++it) {
        if (*it == url) {
            m_lruList.erase(it);
            --m_count;
            break;
        }
    }
}

void UrlTempFileCache::RemoveAll()
{
    std::list<VX::URI> urls;
    {
        std::lock_guard<std::mutex> guard(m_lock);
        urls = m_lruList;
    }
    for (const VX::URI& url : urls)
        Remove(url);
}

void SetUrlTempFileCacheCapacitySource(std::function<uint32_t()> source)
{
    CapacitySource() = std::move(source);
}

UrlTempFileCache& GetUrlTempFileCache()
{
    static UrlTempFileCache cache(CapacitySource() ? CapacitySource()() : 1000u);
    return cache;
}
