#include "base/FileApi.h"

#include "FdIo.h"
#include "PathNames.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/Time.h"
#include "base/WideCrt.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <map>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace win {

KernelObject::~KernelObject() = default;

namespace {

struct HandleTable {
    std::mutex mutex;
    std::unordered_map<uintptr_t, std::shared_ptr<KernelObject>> objects;
    uintptr_t next = 0x100;
};

// Never destroyed: handles may be closed from static destructors of other modules.
HandleTable& Handles()
{
    static auto* table = new HandleTable;
    return *table;
}

} // namespace

HANDLE InsertHandle(std::shared_ptr<KernelObject> object)
{
    auto& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    uintptr_t value = table.next;
    table.next += 4;
    if (table.next >= static_cast<uintptr_t>(-8)) table.next = 0x100;
    table.objects[value] = std::move(object);
    return reinterpret_cast<HANDLE>(value);
}

std::shared_ptr<KernelObject> LookupHandle(HANDLE handle)
{
    auto& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    return it == table.objects.end() ? nullptr : it->second;
}

bool RemoveHandle(HANDLE handle)
{
    std::shared_ptr<KernelObject> doomed; // released outside the lock: its destructor may block
    auto& table = Handles();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.objects.find(reinterpret_cast<uintptr_t>(handle));
    if (it == table.objects.end()) return false;
    doomed = std::move(it->second);
    table.objects.erase(it);
    return true;
}

namespace {

// Share modes between the handles of this process -------------------------------------------

struct OpenRecord {
    const void* owner;
    bool read, write, del;
    DWORD share;
};

struct ShareTable {
    std::mutex mutex;
    std::map<std::pair<dev_t, ino_t>, std::vector<OpenRecord>> opens;
};

ShareTable& Shares()
{
    static auto* table = new ShareTable;
    return *table;
}

bool Conflicts(const OpenRecord& a, const OpenRecord& b)
{
    return (a.read && !(b.share & FILE_SHARE_READ)) || (a.write && !(b.share & FILE_SHARE_WRITE)) ||
           (a.del && !(b.share & FILE_SHARE_DELETE)) || (b.read && !(a.share & FILE_SHARE_READ)) ||
           (b.write && !(a.share & FILE_SHARE_WRITE)) || (b.del && !(a.share & FILE_SHARE_DELETE));
}

// Registers an open; false when an open handle of this process forbids it.
bool RegisterOpen(dev_t dev, ino_t ino, const OpenRecord& record)
{
    auto& table = Shares();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto& list = table.opens[{dev, ino}];
    if (record.read || record.write || record.del) {
        for (const auto& other : list)
            if ((other.read || other.write || other.del) && Conflicts(record, other)) {
                if (list.empty()) table.opens.erase({dev, ino});
                return false;
            }
    }
    list.push_back(record);
    return true;
}

void UnregisterOpen(dev_t dev, ino_t ino, const void* owner)
{
    auto& table = Shares();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.opens.find({dev, ino});
    if (it == table.opens.end()) return;
    auto& list = it->second;
    list.erase(std::remove_if(list.begin(), list.end(),
                              [owner](const OpenRecord& r) { return r.owner == owner; }),
               list.end());
    if (list.empty()) table.opens.erase(it);
}

// True when a handle of this process holds the file without FILE_SHARE_DELETE.
bool DeleteIsBlocked(dev_t dev, ino_t ino)
{
    auto& table = Shares();
    std::lock_guard<std::mutex> lock(table.mutex);
    const auto it = table.opens.find({dev, ino});
    if (it == table.opens.end()) return false;
    for (const auto& r : it->second)
        if ((r.read || r.write || r.del) && !(r.share & FILE_SHARE_DELETE)) return true;
    return false;
}

// Objects behind handles ----------------------------------------------------------------------

struct FileObject : KernelObject {
    int fd = -1;
    bool canRead = false, canWrite = false, isDir = false, pathOnly = false;
    bool deleteOnClose = false;
    bool shareRegistered = false;
    dev_t dev = 0;
    ino_t ino = 0;
    std::string hostPath;

