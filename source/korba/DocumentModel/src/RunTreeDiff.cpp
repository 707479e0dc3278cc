// Linearising, hashing and matching of the two trees of a run-tree difference,
// the changed range and the marks of unchanged subtrees.

#include "DocumentModel/RunTreeDiff.h"

#include <cstring>
#include <iterator>

namespace {

int32_t HashItem(Run* run, int leaving, const std::u16string& groupText);

constexpr int32_t kMod = RunTreeDiff::kTableSize;
// Auxiliary values that the source generator writes or obeys besides the
// tag names and trailers: a run that differs in one of them is written
// differently, so it is not unchanged.

bool SameAux(const Run* a, const Run* b, AttrId key) {
    return RunAuxAttrs::GetHandle(a->auxAttrs, key) == RunAuxAttrs::GetHandle(b->auxAttrs, key);
}

// 32-bit signed arithmetic with wrap-around.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

int32_t AddStringHash(int32_t h, const char16_t* s, size_t n) {
    uint32_t weight = 8;
    uint32_t sum = static_cast<uint32_t>(h);
    for (size_t i = 0; i < n; ++i) {
        sum += static_cast<uint32_t>(s[i]) * weight;
        weight <<= 1;  // reaches zero after 29 units: later units do not count
    }
    return static_cast<int32_t>(sum);
}

bool IsElementOrEmptyTag(const Run* run) { return run->kind == RunKindTag || run->kind == RunKindEmptyTag; }

// A range that covers the whole tree under root, the root's own visits included.
RunRange WholeTree(Run* root) {
    RunRange range;
    range.Init(root, 0, root, -1, 2);
    return range;
}

// Counts the items of a tree: every visit but a text run right after a text run.
class NodeCounter : public OneMethodRunScanner {
public:
    int VisitRun(Run*, int kind, int, void*) override {
        if (!(kind == RunKindText && afterText)) ++count;
        afterText = kind == RunKindText;
        return 1;
    }
    int32_t count = 0;
    bool afterText = false;
};

class TreeHasher : public OneMethodRunScanner {
public:
    TreeHasher(std::vector<RunDiffItem>& items, uint32_t* table) : items_(items), table_(table) {}

    int VisitRun(Run* run, int kind, int leaving, void*) override {
        run->diffPartner = nullptr;
        bool skip = kind == RunKindText && afterText_;
        afterText_ = kind == RunKindText;
        if (skip) return 1;
        if (next_ >= items_.size()) return 0;  // the tree changed since counting
        int32_t index = static_cast<int32_t>(next_++);
        RunDiffItem& item = items_[index];
        item.run = run;
        item.pair = 0;
        if (kind == RunKindText) item.text = RunTextGroupString(run);
        item.hashOrPartner = HashItem(run, leaving, item.text);
        uint32_t& counter = table_[-item.hashOrPartner];
        if (counter < 2) ++counter;
        if (run->IsContainer()) {
            if (!leaving) {
                stack_.push_back(index);
            } else if (!stack_.empty()) {
                int32_t start = stack_.back();
                stack_.pop_back();
                item.pair = start;
                items_[start].pair = index;
            }
        }
        return 1;
    }
    size_t Filled() const { return next_; }

private:
    std::vector<RunDiffItem>& items_;
    uint32_t* table_;
    std::vector<int32_t> stack_;
    size_t next_ = 0;
    bool afterText_ = false;
};


const char16_t* TextOf(const Run* run) {
    if (run->kind == RunKindDirective) return static_cast<const RunDirective*>(run)->text.c_str();
    if (run->kind == RunKindInvalidMarkup) return static_cast<const RunInvalidMarkup*>(run)->text.c_str();
    return u"";
}

} // namespace

RunTreeDiffServices& RunTreeDiffHooks() {
    static RunTreeDiffServices hooks;
    return hooks;
}

// ---------------------------------------------------------------- items

std::u16string RunTextGroupString(Run* run) {
    std::u16string out;
    for (Run* r = run; r && r->kind == RunKindText; r = r->GetNextSibling()) {
        auto* t = static_cast<RunText*>(r);
        const char16_t* entity =
            t->tagId == TextClassEntity ? RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr) : nullptr;
        if (entity)
            out += entity;
        else if (t->text)
            out.append(t->text, static_cast<size_t>(t->length));
    }
    return out;
}

