#include "DocumentModel/HTMLOutput.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/RunFinder.h"
#include "DocumentModel/ServerMarkup.h"
#include "DocumentModel/ServerMarkupMatch.h"
#include "DocumentModel/TagLibraryServices.h"
#include "TextUtil.h"

#include <algorithm>
#include <cstring>
#include <iterator>

int LiveViewGenerationCounter = 0;

namespace {

constexpr TagId kInstanceParam = 183;

const char16_t* Aux(const Run* r, AttrId key) { return RunAuxAttrs::GetString(r->auxAttrs, key, nullptr); }

bool IsJapaneseCodePage(int32_t cp) { return cp == 932 || cp == 50220 || cp == 51932; }

// Run::GetParentTag, with the source tree's links read in place.
Run* ParentTagOf(const Run* run) {
    if (TranslatedTreeMode == 1) return run->GetParentTag();
    for (Run* p = run->parent; p; p = p->parent)
        if (p->kind == RunKindTag) return p;
    return nullptr;
}

} // namespace

HTMLOutput::HTMLOutput(IHTMLFormatProfile* profile, const ITagRules* tagRules, const HTMLEntityEncoder* encoder,
                       const DocTypeSpec* docType, Options options)
    : profile_(profile), tagRules_(tagRules), encoder_(encoder), docType_(docType), options_(options) {
    ResetState();
}

HTMLOutput::~HTMLOutput() { DestroySyntheticRuns(); }

void HTMLOutput::DestroySyntheticRuns() {
    if (options_.runFactory)
        for (size_t i = 0; i < syntheticRuns_.Size(); ++i) options_.runFactory->DestroyRun(syntheticRuns_[i]);
    syntheticRuns_.Clear();
}

bool HTMLOutput::IsInlineElement(const Run* run) const {
    if (tagRules_ && tagRules_->IsBlockGroup(run->tagId)) return false;
    if (options_.styleResolver &&
        options_.styleResolver->GetElementDisplayKind(run) != IElementStyleResolver::DisplayInline)
        return false;
    return true;
}

namespace {
bool InGroup(const Run* r, std::initializer_list<TagId> ids) {
    for (TagId id : ids)
        if (r->tagId == id) return true;
    return false;
}
bool IsGfoutput(const Run* r) {
    static const TagId id = TagIdFromName(u"gfoutput", 0);
    return r->kind == RunKindTag && r->tagId == id;
}
bool HoldsDynamicContent(const Run* r) {
    static const TagId dynamic = TagIdFromName(u"vx_dynamic_content", 0);
    static const AttrId dynAttrs = AttrIdFromName(u"vxTranslatedValueDynAttrs", 0, 1);
    return r->tagId == dynamic || FindAttrHandle(dynAttrs, kNoAttrValue, r->attrs.entries) != kNoAttrValue;
}
} // namespace

