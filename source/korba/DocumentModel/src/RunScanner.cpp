#include "DocumentModel/RunScanner.h"

#include "DocumentModel/NeighbourServices.h"

#include <unordered_map>

namespace {

bool RangeIsWalkable(const RunRange& range) {
    auto ok = [](const Run* r) { return r && r->kind >= 1 && r->kind <= 8; };
    if (!ok(range.start.run) || !ok(range.end.run) || (range.kind != 1 && range.kind != 2)) return false;
    if (range.start.run == range.end.run && range.end.offset >= 0 && range.end.offset < range.start.offset) return false;
    return true;
}

bool AnyCallback(const RunScanner* s) {
    for (auto cb : s->callbacks)
        if (cb) return true;
    return false;
}

enum class Phase { Arrive, Leave };

// Calls the callback of the run's kind; results 3 are repeated here.
int Call(RunScanner* s, Run* run, int leaving, void* context) {
    for (;;) {
        int kind = run->kind;
        RunScanner::Callback cb = kind >= 0 && kind < 8 ? s->callbacks[kind] : nullptr;
        if (!cb) return 1;
        int r = cb(s, run, kind, leaving, context);
        if (r != 3) return r;
    }
}

} // namespace

bool RunScanner::IsWalkable(const RunRange& range) { return RangeIsWalkable(range); }

int RunScanner::Scan(RunScanner* s, const RunRange& range, void* context) {
    if (!RangeIsWalkable(range)) return 1;
    s->context = context;
    if (!AnyCallback(s)) return 2;
    return WalkForward(range, [s, context](Run* run, int leaving) { return Call(s, run, leaving, context); });
}

int RunScanner::ScanReverse(RunScanner* s, const RunRange& range, void* context) {
    if (!RangeIsWalkable(range)) return 1;
    s->context = context;
    if (!AnyCallback(s)) return 2;
    Run* S = range.start.run;
    Run* E = range.end.run;
    int64_t so = range.start.offset, eo = range.end.offset;
    Run* r = nullptr;
    Phase phase = Phase::Arrive;
    if (eo == 0) {
        if (E == S) return 0;
        if ((r = E->GetPreviousSibling())) {
            phase = Phase::Arrive;
        } else if ((r = E->GetParent())) {
            phase = Phase::Leave;
        } else {
            return 1;
        }
    } else if (E->IsContainer() && eo == kInnerEnd) {
        if (S == E && so == kInnerEnd) return 0;
        if ((r = E->GetLastChild())) {
            phase = Phase::Arrive;
        } else {
            r = E;
            phase = Phase::Leave;
        }
    } else if (E->IsContainer() && eo == 1) {
        r = E;
        phase = Phase::Leave;
    } else {
        r = E;
    }
    for (;;) {
        if (phase == Phase::Arrive) {
            bool last = false;
            if (r == S) {
                if (so == -1) return 0;
                last = !r->IsContainer() || so == kInnerEnd;
            }
            int result = Call(s, r, 0, context);
            if (result == 0) return 2;
            if (last) return 0;
            if (r->IsContainer()) {
                Run* child = result == 2 ? nullptr : r->GetLastChild();
                if (child)
                    r = child;
                else
                    phase = Phase::Leave;
                continue;
            }
        } else {
            bool last = false;
            if (r == S) {
                if (so != 0) return 0;
                last = true;
            }
            if (Call(s, r, 1, context) == 0) return 2;
            if (last) return 0;
        }
        if (Run* prev = r->GetPreviousSibling()) {
            r = prev;
            phase = Phase::Arrive;
        } else if (Run* parent = r->GetParent()) {
            r = parent;
            phase = Phase::Leave;
        } else {
            return 1;
        }
    }
}

// ---------------------------------------------------------------- class scanners

SmallTOCRunScanner::SmallTOCRunScanner() {
    for (auto& cb : callbacks) cb = &SmallTOCRunScanner::DispatchToKindOperation;
}

