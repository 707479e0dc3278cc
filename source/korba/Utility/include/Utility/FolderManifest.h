// Folder manifests: a folder of the installation may carry "_manifest_webzell.txt", listing
// either the files to hide or the only files to show. The layered configuration lookup and
// the menu loader ask here before they use a file. Most installations have none, so the
// search switches itself off for later runs once a whole run found no manifest.
#pragma once

#include "base/FileApi.h"
#include "base/WinTypes.h"
#include "framework/CString.h"

#include <vector>

struct ManifestInfo {
    enum Mode { includeMode = 0, excludeMode = 1 };
    int mode = includeMode;
    std::vector<CString> names;   // exact, case-sensitive file names in file order

    // Whether the manifest hides a plain file name.
    bool Hides(const char16_t* name) const;
};

constexpr const char16_t* kFolderManifestName = u"_manifest_webzell.txt";

// The folder's record (folder path with its trailing backslash, cached by its exact text for
// the rest of the process). Never null.
const ManifestInfo* GetFolderManifest(const char16_t* folder);
bool ReadFolderManifest(const char16_t* folder, CString& text);
void ParseFolderManifest(const char16_t* folderForMessages, const char16_t* text, ManifestInfo& info);
bool PathExistsAndListed(const char16_t* path);
HANDLE FindFirstListedFile(const char16_t* pattern, WIN32_FIND_DATAW* data, const ManifestInfo** info);
bool FindNextListedFile(HANDLE search, WIN32_FIND_DATAW* data, const ManifestInfo* info);
// At exit: a run that searched and found no manifest switches the search off for later runs.
void DisableUnusedManifestSearch();
// "ManifestFileSearch-XXXXXXXX" of section "Settings", per installation folder.
CString GetManifestSearchKey();

// A fresh process's state: no cached records, switch and found flag undecided.
void ResetFolderManifestsForTesting();