void HTMLOutput::CollectEnclosingTags() {
    const std::initializer_list<TagId> lists = {TagIds::UL, TagIds::OL, TagIds::MENU, TagIds::DIR, TagIds::DL};
    const std::initializer_list<TagId> tableAndLayer = {TagIds::TABLE, TagIds::LAYER, TagIds::ILAYER};
    bool carryFlag = outputFlags_ & BlocksCarriedBySpans;
    bool blockCarry = false;
    if (carryFlag) {
        bool blocky = false;
        struct Finder : SmallTOCRunScanner {
            const ITagRules* rules;
            bool* found;
            int ScanTag(Run* r, int, int leaving, void*) override {
                if (!leaving && rules && (rules->IsBlockGroup(r->tagId) || rules->IsParagraphLike(r->tagId))) {
                    *found = true;
                    return 0;
                }
                return 1;
            }
        } finder;
        finder.rules = tagRules_;
        finder.found = &blocky;
        finder.Scan(range_);
        blockCarry = !blocky;
    }
    bool rangeDynamic = false;
    {
        struct Dyn : SmallTOCRunScanner {
            bool* found;
            int ScanTag(Run* r, int, int leaving, void*) override {
                if (!leaving && HoldsDynamicContent(r)) {
                    *found = true;
                    return 0;
                }
                return 1;
            }
            int ScanEmptyTag(Run* r, int k, int l, void* u) override { return ScanTag(r, k, l, u); }
        } dyn;
        dyn.found = &rangeDynamic;
        dyn.Scan(range_);
    }
    std::vector<Run*> pass0Open;
    auto keepOnly = [this](auto pred) {
        std::vector<Run*> keep;
        for (size_t i = 0; i < keptTags_.Size(); ++i)
            if (pred(keptTags_[i])) keep.push_back(keptTags_[i]);
        keptTags_.Clear();
        for (Run* r : keep) keptTags_.PushBack(r);
    };
    auto syntheticSpan = [this](Run* q) {
        const char16_t* cls = GetPooledString(FindAttrHandle(AttrIds::CLASS, kNoAttrValue, q->attrs.entries), u"");
        const char16_t* style = GetPooledString(FindAttrHandle(AttrIds::STYLE, kNoAttrValue, q->attrs.entries), u"");
        if ((!*cls && !*style) || !options_.runFactory) return;
        RunTag* span = options_.runFactory->CreateTag(TagIds::SPAN, nullptr, nullptr);
        if (!span) return;
        if (*cls) SetRunAttributeString(span->attrs, AttrIds::CLASS, cls);
        if (*style) SetRunAttributeString(span->attrs, AttrIds::STYLE, style);
        syntheticRuns_.PushBack(span);
        keptTags_.PushBack(span);
    };
    auto isSynthetic = [this](Run* r) {
        for (size_t i = 0; i < syntheticRuns_.Size(); ++i)
            if (syntheticRuns_[i] == r) return true;
        return false;
    };
    for (int pass = 0; pass < 2; ++pass) {
        DestroySyntheticRuns();
        openTags_.Clear();
        closeTags_.Clear();
        keptTags_.Clear();
        RunPtrVector::PushEnclosingTags(openTags_, range_.start);
        RunPtrVector::PushEnclosingTags(closeTags_, range_.end);
        while (openTags_.Size() && closeTags_.Size() && openTags_.Back() == closeTags_.Back()) {
            Run* q = openTags_.Back();
            openTags_.PopBack();
            closeTags_.PopBack();
            bool innermostCommon = !(openTags_.Size() && closeTags_.Size() && openTags_.Back() == closeTags_.Back());
            bool qInline = IsInlineElement(q);
            bool paragraphLike = tagRules_ && tagRules_->IsParagraphLike(q->tagId);
            if (InGroup(q, tableAndLayer)) {
                keepOnly([](Run* r) { return IsGfoutput(r); });
            } else if (pass == 1 && (!qInline || paragraphLike)) {
                keepOnly([&](Run* r) { return !isSynthetic(r); });
            }
            bool flow = tagRules_ && tagRules_->IsFlowContainer(q->tagId);
            bool list = InGroup(q, lists);
            if (!flow || list) {
                if (!qInline) keepOnly([](Run* r) { return InTagList(r->tagId, InlineTags()) || IsGfoutput(r); });
                bool inlineQ = InTagList(q->tagId, InlineTags());
                if (q->tagId == TagIds::SPAN) inlineQ = qInline;
                bool retained = !(outputFlags_ & OnlyInlineEnclosingTags) || (inlineQ && q->tagId != TagIds::SPAN) ||
                                (list && innermostCommon);
                if (retained) {
                    keptTags_.PushBack(q);
                } else {
                    if (pass == 1 && ((blockCarry && (!qInline || paragraphLike)) || (q->tagId == TagIds::SPAN && qInline)))
                        syntheticSpan(q);
                    if (pass == 1 && IsGfoutput(q)) {
                        bool dynamic = rangeDynamic;
                        for (Run* r : pass0Open)
                            if (!dynamic && r->GetAncestorLevel(q) > 0 && HoldsDynamicContent(r)) dynamic = true;
                        if (dynamic && options_.runFactory) {
                            RunTag* bare = options_.runFactory->CreateTag(q->tagId, nullptr, nullptr);
                            if (bare) {
                                syntheticRuns_.PushBack(bare);
                                keptTags_.PushBack(bare);
                            }
                        }
                    }
                }
            } else {
                keepOnly([](Run* r) { return InTagList(r->tagId, InlineTags()) || IsGfoutput(r); });
                if (pass == 1 && blockCarry && (!qInline || paragraphLike)) syntheticSpan(q);
            }
        }
        while (Run* r = keptTags_.Back()) {
            keptTags_.PopBack();
            openTags_.PushBack(r);
            closeTags_.PushBack(r);
        }
        if (pass == 0)
            for (size_t i = 0; i < openTags_.Size(); ++i) pass0Open.push_back(openTags_[i]);
    }
    closeTags_.Reverse();
}

void HTMLOutput::ResetState() {
    if (++factsStamp_ == 0) {
        for (TagFacts& f : tagFacts_) f.stamp = 0;
        for (AttrFacts& f : attrFacts_) f.stamp = 0;
        factsStamp_ = 1;
    }
    xhtml_ = -1;
    lastStart_.run = nullptr;
    std::memset(charKind_, CharUnknown, sizeof charKind_);
    currentElement_ = nullptr;
    currentTagName_ = nullptr;
    currentTagFlags_ = 0;
    lockDepth_ = 0;
    int32_t type = 3338;
    if (profile_) profile_->GetLineBreakType(&type);
    lineBreak_ = type == 10 ? u"\n" : type == 13 ? u"\r" : u"\r\n";
}

