// Image lists, icons and the drag image, on the window system's GDI: images are kept as
// premultiplied 32-bit pixels with a transparency mask and drawn with AlphaBlend, so masked,
// alpha and blended drawing all take one path.
#include "win/ImageList.h"

#include "Pixels.h"

#include "winfw/ResourceImages.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace {

struct Picture {
    int w = 0, h = 0;
    std::vector<uint32_t> px;   // 0xAARRGGBB, premultiplied; alpha 0xFF where the image has no alpha
    std::vector<uint8_t> clear; // 1 where the mask makes the pixel transparent
    bool alpha = false;         // the image brought its own alpha
};

// The pixels of a bitmap as 0xAARRGGBB rows top to bottom; false when it is no bitmap.
bool ReadBitmap(HBITMAP bitmap, int& w, int& h, std::vector<uint32_t>& out)
{
    BITMAP bm{};
    if (!bitmap || GetObject(bitmap, sizeof bm, &bm) == 0 || bm.bmWidth <= 0 || bm.bmHeight == 0) return false;
    w = bm.bmWidth;
    h = std::abs(bm.bmHeight);
    BITMAPINFO bmi = winctl::TopDown32(w, h);
    out.assign(static_cast<size_t>(w) * static_cast<size_t>(h), 0);
    return GetDIBits(nullptr, bitmap, 0, static_cast<UINT>(h), out.data(), &bmi, DIB_RGB_COLORS) == h;
}

// Draws premultiplied pixels at (x, y) through the DC's clipping, blending with what is there.
void Blend(HDC dc, int x, int y, int w, int h, const std::vector<uint32_t>& px, int stride, int sx, int sy)
{
    if (w <= 0 || h <= 0) return;
    std::vector<uint32_t> part(static_cast<size_t>(w) * h);
    for (int r = 0; r < h; ++r)
        std::memcpy(part.data() + static_cast<size_t>(r) * w, px.data() + static_cast<size_t>(sy + r) * stride + sx,
                    static_cast<size_t>(w) * sizeof(uint32_t));
    HBITMAP bmp = winctl::BitmapFromPixels(w, h, part.data());
    if (!bmp) return;
    HDC mem = CreateCompatibleDC(dc);
    HGDIOBJ old = SelectObject(mem, bmp);
    BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
    AlphaBlend(dc, x, y, w, h, mem, 0, 0, w, h, bf);
    SelectObject(mem, old);
    DeleteDC(mem);
    DeleteObject(bmp);
}

// Icons: a handle table, so that handles of the system's cursors (which are plain numbers) are
// never taken for one of ours.
struct Icon {
    Picture pic;
    BOOL fIcon = TRUE;
    DWORD hotX = 0, hotY = 0;
};
std::mutex g_iconMutex;
std::map<HICON, std::unique_ptr<Icon>>& Icons()
{
    static std::map<HICON, std::unique_ptr<Icon>> icons;
    return icons;
}
Icon* FindIcon(HICON h)
{
    std::lock_guard lock(g_iconMutex);
    auto it = Icons().find(h);
    return it == Icons().end() ? nullptr : it->second.get();
}
HICON AddIcon(std::unique_ptr<Icon> icon)
{
    static uintptr_t next = 0x10000;
    std::lock_guard lock(g_iconMutex);
    auto h = reinterpret_cast<HICON>(next += 4);
    Icons()[h] = std::move(icon);
    return h;
}

