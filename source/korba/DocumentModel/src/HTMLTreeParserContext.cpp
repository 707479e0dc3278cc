#include "DocumentModel/HTMLTreeParserContext.h"

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunManager.h"
#include "DocumentModel/RunRegistry.h"

#include <algorithm>
#include <cstdarg>
#include <typeinfo>
#include <unordered_map>

namespace {

constexpr size_t kTextBufferSize = 2047;
constexpr int64_t kRunFinishLength = 1024;

// Pseudo-attributes of the built-in attribute table.

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r' || c == u'\n' || c == u'\f'; }

bool AllSpace(const std::u16string& s) {
    return std::all_of(s.begin(), s.end(), IsSpace);
}

bool EqualNoCase(std::u16string_view a, const char16_t* b) {
    size_t n = 0;
    for (; b[n]; ++n) {
        if (n >= a.size()) return false;
        char16_t x = a[n], y = b[n];
        if (x >= u'A' && x <= u'Z') x = static_cast<char16_t>(x + 32);
        if (y >= u'A' && y <= u'Z') y = static_cast<char16_t>(y + 32);
        if (x != y) return false;
    }
    return n == a.size();
}

bool Has(const Run* run, AttrId id) { return RunAuxAttrs::Has(run->auxAttrs, id); }
void Mark(Run* run, AttrId id, const char16_t* value = u"1") { RunAuxAttrs::SetString(run->auxAttrs, id, value); }
void Unmark(Run* run, AttrId id) { RunAuxAttrs::Remove(run->auxAttrs, id); }

bool IsElement(const Run* run) {
    return run && (run->kind == RunKindTag || run->kind == RunKindEmptyTag || run->kind == RunKindObject);
}

bool IsWhitespaceText(const Run* run) {
    const RunText* t = AsText(run);
    if (!t) return false;
    for (int64_t i = 0; i < t->length; ++i)
        if (!IsSpace(t->text[i])) return false;
    return true;
}

bool IsParagraphLikeTag(TagId id) {
    switch (id) {
    case TagIds::P: case TagIds::H1: case TagIds::H2: case TagIds::H3: case TagIds::H4: case TagIds::H5:
    case TagIds::H6: case TagIds::PRE: case TagIds::BLOCKQUOTE: case TagIds::TD: case TagIds::TH:
    case TagIds::DT: case TagIds::DD: case TagIds::CAPTION:
        return true;
    default:
        return false;
    }
}

TagId CdataRuleId() {
    static const TagId id = TagIdFromName(u"{CDATA}", 0);
    return id;
}

TagId FontId() {
    static const TagId id = TagIdFromName(u"FONT", 0);
    return id;
}
TagId EmbedId() {
    static const TagId id = TagIdFromName(u"EMBED", 0);
    return id;
}
TagId XmlCdataId() {
    static const TagId id = TagIdFromName(u"XMLCDATA", 0);
    return id;
}

bool IsNamedAnchor(const Run* run) {
    return run->tagId == TagIds::A && run->GetAttrByName(u"NAME", nullptr) && !run->GetAttrByName(u"HREF", nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// Tag rules without rules.

bool IParseTagRules::IsInlineFormattingTag(TagId tagId) const {
    static const std::vector<TagId> tags = TagIdListFromString(
        u"TT,I,B,U,S,STRIKE,BIG,SMALL,SUB,SUP,EM,STRONG,DFN,CODE,SAMP,KBD,VAR,CITE,SPAN,A,ACRONYM,ABBR,INS,DEL,Q,"
        u"BDO,FONT");
    return std::find(tags.begin(), tags.end(), tagId) != tags.end();
}

uint32_t PermissiveTagRules::TagFlags(const DocTypeSpec*, TagId tagId) const {
    static const std::vector<TagId> empty =
        TagIdListFromString(u"AREA,BASE,BASEFONT,BR,COL,EMBED,FRAME,HR,IMG,INPUT,ISINDEX,LINK,META,PARAM,WBR");
    if (tagId == TagIds::SCRIPT || tagId == TagIds::STYLE) return TagRuleRawText;
    if (std::find(empty.begin(), empty.end(), tagId) != empty.end()) return static_cast<uint32_t>(TagRuleEmptyElement) | TagRuleNoEndTag;
    return TagRuleParsedContent;
}

// ---------------------------------------------------------------------------

HTMLParserContext::HTMLParserContext(IHTMLFormatProfile* profile, const IParseTagRules* rules,
                                     HTMLEntityEncoder* encoder, IKorbaRunFactory* factory,
                                     const DocTypeSpec* docType, IKorbaDoc* document)
    : IHTMLParserContext(encoder), profile_(profile), rules_(rules), factory_(factory), docType_(docType),
      document_(document) {
    holding_ = factory_->CreateList(RunKindList, 0, nullptr, nullptr);
}

HTMLParserContext::~HTMLParserContext() {
    ForgetNameIds(tagIdSlots_);
    if (pending_) factory_->DestroyRun(pending_);
    if (pendingText_) factory_->DestroyRun(pendingText_);
    ClearPending();
    if (holding_) factory_->DestroyRun(holding_);
}

// The id of a name by its exact spelling, from the two slots the spelling
// falls on when one of them holds it; lookup() otherwise, the answer kept in
// a slot. An id found for a spelling stays its id, so that a slot never goes
// stale within a parse.
template <class Lookup>
uint64_t HTMLParserContext::CachedNameId(NameIdSlot (&slots)[kNameIdSlots], std::u16string_view name, Lookup&& lookup,
                                         NameIdSlot** where) {
    if (where) *where = nullptr;
    size_t n = name.size();
    if (n == 0) return lookup();
    uint32_t hash = static_cast<uint32_t>(n);
    for (size_t i = 0; i < n; ++i) hash = hash * 31u + name[i];
    size_t at = ((hash * 0x9E3779B1u) >> 24) & (kNameIdSlots - 2);
    for (size_t i = at; i < at + 2; ++i) {
        NameIdSlot& slot = slots[i];
        if (slot.id && slot.spelling.size() == n &&
            std::char_traits<char16_t>::compare(slot.spelling.data(), name.data(), n) == 0) {
            if (where) *where = &slot;
            return slot.id;
        }
    }
    uint64_t id = lookup();
    if (id) {
        NameIdSlot& slot = slots[slots[at].id ? at + 1 : at];
        if (slot.value != kNoAttrValue) AuxValuePool().Release(slot.value);
        slot.value = kNoAttrValue;
        slot.spelling.assign(name);
        slot.id = id;
        if (where) *where = &slot;
    }
    return id;
}

void HTMLParserContext::ForgetNameIds(NameIdSlot (&slots)[kNameIdSlots]) {
    for (NameIdSlot& slot : slots) {
        if (slot.value != kNoAttrValue) AuxValuePool().Release(slot.value);
        slot.value = kNoAttrValue;
        slot.id = 0;
    }
}

void HTMLParserContext::MarkStartTagName(Run* run, std::u16string_view name, NameIdSlot* slot) {
    // The value the slot holds is the one the pool gives for the spelling.
    AttrValueHandle value = slot && slot->value != kNoAttrValue ? AuxValuePool().AddRefSlot(slot->value) : kNoAttrValue;
    if (value == kNoAttrValue) {
        value = AuxValuePool().Intern(name);
        if (slot && value != kNoAttrValue) slot->value = AuxValuePool().AddRefSlot(value);
    }
    if (value != kNoAttrValue && !RunAuxAttrs::SetHandle(run->auxAttrs, AttrIds::ORIG_START_TAG_NAME, value))
        AuxValuePool().Release(value);
}


TagId HTMLParserContext::CurrentModel() const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if (!(FlagsOf((*it)->tagId) & TagRuleTransparent)) return (*it)->tagId;
    return parentModel_;
}

TagId HTMLParserContext::RuleTagIdOfRun(Run* run) const {
    if (run->kind == RunKindText) return IsWhitespaceText(run) ? TagIds::Any : CdataRuleId();
    if (run->kind == RunKindDirective || run->kind == RunKindInvalidMarkup) return TagIds::Any;
    return run->tagId;
}

bool HTMLParserContext::IsAllowed(TagId ruleTagId) const {
    if (!rules_ || ruleTagId == TagIds::Any) return true;
    if (rules_->IsCustomTag(ruleTagId)) return true;
    return rules_->IsAllowedIn(docType_, CurrentModel(), ruleTagId);
}

// The open elements become the ancestors of element up to the parse parent.
void HTMLParserContext::RebuildStackFrom(Run* element) {
    open_.clear();
    for (Run* r = element; r && r != parseParent_; r = r->GetParent()) open_.push_back(r);
    std::reverse(open_.begin(), open_.end());
}

Run* HTMLParserContext::FindOpen(TagId tagId) const {
    for (auto it = open_.rbegin(); it != open_.rend(); ++it)
        if ((*it)->tagId == tagId) return *it;
    return nullptr;
}

bool HTMLParserContext::IsLibraryTag(const Run* element) {
    if (!IsTagLibraryTagId(element->tagId, 0)) return false;
    const char16_t* name = TagNameFromId(element->tagId);
    return !(name && std::u16string_view(name).size() >= 4 && EqualNoCase(std::u16string(name, 4), u"xsl:"));
}

void HTMLParserContext::ForgetImplied(Run* element) {
    implied_.erase(std::remove(implied_.begin(), implied_.end(), element), implied_.end());
}

void HTMLParserContext::Park(Run* run) {
    run->UnlinkIfLinked();
    Run::AppendChild(holding_, run);
}

std::u16string HTMLParserContext::DisplayName(TagId tagId) const {
    const char16_t* name = nullptr;
    uint32_t flags = 0;
    if (profile_) profile_->GetTagNameAndFlags(docType_, tagId, &name, &flags);
    if (!name) name = TagNameFromId(tagId);
    return name ? name : u"";
}

// ---------------------------------------------------------------------------
// Entry points and the character source.

int32_t HTMLParserContext::ParseString(const char16_t* text, int64_t length, RunList* parent, int32_t flags,
                                       int32_t options, int32_t sheetFlag) {
    if (!text || length == 0 || (length < 0 && !*text)) return ParseNoSource;
    return ParseText(text, length, parent, TagIdFromName(u"{SGML-HTML}", 0), flags, options, sheetFlag);
}

int32_t HTMLParserContext::ParseStringInBody(const char16_t* text, int64_t length, RunList* parent, int32_t flags,
                                             int32_t options, int32_t sheetFlag) {
    if (!text || length == 0 || (length < 0 && !*text)) return ParseNoSource;
    return ParseText(text, length, parent, TagIds::BODY, flags, options, sheetFlag);
}

int32_t HTMLParserContext::ParseText(const char16_t* text, int64_t length, RunList* parent, TagId contentModel,
                                     int32_t flags, int32_t options, int32_t sheetFlag) {
    if (!text || !parent) return ParseNoSource;
    styleSheetFlag = sheetFlag;
    text_ = text;
    textEnd_ = text + (length < 0 ? static_cast<int64_t>(std::char_traits<char16_t>::length(text)) : length);
    int32_t result = RunParse(parent, contentModel, flags, options);
    text_ = textEnd_ = textAt_ = nullptr;
    return result;
}

char16_t HTMLParserContext::ReadSource(void* self) {
    auto* c = static_cast<HTMLParserContext*>(self);
    for (;;) {
        if (c->textAt_ >= c->textEnd_) return kEndOfInput;
        char16_t ch = *c->textAt_++;
        if (ch > 13 && ch != kEndOfInput) return ch;
        if (ch == 0 || ch == kEndOfInput) continue;  // NULs carry nothing a page can show
        if (ch == 13) {
            ++c->line_;
            c->lineStart_ = c->TextPosition();
            if (c->options_ & ParseOptionKeepCarriageReturns) return 13;
            if (c->textAt_ < c->textEnd_ && *c->textAt_ == 10) ++c->textAt_;
            return 10;
        }
        if (ch == 10) {
            ++c->line_;
            c->lineStart_ = c->TextPosition();
        }
        return ch;
    }
}

void HTMLParserContext::ResetState(RunList* parent, TagId contentModel) {
    parseParent_ = parent;
    parentModel_ = parent->kind == RunKindList ? contentModel : parent->tagId;
    head_ = body_ = html_ = nullptr;
    xmlDummy_ = false;
    open_.clear();
    implied_.clear();
    containerStack_.clear();
    unknownEmpty_.clear();
    toggleVisibilitySeen_ = false;
    invalidMarkupMade_.clear();
    libraryItemMade_ = false;
    invalidFromElements_.clear();
    ClearPending();
    if (pending_) factory_->DestroyRun(pending_);
    pending_ = nullptr;
    if (pendingText_) factory_->DestroyRun(pendingText_);
    pendingText_ = nullptr;
    textBuffer_.clear();
    endName_.clear();
    rawStartTag_ = false;
    rawStartText_.clear();
    serverDepth_ = objectDepth_ = lockDepth_ = 0;
    rewritten = 0;
    messages_.clear();
    log_.clear();
    detectedCodePage_ = -1;
    documentCodePage_ = encoder ? encoder->CodePage() : -1;
    entityCharsEncoder_ = nullptr;
    // Names may be registered anew between parses.
    ForgetNameIds(tagIdSlots_);
    ForgetNameIds(attrIdSlots_);
    encodingFound_ = xmlDeclByScript_ = doctypeSeen_ = 0;
    line_ = 1;
    lineStart_ = 0;
    textAt_ = text_;
}

int32_t HTMLParserContext::RunParse(RunList* parent, TagId contentModel, int32_t flags, int32_t options) {
    if (!parent) return ParseNoSource;
    // A first pass leaves BODY unimplied, so that a BODY written later in the
    // page is the one used; when the page has none, the parse runs again with
    // the body implied where content first needs it.
    Run* lastBefore = parent->GetLastChild();
    deferredTags_ = {TagIds::BODY};
    deferredHits_.clear();
    int32_t result = RunParsePass(parent, contentModel, flags, options);
    bool explicitBody = body_ && !Has(body_, AttrIds::OMIT_START_TAG);
    bool bodyWanted = std::find(deferredHits_.begin(), deferredHits_.end(), TagIds::BODY) != deferredHits_.end();
    deferredTags_.clear();
    if (!explicitBody && bodyWanted) {
        while (Run* last = parent->GetLastChild()) {
            if (last == lastBefore) break;
            last->Unlink();
            factory_->DestroyRun(last);
        }
        result = RunParsePass(parent, contentModel, flags, options);
    }
    deferredHits_.clear();
    // Toggle-visibility groups are made once the whole tree stands.
    auto pass = DocumentModelHooks().toggleVisibilityPass;
    if (toggleVisibilitySeen_ && document_ && pass) {
        RunRange range;
        range.InitCoveringRuns(parent, parent);
        pass(range, document_);
    }
    return result;
}

int32_t HTMLParserContext::RunParsePass(RunList* parent, TagId contentModel, int32_t flags, int32_t options) {
    flags_ = flags;
    options_ = options;
    attrUpperCase_ = false;
    if (profile_) {
        uint32_t f = 0;
        if (!(options_ & ParseOptionNoCaseQuery)) {
            profile_->GetTagCaseOptions(&f);
            if (f & 0x2) options_ |= ParseOptionTagCaseForced;
        }
        f = 0;
        profile_->GetAttrCaseOptions(&f);
        if ((f & 0x2) && !(options_ & ParseOptionNoCaseQuery)) options_ |= ParseOptionAttrCaseForced;
        attrUpperCase_ = f & 0x1;
    }
    if (styleTable) {
        const DocumentModelServices& hooks = DocumentModelHooks();
        if (styleSheetFlag) {
            if (hooks.styleTableParseStarts) hooks.styleTableParseStarts(styleTable);
        } else if (hooks.styleTableFinishUpdate) {
            hooks.styleTableFinishUpdate(styleTable);
        }
    }
    ResetState(parent, contentModel);
    SetCharSource(&HTMLParserContext::ReadSource, this, {&textAt_, &textEnd_});

    int32_t savedPrefs[4] = {fixInvalidNesting, throwAwayExtraEndTags, warnWhenRewriting, logInvalidMarkup};
    if (flags_ & (ParseFlagScript | ParseFlagStyleSheet)) {
        // Script and style-sheet files: all text is the content of one implied element.
        flags_ &= ~ParseFlagXml;
        fixInvalidNesting = throwAwayExtraEndTags = warnWhenRewriting = logInvalidMarkup = 0;
        RunTag* holder = factory_->CreateTag(flags_ & ParseFlagStyleSheet ? TagIds::STYLE : TagIds::SCRIPT,
                                             nullptr, nullptr);
        if (!holder) return HTMLParser::LexOutOfMemory;
        Mark(holder, AttrIds::OMIT_START_TAG);
        Mark(holder, AttrIds::OMIT_END_TAG);
        Run::AppendChild(CurrentParent(), holder);
        Push(holder);
    } else if (flags_ & ParseFlagXml) {
        // XML is parsed inside a body of its own, so that HTML content rules do
        // not apply to it.
        xmlDummy_ = true;
        RunTag* body = factory_->CreateTag(TagIds::BODY, nullptr, nullptr);
        if (!body) return HTMLParser::LexOutOfMemory;
        Mark(body, AttrIds::OMIT_START_TAG);
        Mark(body, AttrIds::OMIT_END_TAG);
        Mark(body, AttrIds::XML_DUMMY_TAG);
        flags_ &= ~ParseFlagXml;
        InsertRun(body, true);
        flags_ |= ParseFlagXml;
    }

    HTMLParser::Lexer lexer(this, 0);
    lexer_ = &lexer;
    int32_t result = lexer.Run();
    lexer_ = nullptr;
    if (!finished) EndParse();
    // The last element left open goes with the lexer's end of input.
    while (!open_.empty()) Pop();
    if (!invalidMarkupMade_.empty()) AddTableCellsAroundInvalidMarkup(parent, invalidMarkupMade_);
    invalidMarkupMade_.clear();
    if (libraryItemMade_ && !ConvertLibraryItems(parent) && result == 0) result = -6;
    fixInvalidNesting = savedPrefs[0];
    throwAwayExtraEndTags = savedPrefs[1];
    warnWhenRewriting = savedPrefs[2];
    logInvalidMarkup = savedPrefs[3];
    SetCharSource(nullptr, nullptr);
    // The spelling values held for the parse go back, so that the pool holds
    // after it just what the tree holds.
    ForgetNameIds(tagIdSlots_);
    return result;
}

// ---------------------------------------------------------------------------
// Content model answers.

bool HTMLParserContext::IsUnparsedContent() { return CurrentFlags() & TagRuleUnparsedText; }
bool HTMLParserContext::IsReplaceableTextContent() { return CurrentFlags() & TagRuleReplaceableText; }
bool HTMLParserContext::IsRawTextContent() { return CurrentFlags() & TagRuleRawText; }
bool HTMLParserContext::IsParsedContent() {
    if (open_.empty()) return true;
    uint32_t f = CurrentFlags();
    return (f & (TagRuleParsedContent | TagRuleParsedContent2)) || !(f & (TagRuleVerbatim));
}

bool HTMLParserContext::InServerBlock() {
    if (serverDepth_ > 0) return true;
    return pending_ && IsGfmlTagId(pending_->tagId);
}

int32_t HTMLParserContext::GetCodePage() { return encoder ? encoder->CodePage() : 1252; }

bool HTMLParserContext::IsEncodedCharacter(char16_t character) {
    return encoder && encoder->EntityNameFor(character) != nullptr;
}

bool HTMLParserContext::LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) {
    if (encoder && encoder->LookupEntity(text, outCharacter, outName)) return true;
    return IHTMLParserContext::LookupNamedEntity(text, outCharacter, outName);
}

bool HTMLParserContext::LookupNumericEntity(uint32_t code, char16_t* outCharacter) {
    // One UTF-16 unit holds the character; others stay as written.
    if (code == 0 || code > 0xFFFF || (code >= 0xD800 && code <= 0xDFFF) || code == 0xFFFF) return false;
    *outCharacter = static_cast<char16_t>(code);
    return true;
}

// ---------------------------------------------------------------------------
// Start tags and attributes.

bool HTMLParserContext::BeginStartTag(const char16_t* name) {
    if (pending_) {
        factory_->DestroyRun(pending_);
        pending_ = nullptr;
    }
    std::u16string_view n = name ? std::u16string_view(name) : std::u16string_view();
    NameIdSlot* slot = nullptr;
    TagId id = CachedNameId(tagIdSlots_, n, [name] { return TagIdFromName(name, 0); }, &slot);
    if (id == TagIds::LibItem) libraryItemMade_ = true;
    rawStartTag_ = false;
    rawStartText_.clear();
    uint32_t f = FlagsOf(id);
    bool empty = (f & TagRuleEmptyElement) || ((f & TagRuleEmptyBySign) && !(f & TagRuleNotEmptyBySign));
    pending_ = empty ? static_cast<Run*>(factory_->CreateEmptyTag(id, nullptr, nullptr, 0))
                     : static_cast<Run*>(factory_->CreateTag(id, nullptr, nullptr));
    if (!pending_) return false;
    const char16_t* canonical = nullptr;
    uint32_t profileFlags = 0;
    if (profile_) profile_->GetTagNameAndFlags(docType_, id, &canonical, &profileFlags);
    pendingProfileFlags_ = profileFlags;
    if (profileFlags & 0x20)
        MarkStartTagName(pending_, n, slot);
    else if (!(options_ & ParseOptionTagCaseForced) && (!canonical || std::u16string_view(canonical) != n))
        MarkStartTagName(pending_, n, slot);
    // Only names starting with g, v or o are counted: most tags are let by at once.
    char16_t first = n.empty() ? 0 : static_cast<char16_t>(n[0] | 0x20);
    if (first != u'g' && first != u'v' && first != u'o') return true;
    if (EqualNoCase(n, u"gfoutput") || EqualNoCase(n, u"gfmail")) ++serverDepth_;
    else if (EqualNoCase(n, u"vx:beginlock")) ++lockDepth_;
    else if (EqualNoCase(n, u"vx:endlock")) lockDepth_ = std::max(0, lockDepth_ - 1);
    else if (EqualNoCase(n, u"object")) ++objectDepth_;
    return true;
}

bool HTMLParserContext::SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                                     const char16_t* rawValue) {
    if (!pending_) return false;
    const char16_t* attrName = name ? name : value;
    if (!attrName) return true;
    std::u16string_view n(attrName);
    AttrId id = CachedNameId(attrIdSlots_, n, [attrName] { return AttrIdFromName(attrName, 0, 1); });
    bool translatedValue = n.size() >= 17 && EqualNoCase(n.substr(0, 17), u"vxTranslatedValue");
    if (!translatedValue && !rawStartTag_ &&
        FindAttrHandle(id, kNoAttrValue, pending_->attrs.entries) != kNoAttrValue) {
        if (fixInvalidNesting) {
            rewritten = 1;
            if (warnWhenRewriting) Message(9315, std::u16string(n) + u" " + DisplayName(pending_->tagId));
            return true;
        }
        // The tag is kept as written, as invalid markup.
        rawStartTag_ = true;
    }
    if (rawStartTag_) {
        std::u16string raw = rawText ? rawText : u"";
        rawStartText_ += raw;
        if (name) {
            rawStartText_ += rawValue ? rawValue : (value ? value : u"");
            if (!raw.empty() && (raw.back() == u'"' || raw.back() == u'\'')) rawStartText_.push_back(raw.back());
        }
        return true;
    }
    // With the attribute case forced, names are written as the profile spells
    // them, unless the tag keeps the case it was written in.
    bool keepsCase = pendingProfileFlags_ & TagPreservesAttrCase;
    bool normalise = (options_ & ParseOptionAttrCaseForced) && !keepsCase;
    const char16_t* spelled = nullptr;
    int32_t encode = 0;
    if (profile_) profile_->GetAttrName(docType_, pending_->tagId, id, &spelled, &encode);
    if (name) {
        // The written form is kept unless it is the plain " name=\"" the generator writes.
        std::u16string_view raw = rawText ? rawText : u"";
        std::u16string respelled;
        bool plain = false;
        if (spelled && !keepsCase && !(rules_ && rules_->IsFlagAttribute(pending_->tagId, id))) {
            size_t len = std::char_traits<char16_t>::length(spelled);
            plain = raw.size() == len + 3 && raw[0] == u' ' && raw[len + 1] == u'=' && raw[len + 2] == u'"' &&
                    (normalise ? EqualNoCase(raw.substr(1, len), spelled) : raw.compare(1, len, spelled) == 0);
        }
        if (!plain && normalise && spelled) {
            size_t at = 0;
            while (at < raw.size() && IsSpace(raw[at])) ++at;
            if (raw.compare(at, n.size(), n) == 0 && EqualNoCase(n, spelled)) {
                respelled = std::u16string(raw).replace(at, n.size(), spelled);
                raw = respelled;
            }
        }
        // Both spellings end with a NUL: the lexer's text or the respelled copy.
        if (!plain) RunAuxAttrs::SetString(pending_->auxAttrs, id, raw.data());
        if (translatedValue) ApplyTranslatedAttributes(value ? value : u"", pending_);
        if (rawValue && *rawValue)
            RunAttrs::SetWithTranslated(pending_->attrs, id, value ? value : u"", rawValue, 0);
        else
            RunAttrs::SetString(pending_->attrs, id, value ? value : u"");
    } else {
        std::u16string raw = rawText ? rawText : value;
        std::u16string word = value;
        if (normalise) {
            size_t at = 0;
            while (at < raw.size() && IsSpace(raw[at])) ++at;
            auto serverTag = DocumentModelHooks().textHasServerLanguageTag;
            // Server markup standing as an attribute keeps its own spelling.
            if (!(at < raw.size() && raw[at] == u'<') && !(serverTag && serverTag(raw, docType_)))
                for (char16_t& c : raw) {
                    if (attrUpperCase_ && c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - 32);
                    if (!attrUpperCase_ && c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
                }
            bool serverWord = word.size() > 4 && word.compare(0, 2, u"<%") == 0 &&
                              word.compare(word.size() - 2, 2, u"%>") == 0;
            if (!serverWord && spelled) word = spelled;
        }
        RunAuxAttrs::SetString(pending_->auxAttrs, id, raw.c_str());
        RunAttrs::SetString(pending_->attrs, id, word.c_str());
    }
    return true;
}

void HTMLParserContext::SetStartTagTail(const char16_t* text) {
    if (!pending_) return;
    // A tag kept as written keeps its tail after the attributes read so far.
    if (rawStartTag_)
        rawStartText_ += text ? text : u"";
    else
        Mark(pending_, AttrIds::START_TAG_TRAILER, text ? text : u"");
}

bool HTMLParserContext::CloseStartTag(const char16_t* trailer, bool unterminated, bool quoted) {
    if (!pending_) return false;
    Run* run = pending_;
    pending_ = nullptr;
    std::u16string tail = trailer ? trailer : u"";
    if (rawStartTag_) {
        if (quoted && !rawStartText_.empty() && (rawStartText_.back() == u'"' || rawStartText_.back() == u'\''))
            rawStartText_.pop_back();
        rawStartText_ += tail;
        std::u16string start = GenerateStartTag(run);
        if (!start.empty() && start.back() == u'>') start.pop_back();
        std::u16string text = start + rawStartText_ + (unterminated ? u"" : u">");
        rawStartTag_ = false;
        rawStartText_.clear();
        Run* markup = InsertInvalidMarkupRun(text, 10, nullptr, run->tagId, run);
        factory_->DestroyRun(run);
        return markup != nullptr;
    }
    if (!AllSpace(tail)) {
        Mark(run, AttrIds::START_TAG_TRAILER, tail.c_str());
    } else if (run->kind == RunKindEmptyTag && run->tagId != TagIds::VX_BEGINLOCK &&
               run->tagId != TagIds::VX_ENDLOCK && IsXhtml() &&
               ((options_ & ParseOptionSilentXhtmlRepair) || fixInvalidNesting)) {
        // An HTML page written as XHTML closes the HTML tags; tags that the
        // HTML library does not define are left without a closing slash.
        TagLibraryManager* libraries = GetTagLibraryRegistry();
        const TagLibraryTag* tag = libraries ? libraries->GetTagLibraryForTag(docType_, run->tagId) : nullptr;
        if ((!docType_->IsHtmlDocument() && docType_->DeclarationKind() != 5) || (tag && tag->builtinHtmlLibrary)) {
            Mark(run, AttrIds::START_TAG_TRAILER, u" /");
            Mark(run, AttrIds::START_TAG_TRAILER_ADDED, u"true");
            rewritten = 1;
            if (warnWhenRewriting && !(options_ & ParseOptionSilentXhtmlRepair))
                Message(9320, u"HTMLParserContext::CloseStartTag() " + DisplayName(run->tagId));
        }
    } else if (!tail.empty()) {
        Mark(run, AttrIds::START_TAG_TRAILER, tail.c_str());
    }
    if (run->kind == RunKindObject && runManager) runManager->ClassifyObjectRun(run);
    InsertRun(run, true);
    if (run->tagId != TagIds::STYLE && run->GetParent() && run->GetParent() != holding_) ApplyStyleData(run);
    if (run->tagId == TagIds::META) CheckMetaCharset(run);
    return true;
}

bool HTMLParserContext::AbandonStartTag(const char16_t* trailer, bool quoted) {
    if (rawStartTag_) return CloseStartTag(trailer, true, quoted);
    if (!quoted && fixInvalidNesting) {
        // Completed as if '>' had been read; at the end of input the tag is dropped.
        return false;
    }
    if (!pending_) return true;
    Run* run = pending_;
    pending_ = nullptr;
    std::u16string text = GenerateStartTag(run);
    if (!text.empty() && text.back() == u'>') text.pop_back();
    if (quoted && !text.empty()) text.pop_back();
    text += trailer ? trailer : u"";
    Park(run);
    return InsertInvalidMarkupRun(text, quoted ? 8 : 9, nullptr, run->tagId, nullptr) != nullptr;
}

bool HTMLParserContext::EarlyEndOfFile(const char16_t* text) {
    rewritten = fixInvalidNesting;
    if (fixInvalidNesting && warnWhenRewriting)
        Message(9304, std::u16string(text ? text : u"") + (pending_ ? u" " + DisplayName(pending_->tagId) : u""));
    // Without repair the broken tag is kept as the text it was.
    return fixInvalidNesting != 0;
}

// ---------------------------------------------------------------------------
// End tags.

bool HTMLParserContext::BeginEndTag(const char16_t* name) {
    std::u16string_view n(name ? name : u"");
    // The element the end tag most likely closes is the innermost one: its
    // lists are fetched while the rest of the tag is read.
    if (!open_.empty()) {
        Run* innermost = open_.back();
        __builtin_prefetch(innermost->auxAttrs.pairs);
    }
    // Only names starting with g or o are counted, as for start tags.
    char16_t first = n.empty() ? 0 : static_cast<char16_t>(n[0] | 0x20);
    if (first == u'g' && (EqualNoCase(n, u"gfoutput") || EqualNoCase(n, u"gfmail")))
        serverDepth_ = std::max(0, serverDepth_ - 1);
    else if (first == u'o' && EqualNoCase(n, u"object"))
        objectDepth_ = std::max(0, objectDepth_ - 1);
    endName_.assign(n);
    return true;
}

bool HTMLParserContext::EndEndTag(const char16_t* trailer) {
    std::u16string tail = trailer ? trailer : u"";
    bool ok = true;
    if (!endName_.empty()) {
        std::u16string name = std::move(endName_);
        endName_.clear();
        if (!FlushText()) return false;
        const char16_t* spelling = name.c_str();
        ok = CloseEndTag(CachedNameId(tagIdSlots_, name, [spelling] { return TagIdFromName(spelling, 0); }), name, tail);
    } else {
        ok = InsertInvalidMarkupRun(u"</" + tail + u">", 7, nullptr, 0, nullptr) != nullptr;
    }
    return ok;
}

bool HTMLParserContext::CloseEndTag(TagId tagId, const std::u16string& spelling, const std::u16string& trailer) {
    int32_t code = 0;
    if (tagId && !unknownEmpty_.empty()) ConvertUnknownEmptyElement(tagId, spelling, &code);
    Run* element = tagId && code == 0 ? FindOpen(tagId) : nullptr;
    // The body an XML parse is wrapped in was never written; an end tag in the
    // source cannot close it.
    if (element && (flags_ & ParseFlagXml) && Has(element, AttrIds::XML_DUMMY_TAG)) element = nullptr;
    if (element) {
        Run* blocker = nullptr;
        endTagHolder_ = nullptr;
        bool closed = UnwindTag(element, &code, true, true, &blocker);
        Run* holder = endTagHolder_ ? endTagHolder_ : element;
        bool lost = endTagLost_;
        endTagHolder_ = nullptr;
        endTagLost_ = false;
        if (closed && lost) {
            // The element's content moved into a block where no copy of it
            // may stand: the end tag stays where it was read, as markup.
            code = 1;
        } else if (closed) {
            if (holder->GetParent() && holder->GetParent() != holding_) RecordEndTag(holder, spelling, trailer);
            return true;
        }
        if (blocker) {
            // Held back until the blocker closes; read again then.
            PendingRecord* record = nullptr;
            if (!freeRecords_.empty()) {
                record = freeRecords_.back();
                freeRecords_.pop_back();
                *record = PendingRecord{};
            } else {
                recordStore_.push_back(std::make_unique<PendingRecord>());
                record = recordStore_.back().get();
            }
            record->kind = 0;
            record->tagId = tagId;
            record->waitsFor = blocker;
            record->spelling = spelling;
            record->trailer = trailer;
            record->unterminated = EndTagUnterminated();
            pendingRecords_.push_back(record);
            blocked_.push_back(element);
            return true;
        }
    } else if (fixInvalidNesting && code == 0) {
        Run* existing = tagId == TagIds::HEAD ? head_ : tagId == TagIds::BODY ? body_ : nullptr;
        if (existing && Has(existing, AttrIds::XML_DUMMY_TAG)) existing = nullptr;
        if (existing && std::find(invalidFromElements_.begin(), invalidFromElements_.end(), existing) ==
                            invalidFromElements_.end()) {
            RecordEndTag(existing, spelling, trailer);
            Mark(existing, AttrIds::KEEP_END_TAG_DURING_PARSING);
            if (warnWhenRewriting) Message(9313, DisplayName(tagId));
            rewritten = 1;
            return true;
        }
        if (tagId == TagIds::P) {
            if (RunTag* p = factory_->CreateTag(TagIds::P, nullptr, nullptr)) {
                InsertRun(p, true);
                if (warnWhenRewriting) Message(9317, DisplayName(tagId));
                rewritten = 1;
                int32_t c = 0;
                if (FindOpen(TagIds::P) == p && UnwindTag(p, &c, true)) {
                    if (p->GetParent()) RecordEndTag(p, spelling, trailer);
                    return true;
                }
            }
        }
    }
    if (!fixInvalidNesting && !deferralStack_.empty()) ReplayPending(nullptr);
    if (code == 0) {
        for (auto it = invalidFromElements_.rbegin(); it != invalidFromElements_.rend(); ++it) {
            if ((*it)->tagId == tagId) {
                code = static_cast<RunInvalidMarkup*>(*it)->code;
                invalidFromElements_.erase(std::next(it).base());
                break;
            }
        }
    }
    if (code == 0 && throwAwayExtraEndTags) {
        rewritten = 1;
        if (warnWhenRewriting) Message(9316, DisplayName(tagId));
        return true;
    }
    std::u16string name = spelling.empty() ? DisplayName(tagId) : spelling;
    bool letter = !name.empty() && (HTMLParser::IsNameStart(name[0]) || name[0] == u'@');
    std::u16string text = (letter ? u"</" : u"<") + name + trailer + (EndTagUnterminated() ? u"" : u">");
    InsertInvalidMarkupRun(text, code, nullptr, tagId, nullptr);
    return true;
}

// A custom tag is read as an empty element until its end tag shows that it
// holds what followed it: it then becomes an element around that content. One
// whose parent has closed since is kept as markup, and so is its end tag (the
// code says so).
bool HTMLParserContext::ConvertUnknownEmptyElement(TagId tagId, const std::u16string& spelling, int32_t* code) {
    // One written as closed ("<x/>") stays an empty element.
    auto selfClosed = [](Run* r) {
        std::u16string_view trailer = RunAuxAttrs::GetString(r->auxAttrs, AttrIds::START_TAG_TRAILER, u"");
        size_t last = trailer.find_last_not_of(u" \t\r\n\f");
        return last != std::u16string_view::npos && trailer[last] == u'/' && !Has(r, AttrIds::START_TAG_TRAILER_ADDED);
    };
    auto it = std::find_if(unknownEmpty_.rbegin(), unknownEmpty_.rend(),
                           [&](Run* r) { return r->tagId == tagId && !selfClosed(r); });
    if (it == unknownEmpty_.rend()) return false;
    Run* empty = *it;
    std::u16string trailer = RunAuxAttrs::GetString(empty->auxAttrs, AttrIds::START_TAG_TRAILER, u"");
    unknownEmpty_.erase(std::next(it).base());
    RunList* parent = empty->GetParent();
    if (!parent || parent == holding_) return false;
    if (parent != parseParent_ && !IsOpen(parent)) {
        ElementToInvalidMarkup(empty, 1, empty);
        empty->Unlink();
        factory_->DestroyRun(empty);
        *code = 1;
        return true;
    }
    RunTag* element = factory_->CreateTag(tagId, &empty->attrs, &empty->auxAttrs);
    if (!element) return false;
    if (trailer == u" /") {
        Unmark(element, AttrIds::START_TAG_TRAILER);
        Unmark(element, AttrIds::START_TAG_TRAILER_ADDED);
    }
    const char16_t* canonical = nullptr;
    uint32_t profileFlags = 0;
    if (profile_) profile_->GetTagNameAndFlags(docType_, tagId, &canonical, &profileFlags);
    if ((profileFlags & 0x20) || (!(options_ & ParseOptionTagCaseForced) && (!canonical || spelling != canonical)))
        Mark(element, AttrIds::ORIG_END_TAG_NAME, spelling.c_str());
    Run::InsertAfterInContainer(parent, element, empty);
    while (Run* next = element->GetNextSibling()) {
        next->Unlink();
        Run::AppendChild(element, next);
    }
    bool wasCurrent = CurrentParent() == parent;
    empty->Unlink();
    factory_->DestroyRun(empty);
    RebuildStackFrom(wasCurrent ? element : open_.empty() ? nullptr : open_.back());
    return true;
}

bool HTMLParserContext::EndTagUnterminated() const {
    if (replayed_) return replayed_->unterminated;
    return lexer_ && lexer_->endTagUnterminated;
}

void HTMLParserContext::RecordEndTag(Run* element, const std::u16string& spelling, const std::u16string& trailer) {
    // One walk of the element's list tells which of the end tag's marks it
    // holds: taking away a mark it lacks would walk the whole list for nothing.
    bool hasOmit = false, hasOrigName = false, hasUnclosed = false, hasTrailer = false;
    AttrValueHandle startName = kNoAttrValue;
    RunAuxAttrs::ForEachPair(element->auxAttrs.pairs, [&](const uint64_t* pair) {
        uint64_t key = pair[0];
        if (key == static_cast<uint64_t>(AttrIds::ORIG_START_TAG_NAME)) startName = pair[1];
        else if (key == static_cast<uint64_t>(AttrIds::OMIT_END_TAG)) hasOmit = true;
        else if (key == static_cast<uint64_t>(AttrIds::ORIG_END_TAG_NAME)) hasOrigName = true;
        else if (key == static_cast<uint64_t>(AttrIds::qzunclosed_end_tag)) hasUnclosed = true;
        else if (key == static_cast<uint64_t>(AttrIds::END_TAG_TRAILER)) hasTrailer = true;
    });
    if (hasOmit) Unmark(element, AttrIds::OMIT_END_TAG);
    const char16_t* canonical = nullptr;
    uint32_t profileFlags = 0;
    if (profile_) profile_->GetTagNameAndFlags(docType_, element->tagId, &canonical, &profileFlags);
    if ((profileFlags & 0x20) ||
        (!(options_ & ParseOptionTagCaseForced) && (!canonical || spelling != canonical))) {
        // An end tag spelled as its start tag shares the value the start tag
        // holds: the pool would give that very value for the spelling.
        const char16_t* startSpelling = GetAuxPooledString(startName, nullptr);
        AttrValueHandle shared = startSpelling && spelling == startSpelling ? AuxValuePool().AddRefSlot(startName)
                                                                             : kNoAttrValue;
        if (shared == kNoAttrValue)
            Mark(element, AttrIds::ORIG_END_TAG_NAME, spelling.c_str());
        else if (!RunAuxAttrs::SetHandle(element->auxAttrs, AttrIds::ORIG_END_TAG_NAME, shared))
            AuxValuePool().Release(shared);
    } else if (hasOrigName)
        Unmark(element, AttrIds::ORIG_END_TAG_NAME);
    // An end tag read earlier for the element (kept as markup since) leaves
    // nothing of its own spelling behind.
    if (EndTagUnterminated())
        Mark(element, AttrIds::qzunclosed_end_tag, u"true");
    else if (hasUnclosed)
        Unmark(element, AttrIds::qzunclosed_end_tag);
    if (!trailer.empty())
        Mark(element, AttrIds::END_TAG_TRAILER, trailer.c_str());
    else if (hasTrailer)
        Unmark(element, AttrIds::END_TAG_TRAILER);
}

// ---------------------------------------------------------------------------
// Text.

// The text run is made when its first characters come, so that text that
// never comes (an entity followed by a tag) costs no run.
bool HTMLParserContext::BeginText() { return true; }

bool HTMLParserContext::MoveBufferToText() {
    if (!pendingText_) pendingText_ = factory_->CreateText(nullptr);
    if (!pendingText_) return false;
    pendingText_->InsertText(pendingText_->length, textBuffer_.data(), static_cast<int64_t>(textBuffer_.size()));
    textBuffer_.clear();
    return true;
}

bool HTMLParserContext::FlushBuffer() {
    if (textBuffer_.empty()) return true;
    bool ok = MoveBufferToText();
    textBuffer_.clear();
    if (ok && pendingText_->length > kRunFinishLength) return FlushText();
    return ok;
}

char16_t HTMLParserContext::AddCharacter(char16_t character) {
    textBuffer_.push_back(character);
    if (dataMode == 0 && textBuffer_.size() >= kTextBufferSize && !FlushBuffer()) return kEndOfInput;
    return character;
}

bool HTMLParserContext::AddTextCharacters(const char16_t* text, size_t count) {
    // A context built on this one may take characters its own way: it gets
    // them one at a time.
    if (typeid(*this) != typeid(HTMLParserContext)) return IHTMLParserContext::AddTextCharacters(text, count);
    if (!encoder) return AppendToBuffer(text, count);
    // Which ASCII characters the encoder writes as entities, asked once per
    // encoder and code page rather than once per character.
    const HTMLEntityEncoder* entities = encoder;
    int32_t codePage = entities->CodePage();
    if (entityCharsEncoder_ != entities || entityCharsCodePage_ != codePage) {
        for (char16_t c = 0; c < 128; ++c) entityChars_[c] = entities->EntityNameFor(c) != nullptr;
        entityCharsEncoder_ = entities;
        entityCharsCodePage_ = codePage;
    }
    const bool* asciiEncoded = entityChars_;
    size_t i = 0;
    while (i < count) {
        // The characters up to the next one written as an entity go as they are.
        size_t end = i;
        for (; end < count; ++end) {
            char16_t c = text[end];
            if (c < 128 ? asciiEncoded[c] : entities->EntityNameFor(c) != nullptr) break;
        }
        if (end > i && !AppendToBuffer(text + i, end - i)) return false;
        if (end == count) break;
        char16_t s[2] = {text[end], 0};
        if (!AddEntity(s, s, -1)) return false;
        i = end + 1;
    }
    return true;
}

bool HTMLParserContext::AddCharacters(const char16_t* text, size_t count) {
    // As for text: a context built on this one gets them one at a time.
    if (typeid(*this) != typeid(HTMLParserContext)) return IHTMLParserContext::AddCharacters(text, count);
    return AppendToBuffer(text, count);
}

bool HTMLParserContext::AppendToBuffer(const char16_t* text, size_t count) {
    size_t i = 0;
    while (i < count) {
        size_t take = count - i;
        if (dataMode == 0)
            take = std::min(take, textBuffer_.size() < kTextBufferSize ? kTextBufferSize - textBuffer_.size() : 1);
        textBuffer_.append(text + i, take);
        i += take;
        if (dataMode == 0 && textBuffer_.size() >= kTextBufferSize && !FlushBuffer()) return false;
    }
    return true;
}

bool HTMLParserContext::FlushText() {
    if (!textBuffer_.empty() && !MoveBufferToText()) return false;
    RunText* run = pendingText_;
    pendingText_ = nullptr;
    if (!run) return true;
    if (run->length == 0) {
        factory_->DestroyRun(run);
        return true;
    }
    bool raw = IsRawTextContent() || IsUnparsedContent();
    if (!raw && InServerBlock() && run->length > 3 && run->text[0] == u'#' && run->text[run->length - 1] == u'#')
        raw = true;
    if (raw) Mark(run, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING);
    return InsertRun(run, true);
}

bool HTMLParserContext::AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) {
    if (!FlushText()) return false;
    std::u16string text = length < 1 ? std::u16string(decoded ? decoded : u"")
                                     : std::u16string(decoded, static_cast<size_t>(length));
    RunText* run = factory_->CreateText(text.c_str());
    if (!run) return false;
    run->tagId = TextClassEntity;
    Mark(run, AttrIds::TEXT_ENTITY_NAME, source ? source : u"");
    InsertRun(run, true);
    return BeginText();
}

