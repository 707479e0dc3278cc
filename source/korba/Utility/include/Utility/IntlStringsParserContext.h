// A filter between the markup lexer and a parser context for documents that declare the
// "vxstring" namespace: each "vxstring:loadstring" element is swallowed and its localised
// string fed to the lexer as if it had stood in the source, and each attribute named
// "vxstring:name" reaches the context as "name" with the localised text of its value.
// Everything else passes through unchanged.
#pragma once

#include "DocumentModel/HTMLParserContext.h"

#include <string>

class IntlStringsParserContext : public IHTMLParserContext {
public:
    enum State {
        stateNoDeclaration = 0,   // the first start tag closed without the declaration
        stateWaiting = 1,
        stateWatching = 2,
        stateInStartTag = 3,
        stateInContent = 4,
        stateEnded = 5,
        stateFeeding = 6,
    };

    // The wrapped context is not owned and must outlive the filter.
    explicit IntlStringsParserContext(IHTMLParserContext* wrapped);
    ~IntlStringsParserContext() override;

    virtual bool IsLoadStringElement(const char16_t* name);
    virtual bool HasStringPrefix(const char16_t* name);
    virtual bool FinishLoadString();
    virtual void Reset();

    int GetState() const { return m_state; }
    int GetObjectDepth() const { return m_objectDepth; }

    bool IsUnparsedContent() override;
    bool IsReplaceableTextContent() override;
    bool IsRawTextContent() override;
    bool IsParsedContent() override;
    int32_t GetContextResult() override;
    bool InServerBlock() override;
    bool InLockedRegion() override;
    bool InObjectElement() override { return m_objectDepth > 0; }
    bool AllowsConditionalComments() override;
    int32_t GetCodePage() override;
    bool IsEncodedCharacter(char16_t character) override;
    bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) override;
    bool LookupNumericEntity(uint32_t code, char16_t* outCharacter) override;

    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t* name) override;
    bool EndEndTag(const char16_t* trailer) override;
    bool AbandonStartTag(const char16_t* trailer, bool quoted) override;
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    void AttributeMissingValue(const char16_t* text) override;
    void InsertInvalidMarkup(const char16_t* text) override;
    bool EarlyEndOfFile(const char16_t* text) override;
    void SetStartTagTail(const char16_t* text) override;
    bool BeginText() override;
    bool FlushText() override;
    char16_t AddCharacter(char16_t character) override;
    bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) override;
    void ElementContentBegins() override;
    void ElementContentEnds() override;
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override;
    bool SkipOpenProcessingInstruction(const char16_t* text) override;
    bool EndParse() override;
    void LogMessage(const char16_t* sourceName, const char16_t* format, ...) override;
    bool AddProcessingInstruction(const char16_t* text) override;
    bool QueryDataMode() override;
    bool BeginCDATA() override;
    bool EndCDATA() override;
    IKorbaDoc* GetDocument() override;

private:
    static char16_t ReadOwn(void* self);
    static void OnWrappedSourceChanged(IHTMLParserContext* context, void* self);
    void InstallSource();
    bool InElement() const { return m_state >= stateInStartTag && m_state <= stateEnded; }
    void CheckDeclaration(const char16_t* text, int64_t length);

    IHTMLParserContext* m_wrapped;
    bool m_wrappedFinished = false;
    int m_state = stateWaiting;
    int m_objectDepth = 0;
    size_t m_index = 0;
    bool m_remembered = false;
    std::u16string m_key;
    std::u16string m_elementName;
    std::u16string m_collected;
    std::u16string m_localized;
};
