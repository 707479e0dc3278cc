#include "Utility/FileUtils.h"

#include "Utility/MissingNetFileTracker.h"

#include "base/FileApi.h"
#include "base/WideCrt.h"
#include "framework/CFile.h"

#include <map>

namespace {

struct FileStatusState {
    std::map<std::u16string, DWORD> cache;
    int globalScopes = 0;
    std::u16string lastPath;
};

// Both live for the whole process (never destroyed), guarded by the file-operations lock.
FileStatusState& State()
{
    static FileStatusState* state = new FileStatusState;
    return *state;
}

bool IsNetworkPath(const std::u16string& systemPath)
{
    return systemPath.size() >= 2 && systemPath[0] == u'\\' && systemPath[1] == u'\\';
}

void ForgetMissingTarget(const std::u16string& target)
{
    if (IsNetworkPath(target))
        MissingNetFileTracker::Instance().RemoveMissing(target);
}

void EraseWhileScoped(const std::u16string& key)
{
    FileOpsLock lock(FileOpsMutex());
    if (State().globalScopes > 0)
        State().cache.erase(key);
}

void ClearWhileScoped()
{
    FileOpsLock lock(FileOpsMutex());
    if (State().globalScopes > 0)
        State().cache.clear();
}

FILETIME ToFileTime(uint64_t t)
{
    return FILETIME{static_cast<DWORD>(t & 0xFFFFFFFFu), static_cast<DWORD>(t >> 32)};
}

uint64_t FromFileTime(const FILETIME& t)
{
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32) | t.dwLowDateTime;
}

} // namespace

boost::recursive_mutex& FileOpsMutex()
{
    static boost::recursive_mutex* mutex = new boost::recursive_mutex;
    return *mutex;
}

std::u16string ApplyLongPathPrefix(const char16_t* path)
{
    if (!path)
        return {};
    std::u16string p(path);
    if (p.size() > 245)
        p.insert(0, u"\\\\?\\");
    return p;
}

DWORD GetFileAttributesLongPath(const char16_t* path, bool useCache)
{
    FileOpsLock lock(FileOpsMutex());
    FileStatusState& s = State();
    const std::u16string key = ApplyLongPathPrefix(path);
    if (useCache) {
        const auto it = s.cache.find(key);
        if (it != s.cache.end()) {
            s.lastPath = key;
            return it->second;
        }
    }
    DWORD attributes;
    const bool network = IsNetworkPath(key);
    if (network && MissingNetFileTracker::Instance().IsMissing(key)) {
        attributes = INVALID_FILE_ATTRIBUTES;
    } else {
        attributes = ::GetFileAttributesW(key.c_str());
        if (network && attributes == INVALID_FILE_ATTRIBUTES)
            MissingNetFileTracker::Instance().AddMissing(key);
    }
    s.lastPath = key;
    if (s.globalScopes > 0)
        s.cache[key] = attributes;
    return attributes;
}

bool PathExists(const char16_t* path)
{
    FileOpsLock lock(FileOpsMutex());
    return GetFileAttributesLongPath(path, State().globalScopes > 0) != INVALID_FILE_ATTRIBUTES;
}

BOOL SetFileAttributesLongPath(const char16_t* path, DWORD attributes)
{
    FileOpsLock lock(FileOpsMutex());
    const std::u16string key = ApplyLongPathPrefix(path);
    const BOOL ok = ::SetFileAttributesW(key.c_str(), attributes);
    if (ok && State().globalScopes > 0)
        State().cache[key] = attributes;
    return ok;
}

BOOL CopyFileLongPath(const char16_t* source, const char16_t* target, bool failIfExists)
{
    const std::u16string from = ApplyLongPathPrefix(source), to = ApplyLongPathPrefix(target);
    const BOOL ok = ::CopyFileW(from.c_str(), to.c_str(), failIfExists ? TRUE : FALSE);
    if (ok) {
        EraseWhileScoped(to);
        ForgetMissingTarget(to);
    }
    return ok;
}

BOOL MoveFileLongPath(const char16_t* source, const char16_t* target)
{
    const std::u16string from = ApplyLongPathPrefix(source), to = ApplyLongPathPrefix(target);
    const BOOL ok = ::MoveFileW(from.c_str(), to.c_str());
    if (ok) {
        FileOpsLock lock(FileOpsMutex());
        EraseWhileScoped(from);
        EraseWhileScoped(to);
        ForgetMissingTarget(to);
    }
    return ok;
}

BOOL CreateDirectoryLongPath(const char16_t* path, void* securityAttributes)
{
    const std::u16string key = ApplyLongPathPrefix(path);
    const BOOL ok = ::CreateDirectoryW(key.c_str(), securityAttributes);
    if (ok)
        EraseWhileScoped(key);
    return ok;
}

BOOL DeleteFileLongPath(const char16_t* path)
{
    const std::u16string key = ApplyLongPathPrefix(path);
    const BOOL ok = ::DeleteFileW(key.c_str());
    if (ok)
        EraseWhileScoped(key);
    return ok;
}

