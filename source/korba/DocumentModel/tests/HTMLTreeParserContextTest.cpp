#include "DocumentModel/HTMLTreeParserContext.h"

#include "DocumentModel/HTMLOutput.h"
#include "HtmlPageParser.h"
#include "InstalledPages.h"
#include "TreeBuilder.h"

#include "DocumentModel/NeighbourServices.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

using htmlpage::Encoder;

// The page rules, with tag-library tags known by the tag libraries.
struct HtmlRules : htmlpage::HtmlRules {
    bool IsTagLibraryCustomTag(TagId id) const override { return IsCustomTag(id) && IsTagLibraryTagId(id, 0); }
};

// The same rules, with custom tags read as empty elements.
struct CustomEmptyRules : HtmlRules {
    uint32_t TagFlags(const DocTypeSpec* d, TagId id) const override {
        return IsCustomTag(id) ? static_cast<uint32_t>(TagRuleEmptyBySign) : HtmlRules::TagFlags(d, id);
    }
};

// The same rules, with custom tags that leave the content model to their parent.
struct TransparentCustomRules : HtmlRules {
    uint32_t TagFlags(const DocTypeSpec* d, TagId id) const override {
        return IsCustomTag(id) ? TagRuleTransparent | TagRuleParsedContent : HtmlRules::TagFlags(d, id);
    }
};

// Tag libraries that define one tag.
struct OneTagLibrary : TagLibraryManager {
    TagId id;
    TagLibraryTag tag;
    OneTagLibrary(TagId id, const char16_t* name) : id(id) { tag.name = name; }
    const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec*, TagId t) override { return t == id ? &tag : nullptr; }
    const TagLibraryDirective* FindDirective(const DocTypeSpec*, const std::u16string&) override { return nullptr; }
};

struct Doc : htmlpage::Doc {
    bool html = false;
    bool IsHtmlDocument() const override { return html; }
};

// Elements as <name>, end tags written by the source as </name>, left-out end
// tags as </name~>, implied start tags as <name*>, invalid markup as [code:text].
std::u16string Show(const Run* r) {
    std::u16string out;
    if (const RunText* t = AsText(r)) return t->Text();
    if (r->kind == RunKindInvalidMarkup) {
        auto* m = static_cast<const RunInvalidMarkup*>(r);
        std::string code = std::to_string(m->code);
        return u"[" + std::u16string(code.begin(), code.end()) + u":" + m->text + u"]";
    }
    if (r->kind == RunKindDirective) return u"{" + static_cast<const RunDirective*>(r)->text + u"}";
    const char16_t* name = TagNameFromId(r->tagId);
    std::u16string n = name ? name : u"?";
    for (auto& c : n) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    if (r->kind == RunKindEmptyTag) return u"<" + n + u"/>";
    bool list = r->kind == RunKindList;
    if (!list) out += u"<" + n + (RunAuxAttrs::Has(r->auxAttrs, AttrIds::OMIT_START_TAG) ? u"*>" : u">");
    for (Run* c = r->GetFirstChild(); c; c = c->GetNextSibling()) out += Show(c);
    if (!list) out += u"</" + n + (RunAuxAttrs::Has(r->auxAttrs, AttrIds::OMIT_END_TAG) ? u"~>" : u">");
    return out;
}

struct ParserTest : ::testing::Test {
    using Run = ::Run;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    Encoder encoder;
    HtmlRules rules;
    PermissiveTagRules permissive;
    Doc doc;
    RunFactory factory{"_RunFactory_ParserTest", 65536};
    std::vector<Run*> trees;
    ParserTest() { profile.SetLineBreakOverride(10); }
    ~ParserTest() override {
        for (Run* t : trees) factory.DestroyRun(t);
    }
    struct Prefs {
        int fix, throwAway, warn;
    };
    RunList* Parse(const std::u16string& text, Prefs p = {1, 1, 0}, bool inBody = true, const IParseTagRules* r = nullptr,
                   std::vector<int32_t>* messages = nullptr) {
        RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
        trees.push_back(root);
        HTMLParserContext context(&profile, r ? r : &rules, &encoder, &factory, &doc);
        context.fixInvalidNesting = p.fix;
        context.throwAwayExtraEndTags = p.throwAway;
        context.warnWhenRewriting = p.warn;
        int32_t result = inBody ? context.ParseStringInBody(text.c_str(), -1, root, 0, 0)
                                : context.ParseString(text.c_str(), -1, root, 0, 0);
        EXPECT_TRUE(result == 0 || result == -1) << result;
        if (messages)
            for (const auto& m : context.Messages()) messages->push_back(m.id);
        return root;
    }
    std::u16string Generate(Run* root, const IParseTagRules* r = nullptr) {
        HTMLOutput out(&profile, r ? r : &rules, &encoder, &doc, {});
        KorbaStringStream stream;
        RunRange whole;
        whole.Init(root, 1, root, kInnerEnd, 2);
        EXPECT_TRUE(out.OutputRange(whole, &stream, 0));
        return stream.text;
    }
};

std::string Narrow(const std::u16string& s) { return testtree::Narrow(s); }

} // namespace