int SmallTOCRunScanner::DispatchToKindOperation(RunScanner*, Run* run, int kind, int leaving, void* context) {
    auto* target = static_cast<SmallTOCRunScanner*>(context);
    int k = run->kind;
    if (k > 7) return 0;
    void* data = target->userData;
    switch (k) {
    case RunKindText: return target->ScanText(run, kind, leaving, data);
    case RunKindDirective: return target->ScanDirective(run, kind, leaving, data);
    case RunKindEmptyTag: return target->ScanEmptyTag(run, kind, leaving, data);
    case RunKindInvalidMarkup: return target->ScanInvalidMarkup(run, kind, leaving, data);
    case RunKindList: return target->ScanList(run, kind, leaving, data);
    case RunKindTag: return target->ScanTag(run, kind, leaving, data);
    case RunKindObject: return target->ScanObject(run, kind, leaving, data);
    default: return target->ScanKind0(run, kind, leaving, data);
    }
}

// ---------------------------------------------------------------- range queries

namespace {

// A scanner whose callbacks are one lambda.
template <typename F>
struct LambdaScanner : RunScanner {
    F f;
    explicit LambdaScanner(F fn, std::initializer_list<int> kinds) : f(std::move(fn)) {
        for (int k : kinds) callbacks[k] = &Thunk;
    }
    static int Thunk(RunScanner* s, Run* run, int kind, int leaving, void*) {
        return static_cast<LambdaScanner*>(s)->f(run, kind, leaving);
    }
};

template <typename F>
LambdaScanner<F> MakeScanner(F f, std::initializer_list<int> kinds) {
    return LambdaScanner<F>(std::move(f), kinds);
}

} // namespace

bool RunRange::ContainsPosition(const RunRange& range, const RunPosition& position) {
    Run* p = position.run;
    if (!p || p->kind < 1 || p->kind > 7) return false;
    int64_t offset = position.offset;
    bool inside = false;
    auto scanner = MakeScanner(
        [&](Run* run, int, int leaving) -> int {
            if (run != p) return 1;
            if (!p->IsContainer()) {
                int64_t a = range.start.run == p ? range.start.GetNormalizedOffset() : 0;
                int64_t b = range.end.run == p ? range.end.GetNormalizedOffset() : -1;
                if (a < 0) return 0;
                bool afterStart = offset == -1 || offset >= a;
                bool beforeEnd = b < 0 || (offset != -1 && offset < b);
                inside = afterStart && beforeEnd;
                return inside ? 0 : 1;
            }
            if (!leaving) {
                if (offset == 1 || (offset == 0 && !(range.start.run == p && range.start.offset != 0))) {
                    inside = true;
                    return 0;
                }
                return 1;
            }
            if (offset == kInnerEnd || (offset == -1 && !(range.end.run == p && range.end.offset != -1))) inside = true;
            return 0;
        },
        {p->kind});
    RunScanner::Scan(&scanner, range, nullptr);
    if (inside) return true;
    return (position.run == range.start.run && offset == range.start.offset) ||
           (position.run == range.end.run && offset == range.end.offset);
}

bool RunRange::IntersectsRun(const RunRange& range, Run* x) {
    if (!range.start.run || !range.end.run || !x) return false;
    Run* q = range.start.run->GetParent();
    if (q && q == range.end.run->GetParent()) {
        if (x == q) return false;
        Run* child = x;
        for (Run* p = x->GetParent(); p != q; p = p->GetParent()) {
            if (!p) return false;
            if (p == range.start.run) return range.start.offset != -1 && range.start.offset != kInnerEnd;
            if (p == range.end.run) return range.end.offset != 0 && range.end.offset != 1;
            child = p;
        }
        if (!range.start.run->GetPreviousSibling() && !range.end.run->GetNextSibling()) return true;
        bool reached = false;
        auto scanner = MakeScanner(
            [&](Run* run, int, int) -> int {
                if (run == child) {
                    reached = true;
                    return 0;
                }
                return run->IsContainer() ? 2 : 1;
            },
            {child->kind, RunKindList, RunKindTag, RunKindObject});
        RunScanner::Scan(&scanner, range, nullptr);
        return reached;
    }
    bool reached = false;
    auto scanner = MakeScanner(
        [&](Run* run, int, int) -> int {
            if (run != x) return 1;
            reached = true;
            return 0;
        },
        {x->kind});
    RunScanner::Scan(&scanner, range, nullptr);
    return reached;
}

bool RunRange::ContainsElement(const RunRange& range, TagId tagId) {
    bool found = false;
    auto scanner = MakeScanner(
        [&](Run* run, int, int) -> int {
            if (run->tagId != tagId) return 1;
            found = true;
            return 0;
        },
        {RunKindEmptyTag, RunKindTag});
    RunScanner::Scan(&scanner, range, nullptr);
    return found;
}

