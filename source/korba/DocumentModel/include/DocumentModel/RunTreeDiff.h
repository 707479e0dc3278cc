#pragma once
// Brings a document's run tree in step with a freshly parsed tree of its new
// source by the fewest run-level edits. Runs that did not change keep their
// identity, so everything hung on them (view items, the selection, guarded run
// pointers, live-view records) survives a re-parse of the whole source.
//
// Both trees are linearised into item sequences (a leaf is one item, a
// container two: its start and its end; adjacent text runs are one item), equal
// items are matched through a table of hashes that occur once in each sequence
// and by extending matches to their neighbours, and the matched trees are
// turned into a list of changes that ApplyChanges carries out on the document.
//
// Calling order: Init, Compute, the caller's checks of the change list,
// ApplyChanges, destruction. UI thread only; nothing else may walk or edit the
// document between Compute and the end of ApplyChanges.

#include "DocumentModel/RunPosition.h"
#include "DocumentModel/RunScanner.h"

#include <cstdint>
#include <set>
#include <string>
#include <vector>

class DocTypeSpec;
class IHTMLFormatProfile;
class IKorbaRunFactory;
class LockedRegionMap;
class RelatedFilesTracker;

// What a merge needs of the document that owns the old tree. The document
// object implements it; its range notifications and reformatter brackets are
// issued in exactly the order ApplyChanges documents.
class IRunTreeDiffDocument {
public:
    virtual ~IRunTreeDiffDocument() = default;

    virtual IKorbaRunFactory* GetRunFactory() = 0;
    // Null when the document tracks no locked regions.
    virtual LockedRegionMap* GetLockedRegionMap() = 0;
    virtual IHTMLFormatProfile* GetSourceFormat() = 0;
    virtual const DocTypeSpec* GetTypeDescriptor() = 0;
    // Runs whose change cannot be applied run by run (template instance
    // markers and template structure elements).
    virtual bool IsTemplateStructureRun(Run* run, Run* partner, int kind) = 0;
    virtual void OnRangeReplacing(const RunRange& range) = 0;
    virtual void OnRangeReplaced(const RunRange& range, int32_t flags1, int32_t flags2) = 0;
    virtual void RefreshStructure(int32_t flags) = 0;
    virtual void RefreshStructureIfNeeded() = 0;
    // Reformatter brackets.
    virtual void BeginKeepOriginalBreaks(const RunRange& range) = 0;
    virtual void EndKeepOriginalBreaks() = 0;
    virtual void SuspendReformat() = 0;
    virtual void ResumeReformat() = 0;
};

// Services of neighbouring subsystems. Until their owners install them the
// hooks answer as if the service had nothing to offer; the live-edit lookup
// falls back to the run registry.
struct RunTreeDiffServices {
    // Widens the range over every locked region it overlaps or touches.
    bool (*widenLockedRange)(LockedRegionMap* map, RunRange& range) = nullptr;
    // Whether the related-files list depends on something in the range.
    bool (*rangeOfInterest)(RelatedFilesTracker* tracker, const RunRange& range) = nullptr;
    // The run a live-edit id names, or null.
    Run* (*findRunByLiveEditId)(const char16_t* id) = nullptr;
};

RunTreeDiffServices& RunTreeDiffHooks();

// One visit of the linearising walk.
struct RunDiffItem {
    Run* run = nullptr;
    // Negative: the item's hash (-1 .. -8090), unmatched. Otherwise the index
    // of the matched item in the other sequence.
    int32_t hashOrPartner = -1;
    // Start item: index of its end item; end item: index of its start item;
    // 0 for leaves.
    int32_t pair = 0;
    // Concatenated text of a text group (scratch while hashing and comparing).
    std::u16string text;

    bool IsMatched() const { return hashOrPartner >= 0; }
};

enum RunDiffChangeKind : int32_t {
    DiffInsert = 1,
    DiffDelete = 2,
    DiffAttributes = 3,
    DiffExchange = 4,
    DiffRange = 5,
};

struct RunDiffChange {
    Run* run = nullptr;
    Run* otherRun = nullptr;
    RunPosition position{nullptr, -1, -1};
    RunRange range;
    int32_t kind = 0;
    int32_t quiet = 0;
    uint32_t itemCount = 0;
    uint32_t ownIndex = 0;