TEST_F(ParserTest, NestingRepairAndImpliedElements) {
    struct Case {
        const char16_t* input;
        const char16_t* tree;
    } cases[] = {
        // Paragraphs close each other and at blocks; the end tag may be left out.
        {u"<p>a<p>b", u"<p>a</p~><p>b</p~>"},
        {u"<p>a<div>b</div>", u"<p>a</p~><div>b</div>"},
        // Table cells imply their rows, row groups and table.
        {u"<td>x", u"<table*><tbody*><tr*><td>x</td~></tr~></tbody~></table~>"},
        {u"<table><tr><td>1<td>2</table>",
         u"<table><tbody*><tr><td>1</td~><td>2</td~></tr~></tbody~></table>"},
        {u"<li>one<li>two", u"<ul*><li>one</li~><li>two</li~></ul~>"},
        // Misnested inline elements: the inner one is closed and opened again.
        {u"<b>1<i>2</b>3</i>", u"<b>1<i>2</i~></b><i*>3</i>"},
        // Content left open at the end is closed quietly.
        {u"<div><span>x", u"<div><span>x</span></div>"},
        // A link inside a link closes the outer one.
        {u"<a href=1>x<a href=2>y</a>", u"<a>x</a><a>y</a>"},
        // A block inside an inline element closed by the inline's end tag moves
        // out of it, holding a copy of it that takes the end tag.
        {u"<font>1<div>2</font>3</div>", u"<font>1</font~><div><font*>2</font>3</div>"},
        // A block left open inside a block that its end tag closes is kept as
        // markup, and so is its own end tag later.
        {u"<div><form>x</div>y</form>", u"<div>[1:<form>]x</div>y[1:</form>]"},
        // An end tag with no element: dropped.
        {u"a</div>b", u"ab"},
        // A copy of a link opened again after a block closed it is closed by
        // the next link; what the parse cannot close inside it stays as markup.
        {u"<center><a href=1>x</center><b>y<a href=2>z", u"<center><a>x</a~></center><a*>[1:<b>]y</a~><a>z</a>"},
        // An end tag of P with no P open: an empty paragraph.
        {u"x</p>", u"x<p></p>"},
        // A start tag broken off by the next one is completed.
        {u"<div <b>x</b></div>", u"<div><b>x</b></div>"},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input);
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << Narrow(c.input);
    }
}

TEST_F(ParserTest, WithoutRepairMarkupIsKeptAsWritten) {
    struct Case {
        const char16_t* input;
        const char16_t* tree;
        bool page = false;  // parsed as a whole page rather than body content
    } cases[] = {
        {u"a</div>b", u"a[0:</div>]b"},
        {u"<b>1<i>2</b>3</i>", u"<b>1[1:<i>]2</b>3[1:</i>]"},
        {u"<div><span>x", u"[5:<div>][5:<span>]x"},
        {u"<a href=1>x<a href=2>y</a>", u"<a>x[3:<a href=2>]y</a>"},
        // A start tag broken off by the next one.
        {u"<p <b>x</b>", u"[9:<p ]<b>x</b>"},
        // A FONT left directly in a cell when the one around it is kept as markup.
        {u"<td><font><font></font>", u"<table*><tbody*><tr*><td>[5:<font>]<font></font></td~></tr~></tbody~></table~>"},
        // One that leaves its cell when the cell is kept as markup gets back
        // the no-break space it was found holding.
        {u"<td><font>&nbsp;</font><x-a></td>",
         u"<table*><tbody*><tr*><td*>[1:<td>]</td~><font>\u00A0</font><td*>[5:<x-a>]</td~><td*>[1:</td>]</td~></tr~></tbody~></table~>"},
        // An implied body in the way of the root's end tag closes where it
        // stands; text after the root goes back into it.
        {u"<html><ul></html>y", u"<html><body*>[1:<ul>][6:</html>]y</body~></html~>", true},
        // Text after the body's end tag goes back into the body, after that end tag.
        {u"<html>x</body>\ny</html>", u"<html><body*>x[6:</body>]\ny</body~></html>", true},
        // A head (or a second root) written after body content stays where it
        // was written when the body opens again for the content after it.
        {u"x<head></head>y", u"<html*><body*>x<head></head>y</body~></html~>", true},
        {u"x<head><title>t</title></head>\n<p>y",
         u"<html*><body*>x<head><title>t</title></head>\n<p>y</p~></body~></html~>", true},
        {u"x<html>y", u"<html*><body*>x<html><body*>y</body~></html~></body~></html~>", true},
        {u"<html>x<head></head>y</html>", u"<html><body*>x<head></head>y</body~></html>", true},
        {u"<p>x</p></body><head></head>y", u"<html*><body*><p>x</p>[6:</body>]<head></head>y</body~></html~>", true},
        {u"<html>x</html><html>y</html>", u"<html><body*>x[6:</html>]<html>y</html></body~></html~>", true},
        {u"<head></head>x<head></head>y", u"<html*><head></head><body*>x<head></head>y</body~></html~>", true},
        // The body's second end tag is written as read, not as the first one
        // that was kept as markup when content followed it.
        {u"x</body >y</body>", u"<html*><body*>x[6:</body >]y</body></html~>", true},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input, {0, 0, 0}, !c.page);
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(root)), Narrow(c.input));
    }
}

// An end tag that would close a paragraph still open inside it waits for that
// paragraph: when the paragraph closes on its own the end tag closes its
// element in turn; when content comes first, the elements are kept as markup
// (repair off) or the paragraph moves out (repair on). Either way the page is
// written back as it was read.
TEST_F(ParserTest, HeldBackEndTagsAndMovedBlocks) {
    struct Case {
        int fix;
        const char16_t* input;
        const char16_t* tree;
    } cases[] = {
        {0, u"<font><p>x</font><p>y", u"<font><p>x</p~></font><p>y</p~>"},
        // White space and comments behind the held-back end tag stay behind it.
        {0, u"<font><p>x</font>\n<!--c--><p>y", u"<font><p>x</p~></font>\n{--c--}<p>y</p~>"},
        {0, u"<font><p>x</font>y</p>", u"[1:<font>]<p>x[1:</font>]y</p>"},
        {0, u"<font><p>x</font> </p>z", u"[1:<font>]<p>x[1:</font>] </p>z"},
        {0, u"<font><p>x</font>", u"<font><p>x</p~></font>"},
        {0, u"<font><p>x</font> ", u"<font><p>x</p~></font> "},
        // An enclosing block's end tag closes the paragraph, then the held-back tag.
        {0, u"<div><font><p>x</font></div><p>y", u"<div><font><p>x</p~></font></div><p>y</p~>"},
        {1, u"<font><p>x</font>\n<p>y", u"<font><p>x</p~></font>\n<p>y</p~>"},
        {1, u"<font>1<div>2<i>3</font>4</i></div>",
         u"<font>1</font~><div><font*>2<i>3</i~></font><i*>4</i></div>"},
        {1, u"<font>1<div>2<div>3</font>4</div></div>",
         u"<font>1</font~><div><font*>2</font~><div><font*>3</font>4</div></div>"},
        // A paragraph may hold no copy of the element: its end tag stays as markup.
        {1, u"<font><p>x</font>y", u"<font></font~><p>x[1:</font>]y</p~>"},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input, {c.fix, 0, 0});
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << c.fix << " " << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(root)), Narrow(c.input)) << c.fix;
    }
}

