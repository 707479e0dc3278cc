#include "Utility/SimpleParser.h"

#include "DocumentModel/NeighbourServices.h"
#include "Utility/MellFile.h"
#include "Utility/StringTables.h"
#include "Utility/TextConversionService.h"
#include "base/WideCrt.h"

#include <algorithm>

namespace {

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n'; }

TagId ScriptId() { return TagIds::SCRIPT; }
TagId StyleId() { return TagIds::STYLE; }
TagId ObjectId() { return TagIds::OBJECT; }

// The lexer's status as the key of its message.
const char16_t* LexerFailureKey(int32_t status)
{
    switch (status) {
    case -1: return u"templates/parse/eof";
    case -2: return u"templates/parse/unspecified";
    case -3: return u"templates/parse/overflow";
    case -4: return u"templates/parse/memory";
    case -5: return u"templates/parse/preprocess";
    case -6: return u"templates/parse/postprocess";
    default: return u"templates/parse/unknown";
    }
}

TagRuleFlagsLookup g_tagRules = nullptr;

// The text's declared encoding: the XML declaration's "encoding" or a charset of a meta
// element near the start; -1 when it declares none or names an unknown charset.
int DetectDeclaredCodePage(const std::u16string& text)
{
    std::u16string head = text.substr(0, 2048);
    std::u16string lower = head;
    for (auto& c : lower) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c - u'A' + u'a');
    }
    size_t at = std::u16string::npos;
    size_t decl = lower.find(u"<?xml");
    if (decl != std::u16string::npos) {
        size_t end = lower.find(u"?>", decl);
        size_t enc = lower.find(u"encoding", decl);
        if (enc != std::u16string::npos && (end == std::u16string::npos || enc < end)) at = enc + 8;
    }
    if (at == std::u16string::npos) {
        size_t meta = lower.find(u"<meta");
        size_t cs = meta == std::u16string::npos ? meta : lower.find(u"charset", meta);
        if (cs != std::u16string::npos) at = cs + 7;
    }
    if (at == std::u16string::npos) return -1;
    while (at < head.size() && (IsSpace(head[at]) || head[at] == u'=' || head[at] == u'"' || head[at] == u'\''))
        ++at;
    size_t end = at;
    while (end < head.size() && !IsSpace(head[end]) && head[end] != u'"' && head[end] != u'\'' &&
           head[end] != u'?' && head[end] != u'>' && head[end] != u';' && head[end] != u'/')
        ++end;
    if (end == at) return -1;
    int codePage = -1;
    auto service = TextConversionService::Create();
    if (!service || service->GetCharsetCodePage(std::u16string_view(head).substr(at, end - at), &codePage) != S_OK)
        return -1;
    return codePage;
}

} // namespace

// ------------------------------------------------------------------------------- SimpleParser

SimpleParser::SimpleParser(HTMLEntityEncoder* encoder, bool captureCData)
    : IHTMLParserContext(encoder), m_captureCData(captureCData)
{
    SetCharSource(&SimpleParser::ReadChar, this);
}

SimpleParser::~SimpleParser() = default;

char16_t SimpleParser::ReadChar(void* object)
{
    auto* self = static_cast<SimpleParser*>(object);
    if (self->m_readIndex >= self->m_text.size()) return kEndOfInput;
    char16_t c = self->m_text[self->m_readIndex++];
    ++self->m_count;
    if (c == u'\r' || c == u'\n') {
        self->m_lineStart = self->m_count;
        if (c == u'\r' || self->m_previous != u'\r') ++self->m_line;
    }
    self->m_previous = c;
    return c;
}

int SimpleParser::GetCurrentPosition() const
{
    int held = m_lexer ? static_cast<int>(m_lexer->PushbackLength()) : 0;
    return m_count - held;
}

int SimpleParser::GetCurrentColumn() const
{
    return std::max(1, GetCurrentPosition() - m_lineStart + 1);
}

bool SimpleParser::Parse(const char16_t* text, const char16_t* sourceName, int flag)
{
    m_text = text ? text : u"";
    m_sourceName = sourceName ? sourceName : u"";
    m_flag = flag;
    m_readIndex = 0;
    m_count = 0;
    m_line = 1;
    m_lineStart = 0;
    m_previous = 0;
    m_error = false;
    m_openIds.clear();
    m_openLines.clear();
    m_openNames.clear();
    m_pendingClose = false;
    return DoParse();
}

