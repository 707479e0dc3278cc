#pragma once
// Second pass over an XML document. The SAX parse builds a run tree that is
// right about structure but has lost the source's own text: expanded entity
// references, the exact XML declaration, comments, white space inside start
// tags. This context re-reads the same source with the markup lexer and, rather
// than building a tree, walks the SAX-built tree in step with the lexer's
// tokens and corrects it in place: text runs take the source's text, entity
// references become entity runs, directives take their source text, start tags
// keep their written attributes and trailing text, and an XML declaration's
// encoding switches the document's encoder.
//
// Where the lexer and the tree disagree the lexer's runs are inserted at the
// cursor, so the walk never stops on a mismatch; it only corrects less.

#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/ParserSourceStack.h"

#include <cstdint>
#include <string>
#include <vector>

class IParserTextFile;
class Run;
class RunList;
class RunText;

// Supplies the element id of the CDATA pseudo-element "XMLCDATA".
class XmlCDataTagIdGetter {
public:
    virtual ~XmlCDataTagIdGetter() = default;
    virtual TagId GetTagId();
};

// Parser options of the alignment.
enum : int32_t {
    // The lexer runs through the international-strings context, which replaces
    // string-loading tags by their localised strings.
    XmlAlignLocalisedStrings = 0x10,
};

class XMLParserContext : public HTMLParserContext {
public:
    XMLParserContext(IHTMLFormatProfile* profile, const IParseTagRules* rules, HTMLEntityEncoder* encoder,
                     IKorbaRunFactory* factory, const DocTypeSpec* docType, IKorbaDoc* document = nullptr);
    ~XMLParserContext() override;

    // Walks the tree under root (a container with children) in step with the
    // text. Returns the lexer's result, -2 for an unusable root, -5 when the
    // source cannot be read.
    int32_t AlignText(const char16_t* text, int64_t length, Run* root, int32_t parserOptions,
                      int32_t alignOptions);
    int32_t AlignFile(IParserTextFile* file, Run* root, int32_t parserOptions, int32_t alignOptions);

    // Stops and restarts the alignment around content that is not in the
    // source as the tree holds it (a localised string in place of its tag).
    void Suspend();
    void Resume();

    // The code page a declaration in the source named, -1 when none did.
    int32_t DeclaredCodePage() const { return declaredCodePage_; }

    // Told when an XML declaration names an encoding other than the current
    // one; the document switches its encoder there.
    virtual void SetEncoderCodePage(int32_t codePage);

    // IHTMLParserContext.
    bool IsUnparsedContent() override { return false; }
    bool IsReplaceableTextContent() override { return false; }
    bool IsRawTextContent() override;
    // The lexer reads a CDATA section itself, up to its "]]>": markup is parsed
    // everywhere else, so the section's end is seen and the walk stays in step.
    bool IsParsedContent() override { return true; }
    bool InServerBlock() override { return false; }
    bool InLockedRegion() override { return false; }
    bool InObjectElement() override { return false; }
    bool AllowsConditionalComments() override { return false; }
    int32_t GetCodePage() override { return codePage_; }
    bool IsEncodedCharacter(char16_t character) override;
    bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) override;
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t* name) override;
    bool EndEndTag(const char16_t*) override { return true; }
    bool AbandonStartTag(const char16_t*, bool) override { return true; }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    void AttributeMissingValue(const char16_t*) override {}
    void InsertInvalidMarkup(const char16_t*) override {}
    bool EarlyEndOfFile(const char16_t*) override { return true; }
    void SetStartTagTail(const char16_t* text) override;
    bool BeginText() override;
    bool FlushText() override;
    char16_t AddCharacter(char16_t character) override;
    bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) override;
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override;
    bool SkipOpenProcessingInstruction(const char16_t*) override { return true; }
    bool EndParse() override;
    void LogMessage(const char16_t*, const char16_t*, ...) override {}
    bool AddProcessingInstruction(const char16_t*) override { return true; }
    bool BeginCDATA() override;
    bool EndCDATA() override;

private:
    int32_t Walk(Run* root, int32_t alignOptions);
    void Advance();
    bool IsTop(Run* run) const { return !stack_.empty() && stack_.back() == run; }
    bool IsCDataTag(Run* run) const;
    void EnterElement();
    bool CloseStartTagAt(const std::u16string& trailer, bool emptyElement);
    void ExitElement();
    bool Align(RunText* run);
    // 0 no match, 1 match, 2 match that differs only by a final ";".
    int MatchEntityName(Run* run, const std::u16string& name) const;
    void DetectEncoding(const std::u16string& text);

    IKorbaRunFactory* factory_;
    ParserSourceStack sources_;
    int32_t parserOptions_ = 0;
    int32_t alignOptions_ = 0;
    int32_t codePage_ = 65001;
    int32_t declaredCodePage_ = -1;
    bool detectionRan_ = false;

    Run* root_ = nullptr;
    Run* cursor_ = nullptr;
    std::vector<Run*> stack_;
    bool justClosed_ = false;
    bool moved_ = false;
    bool suspended_ = false;

    RunText* pendingText_ = nullptr;
    std::u16string buffer_;
    bool accumulating_ = false;
    std::u16string accumulated_;
    std::u16string entityName_;
};
