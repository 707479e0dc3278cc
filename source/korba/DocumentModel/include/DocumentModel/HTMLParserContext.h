#pragma once
// The callback interface through which the markup lexer reports tokens. A
// context decides what each token becomes; most operations have a default
// answer here so that a small context overrides only the events it needs.
// The interface also carries the character source the lexer reads from and a
// single listener told when that source changes or the context is finished.

#include <cstddef>
#include <cstdint>

class HTMLEntityEncoder;  // the per-document entity encoder of the tag rules
class IKorbaDoc;          // the document object

// Returns the next UTF-16 code unit, or 0xFFFF at the end of the input.
using ParserCharSource = char16_t (*)(void* object);
// A source that holds its input in memory may also share its read position:
// `*cursor` is the next character, `*end` the end of the input. The lexer then
// reads in place, moving `*cursor` past what it takes, but only characters
// above 13 other than 0xFFFF: the rest (line breaks, markers) it leaves to the
// source's function, which keeps its own count of them.
struct ParserSourceSpan {
    const char16_t** cursor = nullptr;
    const char16_t* const* end = nullptr;
};
class IHTMLParserContext;
using ParserContextListener = void (*)(IHTMLParserContext* context, void* data);

constexpr char16_t kEndOfInput = 0xFFFF;

// Kinds of directives the lexer reports itself.
enum : int32_t { DirectiveKindDeclaration = 0, DirectiveKindProcessingInstruction = 2 };

class IHTMLParserContext {
public:
    explicit IHTMLParserContext(HTMLEntityEncoder* encoder) : encoder(encoder) {}
    virtual ~IHTMLParserContext();
    IHTMLParserContext(const IHTMLParserContext&) = delete;
    IHTMLParserContext& operator=(const IHTMLParserContext&) = delete;

    HTMLEntityEncoder* encoder = nullptr;
    int32_t dataMode = 0;
    int32_t skipOpenProcessingInstructions = 0;
    int32_t finished = 0;
    ParserCharSource charSource = nullptr;
    void* charSourceObject = nullptr;
    ParserSourceSpan charSpan;
    ParserContextListener listener = nullptr;
    void* listenerData = nullptr;

    void SetCharSource(ParserCharSource function, void* object, ParserSourceSpan span = {});
    void SetListener(ParserContextListener function, void* data);
    void ClearListener() { listener = nullptr; }

    // Content model of the open element.
    virtual bool IsUnparsedContent() { return false; }
    virtual bool IsReplaceableTextContent() { return false; }
    virtual bool IsRawTextContent() { return false; }
    virtual bool IsParsedContent() { return true; }
    virtual int32_t GetContextResult() { return 0; }
    virtual bool InServerBlock() { return false; }
    virtual bool InLockedRegion() { return false; }
    virtual bool InObjectElement() { return false; }
    virtual bool AllowsConditionalComments() { return dataMode == 0 && !InObjectElement(); }
    virtual int32_t GetCodePage() = 0;
    virtual bool IsEncodedCharacter(char16_t character) { return false; }
    // text: the characters after '&'. On success: the character and the name
    // that matched (a prefix of text).
    virtual bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName);
    virtual bool LookupNumericEntity(uint32_t code, char16_t* outCharacter);

    // Tokens.
    virtual bool BeginStartTag(const char16_t* name) = 0;
    virtual bool EndStartTag(const char16_t* trailer) = 0;
    virtual bool BeginEndTag(const char16_t* name) = 0;
    virtual bool EndEndTag(const char16_t* trailer) { return true; }
    virtual bool AbandonStartTag(const char16_t* trailer, bool quoted) { return true; }
    // A bare word comes with a null name and the word as value; rawValue is null
    // when the value was written as it reads (no character reference decoded).
    virtual bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                              const char16_t* rawValue) {
        return true;
    }
    virtual void AttributeMissingValue(const char16_t* text) {}
    virtual void InsertInvalidMarkup(const char16_t* text) {}
    virtual bool EarlyEndOfFile(const char16_t* text) { return true; }
    virtual void SetStartTagTail(const char16_t* text) {}
    virtual bool BeginText() { return true; }
    virtual bool FlushText() { return true; }
    // Returns the character to accept it; anything else stops the lexer.
    virtual char16_t AddCharacter(char16_t character) = 0;
    // Characters added as AddCharacter adds them, one after the other; false
    // stops the lexer. A context may take them at once where that changes nothing.
    virtual bool AddCharacters(const char16_t* text, size_t count) {
        for (size_t i = 0; i < count; ++i)
            if (AddCharacter(text[i]) != text[i]) return false;
        return true;
    }
    // length -1: both texts are NUL-terminated.
    virtual bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) { return true; }
    // Text characters as read, each one either an entity (the characters the
    // context encodes) or a plain character; false stops the lexer. A context
    // may take a stretch at once where that changes nothing.
    virtual bool AddTextCharacters(const char16_t* text, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            char16_t c = text[i];
            if (IsEncodedCharacter(c)) {
                char16_t s[2] = {c, 0};
                if (!AddEntity(s, s, -1)) return false;
            } else if (AddCharacter(c) != c) {
                return false;
            }
        }
        return true;
    }
    virtual void ElementContentBegins() {}
    virtual void ElementContentEnds() {}
    virtual bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) { return true; }
    virtual bool SkipOpenProcessingInstruction(const char16_t* text) { return skipOpenProcessingInstructions != 0; }
    virtual bool EndParse() { return true; }
    virtual void LogMessage(const char16_t* sourceName, const char16_t* format, ...) = 0;
    virtual bool AddProcessingInstruction(const char16_t* text) { return dataMode != 0; }
    virtual bool QueryDataMode() { return dataMode != 0; }
    virtual bool BeginCDATA() { return dataMode != 0; }
    virtual bool EndCDATA() { return dataMode != 0; }
    virtual IKorbaDoc* GetDocument() { return nullptr; }
};
