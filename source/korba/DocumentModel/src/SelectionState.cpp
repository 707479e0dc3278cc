#include "DocumentModel/SelectionState.h"

#include "DocumentModel/RunFactory.h"
#include "DocumentModel/SelectionServices.h"

// ------------------------------------------------------------------ state

IKorbaRunFactory* SelectionState::GetRunFactory() {
    if (!runFactory_) {
        if (auto hook = SelectionHooks().activeDocumentRunFactory) runFactory_ = hook();
        if (!runFactory_) runFactory_ = &UserRunFactory();
    }
    return runFactory_;
}

SelectionState* RunRange::GetSelectionState(const RunRange& range, bool cached) {
    Run* run = range.start.run;
    if (!run || run != range.end.run || !run->IsValidKind()) return nullptr;
    // Collapsed before or after the run selects nothing.
    if (range.start.offset == 0 && range.end.offset == 0) return nullptr;
    if (range.start.offset == -1 && range.end.offset == -1) return nullptr;
    RunSelectionData* data = run->GetSelectionData();
    if (!data) return nullptr;
    return cached ? data->GetCachedState() : data->ComputeState();
}

int RunRange::QuerySelectionState(const RunRange& range, bool cached) {
    SelectionState* state = GetSelectionState(range, cached);
    return state && state->HasSubSelection() ? 1 : 0;
}

int RunRange::QuerySelectionState2(const RunRange& range) {
    SelectionState* state = GetSelectionState(range, false);
    return state && state->QueryItemState() ? 1 : 0;
}

// ------------------------------------------------------------------ iterator

bool SelectionIterator::NextArea(SelectionState* state, RunRange& out) {
    if (secondIndex_) return false;
    if (Run* area = state->GetSelectedArea()) {
        out.InitCoveringRuns(area, area);
        secondIndex_ = 1;
    } else {
        if (!areas_) {
            areas_ = std::make_unique<std::vector<Run*>>();
            state->GetSelectedAreas(*areas_);
        }
        const int32_t index = partIndex_++;
        if (index < static_cast<int32_t>(areas_->size())) {
            Run* run = (*areas_)[static_cast<size_t>(index)];
            out.InitCoveringRuns(run, run);
        } else if (areas_->empty() && index == 0) {
            out = range_;
        } else {
            return false;
        }
    }
    RunRange::MapOutOfTranslations(out);
    return true;
}

bool SelectionIterator::NextLayer(SelectionState* state, RunRange& out) {
    const int32_t count = state->GetLayerCount();
    while (partIndex_ < count) {
        const int32_t index = partIndex_++;
        if (!state->IsLayerSelected(index)) continue;
        Run* layer = state->GetLayerRun(index);
        if (!layer) continue;
        out.Init(layer, 1, layer, kInnerEnd, 2);
        return true;
    }
    return false;
}

bool SelectionIterator::NextCell(SelectionState* state, RunRange& out) {
    const int32_t rows = state->GetRowCount();
    const int32_t columns = state->GetColumnCount();
    while (partIndex_ < rows) {
        while (secondIndex_ < columns) {
            const int32_t column = secondIndex_++;
            if (!state->IsCellSelected(partIndex_, column)) continue;
            // Cells covered by a neighbour's span have no run of their own.
            Run* cell = state->GetCellRun(partIndex_, column);
            if (!cell) continue;
            out.Init(cell, 1, cell, kInnerEnd, 2);
            RunRange::MapOutOfTranslations(out);
            return true;
        }
        secondIndex_ = 0;
        ++partIndex_;
    }
    return false;
}

bool SelectionIterator::Next(RunRange& outRange, LockedRegionMap* lockedRegions) {
    SelectionState* state = RunRange::GetSelectionState(range_, false);
    bool yielded = false;
    bool whole = true;
    if (state && state->IsAreaSelection()) {
        whole = false;
        yielded = NextArea(state, outRange);
    } else if (state && state->HasSubSelection()) {
        if (state->IsCellSelection()) {
            if (state->AllowsCellIteration()) {
                whole = false;
                yielded = NextCell(state, outRange);
            }
        } else {
            whole = false;
            if (state->IsLayerSelection()) yielded = NextLayer(state, outRange);
        }
    }
    if (whole) {
        if (partIndex_ != 0) return false;
        partIndex_ = 1;
        outRange = range_;
        yielded = true;
    }
    if (!yielded) return false;
    if (lockedRegions)
        if (auto constrain = SelectionHooks().constrainSelection) constrain(lockedRegions, outRange, 0);
    RunRange::ExpandToActiveContentGroup(outRange);
    return true;
}

int SelectionIterator::GetInnerRange(RunRange& outRange) const {
    SelectionState* state = RunRange::GetSelectionState(range_, false);
    if (state && state->HasSubSelection()) return state->GetInnerRange(outRange) ? 1 : 0;
    outRange = range_;
    return 1;
}
