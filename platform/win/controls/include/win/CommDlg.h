// The open and save file dialogs: our own dialog of system controls (never a host picker),
// with the fields, flags, hook notifications and results of the platform's file-name dialogs.
// Controls: 1148 the file name (a drop-down combo), 1136 the file type, 1120 the folder's
// entries, 1040 the read-only box, IDOK and IDCANCEL. Tests drive the dialog with the dialog
// steps of Dialogs.h or the helpers below.
#pragma once

#include "base/WinTypes.h"
#include "win/Controls.h"
#include "win/Dialogs.h"

#include <string>

using LPOFNHOOKPROC = UINT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

struct OPENFILENAMEW {
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCWSTR lpstrFilter;      // "Name\0*.a;*.b\0Name\0*.c\0\0"
    LPWSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;       // 1-based
    LPWSTR lpstrFile;         // in: initial name; out: the full path (or folder\0name\0name\0\0)
    DWORD nMaxFile;
    LPWSTR lpstrFileTitle;
    DWORD nMaxFileTitle;
    LPCWSTR lpstrInitialDir;
    LPCWSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCWSTR lpstrDefExt;
    LPARAM lCustData;
    LPOFNHOOKPROC lpfnHook;
    LPCWSTR lpTemplateName;
    void* pvReserved;
    DWORD dwReserved;
    DWORD FlagsEx;
};
using OPENFILENAME = OPENFILENAMEW;
using LPOPENFILENAMEW = OPENFILENAMEW*;

constexpr DWORD OFN_READONLY = 0x00000001;
constexpr DWORD OFN_OVERWRITEPROMPT = 0x00000002;
constexpr DWORD OFN_HIDEREADONLY = 0x00000004;
constexpr DWORD OFN_NOCHANGEDIR = 0x00000008;
constexpr DWORD OFN_SHOWHELP = 0x00000010;
constexpr DWORD OFN_ENABLEHOOK = 0x00000020;
constexpr DWORD OFN_ENABLETEMPLATE = 0x00000040;
constexpr DWORD OFN_NOVALIDATE = 0x00000100;
constexpr DWORD OFN_ALLOWMULTISELECT = 0x00000200;
constexpr DWORD OFN_EXTENSIONDIFFERENT = 0x00000400;
constexpr DWORD OFN_PATHMUSTEXIST = 0x00000800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x00001000;
constexpr DWORD OFN_CREATEPROMPT = 0x00002000;
constexpr DWORD OFN_NOREADONLYRETURN = 0x00008000;
constexpr DWORD OFN_EXPLORER = 0x00080000;
constexpr DWORD OFN_NODEREFERENCELINKS = 0x00100000;
constexpr DWORD OFN_ENABLESIZING = 0x00800000;
constexpr DWORD OFN_DONTADDTORECENT = 0x02000000;

// Hook notifications (WM_NOTIFY with OFNOTIFYW).
constexpr UINT CDN_FIRST = static_cast<UINT>(-601);
constexpr UINT CDN_INITDONE = CDN_FIRST;
constexpr UINT CDN_SELCHANGE = CDN_FIRST - 1;
constexpr UINT CDN_FOLDERCHANGE = CDN_FIRST - 2;
constexpr UINT CDN_HELP = CDN_FIRST - 4;
constexpr UINT CDN_FILEOK = CDN_FIRST - 5;
constexpr UINT CDN_TYPECHANGE = CDN_FIRST - 6;
struct OFNOTIFYW {
    NMHDR hdr;
    OPENFILENAMEW* lpOFN;
    LPWSTR pszFile;
};

constexpr int kFileNameControl = 1148;
constexpr int kFileTypeControl = 1136;
constexpr int kFileListControl = 1120;
constexpr int kReadOnlyControl = 1040;

// Errors of CommDlgExtendedError (0 after a cancel).
constexpr DWORD CDERR_STRUCTSIZE = 0x0001;
constexpr DWORD CDERR_INITIALIZATION = 0x0002;
constexpr DWORD FNERR_INVALIDFILENAME = 0x3002;
constexpr DWORD FNERR_BUFFERTOOSMALL = 0x3003;

