#include "DocumentModel/ParserSourceStack.h"

#include "DocumentModel/Lexer.h"

bool ParserSourceStack::PushStringSource(const char16_t* text, int32_t length) {
    auto source = std::make_unique<ParserSource>();
    if (!source->SetBuffer16(text, length)) return false;
    Push(std::move(source));
    return true;
}

bool ParserSourceStack::PushFileSource(int32_t flags, IParserTextFile* file) {
    if (!file) return false;
    Push(std::make_unique<ParserSourceFromFile>(flags, file));
    return true;
}

void ParserSourceStack::Push(std::unique_ptr<ParserSource> source) { stack_.push_back(std::move(source)); }

bool ParserSourceStack::PopSource() {
    if (stack_.empty()) return false;
    std::unique_ptr<ParserSource> top = std::move(stack_.back());
    stack_.pop_back();
    if (keepRetiredSources) retired_.push_back(std::move(top));
    return true;
}

void ParserSourceStack::ResetCounters() {
    position_ = 0;
    lineNumber_ = 1;
    lineStart_ = 0;
}

char16_t ParserSourceStack::ReadChar() {
    ParserSource* source = Current();
    if (!source) return kEndOfInput;
    for (;;) {
        char16_t c = source->ReadChar();
        if (c == kEndOfInput) return c;
        if (c > 13) {
            ++position_;
            return c;
        }
        if (c == 0) continue;  // NUL characters are not text
        ++position_;
        if (c == u'\r') {
            ++lineNumber_;
            lineStart_ = position_;
            if (keepCarriageReturns) return c;
            if (source->PeekChar() == u'\n') {
                source->ReadChar();
                ++position_;
                lineStart_ = position_;
            }
            return u'\n';
        }
        if (c == u'\n') {
            ++lineNumber_;
            lineStart_ = position_;
        }
        return c;
    }
}

int32_t ParserSourceStack::GetSourcePosition(const HTMLParser::Lexer* lexer) const {
    return lexer ? position_ - static_cast<int32_t>(lexer->PushbackLength()) : position_;
}