// An icon's pixels from its colour bitmap and AND mask (or the double-height monochrome form).
bool PictureOfIcon(const ICONINFO& info, Picture& pic)
{
    int mw = 0, mh = 0;
    std::vector<uint32_t> mask;
    if (!ReadBitmap(info.hbmMask, mw, mh, mask)) return false;
    std::vector<uint32_t> colour;
    int cw = mw, ch = mh;
    if (info.hbmColor) {
        if (!ReadBitmap(info.hbmColor, cw, ch, colour)) return false;
    } else {
        ch = mh / 2; // AND mask above, XOR image below
        colour.assign(mask.begin() + static_cast<long>(ch) * mw, mask.end());
        mh = ch;
    }
    pic.w = cw;
    pic.h = ch;
    pic.px.assign(static_cast<size_t>(cw) * static_cast<size_t>(ch), 0);
    pic.clear.assign(pic.px.size(), 0);
    pic.alpha = std::any_of(colour.begin(), colour.end(), [](uint32_t p) { return (p >> 24) != 0; });
    for (int y = 0; y < ch; ++y)
        for (int x = 0; x < cw; ++x) {
            size_t i = static_cast<size_t>(y) * cw + x;
            bool transparent = x < mw && y < mh && (mask[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
            uint32_t c = colour[i];
            if (pic.alpha) pic.px[i] = c; // 32-bit icons carry premultiplied alpha
            else pic.px[i] = transparent ? 0 : (0xFF000000u | (c & 0xFFFFFF));
            pic.clear[i] = transparent || (pic.alpha && (c >> 24) == 0);
        }
    return true;
}

// Nearest-neighbour scaling of a picture.
Picture Scaled(const Picture& p, int w, int h)
{
    if (p.w == w && p.h == h) return p;
    Picture out;
    out.w = w;
    out.h = h;
    out.alpha = p.alpha;
    out.px.resize(static_cast<size_t>(w) * h);
    out.clear.resize(out.px.size());
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t s = static_cast<size_t>(y * p.h / h) * p.w + static_cast<size_t>(x * p.w / w);
            out.px[static_cast<size_t>(y) * w + x] = p.px[s];
            out.clear[static_cast<size_t>(y) * w + x] = p.clear[s];
        }
    return out;
}

// Builds the monochrome-plus-colour bitmap pair that the platform hands out for a picture.
void PictureBitmaps(const Picture& pic, HBITMAP* colour, HBITMAP* mask)
{
    BITMAPINFO bmi = winctl::TopDown32(pic.w, pic.h);
    if (colour) {
        std::vector<uint32_t> px = pic.px;
        if (!pic.alpha)
            for (size_t i = 0; i < px.size(); ++i) px[i] = pic.clear[i] ? 0 : (px[i] & 0xFFFFFF);
        *colour = winctl::BitmapFromPixels(pic.w, pic.h, px.data());
    }
    if (mask) {
        *mask = CreateBitmap(pic.w, pic.h, 1, 1, nullptr);
        std::vector<uint32_t> m(pic.px.size());
        for (size_t i = 0; i < m.size(); ++i) m[i] = pic.clear[i] ? 0xFFFFFF : 0;
        if (*mask) SetDIBits(nullptr, *mask, 0, static_cast<UINT>(pic.h), m.data(), &bmi, DIB_RGB_COLORS);
    }
}

} // namespace