    // Whether the change involves an element whose id is in the list ending
    // with kTagIdListEnd.
    bool TouchesTags(const TagId* tagIds) const;
    // Whether the related-files tracker is interested in the runs of the change.
    bool AffectsObject(RelatedFilesTracker* tracker) const;
};

using RunDiffChangeList = std::vector<RunDiffChange>;

class RunTreeDiff {
public:
    static constexpr int32_t kTableSize = 8091;

    RunTreeDiff() = default;
    ~RunTreeDiff();
    RunTreeDiff(const RunTreeDiff&) = delete;
    RunTreeDiff& operator=(const RunTreeDiff&) = delete;

    // oldRoot: the document's root (the tree that is edited); newRoot: the root
    // list of the parsed tree, which stays the caller's.
    void Init(Run* oldRoot, Run* newRoot);
    // 0 when the trees do not differ or no change was recorded.
    int32_t Compute(RunRange& changedRange, RunDiffChangeList& changes, IRunTreeDiffDocument* document);
    // Returns the quiet flag of the last range applied; telling the document
    // that this last range has been replaced is left to the caller.
    int32_t ApplyChanges(const RunRange& changedRange, RunDiffChangeList& changes, IRunTreeDiffDocument* document);

    int32_t OldCount() const { return oldCount_; }
    int32_t NewCount() const { return newCount_; }
    const std::vector<RunDiffItem>& OldItems() const { return oldItems_; }
    const std::vector<RunDiffItem>& NewItems() const { return newItems_; }

    // Steps of Compute, public for the document's own diagnostics.
    void MatchUniqueElements();
    void MatchUniqueLeaves();
    void ExtendMatches();
    void UnpairLockTags();
    bool GetChangedRange(RunRange& range);
    void MarkUnchanged();
    void CollectChanges(const RunRange& changedRange, RunDiffChangeList& changes, IRunTreeDiffDocument* document);
    static void FinishChanges(RunDiffChangeList& changes, IRunTreeDiffDocument* document);

    // New index of the nearest unmatched item equal to old item i, searching
    // outwards (forward first at equal distance), backwards only above bound.
    int32_t FindNearestEqual(int32_t oldIndex, int32_t lowerBound);

private:
    void Linearise(Run* root, std::vector<RunDiffItem>& items, uint32_t* table);
    void MatchWith(int32_t oldIndex, int32_t newIndex);
    void Unmatch(int32_t oldIndex);
    bool ItemsEqual(int32_t oldIndex, int32_t newIndex);
    bool TryExtend(int32_t j, int32_t k);
    bool ExtendBackwardAt(int32_t i);
    bool IsStart(const std::vector<RunDiffItem>& items, int32_t i) const;
    bool IsEnd(const std::vector<RunDiffItem>& items, int32_t i) const;
    uint32_t Combined(int32_t hash) const { return oldTable_[-hash]; }

    Run* oldRoot_ = nullptr;
    Run* newRoot_ = nullptr;
    int32_t oldCount_ = 0;
    int32_t newCount_ = 0;
    std::vector<RunDiffItem> oldItems_;
    std::vector<RunDiffItem> newItems_;
    uint32_t* oldTable_ = nullptr;
    uint32_t* newTable_ = nullptr;
    std::vector<int32_t> newUnique_;  // per hash: the last new item that has it
    std::set<int32_t> matchedOld_;    // matched old indices while extending
    bool trackMatches_ = false;
    bool initialised_ = false;
};

// The item hash of a run (-8090 .. -1); leaving marks a container's end item.
int32_t HashRunItem(Run* run, int leaving);
// Whether two items are equal, attributes aside; texts of text groups are
// compared whole.
bool RunItemsEqual(Run* a, Run* b);
// The concatenated text of the text group that begins with run (entity runs
// give their entity name).
std::u16string RunTextGroupString(Run* run);
// Whether two runs carry the same attributes as written (the live-edit id
// aside) and the same tag-shape auxiliary values.
bool RunAttributesEqual(const Run* a, const Run* b);
// Clears DiffSame on the run and on its ancestors up to the first without it.
void ClearDiffSameUpward(Run* run);
// Keeps a live-view selection record on the run that now stands for it.
void CarrySelectionSyncData(Run* run);
// Exchanges the places of two runs, and all children of two containers.
void ExchangeRuns(IKorbaRunFactory* factory, Run* a, Run* b);
void SwapRunChildren(Run* a, Run* b);
