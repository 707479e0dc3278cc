#include "Utility/FolderUtil.h"

#include "Utility/FileUtils.h"
#include "Utility/PathUtil.h"

#include "QZLog/QZLog.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "framework/CFile.h"

#include "Fundament/Transcoder.h"

#include <boost/filesystem.hpp>

#include <algorithm>
#include <functional>

namespace {

bool IsDots(const char16_t* name)
{
    return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

CString WithBackslash(const CString& folder)
{
    if (!folder.IsEmpty() && folder[folder.GetLength() - 1] == u'\\')
        return folder;
    return folder + u"\\";
}

// Lists a folder's entries (without "." and ".."); false when it cannot be listed. The
// visitor returns false to stop.
bool ForEachEntry(const CString& folder, const std::function<bool(const CString&, const WIN32_FIND_DATAW&)>& visit,
                  bool* stopped = nullptr)
{
    WIN32_FIND_DATAW data;
    const std::u16string pattern = ApplyLongPathPrefix(WithBackslash(folder) + u"*");
    const HANDLE find = ::FindFirstFileW(pattern.c_str(), &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool go = true;
    do {
        if (IsDots(data.cFileName))
            continue;
        go = visit(WithBackslash(folder) + data.cFileName, data);
    } while (go && ::FindNextFileW(find, &data));
    if (stopped)
        *stopped = !go;
    return ::FindClose(find) != FALSE;
}

bool ClearReadOnlyAndDelete(const CString& file)
{
    const DWORD attributes = GetFileAttributesLongPath(file, true);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesLongPath(file, attributes & ~FILE_ATTRIBUTE_READONLY);
    return DeleteFileLongPath(file) != FALSE;
}

void ListFilesBelow(const CString& folder, std::vector<CString>& out)
{
    ForEachEntry(folder, [&](const CString& path, const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            ListFilesBelow(path, out);
        else
            out.push_back(path);
        return true;
    });
}

} // namespace

bool CreateDirectoryPath(const char16_t* pathIn)
{
    const CString path(pathIn);
    const int last = path.ReverseFind(u'\\');
    if (last == 0)
        return true;
    if (last < 0)
        return CreateDirectoryLongPath(u"") != FALSE;
    const bool network = path.Left(2) == u"\\\\";
    bool serverSkipped = false;
    int at = 1;
    for (;;) {
        const int slash = path.Find(u'\\', at);
        if (slash < 0)
            break;
        const CString prefix = path.Left(slash + 1);
        at = slash + 1;
        if (prefix == u"\\\\")
            continue;
        if (!PathExists(prefix)) {
            // "\\server\" need not answer as a folder; it is never created.
            if (network && !serverSkipped && std::count(prefix.View().begin(), prefix.View().end(), u'\\') == 3) {
                serverSkipped = true;
            } else if (!CreateDirectoryLongPath(prefix)) {
                return false;
            }
        }
        if (slash == last)
            break;
    }
    return true;
}

bool DeleteDirectoryTree(const char16_t* folderIn)
{
    const CString folder(folderIn);
    bool stopped = false;
    const bool closed = ForEachEntry(
        folder,
        [&](const CString& path, const WIN32_FIND_DATAW& data) {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return DeleteDirectoryTree(path);
            return ClearReadOnlyAndDelete(path);
        },
        &stopped);
    if (!closed && !stopped) {
        // The listing could not be opened at all.
        RemoveDirectoryLongPath(folder);
        return false;
    }
    if (stopped)
        return false;
    RemoveDirectoryLongPath(folder);
    return closed;
}

bool SetFolderTreeReadOnly(const char16_t* folderIn, bool readOnly)
{
    const CString folder(folderIn);
    if (folder.IsEmpty() || !PathExists(folder))
        return false;
    bool stopped = false;
    const bool closed = ForEachEntry(
        folder,
        [&](const CString& path, const WIN32_FIND_DATAW& data) {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                return SetFolderTreeReadOnly(path, readOnly);
            const DWORD attributes = GetFileAttributesLongPath(path, true);
            if (attributes == INVALID_FILE_ATTRIBUTES)
                return true;
            if (readOnly && !(attributes & FILE_ATTRIBUTE_READONLY) && !IsLockFile(path))
                return SetFileAttributesLongPath(path, attributes | FILE_ATTRIBUTE_READONLY) != FALSE;
            if (!readOnly && (attributes & FILE_ATTRIBUTE_READONLY))
                return SetFileAttributesLongPath(path, attributes & ~FILE_ATTRIBUTE_READONLY) != FALSE;
            return true;
        },
        &stopped);
    return closed && !stopped;
}

bool CopyFileContents(const char16_t* source, const char16_t* target)
{
    if (!PathExists(target)) {
        const CString folder = GetFolderFromPath(target, u'\\');
        if (!CreateDirectoryPath(folder))
            return false;
    }
    CFile in, out;
    if (!in.Open(ApplyLongPathPrefix(source).c_str(), CFile::modeRead | CFile::shareDenyWrite))
        return false;
    if (!out.Open(ApplyLongPathPrefix(target).c_str(), CFile::modeCreate | CFile::modeWrite))
        return false;
    InvalidateFileStatus(target);
    char block[1024];
    for (UINT n; (n = in.Read(block, sizeof block)) != 0;)
        out.Write(block, n);
    out.Close();
    return true;
}

void DeleteSyncStateFiles(const char16_t* folder)
{
    ForEachEntry(CString(folder), [](const CString& path, const WIN32_FIND_DATAW& data) {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            DeleteSyncStateFiles(path);
        else if (std::u16string_view(data.cFileName) == u"qzsync.xml")
            ClearReadOnlyAndDelete(path);
        return true;
    });
}

void ExpandFolderList(const std::vector<CString>& in, std::vector<CString>& out)
{
    for (const CString& path : in) {
        const DWORD attributes = GetFileAttributesLongPath(path, true);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY))
            ListFilesBelow(path, out);
        else
            out.push_back(path);
    }
}

