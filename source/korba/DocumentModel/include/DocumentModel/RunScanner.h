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

#include "DocumentModel/RunPosition.h"

#include <cstdint>

class RunScanner {
public:
    using Callback = int (*)(RunScanner* scanner, Run* run, int kind, int leaving, void* context);

    RunScanner() = default;
    virtual ~RunScanner() = default;

    void* context = nullptr;
    Callback callbacks[8] = {};

    static int Scan(RunScanner* scanner, const RunRange& range, void* context);
    static int ScanReverse(RunScanner* scanner, const RunRange& range, void* context);
};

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
