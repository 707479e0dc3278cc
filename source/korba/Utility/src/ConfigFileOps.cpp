#include "Utility/ConfigFileOps.h"

#include "ConfigSupport.h"
#include "Utility/ConfigFileFind.h"
#include "Utility/ConfigFolder.h"
#include "Utility/CopyDirectoryTree.h"
#include "Utility/FileUtils.h"
#include "Utility/IntlUtil.h"
#include "Utility/MellFile.h"
#include "base/Time.h"
#include "framework/Exceptions.h"

using namespace configsupport;

namespace {

// The user copy of a configuration path, when the path is one and the user folder exists.
bool GetUserCopy(const char16_t* path, CString& copy, CString* relativeOut = nullptr)
{
    copy.Empty();
    CString relative, user;
    if (!path || !GetConfigRelativePath(path, relative, true) || !GetConfigUserFolder(user))
        return false;
    copy = user + relative;
    if (relativeOut)
        *relativeOut = relative;
    return true;
}

CString RelativeOf(const char16_t* path)
{
    CString relative;
    GetConfigRelativePath(path, relative, true);
    return relative;
}

void ClearMarkIfMarked(const CString& relative)
{
    if (!relative.IsEmpty() && IsMarkedDeleted(relative))
        ClearDeletedMark(relative);
}

bool IsFolder(const char16_t* path)
{
    const DWORD attributes = GetFileAttributesLongPath(WithoutTrailingBackslash(path), false);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

// Copy-first rule of the attribute, status and time setters: the user copy must exist.
bool EnsureUserCopy(const char16_t* path, const CString& copy)
{
    if (Exists(copy))
        return true;
    if (!PathExists(path))
        return false;
    CreateParentFolders(copy);
    return CopyFileLongPath(path, copy, true) != FALSE;
}

} // namespace

bool ConfigDeleteFile(const char16_t* path)
{
    const DWORD attributes = ConfigGetFileAttributes(path);
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return false;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return ConfigRemoveDirectory(path, true);
    CString copy, relative;
    if (GetUserCopy(path, copy, &relative)) {
        const bool deleted = DeleteFileLongPath(copy) != FALSE;
        if (ConfigPathExists(path)) {
            MarkDeleted(relative);
            return true;
        }
        return deleted;
    }
    return DeleteFileLongPath(path) != FALSE;
}

bool ConfigRemoveDirectory(const char16_t* path, bool recursive)
{
    CString copy, relative;
    const bool config = GetUserCopy(path, copy, &relative);
    const CString target = WithoutTrailingBackslash(config ? copy.GetString() : path);
    const bool removed = recursive ? DeleteFolderTree(target) : RemoveDirectoryLongPath(target) != FALSE;
    if (config && ConfigPathExists(WithoutTrailingBackslash(path))) {
        MarkDeleted(WithoutTrailingBackslash(relative));
        return true;
    }
    return removed;
}

bool ConfigCreateDirectory(const char16_t* path, void* securityAttributes)
{
    if (!path || !*path)
        return false;
    CString copy, relative;
    CString target = path;
    if (GetUserCopy(path, copy, &relative)) {
        ClearMarkIfMarked(WithoutTrailingBackslash(relative));
        target = copy;
    }
    target = WithoutTrailingBackslash(target);
    CreateParentFolders(target);
    return CreateDirectoryLongPath(target, securityAttributes) != FALSE;
}

bool ConfigCopyFile(const char16_t* source, const char16_t* destination, bool failIfExists)
{
    if (!source || !*source || !destination || !*destination || !ConfigPathExists(source))
        return false;
    try {
        if (ConfigPathExists(destination)) {
            if (failIfExists || !ConfigDeleteFile(destination))
                return false;
        }
        // Configuration paths copy from the copy a read would use into the user's copy: the
        // destination's user copy was just deleted, and writing beside the program instead
        // would lose the file wherever the shared folder is not writable.
        CString from = source;
        CString readCopy;
        if (ResolveConfigPath(source, readCopy, nullptr, configRead))
            from = readCopy;
        CString to = destination;
        CString userCopy;
        if (GetUserCopy(destination, userCopy))
            to = userCopy;
        CreateParentFolders(to);
        const bool copied = CopyFileLongPath(from, to, failIfExists) != FALSE;
        ClearMarkIfMarked(RelativeOf(destination));
        InvalidateFileStatus(to);
        return copied;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

namespace {

// A file or folder copied to a target that does not exist yet.
bool CopyItem(const char16_t* source, const char16_t* target)
{
    if (IsFolder(source))
        return CopyDirectoryTree(WithoutTrailingBackslash(source), WithoutTrailingBackslash(target), false, false,
                                 false, false);
    return CopyFileLongPath(source, target, true) != FALSE;
}

} // namespace

bool ConfigMoveFile(const char16_t* source, const char16_t* destination, bool failIfExists)
{
    if (!source || !*source || !destination || !*destination)
        return false;
    if (ConfigPathExists(destination)) {
        if (failIfExists || !ConfigDeleteFile(destination))
            return false;
    }
    CString s, sRelative, d, dRelative;
    const bool sourceIsConfig = GetUserCopy(source, s, &sRelative);
    const bool destinationIsConfig = GetUserCopy(destination, d, &dRelative);
    bool done = false;
    if (sourceIsConfig && destinationIsConfig) {
        CreateParentFolders(d);
        if (PathExists(WithoutTrailingBackslash(s))) {
            done = MoveFileLongPath(WithoutTrailingBackslash(s), WithoutTrailingBackslash(d)) != FALSE;
            if (done && ConfigPathExists(source))
                MarkDeleted(WithoutTrailingBackslash(sRelative));
        } else {
            done = CopyItem(source, d);
            if (done)
                MarkDeleted(WithoutTrailingBackslash(sRelative));
        }
        if (done)
            ClearMarkIfMarked(WithoutTrailingBackslash(dRelative));
        return done;
    }
    if (sourceIsConfig) {
        if (PathExists(WithoutTrailingBackslash(s))) {
            done = MoveFileLongPath(WithoutTrailingBackslash(s), destination) != FALSE;
            if (done && ConfigPathExists(source))
                MarkDeleted(WithoutTrailingBackslash(sRelative));
        } else {
            done = CopyItem(source, destination);
            if (done)
                MarkDeleted(WithoutTrailingBackslash(sRelative));
        }
        return done;
    }
    if (destinationIsConfig) {
        CreateParentFolders(d);
        done = MoveFileLongPath(source, WithoutTrailingBackslash(d)) != FALSE;
        if (done)
            ClearMarkIfMarked(WithoutTrailingBackslash(dRelative));
        return done;
    }
    return MoveFileLongPath(source, destination) != FALSE;
}

DWORD ConfigGetFileAttributes(const char16_t* path)
{
    if (!path || !*path)
        return INVALID_FILE_ATTRIBUTES;
    CString resolved;
    if (ResolveConfigPath(path, resolved, nullptr, configReadOther))
        return GetFileAttributesLongPath(WithoutTrailingBackslash(resolved), true);
    CString relative;
    if (GetConfigRelativePath(path, relative, false)) {
        if (IsMarkedDeleted(WithoutTrailingBackslash(relative)))
            return INVALID_FILE_ATTRIBUTES;
        const DWORD attributes = GetFileAttributesLongPath(WithoutTrailingBackslash(path), true);
        return attributes == INVALID_FILE_ATTRIBUTES ? attributes : (attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return GetFileAttributesLongPath(WithoutTrailingBackslash(path), true);
}

bool ConfigGetFileStatus(const char16_t* path, CFileStatus& status)
{
    if (!path || !*path)
        return false;
    CString resolved;
    if (ResolveConfigPath(path, resolved, nullptr, configReadOther))
        return CFile::GetStatus(WithoutTrailingBackslash(resolved), status) != FALSE;
    CString relative;
    if (GetConfigRelativePath(path, relative, false)) {
        if (IsMarkedDeleted(WithoutTrailingBackslash(relative)))
            return false;
        if (!CFile::GetStatus(WithoutTrailingBackslash(path), status))
            return false;
        status.m_attribute &= static_cast<BYTE>(~CFile::readOnly);
        return true;
    }
    return CFile::GetStatus(WithoutTrailingBackslash(path), status) != FALSE;
}

bool ConfigGetFileTimes(const char16_t* path, FILETIME* creation, FILETIME* access, FILETIME* write)
{
    CFileStatus status;
    if (!ConfigGetFileStatus(path, status))
        return false;
    // Second resolution, as the status holds it.
    if (creation)
        *creation = wintime::TimeTToFileTime(static_cast<time_t>(status.m_ctime.GetTime()));
    if (access)
        *access = wintime::TimeTToFileTime(static_cast<time_t>(status.m_atime.GetTime()));
    if (write)
        *write = wintime::TimeTToFileTime(static_cast<time_t>(status.m_mtime.GetTime()));
    return true;
}

bool ConfigSetFileAttributes(const char16_t* path, DWORD attributes)
{
    CString copy;
    if (GetUserCopy(path, copy)) {
        if (!EnsureUserCopy(path, copy))
            return false;
        return SetFileAttributesLongPath(copy, attributes) != FALSE;
    }
    return SetFileAttributesLongPath(path, attributes) != FALSE;
}

void ConfigSetFileStatus(const char16_t* path, const CFileStatus& status)
{
    try {
        CString copy;
        if (GetUserCopy(path, copy)) {
            if (!EnsureUserCopy(path, copy))
                return;
            CFile::SetStatus(copy, status);
            InvalidateFileStatus(copy);
            return;
        }
        CFile::SetStatus(path, status);
        InvalidateFileStatus(path);
    } catch (CException* e) {
        e->Delete();
    }
}

bool ConfigSetFileTime(const char16_t* path, const FILETIME* creation, const FILETIME* access, const FILETIME* write)
{
    CString target = path ? path : u"";
    CString copy;
    if (GetUserCopy(path, copy)) {
        if (!EnsureUserCopy(path, copy))
            return false;
        target = copy;
    }
    try {
        ConfigFile file(target, CFile::modeReadWrite);
        // The creation time cannot be set on this system; the others are.
        const BOOL set = ::SetFileTime(file.m_hFile, creation, access, write);
        file.Close();
        InvalidateFileStatus(target);
        return set != FALSE;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool ConfigCopyFolderFiles(const char16_t* sourceFolder, const char16_t* destinationFolder, const char16_t* pattern)
{
    if (!sourceFolder || !*sourceFolder || !destinationFolder || !*destinationFolder)
        return false;
    ConfigCreateDirectory(destinationFolder);
    const CString source = WithTrailingBackslash(sourceFolder);
    const CString destination = WithTrailingBackslash(destinationFolder);
    ConfigFileFind find(source + (pattern ? pattern : u"*"));
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (find.IsDirectory())
            continue;
        const CString name = find.GetFileName();
        const CString from = source + name;
        const CString to = destination + name;
        bool wanted = false;
        try {
            CFileStatus sourceStatus, destinationStatus;
            ConfigGetFileStatus(from, sourceStatus);
            const int64_t destinationTime =
                ConfigGetFileStatus(to, destinationStatus) ? destinationStatus.m_mtime.GetTime() : 0;
            wanted = destinationTime < sourceStatus.m_mtime.GetTime();
        } catch (CException* e) {
            e->Delete();
            wanted = false;
        }
        ConfigCopyFile(from, to, !wanted);
        const DWORD attributes = ConfigGetFileAttributes(to);
        if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
            ConfigSetFileAttributes(to, attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    return true;
}

bool CreateUniqueConfigFile(CString& name, const char16_t* folder, const char16_t* base, const char16_t* extension)
{
    const CString dir = folder ? folder : u"";
    const CString stem = base ? base : u"";
    const CString ext = extension ? extension : u"";
    for (int n = 1;; ++n) {
        CString candidate = stem;
        if (n > 1)
            candidate.Format(u"%s%d", stem.GetString(), n);
        const CString path = dir + candidate + ext;
        if (ConfigPathExists(path))
            continue;
        try {
            ConfigFile file(path, CFile::modeCreate | CFile::modeReadWrite);
            file.Close();
        } catch (CException* e) {
            e->Delete();
            name.Empty();
            return false;
        }
        name = candidate;
        return true;
    }
}

bool ReadConfigTextFile(const char16_t* path, CString& text, int* codePage, bool* hasByteOrderMark)
{
    try {
        ConfigFile file;
        CFileException error;
        if (!file.Open(path, CFile::modeRead, &error)) {
            text.Empty();
            return false;
        }
        const int units = file.ReadAllText(text, IsConfigurationPath(path));
        if (codePage)
            *codePage = file.EnsureEncoding(IsConfigurationPath(path));
        if (hasByteOrderMark)
            *hasByteOrderMark = file.HasByteOrderMark();
        file.Close();
        return units >= 0;
    } catch (CException* e) {
        e->Delete();
        text.Empty();
        return false;
    }
}

namespace {

bool OpenConfigLinesFile(const char16_t* path, QZFile& file)
{
    CString resolved;
    if (!ResolveConfigPath(path, resolved, nullptr, configRead))
        return false;
    if (!file.Open(resolved, CFile::modeRead))
        return false;
    int detected = 0;
    if (DetectFileEncoding(&file, detected) && detected == 65001)
        file.SetEncoding(65001);
    else
        file.SetEncoding(GetUILanguageCodePage());
    file.Seek(0, CFile::begin);
    return true;
}

} // namespace

bool ReadConfigFirstLine(const char16_t* path, CString& line)
{
    try {
        QZFile file(65001);
        if (!OpenConfigLinesFile(path, file))
            return false;
        if (file.GetCodePage() == 65001)
            file.SkipByteOrderMark();
        CString first;
        if (file.CMellFile::ReadLine(first)) {
            first.Trim();
            line = first;
        }
        file.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool ReadConfigLines(const char16_t* path, std::vector<CString>& lines)
{
    try {
        QZFile file(65001);
        if (!OpenConfigLinesFile(path, file))
            return false;
        if (file.GetCodePage() == 65001)
            file.SkipByteOrderMark();
        CString line;
        while (file.CMellFile::ReadLine(line)) {
            line.Trim();
            lines.push_back(line);
        }
        file.Close();
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool WriteConfigTextFile(const char16_t* path, UINT openFlags, const char16_t* text, int length, int codePage,
                         bool writeByteOrderMark)
{
    try {
        ConfigFile file;
        if (!file.Open(path, openFlags))
            return false;
        file.SetEncoding(codePage);
        if (writeByteOrderMark)
            file.WriteByteOrderMark();
        if (text && length > 0)
            file.CMellFile::Write(text, static_cast<UINT>(length));
        const CString written = file.GetFilePath();
        file.Close();
        InvalidateFileStatus(written);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}

bool WriteConfigTextFile(const char16_t* path, UINT openFlags, const CString& text, int codePage, bool writeByteOrderMark)
{
    return WriteConfigTextFile(path, openFlags, text.GetString(), text.GetLength(), codePage, writeByteOrderMark);
}

bool WriteConfigLines(const char16_t* path, const std::vector<CString>& lines, bool append)
{
    CString target;
    if (!GetUserCopy(path, target))
        target = path ? path : u"";
    try {
        QZFile file(65001);
        UINT flags = CFile::modeCreate | CFile::modeWrite;
        if (append)
            flags |= CFile::modeNoTruncate;
        if (!file.Open(target, flags))
            return false;
        file.SetEncoding(65001);
        if (append)
            file.SeekToEnd();
        for (const CString& line : lines)
            file.WriteLine(line);
        file.Close();
        InvalidateFileStatus(target);
        return true;
    } catch (CException* e) {
        e->Delete();
        return false;
    }
}
