#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/RunRegistry.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <vector>

using namespace testtree;

namespace {
struct FactoryTest : ::testing::Test {
    using Run = ::Run;  // not the test framework's Run()
    RunFactory factory{"_RunFactory_Test", 65536};
};
} // namespace

TEST_F(FactoryTest, DeadRunsAreReusedWithANewGeneration) {
    RunText* t = factory.CreateText(u"abc");
    ASSERT_TRUE(t);
    t->pinCount = 3;
    void* memory = t;
    RunSerial before = t->serial;
    factory.DestroyRun(t);
    EXPECT_EQ(t->kind, RunKindDead);  // memory stays readable for guards
    EXPECT_NE(t->serial, before);
    EXPECT_FALSE(IsLiveRun(memory));
    RunText* again = factory.CreateText(nullptr);
    EXPECT_EQ(static_cast<void*>(again), memory);
    EXPECT_EQ(again->serial.generation, before.generation + 1);
    EXPECT_EQ(again->pinCount, 3);
    EXPECT_EQ(again->length, 0);
    EXPECT_TRUE(IsLiveRun(again));
    factory.DestroyRun(again);
}

TEST_F(FactoryTest, TrimKeepsPinnedDeadRuns) {
    RunTag* pinned = factory.CreateTag(TagIds::P, nullptr, nullptr);
    RunTag* loose = factory.CreateTag(TagIds::P, nullptr, nullptr);
    pinned->pinCount = 2;
    size_t blocks = factory.Blocks().BlockCount();
    factory.DestroyRun(pinned);
    factory.DestroyRun(loose);
    EXPECT_EQ(factory.PooledCount(RunKindTag), 2u);
    factory.TrimPools();
    EXPECT_EQ(factory.PooledCount(RunKindTag), 1u);
    EXPECT_EQ(factory.Blocks().BlockCount(), blocks - 1);
    EXPECT_EQ(pinned->pinCount, 2);
}

TEST(RunFactoryMemory, LiveAddressesAreExactlyTheFactorysLiveRuns) {
    RunTag* kept = nullptr;
    const void* gone = nullptr;
    {
        RunFactory factory{"_RunFactory_Memory", 4096};
        RunText* t = factory.CreateText(nullptr);  // no text buffer: its block is given back raw below
        RunTag* tag = factory.CreateTag(TagIds::P, nullptr, nullptr);
        EXPECT_TRUE(IsLiveRun(t));
        EXPECT_TRUE(IsLiveRun(tag));
        EXPECT_FALSE(IsLiveRun(reinterpret_cast<const char*>(tag) + 8));  // inside a run, not at its start
        EXPECT_FALSE(IsLiveRun(reinterpret_cast<const char*>(tag) + sizeof(RunTag)));  // not handed out yet

        // Many runs span several chunks; each stays live until destroyed.
        std::vector<RunText*> many;
        for (int i = 0; i < 500; ++i) many.push_back(factory.CreateText(u"y"));
        for (RunText* r : many) ASSERT_TRUE(IsLiveRun(r));
        for (RunText* r : many) factory.DestroyRun(r);
        for (RunText* r : many) ASSERT_FALSE(IsLiveRun(r));

        // A trimmed slot is given out again, to a run of the same size.
        factory.DestroyRun(tag);
        size_t blocks = factory.Blocks().BlockCount();
        factory.TrimPools();
        EXPECT_EQ(factory.Blocks().BlockCount(), blocks - 501);
        EXPECT_FALSE(IsLiveRun(tag));
        kept = factory.CreateTag(TagIds::DIV, nullptr, nullptr);
        EXPECT_EQ(kept, tag);
        EXPECT_TRUE(IsLiveRun(kept));
        gone = t;
        factory.Blocks().Free(t);  // a live block is given back only once
        factory.Blocks().Free(t);
        EXPECT_EQ(factory.Blocks().BlockCount(), blocks - 501);
    }
    // The factory's end takes its memory out of the registry.
    EXPECT_FALSE(IsLiveRun(kept));
    EXPECT_FALSE(IsLiveRun(gone));
}

TEST_F(FactoryTest, CreationDetails) {
    RunEmptyTag* br = factory.CreateEmptyTag(TagIds::BR, nullptr, nullptr, 1);
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(br->auxAttrs, AttrIds::START_TAG_TRAILER, u"")), u" /");
    RunObject* obj = factory.CreateObject(TagIds::CustomObj, nullptr, nullptr);
    EXPECT_EQ(obj->modelTagId, TagIds::Any);
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    EXPECT_EQ(root->kind, RunKindList);
    for (Run* r : {static_cast<Run*>(br), static_cast<Run*>(obj), static_cast<Run*>(root)}) factory.DestroyRun(r);
}

