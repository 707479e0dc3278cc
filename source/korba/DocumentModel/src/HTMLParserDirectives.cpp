// Comments, declarations and processing instructions of the HTML parser
// context: comment markers become pseudo-elements, declarations set the
// document's encoding, conditional comments are marked, and every repair the
// parse makes is written to its message log.

#include "DocumentModel/DocEncoding.h"
#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/ParserMessages.h"
#include "DocumentModel/TagLibraryServices.h"
#include "TextUtil.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace {


bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsNoCase(const std::u16string& text, const char16_t* prefix, size_t at = 0) {
    size_t i = 0;
    for (; prefix[i]; ++i)
        if (at + i >= text.size() || Lower(text[at + i]) != Lower(prefix[i])) return false;
    return true;
}

bool EqualNoCase(const std::u16string& a, const char16_t* b) {
    return StartsNoCase(a, b) && std::char_traits<char16_t>::length(b) == a.size();
}

std::u16string Trim(const std::u16string& s) {
    size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::u16string Widen(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Texts of the parser's messages.
const char16_t* MessageText(int32_t id) {
    switch (id) {
    case 9304: return u"The file ended inside a tag";
    case 9305: return u"An EMBED element was emptied";
    case 9306: return u"A named anchor was emptied";
    case 9307: return u"A named anchor was met while closing";
    case 9308: return u"An element whose end tag is required was closed";
    case 9309: return u"An element was left open when content after the BODY re-opened it";
    case 9311: return u"Invalid markup";
    case 9312: return u"A repeated start tag was merged";
    case 9313: return u"The end tag of a closed element was kept";
    case 9314: return u"An element could not be copied";
    case 9315: return u"A duplicate attribute was removed";
    case 9316: return u"An extra end tag was removed";
    case 9317: return u"An end tag of P created an empty paragraph";
    case 9318: return u"Misnested elements were closed and re-opened";
    case 9319: return u"A directive is not terminated";
    case 9320: return u"An XHTML empty element or end tag was written";
    default: return u"";
    }
}

struct Marker {
    const char16_t* begin;     // begin (or single) keyword
    const char16_t* end;       // end keyword, null for a single marker
    const char16_t* tag;
    const char16_t* attr;      // the one attribute read, null: every pair
    bool hashOptional;         // may be written with or without '#'
};

// Keywords of the first group carry their '#'; those of the second may be
// written either way.
const Marker kMarkers[] = {
    {u"#BeginLibraryItem", u"#EndLibraryItem", u"{#LIBITEM}", u"SRC", false},
    {u"Tremorline", u"EndTremorline", u"{#XTREMORLINE}", nullptr, false},
    {u"#BeginCustomObject", u"#EndCustomObject", u"{#CUSTOMOBJ}", nullptr, false},
    {u"#BeginTemplate", u"#EndTemplate", u"vx:template", u"SRC", false},
    {u"#BeginEditable", u"#EndEditable", u"vx:editable", u"NAME", false},
    {u"TemplateBeginEditable", u"TemplateEndEditable", u"VXTemplate:Editable", nullptr, true},
    {u"TemplateBeginRepeat", u"TemplateEndRepeat", u"VXTemplate:Repeat", nullptr, true},
    {u"TemplateBeginPassthroughRepeat", u"TemplateEndPassthroughRepeat", u"VXTemplate:PassthroughRepeat", nullptr, true},
    {u"TemplateBeginIf", u"TemplateEndIf", u"VXTemplate:If", nullptr, true},
    {u"TemplateBeginPassthroughIf", u"TemplateEndPassthroughIf", u"VXTemplate:PassthroughIf", nullptr, true},
    {u"TemplateBeginMultipleIf", u"TemplateEndMultipleIf", u"VXTemplate:MultipleIf", nullptr, true},
    {u"TemplateBeginPassthroughMultipleIf", u"TemplateEndPassthroughMultipleIf", u"VXTemplate:PassthroughMultipleIf",
     nullptr, true},
    {u"TemplateBeginIfClause", u"TemplateEndIfClause", u"VXTemplate:IfClause", nullptr, true},
    {u"TemplateBeginPassthroughIfClause", u"TemplateEndPassthroughIfClause", u"VXTemplate:PassthroughIfClause",
     nullptr, true},
    {u"TemplateParam", nullptr, u"VXTemplate:Param", nullptr, true},
    {u"TemplateExpr", nullptr, u"VXTemplate:Expr", nullptr, true},
    {u"TemplatePassthroughExpr", nullptr, u"VXTemplate:PassthroughExpr", nullptr, true},
    {u"TemplateInfo", nullptr, u"VXTemplate:Info", nullptr, true},
    {u"InstanceBeginEditable", u"InstanceEndEditable", u"VXTInstance:Editable", nullptr, true},
    {u"InstanceBeginRepeat", u"InstanceEndRepeat", u"VXTInstance:Repeat", nullptr, true},
    {u"InstanceBeginRepeatEntry", u"InstanceEndRepeatEntry", u"VXTInstance:RepeatEntry", nullptr, true},
    {u"InstanceBegin", u"InstanceEnd", u"VXTInstance:FileInstance", nullptr, true},
    {u"InstanceParam", nullptr, u"VXTInstance:Param", nullptr, true},
};

bool KeywordMatches(const std::u16string& keyword, const char16_t* name, bool hashOptional) {
    if (EqualNoCase(keyword, name)) return true;
    return hashOptional && !keyword.empty() && keyword[0] == u'#' && EqualNoCase(keyword.substr(1), name);
}

std::u16string DecodeBasicReferences(const std::u16string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == u'&') {
            static const struct {
                const char16_t* ref;
                char16_t ch;
            } refs[] = {{u"&lt;", u'<'}, {u"&gt;", u'>'}, {u"&quot;", u'"'}, {u"&amp;", u'&'}};
            bool done = false;
            for (const auto& r : refs)
                if (s.compare(i, std::char_traits<char16_t>::length(r.ref), r.ref) == 0) {
                    out.push_back(r.ch);
                    i += std::char_traits<char16_t>::length(r.ref) - 1;
                    done = true;
                    break;
                }
            if (done) continue;
        }
        out.push_back(s[i]);
    }
    return out;
}

