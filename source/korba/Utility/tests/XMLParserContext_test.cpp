// The second pass over an XML document: a tree shaped as the SAX parse builds
// it is walked in step with the source and takes back the source's own text.

#include "Utility/XMLParserContext.h"

#include "DocumentModel/OutputServices.h"
#include "DocumentModel/ParserSource.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

struct Encoder : HTMLEntityEncoder {
    const char16_t* EntityNameFor(char16_t c) const override {
        return c == u'<' ? u"lt" : c == u'>' ? u"gt" : c == u'&' ? u"amp" : nullptr;
    }
    bool IsKnownEntityName(const std::u16string& n) const override { return n == u"lt" || n == u"gt" || n == u"amp"; }
    int32_t CodePage() const override { return 65001; }
    bool LookupEntity(const char16_t* text, char16_t* ch, const char16_t** name) const override {
        static const struct {
            const char16_t* name;
            char16_t ch;
        } table[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}};
        for (const auto& e : table) {
            std::u16string_view n(e.name);
            if (std::u16string_view(text).substr(0, n.size()) == n) {
                *ch = e.ch;
                *name = e.name;
                return true;
            }
        }
        return false;
    }
};

struct Context : XMLParserContext {
    using XMLParserContext::XMLParserContext;
    std::vector<int32_t> switches;
    void SetEncoderCodePage(int32_t codePage) override { switches.push_back(codePage); }
};

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// The tree as one line: T"text", E(name)"text" with * when made by the walk,
// D<kind>"text", and elements with their written attributes and trailer.
std::string Show(Run* run) {
    std::string out;
    for (Run* c = run->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (c->kind == RunKindText) {
            auto* t = static_cast<RunText*>(c);
            if (t->tagId == TextClassEntity) {
                out += "E(" + Narrow(RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"")) + ")";
                if (RunAuxAttrs::Has(t->auxAttrs, AttrIdFromName(u"{TEXT-ENTITY-INTERNAL}", 1, 0))) out += "*";
            } else {
                out += "T";
            }
            if (RunAuxAttrs::Has(t->auxAttrs, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING)) out += "!";
            out += "\"" + Narrow(t->Text()) + "\"";
        } else if (c->kind == RunKindDirective) {
            out += "D" + std::to_string(c->tagId) + "\"" + Narrow(static_cast<RunDirective*>(c)->text) + "\"";
        } else {
            out += "<" + Narrow(TagNameFromId(c->tagId));
            if (const char16_t* x = c->GetAttrByName(u"x", nullptr)) out += " x=" + Narrow(x);
            if (const char16_t* t = RunAuxAttrs::GetString(c->auxAttrs, AttrIds::START_TAG_TRAILER, nullptr))
                out += " [" + Narrow(t) + "]";
            out += ">";
            if (c->IsContainer()) out += Show(c) + "</>";
        }
    }
    return out;
}

class XmlAlign : public ::testing::Test {
protected:
    XmlAlign() : root(factory.CreateList(RunKindList, 0, nullptr, nullptr)) {
        document = factory.CreateTag(TagIds::Any, nullptr, nullptr);
        ::Run::AppendChild(root, document);
    }
    ~XmlAlign() override { factory.DestroyRun(root); }

    RunList* Tag(RunList* parent, const char16_t* name) {
        RunList* t = factory.CreateTag(TagIdFromName(name, 1), nullptr, nullptr);
        ::Run::AppendChild(parent, t);
        return t;
    }
    ::Run* Empty(RunList* parent, const char16_t* name) {
        ::Run* t = factory.CreateEmptyTag(TagIdFromName(name, 1), nullptr, nullptr, 0);
        ::Run::AppendChild(parent, t);
        return t;
    }
    RunText* Text(RunList* parent, const char16_t* text) {
        RunText* t = factory.CreateText(text);
        ::Run::AppendChild(parent, t);
        return t;
    }
    RunText* Entity(RunList* parent, const char16_t* name, const char16_t* value) {
        RunText* t = Text(parent, value);
        t->tagId = TextClassEntity;
        RunAuxAttrs::SetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, name);
        return t;
    }
    void Directive(RunList* parent, int kind, const char16_t* text) {
        RunDirective* d = factory.CreateDirective();
        d->tagId = static_cast<uint16_t>(kind);
        d->text = text;
        ::Run::AppendChild(parent, d);
    }
    int32_t Align(const std::u16string& source) {
        return context.AlignText(source.c_str(), static_cast<int64_t>(source.size()), document, 0, 1);
    }

    RunFactory factory{"_RunFactory_XmlAlign", 65536};
    Encoder encoder;
    Context context{nullptr, nullptr, &encoder, &factory, nullptr};
    RunList* root;
    RunList* document;
};

TEST_F(XmlAlign, TextTakesTheSourceForm) {
    // A predefined reference the parser expanded splits the text around an entity run.
    RunList* a = Tag(document, u"a");
    Text(a, u"x < y");
    RunList* b = Tag(document, u"b");
    Text(b, u"ABC");
    EXPECT_EQ(Align(u"<a>x &lt; y</a><b>abc</b>"), 0);
    // Text that differs from the tree only in letter case is left as the tree has it.
    EXPECT_EQ(Show(document), "<a>T\"x \"E(&lt;)*\"&lt;\"T\" y\"</><b>T\"ABC\"</>");
}

