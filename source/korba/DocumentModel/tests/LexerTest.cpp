#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/ServerMarkup.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

using testlex::RecordingContext;

namespace {

struct LexCase {
    const char16_t* input;
    const char* tokens;
    int32_t result = 0;
};

std::string Lex(const std::u16string& input, int32_t* result = nullptr, HTMLParser::LexerOptions options = 0,
                void (*setup)(RecordingContext&) = nullptr) {
    RecordingContext context(input);
    if (setup) setup(context);
    HTMLParser::Lexer lexer(&context, options);
    context.lexer = &lexer;
    int32_t r = lexer.Run();
    if (result) *result = r;
    return context.Joined();
}

void RunTable(const std::vector<LexCase>& cases, HTMLParser::LexerOptions options = 0,
              void (*setup)(RecordingContext&) = nullptr) {
    for (const auto& c : cases) {
        int32_t result = 99;
        std::string tokens = Lex(c.input, &result, options, setup);
        EXPECT_EQ(tokens, c.tokens) << "input: " << testlex::Narrow(c.input);
        EXPECT_EQ(result, c.result) << "input: " << testlex::Narrow(c.input);
    }
}

} // namespace

TEST(Lexer, OrdinaryMarkup) {
    RunTable({
        {u"<p>x</p>", "<p | >[] | T[x] | </p | />[] | end"},
        {u"<br/>", "<br | >[/] | end"},
        {u"<br />", "<br | >[ /] | end"},
        {uR"(<a href=x title='y z'>)",
         "<a | @href=x [ href=] | @title=y z [ title='] | >[] | end"},
        {u"<a href>", "<a | @(bare)=href [ href] | >[] | end"},
        {u"<input checked disabled >", "<input | @(bare)=checked [ checked] | @(bare)=disabled [ disabled] | >[ ] | end"},
        {uR"(<a href="x" >)", "<a | @href=x [ href=\"] | >[ ] | end"},
        {u"<a href=x/>", "<a | @href=x [ href=] | >[/] | end"},
        {u"<a href = \"q\">", "<a | @href=q [ href = \"] | >[] | end"},
        {u"<a b=>", "<a | missing[ b=>] | @b= [ b=] | >[] | end"},
        {uR"(<a title="a>b">)", "<a | @title=a>b [ title=\"] | >[] | end"},
        {u"a < b", "T[a < b] | end"},
        {u"<3", "T[<3] | end"},
        {u"<$var$>", "<$var$ | >[] | end"},
        {u"x<", "T[x<] | end"},
        {u"</p >", "</p | />[ ] | end"},
        {u"<P Class=Big>", "<P | @Class=Big [ Class=] | >[] | end"},
    });
}

TEST(Lexer, MalformedMarkup) {
    RunTable({
        {u"</p<b>", "</p | />[] unterminated | <b | >[] | end"},
        {u"<p<b>", "<p | abandon[] | <b | >[] | end"},
        {u"<p \"x\">t", "<p | @(bare)=x [ \"x] | >[\"] | T[t] | end"},
        {u"<p\"x>t", "invalid[p\"x>] | T[t] | end"},
        {u"</ x>", "&<{<} | T[/ x>] | end"},
        {u"</3>", "&<{<} | T[/3>] | end"},
        {u"</p\"y>", "invalid[/p\"y>] | end"},
        {uR"(<p title="abc)", "<p | @title=abc [ title=\"] | abandon[] quoted | end"},
        {uR"(<p title="abc>def)", "<p | eof[title] | @title=abc [ title=\"] {abc} | >[] | T[def] | end"},
        {u"<p title=abc", "<p | @title=abc [ title=] | abandon[] | end"},
        {u"<p checked", "<p | @(bare)=checked [ checked] | abandon[] | end"},
        {u"<p ", "<p | tail[ ] | abandon[] | end"},
        {u"<p", "invalid[p] | end"},
    });
    // An abandoned tag that the context does not take back is closed where it stands.
    RunTable({{u"<p<b>", "<p | abandon[] | >[] | <b | >[] | end"}}, 0,
             [](RecordingContext& c) { c.abandonAnswer = false; });
    RunTable({{uR"(<p title="abc>def)", "<p | eof[title] | @title=abc> [ title=\"] {abc>} | abandon[] quoted | T[def] | end"}}, 0,
             [](RecordingContext& c) { c.earlyEofAnswer = false; });
}

