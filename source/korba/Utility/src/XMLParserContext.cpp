#include "Utility/XMLParserContext.h"

#include "DocumentModel/DocEncoding.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/OutputServices.h"
#include "DocumentModel/Run.h"
#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/TagNames.h"
#include "Utility/IntlStringsParserContext.h"

namespace {

constexpr AttrId kEmitWithoutEncoding = AttrIds::EMIT_WITHOUT_ENTITY_ENCODING;
constexpr AttrId kStartTagTrailer = AttrIds::START_TAG_TRAILER;
constexpr AttrId kEntityName = AttrIds::TEXT_ENTITY_NAME;
constexpr AttrId kUnclosedDirective = 404;  // {UNCLOSED-DIRECTIVE}

AttrId EntityInternalId() {
    static const AttrId id = AttrIdFromNameRegistering(u"{TEXT-ENTITY-INTERNAL}", 1);
    return id;
}

// The id is asked of the getter once for the process.
TagId CDataTagId() {
    static XmlCDataTagIdGetter getter;
    static bool computed = false;
    static TagId id = 0;
    if (!computed) {
        id = getter.GetTagId();
        computed = true;
    }
    return id;
}

bool IsEntityRun(const Run* run) {
    return run && run->kind == RunKindText && run->tagId == TextClassEntity;
}

char16_t LowerAscii(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool EqualNoCase(const std::u16string& a, const std::u16string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i])) return false;
    return true;
}

bool IsNameChar(char16_t c) {
    return c >= 128 || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'-' ||
           c == u'.' || c == u'_' || c == u':';
}

} // namespace

TagId XmlCDataTagIdGetter::GetTagId() { return TagIdFromName(u"XMLCDATA", 1); }

XMLParserContext::XMLParserContext(IHTMLFormatProfile* profile, const IParseTagRules* rules,
                                   HTMLEntityEncoder* encoder, IKorbaRunFactory* factory, const DocTypeSpec* docType,
                                   IKorbaDoc* document)
    : HTMLParserContext(profile, rules, encoder, factory, docType, document), factory_(factory) {}

XMLParserContext::~XMLParserContext() {
    if (pendingText_) factory_->DestroyRun(pendingText_);
}

void XMLParserContext::SetEncoderCodePage(int32_t) {}

// ---------------------------------------------------------------------------
// Entry points and the walk.

int32_t XMLParserContext::AlignText(const char16_t* text, int64_t length, Run* root, int32_t parserOptions,
                                    int32_t alignOptions) {
    parserOptions_ = parserOptions;
    if (!text || length < 0 || length > INT32_MAX ||
        !sources_.PushStringSource(text, static_cast<int32_t>(length)))
        return ParseNoSource;
    return Walk(root, alignOptions);
}

int32_t XMLParserContext::AlignFile(IParserTextFile* file, Run* root, int32_t parserOptions, int32_t alignOptions) {
    parserOptions_ = parserOptions;
    if (!file || !sources_.PushFileSource(0, file)) return ParseNoSource;
    return Walk(root, alignOptions);
}

int32_t XMLParserContext::Walk(Run* root, int32_t alignOptions) {
    int32_t result = -2;
    root_ = root;
    if (root && root->IsContainer() && root->GetFirstChild()) {
        cursor_ = root;
        stack_.clear();
        alignOptions_ = alignOptions;
        justClosed_ = moved_ = suspended_ = accumulating_ = false;
        accumulated_.clear();
        buffer_.clear();
        buffer_.reserve(512);
        if (pendingText_) factory_->DestroyRun(pendingText_);
        pendingText_ = nullptr;
        codePage_ = 65001;
        declaredCodePage_ = -1;
        detectionRan_ = false;
        sources_.ResetCounters();
        SetCharSource(&ParserSourceStack::ReadFrom, &sources_);
        if (parserOptions_ & XmlAlignLocalisedStrings) {
            IntlStringsParserContext strings(this);
            HTMLParser::Lexer lexer(&strings, 0);
            result = lexer.Run();
        } else {
            HTMLParser::Lexer lexer(this, 0);
            result = lexer.Run();
        }
    }
    while (sources_.PopSource()) {
    }
    return result;
}

void XMLParserContext::Advance() {
    if (!cursor_) return;
    if (justClosed_ || !cursor_->IsContainer() || !cursor_->GetFirstChild()) {
        if (Run* next = cursor_->GetNextSibling()) {
            cursor_ = next;
            justClosed_ = false;
        } else {
            cursor_ = cursor_ == root_ ? nullptr : cursor_->GetParent();
        }
    } else {
        cursor_ = cursor_->GetFirstChild();
    }
    moved_ = true;
}

