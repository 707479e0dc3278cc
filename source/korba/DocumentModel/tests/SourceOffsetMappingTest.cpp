#include "DocumentModel/HTMLGenContext.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {

struct Encoder : HTMLEntityEncoder {
    const char16_t* EntityNameFor(char16_t c) const override { return c == u'&' ? u"amp" : c == u'<' ? u"lt" : nullptr; }
    bool IsKnownEntityName(const std::u16string& n) const override { return n == u"amp"; }
    int32_t CodePage() const override { return 65001; }
};

struct Rules : ITagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId) const override { return 0; }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
};

struct MappingTest : ::testing::Test {
    using Run = ::Run;
    Encoder encoder;
    Rules rules;
    RunFactory factory{"_RunFactory_Test", 65536};
    // Generated with LF line breaks: <P>ab&amp;c</P><!-- x -->\n
    //                                0  3     10 11 15       25
    RunList* root = Root(factory, {E(TagIds::P, {T(u"ab&c")})});
    Run* p = Child(root, 0);
    Run* text = Child(p, 0);
    RunDirective* comment = nullptr;
    HTMLGenContext g{&rules, &encoder, nullptr, 10, true, false};
    MappingTest() {
        comment = factory.CreateDirective();
        comment->text = u"-- x --";
        Run::AppendChild(root, comment);
        Run::AppendChild(root, factory.CreateText(u"\n"));
    }
    ~MappingTest() override { factory.DestroyRun(root); }
};

} // namespace

TEST_F(MappingTest, CaretsToOffsets) {
    struct Case {
        RunPosition pos;
        uint32_t offset;
    } cases[] = {{{p, 0}, 0},  {{p, 1}, 3},        {{text, 0}, 3},      {{text, 3}, 10},  {{text, -1}, 11},
                 {{p, -1}, 15}, {{p, kInnerEnd}, 11}, {{comment, 0}, 15}, {{comment, -1}, 25}};
    for (auto& c : cases) {
        RunCaret caret{c.pos, c.pos};
        uint32_t s = 0, e = 0;
        ASSERT_TRUE(g.MapRunCaretToSourceOffsets(caret, s, e)) << c.pos.offset;
        EXPECT_EQ(s, c.offset) << c.pos.offset;
        EXPECT_EQ(e, c.offset);
    }
    // A line feed counts two source units with CR LF.
    HTMLGenContext crlf(&rules, &encoder, nullptr, 3338, true, false);
    RunCaret end{RunPosition(Child(root, 2), -1), RunPosition(Child(root, 2), -1)};
    uint32_t s = 0, e = 0;
    ASSERT_TRUE(crlf.MapRunCaretToSourceOffsets(end, s, e));
    EXPECT_EQ(s, 27u);
    // A caret on a run outside the tree is never met.
    RunText* loose = factory.CreateText(u"x");
    RunCaret stray{RunPosition(loose, 0), RunPosition(loose, 0)};
    EXPECT_FALSE(g.MapRunCaretToSourceOffsets(stray, s, e));
    factory.DestroyRun(loose);
}

TEST_F(MappingTest, OffsetsToRanges) {
    RunRange r;
    ASSERT_TRUE(g.MapSourceOffsetsToRange(0, 3, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, p);
    EXPECT_EQ(r.start.offset, 0);
    EXPECT_TRUE(RunPosition::IsSameLocation(r.end, RunPosition(p, 1)));

    // Inside the entity written for the ampersand: just after it, flagged.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(7, 11, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, text);
    EXPECT_EQ(r.start.offset, 3);
    ASSERT_TRUE(g.MapSourceOffsetsToRange(7, 11, r, root, 1, false, false));
    EXPECT_EQ(r.start.offset, 2);  // adjusted back before the ampersand

    // From the middle of the start tag to the middle of the end tag.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(1, 13, r, root, 1, false, true));
    EXPECT_EQ(r.start.run, p);
    EXPECT_EQ(r.start.offset, 0);
    EXPECT_EQ(r.end.run, p);
    EXPECT_EQ(r.end.offset, -1);
    ASSERT_TRUE(g.MapSourceOffsetsToRange(1, 13, r, root, 1, false, false));
    EXPECT_EQ(r.start.offset, 1);
    EXPECT_EQ(r.end.offset, kInnerEnd);

    // A selection of only a comment and white space collapses unless comments are shown.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(15, 26, r, root, 1, false, false));
    EXPECT_TRUE(r.IsCollapsed());
    ASSERT_TRUE(g.MapSourceOffsetsToRange(15, 26, r, root, 1, true, false, 0x08));
    EXPECT_FALSE(r.IsCollapsed());

    // Targets beyond the end map to the end of the last run.
    ASSERT_TRUE(g.MapSourceOffsetsToRange(100, 200, r, root, 0, false, false));
    EXPECT_EQ(r.start.run, Child(root, 2));
    EXPECT_EQ(r.start.offset, -1);
}
