#include "DocumentModel/HTMLGenContext.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {

struct Encoder : HTMLEntityEncoder {
    const char16_t* EntityNameFor(char16_t c) const override {
        return c == u'<' ? u"lt" : c == u'&' ? u"amp" : c == u'>' ? u"gt" : nullptr;
    }
    bool IsKnownEntityName(const std::u16string& n) const override { return n == u"lt" || n == u"amp"; }
    int32_t CodePage() const override { return 65001; }
};

struct Rules : ITagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId id) const override {
        if (id == TagIds::PRE) return 0x40;  // white space kept
        if (id == TagIds::BR) return TagRuleNoEndTag;
        return id == TagIds::SCRIPT ? TagRuleRawText : 0;
    }
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId id) const override { return id == 157; }
};

struct GenTest : ::testing::Test, Forest {
    using Run = ::Run;
    Encoder encoder;
    Rules rules;
};

} // namespace

TEST_F(GenTest, HtmlWithTableNamesAndEnclosingTags) {
    RunList* root = Tree({E(TagIds::P, {T(u"a<b"), E(TagIds::B, {T(u"bold")}), X(TagIds::BR), T(u"x\ny")})});
    Run* p = root->GetFirstChild();
    SetRunAttributeString(p->attrs, 45, u"c&d");
    HTMLGenContext g(&rules, &encoder, nullptr, 10, true, false);
    std::u16string out;
    ASSERT_TRUE(g.GenerateRangeToString(out, Inside(root), 0));
    EXPECT_EQ(out, u"<P CLASS=\"c&amp;d\">a&lt;b<B>bold</B><BR>x\ny</P>");
    // The selection inside B carries B around it; P (a flow container) is dropped.
    Run* bold = Child(Child(p, 1), 0);
    RunRange inner;
    inner.Init(bold, 1, bold, 3, 2);
    ASSERT_TRUE(g.GenerateRangeToString(out, inner, 1));
    EXPECT_EQ(out, u"<B>ol</B>");
    ASSERT_TRUE(g.GenerateRangeToString(out, inner, 0));
    EXPECT_EQ(out, u"ol");

    HTMLGenContext none(&rules, &encoder, nullptr, 0, true, false);
    Run* xy = Child(p, 3);
    RunRange text;
    text.Init(xy, 0, xy, -1, 2);
    ASSERT_TRUE(none.GenerateRangeToString(out, text, 0));
    EXPECT_EQ(out, u"xy");  // an unknown line-break type writes none
}

TEST_F(GenTest, LibraryItemsAndBufferBoundary) {
    RunList* root = Tree({});
    RunObject* item = factory.CreateObject(TagIds::LibItem, nullptr, nullptr);
    SetRunAttributeString(item->attrs, 326, u"/Library/nav.lbi");
    Run::AppendChild(item, factory.CreateText(u"nav"));
    Run::AppendChild(root, item);
    HTMLGenContext g(&rules, &encoder, nullptr, 10, true, false);
    std::u16string out;
    ASSERT_TRUE(g.GenerateRangeToString(out, Inside(root), 0));
    EXPECT_EQ(out, u"<!-- #BeginLibraryItem \"/Library/nav.lbi\" -->nav<!-- #EndLibraryItem -->");

    std::u16string big(4095, u'a');
    big += u"bcd";
    RunList* long_ = Tree({T(big.c_str())});
    ASSERT_TRUE(g.GenerateRangeToString(out, Inside(long_), 0));
    EXPECT_EQ(out, big);
    EXPECT_EQ(g.OutputOffset(), static_cast<int64_t>(big.size()));
}

TEST_F(GenTest, PlainText) {
    RunList* root = Tree({E(TagIds::P, {T(u"  one   two\n three")}), E(TagIds::PRE, {T(u"a  b")}), X(TagIds::BR),
                          T(u"z")});
    RunInvalidMarkup* bad = factory.CreateInvalidMarkup();
    bad->text = u"<x\n  y>";
    Run::AppendChild(root, bad);
    HTMLGenContext g(&rules, &encoder, nullptr, 10, true, false);
    HTMLGenTargetString target;
    ASSERT_TRUE(g.GenerateRangeAsText(&target, Inside(root), false));
    // Paragraph-like elements (PRE among them) end with two line breaks.
    EXPECT_EQ(target.value, u"one two three\n\na  b\n\n\nz");
    std::u16string html;
    RunList* onlyBad = Tree({});
    RunInvalidMarkup* bad2 = factory.CreateInvalidMarkup();
    bad2->text = u"<x\n  y>";
    Run::AppendChild(onlyBad, bad2);
    ASSERT_TRUE(g.GenerateRangeToString(html, Inside(onlyBad), 0));
    EXPECT_EQ(html, u"<x y>");
}

TEST_F(GenTest, TextToHtmlParagraphs) {
    HTMLGenContext g(&rules, &encoder, nullptr, 10, true, false);
    HTMLGenContext::PasteSettings para;
    para.paragraphMode = true;
    struct Case {
        const char16_t* text;
        const char16_t* html;
    } cases[] = {
        {u"one\ntwo", u"one two"},
        {u"one\n\ntwo", u"<P>one</P><P>two</P>"},
        {u"one\n\n\ntwo", u"<P>one </P><P>two</P>"},
        {u"one\n\n\n\ntwo", u"<P>one</P><P>&nbsp;</P><P>two</P>"},
        {u"a\r\n\r\nb", u"<P>a</P><P>b</P>"},
        {u"a\n\rb<", u"a<P>b&lt;"},  // LF CR: two breaks, though no blank line is seen
    };
    for (auto& c : cases) {
        std::u16string out;
        ASSERT_TRUE(g.ConvertTextToHTML(out, c.text, false, false, para));
        EXPECT_EQ(out, c.html);
    }
    std::u16string out;
    HTMLGenContext::PasteSettings plain;
    ASSERT_TRUE(g.ConvertTextToHTML(out, u"a\n\n\nb", false, false, plain));
    EXPECT_EQ(out, u"a b");
    para.retainLineBreaks = true;
    ASSERT_TRUE(g.ConvertTextToHTML(out, u"a\nb", false, false, para));
    EXPECT_EQ(out, u"a<BR>b");
}