bool HTMLOutput::IsXhtml() const {
    if (xhtml_ < 0) xhtml_ = docType_ && docType_->IsXhtmlDocument() ? 1 : 0;
    return xhtml_ == 1;
}

void HTMLOutput::FlushPending() {
    text_->append(pending_, pendingCount_);
    pendingCount_ = 0;
}

const HTMLOutput::TagFacts& HTMLOutput::FillFacts(TagFacts& f, TagId id) {
    static const TagId font = TagIdFromName(u"FONT", 0);
    f.stamp = factsStamp_;
    f.id = id;
    f.name = nullptr;
    uint32_t flags = 0;
    if (profile_) profile_->GetTagNameAndFlags(docType_, id, &f.name, &flags);
    if (!f.name) f.name = TagIdToMarkupName(id);
    f.ruleFlags = tagRules_ ? tagRules_->TagFlags(docType_, id) : 0;
    // The tags IsEmptyParagraph can accept; the rest need not be asked.
    f.mayBeEmptyParagraph = InTagList(id, ParagraphTags()) || id == font;
    return f;
}

const HTMLOutput::AttrFacts& HTMLOutput::FillFacts(AttrFacts& f, TagId tagId, AttrId id) {
    f.stamp = factsStamp_;
    f.tagId = tagId;
    f.id = id;
    f.name = nullptr;
    f.encodeFlag = 0;
    if (profile_) profile_->GetAttrName(docType_, tagId, id, &f.name, &f.encodeFlag);
    if (!f.name) f.name = AttrNameFromId(id);
    if (!f.name) f.name = u"";
    f.translatedValue = IsTranslatedValueAttrId(id);
    f.liveEditTagId = dmtext::EqualNoCase(f.name, u"data_liveedit_tagid");
    f.flag = tagRules_ && tagRules_->IsFlagAttribute(tagId, id);
    f.link = tagRules_ && tagRules_->IsLinkAttribute(tagId, id);
    return f;
}

void HTMLOutput::SetCurrentElement(Run* run) {
    currentElement_ = run;
    currentTagName_ = nullptr;
    currentTagFlags_ = 0;
    if (!run) return;
    const TagFacts& f = FactsOf(run->tagId);
    currentTagName_ = f.name;
    currentTagFlags_ = f.ruleFlags;
}

// ---------------------------------------------------------------- writing

bool HTMLOutput::WriteString(const char16_t* text, int flag) {
    if (!text) return true;
    if (text_) {
        // Names and short values mostly: copied as they are read.
        for (const char16_t* p = text; *p; ++p) PendChar(*p, flag);
        return true;
    }
    // Stretches without line ends go out whole.
    const char16_t* start = text;
    const char16_t* p = text;
    for (; *p; ++p) {
        if (*p != u'\r' && *p != u'\n') continue;
        if (!PutRun(start, static_cast<size_t>(p - start), flag)) return false;
        if (*p == u'\n' && !PutRun(lineBreak_.data(), lineBreak_.size(), flag)) return false;
        start = p + 1;
    }
    return PutRun(start, static_cast<size_t>(p - start), flag);
}

bool HTMLOutput::WriteSpan(const char16_t* text, int64_t count, int flag) {
    if (text_ && count <= 64) {
        for (int64_t i = 0; i < count; ++i) PendChar(text[i], flag);
        return true;
    }
    int64_t start = 0;
    for (int64_t i = 0; i < count; ++i) {
        char16_t c = text[i];
        if (c != u'\r' && c != u'\n') continue;
        if (!PutRun(text + start, static_cast<size_t>(i - start), flag)) return false;
        if (c == u'\n' && !PutRun(lineBreak_.data(), lineBreak_.size(), flag)) return false;
        start = i + 1;
    }
    return count <= start || PutRun(text + start, static_cast<size_t>(count - start), flag);
}

uint8_t HTMLOutput::ClassifyChar(char16_t c, bool scanServerMarkup) {
    const char16_t* name = encoder_ ? encoder_->EntityNameFor(c) : nullptr;
    charEntity_[c] = name;
    // Written as it is: no line end, no entity, no reference to keep, and no
    // server markup can start with it.
    bool asIs = !name && c != u'\r' && c != u'\n' && c != u'&' &&
                !(scanServerMarkup && (c == u'<' || c == u'#' || DirectiveStartTable().RootHasEntry(c)));
    return charKind_[scanServerMarkup][c] = asIs ? CharAsIs : CharLooked;
}

int64_t HTMLOutput::ServerMarkupAt(const Run* run, const char16_t* text, int64_t i, int64_t count,
                                   int64_t lastClose) const {
    if (int64_t n = ServerMarkupLengthAt(text, i, count)) return n;
    // A server tag needs a '>' after it; past the last one none can start, so
    // a long value full of '<' is not read to its end again and again.
    if (text[i] == u'<') return i < lastClose ? MatchServerTagAt(text, i, count) : 0;
    if (text[i] == u'#') return MatchServerExpressionAt(run, text, i, count);
    return 0;
}

