#include "DocumentModel/SelectedElement.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
struct SelectionTest : ::testing::Test {
    using Run = ::Run;
    RunFactory factory{"_RunFactory_Test", 65536};
    // <BODY><P>one <B>bold</B> two</P><P><IMG/>x</P></BODY>
    RunList* root = Root(factory, {E(TagIds::BODY, {E(TagIds::P, {T(u"one "), E(TagIds::B, {T(u"bold")}), T(u" two")}),
                                                    E(TagIds::P, {X(TagIds::IMG), T(u"x")})})});
    Run* body = Child(root, 0);
    Run* p1 = Child(body, 0);
    Run* one = Child(p1, 0);
    Run* b = Child(p1, 1);
    Run* bold = Child(b, 0);
    Run* two = Child(p1, 2);
    Run* p2 = Child(body, 1);
    Run* img = Child(p2, 0);
    Run* x = Child(p2, 1);
    ~SelectionTest() override { factory.DestroyRun(root); }
    RunRange R(Run* s, int64_t so, Run* e, int64_t eo) {
        RunRange r;
        r.Init(s, so, e, eo, 2);
        return r;
    }
};
} // namespace

TEST_F(SelectionTest, SelectedElement) {
    Run* out = nullptr;
    // The B with the white space around it.
    EXPECT_EQ(GetSelectedElement(R(one, 3, two, 1), &out), 1);
    EXPECT_EQ(out, b);
    EXPECT_EQ(GetSelectedElement(R(bold, 1, bold, 2), &out), 0);
    EXPECT_EQ(out, b);
    EXPECT_EQ(GetSelectedElement(R(bold, 1, x, 0), &out), 0);
    EXPECT_EQ(out, body);
    EXPECT_EQ(GetSelectedOrEnclosingElement(R(one, 1, x, 0)), body);
    EXPECT_EQ(GetSelectedOrEnclosingElement(R(img, 0, img, -1)), img);
    EXPECT_EQ(GetSelectedOrEnclosingElement(R(bold, 1, bold, 1)), b);
}

TEST_F(SelectionTest, InspectedElement) {
    EXPECT_EQ(GetInspectedElement(R(p2, 1, p2, 1), nullptr), p2);
    EXPECT_EQ(GetInspectedElement(R(x, 0, x, 0), nullptr), p2);
    EXPECT_EQ(GetInspectedElement(R(b, 0, b, 0), nullptr), p1);
    EXPECT_EQ(GetInspectedElement(R(img, 0, img, 0), nullptr), img);
    EXPECT_EQ(GetInspectedElement(R(b, 0, b, -1), nullptr), b);
    EXPECT_EQ(GetInspectedElement(R(one, 1, two, 2), nullptr), p1);
    // An implicit element is never the answer: its enclosing element is.
    RunAuxAttrs::SetString(p2->auxAttrs, AttrIds::OMIT_START_TAG, u"1");
    RunAuxAttrs::SetString(p2->auxAttrs, AttrIds::OMIT_END_TAG, u"1");
    EXPECT_EQ(GetInspectedElement(R(x, 0, x, 0), nullptr), body);
}

TEST_F(SelectionTest, AlignmentSpansAndOrder) {
    // The start leaves an inline element that holds only white space.
    RunList* doc = Root(factory, {E(TagIds::P, {T(u"one"), E(TagIds::I, {T(u" ")}), T(u"two")})});
    Run* p = Child(doc, 0);
    Run* i = Child(p, 1);
    RunRange r = R(i, 1, Child(p, 2), 2);
    EXPECT_EQ(AlignEndsToOneContainer(r, nullptr), 1);
    EXPECT_EQ(r.start.run, Child(p, 2));
    EXPECT_EQ(r.start.offset, 0);
    // Text with content in the way: neither side can move.
    RunRange stuck = R(bold, 1, two, 2);
    EXPECT_EQ(AlignEndsToOneContainer(stuck, nullptr), 0);
    factory.DestroyRun(doc);
    RunRange same = R(one, 0, two, 1);
    EXPECT_EQ(AlignEndsToOneContainer(same, nullptr), 1);
    EXPECT_EQ(same.start.run, one);

    RunRange span;
    EXPECT_EQ(GetBlockSpan(R(bold, 1, x, 0), span), 1);
    EXPECT_EQ(span.start.run, p1);
    EXPECT_EQ(span.end.run, p2);
    EXPECT_EQ(IsReversed(R(x, 0, one, 0)), 1);
    EXPECT_EQ(IsReversed(R(one, 0, x, 0)), 0);
    EXPECT_EQ(CommonAncestor(RunPosition(bold, 0), RunPosition(two, 0)), p1);
    EXPECT_EQ(CommonAncestorElement(RunPosition(one, 0), RunPosition(x, 0)), body);
}