struct IMAGELIST__ {
    int cx = 0, cy = 0;
    UINT flags = 0;
    int grow = 4;
    COLORREF bk = CLR_NONE;
    std::vector<Picture> images;
    int overlay[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    // What GetImageInfo handed out last; rebuilt on each call.
    HBITMAP infoImage = nullptr, infoMask = nullptr;

    bool Valid(int i) const { return i >= 0 && static_cast<size_t>(i) < images.size(); }
    bool Masked() const { return (flags & ILC_MASK) != 0; }
    Picture Blank() const
    {
        Picture p;
        p.w = cx;
        p.h = cy;
        p.px.assign(static_cast<size_t>(cx) * cy, 0);
        p.clear.assign(p.px.size(), 1);
        return p;
    }
    void DropInfo()
    {
        if (infoImage) DeleteObject(infoImage);
        if (infoMask) DeleteObject(infoMask);
        infoImage = infoMask = nullptr;
    }
};

namespace {

std::mutex g_listMutex;
std::vector<HIMAGELIST>& Lists()
{
    static std::vector<HIMAGELIST> lists;
    return lists;
}
bool Live(HIMAGELIST l)
{
    if (!l) return false;
    std::lock_guard lock(g_listMutex);
    return std::find(Lists().begin(), Lists().end(), l) != Lists().end();
}

// Cuts a bitmap into the list's images. 'maskOf' tells for a pixel (x, y, colour) whether it is
// transparent.
template <class MaskFn>
int AddPictures(HIMAGELIST l, HBITMAP image, MaskFn maskOf, std::vector<Picture>* out = nullptr)
{
    int w = 0, h = 0;
    std::vector<uint32_t> px;
    if (!ReadBitmap(image, w, h, px)) return -1;
    bool alpha = std::any_of(px.begin(), px.end(), [](uint32_t p) { return (p >> 24) != 0; });
    int n = w / l->cx;
    if (n <= 0) return -1;
    std::vector<Picture> added;
    for (int k = 0; k < n; ++k) {
        Picture pic = l->Blank();
        pic.alpha = alpha;
        for (int y = 0; y < std::min(h, l->cy); ++y)
            for (int x = 0; x < l->cx; ++x) {
                uint32_t c = px[static_cast<size_t>(y) * w + k * l->cx + x];
                size_t i = static_cast<size_t>(y) * l->cx + x;
                bool masked = l->Masked() && maskOf(k * l->cx + x, y, c);
                bool transparent = masked || (alpha && (c >> 24) == 0);
                pic.clear[i] = transparent;
                pic.px[i] = alpha ? c : (masked ? (c & 0xFFFFFF) : (0xFF000000u | (c & 0xFFFFFF)));
            }
        added.push_back(std::move(pic));
    }
    if (out) {
        *out = std::move(added);
        return 0;
    }
    int first = static_cast<int>(l->images.size());
    for (auto& p : added) l->images.push_back(std::move(p));
    return first;
}

// The pixels of image 'i' as drawn in 'style' (before any background fill), with its blend.
std::vector<uint32_t> Rendered(HIMAGELIST l, int i, UINT style, COLORREF fg)
{
    const Picture& pic = l->images[static_cast<size_t>(i)];
    std::vector<uint32_t> out(pic.px.size());
    bool useMask = !(style & ILD_IMAGE);
    int blend = (style & ILD_BLEND50) ? 128 : (style & ILD_BLEND25) ? 64 : 0;
    if (fg == CLR_DEFAULT || fg == CLR_NONE) fg = GetSysColor(COLOR_HIGHLIGHT);
    uint32_t f[3] = {GetRValue(fg), GetGValue(fg), GetBValue(fg)};
    for (size_t k = 0; k < out.size(); ++k) {
        uint32_t p = pic.px[k];
        if (pic.alpha) {
            if (!useMask) p |= 0xFF000000u;
        } else if (pic.clear[k] && useMask && l->Masked()) {
            p = 0;
        } else {
            p = 0xFF000000u | (p & 0xFFFFFF);
        }
        if (blend && p) {
            uint32_t a = p >> 24;
            uint32_t c[3] = {(p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF};
            for (int j = 0; j < 3; ++j) c[j] = (c[j] * (256 - blend) + ((f[j] * a + 127) / 255) * blend) >> 8;
            p = (a << 24) | (c[0] << 16) | (c[1] << 8) | c[2];
        }
        out[k] = p;
    }
    return out;
}

} // namespace

HIMAGELIST ImageList_Create(int cx, int cy, UINT flags, int initial, int grow)
{
    if (cx <= 0 || cy <= 0 || initial < 0) return nullptr;
    auto* l = new IMAGELIST__;
    l->cx = cx;
    l->cy = cy;
    l->flags = flags;
    l->grow = std::max(grow, 1);
    l->images.reserve(static_cast<size_t>(initial));
    std::lock_guard lock(g_listMutex);
    Lists().push_back(l);
    return l;
}

BOOL ImageList_Destroy(HIMAGELIST l)
{
    {
        std::lock_guard lock(g_listMutex);
        auto it = std::find(Lists().begin(), Lists().end(), l);
        if (!l || it == Lists().end()) return FALSE;
        Lists().erase(it);
    }
    l->DropInfo();
    delete l;
    return TRUE;
}

int ImageList_GetImageCount(HIMAGELIST l) { return Live(l) ? static_cast<int>(l->images.size()) : 0; }

BOOL ImageList_SetImageCount(HIMAGELIST l, UINT count)
{
    if (!Live(l)) return FALSE;
    l->images.resize(count, l->Blank());
    return TRUE;
}

BOOL ImageList_GetIconSize(HIMAGELIST l, int* cx, int* cy)
{
    if (!Live(l) || !cx || !cy) return FALSE;
    *cx = l->cx;
    *cy = l->cy;
    return TRUE;
}

BOOL ImageList_SetIconSize(HIMAGELIST l, int cx, int cy)
{
    if (!Live(l) || cx <= 0 || cy <= 0) return FALSE;
    l->cx = cx;
    l->cy = cy;
    l->images.clear();
    return TRUE;
}

int ImageList_Add(HIMAGELIST l, HBITMAP image, HBITMAP mask)
{
    if (!Live(l)) return -1;
    int mw = 0, mh = 0;
    std::vector<uint32_t> m;
    bool haveMask = mask && ReadBitmap(mask, mw, mh, m);
    return AddPictures(l, image, [&](int x, int y, uint32_t) {
        return haveMask && x < mw && y < mh && (m[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
    });
}

int ImageList_AddMasked(HIMAGELIST l, HBITMAP image, COLORREF maskColour)
{
    if (!Live(l)) return -1;
    uint32_t key = (GetRValue(maskColour) << 16) | (GetGValue(maskColour) << 8) | GetBValue(maskColour);
    return AddPictures(l, image, [&](int, int, uint32_t c) { return maskColour != CLR_NONE && (c & 0xFFFFFF) == key; });
}

BOOL ImageList_Replace(HIMAGELIST l, int index, HBITMAP image, HBITMAP mask)
{
    if (!Live(l) || !l->Valid(index)) return FALSE;
    int mw = 0, mh = 0;
    std::vector<uint32_t> m;
    bool haveMask = mask && ReadBitmap(mask, mw, mh, m);
    std::vector<Picture> pics;
    if (AddPictures(l, image, [&](int x, int y, uint32_t) {
            return haveMask && x < mw && y < mh && (m[static_cast<size_t>(y) * mw + x] & 0xFFFFFF) != 0;
        }, &pics) < 0 || pics.empty())
        return FALSE;
    l->images[static_cast<size_t>(index)] = std::move(pics.front());
    return TRUE;
}

int ImageList_ReplaceIcon(HIMAGELIST l, int index, HICON icon)
{
    if (!Live(l) || (index != -1 && !l->Valid(index))) return -1;
    Icon* ic = FindIcon(icon);
    if (!ic) return -1;
    Picture pic = Scaled(ic->pic, l->cx, l->cy);
    if (index == -1) {
        l->images.push_back(std::move(pic));
        return static_cast<int>(l->images.size()) - 1;
    }
    l->images[static_cast<size_t>(index)] = std::move(pic);
    return index;
}

BOOL ImageList_Remove(HIMAGELIST l, int index)
{
    if (!Live(l)) return FALSE;
    if (index == -1) {
        l->images.clear();
        return TRUE;
    }
    if (!l->Valid(index)) return FALSE;
    l->images.erase(l->images.begin() + index);
    return TRUE;
}

BOOL ImageList_Copy(HIMAGELIST dst, int iDst, HIMAGELIST src, int iSrc, UINT flags)
{
    // Only within one list, as the platform allows.
    if (!Live(dst) || dst != src || !dst->Valid(iDst) || !src->Valid(iSrc)) return FALSE;
    if (flags & ILCF_SWAP) std::swap(dst->images[static_cast<size_t>(iDst)], dst->images[static_cast<size_t>(iSrc)]);
    else dst->images[static_cast<size_t>(iDst)] = src->images[static_cast<size_t>(iSrc)];
    return TRUE;
}

HIMAGELIST ImageList_Duplicate(HIMAGELIST l)
{
    if (!Live(l)) return nullptr;
    HIMAGELIST copy = ImageList_Create(l->cx, l->cy, l->flags, 0, l->grow);
    copy->bk = l->bk;
    copy->images = l->images;
    std::copy(std::begin(l->overlay), std::end(l->overlay), std::begin(copy->overlay));
    return copy;
}

COLORREF ImageList_SetBkColor(HIMAGELIST l, COLORREF colour)
{
    if (!Live(l)) return CLR_NONE;
    return std::exchange(l->bk, colour);
}

COLORREF ImageList_GetBkColor(HIMAGELIST l) { return Live(l) ? l->bk : CLR_NONE; }

BOOL ImageList_SetOverlayImage(HIMAGELIST l, int image, int overlay)
{
    if (!Live(l) || overlay < 1 || overlay > 15 || (image != -1 && !l->Valid(image))) return FALSE;
    l->overlay[overlay] = image;
    return TRUE;
}

BOOL ImageList_DrawEx(HIMAGELIST l, int index, HDC dc, int x, int y, int dx, int dy, COLORREF bk, COLORREF fg, UINT style)
{
    if (!Live(l) || !l->Valid(index) || !dc) return FALSE;
    int w = dx > 0 ? std::min(dx, l->cx) : l->cx;
    int h = dy > 0 ? std::min(dy, l->cy) : l->cy;
    const Picture& pic = l->images[static_cast<size_t>(index)];
    if (style & ILD_MASK) {
        // The mask itself: black where the image shows, white where it is transparent.
        std::vector<uint32_t> m(pic.px.size());
        for (size_t k = 0; k < m.size(); ++k) m[k] = (l->Masked() || pic.alpha) && pic.clear[k] ? 0xFFFFFFFFu : 0xFF000000u;
        Blend(dc, x, y, w, h, m, l->cx, 0, 0);
        return TRUE;
    }
    if (bk == CLR_DEFAULT) bk = l->bk;
    if (!(style & ILD_TRANSPARENT) && bk != CLR_NONE && (l->Masked() || pic.alpha)) {
        HBRUSH b = CreateSolidBrush(bk);
        RECT r{x, y, x + w, y + h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    Blend(dc, x, y, w, h, Rendered(l, index, style, fg), l->cx, 0, 0);
    int overlay = static_cast<int>((style & ILD_OVERLAYMASK) >> 8);
    if (overlay > 0 && l->Valid(l->overlay[overlay]))
        Blend(dc, x, y, w, h, Rendered(l, l->overlay[overlay], style & ~ILD_OVERLAYMASK, fg), l->cx, 0, 0);
    return TRUE;
}

BOOL ImageList_Draw(HIMAGELIST l, int index, HDC dc, int x, int y, UINT style)
{
    return ImageList_DrawEx(l, index, dc, x, y, 0, 0, CLR_DEFAULT, CLR_DEFAULT, style);
}

BOOL ImageList_GetImageInfo(HIMAGELIST l, int index, IMAGEINFO* info)
{
    if (!Live(l) || !l->Valid(index) || !info) return FALSE;
    l->DropInfo();
    Picture strip;
    strip.w = l->cx * static_cast<int>(l->images.size());
    strip.h = l->cy;
    strip.px.assign(static_cast<size_t>(strip.w) * strip.h, 0);
    strip.clear.assign(strip.px.size(), 0);
    strip.alpha = false;
    for (size_t k = 0; k < l->images.size(); ++k) {
        const Picture& p = l->images[k];
        strip.alpha = strip.alpha || p.alpha;
        for (int y = 0; y < l->cy; ++y)
            for (int x = 0; x < l->cx; ++x) {
                size_t s = static_cast<size_t>(y) * l->cx + x;
                size_t d = static_cast<size_t>(y) * strip.w + k * l->cx + x;
                strip.px[d] = p.px[s];
                strip.clear[d] = p.clear[s];
            }
    }
    PictureBitmaps(strip, &l->infoImage, l->Masked() ? &l->infoMask : nullptr);
    info->hbmImage = l->infoImage;
    info->hbmMask = l->infoMask;
    info->Unused1 = info->Unused2 = 0;
    info->rcImage = RECT{index * l->cx, 0, (index + 1) * l->cx, l->cy};
    return TRUE;
}

HICON ImageList_GetIcon(HIMAGELIST l, int index, UINT)
{
    if (!Live(l) || !l->Valid(index)) return nullptr;
    auto icon = std::make_unique<Icon>();
    icon->pic = l->images[static_cast<size_t>(index)];
    if (!icon->pic.alpha && l->Masked())
        for (size_t k = 0; k < icon->pic.px.size(); ++k)
            if (icon->pic.clear[k]) icon->pic.px[k] = 0;
    if (!l->Masked() && !icon->pic.alpha) std::fill(icon->pic.clear.begin(), icon->pic.clear.end(), 0);
    return AddIcon(std::move(icon));
}

HIMAGELIST ImageList_LoadBitmap(HINSTANCE instance, LPCWSTR name, int cx, int grow, COLORREF mask)
{
    HBITMAP bmp = LoadBitmap(instance, name);
    if (!bmp) return nullptr;
    BITMAP bm{};
    GetObject(bmp, sizeof bm, &bm);
    if (cx <= 0) cx = bm.bmHeight;
    HIMAGELIST l = ImageList_Create(cx, std::abs(bm.bmHeight), ILC_COLOR32 | (mask != CLR_NONE ? ILC_MASK : 0), 0, grow);
    int added = l ? (mask != CLR_NONE ? ImageList_AddMasked(l, bmp, mask) : ImageList_Add(l, bmp, nullptr)) : -1;
    DeleteObject(bmp);
    if (added < 0 && l) {
        ImageList_Destroy(l);
        return nullptr;
    }
    return l;
}

// Icons ------------------------------------------------------------------------------------------

HICON CreateIconIndirect(ICONINFO* info)
{
    if (!info) return nullptr;
    auto icon = std::make_unique<Icon>();
    if (!PictureOfIcon(*info, icon->pic)) return nullptr;
    icon->fIcon = info->fIcon;
    icon->hotX = info->fIcon ? static_cast<DWORD>(icon->pic.w / 2) : info->xHotspot;
    icon->hotY = info->fIcon ? static_cast<DWORD>(icon->pic.h / 2) : info->yHotspot;
    return AddIcon(std::move(icon));
}

BOOL GetIconInfo(HICON h, ICONINFO* info)
{
    Icon* icon = FindIcon(h);
    if (!icon || !info) return FALSE;
    info->fIcon = icon->fIcon;
    info->xHotspot = icon->hotX;
    info->yHotspot = icon->hotY;
    PictureBitmaps(icon->pic, &info->hbmColor, &info->hbmMask);
    return TRUE;
}

BOOL DestroyIcon(HICON h)
{
    std::lock_guard lock(g_iconMutex);
    return Icons().erase(h) ? TRUE : FALSE;
}

HICON CopyIcon(HICON h)
{
    Icon* icon = FindIcon(h);
    return icon ? AddIcon(std::make_unique<Icon>(*icon)) : nullptr;
}

BOOL DrawIconEx(HDC dc, int x, int y, HICON h, int cx, int cy, UINT, HBRUSH flicker, UINT flags)
{
    Icon* icon = FindIcon(h);
    if (!icon || !dc) return FALSE;
    Picture pic = Scaled(icon->pic, cx > 0 ? cx : icon->pic.w, cy > 0 ? cy : icon->pic.h);
    if (flicker) {
        RECT r{x, y, x + pic.w, y + pic.h};
        FillRect(dc, &r, flicker);
    }
    std::vector<uint32_t> px(pic.px.size());
    for (size_t k = 0; k < px.size(); ++k) {
        if ((flags & DI_NORMAL) == DI_MASK) px[k] = pic.clear[k] ? 0xFFFFFFFFu : 0xFF000000u;
        else if ((flags & DI_NORMAL) == DI_IMAGE) px[k] = pic.px[k] | 0xFF000000u;
        else px[k] = pic.clear[k] ? 0 : pic.px[k];
    }
    Blend(dc, x, y, pic.w, pic.h, px, pic.w, 0, 0);
    return TRUE;
}

// The drag image ---------------------------------------------------------------------------------

namespace {

struct DragImage {
    HIMAGELIST list = nullptr; // one image: the dragged one, merged with the cursor image
    POINT hot{0, 0};
    HWND lock = nullptr;
    bool entered = false;
    bool shown = true;
    POINT pos{0, 0};
    HWND wnd = nullptr;
    // The cursor image merged in at the next BeginDrag (or at once, during a drag).
    HIMAGELIST cursorList = nullptr;
    int cursorIndex = -1;
    POINT cursorHot{0, 0};
    HIMAGELIST plain = nullptr; // the dragged image without the cursor image
    POINT plainHot{0, 0};
};
DragImage g_drag;

LRESULT DragImageProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    switch (msg) {
    case WM_NCHITTEST: return HTTRANSPARENT;
    case WM_MOUSEACTIVATE: return MA_NOACTIVATE;
    case WM_ERASEBKGND: return 1;
    case WM_PAINT: {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(h, &ps);
        RECT rc;
        GetClientRect(h, &rc);
        COLORREF bk = g_drag.list ? ImageList_GetBkColor(g_drag.list) : CLR_NONE;
        HBRUSH b = CreateSolidBrush(bk == CLR_NONE ? GetSysColor(COLOR_WINDOW) : bk);
        FillRect(dc, &rc, b);
        DeleteObject(b);
        if (g_drag.list) ImageList_Draw(g_drag.list, 0, dc, 0, 0, ILD_TRANSPARENT);
        EndPaint(h, &ps);
        return 0;
    }
    default: return DefWindowProc(h, msg, wp, lp);
    }
}

// Where the image's top left goes on the screen.
POINT DragScreenPos()
{
    POINT p{g_drag.pos.x - g_drag.hot.x, g_drag.pos.y - g_drag.hot.y};
    if (g_drag.lock) {
        RECT wr;
        if (GetWindowRect(g_drag.lock, &wr)) {
            p.x += wr.left;
            p.y += wr.top;
        }
    }
    return p;
}

void PlaceDragWindow()
{
    bool visible = g_drag.list && g_drag.entered && g_drag.shown;
    if (!visible) {
        if (g_drag.wnd && IsWindowVisible(g_drag.wnd)) ShowWindow(g_drag.wnd, SW_HIDE);
        return;
    }
    int cx = 0, cy = 0;
    ImageList_GetIconSize(g_drag.list, &cx, &cy);
    POINT p = DragScreenPos();
    if (!g_drag.wnd || !IsWindow(g_drag.wnd)) {
        static std::once_flag once;
        std::call_once(once, [] {
            WNDCLASSEXW wc{};
            wc.cbSize = sizeof wc;
            wc.lpfnWndProc = DragImageProc;
            wc.lpszClassName = u"WzDragImage";
            RegisterClassEx(&wc);
        });
        // Disabled and transparent: the window never takes the pointer from what lies below it,
        // so the drag loop finds its targets through it.
        g_drag.wnd = CreateWindowEx(WS_EX_TOOLWINDOW | WS_EX_TOPMOST | WS_EX_TRANSPARENT | WS_EX_LAYERED | WS_EX_NOACTIVATE,
                                    u"WzDragImage", u"", WS_POPUP | WS_DISABLED, p.x, p.y, cx, cy, nullptr, nullptr,
                                    nullptr, nullptr);
        if (!g_drag.wnd) return;
    }
    SetWindowPos(g_drag.wnd, HWND_TOPMOST, p.x, p.y, cx, cy, SWP_NOACTIVATE | SWP_SHOWWINDOW);
    InvalidateRect(g_drag.wnd, nullptr, TRUE);
}

// The drag list: the plain image with the cursor image laid over it at the hot spot.
void BuildDragList()
{
    if (g_drag.list && g_drag.list != g_drag.plain) ImageList_Destroy(g_drag.list);
    g_drag.list = g_drag.plain;
    g_drag.hot = g_drag.plainHot;
    if (!g_drag.plain || !Live(g_drag.cursorList) || !g_drag.cursorList->Valid(g_drag.cursorIndex)) return;
    const Picture& img = g_drag.plain->images.front();
    const Picture& cur = g_drag.cursorList->images[static_cast<size_t>(g_drag.cursorIndex)];
    // Cursor picture's top left relative to the image's, so both hot spots meet.
    int ox = g_drag.hot.x - g_drag.cursorHot.x, oy = g_drag.hot.y - g_drag.cursorHot.y;
    int left = std::min(0, ox), top = std::min(0, oy);
    int right = std::max(img.w, ox + cur.w), bottom = std::max(img.h, oy + cur.h);
    HIMAGELIST merged = ImageList_Create(right - left, bottom - top, ILC_COLOR32 | ILC_MASK, 1, 1);
    merged->bk = g_drag.plain->bk;
    Picture out = merged->Blank();
    auto put = [&](const Picture& p, int px0, int py0, bool masked) {
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x) {
                size_t s = static_cast<size_t>(y) * p.w + x;
                if (masked && p.clear[s]) continue;
                size_t d = static_cast<size_t>(y + py0 - top) * out.w + (x + px0 - left);
                out.px[d] = p.alpha ? p.px[s] : (0xFF000000u | p.px[s]);
                out.clear[d] = 0;
            }
    };
    put(img, 0, 0, g_drag.plain->Masked() || img.alpha);
    put(cur, ox, oy, g_drag.cursorList->Masked() || cur.alpha);
    out.alpha = true;
    merged->images.push_back(std::move(out));
    g_drag.list = merged;
    g_drag.hot = POINT{g_drag.hot.x - left, g_drag.hot.y - top};
}

} // namespace

BOOL ImageList_BeginDrag(HIMAGELIST track, int index, int dxHotspot, int dyHotspot)
{
    if (!Live(track) || !track->Valid(index)) return FALSE;
    ImageList_EndDrag();
    g_drag.plain = ImageList_Create(track->cx, track->cy, track->flags, 1, 1);
    g_drag.plain->bk = track->bk;
    g_drag.plain->images.push_back(track->images[static_cast<size_t>(index)]);
    g_drag.plainHot = POINT{dxHotspot, dyHotspot};
    g_drag.shown = true;
    g_drag.entered = false;
    BuildDragList();
    return TRUE;
}

void ImageList_EndDrag()
{
    if (g_drag.wnd && IsWindow(g_drag.wnd)) DestroyWindow(g_drag.wnd);
    g_drag.wnd = nullptr;
    if (g_drag.list && g_drag.list != g_drag.plain) ImageList_Destroy(g_drag.list);
    if (g_drag.plain) ImageList_Destroy(g_drag.plain);
    g_drag.list = g_drag.plain = nullptr;
    g_drag.lock = nullptr;
    g_drag.entered = false;
    g_drag.cursorList = nullptr;
    g_drag.cursorIndex = -1;
}

BOOL ImageList_DragEnter(HWND lock, int x, int y)
{
    if (!g_drag.list) return FALSE;
    g_drag.lock = lock;
    g_drag.pos = POINT{x, y};
    g_drag.entered = true;
    PlaceDragWindow();
    return TRUE;
}

BOOL ImageList_DragLeave(HWND)
{
    if (!g_drag.list) return FALSE;
    g_drag.entered = false;
    PlaceDragWindow();
    g_drag.lock = nullptr;
    return TRUE;
}

BOOL ImageList_DragMove(int x, int y)
{
    if (!g_drag.list) return FALSE;
    g_drag.pos = POINT{x, y};
    PlaceDragWindow();
    return TRUE;
}

BOOL ImageList_DragShowNolock(BOOL show)
{
    if (!g_drag.list) return FALSE;
    g_drag.shown = show != FALSE;
    PlaceDragWindow();
    return TRUE;
}

BOOL ImageList_SetDragCursorImage(HIMAGELIST list, int index, int dxHotspot, int dyHotspot)
{
    if (!Live(list) || !list->Valid(index)) return FALSE;
    g_drag.cursorList = list;
    g_drag.cursorIndex = index;
    g_drag.cursorHot = POINT{dxHotspot, dyHotspot};
    if (g_drag.plain) {
        BuildDragList();
        PlaceDragWindow();
    }
    return TRUE;
}

HIMAGELIST ImageList_GetDragImage(POINT* position, POINT* hotspot)
{
    if (!g_drag.list) return nullptr;
    if (position) *position = g_drag.pos;
    if (hotspot) *hotspot = g_drag.hot;
    return g_drag.list;
}

namespace win {
HWND DragImageWindow() { return g_drag.wnd && IsWindow(g_drag.wnd) && IsWindowVisible(g_drag.wnd) ? g_drag.wnd : nullptr; }
} // namespace win
