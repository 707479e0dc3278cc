// The item-based file dialogs (open, save, pick a folder) with their customisation and events,
// and the folder browser, shaped on the shell's interfaces. They are our own dialog of system
// controls, the same one GetOpenFileName shows (controls 1148 name, 1136 type, 1120 entries,
// IDOK, IDCANCEL), with the caller's custom controls below. Objects are reference counted:
// CoCreateInstance and the getters hand out a reference the caller releases; strings handed
// out are freed with CoTaskMemFree. The interface ids are this layer's own.
// Tests drive the dialogs with the steps of CommDlg.h and Dialogs.h and the helpers at the end.
#pragma once

#include "base/WinTypes.h"
#include "win/CommDlg.h"

#include <string>

// Reference counting and interface lookup ---------------------------------------------------------
class IUnknown {
public:
    virtual HRESULT QueryInterface(REFIID iid, void** out) = 0;
    virtual ULONG AddRef() = 0;
    virtual ULONG Release() = 0;

protected:
    ~IUnknown() = default;
};

extern const IID IID_IUnknown;
extern const IID IID_IModalWindow;
extern const IID IID_IFileDialog;
extern const IID IID_IFileOpenDialog;
extern const IID IID_IFileSaveDialog;
extern const IID IID_IFileDialogCustomize;
extern const IID IID_IFileDialogEvents;
extern const IID IID_IFileDialogControlEvents;
extern const IID IID_IOleWindow;
extern const IID IID_IShellItem;
extern const IID IID_IShellItemArray;
extern const CLSID CLSID_FileOpenDialog;
extern const CLSID CLSID_FileSaveDialog;

constexpr DWORD CLSCTX_INPROC_SERVER = 0x1;
constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = static_cast<HRESULT>(0x80040111u);
constexpr HRESULT HRESULT_FROM_WIN32_ERROR_CANCELLED = static_cast<HRESULT>(0x800704C7u); // the user cancelled
constexpr HRESULT HRESULT_FROM_WIN32_ERROR_FILE_NOT_FOUND = static_cast<HRESULT>(0x80070002u);


void* CoTaskMemAlloc(size_t bytes);
void CoTaskMemFree(void* p);
// The dialog objects: CLSID_FileOpenDialog and CLSID_FileSaveDialog. 'outer' must be null.
HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, DWORD context, REFIID iid, void** out);

// Shell items: a file or folder by path -----------------------------------------------------------
enum SIGDN : uint32_t {
    SIGDN_NORMALDISPLAY = 0,
    SIGDN_PARENTRELATIVEPARSING = 0x80018001u,
    SIGDN_DESKTOPABSOLUTEPARSING = 0x80028000u,
    SIGDN_PARENTRELATIVEEDITING = 0x80031001u,
    SIGDN_FILESYSPATH = 0x80058000u,
};
using SFGAOF = ULONG;
constexpr SFGAOF SFGAO_FOLDER = 0x20000000u;
constexpr SFGAOF SFGAO_FILESYSTEM = 0x40000000u;
constexpr SFGAOF SFGAO_STREAM = 0x00400000u;

class IShellItem : public IUnknown {
public:
    virtual HRESULT GetParent(IShellItem** parent) = 0;
    // *name is allocated with CoTaskMemAlloc.
    virtual HRESULT GetDisplayName(SIGDN form, LPWSTR* name) = 0;
    // S_OK when every asked attribute is set, S_FALSE otherwise.
    virtual HRESULT GetAttributes(SFGAOF mask, SFGAOF* attributes) = 0;
    // *order 0 and S_OK for the same item, S_FALSE otherwise.
    virtual HRESULT Compare(IShellItem* other, DWORD hint, int* order) = 0;
};

class IShellItemArray : public IUnknown {
public:
    virtual HRESULT GetCount(DWORD* count) = 0;
    virtual HRESULT GetItemAt(DWORD index, IShellItem** item) = 0;
};

// Makes an item of an existing file or folder (an internal, Windows-form path);
// HRESULT_FROM_WIN32_ERROR_FILE_NOT_FOUND when there is none. 'bindContext' must be null.
HRESULT SHCreateItemFromParsingName(LPCWSTR path, void* bindContext, REFIID iid, void** out);
inline HRESULT SHCreateItemFromParsingNameW(LPCWSTR p, void* b, REFIID i, void** o) { return SHCreateItemFromParsingName(p, b, i, o); }

