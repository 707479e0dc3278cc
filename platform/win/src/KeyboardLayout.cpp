// The keyboard layout: scan codes of a PC keyboard (set 1) and the US character assignment.
#include "Core.h"

namespace {

struct ScanEntry {
    int vk;
    UINT scan;
};

const ScanEntry kScans[] = {
    {VK_ESCAPE, 0x01}, {'1', 0x02}, {'2', 0x03}, {'3', 0x04}, {'4', 0x05}, {'5', 0x06}, {'6', 0x07}, {'7', 0x08},
    {'8', 0x09}, {'9', 0x0A}, {'0', 0x0B}, {VK_OEM_MINUS, 0x0C}, {VK_OEM_PLUS, 0x0D}, {VK_BACK, 0x0E},
    {VK_TAB, 0x0F}, {'Q', 0x10}, {'W', 0x11}, {'E', 0x12}, {'R', 0x13}, {'T', 0x14}, {'Y', 0x15}, {'U', 0x16},
    {'I', 0x17}, {'O', 0x18}, {'P', 0x19}, {VK_OEM_4, 0x1A}, {VK_OEM_6, 0x1B}, {VK_RETURN, 0x1C},
    {VK_CONTROL, 0x1D}, {VK_LCONTROL, 0x1D}, {'A', 0x1E}, {'S', 0x1F}, {'D', 0x20}, {'F', 0x21}, {'G', 0x22},
    {'H', 0x23}, {'J', 0x24}, {'K', 0x25}, {'L', 0x26}, {VK_OEM_1, 0x27}, {VK_OEM_7, 0x28}, {VK_OEM_3, 0x29},
    {VK_SHIFT, 0x2A}, {VK_LSHIFT, 0x2A}, {VK_OEM_5, 0x2B}, {'Z', 0x2C}, {'X', 0x2D}, {'C', 0x2E}, {'V', 0x2F},
    {'B', 0x30}, {'N', 0x31}, {'M', 0x32}, {VK_OEM_COMMA, 0x33}, {VK_OEM_PERIOD, 0x34}, {VK_OEM_2, 0x35},
    {VK_RSHIFT, 0x36}, {VK_MULTIPLY, 0x37}, {VK_MENU, 0x38}, {VK_LMENU, 0x38}, {VK_SPACE, 0x39},
    {VK_CAPITAL, 0x3A}, {VK_F1, 0x3B}, {VK_F2, 0x3C}, {VK_F3, 0x3D}, {VK_F4, 0x3E}, {VK_F5, 0x3F}, {VK_F6, 0x40},
    {VK_F7, 0x41}, {VK_F8, 0x42}, {VK_F9, 0x43}, {VK_F10, 0x44}, {VK_NUMLOCK, 0x45}, {VK_SCROLL, 0x46},
    {VK_HOME, 0x47}, {VK_NUMPAD0 + 7, 0x47}, {VK_UP, 0x48}, {VK_NUMPAD0 + 8, 0x48}, {VK_PRIOR, 0x49},
    {VK_NUMPAD9, 0x49}, {VK_SUBTRACT, 0x4A}, {VK_LEFT, 0x4B}, {VK_NUMPAD0 + 4, 0x4B}, {VK_NUMPAD0 + 5, 0x4C},
    {VK_RIGHT, 0x4D}, {VK_NUMPAD0 + 6, 0x4D}, {VK_ADD, 0x4E}, {VK_END, 0x4F}, {VK_NUMPAD0 + 1, 0x4F},
    {VK_DOWN, 0x50}, {VK_NUMPAD0 + 2, 0x50}, {VK_NEXT, 0x51}, {VK_NUMPAD0 + 3, 0x51}, {VK_INSERT, 0x52},
    {VK_NUMPAD0, 0x52}, {VK_DELETE, 0x53}, {VK_DECIMAL, 0x53}, {VK_F11, 0x57}, {VK_F12, 0x58},
    {VK_LWIN, 0x5B}, {VK_RWIN, 0x5C}, {VK_APPS, 0x5D}, {VK_RCONTROL, 0x1D}, {VK_RMENU, 0x38}, {VK_DIVIDE, 0x35},
};

} // namespace

using namespace win::core;

UINT MapVirtualKey(UINT code, UINT mapType)
{
    switch (mapType) {
    case MAPVK_VK_TO_VSC:
        for (const auto& e : kScans)
            if (static_cast<UINT>(e.vk) == code) return e.scan;
        return 0;
    case MAPVK_VSC_TO_VK:
    case MAPVK_VSC_TO_VK_EX:
        // The first entry of a scan code is its main key (generic Shift, Ctrl, Alt; the
        // navigation key rather than the keypad digit).
        for (const auto& e : kScans)
            if (e.scan == code) {
                if (mapType == MAPVK_VSC_TO_VK_EX) {
                    if (e.vk == VK_SHIFT) return VK_LSHIFT;
                    if (e.vk == VK_CONTROL) return VK_LCONTROL;
                    if (e.vk == VK_MENU) return VK_LMENU;
                }
                return static_cast<UINT>(e.vk);
            }
        return 0;
    case MAPVK_VK_TO_CHAR: {
        if (code >= 'A' && code <= 'Z') return code; // unshifted letters answer upper case
        BYTE none[256] = {};
        std::u16string c = Characters(static_cast<int>(code), none);
        return c.empty() ? 0 : c.front();
    }
    default: return 0;
    }
}

SHORT VkKeyScan(WCHAR ch)
{
    // Try each key with no modifier, Shift, Ctrl and Shift+Ctrl, as the layout would type it.
    static const BYTE modsList[] = {0, 1, 2, 3};
    for (BYTE mods : modsList) {
        BYTE ks[256] = {};
        if (mods & 1) ks[VK_SHIFT] = 0x80;
        if (mods & 2) ks[VK_CONTROL] = 0x80;
        for (int vk = 1; vk < 256; ++vk) {
            if (vk == VK_CANCEL) continue;
            std::u16string c = Characters(vk, ks);
            if (c.size() == 1 && c.front() == ch && !(vk >= VK_NUMPAD0 && vk <= VK_DIVIDE))
                return static_cast<SHORT>((mods << 8) | vk);
        }
    }
    return -1;
}

int ToUnicode(UINT vk, UINT, const BYTE* keyState, LPWSTR buffer, int bufferSize, UINT)
{
    BYTE none[256] = {};
    std::u16string c = Characters(static_cast<int>(vk), keyState ? keyState : none);
    int n = std::min<int>(static_cast<int>(c.size()), bufferSize);
    for (int i = 0; i < n; ++i) buffer[i] = c[static_cast<size_t>(i)];
    return n;
}
