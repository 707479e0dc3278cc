#include "DocumentModel/RunFactory.h"
#include "DocumentModel/SelectionState.h"
#include "SelectionFakes.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// A container holding `count` element children; the first child of the
// container is the selected object whose parts are the remaining children.
struct Fixture {
    RunList* root = nullptr;
    RunTag* object = nullptr;
    std::vector<Run*> parts;

    Fixture(TagId objectTag, TagId partTag, int count) {
        RunFactory& f = UserRunFactory();
        root = f.CreateList(RunKindList, 0, nullptr, nullptr);
        object = f.CreateTag(objectTag, nullptr, nullptr);
        Run::AppendChild(root, object);
        for (int i = 0; i < count; ++i) {
            RunTag* part = f.CreateTag(partTag, nullptr, nullptr);
            Run::AppendChild(object, part);
            parts.push_back(part);
        }
    }
    ~Fixture() {
        UserRunFactory().DestroyDescendants(root);
        UserRunFactory().DestroyRun(root);
    }
    void Attach(SelectionState* state) { object->SetSelectionData(new FakeSelectionData(state)); }
    RunRange Whole() const {
        RunRange r;
        r.Init(object, 0, object, -1, 2);
        return r;
    }
};

struct Yield {
    const Run* start;
    int64_t startOffset;
    const Run* end;
    int64_t endOffset;
    bool operator==(const Yield&) const = default;
};

std::vector<Yield> Walk(SelectionIterator& it, LockedRegionMap* locked = nullptr) {
    std::vector<Yield> out;
    RunRange r;
    while (it.Next(r, locked) && out.size() < 20) out.push_back({r.start.run, r.start.offset, r.end.run, r.end.offset});
    return out;
}

Yield Inside(const Run* run) { return {run, 1, run, kInnerEnd}; }
Yield Covering(const Run* run) { return {run, 0, run, -1}; }

} // namespace

TEST(SelectionIterator, PlainSelectionYieldsItselfOnceAndAgainAfterReset) {
    Fixture fx(TagIds::P, TagIds::SPAN, 1);
    RunRange text;
    text.Init(fx.parts[0], 1, fx.parts[0], kInnerEnd, 2);
    SelectionIterator it(text);
    const std::vector<Yield> once = {Inside(fx.parts[0])};
    EXPECT_EQ(Walk(it), once);
    it.Reset();
    EXPECT_EQ(Walk(it), once);
    RunRange inner;
    EXPECT_EQ(it.GetInnerRange(inner), 1);
    EXPECT_TRUE(inner.Equals(text));
}

TEST(SelectionIterator, LockedRegionsConstrainEveryPart) {
    Fixture fx(TagIds::P, TagIds::SPAN, 2);
    static ::Run* target;
    target = fx.parts[1];
    SelectionServices saved = SelectionHooks();
    SelectionHooks().constrainSelection = [](LockedRegionMap*, RunRange& r, int kind) {
        EXPECT_EQ(kind, 0);
        r.Init(target, 0, target, -1, 2);
        return 1;
    };
    RunRange text;
    text.Init(fx.parts[0], 0, fx.parts[0], -1, 2);
    SelectionIterator withMap(text);
    EXPECT_EQ(Walk(withMap, reinterpret_cast<LockedRegionMap*>(&fx)), std::vector<Yield>{Covering(fx.parts[1])});
    SelectionIterator withoutMap(text);
    EXPECT_EQ(Walk(withoutMap), std::vector<Yield>{Covering(fx.parts[0])});
    SelectionHooks() = saved;
}

