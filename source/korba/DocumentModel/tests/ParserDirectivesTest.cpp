#include "DocumentModel/HTMLTreeParserContext.h"

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/NeighbourServices.h"
#include "HtmlPageParser.h"
#include "TreeBuilder.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

struct Doc : DocTypeSpec {
    int32_t kind = 0;
    bool IsXhtmlDocument() const override { return false; }
    int32_t DeclarationKind() const override { return kind; }
};

// What the document's side of the hooks was asked.
struct DocumentSide {
    std::u16string looked;               // the DOCTYPE text looked up
    std::u16string name;                 // the profile's name and name list
    std::vector<std::u16string> names;
    bool found = true;
    std::vector<int32_t> kindsSet;
    int profilesSet = 0;
    int conditionalNotes = 0;
    IKorbaDoc* noted = nullptr;
};
DocumentSide* side = nullptr;
int profileObject;  // stands for a declaration profile: only its address is passed on

struct DirectivesTest : ::testing::Test {
    using Run = ::Run;
    KPESourceFormat prefs;
    KorbaSourceFormat profile{&prefs};
    htmlpage::Encoder encoder;
    PermissiveTagRules rules;
    Doc doc;
    testtree::Forest forest;
    DocumentSide record;
    DocumentModelServices saved = DocumentModelHooks();
    int documentObject = 0;
    IKorbaDoc* document = reinterpret_cast<IKorbaDoc*>(&documentObject);

    DirectivesTest() {
        side = &record;
        profile.SetLineBreakOverride(10);
        auto& hooks = DocumentModelHooks();
        hooks.declarationProfileForDoctype = [](const std::u16string& text, std::u16string* name,
                                                std::vector<std::u16string>* names) {
            side->looked = text;
            *name = side->name;
            *names = side->names;
            return side->found ? reinterpret_cast<DocumentTypeDeclarationProfile*>(&profileObject) : nullptr;
        };
        hooks.setDeclarationKind = [](const DocTypeSpec*, int32_t kind) { side->kindsSet.push_back(kind); };
        hooks.setDeclarationProfile = [](const DocTypeSpec*, DocumentTypeDeclarationProfile* p) {
            EXPECT_EQ(p, reinterpret_cast<DocumentTypeDeclarationProfile*>(&profileObject));
            ++side->profilesSet;
        };
        hooks.noteConditionalComments = [](IKorbaDoc* d) {
            ++side->conditionalNotes;
            side->noted = d;
        };
    }
    ~DirectivesTest() override {
        DocumentModelHooks() = saved;
        side = nullptr;
    }
    RunList* Parse(const std::u16string& page, int fix, HTMLParserContext** keep = nullptr) {
        RunList* root = forest.factory.CreateList(RunKindList, 0, nullptr, nullptr);
        forest.trees.push_back(root);
        HTMLParserContext context(&profile, &rules, &encoder, &forest.factory, &doc, document);
        context.fixInvalidNesting = fix;
        context.throwAwayExtraEndTags = 0;
        EXPECT_EQ(context.ParseString(page.c_str(), -1, root, 0, 0), 0);
        return root;
    }
    std::u16string Generate(Run* root) {
        HTMLOutput out(&profile, &rules, &encoder, &doc, {});
        KorbaStringStream stream;
        EXPECT_TRUE(out.OutputRange(testtree::Forest::Inside(root), &stream, 0));
        return stream.text;
    }
};

} // namespace

