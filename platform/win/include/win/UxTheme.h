// Visual styles as a system with themes switched off presents them: no theme is active, theme
// handles are never handed out, and the calls that take one fail with E_HANDLE, so callers take
// their classic-drawing paths. System colours still answer through GetThemeSysColor.
#pragma once

#include "base/WinTypes.h"

using HTHEME = void*;

BOOL IsAppThemed();
BOOL IsThemeActive();
HTHEME OpenThemeData(HWND hwnd, LPCWSTR classList);
HTHEME GetWindowTheme(HWND hwnd);
HRESULT CloseThemeData(HTHEME theme);
HRESULT SetWindowTheme(HWND hwnd, LPCWSTR subAppName, LPCWSTR subIdList);
HRESULT EnableThemeDialogTexture(HWND hwnd, DWORD flags);
HRESULT DrawThemeBackground(HTHEME theme, HDC hdc, int part, int state, const RECT* rc, const RECT* clip);
HRESULT DrawThemeText(HTHEME theme, HDC hdc, int part, int state, LPCWSTR text, int count, DWORD flags, DWORD flags2,
                      const RECT* rc);
HRESULT GetThemeBackgroundContentRect(HTHEME theme, HDC hdc, int part, int state, const RECT* bounds, RECT* content);
HRESULT GetThemePartSize(HTHEME theme, HDC hdc, int part, int state, const RECT* rc, int sizeKind, SIZE* size);
HRESULT GetThemeColor(HTHEME theme, int part, int state, int prop, COLORREF* color);
COLORREF GetThemeSysColor(HTHEME theme, int colorId);

// Per-monitor DPI awareness requests are accepted; the display model decides the DPI.
constexpr int PROCESS_DPI_UNAWARE = 0;
constexpr int PROCESS_SYSTEM_DPI_AWARE = 1;
constexpr int PROCESS_PER_MONITOR_DPI_AWARE = 2;
HRESULT SetProcessDpiAwareness(int awareness);
