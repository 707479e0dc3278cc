// The structured resources of a bundle (menus and dialog layouts) and their binary encoding.
//
// Encoding (little-endian throughout; "text" is a uint16 count of UTF-16 units followed by
// the units, no terminator):
//
//   menu    := uint16 count, item[count]
//   item    := uint16 flags, uint32 id, text; when flags has ResMenuPopup:
//              uint16 count, item[count]          (the popup's items)
//
//   dialog  := uint32 style, uint32 exStyle, int16 x, y, cx, cy, uint16 fontPointSize,
//              text caption, text fontFace, text className, uint16 count, control[count]
//   control := uint32 style, uint32 exStyle, int16 x, y, cx, cy, int32 id, text className,
//              text text
//
// Coordinates are dialog units. A dialog's empty class name means the standard dialog class
// "#32770". Decoding checks every length against the payload: a damaged payload gives false,
// never a read outside it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace res {

// Resource types, numbered as the Win32 resource types so that code written against
// RT_STRING / RT_MENU / ... reads naturally. kTypePng is our own (the "PNG" custom type).
enum : uint32_t {
    kTypeCursor = 1,
    kTypeBitmap = 2,
    kTypeIcon = 3,
    kTypeMenu = 4,
    kTypeDialog = 5,
    kTypeString = 6,
    kTypePng = 0x10001,
};

// Menu item flags, with the values of the Win32 MF_ flags.
enum : uint16_t {
    ResMenuGrayed = 0x0001,
    ResMenuDisabled = 0x0002,
    ResMenuChecked = 0x0008,
    ResMenuPopup = 0x0010,
    ResMenuBarBreak = 0x0020,
    ResMenuBreak = 0x0040,
    ResMenuSeparator = 0x0800,
    ResMenuDefault = 0x1000,
    ResMenuRightJustify = 0x4000,
};

struct ResMenuItem {
    uint16_t flags = 0;
    uint32_t id = 0;              // command id; 0 for separators and most popups
    std::u16string text;          // "&File", "&Open...\tCtrl+O"
    std::vector<ResMenuItem> items; // popup items

    bool IsPopup() const { return (flags & ResMenuPopup) != 0; }
    bool IsSeparator() const { return (flags & ResMenuSeparator) != 0; }
    bool operator==(const ResMenuItem&) const = default;
};

struct ResMenu {
    std::vector<ResMenuItem> items;
    bool operator==(const ResMenu&) const = default;
};

struct ResDialogControl {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    int32_t id = -1;
    std::u16string className;     // "Button", "Edit", "Static", "ListBox", "ComboBox", ...
    std::u16string text;
    bool operator==(const ResDialogControl&) const = default;
};

struct ResDialog {
    uint32_t style = 0;
    uint32_t exStyle = 0;
    int16_t x = 0, y = 0, cx = 0, cy = 0;
    uint16_t fontPointSize = 0;   // 0: no font given, the dialog uses the system font
    std::u16string caption;
    std::u16string fontFace;
    std::u16string className;     // empty: "#32770"
    std::vector<ResDialogControl> controls;

    const ResDialogControl* FindControl(int32_t id) const;
    bool operator==(const ResDialog&) const = default;
};

std::vector<uint8_t> EncodeMenu(const ResMenu& menu);
bool DecodeMenu(const uint8_t* data, size_t size, ResMenu& menu);
std::vector<uint8_t> EncodeDialog(const ResDialog& dialog);
bool DecodeDialog(const uint8_t* data, size_t size, ResDialog& dialog);

} // namespace res