TEST_F(DirectivesTest, DoctypeSetsTheDeclarationProfile) {
    struct Case {
        const char16_t* page;
        int fix;
        int32_t kind;             // the document type's declaration kind before
        const char16_t* name;     // the matching profile's name
        bool found;
        bool lookedUp;
        std::vector<int32_t> kindsSet;
        int profilesSet;
    } cases[] = {
        // A profile that declares HTML takes back a kind outside the HTML kinds.
        {u"<!DOCTYPE html>\n<p>x</p>", 1, 1, u"html", true, true, {0}, 1},
        {u"<!doctype HTML PUBLIC \"-//W3C//DTD HTML 4.01//EN\">", 1, 3, u"HTML", true, true, {}, 1},
        {u"<!DOCTYPE html>", 1, 7, u"html", true, true, {0}, 1},
        // Anything else keeps its kind.
        {u"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">", 1, 1, u"svg", true, true, {}, 1},
        // Without repair, only a DOCTYPE that mentions html is taken.
        {u"<!DOCTYPE svg PUBLIC \"-//W3C//DTD SVG 1.1//EN\">", 0, 1, u"svg", true, false, {}, 0},
        {u"<!DOCTYPE html>", 0, 1, u"html", true, true, {0}, 1},
        // No profile results: the document type stays as it is.
        {u"<!DOCTYPE html>", 1, 1, u"html", false, true, {}, 0},
        // Not a DOCTYPE.
        {u"<!-- DOCTYPE html -->", 1, 1, u"html", true, false, {}, 0},
    };
    for (const Case& c : cases) {
        record = DocumentSide{};
        record.name = c.name;
        record.found = c.found;
        doc.kind = c.kind;
        RunList* root = Parse(c.page, c.fix);
        std::string what = testtree::Narrow(c.page) + " fix=" + std::to_string(c.fix);
        EXPECT_EQ(!record.looked.empty(), c.lookedUp) << what;
        EXPECT_EQ(record.kindsSet, c.kindsSet) << what;
        EXPECT_EQ(record.profilesSet, c.profilesSet) << what;
        // Whatever the document type made of it, the declaration stays in the page.
        EXPECT_EQ(root->GetFirstChild()->kind, RunKindDirective) << what;
        EXPECT_EQ(testtree::Narrow(Generate(root)), testtree::Narrow(c.page)) << what;
    }
    // A profile is also HTML when its name list holds html.
    record = DocumentSide{};
    record.name = u"xhtml1";
    record.names = {u"XHTML", u"Html"};
    doc.kind = -1;
    Parse(u"<!DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\">", 1);
    EXPECT_EQ(record.looked, u"DOCTYPE html PUBLIC \"-//W3C//DTD XHTML 1.0 Strict//EN\"");
    EXPECT_EQ(record.kindsSet, std::vector<int32_t>{0});
}

TEST_F(DirectivesTest, ConditionalCommentsAreReportedToTheDocument) {
    Parse(u"<p>plain<!-- note --></p>", 1);
    EXPECT_EQ(record.conditionalNotes, 0);
    RunList* root = Parse(u"<!--[if IE]><p>x</p><![endif]--><!--[if lt IE 9]><b>y</b><![endif]-->", 1);
    EXPECT_GE(record.conditionalNotes, 1);
    EXPECT_EQ(record.noted, document);
    EXPECT_EQ(testtree::Narrow(Generate(root)), "<!--[if IE]><p>x</p><![endif]--><!--[if lt IE 9]><b>y</b><![endif]-->");
}

TEST_F(DirectivesTest, LayoutCommentsAreKnownByTheirKeyword) {
    RunList* root = Parse(u"<table><!-- QZLayoutTable width=3 --><tr><td><!--QZLayoutEmptyCell--></td></tr></table>", 1);
    Run* table = root->GetFirstChild();
    ASSERT_EQ(table->tagId, TagIds::TABLE);
    EXPECT_TRUE(RunAuxAttrs::Has(table->auxAttrs, 390));  // {LAYOUT_TABLE}
    // The table's comment stays in the page; the cell's is consumed by the cell.
    EXPECT_EQ(table->GetFirstChild()->kind, RunKindDirective);
    Run* td = table->GetFirstChild()->GetNextSibling()->GetFirstChild();
    ASSERT_EQ(td->tagId, TagIds::TD);
    EXPECT_TRUE(RunAuxAttrs::Has(td->auxAttrs, 412));  // {LAYOUT-CELL}
    EXPECT_EQ(td->GetFirstChild(), nullptr);
    // Outside a cell the same comment is an ordinary comment.
    RunList* loose = Parse(u"<p><!--QZLayoutEmptyCell--></p>", 1);
    EXPECT_EQ(loose->GetFirstChild()->GetFirstChild()->kind, RunKindDirective);
}

TEST_F(DirectivesTest, MessageLogUsesTheLocalisedLabels) {
    DocumentModelHooks().loadString = [](uint32_t id) -> std::u16string {
        switch (id) {
        case 9303: return u"Zeile ";
        case 9301: return u"Spalte ";
        case 9319: return u"Direktive nicht beendet";
        default: return u"";
        }
    };
    RunList* root = forest.factory.CreateList(RunKindList, 0, nullptr, nullptr);
    forest.trees.push_back(root);
    HTMLParserContext context(&profile, &rules, &encoder, &forest.factory, &doc);
    context.warnWhenRewriting = 1;
    std::u16string page = u"a\nb <!-- open";
    context.ParseString(page.c_str(), -1, root, 0, 0);
    ASSERT_EQ(context.GetMessageCount(), 1);
    std::string log = testtree::Narrow(context.GetMessageLog());
    EXPECT_EQ(log.rfind("Zeile    2 Spalte ", 0), 0u) << log;
    EXPECT_NE(log.find(" : Direktive nicht beendet\r\n"), std::string::npos) << log;
    size_t offset = 0;
    int32_t line = 0, column = -1;
    std::u16string text;
    ASSERT_TRUE(context.GetNextLogEntry(offset, &line, &column, &text));
    EXPECT_EQ(line, 2);
    EXPECT_GT(column, 0);
    EXPECT_EQ(text, u"Direktive nicht beendet");
    EXPECT_FALSE(context.GetNextLogEntry(offset, &line, &column, &text));
}

TEST_F(DirectivesTest, LoggedMessagesAreFormattedWithTheirArguments) {
    HTMLParserContext context(&profile, &rules, &encoder, &forest.factory, &doc);
    context.LogMessage(u"Test", u"%s at %d of %ld: %c%% %x", u"tag", 3, 40L, u'!', 255u);
    context.LogMessage(u"Test", u"%ls missing", static_cast<const char16_t*>(nullptr));
    ASSERT_EQ(context.GetMessageCount(), 2);
    size_t offset = 0;
    int32_t line = 0, column = 0;
    std::u16string text;
    ASSERT_TRUE(context.GetNextLogEntry(offset, &line, &column, &text));
    EXPECT_EQ(testtree::Narrow(text), "tag at 3 of 40: !% ff");
    ASSERT_TRUE(context.GetNextLogEntry(offset, &line, &column, &text));
    EXPECT_EQ(testtree::Narrow(text), "(null) missing");
}

#include "DocumentModel/ParserMessages.h"

TEST_F(DirectivesTest, MessagesNameMarkersByTheirKeywords) {
    struct Case {
        const char16_t* tag;
        const char* begin;
        const char* end;
    } cases[] = {
        {u"{#LIBITEM}", "#BeginLibraryItem", "#EndLibraryItem"},
        {u"VX:EDITABLE", "#BeginEditable", "#EndEditable"},
        {u"VX:LIBITEM", "#BeginVariableLibraryItem", "#EndVariableLibraryItem"},
        {u"{#XTREMORLINE}", "Tremorline", "EndTremorline"},
        {u"{CDATA}", "text content", "text content"},
    };
    for (const Case& c : cases) {
        TagId id = TagIdFromName(c.tag, 0);
        EXPECT_EQ(testtree::Narrow(TagDisplayName(id, false, &profile, &doc)), c.begin);
        EXPECT_EQ(testtree::Narrow(TagDisplayName(id, true, &profile, &doc)), c.end);
    }
    // Other tags as the format profile writes them.
    const char16_t* spelled = nullptr;
    uint32_t flags = 0;
    profile.GetTagNameAndFlags(&doc, TagIds::TABLE, &spelled, &flags);
    ASSERT_TRUE(spelled);
    EXPECT_EQ(TagDisplayName(TagIds::TABLE, true, &profile, &doc), spelled);
    EXPECT_EQ(testtree::Narrow(TagDisplayName(TagIds::TABLE, false, nullptr, nullptr)), "TABLE");
}

TEST(DirectivesXml, AnXmlDeclarationLeavesAPageUnderTheHtmlRules) {
    // XHTML pages begin with an XML declaration; they are still repaired
    // as HTML (XML mode is what a caller asks for, or an XML event source).
    htmlpage::Parser parser;
    std::u16string page = u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<p>a<p>b";
    RunList* root = parser.Parse(page);
    std::vector<::Run*> paragraphs;
    std::function<void(::Run*)> walk = [&](::Run* r) {
        for (::Run* c = r->GetFirstChild(); c; c = c->GetNextSibling()) {
            if (c->kind == RunKindTag && c->tagId == TagIds::P) paragraphs.push_back(c);
            walk(c);
        }
    };
    walk(root);
    ASSERT_EQ(paragraphs.size(), 2u);
    EXPECT_EQ(paragraphs[0]->GetParent(), paragraphs[1]->GetParent());
    EXPECT_FALSE(RunAuxAttrs::Has(paragraphs[0]->GetParent()->auxAttrs, 410));  // no {XML-DUMMY-TAG} body
    EXPECT_EQ(testtree::Narrow(parser.Generate(root)), testtree::Narrow(page));
}
