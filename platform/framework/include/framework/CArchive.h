// The framework's binary archive over a CFile, byte for byte compatible with the framework:
// little-endian scalars; strings as a length (1, 3, 7 or 15 bytes) and the characters, wide
// strings marked by 0xFF 0xFFFE first; counts as 16 bits or 0xFFFF + 32 bits (+ 64 bits);
// objects as class and object tags (new class 0xFFFF + schema + name, class reference
// 0x8000|index, object reference index, 0x7FFF + 32 bits when indexes get big, null 0).
//
// Errors throw CArchiveException pointers (endOfFile, badClass, badSchema, badIndex, ...).
#pragma once

#include "base/WinTypes.h"
#include "framework/CFile.h"
#include "framework/CObject.h"
#include "framework/CString.h"
#include "framework/Exceptions.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CDocument;

class CArchive {
public:
    enum Mode : UINT { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // The file stays the caller's; the archive only buffers in front of it.
    CArchive(CFile* file, UINT mode, int bufferSize = 4096, void* buffer = nullptr);
    // Flushes a storing archive unless bNoFlushOnDelete (errors cannot be reported here).
    ~CArchive();
    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_pos >= m_buffer.size(); }
    CFile* GetFile() const { return m_pFile; }

    // The schema of the object being read (set while its Serialize runs); asking resets it
    // to (UINT)-1, as in the framework.
    UINT GetObjectSchema();
    void SetObjectSchema(UINT schema) { m_nObjectSchema = schema; }

    // Raw bytes. Read returns fewer at the end of the data.
    UINT Read(void* buffer, UINT count);
    void Write(const void* buffer, UINT count);
    // Storing: writes what is buffered to the file. Loading: gives unread buffered bytes
    // back to the file (its position is then just after what was read).
    void Flush();
    void Close();
    // Forgets buffered data and detaches from the file without writing.
    void Abort();

    // Counts (collection sizes).
    void WriteCount(DWORD_PTR count);
    DWORD_PTR ReadCount();

    // Text lines as the framework writes them: no terminator is stored; ReadString stops at
    // "\n" (a "\r" before it is dropped). Narrow archives store code-page bytes.
    void WriteString(const char16_t* text);
    BOOL ReadString(CString& line);

    // Objects ------------------------------------------------------------------------------
    void WriteObject(const CObject* object);
    // requested: the class the object must be of (or derive from); null accepts any.
    CObject* ReadObject(const CRuntimeClass* requested);
    void WriteClass(const CRuntimeClass* runtimeClass);
    CRuntimeClass* ReadClass(const CRuntimeClass* requested = nullptr, UINT* schema = nullptr,
                             DWORD* objectTag = nullptr);
    void SerializeClass(const CRuntimeClass* runtimeClass);
    // Registers an object as already written/read without writing it (for objects that the
    // reader recreates by other means).
    void MapObject(const CObject* object);

    // Strings --------------------------------------------------------------------------------
    // Length prefix; wide marks the string as UTF-16 (0xFF 0xFFFE before the length).
    void WriteStringLength(ULONGLONG length, bool wide);
    // Returns the length and whether the characters are UTF-16.
    ULONGLONG ReadStringLength(bool& wide);

    // Scalars (little-endian) ------------------------------------------------------------------
    CArchive& operator<<(BYTE v) { return Put(&v, 1); }
    CArchive& operator<<(char v) { return Put(&v, 1); }
    CArchive& operator<<(signed char v) { return Put(&v, 1); }
    CArchive& operator<<(bool v) { BYTE b = v ? 1 : 0; return Put(&b, 1); }
    CArchive& operator<<(WORD v) { return PutLE(v); }
    CArchive& operator<<(short v) { return PutLE(static_cast<uint16_t>(v)); }
    CArchive& operator<<(char16_t v) { return PutLE(static_cast<uint16_t>(v)); }
    CArchive& operator<<(DWORD v) { return PutLE(v); }
    CArchive& operator<<(int v) { return PutLE(static_cast<uint32_t>(v)); }
    CArchive& operator<<(LONGLONG v) { return PutLE(static_cast<uint64_t>(v)); }
    CArchive& operator<<(ULONGLONG v) { return PutLE(static_cast<uint64_t>(v)); }
    CArchive& operator<<(float v);
    CArchive& operator<<(double v);
    // Text given as a pointer is stored as a string, never as a pointer or a bool.
    CArchive& operator<<(const char16_t* text);
    CArchive& operator<<(const char* text);