// Tag soup from a fixed seed: without repair every page comes back as read;
// with repair every page parses into a tree that can be written.
TEST_F(ParserTest, TagSoupComesBackUnchangedWithoutRepair) {
    const char16_t* parts[] = {u"<p>", u"</p>", u"<font>", u"</font>", u"<div>", u"</div>", u"<b>", u"</b>", u"<i>",
                               u"</i>", u" ", u"x", u"<!--c-->", u"<td>", u"</td>", u"<table>", u"</table>", u"<li>",
                               u"</span>", u"<span>", u"<br>", u"&nbsp;", u"</a>", u"<a href=1>", u"<a name=n>",
                               // Document structure: every other page is parsed as a whole page.
                               u"<html>", u"</html>", u"<head>", u"</head>", u"<body>", u"</body>", u"<title>",
                               // Custom and library tags: every third page reads custom tags as empty
                               // elements, every sixth as transparent.
                               u"<x-a>", u"</x-a>", u"<x-a/>", u"<asp:panel>", u"</asp:panel>", u"<center>",
                               u"</center>", u"<VXTInstance:FileInstance>", u"</VXTInstance:FileInstance>"};
    DocumentModelServices saved = DocumentModelHooks();
    DocumentModelHooks().tagHasLibrary = [](uint64_t id) { return id == TagIdFromName(u"asp:panel", 0); };
    CustomEmptyRules custom;
    TransparentCustomRules transparent;
    uint32_t seed = 12345;
    int failures = 0;
    for (int n = 0; n < 20000 && failures < 5; ++n) {
        std::u16string in;
        for (int k = 0, len = 1 + n % 30; k < len; ++k) {
            seed = seed * 1103515245u + 12345u;
            in += parts[(seed >> 16) % std::size(parts)];
        }
        const IParseTagRules* r = n % 3 == 2 ? &custom : n % 6 == 1 ? &transparent : &rules;
        for (int fix = 0; fix < 2; ++fix) {
            RunList* root = Parse(in, {fix, 0, 0}, n % 2 == 0, r);
            std::u16string out = Generate(root, r);
            if (fix == 0 && out != in) {
                ++failures;
                ADD_FAILURE() << Narrow(in) << "\n  written: " << Narrow(out) << "\n  tree: " << Narrow(Show(root));
            }
            trees.erase(std::find(trees.begin(), trees.end(), root));
            factory.DestroyRun(root);
        }
    }
    DocumentModelHooks() = saved;
}

// With repair, copies of inline elements opened again after an end tag that
// closed them go when they close holding nothing but white space, unless their
// own end tag closes them.
TEST_F(ParserTest, ReopenedCopiesThatHoldNothingGo) {
    struct Case {
        const char16_t* input;
        const char16_t* tree;
        const char16_t* written;
    } cases[] = {
        {u"<b>1<i>2</b> <p>x", u"<b>1<i>2</i~></b> <p>x</p~>", u"<b>1<i>2</b> <p>x"},
        {u"<b>1<i>2</b> </i>", u"<b>1<i>2</i~></b><i*> </i>", u"<b>1<i>2</b> </i>"},
        {u"<b>1<i>2</b>3<p>x", u"<b>1<i>2</i~></b><i*>3</i~><p>x</p~>", u"<b>1<i>2</b>3<p>x"},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input);
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(root)), Narrow(c.written)) << Narrow(c.input);
    }
}

// The end tag of a tag-library tag does not close plain markup left open
// inside it: with repair it waits until that element closes; what is read
// first decides where the end tag goes.
TEST_F(ParserTest, LibraryTagEndTagsWaitForPlainMarkup) {
    DocumentModelServices saved = DocumentModelHooks();
    DocumentModelHooks().tagHasLibrary = [](uint64_t id) {
        return id == TagIdFromName(u"asp:panel", 0) || id == TagIdFromName(u"asp:item", 0);
    };
    struct Case {
        int fix;
        const char16_t* input;
        const char16_t* tree;
    } cases[] = {
        // The paragraph closes first: the held-back end tag closes the panel after it.
        {1, u"<asp:panel><p>x</asp:panel><div>y</div>", u"<asp:panel><p>x</p~></asp:panel><div>y</div>"},
        // Content comes first: the paragraph moves out, holding a copy of the panel.
        {1, u"<asp:panel><p>x</asp:panel>y", u"<asp:panel></asp:panel~><p><asp:panel*>x</asp:panel>y</p~>"},
        // A library tag inside the panel closes with it.
        {1, u"<asp:panel><asp:item>x</asp:panel>", u"<asp:panel><asp:item>x</asp:item~></asp:panel>"},
        {0, u"<asp:panel><p>x</asp:panel><div>y</div>", u"<asp:panel><p>x</p~></asp:panel><div>y</div>"},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input, {c.fix, 0, 0});
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << c.fix << " " << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(root)), Narrow(c.input)) << c.fix;
    }
    DocumentModelHooks() = saved;
}