// ---------------------------------------------------------------------------
// Invalid markup.

std::u16string HTMLParserContext::GenerateStartTag(Run* element) {
    RunList* scratch = factory_->CreateList(RunKindList, 0, nullptr, nullptr);
    if (!scratch) return {};
    // The start tag alone: the element is written from a childless shell.
    Run* shell = nullptr;
    if (FAILED(factory_->CloneRun(element, &shell, 0, 0)) || !shell) {
        factory_->DestroyRun(scratch);
        return {};
    }
    Unmark(shell, AttrIds::OMIT_START_TAG);
    Mark(shell, AttrIds::OMIT_END_TAG);
    Run::AppendChild(scratch, shell);
    HTMLOutput out(profile_, rules_, encoder, docType_, {});
    KorbaStringStream stream;
    RunRange whole;
    whole.Init(scratch, 1, scratch, kInnerEnd, 2);
    out.OutputRange(whole, &stream, HTMLOutput::NoServerMarkupScan);
    factory_->DestroyRun(scratch);
    return stream.text;
}

Run* HTMLParserContext::InsertInvalidMarkupRun(const std::u16string& text, int32_t code, Run* after, TagId tagId,
                                               Run* source) {
    if (source && Has(source, AttrIds::OMIT_START_TAG)) return nullptr;
    if (!FlushText()) return nullptr;
    RunInvalidMarkup* run = factory_->CreateInvalidMarkup();
    if (!run) return nullptr;
    invalidMarkupMade_.push_back(run);
    run->code = code;
    run->text = text;
    run->SetMessage(text.c_str());
    run->tagId = static_cast<uint16_t>(tagId);
    if (source) {
        for (AttrId id : {static_cast<AttrId>(AttrIds::OUTLINE), static_cast<AttrId>(AttrIds::OUTLINEID)})
            if (const char16_t* v = source->GetAttr(id, nullptr, false)) RunAttrs::SetString(run->attrs, id, v);
    }
    if (after && after->GetParent()) {
        Run::InsertAfterInContainer(after->GetParent(), run, after);
    } else {
        // Markup read after a held-back end tag goes after it.
        if (!replaying_ && !deferralStack_.empty()) ReplayPending(nullptr);
        Run::AppendChild(CurrentParent(), run);
    }
    if (logInvalidMarkup) Message(9311, text + u" (" + InvalidMarkupCodeText(code) + u") " + DisplayName(tagId));
    return run;
}

