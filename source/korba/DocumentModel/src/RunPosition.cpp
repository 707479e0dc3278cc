#include "DocumentModel/RunPosition.h"

#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunFinder.h"
#include "TextUtil.h"

#include <cstdlib>
#include <cstring>

namespace {

bool IsWhitespaceTextRun(const Run* r) {
    return r && r->kind == RunKindText && r->tagId == TextClassWhitespace;
}

int64_t TextLength(const Run* r) {
    if (r->kind == RunKindText) return static_cast<const RunText*>(r)->length;
    if (r->kind == RunKindDirective) return static_cast<int64_t>(static_cast<const RunDirective*>(r)->text.size());
    return 0;
}

bool IsNbspEntity(const Run* r) {
    const RunText* t = AsText(const_cast<Run*>(r));
    return t && t->IsEntity(u"&nbsp;");
}

int CompareUnsigned(int64_t a, int64_t b) {
    uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
    return ua < ub ? -1 : ua > ub ? 1 : 0;
}

TagId AliasedId(const Run* r, bool throughAliases) {
    auto map = DocumentModelHooks().mapTagIdAlias;
    return throughAliases && map ? map(r->tagId) : r->tagId;
}

bool InList(TagId id, const TagId* ids) {
    if (!ids) return false;
    for (; *ids != kTagIdListEnd; ++ids)
        if (*ids == id) return true;
    return false;
}

template <typename Pred>
Run* FindFromContainer(const RunPosition& p, Pred pred) {
    for (Run* c = p.GetContainer(); c; c = c->GetParent())
        if (pred(c)) return c;
    return nullptr;
}

} // namespace

// ---------------------------------------------------------------- offsets

int64_t RunPosition::GetNormalizedOffset() const {
    if (!IsValid()) return 0;
    if (run->kind == RunKindText && offset == -1) {
        int64_t len = static_cast<RunText*>(run)->length;
        return len > 0 ? len : -1;
    }
    if (run->IsContainer() && offset == kInnerEnd && !run->GetFirstChild()) return 1;
    return offset;
}

int64_t RunPosition::GetForwardOffset() const {
    if (!IsValid()) return -1;
    if (offset == -1 || offset == kInnerEnd) return offset;
    if (run->kind == RunKindText) {
        int64_t len = static_cast<RunText*>(run)->length;
        if (offset >= len) return -1;
        return offset;
    }
    if (run->kind == RunKindDirective && offset == TextLength(run)) return -1;
    if (run->IsContainer() && offset == 1) return run->GetFirstChild() ? 1 : kInnerEnd;
    return offset;
}

void RunPosition::SetBeforeRun(Run* r) {
    if (!r) return;
    if (Run* prev = r->GetPreviousSibling()) {
        int64_t o = -1;
        if (prev->kind == RunKindText) {
            int64_t len = static_cast<RunText*>(prev)->length;
            o = len > 0 ? len : 0;
        }
        Set(prev, o, -1);
    } else {
        Set(r->GetParent(), 1, -1);
    }
}

void RunPosition::SetAfterRun(Run* r) {
    if (!r) return;
    if (Run* next = r->GetNextSibling())
        Set(next, 0, -1);
    else
        Set(r->GetParent(), kInnerEnd, -1);
}

void RunPosition::StepForward() {
    if (!IsValid()) return;
    if (run->IsContainer() && (offset == 0 || offset == 1)) {
        if (Run* first = run->GetFirstChild())
            Set(first, 0, -1);
        else
            Set(run, kInnerEnd, -1);
        return;
    }
    SetAfterRun(run);
}

void RunPosition::StepBackward() {
    if (!IsValid()) return;
    if (run->IsContainer() && (offset == -1 || offset == kInnerEnd)) {
        if (Run* last = run->GetLastChild())
            Set(last, -1, -1);
        else
            Set(run, 1, -1);
        return;
    }
    SetBeforeRun(run);
}

// ---------------------------------------------------------------- leaning

void RunPosition::LeanForward() {
    while (IsValid()) {
        offset = GetForwardOffset();
        if (offset == -1) {
            // Past the end of a run without a parent there is nowhere to go.
            if (!run->GetNextSibling() && !run->GetParent()) return;
            SetAfterRun(run);
        } else if (run->IsContainer() && offset == 1) {
            Set(run->GetFirstChild(), 0, -1);
        } else {
            return;
        }
    }
}

