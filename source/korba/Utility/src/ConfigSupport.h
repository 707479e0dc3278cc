// Private helpers shared by the configuration-folder sources: folder creation and removal,
// existence through folder manifests, and case-insensitive prefix tests.
#pragma once

#include "base/FileApi.h"
#include "base/WinTypes.h"
#include "framework/CString.h"

namespace configsupport {

// Creates 'folder' and every missing ancestor (a trailing backslash is allowed).
bool CreateFolderPath(const char16_t* folder);
// Creates the missing folders above a file path.
bool CreateParentFolders(const char16_t* path);
// Removes a folder with everything below it.
bool DeleteFolderTree(const char16_t* folder);
// Existence that honours the folder manifests (a name its folder hides counts as missing).
bool PathExistsListed(const char16_t* path);

// True when 'path' begins with 'prefix', ignoring case (the program's wide lower-casing).
bool StartsWithNoCase(const CString& path, const CString& prefix);
CString Lowered(const char16_t* text);
// The path without one trailing backslash.
CString WithoutTrailingBackslash(const char16_t* path);
CString WithTrailingBackslash(const char16_t* path);
// Existence of the resolved copy, through the attribute query.
bool Exists(const char16_t* path);

} // namespace configsupport
