#include "Utility/ShortcutKeys.h"

#include "Utility/KeyboardLayout.h"

#include <map>
#include <string>

namespace {

using Text = std::u16string;

std::map<Text, Text>& StoreToDisplay()
{
    static std::map<Text, Text> table;
    return table;
}

std::map<Text, Text>& DisplayToStore()
{
    static std::map<Text, Text> table;
    return table;
}

struct KeyEntry {
    char16_t character;
    uint16_t virtualKey;
    int needsCtrlAlt;
    int needsShift;
};

// One entry per printable ASCII character that is not a letter, in code order.
std::vector<KeyEntry>& KeyTable()
{
    static std::vector<KeyEntry> table = [] {
        std::vector<KeyEntry> entries;
        for (char16_t c = 0x21; c <= 0x7E; ++c) {
            if ((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z'))
                continue;
            const int16_t scan = TableKeyboardLayout::UnitedStates().VkKeyScan(c);
            entries.push_back({c, static_cast<uint16_t>(scan & 0xFF), 0, (scan >> 8) & 1});
        }
        return entries;
    }();
    return table;
}

// The unshifted characters of the United States pairs.
const char16_t kUnitedStatesUnshifted[] = u"`-=[]\\;',./1234567890";

Text g_localeName;

Text Str(const CString& text)
{
    return Text(static_cast<const char16_t*>(text));
}

bool Contains(const Text& text, const char16_t* part)
{
    return text.find(part) != Text::npos;
}

void ReplaceAll(Text& text, const Text& from, const Text& to)
{
    for (size_t at = text.find(from); at != Text::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

bool IsDigit(uint32_t c)
{
    return c >= u'0' && c <= u'9';
}

uint32_t LayoutHandle()
{
    return GetKeyboardLayout().GetLayoutHandle();
}

uint16_t LanguageId()
{
    return static_cast<uint16_t>(LayoutHandle() & 0xFFFF);
}

uint16_t PrimaryLanguage()
{
    return static_cast<uint16_t>(LayoutHandle() & 0xFF);
}

uint16_t LayoutHighWord()
{
    return static_cast<uint16_t>(LayoutHandle() >> 16);
}

bool InRanges(char16_t c, const char16_t* singles, char16_t firstDigit = 0, char16_t lastDigit = 0)
{
    if (firstDigit && c >= firstDigit && c <= lastDigit)
        return true;
    return std::char_traits<char16_t>::find(singles, std::char_traits<char16_t>::length(singles), c) != nullptr;
}

// The key characters whose Ctrl+Alt shortcut collides with an AltGr character on layouts of
// the primary language.
bool CollidesWithAltGr(char16_t c)
{
    const uint16_t primary = PrimaryLanguage(), language = LanguageId(), high = LayoutHighWord();
    switch (primary) {
    case 3: case 10: return InRanges(c, u"56E");
    case 5: case 8: case 12: case 16: case 37: case 39: return InRanges(c, u"5E");
    case 6: case 11: case 20: case 29: case 56: return InRanges(c, u"35EM");
    case 15: return InRanges(c, u"5EM");
    case 7: return language == 2055 ? InRanges(c, u"E", u'1', u'7') : InRanges(c, u"23EMQ");
    case 14: return InRanges(c, u"ADEIJKLSU", u'0', u'9');
    case 19: return language != 2067 && InRanges(c, u"CERS", u'1', u'9');
    case 21:
        if (high == 0xF007)
            return InRanges(c, u"BMNQUVW", u'0', u'9');
        if (high == 0x0415)
            return InRanges(c, u"ACELNOSUXZ");
        return false;
    case 22: return language == 1046 ? InRanges(c, u"CEQW", u'1', u'6') : InRanges(c, u"345E");
    case 24: return InRanges(c, u"DKLMS", u'0', u'9');
    case 26: return InRanges(c, u"EKLM", u'0', u'9');
    case 27: return InRanges(c, u"DEKLPS", u'0', u'9');
    case 31:
        if (high == 0x041F)
            return InRanges(c, u"25AEQS");
        if (high == 0xF014)
            return InRanges(c, u"EF", u'0', u'9');
        return false;
    default: return false;
    }
}

// The key after the last '+' ('+' itself for "...++"); false when there is no '+'.
bool ShortcutKey(const Text& text, Text& key)
{
    const size_t plus = text.rfind(u'+');
    if (plus == Text::npos)
        return false;
    if (plus > 0 && text[plus - 1] == u'+')
        key = u"+";
    else
        key = text.substr(plus + 1);
    return true;
}

} // namespace

void AddKeyNameTranslation(const CString& storeName, const CString& displayName)
{
    StoreToDisplay()[Str(storeName)] = Str(displayName);
    DisplayToStore()[Str(displayName)] = Str(storeName);
}

void ClearKeyNameTranslations()
{
    StoreToDisplay().clear();
    DisplayToStore().clear();
}

bool RemoveKeyNameTranslation(const CString& displayName)
{
    auto it = DisplayToStore().find(Str(NormalizeShortcut(displayName)));
    if (it == DisplayToStore().end())
        return false;
    StoreToDisplay().erase(it->second);
    DisplayToStore().erase(Str(displayName));
    return true;
}

CString NormalizeShortcut(const CString& shortcut)
{
    const Text text = Str(shortcut);
    Text result;
    if (Contains(text, u"Cmd"))
        result += u"Cmd+";
    else if (Contains(text, u"Ctrl"))
        result += u"Ctrl+";
    if (Contains(text, u"Opt"))
        result += u"Opt+";
    else if (Contains(text, u"Alt"))
        result += u"Alt+";
    if (Contains(text, u"Shift"))
        result += u"Shift+";
    if (result.empty())
        return shortcut;
    const size_t plus = text.rfind(u'+');
    if (Contains(text, u"++"))
        result += text.substr(plus);
    else
        result += text.substr(plus == Text::npos ? 0 : plus + 1);
    return CString(result.c_str());
}

bool StoreToDisplayShortcut(const CString& shortcut, CString& out, bool alwaysCheck)
{
    out = shortcut;
    bool found = false;
    if (!StoreToDisplay().empty()) {
        auto it = StoreToDisplay().find(Str(NormalizeShortcut(shortcut)));
        if (it != StoreToDisplay().end()) {
            out = it->second.c_str();
            found = true;
            if (!alwaysCheck)
                return true;
        }
    }
    const Text text = Str(out);
    Text key;
    if (!ShortcutKey(text, key) || key.size() != 1)
        return found;
    const bool alt = Contains(text, u"Opt") || Contains(text, u"Alt");
    const bool ctrl = Contains(text, u"Cmd") || Contains(text, u"Ctrl");
    const bool shift = Contains(text, u"Shift");
    int reason = 0;
    if (CheckShortcutKey(key[0], ctrl, alt, shift, reason) && !(found && reason == ShortcutShiftMismatch))
        out.Empty();
    return found;
}

bool DisplayToStoreShortcut(const CString& shortcut, CString& out)
{
    auto it = DisplayToStore().find(Str(NormalizeShortcut(shortcut)));
    if (it == DisplayToStore().end()) {
        out = shortcut;
        return false;
    }
    out = it->second.c_str();
    return true;
}

CString ConvertShortcut(const CString& shortcut, const CString& direction)
{
    const Text way = Str(direction);
    CString out;
    if (way == u"display") {
        StoreToDisplayShortcut(shortcut, out, true);
        Text text = Str(out);
        ReplaceAll(text, u"Cmd", u"Ctrl");
        ReplaceAll(text, u"Opt", u"Alt");
        return CString(text.c_str());
    }
    if (way == u"store") {
        if (DisplayToStoreShortcut(shortcut, out))
            return out;
        Text text = Str(shortcut);
        ReplaceAll(text, u"Ctrl", u"Cmd");
        ReplaceAll(text, u"Alt", u"Opt");
        DisplayToStoreShortcut(CString(text.c_str()), out);
        return out;
    }
    return shortcut;
}

void GetKeyForCharacter(char16_t character, int& virtualKey, bool& needsShift, bool& needsCtrlAlt)
{
    needsShift = false;
    needsCtrlAlt = false;
    if (character >= u'A' && character <= u'Z') {
        virtualKey = character;
        return;
    }
    const int16_t scan = GetKeyboardLayout().VkKeyScan(character);
    if (scan == -1) {
        virtualKey = -1;
        return;
    }
    const int state = (scan >> 8) & 0xFF;
    needsShift = (state & 1) != 0;
    needsCtrlAlt = state >= 6;
    virtualKey = scan & 0xFF;
    CString locale;
    GetKeyboardLocaleName(locale, true);
    const Text name = Str(locale);
    if (character == u'[' && name.compare(0, 2, u"he") == 0)
        virtualKey = 221;
    if (virtualKey == 226 && name.compare(0, 2, u"el") == 0) {
        virtualKey = needsShift ? 190 : 188;
        needsShift = true;
    }
}

void InitKeyTable()
{
    for (KeyEntry& entry : KeyTable()) {
        int key = 0;
        bool shift = false, ctrlAlt = false;
        GetKeyForCharacter(entry.character, key, shift, ctrlAlt);
        entry.virtualKey = static_cast<uint16_t>(key);
        entry.needsShift = shift;
        entry.needsCtrlAlt = ctrlAlt;
    }
}

char16_t LookupShiftedKeyChar(int virtualKey)
{
    for (const KeyEntry& entry : KeyTable()) {
        if (entry.virtualKey == virtualKey && entry.needsShift)
            return entry.character;
    }
    return 0;
}

bool CheckShortcutKey(char16_t keyCharacter, bool ctrl, bool alt, bool shift, int& reason)
{
    reason = ShortcutUsable;
    int key = keyCharacter;
    bool needsShift = false, needsCtrlAlt = false;
    if (!(keyCharacter >= u'A' && keyCharacter <= u'Z')) {
        GetKeyForCharacter(keyCharacter, key, needsShift, needsCtrlAlt);
        if (key == -1) {
            reason = ShortcutCharacterMissing;
            return true;
        }
    }
    if (needsCtrlAlt && !(ctrl && alt && shift)) {
        reason = ShortcutAltGrCollision;
        return true;
    }
    const uint32_t mapped = GetKeyboardLayout().MapVirtualKeyToChar(static_cast<uint16_t>(key));
    if (mapped == 0 || (mapped & KeyboardLayout::kDeadKey)) {
        reason = ShortcutDeadKey;
        return true;
    }
    const uint32_t plain = mapped & 0xFFFF;
    const bool japanese = LanguageId() == 1041;
    if (needsShift) {
        if (japanese && keyCharacter == u'`') {
            // typed with Shift on Japanese keyboards, and usable
        } else if (shift) {
            if (IsDigit(plain))
                reason = ShortcutShiftMismatch;
        } else if (keyCharacter != plain && !IsDigit(keyCharacter)) {
            reason = ShortcutShiftMismatch;
        }
    } else if (PrimaryLanguage() != 9) {
        const char16_t shifted = LookupShiftedKeyChar(key);
        if (shift) {
            if (shifted == u'>')
                reason = ShortcutShiftMismatch;
            else if (japanese && shifted == u'=')
                ;
            else if (!IsDigit(keyCharacter) && shifted &&
                     std::char_traits<char16_t>::find(kUnitedStatesUnshifted, 21, shifted))
                reason = ShortcutShiftMismatch;
        } else if (IsDigit(shifted)) {
            reason = ShortcutShiftMismatch;
        }
    }
    if (reason)
        return true;
    if (ctrl && !alt && keyCharacter == u'`' && (LanguageId() == 2052 || japanese)) {
        reason = ShortcutCtrlGraveOnEastAsian;
        return true;
    }
    if (ctrl && alt && !shift) {
        for (const KeyEntry& entry : KeyTable()) {
            if (entry.virtualKey == key && entry.needsCtrlAlt) {
                reason = ShortcutAltGrCollision;
                return true;
            }
        }
        if (CollidesWithAltGr(keyCharacter)) {
            reason = ShortcutAltGrCollision;
            return true;
        }
    }
    return false;
}

bool ComputeKeyboardLocaleName(CString& name, bool remember)
{
    Text text = GetKeyboardLayout().GetLanguageName();
    for (char16_t& c : text) {
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c + 0x20);
    }
    const uint16_t high = LayoutHighWord();
    if (high == 0xF014)
        text = u"tr-f";
    else if (high == 0x0415)
        text = u"pl-pro";
    if (text.compare(0, 5, u"fr-be") == 0)
        text.replace(0, 2, u"nl");
    else if (text.compare(0, 5, u"zh-sg") == 0)
        text.replace(3, 2, u"cn");
    name = text.c_str();
    if (remember && g_localeName != text)
        g_localeName = text;
    return !text.empty();
}

bool GetKeyboardLocaleName(CString& name, bool useCache)
{
    if (useCache && !g_localeName.empty()) {
        name = g_localeName.c_str();
        return true;
    }
    return ComputeKeyboardLocaleName(name, false);
}
