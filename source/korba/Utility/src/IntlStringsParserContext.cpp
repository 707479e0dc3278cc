#include "Utility/IntlStringsParserContext.h"

#include "DocumentModel/TagNames.h"
#include "Utility/StringTables.h"
#include "base/WideCrt.h"

#include <cstdarg>

namespace {

std::u16string Lower(const char16_t* text, int64_t length = -1)
{
    std::u16string out;
    if (!text) return out;
    for (int64_t i = 0; length < 0 ? text[i] != 0 : i < length; ++i) out.push_back(wcrt::towlower16(text[i]));
    return out;
}

bool IsObject(const char16_t* name) { return name && wcrt::wcsicmp16(name, u"object") == 0; }

std::u16string Localize(const std::u16string& key, const std::u16string& otherwise)
{
    CString text;
    GetStringByKey(text, key.c_str());
    return text.IsEmpty() ? otherwise : text.GetStdString();
}

} // namespace

IntlStringsParserContext::IntlStringsParserContext(IHTMLParserContext* wrapped)
    : IHTMLParserContext(wrapped ? wrapped->encoder : nullptr), m_wrapped(wrapped)
{
    m_key.reserve(256);
    m_elementName.reserve(256);
    m_collected.reserve(512);
    m_localized.reserve(512);
    SetCharSource(&IntlStringsParserContext::ReadOwn, this);
    Reset();
    m_state = stateWaiting;
    InstallSource();
    if (m_wrapped) {
        m_wrapped->SetListener(&IntlStringsParserContext::OnWrappedSourceChanged, this);
        m_wrappedFinished = m_wrapped->finished != 0;
    }
}

IntlStringsParserContext::~IntlStringsParserContext()
{
    if (m_wrapped && !m_wrappedFinished) m_wrapped->ClearListener();
}

void IntlStringsParserContext::OnWrappedSourceChanged(IHTMLParserContext* context, void* object)
{
    auto* self = static_cast<IntlStringsParserContext*>(object);
    if (context->finished) {
        // The wrapped context is going away: it must not be touched again.
        self->m_wrappedFinished = true;
        self->m_wrapped = nullptr;
    }
    self->InstallSource();
}

void IntlStringsParserContext::InstallSource()
{
    if (m_state == stateFeeding || !m_wrapped)
        SetCharSource(&IntlStringsParserContext::ReadOwn, this);
    else
        SetCharSource(m_wrapped->charSource, m_wrapped->charSourceObject);
}

char16_t IntlStringsParserContext::ReadOwn(void* object)
{
    auto* self = static_cast<IntlStringsParserContext*>(object);
    if (self->m_state == stateFeeding && self->m_index < self->m_localized.size())
        return self->m_localized[self->m_index++];
    if (self->m_state == stateFeeding) self->Reset();
    if (self->m_wrapped && self->m_wrapped->charSource)
        return self->m_wrapped->charSource(self->m_wrapped->charSourceObject);
    return kEndOfInput;
}

bool IntlStringsParserContext::IsLoadStringElement(const char16_t* name)
{
    return name && wcrt::wcsicmp16(name, u"vxstring:loadstring") == 0;
}

bool IntlStringsParserContext::HasStringPrefix(const char16_t* name)
{
    return Lower(name).rfind(u"vxstring:", 0) == 0;
}

bool IntlStringsParserContext::FinishLoadString()
{
    m_state = stateFeeding;
    if (m_key.empty() && !m_collected.empty()) m_key = m_collected;
    m_localized = Localize(m_key, m_collected);
    m_index = 0;
    InstallSource();
    return true;
}

void IntlStringsParserContext::Reset()
{
    m_key.clear();
    m_elementName.clear();
    m_collected.clear();
    m_localized.clear();
    m_index = 0;
    m_remembered = false;
    m_state = stateWatching;
    InstallSource();
}

void IntlStringsParserContext::CheckDeclaration(const char16_t* text, int64_t length)
{
    if ((m_state == stateNoDeclaration || m_state == stateWaiting) &&
        Lower(text, length).find(u"xmlns:vxstring") != std::u16string::npos) {
        m_state = stateWatching;
        InstallSource();
    }
}

// ---------------------------------------------------------------------------------- queries

bool IntlStringsParserContext::IsUnparsedContent()
{
    if (!m_wrapped) return false;
    return m_state == stateInContent ? m_remembered : m_wrapped->IsUnparsedContent();
}

bool IntlStringsParserContext::IsReplaceableTextContent()
{
    if (!m_wrapped) return false;
    return m_state == stateInContent ? false : m_wrapped->IsReplaceableTextContent();
}

