#include "Utility/ConfigFolder.h"

#include "ConfigSupport.h"
#include "Utility/AppFolders.h"
#include "Utility/FileCache.h"
#include "Utility/FileUtils.h"
#include "Utility/UtilityServices.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "base/LastError.h"
#include "base/WideCrt.h"
#include "framework/Exceptions.h"
#include "Fundament/URI.h"
#include "QZLog/QZLog.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <set>

using namespace configsupport;

IMPLEMENT_DYNAMIC(ConfigFile, QZFile)

// Layer folders ---------------------------------------------------------------------------------

bool ConfigFolderSource::GetUserConfigFolder(CString& folder)
{
    if (!GetUtilityServices().GetUserConfigFolder(folder) || folder.IsEmpty())
        return false;
    folder = WithTrailingBackslash(folder);
    return true;
}

bool ConfigFolderSource::GetAllUsersConfigFolder(CString& folder)
{
    folder.Empty();
    return false;
}

CString ConfigFolderSource::GetLocalizedConfigurationFolder()
{
    CString folder;
    ::GetLocalizedConfigurationFolder(folder);
    return folder;
}

CString ConfigFolderSource::GetAppConfigurationFolder()
{
    CString folder;
    ::GetAppConfigurationFolder(folder);
    return folder;
}

namespace {

ConfigFolderSource& DefaultSource()
{
    static ConfigFolderSource source;
    return source;
}

ConfigFolderSource* g_source = nullptr;

struct DeletedState {
    std::set<std::u16string> items;   // lowercased relative paths
    bool inForce = true;
    bool loaded = false;               // loaded or being loaded
};

DeletedState& Deleted()
{
    static DeletedState* state = new DeletedState;
    return *state;
}

bool g_allUsersAvailable = true;

const char16_t kDeletedFileName[] = u"vx_deleted_files.xml";

} // namespace

ConfigFolderSource& GetConfigFolderSource()
{
    return g_source ? *g_source : DefaultSource();
}

void SetConfigFolderSource(ConfigFolderSource* source)
{
    g_source = source;
}

bool GetConfigUserFolder(CString& folder)
{
    return GetConfigFolderSource().GetUserConfigFolder(folder) && !folder.IsEmpty();
}

bool GetConfigAllUsersFolder(CString& folder)
{
    folder.Empty();
    if (!g_allUsersAvailable)
        return false;
    // Once the folder is found missing it stays out of the lookup for the rest of the run.
    g_allUsersAvailable = false;
    CString candidate;
    if (GetConfigFolderSource().GetAllUsersConfigFolder(candidate) && !candidate.IsEmpty()
        && Exists(candidate)) {
        g_allUsersAvailable = true;
        folder = WithTrailingBackslash(candidate);
    }
    return g_allUsersAvailable;
}

CString GetConfigLocalizedFolder()
{
    const CString folder = GetConfigFolderSource().GetLocalizedConfigurationFolder();
    return folder.IsEmpty() ? folder : WithTrailingBackslash(folder);
}

CString GetConfigSharedFolder()
{
    const CString folder = GetConfigFolderSource().GetAppConfigurationFolder();
    return folder.IsEmpty() ? folder : WithTrailingBackslash(folder);
}

// Paths -------------------------------------------------------------------------------------------

bool GetConfigRelativePath(const char16_t* path, CString& relative, bool includeUserLayers)
{
    relative.Empty();
    if (!path)
        return false;
    const CString p(path);
    auto take = [&](const CString& folder) {
        if (!StartsWithNoCase(p, folder))
            return false;
        relative = p.Mid(folder.GetLength());
        return true;
    };
    CString folder;
    if (includeUserLayers && GetConfigUserFolder(folder) && take(folder))
        return true;
    if (take(GetConfigSharedFolder()) || take(GetConfigLocalizedFolder()))
        return true;
    if (includeUserLayers && GetConfigAllUsersFolder(folder) && take(folder))
        return true;
    return false;
}