    ~FileObject() override
    {
        if (shareRegistered) UnregisterOpen(dev, ino, this);
        if (deleteOnClose) ::unlink(hostPath.c_str());
        if (fd >= 0) ::close(fd);
    }
};

struct FindObject : KernelObject {
    std::vector<WIN32_FIND_DATAW> entries;
    size_t next = 0;
};

// Helpers ---------------------------------------------------------------------------------------

bool IsNoChangeTime(const FILETIME* ft)
{
    return !ft || (ft->dwLowDateTime == 0 && ft->dwHighDateTime == 0) ||
           (ft->dwLowDateTime == 0xFFFFFFFFu && ft->dwHighDateTime == 0xFFFFFFFFu);
}

FILETIME CreationTime(int dirfd, const char* path, int flags, const struct stat& st)
{
    struct statx sx {};
    if (::statx(dirfd, path, flags, STATX_BTIME, &sx) == 0 && (sx.stx_mask & STATX_BTIME)) {
        struct timespec ts {};
        ts.tv_sec = sx.stx_btime.tv_sec;
        ts.tv_nsec = sx.stx_btime.tv_nsec;
        return wintime::TimespecToFileTime(ts);
    }
    return wintime::TimespecToFileTime(st.st_mtim);
}

std::string_view LastHostName(std::string_view hostPath)
{
    while (hostPath.size() > 1 && hostPath.back() == '/') hostPath.remove_suffix(1);
    const auto slash = hostPath.rfind('/');
    return slash == std::string_view::npos ? hostPath : hostPath.substr(slash + 1);
}

bool IsReadOnly(const struct stat& st) { return !(st.st_mode & S_IWUSR); }

DWORD AttributesOf(const struct stat& st, std::string_view name, bool danglingLink = false)
{
    DWORD attrs = 0;
    if (S_ISDIR(st.st_mode)) attrs |= FILE_ATTRIBUTE_DIRECTORY;
    else if (S_ISREG(st.st_mode)) attrs |= FILE_ATTRIBUTE_ARCHIVE;
    else if (!danglingLink) attrs |= FILE_ATTRIBUTE_SYSTEM; // devices, pipes, sockets: hands off
    if (danglingLink) attrs |= FILE_ATTRIBUTE_REPARSE_POINT;
    else if (IsReadOnly(st)) attrs |= FILE_ATTRIBUTE_READONLY;
    if (name.size() > 1 && name[0] == '.' && name != "..") attrs |= FILE_ATTRIBUTE_HIDDEN;
    return attrs ? attrs : FILE_ATTRIBUTE_NORMAL;
}

// stat() following links; a dangling link is still reported (from lstat).
bool StatPath(const std::string& host, struct stat& st, bool& dangling)
{
    dangling = false;
    if (::stat(host.c_str(), &st) == 0) return true;
    const int err = errno;
    if (::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
        dangling = true;
        return true;
    }
    errno = err;
    return false;
}

std::string ParentOf(const std::string& host)
{
    std::string_view v = host;
    while (v.size() > 1 && v.back() == '/') v.remove_suffix(1);
    const auto slash = v.rfind('/');
    if (slash == std::string_view::npos || slash == 0) return "/";
    return std::string(v.substr(0, slash));
}

// ERROR_FILE_NOT_FOUND when the folder exists and only the name is missing, else
// ERROR_PATH_NOT_FOUND, as Windows tells the two apart.
DWORD MissingError(const std::string& host)
{
    struct stat st {};
    if (::stat(ParentOf(host).c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return ERROR_FILE_NOT_FOUND;
    return ERROR_PATH_NOT_FOUND;
}

DWORD ErrorFor(int err, const std::string& host)
{
    if (err == ENOENT) return MissingError(host);
    return ErrnoToWin32(err);
}

// Maps a path argument; sets the last error and returns false when it has no host form.
bool MapArgument(LPCWSTR path, std::string& host)
{
    if (!path) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    DWORD err = 0;
    if (!WinPathToHost(path, host, &err)) {
        SetLastError(err);
        return false;
    }
    return true;
}

// Win32 convention for calls that fill a caller's buffer: the length without the terminator
// on success, the size needed with the terminator when the buffer is too small.
DWORD CopyOut(const std::u16string& s, DWORD size, LPWSTR buffer)
{
    if (!buffer || size < s.size() + 1) return static_cast<DWORD>(s.size() + 1);
    std::copy(s.begin(), s.end(), buffer);
    buffer[s.size()] = 0;
    return static_cast<DWORD>(s.size());
}

std::shared_ptr<FileObject> FileFromHandle(HANDLE h)
{
    auto file = LookupHandleAs<FileObject>(h);
    if (!file) SetLastError(ERROR_INVALID_HANDLE);
    return file;
}

// Copies the contents of one open file into another.
bool CopyContents(int from, int to)
{
    std::vector<char> buf(1 << 16);
    for (;;) {
        size_t got = 0;
        if (!detail::ReadAll(from, buf.data(), buf.size(), got, nullptr)) return false;
        if (got == 0) return true;
        size_t put = 0;
        if (!detail::WriteAll(to, buf.data(), got, put, nullptr)) return false;
    }
}

} // namespace

bool CreateHostFolders(const std::string& hostFolder)
{
    size_t pos = 0;
    while (pos <= hostFolder.size()) {
        size_t next = hostFolder.find('/', pos);
        if (next == std::string::npos) next = hostFolder.size();
        const std::string partial = hostFolder.substr(0, next);
        if (!partial.empty() && ::mkdir(partial.c_str(), 0700) != 0 && errno != EEXIST) return false;
        pos = next + 1;
    }
    struct stat st {};
    return ::stat(hostFolder.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string HostPathOfHandle(HANDLE handle)
{
    auto file = LookupHandleAs<FileObject>(handle);
    return file ? file->hostPath : std::string();
}

} // namespace win

using namespace win;

BOOL CloseHandle(HANDLE hObject)
{
    if (!RemoveHandle(hObject)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Files ---------------------------------------------------------------------------------------

HANDLE CreateFileW(LPCWSTR lpFileName, DWORD dwDesiredAccess, DWORD dwShareMode, void*,
                   DWORD dwCreationDisposition, DWORD dwFlagsAndAttributes, HANDLE)
{
    if (dwCreationDisposition < CREATE_NEW || dwCreationDisposition > TRUNCATE_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    std::string host;
    if (!MapArgument(lpFileName, host)) return INVALID_HANDLE_VALUE;

    const bool wantRead = dwDesiredAccess & (GENERIC_READ | GENERIC_ALL | GENERIC_EXECUTE | FILE_READ_DATA);
    const bool wantWrite = dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA | FILE_APPEND_DATA);
    const bool wantDelete = (dwDesiredAccess & (DELETE | GENERIC_ALL)) || (dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE);
    const bool appendOnly = (dwDesiredAccess & FILE_APPEND_DATA) &&
                            !(dwDesiredAccess & (GENERIC_WRITE | GENERIC_ALL | FILE_WRITE_DATA));
    if (dwCreationDisposition == TRUNCATE_EXISTING && !wantWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }

    auto file = std::make_shared<FileObject>();
    file->hostPath = host;
    file->canRead = wantRead;
    file->canWrite = wantWrite;
    bool existed = false;
    bool created = false;

    for (int attempt = 0; attempt < 4 && file->fd < 0; ++attempt) {
        struct stat st {};
        bool dangling = false;
        existed = StatPath(host, st, dangling) && !dangling;
        if (existed) {
            if (dwCreationDisposition == CREATE_NEW) {
                SetLastError(ERROR_FILE_EXISTS);
                return INVALID_HANDLE_VALUE;
            }
            if (S_ISDIR(st.st_mode)) {
                if (!(dwFlagsAndAttributes & FILE_FLAG_BACKUP_SEMANTICS) || wantWrite ||
                    dwCreationDisposition == CREATE_ALWAYS) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return INVALID_HANDLE_VALUE;
                }
                file->isDir = true;
                file->fd = ::open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            } else {
                // A read-only file refuses writing whatever the caller's privileges.
                if ((wantWrite || dwCreationDisposition == CREATE_ALWAYS) && IsReadOnly(st)) {
                    SetLastError(ERROR_ACCESS_DENIED);
                    return INVALID_HANDLE_VALUE;
                }
                int flags = O_CLOEXEC | O_NOCTTY;
                flags |= wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
                if (appendOnly) flags |= O_APPEND;
                if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
                file->fd = ::open(host.c_str(), flags);
                if (file->fd < 0 && errno == EACCES && !wantRead && !wantWrite) {
                    file->fd = ::open(host.c_str(), O_PATH | O_CLOEXEC);
                    file->pathOnly = file->fd >= 0;
                }
            }
            if (file->fd < 0) {
                if (errno == ENOENT) continue; // removed meanwhile: look again
                SetLastError(ErrorFor(errno, host));
                return INVALID_HANDLE_VALUE;
            }
        } else {
            if (dwCreationDisposition == OPEN_EXISTING || dwCreationDisposition == TRUNCATE_EXISTING) {
                SetLastError(MissingError(host));
                return INVALID_HANDLE_VALUE;
            }
            int flags = O_CLOEXEC | O_NOCTTY | O_CREAT | O_EXCL;
            flags |= wantRead && wantWrite ? O_RDWR : wantWrite ? O_WRONLY : O_RDONLY;
            if (appendOnly) flags |= O_APPEND;
            if (dwFlagsAndAttributes & FILE_FLAG_WRITE_THROUGH) flags |= O_DSYNC;
            const mode_t mode = (dwFlagsAndAttributes & FILE_ATTRIBUTE_READONLY) ? 0444 : 0666;
            file->fd = ::open(host.c_str(), flags, mode);
            if (file->fd < 0) {
                if (errno == EEXIST) continue; // created meanwhile: look again
                SetLastError(ErrorFor(errno, host));
                return INVALID_HANDLE_VALUE;
            }
            created = true;
        }
    }
    if (file->fd < 0) { // the name kept changing under us, or is a dangling link
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }

    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return INVALID_HANDLE_VALUE;
    }
    file->dev = st.st_dev;
    file->ino = st.st_ino;
    // Checked before any truncation, so a refused open leaves the file as it was.
    if (!RegisterOpen(st.st_dev, st.st_ino, OpenRecord{file.get(), wantRead, wantWrite, wantDelete, dwShareMode})) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return INVALID_HANDLE_VALUE;
    }
    file->shareRegistered = true;
    if (existed && !created &&
        (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == TRUNCATE_EXISTING)) {
        if (::ftruncate(file->fd, 0) != 0) {
            SetLastError(ErrnoToWin32(errno));
            return INVALID_HANDLE_VALUE;
        }
    }
    file->deleteOnClose = dwFlagsAndAttributes & FILE_FLAG_DELETE_ON_CLOSE;
    if (dwFlagsAndAttributes & FILE_FLAG_SEQUENTIAL_SCAN) ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_SEQUENTIAL);
    if (dwFlagsAndAttributes & FILE_FLAG_RANDOM_ACCESS) ::posix_fadvise(file->fd, 0, 0, POSIX_FADV_RANDOM);

    SetLastError(existed && !created &&
                         (dwCreationDisposition == CREATE_ALWAYS || dwCreationDisposition == OPEN_ALWAYS)
                     ? ERROR_ALREADY_EXISTS
                     : ERROR_SUCCESS);
    return InsertHandle(std::move(file));
}

BOOL ReadFile(HANDLE hFile, LPVOID lpBuffer, DWORD nNumberOfBytesToRead, LPDWORD lpNumberOfBytesRead,
              LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = 0;
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    if (file->isDir) {
        SetLastError(ERROR_INVALID_FUNCTION);
        return FALSE;
    }
    if (!file->canRead) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToRead) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t offset = 0;
    if (lpOverlapped)
        offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    size_t done = 0;
    const bool ok = detail::ReadAll(file->fd, static_cast<char*>(lpBuffer), nNumberOfBytesToRead, done,
                            lpOverlapped ? &offset : nullptr);
    if (lpOverlapped) {
        lpOverlapped->InternalHigh = done;
        ::lseek(file->fd, offset + static_cast<off_t>(done), SEEK_SET);
    }
    if (lpNumberOfBytesRead) *lpNumberOfBytesRead = static_cast<DWORD>(done);
    if (!ok) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    if (lpOverlapped && done == 0 && nNumberOfBytesToRead) {
        SetLastError(ERROR_HANDLE_EOF); // a positioned read past the end fails
        return FALSE;
    }
    return TRUE;
}