void RunPosition::LeanBackward() {
    while (IsValid()) {
        offset = GetNormalizedOffset();
        if (offset == 0) {
            if (!run->GetPreviousSibling() && !run->GetParent()) return;
            SetBeforeRun(run);
        } else if (run->IsContainer() && offset == kInnerEnd) {
            Set(run->GetLastChild(), -1, -1);
        } else {
            return;
        }
    }
}

void RunPosition::SkipWhitespaceForward() {
    LeanForward();
    while (IsValid() && IsWhitespaceTextRun(run) && (run->GetNextSibling() || run->GetParent())) SetAfterRun(run);
    if (IsValid() && run->kind == RunKindText && !IsNbspEntity(run)) {
        auto* t = static_cast<RunText*>(run);
        int64_t i = offset < 0 ? t->length : offset;
        while (i < t->length && dmtext::IsCSpace(t->text[i])) ++i;
        offset = i;
    }
    LeanForward();
    while (IsValid() && IsWhitespaceTextRun(run) && (run->GetNextSibling() || run->GetParent())) StepForward();
}

void RunPosition::SkipWhitespaceBackward() {
    LeanBackward();
    while (IsValid() && IsWhitespaceTextRun(run) && (run->GetPreviousSibling() || run->GetParent())) StepBackward();
    if (IsValid() && run->kind == RunKindText && !IsNbspEntity(run)) {
        auto* t = static_cast<RunText*>(run);
        int64_t i = GetNormalizedOffset();
        if (i < 0) i = 0;
        while (i > 0 && dmtext::IsCSpace(t->text[i - 1])) --i;
        offset = i;
    }
    LeanBackward();
    while (IsValid() && IsWhitespaceTextRun(run) && (run->GetPreviousSibling() || run->GetParent())) StepBackward();
}

bool RunPosition::IsSameLocation(const RunPosition& a, const RunPosition& b) {
    if (!a.IsValid() || !b.IsValid()) return false;
    RunPosition x = a, y = b;
    x.LeanBackward();
    y.LeanBackward();
    return x.run == y.run && x.offset == y.offset;
}

// ---------------------------------------------------------------- containers

RunList* RunPosition::GetContainer() const {
    if (!run) return nullptr;
    if (run->IsContainer() && offset != 0 && offset != -1) return static_cast<RunList*>(run);
    return run->GetParent();
}

Run* RunPosition::GetRoot() const {
    Run* c = GetContainer();
    if (!c) return run && run->IsContainer() ? run : nullptr;
    while (Run* p = c->GetParent()) c = p;
    return c;
}

int RunPosition::GetAncestorLevel(const RunPosition& position, const Run* ancestor) {
    int level = 1;
    for (Run* c = position.GetContainer(); c; c = c->GetParent(), ++level)
        if (c == ancestor) return level;
    return 0;
}

Run* RunPosition::GetEnclosingTag() const {
    Run* c = GetContainer();
    if (!c) return nullptr;
    return c->kind == RunKindTag ? c : c->GetParentTag();
}

Run* RunPosition::FindEnclosingTag(const RunPosition& p, TagId tagId, bool throughAliases) {
    return FindFromContainer(p, [&](Run* c) { return c->kind == RunKindTag && AliasedId(c, throughAliases) == tagId; });
}

Run* RunPosition::FindEnclosingObject(const RunPosition& p, TagId tagId) {
    return FindFromContainer(p, [&](Run* c) { return c->kind == RunKindObject && c->tagId == tagId; });
}

Run* RunPosition::FindEnclosingInSet(const RunPosition& p, const TagId* tagIds, bool throughAliases) {
    return FindFromContainer(p,
                             [&](Run* c) { return c->kind == RunKindTag && InList(AliasedId(c, throughAliases), tagIds); });
}

Run* RunPosition::FindEnclosingTagUnlessInSet(const RunPosition& p, TagId tagId, const TagId* stopIds) {
    for (Run* c = p.GetContainer(); c; c = c->GetParent()) {
        if (c->kind != RunKindTag) continue;
        if (c->tagId == tagId) return c;
        if (InList(c->tagId, stopIds)) return nullptr;
    }
    return nullptr;
}

