#include "DocumentModel/SAXToRunHandler.h"

#include "DocumentModel/RunFactory.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/HandlerBase.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <iterator>
#include <string>

namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// Pseudo attributes are not reachable by name; find the built-in id by its text.
AttrId PseudoId(const char16_t* name) {
    static std::map<std::u16string, AttrId> ids = [] {
        std::map<std::u16string, AttrId> m;
        for (AttrId id = 0; id < kBuiltinAttrCount; ++id) m[AttrNameFromId(id)] = id;
        return m;
    }();
    auto it = ids.find(name);
    if (it != ids.end()) return it->second;
    ADD_FAILURE() << "no attribute " << Narrow(name);
    return AttrIds::Invalid;
}

std::string Aux(const Run* run, const char16_t* name) {
    const char16_t* v = RunAuxAttrs::GetString(run->auxAttrs, PseudoId(name), nullptr);
    return v ? Narrow(v) : std::string();
}

// Compact picture of a built tree: tags by their written name with their
// marks in brackets, text in quotes, directives after "?" (processing
// instructions) or "!" (comments).
std::string Dump(const Run* run) {
    std::string out;
    switch (run->kind) {
    case RunKindText: {
        const auto* t = static_cast<const RunText*>(run);
        if (t->tagId == TextClassEntity) out += Aux(run, u"{TEXT-ENTITY-NAME}") + "=";
        if (t->tagId == TextClassDoctypePlaceholder) out += "doctype";
        if (!Aux(run, u"{XML-CDATA-TAG}").empty()) out += "cdata:";
        if (t->tagId != TextClassDoctypePlaceholder) out += "\"" + Narrow(t->Text()) + "\"";
        return out;
    }
    case RunKindDirective: {
        const auto* d = static_cast<const RunDirective*>(run);
        return (d->tagId == 2 ? "?" : "!") + Narrow(d->text);
    }
    default: break;
    }
    std::string name = Aux(run, u"{ORIG-START-TAG-NAME}");
    if (name.empty()) name = Narrow(TagNameFromId(run->tagId) ? TagNameFromId(run->tagId) : u"?");
    out += name;
    std::string marks;
    const std::string end = Aux(run, u"{ORIG-END-TAG-NAME}");
    if (!end.empty() && end != name) marks += " end=" + end;
    if (!Aux(run, u"{XML-INVALID}").empty()) marks += " invalid";
    if (run->formatState & KeepTagNameCase) marks += " ns";
    if (!marks.empty()) out += "[" + marks.substr(1) + "]";
    if (run->kind == RunKindEmptyTag) return out + "/";
    out += "(";
    bool first = true;
    for (const Run* c = run->RawFirstChild(); c; c = c->RawNextSibling()) {
        if (!first) out += " ";
        first = false;
        out += Dump(c);
    }
    return out + ")";
}

class XercesInit : public ::testing::Environment {
public:
    void SetUp() override { xercesc::XMLPlatformUtils::Initialize(); }
};
const auto* const kXercesInit = ::testing::AddGlobalTestEnvironment(new XercesInit);

// The parser hands DOCTYPE declarations to itself; pass them on as an
// application's parser set-up does.
class ForwardingParser : public xercesc::SAXParser {
public:
    SAXToRunHandler* handler = nullptr;
    void doctypeDecl(const xercesc::DTDElementDecl& decl, const XMLCh* const publicId, const XMLCh* const systemId,
                     const bool hasIntSubset, const bool hasExtSubset) override {
        SAXParser::doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
        if (handler) handler->doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
    }
};

struct Parsed {
    RunList* parent = nullptr;
    std::unique_ptr<SAXToRunHandler> handler;
    std::string tree;
    ~Parsed() {
        handler.reset();
        UserRunFactory().DestroyDescendants(parent);
        UserRunFactory().DestroyRun(parent);
    }
};

std::unique_ptr<Parsed> Parse(const std::string& xml, bool elementInfo = false) {
    auto result = std::make_unique<Parsed>();
    result->parent = UserRunFactory().CreateList(RunKindList, 0, nullptr, nullptr);
    ForwardingParser parser;
    parser.setDoNamespaces(true);
    parser.setValidationScheme(xercesc::SAXParser::Val_Never);
    parser.setLoadExternalDTD(false);
    parser.setDisableDefaultEntityResolution(true);
    parser.setExitOnFirstFatalError(true);
    result->handler = std::make_unique<SAXToRunHandler>(&UserRunFactory(), result->parent, true, &parser, elementInfo);
    parser.handler = result->handler.get();
    parser.installAdvDocHandler(result->handler.get());
    parser.setErrorHandler(result->handler.get());
    parser.setDTDHandler(result->handler.get());
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "mem.xml");
    try {
        parser.parse(source);
    } catch (...) {
        ADD_FAILURE() << "parse threw";
    }
    parser.handler = nullptr;
    for (const Run* c = result->parent->RawFirstChild(); c; c = c->RawNextSibling()) result->tree += Dump(c);
    return result;
}

} // namespace

