#pragma once
// Attribute lists of a run. RunAttrs holds the attributes written in the markup
// as (id, value handle, translated-value handle) entries in markup order;
// RunAuxAttrs holds internal pseudo-attributes and translated values as
// (key, handle) pairs. Both own one reference to every handle they hold.

#include "DocumentModel/AttrValuePool.h"
#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <string>

class Run;

class RunAttrs {
public:
    struct Entry {
        AttrId id;
        AttrValueHandle value;
        AttrValueHandle translated;
    };
    static constexpr AttrId kEndId = static_cast<AttrId>(-1);
    static constexpr AttrId kRemovedId = static_cast<AttrId>(-2);

    RunAttrs() = default;
    RunAttrs(const RunAttrs& src);
    RunAttrs& operator=(const RunAttrs& src);
    ~RunAttrs();

    Entry* entries = nullptr;
    int32_t added = 0;

    static void CopyConstruct(RunAttrs& dst, const RunAttrs& src);
    static int SetHandle(RunAttrs& list, AttrId id, AttrValueHandle value, AttrValueHandle translated);
    static int SetWithTranslated(RunAttrs& list, AttrId id, const char16_t* value,
                                 const char16_t* translated, int keepAdded);
    static int SetString(RunAttrs& list, AttrId id, const char16_t* value);
    static int Remove(RunAttrs& list, AttrId id);
    static void ReleaseAll(RunAttrs& list);
    static void Clear(RunAttrs& list);
    static int Assign(RunAttrs& dst, const RunAttrs& src);
    static int AddAll(RunAttrs& dst, const RunAttrs& src);
    static int64_t Count(const Entry* entries);
    // Iterator: a pointer into the entries, initialised by the caller to
    // entries; null once the walk has ended. Inline: the generator walks the
    // attributes of every tag it writes.
    static int NextEntry(const Entry*& iterator, AttrId& id, AttrValueHandle& value,
                         AttrValueHandle& translated) {
        const Entry* it = iterator;
        if (!it) return 0;
        while (it->id == kRemovedId) ++it;
        if (it->id == kEndId) {
            iterator = nullptr;
            return 0;
        }
        id = it->id;
        value = it->value;
        translated = it->translated;
        iterator = it + 1;
        return 1;
    }
    static int NextKeyValue(const Entry*& iterator, AttrId& id, AttrValueHandle& value) {
        AttrValueHandle translated;
        return NextEntry(iterator, id, value, translated);
    }
    static int EqualIgnoringLiveEditId(const RunAttrs& a, const RunAttrs& b);
    static int ValueEqualsNoCase(const RunAttrs& list, AttrId id, const char16_t* text);
    static int HasTranslatedValueAttr(const RunAttrs& list);
    static int HasOnlyTranslatedValueAttrs(const RunAttrs& list);
    static void RemoveTranslatedValueAttrs(RunAttrs& list);
    static void RemoveFollowingTranslatedValueAttr(RunAttrs& list, AttrId id);
    static int IsAttrTranslatable(const RunAttrs& list, AttrId id);
    static int HasTranslatableMarkup(const RunAttrs& list);
};

int SetRunAttributeString(RunAttrs& list, AttrId id, const char16_t* value);
AttrValueHandle FindAttrHandle(AttrId id, AttrValueHandle def, const RunAttrs::Entry* entries);
AttrValueHandle FindTranslatedHandle(AttrId id, AttrValueHandle def, const RunAttrs::Entry* entries);
// True for attributes whose name begins with "vxTranslatedValue" (any case).
bool IsTranslatedValueAttrId(AttrId id);

// Keyed word list: pairs of 64-bit words (key, value) ending at key -1; a free
// pair has key -2; key -3 continues at the list whose address is the next word;
// key -4 skips the number of pairs given by the next word.
class RunAuxAttrs {
public:
    static constexpr uint64_t kEnd = static_cast<uint64_t>(-1);
    static constexpr uint64_t kFree = static_cast<uint64_t>(-2);
    static constexpr uint64_t kLink = static_cast<uint64_t>(-3);
    static constexpr uint64_t kSkip = static_cast<uint64_t>(-4);

