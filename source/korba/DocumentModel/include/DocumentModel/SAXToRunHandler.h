#pragma once
// Turns the events of the XML parser into a run tree: XML files read as data
// (not edited as documents) end up as runs under a parent run given by the
// caller. Element structure, text, comments and processing instructions are
// kept; attributes are not copied into runs, but the namespace declarations,
// the grammar location, optionally the attribute names per element
// declaration, and the parser's messages per input are collected.
// Heavy: includes the XML parser's headers; include it only where the parser
// is driven.

#include "DocumentModel/ParsedXmlElement.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/ValidatorMessages.h"

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/DTDHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/validators/DTD/DocTypeHandler.hpp>

#include <map>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class SAXParser;
XERCES_CPP_NAMESPACE_END

class IKorbaRunFactory;

class SAXToRunHandler : public xercesc::XMLDocumentHandler,
                        public xercesc::ErrorHandler,
                        public xercesc::DocTypeHandler,
                        public xercesc::DTDHandler {
public:
    // Something the parse's owner hands over to live exactly as long as the handler.
    class Attachment {
    public:
        virtual ~Attachment() = default;
    };

    SAXToRunHandler(IKorbaRunFactory* factory, RunList* parentRun, bool collectMessages,
                    xercesc::SAXParser* parser, bool collectElementInfo);
    ~SAXToRunHandler() override;
    SAXToRunHandler(const SAXToRunHandler&) = delete;
    SAXToRunHandler& operator=(const SAXToRunHandler&) = delete;

    // Results.
    bool GetGrammarLocation(std::u16string& out) const;
    bool GetNamespaces(std::vector<std::u16string>& out) const;
    ValidatorMessageMap* GetMessages() { return collectMessages ? &messages : nullptr; }
    const std::map<const xercesc::XMLElementDecl*, std::shared_ptr<ParsedXmlElement>>& GetElementInfo() const {
        return elementInfo;
    }
    void DiscardTree();

    // Document handler.
    void docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;
    void docComment(const XMLCh* const comment) override;
    void docPI(const XMLCh* const target, const XMLCh* const data) override;
    void endDocument() override;
    void endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId, const bool isRoot,
                    const XMLCh* const prefixName) override;
    void endEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    void ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) override;
    void resetDocument() override;
    void startDocument() override;
    void startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId,
                      const XMLCh* const prefixName, const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                      const XMLSize_t attrCount, const bool isEmpty, const bool isRoot) override;
    void startEntityReference(const xercesc::XMLEntityDecl& entDecl) override;
    void XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr, const XMLCh* const standaloneStr,
                 const XMLCh* const autoEncodingStr) override;

    // Error handler.
    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;
    void resetErrors() override;

    // DOCTYPE handler: only the declaration itself matters.
    void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* const publicId,
                     const XMLCh* const systemId, const bool hasIntSubset, const bool hasExtSubset) override;
    void attDef(const xercesc::DTDElementDecl&, const xercesc::DTDAttDef&, const bool) override {}
    void doctypeComment(const XMLCh* const) override {}
    void doctypePI(const XMLCh* const, const XMLCh* const) override {}
    void doctypeWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void elementDecl(const xercesc::DTDElementDecl&, const bool) override {}
    void endAttList(const xercesc::DTDElementDecl&) override {}
    void endIntSubset() override {}
    void endExtSubset() override {}
    void entityDecl(const xercesc::DTDEntityDecl&, const bool, const bool) override {}
    void resetDocType() override {}
    void notationDecl(const xercesc::XMLNotationDecl&, const bool) override {}
    void startAttList(const xercesc::DTDElementDecl&) override {}
    void startIntSubset() override {}
    void startExtSubset() override {}
    void TextDecl(const XMLCh* const, const XMLCh* const) override {}

    // DTD handler: nothing to do.
    void notationDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const) override {}
    void unparsedEntityDecl(const XMLCh* const, const XMLCh* const, const XMLCh* const,
                            const XMLCh* const) override {}

    IKorbaRunFactory* factory;
    Run* lastRun = nullptr;
    RunList* currentContainer = nullptr;
    RunList* firstRun = nullptr;
    RunText* textRun = nullptr;
    std::u16string xmlVersion;
    std::u16string xmlEncoding;
    std::u16string xmlStandalone;
    std::u16string actualEncoding;
    bool grammarSeen = false;
    std::u16string doctypeId;
    std::u16string schemaLocation;
    std::vector<std::u16string> namespaceUris;
    RunList* parentRun;
    uint8_t fatalSeen = 0;
    uint8_t exitOnFirstFatal = 1;
    uint8_t collectMessages;
    uint8_t ignoreErrors = 0;
    ValidatorMessageMap messages;
    std::u16string ownerText;
    std::unique_ptr<Attachment> attachment;
    xercesc::SAXParser* parser;
    // Events are ignored while inside an entity reference; the depth counts
    // references met within the value of another.
    bool inEntityReference = false;
    int entityDepth = 0;
    std::map<const xercesc::XMLElementDecl*, std::shared_ptr<ParsedXmlElement>> elementInfo;
    bool collectElementInfo;

private:
    void AddRun(Run* run, bool makeCurrent);
    void AddCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection);
    void CloseContainer(const std::u16string& endName);
    void AddMessage(const xercesc::SAXParseException& exc, bool isError);
};
