#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/SmartObjectState.h"

#include <gtest/gtest.h>

#include <string>

TEST(SmartObjectState, BadgesTooltipsAndUpdates) {
    struct Case {
        int32_t state;
        const char16_t* badge;
        const char* key;  // "" for none
        bool canUpdate;
    } cases[] = {
        {0, u"", "", false},
        {0x0001, u"smartobject_1.png", "images/smartObjectsStateSynced", false},
        {0x0201, u"smartobject_1.png", "images/smartObjectsStateSynced", false},
        {0x0200, u"smartobject_1.png", "", false},
        {0x0003, u"", "", true},
        {0x000C, u"smartobject_2.png", "images/smartObjectsStateModifiedImageAndAsset", false},
        {0xFFFF, u"smartobject_2.png", "images/smartObjectsStateModifiedImageAndAsset", true},
        {0x0005, u"smartobject_3.png", "images/smartObjectsStateModifiedImage", false},
        {0x000A, u"smartobject_4.png", "images/smartObjectsStateModifiedAsset", true},
        {0xC000, u"smartobject_5.png", "images/smartObjectsStateNotFoundAsset", false},
        {0xE000, u"smartobject_5.png", "images/smartObjectsStateNotFoundImageAndAsset", false},
        {0xA000, u"smartobject_5.png", "images/smartObjectsStateNotFoundImage", false},
        {0x0400, u"smartobject_6.png", "images/smartObjectsStateDimensionsDifferImage", true},
        {0x0800, u"smartobject_6.png", "images/smartObjectsStateDimensionsDifferAssetTooSmall", false},
        {0x0030, u"", "images/smartObjectsStateTimestampErrImageAndAsset", false},
        {0x0011, u"", "images/smartObjectsStateTimestampErrImage", false},
        {0x0020, u"", "images/smartObjectsStateTimestampErrAsset", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SmartObjectBadgeImage(c.state), c.badge) << std::hex << c.state;
        const char* key = SmartObjectStateTooltipKey(c.state);
        EXPECT_EQ(std::string(key ? key : ""), c.key) << std::hex << c.state;
        EXPECT_EQ(CanUpdateSmartObjectFromOriginal(c.state), c.canUpdate) << std::hex << c.state;
    }
}

TEST(SmartObjectState, TooltipTextComesFromTheStringTables) {
    DocumentModelServices saved = DocumentModelHooks();
    EXPECT_EQ(SmartObjectStateTooltip(1), u"");
    DocumentModelHooks().getStringByKey = [](const char* key) {
        return std::string(key) == "images/smartObjectsStateSynced" ? std::u16string(u"In sync") : std::u16string(u"?");
    };
    EXPECT_EQ(SmartObjectStateTooltip(1), u"In sync");
    EXPECT_EQ(SmartObjectStateTooltip(0x0200), u"");
    DocumentModelHooks() = saved;
}
