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

TEST_F(FinderTest, EmptyParagraphNeedsOnlyWhiteSpaceAndNoMarks) {
    RunList* doc = Tree({E(TagIds::P, {T(u"x")}), E(TagIds::P, {T(u" "), T(u"\n")}), E(TagIds::P),
                         E(TagIds::DIV, {T(u" ")}), E(TagIds::TD, {E(87, {T(u" ")})}), X(TagIds::BR)});
    EXPECT_FALSE(IsEmptyParagraph(Child(doc, 0)));  // content
    Run* spaces = Child(doc, 1);
    EXPECT_TRUE(IsEmptyParagraph(spaces));
    EXPECT_TRUE(IsEmptyParagraph(Child(doc, 2)));   // no children at all
    EXPECT_FALSE(IsEmptyParagraph(Child(doc, 3)));  // not paragraph-like
    EXPECT_TRUE(IsEmptyParagraph(Child(Child(doc, 4), 0)));  // the cell's FONT counts as one
    EXPECT_FALSE(IsEmptyParagraph(Child(doc, 5)));
    EXPECT_FALSE(IsEmptyParagraph(nullptr));
    // Either mark, anywhere in the list, keeps it; removing it again frees it.
    RunAuxAttrs::SetString(spaces->auxAttrs, AttrIds::ORIG_START_TAG_NAME, u"p");
    RunAuxAttrs::SetString(spaces->auxAttrs, AttrIds::OMIT_END_TAG, u"1");
    EXPECT_FALSE(IsEmptyParagraph(spaces));
    RunAuxAttrs::Remove(spaces->auxAttrs, AttrIds::OMIT_END_TAG);
    EXPECT_TRUE(IsEmptyParagraph(spaces));
    RunAuxAttrs::SetString(spaces->auxAttrs, 399, u"1");
    EXPECT_FALSE(IsEmptyParagraph(spaces));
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

#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/NeighbourServices.h"
#include "HtmlPageParser.h"

namespace {
// The document's side of a locked region: its locked object and its parser.
struct LockedDocument {
    RunFactory* factory = nullptr;
    Run* locked = nullptr;
};
LockedDocument* lockedDocument = nullptr;

struct LockedObjectTest : FinderTest {
    LockedDocument state;
    DocumentModelServices saved = DocumentModelHooks();
    int documentObject = 0;
    IKorbaDoc* document = reinterpret_cast<IKorbaDoc*>(&documentObject);
    LockedObjectTest() {
        state.factory = &factory;
        lockedDocument = &state;
        auto& hooks = DocumentModelHooks();
        hooks.documentRunFactory = [](IKorbaDoc*) -> IKorbaRunFactory* { return lockedDocument->factory; };
        hooks.enclosingLockedObject = [](IKorbaDoc*, const RunRange&) { return lockedDocument->locked; };
        hooks.parseFragment = [](IKorbaDoc*, RunList* list, const std::u16string& markup, uint64_t context) {
            EXPECT_EQ(context, TagIds::BODY);
            KPESourceFormat prefs;
            KorbaSourceFormat profile{&prefs};
            htmlpage::Encoder encoder;
            PermissiveTagRules rules;
            htmlpage::Doc doc;
            HTMLParserContext parser(&profile, &rules, &encoder, lockedDocument->factory, &doc);
            int32_t r = parser.ParseStringInBody(markup.c_str(), static_cast<int64_t>(markup.size()), list, 0, 0);
            return r == 0 || r == -1;
        };
    }
    ~LockedObjectTest() override {
        DocumentModelHooks() = saved;
        lockedDocument = nullptr;
    }
};
} // namespace

TEST_F(LockedObjectTest, MarkupOfALockedRegionIsParsedWhenItIsOneElement) {
    struct Case {
        const char16_t* orig;  // as stored, escaped; null: no ORIG
        TagId beginTag;
        const char16_t* tree;  // the run handed back, "" for none
    } cases[] = {
        {u"%3Cimg%20src%3D%22a.png%22%3E", TagIds::VX_BEGINLOCK, u"<IMG/>"},
        {u"&#60;b&#62;x<i>y</i></b>", TagIds::VX_BEGINLOCK, u"<B>x<I>y</I></B>"},
        {u"<b>x</b><i>y</i>", TagIds::VX_BEGINLOCK, u""},  // two elements
        {u"<b>x</b> ", TagIds::VX_BEGINLOCK, u""},         // does not end with '>'
        {u"text <b>", TagIds::VX_BEGINLOCK, u""},
        {u"<!-- c -->", TagIds::VX_BEGINLOCK, u""},        // a comment is no element
        {nullptr, TagIds::VX_BEGINLOCK, u""},
        {u"<b>x</b>", TagIds::VX_ENDLOCK, u""},            // not a locked object
    };
    for (const Case& c : cases) {
        RunList* page = Tree({X(c.beginTag), T(u"rendered"), X(TagIds::VX_ENDLOCK)});
        Run* begin = Child(page, 0);
        if (c.orig) SetRunAttributeString(begin->attrs, 258, c.orig);
        state.locked = begin;
        Run* found = ParseLockedObjectMarkup(document, Inside(page));
        std::string what = c.orig ? Narrow(c.orig) : "(none)";
        EXPECT_EQ(Narrow(found ? Dump(found) : u""), Narrow(c.tree)) << what;
        if (!found) continue;
        EXPECT_EQ(found->GetParent(), nullptr) << what;  // the caller owns it
        if (found->tagId == TagIds::IMG)
            EXPECT_EQ(Narrow(found->GetAttrByName(u"SRC", u"")), "a.png");
        factory.DestroyRun(found);
    }
    // Outside any locked region, or without the document's services, nothing.
    state.locked = nullptr;
    EXPECT_EQ(ParseLockedObjectMarkup(document, Inside(Tree({T(u"x")}))), nullptr);
    DocumentModelHooks().parseFragment = nullptr;
    EXPECT_EQ(ParseLockedObjectMarkup(document, Inside(Tree({T(u"x")}))), nullptr);
}

TEST_F(LockedObjectTest, UniqueIdsReachTheRunAndEveryDescendant) {
    // A namer that numbers the elements it enters.
    struct Namer : SmallTOCRunScanner {
        int next = 1;
        int Name(Run* r, int leaving) {
            if (!leaving) SetRunAttributeString(r->attrs, 162, (u"id" + std::u16string(1, u'0' + next++)).c_str());
            return 1;
        }
        int ScanTag(Run* r, int, int leaving, void*) override { return Name(r, leaving); }
        int ScanEmptyTag(Run* r, int, int leaving, void*) override { return Name(r, leaving); }
    };
    DocumentModelHooks().makeUniqueIdNamer = [](IKorbaDoc*) -> std::unique_ptr<SmallTOCRunScanner> {
        return std::make_unique<Namer>();
    };
    RunList* page = Tree({E(TagIds::P), E(TagIds::DIV, {E(TagIds::B, {T(u"x")}), X(TagIds::IMG)}), E(TagIds::I)});
    Run* div = Child(page, 1);
    AssignUniqueIds(div, document);
    auto id = [](Run* r) { return Narrow(r->GetAttrByName(u"ID", u"")); };
    EXPECT_EQ(id(div), "id1");
    EXPECT_EQ(id(Child(div, 0)), "id2");
    EXPECT_EQ(id(Child(div, 1)), "id3");
    // The siblings around it are left alone.
    EXPECT_EQ(id(Child(page, 0)), "");
    EXPECT_EQ(id(Child(page, 2)), "");
    // A run not yet in a tree (as ParseLockedObjectMarkup hands one back).
    RunTag* loose = factory.CreateTag(TagIds::SPAN, nullptr, nullptr);
    Run::AppendChild(loose, factory.CreateEmptyTag(TagIds::BR, nullptr, nullptr, 0));
    AssignUniqueIds(loose, document);
    EXPECT_EQ(id(loose), "id1");
    EXPECT_EQ(id(loose->GetFirstChild()), "id2");
    factory.DestroyRun(loose);
}