// The dialogs ----------------------------------------------------------------------------------
class IOleWindow : public IUnknown {
public:
    virtual HRESULT GetWindow(HWND* hwnd) = 0; // E_FAIL while the dialog is not shown
    virtual HRESULT ContextSensitiveHelp(BOOL enter) = 0;
};

class IModalWindow : public IUnknown {
public:
    // S_OK when confirmed, HRESULT_FROM_WIN32_ERROR_CANCELLED when cancelled, a failure otherwise.
    virtual HRESULT Show(HWND owner) = 0;
};

struct COMDLG_FILTERSPEC {
    LPCWSTR pszName;
    LPCWSTR pszSpec; // "*.htm;*.html"
};

using FILEOPENDIALOGOPTIONS = DWORD;
constexpr DWORD FOS_OVERWRITEPROMPT = 0x2;
constexpr DWORD FOS_STRICTFILETYPES = 0x4;
constexpr DWORD FOS_NOCHANGEDIR = 0x8;
constexpr DWORD FOS_PICKFOLDERS = 0x20;
constexpr DWORD FOS_FORCEFILESYSTEM = 0x40;
constexpr DWORD FOS_ALLNONSTORAGEITEMS = 0x80;
constexpr DWORD FOS_NOVALIDATE = 0x100;
constexpr DWORD FOS_ALLOWMULTISELECT = 0x200;
constexpr DWORD FOS_PATHMUSTEXIST = 0x800;
constexpr DWORD FOS_FILEMUSTEXIST = 0x1000;
constexpr DWORD FOS_CREATEPROMPT = 0x2000;
constexpr DWORD FOS_SHAREAWARE = 0x4000;
constexpr DWORD FOS_NOREADONLYRETURN = 0x8000;
constexpr DWORD FOS_NOTESTFILECREATE = 0x10000;
constexpr DWORD FOS_HIDEMRUPLACES = 0x20000;
constexpr DWORD FOS_HIDEPINNEDPLACES = 0x40000;
constexpr DWORD FOS_NODEREFERENCELINKS = 0x100000;
constexpr DWORD FOS_DONTADDTORECENT = 0x2000000;
constexpr DWORD FOS_FORCESHOWHIDDEN = 0x10000000;

enum FDE_OVERWRITE_RESPONSE { FDEOR_DEFAULT = 0, FDEOR_ACCEPT = 1, FDEOR_REFUSE = 2 };
enum FDE_SHAREVIOLATION_RESPONSE { FDESVR_DEFAULT = 0, FDESVR_ACCEPT = 1, FDESVR_REFUSE = 2 };

class IFileDialogEvents;

class IFileDialog : public IModalWindow {
public:
    virtual HRESULT SetFileTypes(UINT count, const COMDLG_FILTERSPEC* types) = 0;
    virtual HRESULT SetFileTypeIndex(UINT index) = 0; // 1-based
    virtual HRESULT GetFileTypeIndex(UINT* index) = 0;
    // The sink is also asked for IFileDialogControlEvents. It is held until Unadvise.
    virtual HRESULT Advise(IFileDialogEvents* events, DWORD* cookie) = 0;
    virtual HRESULT Unadvise(DWORD cookie) = 0;
    virtual HRESULT SetOptions(FILEOPENDIALOGOPTIONS options) = 0;
    virtual HRESULT GetOptions(FILEOPENDIALOGOPTIONS* options) = 0;
    virtual HRESULT SetDefaultFolder(IShellItem* folder) = 0;
    // Before Show: where the dialog opens; while it is shown: goes there now.
    virtual HRESULT SetFolder(IShellItem* folder) = 0;
    virtual HRESULT GetFolder(IShellItem** folder) = 0;
    virtual HRESULT GetCurrentSelection(IShellItem** item) = 0;
    virtual HRESULT SetFileName(LPCWSTR name) = 0;
    // While shown: the text in the name field; after: the name chosen.
    virtual HRESULT GetFileName(LPWSTR* name) = 0;
    virtual HRESULT SetTitle(LPCWSTR title) = 0;
    virtual HRESULT SetOkButtonLabel(LPCWSTR text) = 0;
    virtual HRESULT SetFileNameLabel(LPCWSTR label) = 0;
    // The item chosen (the first, for several), during OnFileOk and after a confirmed Show.
    virtual HRESULT GetResult(IShellItem** item) = 0;
    virtual HRESULT SetDefaultExtension(LPCWSTR extension) = 0; // without the dot
    // Ends a shown dialog as if cancelled, Show returning 'result'.
    virtual HRESULT Close(HRESULT result) = 0;
};