int32_t HashRunItem(Run* run, int leaving) {
    return HashItem(run, leaving, run->kind == RunKindText ? RunTextGroupString(run) : std::u16string());
}

namespace {

int32_t HashItem(Run* run, int leaving, const std::u16string& groupText) {
    int32_t h = (run->kind + 4 * (leaving ? 1 : 0)) % kMod;
    switch (run->kind) {
    case RunKindText:
        h = AddStringHash(h, groupText.data(), groupText.size());
        break;
    case RunKindDirective:
    case RunKindInvalidMarkup: {
        const char16_t* s = TextOf(run);
        h = AddStringHash(h, s, std::char_traits<char16_t>::length(s));
        break;
    }
    case RunKindEmptyTag:
    case RunKindTag:
        h = Wrap(static_cast<int64_t>(h) + static_cast<int64_t>(static_cast<int16_t>(run->tagId)) * 8) % kMod;
        break;
    case RunKindObject: {
        auto* object = static_cast<RunObject*>(run);
        h = Wrap(static_cast<int64_t>(h) + static_cast<int64_t>(static_cast<int16_t>(run->tagId)) * 8) % kMod;
        h = Wrap(static_cast<int64_t>(h) + static_cast<int64_t>(static_cast<int32_t>(object->userData)) * 16) % kMod;
        break;
    }
    default:
        break;
    }
    h %= kMod;
    if (h == 0) return -1;
    return h < 0 ? h : -h;
}

} // namespace

bool RunItemsEqual(Run* a, Run* b) {
    if (!a || !b || a->kind != b->kind || static_cast<uint16_t>(a->tagId) != static_cast<uint16_t>(b->tagId))
        return false;
    switch (a->kind) {
    case RunKindText:
        return SameAux(a, b, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING) && RunTextGroupString(a) == RunTextGroupString(b);
    case RunKindDirective:
        return SameAux(a, b, AttrIds::UNCLOSED_DIRECTIVE) &&
               static_cast<RunDirective*>(a)->text == static_cast<RunDirective*>(b)->text;
    case RunKindInvalidMarkup: {
        auto* x = static_cast<RunInvalidMarkup*>(a);
        auto* y = static_cast<RunInvalidMarkup*>(b);
        return x->code == y->code && x->text == y->text;
    }
    default:
        return true;
    }
}

namespace {

// Attributes are written in list order, so a source that only reorders them
// is a change too (the live-edit id aside).
bool SameAttributeOrder(const RunAttrs& a, const RunAttrs& b) {
    const RunAttrs::Entry* x = a.entries;
    const RunAttrs::Entry* y = b.entries;
    AttrId idX = 0, idY = 0;
    AttrValueHandle value;
    for (;;) {
        bool moreX, moreY;
        do moreX = x && RunAttrs::NextKeyValue(x, idX, value);
        while (moreX && idX == AttrIds::data_liveedit_tagid);
        do moreY = y && RunAttrs::NextKeyValue(y, idY, value);
        while (moreY && idY == AttrIds::data_liveedit_tagid);
        if (moreX != moreY) return false;
        if (!moreX) return true;
        if (idX != idY) return false;
    }
}

} // namespace

bool RunAttributesEqual(const Run* a, const Run* b) {
    static const AttrId shapeKeys[] = {AttrIds::OMIT_START_TAG,      AttrIds::OMIT_END_TAG,
                                       AttrIds::START_TAG_TRAILER,   AttrIds::END_TAG_TRAILER,
                                       AttrIds::ORIG_START_TAG_NAME, AttrIds::ORIG_END_TAG_NAME,
                                       AttrIds::DBL_BYTE_NBSP,             AttrIds::qzunclosed_end_tag,
                                       AttrIds::XML_CDATA_TAG,             AttrIds::LAYOUT_CELL,
                                       AttrIds::PARA_COLLAPSIBLE};
    if (!a || !b) return false;
    for (AttrId key : shapeKeys)
        if (!SameAux(a, b, key)) return false;
    if (!RunAttrs::EqualIgnoringLiveEditId(a->attrs, b->attrs) || !SameAttributeOrder(a->attrs, b->attrs)) return false;
    const RunAttrs::Entry* it = a->attrs.entries;
    AttrId id;
    AttrValueHandle value, translated;
    while (RunAttrs::NextEntry(it, id, value, translated)) {
        if (RunAuxAttrs::GetHandle(a->auxAttrs, id) != RunAuxAttrs::GetHandle(b->auxAttrs, id)) return false;
        AttrValueHandle mine = translated != kNoAttrValue ? translated : value;
        AttrValueHandle theirs = FindTranslatedHandle(id, kNoAttrValue, b->attrs.entries);
        if (theirs == kNoAttrValue) theirs = FindAttrHandle(id, kNoAttrValue, b->attrs.entries);
        if (mine != theirs) return false;
    }
    return true;
}