TEST(SelectionIterator, CellsInRowMajorOrder) {
    Fixture fx(TagIds::TABLE, TagIds::TD, 4);
    FakeItemState state(FakeItemState::Cells);
    state.rows = state.columns = 2;
    state.items = fx.parts;
    fx.Attach(&state);

    struct Case {
        std::set<int> selected;
        bool editorAllows;
        std::vector<int> expected;  // part indexes; -1 = the whole table
    } cases[] = {
        {{0, 2, 3}, true, {0, 2, 3}},
        {{1, 2}, true, {1, 2}},
        {{}, true, {}},
        // A table editor that refuses makes the table one part.
        {{0, 3}, false, {-1}},
    };
    for (const auto& c : cases) {
        state.selected = c.selected;
        state.editorAllows = c.editorAllows;
        std::vector<Yield> expected;
        for (int i : c.expected) expected.push_back(i < 0 ? Covering(fx.object) : Inside(fx.parts[static_cast<size_t>(i)]));
        SelectionIterator it(fx.Whole());
        EXPECT_EQ(Walk(it), expected);
        it.Reset();
        EXPECT_EQ(Walk(it), expected) << "after reset";
    }
}

TEST(SelectionIterator, LayersSelectedByTheLayerManager) {
    Fixture fx(TagIds::DIV, TagIds::DIV, 3);
    FakeItemState state(FakeItemState::Layers);
    state.items = fx.parts;
    state.selected = {0, 2};
    fx.Attach(&state);
    SelectionIterator it(fx.Whole());
    EXPECT_EQ(Walk(it), (std::vector<Yield>{Inside(fx.parts[0]), Inside(fx.parts[2])}));

    // Without a sub-selection the object itself is the one part.
    state.subSelection = false;
    SelectionIterator whole(fx.Whole());
    EXPECT_EQ(Walk(whole), std::vector<Yield>{Covering(fx.object)});
}

TEST(SelectionIterator, ImageMapAreas) {
    Fixture fx(TagIds::IMG, TagIds::A, 3);
    FakeItemState state(FakeItemState::Areas);
    state.items = fx.parts;
    fx.Attach(&state);

    state.selected = {0, 2};
    SelectionIterator two(fx.Whole());
    EXPECT_EQ(Walk(two), (std::vector<Yield>{Covering(fx.parts[0]), Covering(fx.parts[2])}));
    two.Reset();
    EXPECT_EQ(Walk(two), (std::vector<Yield>{Covering(fx.parts[0]), Covering(fx.parts[2])}));

    state.selected = {};
    SelectionIterator none(fx.Whole());
    EXPECT_EQ(Walk(none), std::vector<Yield>{Covering(fx.object)});

    state.singleArea = fx.parts[1];
    SelectionIterator single(fx.Whole());
    EXPECT_EQ(Walk(single), std::vector<Yield>{Covering(fx.parts[1])});
}

TEST(SelectionIterator, StateOnlyForARangeOnOneObject) {
    Fixture fx(TagIds::TABLE, TagIds::TD, 1);
    FakeItemState state(FakeItemState::Cells);
    state.inner.Init(fx.parts[0], 1, fx.parts[0], kInnerEnd, 2);
    fx.Attach(&state);
    struct Case {
        ::Run* start;
        int64_t so;
        ::Run* end;
        int64_t eo;
        bool hasState;
    } cases[] = {
        {fx.object, 0, fx.object, -1, true},
        {fx.object, 1, fx.object, kInnerEnd, true},
        {fx.object, 0, fx.object, 0, false},
        {fx.object, -1, fx.object, -1, false},
        {fx.object, 0, fx.parts[0], -1, false},
        {fx.parts[0], 0, fx.parts[0], -1, false},
    };
    for (const auto& c : cases) {
        RunRange r;
        r.Init(c.start, c.so, c.end, c.eo, 2);
        EXPECT_EQ(RunRange::GetSelectionState(r, true) != nullptr, c.hasState);
        EXPECT_EQ(RunRange::QuerySelectionState(r, true), c.hasState ? 1 : 0);
    }
    SelectionIterator it(fx.Whole());
    RunRange inner;
    EXPECT_EQ(it.GetInnerRange(inner), 1);
    EXPECT_TRUE(inner.Equals(state.inner));
}