TEST(SAXToRunHandler, BuildsTreesUnderTheParent) {
    struct Case {
        const char* xml;
        const char* tree;
    } cases[] = {
        // The parser reports an element written empty as a start and an end.
        {"<root/>", "{ANY}(root())"},
        {"<?xml version=\"1.0\" encoding=\"UTF-8\"?><r>a</r>",
         "{ANY}(?xml version=\"1.0\" encoding=\"UTF-8\" r(\"a\"))"},
        {"<?xml version='1.0' standalone='yes'?><r/>", "{ANY}(?xml version=\"1.0\" standalone=\"yes\" r())"},
        // Elements written empty inside others leave the outer ones open.
        {"<a><b/><c><d/></c>x</a>", "{ANY}(a(b() c(d()) \"x\"))"},
        {"<a>one<!--note-->two<?pi data?></a>", "{ANY}(a(\"one\" !--note-- \"two\" ?pi))"},
        {"<a><![CDATA[<x>&]]></a>", "{ANY}(a(XMLCDATA(cdata:\"<x>&\")))"},
        {"<a>x<![CDATA[y]]>z</a>", "{ANY}(a(\"x\" XMLCDATA(cdata:\"y\") \"z\"))"},
        {"<a>&lt;b&gt; &amp; c</a>", "{ANY}(a(\"<b> & c\"))"},
        {"<!DOCTYPE a [<!ENTITY e 'val'>]><a>x&e;y</a>", "{ANY}(doctype a(\"x\" &e;=\"val\" \"y\"))"},
        {"<!DOCTYPE a [<!ENTITY e '<b>in</b>'>]><a>&e;</a>", "{ANY}(doctype a(&e;=\"<b>in</b>\"))"},
        {"<!DOCTYPE a [<!ENTITY i 'I'><!ENTITY o 'x&i;y'>]><a>&o;.</a>", "{ANY}(doctype a(&o;=\"x&i;y\" \".\"))"},
        {"<p:a xmlns:p=\"urn:x\"><p:b/></p:a>", "{ANY}(p:a[ns](p:b[ns]()))"},
        {"<a xmlns=\"urn:d\"><b/></a>", "{ANY}(a[ns](b[ns]()))"},
    };
    for (const auto& c : cases) {
        auto parsed = Parse(c.xml);
        EXPECT_EQ(parsed->tree, c.tree) << c.xml;
    }
}

TEST(SAXToRunHandler, RootCarriesOmitMarksAndDeclarationIsKept) {
    auto parsed = Parse("<?xml version=\"1.0\" encoding=\"UTF-8\"?><r/>");
    ::Run* root = parsed->parent->RawFirstChild();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->tagId, TagIds::Any);
    EXPECT_EQ(Aux(root, u"{OMIT-START-TAG}"), "1");
    EXPECT_EQ(Aux(root, u"{OMIT-END-TAG}"), "1");
    EXPECT_EQ(parsed->handler->xmlVersion, u"1.0");
    EXPECT_EQ(parsed->handler->xmlEncoding, u"UTF-8");
    EXPECT_TRUE(parsed->handler->xmlStandalone.empty());
}

TEST(SAXToRunHandler, CdataTextIsWrittenWithoutEncoding) {
    auto parsed = Parse("<a><![CDATA[q]]></a>");
    ::Run* cdata = parsed->parent->RawFirstChild()->RawFirstChild()->RawFirstChild();
    ASSERT_NE(cdata, nullptr);
    EXPECT_EQ(Aux(cdata, u"{XML-CDATA-TAG}"), "1");
    ::Run* text = cdata->RawFirstChild();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(Aux(text, u"{EMIT-WITHOUT-ENTITY-ENCODING}"), "1");
    EXPECT_EQ(cdata->RawNextSibling(), nullptr);
}

