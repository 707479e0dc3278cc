// Reads an XML document with the Xerces SAX parser into the document's run tree: one parse at
// a time from a file or from text in memory, with validation only when the document names an
// external DTD or the caller asks for it. The events go to a run-building handler; the
// problems the parser reports are kept per entity for the validation pass and the results
// panels, and the grammar the parse read is handed to the tag-library importer.
//
// The parser never fetches anything over the network and never expands external entities;
// grammars (DTDs and schemas) are read only from local files, and entity expansion is bounded.
//
// UI thread only.
#pragma once

#include "framework/CString.h"

#include <xercesc/util/XercesDefs.hpp>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

XERCES_CPP_NAMESPACE_BEGIN
class SAXParser;
class InputSource;
class XMLDocumentHandler;
class ErrorHandler;
class Grammar;
class SecurityManager;
class XMLEntityResolver;
class DocTypeHandler;
class DTDHandler;
XERCES_CPP_NAMESPACE_END

class RunList;
class IKorbaRunFactory;
class QZFileWrapper;

// One problem the parser reported.
struct XmlProblem {
    enum Class { classError = 0, classWarning = 1, classMessage = 2 };
    int problemClass = classError;
    int category = 3;  // parser problems
    std::u16string message;
    int line = 0;
    int column = -1;
    int extra = -1;
};
// System identifier of the entity -> its problems in order.
using XmlProblemMap = std::map<std::u16string, std::vector<XmlProblem>>;

// What the manager needs of the handler that turns the parser's events into runs (the
// document model's SAXToRunHandler by default).
class XmlRunHandler {
public:
    virtual ~XmlRunHandler() = default;
    virtual XERCES_CPP_NAMESPACE::XMLDocumentHandler* GetDocumentHandler() = 0;
    virtual XERCES_CPP_NAMESPACE::ErrorHandler* GetErrorHandler() = 0;
    // Told of the DOCTYPE declaration when not null.
    virtual XERCES_CPP_NAMESPACE::DocTypeHandler* GetDocTypeHandler() { return nullptr; }
    // Told of notations and unparsed entities; the parser reports the DOCTYPE only with one.
    virtual XERCES_CPP_NAMESPACE::DTDHandler* GetDTDHandler() { return nullptr; }
    // Null when the handler does not collect problems.
    virtual const XmlProblemMap* GetProblems() = 0;
    // The DOCTYPE's public identifier (else its system identifier), else the first
    // schema-location attribute value; empty when there was none.
    virtual std::u16string GetDocTypeIdentifier() = 0;
    // The value of the first namespace declaration met; empty when none.
    virtual std::u16string GetFirstNamespaceValue() = 0;
    // Passed through to the grammar importer.
    virtual void* GetGrammarContext() { return nullptr; }
    virtual void* GetElementDeclarations() { return nullptr; }
    // Takes back the runs built so far.
    virtual void DiscardRuns() = 0;

    virtual bool HadFatalError() { return hadFatalError; }
    virtual bool CollectsProblems() { return collectProblems; }
    virtual void SetStopAtFirstFatal(bool stop) { stopAtFirstFatal = stop; }
    virtual void SetIgnoreValidityErrors(bool ignore) { ignoreValidityErrors = ignore; }
    virtual void SetDocumentPath(const std::u16string& path) { documentPath = path; }

    bool hadFatalError = false;
    bool stopAtFirstFatal = true;
    bool collectProblems = true;
    bool ignoreValidityErrors = false;
    std::u16string documentPath;
};

// Makes the handler of a parse; null restores the default, the document model's
// SAXToRunHandler.
using XmlRunHandlerMaker = std::unique_ptr<XmlRunHandler> (*)(IKorbaRunFactory* factory, RunList* root,
                                                              bool collectProblems,
                                                              XERCES_CPP_NAMESPACE::SAXParser* parser,
                                                              bool importGrammar);
void SetXmlRunHandlerMaker(XmlRunHandlerMaker maker);

std::unique_ptr<XmlRunHandler> MakeSAXToRunHandler(IKorbaRunFactory* factory, RunList* root, bool collectProblems,
                                                   XERCES_CPP_NAMESPACE::SAXParser* parser, bool importGrammar);