// The keyword of a comment marker: after the leading dashes and white space,
// an optional '#' and the letters and digits that follow.
std::u16string MarkerKeyword(const std::u16string& text, size_t* start = nullptr, size_t* end = nullptr) {
    size_t i = 0;
    while (i < text.size() && (text[i] == u'-' || IsSpace(text[i]))) ++i;
    size_t keyStart = i;
    if (i < text.size() && text[i] == u'#') ++i;
    while (i < text.size() && ((text[i] >= u'a' && text[i] <= u'z') || (text[i] >= u'A' && text[i] <= u'Z') ||
                               (text[i] >= u'0' && text[i] <= u'9')))
        ++i;
    if (start) *start = keyStart;
    if (end) *end = i;
    return text.substr(keyStart, i - keyStart);
}

// A DOCTYPE becomes the document type's declaration profile. One that
// declares HTML also takes back a declaration kind that is not one of the
// HTML kinds (2 to 6).
void ApplyDoctype(const DocTypeSpec* docType, const std::u16string& text) {
    const DocumentModelServices& hooks = DocumentModelHooks();
    if (!docType || !hooks.declarationProfileForDoctype) return;
    std::u16string name;
    std::vector<std::u16string> names;
    DocumentTypeDeclarationProfile* profile = hooks.declarationProfileForDoctype(text, &name, &names);
    if (!profile) return;
    bool html = EqualNoCase(name, u"html");
    for (const std::u16string& n : names) html = html || EqualNoCase(n, u"html");
    int32_t kind = docType->DeclarationKind();
    if (html && (kind < 2 || kind > 6) && hooks.setDeclarationKind) hooks.setDeclarationKind(docType, 0);
    if (hooks.setDeclarationProfile) hooks.setDeclarationProfile(docType, profile);
}

} // namespace

// ---------------------------------------------------------------------------
// Messages.

