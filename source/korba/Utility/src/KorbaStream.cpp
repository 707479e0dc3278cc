#include "Utility/KorbaStream.h"

#include "Utility/IntlUtil.h"
#include "framework/Exceptions.h"

#include <algorithm>
#include <cstring>

KorbaStreamBase::KorbaStreamBase(int codePage) : m_codePage(codePage), m_resolvedCodePage(ResolveCodePage(codePage)) {}

// String stream --------------------------------------------------------------------------------

KorbaStreamCString::KorbaStreamCString(int codePage, int reserve) : KorbaStreamBase(codePage), m_reserve(reserve) {}

KorbaStreamCString::~KorbaStreamCString()
{
    if (m_target)
        Detach();
}

bool KorbaStreamCString::Attach(CString* target)
{
    m_target = target;
    m_collect.clear();
    if (m_reserve > 0)
        m_collect.reserve(static_cast<size_t>(m_reserve));
    return target != nullptr;
}

bool KorbaStreamCString::PutChar(char16_t unit)
{
    m_collect += unit;
    return true;
}

bool KorbaStreamCString::PutString(const char16_t* text)
{
    if (text)
        m_collect += text;
    return true;
}

CString* KorbaStreamCString::Detach()
{
    if (!m_target)
        return nullptr;
    CString* target = m_target;
    const CString collected(m_collect.c_str(), static_cast<int>(m_collect.size()));
    if (target->IsEmpty())
        *target = collected;
    else
        *target += collected;
    m_collect.clear();
    m_target = nullptr;
    return target;
}

bool KorbaStreamKorbaStringWithLength::PutChar(char16_t unit)
{
    ++m_length;
    return KorbaStreamCString::PutChar(unit);
}

bool KorbaStreamKorbaStringWithLength::PutString(const char16_t* text)
{
    if (text)
        m_length += std::char_traits<char16_t>::length(text);
    return KorbaStreamCString::PutString(text);
}

// File stream ------------------------------------------------------------------------------------

KorbaStreamCFile::KorbaStreamCFile(int capacity, KorbaStreamError* error, int codePage)
    : KorbaStreamBase(codePage), m_capacity(std::max(capacity, 16)), m_error(error)
{
}

KorbaStreamCFile::~KorbaStreamCFile()
{
    if (m_file)
        Flush();
}

bool KorbaStreamCFile::Attach(CFile* file)
{
    if (!file)
        return false;
    if (!m_buffer) {
        m_buffer.reset(new (std::nothrow) char16_t[static_cast<size_t>(m_capacity)]);
        if (!m_buffer)
            return false;
        m_limit = m_buffer.get() + m_capacity;
    }
    m_end = m_buffer.get();
    m_file = file;
    return true;
}

bool KorbaStreamCFile::WriteUnits(const char16_t* units, size_t count)
{
    std::string bytes(count * 2, '\0');
    for (size_t i = 0; i < count; ++i) {
        bytes[2 * i] = static_cast<char>(units[i] & 0xFF);
        bytes[2 * i + 1] = static_cast<char>(units[i] >> 8);
    }
    try {
        m_file->Write(bytes.data(), static_cast<UINT>(bytes.size()));
        return true;
    } catch (CException* e) {
        if (m_error) {
            if (auto* fileError = dynamic_cast<CFileException*>(e)) {
                m_error->cause = fileError->m_cause;
                m_error->osError = static_cast<int>(fileError->m_lOsError);
                m_error->fileName = fileError->m_strFileName;
            } else {
                m_error->cause = CFileException::genericException;
                m_error->osError = -1;
                m_error->fileName = m_file->GetFilePath();
            }
        }
        e->Delete();
        return false;
    }
}

bool KorbaStreamCFile::Flush()
{
    if (!m_file)
        return false;
    const size_t count = static_cast<size_t>(m_end - m_buffer.get());
    m_end = m_buffer.get();
    return count == 0 || WriteUnits(m_buffer.get(), count);
}

bool KorbaStreamCFile::PutChar(char16_t unit)
{
    if (!m_file)
        return false;
    *m_end++ = unit;
    if (m_limit - m_end < 2)
        return Flush();
    return true;
}

bool KorbaStreamCFile::PutString(const char16_t* text)
{
    if (!m_file)
        return false;
    if (!text)
        return true;
    const size_t length = std::char_traits<char16_t>::length(text);
    if (static_cast<size_t>(m_limit - m_end) > length) {
        std::memcpy(m_end, text, length * sizeof(char16_t));
        m_end += length;
        return true;
    }
    const bool flushed = Flush();
    const bool written = WriteUnits(text, length);
    return flushed && written;
}

CFile* KorbaStreamCFile::Detach()
{
    if (!m_file)
        return nullptr;
    Flush();
    CFile* file = m_file;
    m_file = nullptr;
    return file;
}

// Image engine stream ---------------------------------------------------------------------------------

namespace {
QZQFStream::LockMessageHandler g_lockMessage = nullptr;
}

void QZQFStream::SetLockMessageHandler(LockMessageHandler handler)
{
    g_lockMessage = handler;
}

QZQFStream::QZQFStream(const char16_t* path, bool write, bool showLockMessage)
    : m_path(path ? path : u""), m_write(write), m_showLockMessage(showLockMessage)
{
    if (!m_path.IsEmpty() && m_path[0] == u':')
        m_path = m_path.Mid(1);
}

QZQFStream::~QZQFStream()
{
    Close();
}

bool QZQFStream::EnsureOpen()
{
    if (IsOpen())
        return true;
    CFileException error;
    if (m_file.Open(m_path, m_write ? (CFile::modeCreate | CFile::modeWrite) : CFile::modeRead, &error)) {
        m_length = static_cast<int>(m_file.GetLength());
        return true;
    }
    if (m_showLockMessage && g_lockMessage)
        g_lockMessage(m_path);
    return false;
}

int QZQFStream::Read(int count, void* buffer)
{
    if (!EnsureOpen() || count <= 0 || !buffer)
        return 0;
    try {
        return static_cast<int>(m_file.Read(buffer, static_cast<UINT>(count)));
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

int QZQFStream::Write(int count, const void* buffer)
{
    if (!EnsureOpen() || count <= 0 || !buffer)
        return 0;
    try {
        m_file.Write(buffer, static_cast<UINT>(count));
        return count;
    } catch (CException* e) {
        e->Delete();
        return 0;
    }
}

int QZQFStream::Tell()
{
    if (!EnsureOpen())
        return 0;
    return static_cast<int>(m_file.GetPosition());
}

void QZQFStream::Seek(int position)
{
    if (!EnsureOpen())
        return;
    try {
        m_file.Seek(position, CFile::begin);
    } catch (CException* e) {
        e->Delete();
    }
}

int QZQFStream::GetSize()
{
    if (!EnsureOpen())
        return 0;
    return m_length;
}

void QZQFStream::Close()
{
    if (!IsOpen())
        return;
    try {
        m_file.Close();
    } catch (CException* e) {
        e->Delete();
        m_file.Abort();
    }
}