BOOL WriteFile(HANDLE hFile, LPCVOID lpBuffer, DWORD nNumberOfBytesToWrite, LPDWORD lpNumberOfBytesWritten,
               LPOVERLAPPED lpOverlapped)
{
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = 0;
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    if (!file->canWrite || file->isDir) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (!lpBuffer && nNumberOfBytesToWrite) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    off_t offset = 0;
    if (lpOverlapped)
        offset = static_cast<off_t>((static_cast<uint64_t>(lpOverlapped->OffsetHigh) << 32) | lpOverlapped->Offset);
    size_t done = 0;
    const bool ok = detail::WriteAll(file->fd, static_cast<const char*>(lpBuffer), nNumberOfBytesToWrite, done,
                             lpOverlapped ? &offset : nullptr);
    if (lpOverlapped) {
        lpOverlapped->InternalHigh = done;
        ::lseek(file->fd, offset + static_cast<off_t>(done), SEEK_SET);
    }
    if (lpNumberOfBytesWritten) *lpNumberOfBytesWritten = static_cast<DWORD>(done);
    if (!ok) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

namespace {

// Moves the file pointer; false with the last error set on failure (nothing moves then).
bool Seek(const std::shared_ptr<FileObject>& file, int64_t distance, DWORD method, int64_t& newPos,
          int64_t limit = INT64_MAX)
{
    int64_t base = 0;
    if (method == FILE_BEGIN) {
        base = 0;
    } else if (method == FILE_CURRENT) {
        base = ::lseek(file->fd, 0, SEEK_CUR);
    } else if (method == FILE_END) {
        struct stat st {};
        base = ::fstat(file->fd, &st) == 0 ? st.st_size : -1;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (base < 0) {
        SetLastError(ErrnoToWin32(errno));
        return false;
    }
    if ((distance < 0 && base < -distance) ) {
        SetLastError(ERROR_NEGATIVE_SEEK);
        return false;
    }
    if (distance > 0 && base > INT64_MAX - distance) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    const int64_t target = base + distance;
    if (target > limit) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return false;
    }
    if (::lseek(file->fd, static_cast<off_t>(target), SEEK_SET) < 0) {
        SetLastError(ErrnoToWin32(errno));
        return false;
    }
    newPos = target;
    return true;
}

} // namespace

DWORD SetFilePointer(HANDLE hFile, LONG lDistanceToMove, PLONG lpDistanceToMoveHigh, DWORD dwMoveMethod)
{
    auto file = FileFromHandle(hFile);
    if (!file) return INVALID_SET_FILE_POINTER;
    int64_t distance = lDistanceToMove;
    if (lpDistanceToMoveHigh)
        distance = static_cast<int64_t>((static_cast<uint64_t>(static_cast<uint32_t>(*lpDistanceToMoveHigh)) << 32) |
                                        static_cast<uint32_t>(lDistanceToMove));
    int64_t pos = 0;
    // Without the high half the result must fit the 32-bit return value.
    if (!Seek(file, distance, dwMoveMethod, pos, lpDistanceToMoveHigh ? INT64_MAX : 0xFFFFFFFELL))
        return INVALID_SET_FILE_POINTER;
    if (lpDistanceToMoveHigh) *lpDistanceToMoveHigh = static_cast<LONG>(static_cast<uint64_t>(pos) >> 32);
    const DWORD low = static_cast<DWORD>(static_cast<uint64_t>(pos) & 0xFFFFFFFFu);
    if (low == INVALID_SET_FILE_POINTER) SetLastError(NO_ERROR); // lets the caller tell it from a failure
    return low;
}

BOOL SetFilePointerEx(HANDLE hFile, LARGE_INTEGER liDistanceToMove, PLARGE_INTEGER lpNewFilePointer,
                      DWORD dwMoveMethod)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    int64_t pos = 0;
    if (!Seek(file, liDistanceToMove.QuadPart, dwMoveMethod, pos)) return FALSE;
    if (lpNewFilePointer) lpNewFilePointer->QuadPart = pos;
    return TRUE;
}

