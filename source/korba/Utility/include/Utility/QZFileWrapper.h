// One text-file interface over any framework file for the parsers: a memory file holding
// UTF-16 text, a QZFile, or any other CFile (wrapped in a QZFile that shares its handle).
#pragma once

#include "framework/CFile.h"
#include "framework/CString.h"

class QZFile;

// Plain, non-atomic reference count: wrappers live on the UI thread.
class QZFileWrapperData {
public:
    QZFileWrapperData(CFile* file, bool ownsFile, bool isQZFile)
        : m_file(file), m_ownsFile(ownsFile), m_isQZFile(isQZFile) {}
    ~QZFileWrapperData();
    void AddRef() { ++m_refs; }
    void Release()
    {
        if (--m_refs == 0)
            delete this;
    }

    CFile* m_file;
    bool m_ownsFile;
    bool m_isQZFile;

private:
    int m_refs = 0;
};

class QZFileWrapper {
public:
    QZFileWrapper() = default;
    explicit QZFileWrapper(CFile* file) { Attach(file); }
    QZFileWrapper(const QZFileWrapper& other);
    QZFileWrapper& operator=(const QZFileWrapper& other);
    virtual ~QZFileWrapper();

    void Attach(CFile* file);
    CFile* GetFile() const { return m_data ? m_data->m_file : nullptr; }
    bool IsQZFile() const { return m_data && m_data->m_isQZFile; }

    virtual ULONGLONG GetPosition() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(const char16_t* path);
    virtual BOOL Open(const char16_t* path, UINT flags, CFileException* error = nullptr);
    virtual ULONGLONG Seek(LONGLONG offset, UINT from);
    virtual void SetLength(ULONGLONG length);
    virtual ULONGLONG GetLength() const;
    virtual UINT Read(void* buffer, UINT size);
    virtual UINT ReadBytes(void* buffer, UINT count);
    virtual void Write(const void* data, UINT count);
    virtual void WriteBytes(const void* bytes, UINT count);
    virtual void LockRange(ULONGLONG position, ULONGLONG count);
    virtual void UnlockRange(ULONGLONG position, ULONGLONG count);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual int ReadAllText(CString& text, bool configurationText = false);
    virtual UINT PeekBytes(void* buffer, UINT count);
    virtual UINT ReadHead(void* buffer, UINT count);
    virtual bool GetXMLDeclaration(CString& declaration);
    virtual int GetXMLDeclaration(char16_t* buffer, int capacity);
    virtual bool HasXMLDeclaration();
    virtual bool DetectXMLEncoding();
    virtual bool DetectEncodingByScanning();
    virtual bool DetectEncodingByContent();
    virtual bool DetectByteOrderMark();
    virtual int EnsureEncoding(bool configurationText);
    virtual void SetEncoding(int codePage);
    virtual bool HasByteOrderMark();
    virtual void WriteByteOrderMark();
    virtual ULONGLONG SkipByteOrderMark();

    // Set by the extension dialogs: undetectable text is read in the interface's code page.
    int configurationText = 0;

private:
    QZFile* QZ() const;
    QZFileWrapperData* m_data = nullptr;
};
