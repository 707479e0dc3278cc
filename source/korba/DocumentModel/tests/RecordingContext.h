#pragma once
// A parser context for tests: reads a string and records every token the
// lexer reports as a short line, so that token sequences compare as text.

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/Lexer.h"

#include <set>
#include <string>
#include <vector>

namespace testlex {

inline std::string Narrow(const char16_t* s, int64_t n = -1) {
    std::string out;
    if (!s) return "(null)";
    for (int64_t i = 0; n < 0 ? s[i] != 0 : i < n; ++i) {
        char16_t c = s[i];
        if (c < 128)
            out.push_back(static_cast<char>(c));
        else {
            char buf[12];
            snprintf(buf, sizeof buf, "\\u%04X", c);
            out += buf;
        }
    }
    return out;
}

class RecordingContext : public IHTMLParserContext {
public:
    explicit RecordingContext(std::u16string input) : IHTMLParserContext(nullptr), input_(std::move(input)) {
        SetCharSource(&RecordingContext::Read, this);
    }

    std::vector<std::string> events;
    std::set<std::u16string> rawTags{u"script", u"style"};
    std::set<std::u16string> unparsedTags{u"xmp"};
    std::set<std::u16string> replaceableTags{u"textarea", u"title"};
    bool serverBlock = false;
    bool lockedRegion = false;
    bool abandonAnswer = true;
    bool earlyEofAnswer = true;
    bool failStartTags = false;
    HTMLParser::Lexer* lexer = nullptr;  // set by the test to observe it during callbacks

    std::string Joined() {
        Flush();
        std::string all;
        for (auto& e : events) {
            if (!all.empty()) all += " | ";
            all += e;
        }
        return all;
    }

    int32_t GetCodePage() override { return 1252; }
    bool IsRawTextContent() override { return rawTags.count(open_) != 0; }
    bool IsUnparsedContent() override { return unparsedTags.count(open_) != 0; }
    bool IsReplaceableTextContent() override { return replaceableTags.count(open_) != 0; }
    bool IsParsedContent() override {
        return !rawTags.count(open_) && !unparsedTags.count(open_) && !replaceableTags.count(open_);
    }
    bool InServerBlock() override { return serverBlock; }
    bool InLockedRegion() override { return lockedRegion; }

    bool LookupNamedEntity(const char16_t* text, char16_t* ch, const char16_t** name) override {
        static const struct {
            const char16_t* name;
            char16_t ch;
        } table[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"nbsp", 0xA0}, {u"quot", u'"'}};
        for (auto& e : table) {
            std::u16string_view n(e.name), t(text);
            if (t.substr(0, n.size()) == n) {
                *ch = e.ch;
                *name = e.name;
                return true;
            }
        }
        return IHTMLParserContext::LookupNamedEntity(text, ch, name);
    }

    bool BeginStartTag(const char16_t* name) override {
        Record("<" + Narrow(name));
        pending_ = name;
        return !failStartTags;
    }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* raw,
                      const char16_t* rawValue) override {
        std::string e = "@" + (name ? Narrow(name) : std::string("(bare)")) + "=" + Narrow(value) + " [" + Narrow(raw) + "]";
        if (rawValue) e += " {" + Narrow(rawValue) + "}";
        Record(e);
        return true;
    }
    bool EndStartTag(const char16_t* trailer) override {
        Record(">[" + Narrow(trailer) + "]");
        open_ = Lower(pending_);
        return true;
    }
    bool AbandonStartTag(const char16_t* trailer, bool quoted) override {
        Record("abandon[" + Narrow(trailer) + "]" + (quoted ? " quoted" : ""));
        if (!abandonAnswer) open_ = Lower(pending_);
        return abandonAnswer;
    }
    bool BeginEndTag(const char16_t* name) override {
        Record("</" + Narrow(name));
        open_.clear();
        return true;
    }
    bool EndEndTag(const char16_t* trailer) override {
        Record("/>[" + Narrow(trailer) + "]" + (lexer && lexer->endTagUnterminated ? " unterminated" : ""));
        return true;
    }
    void AttributeMissingValue(const char16_t* text) override { Record("missing[" + Narrow(text) + "]"); }
    void InsertInvalidMarkup(const char16_t* text) override { Record("invalid[" + Narrow(text) + "]"); }
    bool EarlyEndOfFile(const char16_t* text) override {
        Record("eof[" + Narrow(text) + "]");
        return earlyEofAnswer;
    }
    void SetStartTagTail(const char16_t* text) override { Record("tail[" + Narrow(text) + "]"); }
    bool FlushText() override {
        Flush();
        return true;
    }
    char16_t AddCharacter(char16_t c) override {
        text_.push_back(c);
        return c;
    }
    bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t) override {
        Record("&" + Narrow(decoded) + "{" + Narrow(source) + "}");
        return true;
    }
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override {
        Record("D" + std::to_string(kind) + "[" + (text ? Narrow(text, length) : std::string("(null)")) + "]" +
               (unterminated ? " unterminated" : ""));
        return true;
    }
    bool SkipOpenProcessingInstruction(const char16_t* text) override {
        Record("skipPI[" + Narrow(text) + "]");
        return IHTMLParserContext::SkipOpenProcessingInstruction(text);
    }
    bool BeginCDATA() override {
        bool ok = IHTMLParserContext::BeginCDATA();
        if (ok) Record("CDATA[");
        return ok;
    }
    bool EndCDATA() override {
        bool ok = IHTMLParserContext::EndCDATA();
        if (ok) Record("]]");
        return ok;
    }
    bool EndParse() override {
        Record("end");
        return true;
    }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    static char16_t Read(void* self) {
        auto* c = static_cast<RecordingContext*>(self);
        return c->pos_ < c->input_.size() ? c->input_[c->pos_++] : kEndOfInput;
    }
    static std::u16string Lower(const std::u16string& s) {
        std::u16string r = s;
        for (auto& ch : r)
            if (ch >= u'A' && ch <= u'Z') ch = static_cast<char16_t>(ch + 32);
        return r;
    }
    void Flush() {
        if (!text_.empty()) {
            events.push_back("T[" + Narrow(text_.c_str()) + "]");
            text_.clear();
        }
    }
    void Record(std::string e) {
        Flush();
        events.push_back(std::move(e));
    }

    std::u16string input_;
    size_t pos_ = 0;
    std::u16string text_;
    std::u16string pending_;
    std::u16string open_;
};

} // namespace testlex
