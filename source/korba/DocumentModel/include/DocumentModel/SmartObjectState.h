#pragma once
// What the synchronisation state of a smart object (an image placed from a
// layered image file or a library asset) looks like to the user: the badge
// drawn over the image, the tooltip text, and whether the image can be
// updated from its original. The state bits come from the image-editing
// support; 0 means the image is no smart object.

#include <cstdint>
#include <string>

enum : int32_t {
    SmartObjectInSync = 0x0001,
    SmartObjectCanUpdate = 0x0002,
    SmartObjectImageModified = 0x0004,
    SmartObjectAssetModified = 0x0008,
    SmartObjectImageTimestampError = 0x0010,
    SmartObjectAssetTimestampError = 0x0020,
    SmartObjectInSyncChecked = 0x0200,
    SmartObjectDimensionsDiffer = 0x0400,
    SmartObjectAssetTooSmall = 0x0800,
    SmartObjectImageNotFound = 0x2000,
    SmartObjectAssetNotFound = 0x4000,
    SmartObjectNotFound = 0x8000,
};

// File name of the badge image; empty when no badge applies.
std::u16string SmartObjectBadgeImage(int32_t state);
// Key of the tooltip in the string tables; null when no text applies.
const char* SmartObjectStateTooltipKey(int32_t state);
// The localised tooltip; empty when no text applies.
std::u16string SmartObjectStateTooltip(int32_t state);
bool CanUpdateSmartObjectFromOriginal(int32_t state);