TEST_F(FactoryTest, CloneRunArgumentsAndLiveIds) {
    Run* out = reinterpret_cast<Run*>(1);
    EXPECT_EQ(factory.CloneRun(nullptr, &out, 1, 0), E_INVALIDARG);
    RunTag* p = factory.CreateTag(TagIds::P, nullptr, nullptr);
    EXPECT_EQ(factory.CloneRun(p, nullptr, 1, 0), E_INVALIDARG);
    for (int8_t bad : {0, 9}) {
        p->kind = bad;
        EXPECT_EQ(factory.CloneRun(p, &out, 1, 0), E_INVALIDARG);
    }
    p->kind = 8;
    EXPECT_EQ(factory.CloneRun(p, &out, 1, 0), E_FAIL);
    EXPECT_EQ(out, nullptr);
    p->kind = RunKindTag;

    Run::AppendChild(p, factory.CreateText(u"hi"));
    Run* copy = nullptr;
    ASSERT_EQ(factory.CloneRun(p, &copy, 1, 1), S_OK);
    EXPECT_EQ(Dump(copy), u"<P>hi</P>");
    EXPECT_EQ(std::u16string(GetPooledString(FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue,
                                                              copy->attrs.entries), u"")),
              LiveEditTagId(p));
    EXPECT_EQ(LiveEditTagId(p).size(), 16u);
    // Text copies and library items get no live id.
    EXPECT_EQ(FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue, copy->GetFirstChild()->attrs.entries),
              kNoAttrValue);
    RunObject* lib = factory.CreateObject(TagIds::LibItem, nullptr, nullptr);
    Run* libCopy = nullptr;
    ASSERT_EQ(factory.CloneRun(lib, &libCopy, 1, 1), S_OK);
    EXPECT_EQ(FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue, libCopy->attrs.entries), kNoAttrValue);
    Run* shallow = nullptr;
    ASSERT_EQ(factory.CloneRun(p, &shallow, 0, 0), S_OK);
    EXPECT_EQ(Dump(shallow), u"<P></P>");
    for (Run* r : {static_cast<Run*>(p), copy, static_cast<Run*>(lib), libCopy, shallow}) factory.DestroyRun(r);
}

TEST_F(FactoryTest, DestroyRunTakesDescendantsAndTranslation) {
    RunList* root = Root(factory, {E(TagIds::DIV, {T(u"a"), E(TagIds::P, {T(u"b"), X(TagIds::BR)}), T(u"c")})});
    Run* div = root->GetFirstChild();
    div->translation = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    div->translation->translationOwner = div;
    Run::AppendChild(div->translation, factory.CreateText(u"t"));
    EXPECT_EQ(factory.DestroyDescendants(AsText(div->GetFirstChild())), S_FALSE);
    factory.DestroyRun(div);
    EXPECT_TRUE(root->HasNoChildren());
    EXPECT_EQ(factory.PooledCount(RunKindText), 4u);
    EXPECT_EQ(factory.PooledCount(RunKindTag), 2u);
    EXPECT_EQ(factory.PooledCount(RunKindList), 1u);
    factory.DestroyRun(root);
}

TEST_F(FactoryTest, DestroyedDescendantsComeBackInTreeOrder) {
    // A container goes back before what it held, so that building a like
    // tree again takes the same memory in the same order.
    RunList* root = Root(factory, {E(TagIds::DIV, {T(u"a"), E(TagIds::P, {T(u"b"), E(TagIds::B, {T(u"c")})}), T(u"d")}),
                                   E(TagIds::UL, {T(u"e")})});
    std::vector<Run*> tags, texts;
    Run* r = root->GetFirstChild();
    while (r) {
        (r->kind == RunKindTag ? tags : texts).push_back(r);
        if (Run* c = r->GetFirstChild()) {
            r = c;
            continue;
        }
        while (r && !r->GetNextSibling()) r = r->parent == root ? nullptr : r->parent;
        if (r) r = r->GetNextSibling();
    }
    ASSERT_EQ(tags.size(), 4u);
    ASSERT_EQ(texts.size(), 5u);
    factory.DestroyDescendants(root);
    EXPECT_TRUE(root->HasNoChildren());
    for (Run* tag : tags) EXPECT_EQ(static_cast<Run*>(factory.CreateTag(TagIds::DIV, nullptr, nullptr)), tag);
    for (Run* text : texts) EXPECT_EQ(static_cast<Run*>(factory.CreateText(u"x")), text);
    factory.DestroyRun(root);  // the runs taken above are not linked: they go one by one
    for (Run* run : tags) factory.DestroyRun(run);
    for (Run* run : texts) factory.DestroyRun(run);
}