Run* RunPosition::MoveEndTo(RunPosition& p, Run* r, Run* target) {
    if (p.run == r) {
        if (target != r) {
            if (p.offset == -1 || p.offset == kInnerEnd) p.Set(target, p.offset, -1);
        } else if (p.offset == 0) {
            p.SetBeforeRun(r);
        }
    }
    return target;
}

Run* RunPosition::MoveAfterSplit(RunPosition& p, Run* r, Run* newRun, int64_t count, bool inclusive) {
    if (p.run == r) {
        if (p.offset == -1)
            p.Set(newRun, -1, -1);
        else if (p.offset > count || (inclusive && p.offset == count))
            p.Set(newRun, p.offset - count, -1);
    }
    return newRun;
}

// ---------------------------------------------------------------- ranges

void RunRange::Init(Run* startRun, int64_t startOffset, Run* endRun, int64_t endOffset, int32_t k) {
    start.Init(startRun, startOffset);
    end.Init(endRun, endOffset);
    kind = k;
}

void RunRange::InitCoveringRuns(Run* first, Run* last) { Init(first, 0, last, -1, 2); }

void RunRange::InitFromPositions(const RunPosition& s, const RunPosition& e, int32_t k) {
    start = s;
    end = e;
    kind = k;
}

bool RunRange::Equals(const RunRange& o) const {
    return kind == o.kind && start.run == o.start.run && start.offset == o.start.offset && end.run == o.end.run &&
           end.offset == o.end.offset;
}

bool RunRange::IsValid() const {
    auto ok = [](const Run* r) { return r && r->kind >= 1 && r->kind <= 7; };
    if (!ok(start.run) || !ok(end.run) || (kind != 1 && kind != 2)) return false;
    if (start.run == end.run && end.offset >= 0 && end.offset < start.offset) return false;
    return true;
}

bool RunRange::IsCollapsed() const {
    return kind != 0 && start.run == end.run && start.offset == end.offset;
}

bool RunRange::IsNonEmpty() const { return kind != 0 && !IsCollapsed(); }

void RunRange::GetSpanInRun(const RunRange& range, const Run* run, int64_t* outStart, int64_t* outLength) {
    int64_t s = range.start.run == run ? range.start.GetNormalizedOffset() : 0;
    if (outStart) *outStart = s;
    if (outLength) *outLength = range.end.run == run ? range.end.GetNormalizedOffset() - s : -1;
}

void RunRange::DetachFromRun(RunRange& range, Run* run) {
    if (range.start.run == run) range.start.SetBeforeRun(run);
    if (range.end.run == run) range.end.SetAfterRun(run);
}

void RunRange::Union(RunRange& range, const RunRange& other) {
    RunPositionPath path;
    switch (path.CompareRanges(range, other, false)) {
    case 1:
        range = other;
        break;
    case 3:
    case 5:
        range.end = other.end;
        break;
    case 4:
    case 6:
        range.start = other.start;
        break;
    default:
        break;
    }
}

void RunRange::Intersect(RunRange& out, const RunRange& a, const RunRange& b) {
    RunPositionPath path;
    switch (path.CompareRanges(a, b, false)) {
    case 0:
        out = b;
        break;
    case 3:
    case 4:
        out.kind = 0;
        break;
    case 5:
    case 6: {
        int r = 0;
        RunPosition s = a.start, e = a.end;
        if (path.CompareWith(a.start, b.start, &r) && r < 0) s = b.start;
        if (path.CompareWith(a.end, b.end, &r) && r > 0) e = b.end;
        out.InitFromPositions(s, e, 2);
        break;
    }
    default:
        out = a;
        break;
    }
}

void RunRange::ExpandOverWhitespaceRuns(RunRange& range) {
    if (range.kind == 0 || !range.start.run || !range.end.run) return;
    auto moveEnd = [&range] {
        range.end.LeanForward();
        while (IsWhitespaceTextRun(range.end.run) && (range.end.run->GetNextSibling() || range.end.run->GetParent()))
            range.end.SetAfterRun(range.end.run);
    };
    if (!range.IsCollapsed()) {
        range.start.LeanBackward();
        while (IsWhitespaceTextRun(range.start.run) &&
               (range.start.run->GetPreviousSibling() || range.start.run->GetParent()))
            range.start.SetBeforeRun(range.start.run);
        moveEnd();
    } else if (range.kind == 2) {
        moveEnd();
        range.start = range.end;
    } else {
        range.start.LeanBackward();
        while (IsWhitespaceTextRun(range.start.run) &&
               (range.start.run->GetPreviousSibling() || range.start.run->GetParent()))
            range.start.StepBackward();
        range.end = range.start;
    }
}

