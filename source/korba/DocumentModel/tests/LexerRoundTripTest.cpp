// Every character the lexer reads must come back through some token: writing
// the tokens back as markup gives the input again. Inputs are built from
// fragments of ordinary and broken markup in many combinations.

#include "DocumentModel/Lexer.h"
#include "RecordingContext.h"
#include "Rebuilder.h"

using testlex::Rebuilder;

#include <gtest/gtest.h>

#include <random>


TEST(LexerRoundTrip, WrittenBackTokensGiveTheInput) {
    const char16_t* fragments[] = {
        u"<p>", u"</p>", u"text ", u"<br/>", u"<br />", u"<a href=x>", u"<a href>", u"&amp;", u"&amp ", u"&zz;",
        u"&#65;", u"<!-- c -->", u"<!DOCTYPE html>", u"<!>", u"<?xml v?>", u"a < b", u"<3", u"</ x>", u"<p<b>",
        u"</p<b>", u"<!-x>", u"<!1>", u"<", u">", u"&", u"]]>", u"<script>if(a<b)</div></script>", u"<x y= >",
        u"<$v$>", u"</", u"<!--", u"<a title=\"x y\">", u"<a t='&amp;' u=\"<\">", u"<a b=c/>", u"\n\t", u"<input checked >", u"<p\u00e9>", u"<\u4e2d>", u"<!-- a -- b>",
        u"<?x?", u"<?", u"<?a \"b?",
    };
    std::mt19937 random(12345);
    std::uniform_int_distribution<size_t> pick(0, std::size(fragments) - 1);
    std::uniform_int_distribution<int> count(1, 8);
    for (int i = 0; i < 3000; ++i) {
        std::u16string input;
        for (int n = count(random); n > 0; --n) input += fragments[pick(random)];
        Rebuilder context(input);
        HTMLParser::Lexer lexer(&context, 0);
        context.lexer = &lexer;
        lexer.Run();
        ASSERT_EQ(testlex::Narrow(context.out.c_str()), testlex::Narrow(input.c_str()));
    }
}