bool XMLParserContext::IsCDataTag(Run* run) const {
    return run && run->kind == RunKindTag && run->tagId == CDataTagId();
}

bool XMLParserContext::IsRawTextContent() {
    if (!cursor_) return false;
    if (IsTop(cursor_) && IsCDataTag(cursor_)) return true;
    return cursor_->kind == RunKindText && RunAuxAttrs::Has(cursor_->auxAttrs, kEmitWithoutEncoding);
}

bool XMLParserContext::IsEncodedCharacter(char16_t character) {
    return encoder && encoder->EntityNameFor(character) != nullptr && !IsRawTextContent();
}

// ---------------------------------------------------------------------------
// Tags.

void XMLParserContext::EnterElement() {
    accumulating_ = false;
    accumulated_.clear();
    Advance();
    justClosed_ = false;
    if (cursor_ && cursor_->kind == RunKindTag) stack_.push_back(cursor_);
}

void XMLParserContext::ExitElement() {
    justClosed_ = true;
    if (!(cursor_ && cursor_->kind == RunKindTag && IsTop(cursor_))) Advance();
    if (cursor_ && cursor_->kind == RunKindTag && !stack_.empty()) stack_.pop_back();
}

bool XMLParserContext::BeginStartTag(const char16_t*) {
    if (suspended_) return true;
    if (!FlushText()) return false;
    EnterElement();
    return true;
}

bool XMLParserContext::BeginEndTag(const char16_t*) {
    if (suspended_) return true;
    if (!FlushText()) return false;
    ExitElement();
    return true;
}

bool XMLParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                                    const char16_t* rawValue) {
    if (suspended_) return true;
    if (!cursor_) return false;
    AttrId id = name ? AttrIdFromName(name, 0, 1) : 0;
    if (name && !accumulating_ && RunAuxAttrs::Has(cursor_->auxAttrs, id)) accumulating_ = true;
    std::u16string prefix = rawText ? rawText : u"";
    if (accumulating_) {
        accumulated_ += prefix;
        if (!name) return true;
        accumulated_ += rawValue && *rawValue ? rawValue : (value ? value : u"");
        if (!prefix.empty() && (prefix.back() == u'"' || prefix.back() == u'\'')) accumulated_.push_back(prefix.back());
        return true;
    }
    if (!name) {
        // A bare word has no attribute to hold it: it stays in the tag's written text.
        accumulating_ = true;
        accumulated_ += prefix;
        return true;
    }
    RunAuxAttrs::SetString(cursor_->auxAttrs, id, prefix.c_str());
    if (rawValue && *rawValue)
        RunAttrs::SetWithTranslated(cursor_->attrs, id, value ? value : u"", rawValue, 0);
    else
        RunAttrs::SetString(cursor_->attrs, id, value ? value : u"");
    return true;
}

bool XMLParserContext::CloseStartTagAt(const std::u16string& trailer, bool emptyElement) {
    if (!cursor_) return false;
    if (accumulating_) {
        if (emptyElement && !accumulated_.empty() && (accumulated_.back() == u'"' || accumulated_.back() == u'\''))
            accumulated_.pop_back();
        accumulated_ += trailer;
        RunAuxAttrs::SetString(cursor_->auxAttrs, kStartTagTrailer, accumulated_.c_str());
        accumulating_ = false;
        accumulated_.clear();
        return true;
    }
    if (trailer.empty()) return true;
    if (cursor_->kind != RunKindTag && cursor_->kind != RunKindEmptyTag) return false;
    RunAuxAttrs::SetString(cursor_->auxAttrs, kStartTagTrailer, trailer.c_str());
    return true;
}

bool XMLParserContext::EndStartTag(const char16_t* trailer) {
    if (suspended_) return true;
    std::u16string t = trailer ? trailer : u"";
    bool emptyElement = !t.empty() && t.back() == u'/';
    if (!CloseStartTagAt(t, emptyElement)) return false;
    // An element written empty has no end tag to leave it by.
    if (emptyElement && cursor_ && IsTop(cursor_)) {
        justClosed_ = true;
        stack_.pop_back();
    }
    return true;
}

void XMLParserContext::SetStartTagTail(const char16_t* text) {
    if (suspended_ || !cursor_) return;
    RunAuxAttrs::SetString(cursor_->auxAttrs, kStartTagTrailer, text ? text : u"");
}

bool XMLParserContext::BeginCDATA() {
    if (suspended_) return true;
    if (!FlushText()) return false;
    Advance();
    justClosed_ = false;
    if (IsCDataTag(cursor_)) stack_.push_back(cursor_);
    return true;
}