TEST_F(ParserTest, DocumentStructureIsImpliedAndMerged) {
    RunList* root = Parse(u"<title>t</title><body>x<p>y<body class=c>z", {1, 1, 0}, false);
    EXPECT_EQ(Narrow(Show(root)),
              "<html*><head*><title>t</title></head~><body>x<p>yz</p~></body~></html~>");
    Run* body = root->GetFirstChild()->GetFirstChild()->GetNextSibling();
    ASSERT_EQ(body->tagId, TagIds::BODY);
    // The second start tag's attributes went to the body that was there.
    EXPECT_TRUE(body->GetAttrByName(u"CLASS", nullptr));
    // Content inside template regions and custom tags gets its body around
    // them; white space and custom tags just before an implied body go into it.
    TransparentCustomRules transparent;
    struct Case {
        const char16_t* input;
        const char16_t* tree;
    } cases[] = {
        {u"<asp:panel><p>x</asp:panel>", u"<html*><body*><asp:panel><p>x</p~></asp:panel></body~></html~>"},
        {u"<asp:panel><cf:if><p>x</cf:if></asp:panel>",
         u"<html*><body*><asp:panel><cf:if><p>x</p~></cf:if></asp:panel></body~></html~>"},
        {u"\n<cf:set/>\n<p>x", u"<html*><body*>\n<cf:set></cf:set~>\n<p>x</p~></body~></html~>"},
    };
    for (const auto& c : cases) {
        RunList* page = Parse(c.input, {1, 1, 0}, false, &transparent);
        EXPECT_EQ(Narrow(Show(page)), Narrow(c.tree)) << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(page, &transparent)), Narrow(c.input));
    }
    // A paragraph closed by a block read inside a server or custom tag in it
    // leaves that tag open after it, with or without repair.
    for (int fix = 0; fix < 2; ++fix) {
        RunList* moved = Parse(u"<p>a<cf:if>x<div>y</div></cf:if>", {fix, 1, 0}, true, &transparent);
        EXPECT_EQ(Narrow(Show(moved)), "<p>a</p~><cf:if>x<div>y</div></cf:if>") << fix;
        EXPECT_EQ(Narrow(Generate(moved, &transparent)), "<p>a<cf:if>x<div>y</div></cf:if>");
    }
    // A body written after stray content is the page's body; the stray content
    // stays where it was written.
    RunList* late = Parse(u"<html><head></head><p>stray</p><body>main</body></html>", {1, 1, 0}, false);
    EXPECT_EQ(Narrow(Show(late)), "<html><head></head><p>stray</p><body>main</body></html>");
}

TEST_F(ParserTest, AttributesAndWrittenForms) {
    std::vector<int32_t> messages;
    RunList* root = Parse(u"<P id=a ID=b title='x &amp; y'>t</P >", {1, 1, 1}, true, nullptr, &messages);
    Run* p = root->GetFirstChild();
    EXPECT_STREQ(reinterpret_cast<const char*>(p->GetAttrByName(u"ID", u"")), reinterpret_cast<const char*>(u"a"));
    EXPECT_EQ(std::u16string(p->GetAttrByName(u"TITLE", u"")), u"x & y");
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(p->auxAttrs, AttrIds::ORIG_START_TAG_NAME, u"")), u"P");
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(p->auxAttrs, AttrIds::END_TAG_TRAILER, u"")), u" ");
    EXPECT_NE(std::find(messages.begin(), messages.end(), 9315), messages.end());
    // Without repair the duplicate keeps the whole tag as markup.
    RunList* kept = Parse(u"<span id=a ID=b>t</span>", {0, 0, 0});
    EXPECT_EQ(Narrow(Show(kept)), "[10:<span id=a ID=b>]t[0:</span>]");
    EXPECT_EQ(Narrow(Generate(kept)), "<span id=a ID=b>t</span>");
}

// Start and end tags written alike share one pooled spelling, and the parse
// itself holds none of it once it is over.
TEST_F(ParserTest, TagSpellingsAreSharedAndHeldOnlyByTheTree) {
    const char16_t* page = u"<Blockquote>a</Blockquote><Blockquote>b</BlockQuote>";
    RunList* root = Parse(page);
    Run* first = root->GetFirstChild();
    ASSERT_TRUE(first && first->GetNextSibling());
    Run* second = first->GetNextSibling();
    AttrValueHandle start = RunAuxAttrs::GetHandle(first->auxAttrs, AttrIds::ORIG_START_TAG_NAME);
    EXPECT_EQ(RunAuxAttrs::GetHandle(first->auxAttrs, AttrIds::ORIG_END_TAG_NAME), start);
    EXPECT_EQ(RunAuxAttrs::GetHandle(second->auxAttrs, AttrIds::ORIG_START_TAG_NAME), start);
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(second->auxAttrs, AttrIds::ORIG_END_TAG_NAME, u"")), u"BlockQuote");
    EXPECT_EQ(AuxValuePool().RefCount(start), 3);
    EXPECT_EQ(Narrow(Generate(root)), Narrow(page));
}

// With the attribute case forced, names are written as the profile spells
// them, for tags whose library record does not keep the written case; values
// keep theirs.
TEST_F(ParserTest, ForcedAttributeCaseRespellsNames) {
    OneTagLibrary library(TagIds::P, u"p");
    SetTagLibraryRegistry(&library);
    struct Case {
        bool upper, keepCase;
        const char16_t* input;
        const char16_t* written;
    } cases[] = {
        {false, false, u"<p ID=a Title=\"X\" DISABLED class='C'>t</p>", u"<p id=a title=\"X\" disabled class='C'>t</p>"},
        {true, false, u"<p id=a title=\"x\" disabled>t</p>", u"<p ID=a TITLE=\"x\" DISABLED>t</p>"},
        {false, true, u"<p ID=a Title=\"X\" DISABLED>t</p>", u"<p ID=a Title=\"X\" DISABLED>t</p>"},
    };
    for (const auto& c : cases) {
        library.tag.preserveAttrCase = c.keepCase;
        prefs.forceAttrCase = true;
        prefs.attrsUpperCase = prefs.tagsUpperCase = c.upper;
        RunList* root = Parse(c.input);
        EXPECT_EQ(Narrow(Generate(root)), Narrow(c.written)) << Narrow(c.input);
        prefs.forceAttrCase = false;
        RunList* kept = Parse(c.input);
        EXPECT_EQ(Narrow(Generate(kept)), Narrow(c.input));
    }
    prefs.attrsUpperCase = prefs.tagsUpperCase = false;
    SetTagLibraryRegistry(nullptr);
}