TEST_F(FactoryTest, SplitTextRun) {
    RunList* root = Root(factory, {T(u"hello")});
    RunText* t = AsText(root->GetFirstChild());
    t->formatState |= ExistedAtFormat;
    EXPECT_EQ(factory.SplitTextRun(t, 5), nullptr);
    EXPECT_EQ(factory.SplitTextRun(t, 9), nullptr);
    EXPECT_EQ(t->Text(), u"hello");
    RunText* n = factory.SplitTextRun(t, 2);
    ASSERT_TRUE(n);
    EXPECT_EQ(Dump(root), u"hello");
    EXPECT_EQ(t->Text(), u"he");
    EXPECT_EQ(n->Text(), u"llo");
    EXPECT_TRUE(n->formatState & ExistedAtFormat);
    RunText* empty = factory.CreateText(nullptr);
    EXPECT_EQ(factory.SplitTextRun(empty, 0), nullptr);
    factory.DestroyRun(empty);
    factory.DestroyRun(root);
}

TEST_F(FactoryTest, InsertRunAtPositionMergesUpToTheLimit) {
    struct Case {
        int length;
        int64_t offset;
        HRESULT result;
        int runs;  // text runs in the parent afterwards
    } cases[] = {{2047, 3, S_FALSE, 1}, {2048, 3, S_OK, 3}, {2048, -1, S_OK, 2}, {2048, 0, S_OK, 2},
                 {2048, 5000, E_FAIL, 1}};
    for (const auto& c : cases) {
        std::u16string long_(static_cast<size_t>(c.length), u'x');
        RunList* root = Root(factory, {T(long_.c_str())});
        RunText* x = factory.CreateText(u"ab");
        RunPosition pos(root->GetFirstChild(), c.offset);
        EXPECT_EQ(factory.InsertRunAtPosition(pos, x), c.result) << c.length << "@" << c.offset;
        int runs = 0;
        for (Run* r = root->GetFirstChild(); r; r = r->GetNextSibling()) ++runs;
        EXPECT_EQ(runs, c.runs) << c.length << "@" << c.offset;
        if (c.result == S_FALSE) EXPECT_EQ(pos.offset, 5);
        if (c.result == S_OK) EXPECT_EQ(pos.run, x);
        if (c.result == E_FAIL) factory.DestroyRun(x);
        factory.DestroyRun(root);
    }
}

TEST_F(FactoryTest, InsertRunNeverMergesEntities) {
    RunList* root = Root(factory, {T(u"a")});
    RunText* entity = AsText(root->GetFirstChild());
    entity->tagId = TextClassEntity;
    RunPosition pos(entity, -1);
    RunText* x = factory.CreateText(u"b");
    EXPECT_EQ(factory.InsertRunAtPosition(pos, x), S_OK);
    EXPECT_EQ(entity->GetNextSibling(), x);
    // Into a container: inner start and inner end.
    RunTag* p = factory.CreateTag(TagIds::P, nullptr, nullptr);
    Run::AppendChild(root, p);
    RunPosition inner(p, 1);
    factory.InsertRunAtPosition(inner, factory.CreateEmptyTag(TagIds::BR, nullptr, nullptr, 0));
    RunPosition end(p, kInnerEnd);
    factory.InsertRunAtPosition(end, factory.CreateTag(TagIds::B, nullptr, nullptr));
    EXPECT_EQ(end.offset, 1);
    EXPECT_EQ(Dump(root), u"ab<P><BR/><B></B></P>");
    factory.DestroyRun(root);
}