bool XMLParserContext::EndCDATA() {
    if (suspended_) return true;
    if (!FlushText()) return false;
    justClosed_ = true;
    Advance();
    if (!stack_.empty() && IsCDataTag(stack_.back())) stack_.pop_back();
    return true;
}

void XMLParserContext::Suspend() {
    if (!cursor_ || suspended_) return;
    FlushText();
    EnterElement();
    suspended_ = true;
}

void XMLParserContext::Resume() {
    suspended_ = false;
    if (!cursor_) return;
    if (cursor_->kind == RunKindTag) {
        CloseStartTagAt(std::u16string(), false);
        ExitElement();
    } else {
        CloseStartTagAt(u"/", false);
    }
}

bool XMLParserContext::EndParse() {
    if (!suspended_) FlushText();
    justClosed_ = false;
    return true;
}

// ---------------------------------------------------------------------------
// Text and entities.

bool XMLParserContext::BeginText() {
    if (!pendingText_) pendingText_ = factory_->CreateText(nullptr);
    return pendingText_ != nullptr;
}

char16_t XMLParserContext::AddCharacter(char16_t character) {
    if (suspended_) return character;
    buffer_.push_back(character);
    return character;
}

bool XMLParserContext::FlushText() {
    if (suspended_) return true;
    if (!buffer_.empty()) {
        if (!BeginText()) return false;
        if (pendingText_->InsertText(-1, buffer_.data(), static_cast<int64_t>(buffer_.size())) !=
            static_cast<int64_t>(buffer_.size()))
            return false;
        buffer_.clear();
    }
    RunText* run = pendingText_;
    if (!run) return true;
    pendingText_ = nullptr;
    if (run->length == 0) {
        factory_->DestroyRun(run);
        return true;
    }
    if (IsRawTextContent()) RunAuxAttrs::SetString(run->auxAttrs, kEmitWithoutEncoding, u"1");
    return Align(run);
}

bool XMLParserContext::Align(RunText* run) {
    bool raw = IsRawTextContent();
    Run* cursor = cursor_;
    if (!cursor) {
        factory_->DestroyRun(run);
        return true;
    }
    auto insertAfter = [&](Run* after) {
        if (RunList* parent = after->GetParent())
            Run::InsertAfterInContainer(parent, run, after);
        else
            factory_->DestroyRun(run);
    };
    if (cursor->kind == RunKindDirective && cursor->tagId == 2) {
        insertAfter(cursor);
        Advance();
        return true;
    }
    if (cursor->kind == RunKindText) {
        if (IsEntityRun(cursor) || IsEntityRun(run)) {
            insertAfter(cursor);
            Advance();
            return true;
        }
        auto* text = static_cast<RunText*>(cursor);
        std::u16string mine = text->Text(), theirs = run->Text();
        if (mine.empty() || (!raw && !EqualNoCase(mine, theirs))) {
            text->DeleteText(0, text->length);
            text->InsertText(0, theirs.data(), static_cast<int64_t>(theirs.size()));
        }
        factory_->DestroyRun(run);
        return true;
    }
    if (cursor->kind == RunKindDirective || cursor->kind == RunKindEmptyTag || cursor->kind == RunKindTag) {
        Run* found = IsTop(cursor) ? cursor->GetFirstChild() : cursor->GetNextSibling();
        if (found && found->kind == RunKindText) {
            auto* text = static_cast<RunText*>(found);
            std::u16string mine = text->Text(), theirs = run->Text();
            if (mine.empty() || (!raw && !EqualNoCase(mine, theirs))) {
                text->DeleteText(0, text->length);
                text->InsertText(0, theirs.data(), static_cast<int64_t>(theirs.size()));
            }
            if (IsEntityRun(run)) {
                text->tagId = TextClassEntity;
                RunAuxAttrs::Assign(text->auxAttrs, run->auxAttrs);
            }
            factory_->DestroyRun(run);
            Advance();
            return true;
        }
        if (IsTop(cursor) || (cursor == root_ && !moved_))
            Run::PrependChild(static_cast<RunList*>(cursor), run);
        else
            insertAfter(cursor);
        Advance();
        return true;
    }
    factory_->DestroyRun(run);
    Advance();
    return true;
}

int XMLParserContext::MatchEntityName(Run* run, const std::u16string& name) const {
    if (!IsEntityRun(run)) return 0;
    const char16_t* own = RunAuxAttrs::GetString(run->auxAttrs, kEntityName, nullptr);
    if (!own) return 0;
    std::u16string a(own), b(name);
    if (!a.empty() && a[0] == u'&') a.erase(0, 1);
    if (!b.empty() && b[0] == u'&') b.erase(0, 1);
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    if (i == a.size() && i == b.size()) return 1;
    if ((i == a.size() && b.size() == i + 1 && b[i] == u';') || (i == b.size() && a.size() == i + 1 && a[i] == u';'))
        return 2;
    return 0;
}

