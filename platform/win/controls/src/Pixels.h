// Rows of 32-bit pixels (0xAARRGGBB, top row first) to and from bitmaps.
#pragma once

#include "win/WinGdi.h"

#include <cstdint>

namespace winctl {

inline BITMAPINFO TopDown32(int w, int h)
{
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = w;
    bmi.bmiHeader.biHeight = -h;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    return bmi;
}

// A 32-bit DIB section holding w x h pixels; null when it cannot be made.
inline HBITMAP BitmapFromPixels(int w, int h, const uint32_t* px)
{
    BITMAPINFO bmi = TopDown32(w, h);
    void* bits = nullptr;
    HBITMAP b = CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (b) SetDIBits(nullptr, b, 0, static_cast<UINT>(h), px, &bmi, DIB_RGB_COLORS);
    return b;
}

} // namespace winctl
