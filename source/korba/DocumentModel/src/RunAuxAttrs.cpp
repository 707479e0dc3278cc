#include "DocumentModel/RunAttrs.h"

#include "DocumentModel/Run.h"
#include "SmallBlocks.h"
#include "TextUtil.h"

namespace {

using Words = uint64_t;

// Steps over link and skip markers to the next real pair (live or free) or to
// the end marker; null for a null list.
Words* Settle(Words* p) {
    while (p) {
        if (p[0] == RunAuxAttrs::kLink) {
            p = reinterpret_cast<Words*>(static_cast<uintptr_t>(p[1]));
        } else if (p[0] == RunAuxAttrs::kSkip) {
            p += 2 + 2 * p[1];
        } else {
            return p;
        }
    }
    return nullptr;
}

template <typename F>
Words* FindPair(Words* list, F&& match) {
    for (Words* p = Settle(list); p && p[0] != RunAuxAttrs::kEnd; p = Settle(p + 2))
        if (match(p)) return p;
    return nullptr;
}

bool IsLivePair(const Words* p) { return p[0] != RunAuxAttrs::kFree; }

int64_t LivePairs(Words* list) {
    int64_t n = 0;
    FindPair(list, [&n](Words* p) {
        if (IsLivePair(p)) ++n;
        return false;
    });
    return n;
}

// Live pairs in order, then `spare` free pairs, then the end marker; the
// first spare pair is given in `firstSpare` when asked for.
Words* CompactedCopy(Words* list, int64_t spare, Words** firstSpare = nullptr) {
    int64_t live = LivePairs(list);
    Words* copy = dmheap::AllocWords(static_cast<size_t>(2 * (live + spare) + 1));
    if (!copy) return nullptr;
    Words* out = copy;
    FindPair(list, [&out](Words* p) {
        if (IsLivePair(p)) {
            *out++ = p[0];
            *out++ = p[1];
        }
        return false;
    });
    if (firstSpare) *firstSpare = out;
    for (int64_t i = 0; i < spare; ++i) {
        *out++ = RunAuxAttrs::kFree;
        *out++ = 0;
    }
    *out = RunAuxAttrs::kEnd;
    return copy;
}

} // namespace

RunAuxAttrs::RunAuxAttrs(const RunAuxAttrs& src) { Assign(*this, src); }

RunAuxAttrs& RunAuxAttrs::operator=(const RunAuxAttrs& src) {
    if (this != &src) Assign(*this, src);
    return *this;
}

RunAuxAttrs::~RunAuxAttrs() { Clear(*this); }

int RunAuxAttrs::SetHandle(RunAuxAttrs& list, AttrId key, AttrValueHandle handle) {
    if (handle == kNoAttrValue) return 0;
    if (!list.pairs) {
        // The first pair of a list: a buffer of that one pair and the end, as
        // the compacted copy of an empty list with one spare pair would be.
        Words* first = dmheap::AllocWords(3);
        if (!first) return 0;
        first[0] = key;
        first[1] = handle;
        first[2] = kEnd;
        list.pairs = first;
        return 1;
    }
    // One walk finds the key or, failing that, the first free pair.
    Words* slot = nullptr;
    for (Words* p = Settle(list.pairs); p && p[0] != kEnd; p = Settle(p + 2)) {
        if (p[0] == key) {
            AuxValuePool().Release(p[1]);
            p[1] = handle;
            return 1;
        }
        if (!slot && p[0] == kFree) slot = p;
    }
    if (!slot) {
        Words* grown = CompactedCopy(list.pairs, 4, &slot);
        if (!grown) return 0;
        dmheap::FreeWords(list.pairs);
        list.pairs = grown;
    }
    slot[0] = key;
    slot[1] = handle;
    return 1;
}

int RunAuxAttrs::SetString(RunAuxAttrs& list, AttrId key, const char16_t* text) {
    AttrValueHandle h = AuxValuePool().Intern(text);
    int ok = SetHandle(list, key, h);
    if (!ok && h != kNoAttrValue) AuxValuePool().Release(h);
    return ok;
}

int RunAuxAttrs::SetStringByName(RunAuxAttrs& list, const char16_t* attributeName, const char16_t* text) {
    return SetString(list, AttrIdFromName(attributeName, 0, 1), text);
}

int RunAuxAttrs::Remove(RunAuxAttrs& list, AttrId key) {
    Words* p = FindKey(list.pairs, key);
    if (!p) return 0;
    AuxValuePool().Release(p[1]);
    p[0] = kFree;
    p[1] = kNoAttrValue;
    return 1;
}

void RunAuxAttrs::ReleaseAll(RunAuxAttrs& list) {
    FindPair(list.pairs, [](Words* p) {
        if (IsLivePair(p)) {
            AuxValuePool().Release(p[1]);
            p[0] = kFree;
            p[1] = kNoAttrValue;
        }
        return false;
    });
}