bool HTMLOutput::WriteEncoded(const Run* run, const char16_t* text, int64_t count, bool scanServerMarkup,
                              bool keepReferences) {
    if (outputFlags_ & NoEntityEncoding) return WriteChars(text, count);
    int64_t lastClose = scanServerMarkup ? count : 0;
    while (lastClose > 0 && text[lastClose - 1] != u'>') --lastClose;
    const bool scan = scanServerMarkup && !(outputFlags_ & NoServerMarkupScan);
    uint8_t* kinds = charKind_[scan];
    // Characters written as they are gather into one stretch, put out whole
    // before anything written otherwise.
    int64_t plain = 0;
    auto flush = [&](int64_t end) { return PutRun(text + plain, static_cast<size_t>(end - plain), 0); };
    for (int64_t i = 0; i < count; ++i) {
        // Characters written as they are, the bulk of any text, in a tight loop.
        const int64_t end = count;
        const char16_t* const chars = text;
        while (i < end && chars[i] < 256 && kinds[chars[i]] == CharAsIs) ++i;
        if (i == end) break;
        char16_t c = text[i];
        if (c < 256 && kinds[c] == CharUnknown && ClassifyChar(c, scan) == CharAsIs) continue;
        if (scan) {
            if (int64_t n = ServerMarkupAt(run, text, i, count, lastClose - 1)) {
                if (!flush(i) || !WriteSpan(text + i, n, 0)) return false;
                i += n - 1;
                plain = i + 1;
                continue;
            }
        }
        if (c == u'\n' || c == u'\r') {
            if (!flush(i)) return false;
            if (c == u'\n' && !PutRun(lineBreak_.data(), lineBreak_.size(), 0)) return false;
            plain = i + 1;
            continue;
        }
        if (c == u'&' && keepReferences) {
            // A reference already written stays as it is.
            int64_t j = i + 1;
            bool reference = false;
            if (j < count && text[j] == u'#') {
                int64_t k = j + 1;
                while (k < count && text[k] >= u'0' && text[k] <= u'9') ++k;
                reference = k > j + 1;
            } else {
                int64_t k = j;
                while (k < count && text[k] != u';') ++k;
                reference = k < count && k > j && encoder_ &&
                            encoder_->IsKnownEntityName(std::u16string(text + j, static_cast<size_t>(k - j)));
            }
            if (reference) continue;
        }
        const char16_t* name = c < 256 ? charEntity_[c] : encoder_ ? encoder_->EntityNameFor(c) : nullptr;
        if (name) {
            if (!flush(i) || !Put(u'&', 0) || !WriteString(name, 0) || !Put(u';', 0)) return false;
            plain = i + 1;
        }
    }
    return flush(count);
}

bool HTMLOutput::OutputNonBreakingSpace() {
    if (encoder_ && IsJapaneseCodePage(encoder_->CodePage()) && options_.fullWidthSpace) return Put(0x3000, 0);
    return WriteString(u"&nbsp;", 0);
}

// ---------------------------------------------------------------- the range

void HTMLOutput::CollectBalancingTags() {
    openTags_.Clear();
    closeTags_.Clear();
    RunPtrVector::PushEnclosingTags(openTags_, range_.start);
    RunPtrVector::PushEnclosingTags(closeTags_, range_.end);
    while (openTags_.Size() && closeTags_.Size() && openTags_.Back() == closeTags_.Back()) {
        openTags_.PopBack();
        closeTags_.PopBack();
    }
    closeTags_.Reverse();
}