BOOL SetEndOfFile(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    const off_t pos = ::lseek(file->fd, 0, SEEK_CUR);
    if (pos < 0 || ::ftruncate(file->fd, pos) != 0) {
        SetLastError(errno == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileSizeEx(HANDLE hFile, PLARGE_INTEGER lpFileSize)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    if (lpFileSize) lpFileSize->QuadPart = file->isDir ? 0 : st.st_size;
    return TRUE;
}

DWORD GetFileSize(HANDLE hFile, LPDWORD lpFileSizeHigh)
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(hFile, &size)) return INVALID_FILE_SIZE;
    const auto value = static_cast<uint64_t>(size.QuadPart);
    if (lpFileSizeHigh) *lpFileSizeHigh = static_cast<DWORD>(value >> 32);
    const DWORD low = static_cast<DWORD>(value & 0xFFFFFFFFu);
    if (low == INVALID_FILE_SIZE) SetLastError(NO_ERROR);
    return low;
}

BOOL FlushFileBuffers(HANDLE hFile)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    if (!file->canWrite) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (::fsync(file->fd) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL GetFileTime(HANDLE hFile, LPFILETIME lpCreationTime, LPFILETIME lpLastAccessTime, LPFILETIME lpLastWriteTime)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    if (lpCreationTime) *lpCreationTime = CreationTime(file->fd, "", AT_EMPTY_PATH, st);
    if (lpLastAccessTime) *lpLastAccessTime = wintime::TimespecToFileTime(st.st_atim);
    if (lpLastWriteTime) *lpLastWriteTime = wintime::TimespecToFileTime(st.st_mtim);
    return TRUE;
}

BOOL SetFileTime(HANDLE hFile, const FILETIME*, const FILETIME* lpLastAccessTime, const FILETIME* lpLastWriteTime)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    struct timespec times[2];
    times[0] = IsNoChangeTime(lpLastAccessTime) ? timespec{0, UTIME_OMIT} : wintime::FileTimeToTimespec(*lpLastAccessTime);
    times[1] = IsNoChangeTime(lpLastWriteTime) ? timespec{0, UTIME_OMIT} : wintime::FileTimeToTimespec(*lpLastWriteTime);
    const int rc = file->pathOnly ? ::utimensat(AT_FDCWD, file->hostPath.c_str(), times, 0)
                                  : ::futimens(file->fd, times);
    if (rc != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

DWORD GetFinalPathNameByHandleW(HANDLE hFile, LPWSTR lpszFilePath, DWORD cchFilePath, DWORD dwFlags)
{
    auto file = FileFromHandle(hFile);
    if (!file) return 0;
    const DWORD volume = dwFlags & 0x7;
    if (volume != VOLUME_NAME_DOS && volume != VOLUME_NAME_NONE) {
        SetLastError(ERROR_NOT_SUPPORTED);
        return 0;
    }
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", file->fd);
    std::string real(4096, '\0');
    const ssize_t n = ::readlink(link, real.data(), real.size());
    if (n <= 0 || static_cast<size_t>(n) >= real.size()) {
        SetLastError(n < 0 ? ErrnoToWin32(errno) : ERROR_FILENAME_EXCED_RANGE);
        return 0;
    }
    real.resize(static_cast<size_t>(n));
    std::u16string path = HostPathToWin(real);
    if (path.empty()) {
        SetLastError(ERROR_PATH_NOT_FOUND);
        return 0;
    }
    if (volume == VOLUME_NAME_NONE) {
        detail::ParsedWinPath parsed;
        DWORD err = 0;
        detail::ParseFullWinPath(path, parsed, err);
        path.clear();
        for (const auto& part : parsed.parts) path += u"\\" + part;
        if (path.empty()) path = u"\\";
    } else if (path.rfind(u"\\\\", 0) == 0) {
        path = u"\\\\?\\UNC\\" + path.substr(2);
    } else {
        path = u"\\\\?\\" + path;
    }
    return CopyOut(path, cchFilePath, lpszFilePath);
}

BOOL GetFileInformationByHandle(HANDLE hFile, LPBY_HANDLE_FILE_INFORMATION info)
{
    auto file = FileFromHandle(hFile);
    if (!file) return FALSE;
    if (!info) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    struct stat st {};
    if (::fstat(file->fd, &st) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    *info = BY_HANDLE_FILE_INFORMATION{};
    info->dwFileAttributes = AttributesOf(st, LastHostName(file->hostPath));
    info->ftCreationTime = CreationTime(file->fd, "", AT_EMPTY_PATH, st);
    info->ftLastAccessTime = wintime::TimespecToFileTime(st.st_atim);
    info->ftLastWriteTime = wintime::TimespecToFileTime(st.st_mtim);
    info->dwVolumeSerialNumber = static_cast<DWORD>(st.st_dev);
    const auto size = file->isDir ? 0ULL : static_cast<uint64_t>(st.st_size);
    info->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    info->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    info->nNumberOfLinks = static_cast<DWORD>(st.st_nlink);
    info->nFileIndexHigh = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) >> 32);
    info->nFileIndexLow = static_cast<DWORD>(static_cast<uint64_t>(st.st_ino) & 0xFFFFFFFFu);
    return TRUE;
}