class IFileOpenDialog : public IFileDialog {
public:
    virtual HRESULT GetResults(IShellItemArray** items) = 0;
    virtual HRESULT GetSelectedItems(IShellItemArray** items) = 0;
};

class IFileSaveDialog : public IFileDialog {
public:
    // The item being saved: the dialog opens in its folder with its name.
    virtual HRESULT SetSaveAsItem(IShellItem* item) = 0;
};

enum CDCONTROLSTATEF : DWORD { CDCS_INACTIVE = 0, CDCS_ENABLED = 1, CDCS_VISIBLE = 2, CDCS_ENABLEDVISIBLE = 3 };

// Custom controls, added before Show. Control and item ids are the caller's.
class IFileDialogCustomize : public IUnknown {
public:
    virtual HRESULT AddPushButton(DWORD id, LPCWSTR label) = 0;
    virtual HRESULT AddComboBox(DWORD id) = 0; // a drop-down list
    virtual HRESULT AddCheckButton(DWORD id, LPCWSTR label, BOOL checked) = 0;
    virtual HRESULT AddEditBox(DWORD id, LPCWSTR text) = 0;
    virtual HRESULT AddSeparator(DWORD id) = 0;
    virtual HRESULT AddText(DWORD id, LPCWSTR text) = 0;
    virtual HRESULT SetControlLabel(DWORD id, LPCWSTR label) = 0;
    virtual HRESULT GetControlState(DWORD id, CDCONTROLSTATEF* state) = 0;
    virtual HRESULT SetControlState(DWORD id, CDCONTROLSTATEF state) = 0;
    virtual HRESULT GetEditBoxText(DWORD id, WCHAR** text) = 0; // CoTaskMemAlloc'd
    virtual HRESULT SetEditBoxText(DWORD id, LPCWSTR text) = 0;
    virtual HRESULT GetCheckButtonState(DWORD id, BOOL* checked) = 0;
    virtual HRESULT SetCheckButtonState(DWORD id, BOOL checked) = 0;
    virtual HRESULT AddControlItem(DWORD id, DWORD itemId, LPCWSTR label) = 0;
    virtual HRESULT RemoveControlItem(DWORD id, DWORD itemId) = 0;
    virtual HRESULT RemoveAllControlItems(DWORD id) = 0;
    virtual HRESULT GetSelectedControlItem(DWORD id, DWORD* itemId) = 0;
    virtual HRESULT SetSelectedControlItem(DWORD id, DWORD itemId) = 0;
    // A labelled row holding the controls added until EndVisualGroup.
    virtual HRESULT StartVisualGroup(DWORD id, LPCWSTR label) = 0;
    virtual HRESULT EndVisualGroup() = 0;
    // A push button made prominent sits with OK and Cancel.
    virtual HRESULT MakeProminent(DWORD id) = 0;
    virtual HRESULT SetControlItemText(DWORD id, DWORD itemId, LPCWSTR label) = 0;
};

// The caller's sink. E_NOTIMPL counts as "no opinion". OnFileOk: S_OK accepts the name, S_FALSE or
// a failure keeps the dialog open; OnFolderChanging: a failure keeps the dialog where it is.
class IFileDialogEvents : public IUnknown {
public:
    virtual HRESULT OnFileOk(IFileDialog* dialog) = 0;
    virtual HRESULT OnFolderChanging(IFileDialog* dialog, IShellItem* folder) = 0;
    virtual HRESULT OnFolderChange(IFileDialog* dialog) = 0;
    virtual HRESULT OnSelectionChange(IFileDialog* dialog) = 0;
    virtual HRESULT OnShareViolation(IFileDialog* dialog, IShellItem* item, FDE_SHAREVIOLATION_RESPONSE* response) = 0;
    virtual HRESULT OnTypeChange(IFileDialog* dialog) = 0;
    virtual HRESULT OnOverwrite(IFileDialog* dialog, IShellItem* item, FDE_OVERWRITE_RESPONSE* response) = 0;
};

