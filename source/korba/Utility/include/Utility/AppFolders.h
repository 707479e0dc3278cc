// The fixed folders and files of the installation and of the user's configuration copy,
// computed once and kept for the process, and the platform's special folders. Folder paths
// end with a backslash. When a base folder is unknown the output is left as it was and the
// next call tries again.
#pragma once

#include "framework/CList.h"
#include "framework/CString.h"

#include <string>

void GetAppConfigurationFolder(CString& out);
void GetAppConfigurationFolderUTF8(std::string& out);
void GetAppConfigurationSubfolder(const char16_t* name, CString& out);
void GetLocalizedProgramFolder(CString& out, bool refresh = false);
void GetLocalizedConfigurationFolder(CString& out);
void GetPatchesFolder(CString& out);
void GetThemesFolder(CString& out);
void GetZeltExtensionsFolder(CString& out);
void GetZeltHtmlEngineFolder(CString& out);
void GetUserThemesFolder(CString& out);
void GetUserCodeColoringColorsPath(CString& out);
void GetColorsBackupPath(CString& out);
void GetBootstrapStyleSheetPath(CString& out);

enum ShellFolderKind : int {
    kShellProgramFiles = 0,
    kShellDocuments = 1,
    kShellSystem32 = 2,
    kShellDesktop = 3,
    kShellProfile = 4,
    kShellRoamingAppData = 5,
    kShellCommonAppData = 6,
    kShellRecycleBin = 7,
};

// The folder (without a trailing backslash), or empty when the platform has none. With
// 'create' a missing folder is created.
CString GetShellFolderPath(int kind, bool create);
// Appends the user's desktop folder, then the common one, each when it exists. Non-zero when
// at least one was found.
int GetDesktopFolders(CStringList& folders);
// The drive roots ("C:\") as zero-terminated strings followed by one more zero; returns the
// number of characters before that last zero.
int GetDriveStrings(int bufferLength, char16_t* buffer);
bool IsInSkyforgeFilesFolder(const char16_t* path);

// Forgets every cached folder (tests, and a change of installation in tools).
void ResetAppFoldersForTesting();