// A custom tag the rules create as an empty element becomes an element around
// what followed it when its end tag comes while its parent is still open;
// otherwise it and its end tag are kept as markup. A self-closed one stays empty.
TEST_F(ParserTest, UnknownEmptyElementsBecomeElementsAtTheirEndTag) {
    CustomEmptyRules custom;
    DocumentModelServices saved = DocumentModelHooks();
    DocumentModelHooks().tagHasLibrary = [](uint64_t id) { return id == TagIdFromName(u"asp:panel", 0); };
    struct Case {
        int fix;
        const char16_t* input;
        const char16_t* tree;
        bool page = false;
    } cases[] = {
        {1, u"<x-a>t</x-a>", u"<x-a>t</x-a>"},
        {0, u"<x-a class=c>t<b>u</b></x-a>v", u"<x-a>t<b>u</b></x-a>v"},
        {1, u"<x-a><p>t</x-a>u", u"<x-a><p>t</p~></x-a>u"},
        {1, u"<x-a/>t</x-a>", u"<x-a/>t[0:</x-a>]"},
        {0, u"<x-a>t<x-a/>u</x-a>", u"<x-a>t<x-a/>u</x-a>"},
        {1, u"<div><x-a></div>t</x-a>", u"<div>[1:<x-a>]</div>t[1:</x-a>]"},
        {0, u"<div><x-a></div>t</x-a>", u"<div>[1:<x-a>]</div>t[1:</x-a>]"},
        // Around the whole page, its end tag waits for the page; it is read
        // before the body opens again for what follows.
        {0, u"<asp:panel><div></div></body></asp:panel><span>",
         u"<html*><body*>[1:<asp:panel>]<div></div>[6:</body>][1:</asp:panel>][5:<span>]</body~></html~>", true},
    };
    for (const auto& c : cases) {
        RunList* root = Parse(c.input, {c.fix, 0, 0}, !c.page, &custom);
        EXPECT_EQ(Narrow(Show(root)), Narrow(c.tree)) << c.fix << " " << Narrow(c.input);
        EXPECT_EQ(Narrow(Generate(root, &custom)), Narrow(c.input)) << c.fix;
    }
    DocumentModelHooks() = saved;
}

// The document's neighbours: the style table gives elements their style data
// and positioning, server tags that need a body imply one, template markers
// read inside the head move around it, and toggle-visibility groups are made
// once the tree stands.
TEST_F(ParserTest, NeighboursAreToldWhatTheParseBuilds) {
    DocumentModelServices saved = DocumentModelHooks();
    static std::vector<std::string> calls;
    static bool suppressed;
    calls.clear();
    suppressed = false;
    auto& hooks = DocumentModelHooks();
    hooks.styleTableParseStarts = [](StyleLookupTable*) { calls.push_back("sheets"); };
    hooks.styleTableFinishUpdate = [](StyleLookupTable*) { calls.push_back("finish"); };
    hooks.styleTableStyleElementClosed = [](StyleLookupTable*, Run* r) { calls.push_back("closed"); };
    hooks.computeRunStyleData = [](StyleLookupTable*, Run* r) {
        calls.push_back("style " + Narrow(TagNameFromId(r->tagId)));
    };
    hooks.resolveElementPositioning = [](StyleLookupTable*, Run* r) {
        return std::u16string(r->GetAttrByName(u"ID", u"")) == u"abs" ? 1 : r->GetAttrByName(u"ID", nullptr) ? 2 : 0;
    };
    hooks.documentStylesSuppressed = [](IKorbaDoc*) { return suppressed; };
    hooks.toggleVisibilityPass = [](const RunRange& range, IKorbaDoc*) { calls.push_back("toggle"); };
    int table = 0, document = 0;
    auto parse = [&](const std::u16string& page, int32_t sheetFlag) {
        RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
        trees.push_back(root);
        HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc, reinterpret_cast<IKorbaDoc*>(&document));
        context.styleTable = reinterpret_cast<StyleLookupTable*>(&table);
        context.ParseStringInBody(page.c_str(), -1, root, 0, 0, sheetFlag);
        return root;
    };
    RunList* root = parse(u"<div id=abs><span id=rel>x</span></div><style>p{}</style>", 0);
    EXPECT_EQ(calls, (std::vector<std::string>{"finish", "style DIV", "style SPAN", "style STYLE", "closed"}));
    Run* div = root->GetFirstChild();
    EXPECT_TRUE(RunAuxAttrs::Has(div->auxAttrs, AttrIds::ABSOLUTELY_POSITIONED));
    EXPECT_TRUE(RunAuxAttrs::Has(div->GetFirstChild()->auxAttrs, AttrIds::RELATIVELY_POSITIONED));
    calls.clear();
    suppressed = true;
    parse(u"<style>p{}</style><vx:togglevisibility>", 1);
    EXPECT_EQ(calls, (std::vector<std::string>{"sheets", "toggle"}));

    // A server tag that must live in a body implies one (here the parse's
    // second pass, as for any content before a body).
    hooks.isServerTagNeedingBody = [](uint64_t id) { return id == TagIdFromName(u"cf:out", 0); };
    EXPECT_EQ(Narrow(Show(Parse(u"<cf:out>x</cf:out>", {1, 1, 0}, false))),
              "<html*><body*><cf:out>x</cf:out></body~></html~>");
    hooks.isServerTagNeedingBody = nullptr;
    EXPECT_EQ(Narrow(Show(Parse(u"<cf:out>x</cf:out>", {1, 1, 0}, false))), "<cf:out>x</cf:out>");

    // With repair a template instance read in the head holds the head; without,
    // it stays as written.
    std::vector<int32_t> messages;
    RunList* moved = Parse(u"<html><head><title>t</title><VXTInstance:FileInstance>", {1, 1, 1}, false, nullptr, &messages);
    EXPECT_EQ(Narrow(Show(moved)),
              "<html><vxtinstance:fileinstance><head><title>t</title></head~></vxtinstance:fileinstance></html~>");
    EXPECT_NE(std::find(messages.begin(), messages.end(), 0), messages.end());  // the moved head
    RunList* kept = Parse(u"<html><head><title>t</title><VXTInstance:FileInstance>", {0, 0, 0}, false);
    EXPECT_EQ(Narrow(Generate(kept)), "<html><head><title>t</title><VXTInstance:FileInstance>");

    // A custom object's attributes are read by a parse of their own, which
    // asks the same style table.
    calls.clear();
    suppressed = false;
    RunList* object = parse(u"<!-- #BeginCustomObject id=abs -->x<!-- #EndCustomObject -->", 0);
    EXPECT_NE(std::find(calls.begin(), calls.end(), "style IMG"), calls.end());
    EXPECT_EQ(Narrow(Generate(object)), "<!-- #BeginCustomObject id=abs -->x<!-- #EndCustomObject -->");
    DocumentModelHooks() = saved;
}

