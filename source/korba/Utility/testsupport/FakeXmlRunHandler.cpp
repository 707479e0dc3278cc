#include "Utility/FakeXmlRunHandler.h"

#include "base/WideCrt.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/sax/SAXParseException.hpp>

XERCES_CPP_NAMESPACE_USE

FakeXmlRunHandler* FakeXmlRunHandler::last = nullptr;

FakeXmlRunHandler::Installer::Installer() { SetXmlRunHandlerMaker(&FakeXmlRunHandler::Make); }
FakeXmlRunHandler::Installer::~Installer()
{
    SetXmlRunHandlerMaker(nullptr);
    last = nullptr;
}

std::unique_ptr<XmlRunHandler> FakeXmlRunHandler::Make(IKorbaRunFactory*, RunList*, bool collect, SAXParser*, bool)
{
    auto handler = std::make_unique<FakeXmlRunHandler>();
    handler->collectProblems = collect;
    last = handler.get();
    return handler;
}

namespace {
std::string Narrow(const XMLCh* text)
{
    return text ? wcrt::Utf16ToUtf8(reinterpret_cast<const char16_t*>(text)) : std::string();
}
} // namespace

void FakeXmlRunHandler::DiscardRuns()
{
    elements.clear();
    ++discards;
}

void FakeXmlRunHandler::startElement(const XMLElementDecl& decl, const unsigned int, const XMLCh*,
                                     const RefVectorOf<XMLAttr>& attributes, const XMLSize_t count,
                                     const bool isEmpty, const bool)
{
    elements += "<" + Narrow(decl.getFullName());
    for (XMLSize_t i = 0; i < count; ++i) {
        const XMLAttr* attr = attributes.elementAt(i);
        std::u16string name = reinterpret_cast<const char16_t*>(attr->getQName());
        std::u16string value = reinterpret_cast<const char16_t*>(attr->getValue());
        if (name.rfind(u"xmlns", 0) == 0 && firstNamespace.empty()) firstNamespace = value;
        if ((name == u"xsi:schemaLocation" || name == u"xsi:noNamespaceSchemaLocation") && docTypeIdentifier.empty())
            docTypeIdentifier = value;
    }
    elements += isEmpty ? "/>" : ">";
}

void FakeXmlRunHandler::endElement(const XMLElementDecl& decl, const unsigned int, const bool, const XMLCh*)
{
    elements += "</" + Narrow(decl.getFullName()) + ">";
}

void FakeXmlRunHandler::Record(const SAXParseException& e, int problemClass)
{
    XmlProblem problem;
    problem.problemClass = problemClass;
    problem.message = reinterpret_cast<const char16_t*>(e.getMessage());
    problem.line = static_cast<int>(e.getLineNumber());
    const XMLCh* id = e.getSystemId();
    problems[id ? reinterpret_cast<const char16_t*>(id) : u""].push_back(problem);
}

void FakeXmlRunHandler::warning(const SAXParseException& e)
{
    if (collectProblems) Record(e, XmlProblem::classWarning);
}

void FakeXmlRunHandler::error(const SAXParseException& e)
{
    if (collectProblems && !ignoreValidityErrors) Record(e, XmlProblem::classError);
}

void FakeXmlRunHandler::fatalError(const SAXParseException& e)
{
    hadFatalError = true;
    if (collectProblems) Record(e, XmlProblem::classError);
}
