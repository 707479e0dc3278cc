#include "DocumentModel/ReformatSource.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <map>

using namespace testtree;

namespace {

// Tag libraries for these tests: P breaks before and after, indented LI in UL.
struct Libraries : TagLibraryManager {
    std::map<TagId, TagLibraryTag> tags;
    const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId id) override {
        auto it = tags.find(id);
        return it == tags.end() ? nullptr : &it->second;
    }
    const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string&) override { return nullptr; }
};

struct Rules : ITagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId id) const override { return id == TagIds::PRE ? 0x800 : 0; }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
};

struct ReformatTest : ::testing::Test {
    using Run = ::Run;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Rules rules;
    Libraries libraries;
    RunFactory factory{"_RunFactory_Test", 65536};
    ReformatSource source{&profile, &rules, nullptr};
    std::vector<Run*> trees;

    void SetUp() override {
        TagLibraryTag p;
        p.name = u"p";
        p.formatContents = true;
        p.breaks.SetGroup(TagLineBreaks::BeforeTag, 1);
        p.breaks.SetGroup(TagLineBreaks::AfterTag, 1);
        libraries.tags[TagIds::P] = p;
        TagLibraryTag ul = p;
        ul.name = u"ul";
        ul.indentContents = true;
        ul.breaks.SetGroup(TagLineBreaks::BeforeContents, 1);
        ul.breaks.SetGroup(TagLineBreaks::AfterContents, 1);
        libraries.tags[TagIds::UL] = ul;
        TagLibraryTag li = p;
        li.name = u"li";
        libraries.tags[TagIds::LI] = li;
        TagLibraryTag td;
        td.name = u"td";
        td.formatContents = true;
        td.breaks.SetGroup(TagLineBreaks::BeforeContents, 1);
        td.breaks.SetGroup(TagLineBreaks::AfterContents, 1);
        libraries.tags[TagIds::TD] = td;
        SetTagLibraryRegistry(&libraries);
        source.ReadPreferences(true);
    }
    void TearDown() override {
        SetTagLibraryRegistry(nullptr);
        for (Run* t : trees) factory.DestroyRun(t);
    }
    RunList* Tree(std::initializer_list<Spec> children) {
        RunList* r = Root(factory, children);
        trees.push_back(r);
        return r;
    }
};

} // namespace

TEST_F(ReformatTest, WhiteSpaceBeforeARun) {
    RunList* root = Tree({T(u"x\n    "), E(TagIds::P), T(u"y  "), E(TagIds::B)});
    WhiteSpaceBefore w;
    ASSERT_TRUE(source.AnalyseWhiteSpaceBefore(Child(root, 1), w));
    EXPECT_EQ(w.blankText, u"\n    ");
    EXPECT_EQ(w.count, 1);
    EXPECT_EQ(w.indentText, u"    ");
    EXPECT_EQ(w.indentWidth, 4);
    ASSERT_TRUE(source.AnalyseWhiteSpaceBefore(Child(root, 3), w));
    EXPECT_EQ(w.blankText, u"  ");
    EXPECT_EQ(w.count, 0);
    EXPECT_EQ(w.indentText, u"");  // blanks without a line feed do not start a line
    EXPECT_EQ(source.IndentWidth(u"\t  x"), 6);
}

TEST_F(ReformatTest, ExpectedBreaksAndIndent) {
    RunList* root = Tree({E(TagIds::P), E(TagIds::P), E(TagIds::UL, {E(TagIds::LI, {E(TagIds::B)})})});
    Run* second = Child(root, 1);
    EXPECT_EQ(source.ExpectedBreaksBefore(Child(root, 0)), (std::pair<int, int>{0, 0}));  // first content
    EXPECT_EQ(source.ExpectedBreaksBefore(second), (std::pair<int, int>{1, 1}));
    RunAuxAttrs::SetString(second->auxAttrs, AttrIds::OMIT_START_TAG, u"1");
    EXPECT_EQ(source.ExpectedBreaksBefore(second), (std::pair<int, int>{0, 0}));
    Run* ul = Child(root, 2);
    Run* li = Child(ul, 0);
    EXPECT_EQ(source.ExpectedBreaksBefore(li), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(source.ExpectedBreaksBeforeEndTag(ul), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(source.ExpectedIndent(li), (std::pair<int, int>{1, 2}));
    EXPECT_EQ(source.ExpectedIndent(Child(li, 0)), (std::pair<int, int>{1, 2}));
    source.indentOptions |= 2;  // use tabs
    source.indentSize = 1;
    EXPECT_EQ(source.ExpectedIndent(li).second, 4);

    // Ignore In Cell: no breaks at the inner edges of a cell.
    RunList* cell = Tree({E(TagIds::TD, {E(TagIds::P)})});
    Run* td = cell->GetFirstChild();
    EXPECT_EQ(source.ExpectedBreaksBefore(Child(td, 0)), (std::pair<int, int>{0, 0}));
    EXPECT_EQ(source.ExpectedBreaksBeforeEndTag(td), (std::pair<int, int>{0, 0}));
    source.ignoreInCell = false;
    EXPECT_EQ(source.ExpectedBreaksBefore(Child(td, 0)), (std::pair<int, int>{1, 1}));
}

TEST_F(ReformatTest, PreparationRecordsSurplusAndDeficits) {
    RunList* root = Tree({E(TagIds::UL, {T(u"\n      "), E(TagIds::LI), T(u"\n")})});
    Run* ul = root->GetFirstChild();
    Run* li = Child(ul, 1);
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    source.PrepareRange(whole);
    EXPECT_TRUE(li->formatState & ExistedAtFormat);
    EXPECT_TRUE(li->formatState & FormatTolerant);
    EXPECT_FALSE(li->formatState & NeedsFormat);
    EXPECT_EQ(li->formatIndent, 4);          // 6 columns where 2 are required
    EXPECT_EQ(li->formatBreaksBefore, 0);    // one line feed, one required
    EXPECT_EQ(static_cast<RunTag*>(ul)->endFormatBreaksBefore, 0);
    EXPECT_EQ(source.BreakDeficitBefore(li), 0);
    EXPECT_EQ(source.EndTagIndentDelta(ul), 0);

    ReformatSource::ResetRunsExisted(whole, false, true);
    EXPECT_FALSE(li->formatState & (ExistedAtFormat | FormatTolerant));
}

TEST_F(ReformatTest, FormattabilityIsCached) {
    RunList* root = Tree({E(TagIds::PRE, {E(TagIds::B, {T(u"x")})}), E(TagIds::P)});
    Run* pre = root->GetFirstChild();
    Run* b = Child(pre, 0);
    EXPECT_FALSE(source.IsFormattable(pre));
    EXPECT_TRUE(source.IsFormattable(b));
    EXPECT_TRUE(source.InsideNoFormat(RunPosition(Child(b, 0), 0)));
    EXPECT_FALSE(source.InsideNoFormat(RunPosition(Child(root, 1), 1)));
    RunRange r;
    r.Init(pre, 0, pre, -1, 2);
    source.ResetNoFormatCache(r);
    EXPECT_FALSE(b->formatState & NoFormatKnown);
}