TEST(Lexer, CommentsAndDeclarations) {
    RunTable({
        {u"<!>", "D0[(null)] | end"},
        {u"<!-- x -->", "D0[-- x --] | end"},
        {u"<!-- a -- -- b -->", "D0[-- a -- -- b --] | end"},
        {u"<!DOCTYPE html>", "D0[DOCTYPE html] | end"},
        {u"<!DOCTYPE x [ <!ENTITY y 'z>'> ]>t", "D0[DOCTYPE x [ <!ENTITY y 'z>'> ]] | T[t] | end"},
        {u"<!-- a -- b>", "invalid[!-- a -- b>] | end"},
        {u"<!1x>", "invalid[!1x>] | end"},
        {u"<!-x>", "invalid[!-x>] | end"},
        {u"<!--", "D0[--] unterminated | end", -1},
        {u"a<!-- b", "T[a] | D0[-- b] unterminated | end", -1},
        {u"<?xml version='1.0'?>", "D2[xml version='1.0'] | end"},
        {u"<?x>y", "skipPI[x] | invalid[?x>] | T[y] | end"},
        // Only "?>" closes an instruction; one cut off stays open, its text as written.
        {u"<?abc", "skipPI[abc] | invalid[?abc] | end"},
        {u"x<?php echo 1;", "T[x] | skipPI[php echo 1;] | invalid[?php echo 1;] | end"},
        {u"<?abc?", "D2[abc?] unterminated | end", -1},
        {u"<??", "D2[?] unterminated | end", -1},
        {u"<?a \"b?", "D2[a \"b?] unterminated | end", -1},
        {u"a<?x?<b>", "T[a] | D2[x?] unterminated | <b | >[] | end"},
    });
    RunTable({{u"<?x>y", "skipPI[x] | T[y] | end"}}, 0,
             [](RecordingContext& c) { c.skipOpenProcessingInstructions = 1; });
    // Whole comments: one directive each, up to two dashes before '>'.
    RunTable({
        {u"<!-- a -- b -->", "D0[-- a -- b --] | end"},
        {u"<!---->", "D0[----] | end"},
        {u"<!-- <vx:endlock> -->", "D0[-- ] | <vx:endlock | >[] | T[ -->] | end"},
        {u"<!--- a <!--- b ---> c --->x", "D0[--- a <!--- b ---> c ---] | T[x] | end"},
        {u"<!-- open", "D0[-- open] unterminated | end", -1},
    },
             HTMLParser::LexWholeComments);
}

TEST(Lexer, CData) {
    // A data context begins the section; a document context keeps it as written.
    RunTable({{u"<![CDATA[a<b]]>c", "CDATA[ | T[a<b] | ]] | T[c] | end"}}, 0,
             [](RecordingContext& c) { c.dataMode = 1; });
    RunTable({{u"<![CDATA[a<b]]>c", "invalid[![CDATA[a] | invalid[b]]>] | T[c] | end"},
              {u"x]]>y", "T[x] | T[]]>y] | end"}});
}

TEST(Lexer, CharacterReferences) {
    RunTable({
        {u"&amp;", "&&{&amp;} | end"},
        {u"a&amp b", "T[a] | &&{&amp} | T[ b] | end"},
        {u"&zz;", "T[&zz;] | end"},
        {u"&#65;&#x41;", "&A{&#65;} | &A{&#x41;} | end"},
        {u"&#X41;", "T[&#X41;] | end"},
        {u"&#0;", "T[&#0;] | end"},
        {u"&#128512;", "&\\uD83D\\uDE00{&#128512;} | end"},
        {u"&#99999999999;", "T[&#99999999999;] | end"},
        {u"& x", "T[& x] | end"},
        {u"<a title=\"x&amp;y\">", "<a | @title=x&y [ title=\"] {x&amp;y} | >[] | end"},
        {u"<a title=\"&zz;\">", "<a | @title=&zz; [ title=\"] | >[] | end"},
        {u"<vx:beginlock orig=\"&amp;\">", "<vx:beginlock | @orig=&amp; [ orig=\"] | >[] | end"},
    });
    std::u16string out;
    RecordingContext context(u"");
    HTMLParser::Lexer::DecodeEntities(&context, u"a&lt;b&gt c&zz;&#66;", out);
    EXPECT_EQ(out, u"a<b> c&zz;B");
}

TEST(Lexer, ContentModels) {
    RunTable({
        {u"<script>if (a<b) x();</div></script>t",
         "<script | >[] | T[if (a<b) x();] | &<{<} | T[/div>] | </script | />[] | T[t] | end"},
        {u"<xmp><b>&amp;</xmp>", "<xmp | >[] | T[<b>&amp;] | </xmp | />[] | end"},
        {u"<textarea><b>&amp;</textarea>", "<textarea | >[] | T[<b>] | &&{&amp;} | </textarea | />[] | end"},
        {u"<script>a<", "<script | >[] | T[a<] | end"},
    });
    // Inside a locked region, a script left open before the lock end is closed there.
    RunTable({{u"<script>x<vx:endlock>y", "<script | >[] | T[x] | </script | />[] | <vx:endlock | >[] | T[y] | end"}}, 0,
             [](RecordingContext& c) { c.lockedRegion = true; });
    RunTable({{u"<script>x<vx:endlock></script>",
               "<script | >[] | T[x<vx:endlock>] | </script | />[] | end"}},
             0, [](RecordingContext& c) { c.lockedRegion = true; });
}

