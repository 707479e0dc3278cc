#include "Utility/KorbaURLObject.h"

#include "Utility/ConfigFolder.h"
#include "Utility/FileCache.h"

#include "base/FileApi.h"
#include "base/PathMapping.h"
#include "resources/ResourceLoader.h"
#include "win/WinGdi.h"
#include "win/WinUser.h"

#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>

const char16_t* GetImageStyleName(int style)
{
    switch (style) {
    case normalStyle: return u"normalStyle";
    case grayscaleStyle: return u"grayscaleStyle";
    case disabledStyle: return u"disabledStyle";
    case normalHighContrastStyle: return u"normalHighContrastStyle";
    case disabledHighContrastStyle: return u"disabledHighContrastStyle";
    default: return u"";
    }
}

std::u16string URLObjectServices::GetProgramFilePath()
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    std::u16string path = win::HostPathToWin(std::string(buffer, static_cast<size_t>(length)));
    if (path.size() > 260)
        path.resize(260);
    return path;
}

uint64_t URLObjectServices::GetAvailableMemory()
{
    uint64_t available = 0;
    std::ifstream meminfo("/proc/meminfo");
    std::string name;
    uint64_t kilobytes = 0;
    std::string unit;
    while (meminfo >> name >> kilobytes >> unit) {
        if (name == "MemAvailable:" || name == "SwapFree:")
            available += kilobytes * 1024;
    }
    return available ? available : UINT64_MAX;
}

