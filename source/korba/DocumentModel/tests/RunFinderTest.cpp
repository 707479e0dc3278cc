#include "DocumentModel/RunFinder.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {
struct FinderTest : ::testing::Test, Forest {
    using Run = ::Run;
};

struct Definition : ITagDefinition {
    std::vector<std::u16string> AttributeNamesInOrder() const override { return {u"src", u"alt", u"width"}; }
};
} // namespace

TEST_F(FinderTest, RangeTests) {
    EXPECT_EQ(RangeIsInlineTextOnly(Inside(Tree({T(u"a"), E(TagIds::B, {T(u"b")})}))), 1);
    EXPECT_EQ(RangeIsInlineTextOnly(Inside(Tree({T(u"a"), E(TagIds::P, {T(u"b")})}))), 0);
    Run* text = Tree({T(u"x")})->GetFirstChild();
    RunRange empty;
    empty.Init(text, -1, text, -1, 2);
    EXPECT_EQ(RangeIsInlineTextOnly(empty), 1);

    RunList* doc = Tree({E(TagIds::DIV, {T(u"a"), E(TagIds::SPAN)}), E(TagIds::VX_EDITABLE)});
    EXPECT_EQ(FindFirstTagInRange(Inside(doc), TagIds::SPAN), Child(Child(doc, 0), 1));
    EXPECT_EQ(FindFirstTagInRange(Inside(doc), TagIds::TABLE), nullptr);
    EXPECT_EQ(RangeContainsTemplateMarkup(Inside(doc)), 1);
    EXPECT_EQ(RangeContainsTemplateMarkup(Inside(Child(doc, 0))), 0);
    EXPECT_TRUE(RangeContainsListedTag(Inside(doc), nullptr));
    bool form = true;
    EXPECT_FALSE(ContainerHasListedTag(Child(doc, 0), nullptr, &form));
    EXPECT_FALSE(form);
    EXPECT_EQ(ContentIsWhitespaceAndInline(Tree({E(TagIds::P, {T(u"  "), E(TagIds::B)})})->GetFirstChild(), nullptr), 1);
    EXPECT_EQ(ContentIsWhitespaceAndInline(Tree({E(TagIds::P, {T(u"x")})})->GetFirstChild(), nullptr), 0);

    // White space between inline elements is not visible content; text is.
    EXPECT_FALSE(RangeHasVisibleContent(Inside(Tree({E(TagIds::B), T(u" \n"), E(TagIds::I)})), nullptr, nullptr));
    EXPECT_TRUE(RangeHasVisibleContent(Inside(Tree({E(TagIds::SPAN, {T(u"x")})})), nullptr, nullptr));
    EXPECT_TRUE(RangeHasVisibleContent(Inside(Tree({X(TagIds::BR)})), nullptr, nullptr));
    auto everythingPositioned = [](void*, Run*) { return true; };
    EXPECT_TRUE(RangeHasVisibleContent(Inside(Tree({E(TagIds::DIV)})), everythingPositioned, nullptr));
}

TEST_F(FinderTest, ContentPositionsAndListedTagEdges) {
    RunList* doc = Tree({T(u"  "), E(TagIds::B, {T(u"x")}), E(TagIds::TABLE)});
    RunPosition out;
    FindFirstContentPosition(out, Inside(doc), nullptr);
    EXPECT_EQ(out.run, Child(Child(doc, 1), 0));
    EXPECT_EQ(out.offset, 0);
    RunList* cell = Tree({E(TagIds::TD, {E(TagIds::B, {T(u"x")}), T(u" ")})});
    Run* td = cell->GetFirstChild();
    Run* x = Child(Child(td, 0), 0);
    EXPECT_TRUE(IsAtEndOfListedTag(RunPosition(x, -1), nullptr));
    EXPECT_TRUE(IsAtStartOfListedTag(RunPosition(x, 0), nullptr));
    EXPECT_FALSE(IsAtStartOfListedTag(RunPosition(x, 1), nullptr));
    EXPECT_EQ(GetNearestTableCell(RunPosition(x, 0)), td);
}

TEST_F(FinderTest, Classification) {
    RunList* doc = Tree({E(TagIds::TD, {E(87)}), E(87), E(TagIds::P, {T(u" ")}), E(TagIds::A)});
    EXPECT_TRUE(IsParagraphLikeElement(Child(Child(doc, 0), 0)));
    EXPECT_FALSE(IsParagraphLikeElement(Child(doc, 1)));
    Run* p = Child(doc, 2);
    EXPECT_TRUE(IsEmptyParagraph(p));
    RunAuxAttrs::SetString(p->auxAttrs, 399, u"1");
    EXPECT_FALSE(IsEmptyParagraph(p));
    RunAuxAttrs::SetString(p->auxAttrs, AttrIds::OMIT_START_TAG, u"1");
    RunAuxAttrs::SetString(p->auxAttrs, AttrIds::OMIT_END_TAG, u"1");
    EXPECT_TRUE(IsImplicitElement(p));
    Run* a = Child(doc, 3);
    EXPECT_FALSE(IsNamedAnchor(a));
    SetRunAttributeString(a->attrs, AttrIds::id, u"top");
    EXPECT_TRUE(IsNamedAnchor(a));
    EXPECT_TRUE(IsSectioningTagId(TagIds::NAV));
    EXPECT_TRUE(IsStructuralElement(Child(doc, 0)));
}

