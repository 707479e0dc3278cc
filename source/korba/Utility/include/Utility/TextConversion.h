// Conversions between bytes in a code page and UTF-16, byte-order marks, charset names,
// XML declarations and the encoding detectors every document read goes through.
//
// Code pages are Windows numbers; -1 means "not known" and converts as the ANSI code page.
// Statuses are COM-style: 0 means converted without loss.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

// Process start and end: create and release the conversion service and start ICU.
void InitTextConversion();
void ShutdownTextConversion();

int MultiByteToWide(int codePage, const char* bytes, int byteCount, char16_t* buffer, int capacity,
                    HRESULT* status = nullptr);
int MultiByteToCString(int codePage, const char* bytes, int byteCount, CString& out);
int MultiByteToCStringWithStatus(int codePage, const char* bytes, int byteCount, CString& out,
                                 HRESULT* status);

// Flag bit 0: lenient (fall back to the page's family, then to the system conversion).
constexpr int WTMB_LENIENT = 0x1;
int WideToMultiByteEx(int codePage, const char16_t* text, int unitCount, char* buffer, int capacity,
                      HRESULT* status, int flags);
int WideToMultiByte(int codePage, const char16_t* text, int unitCount, char* buffer, int capacity);
int GetMultiByteBufferSize(int codePage, int unitCount);

bool IsUnicodeCodePage(int codePage);
bool IsUTF8CodePage(int codePage);
inline bool IsSameCodePage(int a, int b) { return a == b; }
int GetANSICodePage();

bool GetCharsetNameForCodePage(CString& name, int codePage);
bool GetCharsetNameForCodePage(char16_t* buffer, int capacity, int codePage);
bool CharsetNameToCodePage(const char16_t* text, int length, int& codePage);

bool DetectByteOrderMark(const void* bytes, int count, int& codePage);
void SwapUTF16ByteOrder(CString& text);
int GetByteOrderMarkLength(const void* bytes, int count);
int DetectByteOrderMarkLength(const void* bytes, int count, int& codePage);
int GetByteOrderMarkBytes(void* buffer, int capacity, int codePage);

int GetXMLDeclaration(const void* bytes, int count, char16_t* buffer, int capacity);
int GetXMLDeclarationBytes(const void* bytes, int count, char* buffer, int capacity);
int GetXMLDeclarationWide(const char16_t* text, int count, char16_t* buffer, int capacity);

bool DetectEncoding(const void* bytes, int count, int& codePage, int defaultCodePage, bool sniff);
bool DetectEncodingWithDefault(const void* bytes, int count, int& codePage, bool configurationText);
bool DetectEncodingByScanning(const void* bytes, int count, int& codePage, int defaultCodePage, bool sniff);
bool DetectEncodingByContent(const void* bytes, int count, int& codePage);
bool DetectXMLEncoding(const void* bytes, int count, int& codePage);
bool DetectCSSCharset(const void* bytes, int count, int& codePage);

// Forms 2..5: NFD, NFC, NFKD, NFKC. Returns the new length.
int NormalizeUnicode(int form, CString& text);

// Byte-at-a-time detectors.
class EncodingDetector {
public:
    virtual ~EncodingDetector() = default;
    // False to stop feeding.
    virtual bool ProcessByte(unsigned char b) = 0;
    int m_result = -1;
};

class UTF8Detector : public EncodingDetector {
public:
    explicit UTF8Detector(int defaultCodePage) { m_result = defaultCodePage; }
    bool ProcessByte(unsigned char b) override;
    int m_state = 0;
    int m_pending = 0;   // continuation bytes still expected
};

class JapaneseDetector : public EncodingDetector {
public:
    bool ProcessByte(unsigned char b) override;
    int m_state = 0;
};

class MetaTagDetector : public EncodingDetector {
public:
    bool ProcessByte(unsigned char b) override;
    int m_state = 0;
    const char* m_literal = "";
    char16_t m_value[512] = {};
    int m_valueLength = 0;
};
