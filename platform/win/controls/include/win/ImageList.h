// Image lists: rows of same-sized images, each with an optional mask, that list views, tree
// views, tabs and headers draw by index; and the drag image that follows the pointer during a
// drag. Icons (HICON) are a colour bitmap with a mask, as image lists keep them.
//
// Images are copied in when added: the caller keeps (and deletes) the bitmaps it passes. A
// 32-bit bitmap whose alpha bytes are not all zero is drawn with its own alpha (premultiplied,
// as 32-bit DIB sections hold it); otherwise the mask decides, and without ILC_MASK every
// pixel is opaque.
#pragma once

#include "base/WinTypes.h"
#include "win/WinGdi.h"
#include "win/WinUser.h"

struct IMAGELIST__;
using HIMAGELIST = IMAGELIST__*;

constexpr UINT ILC_MASK = 0x0001;
constexpr UINT ILC_COLOR = 0x0000;
constexpr UINT ILC_COLORDDB = 0x00FE;
constexpr UINT ILC_COLOR4 = 0x0004;
constexpr UINT ILC_COLOR8 = 0x0008;
constexpr UINT ILC_COLOR16 = 0x0010;
constexpr UINT ILC_COLOR24 = 0x0018;
constexpr UINT ILC_COLOR32 = 0x0020;

constexpr UINT ILD_NORMAL = 0x0000;
constexpr UINT ILD_TRANSPARENT = 0x0001;
constexpr UINT ILD_BLEND25 = 0x0002;
constexpr UINT ILD_BLEND50 = 0x0004;
constexpr UINT ILD_MASK = 0x0010;
constexpr UINT ILD_IMAGE = 0x0020;
constexpr UINT ILD_OVERLAYMASK = 0x0F00;
constexpr UINT ILD_FOCUS = ILD_BLEND25;
constexpr UINT ILD_SELECTED = ILD_BLEND50;
constexpr UINT ILD_BLEND = ILD_BLEND50;
constexpr UINT INDEXTOOVERLAYMASK(UINT i) { return i << 8; }

#ifndef CLR_NONE
#define CLR_NONE 0xFFFFFFFFu
#endif
#ifndef CLR_DEFAULT
#define CLR_DEFAULT 0xFF000000u
#endif

struct IMAGEINFO {
    HBITMAP hbmImage; // the list's images side by side, one row (owned by the list)
    HBITMAP hbmMask;  // null without ILC_MASK
    int Unused1;
    int Unused2;
    RECT rcImage;     // the image's cell in those bitmaps
};

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow);
BOOL ImageList_Destroy(HIMAGELIST list);
int ImageList_GetImageCount(HIMAGELIST list);
BOOL ImageList_SetImageCount(HIMAGELIST list, UINT count); // new images are blank and transparent
BOOL ImageList_GetIconSize(HIMAGELIST list, int* cx, int* cy);
BOOL ImageList_SetIconSize(HIMAGELIST list, int cx, int cy); // removes every image
// Appends the bitmap cut into images of the list's width (the last partial one dropped); the
// mask (monochrome, 1 = transparent) is used with ILC_MASK. Index of the first image, or -1.
int ImageList_Add(HIMAGELIST list, HBITMAP image, HBITMAP mask);
// The same with every pixel of colour 'maskColour' transparent.
int ImageList_AddMasked(HIMAGELIST list, HBITMAP image, COLORREF maskColour);
BOOL ImageList_Replace(HIMAGELIST list, int index, HBITMAP image, HBITMAP mask);
// index -1 appends; the icon is scaled to the list's size. Index of the image, or -1.
int ImageList_ReplaceIcon(HIMAGELIST list, int index, HICON icon);
inline int ImageList_AddIcon(HIMAGELIST list, HICON icon) { return ImageList_ReplaceIcon(list, -1, icon); }
BOOL ImageList_Remove(HIMAGELIST list, int index); // -1 removes every image
inline BOOL ImageList_RemoveAll(HIMAGELIST list) { return ImageList_Remove(list, -1); }
BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags); // ILCF_MOVE or ILCF_SWAP
constexpr UINT ILCF_MOVE = 0x0000;
constexpr UINT ILCF_SWAP = 0x0001;
HIMAGELIST ImageList_Duplicate(HIMAGELIST list);
// CLR_NONE (the default) draws masked pixels transparently; a colour fills them with it under
// ILD_NORMAL. Returns the previous colour.
COLORREF ImageList_SetBkColor(HIMAGELIST list, COLORREF colour);
COLORREF ImageList_GetBkColor(HIMAGELIST list);
// Overlay image 'image' is drawn over others when their ILD_OVERLAYMASK names overlay 'overlay' (1-15).
BOOL ImageList_SetOverlayImage(HIMAGELIST list, int image, int overlay);
BOOL ImageList_Draw(HIMAGELIST list, int index, HDC dc, int x, int y, UINT style);
// dx/dy 0 draw the whole image, otherwise that much of it from its top left. 'bk' is CLR_NONE,
// CLR_DEFAULT (the list's colour) or a colour; 'fg' the blend colour for ILD_BLEND* (CLR_DEFAULT:
// the highlight colour).
BOOL ImageList_DrawEx(HIMAGELIST list, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style);
BOOL ImageList_GetImageInfo(HIMAGELIST list, int index, IMAGEINFO* info);
HICON ImageList_GetIcon(HIMAGELIST list, int index, UINT flags);
// A bitmap resource of the program (by number) cut into images 'cx' wide; 'mask' CLR_NONE for none.
HIMAGELIST ImageList_LoadBitmap(HINSTANCE instance, LPCWSTR bitmap, int cx, int grow, COLORREF mask);