TEST(SAXToRunHandler, GrammarAndNamespaces) {
    struct Case {
        const char* xml;
        const char* grammar;
        std::vector<std::u16string> namespaces;
    } cases[] = {
        {"<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xsi:schemaLocation=\"urn:a a.xsd\"/>",
         "urn:a a.xsd", {u"http://www.w3.org/2001/XMLSchema-instance"}},
        // Only the first element can name the schema; namespaces count anywhere.
        {"<a xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><b xsi:noNamespaceSchemaLocation=\"b.xsd\" "
         "xmlns:q=\"urn:q\"/></a>",
         "", {u"http://www.w3.org/2001/XMLSchema-instance", u"urn:q"}},
        {"<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\" \"a.dtd\"><a/>", "-//X//DTD A//EN", {}},
        {"<!DOCTYPE a SYSTEM \"a.dtd\"><a/>", "a.dtd", {}},
        {"<a/>", "", {}},
    };
    for (const auto& c : cases) {
        auto parsed = Parse(c.xml);
        std::u16string grammar;
        EXPECT_EQ(parsed->handler->GetGrammarLocation(grammar), *c.grammar != 0) << c.xml;
        EXPECT_EQ(Narrow(grammar), c.grammar) << c.xml;
        std::vector<std::u16string> namespaces;
        EXPECT_EQ(parsed->handler->GetNamespaces(namespaces), !c.namespaces.empty()) << c.xml;
        EXPECT_EQ(namespaces, c.namespaces) << c.xml;
    }
}

TEST(SAXToRunHandler, MalformedInputLeavesNoTreeAndRecordsTheError) {
    auto parsed = Parse("<a><b></a>");
    EXPECT_EQ(parsed->tree, "");
    EXPECT_EQ(parsed->handler->fatalSeen, 1);
    ValidatorMessageMap* messages = parsed->handler->GetMessages();
    ASSERT_NE(messages, nullptr);
    ASSERT_EQ(messages->count(u"mem.xml"), 1u);
    const auto& list = messages->at(u"mem.xml");
    ASSERT_FALSE(list.empty());
    EXPECT_TRUE(list[0]->IsError());
    EXPECT_EQ(list[0]->line, 1);
    EXPECT_EQ(list[0]->position, -1);
    EXPECT_EQ(list[0]->endPosition, -1);
    EXPECT_EQ(list[0]->category, 3);
    EXPECT_FALSE(list[0]->text.empty());
    parsed->handler->resetErrors();
    EXPECT_EQ(parsed->handler->fatalSeen, 0);
    EXPECT_TRUE(messages->empty());
}

TEST(SAXToRunHandler, CollectsAttributeNamesPerDeclaration) {
    auto parsed = Parse("<a x=\"1\"><b y=\"2\"/><b z=\"3\" y=\"4\"/></a>", true);
    std::map<std::string, std::vector<std::u16string>> seen;
    for (const auto& [decl, info] : parsed->handler->GetElementInfo()) seen[Narrow(info->Name())] = info->AttributeNames();
    EXPECT_EQ(seen["a"], (std::vector<std::u16string>{u"x"}));
    EXPECT_EQ(seen["b"], (std::vector<std::u16string>{u"y", u"z"}));
    EXPECT_TRUE(Parse("<a x=\"1\"/>")->handler->GetElementInfo().empty());
}

// The parser itself refuses mismatched end tags, so the closing rules for
// them are driven with events directly.
class MisnestedEnds : public ::testing::Test {
protected:
    void SetUp() override {
        parent = UserRunFactory().CreateList(RunKindList, 0, nullptr, nullptr);
        handler = std::make_unique<SAXToRunHandler>(&UserRunFactory(), parent, false, nullptr, false);
        handler->startDocument();
    }
    void TearDown() override {
        handler.reset();
        for (auto* d : decls) delete d;
        UserRunFactory().DestroyDescendants(parent);
        UserRunFactory().DestroyRun(parent);
    }
    const xercesc::XMLElementDecl& Decl(const char16_t* name) {
        decls.push_back(new xercesc::DTDElementDecl(name, 0, xercesc::DTDElementDecl::Any));
        return *decls.back();
    }
    void Start(const char16_t* name) {
        xercesc::RefVectorOf<xercesc::XMLAttr> attrs(1, false);
        handler->startElement(Decl(name), 0, nullptr, attrs, 0, false, false);
    }
    void End(const char16_t* name) { handler->endElement(Decl(name), 0, false, nullptr); }
    std::string Finish() {
        handler->endDocument();
        std::string out;
        for (const ::Run* c = parent->RawFirstChild(); c; c = c->RawNextSibling()) out += Dump(c);
        return out;
    }

