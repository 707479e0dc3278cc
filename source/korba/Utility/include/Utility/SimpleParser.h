// Light parser contexts over the markup lexer, for the program's small XML-like files (string
// tables, template markup, data sources, validator settings). The lexer does the tokenising,
// entity decoding, comments and CDATA; these contexts answer its callbacks, keep a stack of
// open elements with balance checks and track lines and columns for error messages.
#pragma once

#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/TagNames.h"
#include "framework/CString.h"

#include <cstdarg>
#include <cstdint>
#include <string>
#include <vector>

class QZFile;

class SimpleParser : public IHTMLParserContext {
public:
    SimpleParser(HTMLEntityEncoder* encoder, bool captureCData);
    ~SimpleParser() override;

    // Parses the text (source name for messages; 'flag' is kept for derived contexts). True
    // when the text parsed without error and every element was closed.
    bool Parse(const char16_t* text, const char16_t* sourceName, int flag = 0);

    // Element stack. A pending-close element closes implicitly when text or an end tag
    // follows it.
    void OpenElement(TagId tagId, const char16_t* name, bool pendingClose);
    bool CloseElement(TagId tagId, const char16_t* name);
    // line 0 or less: the current position.
    void ReportError(const char16_t* message, int line = 0);

    // Position in the source: characters consumed minus what the lexer holds back.
    int GetCurrentPosition() const;
    int GetCurrentLine() const { return m_line; }
    int GetCurrentColumn() const;
    bool HadError() const { return m_error; }
    int GetCodePageDetected() const { return m_codePage; }
    int GetFlag() const { return m_flag; }
    size_t GetOpenElementCount() const { return m_openIds.size(); }
    TagId GetCurrentTagId() const { return m_currentTagId; }
    const std::u16string& GetCurrentTagName() const { return m_currentTagName; }

protected:
    // The parse itself; derived contexts may wrap it.
    virtual bool DoParse();
    virtual void OnError(const char16_t* message, const char16_t* sourceName, int line, int column,
                         int offset) = 0;
    virtual void OnCodePage(int codePage) {}
    // False fails the parse.
    virtual bool OnEndOfParse() { return true; }

    // Lexer callbacks.
    int32_t GetCodePage() override;
    bool IsRawTextContent() override { return m_scriptStyleDepth > 0; }
    bool IsParsedContent() override { return m_scriptStyleDepth <= 0; }
    bool InObjectElement() override { return m_objectDepth > 0; }
    bool InServerBlock() override { return IsGfmlTagId(m_currentTagId); }
    bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) override;
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t* name) override;
    bool EndEndTag(const char16_t* trailer) override;
    char16_t AddCharacter(char16_t character) override;
    bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) override;
    bool FlushText() override;
    void LogMessage(const char16_t* sourceName, const char16_t* format, ...) override {}

    void ClosePendingElement();

    bool m_captureCData;
    std::u16string m_text;
    std::u16string m_sourceName;
    std::vector<TagId> m_openIds;
    std::vector<int> m_openLines;
    std::vector<std::u16string> m_openNames;
    bool m_pendingClose = false;
    HTMLParser::Lexer* m_lexer = nullptr;

private:
    static char16_t ReadChar(void* self);

    TagId m_currentTagId = 0;
    std::u16string m_currentTagName;
    size_t m_readIndex = 0;
    int m_count = 0;
    int m_line = 1;
    int m_lineStart = 0;
    char16_t m_previous = 0;
    int m_scriptStyleDepth = 0;
    int m_objectDepth = 0;
    int m_codePage = -1;
    int m_flag = 0;
    bool m_error = false;
    bool m_parsing = false;
    bool m_textSinceFlush = false;
};

// A SimpleParser for parsers that capture parts of the source text (template parsers).
// Offsets are character offsets in the source text.
class DataCaptureParser : public SimpleParser {
public:
    using SimpleParser::SimpleParser;

