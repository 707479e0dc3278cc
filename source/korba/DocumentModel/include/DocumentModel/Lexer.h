#pragma once
// The markup tokenizer. It reads UTF-16 code units from a parser context's
// character source and reports text, character references, start tags with
// their attributes, end tags, comments and declarations, processing
// instructions, CDATA sections, server directives and expressions, and invalid
// markup through the context's operations. It builds nothing itself.

#include "DocumentModel/HTMLParserContext.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

class ThirdPartyDirectiveList;
struct ThirdPartyDirective;

namespace HTMLParser {

class ICharGetter {
public:
    virtual char16_t GetChar() = 0;
    virtual ~ICharGetter() = default;
};

// Reads a NUL-terminated string; 0 at its end (and for a null string).
class StringCharGetter : public ICharGetter {
public:
    explicit StringCharGetter(const char16_t* text) : p_(text) {}
    char16_t GetChar() override {
        if (!p_ || !*p_) return 0;
        return *p_++;
    }

private:
    const char16_t* p_;
};

class Lexer;

// Reads the lexer's input; 0xFFFF at its end.
class ParserCharGetter : public ICharGetter {
public:
    explicit ParserCharGetter(Lexer& lexer) : lexer_(lexer) {}
    char16_t GetChar() override;

private:
    Lexer& lexer_;
};

using LexerOptions = int32_t;
enum : LexerOptions {
    LexWholeComments = 1,        // every "<!" construct but CDATA and conditional comments read whole
    LexNoServerMarkup = 4,       // no server directives or server tags in values
    LexNoLockEndInRawText = 16,  // no look-ahead for a lock end inside raw text
    LexNoLockStartInValues = 64, // no check for a lock start inside quoted values
};

// Results of Lexer::Run.
enum : int32_t {
    LexEndedInText = 0,
    LexEndedInConstruct = -1,
    LexStopped = -2,
    LexOutOfMemory = -4,
};

// Names: a name start ("$", ":", "@", "_", a letter or any unit from 128 up),
// then name characters (also digits, "-" and "."); a name that begins with "$"
// or "@" ends after the same character. With allowSlash "/" and "\" are name
// characters too. Returns the character that ended the name.
char16_t ReadName(char16_t current, std::u16string& name, ICharGetter& getter, bool allowSlash);
std::u16string TagNameFromText(const char16_t* text, bool allowSlash);
bool IsNameStart(char16_t c);
bool IsNameChar(char16_t c);

class Lexer {
public:
    Lexer(IHTMLParserContext* context, LexerOptions options);
    ~Lexer();
    Lexer(const Lexer&) = delete;
    Lexer& operator=(const Lexer&) = delete;

    // 0 input ended in text, -1 inside a construct, -2 stopped, -4 out of memory.
    int32_t Run();

    // Puts characters back in front of the input.
    bool Unget(const char16_t* chars, size_t count);
    bool Unget(const std::u16string& chars) { return Unget(chars.data(), chars.size()); }
    // Characters given back and not yet read again: contexts subtract them from
    // their own count of characters consumed.
    size_t PushbackLength() const { return pushback_.size(); }

    static void OnCharSourceChanged(IHTMLParserContext* context, void* lexer);
    // The next character: given-back characters first, then the context's source.
    // The ordinary character read in place is inline; the rest is not.
    [[gnu::always_inline]] char16_t Next() {
        if (pushback_.empty() && span_.cursor) {
            const char16_t* at = *span_.cursor;
            if (at < *span_.end && *at > 13 && *at != kEndOfInput) {
                *span_.cursor = at + 1;
                return *at;
            }
        }
        return NextOther();
    }

    // Decodes the character references of a string through a context's entity
    // lookups; 0xFFFF ends the string.
    static void DecodeEntities(IHTMLParserContext* context, const char16_t* in, std::u16string& out);

    int32_t endTagUnterminated = 0;

private:
    enum class Mode { Parsed, Raw, Unparsed, Replaceable };
    struct RunState;

    int32_t RunStates();
    // Next() for what is not an ordinary character read in place.
    char16_t NextOther();
    void TakeSource();
    void Unget1(char16_t c) { pushback_.push_back(c); }
    // The characters from the shared read position on that keep() accepts,
    // taken in one step; none while characters given back wait to be read
    // again. Line breaks and markers are never taken: they go through Next().
    template <class Keep>
    std::u16string_view TakeSpanWhile(Keep&& keep);
    // A tag name (no slashes in it), read in stretches.
    char16_t ReadTagName(char16_t current, std::u16string& name);

    bool Continues(const std::u16string& literal, bool ignoreCase, bool consume);
    bool MatchLiteral(char16_t current, const std::u16string& literal, bool peekOnly, bool caseSensitive);
    bool FindAhead(const std::u16string& literal, bool ignoreCase);
    bool AddTextChar(char16_t c);
    // Hands the plain text characters gathered so far to the context.
    bool FlushPlainText();
    // Hands a stretch of plain text lent by the source straight to the
    // context; false when the source lends none (or the context stops, which
    // sets `stopped`).
    bool TakePlainSpan(bool serverMarkup, bool& stopped);
    bool AddEntityFromInput(bool& decodedOut);
    bool ReportDirective(const ThirdPartyDirective& definition, const std::u16string& text);

    // Readers.
    const ThirdPartyDirective* MatchDirective(char16_t first, bool inAttribute, std::u16string& text);
    bool ReadDirectiveBody(const ThirdPartyDirective& definition, std::u16string& buffer, char16_t current);
    int ReadServerExpression(std::u16string& out);
    int ReadServerExpression(std::u16string& out, int depth);
    char16_t ReadEntityText(char16_t current, std::u16string& text);
    static size_t DecodeEntity(IHTMLParserContext* context, std::u16string& entityText, std::u16string& decoded,
                               std::u16string& rest);
    char16_t ReadDeclaration(std::u16string& text, std::u16string& junk);
    char16_t ReadCommentBlock(std::u16string& text, bool serverComment);
    int ReadConditionalComment(std::u16string& text);
    char16_t ReadCDATA(std::u16string& text);
    char16_t SkipToTagEnd(char16_t current, std::u16string& text);
    char16_t SkipWhiteSpace(char16_t current, std::u16string& text);
    char16_t ReadJunk(char16_t current, std::u16string& text);
    int CheckTagClose(char16_t current, bool peekOnly);
    char16_t ReadRawTagText(char16_t current, bool serverComments, std::u16string& text);
    bool ReadTagInValue(std::u16string& text);
    static bool TakeTranslatedValue(std::u16string& rawText, std::u16string& name, std::u16string& value);
    char16_t ReadAttrName(char16_t c, std::u16string& name, bool serverExpressions);
    char16_t ReadAttrValue(char16_t c, RunState& s, bool serverExpressions, bool decodeEntities);
    char16_t ReadAttrEntity(RunState& s);
    char16_t RecoverAttrValue(char16_t c, std::u16string& text, bool& foundEnd);

    IHTMLParserContext* context_;
    LexerOptions options_;
    int32_t detached_ = 0;
    std::u16string pushback_;  // read from the back
    // Text read that nothing but the context looks at, not handed on yet.
    char16_t plainText_[256];
    size_t plainCount_ = 0;
    ParserCharSource source_ = nullptr;
    void* sourceObject_ = nullptr;
    ParserSourceSpan span_;
    bool plainStops_[128] = {};
    int plainStopsFor_ = 0;  // 0 none yet, 1 with server markup, 2 without
    const ThirdPartyDirectiveList* directives_;
    std::u16string serverModel_;
    bool otherStarts_ = false;
};

} // namespace HTMLParser