TEST_F(FactoryTest, SplitElementAndPositions) {
    RunList* root = Root(factory, {E(TagIds::P, {T(u"one"), X(TagIds::BR), T(u"two")})});
    Run* p = root->GetFirstChild();
    SetRunAttributeString(p->attrs, AttrIds::id, u"x");
    SetRunAttributeString(p->attrs, 45, u"c");
    Run* br = Child(p, 1);
    EXPECT_EQ(factory.SplitElement(p, nullptr, nullptr, 0), nullptr);
    Run* copy = factory.SplitElement(p, br, br->GetNextSibling(), 0);
    ASSERT_TRUE(copy);
    EXPECT_EQ(Dump(root), u"<P>one<BR/></P><P>two</P>");
    EXPECT_EQ(FindAttrHandle(AttrIds::id, kNoAttrValue, copy->attrs.entries), kNoAttrValue);
    EXPECT_NE(FindAttrHandle(45, kNoAttrValue, copy->attrs.entries), kNoAttrValue);

    // Splitting inside a text run splits the text and the element.
    RunPosition pos(Child(p, 0), 1);
    RunRange split;
    Run* second = factory.SplitAtPosition(pos, 0, &split);
    EXPECT_EQ(Dump(root), u"<P>o</P><P>ne<BR/></P><P>two</P>");
    EXPECT_EQ(second, Child(root, 1));
    EXPECT_EQ(pos.run, p);
    EXPECT_EQ(pos.offset, -1);
    EXPECT_EQ(split.kind, 2);

    // An empty container's inner start without force: the container itself, before it.
    RunTag* empty = factory.CreateTag(TagIds::DIV, nullptr, nullptr);
    Run::AppendChild(root, empty);
    RunPosition inner(empty, 1);
    EXPECT_EQ(factory.SplitAtPosition(inner, 0, nullptr), empty);
    EXPECT_EQ(inner.run, empty);
    EXPECT_EQ(inner.offset, 0);
    factory.DestroyRun(root);
}

namespace {
bool noSpacePreference = false;
std::vector<std::u16string> styleCalls;
bool SetProperty(Run*, const char16_t* property, const char16_t* value) {
    styleCalls.push_back(std::u16string(property) + u"=" + value);
    return true;
}
bool PropertyEquals(Run*, const char16_t*, const char16_t* value) { return std::u16string(value) == u"0"; }
bool AllowNoSpace() { return noSpacePreference; }
} // namespace

TEST_F(FactoryTest, SplitElementFollowsTheVerticalSpacePreference) {
    auto& hooks = DocumentModelHooks();
    auto saved = hooks;
    hooks.setInlineStyleProperty = SetProperty;
    hooks.inlineStylePropertyEquals = PropertyEquals;
    hooks.allowBlocksWithNoVerticalSpace = AllowNoSpace;
    for (bool pref : {true, false}) {
        noSpacePreference = pref;
        styleCalls.clear();
        RunList* root = Root(factory, {E(TagIds::P, {T(u"a"), T(u"b")})});
        Run* p = root->GetFirstChild();
        factory.SplitElement(p, Child(p, 0), Child(p, 1), 0);
        if (pref)
            EXPECT_EQ(styleCalls, (std::vector<std::u16string>{u"margin-top=0", u"margin-bottom=0"}));
        else
            EXPECT_EQ(styleCalls, (std::vector<std::u16string>{u"margin-top=", u"margin-bottom="}));
        factory.DestroyRun(root);
    }
    hooks = saved;
}

#include "DocumentModel/ValidRunPtr.h"

TEST_F(FactoryTest, GuardsNoticeRecycling) {
    RunText* t = factory.CreateText(u"a");
    {
        ValidRunPtr<Run> guard(t);
        ValidRunPtr<Run> second(t);
        EXPECT_EQ(t->pinCount, 2);
        EXPECT_TRUE(guard.IsValid());
        EXPECT_FALSE(guard.DiffersFrom(t));
        factory.DestroyRun(t);
        RunText* reused = factory.CreateText(u"b");
        ASSERT_EQ(static_cast<Run*>(reused), static_cast<Run*>(t));  // same memory, another run
        EXPECT_FALSE(guard.IsValid());
        EXPECT_EQ(guard.Get(), nullptr);
        EXPECT_TRUE(guard.DiffersFrom(reused));
        EXPECT_FALSE(guard.DiffersFrom(nullptr));
        EXPECT_EQ(reused->pinCount, 2);  // pins belong to the memory
        guard.Assign(nullptr);
        EXPECT_EQ(reused->pinCount, 1);
        factory.DestroyRun(reused);
    }
    EXPECT_EQ(t->pinCount, 0);

    RunText* u = factory.CreateText(u"c");
    ValidRunPtr<Run> held(u);
    RunGuardsSuspended = true;
    RunText* other = factory.CreateText(u"d");
    EXPECT_EQ(held.Assign(other), u);  // nothing changes while suspended
    EXPECT_FALSE(held.IsValid());
    EXPECT_EQ(other->pinCount, 0);
    RunGuardsSuspended = false;
    EXPECT_TRUE(held.IsValid());
    held.Assign(nullptr);
    EXPECT_EQ(u->pinCount, 0);
    factory.DestroyRun(u);
    factory.DestroyRun(other);
}
