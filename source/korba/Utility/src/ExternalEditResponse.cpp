#include "Utility/ExternalEditResponse.h"

#include "Utility/ConfigFolder.h"
#include "Utility/LinkUtil.h"
#include "Utility/URLHelpers.h"
#include "framework/Exceptions.h"

namespace {

// The white space of the wide C runtime.
bool IsWideSpace(char16_t c)
{
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x1680 || (c >= 0x2000 && c <= 0x2006) ||
           (c >= 0x2008 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x205F || c == 0x3000;
}

const char16_t* SkipSpace(const char16_t* p)
{
    while (*p && IsWideSpace(*p))
        ++p;
    return p;
}

// One %Nls: skips white space, then takes up to 'width' characters that are not white space.
bool ScanWord(const char16_t*& p, char16_t* out, int width)
{
    p = SkipSpace(p);
    if (!*p)
        return false;
    int n = 0;
    while (*p && !IsWideSpace(*p) && n < width)
        out[n++] = *p++;
    out[n] = 0;
    return true;
}

} // namespace

int ScanResponseLine(const char16_t* line, char16_t word[kResponseWordSize], char16_t action[kResponseWordSize],
                     char16_t path[kResponsePathSize])
{
    const char16_t* p = line ? line : u"";
    if (!ScanWord(p, word, kResponseWordSize - 1))
        return -1;
    if (!ScanWord(p, action, kResponseWordSize - 1))
        return 1;
    p = SkipSpace(p);
    if (*p != u'"')
        return 2;
    ++p;
    int n = 0;
    while (*p && *p != u'"' && n < kResponsePathSize - 1)
        path[n++] = *p++;
    if (n == 0)
        return 2;
    path[n] = 0;
    return 3;
}

ResponseFileStatus ReadLastResponseLine(const char16_t* path, CString& line)
{
    line.Empty();
    ConfigFile file;
    CFileException error;
    if (!file.Open(path, CFile::modeRead | CFile::shareDenyNone, &error))
        return error.m_cause == CFileException::fileNotFound ? ResponseFileStatus::FileMissing
                                                              : ResponseFileStatus::FileError;
    try {
        CString text;
        while (file.ReadLine(text)) {
            const char16_t* start = SkipSpace(static_cast<const char16_t*>(text));
            if (*start)
                line = start;
        }
    } catch (CException* e) {
        e->Delete();
        return ResponseFileStatus::FileError;
    }
    file.Close();
    return line.IsEmpty() ? ResponseFileStatus::NoLine : ResponseFileStatus::Line;
}

ExternalEditSession::ExternalEditSession(const CString& documentBaseUrl, const CString& siteRootUrl,
                                         const CString& link)
    : m_documentBaseUrl(documentBaseUrl), m_siteRootUrl(siteRootUrl)
{
    if (!link.IsEmpty())
        ResolveLinkURL(m_documentBaseUrl, m_siteRootUrl, link, m_originalLink);
    m_currentLink = m_originalLink;
}

bool ExternalEditSession::Closed(Owner& owner)
{
    if (m_originalLink.Compare(m_currentLink) != 0)
        m_newLink = m_originalLink;
    owner.Finish();
    return false;
}

bool ExternalEditSession::ApplyResponseLine(const CString& line, Owner& owner)
{
    char16_t word[kResponseWordSize] = {}, action[kResponseWordSize] = {}, path[kResponsePathSize] = {};
    const int fields = ScanResponseLine(line, word, action, path);
    const char16_t kind = static_cast<char16_t>(action[0] >= u'a' && action[0] <= u'z' ? action[0] - 0x20 : action[0]);
    if (fields == 3) {
        CString url, newLink;
        LocalPathToFileURL(path, url);
        ResolveLinkURL(m_documentBaseUrl, m_siteRootUrl, url, newLink);
        switch (kind) {
        case u'C':
        case u'E':
            return Closed(owner);
        case u'D':
            owner.DropInPlaceImageSession(m_currentLink);
            if (newLink.CompareNoCase(m_currentLink) != 0)
                m_newLink = newLink;
            owner.TakeBackTemporaryDocument();
            owner.Finish();
            return true;
        case u'U':
            if (newLink.CompareNoCase(m_currentLink) != 0)
                m_newLink = newLink;
            owner.TakeBackTemporaryDocument();
            return true;
        default:
            return true;
        }
    }
    if (fields == 2 && kind == u'C')
        return Closed(owner);
    return true;
}

bool ExternalEditSession::ReadResponse(const char16_t* responsePath, Owner& owner)
{
    CString line;
    switch (ReadLastResponseLine(responsePath, line)) {
    case ResponseFileStatus::FileMissing:
        owner.Finish();
        return false;
    case ResponseFileStatus::FileError:
    case ResponseFileStatus::NoLine:
        return false;
    case ResponseFileStatus::Line:
        break;
    }
    return ApplyResponseLine(line, owner);
}

bool ExternalEditSession::TakeNewLink(CString& oldPath, CString& newPath)
{
    oldPath.Empty();
    newPath.Empty();
    if (m_newLink.IsEmpty())
        return false;
    FileURLToPathOrEmpty(m_currentLink, oldPath);
    FileURLToPathOrEmpty(m_newLink, newPath);
    m_currentLink = m_newLink;
    m_newLink.Empty();
    return true;
}
