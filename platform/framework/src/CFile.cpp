#include "framework/CFile.h"

#include "base/FileApi.h"
#include "base/LastError.h"
#include "base/WideCrt.h"

#include <cstring>

IMPLEMENT_DYNAMIC(CFile, CObject)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

namespace {

[[noreturn]] void ThrowLastError(const CString& fileName)
{
    DWORD error = GetLastError();
    if (error == 0) error = ERROR_INVALID_FUNCTION;  // a failure must never read as success
    AfxThrowFileException(CFileException::OsErrorToException(static_cast<LONG>(error)),
                          static_cast<LONG>(error), fileName);
}

bool FullPath(const char16_t* name, CString& full)
{
    char16_t buffer[MAX_PATH];
    DWORD n = GetFullPathNameW(name, MAX_PATH, buffer, nullptr);
    if (n == 0 || n >= MAX_PATH) return false;
    full = CString(buffer, static_cast<int>(n));
    return true;
}

void FillException(CFileException* error, int cause, LONG osError, const char16_t* name)
{
    if (!error) return;
    error->m_cause = cause;
    error->m_lOsError = osError;
    error->m_strFileName = name;
}

int NameStart(const CString& path)
{
    for (int i = path.GetLength() - 1; i >= 0; --i) {
        const char16_t c = path[i];
        if (c == u'\\' || c == u'/' || c == u':') return i + 1;
    }
    return 0;
}

} // namespace

CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

CFile::CFile(HANDLE file) : m_hFile(file), m_bCloseOnDelete(FALSE) {}

