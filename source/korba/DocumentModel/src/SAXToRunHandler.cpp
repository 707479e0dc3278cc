#include "DocumentModel/SAXToRunHandler.h"

#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"

#include <xercesc/framework/XMLAttr.hpp>
#include <xercesc/framework/XMLElementDecl.hpp>
#include <xercesc/framework/XMLEntityDecl.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/QName.hpp>
#include <xercesc/validators/DTD/DTDElementDecl.hpp>

#include <climits>

namespace {

std::u16string Str(const XMLCh* s) { return s ? std::u16string(s) : std::u16string(); }

bool EqualsNoCase(const std::u16string& a, const char16_t* b) {
    if (!b) return false;
    size_t i = 0;
    for (; i < a.size() && b[i]; ++i) {
        char16_t x = a[i], y = b[i];
        if (x >= u'a' && x <= u'z') x = static_cast<char16_t>(x - 32);
        if (y >= u'a' && y <= u'z') y = static_cast<char16_t>(y - 32);
        if (x != y) return false;
    }
    return i == a.size() && !b[i];
}

bool StartsWith(const std::u16string& s, const char16_t* prefix) { return s.rfind(prefix, 0) == 0; }

void SetFlag(Run* run, AttrId key) { RunAuxAttrs::SetString(run->auxAttrs, key, u"1"); }

} // namespace

SAXToRunHandler::SAXToRunHandler(IKorbaRunFactory* factory, RunList* parentRun, bool collectMessages,
                                 xercesc::SAXParser* parser, bool collectElementInfo)
    : factory(factory), parentRun(parentRun), collectMessages(collectMessages ? 1 : 0), parser(parser),
      collectElementInfo(collectElementInfo) {}

SAXToRunHandler::~SAXToRunHandler() = default;

// ------------------------------------------------------------------ results

bool SAXToRunHandler::GetGrammarLocation(std::u16string& out) const {
    out = !doctypeId.empty() ? doctypeId : schemaLocation;
    return !out.empty();
}

bool SAXToRunHandler::GetNamespaces(std::vector<std::u16string>& out) const {
    out.insert(out.end(), namespaceUris.begin(), namespaceUris.end());
    return !namespaceUris.empty();
}

void SAXToRunHandler::DiscardTree() {
    if (!factory) return;
    if (firstRun) {
        if (currentContainer && currentContainer != firstRun) {
            factory->DestroyDescendants(currentContainer);
            factory->DestroyRun(currentContainer);
        }
        factory->DestroyDescendants(firstRun);
        factory->DestroyRun(firstRun);
    } else if (parentRun) {
        factory->DestroyDescendants(parentRun);
    }
    firstRun = currentContainer = nullptr;
    lastRun = nullptr;
    textRun = nullptr;
}

// ------------------------------------------------------------------ building

void SAXToRunHandler::AddRun(Run* run, bool makeCurrent) {
    if (!run) return;
    lastRun = run;
    textRun = nullptr;
    if (firstRun) {
        if (!currentContainer) {
            // The root was closed by a stray end tag: nothing can hold the
            // run, and the tree is dropped at the end of the document anyway.
            factory->DestroyDescendants(run);
            factory->DestroyRun(run);
            lastRun = nullptr;
            return;
        }
        Run::AppendChild(currentContainer, run);
        if (makeCurrent) currentContainer = AsList(run);
    } else {
        firstRun = AsList(run);
        currentContainer = firstRun;
        if (!firstRun) {
            // Only a container can be the root of the built tree.
            factory->DestroyRun(run);
            lastRun = nullptr;
        }
    }
}

void SAXToRunHandler::startDocument() {
    RunTag* root = factory->CreateTag(TagIds::Any, nullptr, nullptr);
    if (root) {
        SetFlag(root, AttrIds::OMIT_START_TAG);
        SetFlag(root, AttrIds::OMIT_END_TAG);
        AddRun(root, true);
    }
    elementInfo.clear();
}

