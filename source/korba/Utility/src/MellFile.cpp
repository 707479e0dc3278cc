#include "Utility/MellFile.h"

#include "Utility/IntlUtil.h"
#include "Utility/TextConversion.h"

#include "base/CodePage.h"
#include "framework/Exceptions.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

IMPLEMENT_DYNAMIC(CMellFile, CFile)
IMPLEMENT_DYNAMIC(QZFile, CMellFile)

namespace {

constexpr int kLineBuffer = 4096;

bool IsQZFile(const CFile* file)
{
    return file && file->IsKindOf(RUNTIME_CLASS(QZFile));
}

bool IsMemFile(const CFile* file)
{
    return file && file->IsKindOf(RUNTIME_CLASS(CMemFile));
}

// How many bytes at the end of a chunk belong to a character that continues in the next
// chunk, so that chunked reads never split one.
int IncompleteTail(int cp, const unsigned char* b, int n)
{
    if (n <= 0)
        return 0;
    if (cp == 65001) {
        int i = n - 1, back = 0;
        while (i >= 0 && back < 3 && (b[i] & 0xC0) == 0x80) {
            --i;
            ++back;
        }
        if (i < 0)
            return 0;
        const unsigned char lead = b[i];
        const int need = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        return need > back + 1 ? back + 1 : 0;
    }
    if (cp == 1200 || cp == 1201) {
        int tail = n % 2;
        if (n - tail >= 2) {
            const int at = n - tail - 2;
            const unsigned unit = cp == 1200 ? (b[at] | b[at + 1] << 8) : (b[at] << 8 | b[at + 1]);
            if (unit >= 0xD800 && unit <= 0xDBFF)
                tail += 2;   // a high surrogate waits for its partner
        }
        return tail;
    }
    if (cp == 12000 || cp == 12001)
        return n % 4;
    if (cp == 932 || cp == 936 || cp == 949 || cp == 950) {
        int i = 0;
        while (i < n) {
            if (IsDBCSLeadByteEx(static_cast<UINT>(cp), b[i])) {
                if (i + 1 >= n)
                    return 1;
                i += 2;
            } else {
                ++i;
            }
        }
    }
    return 0;
}

// Raw bytes of any file: memory files read their block, every other file its handle (a
// CMellFile's own Read would decode).
UINT RawRead(CFile* file, void* buffer, UINT count)
{
    return IsMemFile(file) ? file->Read(buffer, count) : file->CFile::Read(buffer, count);
}

CString NamePart(const CString& path)
{
    int cut = -1;
    for (int i = 0; i < path.GetLength(); ++i)
        if (path[i] == u'\\' || path[i] == u'/' || path[i] == u':')
            cut = i;
    return path.Mid(cut + 1).Left(256);
}

} // namespace

// CMellFile ----------------------------------------------------------------------------------
CMellFile::CMellFile(int codePage) : m_codePage(codePage) {}

CMellFile::CMellFile(CFile& other, int codePage) : CFile(other.m_hFile), m_codePage(codePage)
{
    m_strFileName = other.GetFilePath();
}