    RunAuxAttrs() = default;
    RunAuxAttrs(const RunAuxAttrs& src);
    RunAuxAttrs& operator=(const RunAuxAttrs& src);
    ~RunAuxAttrs();

    uint64_t* pairs = nullptr;

    // The pair with the key (links and skips followed), or null. Inline: the
    // generator asks several times for every run it writes.
    static uint64_t* FindKey(uint64_t* p, uint64_t key) {
        static_assert(kSkip < kLink && kLink < kFree && kFree < kEnd, "the markers are the largest key values");
        while (p) {
            uint64_t k = p[0];
            if (k == key) return p;
            if (k < kSkip || k == kFree) {
                p += 2;
            } else if (k == kEnd) {
                return nullptr;
            } else if (k == kLink) {
                p = reinterpret_cast<uint64_t*>(static_cast<uintptr_t>(p[1]));
            } else {
                p += 2 + 2 * p[1];
            }
        }
        return nullptr;
    }
    // Calls visit(pair) for every pair FindKey can meet, in the order it meets
    // them, so several keys are found in one walk.
    template <class Visit>
    static void ForEachPair(const uint64_t* p, Visit&& visit) {
        while (p) {
            uint64_t k = p[0];
            if (k < kSkip) {
                visit(p);
                p += 2;
            } else if (k == kFree) {
                p += 2;
            } else if (k == kEnd) {
                return;
            } else if (k == kLink) {
                p = reinterpret_cast<const uint64_t*>(static_cast<uintptr_t>(p[1]));
            } else {
                p += 2 + 2 * p[1];
            }
        }
    }
    static const char16_t* GetString(const RunAuxAttrs& list, AttrId key, const char16_t* def) {
        const uint64_t* p = FindKey(list.pairs, key);
        return p ? GetAuxPooledString(p[1], def) : def;
    }
    static AttrValueHandle GetHandle(const RunAuxAttrs& list, AttrId key) {
        const uint64_t* p = FindKey(list.pairs, key);
        return p ? p[1] : kNoAttrValue;
    }
    static bool Has(const RunAuxAttrs& list, AttrId key) { return FindKey(list.pairs, key) != nullptr; }
    static int SetHandle(RunAuxAttrs& list, AttrId key, AttrValueHandle handle);
    static int SetString(RunAuxAttrs& list, AttrId key, const char16_t* text);
    static int SetStringByName(RunAuxAttrs& list, const char16_t* attributeName, const char16_t* text);
    static int Remove(RunAuxAttrs& list, AttrId key);
    static void ReleaseAll(RunAuxAttrs& list);
    static void Clear(RunAuxAttrs& list);
    static int Assign(RunAuxAttrs& dst, const RunAuxAttrs& src);
    static int AddAll(RunAuxAttrs& dst, const RunAuxAttrs& src);
    static int Equal(const RunAuxAttrs& a, const RunAuxAttrs& b);
    static int64_t Count(const RunAuxAttrs& list);
    // Iterator: a pointer into the list, initialised by the caller to pairs;
    // null once the walk has ended.
    static int NextKeyValue(const uint64_t*& iterator, AttrId& key, AttrValueHandle& value);
    static void RemoveTranslatedAttr(RunAuxAttrs& list, AttrId attributeId);
    static void RemoveTranslatedAttrs(RunAuxAttrs& list);
};

std::u16string TranslatedAttrName(AttrId attributeId);
AttrId TranslatedAttrId(AttrId attributeId);

// Exchanges the attribute lists of two runs (used when a re-parsed tree is
// merged into a document's tree). The second run keeps its own edit-button state.
void SwapRunAttributes(Run* first, Run* second);
