// Test stand-ins for the image library and the services around URL objects: images are
// measured from their PNG or GIF headers only, design notes are a map, and idle registrations
// are counted.
#pragma once

#include "Utility/KorbaURLObject.h"

#include <map>
#include <string>
#include <vector>

class FakeImageData : public ImageData {
public:
    int LoadFile(const char16_t* path, int flags) override;
    int LoadPng(const uint8_t* data, size_t size) override;
    int GetWidth() const override { return width; }
    int GetHeight() const override { return height; }
    int GetBitDepth() const override { return bitDepth; }
    bool HasMask() const override { return false; }
    bool IsAllTransparent() const override { return false; }
    void SetTransparentColor(COLORREF colour) override { transparent = colour; }
    std::unique_ptr<ImageData> MakeStyledCopy(int style) override;
    std::unique_ptr<ImageData> MakeScaledCopy(int width, int height) override;
    std::unique_ptr<ImageData> MakeTiledCopy(int columns, int rows) override;
    bool RenderPixels(std::vector<uint8_t>& pixels) override;
    int LoadPixels(int width, int height, const uint8_t* rows, int bytesPerRow) override;
    bool Draw(HDC dc, const RECT& destination, const RECT& source, bool transparent) override;

    bool Parse(const std::string& bytes);

    int width = 0, height = 0, bitDepth = 0;
    COLORREF transparent = 0xFFFFFFFF;
    int lastFlags = 0;
    int style = 0;              // the styled copy this is
    std::vector<uint8_t> pixels;
    bool drawSucceeds = true;

    // Every draw of every fake image, in order.
    struct DrawCall {
        const FakeImageData* image;
        RECT destination;
        RECT source;
        bool transparent;
    };
    static std::vector<DrawCall>& Draws();
};

// A PNG header (signature and IHDR) of the given size: enough for FakeImageData.
std::string MakeFakePng(int width, int height, int bitDepth = 8, int colourType = 6);

class FakeURLObjectServices : public URLObjectServices {
public:
    FakeURLObjectServices() { SetURLObjectServices(this); }
    ~FakeURLObjectServices() override { SetURLObjectServices(nullptr); }

    std::unique_ptr<ImageData> CreateImage() override;
    int ClassifyImageFile(const char16_t* path, bool layered) override;
    std::u16string GetLinkedOriginalPath(const char16_t* imagePath) override;
    bool IsRemoteDownloadAllowed() override { return remoteDownloads; }
    int GetIconType() override { return iconType; }
    void RegisterIdleHandler(IdleHandler&) override { ++idleRegistrations; }
    void UnregisterIdleHandler(IdleHandler&) override { --idleRegistrations; }

    bool imagesAvailable = true;
    bool remoteDownloads = true;
    std::u16string programPath;   // empty: the real executable
    uint64_t availableMemory = UINT64_MAX;
    std::u16string GetProgramFilePath() override
    {
        return programPath.empty() ? URLObjectServices::GetProgramFilePath() : programPath;
    }
    uint64_t GetAvailableMemory() override { return availableMemory; }
    int iconType = 0;
    int idleRegistrations = 0;
    std::map<std::u16string, std::u16string> originals;   // image path -> original path
};
