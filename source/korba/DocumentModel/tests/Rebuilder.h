#pragma once
// A parser context for tests that writes every token back as markup, so that
// the lexer's output can be compared with its input character by character.

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/Lexer.h"

#include <string>
#include <string_view>

namespace testlex {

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
        // The closing quote is not reported: a quoted value ends with the quote
        // that opened it.
        std::u16string_view r(raw);
        if (!r.empty() && (r.back() == u'"' || r.back() == u'\'')) out.push_back(r.back());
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
            out += u"<?" + t + (unterminated ? u"" : u"?>");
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

} // namespace testlex