void SAXToRunHandler::XMLDecl(const XMLCh* const versionStr, const XMLCh* const encodingStr,
                              const XMLCh* const standaloneStr, const XMLCh* const autoEncodingStr) {
    if (entityDepth > 0) return;
    xmlVersion = Str(versionStr);
    xmlEncoding = Str(encodingStr);
    xmlStandalone = Str(standaloneStr);
    actualEncoding = Str(autoEncodingStr);
    std::u16string text = u"xml";
    const std::pair<const char16_t*, const std::u16string*> parts[] = {
        {u"version", &xmlVersion}, {u"encoding", &xmlEncoding}, {u"standalone", &xmlStandalone}};
    for (const auto& [name, value] : parts) {
        if (value->empty()) continue;
        text += u' ';
        text += name;
        text += u"=\"";
        text += *value;
        text += u'"';
    }
    if (RunDirective* d = factory->CreateDirective()) {
        d->tagId = 2;
        d->text = text;
        AddRun(d, false);
    }
}

void SAXToRunHandler::doctypeDecl(const xercesc::DTDElementDecl&, const XMLCh* const publicId,
                                  const XMLCh* const systemId, const bool, const bool) {
    if (entityDepth > 0) return;
    if (RunText* placeholder = factory->CreateText(nullptr)) {
        placeholder->tagId = TextClassDoctypePlaceholder;
        AddRun(placeholder, false);
    }
    std::u16string id = Str(publicId);
    if (id.empty()) id = Str(systemId);
    if (!id.empty()) {
        doctypeId = id;
        grammarSeen = true;
    }
}

void SAXToRunHandler::startElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId,
                                   const XMLCh* const prefixName,
                                   const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList,
                                   const XMLSize_t attrCount, const bool isEmpty, const bool) {
    ParsedXmlElement* info = nullptr;
    if (collectElementInfo) {
        auto& slot = elementInfo[&elemDecl];
        if (!slot) slot = std::make_shared<ParsedXmlElement>(&elemDecl, Str(elemDecl.getElementName()->getRawName()));
        info = slot.get();
    }
    if (entityDepth > 0) {
        for (XMLSize_t i = 0; info && i < attrCount && i < attrList.size(); ++i)
            info->AddAttributeName(Str(attrList.elementAt(i)->getQName()));
        return;
    }

    const xercesc::QName* qname = elemDecl.getElementName();
    const std::u16string rawName = Str(qname->getRawName());
    const std::u16string localName = Str(qname->getLocalPart());
    std::u16string name = rawName;
    TagId tagId = 0;
    bool qualified = false;
    const size_t colon = rawName.find(u':');
    if (((colon != std::u16string::npos && colon > 0) || uriId != 0) && parser) {
        if (colon == std::u16string::npos) {
            std::u16string prefix = Str(qname->getPrefix());
            if (prefix.empty()) prefix = Str(prefixName);
            if (!prefix.empty()) name = prefix + u":" + localName;
        }
        std::u16string uri;
        try {
            uri = Str(parser->getURIText(uriId));
        } catch (...) {
            uri.clear();
        }
        const std::u16string key = uri.empty() ? name : uri + u":" + localName;
        tagId = TagIdFromName(key, 1);
        qualified = !uri.empty();
        if (tagId == 0) qualified = false;
    }
    if (tagId == 0) tagId = TagIdFromName(rawName, 1);

    Run* run = isEmpty ? static_cast<Run*>(factory->CreateEmptyTag(tagId, nullptr, nullptr, 0))
                       : static_cast<Run*>(factory->CreateTag(tagId, nullptr, nullptr));
    if (!run) return;
    if (qualified)
        run->formatState |= KeepTagNameCase;
    else
        run->formatState &= static_cast<uint8_t>(~KeepTagNameCase);
    RunAuxAttrs::SetString(run->auxAttrs, AttrIds::ORIG_START_TAG_NAME, name.c_str());

    for (XMLSize_t i = 0; i < attrCount && i < attrList.size(); ++i) {
        const xercesc::XMLAttr* attr = attrList.elementAt(i);
        const std::u16string attrName = Str(attr->getQName());
        if (!grammarSeen && (attrName == u"xsi:schemaLocation" || attrName == u"xsi:noNamespaceSchemaLocation")) {
            schemaLocation = Str(attr->getValue());
            grammarSeen = true;
            ignoreErrors = 0;
        } else if (StartsWith(attrName, u"xmlns")) {
            namespaceUris.push_back(Str(attr->getValue()));
        }
        if (info) info->AddAttributeName(attrName);
    }

    AddRun(run, !isEmpty);
    // Only the first element can name a schema.
    grammarSeen = true;
}