    RunList* parent = nullptr;
    std::unique_ptr<SAXToRunHandler> handler;
    std::vector<xercesc::DTDElementDecl*> decls;
};

TEST_F(MisnestedEnds, EndInOtherCaseClosesAndIsRemembered) {
    Start(u"Item");
    End(u"ITEM");
    EXPECT_EQ(Finish(), "{ANY}(Item[end=ITEM]())");
}

TEST_F(MisnestedEnds, EndOfAnOuterElementClosesTheInnerOnes) {
    Start(u"outer");
    Start(u"mid");
    Start(u"inner");
    End(u"outer");
    Start(u"next");
    End(u"next");
    // The matched element is closed along with those it held open.
    EXPECT_EQ(Finish(), "{ANY}(outer[invalid](mid[invalid](inner[invalid]())) next())");
}

TEST_F(MisnestedEnds, EndMatchingNothingClimbsToTheRoot) {
    Start(u"a");
    Start(u"b");
    End(u"zzz");
    EXPECT_EQ(Finish(), "{ANY}(a[invalid](b[end=zzz invalid]()))");
}

TEST_F(MisnestedEnds, UnclosedElementDropsTheTreeAndDiscardClearsTheParent) {
    Start(u"a");
    EXPECT_EQ(Finish(), "");
    SetUp();
    Start(u"b");
    End(u"b");
    EXPECT_EQ(Finish(), "{ANY}(b())");
    handler->DiscardTree();
    EXPECT_EQ(parent->RawFirstChild(), nullptr);
}

namespace {

// Counts the parser's own view of a document: elements and character data.
class CountingHandler : public xercesc::HandlerBase {
public:
    void startElement(const XMLCh* const, xercesc::AttributeList&) override { ++elements; }
    void characters(const XMLCh* const chars, const XMLSize_t length) override { text.append(chars, length); }
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length) override { text.append(chars, length); }
    void fatalError(const xercesc::SAXParseException&) override { fatal = true; }
    int elements = 0;
    std::u16string text;
    bool fatal = false;
};

void Collect(const ::Run* run, int& elements, std::u16string& text) {
    if (const RunText* t = AsText(run)) {
        if (t->tagId != TextClassDoctypePlaceholder) text += t->Text();
        return;
    }
    if ((run->kind == RunKindTag || run->kind == RunKindEmptyTag) && run->tagId != TagIds::Any &&
        Aux(run, u"{XML-CDATA-TAG}").empty())
        ++elements;
    for (const ::Run* c = run->RawFirstChild(); c; c = c->RawNextSibling()) Collect(c, elements, text);
}

} // namespace

// XML data files that installed packages provide: the tree holds every element
// and every character the parser reported, in order.
TEST(SAXToRunHandler, InstalledXmlFilesKeepElementsAndText) {
    const char* files[] = {
        "/usr/share/xml/iso-codes/iso_15924.xml",
        "/usr/share/xml/iso-codes/iso_4217.xml",
        "/usr/share/xml/schema/xml-core/catalog.xml",
        "/usr/share/doc/libxerces-c-dev/examples/data/personal.xml",
        "/usr/share/doc/libxerces-c-dev/examples/data/personal-schema.xml",
        "/usr/share/mime/packages/freedesktop.org.xml",
    };
    int parsed = 0;
    for (const char* path : files) {
        std::ifstream in(path, std::ios::binary);
        if (!in) continue;
        const std::string xml((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

        CountingHandler counter;
        {
            xercesc::SAXParser plain;
            plain.setDoNamespaces(true);
            plain.setValidationScheme(xercesc::SAXParser::Val_Never);
            plain.setLoadExternalDTD(false);
            plain.setDocumentHandler(&counter);
            plain.setErrorHandler(&counter);
            xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(xml.data()), xml.size(), "mem.xml");
            plain.parse(source);
        }
        auto result = Parse(xml);
        ++parsed;
        if (counter.fatal) {
            EXPECT_EQ(result->tree, "") << path;
            continue;
        }
        ::Run* root = result->parent->RawFirstChild();
        ASSERT_NE(root, nullptr) << path;
        EXPECT_EQ(root->RawNextSibling(), nullptr) << path;
        int elements = 0;
        std::u16string text;
        Collect(root, elements, text);
        EXPECT_EQ(elements, counter.elements) << path;
        EXPECT_TRUE(text == counter.text) << path;
        EXPECT_EQ(result->tree.find("invalid"), std::string::npos) << path;
    }
    if (parsed == 0) GTEST_SKIP() << "no XML data files installed";
}
