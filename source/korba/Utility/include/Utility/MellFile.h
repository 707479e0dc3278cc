// Text files that carry a code page. CMellFile converts between the program's UTF-16 text
// and the file's bytes; QZFile also detects the encoding from the whole file on its first
// read and keeps it for every later read. A file read and written back without edits comes
// back byte for byte.
#pragma once

#include "framework/CFile.h"
#include "framework/CString.h"

class CMellFile : public CFile {
    DECLARE_DYNAMIC(CMellFile)
public:
    explicit CMellFile(int codePage = -1);
    // Shares the other file's handle (never closed here) and copies its path.
    CMellFile(CFile& other, int codePage);
    // Opens or throws the framework's file exception.
    CMellFile(const char16_t* path, UINT openFlags, int codePage);

    CString GetFileName() const override;
    CString GetFileTitle() const override;
    void SetFilePath(const char16_t* newName) override;

    // Text: 'size' is in bytes of the caller's buffer; size / 2 bytes of the file are read and
    // the number of UTF-16 units produced is returned. A character cut at the chunk's end is
    // not carried over.
    UINT Read(void* buffer, UINT size) override;
    // Text: 'count' UTF-16 units, converted leniently to the code page.
    void Write(const void* text, UINT count) override;

    virtual void SetCodePage(int codePage) { m_codePage = codePage; }
    virtual int GetCodePage() const { return m_codePage; }
    // Raw bytes; a file exception gives 0.
    virtual UINT ReadBytes(void* buffer, UINT count);
    virtual bool ReadByteLine(char* buffer, int size, int* count = nullptr);
    virtual bool ReadLine(char16_t* buffer, int capacity, bool& ok);
    virtual int ReadText(char16_t* buffer, int capacity, bool* atEnd = nullptr);
    virtual void WriteBytes(const void* bytes, UINT count);
    virtual void WriteByteString(const char* text);
    // Every line end (CR LF, LF CR, CR, LF) is written as CR LF.
    virtual void WriteText(const char16_t* text, int count, bool addNewline);
    virtual void WriteLine(const char16_t* text);
    virtual bool ReadLine(CString& line);
    virtual char16_t* ReadLine(char16_t* buffer, int capacity);

    BOOL GetStatus(CFileStatus& status) const;
    static BOOL GetStatus(const char16_t* path, CFileStatus& status);

    int m_codePage;
};

class QZFile : public CMellFile {
    DECLARE_DYNAMIC(QZFile)
public:
    enum EncodingState { notDetected = 0, detecting = 1, fixed = 2 };

    explicit QZFile(int codePage = -1);
    QZFile(CFile& other, int codePage);
    QZFile(const char16_t* path, UINT openFlags, int codePage);

    UINT Read(void* buffer, UINT size) override;
    // The same for the extension loader: undetectable text uses the interface's code page.
    UINT ReadConfigurationText(void* buffer, UINT size);

    // The whole file decoded, without its byte-order mark; the position ends at the start.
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
    virtual int DetectEncodingFromBuffer(const void* bytes, int count, bool configurationText);
    virtual int EnsureEncoding(bool configurationText);
    virtual void SetEncoding(int codePage);
    virtual bool HasByteOrderMark(int* codePage = nullptr);
    virtual void WriteByteOrderMark();
    virtual ULONGLONG SkipByteOrderMark();

    int GetEncodingState() const { return m_encodingState; }

    int m_encodingState = notDetected;

private:
    // The whole file into memory (position restored by the caller).
    std::string ReadWholeFile();
};

// The same operations for any framework file: QZFile's own, or the plain CFile forms. A
// CMemFile always holds UTF-16LE text.
int ReadAllFileText(CFile* file, CString& text);
UINT PeekFileBytes(CFile* file, void* buffer, UINT count);
UINT ReadFileHead(CFile* file, void* buffer, UINT count);
int GetFileXMLDeclaration(CFile* file, char16_t* buffer, int capacity);
bool FileHasXMLDeclaration(CFile* file);
bool FileHasByteOrderMark(CFile* file, int& codePage);
ULONGLONG SkipFileByteOrderMark(CFile* file);
bool DetectFileEncoding(CFile* file, int& codePage);

// Whole files by path. A file that cannot be read gives an empty text and 0.
int ReadTextFileEx(const char16_t* path, CString& text, int& codePage, bool& hasByteOrderMark);
int ReadTextFile(const char16_t* path, CString& text);
int ReadTextFileWithEncoding(const char16_t* path, CString& text, int& codePage);