    CArchive& operator>>(BYTE& v) { return Get(&v, 1); }
    CArchive& operator>>(char& v) { return Get(&v, 1); }
    CArchive& operator>>(signed char& v) { return Get(&v, 1); }
    CArchive& operator>>(bool& v) { BYTE b = 0; Get(&b, 1); v = b != 0; return *this; }
    CArchive& operator>>(WORD& v) { return GetLE(v); }
    CArchive& operator>>(short& v) { uint16_t u; GetLE(u); v = static_cast<short>(u); return *this; }
    CArchive& operator>>(char16_t& v) { uint16_t u; GetLE(u); v = static_cast<char16_t>(u); return *this; }
    CArchive& operator>>(DWORD& v) { return GetLE(v); }
    CArchive& operator>>(int& v) { uint32_t u; GetLE(u); v = static_cast<int>(u); return *this; }
    CArchive& operator>>(LONGLONG& v) { uint64_t u; GetLE(u); v = static_cast<LONGLONG>(u); return *this; }
    CArchive& operator>>(ULONGLONG& v) { uint64_t u; GetLE(u); v = u; return *this; }
    CArchive& operator>>(float& v);
    CArchive& operator>>(double& v);

    CDocument* m_pDocument = nullptr;   // the document being read or written, for Serialize code

private:
    CArchive& Put(const void* data, size_t n);
    CArchive& Get(void* data, size_t n);
    template <typename T>
    CArchive& PutLE(T v)
    {
        BYTE b[sizeof(T)];
        for (size_t i = 0; i < sizeof(T); ++i) b[i] = static_cast<BYTE>(v >> (8 * i));
        return Put(b, sizeof(T));
    }
    template <typename T>
    CArchive& GetLE(T& v)
    {
        BYTE b[sizeof(T)];
        Get(b, sizeof(T));
        v = 0;
        for (size_t i = 0; i < sizeof(T); ++i) v = static_cast<T>(v | (static_cast<T>(b[i]) << (8 * i)));
        return *this;
    }
    void CheckStoring() const;
    void CheckLoading() const;
    void FlushStore();
    size_t FillLoad(size_t wanted);
    [[noreturn]] void Fail(int cause) const;

    struct LoadEntry {
        CRuntimeClass* cls = nullptr;
        CObject* object = nullptr;
    };

    CFile* m_pFile;
    UINT m_nMode;
    size_t m_bufferSize;
    std::string m_buffer;   // storing: pending bytes; loading: bytes read ahead
    size_t m_pos = 0;       // loading: next unread byte in m_buffer
    UINT m_nObjectSchema = static_cast<UINT>(-1);

    DWORD m_nMapCount = 1;   // 0 is the null tag
    std::map<const void*, DWORD> m_storeMap;
    std::vector<LoadEntry> m_loadArray;
    std::map<const CRuntimeClass*, UINT> m_schemaMap;
};

// Strings in the framework's archive forms: CString as UTF-16 (marked), CStringA as bytes.
// Either reads both forms, converting through the ANSI code page when the widths differ.
CArchive& operator<<(CArchive& ar, const CString& s);
CArchive& operator>>(CArchive& ar, CString& s);
CArchive& operator<<(CArchive& ar, const CStringA& s);
CArchive& operator>>(CArchive& ar, CStringA& s);

CArchive& operator<<(CArchive& ar, const CObject* object);
CArchive& operator>>(CArchive& ar, CObject*& object);
CArchive& operator>>(CArchive& ar, const CObject*& object);