// The drag image: a copy of one image (with the drag cursor image merged in, when set) that
// shows in a window of its own over everything, at the pointer less the hot spot. Coordinates
// given to DragEnter/DragMove are relative to the locked window's top left corner (its window
// rectangle), or the screen when that window is null. Only one drag image exists at a time.
BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot);
void ImageList_EndDrag();
BOOL ImageList_DragEnter(HWND lock, int x, int y);
BOOL ImageList_DragLeave(HWND lock);
BOOL ImageList_DragMove(int x, int y);
BOOL ImageList_DragShowNolock(BOOL show);
BOOL ImageList_SetDragCursorImage(HIMAGELIST list, int index, int dxHotspot, int dyHotspot);
// The drag image list (owned by the drag; null when none), the current position and the hot spot.
HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot);

// Icons ------------------------------------------------------------------------------------------
struct ICONINFO {
    BOOL fIcon;
    DWORD xHotspot;
    DWORD yHotspot;
    HBITMAP hbmMask;  // monochrome, 1 = transparent (or screen-inverting where the colour is set)
    HBITMAP hbmColor; // may be null: then hbmMask is twice as high, AND mask above XOR image
};
using PICONINFO = ICONINFO*;
constexpr UINT DI_MASK = 0x0001;
constexpr UINT DI_IMAGE = 0x0002;
constexpr UINT DI_NORMAL = 0x0003;

// The icon keeps copies of the bitmaps.
HICON CreateIconIndirect(ICONINFO* info);
// Gives new copies of the icon's bitmaps, which the caller deletes.
BOOL GetIconInfo(HICON icon, ICONINFO* info);
BOOL DestroyIcon(HICON icon);
HICON CopyIcon(HICON icon);
// cx/cy 0 draw at the icon's own size.
BOOL DrawIconEx(HDC dc, int x, int y, HICON icon, int cx, int cy, UINT step, HBRUSH flicker, UINT flags);
inline BOOL DrawIcon(HDC dc, int x, int y, HICON icon) { return DrawIconEx(dc, x, y, icon, 0, 0, 0, nullptr, DI_NORMAL); }

namespace win {
// The drag image's window while one shows (for tests and for the drag loop, which looks
// through it), else null.
HWND DragImageWindow();
} // namespace win
