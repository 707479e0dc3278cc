#include "DocumentModel/RunAttrs.h"

#include "DocumentModel/NeighbourServices.h"
#include "SmallBlocks.h"
#include "TextUtil.h"

using Entry = RunAttrs::Entry;

namespace {

constexpr int64_t kSpareEntries = 4;
constexpr size_t kEntryWords = sizeof(Entry) / sizeof(uint64_t);
static_assert(sizeof(Entry) % sizeof(uint64_t) == 0, "entries are whole words of the small-block heap");

void FreeEntries(Entry* entries) { dmheap::FreeWords(reinterpret_cast<uint64_t*>(entries)); }

bool IsLive(const Entry& e) { return e.id != RunAttrs::kRemovedId; }

void ReleaseEntry(Entry& e) {
    ReleaseAttrValue(e.value);
    if (e.translated != kNoAttrValue) ReleaseAttrValue(e.translated);
    e.id = RunAttrs::kRemovedId;
    e.value = kNoAttrValue;
    e.translated = kNoAttrValue;
}

Entry* FindEntry(Entry* entries, AttrId id) {
    if (!entries) return nullptr;
    for (Entry* e = entries; e->id != RunAttrs::kEndId; ++e)
        if (e->id == id) return e;
    return nullptr;
}

int64_t LiveCount(const Entry* entries) {
    if (!entries) return 0;
    int64_t n = 0;
    for (const Entry* e = entries; e->id != RunAttrs::kEndId; ++e)
        if (IsLive(*e)) ++n;
    return n;
}

// A compacted copy (live entries in order) followed by `spare` removed entries
// and the end entry. Handles are copied as they are; the caller counts them.
Entry* CompactedCopy(const Entry* entries, int64_t spare) {
    int64_t live = LiveCount(entries);
    auto* copy = reinterpret_cast<Entry*>(dmheap::AllocWords(static_cast<size_t>(live + spare + 1) * kEntryWords));
    if (!copy) return nullptr;
    int64_t n = 0;
    if (entries)
        for (const Entry* e = entries; e->id != RunAttrs::kEndId; ++e)
            if (IsLive(*e)) copy[n++] = *e;
    for (int64_t i = 0; i < spare; ++i) copy[n++] = {RunAttrs::kRemovedId, kNoAttrValue, kNoAttrValue};
    copy[n] = {RunAttrs::kEndId, kNoAttrValue, kNoAttrValue};
    return copy;
}

const char16_t* ValueString(const Entry& e) { return GetPooledString(e.value, nullptr); }

bool TranslatorRecognises(const char16_t* text) {
    auto hook = DocumentModelHooks().textHasTranslatorMarkup;
    return hook && text && hook(text, -1);
}

} // namespace

RunAttrs::RunAttrs(const RunAttrs& src) { CopyConstruct(*this, src); }

RunAttrs& RunAttrs::operator=(const RunAttrs& src) {
    if (this != &src) Assign(*this, src);
    return *this;
}

RunAttrs::~RunAttrs() { Clear(*this); }

void RunAttrs::CopyConstruct(RunAttrs& dst, const RunAttrs& src) {
    dst.entries = nullptr;
    dst.added = src.added;
    Assign(dst, src);
}

int RunAttrs::SetHandle(RunAttrs& list, AttrId id, AttrValueHandle value, AttrValueHandle translated) {
    if (value == kNoAttrValue) return 0;
    if (Entry* e = FindEntry(list.entries, id)) {
        ReleaseAttrValue(e->value);
        if (e->translated != kNoAttrValue) ReleaseAttrValue(e->translated);
        e->value = value;
        e->translated = translated;
        return 1;
    }
    if (Entry* slot = FindEntry(list.entries, kRemovedId)) {
        *slot = {id, value, translated};
        list.added = 1;
        return 1;
    }
    Entry* grown = CompactedCopy(list.entries, kSpareEntries);
    if (!grown) return 0;
    FreeEntries(list.entries);
    list.entries = grown;
    *FindEntry(grown, kRemovedId) = {id, value, translated};
    list.added = 1;
    return 1;
}

