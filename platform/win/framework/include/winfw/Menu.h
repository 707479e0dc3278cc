// Menus and accelerator tables: our own model behind HMENU/HACCEL (items with id, text, state,
// submenu and owner-draw data), the window's menu bar, and CMenu over it. The window system
// draws nothing here: frames show the bar, popups run on our own message loop.
#pragma once

#include "framework/CString.h"
#include "framework/Geometry.h"
#include "win/Windows.h"

#include <functional>
#include <vector>

class CWnd;

// Item flags (AppendMenu/InsertMenu/ModifyMenu) and states (GetMenuState).
constexpr UINT MF_STRING = 0x0000;
constexpr UINT MF_BYCOMMAND = 0x0000;
constexpr UINT MF_ENABLED = 0x0000;
constexpr UINT MF_UNCHECKED = 0x0000;
constexpr UINT MF_GRAYED = 0x0001;
constexpr UINT MF_DISABLED = 0x0002;
constexpr UINT MF_CHECKED = 0x0008;
constexpr UINT MF_POPUP = 0x0010;
constexpr UINT MF_OWNERDRAW = 0x0100;
constexpr UINT MF_BYPOSITION = 0x0400;
constexpr UINT MF_SEPARATOR = 0x0800;
constexpr UINT MF_DEFAULT = 0x1000;
constexpr UINT MF_HILITE = 0x0080;
constexpr UINT MF_MOUSESELECT = 0x8000;
constexpr UINT MFT_RADIOCHECK = 0x0200;
constexpr UINT MF_RADIOCHECK = MFT_RADIOCHECK;

// TrackPopupMenu
constexpr UINT TPM_LEFTBUTTON = 0x0000;
constexpr UINT TPM_RIGHTBUTTON = 0x0002;
constexpr UINT TPM_LEFTALIGN = 0x0000;
constexpr UINT TPM_CENTERALIGN = 0x0004;
constexpr UINT TPM_RIGHTALIGN = 0x0008;
constexpr UINT TPM_NONOTIFY = 0x0080;
constexpr UINT TPM_RETURNCMD = 0x0100;

// Accelerators
constexpr BYTE FVIRTKEY = 0x01;
constexpr BYTE FNOINVERT = 0x02;
constexpr BYTE FSHIFT = 0x04;
constexpr BYTE FCONTROL = 0x08;
constexpr BYTE FALT = 0x10;
struct ACCEL {
    BYTE fVirt;
    WORD key;
    WORD cmd;
};
using LPACCEL = ACCEL*;

HMENU CreateMenu();
HMENU CreatePopupMenu();
BOOL DestroyMenu(HMENU menu); // destroys its submenus too
BOOL IsMenu(HMENU menu);
BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text);
BOOL RemoveMenu(HMENU menu, UINT position, UINT flags); // keeps a submenu alive
BOOL DeleteMenu(HMENU menu, UINT position, UINT flags); // destroys a submenu
int GetMenuItemCount(HMENU menu);
UINT GetMenuItemID(HMENU menu, int pos);   // 0xFFFFFFFF for a submenu, 0 for a separator
HMENU GetSubMenu(HMENU menu, int pos);
UINT GetMenuState(HMENU menu, UINT item, UINT flags); // 0xFFFFFFFF when there is no such item
int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags);
UINT EnableMenuItem(HMENU menu, UINT item, UINT enable); // previous state or 0xFFFFFFFF
DWORD CheckMenuItem(HMENU menu, UINT item, UINT check);
BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags);
BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition);
ULONG_PTR GetMenuItemData(HMENU menu, UINT item, UINT flags);
BOOL SetMenuItemData(HMENU menu, UINT item, UINT flags, ULONG_PTR data);

// The menu bar of a top-level window.
HMENU GetMenu(HWND hwnd);
BOOL SetMenu(HWND hwnd, HMENU menu);
BOOL DrawMenuBar(HWND hwnd);
// Bar item rectangles in screen coordinates: items laid out left to right in the band above
// the client area, each as wide as its text at the fixed test metrics (an owner-draw item as
// wide as the window's WM_MEASUREITEM says; the window paints it on WM_DRAWITEM).
BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rc);

