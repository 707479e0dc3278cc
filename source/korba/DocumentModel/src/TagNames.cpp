#include "DocumentModel/TagNames.h"

#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"

#include <deque>
#include <string_view>
#include <unordered_map>

#include "BuiltinNames.inc"

namespace {

constexpr TagId kFirstPseudoTag = 168;   // VXTemplate:Editable
constexpr TagId kLastPseudoTag = 185;    // VXTInstance:RepeatEntry
constexpr AttrId kFirstNamedAttr = 2;    // ABOVE
constexpr AttrId kLastNamedAttr = 378;   // Z-INDEX

struct NameMaps {
    std::unordered_map<std::u16string_view, uint64_t> exact;
    std::unordered_map<std::u16string, uint64_t> folded;
};

const NameMaps& TagMaps() {
    static const NameMaps maps = [] {
        NameMaps m;
        for (TagId id = 1; id < kBuiltinTagCount; ++id) {
            m.exact.emplace(BuiltinTagNames[id], id);
            m.folded.emplace(dmtext::LowerCopy(BuiltinTagNames[id]), id);
        }
        return m;
    }();
    return maps;
}

const NameMaps& AttrMaps() {
    static const NameMaps maps = [] {
        NameMaps m;
        for (AttrId id = kFirstNamedAttr; id <= kLastNamedAttr; ++id) {
            m.exact.emplace(BuiltinAttrNames[id], id);
            m.folded.emplace(dmtext::LowerCopy(BuiltinAttrNames[id]), id);
        }
        return m;
    }();
    return maps;
}

// Names in registration order (a deque keeps every name's storage in place, so
// the pointers handed out stay valid) and a case-insensitive index.
struct CustomRegistry {
    std::deque<std::u16string> names;
    std::unordered_map<std::u16string, uint64_t> index;

    uint64_t Find(const std::u16string& folded) const {
        auto it = index.find(folded);
        return it == index.end() ? 0 : it->second;
    }
    uint64_t Add(std::u16string_view name, std::u16string folded, uint64_t first) {
        uint64_t id = first + names.size();
        names.emplace_back(name);
        index.emplace(std::move(folded), id);
        return id;
    }
    const char16_t* Name(uint64_t id, uint64_t first) const {
        if (id < first || id - first >= names.size()) return nullptr;
        return names[id - first].c_str();
    }
    void Clear() {
        names.clear();
        index.clear();
    }
};

CustomRegistry& CustomTagRegistry() {
    static CustomRegistry registry;
    return registry;
}

CustomRegistry& CustomAttrRegistry() {
    static CustomRegistry registry;
    return registry;
}

uint64_t LookUp(const NameMaps& maps, std::u16string_view name, const std::u16string& folded,
                int caseSensitive) {
    if (caseSensitive) {
        auto it = maps.exact.find(name);
        return it == maps.exact.end() ? 0 : it->second;
    }
    auto it = maps.folded.find(folded);
    return it == maps.folded.end() ? 0 : it->second;
}

bool IsGfmlName(std::u16string_view name) {
    return name.size() > 2 && dmtext::Lower(name[0]) == u'g' && dmtext::Lower(name[1]) == u'f';
}

} // namespace

TagId TagIdFromName(const char16_t* name, int caseSensitive) {
    if (!name) return 0;
    std::u16string_view view(name);
    if (view.empty()) return 0;
    std::u16string folded = dmtext::LowerCopy(view);
    TagId id = LookUp(TagMaps(), view, folded, caseSensitive);
    if (id != 0) {
        // The template pseudo-tags are only themselves in their exact spelling.
        if (id < kFirstPseudoTag || id > kLastPseudoTag) return id;
        if (view == BuiltinTagNames[id]) return id;
    }
    CustomRegistry& reg = CustomTagRegistry();
    if (TagId found = reg.Find(folded)) return found;
    return reg.Add(view, std::move(folded), FirstCustomTagId);
}

TagId TagIdFromName(const std::u16string& name, int caseSensitive) {
    return TagIdFromName(name.c_str(), caseSensitive);
}

const char16_t* TagNameFromId(TagId id) {
    if (id < kBuiltinTagCount) return BuiltinTagNames[id];
    return CustomTagRegistry().Name(id, FirstCustomTagId);
}

const char16_t* TagIdToMarkupName(TagId id) {
    if (id == TagIds::CustomObj) return u"vx:custom";
    if (id == TagIds::LibItem) return u"vx:libitem";
    return TagNameFromId(id);
}

