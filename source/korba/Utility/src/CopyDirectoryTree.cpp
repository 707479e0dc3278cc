#include "Utility/CopyDirectoryTree.h"

#include "ConfigSupport.h"
#include "Utility/ConfigFileOps.h"
#include "Utility/FileUtils.h"
#include "base/FileApi.h"
#include "base/Time.h"
#include "framework/CString.h"

namespace {

constexpr int kMaxFolderPath = 260;

CString ExtensionOf(const char16_t* name)
{
    const CString n(name);
    const int dot = n.ReverseFind(u'.');
    return dot < 0 ? CString() : n.Mid(dot + 1);
}

// Last-write time as the framework's time value: whole seconds.
bool LastWriteSeconds(const char16_t* path, int64_t& seconds)
{
    uint64_t lastWrite = 0;
    if (!GetFileTimesAndSize(path, nullptr, nullptr, &lastWrite, nullptr))
        return false;
    seconds = static_cast<int64_t>(wintime::FileTimeToTimeT(wintime::FromTicks(lastWrite)));
    return true;
}

void ClearTargetReadOnly(const char16_t* target)
{
    const DWORD attributes = ConfigGetFileAttributes(target);
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_READONLY))
        ConfigSetFileAttributes(target, attributes & ~FILE_ATTRIBUTE_READONLY);
}

} // namespace

bool CopyDirectoryTree(const char16_t* source, const char16_t* target, bool merge, bool onlyNewer, bool move,
                       bool overwrite, const char16_t* skipExtension)
{
    if (!source || !*source || !target || !*target)
        return false;
    const CString targetFolder = configsupport::WithoutTrailingBackslash(target);
    if (PathExists(targetFolder)) {
        if (!merge)
            return false;
    } else {
        if (targetFolder.GetLength() > kMaxFolderPath)
            return false;
        if (!CreateDirectoryLongPath(targetFolder))
            return false;
    }
    const CString sourceBase = configsupport::WithTrailingBackslash(source);
    const CString targetBase = targetFolder + u"\\";
    const CString skip = skipExtension ? skipExtension : u"";

    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(sourceBase + u"*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    bool ok = true;
    do {
        const CString name(data.cFileName);
        if (name == u"." || name == u"..")
            continue;
        if (!skip.IsEmpty() && ExtensionOf(name).CompareNoCase(skip) == 0)
            continue;
        const CString from = sourceBase + name;
        const CString to = targetBase + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
            ok = CopyDirectoryTree(from, to, merge, onlyNewer, move, overwrite, skipExtension);
            continue;
        }
        if (onlyNewer) {
            int64_t targetTime = 0, sourceTime = 0;
            if (PathExists(to) && LastWriteSeconds(to, targetTime) && LastWriteSeconds(from, sourceTime)
                && !(targetTime < sourceTime))
                continue;
            if (overwrite)
                ClearTargetReadOnly(to);
        } else if (overwrite) {
            ClearTargetReadOnly(to);
        } else if (merge && PathExists(to)) {
            continue;
        }
        if (move)
            ok = MoveFileLongPath(from, to) != FALSE;
        else
            ok = CopyFileLongPath(from, to, !onlyNewer && !overwrite) != FALSE;
    } while (ok && ::FindNextFileW(find, &data));
    const bool closed = ::FindClose(find) != FALSE;
    return ok && closed;
}
