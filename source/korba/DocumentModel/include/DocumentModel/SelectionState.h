#pragma once
// A design-view selection may consist of several parts (table cells, layers,
// hotspot areas of an image map) while the document's selection range only
// names the table, the layer container or the image. SelectionState is the
// base of the design-view items' per-object states; SelectionIterator walks a
// selection part by part, yielding one range per selected part.

#include "DocumentModel/RunPosition.h"

#include <cstdint>
#include <memory>
#include <vector>

class IKorbaRunFactory;
class LockedRegionMap;

class SelectionState {
public:
    SelectionState() = default;
    SelectionState(const SelectionState&) = delete;
    SelectionState& operator=(const SelectionState&) = delete;
    virtual ~SelectionState() { runFactory_ = nullptr; }

    virtual bool IsSameAs(const SelectionState* other) const = 0;
    virtual bool HasSubSelection() const { return false; }
    // The item states' second query (asked through RunRange::QuerySelectionState2).
    virtual bool QueryItemState() const { return false; }
    virtual bool IsCellSelection() const { return false; }
    virtual bool IsLayerSelection() const { return false; }
    virtual bool IsAreaSelection() const { return false; }
    // The range of the sub-selection; false leaves the range untouched.
    virtual bool GetInnerRange(RunRange& /*outRange*/) const { return false; }

    // Image maps: the one selected area run, or else the list of selected areas.
    virtual Run* GetSelectedArea() const { return nullptr; }
    virtual bool GetSelectedAreas(std::vector<Run*>& /*outAreas*/) const { return false; }
    // Tables: the grid of cells and which of them are selected.
    virtual int32_t GetRowCount() const { return 0; }
    virtual int32_t GetColumnCount() const { return 0; }
    virtual bool IsCellSelected(int32_t /*row*/, int32_t /*column*/) const { return false; }
    virtual Run* GetCellRun(int32_t /*row*/, int32_t /*column*/) const { return nullptr; }
    // Whether the table editor of the state (when it has one) lets commands
    // act on the selected cells one by one.
    virtual bool AllowsCellIteration() const { return true; }
    // Layers: those the design view's layer manager knows, and which are selected.
    virtual int32_t GetLayerCount() const { return 0; }
    virtual bool IsLayerSelected(int32_t /*index*/) const { return false; }
    virtual Run* GetLayerRun(int32_t /*index*/) const { return nullptr; }
    // Tells the state that its object changed.
    virtual void Update() {}

    // The run factory of the active document (else the user factory), looked
    // up once and kept.
    IKorbaRunFactory* GetRunFactory();

protected:
    // The next GetRunFactory looks again.
    void ForgetRunFactory() { runFactory_ = nullptr; }

private:
    IKorbaRunFactory* runFactory_ = nullptr;
};

class SelectionIterator {
public:
    explicit SelectionIterator(const RunRange& range) : range_(range) {}
    virtual ~SelectionIterator() = default;
    SelectionIterator(const SelectionIterator&) = delete;
    SelectionIterator& operator=(const SelectionIterator&) = delete;

    // Fills outRange with the next selected part; false once every part was
    // given. A locked-region map, when given, keeps the parts out of locked
    // regions.
    virtual bool Next(RunRange& outRange, LockedRegionMap* lockedRegions);
    virtual int Query() const { return 0; }
    virtual void Reset() {
        partIndex_ = 0;
        secondIndex_ = 0;
    }
    // The sub-selection's range when the selected object has one, else the
    // iterator's range.
    int GetInnerRange(RunRange& outRange) const;

    const RunRange& Range() const { return range_; }

private:
    bool NextArea(SelectionState* state, RunRange& out);
    bool NextLayer(SelectionState* state, RunRange& out);
    bool NextCell(SelectionState* state, RunRange& out);

    RunRange range_;
    int32_t partIndex_ = 0;
    int32_t secondIndex_ = 0;
    std::unique_ptr<std::vector<Run*>> areas_;
};