bool IntlStringsParserContext::IsRawTextContent()
{
    if (!m_wrapped) return false;
    return m_state == stateInContent ? false : m_wrapped->IsRawTextContent();
}

bool IntlStringsParserContext::IsParsedContent()
{
    if (!m_wrapped) return false;
    return m_state == stateInContent ? true : m_wrapped->IsParsedContent();
}

int32_t IntlStringsParserContext::GetContextResult()
{
    if (!m_wrapped) return 0;
    return m_state == stateInContent ? (m_remembered ? 1 : 0) : m_wrapped->GetContextResult();
}

bool IntlStringsParserContext::InServerBlock()
{
    if (!m_wrapped) return false;
    return m_state == stateInContent ? false : m_wrapped->InServerBlock();
}

bool IntlStringsParserContext::InLockedRegion() { return m_wrapped && m_wrapped->InLockedRegion(); }

bool IntlStringsParserContext::AllowsConditionalComments() { return finished == 0 && !InObjectElement(); }

int32_t IntlStringsParserContext::GetCodePage() { return m_wrapped ? m_wrapped->GetCodePage() : 0; }

bool IntlStringsParserContext::IsEncodedCharacter(char16_t character)
{
    return m_wrapped && m_wrapped->IsEncodedCharacter(character);
}

bool IntlStringsParserContext::LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName)
{
    if (!m_wrapped) return IHTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
    return m_wrapped->LookupNamedEntity(text, outCharacter, outName);
}

bool IntlStringsParserContext::LookupNumericEntity(uint32_t code, char16_t* outCharacter)
{
    if (!m_wrapped) return IHTMLParserContext::LookupNumericEntity(code, outCharacter);
    return m_wrapped->LookupNumericEntity(code, outCharacter);
}

// ---------------------------------------------------------------------------------- tags

bool IntlStringsParserContext::BeginStartTag(const char16_t* name)
{
    if (!m_wrapped) return false;
    if (IsObject(name)) ++m_objectDepth;
    if (m_state == stateWatching && IsLoadStringElement(name)) {
        m_elementName = name;
        m_state = stateInStartTag;
        return true;
    }
    return m_wrapped->BeginStartTag(name);
}

bool IntlStringsParserContext::EndStartTag(const char16_t* trailer)
{
    if (!m_wrapped) return false;
    if (!InElement()) {
        if (m_state == stateWaiting) m_state = stateNoDeclaration;
        return m_wrapped->EndStartTag(trailer);
    }
    if (m_state != stateInContent) {
        m_state = stateInContent;
        InstallSource();
    }
    std::u16string t = trailer ? trailer : u"";
    while (!t.empty() && wcrt::iswspace16(t.back())) t.pop_back();
    while (!t.empty() && wcrt::iswspace16(t.front())) t.erase(t.begin());
    if (t == u"/") {
        m_state = stateEnded;
        return FinishLoadString();
    }
    return true;
}

bool IntlStringsParserContext::BeginEndTag(const char16_t* name)
{
    if (!m_wrapped) return false;
    if (IsObject(name) && m_objectDepth > 0) --m_objectDepth;
    if (!InElement()) return m_wrapped->BeginEndTag(name);
    m_state = stateEnded;
    InstallSource();
    return true;
}

bool IntlStringsParserContext::EndEndTag(const char16_t* trailer)
{
    if (!m_wrapped) return false;
    if (!InElement()) return m_wrapped->EndEndTag(trailer);
    return FinishLoadString();
}

bool IntlStringsParserContext::AbandonStartTag(const char16_t* trailer, bool quoted)
{
    if (!m_wrapped) return false;
    return InElement() ? true : m_wrapped->AbandonStartTag(trailer, quoted);
}