void HTMLParserContext::InsertInvalidMarkup(const char16_t* text) {
    InsertInvalidMarkupRun(u"<" + std::u16string(text ? text : u""), 7, nullptr, 0, nullptr);
}

Run* HTMLParserContext::ElementToInvalidMarkup(Run* element, int32_t code, Run* after) {
    std::u16string text;
    if (element->kind == RunKindText) {
        text = static_cast<RunText*>(element)->Text();
    } else if (IsElement(element)) {
        if (Has(element, AttrIds::OMIT_START_TAG)) return nullptr;
        text = GenerateStartTag(element);
        if (text.empty()) text = u"<" + DisplayName(element->tagId) + u">";
    } else if (element->kind == RunKindInvalidMarkup) {
        text = static_cast<RunInvalidMarkup*>(element)->text;
    } else {
        text = u"{unknown markup}";
    }
    Run* run = InsertInvalidMarkupRun(text, code, after, IsElement(element) ? element->tagId : 0, element);
    if (run) invalidFromElements_.push_back(run);
    return run;
}

void HTMLParserContext::MoveChildrenAfter(Run* element, Run* after) {
    RunList* list = AsList(element);
    if (!list || !element->GetParent()) return;
    Run* at = after && after->GetParent() == element->GetParent() ? after : element;
    while (Run* child = list->RawFirstChild()) {
        child->Unlink();
        Run::InsertAfterInContainer(element->GetParent(), child, at);
        at = child;
    }
}

