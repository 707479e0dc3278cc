// Images from the resource bundle as bitmaps: the bundle keeps them as PNG; loading gives a
// 32-bit top-down DIB section with premultiplied alpha, optionally scaled.
#pragma once

#include "win/Windows.h"

constexpr UINT IMAGE_BITMAP = 0;
constexpr UINT LR_DEFAULTCOLOR = 0x0000;
constexpr UINT LR_CREATEDIBSECTION = 0x2000;

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name);
// IMAGE_BITMAP only; cx/cy 0 keep the stored size. Null when missing or not decodable.
HANDLE LoadImage(HINSTANCE instance, LPCWSTR name, UINT type, int cx, int cy, UINT flags);

namespace wz {
// The same for a custom "PNG" resource by number.
HBITMAP LoadPngResource(UINT id, int cx = 0, int cy = 0);
} // namespace wz
