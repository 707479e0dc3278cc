// The dialog manager: dialogs ("#32770") made from templates of the resource bundle or built in
// memory, modal runs on the window system's own GetMessage loop, keyboard navigation
// (IsDialogMessage: Tab, Enter, Esc, arrows in radio groups, mnemonics), the item helpers, and
// message boxes with an answer queue for tests.
#pragma once

#include "base/WinTypes.h"
#include "resources/ResourceData.h"
#include "win/Controls.h"
#include "win/WinUser.h"

#include <functional>
#include <string>

using DLGPROC = INT_PTR (*)(HWND, UINT, WPARAM, LPARAM);

inline constexpr char16_t WC_DIALOG[] = u"#32770";

constexpr DWORD DS_ABSALIGN = 0x0001;
constexpr DWORD DS_SETFONT = 0x0040;
constexpr DWORD DS_MODALFRAME = 0x0080;
constexpr DWORD DS_NOIDLEMSG = 0x0100;
constexpr DWORD DS_CONTROL = 0x0400;
constexpr DWORD DS_CENTER = 0x0800;

constexpr int DWLP_MSGRESULT = 0;
constexpr int DWLP_DLGPROC = 8;
constexpr int DWLP_USER = 16;
constexpr int DLGWINDOWEXTRA = 30;

constexpr UINT WM_NEXTDLGCTL = 0x0028;
constexpr UINT DM_GETDEFID = WM_USER + 0;
constexpr UINT DM_SETDEFID = WM_USER + 1;
constexpr WORD DC_HASDEFID = 0x534B;

// Creation ---------------------------------------------------------------------------------------
// A template is the resource bundle's dialog structure (dialog units; controls by class name).
// 'instance' names the bundle (res::ModuleHandle) or nullptr for the current resource module;
// 'name' is MAKEINTRESOURCE(id).
HWND CreateDialogIndirectParam(HINSTANCE instance, const res::ResDialog& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM initParam);
HWND CreateDialogParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM initParam);
inline HWND CreateDialog(HINSTANCE i, LPCWSTR n, HWND o, DLGPROC p) { return CreateDialogParam(i, n, o, p, 0); }
// Modal: disables the owner, runs the dialog's loop until EndDialog, re-enables and reactivates
// the owner and returns the EndDialog result; -1 when the dialog cannot be made.
INT_PTR DialogBoxIndirectParam(HINSTANCE instance, const res::ResDialog& dialogTemplate, HWND owner, DLGPROC proc,
                               LPARAM initParam);
INT_PTR DialogBoxParam(HINSTANCE instance, LPCWSTR name, HWND owner, DLGPROC proc, LPARAM initParam);
inline INT_PTR DialogBox(HINSTANCE i, LPCWSTR n, HWND o, DLGPROC p) { return DialogBoxParam(i, n, o, p, 0); }
BOOL EndDialog(HWND dialog, INT_PTR result);
LRESULT DefDlgProc(HWND dialog, UINT msg, WPARAM wParam, LPARAM lParam);

// Navigation -------------------------------------------------------------------------------------
BOOL IsDialogMessage(HWND dialog, LPMSG msg);
HWND GetNextDlgTabItem(HWND dialog, HWND control, BOOL previous);
HWND GetNextDlgGroupItem(HWND dialog, HWND control, BOOL previous);
BOOL MapDialogRect(HWND dialog, LPRECT rc);
LONG GetDialogBaseUnits();

// Items ------------------------------------------------------------------------------------------
BOOL SetDlgItemText(HWND dialog, int id, LPCWSTR text);
UINT GetDlgItemText(HWND dialog, int id, LPWSTR buffer, int maxCount);
BOOL SetDlgItemInt(HWND dialog, int id, UINT value, BOOL isSigned);
UINT GetDlgItemInt(HWND dialog, int id, BOOL* translated, BOOL isSigned);
BOOL CheckDlgButton(HWND dialog, int id, UINT check);
UINT IsDlgButtonChecked(HWND dialog, int id);
BOOL CheckRadioButton(HWND dialog, int firstId, int lastId, int checkId);
LRESULT SendDlgItemMessage(HWND dialog, int id, UINT msg, WPARAM wParam, LPARAM lParam);

// Message boxes ----------------------------------------------------------------------------------
// Message-box types and answers (MB_*, ID*) come with win/WinUser.h.

// A dialog with the text, the icon's mark and the button set of 'type'; returns the id of the
// button pressed (Esc and the close box answer IDCANCEL only where a Cancel button exists, or
// IDOK for a lone OK). 0 when the box cannot be made.
int MessageBox(HWND owner, LPCWSTR text, LPCWSTR caption, UINT type);
inline int MessageBoxW(HWND o, LPCWSTR t, LPCWSTR c, UINT ty) { return MessageBox(o, t, c, ty); }

namespace win {

// What a test sees of a message box that is up: its window, text, caption and type.
struct MessageBoxInfo {
    HWND hwnd;
    std::u16string text;
    std::u16string caption;
    UINT type;
};
// Scripted answers: each box shown takes the next queued step once it is up and idle. A step
// returns the button id to press (the press goes through the box's own loop as a click), or 0 to
// leave the box to keyboard input. With the queue empty, boxes wait for input as usual.
using MessageBoxStep = std::function<int(const MessageBoxInfo&)>;
void QueueMessageBoxAnswer(int buttonId);
void QueueMessageBoxStep(MessageBoxStep step);
void ClearMessageBoxAnswers();
size_t PendingMessageBoxAnswers();

// Scripted dialog steps for any modal dialog (DialogBox*): the next step runs once the dialog is
// up and its queue is idle, with the dialog's handle; keys and clicks it injects are handled by
// the dialog's loop like a user's.
using DialogStep = std::function<void(HWND dialog)>;
void QueueDialogStep(DialogStep step);
void ClearDialogSteps();

} // namespace win