void RunRange::SkipOmittedTags(RunRange& range) {
    auto has = [](const Run* r, AttrId key) { return r && RunAuxAttrs::Has(r->auxAttrs, key); };
    while (range.start.run && !RunPosition::IsSameLocation(range.start, range.end)) {
        if (range.start.offset == 0 && has(range.start.run, AttrIds::OMIT_START_TAG))
            range.start.offset = 1;
        else if (range.start.offset == kInnerEnd && has(range.start.run, AttrIds::OMIT_END_TAG))
            range.start.offset = -1;
        else
            break;
        range.start.LeanForward();
    }
    while (range.end.run && !RunPosition::IsSameLocation(range.start, range.end)) {
        if (range.end.offset == -1 && has(range.end.run, AttrIds::OMIT_END_TAG))
            range.end.offset = kInnerEnd;
        else if (range.end.offset == 1 && has(range.end.run, AttrIds::OMIT_START_TAG))
            range.end.offset = 0;
        else
            break;
        range.end.LeanBackward();
    }
}

bool RunRange::ExpandToActiveContentGroup(RunRange& range) {
    if (range.kind == 0 || !range.start.run || !range.end.run) return false;
    auto find = DocumentModelHooks().findActiveContentGroup;
    Run *script = nullptr, *noscript = nullptr, *object = nullptr;
    if (!find || !find(range.start.run, &script, &noscript, &object)) return false;
    if (range.start.run != object && range.start.run != noscript) return false;
    range.Init(script, 0, noscript, -1, range.kind);
    return true;
}

namespace {
Run* TranslationRootAbove(Run* r) {
    for (; r; r = r->parent)
        if (r->translationOwner) return r;
    return nullptr;
}
} // namespace

bool RunRange::MapOutOfTranslations(RunRange& range) {
    TranslatedTreeModeScope mode(0);
    bool moved = false;
    if (Run* root = TranslationRootAbove(range.start.run)) {
        Run* owner = root->translationOwner;
        MoveToEndOfListedTag(range.start, nullptr);  // only the move matters here
        if (owner->translation) {
            range.start.Init(owner, range.start.run == root ? -1 : 0);
            moved = true;
        }
    }
    if (Run* root = TranslationRootAbove(range.end.run)) {
        Run* owner = root->translationOwner;
        MoveToStartOfListedTag(range.end, nullptr);
        if (owner->translation) {
            range.end.Init(owner, range.end.run == root ? 0 : -1);
            moved = true;
        }
    }
    return moved;
}

namespace {
// The nearest raw ancestor-or-self with a translation, stopping at a BODY
// element that has none.
Run* TranslatedAbove(Run* r) {
    for (; r; r = r->parent) {
        if (r->translation) return r;
        if (r->IsTag(TagIds::BODY)) return nullptr;
    }
    return nullptr;
}
} // namespace

bool RunRange::MapIntoTranslations(RunRange& range) {
    TranslatedTreeModeScope mode(1);
    bool moved = false;
    if (Run* owner = TranslatedAbove(range.start.run)) {
        RunList* t = owner->translation;
        if (range.start.run == owner && range.start.offset == -1) {
            if (Run* last = t->GetLastChild())
                range.start.Init(last, -1);
            else
                range.start.SetAfterRun(owner);
        } else if (Run* first = t->GetFirstChild()) {
            range.start.Init(first, 0);
        } else {
            range.start.SetBeforeRun(owner);
        }
        moved = true;
    }
    if (Run* owner = TranslatedAbove(range.end.run)) {
        RunList* t = owner->translation;
        if (range.end.run == owner && range.end.offset == 0) {
            if (Run* first = t->GetFirstChild())
                range.end.Init(first, 0);
            else
                range.end.SetBeforeRun(owner);
        } else if (Run* last = t->GetLastChild()) {
            range.end.Init(last, -1);
        } else {
            range.end.SetAfterRun(owner);
        }
        moved = true;
    }
    return moved;
}

