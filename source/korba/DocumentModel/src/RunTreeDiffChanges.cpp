// From matched trees to a list of run-level changes, and carrying the list out
// on the document.

#include "DocumentModel/RunTreeDiff.h"

#include "DocumentModel/FormatProfile.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/RunRegistry.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

bool IsElementOrEmptyTag(const Run* run) { return run->kind == RunKindTag || run->kind == RunKindEmptyTag; }
bool IsBody(const Run* run) { return run && IsElementOrEmptyTag(run) && run->tagId == TagIds::BODY; }
bool IsTextOrDirective(const Run* run) { return run->kind == RunKindText || run->kind == RunKindDirective; }

// The last run of the adjacent text runs that begin with run (run itself when
// it is not a text run).
Run* GroupEnd(Run* run) {
    if (!run || run->kind != RunKindText) return run;
    while (Run* next = run->GetNextSibling()) {
        if (next->kind != RunKindText) break;
        run = next;
    }
    return run;
}

RunRange Covering(Run* first, Run* last) {
    RunRange range;
    range.Init(first, 0, last, -1, 2);
    return range;
}

// Walks one of the two trees and records the changes that turn the old tree
// into the new one: in old mode the deletions, in new mode the insertions,
// attribute changes and the moves of unchanged runs into inserted elements.
class RunDiffChangeScanner : public OneMethodRunScanner {
public:
    RunDiffChangeScanner(RunDiffChangeList& changes, bool newMode, Run* oldRoot, const RunRange& changedRange,
                         IRunTreeDiffDocument* document, bool fullReplacement)
        : changes_(changes), newMode_(newMode), oldRoot_(oldRoot), changedRange_(changedRange), document_(document),
          fullReplacement_(fullReplacement) {}

    bool FullReplacement() const { return fullReplacement_; }

    int VisitRun(Run* run, int kind, int leaving, void*) override {
        bool afterText = afterText_;
        afterText_ = kind == RunKindText;
        if (passingThrough_) {
            if (run == passingThrough_) passingThrough_ = nullptr;
            return newMode_ ? VisitNewInsideInserted(run, kind, leaving) : VisitOldInsideDeleted(run, kind, leaving);
        }
        return newMode_ ? VisitNew(run, kind, leaving, afterText) : VisitOld(run, kind, leaving, afterText);
    }

private:
    bool IsTemplateStructure(Run* run, int kind) {
        return document_->IsTemplateStructureRun(run, run->diffPartner, kind);
    }

    int VisitOld(Run* run, int kind, int leaving, bool afterText) {
        if (leaving || (kind == RunKindText && afterText)) return 1;
        if (run->diffPartner) return 1;
        if (kind == RunKindTag && RunAuxAttrs::Has(run->auxAttrs, AttrIds::OMIT_START_TAG) &&
            RunAuxAttrs::Has(run->auxAttrs, AttrIds::OMIT_END_TAG) && run->HasNoChildren())
            return 1;
        if (IsBody(run) || IsTemplateStructure(run, kind))
            ReplaceWholeRange(run);
        else
            AddRangeChange(DiffDelete, run, nullptr, 0);
        AddItemChange(DiffDelete, run, nullptr, 0);
        if (run->IsContainer()) passingThrough_ = run;
        return 1;
    }

    // Inside a deleted container: a matched run dies with it, so its new
    // partner counts as inserted.
    int VisitOldInsideDeleted(Run* run, int kind, int leaving) {
        if (leaving) return 1;
        if (run->diffPartner) run->diffPartner->diffPartner = nullptr;
        if (IsBody(run) || IsTemplateStructure(run, kind)) ReplaceWholeRange(run);
        return 1;
    }

    int VisitNew(Run* run, int kind, int leaving, bool afterText) {
        if (leaving || (kind == RunKindText && afterText)) {
            if (leaving && run->diffPartner) anchor_ = run->diffPartner;
            return 1;
        }
        if (Run* partner = run->diffPartner) {
            if (IsElementOrEmptyTag(run) && !(run->diffMarks & DiffEqualAttrs)) {
                AddRangeChange(DiffAttributes, run, partner, 0);
                AddItemChange(DiffAttributes, run, partner, 0);
            }
            lastMatchedNew_ = run;
            anchor_ = partner;
            return 1;
        }
        // Inside the partner of the parent when the parent is the last run
        // matched, else right after the anchor; with no anchor yet, at the
        // start of the old root.
        Run* anchor = anchor_ ? anchor_ : oldRoot_;
        if (anchor->kind == RunKindText) anchor = GroupEnd(anchor);
        int64_t offset = !anchor_ || run->GetParent() == lastMatchedNew_ ? 1 : -1;
        AddRangeChange(DiffInsert, run, anchor, offset);
        Run* last = AddItemChange(DiffInsert, run, anchor, offset);
        lastMatchedNew_ = run;
        anchor_ = last;
        if (run->IsContainer()) passingThrough_ = run;
        return 1;
    }

