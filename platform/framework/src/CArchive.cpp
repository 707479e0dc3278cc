#include "framework/CArchive.h"

#include "base/CodePage.h"

#include <algorithm>
#include <cstring>

namespace {

constexpr WORD kNullTag = 0;
constexpr WORD kNewClassTag = 0xFFFF;
constexpr WORD kClassTag = 0x8000;
constexpr DWORD kBigClassTag = 0x80000000u;
constexpr WORD kBigObjectTag = 0x7FFF;
constexpr DWORD kMaxMapCount = 0x3FFFFFFE;

// Strings are read in pieces so that a damaged length cannot ask for memory the data does
// not back: the end of the data stops the read first.
constexpr ULONGLONG kStringChunk = 64 * 1024;

} // namespace

CArchive::CArchive(CFile* file, UINT mode, int bufferSize, void*)
    : m_pFile(file), m_nMode(mode), m_bufferSize(bufferSize < 128 ? 128 : static_cast<size_t>(bufferSize))
{
    if (!file) AfxThrowInvalidArgException();
    m_loadArray.resize(1);  // index 0: the null object
}

CArchive::~CArchive()
{
    if (m_pFile && !(m_nMode & bNoFlushOnDelete)) {
        try {
            Close();
        } catch (CException* e) {
            e->Delete();
        }
    }
}

void CArchive::Fail(int cause) const
{
    AfxThrowArchiveException(cause, m_pFile ? m_pFile->GetFilePath().GetString() : nullptr);
}

void CArchive::CheckStoring() const
{
    if (!m_pFile) Fail(CArchiveException::genericException);
    if (IsLoading()) Fail(CArchiveException::readOnly);
}

void CArchive::CheckLoading() const
{
    if (!m_pFile) Fail(CArchiveException::genericException);
    if (IsStoring()) Fail(CArchiveException::writeOnly);
}

UINT CArchive::GetObjectSchema()
{
    const UINT schema = m_nObjectSchema;
    m_nObjectSchema = static_cast<UINT>(-1);
    return schema;
}

void CArchive::FlushStore()
{
    if (m_buffer.empty()) return;
    m_pFile->Write(m_buffer.data(), static_cast<UINT>(m_buffer.size()));
    m_buffer.clear();
}

CArchive& CArchive::Put(const void* data, size_t n)
{
    CheckStoring();
    if (m_buffer.size() + n > m_bufferSize) FlushStore();
    if (n >= m_bufferSize) {
        const char* p = static_cast<const char*>(data);
        while (n) {
            const UINT chunk = n > 0x40000000u ? 0x40000000u : static_cast<UINT>(n);
            m_pFile->Write(p, chunk);
            p += chunk;
            n -= chunk;
        }
        return *this;
    }
    m_buffer.append(static_cast<const char*>(data), n);
    return *this;
}

// Makes up to 'wanted' bytes available after m_pos; returns how many are.
size_t CArchive::FillLoad(size_t wanted)
{
    size_t have = m_buffer.size() - m_pos;
    if (have >= wanted) return have;
    m_buffer.erase(0, m_pos);
    m_pos = 0;
    while (have < wanted) {
        const size_t room = std::max(m_bufferSize, wanted - have);
        m_buffer.resize(have + room);
        const UINT n = m_pFile->Read(m_buffer.data() + have, static_cast<UINT>(std::min<size_t>(room, 0x40000000u)));
        m_buffer.resize(have + n);
        have += n;
        if (n == 0) break;
    }
    return have;
}

CArchive& CArchive::Get(void* data, size_t n)
{
    CheckLoading();
    if (FillLoad(n) < n) Fail(CArchiveException::endOfFile);
    std::memcpy(data, m_buffer.data() + m_pos, n);
    m_pos += n;
    return *this;
}

UINT CArchive::Read(void* buffer, UINT count)
{
    CheckLoading();
    if (count == 0) return 0;
    if (!buffer) AfxThrowInvalidArgException();
    const size_t have = FillLoad(count);
    const size_t n = std::min<size_t>(have, count);
    std::memcpy(buffer, m_buffer.data() + m_pos, n);
    m_pos += n;
    return static_cast<UINT>(n);
}

void CArchive::Write(const void* buffer, UINT count)
{
    if (count == 0) return;
    if (!buffer) AfxThrowInvalidArgException();
    Put(buffer, count);
}

