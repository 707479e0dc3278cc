// File operations every part of the program goes through: long paths get the "\\?\"
// prefix, attribute answers can be cached for the length of a long operation
// (FileStatusCacheScope), and one process-wide recursive lock (the file-operations lock)
// serialises attribute queries and every change of the cache. Used from every thread.
#pragma once

#include "base/WinTypes.h"

#include <boost/thread/lock_guard.hpp>
#include <boost/thread/recursive_mutex.hpp>

#include <cstdint>
#include <string>

// The file-operations lock. Usable at any time, also during static initialisation and exit.
boost::recursive_mutex& FileOpsMutex();
using FileOpsLock = boost::lock_guard<boost::recursive_mutex>;

// Paths of 246 units or more get "\\?\" in front; others come back unchanged.
std::u16string ApplyLongPathPrefix(const char16_t* path);

DWORD GetFileAttributesLongPath(const char16_t* path, bool useCache);
bool PathExists(const char16_t* path);
BOOL SetFileAttributesLongPath(const char16_t* path, DWORD attributes);
BOOL CopyFileLongPath(const char16_t* source, const char16_t* target, bool failIfExists);
BOOL MoveFileLongPath(const char16_t* source, const char16_t* target);
BOOL CreateDirectoryLongPath(const char16_t* path, void* securityAttributes = nullptr);
BOOL DeleteFileLongPath(const char16_t* path);
// When the folder is the current folder or holds it, the current folder first moves to the
// nearest ancestor outside it and the removal is tried once more.
BOOL RemoveDirectoryLongPath(const char16_t* path);
// 0 on success, as the C runtime's rename; no long-path prefix.
int RenamePath(const char16_t* oldPath, const char16_t* newPath);
void InvalidateFileStatus(const char16_t* path);
void ClearFileStatusCache();
// The path (as handed to the system) of the latest attribute query of any thread.
const std::u16string& GetLastFileStatusPath();

void ClearReadOnlyAttribute(const char16_t* path);
void ClearReadOnlyIfExists(const char16_t* path);
void SetReadOnlyAttribute(const char16_t* path);
void SetReadOnlyUnlessLockFile(const char16_t* path);

// Times are 64-bit file times (100 ns since 1601); the size is its low 32 bits.
bool GetFileTimesAndSize(const char16_t* path, uint64_t* creation, uint64_t* lastAccess, uint64_t* lastWrite,
                         uint32_t* size);
bool SetFileTimes(const char16_t* path, const uint64_t* creation, const uint64_t* lastAccess,
                  const uint64_t* lastWrite);
// 0 when both exist with the same last-write time, else 1.
int FileTimesDiffer(const char16_t* first, const char16_t* second);

// Switches the attribute cache on for its lifetime (default constructor, nestable, any
// thread), or pins one path's current answer until it ends (path constructor).
class FileStatusCacheScope {
public:
    FileStatusCacheScope();
    explicit FileStatusCacheScope(const char16_t* path);
    ~FileStatusCacheScope();
    FileStatusCacheScope(const FileStatusCacheScope&) = delete;
    FileStatusCacheScope& operator=(const FileStatusCacheScope&) = delete;

private:
    std::u16string m_path;
    bool m_global;
};

// For tests: the number of cached entries and the number of open global scopes.
size_t GetFileStatusCacheSizeForTesting();
int GetFileStatusScopeCountForTesting();