TEST_F(ParserTest, XhtmlEmptyElementsGetTheirSlash) {
    doc.xhtml = true;
    RunList* root = Parse(u"a<br>b");
    Run* br = root->GetFirstChild()->GetNextSibling();
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(br->auxAttrs, AttrIds::START_TAG_TRAILER, u"")), u" /");
    EXPECT_EQ(Narrow(Generate(root)), "a<br />b");
    // Every end tag is written, except those of elements the parse implied.
    RunList* cells = Parse(u"<p>a<p>b<td>c");
    EXPECT_EQ(Narrow(Generate(cells)), "<p>a</p><p>b</p><td>c</td>");
    // An HTML page with an XHTML declaration closes only the tags of the HTML
    // library; others lose the white space before their '>'.
    OneTagLibrary library(TagIds::BR, u"br");
    library.tag.builtinHtmlLibrary = true;
    SetTagLibraryRegistry(&library);
    doc.html = true;
    EXPECT_EQ(Narrow(Generate(Parse(u"a<br>b<img >c"))), "a<br />b<img>c");
    doc.html = false;
    SetTagLibraryRegistry(nullptr);
}

TEST_F(ParserTest, LongTextIsCutIntoRuns) {
    RunList* root = Parse(std::u16string(3000, u'x'));
    ASSERT_TRUE(root->GetFirstChild());
    EXPECT_EQ(AsText(root->GetFirstChild())->length, 2047);
    EXPECT_EQ(AsText(root->GetFirstChild()->GetNextSibling())->length, 953);
    // Raw text is cut at the same places, whether read a character at a time
    // (line breaks, '<') or in stretches, and comes back as it was written.
    std::u16string code = u"if (a < b) {\n" + std::u16string(2985, u'x') + u"\n}";
    ASSERT_EQ(code.size(), 3000u);
    RunList* scripted = Parse(u"<script>" + code + u"</script>");
    Run* script = scripted->GetFirstChild();
    ASSERT_TRUE(script && script->GetFirstChild() && script->GetFirstChild()->GetNextSibling());
    EXPECT_EQ(AsText(script->GetFirstChild())->length, 2047);
    EXPECT_EQ(AsText(script->GetFirstChild()->GetNextSibling())->length, 953);
    EXPECT_EQ(Narrow(Generate(scripted)), Narrow(u"<script>" + code + u"</script>"));
}

TEST_F(ParserTest, NbspParagraphAndEntities) {
    RunList* root = Parse(u"<p>&nbsp;</p><p> </p>a&copy;b");
    Run* p = root->GetFirstChild();
    EXPECT_TRUE(p->HasNoChildren());
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(p->auxAttrs, 411, u"")),
              u"&nbsp;");
    EXPECT_TRUE(RunAuxAttrs::Has(p->GetNextSibling()->auxAttrs, 399));
    EXPECT_EQ(Narrow(Generate(root)), "<p>&nbsp;</p><p> </p>a&copy;b");
}

TEST_F(ParserTest, MetaCharsetIsNoticed) {
    DocumentModelServices saved = DocumentModelHooks();
    DocumentModelHooks().lookupCharsetCodePage = [](const std::u16string& n) { return n == u"utf-8" ? 65001 : -1; };
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    trees.push_back(root);
    HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc);
    std::u16string page = u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    context.ParseString(page.c_str(), -1, root, 0, 0);
    EXPECT_EQ(context.DetectedCodePage(), 65001);
    DocumentModelHooks() = saved;
}

// Pages of our own that exercise the awkward corners: each comes back as it was
// read, under the HTML rules without repair and with no rules at all.
TEST_F(ParserTest, SmallPagesComeBackUnchanged) {
    const char16_t* pages[] = {
        u"<!DOCTYPE html>\n<html><head><title>T</title></head>\n<body><p>One<p>Two</body></html>\n",
        u"<table border=1><tr><td>a<td>b</tr></table>",
        u"<b>bold <i>both</b> italic</i> plain</b>",
        u"<div>open <span>never closed",
        u"text & more &amp; &copy; &#169; &#x41; &unknown; a<b",
        u"<!-- comment --><!--[if IE]><p>ie</p><![endif]--><?php echo 1; ?>",
        u"<script>if (a < b && c > d) document.write('</p>');</script><style>p>b{}</style>",
        u"<p class=\"a\" id='b' title=c data-x disabled>x</p>",
        u"<img src=\"a.png\" / ><br/><br />< notatag>",
        u"<p>broken <b attr=\"x>y</b>",
        u"<![CDATA[ raw <b> ]]>after",
        u"<% server %><p><%= expr %></p>",
        u"</p></td>stray</ul>",
        // Tags kept whole for a repeated attribute, with tails and broken off at the end.
        u"<i a a/=>t</i><i b b >u</i><i c c / ",
        // Latin-1 white space after "=" is skipped as the lexer skips it, not lost.
        u"<b x=\u00A0Y>t</b><b x=\u0085Y>u</b><b x= \u00A0'Y'>v</b>",
        // A bare word at the end whose raw text ends in white space, written once.
        u"<GFx(# ",
        // A quoted value the input ends inside gets no closing quote.
        u"<b b='c>d",
        u"<b b=\"c>d",
        // A CDATA section the input ends inside stays open.
        u"<![CDATA[",
        // A tag the input ends inside, after a quoted value holding a '<'.
        u"<i c=\"<\"",
        // A raw-text element's end tag broken off by the next tag.
        u"<script></script<",
        u"<style>p{}</style <b>x</b>",
    };
    for (const char16_t* page : pages) {
        RunList* ruled = Parse(page, {0, 0, 0});
        EXPECT_EQ(Narrow(Generate(ruled)), Narrow(page)) << "HTML rules: " << Narrow(page) << "\n" << Narrow(Show(ruled));
        RunList* plain = Parse(page, {0, 0, 0}, false, &permissive);
        EXPECT_EQ(Narrow(Generate(plain, &permissive)), Narrow(page)) << "no rules: " << Narrow(page);
    }
}

