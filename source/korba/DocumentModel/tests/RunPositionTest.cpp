#include "DocumentModel/RunPosition.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
struct PositionTest : ::testing::Test {
    using Run = ::Run;  // not the test framework's Run()
    RunFactory factory{"_RunFactory_Test", 65536};
    // <P>hello<B>x</B></P><DIV></DIV>tail
    RunList* root = Root(factory, {E(TagIds::P, {T(u"hello"), E(TagIds::B, {T(u"x")})}), E(TagIds::DIV), T(u"tail")});
    Run* p = Child(root, 0);
    Run* hello = Child(p, 0);
    Run* b = Child(p, 1);
    Run* x = Child(b, 0);
    Run* div = Child(root, 1);
    Run* tail = Child(root, 2);
    std::vector<Run*> trees_;
    ~PositionTest() override {
        for (Run* t : trees_) factory.DestroyRun(t);
        factory.DestroyRun(root);
    }

    int Cmp(RunPosition a, RunPosition c) {
        RunPositionPath path;
        int r = 99;
        EXPECT_EQ(path.CompareWith(a, c, &r), 1);
        return r;
    }
};
} // namespace

TEST_F(PositionTest, OffsetForms) {
    EXPECT_EQ(RunPosition(hello, -1).GetNormalizedOffset(), 5);
    EXPECT_EQ(RunPosition(div, kInnerEnd).GetNormalizedOffset(), 1);
    EXPECT_EQ(RunPosition(nullptr, 3).GetNormalizedOffset(), 0);
    EXPECT_EQ(RunPosition(hello, 5).GetForwardOffset(), -1);
    EXPECT_EQ(RunPosition(hello, 4).GetForwardOffset(), 4);
    EXPECT_EQ(RunPosition(div, 1).GetForwardOffset(), kInnerEnd);
    EXPECT_EQ(RunPosition(p, 1).GetForwardOffset(), 1);
}

TEST_F(PositionTest, Leaning) {
    struct Case {
        RunPosition from;
        bool forward;
        Run* run;
        int64_t offset;
    } cases[] = {
        {{hello, -1}, true, b, 0},        {{div, 1}, true, div, kInnerEnd}, {{p, 1}, true, hello, 0},
        {{x, -1}, true, b, kInnerEnd},       {{p, kInnerEnd}, false, b, -1},   {{b, kInnerEnd}, false, x, 1},
        {{b, 0}, false, hello, 5},        {{div, 0}, false, p, -1},         {{tail, -1}, true, root, kInnerEnd},
    };
    for (auto& c : cases) {
        RunPosition pos = c.from;
        c.forward ? pos.LeanForward() : pos.LeanBackward();
        EXPECT_EQ(pos.run, c.run) << Narrow(Dump(c.from.run)) << " " << c.from.offset;
        EXPECT_EQ(pos.offset, c.offset) << Narrow(Dump(c.from.run)) << " " << c.from.offset;
    }
    EXPECT_TRUE(RunPosition::IsSameLocation(RunPosition(hello, -1), RunPosition(b, 0)));
    EXPECT_FALSE(RunPosition::IsSameLocation(RunPosition(hello, 4), RunPosition(b, 0)));
}

TEST_F(PositionTest, Steps) {
    RunPosition pos(p, 0);
    pos.StepForward();
    EXPECT_EQ(pos.run, hello);
    pos.StepForward();
    EXPECT_EQ(pos.run, b);
    pos.Init(div, 0);
    pos.StepForward();
    EXPECT_EQ(pos.offset, kInnerEnd);
    pos.StepBackward();
    EXPECT_EQ(pos.offset, 1);
    pos.Init(b, 0);
    pos.StepBackward();
    EXPECT_EQ(pos.run, hello);
    EXPECT_EQ(pos.offset, 5);
}

TEST_F(PositionTest, ContainersAndEnclosingTags) {
    RunPosition in(x, 0);
    EXPECT_EQ(in.GetContainer(), b);
    EXPECT_EQ(RunPosition(b, 1).GetContainer(), b);
    EXPECT_EQ(RunPosition(b, 0).GetContainer(), p);
    EXPECT_EQ(in.GetRoot(), root);
    EXPECT_EQ(RunPosition::GetAncestorLevel(in, p), 2);
    EXPECT_EQ(RunPosition::GetAncestorLevel(in, div), 0);
    EXPECT_EQ(in.GetEnclosingTag(), b);
    EXPECT_EQ(RunPosition::FindEnclosingTag(in, TagIds::P, false), p);
    TagId set[] = {TagIds::DIV, TagIds::P, kTagIdListEnd};
    TagId stop[] = {TagIds::B, kTagIdListEnd};
    EXPECT_EQ(RunPosition::FindEnclosingInSet(in, set, false), p);
    EXPECT_EQ(RunPosition::FindEnclosingTagUnlessInSet(in, TagIds::P, stop), nullptr);

    RunPosition moved(hello, 4);
    RunPosition::MoveAfterSplit(moved, hello, tail, 2, false);
    EXPECT_EQ(moved.run, tail);
    EXPECT_EQ(moved.offset, 2);
    RunPosition endPos(hello, -1);
    RunPosition::MoveEndTo(endPos, hello, tail);
    EXPECT_EQ(endPos.run, tail);
}