void HTMLParserContext::ElementToInvalidMarkupInPlace(Run* element, int32_t code) {
    // What waits for this element to close is read before it stops being one.
    if (std::find(deferralStack_.begin(), deferralStack_.end(), element) != deferralStack_.end())
        ReplayPending(element);
    if (element->GetParent() == holding_) return;
    // The element stops being open; what was open inside it stays open.
    auto it = OpenPlace(element);
    if (it != open_.end()) open_.erase(it);
    ForgetImplied(element);
    std::vector<Run*> moved;
    if (RunList* list = AsList(element))
        for (Run* c = list->RawFirstChild(); c; c = c->GetNextSibling()) moved.push_back(c);
    MoveChildrenAfter(element);
    if (element->GetParent() && element->GetParent()->tagId == TagIds::TD)
        for (Run* c : moved) CheckFontMovedIntoCell(c);
    // One that leaves its cell is no paragraph any more: the no-break space
    // it was found holding goes back into it, or nothing would write it.
    if (element->tagId == TagIds::TD && !(element->GetParent() && element->GetParent()->tagId == TagIds::TD))
        for (Run* c : moved)
            if (c->tagId == FontId() && c->kind == RunKindTag && Has(c, AttrIds::DBL_BYTE_NBSP)) {
                std::u16string written = RunAuxAttrs::GetString(c->auxAttrs, AttrIds::DBL_BYTE_NBSP, u"");
                bool reference = !written.empty() && written[0] == u'&';
                RunText* space = factory_->CreateText(reference ? u"\u00A0" : written.c_str());
                if (!space) continue;
                if (reference) {
                    space->tagId = TextClassEntity;
                    Mark(space, AttrIds::TEXT_ENTITY_NAME, written.c_str());
                }
                Run::AppendChild(static_cast<RunList*>(c), space);
                Unmark(c, AttrIds::DBL_BYTE_NBSP);
            }
    ElementToInvalidMarkup(element, code, element);
    Park(element);
    // A parked element is no longer the page's head, body or root.
    if (element == head_) head_ = nullptr;
    if (element == body_) body_ = nullptr;
    if (element == html_) html_ = nullptr;
    // Elements that were open inside it now hang under its old parent.
    if (!open_.empty()) RebuildStackFrom(open_.back());
}