TEST_F(SelectionTest, FontsAndLibraryMarkup) {
    RunList* doc = Root(factory, {E(87), E(TagIds::SPAN, {E(87)}), E(TagIds::LibItem, {E(TagIds::VX_EDITABLE, {T(u"x")})})});
    Run* first = Child(doc, 0);
    Run* nested = Child(Child(doc, 1), 0);
    SetRunAttributeString(first->attrs, 60, u"red");
    SetRunAttributeString(nested->attrs, 60, u"red");
    EXPECT_EQ(FindMergeableFontBefore(nested), first);
    SetRunAttributeString(nested->attrs, 60, u"blue");
    EXPECT_EQ(FindMergeableFontBefore(nested), nullptr);
    EXPECT_EQ(FindMergeableFontBefore(first), nullptr);
    Run* text = Child(Child(Child(doc, 2), 0), 0);
    EXPECT_EQ(SkipLibraryMarkup(text), text);
    EXPECT_EQ(SkipLibraryMarkup(Child(Child(doc, 2), 0)), doc);
    factory.DestroyRun(doc);
}

TEST_F(SelectionTest, RangesForFormatting) {
    // A selection of exactly one SPAN with a class gives the whole SPAN.
    RunList* doc = Root(factory, {E(TagIds::P, {T(u"a "), E(TagIds::SPAN, {T(u"x")}), T(u" b")})});
    Run* p = Child(doc, 0);
    Run* span = Child(p, 1);
    SetRunAttributeString(span->attrs, 45, u"c");
    RunRange out;
    EXPECT_EQ(AdjustForFormatting(R(span, 0, span, -1), out, nullptr), 1);
    EXPECT_EQ(out.start.run, span);
    EXPECT_EQ(out.start.offset, 0);
    EXPECT_EQ(out.end.offset, -1);
    // All the text of a B: the class goes onto the B.
    EXPECT_EQ(AdjustForFormatting(R(bold, 0, bold, -1), out, nullptr), 1);
    EXPECT_EQ(out.start.run, b);
    EXPECT_EQ(out.end.run, b);
    // Part of a text: nothing to adjust, a new wrapper is needed.
    EXPECT_EQ(AdjustForFormatting(R(one, 0, one, 2), out, nullptr), 0);
    factory.DestroyRun(doc);
}

#include "SelectionFakes.h"

namespace {
// <BODY><TABLE><TBODY><TR><TD>a</TD><TD>b</TD></TR><TR><TD>c</TD><TD>d</TD></TR></TBODY></TABLE>
// <DIV>1</DIV><DIV>2</DIV><IMG/><MAP><AREA/><AREA/></MAP></BODY>
struct ItemSelectionTest : ::testing::Test {
    using Run = ::Run;
    RunFactory factory{"_RunFactory_Test", 65536};
    TagId area = TagIdFromName(u"AREA", 0);
    RunList* root = Root(factory, {E(TagIds::BODY, {E(TagIds::TABLE, {E(TagIds::TBODY, {
                                                           E(TagIds::TR, {E(TagIds::TD, {T(u"a")}), E(TagIds::TD, {T(u"b")})}),
                                                           E(TagIds::TR, {E(TagIds::TD, {T(u"c")}), E(TagIds::TD, {T(u"d")})}),
                                                       })}),
                                                       E(TagIds::DIV, {T(u"1")}), E(TagIds::DIV, {T(u"2")}), X(TagIds::IMG),
                                                       E(TagIds::MAP, {X(area), X(area)})})});
    Run* body = Child(root, 0);
    Run* table = Child(body, 0);
    Run* tbody = Child(table, 0);
    std::vector<Run*> cells = {Child(Child(tbody, 0), 0), Child(Child(tbody, 0), 1), Child(Child(tbody, 1), 0),
                               Child(Child(tbody, 1), 1)};
    Run* div1 = Child(body, 1);
    Run* div2 = Child(body, 2);
    Run* img = Child(body, 3);
    Run* map = Child(body, 4);
    FakeItemState cellState{FakeItemState::Cells};
    FakeItemState layerState{FakeItemState::Layers};
    FakeItemState areaState{FakeItemState::Areas};
    ItemSelectionTest() {
        cellState.rows = cellState.columns = 2;
        cellState.items = cells;
        table->SetSelectionData(new FakeSelectionData(&cellState));
        // The design view lists the layers in its own order.
        layerState.items = {div2, div1};
        body->SetSelectionData(new FakeSelectionData(&layerState));
        areaState.items = {Child(map, 1), Child(map, 0)};
        img->SetSelectionData(new FakeSelectionData(&areaState));
    }
    ~ItemSelectionTest() override { factory.DestroyRun(root); }
    static RunRange Whole(Run* r) {
        RunRange range;
        range.InitCoveringRuns(r, r);
        return range;
    }
};
} // namespace