TEST_F(PositionTest, DocumentOrder) {
    EXPECT_EQ(Cmp({hello, -1}, {hello, 7}), 1);
    EXPECT_EQ(Cmp({p, 1}, {x, 0}), -1);
    EXPECT_EQ(Cmp({p, kInnerEnd}, {x, 0}), 1);
    EXPECT_EQ(Cmp({p, 0}, {hello, 0}), -1);
    EXPECT_EQ(Cmp({p, -1}, {hello, 0}), 1);
    EXPECT_EQ(Cmp({hello, 2}, {x, 0}), -1);
    EXPECT_EQ(Cmp({x, 0}, {hello, 2}), 1);
    EXPECT_EQ(Cmp({tail, 1}, {x, 0}), 1);
    EXPECT_EQ(Cmp({div, 0}, {div, 0}), 0);
}

TEST_F(PositionTest, RangeRelations) {
    RunRange whole, inner, later, collapsedAtEnd, overlap;
    whole.Init(hello, 0, tail, 2, 2);
    inner.Init(hello, 1, x, -1, 2);
    later.Init(div, 0, tail, -1, 2);
    collapsedAtEnd.Init(tail, 2, tail, 2, 2);
    overlap.Init(x, 0, tail, 4, 2);
    RunPositionPath path;
    struct Case {
        const RunRange& a;
        const RunRange& b;
        bool inclusive;
        int relation;
    } cases[] = {
        {whole, whole, false, 2}, {whole, inner, false, 0},          {inner, whole, false, 1},
        {inner, later, false, 3}, {later, inner, false, 4},          {collapsedAtEnd, whole, false, 4},
        {collapsedAtEnd, whole, true, 1}, {inner, overlap, false, 5}, {overlap, inner, false, 6},
    };
    for (auto& c : cases) EXPECT_EQ(path.CompareRanges(c.a, c.b, c.inclusive), c.relation);
    EXPECT_TRUE(path.RangesOverlap(inner, overlap));
    EXPECT_FALSE(path.RangesOverlap(inner, later));
    EXPECT_TRUE(path.IsInRange(whole, RunPosition(x, 0), false));
    EXPECT_FALSE(path.IsInRange(inner, RunPosition(tail, 0), true));

    RunRange out;
    RunRange::Intersect(out, inner, later);
    EXPECT_EQ(out.kind, 0);
    RunRange::Intersect(out, inner, overlap);
    EXPECT_EQ(out.start.run, x);
    EXPECT_EQ(out.end.run, x);
    RunRange u = inner;
    RunRange::Union(u, later);
    EXPECT_EQ(u.end.run, tail);
    EXPECT_EQ(u.start.run, hello);
}

TEST_F(PositionTest, RangeBasics) {
    RunRange r;
    r.Init(hello, 3, hello, 1, 2);
    EXPECT_FALSE(r.IsValid());
    r.Init(hello, 3, hello, -1, 2);
    EXPECT_TRUE(r.IsValid());
    EXPECT_TRUE(r.IsNonEmpty());
    int64_t s = 0, len = 0;
    RunRange::GetSpanInRun(r, hello, &s, &len);
    EXPECT_EQ(s, 3);
    EXPECT_EQ(len, 2);
    RunRange::DetachFromRun(r, hello);
    EXPECT_EQ(r.start.run, p);
    EXPECT_EQ(r.start.offset, 1);
    EXPECT_EQ(r.end.run, b);
    RunRange c;
    c.Init(x, 1, x, 1, 1);
    EXPECT_TRUE(c.IsCollapsed());
    c.kind = 0;
    EXPECT_FALSE(c.IsCollapsed());
}

TEST_F(PositionTest, WhitespaceSkipping) {
    RunList* r2 = Root(factory, {T(u"a"), T(u"  "), T(u" \n b"), X(TagIds::BR)});
    RunPosition pos(Child(r2, 0), -1);
    pos.SkipWhitespaceForward();
    EXPECT_EQ(pos.run, Child(r2, 2));
    EXPECT_EQ(pos.offset, 3);
    RunPosition back(Child(r2, 2), 3);
    back.SkipWhitespaceBackward();
    EXPECT_EQ(back.run, Child(r2, 0));
    EXPECT_EQ(back.offset, 1);
    // The character of a no-break-space entity is not white space.
    RunText* nbsp = AsText(Child(r2, 1));
    nbsp->tagId = TextClassEntity;
    RunAuxAttrs::SetString(nbsp->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"&nbsp;");
    pos.Init(nbsp, 0);
    pos.SkipWhitespaceForward();
    EXPECT_EQ(pos.run, nbsp);
    EXPECT_EQ(pos.offset, 0);
    factory.DestroyRun(r2);
}