    // The text between two offsets; with CDATA capture, CDATA markers are left out.
    CString GetTextRange(int from, int to) const;
    const std::u16string& GetSourceText() const { return m_text; }
    int GetTagStartOffset(const char16_t* name) const;
    // Content of an element of length n that ends here (the end tag's "</" and ">" too
    // unless 'atEndTag').
    void GetContentRange(int length, bool atEndTag, int& from, int& to) const;
    void GetStartTagRange(const char16_t* text, int& from, int& to) const;
    // Range of the value of the last attribute before the current position.
    void GetLastAttributeValueRange(int& from, int& to) const;
    int GetLastWordStart() const;
    bool IsTagOpen(TagId tagId) const;
    // printf-style with a string-table key as its format.
    void ReportErrorByKey(const char16_t* key, ...);
    // An end tag that does not match the expected name: a difference of case only is
    // reported as such, anything else with 'key' (formatted with the name).
    void ReportMismatchedEndTag(const char16_t* expected, const char16_t* name, const char16_t* key);
    // "<name>" or "</name>" for template tags, other names as they stand.
    static CString GetDisplayTagName(const char16_t* name, bool endTag);
};

// Rule flags of a tag, from the program-wide tag rules; the rules install it at start-up.
// Without one every tag has no flags.
using TagRuleFlagsLookup = int32_t (*)(TagId tagId);
void SetTagRuleFlagsLookup(TagRuleFlagsLookup lookup);
int32_t GetTagRuleFlags(TagId tagId);
// The pseudo tag whose rules are those of a document's top level.
constexpr const char16_t* kDocumentRootPseudoTag = u"{SGML-HTML}";

// A lighter base context that follows the tag rules of the open elements for the lexer.
class SimpleParserContext : public IHTMLParserContext {
public:
    struct ScopeTag {
        TagId tagId = 0;
        int32_t flags = 0;
    };

    SimpleParserContext(HTMLEntityEncoder* encoder, IKorbaDoc* document);

    // The file's whole text, then ParseString; -2 when the file cannot be read.
    virtual int32_t ParseFile(QZFile& file, HTMLParser::LexerOptions mode);
    virtual int32_t ParseString(const char16_t* text, HTMLParser::LexerOptions mode);

    int32_t GetCurrentFlags() const { return m_flags; }
    int GetLine() const { return m_line; }
    int GetCurrentPosition() const;
    const std::vector<ScopeTag>& GetScopeTags() const { return m_scopes; }
    bool InOutputElement() const { return m_outputDepth > 0; }

protected:
    // An element's start tag ended / its end tag was read.
    void StartElement(TagId tagId);
    void EndElement(TagId tagId);

    int32_t GetCodePage() override { return -1; }
    bool IsUnparsedContent() override { return (m_flags & 0x1000) != 0; }
    bool IsRawTextContent() override { return (m_flags & 0x800) != 0; }
    bool IsReplaceableTextContent() override { return (m_flags & 0x2000) != 0; }
    bool IsParsedContent() override { return (m_flags & 0x3800) == 0; }
    bool InObjectElement() override { return (m_flags & 0x600) != 0; }
    bool InServerBlock() override { return m_outputDepth > 0; }
    IKorbaDoc* GetDocument() override { return m_document; }
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t* name) override;
    char16_t AddCharacter(char16_t character) override { return character; }
    void LogMessage(const char16_t* sourceName, const char16_t* format, ...) override {}

    TagId m_pendingTagId = 0;

private:
    static char16_t ReadChar(void* self);
    static bool FlagsCount(int32_t flags);
    bool IsOutputTag(TagId tagId) const { return tagId == m_gfoutputId || tagId == m_gfmailId; }

    IKorbaDoc* m_document;
    std::vector<ScopeTag> m_scopes;
    int32_t m_rootFlags = 0;
    int32_t m_flags = 0;
    int m_outputDepth = 0;
    TagId m_gfoutputId = 0;
    TagId m_gfmailId = 0;
    std::u16string m_text;
    size_t m_readIndex = 0;
    int m_line = 1;
    char16_t m_previous = 0;
    HTMLParser::Lexer* m_lexer = nullptr;
};
