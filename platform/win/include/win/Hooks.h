// Hooks: procedures that see messages before their windows do, per thread (or for every
// thread with thread id 0), newest first, each passing on with CallNextHookEx.
#pragma once

#include "base/WinTypes.h"
#include "win/WinUser.h"

struct HHOOK__ {
    int unused;
};
using HHOOK = HHOOK__*;
using HOOKPROC = LRESULT (*)(int code, WPARAM wParam, LPARAM lParam);

constexpr int WH_MSGFILTER = -1;
constexpr int WH_KEYBOARD = 2;
constexpr int WH_GETMESSAGE = 3;
constexpr int WH_CALLWNDPROC = 4;
constexpr int WH_MOUSE = 7;
constexpr int WH_CALLWNDPROCRET = 12;

constexpr int HC_ACTION = 0;
constexpr int HC_NOREMOVE = 3;

// Codes callers of CallMsgFilter pass for their own modal loops.
constexpr int MSGF_DIALOGBOX = 0;
constexpr int MSGF_MESSAGEBOX = 1;
constexpr int MSGF_MENU = 2;
constexpr int MSGF_SCROLLBAR = 5;
constexpr int MSGF_NEXTWINDOW = 6;
constexpr int MSGF_USER = 4096;

struct MOUSEHOOKSTRUCT {
    POINT pt;
    HWND hwnd;
    UINT wHitTestCode;
    ULONG_PTR dwExtraInfo;
};
struct CWPSTRUCT {
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};
struct CWPRETSTRUCT {
    LRESULT lResult;
    LPARAM lParam;
    WPARAM wParam;
    UINT message;
    HWND hwnd;
};

// WH_GETMESSAGE sees every message GetMessage/PeekMessage hand out (and may change it);
// WH_KEYBOARD and WH_MOUSE see input messages as they are removed, a nonzero answer discards
// the message; WH_CALLWNDPROC(RET) see sent messages before (after) their window procedure;
// WH_MSGFILTER sees what modal loops pass to CallMsgFilter.
HHOOK SetWindowsHookEx(int idHook, HOOKPROC proc, HINSTANCE module, DWORD threadId);
BOOL UnhookWindowsHookEx(HHOOK hook);
LRESULT CallNextHookEx(HHOOK hook, int code, WPARAM wParam, LPARAM lParam);
BOOL CallMsgFilter(LPMSG msg, int code);
inline HHOOK SetWindowsHookExW(int id, HOOKPROC p, HINSTANCE m, DWORD t) { return SetWindowsHookEx(id, p, m, t); }
inline BOOL CallMsgFilterW(LPMSG msg, int code) { return CallMsgFilter(msg, code); }
