// The framework's exception family. As with the framework, exceptions are thrown as
// pointers to heap objects and the catcher calls Delete():
//
//   try { file.Write(p, n); }
//   catch (CFileException* e) { cause = e->m_cause; e->Delete(); }
#pragma once

#include "framework/CObject.h"
#include "framework/CString.h"

class CException : public CObject {
    DECLARE_DYNAMIC(CException)
public:
    explicit CException(BOOL autoDelete = TRUE) : m_bAutoDelete(autoDelete) {}
    // Frees the exception unless it was made not to be (a static or stack object).
    void Delete();
    // A short English description; FALSE when there is none.
    virtual BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const;
    CString GetErrorMessage() const;

    BOOL m_bAutoDelete;
};

class CSimpleException : public CException {
    DECLARE_DYNAMIC(CSimpleException)
public:
    using CException::CException;
};

class CMemoryException : public CSimpleException {
    DECLARE_DYNAMIC(CMemoryException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CNotSupportedException : public CSimpleException {
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CInvalidArgException : public CSimpleException {
    DECLARE_DYNAMIC(CInvalidArgException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CResourceException : public CSimpleException {
    DECLARE_DYNAMIC(CResourceException)
public:
    using CSimpleException::CSimpleException;
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;
};

class CUserException : public CSimpleException {
    DECLARE_DYNAMIC(CUserException)
public:
    using CSimpleException::CSimpleException;
};

class CFileException : public CException {
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none = 0,
        genericException = 1,
        fileNotFound = 2,
        badPath = 3,
        tooManyOpenFiles = 4,
        accessDenied = 5,
        invalidFile = 6,
        removeCurrentDir = 7,
        directoryFull = 8,
        badSeek = 9,
        hardIO = 10,
        sharingViolation = 11,
        lockViolation = 12,
        diskFull = 13,
        endOfFile = 14,
    };

    explicit CFileException(int cause = none, LONG osError = -1, const char16_t* fileName = nullptr);

    // Win32 error number -> cause (genericException for numbers without a better match).
    static int OsErrorToException(LONG osError);
    // errno -> cause, through the Win32 number.
    static int ErrnoToException(int errnoValue);
    static void ThrowOsError(LONG osError, const char16_t* fileName = nullptr);
    static void ThrowErrno(int errnoValue, const char16_t* fileName = nullptr);

    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;

    int m_cause;
    LONG m_lOsError;   // Win32 error number, -1 when none
    CString m_strFileName;
};

class CArchiveException : public CException {
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none = 0,
        genericException = 1,
        readOnly = 2,
        endOfFile = 3,
        writeOnly = 4,
        badIndex = 5,
        badClass = 6,
        badSchema = 7,
    };

    explicit CArchiveException(int cause = none, const char16_t* fileName = nullptr);
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;

    int m_cause;
    CString m_strFileName;
};

class COleException : public CException {
    DECLARE_DYNAMIC(COleException)
public:
    explicit COleException(HRESULT sc = E_FAIL) : m_sc(sc) {}
    // The result code an exception stands for: its own for COleException, E_OUTOFMEMORY for
    // a memory exception, E_NOTIMPL for not-supported, E_INVALIDARG, else E_UNEXPECTED.
    static HRESULT Process(const CException* e);
    BOOL GetErrorMessage(char16_t* buffer, UINT maxLength, UINT* helpContext = nullptr) const override;
    using CException::GetErrorMessage;

    HRESULT m_sc;
};

[[noreturn]] void AfxThrowMemoryException();
[[noreturn]] void AfxThrowNotSupportedException();
[[noreturn]] void AfxThrowInvalidArgException();
[[noreturn]] void AfxThrowUserException();
[[noreturn]] void AfxThrowResourceException();
[[noreturn]] void AfxThrowFileException(int cause, LONG osError = -1, const char16_t* fileName = nullptr);
[[noreturn]] void AfxThrowArchiveException(int cause, const char16_t* fileName = nullptr);
[[noreturn]] void AfxThrowOleException(HRESULT sc);