// TRUE when a name was chosen (written to lpstrFile), FALSE on cancel or error.
BOOL GetOpenFileName(OPENFILENAMEW* ofn);
BOOL GetSaveFileName(OPENFILENAMEW* ofn);
inline BOOL GetOpenFileNameW(OPENFILENAMEW* o) { return GetOpenFileName(o); }
inline BOOL GetSaveFileNameW(OPENFILENAMEW* o) { return GetSaveFileName(o); }
DWORD CommDlgExtendedError();

namespace win {
// Driver steps for the next file dialog: type a name into the file-name field, choose the type
// at a 0-based index (-1 keeps it) and press OK; or press Cancel.
void QueueFileDialogAnswer(const std::u16string& name, int typeIndex = -1);
void QueueFileDialogCancel();
} // namespace win

// Printing ---------------------------------------------------------------------------------------
// The print dialog: our own dialog of system controls choosing one of the system's printers
// (win::PrinterNames), the range (all or the selection) and the number of copies. Settings go
// in and out as global-memory blocks: a DEVMODEW and a DEVNAMES. Controls: 1139 the printer,
// 1056 all, 1057 the selection, 1154 copies, IDOK and IDCANCEL; tests drive it with dialog steps.
struct PRINTDLGW {
    DWORD lStructSize;
    HWND hwndOwner;
    HGLOBAL hDevMode;  // in: settings to start from (may be null); out: the chosen printer's settings
    HGLOBAL hDevNames; // in: the printer to start from (may be null); out: the chosen printer
    HDC hDC;           // out, with PD_RETURNDC: a device context on the chosen printer
    DWORD Flags;
    WORD nFromPage;
    WORD nToPage;
    WORD nMinPage;
    WORD nMaxPage;
    WORD nCopies;
    HINSTANCE hInstance;
    LPARAM lCustData;
};
using PRINTDLG = PRINTDLGW;
using LPPRINTDLGW = PRINTDLGW*;

// Offsets (in characters, from the start of the block) of the driver, printer and port names.
struct DEVNAMES {
    WORD wDriverOffset;
    WORD wDeviceOffset;
    WORD wOutputOffset;
    WORD wDefault;
};
constexpr WORD DN_DEFAULTPRN = 0x0001;

constexpr DWORD PD_ALLPAGES = 0x00000000;
constexpr DWORD PD_SELECTION = 0x00000001;
constexpr DWORD PD_PAGENUMS = 0x00000002;
constexpr DWORD PD_NOSELECTION = 0x00000004;
constexpr DWORD PD_NOPAGENUMS = 0x00000008;
constexpr DWORD PD_COLLATE = 0x00000010;
constexpr DWORD PD_PRINTTOFILE = 0x00000020;
constexpr DWORD PD_PRINTSETUP = 0x00000040;
constexpr DWORD PD_NOWARNING = 0x00000080;
constexpr DWORD PD_RETURNDC = 0x00000100;
constexpr DWORD PD_RETURNIC = 0x00000200;
constexpr DWORD PD_RETURNDEFAULT = 0x00000400;
constexpr DWORD PD_SHOWHELP = 0x00000800;
constexpr DWORD PD_USEDEVMODECOPIES = 0x00040000;
constexpr DWORD PD_USEDEVMODECOPIESANDCOLLATE = 0x00040000;
constexpr DWORD PD_DISABLEPRINTTOFILE = 0x00080000;
constexpr DWORD PD_HIDEPRINTTOFILE = 0x00100000;

constexpr DWORD PDERR_SETUPFAILURE = 0x1001;
constexpr DWORD PDERR_NODEFAULTPRN = 0x1008;
constexpr DWORD PDERR_RETDEFFAILURE = 0x1009;
constexpr DWORD PDERR_CREATEICFAILURE = 0x100A;

constexpr int kPrinterControl = 1139;
constexpr int kPrintAllControl = 1056;
constexpr int kPrintSelectionControl = 1057;
constexpr int kCopiesControl = 1154;

// TRUE when the user chose OK (or, with PD_RETURNDEFAULT, the default printer's settings were
// returned without a dialog: hDevMode and hDevNames must then be null). FALSE on cancel
// (CommDlgExtendedError 0) or failure: no printer at all gives PDERR_NODEFAULTPRN.
BOOL PrintDlg(PRINTDLGW* pd);
inline BOOL PrintDlgW(PRINTDLGW* pd) { return PrintDlg(pd); }