// ---------------------------------------------------------------- run pointer vectors

RunPtrVector::~RunPtrVector() { std::free(begin); }

int RunPtrVector::PushBack(Run* run) {
    if (!usedEnd) usedEnd = begin;
    if (usedEnd == capacityEnd) {
        size_t room = Room();
        size_t grown = room < 16 ? 16 : room * 4;
        auto* buffer = static_cast<Run**>(std::malloc(grown * sizeof(Run*)));
        if (!buffer) return 0;
        size_t used = Size();
        if (used) std::memcpy(buffer, begin, used * sizeof(Run*));
        std::free(begin);
        begin = buffer;
        usedEnd = buffer + used;
        capacityEnd = buffer + grown;
    }
    *usedEnd++ = run;
    return 1;
}

Run* RunPtrVector::RemoveAt(Run** slot) {
    if (!usedEnd || slot < begin || slot >= usedEnd) return nullptr;
    Run* r = *slot;
    std::memmove(slot, slot + 1, static_cast<size_t>(usedEnd - slot - 1) * sizeof(Run*));
    --usedEnd;
    return r;
}

void RunPtrVector::Reverse() {
    if (!begin) return;
    Run** last = usedEnd;
    if (!last) {
        // Without a used end the buffer is a list ending with -1.
        last = begin;
        while (last < capacityEnd && *last != reinterpret_cast<Run*>(-1)) ++last;
    }
    for (Run **a = begin, **b = last - 1; a < b; ++a, --b) std::swap(*a, *b);
}

Run** RunPtrVector::NextFrom(const RunPtrVector& v, Run** cursor) {
    if (v.Size() == 0) return nullptr;
    Run** n = cursor ? cursor + 1 : v.begin;
    return n < v.usedEnd ? n : nullptr;
}

Run** RunPtrVector::PrevFrom(const RunPtrVector& v, Run** cursor) {
    if (v.Size() == 0) return nullptr;
    if (!cursor) return v.usedEnd - 1;
    return cursor > v.begin ? cursor - 1 : nullptr;
}

Run** RunPtrVector::FindLast(const RunPtrVector& v, int kind, TagId tagId, Run** before) {
    if (v.Size() == 0) return nullptr;
    for (Run** s = (before ? before : v.usedEnd) - 1; s >= v.begin; --s)
        if (*s && (*s)->kind == kind && (*s)->tagId == tagId) return s;
    return nullptr;
}

int RunPtrVector::PushAncestors(RunPtrVector& v, Run* run, Run* stopAt) {
    if (!run || run == stopAt) return 1;
    for (Run* p = run->GetParent(); p && p != stopAt; p = p->GetParent())
        if (!v.PushBack(p)) return 0;
    return 1;
}

int RunPtrVector::PushContainerChain(RunPtrVector& v, const RunPosition& position) {
    for (Run* c = position.GetContainer(); c; c = c->GetParent())
        if (!v.PushBack(c)) return 0;
    return 1;
}

int RunPtrVector::PushEnclosingTags(RunPtrVector& v, const RunPosition& position) {
    for (Run* c = position.GetContainer(); c; c = c->GetParent())
        if (c->kind == RunKindTag && !v.PushBack(c)) return 0;
    return 1;
}

int RunPtrVector::PushTagAncestors(RunPtrVector& v, Run* run, Run* stopAt) {
    if (!run || run == stopAt) return 1;
    for (Run* p = run->GetParent(); p && p != stopAt; p = p->GetParent())
        if (p->kind == RunKindTag && !v.PushBack(p)) return 0;
    return 1;
}

int RunPtrVector::PushContainersOpenedAfter(RunPtrVector& v, RunPosition p) {
    p.LeanForward();
    while (p.IsValid() && p.run->IsContainer() && p.offset == 0) {
        if (!v.PushBack(p.run)) return 0;
        Run* first = p.run->GetFirstChild();
        if (!first) break;
        p.Init(first, 0);
    }
    return 1;
}

int RunPtrVector::PushContainersClosedBefore(RunPtrVector& v, RunPosition p) {
    p.LeanBackward();
    while (p.IsValid() && p.run->IsContainer() && p.offset == -1) {
        if (!v.PushBack(p.run)) return 0;
        Run* last = p.run->GetLastChild();
        if (!last) break;
        p.Init(last, -1);
    }
    return 1;
}