int RunAttrs::SetWithTranslated(RunAttrs& list, AttrId id, const char16_t* value,
                                const char16_t* translated, int keepAdded) {
    int32_t before = list.added;
    AttrValueHandle t = translated ? TranslatedValuePool().Intern(translated) : kNoAttrValue;
    AttrValueHandle v = MainValuePool().Intern(value);
    int ok = SetHandle(list, id, v, t);
    if (!ok) {
        ReleaseAttrValue(v);
        ReleaseAttrValue(t);
    }
    if (keepAdded) list.added = before;
    return ok;
}

int RunAttrs::SetString(RunAttrs& list, AttrId id, const char16_t* value) {
    int32_t before = list.added;
    AttrValueHandle v = MainValuePool().Intern(value);
    AttrValueHandle t = v == kNoAttrValue ? kNoAttrValue : AddRefAttrValue(v);
    int ok = SetHandle(list, id, v, t);
    if (!ok) {
        ReleaseAttrValue(v);
        ReleaseAttrValue(t);
    }
    list.added = before;
    return ok;
}

int SetRunAttributeString(RunAttrs& list, AttrId id, const char16_t* value) {
    AttrValueHandle v = MainValuePool().Intern(value);
    int ok = RunAttrs::SetHandle(list, id, v, kNoAttrValue);
    if (!ok) ReleaseAttrValue(v);
    return ok;
}

int RunAttrs::Remove(RunAttrs& list, AttrId id) {
    Entry* e = FindEntry(list.entries, id);
    if (!e) return 0;
    ReleaseEntry(*e);
    return 1;
}

void RunAttrs::ReleaseAll(RunAttrs& list) {
    if (!list.entries) return;
    for (Entry* e = list.entries; e->id != kEndId; ++e)
        if (IsLive(*e)) ReleaseEntry(*e);
}

void RunAttrs::Clear(RunAttrs& list) {
    if (!list.entries) return;
    ReleaseAll(list);
    FreeEntries(list.entries);
    list.entries = nullptr;
}

int RunAttrs::Assign(RunAttrs& dst, const RunAttrs& src) {
    int result = 1;
    if (dst.entries) {
        ReleaseAll(dst);
        if (!src.entries) {
            FreeEntries(dst.entries);
            dst.entries = nullptr;
        } else {
            for (const Entry* e = src.entries; e->id != kEndId; ++e) {
                if (!IsLive(*e)) continue;
                AttrValueHandle v = AddRefAttrValue(e->value);
                AttrValueHandle t = e->translated == kNoAttrValue ? kNoAttrValue : AddRefAttrValue(e->translated);
                if (!SetHandle(dst, e->id, v, t)) {
                    ReleaseAttrValue(v);
                    ReleaseAttrValue(t);
                    result = 0;
                    break;
                }
            }
        }
    } else if (src.entries) {
        Entry* copy = CompactedCopy(src.entries, 0);
        bool ok = copy != nullptr;
        if (copy) {
            for (Entry* e = copy; e->id != kEndId; ++e) {
                AttrValueHandle v = AddRefAttrValue(e->value);
                AttrValueHandle t = e->translated == kNoAttrValue ? kNoAttrValue : AddRefAttrValue(e->translated);
                if (v == kNoAttrValue || (e->translated != kNoAttrValue && t == kNoAttrValue)) {
                    // Give back what this copy counted so far, then drop it.
                    if (v != kNoAttrValue) ReleaseAttrValue(v);
                    if (t != kNoAttrValue) ReleaseAttrValue(t);
                    for (Entry* d = copy; d != e; ++d) {
                        ReleaseAttrValue(d->value);
                        if (d->translated != kNoAttrValue) ReleaseAttrValue(d->translated);
                    }
                    FreeEntries(copy);
                    copy = nullptr;
                    ok = false;
                    break;
                }
            }
        }
        dst.entries = copy;
        if (!ok && LiveCount(src.entries) > 0) result = 0;
    }
    dst.added = src.added;
    return result;
}

int RunAttrs::AddAll(RunAttrs& dst, const RunAttrs& src) {
    if (!src.entries) return 1;
    for (const Entry* e = src.entries; e->id != kEndId; ++e) {
        if (!IsLive(*e)) continue;
        AttrValueHandle t = e->translated == kNoAttrValue ? kNoAttrValue : AddRefAttrValue(e->translated);
        AttrValueHandle v = AddRefAttrValue(e->value);
        if (!SetHandle(dst, e->id, v, t)) {
            ReleaseAttrValue(v);
            ReleaseAttrValue(t);
            return 0;
        }
    }
    return 1;
}

