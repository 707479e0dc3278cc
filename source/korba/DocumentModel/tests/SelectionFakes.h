#pragma once
// Test doubles for the design view's selection states, the idle processor,
// selection providers and listeners.

#include "DocumentModel/KorbaSelectionManager.h"
#include "DocumentModel/SelectionServices.h"
#include "DocumentModel/SelectionState.h"

#include <algorithm>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

// A design-view item state: cells, layers or image-map areas, as configured.
class FakeItemState : public SelectionState {
public:
    enum Kind { Plain, Cells, Layers, Areas };
    explicit FakeItemState(Kind kind) : kind(kind) {}

    bool IsSameAs(const SelectionState* other) const override {
        auto* o = dynamic_cast<const FakeItemState*>(other);
        return o && o->kind == kind && o->selected == selected && o->singleArea == singleArea;
    }
    bool HasSubSelection() const override { return subSelection; }
    bool IsCellSelection() const override { return kind == Cells; }
    bool IsLayerSelection() const override { return kind == Layers; }
    bool IsAreaSelection() const override { return kind == Areas; }
    bool GetInnerRange(RunRange& out) const override {
        if (!inner.kind) return false;
        out = inner;
        return true;
    }
    Run* GetSelectedArea() const override { return singleArea; }
    bool GetSelectedAreas(std::vector<Run*>& out) const override {
        for (int i : selected) out.push_back(items[static_cast<size_t>(i)]);
        return true;
    }
    int32_t GetRowCount() const override { return rows; }
    int32_t GetColumnCount() const override { return columns; }
    bool IsCellSelected(int32_t r, int32_t c) const override { return selected.count(r * columns + c) != 0; }
    Run* GetCellRun(int32_t r, int32_t c) const override { return items[static_cast<size_t>(r * columns + c)]; }
    bool AllowsCellIteration() const override { return editorAllows; }
    int32_t GetLayerCount() const override { return static_cast<int32_t>(items.size()); }
    bool IsLayerSelected(int32_t i) const override { return selected.count(i) != 0; }
    Run* GetLayerRun(int32_t i) const override { return items[static_cast<size_t>(i)]; }

    Kind kind;
    bool subSelection = true;
    bool editorAllows = true;
    int32_t rows = 0, columns = 0;
    std::vector<Run*> items;  // cells row-major, layers or areas
    std::set<int> selected;
    Run* singleArea = nullptr;
    RunRange inner;
};

// The design view's holder of a run's state; the run owns the holder, the
// test owns the state.
class FakeSelectionData : public RunSelectionData {
public:
    explicit FakeSelectionData(SelectionState* state) : state(state) {}
    SelectionState* GetCachedState() override { return state; }
    SelectionState* state;
};

// The idle processor: registered handlers run in order when the test says so.
class FakeIdleProcessor {
public:
    FakeIdleProcessor() {
        instance() = this;
        SelectionServices& hooks = SelectionHooks();
        saved_ = hooks;
        hooks.isIdleHandlerRegistered = [](IdleHandler* h) {
            auto& v = instance()->handlers;
            return std::find(v.begin(), v.end(), h) != v.end();
        };
        hooks.addIdleHandler = [](IdleHandler* h) { instance()->handlers.push_back(h); };
        hooks.removeIdleHandler = [](IdleHandler* h) {
            auto& v = instance()->handlers;
            v.erase(std::remove(v.begin(), v.end(), h), v.end());
        };
    }
    ~FakeIdleProcessor() {
        SelectionHooks() = saved_;
        instance() = nullptr;
    }
    // Runs every handler once; how many want to run again.
    int RunOnce() {
        int again = 0;
        std::vector<IdleHandler*> copy = handlers;
        for (IdleHandler* h : copy)
            if (std::find(handlers.begin(), handlers.end(), h) != handlers.end() && h->Run()) ++again;
        return again;
    }
    static FakeIdleProcessor*& instance() {
        static FakeIdleProcessor* p = nullptr;
        return p;
    }

    std::vector<IdleHandler*> handlers;

private:
    SelectionServices saved_;
};

class FakeProvider : public SelectionProvider {
public:
    HRESULT GetSelection(IKorbaDoc** outDocument, RunRange* outRange, HWND* outView) override {
        ++fetches;
        if (result < 0) return result;
        *outDocument = document;
        *outRange = range;
        *outView = view;
        return result;
    }
    IKorbaDoc* document = nullptr;
    RunRange range;
    HWND view = nullptr;
    HRESULT result = S_OK;
    int fetches = 0;
};

class FakeListener : public SelectionListener {
public:
    FakeListener(std::string name, std::vector<std::pair<std::string, uint32_t>>* log) : name(std::move(name)), log(log) {}
    void SelectionChanged(uint32_t flags, IKorbaSelection*) override {
        log->emplace_back(name, flags);
        if (onCall) onCall();
    }
    std::string name;
    std::vector<std::pair<std::string, uint32_t>>* log;
    std::function<void()> onCall;
};
