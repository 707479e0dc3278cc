#include "DocumentModel/EDMParserContext.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/TagNames.h"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

// The extension-data record as the tests see it.
class ExtData {
public:
    uint64_t id = 0;
    std::u16string value;
    uint32_t flags = 0;
    ExtData* parent = nullptr;
    std::vector<std::unique_ptr<ExtData>> children;
};

namespace {

std::string Narrow(const std::u16string& s) {
    std::string out;
    for (char16_t c : s) out += c < 0x80 ? static_cast<char>(c) : '?';
    return out;
}

// element: name[flags]="text"(children); attribute: @name=value; comment: !text
std::string Dump(const ExtData& r) {
    if (r.flags & ExtDataComment) return "!" + Narrow(r.value);
    if (r.flags & ExtDataAttribute) {
        const char16_t* name = AttrNameFromId(r.id);
        return "@" + Narrow(name ? name : u"?") + "=" + Narrow(r.value);
    }
    const char16_t* name = TagNameFromId(r.id);
    std::string out = Narrow(name ? std::u16string(name) : u"?");
    for (auto& ch : out) ch = static_cast<char>(tolower(ch));
    if (r.flags & ExtDataEmptyElement) out += "/";
    if (r.flags & ExtDataCDATA) out += "[cdata]";
    if (!r.value.empty()) out += "\"" + Narrow(r.value) + "\"";
    if (!r.children.empty()) {
        out += "(";
        for (size_t i = 0; i < r.children.size(); ++i) out += (i ? " " : "") + Dump(*r.children[i]);
        out += ")";
    }
    return out;
}

class ExtDataHooksScope {
public:
    explicit ExtDataHooksScope(bool canCreate = true) : saved_(ExtDataHooks()) {
        ExtDataServices& h = ExtDataHooks();
        if (canCreate) {
            h.createRecord = [](uint64_t id, const char16_t* value, ExtData* parent, bool) {
                auto* r = new ExtData;
                r->id = id;
                r->value = value;
                r->parent = parent;
                return r;
            };
            h.createComment = [](const char16_t* text, ExtData* parent) {
                auto* r = new ExtData;
                r->value = text;
                r->parent = parent;
                return r;
            };
        } else {
            h.createRecord = nullptr;
            h.createComment = nullptr;
        }
        h.addChild = [](ExtData* parent, ExtData* child, int) { parent->children.emplace_back(child); };
        h.appendText = [](ExtData* r, const char16_t* text) { r->value += text; };
        h.addFlags = [](ExtData* r, uint32_t f) { r->flags |= f; };
        h.getParent = [](const ExtData* r) { return r->parent; };
        h.wrapLocalizedStrings = nullptr;
    }
    ~ExtDataHooksScope() { ExtDataHooks() = saved_; }

private:
    ExtDataServices saved_;
};

std::string Parse(const std::u16string& text, int32_t* result = nullptr) {
    ExtData root;
    EDMParserContext context(&root);
    int32_t r = context.ParseString(text);
    if (result) *result = r;
    std::string out;
    for (size_t i = 0; i < root.children.size(); ++i) out += (i ? " " : "") + Dump(*root.children[i]);
    return out;
}

} // namespace

TEST(EDMParserContext, BuildsRecordTrees) {
    ExtDataHooksScope hooks;
    struct Case {
        const char16_t* text;
        const char* tree;
    } cases[] = {
        {u"<p name=\"x\" class='c'/>", "p/(@name=x @CLASS=c)"},
        // A closed element takes nothing of what follows it.
        {u"<p/><b>t</b>", "p/ b\"t\""},
        {u"<div>  one <b> two </b>  three  </div>", "div\"onethree\"(b\"two\")"},
        {u"<div><![CDATA[  keep  me ]]></div>", "div[cdata]\"  keep  me \""},
        // End tags close the current record whatever they name.
        {u"<div><p>a</span>b</div><i/>", "div\"b\"(p\"a\") i/"},
        {u"<div><!-- note --></div>", "div(!-- note --)"},
        {u"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Parse(c.text), c.tree) << Narrow(c.text);
}

TEST(EDMParserContext, RefusesWhatItCannotHold) {
    {
        ExtDataHooksScope hooks;
        int32_t result = 0;
        // Processing instructions are not extension data: the lexer stops.
        EXPECT_EQ(Parse(u"<a>x</a><?php echo 1 ?><b/>", &result), "a\"x\"");
        EXPECT_EQ(result, HTMLParser::LexStopped);
        EDMParserContext noRoot(nullptr);
        EXPECT_EQ(noRoot.ParseString(u"<a/>"), -2);
    }
    ExtDataHooksScope noRecords(false);
    int32_t result = 0;
    EXPECT_EQ(Parse(u"<a/>", &result), "");
    EXPECT_EQ(result, HTMLParser::LexStopped);
}

TEST(EDMParserContext, CountsLinesAndReadsFiles) {
    ExtDataHooksScope hooks;
    ExtData root;
    EDMParserContext context(&root);
    context.ParseString(u"<a>\r\n1\r2\n3</a>");
    EXPECT_EQ(context.LineCount(), 3);

    struct TextFile {
        std::u16string text;
        bool fail = false;
        uint64_t GetLength() const { return text.size(); }
        uint32_t Read(char16_t* buffer, uint32_t bytes) {
            if (fail) throw std::runtime_error("read error");
            const size_t units = std::min<size_t>(bytes / 2, text.size());
            std::copy(text.begin(), text.begin() + static_cast<long>(units), buffer);
            return static_cast<uint32_t>(units);
        }
    } file{u"<x k=\"v\">t</x>"};
    ExtData fromFile;
    EDMParserContext reader(&fromFile);
    EXPECT_EQ(reader.ParseFile(file), HTMLParser::LexEndedInText);
    ASSERT_EQ(fromFile.children.size(), 1u);
    EXPECT_EQ(fromFile.children[0]->value, u"t");
    file.fail = true;
    ExtData none;
    EDMParserContext failing(&none);
    failing.ParseFile(file);
    EXPECT_TRUE(none.children.empty());
}