bool ResolveConfigPath(const char16_t* path, CString& resolved, CString* relativeOut, int mode,
                       bool* isConfigPath)
{
    if (!path)
        return false;
    resolved.Empty();
    if (relativeOut)
        relativeOut->Empty();
    if (isConfigPath)
        *isConfigPath = false;
    CString relative;
    if (!GetConfigRelativePath(path, relative, true))
        return false;
    if (relativeOut)
        *relativeOut = relative;
    if (isConfigPath)
        *isConfigPath = true;
    CString user;
    if (!GetConfigUserFolder(user))
        return false;
    if (mode == configWrite) {
        resolved = user + relative;
        return true;
    }
    if (IsMarkedDeleted(relative))
        return false;
    CString candidate = user + relative;
    if (!Exists(candidate)) {
        candidate.Empty();
        CString allUsers;
        if (GetConfigAllUsersFolder(allUsers) && Exists(allUsers + relative))
            candidate = allUsers + relative;
        if (candidate.IsEmpty()) {
            const CString localized = GetConfigLocalizedFolder();
            if (!localized.IsEmpty() && Exists(localized + relative))
                candidate = localized + relative;
        }
        if (candidate.IsEmpty()) {
            const CString shared = GetConfigSharedFolder();
            if (!shared.IsEmpty() && Exists(shared + relative))
                candidate = shared + relative;
        }
        if (candidate.IsEmpty())
            return false;
    }
    if (mode == configReadOther && candidate.CompareNoCase(path) == 0)
        return false;
    resolved = candidate;
    return true;
}

bool GetConfigReadPath(const char16_t* path, CString& resolved, int mode)
{
    return ResolveConfigPath(path, resolved, nullptr, mode);
}

bool ResolveConfigURI(VX::URI& uri, int mode)
{
    const std::u16string local = uri.ToLocalPath().wstr();
    CString resolved;
    if (!ResolveConfigPath(local.c_str(), resolved, nullptr, mode))
        return false;
    uri.LocalPathToURI(resolved.GetString());
    return true;
}

bool ConfigPathExists(const char16_t* path)
{
    if (!path || !*path)
        return false;
    CString resolved, relative;
    bool isConfig = false;
    if (ResolveConfigPath(path, resolved, &relative, configRead, &isConfig))
        return true;
    if (!isConfig)
        return PathExists(WithoutTrailingBackslash(path));
    if (IsMarkedDeleted(relative))
        return false;
    return PathExistsListed(path);
}

bool IsInAppConfigurationFolder(const char16_t* path)
{
    const CString shared = GetConfigSharedFolder();
    return path && StartsWithNoCase(CString(path), shared);
}

bool IsConfigurationPath(const char16_t* path)
{
    if (!path)
        return false;
    if (IsInAppConfigurationFolder(path))
        return true;
    CString user;
    return GetConfigUserFolder(user) && StartsWithNoCase(CString(path), user);
}

// Deleted marks -------------------------------------------------------------------------------------