TEST_F(ItemSelectionTest, SeveralSelectedItemsWidenTheRange) {
    struct Case {
        std::set<int> selected;
        bool subSelection;
        int result;
        Run* out;
    } cases[] = {
        {{3}, true, 1, cells[3]},        // one cell: that cell
        {{0, 1}, true, 1, nullptr},      // all of a row's cells: the row
        {{1, 2}, true, 0, tbody},        // cells of two rows: the row group
        {{1, 2}, false, 1, table},       // no sub-selection: the table itself
    };
    for (const Case& c : cases) {
        cellState.selected = c.selected;
        cellState.subSelection = c.subSelection;
        Run* out = nullptr;
        EXPECT_EQ(GetSelectedElement(Whole(table), &out), c.result);
        EXPECT_EQ(out, c.out ? c.out : Child(tbody, 0));
    }
    // Layers are taken in page order, whatever order the design view keeps.
    layerState.selected = {0};
    Run* out = nullptr;
    EXPECT_EQ(GetSelectedElement(Whole(body), &out), 1);
    EXPECT_EQ(out, div2);
    layerState.selected = {0, 1};
    EXPECT_EQ(GetSelectedElement(Whole(body), &out), 0);
    EXPECT_EQ(out, body);
}

TEST_F(ItemSelectionTest, SelectedNodeIsThePartSelectedInTheDesignView) {
    // An image with a selected area of its map stands for that area.
    areaState.singleArea = Child(map, 0);
    EXPECT_EQ(GetSelectedNode(Whole(img), nullptr), Child(map, 0));
    areaState.singleArea = nullptr;
    areaState.selected = {0};
    EXPECT_EQ(GetSelectedNode(Whole(img), nullptr), Child(map, 1));
    areaState.selected.clear();
    EXPECT_EQ(GetSelectedNode(Whole(img), nullptr), img);
    // A table with whole cells selected stands for the first of them.
    cellState.selected = {2, 3};
    EXPECT_EQ(GetSelectedNode(Whole(table), nullptr), cells[2]);
    cellState.subSelection = false;
    EXPECT_EQ(GetSelectedNode(Whole(table), nullptr), table);
    // Anything else is the inspected element.
    RunRange caret;
    caret.Init(Child(div1, 0), 0, Child(div1, 0), 0, 2);
    EXPECT_EQ(GetSelectedNode(caret, nullptr), div1);
}

#include "DocumentModel/TagLibraryServices.h"

TEST_F(SelectionTest, TagDefinitionsNameClassAttributesAndLibraries) {
    // B comes from the built-in HTML library; a custom tag from another one
    // whose class lives in an attribute of its own; P has no definition.
    struct Libraries : TagLibraryManager {
        TagLibraryTag html, custom;
        const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId id) override {
            if (id == TagIds::B) return &html;
            if (id == TagIds::IMG) return &custom;
            return nullptr;
        }
        const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string&) override { return nullptr; }
    } libraries;
    libraries.html.builtinHtmlLibrary = true;
    libraries.custom.classAttrId = 500;
    libraries.custom.styleAttrId = 0;
    SetTagLibraryRegistry(&libraries);
    EXPECT_EQ(GetTagDefinitionAttrId(45, b, nullptr, 7), 45u);
    EXPECT_EQ(GetTagDefinitionAttrId(45, img, nullptr, 7), 500u);
    EXPECT_EQ(GetTagDefinitionAttrId(AttrIds::STYLE, img, nullptr, 7), 0u);
    EXPECT_EQ(GetTagDefinitionAttrId(45, p1, nullptr, 7), 7u);
    EXPECT_EQ(GetTagDefinitionAttrId(162, img, nullptr, 7), 7u);
    EXPECT_EQ(TagDefinitionAttrId(45, nullptr, 9), 9u);
    // A walk stops at the first tag of the built-in HTML library.
    RunScanner walk;
    for (auto& c : walk.callbacks) c = &IsNonHtmlLibraryTag;
    RunRange imgOnly;
    imgOnly.InitCoveringRuns(img, img);
    EXPECT_EQ(RunScanner::Scan(&walk, imgOnly, nullptr), 0);
    RunRange withB;
    withB.Init(p1, 0, p2, -1, 2);
    EXPECT_EQ(RunScanner::Scan(&walk, withB, nullptr), 2);
    SetTagLibraryRegistry(nullptr);
}
