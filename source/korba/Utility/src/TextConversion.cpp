#include "Utility/TextConversion.h"

#include "IntlServices.h"
#include "Utility/IntlEnvironment.h"
#include "Utility/IntlUtil.h"
#include "Utility/TextConversionService.h"

#include "base/CodePage.h"
#include "base/WideCrt.h"
#include "framework/Exceptions.h"

#include <unicode/uclean.h>
#include <unicode/unorm2.h>

#include <array>
#include <atomic>
#include <cctype>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

namespace {

// The service is stateless and shared by every thread; it is created once and kept until
// ShutdownTextConversion, after which conversions use the platform calls alone.
std::atomic<bool> g_serviceShutDown{false};
std::atomic<int> g_gb18030CodePage{0};

TextConversionService* Service()
{
    if (g_serviceShutDown.load(std::memory_order_acquire))
        return nullptr;
    static TextConversionService* service = TextConversionService::Create().release();
    return service;
}

bool CanConvertTo1200(TextConversionService* s, int cp)
{
    return s->IsConvertible(cp, 1200) == S_OK;
}

bool CanConvertFrom1200(TextConversionService* s, int cp)
{
    return s->IsConvertible(1200, cp) == S_OK;
}

// The family page when the service knows one it can convert, else 0 (the ANSI page).
int FamilyOrAnsi(TextConversionService* s, int cp, bool toUnicode)
{
    int family = 0;
    if (s->GetFamilyCodePage(cp, &family) == S_OK &&
        (toUnicode ? CanConvertTo1200(s, family) : CanConvertFrom1200(s, family)))
        return family;
    return 0;
}

const unsigned char* U(const void* p)
{
    return static_cast<const unsigned char*>(p);
}

bool IsSpaceByte(unsigned char b)
{
    return b == ' ' || (b >= 0x09 && b <= 0x0D);
}

// Units of a byte text as the declaration scanner sees them: bytes widened as signed
// characters.
char16_t WidenSigned(unsigned char b)
{
    return static_cast<char16_t>(static_cast<int16_t>(static_cast<int8_t>(b)));
}

template <typename Unit, typename Out, typename Widen>
int FindDeclaration(const Unit* text, int count, Out* buffer, int capacity, Widen widen)
{
    if (!text || count <= 0 || !buffer || capacity <= 0)
        return 0;
    int i = 0;
    while (i < count && wcrt::iswspace16(widen(text[i])))
        ++i;
    static const char16_t kOpen[] = u"<?xml";
    if (count - i < 5)
        return 0;
    for (int k = 0; k < 5; ++k)
        if (widen(text[i + k]) != kOpen[k])
            return 0;
    int end = -1;
    for (int k = i + 5; k + 1 < count; ++k)
        if (widen(text[k]) == u'?' && widen(text[k + 1]) == u'>') {
            end = k + 1;
            break;
        }
    if (end < 0)
        return 0;
    int n = end - i + 1;
    if (n >= capacity)
        n = capacity - 1;
    const int copy = std::min(n + 1, count - i);
    for (int k = 0; k < copy; ++k)
        buffer[k] = static_cast<Out>(text[i + k]);
    return n;
}

} // namespace

// Start and end ------------------------------------------------------------------------------
void InitTextConversion()
{
    UErrorCode status = U_ZERO_ERROR;
    u_init(&status);
    g_serviceShutDown.store(false, std::memory_order_release);
    Service();
}

void ShutdownTextConversion()
{
    // ICU stays up: the GUI toolkit and the XML parser share it in this process.
    g_serviceShutDown.store(true, std::memory_order_release);
}

// Code pages --------------------------------------------------------------------------------
bool IsUnicodeCodePage(int cp)
{
    return cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001 || cp == 65001;
}

bool IsUTF8CodePage(int cp)
{
    return cp == 65001;
}

int GetANSICodePage()
{
    return static_cast<int>(GetACP());
}