bool IntlStringsParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                                            const char16_t* rawValue)
{
    if (!m_wrapped) return false;
    switch (m_state) {
    case stateWaiting:
        if (name && wcrt::wcsicmp16(name, u"xmlns:vxstring") == 0) {
            m_state = stateWatching;
            InstallSource();
        }
        return m_wrapped->SetAttribute(name, value, rawText, rawValue);
    case stateInStartTag:
        if (name && AttrIdFromName(name, 0, 0) == AttrIds::id) {
            m_key = value ? value : u"";
            return true;
        }
        return m_wrapped->SetAttribute(name, value, rawText, rawValue);
    case stateWatching:
    case stateInContent:
    case stateEnded:
        if (name && HasStringPrefix(name)) {
            std::u16string plain(name + 9);
            std::u16string localized = Localize(value ? value : u"", value ? value : u"");
            std::u16string raw = rawText ? rawText : u"";
            std::u16string lowerRaw = Lower(raw.c_str());
            size_t at = lowerRaw.find(u"vxstring:" + Lower(plain.c_str()));
            if (at != std::u16string::npos) raw.erase(at, 9);
            bool answer = m_wrapped->SetAttribute(plain.c_str(), localized.c_str(), raw.c_str(), nullptr);
            Reset();
            return answer;
        }
        return m_wrapped->SetAttribute(name, value, rawText, rawValue);
    default:
        return m_wrapped->SetAttribute(name, value, rawText, rawValue);
    }
}

void IntlStringsParserContext::AttributeMissingValue(const char16_t* text)
{
    if (m_wrapped && !InElement()) m_wrapped->AttributeMissingValue(text);
}

void IntlStringsParserContext::InsertInvalidMarkup(const char16_t* text)
{
    if (m_wrapped && !InElement()) m_wrapped->InsertInvalidMarkup(text);
}

bool IntlStringsParserContext::EarlyEndOfFile(const char16_t* text)
{
    if (!m_wrapped) return false;
    return InElement() ? true : m_wrapped->EarlyEndOfFile(text);
}

void IntlStringsParserContext::SetStartTagTail(const char16_t* text)
{
    if (m_wrapped && !InElement()) m_wrapped->SetStartTagTail(text);
}

// ---------------------------------------------------------------------------------- text

bool IntlStringsParserContext::BeginText()
{
    if (!m_wrapped) return false;
    if (!InElement()) return m_wrapped->BeginText();
    if (m_state == stateInStartTag || m_state == stateEnded) {
        m_state = stateInContent;
        InstallSource();
    }
    return true;
}

bool IntlStringsParserContext::FlushText()
{
    if (!m_wrapped) return false;
    return InElement() ? true : m_wrapped->FlushText();
}

char16_t IntlStringsParserContext::AddCharacter(char16_t character)
{
    if (!m_wrapped) return 0;
    if (!InElement()) return m_wrapped->AddCharacter(character);
    m_collected.push_back(character);
    return character;
}

bool IntlStringsParserContext::AddEntity(const char16_t* decoded, const char16_t* source, int64_t length)
{
    if (!m_wrapped) return false;
    if (!InElement()) return m_wrapped->AddEntity(decoded, source, length);
    if (decoded) m_collected += decoded;
    return true;
}

void IntlStringsParserContext::ElementContentBegins()
{
    m_remembered = true;
    if (m_wrapped && !InElement()) m_wrapped->ElementContentBegins();
}

void IntlStringsParserContext::ElementContentEnds()
{
    m_remembered = false;
    if (m_wrapped && !InElement()) m_wrapped->ElementContentEnds();
}

bool IntlStringsParserContext::AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated)
{
    if (!m_wrapped) return false;
    CheckDeclaration(text, length);
    return m_wrapped->AddDirective(kind, text, length, unterminated);
}

bool IntlStringsParserContext::AddProcessingInstruction(const char16_t* text)
{
    if (!m_wrapped) return false;
    CheckDeclaration(text, -1);
    return m_wrapped->AddProcessingInstruction(text);
}

// ---------------------------------------------------------------------------------- bookkeeping

bool IntlStringsParserContext::SkipOpenProcessingInstruction(const char16_t* text)
{
    return m_wrapped && m_wrapped->SkipOpenProcessingInstruction(text);
}

bool IntlStringsParserContext::EndParse() { return m_wrapped && m_wrapped->EndParse(); }

void IntlStringsParserContext::LogMessage(const char16_t* sourceName, const char16_t* format, ...)
{
    if (!m_wrapped || !format) return;
    va_list args;
    va_start(args, format);
    std::u16string text = wcrt::FormatV(format, args);
    va_end(args);
    m_wrapped->LogMessage(sourceName, u"%s", text.c_str());
}

bool IntlStringsParserContext::QueryDataMode() { return m_wrapped && m_wrapped->QueryDataMode(); }
bool IntlStringsParserContext::BeginCDATA() { return m_wrapped && m_wrapped->BeginCDATA(); }
bool IntlStringsParserContext::EndCDATA() { return m_wrapped && m_wrapped->EndCDATA(); }
IKorbaDoc* IntlStringsParserContext::GetDocument() { return m_wrapped ? m_wrapped->GetDocument() : nullptr; }
