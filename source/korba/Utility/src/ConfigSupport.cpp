#include "ConfigSupport.h"

#include "Utility/FileUtils.h"
#include "base/WideCrt.h"

namespace configsupport {

CString WithoutTrailingBackslash(const char16_t* path)
{
    CString s(path ? path : u"");
    if (s.GetLength() > 0 && s[s.GetLength() - 1] == u'\\')
        s = s.Left(s.GetLength() - 1);
    return s;
}

CString WithTrailingBackslash(const char16_t* path)
{
    CString s(path ? path : u"");
    if (s.IsEmpty() || s[s.GetLength() - 1] != u'\\')
        s += u'\\';
    return s;
}

CString Lowered(const char16_t* text)
{
    CString s(text ? text : u"");
    s.MakeLower();
    return s;
}

bool StartsWithNoCase(const CString& path, const CString& prefix)
{
    if (prefix.IsEmpty() || path.GetLength() < prefix.GetLength())
        return false;
    return path.Left(prefix.GetLength()).CompareNoCase(prefix) == 0;
}

bool Exists(const char16_t* path)
{
    return PathExists(WithoutTrailingBackslash(path));
}

bool CreateFolderPath(const char16_t* folder)
{
    const CString path = WithoutTrailingBackslash(folder);
    if (path.IsEmpty())
        return false;
    const DWORD attributes = GetFileAttributesLongPath(path, false);
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    const int slash = path.ReverseFind(u'\\');
    // A drive root ("C:") or a share root has no parent to create.
    if (slash > 0 && !(slash == 2 && path[1] == u':')) {
        if (!CreateFolderPath(path.Left(slash)))
            return false;
    }
    if (CreateDirectoryLongPath(path))
        return true;
    // Another writer may have made it in the meantime.
    const DWORD again = GetFileAttributesLongPath(path, false);
    return again != INVALID_FILE_ATTRIBUTES && (again & FILE_ATTRIBUTE_DIRECTORY) != 0;
}

bool CreateParentFolders(const char16_t* path)
{
    const CString p = WithoutTrailingBackslash(path);
    const int slash = p.ReverseFind(u'\\');
    if (slash <= 0)
        return false;
    return CreateFolderPath(p.Left(slash));
}

bool DeleteFolderTree(const char16_t* folder)
{
    const CString base = WithTrailingBackslash(folder);
    WIN32_FIND_DATAW data;
    HANDLE find = ::FindFirstFileW(base + u"*", &data);
    bool ok = true;
    if (find != INVALID_HANDLE_VALUE) {
        do {
            const std::u16string name = data.cFileName;
            if (name == u"." || name == u"..")
                continue;
            const CString child = base + name.c_str();
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
                ok = DeleteFolderTree(child) && ok;
            } else {
                ClearReadOnlyIfExists(child);
                ok = DeleteFileLongPath(child) && ok;
            }
        } while (::FindNextFileW(find, &data));
        ::FindClose(find);
    }
    return RemoveDirectoryLongPath(WithoutTrailingBackslash(folder)) && ok;
}

bool PathExistsListed(const char16_t* path)
{
    return PathExists(WithoutTrailingBackslash(path));
}

HANDLE FindFirstListed(const char16_t* pattern, WIN32_FIND_DATAW* data)
{
    return ::FindFirstFileW(pattern, data);
}

BOOL FindNextListed(HANDLE find, WIN32_FIND_DATAW* data)
{
    return ::FindNextFileW(find, data);
}

} // namespace configsupport
