// The input method: one input context per window holding the composition (preedit) string,
// the result string, cursor and attributes. Compositions arrive as WM_IME_STARTCOMPOSITION,
// WM_IME_COMPOSITION (with GCS_* flags naming what changed) and WM_IME_ENDCOMPOSITION; a window
// that leaves them to DefWindowProc gets the result as WM_IME_CHAR and then WM_CHAR messages.
#pragma once

#include "base/WinTypes.h"
#include "win/WinGdi.h"
#include "win/WinUser.h"

struct HIMC__ {
    int unused;
};
using HIMC = HIMC__*;
using HKL = void*;

constexpr UINT WM_IME_CHAR = 0x0286;
constexpr UINT WM_IME_KEYDOWN = 0x0290;
constexpr UINT WM_IME_KEYUP = 0x0291;

constexpr DWORD GCS_COMPREADSTR = 0x0001;
constexpr DWORD GCS_COMPREADATTR = 0x0002;
constexpr DWORD GCS_COMPREADCLAUSE = 0x0004;
constexpr DWORD GCS_COMPSTR = 0x0008;
constexpr DWORD GCS_COMPATTR = 0x0010;
constexpr DWORD GCS_COMPCLAUSE = 0x0020;
constexpr DWORD GCS_CURSORPOS = 0x0080;
constexpr DWORD GCS_DELTASTART = 0x0100;
constexpr DWORD GCS_RESULTREADSTR = 0x0200;
constexpr DWORD GCS_RESULTREADCLAUSE = 0x0400;
constexpr DWORD GCS_RESULTSTR = 0x0800;
constexpr DWORD GCS_RESULTCLAUSE = 0x1000;
constexpr DWORD SCS_SETSTR = GCS_COMPREADSTR | GCS_COMPSTR;

constexpr BYTE ATTR_INPUT = 0x00;
constexpr BYTE ATTR_TARGET_CONVERTED = 0x01;
constexpr BYTE ATTR_CONVERTED = 0x02;
constexpr BYTE ATTR_TARGET_NOTCONVERTED = 0x03;

// WM_IME_NOTIFY codes (wParam); for the candidate codes lParam has bit n set for list n.
constexpr WPARAM IMN_CLOSESTATUSWINDOW = 0x0001;
constexpr WPARAM IMN_OPENSTATUSWINDOW = 0x0002;
constexpr WPARAM IMN_CHANGECANDIDATE = 0x0003;
constexpr WPARAM IMN_CLOSECANDIDATE = 0x0004;
constexpr WPARAM IMN_OPENCANDIDATE = 0x0005;
constexpr WPARAM IMN_SETCANDIDATEPOS = 0x0009;
constexpr DWORD NI_OPENCANDIDATE = 0x0010;
constexpr DWORD NI_CLOSECANDIDATE = 0x0011;
constexpr DWORD NI_SELECTCANDIDATESTR = 0x0012;
constexpr DWORD NI_CHANGECANDIDATELIST = 0x0013;
constexpr DWORD NI_COMPOSITIONSTR = 0x0015;
constexpr DWORD CPS_COMPLETE = 0x0001;
constexpr DWORD CPS_CONVERT = 0x0002;
constexpr DWORD CPS_REVERT = 0x0003;
constexpr DWORD CPS_CANCEL = 0x0004;

constexpr LONG IMM_ERROR_NODATA = -1;
constexpr LONG IMM_ERROR_GENERAL = -2;

constexpr DWORD CFS_DEFAULT = 0x0000;
constexpr DWORD CFS_RECT = 0x0001;
constexpr DWORD CFS_POINT = 0x0002;
constexpr DWORD CFS_FORCE_POSITION = 0x0020;
constexpr DWORD CFS_CANDIDATEPOS = 0x0040;
constexpr DWORD CFS_EXCLUDE = 0x0080;

constexpr UINT IME_ESC_HANJA_MODE = 0x1008;

struct COMPOSITIONFORM {
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};
struct CANDIDATEFORM {
    DWORD dwIndex;
    DWORD dwStyle;
    POINT ptCurrentPos;
    RECT rcArea;
};

HIMC ImmGetContext(HWND hwnd);
BOOL ImmReleaseContext(HWND hwnd, HIMC imc);
HIMC ImmAssociateContext(HWND hwnd, HIMC imc);
// Lengths are in bytes; strings are UTF-16, attributes one byte per character, GCS_CURSORPOS
// and GCS_DELTASTART answer the value itself.
LONG ImmGetCompositionString(HIMC imc, DWORD index, LPVOID buffer, DWORD bufferLength);
BOOL ImmSetCompositionString(HIMC imc, DWORD index, LPVOID comp, DWORD compLength, LPVOID read, DWORD readLength);
BOOL ImmNotifyIME(HIMC imc, DWORD action, DWORD index, DWORD value);
BOOL ImmGetOpenStatus(HIMC imc);
BOOL ImmSetOpenStatus(HIMC imc, BOOL open);
BOOL ImmSetCompositionWindow(HIMC imc, COMPOSITIONFORM* form);
BOOL ImmGetCompositionWindow(HIMC imc, COMPOSITIONFORM* form);
BOOL ImmSetCandidateWindow(HIMC imc, CANDIDATEFORM* form);
BOOL ImmSetCompositionFont(HIMC imc, LOGFONTW* font);
// Escapes to the keyboard layout's input method; ours knows none, so the answer is 0.
LRESULT ImmEscape(HKL layout, HIMC imc, UINT escape, LPVOID data);
HKL GetKeyboardLayout(DWORD threadId);

inline LONG ImmGetCompositionStringW(HIMC c, DWORD i, LPVOID b, DWORD l) { return ImmGetCompositionString(c, i, b, l); }
inline BOOL ImmSetCompositionStringW(HIMC c, DWORD i, LPVOID p, DWORD pl, LPVOID r, DWORD rl)
{
    return ImmSetCompositionString(c, i, p, pl, r, rl);
}
inline BOOL ImmSetCompositionFontW(HIMC c, LOGFONTW* f) { return ImmSetCompositionFont(c, f); }
inline LRESULT ImmEscapeW(HKL k, HIMC c, UINT e, LPVOID d) { return ImmEscape(k, c, e, d); }

namespace win {
// Composition input as an input method delivers it: the preedit text with its cursor (an empty
// preedit cancels an open composition), or a committed text.
void InjectComposition(const std::u16string& preedit, int cursor);
void InjectCommit(const std::u16string& text);
// The input method opens or closes its list of conversions (list 0) for the composition under
// way; the focused window hears WM_IME_NOTIFY. Ending the composition closes the list.
void InjectCandidateList(bool open);
} // namespace win
