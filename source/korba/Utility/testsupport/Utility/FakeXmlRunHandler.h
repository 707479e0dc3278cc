// A run-building handler for tests of the XML parser manager: instead of runs it writes the
// elements it is told about as a line of text, and it records problems the way the document
// model's handler does (warnings when collecting, errors unless validity errors are ignored,
// fatal errors always, setting the fatal flag).
#pragma once

#include "Utility/XMLParserManager.h"

#include <xercesc/framework/XMLDocumentHandler.hpp>
#include <xercesc/sax/ErrorHandler.hpp>

#include <string>

class FakeXmlRunHandler : public XmlRunHandler,
                          public XERCES_CPP_NAMESPACE::XMLDocumentHandler,
                          public XERCES_CPP_NAMESPACE::ErrorHandler {
public:
    // Installs the maker for its lifetime; the last handler made is 'last'.
    struct Installer {
        Installer();
        ~Installer();
    };
    static FakeXmlRunHandler* last;
    static std::unique_ptr<XmlRunHandler> Make(IKorbaRunFactory*, RunList*, bool collect, XERCES_CPP_NAMESPACE::SAXParser*,
                                               bool importGrammar);

    std::string elements;  // "<a><b></b></a>" as the events arrived
    int discards = 0;
    std::u16string docTypeIdentifier;
    std::u16string firstNamespace;
    XmlProblemMap problems;

    XERCES_CPP_NAMESPACE::XMLDocumentHandler* GetDocumentHandler() override { return this; }
    XERCES_CPP_NAMESPACE::ErrorHandler* GetErrorHandler() override { return this; }
    const XmlProblemMap* GetProblems() override { return collectProblems ? &problems : nullptr; }
    std::u16string GetDocTypeIdentifier() override { return docTypeIdentifier; }
    std::u16string GetFirstNamespaceValue() override { return firstNamespace; }
    void DiscardRuns() override;

    // Document events.
    void docCharacters(const XMLCh*, const XMLSize_t, const bool) override {}
    void docComment(const XMLCh*) override {}
    void docPI(const XMLCh*, const XMLCh*) override {}
    void endDocument() override {}
    void endElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& decl, const unsigned int, const bool,
                    const XMLCh*) override;
    void endEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl&) override {}
    void ignorableWhitespace(const XMLCh*, const XMLSize_t, const bool) override {}
    void resetDocument() override {}
    void startDocument() override {}
    void startElement(const XERCES_CPP_NAMESPACE::XMLElementDecl& decl, const unsigned int, const XMLCh*,
                      const XERCES_CPP_NAMESPACE::RefVectorOf<XERCES_CPP_NAMESPACE::XMLAttr>& attributes,
                      const XMLSize_t count, const bool isEmpty, const bool) override;
    void startEntityReference(const XERCES_CPP_NAMESPACE::XMLEntityDecl&) override {}
    void XMLDecl(const XMLCh*, const XMLCh*, const XMLCh*, const XMLCh*) override {}

    // Problems.
    void warning(const XERCES_CPP_NAMESPACE::SAXParseException& e) override;
    void error(const XERCES_CPP_NAMESPACE::SAXParseException& e) override;
    void fatalError(const XERCES_CPP_NAMESPACE::SAXParseException& e) override;
    void resetErrors() override {}

private:
    void Record(const XERCES_CPP_NAMESPACE::SAXParseException& e, int problemClass);
};
