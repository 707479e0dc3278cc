#pragma once
// Places and stretches of a document. A RunPosition is a run and an offset in
// or around it; a RunRange is two positions and a kind. Both are plain values
// that do not keep runs alive.
//
// Offsets: on a text, directive, empty-tag or invalid-markup run 0 is before it
// and -1 after it (text and directives also have character offsets); on a
// container 0 is just before it, -1 just after it, 1 its inner start and
// kInnerEnd its inner end. Offsets of one run compare as unsigned numbers.

#include "DocumentModel/Run.h"

#include <cstdint>

constexpr int64_t kInnerEnd = 0x7fffffff;

class RunPosition {
public:
    Run* run = nullptr;
    int64_t offset = 0;
    int64_t auxOffset = -1;

    RunPosition() = default;
    RunPosition(Run* r, int64_t o, int64_t aux = -1) : run(r), offset(o), auxOffset(aux) {}

    void Set(Run* r, int64_t o, int64_t aux) { run = r, offset = o, auxOffset = aux; }
    void Init(Run* r, int64_t o) { Set(r, o, -1); }
    void SetOffset(int64_t o, int64_t aux) { offset = o, auxOffset = aux; }
    bool IsValid() const { return run && run->kind >= 1 && run->kind <= 8; }

    int64_t GetNormalizedOffset() const;
    int64_t GetForwardOffset() const;
    void SetBeforeRun(Run* r);
    void SetAfterRun(Run* r);
    void StepForward();
    void StepBackward();
    void LeanForward();
    void LeanBackward();
    void SkipWhitespaceForward();
    void SkipWhitespaceBackward();
    static bool IsSameLocation(const RunPosition& a, const RunPosition& b);

    RunList* GetContainer() const;
    Run* GetRoot() const;
    static int GetAncestorLevel(const RunPosition& position, const Run* ancestor);
    Run* GetEnclosingTag() const;
    static Run* FindEnclosingTag(const RunPosition& position, TagId tagId, bool throughAliases);
    static Run* FindEnclosingObject(const RunPosition& position, TagId tagId);
    static Run* FindEnclosingInSet(const RunPosition& position, const TagId* tagIds, bool throughAliases);
    static Run* FindEnclosingTagUnlessInSet(const RunPosition& position, TagId tagId, const TagId* stopIds);
    static Run* MoveEndTo(RunPosition& position, Run* run, Run* target);
    static Run* MoveAfterSplit(RunPosition& position, Run* run, Run* newRun, int64_t count, bool inclusive);
};

class RunRange {
public:
    RunPosition start;
    RunPosition end;
    int32_t kind = 0;

    void Init(Run* startRun, int64_t startOffset, Run* endRun, int64_t endOffset, int32_t k);
    void InitCoveringRuns(Run* first, Run* last);
    void InitFromPositions(const RunPosition& s, const RunPosition& e, int32_t k);
    void SetPositions(const RunPosition& s, const RunPosition& e, int32_t k) { InitFromPositions(s, e, k); }
    void CopyFrom(const RunRange& other) { *this = other; }
    void SetStart(const RunPosition& p) { start = p; }
    void SetEndPosition(const RunPosition& p) { end = p; }
    void SetEnd(Run* r, int64_t o) { end.Init(r, o); }
    void SetKind(int32_t k) { kind = k; }

    bool Equals(const RunRange& other) const;
    bool NotEquals(const RunRange& other) const { return !Equals(other); }
    bool IsValid() const;
    bool IsCollapsed() const;
    bool IsNonEmpty() const;

    static void GetSpanInRun(const RunRange& range, const Run* run, int64_t* outStart, int64_t* outLength);
    static void DetachFromRun(RunRange& range, Run* run);
    static void Union(RunRange& range, const RunRange& other);
    static void Intersect(RunRange& out, const RunRange& a, const RunRange& b);
    static void ExpandOverWhitespaceRuns(RunRange& range);
    static void SkipOmittedTags(RunRange& range);
    static bool ExpandToActiveContentGroup(RunRange& range);
    static bool MapOutOfTranslations(RunRange& range);
    static bool MapIntoTranslations(RunRange& range);

    // Queries that walk the range (defined with the run scanner).
    static bool ContainsPosition(const RunRange& range, const RunPosition& position);
    static bool IntersectsRun(const RunRange& range, Run* run);
    static bool ContainsElement(const RunRange& range, TagId tagId);
    // Whether some run of the range holds a translated-value attribute.
    static bool HasTranslatedAttributes(const RunRange& range);
    // The design view's state of the one object the range selects (null when
    // the range does not select exactly one run that has such a state), and
    // the state's first two queries (0 without a state).
    static SelectionState* GetSelectionState(const RunRange& range, bool cached);
    static int QuerySelectionState(const RunRange& range, bool cached);
    static int QuerySelectionState2(const RunRange& range);
};

// A small vector of run pointers (ancestor chains, stacks). Grows to 16
// entries first, then to four times its room.
class RunPtrVector {
public:
    RunPtrVector() = default;
    ~RunPtrVector();
    RunPtrVector(const RunPtrVector&) = delete;
    RunPtrVector& operator=(const RunPtrVector&) = delete;

    Run** begin = nullptr;
    Run** capacityEnd = nullptr;
    Run** usedEnd = nullptr;

    int PushBack(Run* run);
    Run* Back() const { return usedEnd && usedEnd != begin ? usedEnd[-1] : nullptr; }
    void PopBack() {
        if (usedEnd && usedEnd != begin) --usedEnd;
    }
    void Clear() { usedEnd = begin; }
    size_t Size() const { return usedEnd ? static_cast<size_t>(usedEnd - begin) : 0; }
    size_t Room() const { return static_cast<size_t>(capacityEnd - begin); }
    Run* operator[](size_t i) const { return begin[i]; }
    Run* RemoveAt(Run** slot);
    void Reverse();
    static Run** NextFrom(const RunPtrVector& v, Run** cursor);
    static Run** PrevFrom(const RunPtrVector& v, Run** cursor);
    static Run** FindLast(const RunPtrVector& v, int kind, TagId tagId, Run** before);

    static int PushAncestors(RunPtrVector& v, Run* run, Run* stopAt);
    static int PushContainerChain(RunPtrVector& v, const RunPosition& position);
    static int PushEnclosingTags(RunPtrVector& v, const RunPosition& position);
    static int PushTagAncestors(RunPtrVector& v, Run* run, Run* stopAt);
    static int PushContainersOpenedAfter(RunPtrVector& v, RunPosition position);
    static int PushContainersClosedBefore(RunPtrVector& v, RunPosition position);
};

// Document order of positions: keeps the first position's ancestor chain so
// that comparing it with many positions rebuilds only the second chain.
class RunPositionPath {
public:
    RunPosition first;
    RunPtrVector firstChain;
    RunPosition second;
    RunPtrVector secondChain;

    int SetFirst(const RunPosition& position);
    // 1 on success with out result -1 (first before), 0 (same) or 1 (first after).
    int ComparePositions(const RunPosition& position, int* outResult);
    int CompareWith(const RunPosition& a, const RunPosition& b, int* outResult);
    bool IsInRange(const RunRange& range, const RunPosition& position, bool inclusive);
    bool RangesOverlap(const RunRange& a, const RunRange& b);
    // 0 a contains b, 1 a inside b, 2 equal, 3 a before b, 4 a after b,
    // 5 a overlaps the start of b, 6 a overlaps the end of b, 7 failure.
    int CompareRanges(const RunRange& a, const RunRange& b, bool inclusive);
};
