// Recursive folder operations: creating a folder path, deleting or protecting a tree,
// copying one file by its contents, removing a site's sync-state files, measuring a tree.
// Every change goes through the long-path file functions, so the status cache stays current.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <cstdint>
#include <string>
#include <vector>

// Creates every folder up to the last backslash (the text after it is a file name).
bool CreateDirectoryPath(const char16_t* path);
bool DeleteDirectoryTree(const char16_t* folder);
bool SetFolderTreeReadOnly(const char16_t* folder, bool readOnly);
bool CopyFileContents(const char16_t* source, const char16_t* target);
void DeleteSyncStateFiles(const char16_t* folder);
// Folders in the list are replaced by every file below them.
void ExpandFolderList(const std::vector<CString>& in, std::vector<CString>& out);
bool IsFolderWriteProtected(const char16_t* folder);

namespace FileUtilities {
// Adds the size of every file below the folder to 'total' (not reset first). The path is
// an internal path in UTF-8. Always true.
bool GetDirectorySize(const std::string& path, uint64_t& total);
} // namespace FileUtilities

// Keeps the process's current folder across an operation. UI thread only.
class CurrentFolderScope {
public:
    CurrentFolderScope();
    ~CurrentFolderScope();
    CurrentFolderScope(const CurrentFolderScope&) = delete;
    CurrentFolderScope& operator=(const CurrentFolderScope&) = delete;

private:
    std::u16string m_folder;
};