namespace {

// Both auxiliary lists hold the same keys with the same value handles.
bool AuxListsEqual(const Run* a, const Run* b) {
    if (RunAuxAttrs::Count(a->auxAttrs) != RunAuxAttrs::Count(b->auxAttrs)) return false;
    const uint64_t* it = a->auxAttrs.pairs;
    AttrId key;
    AttrValueHandle value;
    while (it && RunAuxAttrs::NextKeyValue(it, key, value))
        if (!RunAuxAttrs::Has(b->auxAttrs, key) || RunAuxAttrs::GetHandle(b->auxAttrs, key) != value) return false;
    return true;
}

} // namespace

void ClearDiffSameUpward(Run* run) {
    if (!run) return;
    run->diffMarks &= static_cast<uint8_t>(~DiffSame);
    for (Run* p = run->GetParent(); p && (p->diffMarks & DiffSame); p = p->GetParent())
        p->diffMarks &= static_cast<uint8_t>(~DiffSame);
}

// ---------------------------------------------------------------- set-up

RunTreeDiff::~RunTreeDiff() {
    delete[] oldTable_;
    delete[] newTable_;
}

void RunTreeDiff::Init(Run* oldRoot, Run* newRoot) {
    oldRoot_ = oldRoot;
    newRoot_ = newRoot;
    NodeCounter oldCounter, newCounter;
    if (oldRoot) oldCounter.Scan(WholeTree(oldRoot));
    if (newRoot) newCounter.Scan(WholeTree(newRoot));
    oldCount_ = oldCounter.count;
    newCount_ = newCounter.count;
    oldItems_.assign(static_cast<size_t>(oldCount_), RunDiffItem{});
    newItems_.assign(static_cast<size_t>(newCount_), RunDiffItem{});
    delete[] oldTable_;
    delete[] newTable_;
    oldTable_ = new uint32_t[kTableSize]();
    newTable_ = new uint32_t[kTableSize]();
    initialised_ = oldRoot && newRoot;
}

void RunTreeDiff::Linearise(Run* root, std::vector<RunDiffItem>& items, uint32_t* table) {
    TreeHasher hasher(items, table);
    hasher.Scan(WholeTree(root));
    items.resize(hasher.Filled());
}

bool RunTreeDiff::IsStart(const std::vector<RunDiffItem>& items, int32_t i) const {
    return items[i].run->IsContainer() && items[i].pair > i;
}

bool RunTreeDiff::IsEnd(const std::vector<RunDiffItem>& items, int32_t i) const {
    return items[i].run->IsContainer() && items[i].pair < i;
}

// ---------------------------------------------------------------- matching

void RunTreeDiff::MatchWith(int32_t i, int32_t k) {
    RunDiffItem& a = oldItems_[i];
    RunDiffItem& b = newItems_[k];
    a.hashOrPartner = k;
    b.hashOrPartner = i;
    if (trackMatches_) matchedOld_.insert(i);
    a.run->diffPartner = b.run;
    b.run->diffPartner = a.run;
    if (IsElementOrEmptyTag(a.run)) {
        bool equal = RunAttributesEqual(a.run, b.run) && AuxListsEqual(a.run, b.run);
        if (equal) {
            a.run->diffMarks |= DiffEqualAttrs;
            b.run->diffMarks |= DiffEqualAttrs;
        } else {
            a.run->diffMarks &= static_cast<uint8_t>(~DiffEqualAttrs);
            b.run->diffMarks &= static_cast<uint8_t>(~DiffEqualAttrs);
        }
    }
}

void RunTreeDiff::Unmatch(int32_t i) {
    int32_t k = oldItems_[i].hashOrPartner;
    if (k < 0) return;
    oldItems_[i].hashOrPartner = -1;
    newItems_[k].hashOrPartner = -1;
    oldItems_[i].run->diffPartner = nullptr;
    newItems_[k].run->diffPartner = nullptr;
}

