#include "DocumentModel/TagNames.h"

#include "DocumentModel/NeighbourServices.h"
#include "TextUtil.h"

#include <algorithm>
#include <deque>
#include <string_view>
#include <vector>

#include "BuiltinNames.inc"

namespace {

constexpr TagId kFirstPseudoTag = 168;   // VXTemplate:Editable
constexpr TagId kLastPseudoTag = 185;    // VXTInstance:RepeatEntry
constexpr AttrId kFirstNamedAttr = 2;    // ABOVE
constexpr AttrId kLastNamedAttr = 378;   // Z-INDEX

// Open-addressed index of names, matched either exactly or ignoring case (as
// dmtext::Lower folds). The hash is the folded one, so one probe sequence
// serves both matches and a lookup needs no folded copy of the name. Probing
// is linear and nothing is removed singly, so of names that match alike the
// one added first is met first.
class NameIndex {
public:
    NameIndex() : entries_(64) {}

    void Add(const char16_t* name, size_t length, uint32_t hash, uint64_t id) {
        if ((count_ + 1) * 2 > entries_.size()) Grow();
        Place({name, static_cast<uint32_t>(length), hash, id});
        ++count_;
    }
    uint64_t FindNoCase(std::u16string_view name, uint32_t hash) const {
        return Find(name, hash, [](std::u16string_view a, std::u16string_view b) { return dmtext::EqualNoCase(a, b); });
    }
    uint64_t FindExact(std::u16string_view name, uint32_t hash) const {
        return Find(name, hash, [](std::u16string_view a, std::u16string_view b) { return a == b; });
    }
    void Clear() {
        std::fill(entries_.begin(), entries_.end(), Entry{});
        count_ = 0;
    }

private:
    struct Entry {
        const char16_t* name = nullptr;
        uint32_t length = 0;
        uint32_t hash = 0;
        uint64_t id = 0;
    };

    template <typename Match>
    uint64_t Find(std::u16string_view name, uint32_t hash, Match match) const {
        size_t mask = entries_.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask) {
            const Entry& e = entries_[i];
            if (!e.name) return 0;
            if (e.hash == hash && e.length == name.size() && match(std::u16string_view(e.name, e.length), name))
                return e.id;
        }
    }
    void Place(const Entry& entry) {
        size_t mask = entries_.size() - 1;
        size_t i = entry.hash & mask;
        while (entries_[i].name) i = (i + 1) & mask;
        entries_[i] = entry;
    }
    void Grow() {
        std::vector<Entry> old(entries_.size() * 2);
        old.swap(entries_);
        // Re-placed cluster by cluster from an empty slot on (the table is at
        // most half full), entries that share a probe sequence keep their order.
        size_t mask = old.size() - 1, start = 0;
        while (old[start].name) ++start;
        for (size_t n = 1; n <= old.size(); ++n)
            if (const Entry& e = old[(start + n) & mask]; e.name) Place(e);
    }

    std::vector<Entry> entries_;
    size_t count_ = 0;
};

const NameIndex& BuiltinIndex(const char16_t* const* names, uint64_t first, uint64_t last) {
    auto* index = new NameIndex;
    for (uint64_t id = first; id <= last; ++id) {
        std::u16string_view name(names[id]);
        index->Add(name.data(), name.size(), dmtext::FoldedHash(name), id);
    }
    return *index;
}

const NameIndex& TagIndex() {
    static const NameIndex& index = BuiltinIndex(BuiltinTagNames, 1, kBuiltinTagCount - 1);
    return index;
}

const NameIndex& AttrIndex() {
    static const NameIndex& index = BuiltinIndex(BuiltinAttrNames, kFirstNamedAttr, kLastNamedAttr);
    return index;
}

// Names in registration order (a deque keeps every name's storage in place, so
// the pointers handed out and indexed stay valid) and a case-insensitive index.
struct CustomRegistry {
    std::deque<std::u16string> names;
    NameIndex index;

    uint64_t Find(std::u16string_view name, uint32_t hash) const { return index.FindNoCase(name, hash); }
    uint64_t Add(std::u16string_view name, uint32_t hash, uint64_t first) {
        uint64_t id = first + names.size();
        const std::u16string& stored = names.emplace_back(name);
        index.Add(stored.data(), stored.size(), hash, id);
        return id;
    }
    const char16_t* Name(uint64_t id, uint64_t first) const {
        if (id < first || id - first >= names.size()) return nullptr;
        return names[id - first].c_str();
    }
    void Clear() {
        index.Clear();
        names.clear();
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

uint64_t LookUp(const NameIndex& index, std::u16string_view name, uint32_t hash, int caseSensitive) {
    return caseSensitive ? index.FindExact(name, hash) : index.FindNoCase(name, hash);
}

bool IsGfmlName(std::u16string_view name) {
    return name.size() > 2 && dmtext::Lower(name[0]) == u'g' && dmtext::Lower(name[1]) == u'f';
}

} // namespace

TagId TagIdFromName(const char16_t* name, int caseSensitive) {
    if (!name) return 0;
    std::u16string_view view(name);
    if (view.empty()) return 0;
    uint32_t hash = dmtext::FoldedHash(view);
    TagId id = LookUp(TagIndex(), view, hash, caseSensitive);
    if (id != 0) {
        // The template pseudo-tags are only themselves in their exact spelling.
        if (id < kFirstPseudoTag || id > kLastPseudoTag) return id;
        if (view == BuiltinTagNames[id]) return id;
    }
    CustomRegistry& reg = CustomTagRegistry();
    if (TagId found = reg.Find(view, hash)) return found;
    return reg.Add(view, hash, FirstCustomTagId);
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
    uint32_t hash = dmtext::FoldedHash(view);
    if (AttrId id = LookUp(AttrIndex(), view, hash, caseSensitive)) return id;
    // The registry never distinguishes case, even for a case-sensitive lookup.
    CustomRegistry& reg = CustomAttrRegistry();
    if (AttrId found = reg.Find(view, hash)) return found;
    if (!registerName) return 0;
    return reg.Add(view, hash, FirstCustomAttrId);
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
    TagId id = LookUp(TagIndex(), view, dmtext::FoldedHash(view), 0);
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