TEST_F(PositionTest, OmittedTagsAndTranslations) {
    RunAuxAttrs::SetString(p->auxAttrs, AttrIds::OMIT_START_TAG, u"");
    RunRange r;
    r.Init(p, 0, tail, -1, 2);
    RunRange::SkipOmittedTags(r);
    EXPECT_EQ(r.start.run, hello);
    EXPECT_EQ(r.start.offset, 0);

    // A range inside a run whose translation is empty maps to just around it.
    div->translation = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    div->translation->translationOwner = div;
    RunRange t;
    t.Init(div, 1, div, kInnerEnd, 2);
    EXPECT_TRUE(RunRange::MapIntoTranslations(t));
    EXPECT_EQ(t.start.run, p);
    EXPECT_EQ(t.start.offset, -1);
    EXPECT_EQ(t.end.run, tail);
    EXPECT_EQ(t.end.offset, 0);
    Run::AppendChild(div->translation, factory.CreateText(u"shown"));
    t.Init(div, 0, div, -1, 2);
    EXPECT_TRUE(RunRange::MapIntoTranslations(t));
    Run* shown = div->translation->GetFirstChild();
    EXPECT_EQ(t.start.run, shown);
    EXPECT_EQ(t.end.run, shown);
    t.Init(shown, 1, shown, 2, 2);
    EXPECT_TRUE(RunRange::MapOutOfTranslations(t));
    EXPECT_EQ(t.start.run, div);
    EXPECT_EQ(t.start.offset, 0);
    EXPECT_EQ(t.end.offset, -1);
    EXPECT_EQ(TranslatedTreeMode, 0);
}

TEST(RunPtrVector, GrowthAndQueries) {
    RunPtrVector v;
    RunTag a(TagIds::P, nullptr, nullptr), c(TagIds::B, nullptr, nullptr);
    for (int i = 0; i < 16; ++i) v.PushBack(i % 2 ? &c : &a);
    EXPECT_EQ(v.Room(), 16u);
    v.PushBack(&a);
    EXPECT_EQ(v.Room(), 64u);
    EXPECT_EQ(v.Size(), 17u);
    EXPECT_EQ(RunPtrVector::FindLast(v, RunKindTag, TagIds::B, nullptr), v.begin + 15);
    EXPECT_EQ(v.RemoveAt(v.begin + 1), &c);
    EXPECT_EQ(v.Size(), 16u);
    EXPECT_EQ(v.RemoveAt(v.begin + 40), nullptr);
    v.Reverse();
    EXPECT_EQ(v[15], &a);
    EXPECT_EQ(RunPtrVector::PrevFrom(v, v.begin), nullptr);
    EXPECT_EQ(RunPtrVector::NextFrom(v, v.usedEnd - 1), nullptr);
}

TEST_F(PositionTest, ChainBuilders) {
    RunPtrVector opened, closed, chain;
    RunPtrVector::PushContainersOpenedAfter(opened, RunPosition(root, 1));
    ASSERT_EQ(opened.Size(), 1u);
    EXPECT_EQ(opened[0], p);
    RunPtrVector::PushContainersClosedBefore(closed, RunPosition(div, 0));
    ASSERT_EQ(closed.Size(), 2u);
    EXPECT_EQ(closed[0], p);
    EXPECT_EQ(closed[1], b);
    RunPtrVector::PushAncestors(chain, x, root);
    EXPECT_EQ(chain.Size(), 2u);
}

TEST_F(PositionTest, LineBreakMovesToTheStartOfText) {
    // "ab\n  cd": the break and its indentation lead; the text before it follows with a space.
    RunList* r = Root(factory, {T(u"ab\n  cd"), T(u"\n x")});
    RunText* first = AsText(Child(r, 0));
    RunRange ends;
    ends.Init(first, 1, first, 6, 2);
    int64_t breakLength = 0;
    ASSERT_TRUE(first->MoveLineBreakToStart(&breakLength, false, &ends));
    EXPECT_EQ(first->Text(), u"\n  ab cd");
    EXPECT_EQ(breakLength, 3);
    EXPECT_EQ(ends.start.offset, 4);  // between a and b, as before
    EXPECT_EQ(ends.end.offset, 7);    // between c and d, as before

    // No line feed of its own: the leading white space of the next run is pulled in.
    RunText* plain = AsText(Root(factory, {T(u"yz"), T(u"\t\nq")})->GetFirstChild());
    trees_.push_back(plain->GetParent());
    RunText* next = AsText(plain->GetNextSibling());
    RunRange nextEnds;
    nextEnds.Init(next, 3, plain, 1, 2);
    ASSERT_TRUE(plain->MoveLineBreakToStart(&breakLength, true, &nextEnds));
    EXPECT_EQ(plain->Text(), u"\t\nyz");
    EXPECT_EQ(next->Text(), u" q");
    EXPECT_EQ(breakLength, 2);
    EXPECT_EQ(nextEnds.start.offset, 2);  // after q, as before
    EXPECT_EQ(nextEnds.end.offset, 3);
    EXPECT_FALSE(next->MoveLineBreakToStart(&breakLength, false, nullptr));
    factory.DestroyRun(r);
}