// Attributes ----------------------------------------------------------------------------------

DWORD GetFileAttributesW(LPCWSTR lpFileName)
{
    std::string host;
    if (!MapArgument(lpFileName, host)) return INVALID_FILE_ATTRIBUTES;
    struct stat st {};
    bool dangling = false;
    if (!StatPath(host, st, dangling)) {
        SetLastError(ErrorFor(errno, host));
        return INVALID_FILE_ATTRIBUTES;
    }
    return AttributesOf(st, LastHostName(host), dangling);
}

BOOL GetFileAttributesExW(LPCWSTR lpFileName, GET_FILEEX_INFO_LEVELS fInfoLevelId, LPVOID lpFileInformation)
{
    if (fInfoLevelId != GetFileExInfoStandard || !lpFileInformation) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string host;
    if (!MapArgument(lpFileName, host)) return FALSE;
    struct stat st {};
    bool dangling = false;
    if (!StatPath(host, st, dangling)) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    auto* data = static_cast<WIN32_FILE_ATTRIBUTE_DATA*>(lpFileInformation);
    data->dwFileAttributes = AttributesOf(st, LastHostName(host), dangling);
    data->ftCreationTime = CreationTime(AT_FDCWD, host.c_str(), dangling ? AT_SYMLINK_NOFOLLOW : 0, st);
    data->ftLastAccessTime = wintime::TimespecToFileTime(st.st_atim);
    data->ftLastWriteTime = wintime::TimespecToFileTime(st.st_mtim);
    const auto size = S_ISDIR(st.st_mode) ? 0ULL : static_cast<uint64_t>(st.st_size);
    data->nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data->nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    return TRUE;
}