// A closed FONT that now stands directly in a cell is a paragraph there: it
// is checked as one, as it would have been had it closed in the cell.
void HTMLParserContext::CheckFontMovedIntoCell(Run* c) {
    if (c->tagId == FontId() && c->kind == RunKindTag && !Has(c, AttrIds::PARA_COLLAPSIBLE) &&
        !Has(c, AttrIds::DBL_BYTE_NBSP) && !IsOpen(c))
        MarkCollapsibleParagraph(c);
}

// Elements kept as the markup they were become it one at a time, innermost
// first, each moving what it holds up to its parent. For a nest of them that
// moves the contents of all those inside again at every level, which takes
// minutes for a page leaving a few ten thousand elements open. A nest at the
// top of the open elements therefore becomes markup in the same order, with
// the same messages, and its contents then move out once, outermost first, to
// the same places. The nest runs from the top down while `joins` accepts each
// element and each holds the next, and stays above `floor`; cells, the page's
// head, body and root, anything held back, and a nest of fewer than two go
// the usual way. True when it did the work.
bool HTMLParserContext::NestToInvalidMarkup(size_t floor, int32_t code,
                                            bool (*joins)(const HTMLParserContext&, const Run*)) {
    if (!deferralStack_.empty() || !pendingRecords_.empty()) return false;
    size_t first = open_.size();
    while (first > floor) {
        const Run* e = open_[first - 1];
        if (!joins(*this, e) || e->tagId == TagIds::TD || e == head_ || e == body_ || e == html_) break;
        if (first < open_.size() && open_[first]->GetParent() != e) break;
        --first;
    }
    RunList* outside = open_.size() - first >= 2 ? open_[first]->GetParent() : nullptr;
    if (!outside || outside == holding_) return false;
    std::vector<Run*> nest(open_.begin() + static_cast<std::ptrdiff_t>(first), open_.end());
    std::vector<Run*> markup(nest.size(), nullptr);
    for (size_t i = nest.size(); i-- > 0;) {
        Run* element = nest[i];
        if (IsImpliedTop(element)) implied_.pop_back();
        open_.pop_back();
        ForgetImplied(element);
        markup[i] = ElementToInvalidMarkup(element, code, element);
    }
    // Everything the nest held ends up directly in the element outside it,
    // which may be a cell (the nest's own elements are parked on the way).
    std::vector<Run*> moved;
    for (size_t i = 0; i < nest.size(); ++i) {
        if (outside->tagId == TagIds::TD)
            for (Run* c = nest[i]->GetFirstChild(); c; c = c->GetNextSibling()) moved.push_back(c);
        MoveChildrenAfter(nest[i], markup[i]);
        Park(nest[i]);
    }
    for (Run* c : moved)
        if (c->GetParent() == outside) CheckFontMovedIntoCell(c);
    if (!open_.empty()) RebuildStackFrom(open_.back());
    return true;
}

// ---------------------------------------------------------------------------
// Directives, CDATA, processing instructions.

bool HTMLParserContext::BeginCDATA() {
    if (!FlushText() || !BeginStartTag(u"XMLCDATA")) return false;
    Mark(pending_, AttrIds::XML_CDATA_TAG);
    Unmark(pending_, AttrIds::ORIG_START_TAG_NAME);
    return CloseStartTag(u"", false, false);
}

bool HTMLParserContext::EndCDATA() {
    if (!FlushText()) return false;
    Run* cdata = FindOpen(XmlCdataId());
    if (cdata) {
        int32_t code = 0;
        if (UnwindTag(cdata, &code, true)) {
            Unmark(cdata, AttrIds::OMIT_END_TAG);
            return true;
        }
    }
    return InsertInvalidMarkupRun(u"]]>", 0, nullptr, XmlCdataId(), nullptr) != nullptr;
}

// ---------------------------------------------------------------------------
// Placement.

void HTMLParserContext::Append(Run* run) {
    Run::AppendChild(CurrentParent(), run);
    if (run->kind == RunKindEmptyTag && rules_ && rules_->IsCustomTag(run->tagId)) unknownEmpty_.push_back(run);
    if (run->tagId == TagIds::VX_TOGGLEVISIBILITY && IsElement(run)) toggleVisibilitySeen_ = true;
    if (run->kind == RunKindTag || run->kind == RunKindObject) {
        if (run->kind == RunKindTag) {
            const char16_t* trailer = RunAuxAttrs::GetString(run->auxAttrs, AttrIds::START_TAG_TRAILER, nullptr);
            if (trailer) {
                std::u16string t(trailer);
                size_t slash = t.find(u'/');
                if (slash != std::u16string::npos && AllSpace(t.substr(slash + 1))) {
                    // A self-closed element holds nothing.
                    Mark(run, AttrIds::OMIT_END_TAG);
                    MarkCollapsibleParagraph(run);
                    return;
                }
            }
        }
        Push(run);
        if (run->tagId == TagIds::HEAD) head_ = run;
        if (run->tagId == TagIds::BODY) body_ = run;
        if (run->tagId == TagIds::HTML) html_ = run;
        if (run->tagId == TagIds::SCRIPT) {
            std::string digits = std::to_string(line_);
            Mark(run, AttrIds::LINE_NUMBER, std::u16string(digits.begin(), digits.end()).c_str());
        }
    }
}

bool HTMLParserContext::CreateImpliedElement(TagId tagId) {
    uint32_t f = FlagsOf(tagId);
    bool empty = (f & TagRuleEmptyElement) || ((f & TagRuleEmptyBySign) && !(f & TagRuleNotEmptyBySign));
    Run* element = empty ? static_cast<Run*>(factory_->CreateEmptyTag(tagId, nullptr, nullptr, 0))
                         : static_cast<Run*>(factory_->CreateTag(tagId, nullptr, nullptr));
    if (!element) return false;
    if (tagId == TagIds::LibItem) libraryItemMade_ = true;
    Mark(element, AttrIds::OMIT_START_TAG);
    Mark(element, AttrIds::OMIT_END_TAG);
    if (xmlDummy_) Mark(element, AttrIds::XML_DUMMY_TAG);
    InsertRun(element, true);
    if (!element->GetParent() || element->GetParent() == holding_) return true;
    implied_.push_back(element);
    if ((tagId == TagIds::HEAD || tagId == TagIds::BODY) && element->kind == RunKindTag) {
        // White space and custom tags just before it belong to it (or before
        // the implied elements it is the first content of).
        Run* anchor = element;
        while (!anchor->GetPreviousSibling() && anchor->GetParent() != parseParent_ &&
               Has(anchor->GetParent(), AttrIds::OMIT_START_TAG) && Has(anchor->GetParent(), AttrIds::OMIT_END_TAG))
            anchor = anchor->GetParent();
        while (Run* before = anchor->GetPreviousSibling()) {
            bool custom = (before->kind == RunKindTag || before->kind == RunKindEmptyTag) && rules_ &&
                          rules_->IsCustomTag(before->tagId);
            if (!custom && !IsWhitespaceText(before)) break;
            before->Unlink();
            Run::PrependChild(static_cast<RunList*>(element), before);
        }
    }
    return true;
}

// Content read inside template regions, server tags or custom tags that needs
// an implied HTML, HEAD or BODY gets it around those elements: they move into
// it, and stay open there.
bool HTMLParserContext::ImplyAroundTemplateChain(TagId impliedId) {
    static const std::vector<TagId> regions = TagIdListFromString(
        u"VX:EDITABLE,VXTemplate:Editable,VXTemplate:If,VXTemplate:IfClause,VXTemplate:MultipleIf,"
        u"VXTemplate:PassthroughIf,VXTemplate:PassthroughIfClause,VXTemplate:PassthroughMultipleIf,"
        u"VXTemplate:PassthroughRepeat,VXTemplate:Repeat,VXTInstance:Editable,VXTInstance:Repeat,"
        u"VXTInstance:RepeatEntry");
    auto serverTag = DocumentModelHooks().isServerTag;
    size_t at = open_.size();
    while (at > 0) {
        Run* r = open_[at - 1];
        if (IsXslStylesheetRootTagId(r->tagId)) break;
        bool inChain = std::find(regions.begin(), regions.end(), r->tagId) != regions.end() ||
                       (serverTag && serverTag(r->tagId)) || (rules_ && rules_->IsCustomTag(r->tagId)) ||
                       (FlagsOf(r->tagId) & TagRuleTransparent);
        if (!inChain) break;
        --at;
    }
    if (at == open_.size()) return false;
    Run* outermost = open_[at];
    std::vector<Run*> chain(open_.begin() + static_cast<std::ptrdiff_t>(at), open_.end());
    open_.resize(at);
    if (!outermost->GetParent() || outermost->GetParent() != CurrentParent()) {
        for (Run* r : chain) Push(r);
        return false;
    }
    outermost->Unlink();
    CreateImpliedElement(impliedId);
    // Where the implied element could not be made the chain goes back where it was.
    Run::AppendChild(CurrentParent(), outermost);
    for (Run* r : chain) Push(r);
    return true;
}