std::u16string TagDisplayName(TagId tagId, bool endTag, IHTMLFormatProfile* profile, const DocTypeSpec* docType) {
    static const struct {
        const char16_t* tag;
        const char16_t* begin;
        const char16_t* end;
    } kMarkerNames[] = {
        {u"VX:EDITABLE", u"#BeginEditable", u"#EndEditable"},
        {u"VX:LIBITEM", u"#BeginVariableLibraryItem", u"#EndVariableLibraryItem"},
        {u"VX:TEMPLATE", u"#BeginTemplate", u"#EndTemplate"},
        {u"{#CUSTOMOBJ}", u"#BeginCustomObject", u"#EndCustomObject"},
        {u"{#LIBITEM}", u"#BeginLibraryItem", u"#EndLibraryItem"},
        {u"{#XTREMORLINE}", u"Tremorline", u"EndTremorline"},
        {u"{CDATA}", u"text content", u"text content"},
    };
    for (const auto& m : kMarkerNames)
        if (TagIdFromName(m.tag, 0) == tagId && tagId != 0) return endTag ? m.end : m.begin;
    const char16_t* name = nullptr;
    uint32_t flags = 0;
    if (profile) profile->GetTagNameAndFlags(docType, tagId, &name, &flags);
    if (!name) name = TagNameFromId(tagId);
    return name ? name : u"";
}

namespace {
// A localised text when the resources have one, else ours.
std::u16string Localised(uint32_t id, const char16_t* fallback) {
    if (auto load = DocumentModelHooks().loadString) {
        std::u16string text = load(id);
        if (!text.empty()) return text;
    }
    return fallback;
}
// The two labels of a log line, loaded again only when the resources change.
struct LogLabels {
    std::u16string (*source)(uint32_t) = nullptr;
    bool loaded = false;
    std::u16string line, column;
};
const LogLabels& Labels() {
    static LogLabels labels;
    auto load = DocumentModelHooks().loadString;
    if (!labels.loaded || labels.source != load) {
        labels.source = load;
        labels.loaded = true;
        labels.line = Localised(9303, u"Line ");
        labels.column = Localised(9301, u"Col ");
    }
    return labels;
}
const std::u16string& LineLabel() { return Labels().line; }
const std::u16string& ColumnLabel() { return Labels().column; }
} // namespace

void HTMLParserContext::Message(int32_t id, const std::u16string& text) {
    messages_.push_back({id, text, line_});
    int64_t column = TextPosition() - lineStart_;
    char number[32];
    std::snprintf(number, sizeof number, "%4d ", line_);
    std::u16string line = LineLabel() + Widen(number);
    std::snprintf(number, sizeof number, "%3lld : ", static_cast<long long>(column));
    line += ColumnLabel() + Widen(number);
    std::u16string body = id ? Localised(static_cast<uint32_t>(id), MessageText(id)) : std::u16string();
    if (!text.empty()) body += (body.empty() ? u"" : u": ") + text;
    line += body + u"\r\n";
    if (log_.capacity() < log_.size() + line.size()) {
        // Whole blocks: small logs by 4096, then doubling, then by a megabyte.
        size_t cap = log_.capacity();
        size_t grown = cap < 4096 ? cap + 4096 : cap <= 1048576 ? cap * 2 : cap + 1048576;
        log_.reserve(std::max(grown, log_.size() + line.size()));
    }
    log_ += line;
}

namespace {
// printf-style formatting of a log message: %s and %ls take UTF-16 text,
// %d %i %u %x (with an optional l or ll) numbers, %c one character.
std::u16string FormatMessage(const char16_t* format, va_list args) {
    std::u16string out;
    for (const char16_t* p = format; p && *p; ++p) {
        if (*p != u'%') {
            out.push_back(*p);
            continue;
        }
        ++p;
        if (*p == u'%') {
            out.push_back(u'%');
            continue;
        }
        int longs = 0;
        while (*p == u'l') ++longs, ++p;
        char number[32];
        switch (*p) {
        case u's': {
            const char16_t* text = va_arg(args, const char16_t*);
            out += text ? text : u"(null)";
            break;
        }
        case u'c': out.push_back(static_cast<char16_t>(va_arg(args, int))); break;
        case u'd':
        case u'i': {
            long long v = longs >= 2 ? va_arg(args, long long) : longs ? va_arg(args, long) : va_arg(args, int);
            std::snprintf(number, sizeof number, "%lld", v);
            out += Widen(number);
            break;
        }
        case u'u':
        case u'x': {
            unsigned long long v = longs >= 2 ? va_arg(args, unsigned long long)
                                   : longs    ? va_arg(args, unsigned long)
                                              : va_arg(args, unsigned);
            std::snprintf(number, sizeof number, *p == u'u' ? "%llu" : "%llx", v);
            out += Widen(number);
            break;
        }
        case 0: return out;
        default: out.push_back(*p); break;
        }
    }
    return out;
}
} // namespace