bool HTMLOutput::OutputRange(const RunRange& range, IKorbaStream* stream, uint32_t outputFlags,
                             std::set<std::u16string>* classNames) {
    if (!stream) return false;
    ResetState();
    range_ = range;
    stream_ = stream;
    text_ = stream->PlainText();
    pendingCount_ = 0;
    // Whatever way the writing ends, what waits goes to the string, and later
    // calls write through the stream.
    struct PendingGuard {
        HTMLOutput* out;
        ~PendingGuard() {
            if (out->text_) out->FlushPending();
            out->text_ = nullptr;
        }
    } pendingGuard{this};
    outputFlags_ = outputFlags;
    if (Run* c = range.start.GetContainer(); c && c->kind == RunKindTag) SetCurrentElement(c);
    if (outputFlags & WriteEnclosingTags) {
        CollectEnclosingTags();
    } else if (outputFlags & WriteBalancingTags) {
        CollectBalancingTags();
    } else {
        openTags_.Clear();
        closeTags_.Clear();
    }
    if (classNames) {
        for (RunPtrVector* v : {&openTags_, &closeTags_})
            for (size_t i = 0; i < v->Size(); ++i)
                if (const char16_t* cls = GetPooledString(FindAttrHandle(AttrIds::CLASS, kNoAttrValue, (*v)[i]->attrs.entries), nullptr);
                    cls && *cls)
                    classNames->insert(cls);
    }
    while (Run* r = openTags_.Back()) {
        openTags_.PopBack();
        if (!OutputTag(r, 0)) return false;
    }
    auto visit = [this](Run* r, int leaving) -> int {
        switch (r->kind) {
        case RunKindText: return OutputText(r) ? 1 : 0;
        case RunKindDirective: return OutputDirective(r) ? 1 : 0;
        case RunKindEmptyTag:
        case RunKindTag: return OutputTag(r, leaving) ? 1 : 0;
        case RunKindInvalidMarkup: return OutputInvalidMarkup(r) ? 1 : 0;
        case RunKindObject:
            if (RunAuxAttrs::Has(r->auxAttrs, 385)) return OutputTag(r, leaving) ? 1 : 0;  // {GEN-OBJ-SUBRUNS}
            if (leaving) return 1;
            return OutputTag(r, 0) ? 2 : 0;
        default: return 1;
        }
    };
    if (RunScanner::WalkForward(range, visit, RunScanner::FetchForWriting) != 0) return false;
    bool ok = true;
    while (ok && closeTags_.Size()) {
        Run* r = closeTags_.Back();
        closeTags_.PopBack();
        ok = OutputTag(r, 1);
    }
    return ok;
}

// ---------------------------------------------------------------- runs

bool HTMLOutput::OutputText(Run* run) {
    if (runStartOffsets_)
        if (int64_t offset = Offset(); offset >= 0) runStartOffsets_->push_back(static_cast<int32_t>(offset));
    if (InStrippedLock()) return true;
    RunText* t = AsText(run);
    const char16_t* chars = nullptr;
    int64_t count = 0;
    if (run != range_.start.run && run != range_.end.run) {
        // The whole text: what the span of a run inside the range comes to.
        chars = t->length > 0 ? t->text : nullptr;
        count = chars ? t->length : 0;
    } else {
        int64_t start = 0, length = -1;
        RunRange::GetSpanInRun(range_, run, &start, &length);
        count = t->GetTextSpan(start, &chars, length);
    }
    if (count <= 0 || !chars) return true;
    bool raw = (outputFlags_ & NoEntityEncoding) || (currentTagFlags_ & (TagRuleUnparsedText | TagRuleRawText)) ||
               RunAuxAttrs::Has(run->auxAttrs, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING);
    if (raw) return WriteChars(chars, count);
    if (run->tagId == TextClassEntity)
        if (const char16_t* name = Aux(run, AttrIds::TEXT_ENTITY_NAME)) return WriteString(name, 0);
    return WriteEncoded(run, chars, count, false, false);
}

std::u16string HTMLOutput::WrapXmlDeclarationAsPhpEcho(const std::u16string& text) {
    std::u16string t = text;
    if (t.compare(0, 2, u"<?") != 0) t = u"<?" + t;
    if (t.size() < 2 || t.compare(t.size() - 2, 2, u"?>") != 0) t += u"?>";
    std::u16string escaped;
    for (char16_t c : t) {
        if (c == u'"') escaped.push_back(u'\\');
        escaped.push_back(c);
    }
    size_t gt = escaped.rfind(u'>');
    if (gt != std::u16string::npos) escaped.resize(gt);
    return u"<?php echo \"" + escaped + u"\".\">\"; ?>";
}

bool HTMLOutput::OutputDirective(Run* run) {
    if (InStrippedLock()) return true;
    if (!options_.writeDirectives) return WriteString(u"<qz-delim>", 0);
    auto* d = static_cast<RunDirective*>(run);
    int64_t start = 0, length = -1;
    RunRange::GetSpanInRun(range_, run, &start, &length);
    const char16_t* chars = nullptr;
    int64_t count = d->GetTextSpan(start, &chars, length);
    std::u16string text = count > 0 && chars ? std::u16string(chars, static_cast<size_t>(count)) : std::u16string();
    uint16_t kind = run->tagId;
    if (kind <= 2) {
        if (!Put(u'<', 0) || !Put(kind == 2 ? u'?' : u'!', 0) || !WriteString(text, 0)) return false;
        if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::UNCLOSED_DIRECTIVE)) return true;
        if (kind == 2 && !Put(u'?', 0)) return false;
        return Put(u'>', 0);
    }
    static const TagId phpXml = TagIdFromName(u"{#XDIRECTIVE-php_xml}", 0);
    if (kind == phpXml) text = WrapXmlDeclarationAsPhpEcho(text);
    return WriteString(text, 0);
}

