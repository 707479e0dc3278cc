// Choosing files for links: the file-type filters of each kind of browse, the folders
// remembered per kind, media-kind tests and copying a file with its design note. The dialogs
// themselves belong to the window layer and come in through LinkFileDialogs.
#pragma once

#include "framework/CString.h"

#include <string>

// A dialog filter: entries "description (patterns)|patterns|types|", ended by the all-files
// entry and one more '|'.
struct FileTypeFilter {
    CString text;
    int count = 0;
};

void AddFileFilter(FileTypeFilter& filter, const char16_t* description, const char16_t* patterns);
void AddFileFilterById(FileTypeFilter& filter, UINT descriptionId, const char16_t* patterns);
void AddAllFilesFilter(FileTypeFilter& filter, UINT descriptionId);

constexpr int kBrowseKindCount = 27;

// What the dialog of a kind of browse shows.
struct BrowseKindSetup {
    CString title;
    FileTypeFilter filter;
    bool saveDialog = false;
    CString defaultExtension;   // with its dot; empty for none
    bool extraOption = false;   // kinds 7, 8, 22, 23 and 25
};

// The dialog setup of a kind (0 to 25; kind 26 builds its filter from the caller's list of
// "description (patterns)|patterns|types|" items). 'currentLink' chooses kind 3's entry and
// extension.
BrowseKindSetup GetBrowseKindSetup(int kind, const CString& currentLink, const CString* customItems = nullptr,
                                   int customCount = 0);

// The remembered folder of a kind (kind 11 shares kind 10's) and the last folder of any
// browse; one lock guards them.
CString GetRememberedBrowseFolder(int kind);
void SetRememberedBrowseFolder(int kind, const CString& folder);
CString GetLastBrowseFolder();
void SetLastBrowseFolder(const CString& folder);
// After a dialog gave a path: the folder becomes the last browse folder and, unless the
// memory mode is 2, the kind's.
void RememberBrowseFolder(int kind, int memoryMode, const CString& folder);
// The start folder read from memory: the kind's folder only with memory mode 0.
CString RecallBrowseFolder(int kind, int memoryMode);

// True when "*" + the lower-cased extension of the path is in the patterns of kind 21, 22 or
// 24; false for an empty path or another kind.
bool IsFileOfMediaKind(const char16_t* path, int kind);

// What the copy asks of the user; installed by the application (the default declines).
class CopyPrompts {
public:
    virtual ~CopyPrompts() = default;
    // Yes/No: replace the existing file?
    virtual bool ConfirmReplace(const CString& path);
    // Shows a copy failure with an OK button.
    virtual void ShowCopyError(const CString& message);
};
void SetCopyPrompts(CopyPrompts* prompts);

// Copies the file (replacing) and its design note (_notes\<first 27 characters of the
// name>.mno) beside the destination when the note exists and the destination's notes folder
// does. A destination without extension takes the source's; replacing an existing file so
// named is asked first.
bool CopyFileWithDesignNote(const char16_t* source, const char16_t* destination, bool detailedErrors);
