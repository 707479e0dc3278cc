#include "DocumentModel/HTMLOutput.h"
#include "HtmlPageParser.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

using namespace testtree;

namespace {

// The tag rules of a plain HTML document, with one flag and one link
// attribute; the page encoder and document type are the shared ones.
using htmlpage::Encoder;
using htmlpage::Doc;

struct Rules : ITagRules {
    uint32_t TagFlags(const DocTypeSpec*, TagId id) const override {
        return id == TagIds::SCRIPT || id == TagIds::STYLE ? TagRuleRawText : 0;
    }
    bool IsFlagAttribute(TagId, AttrId id) const override { return id == 312; }  // SELECTED
    bool IsLinkAttribute(TagId, AttrId id) const override { return id == 157; }  // HREF
};

struct OutputTest : ::testing::Test, Forest {
    using Run = ::Run;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Encoder encoder;
    Rules rules;
    Doc doc;
    std::u16string Generate(Run* root, HTMLOutput::Options options = {}, uint32_t flags = 0, RunRange* range = nullptr) {
        HTMLOutput out(&profile, &rules, &encoder, &doc, options);
        KorbaStringStream stream;
        RunRange whole;
        whole.Init(root, 1, root, kInnerEnd, 2);
        EXPECT_TRUE(out.OutputRange(range ? *range : whole, &stream, flags));
        return stream.text;
    }
};

} // namespace

TEST_F(OutputTest, TextEncodingAndLineBreaks) {
    RunList* root = Tree({E(TagIds::P, {T(u"a<b & c\nd\r")}), E(TagIds::SCRIPT, {T(u"if (a<b) x&&y;")})});
    EXPECT_EQ(Generate(root), u"<p>a&lt;b &amp; c\r\nd</p><script>if (a<b) x&&y;</script>");
    int32_t type = 10;
    profile.SetLineBreakOverride(type);
    EXPECT_EQ(Generate(Tree({T(u"x\ny")})), u"x\ny");
    profile.SetLineBreakOverride(13);
    EXPECT_EQ(Generate(Tree({T(u"x\ny")})), u"x\ry");
    profile.ClearLineBreakOverride();
    // Entity text comes out as the reference it was read from; raw-marked text unencoded.
    RunList* entities = Tree({T(u"\u00a9"), T(u"<")});
    RunText* copy = AsText(Child(entities, 0));
    copy->tagId = TextClassEntity;
    RunAuxAttrs::SetString(copy->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"&copy;");
    RunAuxAttrs::SetString(Child(entities, 1)->auxAttrs, 383, u"1");
    EXPECT_EQ(Generate(entities), u"&copy;<");
}

TEST_F(OutputTest, TagsAndWrittenForms) {
    RunList* root = Tree({E(TagIds::A), X(TagIds::BR), E(TagIds::SELECT, {E(201)})});
    Run* a = Child(root, 0);
    SetRunAttributeString(a->attrs, 157, u"page.htm?a=1&b=2");
    SetRunAttributeString(a->attrs, 341, u"A &amp; B & C");
    RunAuxAttrs::SetString(a->auxAttrs, AttrIds::ORIG_START_TAG_NAME, u"A");
    RunAuxAttrs::SetString(a->auxAttrs, AttrIds::ORIG_END_TAG_NAME, u"a");
    Run* br = Child(root, 1);
    RunAuxAttrs::SetString(br->auxAttrs, AttrIds::START_TAG_TRAILER, u" /");
    Run* option = Child(Child(root, 2), 0);
    SetRunAttributeString(option->attrs, 312, u"selected");
    SetRunAttributeString(option->attrs, 361, u"v");
    RunAuxAttrs::SetString(option->auxAttrs, 361, u" value = '");
    RunAuxAttrs::SetString(option->auxAttrs, AttrIds::OMIT_END_TAG, u"1");
    EXPECT_EQ(Generate(root),
              u"<A href=\"page.htm?a=1&b=2\" title=\"A &amp; B &amp; C\"></a><br />"
              u"<select><option selected value = 'v'></select>");
    doc.xhtml = true;
    EXPECT_EQ(Generate(Tree({E(TagIds::SELECT, {E(201)})})), u"<select><option></option></select>");
    Run* x = Tree({E(201)})->GetFirstChild();
    SetRunAttributeString(x->attrs, 312, u"selected");
    EXPECT_EQ(Generate(x->GetParent()), u"<option selected=\"selected\"></option>");
}