bool RunTreeDiff::ItemsEqual(int32_t i, int32_t k) {
    const RunDiffItem& a = oldItems_[i];
    const RunDiffItem& b = newItems_[k];
    if (!a.run || !b.run || a.run->kind != b.run->kind) return false;
    if (a.run->kind == RunKindText)  // the group texts are at hand already
        return static_cast<uint16_t>(a.run->tagId) == static_cast<uint16_t>(b.run->tagId) &&
               SameAux(a.run, b.run, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING) && a.text == b.text;
    return RunItemsEqual(a.run, b.run);
}

int32_t RunTreeDiff::FindNearestEqual(int32_t i, int32_t bound) {
    int32_t hash = oldItems_[i].hashOrPartner;
    if (hash >= 0) return -1;
    if (oldTable_[-hash] == 1) {
        // A hash that occurs once in each sequence has one candidate: the
        // outward search would meet it, or nothing, so go there at once.
        int32_t k = newUnique_[-hash];
        if (k < 0 || newItems_[k].hashOrPartner != hash || (k < i && k <= bound)) return -1;
        return ItemsEqual(i, k) ? k : -1;
    }
    for (int32_t d = 0;; ++d) {
        bool forward = static_cast<int64_t>(i) + d < newCount_;
        bool backward = static_cast<int64_t>(i) - d > bound && i - d >= 0;
        if (!forward && !backward) return -1;
        if (forward && newItems_[i + d].hashOrPartner == hash && ItemsEqual(i, i + d)) return i + d;
        if (backward && newItems_[i - d].hashOrPartner == hash && ItemsEqual(i, i - d)) return i - d;
    }
}

void RunTreeDiff::MatchUniqueElements() {
    std::vector<int32_t> stack;
    int32_t last = -1;
    for (int32_t i = 0; i < oldCount_; ++i) {
        RunDiffItem& item = oldItems_[i];
        if (IsEnd(oldItems_, i)) {
            if (item.IsMatched() && !stack.empty()) {
                if (stack.back() == item.pair) stack.pop_back();
                last = item.pair;
            }
            continue;
        }
        if (!IsStart(oldItems_, i) || item.IsMatched()) continue;
        int32_t e = item.pair;
        if (oldItems_[e].IsMatched()) continue;
        if (Combined(item.hashOrPartner) != 1 || Combined(oldItems_[e].hashOrPartner) != 1) continue;
        int32_t bound = last >= 0 ? oldItems_[last].hashOrPartner : -1;
        int32_t ns = FindNearestEqual(i, bound);
        if (ns < 0) continue;
        int32_t ne = FindNearestEqual(e, bound);
        if (ne < 0 || newItems_[ns].pair != ne || ne <= ns) continue;
        int32_t t = stack.empty() ? -1 : stack.back();
        if (t >= 0) {
            int32_t outerStart = oldItems_[t].hashOrPartner;
            int32_t outerEnd = oldItems_[oldItems_[t].pair].hashOrPartner;
            if (!(outerStart < ns && ne < outerEnd)) continue;
        }
        if (last >= 0 && last != t) {
            if (!(oldItems_[oldItems_[last].pair].hashOrPartner < ns)) continue;
        }
        MatchWith(i, ns);
        MatchWith(e, ne);
        stack.push_back(i);
        last = i;
    }
}

void RunTreeDiff::MatchUniqueLeaves() {
    int32_t lower = -1;
    int32_t upper = -1;
    for (int32_t i = 0; i < oldCount_; ++i) {
        RunDiffItem& item = oldItems_[i];
        if (item.IsMatched()) {
            lower = item.hashOrPartner;
            continue;
        }
        if (item.run->IsContainer() || Combined(item.hashOrPartner) != 1) continue;
        if (upper <= lower) {
            for (int32_t j = i + 1; j < oldCount_ && upper <= lower; ++j)
                if (oldItems_[j].hashOrPartner > 0) upper = oldItems_[j].hashOrPartner;
            if (upper <= lower) upper = newCount_;
        }
        int32_t c = FindNearestEqual(i, lower);
        if (lower < c && c <= upper) {
            MatchWith(i, c);
            lower = c;
        }
    }
    if (oldCount_ > 0 && newCount_ > 0) {
        if (!oldItems_[0].IsMatched() && newItems_[0].hashOrPartner == oldItems_[0].hashOrPartner && ItemsEqual(0, 0))
            MatchWith(0, 0);
        int32_t lo = oldCount_ - 1, ln = newCount_ - 1;
        if (!oldItems_[lo].IsMatched() && newItems_[ln].hashOrPartner == oldItems_[lo].hashOrPartner &&
            ItemsEqual(lo, ln))
            MatchWith(lo, ln);
    }
}