TEST_F(XmlAlign, EntityRunsMatchTheirReferences) {
    RunList* a = Tag(document, u"a");
    Entity(a, u"&e;", u"value");
    RunList* b = Tag(document, u"b");
    RunText* internal = Entity(b, u"&f;", u"v");
    RunAuxAttrs::SetString(internal->auxAttrs, AttrIdFromNameRegistering(u"{TEXT-ENTITY-INTERNAL}", 1), u"1");
    Tag(document, u"c");
    EXPECT_EQ(Align(u"<a>&e</a><b>&f;</b><c></c>"), 0);
    // Only the semicolon differs: the run takes the written name. A run the walk
    // made itself is never matched, so the reference gets a run of its own.
    EXPECT_EQ(Show(document), "<a>E(&e)\"value\"</><b>E(&f;)*\"v\"E(&f;)*\"&f;\"</><c></>");
}

TEST_F(XmlAlign, DeclarationSwitchesTheEncoderAndKeepsItsText) {
    Directive(document, 2, u"xml version=\"1.0\" encoding=\"iso-8859-1\"");
    RunList* a = Tag(document, u"a");
    Text(a, u"t");
    EXPECT_EQ(Align(u"<?xml version='1.0' encoding='iso-8859-1'?>\n<a>t</a>"), 0);
    EXPECT_EQ(Show(document), "D2\"xml version='1.0' encoding='iso-8859-1'\"T\"\n\"<a>T\"t\"</>");
    ASSERT_EQ(context.switches.size(), 1u);
    EXPECT_EQ(context.DeclaredCodePage(), context.switches[0]);
    EXPECT_NE(context.switches[0], 65001);
}

TEST_F(XmlAlign, NoDeclarationLeavesTheEncoder) {
    Text(Tag(document, u"a"), u"t");
    EXPECT_EQ(Align(u"<!-- c --><a>t</a>"), 0);
    EXPECT_TRUE(context.switches.empty());
    // The comment the tree lacked is put where the source has it.
    EXPECT_EQ(Show(document), "D0\"-- c --\"<a>T\"t\"</>");
}

TEST_F(XmlAlign, CDataIsReadRawAndTheWalkStaysInStep) {
    RunList* a = Tag(document, u"a");
    RunList* cdata = Tag(a, u"XMLCDATA");
    Text(cdata, u"&amp;<b>");
    RunList* b = Tag(document, u"b");
    Text(b, u"b text");
    EXPECT_EQ(Align(u"<a><![CDATA[&amp;<b>]]></a><b>B TEXT!</b>"), 0);
    EXPECT_EQ(Show(document), "<a><XMLCDATA>T\"&amp;<b>\"</></><b>T\"B TEXT!\"</>");
}

TEST_F(XmlAlign, TextOfASectionTheTreeLacksIsMarkedRaw) {
    RunList* c = Tag(document, u"c");
    Tag(c, u"XMLCDATA");
    Text(Tag(document, u"d"), u"d");
    EXPECT_EQ(Align(u"<c><![CDATA[x<y]]></c><d>d</d>"), 0);
    EXPECT_EQ(Show(document), "<c><XMLCDATA>T!\"x<y\"</></><d>T\"d\"</>");
}

TEST_F(XmlAlign, StartTagsKeepTheirWrittenText) {
    Empty(document, u"a");
    Tag(document, u"b");
    Empty(document, u"c");
    EXPECT_EQ(Align(u"<a x=\"1\" x=\"2\" y='3'/><b x=\"1\"  ></b><c x=\"1\" x='2'  />"), 0);
    // From a repeated attribute on, the written attributes become the trailer,
    // without the last quote of an element written empty.
    EXPECT_EQ(Show(document), "<a x=1 [ x=\"2\" y='3/]><b x=1 [  ]></><c x=1 [ x='2  /]>");
}

// A decoded text file as the parser reads one.
struct TextFile : IParserTextFile {
    explicit TextFile(std::u16string text) : text(std::move(text)) {}
    std::u16string GetFileName() override { return u"doc.xml"; }
    int64_t GetPosition() override { return position; }
    bool Seek(int64_t p) override {
        position = p;
        return p >= 0 && p <= static_cast<int64_t>(text.size());
    }
    int64_t GetLengthInChars() override { return static_cast<int64_t>(text.size()); }
    int64_t ReadChars(char16_t* buffer, int64_t count) override {
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()) - position);
        text.copy(buffer, static_cast<size_t>(n), static_cast<size_t>(position));
        position += n;
        return n;
    }
    int64_t ReadRaw(uint8_t*, int64_t) override { return 0; }
    std::u16string text;
    int64_t position = 0;
};

TEST_F(XmlAlign, FileSourceIsWalkedLikeText) {
    Text(Tag(document, u"a"), u"x < y");
    TextFile file(u"<a>x &lt; y</a>");
    EXPECT_EQ(context.AlignFile(&file, document, 0, 1), 0);
    EXPECT_EQ(Show(document), "<a>T\"x \"E(&lt;)*\"&lt;\"T\" y\"</>");
}

TEST_F(XmlAlign, UnusableRootOrSource) {
    RunList* empty = factory.CreateTag(TagIdFromName(u"e", 1), nullptr, nullptr);
    Run::AppendChild(root, empty);
    std::u16string source = u"<e>x</e>";
    EXPECT_EQ(context.AlignText(source.c_str(), static_cast<int64_t>(source.size()), empty, 0, 1), -2);
    EXPECT_EQ(Show(empty), "");
    RunText* leaf = Text(document, u"x");
    EXPECT_EQ(context.AlignText(source.c_str(), static_cast<int64_t>(source.size()), leaf, 0, 1), -2);
    EXPECT_EQ(context.AlignText(nullptr, 0, document, 0, 1), -5);
}

} // namespace