    // Inside an inserted container: matched runs are old runs that move in.
    // An unchanged subtree moves whole; a changed one trades places with its
    // new copy, whose children it takes, and its own matched children follow
    // by their own changes.
    int VisitNewInsideInserted(Run* run, int kind, int leaving) {
        Run* partner = run->diffPartner;
        if (leaving || !partner) return 1;
        ExtendRangeTo(partner);
        // Text groups are equal as a whole once matched, however the parser
        // split them, so they always move whole.
        if ((run->diffMarks & DiffSame) || kind == RunKindText) {
            AddItemChange(DiffInsert, partner, run, -1);
            AddItemChange(DiffDelete, run, nullptr, 0);
            return 2;
        }
        AddItemChange(DiffExchange, run, partner, 0);
        if (IsElementOrEmptyTag(run) && !(partner->diffMarks & DiffEqualAttrs))
            AddItemChange(DiffAttributes, run, partner, 0);
        return 1;
    }

    // Appends the change for run and, for a text run, for each text run that
    // follows it; returns the last run so covered.
    Run* AddItemChange(int32_t kind, Run* run, Run* other, int64_t offset) {
        RunDiffChange change;
        change.kind = kind;
        change.run = run;
        if (kind == DiffInsert)
            change.position.Set(other, offset, -1);
        else if (kind == DiffAttributes || kind == DiffExchange)
            change.otherRun = other;
        changes_.push_back(change);
        Run* last = run;
        if (run->kind != RunKindText) return last;
        for (Run* next = run->GetNextSibling(); next && next->kind == RunKindText; next = next->GetNextSibling()) {
            RunDiffChange follow;
            follow.kind = kind;
            follow.run = next;
            if (kind == DiffInsert) follow.position.Set(last, -1, -1);
            if (kind == DiffExchange) follow.otherRun = last;
            changes_.push_back(follow);
            last = next;
        }
        return last;
    }

    RunDiffChange* Current() {
        return current_ >= 0 && static_cast<size_t>(current_) < changes_.size() ? &changes_[current_] : nullptr;
    }

    void AddRangeChange(int32_t kind, Run* run, Run* anchor, int64_t offset) {
        if (fullReplacement_) return;
        Run* groupEnd = GroupEnd(run);
        bool continues = false;
        if (Current() && !changes_.empty()) {
            if (widenedForLock_ && kind == DiffDelete && Contains(Current()->range, run, groupEnd)) return;
            widenedForLock_ = false;
            const RunDiffChange& previous = changes_.back();
            if (previous.kind == kind) {
                if (kind == DiffInsert && anchor == previous.run && offset == -1) {
                    continues = true;
                } else if (kind == DiffDelete && previous.run && previous.run->GetNextSibling() == run) {
                    Current()->range.end.Set(groupEnd, -1, -1);
                    continues = true;
                }
            }
        }
        if (!continues) {
            RunDiffChange range;
            range.kind = DiffRange;
            range.position.Set(nullptr, -1, -1);
            if (kind == DiffInsert) {
                range.range.Init(anchor, offset, anchor, offset, 2);
            } else if (kind == DiffDelete) {
                range.range = Covering(run, groupEnd);
            } else {
                range.range = Covering(anchor, anchor);
                range.quiet = 1;
            }
            current_ = static_cast<int32_t>(changes_.size());
            changes_.push_back(range);
        }
        if (kind == DiffDelete && run->kind == RunKindEmptyTag && run->tagId == TagIds::VX_BEGINLOCK) {
            if (LockedRegionMap* map = document_->GetLockedRegionMap()) {
                widenedForLock_ = true;
                RunRange& range = Current()->range;
                RunPosition start = range.start;
                if (auto widen = RunTreeDiffHooks().widenLockedRange) widen(map, range);
                range.start = start;
            }
        }
    }

    static bool Contains(const RunRange& range, Run* first, Run* last) {
        RunPositionPath path;
        return path.IsInRange(range, RunPosition(first, 0), true) && path.IsInRange(range, RunPosition(last, -1), true);
    }