namespace wz {
// The menu bar band of a top-level window with a menu: its items' rectangles in window
// coordinates, and drawing. Frames reserve the band in their non-client area.
int MenuBarHeight();
std::vector<RECT> MenuBarItemRects(HWND hwnd, HMENU menu);
void DrawMenuBarBand(HWND hwnd, HMENU menu);
// The bar item under a screen point, or -1.
int MenuBarItemFromPoint(HWND hwnd, HMENU menu, POINT screen);
// Shows 'menu' as a popup at a screen point and tracks it with mouse and keys until an item
// is chosen (its command id, from any level) or the menu is cancelled (0). Submenus open
// beside their row on hover, click, Right or Enter (each after WM_INITMENUPOPUP to the owner)
// and close with Left or Esc. Owner-draw items are measured (WM_MEASUREITEM) when the popup
// opens and painted by the owner (WM_DRAWITEM). With 'navigate', Left in the first level and
// Right on an item without a submenu close the popup and report -1 or +1 there (moving along
// a menu bar); 'selectFirst' highlights the first item, as a menu opened from the keyboard does.
// A letter or digit takes the item with that mnemonic. 'align' (TPM_CENTERALIGN,
// TPM_RIGHTALIGN) says which part of the popup 'at' is; popups stay on the monitor.
UINT RunPopupMenu(HMENU menu, HWND owner, POINT at, int* navigate = nullptr, bool selectFirst = false,
                  UINT align = 0);
// The bar item whose mnemonic ("&F") is 'ch', or -1.
int MenuBarItemFromMnemonic(HMENU menu, char16_t ch);
} // namespace wz

// Pops a menu up on our own modal loop. Sends WM_ENTERMENULOOP, WM_INITMENUPOPUP (so update
// handlers run before items are read), WM_MENUSELECT for the item chosen and
// WM_MENUSELECT(0xFFFF, null) and WM_EXITMENULOOP on close. The chosen command is posted to
// 'owner' as WM_COMMAND, or returned with TPM_RETURNCMD. With no human at hand the choice
// comes from the installed menu driver (see SetMenuDriver); without one the popup shows on
// screen and is tracked with mouse and keyboard.
BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int reserved, HWND owner, const RECT* rc);

// Answers TrackPopupMenu/menu-bar loops without a screen: returns the command chosen (0 to
// cancel). A command inside a submenu is taken as a user reaching it would: each submenu on
// the way gets its WM_INITMENUPOPUP first. Null restores the interactive loop.
using MenuDriver = std::function<UINT(HMENU menu, HWND owner)>;
void SetMenuDriver(MenuDriver driver);

HACCEL CreateAcceleratorTable(LPACCEL accel, int count);
BOOL DestroyAcceleratorTable(HACCEL accel);
int CopyAcceleratorTable(HACCEL accel, LPACCEL out, int count);
// A key message matching the table becomes WM_COMMAND(MAKEWPARAM(cmd, 1), 0) to 'hwnd'.
int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg);

// A loaded menu from the resource bundle; the caller owns it.
HMENU LoadMenu(HINSTANCE instance, LPCWSTR name);
HACCEL LoadAccelerators(HINSTANCE instance, LPCWSTR name);

class CMenu {
public:
    CMenu() = default;
    virtual ~CMenu();
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;

    HMENU m_hMenu = nullptr;
    operator HMENU() const { return m_hMenu; }
    HMENU GetSafeHmenu() const { return m_hMenu; }

    // A wrapper for a handle, valid until the next idle clean-up (owned by the thread).
    static CMenu* FromHandle(HMENU menu);
    static void DeleteTempMap();

    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL CreateMenu();
    BOOL CreatePopupMenu();
    BOOL LoadMenu(UINT id);
    BOOL DestroyMenu();

    BOOL AppendMenu(UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::AppendMenu(m_hMenu, flags, id, text); }
    BOOL InsertMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::InsertMenu(m_hMenu, pos, flags, id, text); }
    BOOL ModifyMenu(UINT pos, UINT flags, UINT_PTR id = 0, LPCWSTR text = nullptr) { return ::ModifyMenu(m_hMenu, pos, flags, id, text); }
    BOOL RemoveMenu(UINT pos, UINT flags) { return ::RemoveMenu(m_hMenu, pos, flags); }
    BOOL DeleteMenu(UINT pos, UINT flags) { return ::DeleteMenu(m_hMenu, pos, flags); }
    UINT GetMenuItemCount() const { return static_cast<UINT>(::GetMenuItemCount(m_hMenu)); }
    UINT GetMenuItemID(int pos) const { return ::GetMenuItemID(m_hMenu, pos); }
    UINT GetMenuState(UINT id, UINT flags) const { return ::GetMenuState(m_hMenu, id, flags); }
    int GetMenuString(UINT id, CString& text, UINT flags) const;
    CMenu* GetSubMenu(int pos) const;
    UINT EnableMenuItem(UINT id, UINT enable) { return ::EnableMenuItem(m_hMenu, id, enable); }
    UINT CheckMenuItem(UINT id, UINT check) { return ::CheckMenuItem(m_hMenu, id, check); }
    BOOL TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rc = nullptr);
};
