#include "framework/CFile.h"

#include "base/CodePage.h"

#include <algorithm>
#include <cstring>
#include <string>

IMPLEMENT_DYNAMIC(CStdioFile, CFile)

namespace {
constexpr size_t kReadChunk = 4096;
}

CStdioFile::CStdioFile() = default;

CStdioFile::CStdioFile(const char16_t* fileName, UINT openFlags)
{
    CFileException e;
    if (!Open(fileName, openFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CStdioFile::~CStdioFile()
{
    if (m_hFile != hFileNull && m_bCloseOnDelete) Abort();
}

BOOL CStdioFile::Open(const char16_t* fileName, UINT openFlags, CFileException* error)
{
    m_readBuffer.clear();
    m_readPos = 0;
    m_text = !(openFlags & typeBinary);
    m_wide = (openFlags & typeBinary) || (openFlags & typeUnicode);
    return CFile::Open(fileName, openFlags & ~(typeText | typeBinary | typeUnicode), error);
}

// Reading goes through a read-ahead buffer; the file position runs ahead of the logical one
// by what is still buffered, and every other operation first gives that back.
bool CStdioFile::FillBuffer()
{
    return Ensure(1);
}

bool CStdioFile::Ensure(size_t count)
{
    while (m_readBuffer.size() - m_readPos < count) {
        m_readBuffer.erase(0, m_readPos);
        m_readPos = 0;
        const size_t have = m_readBuffer.size();
        m_readBuffer.resize(have + kReadChunk);
        const UINT n = CFile::Read(m_readBuffer.data() + have, static_cast<UINT>(kReadChunk));
        m_readBuffer.resize(have + n);
        if (n == 0) return false;
    }
    return true;
}

bool CStdioFile::PeekByte(BYTE& b)
{
    if (!Ensure(1)) return false;
    b = static_cast<BYTE>(m_readBuffer[m_readPos]);
    return true;
}

bool CStdioFile::NextByte(BYTE& b)
{
    if (!PeekByte(b)) return false;
    ++m_readPos;
    return true;
}

// One character of the stream, with "\r\n" read as "\n" in text mode.
bool CStdioFile::NextChar(char16_t& c)
{
    if (m_wide) {
        // A final odd byte is not a character.
        if (!Ensure(2)) return false;
        auto unitAt = [this](size_t pos) {
            return static_cast<char16_t>(static_cast<BYTE>(m_readBuffer[pos]) |
                                         (static_cast<BYTE>(m_readBuffer[pos + 1]) << 8));
        };
        c = unitAt(m_readPos);
        m_readPos += 2;
        if (m_text && c == u'\r' && Ensure(2) && unitAt(m_readPos) == u'\n') {
            m_readPos += 2;
            c = u'\n';
        }
        return true;
    }
    BYTE b;
    if (!NextByte(b)) return false;
    if (m_text && b == '\r') {
        BYTE next;
        if (PeekByte(next) && next == '\n') {
            ++m_readPos;
            b = '\n';
        }
    }
    c = static_cast<char16_t>(b);
    return true;
}

char16_t* CStdioFile::ReadString(char16_t* buffer, UINT maxChars)
{
    if (!buffer || maxChars == 0) AfxThrowInvalidArgException();
    if (m_wide) {
        UINT n = 0;
        char16_t c;
        while (n + 1 < maxChars && NextChar(c)) {
            buffer[n++] = c;
            if (c == u'\n') break;
        }
        buffer[n] = 0;
        return n ? buffer : nullptr;
    }
    // Narrow text is a line of code-page bytes: collect the bytes, then convert them once
    // so that multi-byte characters stay whole.
    std::string bytes;
    char16_t c;
    while (bytes.size() + 1 < maxChars && NextChar(c)) {
        bytes += static_cast<char>(c);
        if (c == u'\n') break;
    }
    if (bytes.empty()) {
        buffer[0] = 0;
        return nullptr;
    }
    std::u16string wide = codepage::ToWide(GetACP(), bytes);
    if (wide.size() >= maxChars) wide.resize(maxChars - 1);
    std::memcpy(buffer, wide.data(), wide.size() * sizeof(char16_t));
    buffer[wide.size()] = 0;
    return buffer;
}

BOOL CStdioFile::ReadString(CString& line)
{
    line.Empty();
    char16_t c;
    bool any = false;
    if (m_wide) {
        std::u16string text;
        while (NextChar(c)) {
            any = true;
            if (c == u'\n') break;
            text += c;
        }
        line = CString(std::move(text));
        return any;
    }
    std::string bytes;
    while (NextChar(c)) {
        any = true;
        if (c == u'\n') break;
        bytes += static_cast<char>(c);
    }
    line = CString(codepage::ToWide(GetACP(), bytes));
    return any;
}

void CStdioFile::WriteString(const char16_t* text)
{
    if (!text) AfxThrowInvalidArgException();
    std::u16string out;
    for (const char16_t* p = text; *p; ++p) {
        if (m_text && *p == u'\n') out += u'\r';
        out += *p;
    }
    if (m_wide) {
        std::string bytes;
        bytes.reserve(out.size() * 2);
        for (char16_t u : out) {
            bytes += static_cast<char>(u & 0xFF);
            bytes += static_cast<char>(u >> 8);
        }
        WriteRaw(bytes.data(), bytes.size());
    } else {
        const std::string bytes = codepage::FromWide(GetACP(), out);
        WriteRaw(bytes.data(), bytes.size());
    }
}

void CStdioFile::DropReadAhead()
{
    const size_t pending = m_readBuffer.size() - m_readPos;
    m_readBuffer.clear();
    m_readPos = 0;
    if (pending) CFile::Seek(-static_cast<LONGLONG>(pending), current);
}

void CStdioFile::WriteRaw(const void* data, size_t count)
{
    DropReadAhead();
    const char* p = static_cast<const char*>(data);
    while (count) {
        const UINT chunk = count > 0x40000000u ? 0x40000000u : static_cast<UINT>(count);
        CFile::Write(p, chunk);
        p += chunk;
        count -= chunk;
    }
}

ULONGLONG CStdioFile::GetPosition() const
{
    return CFile::GetPosition() - (m_readBuffer.size() - m_readPos);
}

ULONGLONG CStdioFile::Seek(LONGLONG offset, UINT from)
{
    DropReadAhead();
    return CFile::Seek(offset, from);
}

void CStdioFile::SetLength(ULONGLONG newLength)
{
    DropReadAhead();
    CFile::SetLength(newLength);
}

ULONGLONG CStdioFile::GetLength() const { return CFile::GetLength(); }

UINT CStdioFile::Read(void* buffer, UINT count)
{
    if (count == 0) return 0;
    if (!buffer) AfxThrowInvalidArgException();
    BYTE* out = static_cast<BYTE*>(buffer);
    UINT n = 0;
    // Line ends are translated in narrow text only; UTF-16 data is passed through as it is.
    if (!m_text || m_wide) {
        while (n < count && FillBuffer()) {
            const size_t take = std::min<size_t>(count - n, m_readBuffer.size() - m_readPos);
            std::memcpy(out + n, m_readBuffer.data() + m_readPos, take);
            m_readPos += take;
            n += static_cast<UINT>(take);
        }
        return n;
    }
    BYTE b;
    while (n < count && NextByte(b)) {
        if (b == '\r') {
            BYTE next;
            if (PeekByte(next) && next == '\n') {
                ++m_readPos;
                b = '\n';
            }
        }
        out[n++] = b;
    }
    return n;
}

void CStdioFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (!buffer) AfxThrowInvalidArgException();
    if (!m_text || m_wide) {
        WriteRaw(buffer, count);
        return;
    }
    const char* in = static_cast<const char*>(buffer);
    std::string out;
    out.reserve(count + count / 16);
    for (UINT i = 0; i < count; ++i) {
        if (in[i] == '\n') out += '\r';
        out += in[i];
    }
    WriteRaw(out.data(), out.size());
}

void CStdioFile::Flush()
{
    CFile::Flush();
}

void CStdioFile::Close()
{
    m_readBuffer.clear();
    m_readPos = 0;
    CFile::Close();
}

void CStdioFile::Abort()
{
    m_readBuffer.clear();
    m_readPos = 0;
    CFile::Abort();
}