int MultiByteToWide(int cp, const char* bytes, int byteCount, char16_t* buffer, int capacity, HRESULT* status)
{
    HRESULT localStatus;
    HRESULT& st = status ? *status : localStatus;
    if (cp == -1)
        cp = 0;
    st = E_FAIL;
    int units = 0;
    TextConversionService* service = Service();
    if (!bytes || byteCount <= 0) {
        units = 0;
        st = S_OK;
    } else if (!service) {
        units = MultiByteToWideChar(static_cast<UINT>(cp), 0, bytes, byteCount, buffer, buffer ? capacity : 0);
        st = S_OK;
    } else {
        if (cp == 0)
            cp = GetANSICodePage();
        bool familyTried = false;
        if (!CanConvertTo1200(service, cp) && cp != 65001) {
            cp = FamilyOrAnsi(service, cp, true);
            familyTried = true;
        }
        int inBytes = byteCount;
        int outUnits = buffer ? capacity : 0;
        HRESULT hr = service->ConvertStringToUnicode(cp, bytes, &inBytes, buffer, &outUnits);
        if (FAILED(hr) && cp != 65001) {
            const int retry = familyTried ? 0 : FamilyOrAnsi(service, cp, true);
            if (retry != cp) {
                cp = retry;
                hr = service->ConvertStringToUnicode(cp == 0 ? GetANSICodePage() : cp, bytes, &inBytes, buffer,
                                                     &outUnits);
            }
        }
        if (SUCCEEDED(hr)) {
            units = outUnits;
            st = S_OK;
        } else {
            units = MultiByteToWideChar(static_cast<UINT>(cp), 0, bytes, inBytes, buffer, buffer ? capacity : 0);
            st = S_OK;
        }
    }
    if (buffer && capacity > 0) {
        if (units < capacity)
            buffer[units] = 0;
        // A stray zero byte would end the text early for every caller that reads up to the
        // terminator; the first one becomes a space.
        for (int i = 0; i + 1 < units; ++i)
            if (buffer[i] == 0) {
                buffer[i] = u' ';
                break;
            }
    }
    return units;
}

int MultiByteToCStringWithStatus(int cp, const char* bytes, int byteCount, CString& out, HRESULT* status)
{
    if (byteCount < 0)
        byteCount = 0;
    if (byteCount > 0x3FFFFFFE)
        AfxThrowOleException(static_cast<HRESULT>(0x80070216u));
    // Every code page needs at most one unit per byte, so no measuring pass is needed.
    char16_t* buffer = out.GetBuffer(byteCount + 1);
    const int units = MultiByteToWide(cp, bytes, byteCount, buffer, byteCount + 1, status);
    out.ReleaseBuffer(units);
    return units;
}

int MultiByteToCString(int cp, const char* bytes, int byteCount, CString& out)
{
    return MultiByteToCStringWithStatus(cp, bytes, byteCount, out, nullptr);
}

int WideToMultiByteEx(int cp, const char16_t* text, int unitCount, char* buffer, int capacity, HRESULT* status,
                      int flags)
{
    HRESULT localStatus;
    HRESULT& st = status ? *status : localStatus;
    if (unitCount == 0 || !text) {
        if (buffer && capacity > 0)
            buffer[0] = 0;
        st = S_OK;
        return 0;
    }
    if (cp == -1)
        cp = 0;
    st = E_FAIL;
    const bool lenient = (flags & WTMB_LENIENT) != 0;
    int serviceCount = 0;
    int result = 0;
    bool useSystem = true;
    TextConversionService* service = Service();
    if (service) {
        if (cp == 0)
            cp = GetANSICodePage();
        bool familyTried = false;
        if (!CanConvertFrom1200(service, cp) && cp != 65001 && lenient) {
            cp = FamilyOrAnsi(service, cp, false);
            familyTried = true;
        }
        int inUnits = unitCount;
        int outBytes = buffer ? capacity : 0;
        HRESULT hr = service->ConvertStringFromUnicode(cp == 0 ? GetANSICodePage() : cp, text, &inUnits, buffer,
                                                       &outBytes);
        if (FAILED(hr) && lenient && cp != 65001) {
            const int retry = familyTried ? 0 : FamilyOrAnsi(service, cp, false);
            if (retry != cp) {
                cp = retry;
                inUnits = unitCount;
                outBytes = buffer ? capacity : 0;
                hr = service->ConvertStringFromUnicode(cp == 0 ? GetANSICodePage() : cp, text, &inUnits, buffer,
                                                       &outBytes);
            }
        }
        serviceCount = outBytes;
        if (SUCCEEDED(hr)) {
            result = outBytes;
            st = S_OK;
            useSystem = false;
        } else if (!lenient) {
            result = outBytes;
            useSystem = false;
        }
    }
    if (useSystem) {
        BOOL usedDefault = FALSE;
        const int n = WideCharToMultiByte(static_cast<UINT>(cp), 0, text, unitCount, buffer, buffer ? capacity : 0,
                                          nullptr, cp == 65001 ? nullptr : &usedDefault);
        if (n != 0) {
            result = n;
            if (n >= serviceCount && !usedDefault)
                st = S_OK;
        } else {
            result = serviceCount;
        }
    }
    if (buffer && result < capacity)
        buffer[result] = 0;
    return result;
}