void SAXToRunHandler::endElement(const xercesc::XMLElementDecl& elemDecl, const unsigned int uriId, const bool,
                                 const XMLCh* const) {
    if (entityDepth > 0) return;
    // Some scanners follow the start of an element written empty with an end
    // event of its own: the empty run is complete already.
    if (lastRun && lastRun->kind == RunKindEmptyTag) {
        lastRun = nullptr;
        return;
    }
    const xercesc::QName* qname = elemDecl.getElementName();
    std::u16string endName = Str(qname->getRawName());
    if (parser) {
        std::u16string uri;
        try {
            uri = Str(parser->getURIText(uriId));
        } catch (...) {
            uri.clear();
        }
        if (!uri.empty()) endName = uri + u":" + Str(qname->getLocalPart());
    }
    CloseContainer(endName);
}

void SAXToRunHandler::CloseContainer(const std::u16string& endName) {
    textRun = nullptr;
    RunList* container = currentContainer;
    if (!container) return;
    const char16_t* tableName = TagNameFromId(container->tagId);
    const char16_t* startName =
        RunAuxAttrs::GetString(container->auxAttrs, AttrIds::ORIG_START_TAG_NAME, nullptr);

    if (EqualsNoCase(endName, tableName) || EqualsNoCase(endName, startName)) {
        const bool differs = !tableName || endName != tableName;
        if (differs)
            RunAuxAttrs::SetString(container->auxAttrs, AttrIds::ORIG_END_TAG_NAME, endName.c_str());
        else if (startName)
            RunAuxAttrs::SetString(container->auxAttrs, AttrIds::ORIG_END_TAG_NAME, startName);
        currentContainer = container == firstRun ? nullptr : container->parent;
        return;
    }

        Run* ancestor = container->FindAncestorTag(TagIdFromName(endName, 1));
    RunList* stop = firstRun;
    if (ancestor) {
        RunAuxAttrs::SetString(ancestor->auxAttrs, AttrIds::ORIG_END_TAG_NAME, endName.c_str());
        stop = ancestor->parent;
    } else {
        RunAuxAttrs::SetString(container->auxAttrs, AttrIds::ORIG_END_TAG_NAME, endName.c_str());
    }
    RunList* c = container;
    while (c && c != stop) {
        SetFlag(c, AttrIds::XML_INVALID);
        c = c->parent;
    }
    currentContainer = c;
}

void SAXToRunHandler::AddCharacters(const XMLCh* chars, XMLSize_t length, bool cdataSection) {
    if (entityDepth > 0) return;
    if (length > static_cast<XMLSize_t>(INT64_MAX)) return;
    if (!cdataSection && textRun) {
        textRun->InsertText(-1, chars, static_cast<int64_t>(length));
        return;
    }
    RunTag* cdata = nullptr;
    if (cdataSection) {
        cdata = factory->CreateTag(TagIdFromName(u"XMLCDATA", 1), nullptr, nullptr);
        if (!cdata) return;
        SetFlag(cdata, AttrIds::XML_CDATA_TAG);
    }
    RunText* text = factory->CreateText(nullptr);
    if (text) {
        if (length > 0 && chars) {
            text->InsertText(0, chars, static_cast<int64_t>(length));
        } else {
            factory->DestroyRun(text);
            text = nullptr;
        }
    }
    if (cdata) {
        if (text) {
            SetFlag(text, AttrIds::XML_CDATA_TAG);
            SetFlag(text, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING);
            Run::PrependChild(cdata, text);
        }
        AddRun(cdata, false);
    } else if (text) {
        AddRun(text, false);
        textRun = text;
    }
}

