#include "DocumentModel/SmartObjectState.h"

#include "DocumentModel/NeighbourServices.h"

namespace {
bool All(int32_t state, int32_t bits) { return (state & bits) == bits; }
} // namespace

std::u16string SmartObjectBadgeImage(int32_t state) {
    if (All(state, SmartObjectImageModified | SmartObjectAssetModified)) return u"smartobject_2.png";
    if (state & SmartObjectImageModified) return u"smartobject_3.png";
    if (state & SmartObjectAssetModified) return u"smartobject_4.png";
    if (state & (SmartObjectAssetNotFound | SmartObjectNotFound)) return u"smartobject_5.png";
    if (state & (SmartObjectAssetTooSmall | SmartObjectDimensionsDiffer)) return u"smartobject_6.png";
    if (state == SmartObjectInSync || (state & SmartObjectInSyncChecked)) return u"smartobject_1.png";
    return u"";
}

const char* SmartObjectStateTooltipKey(int32_t state) {
    if (All(state, SmartObjectImageModified | SmartObjectAssetModified))
        return "images/smartObjectsStateModifiedImageAndAsset";
    if (state & SmartObjectImageModified) return "images/smartObjectsStateModifiedImage";
    if (state & SmartObjectAssetModified) return "images/smartObjectsStateModifiedAsset";
    if (All(state, SmartObjectImageNotFound | SmartObjectAssetNotFound | SmartObjectNotFound))
        return "images/smartObjectsStateNotFoundImageAndAsset";
    if (All(state, SmartObjectAssetNotFound | SmartObjectNotFound)) return "images/smartObjectsStateNotFoundAsset";
    if (All(state, SmartObjectImageNotFound | SmartObjectNotFound)) return "images/smartObjectsStateNotFoundImage";
    if (state & SmartObjectAssetTooSmall) return "images/smartObjectsStateDimensionsDifferAssetTooSmall";
    if (state & SmartObjectDimensionsDiffer) return "images/smartObjectsStateDimensionsDifferImage";
    if (state & SmartObjectInSyncChecked)
        return (state & SmartObjectInSync) ? "images/smartObjectsStateSynced" : nullptr;
    if (All(state, SmartObjectImageTimestampError | SmartObjectAssetTimestampError))
        return "images/smartObjectsStateTimestampErrImageAndAsset";
    if (state & SmartObjectImageTimestampError) return "images/smartObjectsStateTimestampErrImage";
    if (state & SmartObjectAssetTimestampError) return "images/smartObjectsStateTimestampErrAsset";
    return state == SmartObjectInSync ? "images/smartObjectsStateSynced" : nullptr;
}

std::u16string SmartObjectStateTooltip(int32_t state) {
    const char* key = SmartObjectStateTooltipKey(state);
    auto lookup = DocumentModelHooks().getStringByKey;
    return key && lookup ? lookup(key) : std::u16string();
}

bool CanUpdateSmartObjectFromOriginal(int32_t state) {
    if (state == 0) return false;
    if (state & SmartObjectCanUpdate) return true;
    return (state & SmartObjectDimensionsDiffer) != 0;
}
