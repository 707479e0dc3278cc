#include "Utility/XMLParserManager.h"

#include "Utility/ConfigFileFind.h"
#include "Utility/LinkUtil.h"
#include "Utility/QZFileWrapper.h"
#include "Utility/TextConversion.h"
#include "Utility/UtilityServices.h"
#include "base/PathMapping.h"
#include "base/WideCrt.h"

#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/XMLRecognizer.hpp>
#include <xercesc/framework/XMLValidator.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLResourceIdentifier.hpp>

#include <algorithm>

XERCES_CPP_NAMESPACE_USE

namespace {

bool g_libraryInitialised = false;
XmlRunHandlerMaker g_handlerMaker = nullptr;
XmlGrammarImporter g_grammarImporter = nullptr;
XmlDocumentTypeFacts g_facts;
int g_xsltAnswer = -1;  // -1 not known yet

std::u16string Lower(std::u16string text)
{
    for (auto& c : text) c = wcrt::towlower16(c);
    return text;
}

bool Contains(const std::u16string& text, const char16_t* part) { return text.find(part) != std::u16string::npos; }

// Network locations are never fetched: a scheme other than "file" in the identifier, or a
// relative identifier under a network base.
bool IsNetworkLocation(const XMLCh* id)
{
    if (!id) return false;
    std::u16string s = Lower(reinterpret_cast<const char16_t*>(id));
    size_t colon = s.find(u':');
    if (colon == std::u16string::npos || colon < 2) return false;  // relative, or a drive letter
    for (size_t i = 0; i < colon; ++i) {
        char16_t c = s[i];
        if (!((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.'))
            return false;
    }
    return s.compare(0, colon, u"file") != 0;
}

bool IsRelative(const XMLCh* id)
{
    if (!id || !*id) return true;
    std::u16string s(reinterpret_cast<const char16_t*>(id));
    return s[0] != u'/' && s[0] != u'\\' && s.find(u':') == std::u16string::npos;
}

// Grammars and entities are read from local files only; anything on the network resolves to
// nothing, so the parse goes on without it.
class LocalOnlyResolver : public XMLEntityResolver {
public:
    InputSource* resolveEntity(XMLResourceIdentifier* resource) override
    {
        const XMLCh* id = resource->getSystemId();
        const XMLCh* base = resource->getBaseURI();
        if (IsNetworkLocation(id) || (IsRelative(id) && IsNetworkLocation(base))) {
            static const XMLByte nothing[1] = {0};
            return new MemBufInputSource(nothing, 0, id ? id : u"", false);
        }
        return nullptr;  // the parser's own resolution of a local file
    }
};

// Passes the parser's problems to the handler, and ends a parse that keeps going after fatal
// errors when the document expands entities without end or is broken beyond use.
class GuardedErrorHandler : public ErrorHandler {
public:
    struct Abort {};
    explicit GuardedErrorHandler(ErrorHandler* inner) : m_inner(inner) {}

    void warning(const SAXParseException& e) override
    {
        if (m_inner) m_inner->warning(e);
    }
    void error(const SAXParseException& e) override
    {
        if (m_inner) m_inner->error(e);
    }
    void fatalError(const SAXParseException& e) override
    {
        if (m_inner) m_inner->fatalError(e);
        std::u16string message = e.getMessage() ? reinterpret_cast<const char16_t*>(e.getMessage()) : u"";
        if (message.find(u"entity expansions") != std::u16string::npos || ++m_fatalCount > kMaxFatalErrors)
            throw Abort();
    }
    void resetErrors() override
    {
        m_fatalCount = 0;
        if (m_inner) m_inner->resetErrors();
    }

private:
    static constexpr int kMaxFatalErrors = 1000;
    ErrorHandler* m_inner;
    int m_fatalCount = 0;
};

// The SAX parser keeps the DOCTYPE declaration to itself; the run handler hears of it too.
class DocTypeForwardingParser : public SAXParser {
public:
    DocTypeForwardingParser() : SAXParser(nullptr, XMLPlatformUtils::fgMemoryManager, nullptr) {}
    DocTypeHandler* target = nullptr;

    void doctypeDecl(const DTDElementDecl& decl, const XMLCh* const publicId, const XMLCh* const systemId,
                     const bool hasIntSubset, const bool hasExtSubset) override
    {
        SAXParser::doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
        if (target) target->doctypeDecl(decl, publicId, systemId, hasIntSubset, hasExtSubset);
    }
};

// The location between the first and the last double quote (single quotes when there are
// not two double quotes).
std::u16string QuotedPart(const std::u16string& text)
{
    for (char16_t quote : {u'"', u'\''}) {
        size_t first = text.find(quote);
        size_t last = text.rfind(quote);
        if (first != std::u16string::npos && last != first) return text.substr(first + 1, last - first - 1);
    }
    return {};
}

std::u16string ResolveAgainstDocument(const std::u16string& documentPath, const std::u16string& location)
{
    CString folderURL, siteRootURL, resolved;
    GetFolderAndSiteRootURLs(documentPath.c_str(), folderURL, siteRootURL);
    ResolveLinkURL(folderURL, siteRootURL, location.c_str(), resolved);
    return resolved.IsEmpty() ? location : resolved.GetStdString();
}

} // namespace

void SetXmlRunHandlerMaker(XmlRunHandlerMaker maker) { g_handlerMaker = maker; }
void SetXmlGrammarImporter(XmlGrammarImporter importer) { g_grammarImporter = importer; }
void SetXmlDocumentTypeFacts(const XmlDocumentTypeFacts& facts) { g_facts = facts; }

bool InitializeXmlParserLibrary()
{
    if (g_libraryInitialised) return true;
    try {
        XMLPlatformUtils::Initialize(XMLUni::fgXercescDefaultLocale, nullptr, nullptr,
                                     XMLPlatformUtils::fgMemoryManager);
    } catch (const XMLException&) {
        return false;
    }
    g_libraryInitialised = true;
    return true;
}

void TerminateXmlParserLibrary()
{
    if (!g_libraryInitialised) return;
    XMLPlatformUtils::Terminate();
    g_libraryInitialised = false;
}

// ----------------------------------------------------------------------------------- manager

XMLParserManager::XMLParserManager() = default;

XMLParserManager::~XMLParserManager()
{
    // The handler refers to the parser: it goes first.
    m_handler.reset();
    m_errors.reset();
    m_parser.reset();
    m_source.reset();
}

bool XMLParserManager::Setup(IKorbaRunFactory* factory, RunList* root, const char16_t* docTypeText, bool forceValidation,
                             bool importGrammar)
{
    std::u16string docType = docTypeText ? docTypeText : u"";
    m_validating = Contains(docType, u"SYSTEM") || forceValidation;
    m_docTypeText = docType;
    m_importGrammar = importGrammar;

    m_handler.reset();
    auto parser = std::make_unique<DocTypeForwardingParser>();
    DocTypeForwardingParser* forwarding = parser.get();
    m_parser = std::move(parser);
    m_parser->setLoadExternalDTD(m_validating);
    m_parser->setValidationScheme(m_validating ? SAXParser::Val_Always : SAXParser::Val_Never);
    m_parser->setDoNamespaces(true);
    m_parser->setDoSchema(true);
    m_parser->setExitOnFirstFatalError(m_stopAtFirstFatal);
    if (!m_security) {
        m_security = std::make_unique<SecurityManager>();
        m_security->setEntityExpansionLimit(100000);
    }
    m_parser->setSecurityManager(m_security.get());
    if (!m_resolver) m_resolver = std::make_unique<LocalOnlyResolver>();
    m_parser->setXMLEntityResolver(m_resolver.get());

    m_handler = (g_handlerMaker ? g_handlerMaker : &MakeSAXToRunHandler)(factory, root, true, m_parser.get(),
                                                                        importGrammar);
    if (m_handler) {
        m_parser->installAdvDocHandler(m_handler->GetDocumentHandler());
        forwarding->target = m_handler->GetDocTypeHandler();
        if (m_handler->GetDTDHandler()) m_parser->setDTDHandler(m_handler->GetDTDHandler());
        m_errors = std::make_unique<GuardedErrorHandler>(m_handler->GetErrorHandler());
        m_parser->setErrorHandler(m_errors.get());
        m_handler->SetStopAtFirstFatal(m_stopAtFirstFatal);
        if (docType.empty()) m_handler->SetIgnoreValidityErrors(true);
        m_handler->SetDocumentPath(m_documentPath);
    }
    return true;
}

bool XMLParserManager::SetupFromFile(QZFileWrapper& file, IKorbaRunFactory* factory, RunList* root, const char16_t* docTypeText,
                                     bool forceValidation, bool lookUpInConfiguration, bool importGrammar)
{
    if (!InitializeXmlParserLibrary()) return false;
    m_stopAtFirstFatal = true;
    m_ignoreErrors = false;
    CString path = file.GetFilePath();
    if (lookUpInConfiguration) {
        ConfigFileFind find;
        find.Start(path);
        if (find.FindFile()) path = find.GetFilePath();
    }
    m_documentPath = path.GetStdString();
    std::u16string lower = Lower(m_documentPath);
    if (Contains(lower, u"configuration") && Contains(lower, u"default.xml")) {
        m_stopAtFirstFatal = false;
        m_ignoreErrors = true;
    }
    std::string host;
    if (!win::WinPathToHost(m_documentPath, host)) host = wcrt::Utf16ToUtf8(m_documentPath);
    std::u16string hostWide = wcrt::Utf8ToUtf16(host);
    m_source.reset();
    m_source = std::make_unique<LocalFileInputSource>(reinterpret_cast<const XMLCh*>(hostWide.c_str()));
    return Setup(factory, root, docTypeText, forceValidation, importGrammar);
}

bool XMLParserManager::SetupFromMemory(const char16_t* text, int length, IKorbaRunFactory* factory, RunList* root,
                                       const char16_t* docTypeText, const char16_t* documentPath,
                                       bool forceValidation, bool importGrammar)
{
    if (!InitializeXmlParserLibrary()) return false;
    m_stopAtFirstFatal = false;
    m_ignoreErrors = false;
    if (text && length >= 2) {
        // A UTF-16 byte-order mark that was read as two single-byte characters.
        const auto* bytes = reinterpret_cast<const uint8_t*>(text);
        if ((bytes[0] == 0xFE && bytes[2] == 0xFF) || (bytes[0] == 0xFF && bytes[2] == 0xFE)) {
            CString message;
            message.LoadString(12709);
            GetUtilityServices().AppMessageBox(message, 0);
        }
    }
    m_documentPath = documentPath ? documentPath : u"";
    m_source.reset();
    auto source = std::make_unique<MemBufInputSource>(reinterpret_cast<const XMLByte*>(text ? text : u""),
                                                      static_cast<XMLSize_t>(text ? length : 0) * 2,
                                                      reinterpret_cast<const XMLCh*>(m_documentPath.c_str()), false);
    source->setEncoding(XMLRecognizer::nameForEncoding(XMLRecognizer::UTF_16L));
    m_source = std::move(source);
    return Setup(factory, root, docTypeText, forceValidation, importGrammar);
}

bool XMLParserManager::ParseSource()
{
    if (!m_parser || !m_source) return false;
    try {
        m_parser->parse(*m_source);
    } catch (...) {
        DiscardRuns();
        return false;
    }
    return true;
}

bool XMLParserManager::Parse()
{
    if (!ParseSource()) return false;
    if (m_handler && m_handler->HadFatalError() && !m_ignoreErrors) {
        DiscardRuns();
        return false;
    }
    if (m_importGrammar && !m_ignoreErrors &&
        !(g_facts.isTagLibraryFile && g_facts.isTagLibraryFile(m_documentPath.c_str())))
        ImportGrammar(0, nullptr);
    return true;
}

bool XMLParserManager::Validate(CString& message)
{
    message.Empty();
    if (!m_parser) return false;
    m_parser->setExitOnFirstFatalError(true);
    if (m_handler) m_handler->SetIgnoreValidityErrors(true);
    if (!ParseSource()) return false;
    DiscardRuns();
    if (m_handler && !m_handler->HadFatalError()) {
        ImportGrammar(0, m_docTypeText.c_str());
        return true;
    }
    const XmlProblemMap* problems = GetProblems();
    if (!problems) return false;
    for (const auto& entry : *problems) {
        if (entry.second.empty()) continue;
        const XmlProblem& first = entry.second.front();
        if (Contains(first.message, u"QZ50rootNodeError") || first.line == 2) {
            ImportGrammar(1, m_docTypeText.c_str());
            return true;
        }
        message = first.message.c_str();
        return false;
    }
    return false;
}

void XMLParserManager::DiscardRuns()
{
    if (m_handler) m_handler->DiscardRuns();
}

const XmlProblemMap* XMLParserManager::GetProblems()
{
    if (!m_handler || !m_handler->CollectsProblems()) return nullptr;
    return m_handler->GetProblems();
}

void XMLParserManager::ImportGrammar(int mode, const char16_t* text)
{
    if (!text) {
        std::u16string identifier = m_handler ? m_handler->GetDocTypeIdentifier() : std::u16string();
        std::u16string ns = m_handler ? m_handler->GetFirstNamespaceValue() : std::u16string();
        if (!identifier.empty()) {
            m_docTypeText = ResolveAgainstDocument(m_documentPath, identifier);
        } else if (!ns.empty()) {
            m_docTypeText = ns;
        } else if (Contains(m_docTypeText, u"[")) {
            m_docTypeText.clear();
        } else if (Contains(m_docTypeText, u"SYSTEM")) {
            m_docTypeText = ResolveAgainstDocument(m_documentPath, QuotedPart(m_docTypeText));
        } else if (Contains(m_docTypeText, u"PUBLIC")) {
            m_docTypeText = QuotedPart(m_docTypeText);
        }
    }
    if (g_grammarImporter && m_parser) {
        Grammar* grammar = m_parser->getValidator().getGrammar();
        m_docTypeText = g_grammarImporter(m_documentPath, m_docTypeText, grammar,
                                          m_handler ? m_handler->GetGrammarContext() : nullptr, mode,
                                          m_handler ? m_handler->GetElementDeclarations() : nullptr);
    }
}

// ----------------------------------------------------------------------------------- XML tests

int IsXmlNotXsl(const char16_t* pathText, const char16_t* textValue, bool excludeXsl)
{
    std::u16string path = pathText ? pathText : u"";
    std::u16string text = textValue ? textValue : u"";
    bool xmlExtension = false;
    size_t dot = path.rfind(u'.');
    if (dot != std::u16string::npos) {
        std::u16string extension = Lower(path.substr(dot + 1));
        if (extension == u"xml") {
            xmlExtension = true;
        } else if (g_facts.xmlProfileExtensions) {
            auto listed = g_facts.xmlProfileExtensions();
            xmlExtension = std::find(listed.begin(), listed.end(), extension) != listed.end();
        }
    }
    if (text.empty() && !xmlExtension) return 0;
    if (!text.empty() && text[0] != u'<') return 0;
    if (excludeXsl && text.size() >= 5 && text.compare(0, 5, u"<?xml") == 0) {
        std::u16string lowerPath = Lower(path);
        if (lowerPath.size() >= 4 && lowerPath.compare(lowerPath.size() - 4, 4, u".xsl") == 0) return 0;
        if (Contains(text, u"xsl:stylesheet") || Contains(text, u"xsl:template")) return 0;
    }
    return 1;
}

int IsXmlFileNotXsl(QZFileWrapper& file, CString& declaration, bool excludeXsl)
{
    declaration.Empty();
    file.GetXMLDeclaration(declaration);
    return IsXmlNotXsl(file.GetFilePath(), declaration, excludeXsl);
}

int IsXmlBufferNotXsl(const char16_t* path, const char16_t* buffer, int length, CString& declaration,
                      bool excludeXsl)
{
    char16_t found[257] = {};
    int count = buffer ? GetXMLDeclarationWide(buffer, length, found, 257) : 0;
    declaration = CString(found, std::clamp(count, 0, 256));
    return IsXmlNotXsl(path, declaration, excludeXsl);
}

bool HasXsltDocumentType()
{
    if (g_xsltAnswer >= 0) return g_xsltAnswer != 0;
    int answer = g_facts.hasXsltDocumentType ? g_facts.hasXsltDocumentType() : -1;
    if (answer < 0) return true;
    g_xsltAnswer = answer;
    return answer != 0;
}

void ResetXsltDocumentTypeAnswer() { g_xsltAnswer = -1; }
