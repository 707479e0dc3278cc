#pragma once
// Tags the design view draws as an invisible-element icon (server tags and a
// few others defined by the tag libraries), and whether such an icon is shown
// for the invisible-element preference flags of a view. The tag-library loader
// fills the map while it reads the server-markup definitions; the offset
// mapping and the design view only read it.

#include "DocumentModel/TagNames.h"

#include <cstdint>

struct InvisibleIconDefinition {
    // Server markup is shown under its own preference bit; every other icon
    // tag shares one.
    bool serverMarkup = false;
};

enum : uint32_t {
    InvisibleShowsServerMarkup = 0x1000,
    InvisibleShowsOtherIconTags = 0x400000,
};

void SetInvisibleIconDefinition(TagId tagId, InvisibleIconDefinition definition);
const InvisibleIconDefinition* FindInvisibleIconDefinition(TagId tagId);
void ClearInvisibleIconDefinitions();
// Whether the element has an icon and the flags show it.
bool IsInvisibleIconShown(TagId tagId, uint32_t invisibleFlags);