TEST_F(OutputTest, DirectivesLocksAndFillers) {
    RunList* root = Tree({});
    RunDirective* comment = factory.CreateDirective();
    comment->text = u"-- c --";
    RunDirective* pi = factory.CreateDirective();
    pi->tagId = 2;
    pi->text = u"xml version=\"1.0\"";
    RunInvalidMarkup* bad = factory.CreateInvalidMarkup();
    bad->text = u"<p\"x>";
    for (Run* r : {static_cast<Run*>(comment), static_cast<Run*>(pi), static_cast<Run*>(bad)}) Run::AppendChild(root, r);
    EXPECT_EQ(Generate(root), u"<!-- c --><?xml version=\"1.0\"?><p\"x>");
    HTMLOutput::Options noDirectives;
    noDirectives.writeDirectives = false;
    EXPECT_EQ(Generate(root, noDirectives), u"<qz-delim><qz-delim><p\"x>");

    // A locked region comes out as the server markup it stands for.
    RunList* locked = Tree({T(u"a"), X(TagIds::VX_BEGINLOCK), E(TagIds::B, {T(u"rendered")}), X(TagIds::VX_ENDLOCK), T(u"z")});
    SetRunAttributeString(Child(locked, 1)->attrs, 258, u"%3C%25= x %25%3E");
    HTMLOutput::Options strip;
    strip.stripLockedRegions = true;
    EXPECT_EQ(Generate(locked, strip), u"a<%= x %>z");

    // Empty cells get their filler unless the range ends just inside them.
    RunList* table = Tree({E(TagIds::TD), E(TagIds::TD)});
    RunAuxAttrs::SetString(Child(table, 1)->auxAttrs, 412, u"1");
    EXPECT_EQ(Generate(table), u"<td>&nbsp;</td><td><!--QZLayoutEmptyCell-->&nbsp;</td>");
    RunRange inside;
    inside.Init(table, 1, Child(table, 0), 1, 2);
    EXPECT_EQ(Generate(table, {}, 0, &inside), u"<td>");
    // An end tag left unclosed in the source stays unclosed.
    RunList* unclosed = Tree({E(TagIds::P, {T(u"x")})});
    RunAuxAttrs::SetString(unclosed->GetFirstChild()->auxAttrs, 103, u"TRUE");
    EXPECT_EQ(Generate(unclosed), u"<p>x</p");
}

TEST_F(OutputTest, BalancingTags) {
    RunList* root = Tree({E(TagIds::B, {T(u"one")}), T(u" mid "), E(TagIds::I, {T(u"two")})});
    RunRange r;
    r.Init(Child(Child(root, 0), 0), 1, Child(Child(root, 2), 0), 1, 2);
    EXPECT_EQ(Generate(root, {}, HTMLOutput::WriteBalancingTags, &r), u"<b>ne</b> mid <i>t</i>");
    EXPECT_EQ(Generate(root, {}, 0, &r), u"ne</b> mid <i>t");
    EXPECT_EQ(HTMLOutput::WrapXmlDeclarationAsPhpEcho(u"xml version=\"1.0\""),
              u"<?php echo \"<?xml version=\\\"1.0\\\"?\".\">\"; ?>");
}

#include "DocumentModel/ServerMarkup.h"

namespace {
struct OneTagLibrary : TagLibraryManager {
    TagLibraryTag img;
    const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId id) override {
        return id == TagIds::IMG ? &img : nullptr;
    }
    const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string&) override { return nullptr; }
};
} // namespace

