#include "DesignView/KorbaView.h"

DesignViewServices& DesignViewHooks() {
    static DesignViewServices hooks;
    return hooks;
}

KorbaFrame* GetActiveKorbaFrame() {
    auto* get = DesignViewHooks().getActiveKorbaFrame;
    return get ? get() : nullptr;
}

bool GetBoolPreference(const char16_t* section, const char16_t* key, bool defaultValue) {
    auto* get = DesignViewHooks().getBoolPreference;
    return get ? get(section, key, defaultValue) : defaultValue;
}

bool IsBidirectionalLocale() { return GetBoolPreference(u"General Preferences", u"Bidirectional Locale", false); }