// Real-world pages that no one here wrote: the HTML documentation that Debian
// packages install, read in place. Parsed under the HTML rules without repair,
// and with no rules, each page is written back as it was read (line ends as
// the reader gives them: CR LF and lone CR become LF; NULs carry nothing).
void CheckInstalledPages(ParserTest& t, const IParseTagRules* r) {
    std::vector<std::filesystem::path> pages = testpages::InstalledHtmlPages();
    if (pages.empty()) GTEST_SKIP() << "no HTML documentation installed";
    for (const auto& page : pages) {
        std::u16string input = wcrt::Utf8ToUtf16(testpages::PageBytes(page));
        std::erase(input, u'\xFFFF'); // a noncharacter, not text a page carries
        std::u16string expected;
        for (size_t i = 0; i < input.size(); ++i) {
            char16_t c = input[i];
            if (c == 0) continue;
            if (c == u'\r') {
                if (i + 1 < input.size() && input[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            expected.push_back(c);
        }
        RunList* root = t.Parse(input, {0, 0, 0}, false, r);
        std::u16string out = t.Generate(root, r);
        if (out != expected) {
            size_t at = 0;
            while (at < expected.size() && at < out.size() && expected[at] == out[at]) ++at;
            ADD_FAILURE() << page << ": differs at " << at
                          << "\n  read:    \"" << Narrow(expected.substr(at > 60 ? at - 60 : 0, 120)) << "\""
                          << "\n  written: \"" << Narrow(out.substr(at > 60 ? at - 60 : 0, 120)) << "\"";
        }
        t.trees.erase(std::find(t.trees.begin(), t.trees.end(), root));
        t.factory.DestroyRun(root);
    }
}

// Every end tag finds its element among the open ones; that search must not
// grow with the depth of the page, or a page nested a few hundred thousand
// deep (a few megabytes) would take minutes to open.
TEST_F(ParserTest, DeeplyNestedPagesParseInTimeProportionalToTheirSize) {
    constexpr int kDepth = 200000;
    std::u16string page;
    for (int i = 0; i < kDepth; ++i) page += u"<div>x";
    for (int i = 0; i < kDepth; ++i) page += u"</div>";
    for (bool repair : {true, false}) {
        auto start = std::chrono::steady_clock::now();
        RunList* root = Parse(page, {repair ? 1 : 0, 1, 0});
        // Searching from the outermost element took about ten seconds here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << "repair " << repair;
        int depth = 0;
        for (Run* r = root->GetFirstChild(); r && r->tagId == TagIds::DIV; r = AsList(r)->GetFirstChild()->GetNextSibling())
            if (++depth == kDepth) break;
        EXPECT_EQ(depth, kDepth);
        EXPECT_TRUE(Generate(root) == page) << "repair " << repair;
        trees.erase(std::find(trees.begin(), trees.end(), root));
        factory.DestroyRun(root);
    }
}

// Without repair, elements left open whose end tags the page must have become
// the markup they were: at the end of the page, or when a block has to close
// them. A page leaving tens of thousands of them open inside one another (a
// listing that never closes its rows) is read in a moment and written back as
// it was, everything then standing directly in the element around them.
TEST_F(ParserTest, PagesLeavingManyElementsOpenParseQuickly) {
    constexpr int kOpen = 20000;
    struct Case {
        const char16_t* before;
        const char16_t* repeated;
        const char16_t* after;
        size_t outsideDepth;  // how deep the element around the nest lies
    } cases[] = {
        {u"", u"<div>x", u"", 0},
        {u"<table><tr><td>", u"<font>x", u"", 3},  // inside a cell
        {u"", u"<b>x", u"<p>y</p>", 0},          // closed by a block
    };
    for (const Case& c : cases) {
        std::u16string page = c.before;
        for (int i = 0; i < kOpen; ++i) page += c.repeated;
        page += c.after;
        auto start = std::chrono::steady_clock::now();
        RunList* root = Parse(page, {0, 1, 0});
        // One element at a time took over a minute here.
        EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5)) << Narrow(c.repeated);
        EXPECT_TRUE(Generate(root) == page) << Narrow(c.repeated);
        Run* outside = root;
        for (size_t d = 0; d < c.outsideDepth && outside; ++d) outside = outside->GetLastChild();
        ASSERT_TRUE(outside);
        int markup = 0, text = 0;
        for (Run* r = outside->GetFirstChild(); r; r = r->GetNextSibling()) {
            markup += r->kind == RunKindInvalidMarkup;
            text += r->kind == RunKindText;
        }
        EXPECT_EQ(markup, kOpen) << Narrow(c.repeated);
        EXPECT_EQ(text, kOpen) << Narrow(c.repeated);
        trees.erase(std::find(trees.begin(), trees.end(), root));
        factory.DestroyRun(root);
    }
}

TEST_F(ParserTest, InstalledPagesUnderHtmlRulesComeBackUnchanged) { CheckInstalledPages(*this, &rules); }

TEST_F(ParserTest, InstalledPagesWithoutRulesComeBackUnchanged) { CheckInstalledPages(*this, &permissive); }

TEST_F(ParserTest, CommentMarkersBecomeElements) {
    std::u16string page = u"<!-- #BeginLibraryItem \"/Library/nav.lbi\" --><b>nav</b><!-- #EndLibraryItem -->"
                          u"<!-- TemplateBeginEditable name=\"body\" -->x<!-- TemplateEndEditable -->"
                          u"<!-- #TemplateBeginEditable name=\"b2\" -->y<!-- #TemplateEndEditable -->"
                          u"<!-- BeginTemplate src=\"t\" -->";
    RunList* root = Parse(page, {1, 1, 0});
    Run* lib = root->GetFirstChild();
    ASSERT_EQ(lib->tagId, TagIdFromName(u"{#LIBITEM}", 0));
    EXPECT_EQ(std::u16string(lib->GetAttrByName(u"SRC", u"")), u"/Library/nav.lbi");
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(lib->auxAttrs, AttrIds::ORIG_START_TAG_NAME, u"")),
              u"!-- #BeginLibraryItem");
    EXPECT_EQ(std::u16string(RunAuxAttrs::GetString(lib->auxAttrs, AttrIds::ORIG_END_TAG_NAME, u"")),
              u"!-- #EndLibraryItem");
    EXPECT_EQ(Narrow(Show(lib)), "<{#libitem}><b>nav</b></{#libitem}>");
    EXPECT_EQ(lib->kind, RunKindObject);
    Run* editable = lib->GetNextSibling();
    Run* hashed = editable->GetNextSibling();
    EXPECT_EQ(editable->tagId, TagIds::VXTemplate_Editable);
    EXPECT_EQ(hashed->tagId, TagIds::VXTemplate_Editable);
    EXPECT_EQ(std::u16string(hashed->GetAttrByName(u"NAME", u"")), u"b2");
    // "#BeginTemplate" is known only with its '#': this stays a comment.
    EXPECT_EQ(hashed->GetNextSibling()->kind, RunKindDirective);
    EXPECT_EQ(Narrow(Generate(root)), Narrow(page));
}