void HTMLParserContext::LogMessage(const char16_t* sourceName, const char16_t* format, ...) {
    // The source name says where the message came from; the log does not show it.
    (void)sourceName;
    va_list args;
    va_start(args, format);
    std::u16string text = FormatMessage(format, args);
    va_end(args);
    Message(0, text);
}

bool HTMLParserContext::GetNextLogEntry(size_t& offset, int32_t* line, int32_t* column, std::u16string* text) const {
    if (offset >= log_.size()) return false;
    size_t end = log_.find(u"\r\n", offset);
    if (end == std::u16string::npos) end = log_.size();
    std::u16string entry = log_.substr(offset, end - offset);
    auto number = [&](const char16_t* label) -> int32_t {
        size_t at = entry.find(label);
        if (at == std::u16string::npos) return -1;
        at += std::char_traits<char16_t>::length(label);
        while (at < entry.size() && entry[at] == u' ') ++at;
        int32_t v = 0;
        bool any = false;
        while (at < entry.size() && entry[at] >= u'0' && entry[at] <= u'9') {
            v = v * 10 + (entry[at++] - u'0');
            any = true;
        }
        return any ? v : -1;
    };
    if (line) *line = number(LineLabel().c_str());
    if (column) *column = number(ColumnLabel().c_str());
    if (text) {
        size_t colon = entry.find(u" : ");
        *text = colon == std::u16string::npos ? entry : entry.substr(colon + 3);
    }
    offset = end + 2;
    return true;
}

// ---------------------------------------------------------------------------
// Encodings.

void HTMLParserContext::SwitchEncoding(int32_t codePage) {
    detectedCodePage_ = codePage;
    if (codePage == documentCodePage_) return;
    documentCodePage_ = codePage;
    if (auto set = DocumentModelHooks().setEncoderCodePage) set(encoder, codePage);
}

void HTMLParserContext::CheckMetaCharset(Run* meta) {
    if (encodingFixed || encodingFound_) return;
    std::u16string name;
    int32_t codePage = -1;
    const char16_t* equiv = meta->GetAttrByName(u"HTTP-EQUIV", nullptr);
    bool found = false;
    if (equiv && EqualNoCase(equiv, u"Content-Type")) {
        encodingFound_ = 1;
        const char16_t* content = meta->GetAttrByName(u"CONTENT", nullptr);
        found = content && ParseContentCharset(content, name, codePage) && codePage >= 0;
        if (!found) encodingFound_ = 0;
    }
    if (!found) {
        const char16_t* charset = meta->GetAttrByName(u"CHARSET", nullptr);
        if (!charset) return;
        found = ParseContentCharset(u"charset=" + std::u16string(charset), name, codePage) && codePage >= 0;
        if (found) encodingFound_ = 1;
    }
    if (found) SwitchEncoding(codePage);
}

// ---------------------------------------------------------------------------
// Translated attributes.