// ---------------------------------------------------------------- document order

int RunPositionPath::SetFirst(const RunPosition& position) {
    first = position;
    firstChain.Clear();
    return RunPtrVector::PushAncestors(firstChain, position.run, nullptr);
}

int RunPositionPath::ComparePositions(const RunPosition& position, int* outResult) {
    second = position;
    if (first.run == second.run) {
        if (outResult) *outResult = CompareUnsigned(first.offset, second.offset);
        return 1;
    }
    secondChain.Clear();
    if (!RunPtrVector::PushAncestors(secondChain, second.run, nullptr)) return 0;
    int64_t i = static_cast<int64_t>(firstChain.Size()) - 1;
    int64_t j = static_cast<int64_t>(secondChain.Size()) - 1;
    Run* common = nullptr;
    while (i >= 0 && j >= 0 && firstChain[static_cast<size_t>(i)] == secondChain[static_cast<size_t>(j)]) {
        common = firstChain[static_cast<size_t>(i)];
        --i;
        --j;
    }
    Run* b = i >= 0 ? firstChain[static_cast<size_t>(i)] : first.run;
    Run* c = j >= 0 ? secondChain[static_cast<size_t>(j)] : second.run;
    int result;
    if (b != c && common) {
        result = 1;
        for (Run* s = b ? b->GetNextSibling() : nullptr; s; s = s->GetNextSibling())
            if (s == c) {
                result = -1;
                break;
            }
    } else {
        int64_t keyB = b == first.run ? first.offset : 0x3fffffff;
        int64_t keyC = c == second.run ? second.offset : 0x3fffffff;
        result = CompareUnsigned(keyB, keyC);
    }
    if (outResult) *outResult = result;
    return 1;
}

int RunPositionPath::CompareWith(const RunPosition& a, const RunPosition& b, int* outResult) {
    if (!SetFirst(a)) return 0;
    return ComparePositions(b, outResult);
}

bool RunPositionPath::IsInRange(const RunRange& range, const RunPosition& position, bool inclusive) {
    int afterStart = 0, beforeEnd = 0;
    if (!CompareWith(range.start, position, &afterStart) || !CompareWith(range.end, position, &beforeEnd)) return false;
    if (inclusive) return afterStart <= 0 && beforeEnd >= 0;
    return afterStart < 0 && beforeEnd > 0;
}

bool RunPositionPath::RangesOverlap(const RunRange& a, const RunRange& b) {
    int x = 0, y = 0;
    if (!CompareWith(a.start, b.end, &x) || !CompareWith(a.end, b.start, &y)) return false;
    return x < 0 && y > 0;
}

int RunPositionPath::CompareRanges(const RunRange& a, const RunRange& b, bool inclusive) {
    if (a.Equals(b)) return 2;
    auto at = [](const RunPosition& p, const RunPosition& q) { return p.run == q.run && p.offset == q.offset; };
    if (a.IsCollapsed() && at(a.start, b.start)) return inclusive ? 1 : 3;
    if (a.IsCollapsed() && at(a.start, b.end)) return inclusive ? 1 : 4;
    int s, e, x, y;
    if (!CompareWith(a.start, b.start, &s)) return 7;
    if (s == 0) {
        if (!CompareWith(a.end, b.end, &e)) return 7;
        if (e < 0) return inclusive ? 1 : 5;
        if (e > 0) return inclusive ? 6 : 0;
        return 2;
    }
    if (s > 0) {
        if (!CompareWith(a.end, b.end, &e)) return 7;
        if (e < 0) return 1;
        if (e == 0) return inclusive ? 1 : 6;
        if (!CompareWith(a.start, b.end, &x)) return 7;
        if (x < 0) return 6;
        if (x == 0) return inclusive ? 6 : 4;
        return 4;
    }
    if (!CompareWith(a.end, b.start, &y)) return 7;
    if (y < 0) return 3;
    if (y == 0) return inclusive ? 5 : 3;
    if (!CompareWith(a.end, b.end, &e)) return 7;
    if (e < 0) return 5;
    if (e == 0) return inclusive ? 5 : 0;
    return 0;
}