bool SimpleParser::DoParse()
{
    m_scriptStyleDepth = 0;
    m_objectDepth = 0;
    m_currentTagId = 0;

    m_codePage = DetectDeclaredCodePage(m_text);
    if (encoder) {
        if (auto set = DocumentModelHooks().setEncoderCodePage) set(encoder, m_codePage);
    }
    OnCodePage(m_codePage);

    int32_t status;
    {
        HTMLParser::Lexer lexer(this, 0);
        m_lexer = &lexer;
        m_parsing = true;
        status = lexer.Run();
        m_parsing = false;
        m_lexer = nullptr;
    }

    if (status == 0) {
        if (!OnEndOfParse()) return false;
        if (!m_openIds.empty()) {
            CString message;
            FormatStringByKey(message, u"templates/error/unbalanced tag", m_openNames.back().c_str());
            ReportError(message, m_openLines.back());
            return false;
        }
        return !m_error;
    }
    if (!m_error) {
        CString message;
        GetStringByKey(message, LexerFailureKey(status));
        ReportError(message, 0);
    }
    return false;
}

int32_t SimpleParser::GetCodePage()
{
    if (encoder) {
        if (auto get = DocumentModelHooks().encoderCodePage) return get(encoder);
    }
    return m_codePage;
}

// Without a document encoder the markup's own five entity names are known.
bool SimpleParser::LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName)
{
    static const struct {
        const char16_t* name;
        char16_t character;
    } names[] = {{u"amp", u'&'}, {u"lt", u'<'}, {u"gt", u'>'}, {u"quot", u'"'}, {u"apos", u'\''}};
    if (text) {
        std::u16string_view rest(text);
        for (const auto& entry : names) {
            std::u16string_view name(entry.name);
            if (rest.substr(0, name.size()) == name) {
                *outCharacter = entry.character;
                *outName = entry.name;
                return true;
            }
        }
    }
    return IHTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
}

bool SimpleParser::BeginStartTag(const char16_t* name)
{
    m_currentTagId = TagIdFromName(name, 0);
    m_currentTagName = name ? name : u"";
    if (m_currentTagId == ScriptId() || m_currentTagId == StyleId()) ++m_scriptStyleDepth;
    if (m_currentTagId == ObjectId()) ++m_objectDepth;
    return true;
}

bool SimpleParser::BeginEndTag(const char16_t* name)
{
    ClosePendingElement();
    m_currentTagId = TagIdFromName(name, 0);
    m_currentTagName = name ? name : u"";
    if ((m_currentTagId == ScriptId() || m_currentTagId == StyleId()) && m_scriptStyleDepth > 0)
        --m_scriptStyleDepth;
    if (m_currentTagId == ObjectId() && m_objectDepth > 0) --m_objectDepth;
    return true;
}

bool SimpleParser::EndStartTag(const char16_t*)
{
    m_currentTagId = 0;
    return true;
}

bool SimpleParser::EndEndTag(const char16_t*)
{
    m_currentTagId = 0;
    return true;
}

char16_t SimpleParser::AddCharacter(char16_t character)
{
    m_textSinceFlush = true;
    ClosePendingElement();
    return character;
}

bool SimpleParser::AddEntity(const char16_t*, const char16_t*, int64_t)
{
    m_textSinceFlush = true;
    ClosePendingElement();
    return true;
}

// The lexer ends a text run before every tag, also when no text came; only a run that held
// text (and so already closed a pending element in AddCharacter) counts.
bool SimpleParser::FlushText()
{
    if (m_textSinceFlush) ClosePendingElement();
    m_textSinceFlush = false;
    return true;
}

void SimpleParser::ClosePendingElement()
{
    if (!m_pendingClose) return;
    m_pendingClose = false;
    if (m_openIds.empty()) return;
    m_openIds.pop_back();
    m_openLines.pop_back();
    m_openNames.pop_back();
}

void SimpleParser::OpenElement(TagId tagId, const char16_t* name, bool pendingClose)
{
    m_openIds.push_back(tagId);
    m_openLines.push_back(m_line);
    m_openNames.emplace_back(name ? name : u"");
    m_pendingClose = pendingClose;
}

bool SimpleParser::CloseElement(TagId tagId, const char16_t* name)
{
    size_t n = m_openIds.size();
    if (n >= 2 && m_pendingClose && m_openIds[n - 1] != tagId && m_openIds[n - 2] == tagId) {
        m_openIds.pop_back();
        m_openLines.pop_back();
        m_openNames.pop_back();
    }
    m_pendingClose = false;
    if (!m_openIds.empty() && m_openIds.back() == tagId) {
        m_openIds.pop_back();
        m_openLines.pop_back();
        m_openNames.pop_back();
        return true;
    }
    CString message;
    if (std::find(m_openIds.begin(), m_openIds.end(), tagId) == m_openIds.end()) {
        FormatStringByKey(message, u"templates/parse/unbalanced tag", name ? name : u"");
    } else {
        FormatStringByKey(message, u"templates/parse/early close", m_openNames.back().c_str(), m_openLines.back(),
                          name ? name : u"");
    }
    ReportError(message, 0);
    return false;
}