bool HTMLOutput::OutputInvalidMarkup(Run* run) {
    if (InStrippedLock()) return true;
    auto* m = static_cast<RunInvalidMarkup*>(run);
    int64_t offset = invalidMarkupSpans_ ? Offset() : -1;
    if (invalidMarkupSpans_ && offset >= 0 && IsInvalidMarkupHighlighted(run->tagId, m->code))
        invalidMarkupSpans_->emplace_back(static_cast<int32_t>(offset), static_cast<int32_t>(offset + m->text.size()));
    return WriteString(m->text, 0);
}

bool HTMLOutput::OutputAttributeAsWritten(Run* run, const char16_t* written, const char16_t* value,
                                          const char16_t* translatedValue, TagId tagId, AttrId attrId) {
    if (!written) return false;
    std::u16string_view w(written);
    char16_t last = w.empty() ? 0 : w.back();
    if (text_) {
        // No marks to place: the written form goes out in one piece.
        if (!WriteSpan(written, static_cast<int64_t>(w.size()), 0)) return false;
        if (!dmtext::WrittenFormTakesValue(w)) return true;
    } else {
        size_t lead = 0;
        while (lead < w.size() && dmtext::IsReaderSpace(w[lead])) ++lead;
        if (!WriteChars(written, static_cast<int64_t>(lead))) return false;
        auto span = [&](size_t from, size_t to) { return WriteSpan(written + from, static_cast<int64_t>(to - from), 0); };
        if (!dmtext::WrittenFormTakesValue(w)) {
            Mark(2);
            if (!span(lead, w.size())) return false;
            Mark(3);
            return true;
        }
        size_t eq = w.rfind(u'=');
        size_t nameEnd = eq == std::u16string_view::npos ? w.size() : eq;
        Mark(2);
        if (!span(lead, nameEnd)) return false;
        Mark(3);
        if (nameEnd < w.size() && !span(nameEnd, w.size())) return false;
        Mark(4);
    }
    bool ok;
    if (translatedValue) {
        ok = WriteString(translatedValue, 1);
    } else {
        const char16_t* v = value ? value : u"";
        bool encode = IsXhtml() || (options_.encodeAttrValues && !FactsOf(tagId, attrId).link);
        ok = encode ? WriteEncoded(run, v, static_cast<int64_t>(dmtext::Length(v)), true, true) : WriteString(v, 1);
    }
    if (!ok) return false;
    Mark(5);
    if (last == u'"' || last == u'\'') return Put(last, 0);
    return true;
}

bool HTMLOutput::WriteAttribute(Run* run, AttrId id, AttrValueHandle valueHandle, AttrValueHandle translatedHandle) {
    const AttrFacts& facts = FactsOf(run->tagId, id);
    if (facts.translatedValue) {
        if (!options_.writeTranslatedValueAttrs) return true;
        const char16_t* name = AttrNameFromId(id);
        if (!Put(u' ', 0)) return false;
        Mark(2);
        if (!WriteString(name ? name : u"", 0)) return false;
        Mark(3);
        if (!WriteString(u"=\"", 0)) return false;
        Mark(4);
        if (!WriteString(GetPooledString(valueHandle, u""), 0)) return false;
        Mark(5);
        return Put(u'"', 0);
    }
    const char16_t* name = facts.name;
    const int32_t encodeFlag = facts.encodeFlag;
    const char16_t* value = options_.useTranslatedValues ? run->GetAttr(id, u"", false)
                                                          : GetPooledString(valueHandle, u"");
    if (options_.dropLiveEditTagIds && !options_.showLiveEditTagIds && !options_.temporaryPreviewDocument &&
        facts.liveEditTagId)
        return true;
    if (const char16_t* written = Aux(run, id)) {
        const char16_t* translated = options_.useTranslatedValues ? run->GetAttr(id, nullptr, true)
                                                                  : GetPooledString(translatedHandle, nullptr);
        return OutputAttributeAsWritten(run, written, value, translated, run->tagId, id);
    }
    const bool flag = facts.flag;
    bool plainHtml = !IsXhtml();
    if (flag && plainHtml && options_.minimizeFlagAttrs) {
        if (!Put(u' ', 0)) return false;
        Mark(2);
        if (!WriteString(name, 0)) return false;
        Mark(3);
        return true;
    }
    const char16_t* translated = GetPooledString(translatedHandle, nullptr);
    if (options_.useTranslatedValues)
        if (const char16_t* t = run->GetAttr(id, nullptr, true)) translated = t;
    if (!Put(u' ', 0)) return false;
    Mark(2);
    if (!WriteString(name, 0)) return false;
    Mark(3);
    if (!WriteString(u"=\"", 0)) return false;
    Mark(4);
    bool ok;
    if (translated && translatedHandle != kNoAttrValue) {
        ok = WriteString(translated, 1);
    } else if (flag && !plainHtml) {
        ok = WriteString(name, 1);
    } else {
        bool encode = encodeFlag == 1 ||
                      (encodeFlag != 2 && options_.encodeAttrValues &&
                       (IsXhtml() || !facts.link));
        ok = encode ? WriteEncoded(run, value, static_cast<int64_t>(dmtext::Length(value)), true, true)
                    : WriteString(value, 1);
    }
    if (!ok) return false;
    Mark(5);
    return Put(u'"', 0);
}

