// Colour values as HTML attributes and CSS write them: hex forms, rgb()/rgba(), hsl()/hsla(),
// colour names and system colour names. A colour is read into a byte record or a float RGBA
// value and written back in the notation it was read from, so editing keeps its spelling.
#pragma once

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <array>
#include <cstdint>

namespace nvqui::drawbot {
// Channels from 0 to 1.
struct ColorRGBA {
    float red = 0;
    float green = 0;
    float blue = 0;
    float alpha = 0;
};
} // namespace nvqui::drawbot

// How a colour was written; the writers treat 0, 8 and unknown values alike (#RRGGBB).
enum ColorNotation : int {
    kColorHexLong = 0,       // #RRGGBB
    kColorHexShort = 1,      // #RGB
    kColorRgb = 2,           // rgb(r,g,b)
    kColorRgba = 3,          // rgba(r,g,b,a)
    kColorHsl = 4,           // hsl(h,s%,l%)
    kColorHsla = 5,          // hsla(h,s%,l%,a)
    kColorRgbPercent = 6,    // rgb(r%,g%,b%)
    kColorRgbaPercent = 7,   // rgba(r%,g%,b%,a)
    kColorOther = 8,         // a colour name or anything else
};

struct ColorBytes {
    BYTE red = 0;
    BYTE green = 0;
    BYTE blue = 0;
    BYTE unset = 1;   // 1: holds no colour

    bool IsSet() const { return unset == 0; }
    void Clear() { red = green = blue = 0; unset = 1; }
    void Set(BYTE r, BYTE g, BYTE b) { red = r; green = g; blue = b; unset = 0; }
    // Writes the channels in the notation; notations with an alpha get 1.
    void FormatColorValue(CString& out, int notation) const;
};

void ParseColorString(const char16_t* text, ColorBytes& out);
bool ParseColorToRGBA(const char16_t* text, nvqui::drawbot::ColorRGBA& out);
void GetColorNotation(const char16_t* text, int& notation, float& alpha);
void FormatColorOrEmpty(const ColorBytes& color, CString& out, int notation);
CString ColorToTextOrEmpty(const ColorBytes& color, int notation);
CString FormatColorWithAlpha(int red, int green, int blue, float alpha, int notation);
// Channels, hue, saturation and lightness all from 0 to 1.
void RGBToHSL(double red, double green, double blue, double& hue, double& saturation,
              double& lightness);
void HSLToRGB(double hue, double saturation, double lightness, double& red, double& green,
              double& blue);
bool IsHexColorText(const char16_t* text, int& hashCount);
void LookupNamedColor(const char16_t* text, ColorBytes& out);

// The named-colour table, in ascending order of name. A non-zero high byte of the value marks
// a system colour and holds its system colour index plus 1.
struct NamedColor {
    const char16_t* name;
    uint32_t value;
};
constexpr int kNamedColorCount = 168;
const NamedColor* GetNamedColorTable();

// System colours (COLORREF 0x00BBGGRR by system colour index). The desktop layer installs the
// current palette; until then, and headless, the classic defaults of the platform answer.
constexpr int kSystemColorCount = 31;
using SystemColorTable = std::array<uint32_t, kSystemColorCount>;
uint32_t GetSystemColor(int index);
// Replaces the table (nullptr restores the defaults). Not locked: set it on the UI thread
// before colours are looked up.
void SetSystemColorTable(const SystemColorTable* table);
const SystemColorTable& GetDefaultSystemColorTable();