bool XMLParserContext::LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) {
    *outCharacter = 0;
    if (suspended_) return HTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
    if (!FlushText()) return false;
    Run* cursor = cursor_;
    if (!cursor || (cursor->kind != RunKindText && cursor->kind != RunKindDirective &&
                    cursor->kind != RunKindEmptyTag && cursor->kind != RunKindTag))
        return false;
    std::u16string asked(text ? text : u"");
    size_t n = 0;
    while (n < asked.size() && IsNameChar(asked[n])) ++n;
    Run* candidate = nullptr;
    if (MatchEntityName(cursor, u"&" + asked.substr(0, n)))
        candidate = cursor;
    else if (cursor->kind == RunKindText)
        candidate = cursor->GetNextSibling();
    else
        candidate = IsTop(cursor) ? cursor->GetFirstChild() : cursor->GetNextSibling();
    if (IsEntityRun(candidate) && n > 0) {
        if (candidate != cursor) Advance();
        entityName_ = asked.substr(0, n);
        *outCharacter = 1;
        *outName = entityName_.c_str();
        return true;
    }
    return HTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
}

bool XMLParserContext::AddEntity(const char16_t*, const char16_t* source, int64_t length) {
    if (suspended_) return true;
    if (!buffer_.empty() && !FlushText()) return false;
    std::u16string text = source ? (length < 0 ? std::u16string(source) : std::u16string(source, static_cast<size_t>(length)))
                                 : std::u16string();
    int match = MatchEntityName(cursor_, text);
    if (match && !RunAuxAttrs::Has(cursor_->auxAttrs, EntityInternalId())) {
        if (match == 2) RunAuxAttrs::SetString(cursor_->auxAttrs, kEntityName, text.c_str());
        Advance();
        return BeginText();
    }
    RunText* run = factory_->CreateText(nullptr);
    if (!run) return false;
    run->tagId = TextClassEntity;
    RunAuxAttrs::SetString(run->auxAttrs, kEntityName, text.c_str());
    RunAuxAttrs::SetString(run->auxAttrs, EntityInternalId(), u"1");
    run->InsertText(0, text.data(), static_cast<int64_t>(text.size()));
    if (!Align(run)) return false;
    return BeginText();
}

// ---------------------------------------------------------------------------
// Directives.

void XMLParserContext::DetectEncoding(const std::u16string& text) {
    detectionRan_ = true;
    std::u16string name;
    int32_t codePage = -1;
    if (ParseXmlDeclEncoding(text, name, codePage) && codePage >= 0) {
        declaredCodePage_ = codePage;
        if (codePage != codePage_) SetEncoderCodePage(codePage);
    }
}

bool XMLParserContext::AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) {
    if (suspended_) return true;
    if (!FlushText()) return false;
    Run* remembered = cursor_;
    Advance();
    justClosed_ = false;
    std::u16string t = text ? (length < 0 ? std::u16string(text) : std::u16string(text, static_cast<size_t>(length)))
                            : std::u16string();
    if (cursor_ && cursor_->kind == RunKindDirective) {
        if (!detectionRan_) DetectEncoding(t);
        if (t.size() >= 4 && t.compare(0, 2, u"<?") == 0 && t.find(u"?>") != std::u16string::npos)
            t = t.substr(2, t.size() - 4);
        auto* d = static_cast<RunDirective*>(cursor_);
        if (d->text != t) d->text = t;
        return true;
    }
    if (!detectionRan_) detectionRan_ = true;
    RunDirective* run = factory_->CreateDirective();
    if (!run) return false;
    run->tagId = static_cast<uint16_t>(kind);
    run->text = t;
    if (unterminated) RunAuxAttrs::SetString(run->auxAttrs, kUnclosedDirective, u"1");
    if (!remembered || remembered->kind == RunKindDirective) {
        factory_->DestroyRun(run);
    } else if (remembered->kind == RunKindTag && remembered->tagId == TagIds::Any && cursor_ &&
               (cursor_->kind == RunKindTag || cursor_->kind == RunKindEmptyTag)) {
        Run::PrependChild(static_cast<RunList*>(remembered), run);
    } else if (RunList* parent = remembered->GetParent()) {
        Run::InsertAfterInContainer(parent, run, remembered);
    } else {
        factory_->DestroyRun(run);
    }
    cursor_ = remembered;
    Advance();
    return true;
}