TEST(Lexer, ServerExpressions) {
    RunTable({
        {u"a#now()#b", "T[a] | T[#now()#] | T[b] | end"},
        {u"#x\"y", "T[#x\"y] | end"},
        {u"#f(\"#\")#", "T[#f(\"#\")#] | end"},
        {u"<a href=\"#v#\">", "<a | @href=#v# [ href=\"] | >[] | end"},
    },
             0, [](RecordingContext& c) { c.serverBlock = true; });
    RunTable({{u"a#now()#b", "T[a#now()#b] | end"}});
    // Nested openings that never close are plain text, read in one pass.
    std::u16string nested;
    for (int i = 0; i < 200; ++i) nested += u"#(x";
    nested += u"\"q\"%";
    RecordingContext context(nested);
    context.serverBlock = true;
    HTMLParser::Lexer lexer(&context, 0);
    EXPECT_EQ(lexer.Run(), 0);
    EXPECT_EQ(context.Joined(), "T[" + testlex::Narrow(nested.c_str()) + "] | end");
}

TEST(Lexer, LockTagsAndServerTagsInValues) {
    RunTable({
        // A lock start inside a quoted value ends the value there; the tag is given up.
        {u"<a title=\"x<vx:beginlock orig=y>z", "<a | eof[title] | @title=x [ title=\"] {x} | abandon[] | <vx:beginlock | @orig=y [ orig=] | >[] | T[z] | end"},
        // An application-server tag in a value, with an expression and its end tag, stays whole.
        {u"<a href=\"<gfoutput q=#v#>x</gfoutput>\">", "<a | @href=<gfoutput q=#v#>x</gfoutput> [ href=\"] | >[] | end"},
    });
    SetAdditionalTagDefinition(u"gfoutput", AdditionalTagDefinition{true, true, false});
    RunTable({{u"<a href=\"<gfoutput q=#v#>x</gfoutput>\">", "<a | @href=<gfoutput q=#v#>x</gfoutput> [ href=\"] | >[] | end"}});
    // A tag whose attributes are not parsed: its text raw, translated values taken off the front.
    SetAdditionalTagDefinition(u"cfraw", AdditionalTagDefinition{false, false, true});
    RunTable({{u"<cfraw vxTranslatedValueSrc=\"a.gif\" x > y>t",
               "<cfraw | @vxTranslatedValueSrc=a.gif [ vxTranslatedValueSrc=\"] {} | tail[ x ] | >[] | T[ y>t] | end"}});
    ClearAdditionalTagDefinitions();
}

namespace {
bool Cjk() { return true; }
}

TEST(Lexer, NoBreakSpaceUnderAChineseInterface) {
    auto& hooks = DocumentModelHooks();
    auto saved = hooks;
    hooks.interfaceCharsetIsCJK = Cjk;
    RunTable({{u"&nbsp;", "& {&nbsp;} | end"}, {u"&nbsp x", "&\\u00A0{&nbsp} | T[ x] | end"}});
    hooks = saved;
    RunTable({{u"&nbsp;", "&\\u00A0{&nbsp;} | end"}});
}

TEST(Lexer, ContextFailureStops) {
    RunTable({{u"a<p>b", "T[a] | <p | end", -2}}, 0, [](RecordingContext& c) { c.failStartTags = true; });
}

namespace {
struct DirectiveTables : ::testing::Test {
    void SetUp() override {
        DirectiveStartTable().Clear();
        ThirdPartyDirective php;
        php.kindId = 5000;
        php.startString = u"<?php";
        php.endString = u"?>";
        php.quotedBlocks = {{u"\"", u"\""}, {u"'", u"'"}, {u"//", u""}};
        php.detect_in_attribute = true;
        ThirdPartyDirective asp;
        asp.kindId = 5001;
        asp.startString = u"<%";
        asp.endString = u"%>";
        ThirdPartyDirective aspExpr = asp;
        aspExpr.kindId = 5002;
        aspExpr.startString = u"<%=";
        aspExpr.detect_in_attribute = true;
        ThirdPartyDirective attrOnly;
        attrOnly.kindId = 5003;
        attrOnly.startString = u"{{";
        attrOnly.endString = u"}}";
        attrOnly.detect_in_attribute = attrOnly.detect_in_attribute_only = true;
        for (auto* d : {&php, &asp, &aspExpr, &attrOnly}) DirectiveStartTable().Add(*d);
    }
    void TearDown() override { DirectiveStartTable().Clear(); }
};
} // namespace