int WideToMultiByte(int cp, const char16_t* text, int unitCount, char* buffer, int capacity)
{
    return WideToMultiByteEx(cp, text, unitCount, buffer, capacity, nullptr, WTMB_LENIENT);
}

int GetMultiByteBufferSize(int cp, int unitCount)
{
    if (g_gb18030CodePage.load() == 0) {
        int learnt = 0;
        CharsetNameToCodePage(u"gb18030", 7, learnt);
    }
    int perUnit = 2;
    if (cp == 65001 || cp == g_gb18030CodePage.load() || cp == 12000 || cp == 12001)
        perUnit = 4;   // UTF-32 also takes four bytes for every unit of the BMP
    else if ((cp >= 50220 && cp <= 50229) || cp == 52936 || cp == 65000)
        perUnit = 6;   // shift sequences: a lone "~{XX~}" or "+AOk-" per unit
    const long long bytes = static_cast<long long>(unitCount) * perUnit;
    if (bytes > 0x7FFFFFF0LL)
        AfxThrowOleException(static_cast<HRESULT>(0x80070216u));
    return bytes > 31 ? static_cast<int>(bytes) + 1 : 32;
}

// Charset names ---------------------------------------------------------------------------
bool GetCharsetNameForCodePage(CString& name, int cp)
{
    TextConversionService* service = Service();
    std::u16string web;
    if (!service || service->GetWebCharset(cp, &web) != S_OK)
        return false;
    name = web.substr(0, 255);
    return true;
}

bool GetCharsetNameForCodePage(char16_t* buffer, int capacity, int cp)
{
    CString name;
    if (!buffer || capacity <= 0 || !GetCharsetNameForCodePage(name, cp))
        return false;
    wcrt::wcscpy_s16(buffer, static_cast<size_t>(capacity), name);
    return true;
}

bool CharsetNameToCodePage(const char16_t* text, int length, int& codePage)
{
    if (!text || length <= 0)
        return false;
    std::u16string s = wcrt::ToLower(std::u16string_view(text, static_cast<size_t>(length)));
    const auto charset = s.find(u"charset");
    if (charset != std::u16string::npos) {
        s.erase(0, charset);
        const auto eq = s.find(u'=');
        if (eq != std::u16string::npos)
            s.erase(0, eq + 1);
    } else {
        const auto encoding = s.find(u"encoding");
        if (encoding != std::u16string::npos)
            s.erase(0, encoding);
        const auto eq = s.find(u'=');
        if (eq != std::u16string::npos)
            s.erase(0, eq + 1);
        const auto quote = s.find_first_of(u"\"'");
        if (quote != std::u16string::npos)
            s.erase(0, quote + 1);
    }
    const auto quote = s.find_first_of(u"\"'");
    if (quote != std::u16string::npos)
        s.resize(quote);
    if (s == u"iso-8859-1") {
        codePage = 1252;
        return true;
    }
    if (s == u"shift_jis" || s == u"iso-x-sjis") {
        codePage = 932;
        return true;
    }
    if (s == u"unicodefffe") {
        codePage = 1201;
        return true;
    }
    TextConversionService* service = Service();
    int cp = 0;
    if (!service || s.empty() || service->GetCharsetCodePage(s, &cp) != S_OK)
        return false;
    if (s == u"gb18030" && g_gb18030CodePage.load() == 0)
        g_gb18030CodePage.store(cp);
    codePage = cp;
    return true;
}