BOOL SetFileAttributesW(LPCWSTR lpFileName, DWORD dwFileAttributes)
{
    std::string host;
    if (!MapArgument(lpFileName, host)) return FALSE;
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    mode_t mode = st.st_mode & 07777;
    if (dwFileAttributes & FILE_ATTRIBUTE_READONLY)
        mode &= ~static_cast<mode_t>(S_IWUSR | S_IWGRP | S_IWOTH);
    else if (IsReadOnly(st))
        mode |= S_IWUSR;
    if (mode != (st.st_mode & 07777) && ::chmod(host.c_str(), mode) != 0) {
        SetLastError(ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

// Listings ------------------------------------------------------------------------------------

namespace {

bool MatchesFrom(std::u16string_view pattern, std::u16string_view name)
{
    // Iterative '*' matching with one back-tracking point.
    size_t p = 0, n = 0, starP = std::u16string_view::npos, starN = 0;
    while (n < name.size()) {
        if (p < pattern.size() && pattern[p] == u'*') {
            starP = p++;
            starN = n;
        } else if (p < pattern.size() &&
                   (pattern[p] == u'?' || wcrt::towupper16(pattern[p]) == wcrt::towupper16(name[n]))) {
            ++p;
            ++n;
        } else if (starP != std::u16string_view::npos) {
            p = starP + 1;
            n = ++starN;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == u'*') ++p;
    return p == pattern.size();
}

// Windows rules: "x.*" also matches "x" (so "*.*" matches every name), and "x." matches a
// name without an extension.
bool WildcardMatch(std::u16string_view pattern, std::u16string_view name)
{
    if (MatchesFrom(pattern, name)) return true;
    if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == u".*")
        return MatchesFrom(pattern.substr(0, pattern.size() - 2), name);
    if (!pattern.empty() && pattern.back() == u'.' && name.find(u'.') == std::u16string_view::npos)
        return MatchesFrom(pattern.substr(0, pattern.size() - 1), name);
    return false;
}

bool FillFindData(const std::string& hostFolder, const std::string& hostName, const std::u16string& winName,
                  WIN32_FIND_DATAW& data)
{
    if (winName.size() >= MAX_PATH) return false;
    const std::string full = hostFolder == "/" ? "/" + hostName : hostFolder + "/" + hostName;
    struct stat st {};
    bool dangling = false;
    if (!StatPath(full, st, dangling)) return false; // vanished between listing and stat
    data = WIN32_FIND_DATAW{};
    data.dwFileAttributes = AttributesOf(st, hostName, dangling);
    data.ftCreationTime = CreationTime(AT_FDCWD, full.c_str(), dangling ? AT_SYMLINK_NOFOLLOW : 0, st);
    data.ftLastAccessTime = wintime::TimespecToFileTime(st.st_atim);
    data.ftLastWriteTime = wintime::TimespecToFileTime(st.st_mtim);
    const auto size = S_ISDIR(st.st_mode) ? 0ULL : static_cast<uint64_t>(st.st_size);
    data.nFileSizeHigh = static_cast<DWORD>(size >> 32);
    data.nFileSizeLow = static_cast<DWORD>(size & 0xFFFFFFFFu);
    std::copy(winName.begin(), winName.end(), data.cFileName);
    data.cFileName[winName.size()] = 0;
    return true;
}

int CompareNames(const char16_t* a, const char16_t* b)
{
    const bool aDot = (a[0] == u'.' && (a[1] == 0 || (a[1] == u'.' && a[2] == 0)));
    const bool bDot = (b[0] == u'.' && (b[1] == 0 || (b[1] == u'.' && b[2] == 0)));
    if (aDot != bDot) return aDot ? -1 : 1;
    for (; *a && *b; ++a, ++b) {
        const char16_t ua = wcrt::towupper16(*a), ub = wcrt::towupper16(*b);
        if (ua != ub) return ua < ub ? -1 : 1;
    }
    if (*a || *b) return *a ? 1 : -1;
    return 0;
}

} // namespace

HANDLE FindFirstFileW(LPCWSTR lpFileName, LPWIN32_FIND_DATAW lpFindFileData)
{
    if (!lpFileName || !lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    detail::ParsedWinPath parsed;
    DWORD err = 0;
    if (!detail::ParseFullWinPath(lpFileName, parsed, err)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    if (parsed.parts.empty() || parsed.trailingSeparator) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const std::u16string pattern = parsed.parts.back();
    parsed.parts.pop_back();
    const bool atRoot = parsed.parts.empty();
    std::string hostFolder;
    if (!WinPathToHost(parsed.Compose(), hostFolder, &err)) {
        SetLastError(err);
        return INVALID_HANDLE_VALUE;
    }
    while (hostFolder.size() > 1 && hostFolder.back() == '/') hostFolder.pop_back();

    auto find = std::make_shared<FindObject>();
    if (pattern.find_first_of(u"*?") == std::u16string::npos) {
        std::string hostName;
        if (!detail::WinNameToHost(pattern, hostName)) {
            SetLastError(ERROR_INVALID_NAME);
            return INVALID_HANDLE_VALUE;
        }
        WIN32_FIND_DATAW data;
        if (!FillFindData(hostFolder, hostName, pattern, data)) {
            SetLastError(MissingError(hostFolder + "/" + hostName));
            return INVALID_HANDLE_VALUE;
        }
        find->entries.push_back(data);
    } else {
        DIR* dir = ::opendir(hostFolder.c_str());
        if (!dir) {
            SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
            return INVALID_HANDLE_VALUE;
        }
        while (struct dirent* entry = ::readdir(dir)) {
            const std::string hostName = entry->d_name;
            if (atRoot && (hostName == "." || hostName == "..")) continue;
            const std::u16string winName = detail::HostNameToWin(hostName);
            if (!WildcardMatch(pattern, winName)) continue;
            WIN32_FIND_DATAW data;
            if (FillFindData(hostFolder, hostName, winName, data)) find->entries.push_back(data);
        }
        ::closedir(dir);
        if (find->entries.empty()) {
            SetLastError(ERROR_FILE_NOT_FOUND);
            return INVALID_HANDLE_VALUE;
        }
        std::sort(find->entries.begin(), find->entries.end(),
                  [](const WIN32_FIND_DATAW& a, const WIN32_FIND_DATAW& b) {
                      return CompareNames(a.cFileName, b.cFileName) < 0;
                  });
    }
    *lpFindFileData = find->entries[0];
    find->next = 1;
    SetLastError(ERROR_SUCCESS);
    return InsertHandle(std::move(find));
}

BOOL FindNextFileW(HANDLE hFindFile, LPWIN32_FIND_DATAW lpFindFileData)
{
    auto find = LookupHandleAs<FindObject>(hFindFile);
    if (!find) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (!lpFindFileData) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    if (find->next >= find->entries.size()) {
        SetLastError(ERROR_NO_MORE_FILES);
        return FALSE;
    }
    *lpFindFileData = find->entries[find->next++];
    return TRUE;
}

BOOL FindClose(HANDLE hFindFile)
{
    if (!LookupHandleAs<FindObject>(hFindFile) || !RemoveHandle(hFindFile)) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    return TRUE;
}

// Copies, moves, deletion ---------------------------------------------------------------------

namespace {

BOOL CopyHostFile(const std::string& from, const std::string& to, bool failIfExists)
{
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (in < 0) {
        SetLastError(ErrorFor(errno, from));
        return FALSE;
    }
    struct stat src {};
    if (::fstat(in, &src) != 0 || S_ISDIR(src.st_mode)) {
        SetLastError(S_ISDIR(src.st_mode) ? ERROR_ACCESS_DENIED : ErrnoToWin32(errno));
        ::close(in);
        return FALSE;
    }
    struct stat dst {};
    if (::stat(to.c_str(), &dst) == 0) {
        DWORD err = 0;
        if (dst.st_dev == src.st_dev && dst.st_ino == src.st_ino) err = ERROR_SHARING_VIOLATION; // would empty the source
        else if (failIfExists) err = ERROR_FILE_EXISTS;
        else if (S_ISDIR(dst.st_mode) || IsReadOnly(dst)) err = ERROR_ACCESS_DENIED;
        if (err) {
            SetLastError(err);
            ::close(in);
            return FALSE;
        }
    }
    const int out = ::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOCTTY | (failIfExists ? O_EXCL : O_TRUNC),
                           (src.st_mode & 0777) | S_IWUSR);
    if (out < 0) {
        SetLastError(errno == EEXIST ? ERROR_FILE_EXISTS : ErrorFor(errno, to));
        ::close(in);
        return FALSE;
    }
    if (!CopyContents(in, out)) {
        const int err = errno;
        ::close(in);
        ::close(out);
        ::unlink(to.c_str()); // a half-written copy is worse than none
        SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(err));
        return FALSE;
    }
    const struct timespec times[2] = {src.st_atim, src.st_mtim};
    ::futimens(out, times);
    ::fchmod(out, src.st_mode & 07777);
    ::close(in);
    if (::close(out) != 0) {
        const int err = errno;
        ::unlink(to.c_str());
        SetLastError(err == ENOSPC ? ERROR_DISK_FULL : ErrnoToWin32(err));
        return FALSE;
    }
    return TRUE;
}

} // namespace

BOOL CopyFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, BOOL bFailIfExists)
{
    std::string from, to;
    if (!MapArgument(lpExistingFileName, from) || !MapArgument(lpNewFileName, to)) return FALSE;
    return CopyHostFile(from, to, bFailIfExists != FALSE);
}

BOOL MoveFileW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName)
{
    // As on Windows, a plain move may cross volumes by copying a file.
    return MoveFileExW(lpExistingFileName, lpNewFileName, MOVEFILE_COPY_ALLOWED);
}

BOOL MoveFileExW(LPCWSTR lpExistingFileName, LPCWSTR lpNewFileName, DWORD dwFlags)
{
    if (!lpNewFileName || (dwFlags & MOVEFILE_DELAY_UNTIL_REBOOT)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string from, to;
    if (!MapArgument(lpExistingFileName, from) || !MapArgument(lpNewFileName, to)) return FALSE;
    struct stat src {};
    if (::lstat(from.c_str(), &src) != 0) {
        SetLastError(ErrorFor(errno, from));
        return FALSE;
    }
    if (DeleteIsBlocked(src.st_dev, src.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (from == to) return TRUE;
    const bool replace = dwFlags & MOVEFILE_REPLACE_EXISTING;
    struct stat dst {};
    const bool targetExists = ::lstat(to.c_str(), &dst) == 0;
    const bool sameFile = targetExists && dst.st_dev == src.st_dev && dst.st_ino == src.st_ino;
    if (targetExists && !sameFile) {
        if (!replace) {
            SetLastError(ERROR_ALREADY_EXISTS);
            return FALSE;
        }
        if (S_ISDIR(dst.st_mode) || S_ISDIR(src.st_mode) || (!S_ISLNK(dst.st_mode) && IsReadOnly(dst))) {
            SetLastError(ERROR_ACCESS_DENIED);
            return FALSE;
        }
    }
    int rc;
    if (replace || sameFile) {
        rc = ::rename(from.c_str(), to.c_str()); // sameFile: a change of case only
    } else {
        rc = ::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE);
        if (rc != 0 && (errno == EINVAL || errno == ENOSYS)) {
            // File systems without RENAME_NOREPLACE: link() refuses an existing target too.
            if (!S_ISDIR(src.st_mode) && ::link(from.c_str(), to.c_str()) == 0) rc = ::unlink(from.c_str());
            else if (::lstat(to.c_str(), &dst) == 0) errno = EEXIST;
            else rc = ::rename(from.c_str(), to.c_str());
        }
    }
    if (rc == 0) return TRUE;
    if (errno == EEXIST) {
        SetLastError(ERROR_ALREADY_EXISTS);
        return FALSE;
    }
    if (errno == EXDEV) {
        if (!(dwFlags & MOVEFILE_COPY_ALLOWED) || S_ISDIR(src.st_mode)) {
            SetLastError(ERROR_NOT_SAME_DEVICE);
            return FALSE;
        }
        if (!CopyHostFile(from, to, !replace)) return FALSE;
        if (::unlink(from.c_str()) != 0) {
            SetLastError(ErrnoToWin32(errno));
            return FALSE;
        }
        return TRUE;
    }
    if (errno == ENOTEMPTY) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    SetLastError(ErrorFor(errno, to));
    return FALSE;
}

BOOL ReplaceFileW(LPCWSTR lpReplacedFileName, LPCWSTR lpReplacementFileName, LPCWSTR lpBackupFileName,
                  DWORD dwReplaceFlags, LPVOID, LPVOID)
{
    std::string replaced, replacement, backup;
    if (!MapArgument(lpReplacedFileName, replaced) || !MapArgument(lpReplacementFileName, replacement)) return FALSE;
    if (lpBackupFileName && !MapArgument(lpBackupFileName, backup)) return FALSE;
    struct stat old {}, fresh {};
    if (::stat(replaced.c_str(), &old) != 0) {
        SetLastError(ErrorFor(errno, replaced));
        return FALSE;
    }
    if (::stat(replacement.c_str(), &fresh) != 0) {
        SetLastError(ErrorFor(errno, replacement));
        return FALSE;
    }
    if (S_ISDIR(old.st_mode) || S_ISDIR(fresh.st_mode) || IsReadOnly(old)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DeleteIsBlocked(old.st_dev, old.st_ino) || DeleteIsBlocked(fresh.st_dev, fresh.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (!backup.empty()) {
        // A second name for the old file first, so the replaced name never goes missing.
        ::unlink(backup.c_str());
        if (::link(replaced.c_str(), backup.c_str()) != 0 && !CopyHostFile(replaced, backup, false)) {
            SetLastError(ERROR_UNABLE_TO_REMOVE_REPLACED);
            return FALSE;
        }
    }
    ::chmod(replacement.c_str(), old.st_mode & 07777);
    if (::rename(replacement.c_str(), replaced.c_str()) != 0) {
        const bool crossDevice = errno == EXDEV;
        if (!crossDevice || !CopyHostFile(replacement, replaced, false) || ::unlink(replacement.c_str()) != 0) {
            SetLastError(ERROR_UNABLE_TO_MOVE_REPLACEMENT);
            return FALSE;
        }
    }
    if (dwReplaceFlags & REPLACEFILE_WRITE_THROUGH) {
        const int dirFd = ::open(ParentOf(replaced).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ::fsync(dirFd);
            ::close(dirFd);
        }
    }
    return TRUE;
}

BOOL DeleteFileW(LPCWSTR lpFileName)
{
    std::string host;
    if (!MapArgument(lpFileName, host)) return FALSE;
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    if (S_ISDIR(st.st_mode) || (!S_ISLNK(st.st_mode) && IsReadOnly(st))) {
        SetLastError(ERROR_ACCESS_DENIED);
        return FALSE;
    }
    if (DeleteIsBlocked(st.st_dev, st.st_ino)) {
        SetLastError(ERROR_SHARING_VIOLATION);
        return FALSE;
    }
    if (::unlink(host.c_str()) != 0) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    return TRUE;
}

BOOL CreateDirectoryW(LPCWSTR lpPathName, void*)
{
    std::string host;
    if (!MapArgument(lpPathName, host)) return FALSE;
    if (::mkdir(host.c_str(), 0777) != 0) {
        SetLastError(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrnoToWin32(errno));
        return FALSE;
    }
    return TRUE;
}

BOOL RemoveDirectoryW(LPCWSTR lpPathName)
{
    std::string host;
    if (!MapArgument(lpPathName, host)) return FALSE;
    while (host.size() > 1 && host.back() == '/') host.pop_back();
    struct stat st {};
    if (::lstat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    // Windows keeps the current folder open, so neither it nor a folder above it can go.
    std::string current;
    if (WinPathToHost(GetCurrentWinFolder(), current)) {
        while (current.size() > 1 && current.back() == '/') current.pop_back();
        if (current == host || host == "/" || current.rfind(host + "/", 0) == 0) {
            SetLastError(ERROR_SHARING_VIOLATION);
            return FALSE;
        }
    }
    if (::rmdir(host.c_str()) != 0) {
        SetLastError(errno == ENOTEMPTY || errno == EEXIST ? ERROR_DIR_NOT_EMPTY : ErrorFor(errno, host));
        return FALSE;
    }
    return TRUE;
}

// Folders and names ---------------------------------------------------------------------------

DWORD GetCurrentDirectoryW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    return CopyOut(GetCurrentWinFolder(), nBufferLength, lpBuffer);
}

BOOL SetCurrentDirectoryW(LPCWSTR lpPathName)
{
    if (!lpPathName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::u16string full;
    DWORD err = 0;
    if (!GetFullWinPath(lpPathName, full, &err)) {
        SetLastError(err);
        return FALSE;
    }
    std::string host;
    if (!WinPathToHost(full, host, &err)) {
        SetLastError(err);
        return FALSE;
    }
    struct stat st {};
    if (::stat(host.c_str(), &st) != 0) {
        SetLastError(ErrorFor(errno, host));
        return FALSE;
    }
    if (!S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return FALSE;
    }
    SetCurrentWinFolder(full);
    // Child processes and host libraries that open relative names see the same folder.
    if (::chdir(host.c_str()) != 0) {
        // The internal folder is what the program uses; a host refusal changes nothing here.
    }
    return TRUE;
}

DWORD GetFullPathNameW(LPCWSTR lpFileName, DWORD nBufferLength, LPWSTR lpBuffer, LPWSTR* lpFilePart)
{
    if (lpFilePart) *lpFilePart = nullptr;
    if (!lpFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string full;
    DWORD err = 0;
    if (!GetFullWinPath(lpFileName, full, &err)) {
        SetLastError(err);
        return 0;
    }
    const DWORD result = CopyOut(full, nBufferLength, lpBuffer);
    if (result == full.size() && lpFilePart && !full.empty() && full.back() != u'\\') {
        const auto slash = full.rfind(u'\\');
        *lpFilePart = lpBuffer + (slash == std::u16string::npos ? 0 : slash + 1);
    }
    return result;
}

DWORD GetTempPathW(DWORD nBufferLength, LPWSTR lpBuffer)
{
    std::u16string folder = PlatformConfig::Instance().TempFolder();
    if (folder.empty() || folder.back() != u'\\') folder += u'\\';
    return CopyOut(folder, nBufferLength, lpBuffer);
}

UINT GetTempFileNameW(LPCWSTR lpPathName, LPCWSTR lpPrefixString, UINT uUnique, LPWSTR lpTempFileName)
{
    if (!lpPathName || !lpTempFileName) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    std::u16string folder;
    DWORD err = 0;
    if (!GetFullWinPath(lpPathName, folder, &err)) {
        SetLastError(err);
        return 0;
    }
    if (folder.back() != u'\\') folder += u'\\';
    std::string hostFolder;
    struct stat st {};
    if (!WinPathToHost(folder, hostFolder, &err) || ::stat(hostFolder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        SetLastError(ERROR_DIRECTORY);
        return 0;
    }
    std::u16string prefix;
    for (int i = 0; lpPrefixString && i < 3 && lpPrefixString[i]; ++i) prefix += lpPrefixString[i];

    auto compose = [&](UINT value) {
        char16_t hex[5];
        static const char16_t digits[] = u"0123456789ABCDEF";
        for (int i = 0; i < 4; ++i) hex[i] = digits[(value >> (12 - 4 * i)) & 0xF];
        hex[4] = 0;
        return folder + prefix + hex + u".tmp";
    };
    auto deliver = [&](const std::u16string& name) {
        if (name.size() >= MAX_PATH) {
            SetLastError(ERROR_FILENAME_EXCED_RANGE);
            return false;
        }
        std::copy(name.begin(), name.end(), lpTempFileName);
        lpTempFileName[name.size()] = 0;
        return true;
    };

    if (uUnique != 0) {
        // The caller picked the number: only the name is made, no file.
        return deliver(compose(uUnique & 0xFFFF)) ? uUnique : 0;
    }
    static std::atomic<UINT> counter{static_cast<UINT>((::time(nullptr) ^ (::getpid() << 4)) & 0xFFFF)};
    const UINT start = counter.fetch_add(1);
    for (UINT i = 0; i < 0xFFFF; ++i) {
        const UINT value = ((start + i) % 0xFFFF) + 1; // 1..0xFFFF: 0 would mean "caller's number"
        const std::u16string name = compose(value);
        std::string host;
        if (!WinPathToHost(name, host, &err)) {
            SetLastError(err);
            return 0;
        }
        const int fd = ::open(host.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST) continue;
            SetLastError(ErrorFor(errno, host));
            return 0;
        }
        ::close(fd);
        if (!deliver(name)) {
            ::unlink(host.c_str());
            return 0;
        }
        counter.store(value + 1);
        return value;
    }
    SetLastError(ERROR_FILE_EXISTS);
    return 0;
}

namespace {

DWORD SameNameIfExists(LPCWSTR in, LPWSTR out, DWORD size)
{
    if (!in) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return 0;
    }
    if (GetFileAttributesW(in) == INVALID_FILE_ATTRIBUTES) return 0;
    const std::u16string name(in);
    if (out == in && size > name.size()) return static_cast<DWORD>(name.size());
    return CopyOut(name, size, out);
}

} // namespace

DWORD GetLongPathNameW(LPCWSTR lpszShortPath, LPWSTR lpszLongPath, DWORD cchBuffer)
{
    return SameNameIfExists(lpszShortPath, lpszLongPath, cchBuffer);
}

DWORD GetShortPathNameW(LPCWSTR lpszLongPath, LPWSTR lpszShortPath, DWORD cchBuffer)
{
    return SameNameIfExists(lpszLongPath, lpszShortPath, cchBuffer);
}

BOOL GetDiskFreeSpaceExW(LPCWSTR lpDirectoryName, PULARGE_INTEGER lpFreeBytesAvailableToCaller,
                         PULARGE_INTEGER lpTotalNumberOfBytes, PULARGE_INTEGER lpTotalNumberOfFreeBytes)
{
    const std::u16string folder = lpDirectoryName ? std::u16string(lpDirectoryName) : GetCurrentWinFolder();
    std::string host;
    if (!MapArgument(folder.c_str(), host)) return FALSE;
    struct statvfs vfs {};
    if (::statvfs(host.c_str(), &vfs) != 0) {
        SetLastError(ErrnoToWin32(errno, true));
        return FALSE;
    }
    if (lpFreeBytesAvailableToCaller) lpFreeBytesAvailableToCaller->QuadPart = static_cast<ULONGLONG>(vfs.f_bavail) * vfs.f_frsize;
    if (lpTotalNumberOfBytes) lpTotalNumberOfBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_blocks) * vfs.f_frsize;
    if (lpTotalNumberOfFreeBytes) lpTotalNumberOfFreeBytes->QuadPart = static_cast<ULONGLONG>(vfs.f_bfree) * vfs.f_frsize;
    return TRUE;
}