TEST_F(DirectiveTables, ServerDirectives) {
    RunTable({
        {u"<?php echo '?>'; ?>x", "D5000[<?php echo '?>'; ?>] | T[x] | end"},
        {u"a<% x %>b", "T[a] | D5001[<% x %>] | T[b] | end"},
        {u"<%= x %>", "D5002[<%= x %>] | end"},
        {u"<?php // ?> here\n?>", "D5000[<?php // ?>] | T[ here\n?>] | end"},
        {u"<?php echo 'x", "skipPI[php echo 'x] | invalid[?php echo 'x] | end"},
        {u"{{a}}", "T[{{a}}] | end"},
        {u"<a href=\"{{u}}\" t=<%=v%>>", "<a | @href={{u}} [ href=\"] | @t=<%=v%> [ t=] | >[] | end"},
        {u"<a href=\"x<?php echo '\"'; ?>\">", "<a | @href=x<?php echo '\"'; ?> [ href=\"] | >[] | end"},
    });
    RunTable({{u"a<% x %>b", "T[a<% x %>b] | end"}}, HTMLParser::LexNoServerMarkup);
}

TEST_F(DirectiveTables, OptionalEndAndLockAbort) {
    ThirdPartyDirective open;
    open.kindId = 5010;
    open.startString = u"<cf";
    open.endString = u">";
    open.end_string_optional = true;
    DirectiveStartTable().Add(open);
    RunTable({{u"<?php echo", "skipPI[php echo] | invalid[?php echo] | end"},
              {u"<cfx y", "D5010[<cfx y] | end"},
              {u"<% a <vx:endlock> %>", "T[<% a ] | <vx:endlock | >[] | T[ %>] | end"}});
}

TEST(Lexer, CharSourceAndListener) {
    struct Counting : RecordingContext {
        using RecordingContext::RecordingContext;
    };
    static int calls = 0;
    static int finishedSeen = 0;
    auto listener = [](IHTMLParserContext* c, void*) {
        ++calls;
        finishedSeen = c->finished;
    };
    auto* context = new Counting(u"");
    context->SetListener(listener, nullptr);
    calls = 0;
    auto source = context->charSource;
    context->SetCharSource(source, context->charSourceObject);
    EXPECT_EQ(calls, 0);
    int other = 0;
    context->SetCharSource(source, &other);
    EXPECT_EQ(calls, 1);
    delete context;
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(finishedSeen, 1);
}

TEST(Lexer, PushbackIsReadFirst) {
    RecordingContext context(u"cd");
    HTMLParser::Lexer lexer(&context, 0);
    lexer.Unget(u"ab", 2);
    EXPECT_EQ(lexer.PushbackLength(), 2u);
    lexer.Unget(u"x", 1);
    std::u16string read;
    for (char16_t c = lexer.Next(); c != kEndOfInput; c = lexer.Next()) read.push_back(c);
    EXPECT_EQ(read, u"xabcd");
}

TEST(Lexer, NamesFromText) {
    EXPECT_EQ(HTMLParser::TagNameFromText(u"</p>", false), u"p");
    EXPECT_EQ(HTMLParser::TagNameFromText(u"<p class=x>", false), u"p");
    EXPECT_EQ(HTMLParser::TagNameFromText(u"<@x@y>", false), u"@x@");
    EXPECT_EQ(HTMLParser::TagNameFromText(u"<a/b>", true), u"a/b");
}

namespace {
int ConditionTruth(const std::u16string& text) {
    if (text.find(u"!IE") != std::u16string::npos) return 0;
    if (text.find(u"IE") != std::u16string::npos) return 1;
    return -1;
}
int modeForTest = 0;
int Mode() { return modeForTest; }
} // namespace

TEST(Lexer, ConditionalComments) {
    auto& hooks = DocumentModelHooks();
    auto saved = hooks;
    hooks.evaluateConditionalComment = ConditionTruth;
    hooks.ieccSupportMode = Mode;
    modeForTest = 0;  // down-level
    RunTable({
        {u"<!--[if IE]>x<![endif]-->y", "D0[--[if IE]>x<![endif]--] | T[y] | end"},
        {u"<![if !IE]>y<![endif]>", "invalid[![if !IE]>] | T[y] | invalid[![endif]>] | end"},
    });
    modeForTest = 1;  // show all
    RunTable({{u"<!--[if IE]>x<![endif]-->", "D0[--[if IE]] | T[x] | invalid[![endif]-->] | end"}});
    modeForTest = 2;  // hide all
    RunTable({{u"<![if !IE]>y<![endif]>z", "D0[[if !IE]>y<![endif]] | T[z] | end"}});
    hooks = saved;
}