namespace {

// Bitmap record: type, width, height, bytes per row (int32 each), planes, bits per pixel
// (uint16 each), then the rows top-down.
constexpr size_t kRecordHeader = 20;

void PutLE(std::string& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint32_t GetLE(const std::string& in, size_t at, int bytes)
{
    uint32_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value |= static_cast<uint32_t>(static_cast<uint8_t>(in[at + i])) << (8 * i);
    return value;
}

FILETIME LastWriteTime(const std::u16string& path, bool layered)
{
    FILETIME time{};
    std::u16string actual = path;
    if (layered) {
        CString resolved;
        if (GetConfigReadPath(path.c_str(), resolved, configRead) && !resolved.IsEmpty())
            actual = static_cast<const char16_t*>(resolved);
    }
    WIN32_FILE_ATTRIBUTE_DATA data{};
    if (GetFileAttributesExW(actual.c_str(), GetFileExInfoStandard, &data))
        time = data.ftLastWriteTime;
    return time;
}

// The fallback image of a drawing slot, loaded without a transparent colour on first use.
ImageData* FallbackImage(UINT id)
{
    struct Slot {
        std::unique_ptr<ImageData> image;
        bool loaded = false;
    };
    static Slot slots[2];
    Slot& slot = slots[id == 6232 ? 1 : 0];
    if (!slot.loaded) {
        slot.loaded = true;
        slot.image = GetURLObjectServices().CreateImage();
        const auto bundle = res::CurrentResources();
        bool ok = false;
        if (slot.image && bundle) {
            for (uint32_t type : {uint32_t(res::kTypeBitmap), kResourceTypeVXPG, uint32_t(res::kTypePng)}) {
                const res::ResourceBytes bytes = bundle->Find(type, id);
                if (bytes) {
                    ok = slot.image->LoadPng(bytes.data, bytes.size) == 0;
                    break;
                }
            }
        }
        if (!ok)
            slot.image.reset();
    }
    return slot.image.get();
}

int64_t RectBytes(int bitsPerPixel, int width, int height)
{
    const int64_t row = (static_cast<int64_t>(bitsPerPixel) * width / 8 + 4) & ~int64_t(3);
    return row * height;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Bitmap records

KorbaURLObject::KorbaURLObject(const char16_t* url, const char16_t* path, bool configuration,
                               const char16_t* referenceUrl, const std::u16string& bitmapData)
{
    Init();
    if (referenceUrl)
        m_referenceUrl = referenceUrl;
    SetSourceFlag(kConfigurationFile, configuration);
    if (url && *url)
        m_url = url;
    m_url = ApplyResourceAlias(m_url);
    UINT id = 0;
    int32_t colour = -1;
    if (!ParseResourceKey(m_url, id, colour) && path && *path)
        m_path = path;

    std::string record;
    record.reserve(bitmapData.size() * 2);
    for (char16_t unit : bitmapData) {
        record += static_cast<char>(unit & 0xFF);
        record += static_cast<char>(unit >> 8);
    }
    int result = 2;
    m_image = GetURLObjectServices().CreateImage();
    if (!m_image) {
        result = 1;
    } else if (record.size() >= kRecordHeader) {
        const int32_t width = static_cast<int32_t>(GetLE(record, 4, 4));
        const int32_t height = static_cast<int32_t>(GetLE(record, 8, 4));
        const int32_t bytesPerRow = static_cast<int32_t>(GetLE(record, 12, 4));
        const int bits = static_cast<int>(GetLE(record, 18, 2));
        // A record is trusted only as far as its own size goes.
        if (width > 0 && height > 0 && bits == 32 && bytesPerRow >= width * 4 &&
            record.size() - kRecordHeader >= static_cast<uint64_t>(bytesPerRow) * static_cast<uint64_t>(height)) {
            result = m_image->LoadPixels(width, height,
                                         reinterpret_cast<const uint8_t*>(record.data() + kRecordHeader),
                                         bytesPerRow);
        }
    }
    if (ApplyLoadResult(result, 4, -1) != 0) {
        m_image.reset();
        m_flags |= kLoadFailed;
    }
}

int32_t KorbaURLObject::GetBitmapData(std::u16string& out)
{
    out.clear();
    std::vector<uint8_t> pixels;
    if (!m_image || !m_image->RenderPixels(pixels))
        return 1;
    const int width = m_image->GetWidth();
    const int height = m_image->GetHeight();
    const int bytesPerRow = width * 4;
    if (pixels.size() != static_cast<size_t>(bytesPerRow) * static_cast<size_t>(height))
        return 1;
    std::string record;
    PutLE(record, 0, 4);
    PutLE(record, static_cast<uint32_t>(width), 4);
    PutLE(record, static_cast<uint32_t>(height), 4);
    PutLE(record, static_cast<uint32_t>(bytesPerRow), 4);
    PutLE(record, 1, 2);
    PutLE(record, 32, 2);
    record.append(reinterpret_cast<const char*>(pixels.data()), pixels.size());
    // Even by construction: 20 header bytes and rows of whole pixels.
    out.resize(record.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = static_cast<char16_t>(static_cast<uint8_t>(record[2 * i]) |
                                       (static_cast<uint8_t>(record[2 * i + 1]) << 8));
    return 0;
}

// ---------------------------------------------------------------------------------------------
// Derived copies

int32_t KorbaURLObject::MakeCopy(int style, SIZE size, KorbaURLObject** out)
{
    auto* copy = new KorbaURLObject(m_url.c_str(), m_path.c_str(), (m_sourceFlags & kConfigurationFile) != 0,
                                    true, 0, m_referenceUrl.c_str(), true, m_noThemeVariant);
    if (copy->m_image) {
        if (style < 0) {
            copy->m_width = size.cx;
            copy->m_height = size.cy;
            auto scaled = copy->m_image->MakeScaledCopy(size.cx, size.cy);
            if (scaled)
                copy->m_image = std::move(scaled);
        } else {
            copy->ApplyLoadResult(0, GetType(), m_colour);
            auto styled = copy->m_image ? copy->m_image->MakeStyledCopy(style) : nullptr;
            if (styled)
                copy->m_image = std::move(styled);
        }
    }
    copy->AddRef();
    *out = copy;
    return 0;
}

int32_t KorbaURLObject::MakeResizedCopy(SIZE size, KorbaURLObject** out) { return MakeCopy(-1, size, out); }
int32_t KorbaURLObject::MakeDisabledCopy(KorbaURLObject** out) { return MakeCopy(disabledStyle, {}, out); }
int32_t KorbaURLObject::MakeGrayscaleCopy(KorbaURLObject** out) { return MakeCopy(grayscaleStyle, {}, out); }
int32_t KorbaURLObject::MakeHighContrastCopy(KorbaURLObject** out)
{
    return MakeCopy(normalHighContrastStyle, {}, out);
}
int32_t KorbaURLObject::MakeDisabledHighContrastCopy(KorbaURLObject** out)
{
    return MakeCopy(disabledHighContrastStyle, {}, out);
}

bool KorbaURLObject::GetVariantCacheKey(int style, std::u16string& file, std::u16string& entry) const
{
    if (!m_path.empty()) {
        file = m_path;
        entry = GetImageStyleName(style);
        return true;
    }
    if (m_url.compare(0, 5, u"qzres") == 0) {
        file = GetURLObjectServices().GetProgramFilePath();
        if (file.empty())
            return false;
        entry = m_url + u";" + GetImageStyleName(style);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------------
// The store's styled variants

KorbaURLObject* KorbaURLObjectStore::GetStyledVariant(KorbaURLObject* object, int style)
{
    if (!object)
        return nullptr;
    std::u16string key;
    object->GetURL(key);
    auto it = m_objects.find(key);
    if (it == m_objects.end()) {
        object->AddRef();
        return object;
    }
    auto found = it->second.find(style);
    if (found != it->second.end() && found->second) {
        found->second->AddRef();
        return found->second;
    }
    KorbaURLObject* result = nullptr;
    if (style == normalStyle) {
        object->AddRef();
        return object;
    }
    if (style < grayscaleStyle || style > disabledHighContrastStyle)
        return nullptr;
    result = LookupCachedVariant(object, style);
    if (!result) {
        switch (style) {
        case grayscaleStyle: object->MakeGrayscaleCopy(&result); break;
        case disabledStyle: object->MakeDisabledCopy(&result); break;
        case normalHighContrastStyle: object->MakeHighContrastCopy(&result); break;
        default: object->MakeDisabledHighContrastCopy(&result); break;
        }
        StoreVariantInCache(object, result, style);
    }
    if (result)
        Insert(key, style, result);
    return result;
}

KorbaURLObject* KorbaURLObjectStore::LookupCachedVariant(KorbaURLObject* object, int style)
{
    std::u16string file, entry;
    if (!object->GetVariantCacheKey(style, file, entry))
        return nullptr;
    const bool layered = (object->GetSourceFlags() & KorbaURLObject::kConfigurationFile) != 0;
    const FILETIME written = LastWriteTime(file, layered);
    CString data;
    if (!FileCacheLookup(file.c_str(), written, entry.c_str(), data))
        return nullptr;
    auto* variant = new KorbaURLObject(object->Url().c_str(), object->Path().c_str(), layered,
                                       object->m_referenceUrl.c_str(),
                                       std::u16string(static_cast<const char16_t*>(data), data.GetLength()));
    variant->AddRef();
    return variant;
}

void KorbaURLObjectStore::StoreVariantInCache(KorbaURLObject* object, KorbaURLObject* variant, int style)
{
    std::u16string file, entry;
    if (!variant || !object->GetVariantCacheKey(style, file, entry))
        return;
    FILETIME known{};
    if (FileCacheLookupTime(file.c_str(), entry.c_str(), known))
        return;
    std::u16string record;
    if (variant->GetBitmapData(record) != 0)
        return;
    const bool layered = (object->GetSourceFlags() & KorbaURLObject::kConfigurationFile) != 0;
    FileCacheStore(file.c_str(), LastWriteTime(file, layered), entry.c_str(), record.c_str(),
                   static_cast<int>(record.size()));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void KorbaURLObject::DrawMissingImagePlaceholder(HDC dc, const RECT& rect)
{
    HGDIOBJ oldPen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ oldBrush = SelectObject(dc, GetStockObject(LTGRAY_BRUSH));
    Rectangle(dc, rect.left, rect.top, rect.right, rect.bottom);
    MoveToEx(dc, rect.left, rect.top, nullptr);
    LineTo(dc, rect.right - 1, rect.bottom - 1);
    MoveToEx(dc, rect.right - 1, rect.top, nullptr);
    LineTo(dc, rect.left, rect.bottom - 1);
    SelectObject(dc, oldPen);
    SelectObject(dc, oldBrush);
}

int KorbaURLObject::DrawImage(HDC dc, const RECT& destination, RECT source, ImageData* fallback)
{
    return DrawOne(dc, destination, source, fallback, m_image.get());
}

int KorbaURLObject::DrawOne(HDC dc, const RECT& destination, RECT source, ImageData* fallback, ImageData* image)
{
    if (!image && (m_flags & kAllTransparent) && !(m_flags & kLoadFailed))
        return 1;
    if (source.left < 0)
        source.left = 0;
    if (source.top < 0)
        source.top = 0;
    if (source.right < 0)
        source.right = m_width;
    if (source.bottom < 0)
        source.bottom = m_height;

    const int oldMode = SetMapMode(dc, MM_TEXT);
    int result = 0;
    const int bits = std::max(1, GetDeviceCaps(dc, BITSPIXEL));
    const int64_t need = RectBytes(bits, source.right - source.left, source.bottom - source.top) +
                         RectBytes(bits, destination.right - destination.left, destination.bottom - destination.top) +
                         65535;
    if (GetURLObjectServices().GetAvailableMemory() < static_cast<uint64_t>(need)) {
        DrawMissingImagePlaceholder(dc, destination);
    } else if (image) {
        if ((m_flags & kHasMask) && image->Draw(dc, destination, source, true)) {
            result = 1;
        } else if (image->Draw(dc, destination, source, false)) {
            result = 1;
        } else {
            DrawMissingImagePlaceholder(dc, destination);
        }
    } else if ((m_flags & kNoImageObject) || !(m_flags & kLoadFailed) || !fallback || fallback->GetWidth() <= 0 ||
               fallback->GetHeight() <= 0 || source.left >= fallback->GetWidth() ||
               source.top >= fallback->GetHeight()) {
        DrawMissingImagePlaceholder(dc, destination);
    } else {
        source.right = fallback->GetWidth();
        source.bottom = fallback->GetHeight();
        if (fallback->Draw(dc, destination, source, false))
            result = 1;
        else
            DrawMissingImagePlaceholder(dc, destination);
    }
    SetMapMode(dc, oldMode);
    return result;
}

int KorbaURLObject::DrawImageTiled(HDC dc, RECT destination, const RECT& clip, bool tileX, bool tileY,
                                   ImageData* fallback)
{
    if (!m_image && (m_flags & kAllTransparent) && !(m_flags & kLoadFailed))
        return 1;
    SIZE tile{};
    GetSize(tile);
    if (!tileX && tile.cx < destination.right - destination.left)
        destination.right = destination.left + tile.cx;
    if (!tileY && tile.cy < destination.bottom - destination.top)
        destination.bottom = destination.top + tile.cy;
    RECT visible{};
    if (!IntersectRect(&visible, &destination, &clip) || tile.cx <= 0 || tile.cy <= 0)
        return 0;

    ImageData* source = nullptr;
    if (m_image && m_image->GetWidth() > 0 && m_image->GetHeight() > 0)
        source = m_image.get();
    else if ((m_flags & kLoadFailed) && fallback && fallback->GetWidth() > 0 && fallback->GetHeight() > 0)
        source = fallback;
    const int visibleWidth = visible.right - visible.left;
    const int visibleHeight = visible.bottom - visible.top;
    std::unique_ptr<ImageData> pretiled;
    if (source) {
        const int w = source->GetWidth(), h = source->GetHeight();
        const int64_t count = static_cast<int64_t>((visibleHeight + h - 1) / h) * ((visibleWidth + w - 1) / w);
        if (count > 24 && w != 1 && h != 1) {
            const int columns = ((visibleWidth / 6) + w - 1) / w;
            const int rows = ((visibleHeight / 4) + h - 1) / h;
            if (columns > 1 || rows > 1)
                pretiled = source->MakeTiledCopy(std::max(columns, 1), std::max(rows, 1));
            if (pretiled) {
                if (source == m_image.get()) {
                    m_image = std::move(pretiled);
                    source = m_image.get();
                } else {
                    source = pretiled.get();
                }
            }
        }
        tile = SIZE{source->GetWidth(), source->GetHeight()};
    }
    const int offsetX = (visible.left - destination.left) % tile.cx;
    const int offsetY = (visible.top - destination.top) % tile.cy;
    ImageData* image = source == fallback ? nullptr : source;
    for (int y = visible.top, sy = offsetY; y < visible.bottom; sy = 0) {
        int sourceHeight = std::min<int>(tile.cy - sy, visible.bottom - y);
        int destinationBottom = y + sourceHeight;
        if (sourceHeight == 1)
            destinationBottom = visible.bottom;
        for (int x = visible.left, sx = offsetX; x < visible.right; sx = 0) {
            int sourceWidth = std::min<int>(tile.cx - sx, visible.right - x);
            int destinationRight = x + sourceWidth;
            if (sourceWidth == 1)
                destinationRight = visible.right;
            const RECT to{x, y, destinationRight, destinationBottom};
            const RECT from{sx, sy, sx + sourceWidth, sy + sourceHeight};
            if (source == fallback && fallback)
                fallback->Draw(dc, to, from, false);
            else
                DrawOne(dc, to, from, fallback, image);
            x = destinationRight;
        }
        y = destinationBottom;
    }
    return 1;
}

int32_t KorbaURLObject::Draw(HDC dc, const RECT& destination, const RECT& source)
{
    return DrawImage(dc, destination, source, FallbackImage(6233)) ? 0 : 1;
}

int32_t KorbaURLObject::DrawWithAlternateFallback(HDC dc, const RECT& destination, const RECT& source)
{
    return DrawImage(dc, destination, source, FallbackImage(6232)) ? 0 : 1;
}

int32_t KorbaURLObject::DrawTiled(HDC dc, const RECT& destination, const RECT& clip, bool tileX, bool tileY)
{
    return DrawImageTiled(dc, destination, clip, tileX, tileY, FallbackImage(6233)) ? 0 : 1;
}

int32_t KorbaURLObject::DrawTiledWithAlternateFallback(HDC dc, const RECT& destination, const RECT& clip,
                                                       bool tileX, bool tileY)
{
    return DrawImageTiled(dc, destination, clip, tileX, tileY, FallbackImage(6232)) ? 0 : 1;
}

// ---------------------------------------------------------------------------------------------
// Image controls

namespace {

int HandOver(ImageButton& button, KorbaURLObject* normal, KorbaURLObject* alternate)
{
    const int result = button.SetImageURLs(normal, alternate);
    if (normal)
        normal->Release();
    if (alternate)
        alternate->Release();
    return result;
}

} // namespace

int KorbaURLObjectStore::SetButtonImages(ImageButton& button, UINT normalId, UINT alternateId, COLORREF colour)
{
    KorbaURLObject* normal = normalId ? GetResourceImage(normalId, colour) : nullptr;
    KorbaURLObject* alternate = alternateId ? GetResourceImage(alternateId, colour) : nullptr;
    return HandOver(button, normal, alternate);
}

int KorbaURLObjectStore::SetMaskedButtonImages(ImageButton& button, UINT normalId, UINT alternateId,
                                               COLORREF colour)
{
    return SetButtonImages(button, normalId, alternateId, colour);
}

int KorbaURLObjectStore::SetButtonImageURLs(ImageButton& button, bool configuration, const char16_t* normalUrl,
                                            const char16_t* alternateUrl)
{
    KorbaURLObject* normal = normalUrl ? GetURLObjectForLink(u"", u"", normalUrl, configuration, 0, 1, false) : nullptr;
    KorbaURLObject* alternate =
        alternateUrl ? GetURLObjectForLink(u"", u"", alternateUrl, configuration, 0, 1, false) : nullptr;
    return HandOver(button, normal, alternate);
}

int KorbaURLObjectStore::SetMaskedButtonImageURLs(ImageButton& button, bool configuration,
                                                  const char16_t* normalUrl, const char16_t* alternateUrl)
{
    return SetButtonImageURLs(button, configuration, normalUrl, alternateUrl);
}

int KorbaURLObjectStore::SetResourceBitmapImage(ResourceBitmapHolder& holder, UINT id, COLORREF colour)
{
    KorbaURLObject* image = id ? GetResourceImage(id, colour) : nullptr;
    const int result = holder.SetImage(image);
    if (image)
        image->Release();
    return result;
}

int KorbaURLObjectStore::SetImageControlImage(SelfSizingImageControl& control, UINT id, COLORREF colour)
{
    SetResourceBitmapImage(control.Holder(), id, colour);
    control.SizeToImage();
    return 1;
}
