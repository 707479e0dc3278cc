#pragma once
// Walkers that gather every run of a range passing a test, and the colour
// finder that reports every colour value of a range (colour attributes, colour
// parameters, inline styles and style sheets) to an observer.

#include "DocumentModel/RunScanner.h"

#include <string>

// Runs that carry an attribute, with any value. After ScanRange, runs holds the
// matches in reverse document order.
class CollectDynAttrScanner : public RunScanner {
public:
    explicit CollectDynAttrScanner(const char16_t* attrName);
    void ScanRange(const RunRange& range);

    RunPtrVector runs;
    int32_t count = 0;
    AttrId attrId = 0;
};

// Library items (their children are not entered).
class CollectObjectScanner : public RunScanner {
public:
    CollectObjectScanner();
    virtual bool AcceptLibraryItem(Run* run, int kind, int leaving) { return true; }
    void ScanRange(const RunRange& range);

    RunPtrVector runs;
    Run* templateRoot = nullptr;
};

// Elements, and on request directives and invalid markup, that pass the
// predicates of a derived scanner.
class CollectTagScanner : public RunScanner {
public:
    CollectTagScanner();
    virtual bool AcceptElement(Run* run) { return true; }
    virtual bool AcceptDirective(Run* run, int kind, int leaving) { return false; }
    virtual bool AcceptInvalidMarkup(Run* run, int kind, int leaving) { return false; }
    virtual bool ScansHead() { return true; }
    void ScanRange(const RunRange& range);

    RunPtrVector runs;
    int32_t count = 0;
};

class CollectTagExcludeHeadScanner : public CollectTagScanner {
public:
    bool ScansHead() override { return false; }
};

class CollectTagAndDirectiveScanner : public CollectTagScanner {
public:
    bool AcceptDirective(Run*, int, int) override { return true; }
};

class CollectTagAndInvalidScanner : public CollectTagScanner {
public:
    bool AcceptInvalidMarkup(Run*, int, int) override { return true; }
};

class ColorFinderObserver {
public:
    virtual ~ColorFinderObserver() = default;
    // true stops the search.
    virtual bool OnColor(const char16_t* text) = 0;
};

class ColorFinder : public ColorFinderObserver {
public:
    ColorFinder();
    bool OnColor(const char16_t*) override { return false; }
    // Walks the range reporting to the observer; 2 when the observer stopped it.
    int Scan(const RunRange& range);

    AttrId currentAttrId = 0;
    Run* currentRun = nullptr;
    RunScanner scanner;
    ColorFinderObserver* observer = nullptr;

private:
    static int Visit(RunScanner* scanner, Run* run, int kind, int leaving, void* context);
    bool ReportStyle(StyleRunData* data);
};
