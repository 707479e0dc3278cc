// The questions the shortcut code asks of the current keyboard layout, behind an interface so
// that any layout model can answer them. The default model is a United States layout.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

class KeyboardLayout {
public:
    // Marks a dead key in MapVirtualKeyToChar's answer.
    static constexpr uint32_t kDeadKey = 0x80000000u;

    virtual ~KeyboardLayout() = default;
    // The key that types 'c' in the low byte and its shift state (1 Shift, 2 Ctrl, 4 Alt) in
    // the high byte; -1 when the layout cannot type it.
    virtual int16_t VkKeyScan(char16_t c) const = 0;
    // The character the key types without modifiers (upper case for letters), with kDeadKey
    // set for a dead key; 0 when it types none.
    virtual uint32_t MapVirtualKeyToChar(uint16_t virtualKey) const = 0;
    // Layout handle: language id in the low word, layout (device) id in the high word.
    virtual uint32_t GetLayoutHandle() const = 0;
    // RFC 1766 name of the layout's language ("de-ch"), as the conversion service names it.
    virtual std::u16string GetLanguageName() const = 0;
};

// A layout described by a table of the characters it types.
class TableKeyboardLayout : public KeyboardLayout {
public:
    struct Key {
        char16_t character;
        uint8_t virtualKey;
        uint8_t shiftState;   // 0 plain, 1 Shift, 6 Ctrl+Alt (AltGr), 7 Shift+AltGr
    };

    // Letters 'A'-'Z' need not be listed: they are on their own keys unless 'keys' says
    // otherwise (as on a French or German keyboard).
    TableKeyboardLayout(uint32_t layoutHandle, std::u16string languageName, std::vector<Key> keys,
                        std::vector<uint8_t> deadKeys = {});

    int16_t VkKeyScan(char16_t c) const override;
    uint32_t MapVirtualKeyToChar(uint16_t virtualKey) const override;
    uint32_t GetLayoutHandle() const override { return m_handle; }
    std::u16string GetLanguageName() const override { return m_language; }

    // The United States layout (language id 1033).
    static const TableKeyboardLayout& UnitedStates();

private:
    uint32_t m_handle;
    std::u16string m_language;
    std::vector<Key> m_keys;
    std::vector<uint8_t> m_deadKeys;
};

// The layout the shortcut checks use; null restores the United States layout. The caller keeps
// ownership. The key table and the cached locale name are recomputed.
void SetKeyboardLayout(const KeyboardLayout* layout);
const KeyboardLayout& GetKeyboardLayout();
