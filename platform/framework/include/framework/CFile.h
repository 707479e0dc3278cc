// The framework's files: CFile over the Win32-shaped file API (internal Windows-form paths),
// CMemFile (a growable memory block) and CStdioFile (lines of text).
//
// Failures throw CFileException pointers carrying the framework's cause and the Win32 error
// number, except Open, which returns FALSE and fills the optional exception object.
#pragma once

#include "base/WinTypes.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/CTime.h"
#include "framework/Exceptions.h"

#include <string>

struct CFileStatus {
    CTime m_ctime;          // creation
    CTime m_mtime;          // last modification
    CTime m_atime;          // last access
    ULONGLONG m_size = 0;
    BYTE m_attribute = 0;   // CFile::Attribute bits
    BYTE m_padding = 0;
    char16_t m_szFullName[MAX_PATH] = {};
};

class CFile : public CObject {
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags : UINT {
        modeRead = 0x0000,
        modeWrite = 0x0001,
        modeReadWrite = 0x0002,
        shareCompat = 0x0000,
        shareExclusive = 0x0010,
        shareDenyWrite = 0x0020,
        shareDenyRead = 0x0030,
        shareDenyNone = 0x0040,
        modeNoInherit = 0x0080,
        typeUnicode = 0x0400,
        modeCreate = 0x1000,
        modeNoTruncate = 0x2000,
        typeText = 0x4000,
        typeBinary = 0x8000,
        osNoBuffer = 0x10000,
        osWriteThrough = 0x20000,
        osRandomAccess = 0x40000,
        osSequentialScan = 0x80000,
    };
    enum Attribute : BYTE {
        normal = 0x00,
        readOnly = 0x01,
        hidden = 0x02,
        system = 0x04,
        volume = 0x08,
        directory = 0x10,
        archive = 0x20,
    };
    enum SeekPosition : UINT { begin = 0, current = 1, end = 2 };

    static const HANDLE hFileNull;

    CFile();
    explicit CFile(HANDLE file);
    // Opens or throws the CFileException that Open would have filled.
    CFile(const char16_t* fileName, UINT openFlags);
    ~CFile() override;

    // FALSE on failure, with the cause, Win32 error and name in *error when given. The stored
    // path is the full path; names of MAX_PATH units or more are refused (badPath).
    virtual BOOL Open(const char16_t* fileName, UINT openFlags, CFileException* error = nullptr);

    virtual ULONGLONG GetPosition() const;
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    void SeekToBegin() { Seek(0, begin); }
    ULONGLONG SeekToEnd() { return Seek(0, end); }
    virtual void SetLength(ULONGLONG newLength);
    virtual ULONGLONG GetLength() const;
    // Bytes read; fewer than asked at the end of the file.
    virtual UINT Read(void* buffer, UINT count);
    // Writes everything or throws (diskFull when only part was written).
    virtual void Write(const void* buffer, UINT count);
    virtual void LockRange(ULONGLONG position, ULONGLONG count);
    virtual void UnlockRange(ULONGLONG position, ULONGLONG count);
    // Closes without reporting errors.
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual CFile* Duplicate() const;

    virtual CString GetFileName() const;   // the last name of the path
    virtual CString GetFileTitle() const;  // the name without its extension
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char16_t* newName);

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(const char16_t* fileName, CFileStatus& status);
    // Sets the attribute bits and the access and modification times (a zero time is left
    // alone; the creation time cannot be set on this host).
    static void SetStatus(const char16_t* fileName, const CFileStatus& status);
    static void Rename(const char16_t* oldName, const char16_t* newName);
    static void Remove(const char16_t* fileName);

    operator HANDLE() const { return m_hFile; }

    HANDLE m_hFile;
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// A file in memory. With a grow step of 0 the buffer is fixed and writing past it throws
// CMemoryException. The buffer comes from malloc: a detached buffer is freed with free().
class CMemFile : public CFile {
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT growBytes = 1024);
    // Uses the caller's buffer (never freed here). growBytes 0: the file is the whole buffer
    // and cannot grow; otherwise it starts empty and grows into new memory.
    CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    ~CMemFile() override;

    void Attach(BYTE* buffer, UINT bufferSize, UINT growBytes = 0);
    // Hands the buffer to the caller and leaves the file empty.
    BYTE* Detach();

    ULONGLONG GetPosition() const override { return m_nPosition; }
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetLength() const override { return m_nFileSize; }
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void LockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }
    void UnlockRange(ULONGLONG, ULONGLONG) override { AfxThrowNotSupportedException(); }
    void Abort() override { Close(); }
    void Flush() override {}
    void Close() override;
    CFile* Duplicate() const override { AfxThrowNotSupportedException(); }

protected:
    virtual BYTE* Alloc(SIZE_T bytes);
    virtual BYTE* Realloc(BYTE* block, SIZE_T bytes);
    virtual void Free(BYTE* block);
    virtual void GrowFile(SIZE_T newLength);

    UINT m_nGrowBytes;
    SIZE_T m_nPosition = 0;
    SIZE_T m_nBufferSize = 0;
    SIZE_T m_nFileSize = 0;
    BYTE* m_lpBuffer = nullptr;
    BOOL m_bAutoDelete = TRUE;
};

// Lines of text. In text mode (the default) "\n" is written as "\r\n" and "\r\n" reads back
// as "\n"; characters are ANSI-code-page bytes, or UTF-16LE units with typeUnicode. With
// typeBinary nothing is translated and characters are UTF-16LE units. Raw Read/Write
// translate line ends for narrow text only.
class CStdioFile : public CFile {
    DECLARE_DYNAMIC(CStdioFile)
public:
    CStdioFile();
    CStdioFile(const char16_t* fileName, UINT openFlags);
    ~CStdioFile() override;

    BOOL Open(const char16_t* fileName, UINT openFlags, CFileException* error = nullptr) override;

    // Up to maxChars-1 characters of one line, the "\n" kept; null at the end of the file.
    virtual char16_t* ReadString(char16_t* buffer, UINT maxChars);
    // One line without its "\n"; FALSE at the end of the file.
    virtual BOOL ReadString(CString& line);
    virtual void WriteString(const char16_t* text);

    ULONGLONG GetPosition() const override;
    ULONGLONG Seek(LONGLONG offset, UINT from) override;
    void SetLength(ULONGLONG newLength) override;
    ULONGLONG GetLength() const override;
    UINT Read(void* buffer, UINT count) override;
    void Write(const void* buffer, UINT count) override;
    void Flush() override;
    void Close() override;
    void Abort() override;

private:
    bool FillBuffer();
    bool Ensure(size_t count);
    bool NextByte(BYTE& b);
    bool PeekByte(BYTE& b);
    bool NextChar(char16_t& c);
    void DropReadAhead();
    void WriteRaw(const void* data, size_t count);

    bool m_text = true;
    bool m_wide = false;
    std::string m_readBuffer;
    size_t m_readPos = 0;
};