void RunAuxAttrs::Clear(RunAuxAttrs& list) {
    Words* pairs = list.pairs;
    if (!pairs) return;
    // The buffer goes at once: its pairs are released without being marked free.
    AttrValuePool& pool = AuxValuePool();
    ForEachPair(pairs, [&pool](const Words* p) { pool.Release(p[1]); });
    dmheap::FreeWords(pairs);
    list.pairs = nullptr;
}

int RunAuxAttrs::Assign(RunAuxAttrs& dst, const RunAuxAttrs& src) {
    if (dst.pairs) {
        ReleaseAll(dst);
        if (!src.pairs) {
            dmheap::FreeWords(dst.pairs);
            dst.pairs = nullptr;
            return 1;
        }
        return AddAll(dst, src);
    }
    if (!src.pairs) return 1;
    Words* copy = CompactedCopy(src.pairs, 0);
    bool ok = copy != nullptr;
    if (copy) {
        for (Words* p = copy; p[0] != kEnd; p += 2) {
            if (AuxValuePool().AddRefSlot(p[1]) == kNoAttrValue) {
                for (Words* d = copy; d != p; d += 2) AuxValuePool().Release(d[1]);
                dmheap::FreeWords(copy);
                copy = nullptr;
                ok = false;
                break;
            }
        }
    }
    dst.pairs = copy;
    return ok || LivePairs(src.pairs) == 0 ? 1 : 0;
}

int RunAuxAttrs::AddAll(RunAuxAttrs& dst, const RunAuxAttrs& src) {
    int result = 1;
    FindPair(src.pairs, [&dst, &result](Words* p) {
        if (!IsLivePair(p)) return false;
        AttrValueHandle h = AuxValuePool().AddRefSlot(p[1]);
        if (h == kNoAttrValue || !SetHandle(dst, p[0], h)) {
            if (h != kNoAttrValue) AuxValuePool().Release(h);
            result = 0;
            return true;
        }
        return false;
    });
    return result;
}

int RunAuxAttrs::Equal(const RunAuxAttrs& a, const RunAuxAttrs& b) {
    if (LivePairs(a.pairs) != LivePairs(b.pairs)) return 0;
    Words* mismatch = FindPair(a.pairs, [&b](Words* p) {
        if (!IsLivePair(p)) return false;
        Words* q = FindKey(b.pairs, p[0]);
        return !q || q[1] != p[1];
    });
    return mismatch ? 0 : 1;
}

int64_t RunAuxAttrs::Count(const RunAuxAttrs& list) { return LivePairs(list.pairs); }

int RunAuxAttrs::NextKeyValue(const uint64_t*& it, AttrId& key, AttrValueHandle& value) {
    Words* p = Settle(const_cast<Words*>(it));
    while (p && p[0] == kFree) p = Settle(p + 2);
    if (!p || p[0] == kEnd) {
        it = nullptr;
        return 0;
    }
    key = p[0];
    value = p[1];
    it = p + 2;
    return 1;
}

std::u16string TranslatedAttrName(AttrId attributeId) {
    return u"VX_TA_" + AttrNameFromIdLower(attributeId);
}

AttrId TranslatedAttrId(AttrId attributeId) {
    return AttrIdFromName(TranslatedAttrName(attributeId), 0, 1);
}

void RunAuxAttrs::RemoveTranslatedAttr(RunAuxAttrs& list, AttrId attributeId) {
    Remove(list, TranslatedAttrId(attributeId));
}

void RunAuxAttrs::RemoveTranslatedAttrs(RunAuxAttrs& list) {
    FindPair(list.pairs, [](Words* p) {
        if (IsLivePair(p)) {
            const char16_t* name = AttrNameFromId(p[0]);
            if (name && dmtext::StartsWithNoCase(name, u"VX_TA_")) {
                AuxValuePool().Release(p[1]);
                p[0] = kFree;
                p[1] = kNoAttrValue;
            }
        }
        return false;
    });
}

void SwapRunAttributes(Run* first, Run* second) {
    if (!first || !second) return;
    const char16_t* styleTranslation =
        RunAuxAttrs::GetString(second->auxAttrs, TranslatedAttrId(AttrIds::STYLE), nullptr);
    if (styleTranslation && !dmtext::EqualNoCase(styleTranslation, u"VX:NULL") && second->GetStyleData())
        second->GetStyleData()->changed = true;

    RunAttrs copy(first->attrs);
    first->attrs = second->attrs;
    second->attrs = copy;

    AttrValueHandle secondButton = RunAuxAttrs::GetHandle(second->auxAttrs, AttrIds::showEditButton);
    bool secondHadButton = RunAuxAttrs::Has(second->auxAttrs, AttrIds::showEditButton);
    if (secondHadButton) AuxValuePool().AddRefSlot(secondButton);
    RunAuxAttrs auxCopy(first->auxAttrs);
    first->auxAttrs = second->auxAttrs;
    second->auxAttrs = auxCopy;
    if (secondHadButton) {
        if (!RunAuxAttrs::SetHandle(second->auxAttrs, AttrIds::showEditButton, secondButton))
            AuxValuePool().Release(secondButton);
    }
}
