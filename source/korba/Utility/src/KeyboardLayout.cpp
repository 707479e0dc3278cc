#include "Utility/KeyboardLayout.h"

#include "Utility/ShortcutKeys.h"

#include <algorithm>

TableKeyboardLayout::TableKeyboardLayout(uint32_t layoutHandle, std::u16string languageName, std::vector<Key> keys,
                                         std::vector<uint8_t> deadKeys)
    : m_handle(layoutHandle), m_language(std::move(languageName)), m_keys(std::move(keys)),
      m_deadKeys(std::move(deadKeys))
{
}

int16_t TableKeyboardLayout::VkKeyScan(char16_t c) const
{
    for (const Key& key : m_keys) {
        if (key.character == c)
            return static_cast<int16_t>((key.shiftState << 8) | key.virtualKey);
    }
    const bool listed = [&] {
        for (const Key& key : m_keys) {
            if (key.character >= u'A' && key.character <= u'Z')
                return true;
        }
        return false;
    }();
    if (!listed) {
        if (c >= u'a' && c <= u'z')
            return static_cast<int16_t>(c - u'a' + 'A');
        if (c >= u'A' && c <= u'Z')
            return static_cast<int16_t>(0x100 | c);
    }
    return -1;
}

uint32_t TableKeyboardLayout::MapVirtualKeyToChar(uint16_t virtualKey) const
{
    const bool dead = std::find(m_deadKeys.begin(), m_deadKeys.end(), virtualKey) != m_deadKeys.end();
    uint32_t plain = 0;
    for (const Key& key : m_keys) {
        if (key.virtualKey == virtualKey && key.shiftState == 0) {
            plain = key.character >= u'a' && key.character <= u'z' ? key.character - 0x20 : key.character;
            break;
        }
    }
    if (!plain && virtualKey >= 'A' && virtualKey <= 'Z' && VkKeyScan(static_cast<char16_t>(virtualKey + 0x20)) ==
                                                             static_cast<int16_t>(virtualKey))
        plain = virtualKey;
    return dead ? (plain | kDeadKey) : plain;
}

const TableKeyboardLayout& TableKeyboardLayout::UnitedStates()
{
    static const TableKeyboardLayout layout = [] {
        std::vector<Key> keys = {
            {u'`', 0xC0, 0}, {u'~', 0xC0, 1}, {u'-', 0xBD, 0}, {u'_', 0xBD, 1}, {u'=', 0xBB, 0},
            {u'+', 0xBB, 1}, {u'[', 0xDB, 0}, {u'{', 0xDB, 1}, {u']', 0xDD, 0}, {u'}', 0xDD, 1},
            {u'\\', 0xDC, 0}, {u'|', 0xDC, 1}, {u';', 0xBA, 0}, {u':', 0xBA, 1}, {u'\'', 0xDE, 0},
            {u'"', 0xDE, 1}, {u',', 0xBC, 0}, {u'<', 0xBC, 1}, {u'.', 0xBE, 0}, {u'>', 0xBE, 1},
            {u'/', 0xBF, 0}, {u'?', 0xBF, 1},
        };
        const char16_t shifted[] = u")!@#$%^&*(";
        for (int digit = 0; digit < 10; ++digit) {
            keys.push_back({static_cast<char16_t>(u'0' + digit), static_cast<uint8_t>('0' + digit), 0});
            keys.push_back({shifted[digit], static_cast<uint8_t>('0' + digit), 1});
        }
        return TableKeyboardLayout(0x04090409u, u"en-us", std::move(keys));
    }();
    return layout;
}

namespace {
const KeyboardLayout* g_layout = nullptr;
}

void SetKeyboardLayout(const KeyboardLayout* layout)
{
    g_layout = layout;
    CString name;
    ComputeKeyboardLocaleName(name, true);
    InitKeyTable();
}

const KeyboardLayout& GetKeyboardLayout()
{
    return g_layout ? *g_layout : TableKeyboardLayout::UnitedStates();
}
