#include "Utility/QZImageList.h"

#include <algorithm>
#include <cstdlib>

namespace {

ResourceBitmapLoader g_bitmapLoader = nullptr;

HBITMAP LoadResourceBitmap(UINT id)
{
    return g_bitmapLoader ? g_bitmapLoader(id) : nullptr;
}

// Width and height of a bitmap from its device-independent header (the height may be negative
// for a top-down layout).
bool GetBitmapHeaderSize(HBITMAP bitmap, LONG& width, LONG& height)
{
    HDC screen = GetDC(nullptr);
    if (!screen) return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    int ok = GetDIBits(screen, bitmap, 0, 0, nullptr, &info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);
    if (!ok) return false;
    width = info.bmiHeader.biWidth;
    height = info.bmiHeader.biHeight;
    return true;
}

}  // namespace

void SetResourceBitmapLoader(ResourceBitmapLoader loader)
{
    g_bitmapLoader = loader;
}

QZImageList::~QZImageList()
{
    DeleteImageList();
}

bool QZImageList::Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (created_ || cx <= 0 || cy <= 0) return false;
    cx_ = cx;
    cy_ = cy;
    flags_ = flags;
    grow_ = grow;
    if (initial > 0) images_.reserve(static_cast<size_t>(initial));
    created_ = true;
    return true;
}

bool QZImageList::Create(UINT bitmapId, int cx, int grow, COLORREF mask)
{
    HBITMAP bitmap = LoadResourceBitmap(bitmapId);
    if (!bitmap) return false;
    BITMAP info{};
    bool ok = GetObject(bitmap, sizeof(info), &info) != 0 && Create(cx, info.bmHeight, kColor24 | kMask, 0, grow);
    if (ok && Add(bitmap, mask) < 0) {
        DeleteImageList();
        ok = false;
    }
    DeleteObject(bitmap);
    return ok;
}

void QZImageList::DeleteImageList()
{
    for (Image& image : images_) {
        DeleteObject(image.colour);
        if (image.mask) DeleteObject(image.mask);
    }
    images_.clear();
    created_ = false;
    cx_ = cy_ = 0;
    flags_ = 0;
    grow_ = 0;
}

bool QZImageList::GetImageSize(int& cx, int& cy) const
{
    if (!created_) return false;
    cx = cx_;
    cy = cy_;
    return true;
}

int QZImageList::Add(HBITMAP bitmap, COLORREF mask)
{
    if (!created_ || !bitmap) return -1;
    BITMAP info{};
    if (!GetObject(bitmap, sizeof(info), &info)) return -1;
    const int count = info.bmWidth / cx_;
    if (count <= 0) return -1;
    const int rows = std::min(static_cast<int>(std::abs(info.bmHeight)), cy_);
    const bool masked = (flags_ & kMask) != 0;

    HDC screen = GetDC(nullptr);
    HDC source = CreateCompatibleDC(screen);
    HDC target = CreateCompatibleDC(screen);
    HDC maskDC = CreateCompatibleDC(screen);
    HGDIOBJ oldSource = SelectObject(source, bitmap);
    const int first = GetImageCount();
    for (int i = 0; i < count; ++i) {
        Image image;
        image.colour = CreateCompatibleBitmap(screen, cx_, cy_);
        if (masked) image.mask = CreateBitmap(cx_, cy_, 1, 1, nullptr);
        if (!image.colour || (masked && !image.mask)) {
            if (image.colour) DeleteObject(image.colour);
            if (image.mask) DeleteObject(image.mask);
            break;
        }
        HGDIOBJ oldTarget = SelectObject(target, image.colour);
        HGDIOBJ oldMask = masked ? SelectObject(maskDC, image.mask) : nullptr;
        for (int y = 0; y < cy_; ++y) {
            for (int x = 0; x < cx_; ++x) {
                // Rows below a shorter bitmap stay empty: black and transparent.
                COLORREF c = y < rows ? GetPixel(source, i * cx_ + x, y) : mask;
                bool clear = masked && (y >= rows || c == mask);
                SetPixel(target, x, y, clear ? RGB(0, 0, 0) : c);
                if (masked) SetPixel(maskDC, x, y, clear ? RGB(255, 255, 255) : RGB(0, 0, 0));
            }
        }
        SelectObject(target, oldTarget);
        if (masked) SelectObject(maskDC, oldMask);
        images_.push_back(image);
    }
    SelectObject(source, oldSource);
    DeleteDC(maskDC);
    DeleteDC(target);
    DeleteDC(source);
    ReleaseDC(nullptr, screen);
    return GetImageCount() > first ? first : -1;
}

bool QZImageList::Draw(HDC hdc, int index, POINT pt, UINT style) const
{
    if (!created_ || index < 0 || index >= GetImageCount()) return false;
    const Image& image = images_[static_cast<size_t>(index)];
    HDC memory = CreateCompatibleDC(hdc);
    bool ok;
    if (image.mask && (style & kDrawTransparent)) {
        // Keep the destination where the mask is white, then add the image's colours (black
        // there) on top.
        HGDIOBJ old = SelectObject(memory, image.mask);
        COLORREF oldText = SetTextColor(hdc, RGB(0, 0, 0));
        COLORREF oldBk = SetBkColor(hdc, RGB(255, 255, 255));
        ok = BitBlt(hdc, pt.x, pt.y, cx_, cy_, memory, 0, 0, SRCAND);
        SetTextColor(hdc, oldText);
        SetBkColor(hdc, oldBk);
        SelectObject(memory, image.colour);
        ok = BitBlt(hdc, pt.x, pt.y, cx_, cy_, memory, 0, 0, SRCPAINT) && ok;
        SelectObject(memory, old);
    } else {
        HGDIOBJ old = SelectObject(memory, image.colour);
        ok = BitBlt(hdc, pt.x, pt.y, cx_, cy_, memory, 0, 0, SRCCOPY);
        SelectObject(memory, old);
    }
    DeleteDC(memory);
    return ok;
}

bool AddMaskedBitmapResource(QZImageList& list, UINT bitmapId, int imageWidth, int grow, COLORREF mask)
{
    HBITMAP bitmap = LoadResourceBitmap(bitmapId);
    if (!bitmap) return false;
    LONG width = 0;
    LONG height = 0;
    if (GetBitmapHeaderSize(bitmap, width, height) && height != 0) {
        bool ok = list.Create(imageWidth, static_cast<int>(std::abs(height)),
                              QZImageList::kColor24 | QZImageList::kMask, 0, 1) &&
                  list.Add(bitmap, mask) >= 0;
        DeleteObject(bitmap);
        return ok;
    }
    DeleteObject(bitmap);
    return list.Create(bitmapId, imageWidth, grow, mask);
}
