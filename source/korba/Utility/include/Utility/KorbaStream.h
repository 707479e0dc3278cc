// Output streams of the source generators: the same generator fills a string or a file. The
// file stream writes raw UTF-16LE units, two bytes each, as the generator produced them.
#pragma once

#include "framework/CFile.h"
#include "framework/CString.h"

#include <memory>

class IKorbaStream {
public:
    virtual ~IKorbaStream() = default;
    virtual bool PutChar(char16_t unit) = 0;
    virtual bool PutString(const char16_t* text) = 0;
    // Kept for the generators' calling convention; does nothing in every stream.
    virtual void Reserved() {}
    virtual int GetCodePage() = 0;
};

class KorbaStreamBase : public IKorbaStream {
public:
    explicit KorbaStreamBase(int codePage);
    int GetCodePage() override { return m_codePage; }
    int GetResolvedCodePage() const { return m_resolvedCodePage; }

protected:
    int m_codePage;
    int m_resolvedCodePage;
};

class KorbaStreamCString : public KorbaStreamBase {
public:
    KorbaStreamCString(int codePage, int reserve);
    ~KorbaStreamCString() override;
    bool Attach(CString* target);
    bool PutChar(char16_t unit) override;
    bool PutString(const char16_t* text) override;
    // Hands the collected text to the target (assigned when the target is empty, else
    // appended) and detaches; null when detached.
    CString* Detach();

protected:
    CString* m_target = nullptr;
    std::u16string m_collect;
    int m_reserve;
};

// The same with a running count of the units put.
class KorbaStreamKorbaStringWithLength : public KorbaStreamCString {
public:
    using KorbaStreamCString::KorbaStreamCString;
    bool PutChar(char16_t unit) override;
    bool PutString(const char16_t* text) override;
    size_t GetLength() const { return m_length; }

private:
    size_t m_length = 0;
};

// Where a failed write of a file stream is reported.
struct KorbaStreamError {
    int cause = 0;
    int osError = 0;
    CString fileName;
};

class KorbaStreamCFile : public KorbaStreamBase {
public:
    KorbaStreamCFile(int capacity, KorbaStreamError* error, int codePage);
    ~KorbaStreamCFile() override;
    bool Attach(CFile* file);
    bool PutChar(char16_t unit) override;
    bool PutString(const char16_t* text) override;
    bool Flush();
    CFile* Detach();
    int GetCapacity() const { return m_capacity; }

private:
    bool WriteUnits(const char16_t* units, size_t count);

    CFile* m_file = nullptr;
    std::unique_ptr<char16_t[]> m_buffer;
    char16_t* m_end = nullptr;
    char16_t* m_limit = nullptr;
    int m_capacity;
    KorbaStreamError* m_error;
};

// The file stream the image engine reads and writes image files through. The file opens on
// first use; one that cannot be opened makes every operation answer 0 and is tried again.
class QZQFStream {
public:
    QZQFStream(const char16_t* path, bool write, bool showLockMessage);
    virtual ~QZQFStream();
    // The number of bytes read.
    virtual int Read(int count, void* buffer);
    virtual int Write(int count, const void* buffer);
    virtual int Tell();
    virtual void Seek(int position);
    virtual int GetSize();
    virtual const CString& GetPath() const { return m_path; }
    virtual void Close();

    bool IsOpen() const { return m_file.m_hFile != CFile::hFileNull; }

    // Shows the "locked, check the file out first" message for a path; installed by the
    // string tables (message "site/lockedNeedToCheckout" with an OK button).
    using LockMessageHandler = void (*)(const CString& path);
    static void SetLockMessageHandler(LockMessageHandler handler);

private:
    bool EnsureOpen();

    CString m_path;
    bool m_write;
    bool m_showLockMessage;
    CFile m_file;
    int m_length = 0;
};