void CArchive::Flush()
{
    if (!m_pFile) return;
    if (IsStoring()) {
        FlushStore();
        return;
    }
    const size_t unread = m_buffer.size() - m_pos;
    m_buffer.clear();
    m_pos = 0;
    if (unread) m_pFile->Seek(-static_cast<LONGLONG>(unread), CFile::current);
}

void CArchive::Close()
{
    Flush();
    m_pFile = nullptr;
}

void CArchive::Abort()
{
    m_buffer.clear();
    m_pos = 0;
    m_pFile = nullptr;
}

CArchive& CArchive::operator<<(float v)
{
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    return PutLE(bits);
}

CArchive& CArchive::operator<<(double v)
{
    uint64_t bits;
    std::memcpy(&bits, &v, 8);
    return PutLE(bits);
}

CArchive& CArchive::operator>>(float& v)
{
    uint32_t bits;
    GetLE(bits);
    std::memcpy(&v, &bits, 4);
    return *this;
}

CArchive& CArchive::operator>>(double& v)
{
    uint64_t bits;
    GetLE(bits);
    std::memcpy(&v, &bits, 8);
    return *this;
}

CArchive& CArchive::operator<<(const char16_t* text) { return *this << CString(text); }
CArchive& CArchive::operator<<(const char* text) { return *this << CStringA(text); }

// Counts ----------------------------------------------------------------------------------------