namespace {
// The attribute order of a tag library's entry.
struct LibraryDefinition : ITagDefinition {
    const TagLibraryTag* tag;
    std::vector<std::u16string> AttributeNamesInOrder() const override {
        std::vector<std::u16string> names;
        for (const TagLibraryAttribute& a : tag->attributes) names.push_back(a.name);
        return names;
    }
};
} // namespace

// The auxiliary values a tag is written from, found in one walk of its list
// (the first pair of a key counts, as for a single lookup).
struct HTMLOutput::TagAux {
    bool cdata = false, omitStart = false, omitEnd = false, unclosed = false;
    const char16_t* startName = nullptr;
    const char16_t* endName = nullptr;
    const char16_t* startTrailer = nullptr;
    const char16_t* endTrailer = nullptr;

    explicit TagAux(const Run* run) {
        bool seenStartName = false, seenEndName = false, seenStartTrailer = false, seenEndTrailer = false,
             seenUnclosed = false;
        auto text = [](const uint64_t* p, bool& seen, const char16_t*& out) {
            if (!seen) out = GetAuxPooledString(p[1], nullptr);
            seen = true;
        };
        RunAuxAttrs::ForEachPair(run->auxAttrs.pairs, [&](const uint64_t* p) {
            uint64_t k = p[0];
            // Most pairs hold attributes' written forms; one test passes them by.
            constexpr uint64_t lo = AttrIds::END_TAG_TRAILER, hi = AttrIds::XML_CDATA_TAG;
            static_assert(AttrIds::OMIT_START_TAG >= lo && AttrIds::OMIT_START_TAG <= hi &&
                          AttrIds::OMIT_END_TAG >= lo && AttrIds::OMIT_END_TAG <= hi &&
                          AttrIds::ORIG_START_TAG_NAME >= lo && AttrIds::ORIG_START_TAG_NAME <= hi &&
                          AttrIds::ORIG_END_TAG_NAME >= lo && AttrIds::ORIG_END_TAG_NAME <= hi &&
                          AttrIds::START_TAG_TRAILER >= lo && AttrIds::START_TAG_TRAILER <= hi);
            if ((k < lo || k > hi) && k != AttrIds::qzunclosed_end_tag) return;
            if (k == AttrIds::XML_CDATA_TAG) cdata = true;
            else if (k == AttrIds::OMIT_START_TAG) omitStart = true;
            else if (k == AttrIds::OMIT_END_TAG) omitEnd = true;
            else if (k == AttrIds::ORIG_START_TAG_NAME) text(p, seenStartName, startName);
            else if (k == AttrIds::ORIG_END_TAG_NAME) text(p, seenEndName, endName);
            else if (k == AttrIds::START_TAG_TRAILER) text(p, seenStartTrailer, startTrailer);
            else if (k == AttrIds::END_TAG_TRAILER) text(p, seenEndTrailer, endTrailer);
            else if (k == AttrIds::qzunclosed_end_tag && !seenUnclosed) {
                const char16_t* v = GetAuxPooledString(p[1], nullptr);
                unclosed = v && dmtext::EqualNoCase(v, u"true");
                seenUnclosed = true;
            }
        });
    }
};

void HTMLOutput::EndTagForm::Take(const Run* r, const TagAux& aux) {
    // Field by field: a copy of a whole just written in pieces waits for them.
    run = r;
    cdata = aux.cdata;
    omitEnd = aux.omitEnd;
    unclosed = aux.unclosed;
    name = aux.endName;
    trailer = aux.endTrailer;
}

