#pragma once
// The character sources a parser context reads from: a stack of sources (the
// current one on top) and the character reader that hands the lexer one code
// unit at a time, normalising line breaks and counting lines and positions.

#include "DocumentModel/ParserSource.h"

#include <memory>
#include <vector>

namespace HTMLParser {
class Lexer;
}

class ParserSourceStack {
public:
    ParserSourceStack() = default;
    ParserSourceStack(const ParserSourceStack&) = delete;
    ParserSourceStack& operator=(const ParserSourceStack&) = delete;

    // Sources that leave the stack while set are kept for a second pass.
    bool keepRetiredSources = false;
    // Carriage returns are handed on as they are (else CR and CR LF become LF).
    bool keepCarriageReturns = false;

    bool PushStringSource(const char16_t* text, int32_t length);
    bool PushFileSource(int32_t flags, IParserTextFile* file);
    void Push(std::unique_ptr<ParserSource> source);
    bool PopSource();
    ParserSource* Current() const { return stack_.empty() ? nullptr : stack_.back().get(); }
    std::vector<std::unique_ptr<ParserSource>>& Retired() { return retired_; }

    // Starts a parse: position 0, line 1.
    void ResetCounters();
    char16_t ReadChar();
    // Suits IHTMLParserContext::SetCharSource with the stack as the object.
    static char16_t ReadFrom(void* stack) { return static_cast<ParserSourceStack*>(stack)->ReadChar(); }

    int32_t Position() const { return position_; }
    int32_t LineNumber() const { return lineNumber_; }
    int32_t LineStart() const { return lineStart_; }
    // The position of the character reader less what the running lexer holds given back.
    int32_t GetSourcePosition(const HTMLParser::Lexer* lexer) const;

private:
    std::vector<std::unique_ptr<ParserSource>> stack_;
    std::vector<std::unique_ptr<ParserSource>> retired_;
    int32_t position_ = 0;
    int32_t lineNumber_ = 1;
    int32_t lineStart_ = 0;
};
