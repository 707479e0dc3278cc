#pragma once
// Walks every run of a range in document order (or its reverse) and calls the
// callback registered for each run's kind. Containers are visited twice: on
// arrival (their start tag, in a forward walk) and when their children are done.
//
// Callback results: 0 stops the walk (it returns 2); 2 on a container's first
// visit skips its children; 3 re-reads the table and calls again for the same
// visit; anything else continues.
// Walk results: 0 end of range reached; 1 range not valid or the walk ran off
// the top of the tree; 2 stopped by a callback, or no callback set.

#include "DocumentModel/Run.h"
#include "DocumentModel/RunPosition.h"

#include <cstdint>
#include <type_traits>

class RunScanner {
public:
    using Callback = int (*)(RunScanner* scanner, Run* run, int kind, int leaving, void* context);

    RunScanner() = default;
    virtual ~RunScanner() = default;

    void* context = nullptr;
    Callback callbacks[8] = {};

    static int Scan(RunScanner* scanner, const RunRange& range, void* context);
    static int ScanReverse(RunScanner* scanner, const RunRange& range, void* context);

    // The forward walk of Scan with the visit called directly, for walks that
    // visit every run and so should not pay a table lookup and two indirect
    // calls per run. visit(run, leaving) answers as a callback does, except
    // that 3 has no meaning. ahead(run) is shown runs a few places ahead of the
    // walk in document order (a guess: it may show runs the walk never
    // reaches), so that it can fetch what their visits will read; only a walk
    // whose visits leave the tree's shape alone may look ahead.
    struct NoLookAhead {
        void operator()(const Run*) const {}
    };
    template <class Visit, class Ahead = NoLookAhead>
    static int WalkForward(const RunRange& range, Visit&& visit, Ahead&& ahead = NoLookAhead());

    static bool IsWalkable(const RunRange& range);

    // A look-ahead for walks that write runs out: asks for the memory a run's
    // writing reads beyond the run itself, its auxiliary and attribute lists
    // and the first lines of its characters.
    static void FetchForWriting(const Run* run) {
        // A tag's lists hold a few pairs and entries: two lines each.
        if (const uint64_t* pairs = run->auxAttrs.pairs) {
            __builtin_prefetch(pairs);
            __builtin_prefetch(pairs + 8);
        }
        if (const RunAttrs::Entry* entries = run->attrs.entries) {
            __builtin_prefetch(entries);
            __builtin_prefetch(reinterpret_cast<const char*>(entries) + 64);
        }
        if (run->kind != RunKindText) return;
        const auto* t = static_cast<const RunText*>(run);
        if (!t->text) return;
        // A longer text is read in order, which the processor follows by itself.
        const char* p = reinterpret_cast<const char*>(t->text);
        const char* end = p + (t->length < 128 ? t->length : 128) * static_cast<int64_t>(sizeof(char16_t));
        for (; p < end; p += 64) __builtin_prefetch(p);
    }

private:
    // Document-order successor in the source tree, for looking ahead. It reads
    // the links of the run and its ancestors only, never the memory of the run
    // it answers (that is still on its way): the end of a child list is known
    // by its address in the parent.
    static Run* FollowingRun(const Run* run) {
        if (run->IsContainer()) {
            const NodeList& children = static_cast<const RunList*>(run)->children;
            if (children.head != &children.end) return static_cast<Run*>(children.head);
        }
        for (;;) {
            const RunList* parent = run->parent;
            if (!parent) return nullptr;
            if (run->next && run->next != &parent->children.end) return static_cast<Run*>(run->next);
            run = parent;
        }
    }
    // Asks for the cache lines of a run that links, kind, attributes and the
    // text or child list lie in.
    static void FetchRun(const Run* run) {
        __builtin_prefetch(&run->next);
        __builtin_prefetch(&run->kind);
        // The members of text runs and containers follow the run's own.
        __builtin_prefetch(reinterpret_cast<const char*>(run) + sizeof(Run));
    }
    static Run* FirstChild(const Run* run) {
        return TranslatedTreeMode != 1 ? run->RawFirstChild() : run->GetFirstChild();
    }
};

