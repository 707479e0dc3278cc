// What the item-based dialogs add to the open/save dialog of FileDialog.cpp: they run the same
// dialog and hear of its moments through these hooks.
#pragma once

#include "ControlCommon.h"
#include "win/CommDlg.h"
#include "win/ShellDialogs.h"

#include <string>
#include <vector>

namespace winctl {

class FileDialogHooks {
public:
    virtual ~FileDialogHooks() = default;
    virtual bool PickFolders() const = 0;
    // Adds the caller's controls to the template below the standard ones.
    virtual void ExtendTemplate(res::ResDialog& t) = 0;
    virtual void Initialised(HWND dlg) = 0;
    // A WM_COMMAND from a control of the dialog; true when it was one of the hooks' own.
    virtual bool Command(HWND dlg, int id, UINT code, HWND control) = 0;
    // False keeps the dialog where it is.
    virtual bool FolderChanging(const std::u16string& folder) = 0;
    virtual void FolderChanged() = 0;
    virtual void SelectionChanged() = 0;
    virtual void TypeChanged() = 0;
    // 1 replaces without asking, 0 refuses, -1 asks the user as usual.
    virtual int Overwrite(const std::u16string& path) = 0;
    // The names chosen have passed every check; false keeps the dialog open.
    virtual bool FileOk(const std::vector<std::u16string>& chosen) = 0;
    // The dialog window is about to go.
    virtual void Closing(HWND dlg) = 0;
};

struct FileDialogOutcome {
    std::vector<std::u16string> chosen; // full paths
    std::u16string folder;              // where the dialog was last
};

// Runs the open/save dialog with 'hooks' (may be null). TRUE when confirmed.
BOOL RunFileDialog(OPENFILENAMEW* ofn, bool save, FileDialogHooks* hooks, FileDialogOutcome* outcome);
// What CommDlgExtendedError answers next; every common dialog sets it (0: none, or cancelled).
void SetCommonDialogError(DWORD error);
// For hooks while the dialog is up: go to a folder (false when it is none or the hooks refuse),
// the folder shown, and the full path of the entry selected in the list (empty for none).
bool FileDialogGoTo(HWND dlg, const std::u16string& folder);
std::u16string FileDialogFolder(HWND dlg);
std::u16string FileDialogSelection(HWND dlg);

// A listener to both kinds of an item dialog's events that lives on its caller's stack for the
// dialog's run: it answers for both interfaces and counts no references.
class StackDialogEvents : public IFileDialogEvents, public IFileDialogControlEvents {
public:
    HRESULT QueryInterface(REFIID iid, void** out) override
    {
        if (!out) return E_POINTER;
        if (iid == IID_IUnknown || iid == IID_IFileDialogEvents) *out = static_cast<IFileDialogEvents*>(this);
        else if (iid == IID_IFileDialogControlEvents) *out = static_cast<IFileDialogControlEvents*>(this);
        else *out = nullptr;
        return *out ? S_OK : E_NOINTERFACE;
    }
    ULONG AddRef() override { return 2; }
    ULONG Release() override { return 1; }
};

} // namespace winctl
