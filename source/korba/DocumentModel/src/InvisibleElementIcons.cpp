#include "DocumentModel/InvisibleElementIcons.h"

#include <unordered_map>

namespace {

std::unordered_map<TagId, InvisibleIconDefinition>& Icons() {
    static std::unordered_map<TagId, InvisibleIconDefinition> icons;
    return icons;
}

} // namespace

void SetInvisibleIconDefinition(TagId tagId, InvisibleIconDefinition definition) { Icons()[tagId] = definition; }

const InvisibleIconDefinition* FindInvisibleIconDefinition(TagId tagId) {
    auto it = Icons().find(tagId);
    return it == Icons().end() ? nullptr : &it->second;
}

void ClearInvisibleIconDefinitions() { Icons().clear(); }

bool IsInvisibleIconShown(TagId tagId, uint32_t invisibleFlags) {
    const InvisibleIconDefinition* icon = FindInvisibleIconDefinition(tagId);
    if (!icon) return false;
    return (invisibleFlags & (icon->serverMarkup ? InvisibleShowsServerMarkup : InvisibleShowsOtherIconTags)) != 0;
}
