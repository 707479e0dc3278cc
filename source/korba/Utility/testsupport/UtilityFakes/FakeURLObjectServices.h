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

    bool Parse(const std::string& bytes);

    int width = 0, height = 0, bitDepth = 0;
    COLORREF transparent = 0xFFFFFFFF;
    int lastFlags = 0;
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
    int iconType = 0;
    int idleRegistrations = 0;
    std::map<std::u16string, std::u16string> originals;   // image path -> original path
};
