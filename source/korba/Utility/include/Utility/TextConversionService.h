// The multi-language conversion service: conversions between Windows code pages and
// UTF-16 that report failure, code-page families, charset names both ways, and statistical
// detection of the encoding of unlabelled bytes. Built on ICU converters (through the
// platform's code-page layer) and ICU's charset detector.
#pragma once

#include "base/WinTypes.h"

#include <memory>
#include <string>
#include <string_view>

struct DetectEncodingInfo {
    UINT nLangID = 0;
    UINT nCodePage = 0;
    int nDocPercent = 0;
    int nConfidence = 0;
};

class TextConversionService {
public:
    static std::unique_ptr<TextConversionService> Create();
    virtual ~TextConversionService() = default;

    // S_OK when bytes of code page 'from' can be converted to 'to' (one of them 1200).
    virtual HRESULT IsConvertible(int from, int to);
    // The Windows page of a page's family (28591 -> 1252, 51932 -> 932); S_OK when known.
    virtual HRESULT GetFamilyCodePage(int codePage, int* family);
    // *srcSize bytes in, *dstSize units of room (dst null: measure). On return *srcSize holds
    // the bytes used and *dstSize the units written or needed. Fails (E_FAIL) for an unknown
    // page or too small a buffer.
    virtual HRESULT ConvertStringToUnicode(int codePage, const char* src, int* srcSize, char16_t* dst,
                                           int* dstSize);
    // As above in the other direction. A character the page cannot hold is written as the
    // page's default character and the call reports E_FAIL with the bytes still written.
    virtual HRESULT ConvertStringFromUnicode(int codePage, const char16_t* src, int* srcSize, char* dst,
                                             int* dstSize);
    // The internet-encoding code page of a charset name (case-insensitive); S_OK when known.
    virtual HRESULT GetCharsetCodePage(std::u16string_view name, int* codePage);
    // The web charset name of a code page ("utf-8", "shift_jis"); S_OK when known.
    virtual HRESULT GetWebCharset(int codePage, std::u16string* name);
    // Up to *count ranked candidates for the bytes; S_OK when the best is confident, S_FALSE
    // when it is a guess, E_FAIL when nothing could be told.
    virtual HRESULT DetectInputCodepage(const char* bytes, int* size, DetectEncodingInfo* candidates,
                                        int* count);

protected:
    TextConversionService() = default;
};
