// Every character the lexer reads must come back through some token: writing
// the tokens back as markup gives the input again. Inputs are built from
// fragments of ordinary and broken markup in many combinations.

#include "DocumentModel/Lexer.h"
#include "RecordingContext.h"

#include <gtest/gtest.h>

#include <random>

namespace {

class Rebuilder : public IHTMLParserContext {
public:
    explicit Rebuilder(std::u16string input) : IHTMLParserContext(nullptr), input_(std::move(input)) {
        SetCharSource(&Rebuilder::Read, this);
    }
    std::u16string out;
    HTMLParser::Lexer* lexer = nullptr;

    int32_t GetCodePage() override { return 1252; }
    bool IsRawTextContent() override { return open_ == u"script"; }
    bool IsParsedContent() override { return open_ != u"script"; }
    bool LookupNamedEntity(const char16_t* text, char16_t* ch, const char16_t** name) override {
        if (std::u16string_view(text).substr(0, 3) == u"amp") {
            *ch = u'&';
            *name = u"amp";
            return true;
        }
        return false;
    }
    bool BeginStartTag(const char16_t* name) override {
        out += u"<";
        out += name;
        pending_ = name;
        return true;
    }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* raw,
                      const char16_t* rawValue) override {
        out += raw;
        if (!name) return true;  // a bare word: the raw text holds it
        out += rawValue ? rawValue : value;
        return true;
    }
    bool EndStartTag(const char16_t* trailer) override {
        out += trailer;
        out += u">";
        open_ = pending_;
        return true;
    }
    void SetStartTagTail(const char16_t* text) override { out += text; }
    bool AbandonStartTag(const char16_t* trailer, bool) override {
        out += trailer;
        return true;
    }
    bool BeginEndTag(const char16_t* name) override {
        out += u"</";
        out += name;
        open_.clear();
        return true;
    }
    bool EndEndTag(const char16_t* trailer) override {
        out += trailer;
        if (!lexer->endTagUnterminated) out += u">";
        return true;
    }
    void InsertInvalidMarkup(const char16_t* text) override {
        out += u"<";
        out += text;
    }
    char16_t AddCharacter(char16_t c) override {
        out.push_back(c);
        return c;
    }
    bool AddEntity(const char16_t*, const char16_t* source, int64_t) override {
        out += source;
        return true;
    }
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override {
        std::u16string t = text ? std::u16string(text, static_cast<size_t>(length)) : std::u16string();
        if (kind == 0)
            out += u"<!" + t + (unterminated ? u"" : u">");
        else if (kind == 2)
            out += u"<?" + t + u"?>";
        else
            out += t;
        return true;
    }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    static char16_t Read(void* self) {
        auto* r = static_cast<Rebuilder*>(self);
        return r->pos_ < r->input_.size() ? r->input_[r->pos_++] : kEndOfInput;
    }
    std::u16string input_;
    size_t pos_ = 0;
    std::u16string pending_, open_;
};

} // namespace

TEST(LexerRoundTrip, WrittenBackTokensGiveTheInput) {
    // Fragments without quoted attribute values: a quoted value's closing quote
    // is not reported by itself (the parser context keeps it with the value).
    const char16_t* fragments[] = {
        u"<p>", u"</p>", u"text ", u"<br/>", u"<br />", u"<a href=x>", u"<a href>", u"&amp;", u"&amp ", u"&zz;",
        u"&#65;", u"<!-- c -->", u"<!DOCTYPE html>", u"<!>", u"<?xml v?>", u"a < b", u"<3", u"</ x>", u"<p<b>",
        u"</p<b>", u"<!-x>", u"<!1>", u"<", u">", u"&", u"]]>", u"<script>if(a<b)</div></script>", u"<x y= >",
        u"<$v$>", u"</", u"<!--", u"<a b=c/>", u"\n\t", u"<input checked >", u"<p\u00e9>", u"<\u4e2d>", u"<!-- a -- b>",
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