void HTMLParserContext::ApplyTranslatedAttributes(const std::u16string& value, Run* element) {
    std::u16string decoded = DecodeBasicReferences(dmtext::DecodeEscapes(Trim(value), false));
    size_t i = 0;
    while (i < decoded.size()) {
        while (i < decoded.size() && IsSpace(decoded[i])) ++i;
        size_t start = i;
        while (i < decoded.size() && decoded[i] != u'=' && !IsSpace(decoded[i])) ++i;
        std::u16string name = Trim(decoded.substr(start, i - start));
        if (i >= decoded.size() || decoded[i] != u'=') {
            // A pair without '=' carries nothing.
            while (i < decoded.size() && !IsSpace(decoded[i])) ++i;
            continue;
        }
        ++i;
        std::u16string val;
        if (i < decoded.size() && decoded[i] == u'"') {
            size_t close = decoded.find(u'"', i + 1);
            if (close == std::u16string::npos) close = decoded.size();
            val = decoded.substr(i + 1, close - i - 1);
            i = close + 1;
        } else {
            size_t s2 = i;
            while (i < decoded.size() && !IsSpace(decoded[i])) ++i;
            val = decoded.substr(s2, i - s2);
        }
        if (name.empty()) continue;
        for (auto& c : name) c = Lower(c);
        RunAuxAttrs::SetStringByName(element->auxAttrs, (u"VX_TA_" + name).c_str(), val.c_str());
    }
}

// ---------------------------------------------------------------------------
// Comment markers.

bool HTMLParserContext::ParseMarkerAttribute(const std::u16string& text, size_t& cursor, std::u16string& rawPrefix,
                                             std::u16string& name, std::u16string& value) {
    size_t start = cursor, i = cursor;
    rawPrefix.clear();
    name.clear();
    value.clear();
    while (i < text.size() && IsSpace(text[i])) ++i;
    if (i >= text.size() || text[i] == u'-') return false;
    if (text[i] != u'"' && text[i] != u'\'') {
        size_t n = i;
        while (i < text.size() && text[i] != u'=' && !IsSpace(text[i])) ++i;
        if (i >= text.size() || text[i] != u'=') return false;
        name = text.substr(n, i - n);
        ++i;
    }
    if (i >= text.size() || (text[i] != u'"' && text[i] != u'\'')) {
        name.clear();
        return false;
    }
    char16_t quote = text[i];
    size_t close = text.find(quote, i + 1);
    if (close == std::u16string::npos) {
        name.clear();
        return false;
    }
    rawPrefix = text.substr(start, i + 1 - start);
    value = text.substr(i + 1, close - i - 1);
    cursor = close + 1;
    return true;
}

bool HTMLParserContext::BeginMarkerElement(const std::u16string& rest, const std::u16string& markerName,
                                           const char16_t* tagName, const char16_t* endKeyword,
                                           const char16_t* attrName, bool genSubruns) {
    if (!BeginStartTag(tagName)) return false;
    RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::ORIG_START_TAG_NAME, markerName.c_str());
    size_t cursor = 0;
    std::u16string raw, name, value;
    if (attrName) {
        if (ParseMarkerAttribute(rest, cursor, raw, name, value))
            SetAttribute(attrName, value.c_str(), raw.c_str(), nullptr);
    } else {
        while (ParseMarkerAttribute(rest, cursor, raw, name, value)) {
            std::u16string decoded;
            if (lexer_)
                HTMLParser::Lexer::DecodeEntities(this, (value + char16_t(kEndOfInput)).c_str(), decoded);
            else
                decoded = DecodeBasicReferences(value);
            const char16_t* n = name.empty() ? nullptr : name.c_str();
            if (!n) {
                // A bare quoted value keeps its whole written form.
                SetAttribute(nullptr, value.c_str(), (raw + value + raw.back()).c_str(), nullptr);
                continue;
            }
            if (decoded != value)
                SetAttribute(n, decoded.c_str(), raw.c_str(), value.c_str());
            else
                SetAttribute(n, value.c_str(), raw.c_str(), nullptr);
        }
    }
    if (endKeyword) {
        if (genSubruns) RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::GEN_OBJ_SUBRUNS, u"1");
        RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::ORIG_END_TAG_NAME, (u"!-- " + std::u16string(endKeyword)).c_str());
        RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::END_TAG_TRAILER, u" --");
    }
    return EndStartTag(rest.substr(cursor).c_str());
}

