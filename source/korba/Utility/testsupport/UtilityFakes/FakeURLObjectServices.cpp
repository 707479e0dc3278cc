#include "UtilityFakes/FakeURLObjectServices.h"

#include "base/PathMapping.h"

#include <fstream>
#include <iterator>

namespace {

std::string ReadAll(const char16_t* path)
{
    std::string host;
    if (!path || !win::WinPathToHost(path, host))
        return {};
    std::ifstream in(host, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t BigEndian(const std::string& b, size_t at)
{
    return (uint32_t(uint8_t(b[at])) << 24) | (uint32_t(uint8_t(b[at + 1])) << 16) |
           (uint32_t(uint8_t(b[at + 2])) << 8) | uint8_t(b[at + 3]);
}

} // namespace

bool FakeImageData::Parse(const std::string& b)
{
    if (b.size() >= 26 && b.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0 && b.compare(12, 4, "IHDR") == 0) {
        width = static_cast<int>(BigEndian(b, 16));
        height = static_cast<int>(BigEndian(b, 20));
        static const int channels[] = {1, 0, 3, 1, 2, 0, 4};
        const int type = uint8_t(b[25]);
        bitDepth = uint8_t(b[24]) * (type <= 6 ? channels[type] : 0);
        return width > 0 && height > 0 && bitDepth > 0;
    }
    if (b.size() >= 11 && (b.compare(0, 6, "GIF87a") == 0 || b.compare(0, 6, "GIF89a") == 0)) {
        width = uint8_t(b[6]) | (uint8_t(b[7]) << 8);
        height = uint8_t(b[8]) | (uint8_t(b[9]) << 8);
        bitDepth = (uint8_t(b[10]) & 7) + 1;
        return width > 0 && height > 0;
    }
    return false;
}

int FakeImageData::LoadFile(const char16_t* path, int flags)
{
    lastFlags = flags;
    return Parse(ReadAll(path)) ? 0 : 2;
}

int FakeImageData::LoadPng(const uint8_t* data, size_t size)
{
    return Parse(std::string(reinterpret_cast<const char*>(data), size)) ? 0 : 2;
}

std::string MakeFakePng(int width, int height, int bitDepth, int colourType)
{
    std::string b("\x89PNG\r\n\x1a\n", 8);
    b += std::string("\0\0\0\x0d", 4) + "IHDR";
    for (int value : {width, height})
        for (int shift = 24; shift >= 0; shift -= 8)
            b += static_cast<char>((value >> shift) & 0xFF);
    b += static_cast<char>(bitDepth);
    b += static_cast<char>(colourType);
    b += std::string(7, '\0');   // compression, filter, interlace, CRC (not checked here)
    return b;
}

std::unique_ptr<ImageData> FakeURLObjectServices::CreateImage()
{
    if (!imagesAvailable)
        return nullptr;
    return std::make_unique<FakeImageData>();
}

int FakeURLObjectServices::ClassifyImageFile(const char16_t* path, bool)
{
    const std::string b = ReadAll(path);
    if (b.compare(0, 4, "GIF8") == 0)
        return 0;
    if (b.compare(0, 3, "\xFF\xD8\xFF") == 0)
        return 1;
    if (b.compare(0, 4, "\x89PNG") == 0)
        return 2;
    return 4;
}

std::u16string FakeURLObjectServices::GetLinkedOriginalPath(const char16_t* imagePath)
{
    auto it = originals.find(imagePath ? imagePath : u"");
    return it == originals.end() ? std::u16string() : it->second;
}

std::vector<FakeImageData::DrawCall>& FakeImageData::Draws()
{
    static std::vector<DrawCall> draws;
    return draws;
}

std::unique_ptr<ImageData> FakeImageData::MakeStyledCopy(int newStyle)
{
    auto copy = std::make_unique<FakeImageData>(*this);
    copy->style = newStyle;
    return copy;
}

std::unique_ptr<ImageData> FakeImageData::MakeScaledCopy(int newWidth, int newHeight)
{
    auto copy = std::make_unique<FakeImageData>(*this);
    copy->width = newWidth;
    copy->height = newHeight;
    copy->pixels.clear();
    return copy;
}

std::unique_ptr<ImageData> FakeImageData::MakeTiledCopy(int columns, int rows)
{
    auto copy = std::make_unique<FakeImageData>(*this);
    copy->width = width * columns;
    copy->height = height * rows;
    copy->pixels.clear();
    return copy;
}

bool FakeImageData::RenderPixels(std::vector<uint8_t>& out)
{
    if (pixels.empty()) {
        pixels.resize(static_cast<size_t>(width) * height * 4);
        for (size_t i = 0; i < pixels.size(); ++i)
            pixels[i] = static_cast<uint8_t>(i * 31 + style);
    }
    out = pixels;
    return true;
}

int FakeImageData::LoadPixels(int newWidth, int newHeight, const uint8_t* rows, int bytesPerRow)
{
    width = newWidth;
    height = newHeight;
    bitDepth = 32;
    pixels.clear();
    for (int y = 0; y < height; ++y)
        pixels.insert(pixels.end(), rows + static_cast<size_t>(y) * bytesPerRow,
                      rows + static_cast<size_t>(y) * bytesPerRow + static_cast<size_t>(width) * 4);
    return 0;
}

bool FakeImageData::Draw(HDC, const RECT& destination, const RECT& source, bool transparentDraw)
{
    Draws().push_back({this, destination, source, transparentDraw});
    return drawSucceeds;
}