    void ReplaceWholeRange(Run* run) {
        fullReplacement_ = true;
        RunRange range = changedRange_;
        if (IsBody(run)) range.Init(oldRoot_, 1, oldRoot_, kInnerEnd, 2);
        if (RunDiffChange* current = Current()) {
            current->range = range;
            return;
        }
        RunDiffChange whole;
        whole.kind = DiffRange;
        whole.range = range;
        current_ = static_cast<int32_t>(changes_.size());
        changes_.push_back(whole);
    }

    // The current range reaches to the old run that moves into an inserted
    // element, so that the views hear of everything between.
    void ExtendRangeTo(Run* oldRun) {
        RunDiffChange* current = Current();
        if (fullReplacement_ || !current) return;
        RunRange& range = current->range;
        RunPosition target(GroupEnd(oldRun), -1);
        RunPositionPath path;
        int order = 0;
        Run* root = oldRun->GetRoot();
        if (range.end.run && range.end.run->GetRoot() == root && path.CompareWith(range.end, target, &order) &&
            order >= 0)
            return;
        range.end = target;
        // A run that lies before the insertion point pulls the start back too,
        // so that the range never ends before it begins.
        if (range.start.run && range.start.run->GetRoot() == root &&
            path.CompareWith(range.start, RunPosition(oldRun, 0), &order) && order > 0)
            range.start.Set(oldRun, 0, -1);
    }

    RunDiffChangeList& changes_;
    bool newMode_;
    Run* oldRoot_;
    RunRange changedRange_;
    IRunTreeDiffDocument* document_;
    bool fullReplacement_;
    bool widenedForLock_ = false;
    bool afterText_ = false;
    int32_t current_ = -1;
    Run* lastMatchedNew_ = nullptr;
    Run* anchor_ = nullptr;
    Run* passingThrough_ = nullptr;
};

// The directive texts as the source-format profile keys them.
std::u16string DirectiveFormatText(const Run* run) {
    auto* d = static_cast<const RunDirective*>(run);
    std::u16string opening = run->tagId <= 1 ? u"<!" : run->tagId == 2 ? u"<?" : u"";
    return opening + d->text;
}

bool SameDirectiveBreaks(IRunTreeDiffDocument* document, const Run* a, const Run* b) {
    IHTMLFormatProfile* profile = document ? document->GetSourceFormat() : nullptr;
    if (!profile) return false;
    const DocTypeSpec* type = document->GetTypeDescriptor();
    TagLineBreaks x, y;
    profile->GetDirectiveFormat(type, DirectiveFormatText(a), &x);
    profile->GetDirectiveFormat(type, DirectiveFormatText(b), &y);
    return x == y;
}

// Inserts a run at a position as a run of its own: text is not merged into a
// neighbouring text run.
bool InsertAsOwnRun(IKorbaRunFactory* factory, RunPosition position, Run* run) {
    uint16_t textClass = run->tagId;
    if (run->kind == RunKindText) run->tagId = TextClassEntity;
    HRESULT result = factory->InsertRunAtPosition(position, run);
    if (run->kind == RunKindText) run->tagId = textClass;
    return result == 0;
}

// Where a run stands, described without the run itself or its neighbour
// `avoid`, so that the place survives the run leaving it.
RunPosition PlaceOf(Run* run, Run* avoid) {
    Run* next = run->GetNextSibling();
    if (next && next != avoid) return RunPosition(next, 0);
    Run* previous = run->GetPreviousSibling();
    if (previous && previous != avoid) return RunPosition(previous, -1);
    RunList* parent = run->GetParent();
    if (next == avoid && next) return RunPosition(parent, 1);  // run came first: the start of the parent
    return RunPosition(parent, kInnerEnd);
}

class SelectionSyncRunDataUpdater : public OneMethodRunScanner {
public:
    int VisitRun(Run* run, int kind, int leaving, void*) override {
        if (!leaving && kind != RunKindText && kind != RunKindDirective) CarrySelectionSyncData(run);
        return 1;
    }
};

Run* RegistryRunForLiveEditId(const char16_t* id) {
    if (!id || !*id) return nullptr;
    char* end = nullptr;
    std::string narrow;
    for (const char16_t* c = id; *c; ++c) {
        if (*c > 0x7f) return nullptr;
        narrow.push_back(static_cast<char>(*c));
    }
    unsigned long long value = std::strtoull(narrow.c_str(), &end, 16);
    if (!end || *end || value == 0) return nullptr;
    auto* run = reinterpret_cast<Run*>(static_cast<uintptr_t>(value));
    if (!IsLiveRun(run) || !run->IsValidKind()) return nullptr;
    return run;
}