// Old item j against new item k: a leaf matches when equal; a container item
// also needs its pair to be equal to k's pair and to fit between the matched
// neighbours of that pair.
bool RunTreeDiff::TryExtend(int32_t j, int32_t k) {
    if (k < 0 || k >= newCount_) return false;
    if (newItems_[k].hashOrPartner != oldItems_[j].hashOrPartner || !ItemsEqual(j, k)) return false;
    if (!oldItems_[j].run->IsContainer()) {
        MatchWith(j, k);
        return true;
    }
    int32_t a = oldItems_[j].pair;
    int32_t b = newItems_[k].pair;
    if (a == j || b == k || (a > j) != (b > k)) return false;
    if (oldItems_[a].hashOrPartner >= 0 || newItems_[b].hashOrPartner != oldItems_[a].hashOrPartner ||
        !ItemsEqual(a, b))
        return false;
    // The nearest matched old items around a, from the ordered set of
    // matched indices (a walk over the items would make long unmatched
    // stretches quadratic).
    auto after = matchedOld_.lower_bound(a);
    int32_t right = after == matchedOld_.end() ? oldCount_ : *after;
    int32_t left = after == matchedOld_.begin() ? -1 : *std::prev(after);
    if (left > 0 && !(oldItems_[left].hashOrPartner < b)) return false;
    if (right < oldCount_ - 1 && !(b < oldItems_[right].hashOrPartner)) return false;
    MatchWith(j, k);
    MatchWith(a, b);
    return true;
}

bool RunTreeDiff::ExtendBackwardAt(int32_t i) {
    if (i + 1 >= oldCount_ || !oldItems_[i + 1].IsMatched()) return false;
    return TryExtend(i, oldItems_[i + 1].hashOrPartner - 1);
}

void RunTreeDiff::ExtendMatches() {
    matchedOld_.clear();
    for (int32_t i = 0; i < oldCount_; ++i)
        if (oldItems_[i].IsMatched()) matchedOld_.insert(matchedOld_.end(), i);
    trackMatches_ = true;
    for (int32_t j = 1; j < oldCount_; ++j)
        if (!oldItems_[j].IsMatched() && oldItems_[j - 1].IsMatched())
            TryExtend(j, oldItems_[j - 1].hashOrPartner + 1);
    for (int32_t i = oldCount_ - 2; i >= 0; --i)
        if (!oldItems_[i].IsMatched()) ExtendBackwardAt(i);
    trackMatches_ = false;
    matchedOld_.clear();
}

void RunTreeDiff::UnpairLockTags() {
    auto isLockTag = [this](int32_t i, TagId id) {
        Run* r = oldItems_[i].run;
        return r->kind == RunKindEmptyTag && r->tagId == id;
    };
    for (int32_t i = 0; i < oldCount_; ++i) {
        if (!isLockTag(i, TagIds::VX_BEGINLOCK)) continue;
        int32_t depth = 1;
        int32_t end = -1;
        for (int32_t j = i + 1; j < oldCount_; ++j) {
            if (isLockTag(j, TagIds::VX_BEGINLOCK)) ++depth;
            if (isLockTag(j, TagIds::VX_ENDLOCK) && --depth == 0) {
                end = j;
                break;
            }
        }
        if (end < 0) continue;
        bool begins = oldItems_[i].IsMatched(), ends = oldItems_[end].IsMatched();
        if (begins && !ends) Unmatch(i);
        if (ends && !begins) Unmatch(end);
    }
}

// ---------------------------------------------------------------- changed range