CFile::CFile(const char16_t* fileName, UINT openFlags) : CFile()
{
    CFileException e;
    if (!Open(fileName, openFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete) {
        // A destructor cannot report a failed close; Abort drops it as the framework does.
        Abort();
    }
}

BOOL CFile::Open(const char16_t* fileName, UINT openFlags, CFileException* error)
{
    m_bCloseOnDelete = FALSE;
    m_hFile = hFileNull;
    m_strFileName.Empty();

    if (!fileName || wcrt::wcslen16(fileName) >= MAX_PATH) {
        FillException(error, CFileException::badPath, -1, fileName);
        return FALSE;
    }
    CString full;
    if (!FullPath(fileName, full)) {
        FillException(error, CFileException::badPath, static_cast<LONG>(GetLastError()), fileName);
        return FALSE;
    }
    m_strFileName = full;

    DWORD access = 0;
    switch (openFlags & 3) {
    case modeRead: access = GENERIC_READ; break;
    case modeWrite: access = GENERIC_WRITE; break;
    case modeReadWrite: access = GENERIC_READ | GENERIC_WRITE; break;
    default:
        FillException(error, CFileException::genericException, static_cast<LONG>(ERROR_INVALID_PARAMETER), fileName);
        m_strFileName.Empty();
        return FALSE;
    }
    DWORD share = 0;
    switch (openFlags & 0x70) {
    case shareCompat:
    case shareExclusive: share = 0; break;
    case shareDenyWrite: share = FILE_SHARE_READ; break;
    case shareDenyRead: share = FILE_SHARE_WRITE; break;
    case shareDenyNone: share = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:
        FillException(error, CFileException::genericException, static_cast<LONG>(ERROR_INVALID_PARAMETER), fileName);
        m_strFileName.Empty();
        return FALSE;
    }
    DWORD disposition = OPEN_EXISTING;
    if (openFlags & modeCreate) disposition = (openFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    DWORD flags = FILE_ATTRIBUTE_NORMAL;
    if (openFlags & osNoBuffer) flags |= FILE_FLAG_NO_BUFFERING;
    if (openFlags & osWriteThrough) flags |= FILE_FLAG_WRITE_THROUGH;
    if (openFlags & osRandomAccess) flags |= FILE_FLAG_RANDOM_ACCESS;
    if (openFlags & osSequentialScan) flags |= FILE_FLAG_SEQUENTIAL_SCAN;

    HANDLE file = CreateFileW(m_strFileName, access, share, nullptr, disposition, flags, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        // The full path stays recorded, as the framework leaves it after a failed open.
        const LONG os = static_cast<LONG>(GetLastError());
        FillException(error, CFileException::OsErrorToException(os), os, fileName);
        return FALSE;
    }
    m_hFile = file;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

ULONGLONG CFile::GetPosition() const
{
    LARGE_INTEGER zero{};
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(m_hFile, zero, &pos, FILE_CURRENT)) ThrowLastError(m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

ULONGLONG CFile::Seek(LONGLONG offset, UINT from)
{
    if (from > end) AfxThrowInvalidArgException();
    LARGE_INTEGER distance{};
    distance.QuadPart = offset;
    LARGE_INTEGER pos{};
    if (!SetFilePointerEx(m_hFile, distance, &pos, from)) ThrowLastError(m_strFileName);
    return static_cast<ULONGLONG>(pos.QuadPart);
}

void CFile::SetLength(ULONGLONG newLength)
{
    Seek(static_cast<LONGLONG>(newLength), begin);
    if (!SetEndOfFile(m_hFile)) ThrowLastError(m_strFileName);
}

ULONGLONG CFile::GetLength() const
{
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size)) ThrowLastError(m_strFileName);
    return static_cast<ULONGLONG>(size.QuadPart);
}

UINT CFile::Read(void* buffer, UINT count)
{
    if (count == 0) return 0;
    if (!buffer) AfxThrowInvalidArgException();
    DWORD read = 0;
    if (!ReadFile(m_hFile, buffer, count, &read, nullptr)) ThrowLastError(m_strFileName);
    return read;
}

void CFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (!buffer) AfxThrowInvalidArgException();
    DWORD written = 0;
    if (!WriteFile(m_hFile, buffer, count, &written, nullptr)) ThrowLastError(m_strFileName);
    if (written != count) AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

void CFile::LockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }
void CFile::UnlockRange(ULONGLONG, ULONGLONG) { AfxThrowNotSupportedException(); }

void CFile::Abort()
{
    if (m_hFile != hFileNull) {
        CloseHandle(m_hFile);
        m_hFile = hFileNull;
    }
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

void CFile::Flush()
{
    if (m_hFile == hFileNull) return;
    if (!FlushFileBuffers(m_hFile)) ThrowLastError(m_strFileName);
}

void CFile::Close()
{
    bool failed = false;
    DWORD error = 0;
    CString name = m_strFileName;
    if (m_hFile != hFileNull) {
        failed = !CloseHandle(m_hFile);
        if (failed) error = GetLastError();
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
    if (failed) {
        SetLastError(error);
        ThrowLastError(name);
    }
}

CFile* CFile::Duplicate() const
{
    // Handles cannot be duplicated on this host; callers open the path again instead.
    AfxThrowNotSupportedException();
}

CString CFile::GetFileName() const
{
    return m_strFileName.Mid(NameStart(m_strFileName));
}

CString CFile::GetFileTitle() const
{
    CString name = GetFileName();
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

CString CFile::GetFilePath() const { return m_strFileName; }

void CFile::SetFilePath(const char16_t* newName)
{
    if (!newName) AfxThrowInvalidArgException();
    m_strFileName = newName;
}

namespace {

// A file time as the framework's time value; 0 when it does not fit.
CTime ToCTime(const FILETIME& ft)
{
    return CTime::IsValidFILETIME(ft) ? CTime(ft) : CTime();
}

void FinishTimes(CFileStatus& status, const FILETIME& created, const FILETIME& accessed,
                 const FILETIME& modified)
{
    status.m_ctime = ToCTime(created);
    status.m_atime = ToCTime(accessed);
    status.m_mtime = ToCTime(modified);
    if (status.m_ctime.GetTime() == 0) status.m_ctime = status.m_mtime;
    if (status.m_atime.GetTime() == 0) status.m_atime = status.m_mtime;
}

void CopyName(CFileStatus& status, const CString& name)
{
    wcrt::wcscpy_s16(status.m_szFullName, MAX_PATH, name.GetString());
}

} // namespace

BOOL CFile::GetStatus(CFileStatus& status) const
{
    status = CFileStatus();
    CopyName(status, m_strFileName);
    if (m_hFile == hFileNull) return TRUE;
    FILETIME created, accessed, modified;
    if (!GetFileTime(m_hFile, &created, &accessed, &modified)) return FALSE;
    LARGE_INTEGER size{};
    if (!GetFileSizeEx(m_hFile, &size)) return FALSE;
    status.m_size = static_cast<ULONGLONG>(size.QuadPart);
    if (!m_strFileName.IsEmpty()) {
        const DWORD attributes = GetFileAttributesW(m_strFileName);
        status.m_attribute = attributes == INVALID_FILE_ATTRIBUTES ? 0 : static_cast<BYTE>(attributes);
    }
    FinishTimes(status, created, accessed, modified);
    return TRUE;
}

BOOL CFile::GetStatus(const char16_t* fileName, CFileStatus& status)
{
    if (!fileName || wcrt::wcslen16(fileName) >= MAX_PATH) return FALSE;
    status = CFileStatus();
    CString full;
    if (!FullPath(fileName, full)) return FALSE;
    CopyName(status, full);
    // Asked by exact name: wildcard characters in a name never select another file.
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExW(fileName, GetFileExInfoStandard, &data)) return FALSE;
    status.m_attribute = static_cast<BYTE>(data.dwFileAttributes & ~FILE_ATTRIBUTE_NORMAL);
    status.m_size = (static_cast<ULONGLONG>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    FinishTimes(status, data.ftCreationTime, data.ftLastAccessTime, data.ftLastWriteTime);
    return TRUE;
}

void CFile::SetStatus(const char16_t* fileName, const CFileStatus& status)
{
    if (!fileName) AfxThrowInvalidArgException();
    const DWORD current = GetFileAttributesW(fileName);
    if (current == INVALID_FILE_ATTRIBUTES) ThrowLastError(fileName);
    const DWORD wanted = status.m_attribute;
    // A read-only file must be made writable before its times can change.
    if (wanted != current && (current & readOnly)) {
        if (!SetFileAttributesW(fileName, wanted)) ThrowLastError(fileName);
    }
    if (status.m_mtime.GetTime() != 0) {
        FILETIME modified, accessed;
        const bool haveModified = status.m_mtime.GetAsFileTime(modified);
        const bool haveAccessed = status.m_atime.GetTime() != 0 && status.m_atime.GetAsFileTime(accessed);
        HANDLE file = CreateFileW(fileName, GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file == INVALID_HANDLE_VALUE) ThrowLastError(fileName);
        const BOOL ok = SetFileTime(file, nullptr, haveAccessed ? &accessed : nullptr,
                                    haveModified ? &modified : nullptr);
        const DWORD error = GetLastError();
        CloseHandle(file);
        if (!ok) {
            SetLastError(error);
            ThrowLastError(fileName);
        }
    }
    if (wanted != current && !(current & readOnly)) {
        if (!SetFileAttributesW(fileName, wanted)) ThrowLastError(fileName);
    }
}

void CFile::Rename(const char16_t* oldName, const char16_t* newName)
{
    if (!oldName || !newName) AfxThrowInvalidArgException();
    if (!MoveFileW(oldName, newName)) ThrowLastError(oldName);
}

void CFile::Remove(const char16_t* fileName)
{
    if (!fileName) AfxThrowInvalidArgException();
    if (!DeleteFileW(fileName)) ThrowLastError(fileName);
}