namespace {

// Every prefix before a backslash after the first character: the item's ancestor folders.
template <typename F>
void ForEachAncestor(const CString& lowered, F&& f)
{
    for (int i = 1; i < lowered.GetLength(); ++i) {
        if (lowered[i] == u'\\')
            f(std::u16string(lowered.GetString(), static_cast<size_t>(i)));
    }
}

// The few entities an attribute value of the list may carry.
std::u16string DecodeEntities(const std::u16string& value)
{
    std::u16string out;
    for (size_t i = 0; i < value.size(); ++i) {
        if (value[i] != u'&') {
            out += value[i];
            continue;
        }
        static const struct {
            const char16_t* name;
            char16_t c;
        } entities[] = {{u"&amp;", u'&'}, {u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&apos;", u'\''}};
        bool matched = false;
        for (const auto& e : entities) {
            const std::u16string name(e.name);
            if (value.compare(i, name.size(), name) == 0) {
                out += e.c;
                i += name.size() - 1;
                matched = true;
                break;
            }
        }
        if (!matched)
            out += u'&';
    }
    return out;
}

// The "name" values of the "item" elements of the list. Comments, processing instructions and
// declarations are stepped over; anything malformed ends the walk with what was read so far
// (the answer is then false).
bool ReadItemNames(const std::u16string& text, std::set<std::u16string>& items)
{
    size_t pos = 0;
    const size_t n = text.size();
    while ((pos = text.find(u'<', pos)) != std::u16string::npos) {
        if (text.compare(pos, 4, u"<!--") == 0) {
            const size_t end = text.find(u"-->", pos + 4);
            if (end == std::u16string::npos)
                return false;
            pos = end + 3;
            continue;
        }
        if (pos + 1 < n && (text[pos + 1] == u'?' || text[pos + 1] == u'!' || text[pos + 1] == u'/')) {
            const size_t end = text.find(u'>', pos + 1);
            if (end == std::u16string::npos)
                return false;
            pos = end + 1;
            continue;
        }
        size_t i = pos + 1;
        size_t nameStart = i;
        while (i < n && !wcrt::iswspace16(text[i]) && text[i] != u'>' && text[i] != u'/')
            ++i;
        const std::u16string tag = text.substr(nameStart, i - nameStart);
        bool isItem = tag == u"item";
        // Attributes up to the end of the tag.
        while (i < n && text[i] != u'>') {
            while (i < n && (wcrt::iswspace16(text[i]) || text[i] == u'/'))
                ++i;
            if (i >= n || text[i] == u'>')
                break;
            const size_t attrStart = i;
            while (i < n && text[i] != u'=' && text[i] != u'>' && !wcrt::iswspace16(text[i]) && text[i] != u'/')
                ++i;
            const std::u16string attr = text.substr(attrStart, i - attrStart);
            while (i < n && wcrt::iswspace16(text[i]))
                ++i;
            if (i >= n || text[i] != u'=') {
                if (i == attrStart)
                    ++i;   // a stray character: step over it
                continue;
            }
            ++i;
            while (i < n && wcrt::iswspace16(text[i]))
                ++i;
            if (i >= n)
                return false;
            std::u16string value;
            if (text[i] == u'"' || text[i] == u'\'') {
                const char16_t quote = text[i];
                const size_t end = text.find(quote, i + 1);
                if (end == std::u16string::npos)
                    return false;
                value = text.substr(i + 1, end - i - 1);
                i = end + 1;
            } else {
                const size_t start = i;
                while (i < n && !wcrt::iswspace16(text[i]) && text[i] != u'>')
                    ++i;
                value = text.substr(start, i - start);
            }
            if (isItem && attr == u"name") {
                CString lowered(DecodeEntities(value).c_str());
                lowered.MakeLower();
                items.insert(lowered.GetString());
                isItem = false;   // the first "name" counts
            }
        }
        if (i >= n)
            return false;
        pos = i + 1;
    }
    return true;
}

} // namespace

bool IsMarkedDeleted(const char16_t* relative)
{
    DeletedState& state = Deleted();
    if (!state.inForce || !relative)
        return false;
    LoadDeletedItems();
    if (state.items.empty())
        return false;
    const CString lowered = Lowered(relative);
    if (state.items.count(lowered.GetString()))
        return true;
    bool found = false;
    ForEachAncestor(lowered, [&](const std::u16string& prefix) {
        if (!found && state.items.count(prefix))
            found = true;
    });
    return found;
}

void ClearDeletedMark(const char16_t* relative)
{
    if (!relative)
        return;
    DeletedState& state = Deleted();
    const CString lowered = Lowered(relative);
    bool removed = state.items.erase(lowered.GetString()) > 0;
    ForEachAncestor(lowered, [&](const std::u16string& prefix) {
        if (state.items.erase(prefix) > 0)
            removed = true;
    });
    if (removed)
        SaveDeletedItems();
}

void MarkDeleted(const char16_t* relative)
{
    if (!relative || !*relative)
        return;
    LoadDeletedItems();
    Deleted().items.insert(Lowered(relative).GetString());
    SaveDeletedItems();
}

bool SaveDeletedItems()
{
    CString user;
    if (!GetConfigUserFolder(user))
        return false;
    const CString path = user + kDeletedFileName;
    DeletedState& state = Deleted();
    if (state.items.empty())
        return DeleteFileLongPath(path) != FALSE;
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<deleteditems>\r\n";
    for (const std::u16string& item : state.items)
        text += u"  <item name=\"" + item + u"\" />\r\n";
    text += u"</deleteditems>\r\n";
    try {
        QZFile file(path, CFile::modeCreate | CFile::modeWrite, 65001);
        file.WriteByteOrderMark();
        file.CMellFile::Write(text.c_str(), static_cast<UINT>(text.size()));
        file.Close();
    } catch (CException* e) {
        e->Delete();
        return false;
    }
    InvalidateFileStatus(path);
    return true;
}

bool LoadDeletedItems()
{
    DeletedState& state = Deleted();
    if (state.loaded)
        return true;
    CString user;
    if (!GetConfigUserFolder(user))
        return false;
    state.loaded = true;
    state.items.clear();
    CString text;
    if (ReadTextFile(user + kDeletedFileName, text) > 0
        && !ReadItemNames(std::u16string(text.GetString(), static_cast<size_t>(text.GetLength())), state.items))
        QZLOG_WRN("ConfigFile::LoadDeletedItems", "%s is damaged; %d marks read",
                  wcrt::Utf16ToUtf8((user + kDeletedFileName).GetString()).c_str(), static_cast<int>(state.items.size()));
    return true;
}

void SuspendDeletedMarks()
{
    Deleted().inForce = false;
}

void LoadDeletedMarksAtStartup()
{
    LoadDeletedItems();
    Deleted().inForce = true;
}

void ResetConfigFolderState()
{
    DeletedState& state = Deleted();
    state.items.clear();
    state.loaded = false;
    state.inForce = true;
    g_allUsersAvailable = true;
}

// ConfigFile ---------------------------------------------------------------------------------------

ConfigFile::ConfigFile() : QZFile(65001) {}

ConfigFile::ConfigFile(const char16_t* path, UINT openFlags) : QZFile(65001)
{
    CFileException e;
    if (!Open(path, openFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

ConfigFile::~ConfigFile() = default;

BOOL ConfigFile::Open(const char16_t* path, UINT openFlags, CFileException* error)
{
    m_requestedPath = path ? path : u"";
    const bool writeMode = (openFlags & (modeWrite | modeReadWrite | modeCreate)) != 0;
    CString resolved, relative;
    // The given path as it is: for paths that resolve to nothing (a failure forgets both
    // paths) and as the fallback when the user copy cannot be prepared.
    auto openGiven = [&](bool forgetRequested) -> BOOL {
        if (QZFile::Open(path, openFlags, error)) {
            m_openedPath = GetFilePath();
            return TRUE;
        }
        if (forgetRequested)
            m_requestedPath.Empty();
        m_openedPath.Empty();
        return FALSE;
    };
    if (!ResolveConfigPath(path, resolved, &relative, writeMode ? configWrite : configRead))
        return openGiven(true);
    if (IsMarkedDeleted(relative)) {
        if (openFlags & modeCreate) {
            ClearDeletedMark(relative);
        } else {
            if (error) {
                error->m_cause = CFileException::fileNotFound;
                error->m_lOsError = ERROR_FILE_NOT_FOUND;
                error->m_strFileName = path;
            }
            m_openedPath.Empty();
            return FALSE;
        }
    }
    const bool exists = !writeMode || Exists(resolved);
    bool prepared = true;
    if (!exists) {
        prepared = CreateParentFolders(resolved);
        if (prepared && (openFlags & modeNoTruncate) && PathExists(path))
            prepared = CopyFileLongPath(path, resolved, false) != FALSE;
    }
    if (!prepared)
        return openGiven(false);
    if (QZFile::Open(resolved, exists ? openFlags : (openFlags | modeCreate), error)) {
        m_openedPath = GetFilePath();
        return TRUE;
    }
    m_openedPath.Empty();
    return FALSE;
}

void ConfigFile::Write(const void* text, UINT count)
{
    CMellFile::Write(text, count);
    InvalidateFileStatus(GetFilePath());
}

int ConfigFile::ReadAllText(CString& text, bool)
{
    return ReadConfigFileText(*this, text, IsConfigurationPath(m_requestedPath));
}

int ConfigFile::EnsureEncoding(bool configurationText)
{
    return EnsureConfigFileEncoding(*this, configurationText);
}

// Descriptors -------------------------------------------------------------------------------------

namespace {

int OpenFileDescriptor(const char16_t* path, int flags)
{
    std::string host;
    DWORD error = 0;
    if (!path || !win::WinPathToHost(path, host, &error)) {
        SetLastError(error ? error : ERROR_PATH_NOT_FOUND);
        return -1;
    }
    int posix = O_CLOEXEC;
    if (flags & crtOpenReadWrite)
        posix |= O_RDWR;
    else if (flags & crtOpenWriteOnly)
        posix |= O_WRONLY;
    else
        posix |= O_RDONLY;
    if (flags & crtOpenAppend)
        posix |= O_APPEND;
    if (flags & crtOpenCreate)
        posix |= O_CREAT;
    if (flags & crtOpenTruncate)
        posix |= O_TRUNC;
    if (flags & crtOpenExclusive)
        posix |= O_EXCL;
    // Windows share modes have no counterpart; the permission is read and write for the owner.
    const int fd = ::open(host.c_str(), posix, 0600);
    if (fd < 0)
        SetLastError(win::ErrnoToWin32(errno));
    return fd;
}

} // namespace

int ConfigOpenFileDescriptor(const char16_t* path, int flags, bool)
{
    const bool writeMode = (flags & (crtOpenWriteOnly | crtOpenReadWrite | crtOpenCreate)) != 0;
    CString resolved, relative;
    if (!ResolveConfigPath(path, resolved, &relative, writeMode ? configWrite : configRead))
        return OpenFileDescriptor(path, flags);
    if (IsMarkedDeleted(relative)) {
        if (!(flags & crtOpenCreate))
            return -1;
        ClearDeletedMark(relative);
    }
    const bool exists = !writeMode || Exists(resolved);
    if (!CreateParentFolders(resolved))
        return OpenFileDescriptor(path, flags);
    if (!exists) {
        if (flags & crtOpenAppend) {
            if (PathExists(path)) {
                if (!CopyFileLongPath(path, resolved, false))
                    return OpenFileDescriptor(path, flags);
            } else {
                flags &= ~crtOpenAppend;
            }
        }
        InvalidateFileStatus(resolved);
        flags |= crtOpenCreate;
    }
    return OpenFileDescriptor(resolved, flags);
}