bool RunTreeDiff::GetChangedRange(RunRange& range) {
    range.kind = 2;
    auto same = [this](int32_t o, int32_t n) {
        return oldItems_[o].hashOrPartner == n && RunAttributesEqual(oldItems_[o].run, newItems_[n].run);
    };
    int32_t i = 1;
    while (i < oldCount_ && i < newCount_ && same(i, i)) ++i;
    if (i >= oldCount_ && i >= newCount_) return false;
    int32_t s = i - 1;
    int32_t e;
    if (i >= oldCount_ || i >= newCount_) {
        e = oldCount_ - 1;
    } else {
        int32_t o = oldCount_ - 2, n = newCount_ - 2;
        while (o >= 0 && n >= 0 && same(o, n)) --o, --n;
        e = (o < 0 || n < 0) ? oldCount_ - 1 : o + 1;
    }
    // An insertion among equal neighbours can leave the suffix walk at or
    // before the prefix; the range then is the point after the prefix.
    if (e <= s) e = s + 1 < oldCount_ ? s + 1 : oldCount_ - 1;
    if (s < 0) s = 0;
    for (int32_t k = s + 1; k < e; ++k) {
        if (!oldItems_[k].run->IsContainer()) continue;
        int32_t p = oldItems_[k].pair;
        if (p <= s) s = p - 1;
        if (p >= e) e = p + 1;
    }
    if (s < 0) s = 0;
    if (e >= oldCount_) e = oldCount_ - 1;
    range.start.Set(oldItems_[s].run, IsStart(oldItems_, s) ? 1 : -1, -1);
    range.end.Set(oldItems_[e].run, IsEnd(oldItems_, e) ? kInnerEnd : 0, -1);
    range.kind = 2;
    return true;
}

// ---------------------------------------------------------------- unchanged marks

void RunTreeDiff::MarkUnchanged() {
    int32_t o = 0, n = 0;
    while (o < oldCount_ && n < newCount_) {
        if (!oldItems_[o].IsMatched()) {
            ClearDiffSameUpward(newItems_[n].run->GetParent());
            while (o < oldCount_ && !oldItems_[o].IsMatched()) ClearDiffSameUpward(oldItems_[o++].run);
        }
        if (n < newCount_ && !newItems_[n].IsMatched()) {
            if (o < oldCount_) ClearDiffSameUpward(oldItems_[o].run->GetParent());
            while (n < newCount_ && !newItems_[n].IsMatched()) ClearDiffSameUpward(newItems_[n++].run);
        }
        if (o >= oldCount_ || n >= newCount_) break;
        if (oldItems_[o].IsMatched() && newItems_[n].IsMatched() && !IsEnd(oldItems_, o) && !IsEnd(newItems_, n)) {
            Run* a = oldItems_[o].run;
            Run* b = newItems_[n].run;
            if (RunAttributesEqual(a, b)) {
                a->diffMarks |= DiffSame;
                b->diffMarks |= DiffSame;
            } else {
                ClearDiffSameUpward(a);
                ClearDiffSameUpward(b);
            }
        }
        ++o;
        ++n;
    }
    // Unmatched items left over at the end of either sequence still change
    // their ancestors.
    for (; o < oldCount_; ++o)
        if (!oldItems_[o].IsMatched()) ClearDiffSameUpward(oldItems_[o].run);
    for (; n < newCount_; ++n)
        if (!newItems_[n].IsMatched()) ClearDiffSameUpward(newItems_[n].run);
}

// ---------------------------------------------------------------- driver

int32_t RunTreeDiff::Compute(RunRange& changedRange, RunDiffChangeList& changes, IRunTreeDiffDocument* document) {
    if (!initialised_ || !document) return 0;
    std::memset(oldTable_, 0, sizeof(uint32_t) * kTableSize);
    std::memset(newTable_, 0, sizeof(uint32_t) * kTableSize);
    Linearise(oldRoot_, oldItems_, oldTable_);
    Linearise(newRoot_, newItems_, newTable_);
    oldCount_ = static_cast<int32_t>(oldItems_.size());
    newCount_ = static_cast<int32_t>(newItems_.size());
    for (int32_t t = 0; t < kTableSize; ++t) oldTable_[t] &= newTable_[t];
    newUnique_.assign(kTableSize, -1);
    for (int32_t k = 0; k < newCount_; ++k) newUnique_[-newItems_[k].hashOrPartner] = k;

    MatchUniqueElements();
    MatchUniqueLeaves();
    ExtendMatches();
    if (document->GetLockedRegionMap()) UnpairLockTags();
    if (!GetChangedRange(changedRange)) return 0;
    MarkUnchanged();
    size_t before = changes.size();
    CollectChanges(changedRange, changes, document);
    return changes.size() > before ? 1 : 0;
}
