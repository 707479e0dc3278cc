#include "Utility/SimpleParser.h"

#include "ConfigLayers.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FakeStringLocalizer.h"
#include "Utility/StringTables.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::string Narrow(const CString& s) { return Narrow(s.GetStdString()); }

// Messages of the keys the parser reports with, from a dictionary.
struct ParserMessages {
    ParserMessages()
    {
        ResetStringTablesForTesting();
        ResetConfigFolderState();
        localizer.translations = {
            {"templates/error/unbalanced tag", u"unclosed <%s>"},
            {"templates/parse/unbalanced tag", u"stray </%s>"},
            {"templates/parse/early close", u"<%s> of line %d closed by </%s>"},
            {"templates/parse/eof", u"end of file inside markup"},
            {"templates/error/miscapitalized tag", u"case of </%s>"},
        };
    }
    ~ParserMessages() { ResetStringTablesForTesting(); }

    ConfigLayers layers;
    FakeUtilityServices services;
    FakeStringLocalizer localizer;
};

struct Error {
    std::string message;
    int line, column, offset;
};

// Opens every element, "br" as a pending-close one, and closes them at their end tags;
// records what it was told and a few captures at tag ends.
class RecordingParser : public DataCaptureParser {
public:
    RecordingParser() : DataCaptureParser(nullptr, true) {}

    std::vector<Error> errors;
    std::vector<std::string> lastValues;  // value of the last attribute at each start-tag end
    std::vector<std::string> lastWords;
    int codePage = -2;

protected:
    void OnCodePage(int page) override { codePage = page; }
    void OnError(const char16_t* message, const char16_t*, int line, int column, int offset) override
    {
        errors.push_back({Narrow(std::u16string(message)), line, column, offset});
    }
    bool EndStartTag(const char16_t* trailer) override
    {
        int from = 0, to = 0;
        GetLastAttributeValueRange(from, to);
        lastValues.push_back(Narrow(GetTextRange(from, to)));
        lastWords.push_back(Narrow(GetTextRange(GetLastWordStart(), to)));
        std::u16string name = GetCurrentTagName();
        bool empty = trailer && std::u16string_view(trailer).find(u'/') != std::u16string_view::npos;
        DataCaptureParser::EndStartTag(trailer);
        if (!empty) OpenElement(TagIdFromName(name, 0), name.c_str(), name == u"br");
        return true;
    }
    bool BeginEndTag(const char16_t* name) override
    {
        DataCaptureParser::BeginEndTag(name);
        openAtEnd.push_back(IsTagOpen(TagIdFromName(u"outer", 0)));
        if (std::u16string(name) == u"bad") ReportErrorByKey(u"test/numbered", 7, u"x");
        return CloseElement(GetCurrentTagId(), name);
    }

public:
    std::vector<bool> openAtEnd;
};

TEST(SimpleParserTest, BalanceAndLineReports)
{
    ParserMessages messages;
    struct Case {
        const char16_t* text;
        bool ok;
        std::string message;
        int line;
    } cases[] = {
        {u"<a><b>x</b></a>", true, "", 0},
        {u"<a>\n<b>\nx", false, "unclosed <b>", 2},
        {u"<a>\n<b>\n</a>", false, "<b> of line 2 closed by </a>", 3},
        {u"<a></a></c>", false, "stray </c>", 1},
        // A pending element closes at text or at the end tag of its parent.
        {u"<a><br>text</a>", true, "", 0},
        {u"<a><br></a>", true, "", 0},
        // A start tag after it is pushed above it, so the pending element is still open.
        {u"<a><br><i></i></a>", false, "<br> of line 1 closed by </a>", 1},
        // Line breaks: CR LF is one, CR and LF alone one each.
        {u"x\r\ny\rz\n<q>", false, "unclosed <q>", 4},
        {u"\n\n\r\r\n<q>", false, "unclosed <q>", 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Narrow(std::u16string(c.text)));
        RecordingParser parser;
        EXPECT_EQ(parser.Parse(c.text, u"test.xml"), c.ok);
        if (c.ok) {
            EXPECT_TRUE(parser.errors.empty());
            continue;
        }
        ASSERT_EQ(parser.errors.size(), 1u);
        EXPECT_EQ(parser.errors[0].message, c.message);
        EXPECT_EQ(parser.errors[0].line, c.line);
        EXPECT_TRUE(parser.HadError());
    }
}

TEST(SimpleParserTest, ErrorPositionIsLineAndColumnOfTheCurrentCharacter)
{
    ParserMessages messages;
    RecordingParser parser;
    EXPECT_FALSE(parser.Parse(u"<a>\n  </b></a>", u"t"));
    ASSERT_FALSE(parser.errors.empty());
    const Error& e = parser.errors[0];
    EXPECT_EQ(e.line, 2);
    EXPECT_GE(e.offset, 7);
    EXPECT_EQ(e.column, e.offset - 4 + 1);
}

TEST(SimpleParserTest, AttributeValueAndWordCaptures)
{
    ParserMessages messages;
    RecordingParser parser;
    EXPECT_TRUE(parser.Parse(u"<x a=\"hello\"></x><y b=world/><z c='q r' ></z>", u"t"));
    EXPECT_EQ(parser.lastValues, (std::vector<std::string>{"hello", "world", "q r"}));
    EXPECT_EQ(parser.lastWords, (std::vector<std::string>{"\"hello", "world", "'q r"}));
}

