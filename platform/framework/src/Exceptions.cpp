#include "framework/Exceptions.h"

#include "base/LastError.h"
#include "base/WideCrt.h"

#include <new>

IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CSimpleException, CException)
IMPLEMENT_DYNAMIC(CMemoryException, CSimpleException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CSimpleException)
IMPLEMENT_DYNAMIC(CInvalidArgException, CSimpleException)
IMPLEMENT_DYNAMIC(CResourceException, CSimpleException)
IMPLEMENT_DYNAMIC(CUserException, CSimpleException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)
IMPLEMENT_DYNAMIC(COleException, CException)

namespace {

BOOL CopyMessage(const CString& text, char16_t* buffer, UINT maxLength)
{
    if (!buffer || maxLength == 0) return FALSE;
    wcrt::wcscpy_s16(buffer, maxLength, text.GetString());
    return TRUE;
}

CString WithName(const char16_t* pattern, const CString& name)
{
    CString text;
    text.Format(pattern, name.IsEmpty() ? CString(u"an unnamed file") : name);
    return text;
}

} // namespace

void CException::Delete()
{
    if (m_bAutoDelete) delete this;
}

BOOL CException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    if (buffer && maxLength) buffer[0] = 0;
    return FALSE;
}

CString CException::GetErrorMessage() const
{
    char16_t buffer[1024];
    if (!GetErrorMessage(buffer, 1024)) return CString();
    return CString(buffer);
}

BOOL CMemoryException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    return CopyMessage(u"Out of memory.", buffer, maxLength);
}

BOOL CNotSupportedException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    return CopyMessage(u"The operation is not supported.", buffer, maxLength);
}

BOOL CInvalidArgException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    return CopyMessage(u"An invalid argument was given.", buffer, maxLength);
}

BOOL CResourceException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    return CopyMessage(u"A required resource was unavailable.", buffer, maxLength);
}

CFileException::CFileException(int cause, LONG osError, const char16_t* fileName)
    : m_cause(cause), m_lOsError(osError), m_strFileName(fileName)
{
}

int CFileException::OsErrorToException(LONG osError)
{
    switch (static_cast<DWORD>(osError)) {
    case ERROR_SUCCESS: return none;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_MOD_NOT_FOUND: return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY: return badPath;
    case ERROR_TOO_MANY_OPEN_FILES: return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return accessDenied;
    case ERROR_INVALID_HANDLE: return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
    case ERROR_DIR_NOT_EMPTY: return removeCurrentDir;
    case ERROR_NO_MORE_FILES:
    case ERROR_CANNOT_MAKE: return directoryFull;
    case 131:  // negative seek
    case 132:  // seek on device
        return badSeek;
    case ERROR_NOT_READY:
    case ERROR_INVALID_DATA:
    case ERROR_NETNAME_DELETED:
    case 23:   // data error (CRC)
    case 25:   // seek error
    case 29:   // write fault
    case 30:   // read fault
    case 31:   // general failure
        return hardIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_BUSY: return sharingViolation;
    case ERROR_LOCK_VIOLATION: return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL: return diskFull;
    case ERROR_HANDLE_EOF: return endOfFile;
    default: return genericException;
    }
}

int CFileException::ErrnoToException(int errnoValue)
{
    return OsErrorToException(static_cast<LONG>(win::ErrnoToWin32(errnoValue)));
}

void CFileException::ThrowOsError(LONG osError, const char16_t* fileName)
{
    if (osError != 0) AfxThrowFileException(OsErrorToException(osError), osError, fileName);
}

void CFileException::ThrowErrno(int errnoValue, const char16_t* fileName)
{
    if (errnoValue != 0) {
        LONG os = static_cast<LONG>(win::ErrnoToWin32(errnoValue));
        AfxThrowFileException(OsErrorToException(os), os, fileName);
    }
}

BOOL CFileException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    static const char16_t* const texts[] = {
        u"No error occurred while accessing %s.",
        u"An unexpected error occurred while accessing %s.",
        u"%s was not found.",
        u"%s contains an invalid path.",
        u"%s could not be opened because there are too many open files.",
        u"Access to %s was denied.",
        u"An unsupported operation was attempted on %s.",
        u"%s could not be removed because it is the current folder.",
        u"%s could not be created because the folder is full.",
        u"Seek failed on %s.",
        u"A hardware I/O error was reported while accessing %s.",
        u"A sharing violation occurred while accessing %s.",
        u"A locking violation occurred while accessing %s.",
        u"The disk is full while accessing %s.",
        u"An attempt was made to access %s past its end.",
    };
    const int cause = (m_cause >= 0 && m_cause <= endOfFile) ? m_cause : genericException;
    return CopyMessage(WithName(texts[cause], m_strFileName), buffer, maxLength);
}

CArchiveException::CArchiveException(int cause, const char16_t* fileName)
    : m_cause(cause), m_strFileName(fileName)
{
}

BOOL CArchiveException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    static const char16_t* const texts[] = {
        u"No error occurred while reading or writing %s.",
        u"An unexpected error occurred while reading or writing %s.",
        u"%s could not be written because it was opened for reading.",
        u"An unexpected end of file was found while reading %s.",
        u"%s could not be read because it was opened for writing.",
        u"%s has an invalid format.",
        u"%s contains an unexpected object.",
        u"%s contains an unexpected object version.",
    };
    const int cause = (m_cause >= 0 && m_cause <= badSchema) ? m_cause : genericException;
    return CopyMessage(WithName(texts[cause], m_strFileName), buffer, maxLength);
}

HRESULT COleException::Process(const CException* e)
{
    if (!e) return E_UNEXPECTED;
    if (e->IsKindOf(RUNTIME_CLASS(COleException))) return static_cast<const COleException*>(e)->m_sc;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException))) return E_OUTOFMEMORY;
    if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException))) return E_NOTIMPL;
    if (e->IsKindOf(RUNTIME_CLASS(CInvalidArgException))) return E_INVALIDARG;
    return E_UNEXPECTED;
}

BOOL COleException::GetErrorMessage(char16_t* buffer, UINT maxLength, UINT*) const
{
    CString text;
    text.Format(u"The operation failed with result 0x%08X.", static_cast<uint32_t>(m_sc));
    return CopyMessage(text, buffer, maxLength);
}

void AfxThrowMemoryException() { throw new CMemoryException; }
void AfxThrowNotSupportedException() { throw new CNotSupportedException; }
void AfxThrowInvalidArgException() { throw new CInvalidArgException; }
void AfxThrowUserException() { throw new CUserException; }
void AfxThrowResourceException() { throw new CResourceException; }
void AfxThrowFileException(int cause, LONG osError, const char16_t* fileName)
{
    throw new CFileException(cause, osError, fileName);
}
void AfxThrowArchiveException(int cause, const char16_t* fileName)
{
    throw new CArchiveException(cause, fileName);
}
void AfxThrowOleException(HRESULT sc) { throw new COleException(sc); }