void SimpleParser::ReportError(const char16_t* message, int line)
{
    if (line >= 1)
        OnError(message, m_sourceName.c_str(), line, GetCurrentColumn(), -1);
    else
        OnError(message, m_sourceName.c_str(), m_line, GetCurrentColumn(), GetCurrentPosition());
    m_error = true;
}

// -------------------------------------------------------------------------- DataCaptureParser

CString DataCaptureParser::GetTextRange(int from, int to) const
{
    int size = static_cast<int>(m_text.size());
    from = std::clamp(from, 0, size);
    to = std::clamp(to, from, size);
    std::u16string text = m_text.substr(from, to - from);
    if (m_captureCData) {
        static const std::u16string open = u"<![CDATA[";
        static const std::u16string close = u"]]>";
        size_t at = 0;
        while ((at = text.find(open, at)) != std::u16string::npos) {
            text.erase(at, open.size());
            size_t end = text.find(close, at);
            if (end != std::u16string::npos) {
                text.erase(end, close.size());
                at = end;
            }
        }
    }
    return CString(text.c_str(), static_cast<int>(text.size()));
}

int DataCaptureParser::GetTagStartOffset(const char16_t* name) const
{
    return GetCurrentPosition() - static_cast<int>(wcrt::wcslen16(name ? name : u"")) - 2;
}

void DataCaptureParser::GetContentRange(int length, bool atEndTag, int& from, int& to) const
{
    to = GetCurrentPosition();
    from = to - length - (atEndTag ? 0 : 3);
}

void DataCaptureParser::GetStartTagRange(const char16_t* text, int& from, int& to) const
{
    to = GetCurrentPosition();
    from = to - static_cast<int>(GetCurrentTagName().size()) - static_cast<int>(wcrt::wcslen16(text ? text : u"")) - 3;
}

namespace {

// Index just before the tag's end: over '>', a '/' before it and white space.
int SkipTagEndBackwards(const std::u16string& text, int at)
{
    if (at > 0 && text[at - 1] == u'>') --at;
    if (at > 0 && text[at - 1] == u'/') --at;
    while (at > 0 && IsSpace(text[at - 1])) --at;
    return at;
}

} // namespace

void DataCaptureParser::GetLastAttributeValueRange(int& from, int& to) const
{
    int end = std::min(GetCurrentPosition(), static_cast<int>(m_text.size()));
    int at = SkipTagEndBackwards(m_text, end);
    if (at > 0 && (m_text[at - 1] == u'"' || m_text[at - 1] == u'\'')) {
        char16_t quote = m_text[at - 1];
        to = at - 1;
        int open = to - 1;
        while (open >= 0 && m_text[open] != quote) --open;
        from = open >= 0 ? open + 1 : 0;
        return;
    }
    to = at;
    int start = at;
    while (start > 0 && !IsSpace(m_text[start - 1]) && m_text[start - 1] != u'=') --start;
    from = start;
}

int DataCaptureParser::GetLastWordStart() const
{
    int end = std::min(GetCurrentPosition(), static_cast<int>(m_text.size()));
    int at = SkipTagEndBackwards(m_text, end);
    if (at > 0 && (m_text[at - 1] == u'"' || m_text[at - 1] == u'\'')) {
        char16_t quote = m_text[at - 1];
        int open = at - 2;
        while (open >= 0 && m_text[open] != quote) --open;
        return std::max(open, 0);
    }
    int start = at;
    while (start > 0 && !IsSpace(m_text[start - 1])) --start;
    // In "name=value" the word is the value after the last '='.
    for (int i = at - 1; i >= start; --i) {
        if (m_text[i] == u'=') return i + 1;
    }
    return start;
}

bool DataCaptureParser::IsTagOpen(TagId tagId) const
{
    return std::find(m_openIds.begin(), m_openIds.end(), tagId) != m_openIds.end();
}

void DataCaptureParser::ReportErrorByKey(const char16_t* key, ...)
{
    CString format;
    GetStringByKey(format, key);
    va_list args;
    va_start(args, key);
    CString message;
    message.FormatV(format, args);
    va_end(args);
    ReportError(message, 0);
}

void DataCaptureParser::ReportMismatchedEndTag(const char16_t* expected, const char16_t* name, const char16_t* key)
{
    CString message;
    if (expected && name && wcrt::wcsicmp16(expected, name) == 0)
        FormatStringByKey(message, u"templates/error/miscapitalized tag", name);
    else
        FormatStringByKey(message, key, name ? name : u"");
    ReportError(message, 0);
}