bool HTMLParserContext::InsertRun(Run* run, bool allowImplied) {
    // Behind a held-back end tag, white space and directives wait with it, so
    // that they stay on the side of that end tag where they were written.
    if (!replaying_ && !deferralStack_.empty() && QueueIfDeferred(run)) return true;
    bool xml = flags_ & ParseFlagXml;
    bool structural = IsElement(run) &&
                      (run->tagId == TagIds::BODY || run->tagId == TagIds::HEAD || run->tagId == TagIds::HTML);
    if (xml && !body_ && !(IsElement(run) && run->tagId == TagIds::BODY)) {
        if (RunTag* body = factory_->CreateTag(TagIds::BODY, nullptr, nullptr)) {
            Mark(body, AttrIds::OMIT_START_TAG);
            Mark(body, AttrIds::OMIT_END_TAG);
            Mark(body, AttrIds::XML_DUMMY_TAG);
            xmlDummy_ = true;
            flags_ &= ~ParseFlagXml;
            InsertRun(body, true);
            flags_ |= ParseFlagXml;
        }
    }
    TagId ruleId = RuleTagIdOfRun(run);
    bool refused = xml && body_ && structural;
    if (xml && !refused) {
        // XML content goes where it is written.
        AppendPlaced(run);
        return true;
    }

    // A link inside a link closes the outer one first.
    if (run->tagId == TagIds::A && IsElement(run) && run->GetAttrByName(u"HREF", nullptr)) {
        for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
            Run* a = *it;
            if (a->tagId != TagIds::A || !a->GetAttrByName(u"HREF", nullptr)) continue;
            int32_t code = 0;
            if (!fixInvalidNesting || !UnwindTag(a, &code, false))
                refused = true;
            else if (!Has(a, AttrIds::OMIT_START_TAG))
                Unmark(a, AttrIds::OMIT_END_TAG);  // a copy with no start tag gets no end tag either
            break;
        }
    }

    // A server-language tag that must live in a body implies one when neither
    // a body nor a head is open, wherever the tag rules would put it.
    auto needsBodyHook = DocumentModelHooks().isServerTagNeedingBody;
    bool needsBody = needsBodyHook && IsElement(run) && needsBodyHook(ruleId) && parentModel_ != TagIds::BODY &&
                     parentModel_ != TagIds::HEAD && !FindOpen(TagIds::BODY) && !FindOpen(TagIds::HEAD);
    if (!needsBody && !refused && IsAllowed(ruleId)) {
        AppendPlaced(run);
        return true;
    }

    if (needsBody || (!refused && allowImplied && rules_)) {
        TagId impliedId = needsBody ? TagIds::BODY : rules_->FindImpliedParent(docType_, CurrentModel(), ruleId);
        if (impliedId && std::find(deferredTags_.begin(), deferredTags_.end(), impliedId) != deferredTags_.end()) {
            // Not implied in this pass: the run stays where it was written.
            deferredHits_.push_back(impliedId);
            AppendPlaced(run);
            return true;
        }
        if (impliedId) {
            if (impliedId == TagIds::BODY && body_ && !FindOpen(TagIds::BODY)) {
                // End tags held back were read before this content: they are
                // placed before the body opens again around it.
                if (!replaying_ && !deferralStack_.empty() && run->kind != RunKindDirective &&
                    !IsWhitespaceText(run)) {
                    ReplayPending(nullptr);
                    return InsertRun(run, allowImplied);
                }
                // Content after the body was closed goes back into it.
                if (fixInvalidNesting) {
                    RebuildStackFrom(body_);
                } else {
                    // Without repair the end tags read so far stay where they
                    // were written, as markup inside the re-opened body.
                    Run* remembered = CurrentParent();
                    std::vector<Run*> wasOpen = open_;
                    RebuildStackFrom(body_);
                    for (Run* e = body_; e && e != parseParent_ && e != remembered; e = e->GetParent()) {
                        if (std::find(wasOpen.begin(), wasOpen.end(), e) != wasOpen.end()) continue;
                        if (!Has(e, AttrIds::OMIT_END_TAG)) {
                            const char16_t* name =
                                RunAuxAttrs::GetString(e->auxAttrs, AttrIds::ORIG_END_TAG_NAME, nullptr);
                            std::u16string text = u"</" + (name ? std::u16string(name) : DisplayName(e->tagId)) +
                                                  RunAuxAttrs::GetString(e->auxAttrs, AttrIds::END_TAG_TRAILER, u"") +
                                                  (Has(e, AttrIds::qzunclosed_end_tag) ? u"" : u">");
                            InsertInvalidMarkupRun(text, 6, nullptr, e->tagId, nullptr);
                            Mark(e, AttrIds::OMIT_END_TAG);
                            Unmark(e, AttrIds::qzunclosed_end_tag);
                        }
                        // What was read after the element (a head written
                        // after body content, say) goes into the body too,
                        // even when the element closed without an end tag:
                        // left behind it, it would be written before the
                        // content that follows it in the page.
                        while (Run* next = e->GetNextSibling()) {
                            next->Unlink();
                            Run::AppendChild(static_cast<RunList*>(body_), next);
                        }
                    }
                    RebuildStackFrom(body_);
                    if (remembered && remembered != body_ && remembered->GetAncestorLevel(body_) > 0)
                        RebuildStackFrom(remembered);
                }
                AppendPlaced(run);
                return true;
            }
            // The implied parent takes the run whatever its own parents turned out to be.
            if ((impliedId == TagIds::HTML || impliedId == TagIds::HEAD || impliedId == TagIds::BODY) &&
                ImplyAroundTemplateChain(impliedId)) {
                AppendPlaced(run);
                return true;
            }
            if (CreateImpliedElement(impliedId)) {
                AppendPlaced(run);
                return true;
            }
        }
    }

    if (!refused && fixInvalidNesting && (run->tagId == TagIds::BODY || run->tagId == TagIds::HEAD ||
                                          run->tagId == TagIds::HTML) && IsElement(run)) {
        Run* existing = run->tagId == TagIds::BODY ? body_ : run->tagId == TagIds::HEAD ? head_ : html_;
        if (existing) {
            // A second BODY (or HEAD, HTML) start tag adds to the one there is.
            RunAttrs::AddAll(existing->attrs, run->attrs);
            RunAuxAttrs::AddAll(existing->auxAttrs, run->auxAttrs);
            Unmark(existing, AttrIds::OMIT_START_TAG);
            Unmark(existing, AttrIds::OMIT_END_TAG);
            ForgetImplied(existing);
            if (warnWhenRewriting) Message(9312, DisplayName(run->tagId));
            rewritten = 1;
            Park(run);
            return true;
        }
    }

    if (!refused && fixInvalidNesting && MoveTemplateMarkerAboveHead(run)) return true;

    if (!refused && allowImplied) {
        // Close open elements until one takes the run (or implies a parent for it).
        size_t depth = open_.size();
        size_t found = depth;
        for (size_t i = depth; i > 0; --i) {
            Run* candidate = open_[i - 1];
            if (rules_ && rules_->IsStopTag(candidate->tagId)) break;
            TagId model = parentModel_;
            for (size_t j = i - 1; j > 0; --j)
                if (!(FlagsOf(open_[j - 1]->tagId) & TagRuleTransparent)) {
                    model = open_[j - 1]->tagId;
                    break;
                }
            if (!rules_ || rules_->IsCustomTag(ruleId) || rules_->IsAllowedIn(docType_, model, ruleId) ||
                rules_->FindImpliedParent(docType_, model, ruleId)) {
                found = i - 1;
                break;
            }
        }
        if (found < depth) {
            Run* x = open_[found];
            int32_t code = 0;
            bool closed;
            bool onlyTransparent = found + 1 < depth;
            for (size_t i = found + 1; i < depth && onlyTransparent; ++i)
                onlyTransparent = FlagsOf(open_[i]->tagId) & TagRuleTransparent;
            if ((FlagsOf(x->tagId) & TagRuleEndTagOptional) && onlyTransparent && deferralStack_.empty() &&
                open_[found + 1]->GetParent() == x && x->GetParent()) {
                // Only elements that leave the content model to their parent
                // stand in the way (server and custom tags): the element around
                // them closes, and they stay open after it.
                std::vector<Run*> above(open_.begin() + static_cast<std::ptrdiff_t>(found) + 1, open_.end());
                above.front()->Unlink();
                Run::InsertAfterInContainer(x->GetParent(), above.front(), x);
                open_.resize(found + 1);
                CloseCurrent(1, true);
                for (Run* r : above) Push(r);
                return InsertRun(run, true);
            }
            if (FlagsOf(x->tagId) & TagRuleEndTagOptional) {
                closed = true;
                while (open_.size() > found && closed) closed = CloseCurrent(1, true) != nullptr || open_.size() <= found;
            } else {
                closed = UnwindTag(x, &code, false);
            }
            if (closed && open_.size() <= found) {
                // Each retry stands on fewer open elements, so this ends.
                return InsertRun(run, true);
            }
        }
    }

    // Nowhere to go: kept as the markup it was.
    if (run->kind == RunKindText) {
        // Text keeps its place; only markup is refused.
        AppendPlaced(run);
        return true;
    }
    if (run->kind == RunKindEmptyTag || run->kind == RunKindTag || run->kind == RunKindObject) {
        ElementToInvalidMarkup(run, 3, nullptr);
        Park(run);
        return true;
    }
    Run::AppendChild(CurrentParent(), run);
    return true;
}

int32_t HTMLParserContext::GetUnwindPriority(Run* element) const {
    if (IsNamedAnchor(element)) return 10000;
    if (rules_ && rules_->IsCustomTag(element->tagId)) return rules_->IsTagLibraryCustomTag(element->tagId) ? 0 : 999999;
    if (element->tagId == TagIds::A) return 1;
    if (rules_ && rules_->IsInlineFormattingTag(element->tagId)) return 0;
    if (element->tagId == TagIds::CENTER) return 2;
    if (int k = rules_ ? rules_->TagGroupIndex(element->tagId) : 0) return 10000 + k;
    return 10000;
}

int HTMLParserContext::ComparePriorities(Run* a, Run* b) const {
    auto top = [](Run* r) {
        return r->tagId == TagIds::BODY || r->tagId == TagIds::HEAD || r->tagId == TagIds::HTML ||
               r->tagId == TagIds::VXTemplate_Editable || r->tagId == TagIds::VXTInstance_Editable;
    };
    if (top(a) || top(b)) return top(a) == top(b) ? 0 : top(a) ? 1 : -1;
    bool la = IsTagLibraryTagId(a->tagId, 0), lb = IsTagLibraryTagId(b->tagId, 0);
    if (la != lb) return la ? 1 : -1;
    int32_t pa = GetUnwindPriority(a), pb = GetUnwindPriority(b);
    return pa > pb ? 1 : pa < pb ? -1 : 0;
}

bool HTMLParserContext::IsLowerPriority(Run* e, Run* x) const {
    int32_t px = GetUnwindPriority(x);
    return px < 10000 && px <= GetUnwindPriority(e);
}

// Copies of the clones are opened in the current parent, outermost first.
// With copies given, the clones are kept for another use and the copies that
// were opened are handed back; otherwise the clones are destroyed.
bool HTMLParserContext::ReopenClones(std::vector<Run*>& clones, std::vector<Run*>* copies) {
    bool ok = true;
    // Copies are placed in the middle of an unwinding: nothing held back is
    // replayed before them.
    bool savedReplaying = replaying_;
    replaying_ = true;
    for (Run* clone : clones) {
        Run* copy = nullptr;
        if (FAILED(factory_->CloneRun(clone, &copy, 0, 0)) || !copy) {
            Message(9314, DisplayName(clone->tagId));
            ok = false;
            break;
        }
        // The copy has no start tag of its own in the source.
        Mark(copy, AttrIds::OMIT_START_TAG);
        Mark(copy, AttrIds::OMIT_END_TAG);
        InsertRun(copy, false);
        bool opened = !open_.empty() && open_.back() == copy;
        if (opened) implied_.push_back(copy);
        if (opened && !copies) containerStack_.push_back(copy);
        if (copies) copies->push_back(opened ? copy : nullptr);
    }
    replaying_ = savedReplaying;
    if (!copies) {
        for (Run* clone : clones) factory_->DestroyRun(clone);
        clones.clear();
    }
    return ok;
}

// Closes the innermost open element where it stands, writing no end tag for
// it: used while elements are closed and re-opened around a misnested end tag,
// whose own end tag comes later in the source.
void HTMLParserContext::CloseQuietly() {
    Run* top = Pop();
    if (!top) return;
    ForgetImplied(top);
    Mark(top, AttrIds::OMIT_END_TAG);
    rewritten = 1;
    MarkCollapsibleParagraph(top);
}

bool HTMLParserContext::MoveIntoClones(Run* x, RunList* target, std::vector<Run*>& clones) {
    while (!open_.empty() && open_.back() != target) CloseQuietly();
    RunList* oldParent = x->GetParent();
    x->Unlink();
    // A copy left with nothing wrote nothing and holds nothing: it goes. A
    // parent written in the source keeps its place, so that its start tag is
    // written where it was read.
    if (oldParent && oldParent != target && !oldParent->GetFirstChild() &&
        Has(oldParent, AttrIds::OMIT_START_TAG) && Has(oldParent, AttrIds::OMIT_END_TAG))
        Park(oldParent);
    std::vector<Run*> children;
    if (RunList* list = AsList(x))
        while (Run* child = list->RawFirstChild()) {
            child->Unlink();
            children.push_back(child);
        }
    Run::AppendChild(target, x);
    Push(x);
    if (Has(x, AttrIds::OMIT_START_TAG) && Has(x, AttrIds::OMIT_END_TAG)) implied_.push_back(x);
    std::vector<Run*> copies;
    bool ok = ReopenClones(clones, &copies);
    Run* innermost = x;
    for (Run* copy : copies)
        if (copy) innermost = copy;
    for (Run* child : children) Run::AppendChild(static_cast<RunList*>(innermost), child);
    // The copy of the element being closed takes its end tag.
    endTagHolder_ = !copies.empty() ? copies.front() : nullptr;
    return ok;
}

bool HTMLParserContext::IsBlocked(Run* element) const {
    for (Run* b : blocked_)
        for (Run* r = element; r; r = r->GetParent())
            if (r == b) return true;
    return false;
}

bool HTMLParserContext::QueueIfDeferred(Run* run) {
    if (replaying_ || deferralStack_.empty()) return false;
    if (run->kind != RunKindDirective && !(run->kind == RunKindText && IsWhitespaceText(run))) return false;
    PendingRecord* record = nullptr;
    if (!freeRecords_.empty()) {
        record = freeRecords_.back();
        freeRecords_.pop_back();
        *record = PendingRecord{};
    } else {
        recordStore_.push_back(std::make_unique<PendingRecord>());
        record = recordStore_.back().get();
    }
    record->kind = 1;
    record->waitsFor = deferralStack_.back();
    record->run = run;
    pendingRecords_.push_back(record);
    return true;
}

void HTMLParserContext::AppendPlaced(Run* run) {
    if (!replaying_ && !deferralStack_.empty() && run->kind != RunKindDirective && !IsWhitespaceText(run))
        ReplayPending(nullptr);
    Append(run);
}