TEST_F(OutputTest, ServerMarkupOffsetsAndAttributeOrder) {
    DirectiveStartTable().Clear();
    ThirdPartyDirective php;
    php.kindId = 5000;
    php.startString = u"<?php";
    php.endString = u"?>";
    DirectiveStartTable().Add(php);
    RunList* root = Tree({X(TagIds::IMG), T(u"t")});
    Run* img = Child(root, 0);
    SetRunAttributeString(img->attrs, 9, u"<?php echo $a & $b; ?> & more");  // ALT
    SetRunAttributeString(img->attrs, 326, u"a.png");                        // SRC
    OneTagLibrary library;
    library.img.name = u"img";
    library.img.attributes = {{u"src", 0}, {u"alt", 0}};
    SetTagLibraryRegistry(&library);
    RunInvalidMarkup* bad = factory.CreateInvalidMarkup();
    bad->text = u"<x";
    bad->code = 7;
    Run::AppendChild(root, bad);

    HTMLOutput out(&profile, &rules, &encoder, &doc, {});
    std::vector<std::pair<int32_t, int32_t>> spans;
    std::map<const Run*, int32_t> tags;
    std::vector<int32_t> starts;
    out.SetOffsetRecords(&spans, &tags, &starts);
    KorbaStringStream stream;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    ASSERT_TRUE(out.OutputRange(whole, &stream, 0));
    // The library's order puts SRC first; server markup in the value stays as written.
    std::u16string tag = u"<img src=\"a.png\" alt=\"<?php echo $a & $b; ?> &amp; more\">";
    EXPECT_EQ(stream.text, tag + u"t<x");
    EXPECT_EQ(tags[img], 0);
    EXPECT_EQ(starts, (std::vector<int32_t>{0, static_cast<int32_t>(tag.size())}));
    ASSERT_EQ(spans.size(), 1u);
    EXPECT_EQ(spans[0].first, static_cast<int32_t>(tag.size() + 1));
    SetTagLibraryRegistry(nullptr);
    DirectiveStartTable().Clear();
}

TEST_F(OutputTest, EnclosingTagsOfACopiedSelection) {
    RunList* root = Tree({E(TagIds::BODY, {E(TagIds::P, {T(u"one "), E(TagIds::B, {T(u"bold")}), T(u" two")})})});
    Run* p = Child(Child(root, 0), 0);
    SetRunAttributeString(p->attrs, 45, u"intro");
    Run* bold = Child(Child(p, 1), 0);
    RunRange r;
    r.Init(bold, 1, bold, 3, 2);
    HTMLOutput::Options options;
    options.runFactory = &factory;
    EXPECT_EQ(Generate(root, options, HTMLOutput::WriteEnclosingTags, &r), u"<b>ol</b>");
    // A dropped paragraph may hand its class to a synthetic SPAN.
    EXPECT_EQ(Generate(root, options, HTMLOutput::WriteEnclosingTags | HTMLOutput::BlocksCarriedBySpans, &r),
              u"<span class=\"intro\"><b>ol</b></span>");
    // Only inline ancestors with 0x02: B stays.
    std::set<std::u16string> classes;
    HTMLOutput out(&profile, &rules, &encoder, &doc, options);
    KorbaStringStream stream;
    ASSERT_TRUE(out.OutputRange(r, &stream, HTMLOutput::WriteEnclosingTags | HTMLOutput::OnlyInlineEnclosingTags |
                                                HTMLOutput::BlocksCarriedBySpans,
                                &classes));
    EXPECT_EQ(stream.text, u"<span class=\"intro\"><b>ol</b></span>");
    EXPECT_EQ(classes.count(u"intro"), 1u);
}

#include "DocumentModel/SizeScanner.h"

TEST_F(OutputTest, SourceLengthEstimate) {
    RunList* root = Tree({E(TagIds::P, {T(u"abc")}), X(TagIds::BR)});
    SetRunAttributeString(Child(root, 0)->attrs, 45, u"x");
    RunDirective* comment = factory.CreateDirective();
    comment->text = u"-- c --";
    Run::AppendChild(root, comment);
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    int64_t length = 0;
    ASSERT_TRUE(EstimateSourceLength(whole, length));
    // <P CLASS="x">abc</P><BR><!-- c -->: the estimate counts names, values and punctuation.
    EXPECT_EQ(length, (1 + 2 + 5 + 4 + 1) + 3 + (1 + 3) + (2 + 2) + (7 + 3));
    EXPECT_EQ(length, static_cast<int64_t>(std::u16string(u"<P CLASS=\"x\">abc</P><BR><!-- c -->").size()));
}