// Byte-order marks ----------------------------------------------------------------------------
int DetectByteOrderMarkLength(const void* bytes, int count, int& codePage)
{
    const unsigned char* b = U(bytes);
    if (!b || count < 2)
        return 0;
    if (count >= 3 && b[0] == 0xEF && b[1] == 0xBB && b[2] == 0xBF) {
        codePage = 65001;
        return 3;
    }
    if (count >= 4 && b[0] == 0xFF && b[1] == 0xFE && b[2] == 0 && b[3] == 0) {
        codePage = 12000;
        return 4;
    }
    if (count >= 4 && b[0] == 0 && b[1] == 0 && b[2] == 0xFE && b[3] == 0xFF) {
        codePage = 12001;
        return 4;
    }
    if (b[0] == 0xFF && b[1] == 0xFE) {
        codePage = 1200;
        return 2;
    }
    if (b[0] == 0xFE && b[1] == 0xFF) {
        codePage = 1201;
        return 2;
    }
    return 0;
}

bool DetectByteOrderMark(const void* bytes, int count, int& codePage)
{
    return DetectByteOrderMarkLength(bytes, count, codePage) != 0;
}

int GetByteOrderMarkLength(const void* bytes, int count)
{
    int ignored = 0;
    return DetectByteOrderMarkLength(bytes, count, ignored);
}

int GetByteOrderMarkBytes(void* buffer, int capacity, int cp)
{
    static const unsigned char k1200[] = {0xFF, 0xFE}, k1201[] = {0xFE, 0xFF}, k12000[] = {0xFF, 0xFE, 0, 0},
                               k12001[] = {0, 0, 0xFE, 0xFF}, k65001[] = {0xEF, 0xBB, 0xBF};
    const unsigned char* mark = nullptr;
    int length = 0;
    switch (cp) {
    case 1200: mark = k1200; length = 2; break;
    case 1201: mark = k1201; length = 2; break;
    case 12000: mark = k12000; length = 4; break;
    case 12001: mark = k12001; length = 4; break;
    case 65001: mark = k65001; length = 3; break;
    default: return 0;
    }
    if (!buffer || capacity < length)
        return 0;
    std::memcpy(buffer, mark, static_cast<size_t>(length));
    return length;
}

void SwapUTF16ByteOrder(CString& text)
{
    std::u16string s = text.GetStdString();
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s.data());
    int cp = 0;
    size_t drop = 0;
    if (DetectByteOrderMark(bytes, static_cast<int>(s.size() * 2), cp))
        drop = (cp == 12000 || cp == 12001) ? 2 : (cp == 1200 || cp == 1201) ? 1 : 0;
    s.erase(0, std::min(drop, s.size()));
    for (auto& u : s)
        u = static_cast<char16_t>((u >> 8) | (u << 8));
    text = s;
}

// XML declarations ---------------------------------------------------------------------------
int GetXMLDeclaration(const void* bytes, int count, char16_t* buffer, int capacity)
{
    const int skip = GetByteOrderMarkLength(bytes, count);
    return FindDeclaration(U(bytes) + skip, count - skip, buffer, capacity, WidenSigned);
}

int GetXMLDeclarationBytes(const void* bytes, int count, char* buffer, int capacity)
{
    const int skip = GetByteOrderMarkLength(bytes, count);
    return FindDeclaration(U(bytes) + skip, count - skip, buffer, capacity, WidenSigned);
}

int GetXMLDeclarationWide(const char16_t* text, int count, char16_t* buffer, int capacity)
{
    return FindDeclaration(text, count, buffer, capacity, [](char16_t c) { return c; });
}

bool DetectXMLEncoding(const void* bytes, int count, int& codePage)
{
    char16_t declaration[512];
    const int n = GetXMLDeclaration(bytes, count, declaration, 512);
    return n > 0 && CharsetNameToCodePage(declaration, n, codePage);
}

bool DetectCSSCharset(const void* bytes, int count, int& codePage)
{
    const unsigned char* b = U(bytes);
    if (!b || count <= 0)
        return false;
    int i = 0;
    while (i < count && b[i] < 0x80 && IsSpaceByte(b[i]))
        ++i;
    const int remaining = count - i;
    if (remaining < 9 || std::memcmp(b + i, "@charset", 8) != 0)
        return false;
    const int n = std::min(remaining - 8, 63);
    char16_t name[64];
    for (int k = 0; k < n; ++k)
        name[k] = b[i + 8 + k];
    return CharsetNameToCodePage(name, n, codePage);
}