bool HTMLOutput::OutputTag(Run* run, int leaving) {
    if (!leaving && (tagStartOffsets_ || runStartOffsets_)) {
        if (int64_t offset = Offset(); offset >= 0) {
            if (tagStartOffsets_) (*tagStartOffsets_)[run] = static_cast<int32_t>(offset);
            if (runStartOffsets_) runStartOffsets_->push_back(static_cast<int32_t>(offset));
        }
    }
    if ((outputFlags_ & SkipInstanceParams) && run->tagId == kInstanceParam) return true;
    if (options_.stripLockedRegions) {
        if (run->tagId == TagIds::VX_BEGINLOCK && !leaving) {
            bool ok = true;
            if (lockDepth_ == 0) {
                const char16_t* orig = GetPooledString(FindAttrHandle(AttrIds::ORIG, kNoAttrValue, run->attrs.entries), nullptr);
                if (orig) ok = options_.writeDirectives ? WriteString(dmtext::DecodeLockOrig(orig), 0) : WriteString(u"<qz-delim>", 0);
            }
            ++lockDepth_;
            return ok;
        }
        if (run->tagId == TagIds::VX_BEGINLOCK) return true;
        if (run->tagId == TagIds::VX_ENDLOCK && lockDepth_ > 0) {
            if (!leaving) --lockDepth_;
            return true;
        }
        if (lockDepth_ > 0) return true;
    }
    if (run != currentElement_) SetCurrentElement(run);

    if (leaving) {
        // An element holding nothing but text ends right after its start was
        // written: the answers read for the start serve.
        EndTagForm read;
        if (lastStart_.run != run) read.Take(run, TagAux(run));
        const EndTagForm& end = lastStart_.run == run ? lastStart_ : read;
        bool ok = true;
        if (end.cdata) {
            // A section the page left open at its end stays open.
            if (!end.omitEnd) ok = WriteString(u"]]>", 0);
        } else if (run->kind != RunKindEmptyTag && !end.omitEnd) {
            const char16_t* endName = end.name;
            ok = Put(u'<', 0);
            if (ok && !(endName && *endName && !HTMLParser::IsNameStart(endName[0]))) ok = Put(u'/', 0);
            ok = ok && WriteString(endName ? endName : currentTagName_, 1);
            if (ok && end.trailer) ok = WriteString(end.trailer, 1);
            if (ok && !end.unclosed) ok = Put(u'>', 0);
        }
        SetCurrentElement(ParentTagOf(run));
        return ok;
    }
    const TagAux aux(run);
    lastStart_.Take(run, aux);

    if (aux.cdata) return WriteString(u"<![CDATA[", 0);
    if ((currentTagFlags_ & TagRuleStartTagImplied) || aux.omitStart) {
        // A left-out start tag stays out unless attributes worth writing came to it.
        int64_t attrCount = RunAttrs::Count(run->attrs.entries);
        bool onlyTranslated = attrCount > 0 && RunAttrs::HasOnlyTranslatedValueAttrs(run->attrs);
        bool onlyLiveId = attrCount == 1 &&
                          FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue, run->attrs.entries) != kNoAttrValue;
        if (attrCount == 0 || onlyTranslated || onlyLiveId) return true;
    }

    Mark(6);
    if (!Put(u'<', 0)) return false;
    Mark(0);
    if (!WriteString(aux.startName ? aux.startName : currentTagName_, 1)) return false;
    Mark(1);
    if (run->attrs.added && !options_.temporaryPreviewDocument && LiveViewGenerationCounter == 0)
        if (TagLibraryManager* m = GetTagLibraryRegistry())
            if (const TagLibraryTag* entry = m->GetTagLibraryForTag(docType_, run->tagId)) {
                LibraryDefinition def;
                def.tag = entry;
                OrderByDefinition(run->attrs, &def);
            }
    const RunAttrs::Entry* it = run->attrs.entries;
    AttrId id;
    AttrValueHandle value, translated;
    while (RunAttrs::NextEntry(it, id, value, translated))
        if (!WriteAttribute(run, id, value, translated)) return false;
    if (LiveViewGenerationCounter > 0 && !options_.dropLiveEditTagIds &&
        FindAttrHandle(AttrIds::data_liveedit_tagid, kNoAttrValue, run->attrs.entries) == kNoAttrValue) {
        if (!Put(u' ', 0)) return false;
        Mark(2);
        if (!WriteString(u"data_liveedit_tagid", 0)) return false;
        Mark(3);
        if (!WriteString(u"=\"", 0)) return false;
        Mark(4);
        if (!WriteString(LiveEditTagId(run), 1)) return false;
        Mark(5);
        if (!Put(u'"', 0)) return false;
    }
    if (aux.startTrailer) WriteString(aux.startTrailer, 1);
    Put(u'>', 0);
    Mark(7);
    if (FactsOf(run->tagId).mayBeEmptyParagraph && IsEmptyParagraph(run) &&
        !(range_.end.run == run && range_.end.offset == 1)) {
        if ((run->tagId == TagIds::TD || run->tagId == TagIds::TH) && RunAuxAttrs::Has(run->auxAttrs, AttrIds::LAYOUT_CELL))
            WriteString(u"<!--QZLayoutEmptyCell-->", 0);
        if (const char16_t* nbsp = Aux(run, AttrIds::DBL_BYTE_NBSP))
            WriteString(nbsp, 0);
        else
            OutputNonBreakingSpace();
    }
    return true;
}
