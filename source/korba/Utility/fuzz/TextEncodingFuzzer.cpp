// Arbitrary bytes through encoding detection, decoding and encoding back. Whatever decodes
// without loss must encode back to the same bytes (Unicode pages) or at least to bytes that
// decode to the same text (pages where several byte sequences mean one character).
#include "FuzzText.h"
#include "Utility/FakeIntlEnvironment.h"
#include "Utility/MellFile.h"
#include "Utility/TextConversion.h"
#include "base/CodePage.h"
#include "framework/CFile.h"

#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr int kPages[] = {65001, 1200, 1201, 12000, 12001, 1252, 1251, 28591, 20866,
                          932, 936, 949, 950, 51932, 54936, 50220, 0};

bool Unicode(int cp)
{
    return cp == 65001 || cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001;
}

// The text of 'bytes' when the platform decodes every byte of it strictly, else false.
bool StrictDecode(int cp, const std::string& bytes, std::u16string& text)
{
    text.clear();
    if (bytes.empty())
        return true;
    const int n = MultiByteToWideChar(static_cast<UINT>(cp), MB_ERR_INVALID_CHARS, bytes.data(),
                                      static_cast<int>(bytes.size()), nullptr, 0);
    if (n <= 0)
        return false;
    text.resize(static_cast<size_t>(n));
    return MultiByteToWideChar(static_cast<UINT>(cp), MB_ERR_INVALID_CHARS, bytes.data(),
                               static_cast<int>(bytes.size()), text.data(), n) == n;
}

std::u16string Bytes16(const std::string& bytes)
{
    std::u16string out;
    for (unsigned char c : bytes)
        out += static_cast<char16_t>(c);
    return out;
}

void RoundTrip(int cp, const std::string& all)
{
    if (cp <= 0)
        return;
    int bomPage = 0;
    const int bom = DetectByteOrderMarkLength(all.data(), static_cast<int>(all.size()), bomPage);
    const std::string body = bom > 0 && bomPage == cp ? all.substr(static_cast<size_t>(bom)) : all;

    CString decoded;
    HRESULT status = E_FAIL;
    MultiByteToCStringWithStatus(cp, body.data(), static_cast<int>(body.size()), decoded, &status);
    const std::u16string text = decoded.GetStdString();

    std::u16string strict;
    if (!StrictDecode(cp, body, strict) || strict.find(u'\0') != std::u16string::npos ||
        strict.find(u'\uFFFD') != std::u16string::npos)
        return;   // not a lossless decode: nothing to hold it to
    if (Unicode(cp) && text != strict)
        fuzztext::Fail("decoding disagrees with the platform's strict decoding", text, strict);

    const int capacity = GetMultiByteBufferSize(cp, static_cast<int>(text.size()));
    std::vector<char> encoded(static_cast<size_t>(capacity) + 1);
    HRESULT encodeStatus = E_FAIL;
    const int n = WideToMultiByteEx(cp, text.c_str(), static_cast<int>(text.size()), encoded.data(), capacity,
                                    &encodeStatus, 0);
    if (n < 0 || n > capacity)
        fuzztext::Fail("encoded length out of range", text, u"");
    const std::string back(encoded.data(), static_cast<size_t>(n));
    if (Unicode(cp)) {
        if (encodeStatus != S_OK || back != body)
            fuzztext::Fail("lossless Unicode text did not encode back to its bytes", Bytes16(body), Bytes16(back));
        return;
    }
    if (encodeStatus == S_OK) {
        CString again;
        MultiByteToCString(cp, back.data(), static_cast<int>(back.size()), again);
        if (again.GetStdString() != text)
            fuzztext::Fail("encoded text decodes to another text", text, again.GetStdString());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static FakeIntlEnvironment* environment = [] {
        InitTextConversion();
        return new FakeIntlEnvironment;
    }();
    (void)environment;
    if (size > 1 << 16)
        return 0;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const int count = static_cast<int>(size);

    int detected = -1;
    const bool found = DetectEncoding(bytes.data(), count, detected, 65001, true);
    int withDefault = -1;
    DetectEncodingWithDefault(bytes.data(), count, withDefault, size > 0 && data[0] & 1);
    char16_t declaration[128];
    GetXMLDeclaration(bytes.data(), count, declaration, 128);
    int css = -1;
    DetectCSSCharset(bytes.data(), count, css);

    // The same bytes as a file.
    CMemFile memory;
    memory.Write(bytes.data(), static_cast<UINT>(size));
    CString fileText;
    ReadAllFileText(&memory, fileText);
    int filePage = -1;
    DetectFileEncoding(&memory, filePage);

    if (found)
        RoundTrip(detected, bytes);
    if (size > 0)
        RoundTrip(kPages[data[0] % (sizeof kPages / sizeof kPages[0])], bytes);
    return 0;
}
