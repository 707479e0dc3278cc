#include "Utility/QZFileWrapper.h"

#include "Utility/MellFile.h"
#include "Utility/TextConversion.h"

QZFileWrapperData::~QZFileWrapperData()
{
    if (m_ownsFile)
        delete m_file;
}

QZFileWrapper::QZFileWrapper(const QZFileWrapper& other) : configurationText(other.configurationText), m_data(other.m_data)
{
    if (m_data)
        m_data->AddRef();
}

QZFileWrapper& QZFileWrapper::operator=(const QZFileWrapper& other)
{
    if (other.m_data)
        other.m_data->AddRef();
    if (m_data)
        m_data->Release();
    m_data = other.m_data;
    configurationText = other.configurationText;
    return *this;
}

QZFileWrapper::~QZFileWrapper()
{
    if (m_data)
        m_data->Release();
}

void QZFileWrapper::Attach(CFile* file)
{
    QZFileWrapperData* data = nullptr;
    if (file) {
        if (file->IsKindOf(RUNTIME_CLASS(CMemFile)))
            data = new QZFileWrapperData(file, false, false);
        else if (file->IsKindOf(RUNTIME_CLASS(QZFile)))
            data = new QZFileWrapperData(file, false, true);
        else
            data = new QZFileWrapperData(new QZFile(*file, 65001), true, true);
        data->AddRef();
    }
    if (m_data)
        m_data->Release();
    m_data = data;
}

QZFile* QZFileWrapper::QZ() const
{
    return IsQZFile() ? static_cast<QZFile*>(m_data->m_file) : nullptr;
}

ULONGLONG QZFileWrapper::GetPosition() const { return GetFile()->GetPosition(); }
CString QZFileWrapper::GetFileName() const { return GetFile()->GetFileName(); }
CString QZFileWrapper::GetFileTitle() const { return GetFile()->GetFileTitle(); }
CString QZFileWrapper::GetFilePath() const { return GetFile()->GetFilePath(); }
void QZFileWrapper::SetFilePath(const char16_t* path) { GetFile()->SetFilePath(path); }
BOOL QZFileWrapper::Open(const char16_t* path, UINT flags, CFileException* error)
{
    return GetFile()->Open(path, flags, error);
}
ULONGLONG QZFileWrapper::Seek(LONGLONG offset, UINT from) { return GetFile()->Seek(offset, from); }
void QZFileWrapper::SetLength(ULONGLONG length) { GetFile()->SetLength(length); }
ULONGLONG QZFileWrapper::GetLength() const { return GetFile()->GetLength(); }

UINT QZFileWrapper::Read(void* buffer, UINT size)
{
    if (QZFile* qz = QZ()) {
        if (configurationText)
            return qz->ReadConfigurationText(buffer, size);
        return qz->Read(buffer, size);
    }
    return GetFile()->Read(buffer, size);
}

UINT QZFileWrapper::ReadBytes(void* buffer, UINT count)
{
    if (QZFile* qz = QZ())
        return qz->ReadBytes(buffer, count);
    return GetFile()->Read(buffer, count);
}

void QZFileWrapper::Write(const void* data, UINT count)
{
    // Units for a QZFile (converted to its code page), bytes for a memory file.
    GetFile()->Write(data, count);
}

void QZFileWrapper::WriteBytes(const void* bytes, UINT count)
{
    if (QZFile* qz = QZ())
        qz->WriteBytes(bytes, count);
    else
        GetFile()->Write(bytes, count);
}

void QZFileWrapper::LockRange(ULONGLONG position, ULONGLONG count) { GetFile()->LockRange(position, count); }
void QZFileWrapper::UnlockRange(ULONGLONG position, ULONGLONG count) { GetFile()->UnlockRange(position, count); }
void QZFileWrapper::Abort() { GetFile()->Abort(); }
void QZFileWrapper::Flush() { GetFile()->Flush(); }
void QZFileWrapper::Close() { GetFile()->Close(); }

int QZFileWrapper::ReadAllText(CString& text, bool config)
{
    if (QZFile* qz = QZ())
        return qz->ReadAllText(text, config);
    return ReadAllFileText(GetFile(), text);
}

UINT QZFileWrapper::PeekBytes(void* buffer, UINT count)
{
    if (QZFile* qz = QZ())
        return qz->PeekBytes(buffer, count);
    return PeekFileBytes(GetFile(), buffer, count);
}

UINT QZFileWrapper::ReadHead(void* buffer, UINT count)
{
    if (QZFile* qz = QZ())
        return qz->ReadHead(buffer, count);
    return ReadFileHead(GetFile(), buffer, count);
}

bool QZFileWrapper::GetXMLDeclaration(CString& declaration)
{
    if (QZFile* qz = QZ())
        return qz->GetXMLDeclaration(declaration);
    char16_t buffer[256];
    const int n = GetFileXMLDeclaration(GetFile(), buffer, 256);
    if (n <= 0)
        return false;
    declaration = CString(buffer, n);
    return true;
}

int QZFileWrapper::GetXMLDeclaration(char16_t* buffer, int capacity)
{
    if (QZFile* qz = QZ())
        return qz->GetXMLDeclaration(buffer, capacity);
    return GetFileXMLDeclaration(GetFile(), buffer, capacity);
}

bool QZFileWrapper::HasXMLDeclaration()
{
    if (QZFile* qz = QZ())
        return qz->HasXMLDeclaration();
    return FileHasXMLDeclaration(GetFile());
}

bool QZFileWrapper::DetectXMLEncoding() { return QZ() ? QZ()->DetectXMLEncoding() : false; }
bool QZFileWrapper::DetectEncodingByScanning() { return QZ() ? QZ()->DetectEncodingByScanning() : false; }
bool QZFileWrapper::DetectEncodingByContent() { return QZ() ? QZ()->DetectEncodingByContent() : false; }
bool QZFileWrapper::DetectByteOrderMark() { return QZ() ? QZ()->DetectByteOrderMark() : false; }
int QZFileWrapper::EnsureEncoding(bool config) { return QZ() ? QZ()->EnsureEncoding(config) : 1200; }

void QZFileWrapper::SetEncoding(int codePage)
{
    if (QZFile* qz = QZ())
        qz->SetEncoding(codePage);
}

bool QZFileWrapper::HasByteOrderMark()
{
    if (QZFile* qz = QZ())
        return qz->HasByteOrderMark();
    int cp = 0;
    return FileHasByteOrderMark(GetFile(), cp);
}

void QZFileWrapper::WriteByteOrderMark()
{
    if (QZFile* qz = QZ())
        qz->WriteByteOrderMark();
}

ULONGLONG QZFileWrapper::SkipByteOrderMark()
{
    if (QZFile* qz = QZ())
        return qz->SkipByteOrderMark();
    return SkipFileByteOrderMark(GetFile());
}