#include "DocumentModel/ServerMarkupMatch.h"

TEST_F(OutputTest, ServerTagsAndExpressionsInValuesStayAsWritten) {
    SetAdditionalTagDefinition(u"cfvalue", {true, true, false});  // a container tag read inside values
    SetAdditionalTagDefinition(u"ssi:x", {true, false, true});    // known, but not inside values
    TagId gfoutput = TagIdFromName(u"gfoutput", 0);
    struct Case {
        const char16_t* value;
        bool inOutput;  // the element lies in application-server output
        const char16_t* written;
    } cases[] = {
        // "@" and application-server tags need no definition.
        {u"<@var name=\"a>b\"> & x", false, u"<@var name=\"a>b\"> &amp; x"},
        {u"<gfset x=\"1\" <!--- a > b ---> > <", false, u"<gfset x=\"1\" <!--- a > b ---> > &lt;"},
        // A defined container tag runs to its end tag, nested server tags whole.
        {u"<cfvalue a=1>x<y <@in> </cfvalue> z<", false, u"<cfvalue a=1>x<y <@in> </cfvalue> z&lt;"},
        // A tag not read inside values, and an unknown one, are encoded.
        {u"<ssi:x> <b>", false, u"&lt;ssi:x&gt; &lt;b&gt;"},
        {u"<@open", false, u"&lt;@open"},
        // Expressions count inside server output only.
        {u"#Replace(a, \"<\", \"#\")# & <", true, u"#Replace(a, \"<\", \"#\")# &amp; &lt;"},
        {u"#Replace(a, \"<\", \"#\")#", false, u"#Replace(a, \"&lt;\", \"#\")#"},
        {u"#a<b#", true, u"#a&lt;b#"},
        {u"#x(\"<\")", true, u"#x(\"<\")"},  // to the end of the value without a closing '#'
        {u"#x\"<\"#", true, u"#x\"&lt;\"#"},  // a quote outside parentheses: no expression
    };
    for (const Case& c : cases) {
        RunList* root = c.inOutput ? Tree({E(gfoutput, {X(TagIds::IMG)})}) : Tree({X(TagIds::IMG)});
        Run* img = c.inOutput ? Child(Child(root, 0), 0) : Child(root, 0);
        SetRunAttributeString(img->attrs, 9, c.value);  // ALT
        std::u16string out = Generate(root);
        std::u16string expected = u"<img alt=\"" + std::u16string(c.written) + u"\">";
        if (c.inOutput) expected = u"<gfoutput>" + expected + u"</gfoutput>";
        EXPECT_EQ(Narrow(out), Narrow(expected)) << Narrow(c.value);
        // Without the scan everything is encoded.
        std::u16string plain = Generate(root, {}, HTMLOutput::NoServerMarkupScan);
        EXPECT_EQ(plain.find(u"<@"), std::u16string::npos) << Narrow(c.value);
    }
    // A long value of unclosed tag openings is read once, not once per opening.
    std::u16string openings, encoded;
    for (int i = 0; i < 100000; ++i) {
        openings += u"<@";
        encoded += u"&lt;@";
    }
    RunList* many = Tree({X(TagIds::IMG)});
    SetRunAttributeString(Child(many, 0)->attrs, 9, openings.c_str());
    EXPECT_EQ(Generate(many), u"<img alt=\"" + encoded + u"\">");
    // The attributes of an application-server tag are server output too.
    RunList* own = Tree({X(TagIdFromName(u"gfset", 0))});
    SetRunAttributeString(Child(own, 0)->attrs, 9, u"#f(\"<\")#");
    EXPECT_EQ(Narrow(Generate(own)), "<gfset alt=\"#f(\"<\")#\">");
    ClearAdditionalTagDefinitions();
}

