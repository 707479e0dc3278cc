#include "DocumentModel/CollectingScanners.h"
#include "DocumentModel/NeighbourServices.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
struct CollectTest : ::testing::Test {
    using Run = ::Run;
    RunFactory factory{"_RunFactory_Test", 65536};
    RunRange Whole(Run* root) {
        RunRange r;
        r.Init(root, 1, root, kInnerEnd, 2);
        return r;
    }
    std::u16string Names(const RunPtrVector& v) {
        std::u16string s;
        for (size_t i = 0; i < v.Size(); ++i) s += std::u16string(TagNameFromId(v[i]->tagId)) + u" ";
        return s;
    }
};
} // namespace

TEST_F(CollectTest, TagsInReverseOrderAndHead) {
    RunList* root = Root(factory, {E(TagIds::P, {E(TagIds::B)}), E(TagIds::I)});
    CollectTagScanner all;
    all.ScanRange(Whole(root));
    EXPECT_EQ(Names(all.runs), u"I B P ");
    EXPECT_EQ(all.count, 3);
    all.ScanRange(Whole(root));
    EXPECT_EQ(all.count, 6);  // a new scan keeps counting
    factory.DestroyRun(root);

    RunList* doc = Root(factory, {E(TagIds::HEAD, {E(TagIds::STYLE), X(TagIds::LINK)}), E(TagIds::BODY, {E(TagIds::P)})});
    Run* head = Child(doc, 0);
    CollectTagExcludeHeadScanner noHead;
    RunRange inHead;
    inHead.Init(Child(head, 0), 0, Child(head, 1), -1, 2);
    noHead.ScanRange(inHead);
    EXPECT_EQ(noHead.runs.Size(), 0u);
    noHead.ScanRange(Whole(doc));
    EXPECT_EQ(Names(noHead.runs), u"P BODY ");
    factory.DestroyRun(doc);
}

TEST_F(CollectTest, AttributesAndLibraryItems) {
    RunList* root = Root(factory, {E(TagIds::P), X(TagIds::IMG)});
    SetRunAttributeString(Child(root, 1)->attrs, AttrIdFromName(u"data-x", 0, 1), u"");
    CollectDynAttrScanner byAttr(u"data-x");
    byAttr.ScanRange(Whole(root));
    EXPECT_EQ(Names(byAttr.runs), u"IMG ");
    CollectDynAttrScanner unknown(u"never-seen-before-attr");
    EXPECT_GE(unknown.attrId, FirstCustomAttrId);
    unknown.ScanRange(Whole(root));
    EXPECT_EQ(unknown.runs.Size(), 0u);
    factory.DestroyRun(root);

    RunList* doc = Root(factory, {E(TagIds::VX_TEMPLATE, {E(TagIds::VX_LIBITEM, {E(TagIds::VX_LIBITEM)})})});
    RunObject* object = factory.CreateObject(TagIds::LibItem, nullptr, nullptr);
    Run::AppendChild(doc, object);
    CollectObjectScanner items;
    items.ScanRange(Whole(doc));
    ASSERT_EQ(items.runs.Size(), 2u);  // the nested item is not collected
    EXPECT_EQ(items.runs[0], object);
    EXPECT_EQ(items.templateRoot, Child(doc, 0));
    factory.DestroyRun(doc);
}

namespace {
struct Colors : ColorFinderObserver {
    ColorFinder* finder = nullptr;
    std::vector<std::pair<std::u16string, AttrId>> seen;
    bool stopAt = false;
    bool OnColor(const char16_t* text) override {
        seen.emplace_back(text, finder->currentAttrId);
        return stopAt;
    }
};
StyleRunData fakeStyle;
bool FakeStyleValues(StyleRunData* data, bool (*visit)(void*, int, const std::u16string&), void* ctx) {
    if (data != &fakeStyle) return false;
    return visit(ctx, 2, u"12px") || visit(ctx, 11, u"#ff0000");
}
} // namespace

TEST_F(CollectTest, ColorFinder) {
    auto saved = DocumentModelHooks();
    DocumentModelHooks().forEachStyleValue = FakeStyleValues;
    RunList* root = Root(factory, {E(TagIds::BODY, {X(205), X(205), E(TagIds::DIV)})});
    Run* body = Child(root, 0);
    SetRunAttributeString(body->attrs, 340, u"black");  // TEXT
    SetRunAttributeString(body->attrs, 24, u"white");   // BGCOLOR
    SetRunAttributeString(Child(body, 0)->attrs, 217, u"bgcolor");
    SetRunAttributeString(Child(body, 0)->attrs, 361, u"#123456");
    SetRunAttributeString(Child(body, 1)->attrs, 217, u"BGCOLOR");
    Run* div = Child(body, 2);
    SetRunAttributeString(div->attrs, AttrIds::STYLE, u"color:#ff0000");
    div->styleData = &fakeStyle;  // lent for the walk

    ColorFinder finder;
    Colors colors;
    colors.finder = &finder;
    finder.observer = &colors;
    RunRange r;
    r.Init(root, 1, root, kInnerEnd, 2);
    EXPECT_EQ(finder.Scan(r), 0);
    ASSERT_EQ(colors.seen.size(), 4u);
    EXPECT_EQ(colors.seen[0], std::make_pair(std::u16string(u"black"), AttrId(340)));
    EXPECT_EQ(colors.seen[1], std::make_pair(std::u16string(u"white"), AttrId(24)));
    EXPECT_EQ(colors.seen[2].first, u"#123456");
    EXPECT_EQ(colors.seen[3], std::make_pair(std::u16string(u"#ff0000"), AttrId(AttrIds::STYLE)));
    EXPECT_EQ(finder.currentRun, nullptr);

    colors.seen.clear();
    colors.stopAt = true;
    EXPECT_EQ(finder.Scan(r), 2);
    EXPECT_EQ(colors.seen.size(), 1u);
    div->styleData = nullptr;
    factory.DestroyRun(root);
    DocumentModelHooks() = saved;
}