bool SubtreeHasTag(Run* run, const TagId* tagIds) {
    struct Finder : OneMethodRunScanner {
        const TagId* ids;
        bool found = false;
        int VisitRun(Run* r, int kind, int leaving, void*) override {
            if (leaving || (kind != RunKindTag && kind != RunKindEmptyTag && kind != RunKindObject)) return 1;
            for (const TagId* id = ids; *id != kTagIdListEnd; ++id)
                if (r->tagId == *id) {
                    found = true;
                    return 0;
                }
            return 1;
        }
    } finder;
    finder.ids = tagIds;
    finder.Scan(Covering(run, run));
    return finder.found;
}

bool HasTag(const Run* run, const TagId* tagIds) {
    if (!run || (run->kind != RunKindTag && run->kind != RunKindEmptyTag && run->kind != RunKindObject)) return false;
    for (const TagId* id = tagIds; *id != kTagIdListEnd; ++id)
        if (run->tagId == *id) return true;
    return false;
}

bool InOrUnderTag(Run* run, const TagId* tagIds) {
    return run && (SubtreeHasTag(run, tagIds) || run->FindAncestorInSet(tagIds));
}

bool OfInterest(RelatedFilesTracker* tracker, Run* run) {
    if (!run) return false;
    if (run->kind == RunKindText) run = run->GetParent();
    auto test = RunTreeDiffHooks().rangeOfInterest;
    return run && test && test(tracker, Covering(run, run));
}

} // namespace

// ---------------------------------------------------------------- collection

void RunTreeDiff::CollectChanges(const RunRange& changedRange, RunDiffChangeList& changes,
                                 IRunTreeDiffDocument* document) {
    RunDiffChangeScanner oldWalk(changes, false, oldRoot_, changedRange, document, false);
    oldWalk.Scan(Covering(oldRoot_, oldRoot_));
    RunDiffChangeScanner newWalk(changes, true, oldRoot_, changedRange, document, oldWalk.FullReplacement());
    newWalk.Scan(Covering(newRoot_, newRoot_));
    FinishChanges(changes, document);
}

void RunTreeDiff::FinishChanges(RunDiffChangeList& changes, IRunTreeDiffDocument* document) {
    int32_t nextKind = 0;
    bool nextDeletesBlank = false;
    uint32_t count = 0;
    std::vector<size_t> insertionRanges;
    for (size_t i = changes.size(); i-- > 0;) {
        RunDiffChange& c = changes[i];
        if (c.kind != DiffRange) {
            ++count;
            nextKind = c.kind;
            nextDeletesBlank = c.kind == DiffDelete && c.run && c.run->kind == RunKindText &&
                               c.run->tagId == TextClassWhitespace;
            continue;
        }
        c.itemCount = count;
        c.ownIndex = static_cast<uint32_t>(i);
        count = 0;
        if (nextKind == DiffInsert) {
            c.position = c.range.start;
            c.position.LeanBackward();
            insertionRanges.push_back(i);
        } else if (nextKind == DiffDelete) {
            RunPosition p = c.range.start;
            p.LeanBackward();
            for (size_t d : insertionRanges) {
                RunDiffChange& insertion = changes[d];
                if (insertion.position.run != p.run || insertion.position.offset != p.offset) continue;
                c.quiet = nextDeletesBlank ? 0 : 1;
                if (c.itemCount == 1 && insertion.itemCount == 1 && i + 1 < changes.size() && d + 1 < changes.size()) {
                    Run* deleted = changes[i + 1].run;
                    Run* inserted = changes[d + 1].run;
                    if (deleted && inserted && deleted->kind == RunKindDirective &&
                        inserted->kind == RunKindDirective && SameDirectiveBreaks(document, deleted, inserted))
                        insertion.quiet = 1;
                }
                break;
            }
        }
        nextKind = DiffRange;
        nextDeletesBlank = false;
    }
}

// ---------------------------------------------------------------- application

void CarrySelectionSyncData(Run* run) {
    if (!run) return;
    if (run->HasLiveLink()) {
        if (run->liveLink->GuardedRun() != run) run->liveLink->SetRun(run);
        return;
    }
    const char16_t* id = GetPooledString(FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue, run->attrs.entries),
                                         nullptr);
    if (!id || !*id) return;
    auto find = RunTreeDiffHooks().findRunByLiveEditId;
    Run* holder = find ? find(id) : RegistryRunForLiveEditId(id);
    if (!holder || holder == run || !holder->HasLiveLink()) return;
    run->SetLiveLink(holder->GetLiveLink());
    run->liveLink->SetRun(run);
}