TEST_F(OutputTest, StyleResolverDecidesWhichAncestorsAreInline) {
    // A SPAN shown as a block is dropped from a copied fragment like any
    // block; one shown inline is kept through a synthetic SPAN.
    struct Resolver : IElementStyleResolver {
        int32_t kind = DisplayInline;
        int32_t GetElementDisplayKind(const Run*) override { return kind; }
    } resolver;
    RunList* root = Tree({E(TagIds::DIV, {E(TagIds::SPAN, {T(u"text")})})});
    Run* span = Child(Child(root, 0), 0);
    SetRunAttributeString(span->attrs, 45, u"note");
    Run* text = Child(span, 0);
    RunRange r;
    r.Init(text, 1, text, 3, 2);
    HTMLOutput::Options options;
    options.runFactory = &factory;
    options.styleResolver = &resolver;
    uint32_t flags = HTMLOutput::WriteEnclosingTags | HTMLOutput::OnlyInlineEnclosingTags;
    EXPECT_EQ(Narrow(Generate(root, options, flags, &r)), "<span class=\"note\">ex</span>");
    resolver.kind = 1;
    EXPECT_EQ(Narrow(Generate(root, options, flags, &r)), "ex");
}

TEST_F(OutputTest, ServerMarkupScanKeepsEveryValueReadable) {
    // Whatever a value holds, what is written reads back as the value: server
    // markup as it stands, everything else through its entities.
    SetAdditionalTagDefinition(u"cfvalue", {true, true, false});
    TagId gfoutput = TagIdFromName(u"gfoutput", 0);
    const char16_t alphabet[] = u"<>@#()[]\"'%/ =-!gfcvalue";
    uint32_t seed = 12345;
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return (seed >> 16) & 0x7fff;
    };
    for (int round = 0; round < 3000; ++round) {
        std::u16string value;
        size_t length = next() % 40;
        for (size_t i = 0; i < length; ++i) value.push_back(alphabet[next() % (std::size(alphabet) - 1)]);
        RunList* root = Tree({E(gfoutput, {X(TagIds::IMG)})});
        SetRunAttributeString(Child(Child(root, 0), 0)->attrs, 9, value.c_str());
        std::u16string out = Generate(root);
        std::u16string prefix = u"<gfoutput><img alt=\"", suffix = u"\"></gfoutput>";
        ASSERT_EQ(out.compare(0, prefix.size(), prefix), 0) << Narrow(value);
        ASSERT_GE(out.size(), prefix.size() + suffix.size());
        std::u16string written = out.substr(prefix.size(), out.size() - prefix.size() - suffix.size());
        std::u16string read;
        for (size_t i = 0; i < written.size(); ++i) {
            if (written.compare(i, 4, u"&lt;") == 0) {
                read.push_back(u'<');
                i += 3;
            } else if (written.compare(i, 4, u"&gt;") == 0) {
                read.push_back(u'>');
                i += 3;
            } else {
                read.push_back(written[i]);
            }
        }
        ASSERT_EQ(Narrow(read), Narrow(value));
    }
    ClearAdditionalTagDefinitions();
}

TEST_F(OutputTest, NestedLockedRegionsComeOutAsTheOuterMarkup) {
    RunList* root = Tree({T(u"a"), X(TagIds::VX_BEGINLOCK), T(u"b"), X(TagIds::VX_BEGINLOCK), T(u"c"),
                          X(TagIds::VX_ENDLOCK), T(u"d"), X(TagIds::VX_ENDLOCK), T(u"z"), X(TagIds::VX_BEGINLOCK),
                          T(u"no orig"), X(TagIds::VX_ENDLOCK)});
    SetRunAttributeString(Child(root, 1)->attrs, 258, u"%3C?php outer() ?%3E");
    SetRunAttributeString(Child(root, 3)->attrs, 258, u"%3C?php inner() ?%3E");
    HTMLOutput::Options strip;
    strip.stripLockedRegions = true;
    // A region without ORIG leaves nothing in its place.
    EXPECT_EQ(Narrow(Generate(root, strip)), "a<?php outer() ?>z");
    strip.writeDirectives = false;
    EXPECT_EQ(Narrow(Generate(root, strip)), "a<qz-delim>z");
    // Without stripping, the markers are written as tags around what they hold.
    std::u16string plain = Generate(root);
    EXPECT_NE(plain.find(u"outer"), std::u16string::npos);
    EXPECT_NE(plain.find(u"no orig"), std::u16string::npos);
}