namespace {
struct HasTranslatedAttributesScanner : OneMethodRunScanner {
    int VisitRun(Run* run, int, int, void*) override { return RunAttrs::HasTranslatedValueAttr(run->attrs) ? 0 : 1; }
};
} // namespace

bool RunRange::HasTranslatedAttributes(const RunRange& range) {
    if (range.kind == 0 || !range.IsValid()) return false;
    HasTranslatedAttributesScanner scanner;
    return scanner.Scan(range) == 2;
}

// ---------------------------------------------------------------- invalid-markup blocks

namespace {

bool InList(TagId id, const TagId* ids) {
    if (!ids) return false;
    for (; *ids != kTagIdListEnd; ++ids)
        if (*ids == id) return true;
    return false;
}

// +1 for a start tag, -1 for an end tag, 0 when the text is no tag at all.
int TagDirection(const std::u16string& text) {
    size_t i = 0;
    auto white = [](char16_t c) { return c == u' ' || (c >= 9 && c <= 13); };
    while (i < text.size() && white(text[i])) ++i;
    if (i >= text.size() || text[i] != u'<') return 0;
    ++i;
    while (i < text.size() && white(text[i])) ++i;
    if (i >= text.size()) return 1;
    if (text[i] == u'<') return 0;
    return text[i] == u'/' ? -1 : 1;
}

} // namespace

namespace {
enum class Counting { Every, LibrariesOrListed, ListedOnly };

Run* FindBlock(Run* run, const RunRange* range, const TagId* tagIds, Counting counting) {
    if (!run) return nullptr;
    RunRange before, after;
    if (range) {
        before.Init(range->start.run, range->start.offset, run, 0, 2);
        after.Init(run, -1, range->end.run, range->end.offset, 2);
    } else {
        Run* root = run->GetRoot();
        if (!root) return nullptr;
        before.Init(root, 0, run, 0, 2);
        after.Init(run, -1, root, -1, 2);
    }
    std::unordered_map<TagId, int> counters;
    auto counts = [&](Run* r) {
        if (counting == Counting::Every) return true;
        if (InList(r->tagId, tagIds)) return true;
        auto hook = DocumentModelHooks().tagHasLibrary;
        return counting == Counting::LibrariesOrListed && hook && hook(r->tagId);
    };
    Run* startTag = nullptr;
    Run* endTag = nullptr;
    auto step = [&](Run* r, int wanted, Run*& found) -> int {
        if (!counts(r)) return 1;
        int direction = TagDirection(static_cast<RunInvalidMarkup*>(r)->text);
        if (direction == 0) return 0;
        int& counter = counters[r->tagId];
        counter += direction;
        if (counter == wanted) {
            found = r;
            return 0;
        }
        return 1;
    };
    auto backward = MakeScanner([&](Run* r, int, int) { return step(r, 1, startTag); }, {RunKindInvalidMarkup});
    RunScanner::ScanReverse(&backward, before, nullptr);
    if (!startTag) return nullptr;
    auto forward = MakeScanner([&](Run* r, int, int) { return step(r, 0, endTag); }, {RunKindInvalidMarkup});
    RunScanner::Scan(&forward, after, nullptr);
    return endTag && endTag->tagId == startTag->tagId ? startTag : nullptr;
}
} // namespace

Run* FindEnclosingInvalidMarkupBlockInRange(Run* run, const RunRange* range, const TagId* tagIds,
                                            bool useTagLibraries) {
    return FindBlock(run, range, tagIds, useTagLibraries ? Counting::LibrariesOrListed : Counting::Every);
}

Run* FindEnclosingInvalidMarkupBlock(Run* run, const TagId* tagIds) {
    if (!tagIds) return nullptr;
    for (const TagId* a = tagIds; *a != kTagIdListEnd; ++a)
        for (const TagId* b = a + 1; *b != kTagIdListEnd; ++b)
            if (*a == *b) return nullptr;
    // Count exactly the runs whose tag id is listed.
    Run* root = run ? run->GetRoot() : nullptr;
    if (!root) return nullptr;
    RunRange whole;
    whole.Init(root, 0, root, -1, 2);
    return FindBlock(run, &whole, tagIds, Counting::ListedOnly);
}