void CArchive::WriteCount(DWORD_PTR count)
{
    if (count < 0xFFFF) {
        *this << static_cast<WORD>(count);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (count < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(count);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu);
    *this << static_cast<ULONGLONG>(count);
}

DWORD_PTR CArchive::ReadCount()
{
    WORD w;
    *this >> w;
    if (w != 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d != 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return static_cast<DWORD_PTR>(q);
}

// Strings ---------------------------------------------------------------------------------------

void CArchive::WriteStringLength(ULONGLONG length, bool wide)
{
    if (wide) {
        *this << static_cast<BYTE>(0xFF);
        *this << static_cast<WORD>(0xFFFE);
    }
    if (length < 0xFF) {
        *this << static_cast<BYTE>(length);
        return;
    }
    *this << static_cast<BYTE>(0xFF);
    if (length < 0xFFFE) {
        *this << static_cast<WORD>(length);
        return;
    }
    *this << static_cast<WORD>(0xFFFF);
    if (length < 0xFFFFFFFFu) {
        *this << static_cast<DWORD>(length);
        return;
    }
    *this << static_cast<DWORD>(0xFFFFFFFFu);
    *this << static_cast<ULONGLONG>(length);
}

ULONGLONG CArchive::ReadStringLength(bool& wide)
{
    wide = false;
    BYTE b;
    *this >> b;
    if (b < 0xFF) return b;
    WORD w;
    *this >> w;
    if (w == 0xFFFE) {
        wide = true;
        *this >> b;
        if (b < 0xFF) return b;
        *this >> w;
    }
    if (w < 0xFFFF) return w;
    DWORD d;
    *this >> d;
    if (d < 0xFFFFFFFFu) return d;
    ULONGLONG q;
    *this >> q;
    return q;
}

namespace {

std::u16string ReadWideUnits(CArchive& ar, ULONGLONG length)
{
    std::u16string out;
    std::string bytes;
    while (length) {
        const ULONGLONG units = std::min(length, kStringChunk);
        bytes.resize(static_cast<size_t>(units * 2));
        if (ar.Read(bytes.data(), static_cast<UINT>(bytes.size())) != bytes.size())
            AfxThrowArchiveException(CArchiveException::endOfFile,
                                     ar.GetFile() ? ar.GetFile()->GetFilePath().GetString() : nullptr);
        for (size_t i = 0; i < bytes.size(); i += 2)
            out += static_cast<char16_t>(static_cast<BYTE>(bytes[i]) | (static_cast<BYTE>(bytes[i + 1]) << 8));
        length -= units;
    }
    return out;
}

std::string ReadNarrowBytes(CArchive& ar, ULONGLONG length)
{
    std::string out;
    while (length) {
        const ULONGLONG n = std::min(length, kStringChunk);
        const size_t old = out.size();
        out.resize(old + static_cast<size_t>(n));
        if (ar.Read(out.data() + old, static_cast<UINT>(n)) != n)
            AfxThrowArchiveException(CArchiveException::endOfFile,
                                     ar.GetFile() ? ar.GetFile()->GetFilePath().GetString() : nullptr);
        length -= n;
    }
    return out;
}

} // namespace

CArchive& operator<<(CArchive& ar, const CString& s)
{
    ar.WriteStringLength(static_cast<ULONGLONG>(s.GetLength()), true);
    std::string bytes;
    bytes.reserve(static_cast<size_t>(s.GetLength()) * 2);
    for (char16_t u : s.GetStdString()) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    if (!bytes.empty()) ar.Write(bytes.data(), static_cast<UINT>(bytes.size()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CString& s)
{
    bool wide;
    const ULONGLONG length = ar.ReadStringLength(wide);
    if (wide)
        s = CString(ReadWideUnits(ar, length));
    else
        s = CString(codepage::ToWide(GetACP(), ReadNarrowBytes(ar, length)));
    return ar;
}

CArchive& operator<<(CArchive& ar, const CStringA& s)
{
    ar.WriteStringLength(static_cast<ULONGLONG>(s.GetLength()), false);
    if (s.GetLength()) ar.Write(s.GetString(), static_cast<UINT>(s.GetLength()));
    return ar;
}

CArchive& operator>>(CArchive& ar, CStringA& s)
{
    bool wide;
    const ULONGLONG length = ar.ReadStringLength(wide);
    if (wide)
        s = CStringA(codepage::FromWide(GetACP(), ReadWideUnits(ar, length)));
    else
        s = CStringA(ReadNarrowBytes(ar, length));
    return ar;
}

void CArchive::WriteString(const char16_t* text)
{
    if (!text) AfxThrowInvalidArgException();
    const std::u16string_view view(text);
    std::string bytes;
    bytes.reserve(view.size() * 2);
    for (char16_t u : view) {
        bytes += static_cast<char>(u & 0xFF);
        bytes += static_cast<char>(u >> 8);
    }
    if (!bytes.empty()) Write(bytes.data(), static_cast<UINT>(bytes.size()));
}

BOOL CArchive::ReadString(CString& line)
{
    std::u16string text;
    bool any = false;
    for (;;) {
        BYTE b[2];
        if (Read(b, 2) != 2) break;
        any = true;
        const char16_t c = static_cast<char16_t>(b[0] | (b[1] << 8));
        if (c == u'\n') break;
        text += c;
    }
    if (!text.empty() && text.back() == u'\r') text.pop_back();
    line = CString(std::move(text));
    return any;
}

// Objects ---------------------------------------------------------------------------------------

void CArchive::MapObject(const CObject* object)
{
    if (IsStoring()) {
        if (object && !m_storeMap.count(object)) {
            if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
            m_storeMap[object] = m_nMapCount++;
        }
    } else {
        if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
        LoadEntry e;
        e.object = const_cast<CObject*>(object);
        m_loadArray.resize(m_nMapCount + 1);
        m_loadArray[m_nMapCount++] = e;
    }
}

void CArchive::WriteClass(const CRuntimeClass* runtimeClass)
{
    CheckStoring();
    if (!runtimeClass) AfxThrowInvalidArgException();
    if (runtimeClass->m_wSchema == 0xFFFF) AfxThrowNotSupportedException();
    auto it = m_storeMap.find(runtimeClass);
    if (it != m_storeMap.end()) {
        const DWORD index = it->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(kClassTag | index);
        } else {
            *this << kBigObjectTag;
            *this << static_cast<DWORD>(kBigClassTag | index);
        }
        return;
    }
    *this << kNewClassTag;
    runtimeClass->Store(*this);
    if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
    m_storeMap[runtimeClass] = m_nMapCount++;
}

void CArchive::WriteObject(const CObject* object)
{
    CheckStoring();
    if (!object) {
        *this << kNullTag;
        return;
    }
    auto it = m_storeMap.find(object);
    if (it != m_storeMap.end()) {
        const DWORD index = it->second;
        if (index < kBigObjectTag) {
            *this << static_cast<WORD>(index);
        } else {
            *this << kBigObjectTag;
            *this << index;
        }
        return;
    }
    WriteClass(object->GetRuntimeClass());
    if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
    m_storeMap[object] = m_nMapCount++;
    const_cast<CObject*>(object)->Serialize(*this);
}

CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* requested, UINT* schemaOut, DWORD* objectTag)
{
    CheckLoading();
    WORD tag;
    *this >> tag;
    DWORD obTag;
    if (tag == kBigObjectTag)
        *this >> obTag;
    else
        obTag = (static_cast<DWORD>(tag & kClassTag) << 16) | (tag & ~kClassTag);

    if (!(obTag & kBigClassTag)) {
        // An object reference where a class was expected.
        if (!objectTag) Fail(CArchiveException::badIndex);
        *objectTag = obTag;
        return nullptr;
    }

    CRuntimeClass* cls = nullptr;
    UINT schema = 0;
    if (tag == kNewClassTag) {
        cls = CRuntimeClass::Load(*this, &schema);
        if (!cls) Fail(CArchiveException::badClass);
        const UINT ownSchema = cls->m_wSchema & ~VERSIONABLE_SCHEMA;
        if (ownSchema != schema) {
            if (!(cls->m_wSchema & VERSIONABLE_SCHEMA)) Fail(CArchiveException::badSchema);
            m_schemaMap[cls] = schema;
        }
        if (m_nMapCount >= kMaxMapCount) Fail(CArchiveException::badIndex);
        LoadEntry e;
        e.cls = cls;
        m_loadArray.resize(m_nMapCount + 1);
        m_loadArray[m_nMapCount++] = e;
    } else {
        const DWORD index = obTag & ~kBigClassTag;
        if (index == 0 || index >= m_loadArray.size() || !m_loadArray[index].cls)
            Fail(CArchiveException::badIndex);
        cls = m_loadArray[index].cls;
        auto it = m_schemaMap.find(cls);
        schema = it != m_schemaMap.end() ? it->second : (cls->m_wSchema & ~VERSIONABLE_SCHEMA);
    }
    if (requested && !cls->IsDerivedFrom(requested)) Fail(CArchiveException::badClass);
    if (schemaOut) *schemaOut = schema;
    if (objectTag) *objectTag = 0;
    return cls;
}

CObject* CArchive::ReadObject(const CRuntimeClass* requested)
{
    UINT schema = 0;
    DWORD obTag = 0;
    CRuntimeClass* cls = ReadClass(requested, &schema, &obTag);
    if (!cls) {
        if (obTag == 0) return nullptr;
        if (obTag >= m_loadArray.size() || !m_loadArray[obTag].object) Fail(CArchiveException::badIndex);
        CObject* object = m_loadArray[obTag].object;
        if (requested && !object->IsKindOf(requested)) Fail(CArchiveException::badClass);
        return object;
    }
    CObject* object = cls->CreateObject();
    if (!object) Fail(CArchiveException::badClass);
    if (m_nMapCount >= kMaxMapCount) {
        delete object;
        Fail(CArchiveException::badIndex);
    }
    LoadEntry e;
    e.object = object;
    m_loadArray.resize(m_nMapCount + 1);
    m_loadArray[m_nMapCount++] = e;
    const UINT saved = m_nObjectSchema;
    m_nObjectSchema = schema;
    object->Serialize(*this);
    m_nObjectSchema = saved;
    return object;
}

void CArchive::SerializeClass(const CRuntimeClass* runtimeClass)
{
    if (IsStoring())
        WriteClass(runtimeClass);
    else
        ReadClass(runtimeClass, &m_nObjectSchema);
}

void CRuntimeClass::Store(CArchive& ar) const
{
    const WORD length = static_cast<WORD>(std::strlen(m_lpszClassName));
    ar << static_cast<WORD>(m_wSchema);
    ar << length;
    ar.Write(m_lpszClassName, length);
}

CRuntimeClass* CRuntimeClass::Load(CArchive& ar, UINT* schemaNumber)
{
    WORD schema, length;
    ar >> schema >> length;
    if (schemaNumber) *schemaNumber = schema;
    // Class names are short identifiers; a long one is damaged data.
    char name[64];
    if (length >= sizeof name) return nullptr;
    if (ar.Read(name, length) != length) return nullptr;
    name[length] = 0;
    return FromName(name);
}

CArchive& operator<<(CArchive& ar, const CObject* object)
{
    ar.WriteObject(object);
    return ar;
}

CArchive& operator>>(CArchive& ar, CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}

CArchive& operator>>(CArchive& ar, const CObject*& object)
{
    object = ar.ReadObject(nullptr);
    return ar;
}
