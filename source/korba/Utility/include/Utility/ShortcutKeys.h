// Shortcut names in their two forms: the "store" form of the menu and shortcut files
// ("Cmd+Opt+S") and the "display" form of menus and dialogs ("Ctrl+Alt+S"), with the
// translations localised shortcut files add, and the check that hides a shortcut the current
// keyboard layout cannot type or that would collide with an AltGr character.
#pragma once

#include "framework/CString.h"

#include <cstdint>

// Reasons a shortcut cannot be used.
enum ShortcutCheckReason {
    ShortcutUsable = 0,
    ShortcutDeadKey = 1,
    ShortcutAltGrCollision = 2,
    ShortcutCtrlGraveOnEastAsian = 3,
    ShortcutCharacterMissing = 4,
    ShortcutShiftMismatch = 5,
};

void AddKeyNameTranslation(const CString& storeName, const CString& displayName);
void ClearKeyNameTranslations();
bool RemoveKeyNameTranslation(const CString& displayName);

// Modifiers in the order Cmd/Ctrl, Opt/Alt, Shift, then the key.
CString NormalizeShortcut(const CString& shortcut);
// Whether the translation table knew the shortcut; 'out' is the translation (or the input),
// emptied when the layout check rejects it.
bool StoreToDisplayShortcut(const CString& shortcut, CString& out, bool alwaysCheck);
bool DisplayToStoreShortcut(const CString& shortcut, CString& out);
// 'direction' "display" or "store" (case-sensitive); other directions return the text.
CString ConvertShortcut(const CString& shortcut, const CString& direction);

// True when the shortcut cannot be used; 'reason' says why.
bool CheckShortcutKey(char16_t keyCharacter, bool ctrl, bool alt, bool shift, int& reason);
// For 'A'-'Z' the character itself; else the layout's key, or -1 when it has none.
void GetKeyForCharacter(char16_t character, int& virtualKey, bool& needsShift, bool& needsCtrlAlt);
void InitKeyTable();
// The first key-table character typed with Shift on the key, or 0.
char16_t LookupShiftedKeyChar(int virtualKey);

bool GetKeyboardLocaleName(CString& name, bool useCache);
bool ComputeKeyboardLocaleName(CString& name, bool remember);