CString DataCaptureParser::GetDisplayTagName(const char16_t* name, bool endTag)
{
    CString text(name ? name : u"");
    bool templateTag = (text.GetLength() > 10 && text.Left(11) == u"VXTemplate:") ||
                       (text.GetLength() > 11 && text.Left(12) == u"VXTInstance:");
    if (!templateTag) return text;
    return CString(endTag ? u"</" : u"<") + text + u">";
}

// ------------------------------------------------------------------------ SimpleParserContext

void SetTagRuleFlagsLookup(TagRuleFlagsLookup lookup) { g_tagRules = lookup; }

int32_t GetTagRuleFlags(TagId tagId) { return g_tagRules ? g_tagRules(tagId) : 0; }

SimpleParserContext::SimpleParserContext(HTMLEntityEncoder* encoder, IKorbaDoc* document)
    : IHTMLParserContext(encoder), m_document(document)
{
    TagId root = TagIdFromName(kDocumentRootPseudoTag, 0);
    m_rootFlags = GetTagRuleFlags(root);
    m_flags = m_rootFlags;
    m_scopes.push_back({root, m_rootFlags});
    m_gfoutputId = TagIdFromName(u"gfoutput", 0);
    m_gfmailId = TagIdFromName(u"gfmail", 0);
    SetCharSource(&SimpleParserContext::ReadChar, this);
}

char16_t SimpleParserContext::ReadChar(void* object)
{
    auto* self = static_cast<SimpleParserContext*>(object);
    if (self->m_readIndex >= self->m_text.size()) return kEndOfInput;
    char16_t c = self->m_text[self->m_readIndex++];
    if (c == u'\r' || (c == u'\n' && self->m_previous != u'\r')) ++self->m_line;
    self->m_previous = c;
    return c;
}

int SimpleParserContext::GetCurrentPosition() const
{
    int held = m_lexer ? static_cast<int>(m_lexer->PushbackLength()) : 0;
    return static_cast<int>(m_readIndex) - held;
}

// Flags that take over the content rules: not for elements that keep their parent's
// (0x8000), that are not kept in scope (0x100), or negative ones without 0x40000000.
bool SimpleParserContext::FlagsCount(int32_t flags)
{
    if (flags & 0x8000) return false;
    if (flags & 0x100) return false;
    if (flags < 0 && !(flags & 0x40000000)) return false;
    return true;
}

void SimpleParserContext::StartElement(TagId tagId)
{
    ScopeTag scope{tagId, GetTagRuleFlags(tagId)};
    if (FlagsCount(scope.flags)) m_flags = scope.flags;
    if (IsOutputTag(tagId)) ++m_outputDepth;
    if (!(scope.flags & 0x100)) m_scopes.push_back(scope);
}

void SimpleParserContext::EndElement(TagId tagId)
{
    if (GetTagRuleFlags(tagId) & 0x100) return;
    auto match = std::find_if(m_scopes.rbegin(), m_scopes.rend() - 1,
                              [tagId](const ScopeTag& s) { return s.tagId == tagId; });
    if (match != m_scopes.rend() - 1) {
        size_t keep = m_scopes.size() - (match - m_scopes.rbegin()) - 1;
        for (size_t i = keep; i < m_scopes.size(); ++i) {
            if (IsOutputTag(m_scopes[i].tagId) && m_outputDepth > 0) --m_outputDepth;
        }
        m_scopes.resize(keep);
    }
    m_flags = m_rootFlags;
    for (auto it = m_scopes.rbegin(); it != m_scopes.rend(); ++it) {
        if (FlagsCount(it->flags)) {
            m_flags = it->flags;
            break;
        }
    }
}

bool SimpleParserContext::BeginStartTag(const char16_t* name)
{
    m_pendingTagId = TagIdFromName(name, 0);
    return true;
}

bool SimpleParserContext::EndStartTag(const char16_t*)
{
    StartElement(m_pendingTagId);
    return true;
}

bool SimpleParserContext::BeginEndTag(const char16_t* name)
{
    EndElement(TagIdFromName(name, 0));
    return true;
}

int32_t SimpleParserContext::ParseFile(QZFile& file, HTMLParser::LexerOptions mode)
{
    CString text;
    try {
        file.ReadAllText(text);
    } catch (CException* e) {
        e->Delete();
        return -2;
    }
    return ParseString(text, mode);
}

int32_t SimpleParserContext::ParseString(const char16_t* text, HTMLParser::LexerOptions mode)
{
    m_text = text ? text : u"";
    m_readIndex = 0;
    m_line = 1;
    m_previous = 0;
    HTMLParser::Lexer lexer(this, mode);
    m_lexer = &lexer;
    int32_t status = lexer.Run();
    m_lexer = nullptr;
    return status;
}