bool HTMLParserContext::ReplayPending(Run* element) {
    bool all = element == nullptr;
    if (element && !fixInvalidNesting && !pendingRecords_.empty()) {
        // Without repair the held-back tags are read in source order: one
        // waiting for another element ahead of these brings all of them back.
        if (pendingRecords_.front()->waitsFor != element) {
            all = std::any_of(pendingRecords_.begin(), pendingRecords_.end(),
                              [&](const PendingRecord* r) { return r->waitsFor == element; });
        } else {
            bool other = false;
            for (const PendingRecord* r : pendingRecords_) {
                if (r->waitsFor != element) other = true;
                else if (other) all = true;
            }
        }
    }
    if (all)
        deferralStack_.clear();
    else
        deferralStack_.erase(std::remove(deferralStack_.begin(), deferralStack_.end(), element), deferralStack_.end());

    std::vector<PendingRecord*> chosen, kept;
    for (PendingRecord* r : pendingRecords_) (all || r->waitsFor == element ? chosen : kept).push_back(r);
    pendingRecords_ = kept;

    bool ok = true;
    bool savedReplaying = replaying_;
    replaying_ = true;
    for (PendingRecord* r : chosen) {
        if (r->kind == 0) {
            for (auto it = open_.rbegin(); it != open_.rend(); ++it) {
                auto b = std::find(blocked_.begin(), blocked_.end(), *it);
                if ((*it)->tagId == r->tagId && b != blocked_.end()) {
                    blocked_.erase(b);
                    break;
                }
            }
            const PendingRecord* savedRecord = replayed_;
            replayed_ = r;
            if (!CloseEndTag(r->tagId, r->spelling, r->trailer)) ok = false;
            replayed_ = savedRecord;
        } else if (r->run) {
            Run* run = r->run;
            r->run = nullptr;
            if (!InsertRun(run, true)) ok = false;
        }
        *r = PendingRecord{};
        freeRecords_.push_back(r);
    }
    replaying_ = savedReplaying;
    if (deferralStack_.empty()) {
        // Nothing is left to wait for: what is still held back is read now
        // rather than lost.
        if (!pendingRecords_.empty() && !ReplayPending(nullptr)) ok = false;
        blocked_.clear();
    }
    return ok;
}

void HTMLParserContext::ClearPending() {
    for (PendingRecord* r : pendingRecords_) {
        if (r->run) factory_->DestroyRun(r->run);
        *r = PendingRecord{};
        freeRecords_.push_back(r);
    }
    pendingRecords_.clear();
    deferralStack_.clear();
    blocked_.clear();
    replaying_ = false;
    replayed_ = nullptr;
    endTagHolder_ = nullptr;
    endTagLost_ = false;
}

bool HTMLParserContext::UnwindTag(Run* element, int32_t* outCode, bool explicitEnd, bool allowDeferral,
                                  Run** blocker) {
    if (outCode) *outCode = 0;
    if (blocker) *blocker = nullptr;
    // Asked only when something is open inside the element, which an end
    // tag closing the innermost element (the common case) never needs.
    bool inlineE = false, libraryE = false;
    if (!open_.empty() && open_.back() != element) {
        inlineE = rules_ && (rules_->IsInlineFormattingTag(element->tagId) || element->tagId == TagIds::CENTER);
        libraryE = IsLibraryTag(element);
    }
    // Elements whose end tag may be left out close quietly.
    while (!open_.empty() && open_.back() != element) {
        Run* top = open_.back();
        if (!(IsImpliedTop(top) || (FlagsOf(top->tagId) & TagRuleEndTagOptional))) break;
        if (libraryE && !IsLibraryTag(top)) {
            // A library tag's end tag does not close plain markup inside it on
            // its own: with repair it waits until that element has closed.
            if (fixInvalidNesting && blocker && !replaying_) {
                if (std::find(deferralStack_.begin(), deferralStack_.end(), top) == deferralStack_.end())
                    deferralStack_.push_back(top);
                *blocker = top;
                return false;
            }
            break;
        }
        if (inlineE) break;
        if (!CloseCurrent(1, true)) break;
    }
    while (!open_.empty() && open_.back() != element && open_.back()->tagId == EmbedId()) CloseCurrent(1, true);
    if (open_.empty()) return false;
    if (!IsOpen(element)) return false;

    if (!fixInvalidNesting && !deferralStack_.empty() && explicitEnd && !replaying_ && IsBlocked(element)) {
        // An end tag held back outside this element comes first. (A replayed
        // end tag is already read in source order.)
        TagId id = element->tagId;
        ReplayPending(nullptr);
        if (!IsOpen(element)) {
            Run* again = FindOpen(id);
            return again ? UnwindTag(again, outCode, explicitEnd, allowDeferral, blocker) : false;
        }
    }

    if (open_.back() == element) {
        if (explicitEnd && (element->tagId == TagIds::HEAD || element->tagId == TagIds::BODY ||
                            element->tagId == TagIds::HTML))
            Mark(element, AttrIds::KEEP_END_TAG_DURING_PARSING);
        CloseCurrent(explicitEnd ? 2 : 1, true);
        return true;
    }
    if (explicitEnd && std::find(implied_.begin(), implied_.end(), element) != implied_.end()) return false;

    if (rules_ && rules_->IsCustomTag(element->tagId) && !rules_->IsTagLibraryCustomTag(element->tagId)) {
        if (!deferralStack_.empty()) ReplayPending(nullptr);
        if (!IsOpen(element)) return false;
        ElementToInvalidMarkupInPlace(element, 1);
        if (outCode) *outCode = 1;
        return false;
    }

    // Without repair, and for an element the parse implied (which has no end
    // tag of its own to be closed by), the elements in the way are kept.
    if (!fixInvalidNesting || std::find(implied_.begin(), implied_.end(), element) != implied_.end()) {
        if (!fixInvalidNesting && allowDeferral && blocker && !replaying_) {
            // The elements in the way may all still be closed by what follows
            // (their end tag is optional, or they wait for a held-back end
            // tag themselves): the end tag waits for the outermost of them.
            Run* candidate = nullptr;
            for (auto it = open_.rbegin(); *it != element; ++it) {
                Run* r = *it;
                bool waits = (FlagsOf(r->tagId) & TagRuleEndTagOptional) ||
                             std::find(blocked_.begin(), blocked_.end(), r) != blocked_.end();
                if (!waits) {
                    candidate = nullptr;
                    break;
                }
                candidate = r;
            }
            if (candidate) {
                bool accepted = false;
                if (std::find(deferralStack_.begin(), deferralStack_.end(), candidate) == deferralStack_.end()) {
                    deferralStack_.push_back(candidate);
                    accepted = true;
                } else {
                    Run* top = deferralStack_.back();
                    for (Run* r = top; r && !accepted; r = r->GetParent()) accepted = r == candidate;
                }
                if (accepted) {
                    *blocker = candidate;
                    return false;
                }
            }
        }
        if (!deferralStack_.empty()) {
            ReplayPending(nullptr);
            if (!IsOpen(element)) return false;
            if (open_.back() == element) {
                CloseCurrent(explicitEnd ? 2 : 1, true);
                return true;
            }
        }
        // Without repair the elements in the way are kept as markup, unless one
        // of them outranks the element being closed.
        while (open_.back() != element) {
            for (auto it = open_.rbegin(); *it != element; ++it) {
                if (ComparePriorities(*it, element) > 0) {
                    ElementToInvalidMarkupInPlace(element, 1);
                    if (outCode) *outCode = 1;
                    return false;
                }
            }
            Run* top = open_.back();
            if (Has(top, AttrIds::OMIT_START_TAG)) {
                // Implied by the parse, it has no markup to be kept as: it
                // closes where it stands and keeps what it holds.
                CloseQuietly();
                continue;
            }
            int32_t code = IsTagLibraryTagId(element->tagId, 0) ? 2 : 1;
            size_t floor = static_cast<size_t>(OpenPlace(element) - open_.begin()) + 1;
            if (!NestToInvalidMarkup(floor, code, [](const HTMLParserContext&, const Run* e) {
                    return !Has(e, AttrIds::OMIT_START_TAG);
                }))
                ElementToInvalidMarkupInPlace(top, code);
            if (!IsOpen(element)) return false;
        }
        CloseCurrent(explicitEnd ? 2 : 1, true);
        return true;
    }

    if (element->tagId == TagIds::HEAD || element->tagId == TagIds::BODY || element->tagId == TagIds::HTML ||
        element->tagId == TagIds::TABLE || element->tagId == TagIds::TD || element->tagId == TagIds::TH ||
        element->tagId == TagIds::TR || IsNamedAnchor(element)) {
        while (open_.back() != element)
            if (!CloseCurrent(1, true)) return false;
        CloseCurrent(explicitEnd ? 2 : 1, true);
        return true;
    }

    int32_t priority = GetUnwindPriority(element);
    if (priority < 10000) return UnwindInline(element, explicitEnd, allowDeferral, blocker);

    // A block element: an outranking block in the way keeps it open; blocks
    // in the way that it outranks are kept as the markup they were, since
    // their own end tags come later in the page.
    std::vector<Run*> inTheWay(open_.rbegin(), std::find(open_.rbegin(), open_.rend(), element));
    for (Run* p : inTheWay) {
        if (GetUnwindPriority(p) < 10000 || IsNamedAnchor(p) || p->tagId == EmbedId()) continue;
        if (FlagsOf(p->tagId) & TagRuleEndTagOptional) continue;
        if (!IsOpen(p)) continue;
        if (ComparePriorities(p, element) > 0) {
            ElementToInvalidMarkupInPlace(element, 1);
            if (outCode) *outCode = 1;
            return false;
        }
        ElementToInvalidMarkupInPlace(p, IsTagLibraryTagId(element->tagId, 0) ? 2 : 1);
        if (!IsOpen(element)) return false;
    }
    // Close what is open inside the element; inline elements among them are
    // opened again after it.
    std::vector<Run*> clones;
    while (open_.back() != element) {
        Run* top = open_.back();
        bool reopen = GetUnwindPriority(top) < 10000 && !(FlagsOf(top->tagId) & TagRuleEndTagOptional);
        if (reopen) {
            Run* clone = nullptr;
            if (FAILED(factory_->CloneRun(top, &clone, 0, 0)) || !clone) {
                Message(9314, DisplayName(top->tagId));
                for (Run* c : clones) factory_->DestroyRun(c);
                return false;
            }
            clones.push_back(clone);
        }
        Pop();
        bool implied = Has(top, AttrIds::OMIT_START_TAG) || IsImpliedTop(top);
        ForgetImplied(top);
        if (!reopen && !implied && !(FlagsOf(top->tagId) & TagRuleEndTagOptional)) {
            // Its end tag is required: it is written where the element now ends.
            Unmark(top, AttrIds::OMIT_END_TAG);
        } else {
            Mark(top, AttrIds::OMIT_END_TAG);
        }
        rewritten = 1;
        MarkCollapsibleParagraph(top);
    }
    CloseCurrent(explicitEnd ? 2 : 1, false);
    std::reverse(clones.begin(), clones.end());
    bool hadClones = !clones.empty();
    bool ok = ReopenClones(clones);
    if (hadClones) {
        if (warnWhenRewriting) Message(9318, DisplayName(element->tagId));
        rewritten = 1;
    }
    return ok;
}

// An inline element closed by its end tag while other elements are open
// inside it: inline elements inside it are closed and opened again after
// it; blocks inside it are moved out of it, each holding a copy of it (and of
// the inline elements around them), so that no block stays inside an inline
// element. The source is kept as written: the copies write no start tag, and
// the end tag goes to the last copy of the element.
bool HTMLParserContext::UnwindInline(Run* element, bool explicitEnd, bool allowDeferral, Run** blocker) {
    Run* own = nullptr;
    if (FAILED(factory_->CloneRun(element, &own, 0, 0)) || !own) {
        Message(9314, DisplayName(element->tagId));
        return false;
    }
    RunList* target = element->GetParent();
    size_t at = static_cast<size_t>(OpenPlace(element) - open_.begin());
    std::vector<Run*> above(open_.begin() + static_cast<std::ptrdiff_t>(at) + 1, open_.end());
    Run* candidate = nullptr;
    for (Run* r : above)
        if (FlagsOf(r->tagId) & TagRuleEndTagOptional) {
            candidate = r;
            break;
        }
    if (candidate && allowDeferral && blocker && !replaying_) {
        // A paragraph or the like inside it may still be closed by what
        // follows; the end tag waits for that.
        if (std::find(deferralStack_.begin(), deferralStack_.end(), candidate) == deferralStack_.end())
            deferralStack_.push_back(candidate);
        factory_->DestroyRun(own);
        *blocker = candidate;
        return false;
    }
    open_.resize(at + 1);
    std::vector<Run*> clones{own};
    endTagHolder_ = nullptr;
    bool ok = true, moved = false;
    for (Run* x : above) {
        if (!ok) break;
        if (IsLowerPriority(element, x)) {
            Push(x);
            Run* clone = nullptr;
            if (FAILED(factory_->CloneRun(x, &clone, 0, 0)) || !clone) {
                Message(9314, DisplayName(x->tagId));
                ok = false;
                break;
            }
            clones.push_back(clone);
        } else {
            if (!MoveIntoClones(x, target, clones)) ok = false;
            moved = true;
            target = static_cast<RunList*>(x);
        }
    }
    if (!ok) {
        for (Run* c : clones) factory_->DestroyRun(c);
        endTagHolder_ = nullptr;
        return false;
    }
    while (!open_.empty() && open_.back() != target) CloseQuietly();
    factory_->DestroyRun(clones.front());
    clones.erase(clones.begin());
    bool reopened = !clones.empty();
    Run* holder = endTagHolder_;
    ok = ReopenClones(clones);
    endTagHolder_ = holder;
    endTagLost_ = moved && !holder;
    if (reopened || moved) {
        if (warnWhenRewriting) Message(9318, DisplayName(element->tagId));
        rewritten = 1;
    }
    (void)explicitEnd;
    return ok;
}

