#include "Utility/IntlStringsParserContext.h"

#include "ConfigLayers.h"
#include "DocumentModel/Lexer.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FakeStringLocalizer.h"
#include "Utility/StringTables.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Narrow(const char16_t* s)
{
    std::string out;
    for (; s && *s; ++s) out.push_back(*s < 128 ? static_cast<char>(*s) : '?');
    return out;
}

// Reads a string and writes what reaches it back as markup-like text.
class Recorder : public IHTMLParserContext {
public:
    explicit Recorder(std::u16string text) : IHTMLParserContext(nullptr), m_text(std::move(text))
    {
        SetCharSource(&Recorder::Read, this);
    }
    std::string out;

    int32_t GetCodePage() override { return 65001; }
    bool BeginStartTag(const char16_t* name) override
    {
        out += "<" + Narrow(name);
        return true;
    }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* raw, const char16_t*) override
    {
        out += " " + Narrow(name) + "=" + Narrow(value) + "[" + Narrow(raw) + "]";
        return true;
    }
    bool EndStartTag(const char16_t* trailer) override
    {
        out += Narrow(trailer) + ">";
        return true;
    }
    bool BeginEndTag(const char16_t* name) override
    {
        out += "</" + Narrow(name) + ">";
        return true;
    }
    char16_t AddCharacter(char16_t c) override
    {
        out.push_back(c < 128 ? static_cast<char>(c) : '?');
        return c;
    }
    bool AddDirective(int32_t, const char16_t* text, int64_t length, bool) override
    {
        out += "<!" + Narrow(std::u16string(text, length).c_str()) + ">";
        return true;
    }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    static char16_t Read(void* object)
    {
        auto* self = static_cast<Recorder*>(object);
        return self->m_at < self->m_text.size() ? self->m_text[self->m_at++] : kEndOfInput;
    }
    std::u16string m_text;
    size_t m_at = 0;
};

struct Localised {
    Localised()
    {
        ResetStringTablesForTesting();
        ResetConfigFolderState();
        localizer.translations = {{"dlg/title", u"Settings"}, {"dlg/ok", u"<b>OK</b>"}};
    }
    ~Localised() { ResetStringTablesForTesting(); }
    ConfigLayers layers;
    FakeUtilityServices services;
    FakeStringLocalizer localizer;
};

std::string Filter(const char16_t* text, int* objectDepth = nullptr)
{
    Recorder recorder(text);
    IntlStringsParserContext filter(&recorder);
    {
        HTMLParser::Lexer lexer(&filter, 0);
        lexer.Run();
    }
    if (objectDepth) *objectDepth = filter.GetObjectDepth();
    return recorder.out;
}

TEST(IntlStringsParserContextTest, ReplacesLoadStringElementsAndPrefixedAttributes)
{
    Localised strings;
    struct Case {
        const char16_t* text;
        const char* out;
    } cases[] = {
        // Without the declaration everything passes unchanged.
        {u"<p vxstring:title=\"dlg/title\"><vxstring:loadstring id=\"dlg/ok\"/></p>",
         "<p vxstring:title=dlg/title[ vxstring:title=\"]><vxstring:loadstring id=dlg/ok[ id=\"]/></p>"},
        {u"<html xmlns:vxstring=\"x\"><p vxstring:title=\"dlg/title\">a</p></html>",
         "<html xmlns:vxstring=x[ xmlns:vxstring=\"]><p title=Settings[ title=\"]>a</p></html>"},
        // The localised text is lexed as markup, then the source goes on after the element.
        {u"<html xmlns:vxstring=\"x\">[<vxstring:loadstring id=\"dlg/ok\"/>]</html>",
         "<html xmlns:vxstring=x[ xmlns:vxstring=\"]>[<b>OK</b>]</html>"},
        {u"<html xmlns:vxstring=\"x\">[<vxstring:loadstring id=\"no/such\"/>]</html>",
         "<html xmlns:vxstring=x[ xmlns:vxstring=\"]>[]</html>"},
        // Content as the key, and as the text when the key is unknown.
        {u"<html xmlns:vxstring=\"x\">[<VXSTRING:LoadString>dlg/title</vxstring:loadstring>]</html>",
         "<html xmlns:vxstring=x[ xmlns:vxstring=\"]>[Settings]</html>"},
        {u"<html xmlns:vxstring=\"x\">[<vxstring:loadstring>plain words</vxstring:loadstring>]</html>",
         "<html xmlns:vxstring=x[ xmlns:vxstring=\"]>[plain words]</html>"},
        // A declaration in a directive before the first element counts too.
        {u"<!DOCTYPE x xmlns:vxstring><a vxstring:alt=\"dlg/title\"/>",
         "<!DOCTYPE x xmlns:vxstring><a alt=Settings[ alt=\"]/>"},
    };
    for (const Case& c : cases) EXPECT_EQ(Filter(c.text), c.out) << Narrow(c.text);
}

TEST(IntlStringsParserContextTest, ObjectDepthReturnsToZero)
{
    Localised strings;
    int depth = -1;
    Filter(u"<OBJECT><object></object></Object></object>", &depth);
    EXPECT_EQ(depth, 0);
}

} // namespace
