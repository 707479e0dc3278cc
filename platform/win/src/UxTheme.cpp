// Visual styles switched off: see win/UxTheme.h.
#include "win/UxTheme.h"

#include "win/Windows.h"

BOOL IsAppThemed() { return FALSE; }
BOOL IsThemeActive() { return FALSE; }
HTHEME OpenThemeData(HWND, LPCWSTR) { return nullptr; }
HTHEME GetWindowTheme(HWND) { return nullptr; }
HRESULT CloseThemeData(HTHEME theme) { return theme ? S_OK : E_HANDLE; }
HRESULT SetWindowTheme(HWND hwnd, LPCWSTR, LPCWSTR) { return IsWindow(hwnd) ? S_OK : E_HANDLE; }
HRESULT EnableThemeDialogTexture(HWND hwnd, DWORD) { return IsWindow(hwnd) ? S_OK : E_HANDLE; }
HRESULT DrawThemeBackground(HTHEME, HDC, int, int, const RECT*, const RECT*) { return E_HANDLE; }
HRESULT DrawThemeText(HTHEME, HDC, int, int, LPCWSTR, int, DWORD, DWORD, const RECT*) { return E_HANDLE; }
HRESULT GetThemeBackgroundContentRect(HTHEME, HDC, int, int, const RECT*, RECT*) { return E_HANDLE; }
HRESULT GetThemePartSize(HTHEME, HDC, int, int, const RECT*, int, SIZE*) { return E_HANDLE; }
HRESULT GetThemeColor(HTHEME, int, int, int, COLORREF*) { return E_HANDLE; }
COLORREF GetThemeSysColor(HTHEME, int colorId) { return GetSysColor(colorId); }
HRESULT SetProcessDpiAwareness(int awareness)
{
    return awareness >= PROCESS_DPI_UNAWARE && awareness <= PROCESS_PER_MONITOR_DPI_AWARE ? S_OK : E_INVALIDARG;
}