TEST(SimpleParserTest, OpenTagsAndKeyedReports)
{
    ParserMessages messages;
    messages.localizer.translations["test/numbered"] = u"item %d of %s";
    RecordingParser parser;
    EXPECT_FALSE(parser.Parse(u"<outer>\n  <in>t</in>\n<bad></bad></outer>\n<z></z>", u"t"));
    EXPECT_EQ(parser.openAtEnd, (std::vector<bool>{true, true, true, false}));
    ASSERT_EQ(parser.errors.size(), 1u);
    EXPECT_EQ(parser.errors[0].message, "item 7 of x");
    EXPECT_EQ(parser.errors[0].line, 3);
}

TEST(SimpleParserTest, TextCaptureLeavesOutCDataMarkers)
{
    ParserMessages messages;
    RecordingParser parser;
    parser.Parse(u"a<![CDATA[b]]>c|x<![CDATA[y", u"t");
    EXPECT_EQ(Narrow(parser.GetTextRange(0, 15)), "abc");
    EXPECT_EQ(Narrow(parser.GetTextRange(16, 100)), "xy");
    EXPECT_EQ(Narrow(parser.GetTextRange(-5, 1)), "a");
}

TEST(SimpleParserTest, DeclaredEncodingReachesTheCodePageHook)
{
    ParserMessages messages;
    struct Case {
        const char16_t* text;
        int codePage;
    } cases[] = {
        {u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a></a>", 1252},
        {u"<?xml version='1.0' encoding='UTF-8' ?><a></a>", 65001},
        {u"<html><head><meta charset=\"shift_jis\"></head></html>", 932},
        {u"<?xml version=\"1.0\"?><a></a>", -1},
        {u"<a></a>", -1},
    };
    for (const Case& c : cases) {
        RecordingParser parser;
        parser.Parse(c.text, u"t");
        EXPECT_EQ(parser.codePage, c.codePage) << Narrow(std::u16string(c.text));
        EXPECT_EQ(parser.GetCodePageDetected(), c.codePage);
    }
}

TEST(SimpleParserTest, TemplateTagDisplayNames)
{
    struct Case {
        const char16_t* name;
        bool end;
        const char* shown;
    } cases[] = {
        {u"VXTemplate:Repeat", false, "<VXTemplate:Repeat>"},
        {u"VXTemplate:Repeat", true, "</VXTemplate:Repeat>"},
        {u"VXTInstance:Editable", false, "<VXTInstance:Editable>"},
        {u"VXTemplate:", false, "<VXTemplate:>"},
        {u"VXTInstance", false, "VXTInstance"},
        {u"div", true, "div"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(DataCaptureParser::GetDisplayTagName(c.name, c.end)), c.shown);
}

TEST(SimpleParserTest, MiscapitalisedEndTagIsReportedAsSuch)
{
    ParserMessages messages;
    RecordingParser parser;
    parser.ReportMismatchedEndTag(u"Region", u"region", u"templates/parse/unbalanced tag");
    parser.ReportMismatchedEndTag(u"Region", u"other", u"templates/parse/unbalanced tag");
    ASSERT_EQ(parser.errors.size(), 2u);
    EXPECT_EQ(parser.errors[0].message, "case of </region>");
    EXPECT_EQ(parser.errors[1].message, "stray </other>");
}

// Tag rules for the lighter context: "pre" raw text, "obj" object content, "skip" not kept.
int32_t TestRules(TagId id)
{
    if (id == TagIdFromName(u"pre", 0)) return 0x800;
    if (id == TagIdFromName(u"obj", 0)) return 0x200;
    if (id == TagIdFromName(u"skip", 0)) return 0x100 | 0x1000;
    return 0;
}

class ScopeRecorder : public SimpleParserContext {
public:
    ScopeRecorder() : SimpleParserContext(nullptr, nullptr) {}
    std::vector<int32_t> flagsAtText;
    std::vector<bool> outputAtText;

protected:
    char16_t AddCharacter(char16_t c) override
    {
        if (c == u'#') {
            flagsAtText.push_back(GetCurrentFlags());
            outputAtText.push_back(InOutputElement());
        }
        return c;
    }
};

TEST(SimpleParserContextTest, ScopesFollowTheTagRules)
{
    SetTagRuleFlagsLookup(&TestRules);
    ScopeRecorder context;
    EXPECT_EQ(context.ParseString(u"#<obj>#<skip>#</skip><pre>#</pre>#</obj>#<gfoutput>#<b>#</b></gfoutput>#", 0), 0);
    SetTagRuleFlagsLookup(nullptr);
    EXPECT_EQ(context.flagsAtText, (std::vector<int32_t>{0, 0x200, 0x200, 0x800, 0x200, 0, 0, 0, 0}));
    EXPECT_EQ(context.outputAtText, (std::vector<bool>{false, false, false, false, false, false, true, true, false}));
    EXPECT_EQ(context.GetScopeTags().size(), 1u);
}

} // namespace