void SwapRunChildren(Run* a, Run* b) {
    RunList* x = AsList(a);
    RunList* y = AsList(b);
    if (!x || !y || x == y) return;
    std::vector<Run*> fromX, fromY;
    while (Run* c = Run::RemoveFirstChild(x)) fromX.push_back(c);
    while (Run* c = Run::RemoveFirstChild(y)) fromY.push_back(c);
    for (Run* c : fromY) {
        c->parent = nullptr;
        Run::AppendChild(x, c);
    }
    for (Run* c : fromX) {
        c->parent = nullptr;
        Run::AppendChild(y, c);
    }
}

void ExchangeRuns(IKorbaRunFactory* factory, Run* a, Run* b) {
    if (!factory || !a || !b || a == b) return;
    RunPosition placeOfA = PlaceOf(a, b);
    RunPosition placeOfB = PlaceOf(b, a);
    a->UnlinkIfLinked();
    b->UnlinkIfLinked();
    InsertAsOwnRun(factory, placeOfB, a);
    InsertAsOwnRun(factory, placeOfA, b);
}

int32_t RunTreeDiff::ApplyChanges(const RunRange& changedRange, RunDiffChangeList& changes,
                                  IRunTreeDiffDocument* document) {
    if (!document) return 0;
    IKorbaRunFactory* factory = document->GetRunFactory();
    RunList* parking = AsList(newRoot_);
    if (!factory || !parking) return 0;
    document->BeginKeepOriginalBreaks(changedRange);
    bool haveEarlier = false;
    RunRange earlier;
    int32_t earlierQuiet = 0;
    for (RunDiffChange& change : changes) {
        switch (change.kind) {
        case DiffInsert: {
            Run* run = change.run;
            if (!run) break;
            run->UnlinkIfLinked();
            // A run that finds no place is parked, so that it is recycled
            // with the rest of the parsed tree instead of being lost.
            if (!InsertAsOwnRun(factory, change.position, run)) Run::AppendChild(parking, run);
            if (!IsTextOrDirective(run)) {
                SelectionSyncRunDataUpdater updater;
                updater.Scan(Covering(run, run));
            }
            break;
        }
        case DiffDelete:
            if (change.run) factory->DestroyRun(change.run);
            break;
        case DiffAttributes:
            SwapRunAttributes(change.run, change.otherRun);
            break;
        case DiffExchange: {
            Run* run = change.run;
            Run* other = change.otherRun;
            if (!run || !other) break;
            ExchangeRuns(factory, run, other);
            if (!IsTextOrDirective(other)) CarrySelectionSyncData(other);
            if (run->IsContainer() && other->IsContainer()) SwapRunChildren(run, other);
            run->UnlinkIfLinked();
            Run::PrependChild(parking, run);
            break;
        }
        case DiffRange: {
            if (haveEarlier) {
                parking->UnlinkIfLinked();
                if (earlierQuiet) document->SuspendReformat();
                document->RefreshStructure(0);
                document->OnRangeReplaced(earlier, 0, 0);
                if (earlierQuiet) document->ResumeReformat();
            }
            if (change.quiet) document->SuspendReformat();
            document->OnRangeReplacing(change.range);
            if (change.quiet) document->ResumeReformat();
            earlier = change.range;
            earlier.start.LeanBackward();
            earlier.end.LeanForward();
            earlierQuiet = change.quiet;
            haveEarlier = true;
            parking->UnlinkIfLinked();
            RunPosition at = change.range.start;
            factory->InsertRunAtPosition(at, parking);
            break;
        }
        default:
            break;
        }
    }
    document->RefreshStructureIfNeeded();
    factory->DestroyDescendants(parking);
    parking->UnlinkIfLinked();
    document->EndKeepOriginalBreaks();
    return haveEarlier ? earlierQuiet : 0;
}

// ---------------------------------------------------------------- change queries

bool RunDiffChange::TouchesTags(const TagId* tagIds) const {
    if (!tagIds) return false;
    switch (kind) {
    case DiffInsert:
    case DiffDelete:
        return InOrUnderTag(run, tagIds);
    case DiffAttributes:
        return HasTag(run, tagIds) || HasTag(otherRun, tagIds);
    case DiffExchange:
        return InOrUnderTag(run, tagIds) || InOrUnderTag(otherRun, tagIds);
    default:
        return false;
    }
}

bool RunDiffChange::AffectsObject(RelatedFilesTracker* tracker) const {
    if (!tracker) return false;
    switch (kind) {
    case DiffInsert:
    case DiffDelete:
        return OfInterest(tracker, run);
    case DiffAttributes:
    case DiffExchange:
        return OfInterest(tracker, run) || OfInterest(tracker, otherRun);
    default:
        return false;
    }
}
