// Feeds arbitrary UTF-16 text to the markup lexer with a context that accepts
// every token, under every combination of lexer options and content models.
// Any input must end the run with one of the documented results.

#include "DocumentModel/Lexer.h"
#include "DocumentModel/ServerMarkup.h"

#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

class FuzzContext : public IHTMLParserContext {
public:
    FuzzContext(std::u16string input, uint8_t knobs) : IHTMLParserContext(nullptr), input_(std::move(input)) {
        SetCharSource(&FuzzContext::Read, this);
        dataMode = knobs & 1;
        serverBlock_ = knobs & 2;
        locked_ = knobs & 4;
        abandon_ = knobs & 8;
        earlyEof_ = knobs & 16;
    }
    int32_t GetCodePage() override { return 1252; }
    bool IsRawTextContent() override { return open_ == u"script" || open_ == u"style"; }
    bool IsUnparsedContent() override { return open_ == u"xmp"; }
    bool IsReplaceableTextContent() override { return open_ == u"textarea"; }
    bool IsParsedContent() override {
        return !IsRawTextContent() && !IsUnparsedContent() && !IsReplaceableTextContent();
    }
    bool InServerBlock() override { return serverBlock_; }
    bool InLockedRegion() override { return locked_; }
    bool LookupNamedEntity(const char16_t* text, char16_t* ch, const char16_t** name) override {
        if (text[0] == u'a' && text[1] == u'm' && text[2] == u'p') {
            *ch = u'&';
            *name = u"amp";
            return true;
        }
        return IHTMLParserContext::LookupNamedEntity(text, ch, name);
    }
    bool BeginStartTag(const char16_t* name) override {
        pending_ = name;
        return true;
    }
    bool EndStartTag(const char16_t*) override {
        open_ = pending_;
        return true;
    }
    bool AbandonStartTag(const char16_t*, bool) override { return abandon_; }
    bool EarlyEndOfFile(const char16_t*) override { return earlyEof_; }
    bool BeginEndTag(const char16_t*) override {
        open_.clear();
        return true;
    }
    char16_t AddCharacter(char16_t c) override { return c; }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    static char16_t Read(void* self) {
        auto* c = static_cast<FuzzContext*>(self);
        return c->pos_ < c->input_.size() ? c->input_[c->pos_++] : kEndOfInput;
    }
    std::u16string input_, pending_, open_;
    size_t pos_ = 0;
    bool serverBlock_, locked_, abandon_, earlyEof_;
};

void InstallDirectives() {
    static bool done = false;
    if (done) return;
    done = true;
    ThirdPartyDirective php;
    php.kindId = 5000;
    php.startString = u"<?php";
    php.endString = u"?>";
    php.quotedBlocks = {{u"\"", u"\""}, {u"'", u"'"}, {u"//", u""}, {u"/*", u"*/"}};
    php.detect_in_attribute = true;
    ThirdPartyDirective asp;
    asp.kindId = 5001;
    asp.startString = u"<%";
    asp.endString = u"%>";
    asp.detect_in_attribute = true;
    ThirdPartyDirective braces;
    braces.kindId = 5002;
    braces.startString = u"{{";
    braces.endString = u"}}";
    braces.end_string_optional = true;
    for (auto* d : {&php, &asp, &braces}) DirectiveStartTable().Add(*d);
    SetAdditionalTagDefinition(u"cfraw", AdditionalTagDefinition{false, true, false});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 2) return 0;
    InstallDirectives();
    uint8_t knobs = data[0];
    HTMLParser::LexerOptions options = data[1] & (1 | 4 | 16 | 64);
    std::u16string input;
    // Bytes below 0x80 become code units of their own so that markup appears
    // often; a byte 0xFF followed by two more makes any code unit.
    for (size_t i = 2; i < size; ++i) {
        if (data[i] == 0xFF && i + 2 < size) {
            char16_t c = static_cast<char16_t>(data[i + 1] | (data[i + 2] << 8));
            if (c != kEndOfInput) input.push_back(c);
            i += 2;
        } else {
            input.push_back(data[i]);
        }
    }
    FuzzContext context(input, knobs);
    HTMLParser::Lexer lexer(&context, options);
    int32_t result = lexer.Run();
    if (result != 0 && result != -1 && result != -2 && result != -4) std::abort();
    return 0;
}