BOOL RemoveDirectoryLongPath(const char16_t* path)
{
    const std::u16string key = ApplyLongPathPrefix(path);
    BOOL ok = ::RemoveDirectoryW(key.c_str());
    if (!ok && path) {
        char16_t buffer[MAX_PATH + 1] = {};
        const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, buffer);
        std::u16string current = wcrt::ToLower(std::u16string(buffer, n <= MAX_PATH ? n : 0));
        if (!current.empty() && current.back() == u'\\')
            current.pop_back();
        std::u16string target = wcrt::ToLower(path);
        if (!target.empty() && target.back() == u'\\')
            target.pop_back();
        int steps = 0;
        while (!current.empty() && !target.empty() && current.find(target) != std::u16string::npos) {
            // The parent folder, written with a trailing backslash.
            std::u16string parent = current;
            if (!parent.empty() && parent.back() == u'\\')
                parent.pop_back();
            const auto slash = parent.rfind(u'\\');
            if (slash == std::u16string::npos) {
                current.clear();
                break;
            }
            current = parent.substr(0, slash + 1);
            ++steps;
        }
        if (steps > 0 && !current.empty()) {
            ::SetCurrentDirectoryW(current.c_str());
            ok = ::RemoveDirectoryW(key.c_str());
        }
    }
    if (ok)
        ClearWhileScoped();
    return ok;
}

int RenamePath(const char16_t* oldPath, const char16_t* newPath)
{
    if (!oldPath || !newPath || !::MoveFileW(oldPath, newPath))
        return -1;
    ClearWhileScoped();
    return 0;
}

void InvalidateFileStatus(const char16_t* path)
{
    FileOpsLock lock(FileOpsMutex());
    State().cache.erase(ApplyLongPathPrefix(path));
}

void ClearFileStatusCache()
{
    FileOpsLock lock(FileOpsMutex());
    State().cache.clear();
}

const std::u16string& GetLastFileStatusPath()
{
    FileOpsLock lock(FileOpsMutex());
    return State().lastPath;
}

void ClearReadOnlyAttribute(const char16_t* path)
{
    const DWORD attributes = GetFileAttributesLongPath(path, true);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesLongPath(path, attributes & ~FILE_ATTRIBUTE_READONLY);
}

void ClearReadOnlyIfExists(const char16_t* path)
{
    if (!path || !PathExists(path))
        return;
    ClearReadOnlyAttribute(path);
}

void SetReadOnlyAttribute(const char16_t* path)
{
    if (!path || !PathExists(path))
        return;
    const DWORD attributes = GetFileAttributesLongPath(path, false);
    if (attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesLongPath(path, attributes | FILE_ATTRIBUTE_READONLY);
}

void SetReadOnlyUnlessLockFile(const char16_t* path)
{
    if (!path)
        return;
    const std::u16string p(path);
    const auto dot = p.rfind(u'.');
    const auto slash = p.find_last_of(u"\\/");
    if (dot != std::u16string::npos && (slash == std::u16string::npos || dot > slash) &&
        wcrt::wcsicmp16(p.c_str() + dot + 1, u"lck") == 0)
        return;
    const DWORD attributes = GetFileAttributesLongPath(path, true);
    // A missing file has nothing to protect; setting bits on the invalid word would ask the
    // system for every attribute at once.
    if (attributes != INVALID_FILE_ATTRIBUTES)
        SetFileAttributesLongPath(path, attributes | FILE_ATTRIBUTE_READONLY);
}

bool GetFileTimesAndSize(const char16_t* path, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite,
                         uint32_t* size)
{
    const std::u16string key = ApplyLongPathPrefix(path);
    WIN32_FIND_DATAW data;
    const HANDLE find = ::FindFirstFileW(key.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    ::FindClose(find);
    if (creation)
        *creation = FromFileTime(data.ftCreationTime);
    if (lastAccess)
        *lastAccess = FromFileTime(data.ftLastAccessTime);
    if (lastWrite)
        *lastWrite = FromFileTime(data.ftLastWriteTime);
    if (size)
        *size = data.nFileSizeLow;
    return true;
}

bool SetFileTimes(const char16_t* path, const uint64_t* creation, const uint64_t* lastAccess,
                  const uint64_t* lastWrite)
{
    try {
        CFile file(ApplyLongPathPrefix(path).c_str(), CFile::modeReadWrite | CFile::shareDenyNone);
        FILETIME c{}, a{}, w{};
        if (creation)
            c = ToFileTime(*creation);
        if (lastAccess)
            a = ToFileTime(*lastAccess);
        if (lastWrite)
            w = ToFileTime(*lastWrite);
        return ::SetFileTime(file.m_hFile, creation ? &c : nullptr, lastAccess ? &a : nullptr,
                             lastWrite ? &w : nullptr) != FALSE;
    } catch (CFileException* e) {
        e->Delete();
        return false;
    }
}

int FileTimesDiffer(const char16_t* first, const char16_t* second)
{
    uint64_t a = 0, b = 0;
    if (!GetFileTimesAndSize(second, nullptr, nullptr, &b, nullptr))
        return 1;
    if (!GetFileTimesAndSize(first, nullptr, nullptr, &a, nullptr))
        return 1;
    return a == b ? 0 : 1;
}

FileStatusCacheScope::FileStatusCacheScope() : m_global(true)
{
    FileOpsLock lock(FileOpsMutex());
    ++State().globalScopes;
}

FileStatusCacheScope::FileStatusCacheScope(const char16_t* path) : m_path(path ? path : u""), m_global(false)
{
    FileOpsLock lock(FileOpsMutex());
    if (State().cache.count(m_path) == 0) {
        const DWORD attributes = GetFileAttributesLongPath(m_path.c_str(), false);
        State().cache[m_path] = attributes;
    }
}

FileStatusCacheScope::~FileStatusCacheScope()
{
    FileOpsLock lock(FileOpsMutex());
    FileStatusState& s = State();
    if (m_global) {
        if (--s.globalScopes == 0)
            s.cache.clear();
    } else {
        s.cache.erase(m_path);
    }
}

size_t GetFileStatusCacheSizeForTesting()
{
    FileOpsLock lock(FileOpsMutex());
    return State().cache.size();
}

int GetFileStatusScopeCountForTesting()
{
    FileOpsLock lock(FileOpsMutex());
    return State().globalScopes;
}