std::u16string TagIdToLowerMarkupName(TagId id) {
    const char16_t* name = TagIdToMarkupName(id);
    return name ? dmtext::LowerCopy(name) : std::u16string();
}

std::vector<TagId> TagIdListFromString(const std::u16string& text) {
    std::vector<TagId> ids;
    size_t start = 0;
    while (start <= text.size()) {
        size_t comma = text.find(u',', start);
        if (comma == std::u16string::npos) comma = text.size();
        if (comma > start) ids.push_back(TagIdFromName(text.substr(start, comma - start), 0));
        start = comma + 1;
    }
    ids.push_back(kTagIdListEnd);
    return ids;
}

AttrId AttrIdFromName(const char16_t* name, int caseSensitive, int registerName) {
    if (!name) return 0;
    std::u16string_view view(name);
    std::u16string folded = dmtext::LowerCopy(view);
    if (AttrId id = LookUp(AttrMaps(), view, folded, caseSensitive)) return id;
    // The registry never distinguishes case, even for a case-sensitive lookup.
    CustomRegistry& reg = CustomAttrRegistry();
    if (AttrId found = reg.Find(folded)) return found;
    if (!registerName) return 0;
    return reg.Add(view, std::move(folded), FirstCustomAttrId);
}

AttrId AttrIdFromName(const std::u16string& name, int caseSensitive, int registerName) {
    return AttrIdFromName(name.c_str(), caseSensitive, registerName);
}

AttrId AttrIdFromNameRegistering(const char16_t* name, int caseSensitive) {
    return AttrIdFromName(name, caseSensitive, 1);
}

AttrId AttrIdFromNameNoCase(const char16_t* name, int registerName) {
    return AttrIdFromName(name, 0, registerName);
}

const char16_t* AttrNameFromId(AttrId id) {
    if (id < kBuiltinAttrCount) return BuiltinAttrNames[id];
    return CustomAttrRegistry().Name(id, FirstCustomAttrId);
}

const char16_t* AttrNameFromId2(AttrId id) {
    return AttrNameFromId(id);
}

std::u16string AttrNameFromIdLower(AttrId id) {
    const char16_t* name = AttrNameFromId(id);
    return name ? dmtext::LowerCopy(name) : std::u16string();
}

bool IsNoTagId(TagId id) { return id == 0; }

bool IsTemplateTagId(TagId id) { return id >= 168 && id <= 180; }

bool IsTemplateInstanceTagId(TagId id) { return id >= 181 && id <= 185; }

bool IsGfmlTagName(const char16_t* name) {
    return name && IsGfmlName(name);
}

bool IsGfmlTagId(TagId id) {
    return IsGfmlTagName(TagNameFromId(id));
}

bool IsVxPrefixedTagId(TagId id) {
    const char16_t* name = TagNameFromId(id);
    if (!name) return false;
    std::u16string_view v(name);
    return dmtext::StartsWithNoCase(v, u"vx:") || dmtext::StartsWithNoCase(v, u"vxtemplate:") ||
           dmtext::StartsWithNoCase(v, u"vxtinstance:");
}

bool IsXslStylesheetRootTagId(TagId id) {
    const char16_t* name = TagNameFromId(id);
    if (!name) return false;
    std::u16string_view v(name);
    return v == u"xsl:template" || v == u"xsl:stylesheet" || v == u"xsl:transform";
}

bool IsBuiltinTagName(const char16_t* name) {
    if (!name || !*name) return false;
    std::u16string_view view(name);
    TagId id = LookUp(TagMaps(), view, dmtext::LowerCopy(view), 0);
    if (id == 0) return false;
    if (id >= kFirstPseudoTag && id <= kLastPseudoTag) return view == BuiltinTagNames[id];
    return true;
}

bool IsTagLibraryTagId(TagId id, int acceptTabbedOutline) {
    if (id == TagIds::VX_TABBEDOUTLINE && acceptTabbedOutline) return true;
    auto hook = DocumentModelHooks().tagHasLibrary;
    return hook && hook(id);
}

bool IsInvalidMarkupHighlighted(TagId tagId, int code) {
    switch (code) {
    case 0:
    case 5:
    case 6:
        return false;
    case 1:
        return tagId != TagIds::VX_DECORATION;
    case 2:
        return IsTagLibraryTagId(tagId, 1);
    default:
        return true;
    }
}

void ResetCustomNameRegistries() {
    CustomTagRegistry().Clear();
    CustomAttrRegistry().Clear();
}