class IFileDialogControlEvents : public IUnknown {
public:
    virtual HRESULT OnItemSelected(IFileDialogCustomize* customize, DWORD id, DWORD itemId) = 0;
    virtual HRESULT OnButtonClicked(IFileDialogCustomize* customize, DWORD id) = 0;
    virtual HRESULT OnCheckButtonToggled(IFileDialogCustomize* customize, DWORD id, BOOL checked) = 0;
    virtual HRESULT OnControlActivating(IFileDialogCustomize* customize, DWORD id) = 0;
};

// The folder browser -----------------------------------------------------------------------------
// An item id list here holds one internal path; it is allocated with CoTaskMemAlloc.
struct ITEMIDLIST;
using LPITEMIDLIST = ITEMIDLIST*;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using PCIDLIST_ABSOLUTE = const ITEMIDLIST*;
using LPCITEMIDLIST = const ITEMIDLIST*;

using BFFCALLBACK = int (*)(HWND dialog, UINT msg, LPARAM lParam, LPARAM data);

struct BROWSEINFOW {
    HWND hwndOwner;
    PCIDLIST_ABSOLUTE pidlRoot; // the browser stays inside it; null for everywhere
    LPWSTR pszDisplayName;      // out: the chosen folder's name (MAX_PATH characters)
    LPCWSTR lpszTitle;          // the text above the folders
    UINT ulFlags;
    BFFCALLBACK lpfn;
    LPARAM lParam;
    int iImage;
};
using BROWSEINFO = BROWSEINFOW;

constexpr UINT BIF_RETURNONLYFSDIRS = 0x0001;
constexpr UINT BIF_DONTGOBELOWDOMAIN = 0x0002;
constexpr UINT BIF_STATUSTEXT = 0x0004;
constexpr UINT BIF_EDITBOX = 0x0010;
constexpr UINT BIF_VALIDATE = 0x0020;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x0040;
constexpr UINT BIF_USENEWUI = BIF_NEWDIALOGSTYLE | BIF_EDITBOX;
constexpr UINT BIF_NONEWFOLDERBUTTON = 0x0200;
constexpr UINT BIF_BROWSEINCLUDEFILES = 0x4000;

// Callback notifications and the messages the callback may send to the browser.
constexpr UINT BFFM_INITIALIZED = 1;
constexpr UINT BFFM_SELCHANGED = 2;      // lParam: the item id list now selected
constexpr UINT BFFM_VALIDATEFAILEDW = 4; // lParam: the typed text; non-zero keeps the browser open
constexpr UINT BFFM_SETSTATUSTEXTW = WM_USER + 104;
constexpr UINT BFFM_ENABLEOK = WM_USER + 101;        // lParam: enable
constexpr UINT BFFM_SETSELECTIONW = WM_USER + 103;   // wParam TRUE: lParam is a path, FALSE: an item id list
constexpr UINT BFFM_SETOKTEXT = WM_USER + 105;       // lParam: the text
constexpr UINT BFFM_SETEXPANDED = WM_USER + 106;
constexpr UINT BFFM_SETSELECTION = BFFM_SETSELECTIONW;

// The chosen folder's item id list (free with CoTaskMemFree), or null when cancelled.
PIDLIST_ABSOLUTE SHBrowseForFolder(BROWSEINFOW* info);
inline PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* i) { return SHBrowseForFolder(i); }
// Writes the path of a folder or file item (MAX_PATH characters with the terminator).
BOOL SHGetPathFromIDList(PCIDLIST_ABSOLUTE pidl, LPWSTR path);
inline BOOL SHGetPathFromIDListW(PCIDLIST_ABSOLUTE p, LPWSTR s) { return SHGetPathFromIDList(p, s); }
PIDLIST_ABSOLUTE ILCreateFromPath(LPCWSTR path);
inline PIDLIST_ABSOLUTE ILCreateFromPathW(LPCWSTR p) { return ILCreateFromPath(p); }
void ILFree(ITEMIDLIST* pidl);

namespace win {

// For steps of tests, acting on the shown dialog as a user would: the window of custom control
// 'id' (null when there is none); a press of a custom push button or check button; a choice
// of item 'itemId' in a custom drop-down list (E_INVALIDARG when there is no such item).
HWND FileDialogCustomControl(HWND dialog, DWORD id);
HRESULT PressFileDialogButton(HWND dialog, DWORD id);
HRESULT ChooseFileDialogItem(HWND dialog, DWORD id, DWORD itemId);
// Opens a folder of the dialog's entries as a double click would ("[name]" entries).
void OpenFileDialogFolder(HWND dialog, const std::u16string& name);

} // namespace win
