// The parser manager's view of the document model's run-building handler.

#include "DocumentModel/SAXToRunHandler.h"
#include "Utility/XMLParserManager.h"

namespace {

class SAXToRunHandlerAdapter : public XmlRunHandler {
public:
    SAXToRunHandlerAdapter(IKorbaRunFactory* factory, RunList* root, bool collect,
                           XERCES_CPP_NAMESPACE::SAXParser* parser, bool importGrammar)
        : m_handler(factory, root, collect, parser, importGrammar)
    {
        collectProblems = collect;
    }

    XERCES_CPP_NAMESPACE::XMLDocumentHandler* GetDocumentHandler() override { return &m_handler; }
    XERCES_CPP_NAMESPACE::ErrorHandler* GetErrorHandler() override { return &m_handler; }
    XERCES_CPP_NAMESPACE::DocTypeHandler* GetDocTypeHandler() override { return &m_handler; }
    XERCES_CPP_NAMESPACE::DTDHandler* GetDTDHandler() override { return &m_handler; }

    const XmlProblemMap* GetProblems() override
    {
        ValidatorMessageMap* messages = m_handler.GetMessages();
        if (!messages) return nullptr;
        m_problems.clear();
        for (const auto& [systemId, list] : *messages) {
            auto& out = m_problems[systemId];
            for (const auto& message : list) {
                XmlProblem problem;
                problem.problemClass = message->IsError() ? XmlProblem::classError : XmlProblem::classWarning;
                problem.category = message->category;
                problem.message = message->text;
                problem.line = message->line;
                problem.column = message->position;
                problem.extra = message->endPosition;
                out.push_back(problem);
            }
        }
        return &m_problems;
    }
    std::u16string GetDocTypeIdentifier() override
    {
        std::u16string location;
        m_handler.GetGrammarLocation(location);
        return location;
    }
    std::u16string GetFirstNamespaceValue() override
    {
        std::vector<std::u16string> namespaces;
        m_handler.GetNamespaces(namespaces);
        return namespaces.empty() ? std::u16string() : namespaces.front();
    }
    void* GetElementDeclarations() override
    {
        return const_cast<void*>(static_cast<const void*>(&m_handler.GetElementInfo()));
    }
    void DiscardRuns() override { m_handler.DiscardTree(); }

    bool HadFatalError() override { return m_handler.fatalSeen != 0; }
    bool CollectsProblems() override { return m_handler.collectMessages != 0; }
    void SetStopAtFirstFatal(bool stop) override { m_handler.exitOnFirstFatal = stop ? 1 : 0; }
    void SetIgnoreValidityErrors(bool ignore) override { m_handler.ignoreErrors = ignore ? 1 : 0; }
    void SetDocumentPath(const std::u16string& path) override { m_handler.ownerText = path; }

private:
    SAXToRunHandler m_handler;
    XmlProblemMap m_problems;
};

} // namespace

std::unique_ptr<XmlRunHandler> MakeSAXToRunHandler(IKorbaRunFactory* factory, RunList* root, bool collectProblems,
                                                   XERCES_CPP_NAMESPACE::SAXParser* parser, bool importGrammar)
{
    return std::make_unique<SAXToRunHandlerAdapter>(factory, root, collectProblems, parser, importGrammar);
}
