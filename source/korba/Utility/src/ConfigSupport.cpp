#include "ConfigSupport.h"

#include "Utility/FileUtils.h"
#include "Utility/FolderManifest.h"
#include "Utility/FolderUtil.h"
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
    return CreateDirectoryPath(path + u"\\");
}

bool CreateParentFolders(const char16_t* path)
{
    const CString p = WithoutTrailingBackslash(path);
    return !p.IsEmpty() && CreateDirectoryPath(p);
}

bool DeleteFolderTree(const char16_t* folder)
{
    return DeleteDirectoryTree(WithoutTrailingBackslash(folder));
}

bool PathExistsListed(const char16_t* path)
{
    return PathExistsAndListed(WithoutTrailingBackslash(path));
}

} // namespace configsupport