CMellFile::CMellFile(const char16_t* path, UINT openFlags, int codePage) : m_codePage(codePage)
{
    CFileException e;
    if (!Open(path, openFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CString CMellFile::GetFileName() const
{
    return NamePart(m_strFileName);
}

CString CMellFile::GetFileTitle() const
{
    CString name = NamePart(m_strFileName);
    const int dot = name.ReverseFind(u'.');
    return dot > 0 ? name.Left(dot) : name;
}

void CMellFile::SetFilePath(const char16_t* newName)
{
    if (!newName)
        AfxThrowInvalidArgException();
    m_strFileName = newName;
}

UINT CMellFile::Read(void* buffer, UINT size)
{
    const UINT want = size / 2;
    if (want == 0)
        return 0;
    std::vector<char> bytes(want);
    UINT got = CFile::Read(bytes.data(), want);
    if (got == want) {
        const int tail = IncompleteTail(m_codePage, reinterpret_cast<unsigned char*>(bytes.data()),
                                        static_cast<int>(got));
        if (tail > 0 && static_cast<UINT>(tail) < got) {
            Seek(-tail, current);
            got -= static_cast<UINT>(tail);
        }
    }
    return static_cast<UINT>(MultiByteToWide(m_codePage, bytes.data(), static_cast<int>(got),
                                             static_cast<char16_t*>(buffer), static_cast<int>(want)));
}

void CMellFile::Write(const void* text, UINT count)
{
    if (count == 0 || !text)
        return;
    const int capacity = GetMultiByteBufferSize(m_codePage, static_cast<int>(count)) + 1;
    std::vector<char> bytes(static_cast<size_t>(capacity));
    const int n = WideToMultiByteEx(m_codePage, static_cast<const char16_t*>(text), static_cast<int>(count),
                                    bytes.data(), capacity, nullptr, 3);
    if (n > 0)
        CFile::Write(bytes.data(), static_cast<UINT>(n));
}

UINT CMellFile::ReadBytes(void* buffer, UINT count)
{
    try {
        return CFile::Read(buffer, count);
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
}

bool CMellFile::ReadByteLine(char* buffer, int size, int* count)
{
    if (!buffer || size <= 1)
        return false;
    const UINT got = CFile::Read(buffer, static_cast<UINT>(size - 1));
    buffer[got] = 0;
    if (got == 0)
        return false;
    int end = -1;
    for (UINT i = 0; i < got; ++i)
        if (buffer[i] == '\r' || buffer[i] == '\n') {
            end = static_cast<int>(i);
            break;
        }
    int length = static_cast<int>(got);
    if (end >= 0) {
        int endLength = 1;
        if (static_cast<UINT>(end + 1) < got) {
            const char a = buffer[end], b = buffer[end + 1];
            if ((a == '\r' && b == '\n') || (a == '\n' && b == '\r'))
                endLength = 2;
        }
        length = end;
        buffer[end] = 0;
        const LONGLONG back = static_cast<LONGLONG>(got) - (end + endLength);
        if (back > 0)
            Seek(-back, current);
    }
    if (count)
        *count = length;
    return true;
}

bool CMellFile::ReadLine(char16_t* buffer, int capacity, bool& ok)
{
    char line[kLineBuffer];
    int length = 0;
    ok = false;
    if (!buffer || capacity <= 0 || !ReadByteLine(line, kLineBuffer, &length))
        return false;
    MultiByteToWide(m_codePage, line, length + 1, buffer, capacity);
    buffer[capacity - 1] = 0;
    ok = true;
    return true;
}

char16_t* CMellFile::ReadLine(char16_t* buffer, int capacity)
{
    bool ok = false;
    return ReadLine(buffer, capacity, ok) ? buffer : nullptr;
}

bool CMellFile::ReadLine(CString& line)
{
    char16_t buffer[kLineBuffer];
    bool ok = false;
    if (!ReadLine(buffer, kLineBuffer, ok))
        return false;
    line = buffer;
    return true;
}

int CMellFile::ReadText(char16_t* buffer, int capacity, bool* atEnd)
{
    char bytes[kLineBuffer];
    const UINT got = CFile::Read(bytes, kLineBuffer);
    if (atEnd)
        *atEnd = got < kLineBuffer;
    return MultiByteToWide(m_codePage, bytes, static_cast<int>(got), buffer, capacity);
}

void CMellFile::WriteBytes(const void* bytes, UINT count)
{
    CFile::Write(bytes, count);
}

void CMellFile::WriteByteString(const char* text)
{
    if (text)
        CFile::Write(text, static_cast<UINT>(std::strlen(text)));
}

void CMellFile::WriteText(const char16_t* text, int count, bool addNewline)
{
    if (!text || count <= 0) {
        if (addNewline)
            CFile::Write("\r\n", 2);
        return;
    }
    const int capacity = GetMultiByteBufferSize(m_codePage, count) + 1;
    std::vector<char> bytes(static_cast<size_t>(capacity));
    const int n = WideToMultiByteEx(m_codePage, text, count, bytes.data(), capacity, nullptr, 3);
    int start = 0;
    for (int i = 0; i < n; ++i) {
        const char c = bytes[static_cast<size_t>(i)];
        if (c != '\r' && c != '\n')
            continue;
        if (i > start)
            CFile::Write(bytes.data() + start, static_cast<UINT>(i - start));
        CFile::Write("\r\n", 2);
        if (i + 1 < n) {
            const char d = bytes[static_cast<size_t>(i) + 1];
            if ((c == '\r' && d == '\n') || (c == '\n' && d == '\r'))
                ++i;
        }
        start = i + 1;
    }
    if (n > start)
        CFile::Write(bytes.data() + start, static_cast<UINT>(n - start));
    if (addNewline && text[count - 1] != u'\r' && text[count - 1] != u'\n')
        CFile::Write("\r\n", 2);
}

void CMellFile::WriteLine(const char16_t* text)
{
    WriteText(text, text ? static_cast<int>(std::char_traits<char16_t>::length(text)) : 0, true);
}

namespace {
void ApplyTimeRules(CFileStatus& status)
{
    // A time the host cannot give stands in as the modification time.
    if (status.m_ctime.GetTime() == 0)
        status.m_ctime = status.m_mtime;
    if (status.m_atime.GetTime() == 0)
        status.m_atime = status.m_mtime;
}
} // namespace

BOOL CMellFile::GetStatus(CFileStatus& status) const
{
    if (!CFile::GetStatus(status))
        return FALSE;
    if (m_hFile == hFileNull)
        return TRUE;
    if ((status.m_size & 0xFFFFFFFFull) == 0xFFFFFFFFull)
        return FALSE;
    status.m_size &= 0xFFFFFFFFull;
    ApplyTimeRules(status);
    return TRUE;
}

BOOL CMellFile::GetStatus(const char16_t* path, CFileStatus& status)
{
    if (!path || std::char_traits<char16_t>::length(path) >= MAX_PATH)
        return FALSE;
    if (!CFile::GetStatus(path, status))
        return FALSE;
    status.m_attribute &= 0x7F;
    status.m_size &= 0xFFFFFFFFull;
    ApplyTimeRules(status);
    return TRUE;
}

// QZFile -------------------------------------------------------------------------------------
QZFile::QZFile(int codePage) : CMellFile(codePage) {}
QZFile::QZFile(CFile& other, int codePage) : CMellFile(other, codePage) {}
QZFile::QZFile(const char16_t* path, UINT openFlags, int codePage) : CMellFile(path, openFlags, codePage) {}

UINT QZFile::Read(void* buffer, UINT size)
{
    if (m_encodingState == notDetected)
        EnsureEncoding(false);
    SkipByteOrderMark();
    return CMellFile::Read(buffer, size);
}

UINT QZFile::ReadConfigurationText(void* buffer, UINT size)
{
    if (m_encodingState == notDetected)
        EnsureEncoding(true);
    SkipByteOrderMark();
    return CMellFile::Read(buffer, size);
}

std::string QZFile::ReadWholeFile()
{
    const ULONGLONG length = GetLength();
    if (length > 0x7FFFFFFFull)
        AfxThrowOleException(static_cast<HRESULT>(0x80070216u));
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(length));
    } catch (const std::bad_alloc&) {
        AfxThrowMemoryException();
    }
    const UINT got = ReadHead(bytes.data(), static_cast<UINT>(length));
    bytes.resize(got);
    return bytes;
}

int QZFile::ReadAllText(CString& text, bool configurationText)
{
    SeekToBegin();
    const std::string bytes = ReadWholeFile();
    const int count = static_cast<int>(bytes.size());
    DetectEncodingFromBuffer(bytes.data(), count, configurationText);
    const int skip = GetByteOrderMarkLength(bytes.data(), count);
    SeekToBegin();
    return MultiByteToCString(m_codePage, bytes.data() + skip, count - skip, text);
}

UINT QZFile::PeekBytes(void* buffer, UINT count)
{
    const ULONGLONG position = GetPosition();
    const UINT got = CFile::Read(buffer, count);
    Seek(static_cast<LONGLONG>(position), begin);
    return got;
}

UINT QZFile::ReadHead(void* buffer, UINT count)
{
    const ULONGLONG position = GetPosition();
    Seek(0, begin);
    UINT got = 0;
    // Reads may come back short before the end; keep going until the end or the count.
    while (got < count) {
        const UINT n = CFile::Read(static_cast<char*>(buffer) + got, count - got);
        if (n == 0)
            break;
        got += n;
    }
    Seek(static_cast<LONGLONG>(position), begin);
    return got;
}

int QZFile::GetXMLDeclaration(char16_t* buffer, int capacity)
{
    if (!buffer || capacity <= 0)
        return 0;
    std::vector<char> head(static_cast<size_t>(capacity));
    int got = static_cast<int>(ReadHead(head.data(), static_cast<UINT>(capacity)));
    if (got == capacity)
        --got;
    return ::GetXMLDeclaration(head.data(), got, buffer, capacity);
}

bool QZFile::GetXMLDeclaration(CString& declaration)
{
    char16_t buffer[256];
    const int n = GetXMLDeclaration(buffer, 256);
    if (n <= 0)
        return false;
    declaration = CString(buffer, n);
    return true;
}

bool QZFile::HasXMLDeclaration()
{
    char16_t buffer[256];
    return GetXMLDeclaration(buffer, 256) > 0;
}

bool QZFile::DetectXMLEncoding()
{
    if (m_encodingState != notDetected)
        return false;
    char16_t buffer[512];
    const int n = GetXMLDeclaration(buffer, 512);
    int cp = -1;
    if (n <= 0 || !CharsetNameToCodePage(buffer, n, cp))
        return false;
    SetEncoding(cp);
    return true;
}

bool QZFile::DetectEncodingByScanning()
{
    if (m_encodingState != notDetected)
        return false;
    const std::string bytes = ReadWholeFile();
    int cp = -1;
    if (!::DetectEncodingByScanning(bytes.data(), static_cast<int>(bytes.size()), cp, GetANSICodePage(), true) ||
        cp == -1)
        return false;
    SetEncoding(cp);
    return true;
}

bool QZFile::DetectEncodingByContent()
{
    if (m_encodingState != notDetected)
        return false;
    const std::string bytes = ReadWholeFile();
    int cp = -1;
    if (!::DetectEncodingByContent(bytes.data(), static_cast<int>(bytes.size()), cp))
        return false;
    SetEncoding(cp);
    return true;
}

bool QZFile::DetectByteOrderMark()
{
    if (m_encodingState != notDetected)
        return false;
    int cp = -1;
    if (!HasByteOrderMark(&cp))
        return false;
    SetEncoding(cp);
    return true;
}

int QZFile::DetectEncodingFromBuffer(const void* bytes, int count, bool configurationText)
{
    if (m_encodingState != notDetected)
        return m_codePage;
    m_encodingState = detecting;
    int cp = m_codePage;
    if (DetectEncodingWithDefault(bytes, count, cp, configurationText) && cp != -1)
        SetEncoding(cp);
    else
        SetEncoding(GetNewDocumentCodePage());
    m_encodingState = fixed;
    return m_codePage;
}

int QZFile::EnsureEncoding(bool configurationText)
{
    if (m_encodingState != notDetected)
        return m_codePage;
    const std::string bytes = ReadWholeFile();
    return DetectEncodingFromBuffer(bytes.data(), static_cast<int>(bytes.size()), configurationText);
}

void QZFile::SetEncoding(int codePage)
{
    m_encodingState = fixed;
    SetCodePage(codePage);
}

bool QZFile::HasByteOrderMark(int* codePage)
{
    // A short file still keeps its mark: a two-byte UTF-16 file or a UTF-8 file of a few
    // characters must be written back with the mark it came with.
    unsigned char head[10];
    const UINT got = ReadHead(head, sizeof head);
    int cp = -1;
    if (!::DetectByteOrderMark(head, static_cast<int>(got), cp))
        return false;
    if (codePage)
        *codePage = cp;
    return true;
}

void QZFile::WriteByteOrderMark()
{
    m_encodingState = fixed;
    unsigned char mark[4];
    const int n = GetByteOrderMarkBytes(mark, sizeof mark, m_codePage);
    if (n > 0)
        CFile::Write(mark, static_cast<UINT>(n));
}

ULONGLONG QZFile::SkipByteOrderMark()
{
    const ULONGLONG position = GetPosition();
    if (position != 0)
        return position;
    unsigned char head[4];
    const UINT got = CFile::Read(head, sizeof head);
    const int mark = GetByteOrderMarkLength(head, static_cast<int>(got));
    return Seek(mark, begin);
}

// Any framework file ---------------------------------------------------------------------------
UINT PeekFileBytes(CFile* file, void* buffer, UINT count)
{
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->PeekBytes(buffer, count);
    const ULONGLONG position = file->GetPosition();
    const UINT got = RawRead(file, buffer, count);
    file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    return got;
}

UINT ReadFileHead(CFile* file, void* buffer, UINT count)
{
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->ReadHead(buffer, count);
    const ULONGLONG position = file->GetPosition();
    file->Seek(0, CFile::begin);
    const UINT got = RawRead(file, buffer, count);
    file->Seek(static_cast<LONGLONG>(position), CFile::begin);
    return got;
}

int ReadAllFileText(CFile* file, CString& text)
{
    text.Empty();
    if (!file)
        return 0;
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->ReadAllText(text, false);
    file->Seek(0, CFile::begin);
    std::string bytes;
    try {
        const ULONGLONG length = file->GetLength();
        if (length == 0)
            return 0;
        if (length > 0x7FFFFFFFull)
            AfxThrowOleException(static_cast<HRESULT>(0x80070216u));
        bytes.resize(static_cast<size_t>(length));
        bytes.resize(RawRead(file, bytes.data(), static_cast<UINT>(length)));
    } catch (CFileException* e) {
        e->Delete();
        return 0;
    }
    if (IsMemFile(file)) {
        const size_t units = bytes.size() / 2;
        std::u16string s(units, u'\0');
        std::memcpy(s.data(), bytes.data(), units * 2);
        const auto zero = s.find(u'\0');
        if (zero != std::u16string::npos)
            s.resize(zero);
        text = s;
        return text.GetLength();
    }
    const int count = static_cast<int>(bytes.size());
    int cp = GetANSICodePage();
    DetectEncoding(bytes.data(), count, cp, GetANSICodePage(), true);
    const int skip = GetByteOrderMarkLength(bytes.data(), count);
    return MultiByteToCString(cp, bytes.data() + skip, count - skip, text);
}

int GetFileXMLDeclaration(CFile* file, char16_t* buffer, int capacity)
{
    if (!file || !buffer || capacity <= 0)
        return 0;
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->GetXMLDeclaration(buffer, capacity);
    std::vector<char> head(static_cast<size_t>(capacity) * 2);
    int got = static_cast<int>(ReadFileHead(file, head.data(), static_cast<UINT>(head.size())));
    if (IsMemFile(file))
        return GetXMLDeclarationWide(reinterpret_cast<const char16_t*>(head.data()), got / 2, buffer, capacity);
    got = std::min(got, capacity - 1);
    return GetXMLDeclaration(head.data(), got, buffer, capacity);
}

bool FileHasXMLDeclaration(CFile* file)
{
    char16_t buffer[256];
    return GetFileXMLDeclaration(file, buffer, 256) > 0;
}

bool FileHasByteOrderMark(CFile* file, int& codePage)
{
    if (!file)
        return false;
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->HasByteOrderMark(&codePage);
    unsigned char head[10];
    const UINT got = ReadFileHead(file, head, sizeof head);
    return DetectByteOrderMark(head, static_cast<int>(got), codePage);
}

ULONGLONG SkipFileByteOrderMark(CFile* file)
{
    if (IsQZFile(file))
        return static_cast<QZFile*>(file)->SkipByteOrderMark();
    const ULONGLONG position = file->GetPosition();
    if (position != 0)
        return position;
    unsigned char head[4];
    const UINT got = RawRead(file, head, sizeof head);
    return file->Seek(GetByteOrderMarkLength(head, static_cast<int>(got)), CFile::begin);
}

bool DetectFileEncoding(CFile* file, int& codePage)
{
    if (!file)
        return false;
    if (IsMemFile(file)) {
        codePage = 1200;
        return true;
    }
    if (IsQZFile(file)) {
        codePage = static_cast<QZFile*>(file)->EnsureEncoding(false);
        return true;
    }
    const ULONGLONG length = file->GetLength();
    std::string bytes(static_cast<size_t>(std::min<ULONGLONG>(length, 0x7FFFFFFFull)), '\0');
    bytes.resize(ReadFileHead(file, bytes.data(), static_cast<UINT>(bytes.size())));
    return DetectEncoding(bytes.data(), static_cast<int>(bytes.size()), codePage, GetANSICodePage(), true);
}

// Whole files by path ---------------------------------------------------------------------------
int ReadTextFileEx(const char16_t* path, CString& text, int& codePage, bool& hasByteOrderMark)
{
    try {
        QZFile file(path, CFile::modeRead, 65001);
        const int units = file.ReadAllText(text, false);
        codePage = file.EnsureEncoding(false);
        hasByteOrderMark = file.HasByteOrderMark();
        return units;
    } catch (CFileException* e) {
        e->Delete();
        text.Empty();
        return 0;
    }
}

int ReadTextFile(const char16_t* path, CString& text)
{
    int cp = -1;
    bool bom = false;
    return ReadTextFileEx(path, text, cp, bom);
}

int ReadTextFileWithEncoding(const char16_t* path, CString& text, int& codePage)
{
    bool bom = false;
    return ReadTextFileEx(path, text, codePage, bom);
}
