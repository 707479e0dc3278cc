#include "winfw/ResourceImages.h"

#include "resources/ResourceLoader.h"

#include <QImage>

#include <cstring>

namespace {

HBITMAP FromPng(const std::vector<uint8_t>& png, int cx, int cy)
{
    if (png.empty()) return nullptr;
    QImage image;
    if (!image.loadFromData(png.data(), static_cast<int>(png.size()), "PNG")) {
        ::SetLastError(11); // ERROR_BAD_FORMAT
        return nullptr;
    }
    if ((cx > 0 && cx != image.width()) || (cy > 0 && cy != image.height()))
        image = image.scaled(cx > 0 ? cx : image.width(), cy > 0 ? cy : image.height(), Qt::IgnoreAspectRatio,
                             Qt::SmoothTransformation);
    image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    BITMAPINFO bmi{};
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    bmi.bmiHeader.biWidth = image.width();
    bmi.bmiHeader.biHeight = -image.height(); // top-down, as the rows come
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = ::CreateDIBSection(nullptr, &bmi, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) return bitmap;
    // Both are 0xAARRGGBB words in memory order B, G, R, A: rows copy straight across.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(static_cast<uint8_t*>(bits) + static_cast<size_t>(y) * static_cast<size_t>(image.width()) * 4,
                    image.constScanLine(y), static_cast<size_t>(image.width()) * 4);
    return bitmap;
}

} // namespace

HBITMAP LoadBitmap(HINSTANCE instance, LPCWSTR name)
{
    return static_cast<HBITMAP>(LoadImage(instance, name, IMAGE_BITMAP, 0, 0, LR_DEFAULTCOLOR));
}

HANDLE LoadImage(HINSTANCE, LPCWSTR name, UINT type, int cx, int cy, UINT)
{
    if (type != IMAGE_BITMAP || !IS_INTRESOURCE(name)) return nullptr; // the bundle numbers its images
    auto id = static_cast<UINT>(reinterpret_cast<uintptr_t>(name));
    return FromPng(res::LoadImageResource(res::kTypeBitmap, id), cx, cy);
}

namespace wz {
HBITMAP LoadPngResource(UINT id, int cx, int cy)
{
    return FromPng(res::LoadImageResource(res::kTypePng, id), cx, cy);
}
} // namespace wz