// Detectors -------------------------------------------------------------------------------
bool UTF8Detector::ProcessByte(unsigned char b)
{
    switch (m_state) {
    case 0:
        if ((b >= 0x20 && b <= 0x7F) || b == '\t' || b == '\n' || b == '\r')
            break;
        if (b < 0x80) {
            m_result = 65001;
        } else if (b >= 0xC2 && b <= 0xDF) {
            m_result = 65001;
            m_state = 1;
            m_pending = 1;
        } else if (b >= 0xE0 && b <= 0xEF) {
            m_result = 65001;
            m_state = 2;
            m_pending = 2;
        } else if (b >= 0xF0 && b <= 0xF4) {
            // Four-byte sequences (characters beyond the BMP, emoji) are valid UTF-8 too.
            m_result = 65001;
            m_state = 2;
            m_pending = 3;
        } else if (b == 0xC0 || b == 0xC1) {
            m_result = 65001;
            m_state = 1;
            m_pending = 1;
        } else {
            m_result = -1;
            m_state = 4;
        }
        break;
    case 1: case 2: case 3:
        if (b >= 0x80 && b <= 0xBF) {
            if (--m_pending == 0)
                m_state = 0;
            else
                m_state = m_pending == 1 ? 3 : 2;
        } else {
            m_result = -1;
            m_state = 4;
        }
        break;
    default:
        break;
    }
    return true;
}

bool JapaneseDetector::ProcessByte(unsigned char b)
{
    switch (m_state) {
    case 0:
        if (b == 0x1B) { m_result = 50220; m_state = 5; }
        else if ((b >= 0x81 && b <= 0x8D) || (b >= 0x8F && b <= 0x9F)) { m_result = 932; m_state = 5; }
        else if (b == 0x8E) m_state = 1;
        else if (b >= 0xA1 && b <= 0xDF) m_state = 4;
        else if (b >= 0xE0 && b <= 0xEF) m_state = 2;
        else if (b >= 0xF0 && b <= 0xFE) { m_result = 51932; m_state = 5; }
        break;
    case 1:
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0) || (b >= 0xE0 && b <= 0xFC)) {
            m_result = 932;
            m_state = 5;
        }
        break;
    case 2:
        if ((b >= 0x40 && b <= 0x7E) || (b >= 0x80 && b <= 0xA0)) { m_result = 932; m_state = 5; }
        else if (b == 0xFD || b == 0xFE) { m_result = 51932; m_state = 5; }
        break;
    case 3:
        if ((b >= 0x81 && b <= 0x8D) || (b >= 0x8F && b <= 0x9F)) { m_result = 932; m_state = 5; }
        else if (b == 0xFD || b == 0xFE) { m_result = 51932; m_state = 5; }
        break;
    case 4:
        if (b >= 0xF0 && b <= 0xFE) { m_result = 51932; m_state = 5; }
        else if (b >= 0xE0 && b <= 0xEF) m_state = 3;
        break;
    default:
        break;
    }
    return true;
}

bool MetaTagDetector::ProcessByte(unsigned char raw)
{
    const unsigned char b = raw >= 'A' && raw <= 'Z' ? static_cast<unsigned char>(raw + 32) : raw;
    auto inLiteral = [&]() { return m_state == 3 || m_state == 4 || m_state == 6 || m_state == 8; };
    if (inLiteral() && *m_literal) {
        if (b == static_cast<unsigned char>(*m_literal)) {
            ++m_literal;
            return true;
        }
        m_state = m_state == 6 ? 5 : 0;
        // a mismatching byte is not looked at again
        return true;
    }
    switch (m_state) {
    case 0:
        if (b == '<') m_state = 1;
        break;
    case 1:
        if (b == '/') m_state = 2;
        else if (b == 'm') { m_state = 3; m_literal = "eta"; }
        else if (b == '!') { m_state = 8; m_literal = "--"; }
        else m_state = 0;
        break;
    case 2:
        if (b == 'h') { m_state = 4; m_literal = "ead>"; }
        else m_state = 0;
        break;
    case 3:
        m_state = 5;
        break;
    case 4:
        m_state = 9;
        break;
    case 8:
        m_state = 0;
        break;
    case 5:
        if (b == 'c') { m_state = 6; m_literal = "harset"; }
        else if (b == '>') m_state = 0;
        break;
    case 6:
        if (b == '=') { m_state = 7; m_valueLength = 0; }
        else m_state = 5;
        break;
    case 7:
        if ((b == '"' || b == '\'') && m_valueLength == 0)
            break;
        if (!std::isspace(b) && b != '"' && b != '\'' && b != ';' && b != '>' && m_valueLength < 512) {
            m_value[m_valueLength++] = raw;
            break;
        }
        {
            int cp = 0;
            if (m_valueLength > 0 && CharsetNameToCodePage(m_value, m_valueLength, cp)) {
                if (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001) {
                    // A page in a byte-oriented encoding cannot really be UTF-16: keep looking.
                    m_result = -1;
                    m_state = 0;
                } else {
                    m_result = cp;
                    return false;
                }
            } else {
                m_state = 0;
            }
        }
        break;
    default:
        break;
    }
    return true;
}

