// Short-lived 8-bit copies of UTF-16 text for calls that take byte strings. One 2048-byte
// process-wide buffer is lent to the first string that needs it, so short conversions do
// not allocate. UI thread only.
#pragma once

#include "framework/CString.h"

#include <string>

class TempMBConvertionString {
public:
    TempMBConvertionString() = default;
    TempMBConvertionString(int codePage, const char16_t* text, int unitCount);
    TempMBConvertionString(const TempMBConvertionString&) = delete;
    TempMBConvertionString& operator=(const TempMBConvertionString&) = delete;
    virtual ~TempMBConvertionString();

    // Converts leniently into the code page; returns the byte length.
    virtual int Convert(int codePage, const char16_t* text, int unitCount);
    virtual const char* GetBuffer() const { return m_buffer ? m_buffer : ""; }
    virtual int GetLength() const { return m_length; }
    virtual const char* GetBytes() const { return GetBuffer(); }

    bool UsesSharedBuffer() const { return m_shared; }
    int GetCapacity() const { return m_capacity; }

    static constexpr int kSharedBufferSize = 2048;

protected:
    void MakeRoom(int needed);
    void ReleaseStorage();

    char* m_buffer = nullptr;
    int m_capacity = 0;
    int m_length = 0;
    bool m_shared = false;
};

// Converts with the interface's character set handed over as a code page, as the platform
// calls that take byte strings expect.
class MBAPIString : public TempMBConvertionString {
public:
    MBAPIString() = default;
    // A negative count runs to the terminator; a null text counts 0.
    MBAPIString(const char16_t* text, int unitCount = -1);
    const char* GetBytes() const override { return GetBuffer(); }
    virtual const char* Set(const char16_t* text, int unitCount = -1);
};

std::string CStringToUTF8(const CString& text);
