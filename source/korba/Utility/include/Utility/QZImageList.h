// Image lists: strips of equally sized images (toolbar and list icons) with an optional mask,
// drawn one at a time; and the loader that fills one from a masked bitmap resource.
#pragma once

#include "win/Windows.h"

#include <vector>

class QZImageList {
public:
    // Creation flags.
    static constexpr UINT kMask = 0x0001;
    static constexpr UINT kColor24 = 0x0018;
    // Drawing styles: transparent draws only the pixels the mask keeps (the default when the
    // list has a mask); normal copies the whole cell.
    static constexpr UINT kDrawNormal = 0x0000;
    static constexpr UINT kDrawTransparent = 0x0001;

    QZImageList() = default;
    virtual ~QZImageList();
    QZImageList(const QZImageList&) = delete;
    QZImageList& operator=(const QZImageList&) = delete;

    // An empty list of cx x cy images. The grow count only tells how many images to make room
    // for at a time. False for a non-positive size or when the list exists already.
    bool Create(int cx, int cy, UINT flags, int initial, int grow);
    // A masked list of cx-wide images cut from a bitmap resource (its height is the images').
    bool Create(UINT bitmapId, int cx, int grow, COLORREF mask);
    void DeleteImageList();
    bool IsCreated() const { return created_; }

    // Cuts the bitmap into images of the list's width (left to right; a narrower remainder is
    // dropped). Pixels of the mask colour become transparent. The index of the first image
    // added, -1 when none could be added.
    int Add(HBITMAP bitmap, COLORREF mask);
    int GetImageCount() const { return static_cast<int>(images_.size()); }
    bool GetImageSize(int& cx, int& cy) const;
    UINT GetFlags() const { return flags_; }
    int GetGrowCount() const { return grow_; }

    bool Draw(HDC hdc, int image, POINT pt, UINT style) const;

private:
    struct Image {
        HBITMAP colour = nullptr;  // transparent pixels black
        HBITMAP mask = nullptr;    // monochrome: white where transparent; null without a mask
    };

    bool created_ = false;
    int cx_ = 0;
    int cy_ = 0;
    UINT flags_ = 0;
    int grow_ = 0;
    std::vector<Image> images_;
};

// Loads a bitmap resource of the program by id (null when missing). The resource layer
// installs the loader at start-up; until then no bitmap resource can be loaded.
using ResourceBitmapLoader = HBITMAP (*)(UINT id);
void SetResourceBitmapLoader(ResourceBitmapLoader loader);

// Fills a new list with the images of a bitmap resource: images of the given width, the
// bitmap's height, 24-bit colour with a mask made from the mask colour.
bool AddMaskedBitmapResource(QZImageList& list, UINT bitmapId, int imageWidth, int grow, COLORREF mask);
