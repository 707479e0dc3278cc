#include "framework/CFile.h"

#include <cstdlib>
#include <cstring>
#include <limits>

IMPLEMENT_DYNAMIC(CMemFile, CFile)

CMemFile::CMemFile(UINT growBytes) : m_nGrowBytes(growBytes) {}

CMemFile::CMemFile(BYTE* buffer, UINT bufferSize, UINT growBytes) : m_nGrowBytes(growBytes)
{
    Attach(buffer, bufferSize, growBytes);
}

CMemFile::~CMemFile()
{
    Close();
}

void CMemFile::Attach(BYTE* buffer, UINT bufferSize, UINT growBytes)
{
    Close();
    if (!buffer && bufferSize) AfxThrowInvalidArgException();
    m_nGrowBytes = growBytes;
    m_nPosition = 0;
    m_nBufferSize = bufferSize;
    m_nFileSize = growBytes == 0 ? bufferSize : 0;
    m_lpBuffer = buffer;
    m_bAutoDelete = FALSE;
}

BYTE* CMemFile::Detach()
{
    BYTE* buffer = m_lpBuffer;
    m_lpBuffer = nullptr;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
    return buffer;
}

BYTE* CMemFile::Alloc(SIZE_T bytes) { return static_cast<BYTE*>(std::malloc(bytes)); }
BYTE* CMemFile::Realloc(BYTE* block, SIZE_T bytes) { return static_cast<BYTE*>(std::realloc(block, bytes)); }
void CMemFile::Free(BYTE* block) { std::free(block); }

void CMemFile::GrowFile(SIZE_T newLength)
{
    if (newLength <= m_nBufferSize) return;
    if (m_nGrowBytes == 0) AfxThrowMemoryException();
    SIZE_T newSize = m_nBufferSize;
    while (newSize < newLength) {
        if (newSize > std::numeric_limits<SIZE_T>::max() - m_nGrowBytes) AfxThrowMemoryException();
        newSize += m_nGrowBytes;
    }
    BYTE* grown;
    if (m_lpBuffer && m_bAutoDelete) {
        grown = Realloc(m_lpBuffer, newSize);
    } else {
        // The caller's buffer stays the caller's: move the content into memory of our own.
        grown = Alloc(newSize);
        if (grown && m_lpBuffer) std::memcpy(grown, m_lpBuffer, m_nFileSize);
    }
    if (!grown) AfxThrowMemoryException();
    m_lpBuffer = grown;
    m_nBufferSize = newSize;
    m_bAutoDelete = TRUE;
}

ULONGLONG CMemFile::Seek(LONGLONG offset, UINT from)
{
    LONGLONG base;
    switch (from) {
    case begin: base = 0; break;
    case current: base = static_cast<LONGLONG>(m_nPosition); break;
    case end: base = static_cast<LONGLONG>(m_nFileSize); break;
    default: AfxThrowInvalidArgException();
    }
    const LONGLONG target = base + offset;
    if (target < 0) AfxThrowFileException(CFileException::badSeek, static_cast<LONG>(131), m_strFileName);
    m_nPosition = static_cast<SIZE_T>(target);
    return m_nPosition;
}

void CMemFile::SetLength(ULONGLONG newLength)
{
    const SIZE_T length = static_cast<SIZE_T>(newLength);
    if (length > m_nBufferSize) GrowFile(length);
    // Bytes that become part of the file read as zero, never as stale memory.
    if (length > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, length - m_nFileSize);
    if (length < m_nPosition) m_nPosition = length;
    m_nFileSize = length;
}

UINT CMemFile::Read(void* buffer, UINT count)
{
    if (count == 0) return 0;
    if (!buffer) AfxThrowInvalidArgException();
    if (m_nPosition >= m_nFileSize) return 0;
    const SIZE_T available = m_nFileSize - m_nPosition;
    const UINT n = available < count ? static_cast<UINT>(available) : count;
    std::memcpy(buffer, m_lpBuffer + m_nPosition, n);
    m_nPosition += n;
    return n;
}

void CMemFile::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (!buffer) AfxThrowInvalidArgException();
    const SIZE_T endPos = m_nPosition + count;
    if (endPos > m_nBufferSize) {
        // The source may lie inside our own buffer, which growing can move.
        const BYTE* src = static_cast<const BYTE*>(buffer);
        if (m_lpBuffer && src >= m_lpBuffer && src < m_lpBuffer + m_nBufferSize) {
            std::string copy(reinterpret_cast<const char*>(src), count);
            GrowFile(endPos);
            Write(copy.data(), count);
            return;
        }
        GrowFile(endPos);
    }
    if (m_nPosition > m_nFileSize) std::memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    std::memmove(m_lpBuffer + m_nPosition, buffer, count);
    m_nPosition = endPos;
    if (m_nPosition > m_nFileSize) m_nFileSize = m_nPosition;
}

void CMemFile::Close()
{
    if (m_lpBuffer && m_bAutoDelete) Free(m_lpBuffer);
    m_lpBuffer = nullptr;
    m_nBufferSize = 0;
    m_nFileSize = 0;
    m_nPosition = 0;
    m_bAutoDelete = TRUE;
}