bool HTMLParserContext::BeginCustomObject(const std::u16string& rest, const std::u16string& markerName) {
    size_t end = rest.size();
    while (end > 0 && (rest[end - 1] == u'-' || IsSpace(rest[end - 1]))) --end;
    std::u16string img = u"<img" + rest.substr(0, end) + u">";
    RunList* scratch = factory_->CreateList(RunKindList, 0, nullptr, nullptr);
    if (!scratch) return false;
    bool ok = false;
    {
        HTMLParserContext inner(profile_, rules_, encoder, factory_, docType_, document_);
        inner.fixInvalidNesting = inner.throwAwayExtraEndTags = 0;
        // The object belongs to this document: its attributes are read with
        // the document's neighbours, as the page's own tags are.
        inner.runManager = runManager;
        inner.styleTable = styleTable;
        inner.applicationServer = applicationServer;
        inner.ParseStringInBody(img.c_str(), static_cast<int64_t>(img.size()), scratch, 0, ParseOptionNoCaseQuery);
    }
    Run* only = scratch->GetFirstChild();
    if (only && !only->GetNextSibling() && (only->kind == RunKindEmptyTag || only->kind == RunKindTag) &&
        BeginStartTag(u"{#CUSTOMOBJ}")) {
        RunAttrs::AddAll(pending_->attrs, only->attrs);
        const uint64_t* it = only->auxAttrs.pairs;
        AttrId key;
        AttrValueHandle handle;
        std::vector<AttrId> keys;
        while (it && RunAuxAttrs::NextKeyValue(it, key, handle))
            if ((key >= 2 && key <= 378) || key >= FirstCustomAttrId) keys.push_back(key);
        for (AttrId k : keys)
            RunAuxAttrs::SetString(pending_->auxAttrs, k, RunAuxAttrs::GetString(only->auxAttrs, k, u""));
        RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::ORIG_START_TAG_NAME, markerName.c_str());
        RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::ORIG_END_TAG_NAME, u"!-- #EndCustomObject");
        RunAuxAttrs::SetString(pending_->auxAttrs, AttrIds::END_TAG_TRAILER, u" --");
        ok = true;
    }
    factory_->DestroyRun(scratch);
    if (!ok) return false;
    // The attributes came from the IMG text; the dashes end the start tag.
    return EndStartTag(rest.substr(end).c_str());
}

bool HTMLParserContext::EndMarkerElement(const std::u16string& rest, const char16_t* tagName,
                                         const std::u16string& markerName) {
    if (!FlushText()) return false;
    TagId id = TagIdFromName(tagName, 0);
    if (!id) return false;
    return CloseEndTag(id, markerName, rest);
}

bool HTMLParserContext::HandleCommentMarker(const std::u16string& text) {
    size_t keyStart = 0, i = 0;
    std::u16string keyword = MarkerKeyword(text, &keyStart, &i);
    if (keyword.empty()) return false;
    std::u16string markerName = u"!" + text.substr(0, i);
    std::u16string rest = text.substr(i);
    for (const Marker& m : kMarkers) {
        if (KeywordMatches(keyword, m.begin, m.hashOptional)) {
            if (std::u16string(m.tag) == u"{#CUSTOMOBJ}") return BeginCustomObject(rest, markerName);
            bool subruns = std::u16string(m.tag) != u"{#XTREMORLINE}";
            return BeginMarkerElement(rest, markerName, m.tag, m.end, m.attr, subruns);
        }
        if (m.end && KeywordMatches(keyword, m.end, m.hashOptional)) {
            // An end marker is read as the element's end tag.
            return EndMarkerElement(rest, m.tag, markerName);
        }
    }
    return false;
}

// ---------------------------------------------------------------------------
// Directives.

bool HTMLParserContext::PlaceDirective(RunDirective* run) {
    return InsertRun(run, true);
}