AttrValueHandle FindAttrHandle(AttrId id, AttrValueHandle def, const Entry* entries) {
    if (!entries) return def;
    for (const Entry* e = entries; e->id != RunAttrs::kEndId; ++e)
        if (e->id == id) return e->value;
    return def;
}

AttrValueHandle FindTranslatedHandle(AttrId id, AttrValueHandle def, const Entry* entries) {
    if (!entries) return def;
    for (const Entry* e = entries; e->id != RunAttrs::kEndId; ++e)
        if (e->id == id) return e->translated;
    return def;
}

int64_t RunAttrs::Count(const Entry* entries) { return LiveCount(entries); }

int RunAttrs::EqualIgnoringLiveEditId(const RunAttrs& a, const RunAttrs& b) {
    constexpr AttrId liveId = AttrIds::data_liveedit_tagid;
    int64_t na = LiveCount(a.entries), nb = LiveCount(b.entries);
    bool aHas = FindEntry(a.entries, liveId) != nullptr;
    bool bHas = FindEntry(b.entries, liveId) != nullptr;
    if (!(na == nb || (nb == na + 1 && bHas && !aHas) || (na == nb + 1 && aHas && !bHas))) return 0;
    if (!a.entries) return 1;
    for (const Entry* e = a.entries; e->id != kEndId; ++e) {
        if (!IsLive(*e) || e->id == liveId) continue;
        const Entry* other = FindEntry(b.entries, e->id);
        if (!other || other->value != e->value) return 0;
    }
    return 1;
}

int RunAttrs::ValueEqualsNoCase(const RunAttrs& list, AttrId id, const char16_t* text) {
    const Entry* e = FindEntry(list.entries, id);
    if (!e) return 0;
    const char16_t* s = ValueString(*e);
    if (!s || !text) return 0;
    return dmtext::EqualNoCase(s, text) ? 1 : 0;
}

bool IsTranslatedValueAttrId(AttrId id) {
    const char16_t* name = AttrNameFromId(id);
    return name && dmtext::StartsWithNoCase(name, u"vxTranslatedValue");
}

int RunAttrs::HasTranslatedValueAttr(const RunAttrs& list) {
    if (!list.entries) return 0;
    for (const Entry* e = list.entries; e->id != kEndId; ++e)
        if (IsLive(*e) && IsTranslatedValueAttrId(e->id)) return 1;
    return 0;
}

int RunAttrs::HasOnlyTranslatedValueAttrs(const RunAttrs& list) {
    if (LiveCount(list.entries) == 0) return 0;
    for (const Entry* e = list.entries; e->id != kEndId; ++e)
        if (IsLive(*e) && !IsTranslatedValueAttrId(e->id)) return 0;
    return 1;
}

void RunAttrs::RemoveTranslatedValueAttrs(RunAttrs& list) {
    if (!list.entries) return;
    for (Entry* e = list.entries; e->id != kEndId; ++e)
        if (IsLive(*e) && IsTranslatedValueAttrId(e->id)) ReleaseEntry(*e);
}

void RunAttrs::RemoveFollowingTranslatedValueAttr(RunAttrs& list, AttrId id) {
    Entry* e = FindEntry(list.entries, id);
    if (!e) return;
    for (Entry* next = e + 1; next->id != kEndId; ++next) {
        if (!IsLive(*next)) continue;
        if (IsTranslatedValueAttrId(next->id)) Remove(list, next->id);
        return;
    }
}

int RunAttrs::IsAttrTranslatable(const RunAttrs& list, AttrId id) {
    if (IsTranslatedValueAttrId(id)) return 0;
    const Entry* e = FindEntry(list.entries, id);
    if (e && TranslatorRecognises(ValueString(*e))) return 1;
    return TranslatorRecognises(AttrNameFromId(id)) ? 1 : 0;
}

int RunAttrs::HasTranslatableMarkup(const RunAttrs& list) {
    if (!list.entries) return 0;
    for (const Entry* e = list.entries; e->id != kEndId; ++e) {
        if (!IsLive(*e) || IsTranslatedValueAttrId(e->id)) continue;
        if (IsAttrTranslatable(list, e->id)) return 1;
    }
    return 0;
}