TEST_F(ParserTest, ConditionalCommentsAreMarked) {
    RunList* root = Parse(u"<!--[if IE]><p>x</p><![endif]--><!--[if lt IE 9]><![endif]-->", {0, 0, 0}, true,
                          &permissive);
    // A conditional comment that holds its own end is marked as whole.
    int full = 0;
    for (Run* r = root->GetFirstChild(); r; r = r->GetNextSibling())
        if (r->kind == RunKindDirective) {
            EXPECT_TRUE(RunAuxAttrs::Has(r->auxAttrs, 416)) << Narrow(static_cast<RunDirective*>(r)->text);
            EXPECT_FALSE(RunAuxAttrs::Has(r->auxAttrs, 414));
            ++full;
        }
    EXPECT_EQ(full, 2) << Narrow(Show(root));
}

TEST_F(ParserTest, DeclaredEncodingSwitchesOnce) {
    DocumentModelServices saved = DocumentModelHooks();
    static std::vector<int> switched;
    switched.clear();
    DocumentModelHooks().setEncoderCodePage = [](HTMLEntityEncoder*, int cp) { switched.push_back(cp); };
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    trees.push_back(root);
    HTMLParserContext context(&profile, &permissive, &encoder, &factory, &doc);
    std::u16string page = u"<?xml version=\"1.0\" encoding=\"iso-8859-1\"?><meta charset=\"utf-8\">";
    context.ParseString(page.c_str(), -1, root, 0, 0);
    ASSERT_EQ(switched.size(), 1u);
    EXPECT_EQ(switched[0], 28591);
    EXPECT_EQ(context.DocumentCodePage(), 28591);

    // Without a declaration the META charset decides.
    switched.clear();
    std::u16string meta = u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=utf-8\">";
    context.ParseString(meta.c_str(), -1, root, 0, 0);
    EXPECT_EQ(context.DetectedCodePage(), 65001);
    EXPECT_TRUE(switched.empty());  // already the encoder's code page
    DocumentModelHooks() = saved;
}

TEST_F(ParserTest, RepairsAreLogged) {
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    trees.push_back(root);
    HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc);
    context.warnWhenRewriting = 1;
    std::u16string page = u"<p>\n<b>1<i>2</b>3</i>\n<span id=a id=b>";
    context.ParseStringInBody(page.c_str(), -1, root, 0, 0);
    ASSERT_GE(context.GetMessageCount(), 2);
    size_t offset = 0;
    int32_t line = 0, column = 0;
    std::u16string text;
    std::vector<int32_t> lines;
    while (context.GetNextLogEntry(offset, &line, &column, &text)) {
        lines.push_back(line);
        EXPECT_FALSE(text.empty());
        EXPECT_GE(column, 0);
    }
    EXPECT_EQ(lines.size(), static_cast<size_t>(context.GetMessageCount()));
    EXPECT_EQ(lines.front(), 2);  // the re-opened I
    EXPECT_EQ(lines.back(), 3);   // the duplicate ID
}

TEST_F(ParserTest, XmlIsParsedInsideABodyOfItsOwn) {
    RunList* root = factory.CreateList(RunKindList, 0, nullptr, nullptr);
    trees.push_back(root);
    HTMLParserContext context(&profile, &rules, &encoder, &factory, &doc);
    // Under HTML rules these would be refused or moved; as XML they stay put.
    std::u16string page = u"<item><td>cell</td><body>b</body></item>";
    context.ParseString(page.c_str(), -1, root, ParseFlagXml, 0);
    // The body is placed under the rules, which imply the document element.
    Run* body = root->GetFirstChild()->GetFirstChild();
    ASSERT_TRUE(body);
    ASSERT_EQ(body->tagId, TagIds::BODY);
    EXPECT_TRUE(RunAuxAttrs::Has(body->auxAttrs, 410));
    EXPECT_EQ(Narrow(Show(body->GetFirstChild())), "<item><td>cell</td>[3:<body>]b[3:</body>]</item>");
    EXPECT_EQ(Narrow(Generate(root)), Narrow(page));
}

TEST_F(ParserTest, MarkupInsideATableGetsACell) {
    RunList* root = Parse(u"<table><tr><td>a</td></tr></b></table>", {1, 0, 0}, true, &permissive);
    // The stray end tag is kept as written; it sits in the table outside any
    // cell, so a cell and a row that write no tags hold it.
    EXPECT_EQ(Narrow(Show(root)), "<table><tr><td>a</td></tr><tr*><td*>[0:</b>]</td~></tr~></table>");
    EXPECT_EQ(Narrow(Generate(root, &permissive)), "<table><tr><td>a</td></tr></b></table>");
}