bool IsFolderWriteProtected(const char16_t* folderIn)
{
    const CString folder = WithBackslash(CString(folderIn));
    CString candidate;
    for (int i = 0;; ++i) {
        candidate.Format(u"%stempFolder_%d", folder.GetString(), i);
        if (!PathExists(candidate))
            break;
    }
    if (!CreateDirectoryLongPath(candidate))
        return true;
    RemoveDirectoryLongPath(candidate);
    return false;
}

namespace {
void AddSizes(const boost::filesystem::path& folder, uint64_t& total)
{
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it) {
        if (boost::filesystem::is_directory(it->status()))
            AddSizes(it->path(), total);
        else
            total += boost::filesystem::file_size(it->path());
    }
}
} // namespace

bool FileUtilities::GetDirectorySize(const std::string& path, uint64_t& total)
{
    // The walk runs on the host file system: the internal path is mapped once at the start.
    std::string host;
    if (!win::WinPathToHost(VX::Transcoder::asUTF16(path), host))
        return true;
    try {
        const boost::filesystem::path folder(host);
        const auto status = boost::filesystem::status(folder);
        if (status.type() != boost::filesystem::status_error && status.type() != boost::filesystem::file_not_found)
            AddSizes(folder, total);
    } catch (const std::exception&) {
        QZLOG_INF("FileUtilities::GetDirectorySize", "[FileUtilities::GetDirectorySize] Exception");
    }
    return true;
}

CurrentFolderScope::CurrentFolderScope()
{
    char16_t buffer[MAX_PATH + 1] = {};
    const DWORD n = ::GetCurrentDirectoryW(MAX_PATH, buffer);
    if (n > 0 && n <= MAX_PATH)
        m_folder.assign(buffer, n);
}

CurrentFolderScope::~CurrentFolderScope()
{
    if (!m_folder.empty())
        ::SetCurrentDirectoryW(m_folder.c_str());
}