template <class Visit, class Ahead>
int RunScanner::WalkForward(const RunRange& range, Visit&& visit, Ahead&& ahead) {
    if (!IsWalkable(range)) return 1;
    Run* S = range.start.run;
    Run* E = range.end.run;
    const int64_t so = range.start.offset, eo = range.end.offset;
    Run* r = nullptr;
    bool leave = false;
    if (so == -1) {
        if (S == E) return 0;
        if ((r = S->GetNextSibling())) {
            leave = false;
        } else if ((r = S->GetParent())) {
            leave = true;
        } else {
            return 1;
        }
    } else if (S->IsContainer() && so == 1) {
        if (E == S && eo == 1) return 0;
        if ((r = FirstChild(S))) {
            leave = false;
        } else {
            r = S;
            leave = true;
        }
    } else if (S->IsContainer() && so != 0) {
        r = S;
        leave = true;
    } else {
        r = S;
    }
    // The look-ahead keeps kLead arrivals in front of the walk: the run at the
    // front has its own memory fetched, and one step later, when that has
    // arrived, ahead() is shown it. It follows source-tree links only, and not
    // at all while the translated tree is shown.
    constexpr int kLead = 4;
    constexpr bool kLooksAhead = !std::is_same_v<std::decay_t<Ahead>, NoLookAhead>;
    Run* scout = kLooksAhead && TranslatedTreeMode != 1 && !leave ? r : nullptr;
    auto stepAhead = [&] {
        ahead(scout);
        // The run after a container's subtree is asked for now too: when
        // the look-ahead climbs out of the subtree it is there.
        if (scout->IsContainer())
            if (const RunList* parent = scout->parent; parent && scout->next && scout->next != &parent->children.end)
                FetchRun(static_cast<const Run*>(scout->next));
        scout = FollowingRun(scout);
        if (scout) FetchRun(scout);
    };
    if constexpr (kLooksAhead)
        for (int i = 0; scout && i < kLead; ++i) stepAhead();
    for (;;) {
        if (r->kind < 1 || r->kind > 7) return 2;
        if (!leave) {
            if constexpr (kLooksAhead)
                if (scout) stepAhead();
            bool last = false;
            if (r == E) {
                if (eo == 0) return 0;
                last = !r->IsContainer() || eo == 1;
            }
            int result = visit(r, 0);
            if (result == 0) return 2;
            if (last) return 0;
            if (r->IsContainer()) {
                Run* first = result == 2 ? nullptr : FirstChild(r);
                if (first)
                    r = first;
                else
                    leave = true;
                continue;
            }
        } else {
            bool last = false;
            if (r == E) {
                if (eo != -1) return 0;
                last = true;
            }
            if (visit(r, 1) == 0) return 2;
            if (last) return 0;
        }
        if (Run* next = r->GetNextSibling()) {
            r = next;
            leave = false;
        } else if (Run* parent = r->GetParent()) {
            r = parent;
            leave = true;
        } else {
            return 1;
        }
    }
}

// A scanner written as a class: one virtual operation per run kind, each
// returning a callback result. The base operations continue (1).
class SmallTOCRunScanner : public RunScanner {
public:
    SmallTOCRunScanner();

    void* userData = nullptr;

    virtual int ScanKind0(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanText(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanDirective(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanEmptyTag(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanInvalidMarkup(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanList(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanTag(Run* run, int kind, int leaving, void* userData) { return 1; }
    virtual int ScanObject(Run* run, int kind, int leaving, void* userData) { return 1; }

    // Walks with the scanner itself as the context.
    int Scan(const RunRange& range) { return RunScanner::Scan(this, range, this); }
    int ScanReverse(const RunRange& range) { return RunScanner::ScanReverse(this, range, this); }

    static int DispatchToKindOperation(RunScanner* scanner, Run* run, int kind, int leaving, void* context);
};

// Every kind operation forwards to VisitRun unless overridden.
class OneMethodRunScanner : public SmallTOCRunScanner {
public:
    int ScanKind0(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanText(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanDirective(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanEmptyTag(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanInvalidMarkup(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanList(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanTag(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    int ScanObject(Run* r, int k, int l, void* u) override { return VisitRun(r, k, l, u); }
    virtual int VisitRun(Run* run, int kind, int leaving, void* userData) { return 1; }
};

// An element written as two invalid-markup runs (its start tag and its end
// tag) that encloses run: the start-tag run, or null.
Run* FindEnclosingInvalidMarkupBlockInRange(Run* run, const RunRange* range, const TagId* tagIds,
                                            bool useTagLibraries);
Run* FindEnclosingInvalidMarkupBlock(Run* run, const TagId* tagIds);