void SAXToRunHandler::docCharacters(const XMLCh* const chars, const XMLSize_t length, const bool cdataSection) {
    AddCharacters(chars, length, cdataSection);
}

void SAXToRunHandler::ignorableWhitespace(const XMLCh* const chars, const XMLSize_t length,
                                          const bool cdataSection) {
    AddCharacters(chars, length, cdataSection);
}

void SAXToRunHandler::docComment(const XMLCh* const comment) {
    if (entityDepth > 0) return;
    if (RunDirective* d = factory->CreateDirective()) {
        d->text = u"--" + Str(comment) + u"--";
        AddRun(d, false);
    }
}

void SAXToRunHandler::docPI(const XMLCh* const target, const XMLCh* const) {
    if (entityDepth > 0) return;
    if (RunDirective* d = factory->CreateDirective()) {
        d->tagId = 2;
        d->text = Str(target);
        AddRun(d, false);
    }
}

void SAXToRunHandler::startEntityReference(const xercesc::XMLEntityDecl& entDecl) {
    // A reference met inside another one is part of the outer value already.
    if (entityDepth++ > 0) return;
    inEntityReference = true;
    RunText* run = factory->CreateText(nullptr);
    if (!run) return;
    run->tagId = TextClassEntity;
    const std::u16string entityName = u"&" + Str(entDecl.getName()) + u";";
    RunAuxAttrs::SetString(run->auxAttrs, AttrIds::TEXT_ENTITY_NAME, entityName.c_str());
    const XMLCh* value = entDecl.getValue();
    if (value && *value)
        run->InsertText(0, value, static_cast<int64_t>(entDecl.getValueLen()));
    else
        run->InsertText(0, u" ", 1);
    AddRun(run, false);
    textRun = nullptr;
}

void SAXToRunHandler::endEntityReference(const xercesc::XMLEntityDecl&) {
    if (entityDepth > 0) --entityDepth;
    inEntityReference = entityDepth > 0;
}

void SAXToRunHandler::endDocument() {
    if (firstRun && currentContainer == firstRun && parentRun) {
        Run::AppendChild(parentRun, firstRun);
        const char16_t* tableName = TagNameFromId(firstRun->tagId);
        CloseContainer(tableName ? std::u16string(tableName) : std::u16string());
    } else if (firstRun) {
        factory->DestroyDescendants(firstRun);
        factory->DestroyRun(firstRun);
    }
    firstRun = nullptr;
    currentContainer = nullptr;
    lastRun = nullptr;
    textRun = nullptr;
    entityDepth = 0;
    inEntityReference = false;
}

void SAXToRunHandler::resetDocument() { messages.clear(); }

// ------------------------------------------------------------------ messages

void SAXToRunHandler::AddMessage(const xercesc::SAXParseException& exc, bool isError) {
    if (!collectMessages) return;
    const XMLFileLoc line = exc.getLineNumber();
    const int32_t line32 = line > static_cast<XMLFileLoc>(INT32_MAX) ? INT32_MAX : static_cast<int32_t>(line);
    std::unique_ptr<ErrorInterface> message;
    if (isError)
        message = std::make_unique<vError>(Str(exc.getMessage()), line32, -1, -1, 3);
    else
        message = std::make_unique<vWarning>(Str(exc.getMessage()), line32, -1, -1, 3);
    messages[Str(exc.getSystemId())].push_back(std::move(message));
}

void SAXToRunHandler::warning(const xercesc::SAXParseException& exc) { AddMessage(exc, false); }

void SAXToRunHandler::error(const xercesc::SAXParseException& exc) {
    if (!ignoreErrors) AddMessage(exc, true);
}

void SAXToRunHandler::fatalError(const xercesc::SAXParseException& exc) {
    AddMessage(exc, true);
    fatalSeen = 1;
}

void SAXToRunHandler::resetErrors() {
    messages.clear();
    fatalSeen = 0;
}