Run* HTMLParserContext::CloseCurrent(int how, bool warn) {
    if (open_.empty()) return nullptr;
    Run* element = open_.back();
    if (IsImpliedTop(element)) implied_.pop_back();
    bool byEndTag = how == 2;
    if (how == 1 && !(FlagsOf(element->tagId) & TagRuleEndTagOptional) && !Has(element, AttrIds::OMIT_START_TAG) &&
        !Has(element, AttrIds::OMIT_END_TAG)) {
        if (!fixInvalidNesting) {
            ElementToInvalidMarkupInPlace(element, 5);
            return nullptr;
        }
        if (warn && warnWhenRewriting) Message(9308, DisplayName(element->tagId));
        rewritten = 1;
        byEndTag = true;
    }
    if (!byEndTag) {
        if (Has(element, AttrIds::KEEP_END_TAG_DURING_PARSING)) {
            // Its end tag was read, maybe after the element had been closed.
        } else if (IsXhtml() && fixInvalidNesting && element->kind == RunKindTag &&
                   !Has(element, AttrIds::OMIT_START_TAG)) {
            // XHTML writes every end tag. Elements the parse implied have no
            // start tag, so they get no end tag either.
            Unmark(element, AttrIds::OMIT_END_TAG);
            rewritten = 1;
            if (warnWhenRewriting) Message(9320, u"HTMLParserContext::CloseCurrent() " + DisplayName(element->tagId));
        } else {
            Mark(element, AttrIds::OMIT_END_TAG);
        }
    } else {
        Unmark(element, AttrIds::OMIT_END_TAG);
    }
    Pop();
    if (element->tagId == TagIds::STYLE && styleTable) {
        // The style sheet it holds is read now that its text is complete.
        const DocumentModelServices& hooks = DocumentModelHooks();
        if (!(document_ && hooks.documentStylesSuppressed && hooks.documentStylesSuppressed(document_))) {
            if (hooks.computeRunStyleData) hooks.computeRunStyleData(styleTable, element);
            if (hooks.styleTableStyleElementClosed) hooks.styleTableStyleElementClosed(styleTable, element);
        }
    }
    MarkCollapsibleParagraph(element);
    if (!containerStack_.empty() && containerStack_.back() == element) {
        containerStack_.pop_back();
        // A copy that took nothing but white space was opened for nothing: it
        // goes, and the white space stays where it was. One closed by its own
        // end tag stays, so that the end tag is still written.
        bool blank = true;
        for (Run* c = element->GetFirstChild(); c && blank; c = c->GetNextSibling()) blank = IsWhitespaceText(c);
        if (blank && !byEndTag && Has(element, AttrIds::OMIT_START_TAG) && Has(element, AttrIds::OMIT_END_TAG)) {
            MoveChildrenAfter(element);
            ForgetImplied(element);
            Park(element);
        }
    }
    // End tags held back for this element are read now that it has closed.
    if (std::find(deferralStack_.begin(), deferralStack_.end(), element) != deferralStack_.end())
        ReplayPending(element);
    return element;
}

// A template instance or template marker read inside the head belongs around
// it: the head moves into the marker and stays open there.
bool HTMLParserContext::MoveTemplateMarkerAboveHead(Run* run) {
    if ((run->tagId != TagIds::VXTInstance_FileInstance && run->tagId != TagIds::VX_TEMPLATE) ||
        (run->kind != RunKindTag && run->kind != RunKindObject))
        return false;
    auto at = std::find_if(open_.rbegin(), open_.rend(), [](Run* r) { return r->tagId == TagIds::HEAD; });
    if (at == open_.rend()) return false;
    Run* head = *at;
    RunList* outer = head->GetParent();
    if (Has(head, AttrIds::OMIT_START_TAG) || !outer || outer == holding_) return false;
    std::vector<Run*> popped(std::prev(at.base()), open_.end());
    open_.erase(std::prev(at.base()), open_.end());
    head->Unlink();
    Run::AppendChild(outer, run);
    Run::AppendChild(static_cast<RunList*>(run), head);
    Push(run);
    for (Run* r : popped) Push(r);
    rewritten = 1;
    if (warnWhenRewriting) {
        auto byKey = DocumentModelHooks().getStringByKey;
        std::u16string format = byKey ? byKey("templates/parse/invalid position") : std::u16string();
        if (format.empty()) format = u"%s may not stand inside %s: the head was moved into it";
        std::u16string marker = DisplayName(TagIds::VXTInstance_FileInstance);
        std::u16string headName = DisplayName(TagIds::HEAD);
        LogMessage(u"HTMLParserContext::InsertRun", format.c_str(), marker.c_str(), headName.c_str());
    }
    return true;
}

void HTMLParserContext::ApplyStyleData(Run* element) {
    if (!styleTable) return;
    const DocumentModelServices& hooks = DocumentModelHooks();
    if (document_ && hooks.documentStylesSuppressed && hooks.documentStylesSuppressed(document_)) return;
    if (hooks.computeRunStyleData) hooks.computeRunStyleData(styleTable, element);
    if ((document_ && hooks.documentPositioningSuppressed && hooks.documentPositioningSuppressed(document_)) ||
        !hooks.resolveElementPositioning)
        return;
    switch (hooks.resolveElementPositioning(styleTable, element)) {
    case 1: Mark(element, AttrIds::ABSOLUTELY_POSITIONED); break;
    case 2: Mark(element, AttrIds::RELATIVELY_POSITIONED); break;
    default: break;
    }
}

void HTMLParserContext::MarkCollapsibleParagraph(Run* element) {
    bool pLike = IsParagraphLikeTag(element->tagId) ||
                 (element->tagId == FontId() && element->GetParent() && element->GetParent()->tagId == TagIds::TD);
    if (!pLike || Has(element, AttrIds::OMIT_END_TAG) || element->kind != RunKindTag) return;
    Run* entity = nullptr;
    for (Run* c = element->GetFirstChild(); c; c = c->GetNextSibling()) {
        if (IsWhitespaceText(c)) continue;
        const RunText* t = AsText(c);
        if (t && t->tagId == TextClassEntity && !entity) {
            std::u16string name = RunAuxAttrs::GetString(c->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"");
            if (name == u"&nbsp;" || name == u"&nbsp") {
                entity = c;
                continue;
            }
        }
        return;
    }
    if (!entity) {
        Mark(element, AttrIds::PARA_COLLAPSIBLE);
        return;
    }
    // Only white space besides: the generator writes the reference back itself.
    if (entity->GetNextSibling() || entity->GetPreviousSibling()) return;
    Mark(element, AttrIds::DBL_BYTE_NBSP, RunAuxAttrs::GetString(entity->auxAttrs, AttrIds::TEXT_ENTITY_NAME, u"&nbsp;"));
    entity->Unlink();
    factory_->DestroyRun(entity);
}

// ---------------------------------------------------------------------------
// End of parse, messages, encodings.

bool HTMLParserContext::EndParse() {
    bool ok = FlushText();
    if (pending_) {
        factory_->DestroyRun(pending_);
        pending_ = nullptr;
    }
    while (!open_.empty() && (FlagsOf(open_.back()->tagId) & TagRuleEndTagOptional)) CloseCurrent(1, true);
    // Without repair, what is still open and must have had an end tag is
    // kept as markup, as CloseCurrent keeps it.
    if (!fixInvalidNesting)
        NestToInvalidMarkup(0, 5, [](const HTMLParserContext& c, const Run* e) {
            return !(c.FlagsOf(e->tagId) & TagRuleEndTagOptional) && !Has(e, AttrIds::OMIT_START_TAG) &&
                   !Has(e, AttrIds::OMIT_END_TAG);
        });
    while (!open_.empty()) {
        size_t before = open_.size();
        CloseCurrent(1, true);
        if (open_.size() >= before) Pop();
    }
    // Whatever is still held back is read at the end of the page.
    if (!pendingRecords_.empty()) ReplayPending(nullptr);
    while (!open_.empty()) Pop();
    ClearPending();
    factory_->DestroyDescendants(holding_);
    implied_.clear();
    containerStack_.clear();
    unknownEmpty_.clear();
    invalidFromElements_.clear();
    return ok;
}

// ---------------------------------------------------------------------------
// After the parse.

// Markup kept as written inside a table, outside its cells, gets a cell (and a
// row) of its own that writes no tags, so that the table stays a table.
void HTMLParserContext::AddTableCellsAroundInvalidMarkup(Run* container, const std::vector<Run*>& made) {
    // Where an element stands: whether it lies under the container, and the
    // nearest table at or above it with the first cell and row met on the way
    // there. Kept for every element asked about, so that markup deep in a page
    // costs one walk up for all of it, not one for each piece.
    struct Place {
        bool under = false;
        Run* table = nullptr;
        Run* cell = nullptr;
        Run* row = nullptr;
    };
    std::unordered_map<const Run*, Place> places;
    std::vector<Run*> path;
    auto placeOf = [&](Run* element) {
        path.clear();
        Place place;
        for (Run* a = element; a; a = a->GetParent()) {
            if (a == container) {
                place.under = true;
                break;
            }
            if (auto known = places.find(a); known != places.end()) {
                place = known->second;
                break;
            }
            path.push_back(a);
        }
        for (auto it = path.rbegin(); it != path.rend(); ++it) {
            Run* a = *it;
            if (a->kind == RunKindTag) {
                if (a->tagId == TagIds::TABLE) {
                    place.table = a;
                    place.cell = place.row = nullptr;
                } else if (a->tagId == TagIds::TD || a->tagId == TagIds::TH) {
                    place.cell = a;
                } else if (a->tagId == TagIds::TR) {
                    place.row = a;
                }
            }
            places[a] = place;
        }
        return place;
    };
    // What was made may have been destroyed since, and its memory given to
    // other markup made later: keep each live one once, and only those the
    // parse left under the container.
    std::vector<Run*> found;
    found.reserve(made.size());
    for (Run* run : made)
        if (IsLiveRun(run) && run->kind == RunKindInvalidMarkup && placeOf(run->GetParent()).under) found.push_back(run);
    std::sort(found.begin(), found.end());
    found.erase(std::unique(found.begin(), found.end()), found.end());
    for (Run* markup : found) {
        // Cells added so far wrap other markup only: what stands above this
        // piece is as it was found.
        Place place = placeOf(markup->GetParent());
        Run* table = place.table;
        Run* cell = place.cell;
        Run* row = place.row;
        if (!table || cell) continue;
        RunTag* td = factory_->CreateTag(TagIds::TD, nullptr, nullptr);
        if (!td) return;
        Mark(td, AttrIds::OMIT_START_TAG);
        Mark(td, AttrIds::OMIT_END_TAG);
        Run* outer = td;
        if (!row) {
            RunTag* tr = factory_->CreateTag(TagIds::TR, nullptr, nullptr);
            if (!tr) {
                factory_->DestroyRun(td);
                return;
            }
            Mark(tr, AttrIds::OMIT_START_TAG);
            Mark(tr, AttrIds::OMIT_END_TAG);
            Run::AppendChild(tr, td);
            outer = tr;
        }
        Run::InsertAfterInContainer(markup->GetParent(), outer, markup);
        markup->Unlink();
        Run::AppendChild(td, markup);
    }
}

// Library items become object runs holding their content.
bool HTMLParserContext::ConvertLibraryItems(Run* container) {
    std::vector<Run*> items;
    std::vector<Run*> stack{container};
    while (!stack.empty()) {
        Run* r = stack.back();
        stack.pop_back();
        for (Run* c = r->GetFirstChild(); c; c = c->GetNextSibling()) {
            if (c->kind == RunKindTag && c->tagId == TagIds::LibItem) items.push_back(c);
            if (c->IsContainer()) stack.push_back(c);
        }
    }
    // Innermost first, so that an item inside an item is converted before its parent moves.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        Run* element = *it;
        RunObject* object = factory_->CreateObject(element->tagId, &element->attrs, &element->auxAttrs);
        if (!object) return false;
        Mark(object, AttrIds::GEN_OBJ_SUBRUNS);
        Run::InsertAfterInContainer(element->GetParent(), object, element);
        while (Run* child = element->RawFirstChild()) {
            child->Unlink();
            Run::AppendChild(object, child);
        }
        element->Unlink();
        factory_->DestroyRun(element);
    }
    return true;
}