// Detection ---------------------------------------------------------------------------------
bool DetectEncodingByScanning(const void* bytes, int count, int& codePage, int defaultCodePage, bool sniff)
{
    const unsigned char* b = U(bytes);
    if (!b || count <= 0)
        return false;
    MetaTagDetector meta;
    UTF8Detector utf8(defaultCodePage);
    JapaneseDetector japanese;
    const bool withJapanese = IsJapaneseUI() && sniff;
    // Bytes that leave every detector where it is while each waits in its start state or has
    // finished: plain text without '<'. Skipping them keeps large documents cheap to scan.
    static const auto inert = [] {
        std::array<bool, 256> table{};
        for (int c = 0x20; c < 0x80; ++c)
            table[static_cast<size_t>(c)] = c != '<';
        table['\t'] = table['\n'] = table['\r'] = true;
        return table;
    }();
    for (int i = 0; i < count; ++i) {
        if ((meta.m_state == 0 || meta.m_state == 9) && (utf8.m_state == 0 || utf8.m_state == 4) &&
            (!withJapanese || japanese.m_state == 0 || japanese.m_state == 5)) {
            while (i < count && inert[b[i]])
                ++i;
            if (i == count)
                break;
        }
        if (!meta.ProcessByte(b[i]))
            break;
        utf8.ProcessByte(b[i]);
        if (withJapanese)
            japanese.ProcessByte(b[i]);
        // Every detector has reached its final state: the rest cannot change the answer.
        if (meta.m_state == 9 && utf8.m_state == 4 && (!withJapanese || japanese.m_state == 5))
            break;
    }
    for (int result : {meta.m_result, utf8.m_result, japanese.m_result})
        if (result != -1) {
            codePage = result;
            return true;
        }
    return false;
}

bool DetectEncodingByContent(const void* bytes, int count, int& codePage)
{
    const unsigned char* b = U(bytes);
    if (!b || count <= 0)
        return false;
    try {
        bool singleByte = true;
        int high = 0;
        int length = count;
        for (int i = 0; i < count; ++i) {
            const unsigned char c = b[i];
            if (c == 0) {
                length = i;
                break;
            }
            if ((c < 0x20 && c != '\t' && c != '\n' && c != '\r') || (c >= 0x80 && c <= 0x9F)) {
                singleByte = false;
                break;
            }
            if (c >= 0xA0)
                ++high;
        }
        if (length <= 0)
            return false;
        const int ansi = GetANSICodePage();
        if (singleByte) {
            CPINFO info{};
            const bool ansiSingle = GetCPInfo(static_cast<UINT>(ansi), &info) && info.MaxCharSize == 1;
            const double threshold = ansiSingle && GetUICharset() == 0 ? 0.3 : 0.01;
            if (static_cast<double>(high) / length < threshold) {
                codePage = GetUICharset() == 238 ? ansi : 1252;
                return true;
            }
        }
        TextConversionService* service = GetIntlConversionService(true);
        if (!service)
            return false;
        DetectEncodingInfo candidates[5];
        int found = 5;
        int size = length;
        const HRESULT hr = service->DetectInputCodepage(reinterpret_cast<const char*>(b), &size, candidates, &found);
        if (FAILED(hr) || found <= 0)
            return false;
        int best = -1;
        bool bestDecodes = false;
        int bestConfidence = 0, bestPercent = 0;
        for (int i = 0; i < found; ++i) {
            const int candidate = static_cast<int>(candidates[i].nCodePage);
            int family = candidate;
            if (service->GetFamilyCodePage(candidate, &family) != S_OK || family == 1200)
                family = candidate;
            int cp = candidate;
            if (service->IsConvertible(candidate, 1200) != S_OK && family != 1200)
                cp = family;
            const bool decodes = MultiByteToWideChar(static_cast<UINT>(cp), MB_ERR_INVALID_CHARS,
                                                     reinterpret_cast<const char*>(b), length, nullptr, 0) > 0 ||
                                 (cp == 1200 || cp == 1201 || cp == 12000 || cp == 12001);
            const int confidence = candidates[i].nConfidence, percent = candidates[i].nDocPercent;
            const bool preferred = best == -1 || (decodes && !bestDecodes) || family == ansi ||
                                   confidence > bestConfidence ||
                                   (confidence == bestConfidence && percent >= bestPercent);
            if (!preferred)
                continue;
            if (best != -1 && i > 0 && GetUICJKLanguage() != 0 && best == ansi && confidence <= bestConfidence)
                continue;
            best = cp;
            bestDecodes = decodes;
            bestConfidence = confidence;
            bestPercent = percent;
        }
        if (best == -1)
            return false;
        if (hr != S_OK && !IsCJKCharset(GetUICharset())) {
            const int ui = GetUICharset();
            if (IsCJKCodePage(best) || best == 936 || best == 949 || best == 950)
                if (ui == 238 || ui == 162 || ui == 177 || ui == 178 || ui == 186 || ui == 204)
                    best = ansi;
        }
        codePage = best;
        return true;
    } catch (...) {
        return false;
    }
}