bool HTMLParserContext::AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) {
    if (!FlushText()) return false;
    std::u16string t = text ? (length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length)))
                            : std::u16string();

    // An XML declaration printed by a server script.
    bool scriptXml = false;
    if (!xmlDeclByScript_ && (StartsNoCase(t, u"<?php") || StartsNoCase(t, u"php"))) {
        for (size_t at = 0; (at = t.find(u"echo", at)) != std::u16string::npos; at += 4) {
            size_t sp = at + 4;
            while (sp < t.size() && !IsSpace(t[sp])) ++sp;
            if (sp < t.size() && StartsNoCase(Trim(t.substr(sp)), u"\"<?xml")) {
                scriptXml = true;
                xmlDeclByScript_ = 1;
                break;
            }
        }
    }
    if (StartsNoCase(t, u"<?xml") || StartsNoCase(t, u"xml") || scriptXml) {
        std::u16string lower;
        for (char16_t c : t) lower.push_back(Lower(c));
        if (!encodingFixed && !encodingFound_ && lower.find(u"encoding") != std::u16string::npos) {
            std::u16string name;
            int32_t codePage = -1;
            if (ParseXmlDeclEncoding(t, name, codePage) && codePage >= 0) {
                encodingFound_ = 1;
                SwitchEncoding(codePage);
            }
        }
    }
    if (StartsNoCase(t, u"DOCTYPE")) {
        std::u16string lower;
        for (char16_t c : t) lower.push_back(Lower(c));
        if (fixInvalidNesting || lower.find(u"html") != std::u16string::npos) ApplyDoctype(docType_, t);
        doctypeSeen_ = 1;
    }

    // A comment cut off by the end of input stays a comment: a marker needs its end.
    if (kind == DirectiveKindDeclaration && !unterminated && StartsNoCase(t, u"--") && HandleCommentMarker(t)) return true;

    if (kind == DirectiveKindDeclaration) {
        std::u16string keyword = MarkerKeyword(t);
        RunList* parent = CurrentParent();
        if (EqualNoCase(keyword, u"QZLayoutEmptyCell") && parent &&
            (parent->tagId == TagIds::TD || parent->tagId == TagIds::TH) && parent->kind == RunKindTag) {
            RunAuxAttrs::SetString(parent->auxAttrs, AttrIds::LAYOUT_CELL, u"1");
            RunAuxAttrs::Remove(parent->auxAttrs, AttrIds::PARA_COLLAPSIBLE);
            return true;
        }
        if ((EqualNoCase(keyword, u"QZLayoutDefaultTable") || EqualNoCase(keyword, u"QZLayoutTable")) && parent &&
            parent->tagId == TagIds::TABLE && parent->kind == RunKindTag)
            RunAuxAttrs::SetString(parent->auxAttrs, AttrIds::LAYOUT_TABLE, u"1");
    }

    RunDirective* run = factory_->CreateDirective();
    if (!run) return false;
    run->tagId = static_cast<uint16_t>(kind);
    run->text = t;
    if (unterminated) {
        RunAuxAttrs::SetString(run->auxAttrs, AttrIds::UNCLOSED_DIRECTIVE, u"1");
        if (fixInvalidNesting && warnWhenRewriting) Message(9319, u"");
    }
    if (!PlaceDirective(run)) return false;

    // Conditional comments.
    if (kind == DirectiveKindDeclaration) {
        AttrId mark = 0;
        if (StartsNoCase(t, u"[if") || StartsNoCase(t, u"--[if")) {
            size_t close = t.size();
            if (close >= 2 && t.compare(close - 2, 2, u"--") == 0) close -= 2;
            if (close > 0 && t[close - 1] == u']') {
                size_t bracket = close - 1;
                mark = bracket >= 8 && StartsNoCase(t, u"<![endif", bracket - 8) ? AttrIds::IECC_DIRECTIVE_FULL : AttrIds::IECC_DIRECTIVE_START;
            }
        } else if (StartsNoCase(t, u"[endif]")) {
            mark = AttrIds::IECC_DIRECTIVE_END;
        }
        if (mark) {
            RunAuxAttrs::SetString(run->auxAttrs, mark, u"1");
            if (auto note = DocumentModelHooks().noteConditionalComments; note && document_) note(document_);
        }
    }
    return true;
}

bool HTMLParserContext::AddProcessingInstruction(const char16_t* text) {
    std::u16string t(text ? text : u"");
    size_t space = t.find(u' ');
    std::u16string word = t.substr(0, space);
    if (EqualNoCase(word, u"xml") && !body_ && !CurrentParent()->GetParent()) flags_ |= ParseFlagXml;
    if (!FlushText()) return false;
    RunDirective* run = factory_->CreateDirective();
    if (!run) return false;
    run->tagId = DirectiveKindProcessingInstruction;
    run->text = t;
    return PlaceDirective(run);
}