// The tag-library importer: learns the grammar's tags and returns the grammar's name.
using XmlGrammarImporter = std::u16string (*)(const std::u16string& documentPath, const std::u16string& docTypeText,
                                              XERCES_CPP_NAMESPACE::Grammar* grammar, void* grammarContext, int mode,
                                              void* elementDeclarations);
void SetXmlGrammarImporter(XmlGrammarImporter importer);

// Facts of the document types the XML tests need; installed by the document layer.
struct XmlDocumentTypeFacts {
    // The extensions of the "XML" blank-document profile (lower case, no dot).
    std::vector<std::u16string> (*xmlProfileExtensions)() = nullptr;
    // -1 while the registry is empty; else whether a document type is XSLT.
    int (*hasXsltDocumentType)() = nullptr;
    // Whether the path is a tag-library file.
    bool (*isTagLibraryFile)(const char16_t* path) = nullptr;
};
void SetXmlDocumentTypeFacts(const XmlDocumentTypeFacts& facts);

class XMLParserManager {
public:
    XMLParserManager();
    virtual ~XMLParserManager();
    XMLParserManager(const XMLParserManager&) = delete;
    XMLParserManager& operator=(const XMLParserManager&) = delete;

    virtual bool Setup(IKorbaRunFactory* factory, RunList* root, const char16_t* docTypeText, bool forceValidation,
                       bool importGrammar);
    // The text must stay alive until the parse ends.
    virtual bool SetupFromMemory(const char16_t* text, int length, IKorbaRunFactory* factory, RunList* root,
                                 const char16_t* docTypeText, const char16_t* documentPath, bool forceValidation,
                                 bool importGrammar);
    virtual bool SetupFromFile(QZFileWrapper& file, IKorbaRunFactory* factory, RunList* root, const char16_t* docTypeText,
                               bool forceValidation, bool lookUpInConfiguration, bool importGrammar);
    virtual bool Parse();
    virtual bool Validate(CString& message);
    virtual void DiscardRuns();
    virtual const XmlProblemMap* GetProblems();
    virtual const std::u16string& GetDocTypeText() { return m_docTypeText; }

    void ImportGrammar(int mode, const char16_t* text);

    bool IsValidating() const { return m_validating; }
    bool StopsAtFirstFatal() const { return m_stopAtFirstFatal; }
    bool IgnoresErrors() const { return m_ignoreErrors; }
    const std::u16string& GetDocumentPath() const { return m_documentPath; }
    XmlRunHandler* GetHandler() const { return m_handler.get(); }

private:
    bool ParseSource();

    std::unique_ptr<XERCES_CPP_NAMESPACE::SAXParser> m_parser;
    std::unique_ptr<XmlRunHandler> m_handler;
    std::unique_ptr<XERCES_CPP_NAMESPACE::InputSource> m_source;
    std::unique_ptr<XERCES_CPP_NAMESPACE::SecurityManager> m_security;
    std::unique_ptr<XERCES_CPP_NAMESPACE::XMLEntityResolver> m_resolver;
    std::unique_ptr<XERCES_CPP_NAMESPACE::ErrorHandler> m_errors;
    bool m_stopAtFirstFatal = true;
    bool m_ignoreErrors = false;
    bool m_importGrammar = false;
    bool m_validating = false;
    std::u16string m_docTypeText;
    std::u16string m_documentPath;
};

// Initialises the XML library once per process; false when it cannot be initialised.
bool InitializeXmlParserLibrary();
void TerminateXmlParserLibrary();

int IsXmlNotXsl(const char16_t* path, const char16_t* text, bool excludeXsl);
int IsXmlFileNotXsl(QZFileWrapper& file, CString& declaration, bool excludeXsl);
int IsXmlBufferNotXsl(const char16_t* path, const char16_t* buffer, int length, CString& declaration,
                      bool excludeXsl);
bool HasXsltDocumentType();
// Forgets the remembered XSLT answer (tests, and a fresh registry).
void ResetXsltDocumentTypeAnswer();