bool DetectEncoding(const void* bytes, int count, int& codePage, int defaultCodePage, bool sniff)
{
    if (DetectByteOrderMark(bytes, count, codePage))
        return true;
    if (DetectXMLEncoding(bytes, count, codePage))
        return true;
    if (DetectCSSCharset(bytes, count, codePage))
        return true;
    if (DetectEncodingByScanning(bytes, count, codePage, defaultCodePage, sniff))
        return true;
    if (!sniff)
        return false;
    if (DetectEncodingByContent(bytes, count, codePage))
        return true;
    char declaration[256];
    if (GetXMLDeclarationBytes(bytes, count, declaration, 256) > 0) {
        codePage = 65001;
        return true;
    }
    return false;
}

bool DetectEncodingWithDefault(const void* bytes, int count, int& codePage, bool configurationText)
{
    const int defaultCodePage = GetNewDocumentCodePage();
    const int fallback = defaultCodePage == 65001 ? GetSystemDefaultCodePage() : defaultCodePage;
    const bool useDefault = GetIntlEnvironment().GetUseDefaultEncodingPreference();
    const bool sniff = !useDefault && !configurationText;
    if (DetectEncoding(bytes, count, codePage, defaultCodePage, sniff))
        return true;
    if (configurationText) {
        codePage = GetUILanguageCodePage();
        return true;
    }
    if (useDefault) {
        codePage = fallback;
        return true;
    }
    return false;
}

// Normalisation ----------------------------------------------------------------------------
int NormalizeUnicode(int form, CString& text)
{
    if (form < 2 || form > 5)
        return text.GetLength();
    UErrorCode status = U_ZERO_ERROR;
    const UNormalizer2* normalizer = nullptr;
    switch (form) {
    case 2: normalizer = unorm2_getNFDInstance(&status); break;
    case 3: normalizer = unorm2_getNFCInstance(&status); break;
    case 4: normalizer = unorm2_getNFKDInstance(&status); break;
    default: normalizer = unorm2_getNFKCInstance(&status); break;
    }
    if (U_FAILURE(status))
        return text.GetLength();
    const std::u16string& in = text.GetStdString();
    status = U_ZERO_ERROR;
    const int32_t needed = unorm2_normalize(normalizer, in.data(), static_cast<int32_t>(in.size()), nullptr, 0, &status);
    if (status != U_BUFFER_OVERFLOW_ERROR && U_FAILURE(status))
        return text.GetLength();
    std::u16string out(static_cast<size_t>(needed) + 1, u'\0');
    status = U_ZERO_ERROR;
    const int32_t written = unorm2_normalize(normalizer, in.data(), static_cast<int32_t>(in.size()), out.data(),
                                             needed + 1, &status);
    if (U_FAILURE(status))
        return text.GetLength();
    out.resize(static_cast<size_t>(written));
    text = out;
    return written;
}