TEST_F(FinderTest, NamesAndSelectorPaths) {
    RunList* doc = Tree({E(TagIds::BODY, {E(TagIds::P), E(TagIds::DIV), E(TagIds::P, {E(TagIds::SPAN)})})});
    Run* body = doc->GetFirstChild();
    EXPECT_EQ(BuildCssSelectorPath(Child(body, 1)), u"body>div:nth-of-type(1)");
    Run* span = Child(Child(body, 2), 0);
    EXPECT_EQ(BuildCssSelectorPath(span), u"body>p:nth-of-type(2)>span:nth-of-type(1)");
    SetRunAttributeString(Child(body, 2)->attrs, AttrIds::id, u"main");
    EXPECT_EQ(BuildCssSelectorPath(span), u"#main>span:nth-of-type(1)");
    EXPECT_EQ(BuildCssSelectorPath(nullptr), u"");
    EXPECT_EQ(BuildCssSelectorPath(Tree({E(TagIds::P)})->GetFirstChild()), u"");

    RunList* form = Tree({X(TagIds::INPUT), X(TagIds::INPUT)});
    Run* radio = Child(form, 0);
    Run* box = Child(form, 1);
    for (Run* r : {radio, box}) {
        SetRunAttributeString(r->attrs, 217, u"n");
        SetRunAttributeString(r->attrs, AttrIds::id, u"i");
    }
    SetRunAttributeString(radio->attrs, 352, u"Radio");
    EXPECT_EQ(std::u16string(GetFormElementName(radio, true)), u"n");
    EXPECT_EQ(std::u16string(GetFormElementName(box, true)), u"i");
    EXPECT_EQ(std::u16string(GetFormElementName(box, false)), u"n");

    struct Case {
        const char16_t* text;
        int valid;
    } ids[] = {{u"a-.:_9", 1}, {u"9a", 0}, {u"a b", 0}, {u"", 1}};
    for (auto& c : ids) EXPECT_EQ(IsValidIdValue(c.text, true), c.valid);

    RunAttrs anchor;
    SetAnchorNameAndId(anchor, u"top", true, false);
    EXPECT_EQ(RunAttrs::Count(anchor.entries), 2);
}

TEST_F(FinderTest, AttributeOrderFromTheDefinition) {
    RunAttrs list;
    for (auto [id, v] : {std::pair<AttrId, const char16_t*>{369, u"10"}, {9, u"a"}, {45, u"c"}, {326, u"s"}})
        SetRunAttributeString(list, id, v);
    Definition def;
    list.added = 0;
    EXPECT_EQ(OrderByDefinition(list, &def), 1);  // already in order: untouched
    EXPECT_EQ(list.entries[0].id, 369u);
    list.added = 1;
    EXPECT_EQ(OrderByDefinition(list, nullptr), 0);
    EXPECT_EQ(OrderByDefinition(list, &def), 1);
    std::vector<AttrId> order;
    const RunAttrs::Entry* it = list.entries;
    AttrId id;
    AttrValueHandle v;
    while (RunAttrs::NextKeyValue(it, id, v)) order.push_back(id);
    EXPECT_EQ(order, (std::vector<AttrId>{326, 9, 369, 45}));
    EXPECT_EQ(list.added, 0);
    EXPECT_EQ(std::u16string(GetPooledString(FindAttrHandle(326, kNoAttrValue, list.entries), u"")), u"s");
}

TEST_F(FinderTest, WordBounds) {
    struct Case {
        const char16_t* text;
        int64_t caret, start, end;
    } cases[] = {
        {u"hello world", 2, 0, 5},
        {u"hello world", 7, 6, 11},
        {u"don't stop", 1, 0, 5},
        {u"abc\u30AB\u30BF\u30AB\u30CA", 1, 0, 3},
        {u"\u30AB\u30BF\u30FC\u3072", 1, 0, 3},  // the prolonged mark joins the katakana word
        {u"x, y", 0, 0, 1},
    };
    for (auto& c : cases) {
        RunList* root = Tree({T(c.text)});
        Run* t = root->GetFirstChild();
        RunPosition s, e;
        FindWordBounds(RunPosition(root, 1), RunPosition(root, kInnerEnd), RunPosition(t, c.caret), s, e, true, nullptr);
        EXPECT_EQ(s.offset, c.start) << c.caret;
        EXPECT_EQ(e.offset, c.end) << c.caret;
    }
    // Inline elements do not end a word; a block does when staying inline.
    RunList* doc = Tree({T(u"foo"), E(TagIds::B, {T(u"bar")}), T(u"baz"), E(TagIds::P, {T(u"qux")})});
    Run* bar = Child(Child(doc, 1), 0);
    RunPosition s, e;
    FindWordBounds(RunPosition(doc, 1), RunPosition(doc, kInnerEnd), RunPosition(bar, 1), s, e, true, nullptr);
    EXPECT_EQ(s.run, Child(doc, 0));
    EXPECT_EQ(s.offset, 0);
    EXPECT_EQ(e.run, Child(doc, 2));
    EXPECT_EQ(e.offset, 3);
    FindWordBounds(RunPosition(doc, 1), RunPosition(doc, kInnerEnd), RunPosition(bar, 1), s, e, false, nullptr);
    EXPECT_EQ(e.run, Child(Child(doc, 3), 0));
}

#include "DocumentModel/NeighbourServices.h"

TEST_F(FinderTest, AliasedListedTags) {
    auto saved = DocumentModelHooks();
    DocumentModelHooks().hasTagAliasRecord = [](uint64_t id) { return id == TagIds::SECTION; };
    RunList* doc = Tree({E(TagIds::SECTION, {E(TagIds::DIV)}), E(TagIds::ARTICLE, {E(TagIds::P)})});
    EXPECT_TRUE(RangeHasAliasedListedTag(Inside(Child(doc, 0)), nullptr));   // DIV's ancestor SECTION
    EXPECT_FALSE(RangeHasAliasedListedTag(Inside(Child(doc, 1)), nullptr));
    DocumentModelHooks() = saved;
}
