#include "framework/FilePaths.h"

#include "base/FileApi.h"
#include "base/WideCrt.h"

BOOL AfxComparePath(const char16_t* path1, const char16_t* path2)
{
    if (!path1 || !path2) return path1 == path2;
    return wcrt::wcsicmp16(path1, path2) == 0;
}

BOOL AfxFullPath(char16_t* out, const char16_t* path)
{
    if (!out) return FALSE;
    out[0] = 0;
    if (!path) return FALSE;
    const DWORD n = GetFullPathNameW(path, MAX_PATH, out, nullptr);
    if (n == 0 || n >= MAX_PATH) {
        wcrt::wcscpy_s16(out, MAX_PATH, path);
        return FALSE;
    }
    return TRUE;
}
