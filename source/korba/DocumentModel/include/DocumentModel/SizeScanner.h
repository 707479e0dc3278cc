#pragma once
// Estimates the length of the source text of a range of runs without
// generating it (used to size buffers before generation).

#include "DocumentModel/RunScanner.h"

class SizeScanner : public SmallTOCRunScanner {
public:
    int64_t length = 0;
    const RunRange* range = nullptr;

    int ScanText(Run* run, int kind, int leaving, void* userData) override;
    int ScanDirective(Run* run, int kind, int leaving, void* userData) override;
    int ScanInvalidMarkup(Run* run, int kind, int leaving, void* userData) override;
    int ScanEmptyTag(Run* run, int kind, int leaving, void* userData) override;
    int ScanTag(Run* run, int kind, int leaving, void* userData) override;
    int ScanObject(Run* run, int kind, int leaving, void* userData) override;

private:
    void AddTag(Run* run, int leaving);
};

bool EstimateSourceLength(const RunRange& range, int64_t& length);
