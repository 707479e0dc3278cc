#include "DocumentModel/HTMLGenContext.h"

#include "DocumentModel/Lexer.h"
#include "DocumentModel/RunFinder.h"
#include "DocumentModel/ServerMarkup.h"
#include "DocumentModel/TagLibraryServices.h"
#include "TextUtil.h"

namespace {


const char16_t* Aux(const Run* r, AttrId key) { return RunAuxAttrs::GetString(r->auxAttrs, key, nullptr); }

bool IsWhite(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// Writes one run of a walk (the walk's visit; see RunScanner).
int WriteRun(HTMLGenContext* g, Run* r, int leaving) {
    switch (r->kind) {
    case RunKindText: return g->WriteText(r) ? 1 : 0;
    case RunKindDirective: return g->WriteDirective(r) ? 1 : 0;
    case RunKindEmptyTag:
    case RunKindTag: return g->WriteLockMarkerOrTag(r, leaving) ? 1 : 0;
    case RunKindInvalidMarkup: return g->WriteInvalidMarkup(r) ? 1 : 0;
    case RunKindObject: {
        // Writing the start tag may give a library item its sub-run mark.
        if (!leaving && !g->WriteTag(r, 0)) return 0;
        bool sub = RunAuxAttrs::Has(r->auxAttrs, AttrIds::GEN_OBJ_SUBRUNS);
        if (leaving) return !sub || g->WriteTag(r, 1) ? 1 : 0;
        return sub ? 1 : 2;
    }
    default: return 1;
    }
}

} // namespace

bool NormalizeLibraryItem(Run* run) {
    bool complete = true;
    auto ensure = [&](AttrId key, const char16_t* value) {
        if (!RunAuxAttrs::Has(run->auxAttrs, key)) {
            RunAuxAttrs::SetString(run->auxAttrs, key, value);
            complete = false;
        }
    };
    ensure(AttrIds::ORIG_START_TAG_NAME, u"!-- #BeginLibraryItem");
    ensure(AttrIds::START_TAG_TRAILER, u" --");
    if (FindAttrHandle(AttrIds::SRC, kNoAttrValue, run->attrs.entries) != kNoAttrValue) ensure(AttrIds::SRC, u" \"");
    ensure(AttrIds::ORIG_END_TAG_NAME, u"!-- #EndLibraryItem");
    ensure(AttrIds::END_TAG_TRAILER, u" --");
    ensure(AttrIds::GEN_OBJ_SUBRUNS, u"1");
    return complete;
}

HTMLGenContext::HTMLGenContext(const ITagRules* tagRules, const HTMLEntityEncoder* encoder, const DocTypeSpec* docType,
                               int lineBreakType, bool stripLockedRegions, bool snapToTables)
    : tagRules_(tagRules), encoder_(encoder), docType_(docType), lineBreakType_(lineBreakType),
      stripLockedRegions_(stripLockedRegions), snapToTables_(snapToTables) {}

bool HTMLGenContext::IsXhtml() const { return docType_ && docType_->IsXhtmlDocument(); }

void HTMLGenContext::Reset() {
    bufferCount_ = 0;
    outputOffset_ = 0;
    lastChar_ = u'\n';
    lockDepth_ = 0;
    currentTagFlags_ = 0;
    verbatimElements_.Clear();
    inVerbatim_ = false;
}

void HTMLGenContext::InitVerbatim() {
    RunPtrVector chain;
    RunPtrVector::PushContainerChain(chain, range_.start);
    for (size_t i = chain.Size(); i > 0; --i) {
        Run* r = chain[i - 1];
        if (r->kind == RunKindTag && (Flags(r->tagId) & TagRuleVerbatim)) verbatimElements_.PushBack(r);
    }
    inVerbatim_ = verbatimElements_.Size() > 0;
    if (Run* c = range_.start.GetContainer(); c && c->kind == RunKindTag) currentTagFlags_ = Flags(c->tagId);
}

// ---------------------------------------------------------------- emission

bool HTMLGenContext::Flush() {
    if (bufferCount_ >= 1 && target_ && !target_->Append(buffer_, static_cast<size_t>(bufferCount_))) {
        bufferCount_ = 0;
        return false;
    }
    bufferCount_ = 0;
    return true;
}

bool HTMLGenContext::EmitChar(char16_t c) {
    if (bufferCount_ > 4094 && !Flush()) return false;
    buffer_[bufferCount_++] = c;
    ++outputOffset_;
    lastChar_ = c;
    return true;
}

bool HTMLGenContext::EmitLineBreak() {
    bool ok = true;
    if (lineBreakType_ == 10)
        ok = EmitChar(u'\n');
    else if (lineBreakType_ == 13)
        ok = EmitChar(u'\r');
    else if (lineBreakType_ == 3338)
        ok = EmitChar(u'\r') && EmitChar(u'\n');
    lastChar_ = u'\n';
    return ok;
}

bool HTMLGenContext::EmitString(const char16_t* text) {
    for (const char16_t* p = text; p && *p; ++p) {
        if (*p == u'\r') continue;
        if (!(*p == u'\n' ? EmitLineBreak() : EmitChar(*p))) return false;
    }
    return true;
}

bool HTMLGenContext::EmitVerbatim(const char16_t* text, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        bool ok = c == u'\n' ? EmitLineBreak() : c == u'\r' ? (!keepCarriageReturns_ || EmitLineBreak()) : EmitChar(c);
        if (!ok) return false;
    }
    return true;
}

bool HTMLGenContext::EmitCollapsed(const char16_t* text, int64_t n) {
    for (int64_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (IsWhite(c)) {
            if (IsWhite(lastChar_)) continue;
            if (!EmitChar(c == u'\n' || c == u'\r' ? u' ' : c)) return false;
        } else if (!EmitChar(c)) {
            return false;
        }
    }
    return true;
}

bool HTMLGenContext::EmitEncodedChar(char16_t c) {
    if (c == u'\n') return EmitLineBreak();
    if (c == u'\r') return !keepCarriageReturns_ || EmitLineBreak();
    if (const char16_t* name = encoder_ ? encoder_->EntityNameFor(c) : nullptr)
        return EmitChar(u'&') && EmitString(name) && EmitChar(u';');
    return EmitChar(c);
}

bool HTMLGenContext::EmitEncoded(const char16_t* text, int64_t n, bool keepReferences) {
    for (int64_t i = 0; i < n; ++i) {
        char16_t c = text[i];
        if (c == u'&' && keepReferences) {
            bool reference = false;
            if (i + 1 < n && text[i + 1] == u'#') {
                int64_t k = i + 2;
                while (k < n && text[k] >= u'0' && text[k] <= u'9') ++k;
                reference = k > i + 2;
            } else {
                int64_t k = i + 1;
                while (k < n && text[k] != u';') ++k;
                reference = k < n && k > i + 1 && encoder_ &&
                            encoder_->IsKnownEntityName(std::u16string(text + i + 1, static_cast<size_t>(k - i - 1)));
            }
            if (reference) {
                if (!EmitChar(c)) return false;
                continue;
            }
        }
        if (!EmitEncodedChar(c)) return false;
    }
    return true;
}

bool HTMLGenContext::EmitAttrValue(Run*, const char16_t* value) {
    int64_t n = static_cast<int64_t>(dmtext::Length(value));
    int64_t plain = 0;
    for (int64_t i = 0; i < n; ++i) {
        if (int64_t len = ServerMarkupLengthAt(value, i, n)) {
            if (!EmitEncoded(value + plain, i - plain, true)) return false;
            for (int64_t k = 0; k < len; ++k)
                if (!EmitChar(value[i + k])) return false;
            i += len - 1;
            plain = i + 1;
        }
    }
    return EmitEncoded(value + plain, n - plain, true);
}

// ---------------------------------------------------------------- runs

bool HTMLGenContext::WriteAttribute(Run* run, AttrId attrId, AttrValueHandle valueHandle, const char16_t* written) {
    const char16_t* name = AttrNameFromId(attrId);
    const char16_t* value = GetPooledString(valueHandle, nullptr);
    if (!name || !value) return true;
    const char16_t* translated = GetPooledString(FindTranslatedHandle(attrId, kNoAttrValue, run->attrs.entries), nullptr);
    bool link = tagRules_ && tagRules_->IsLinkAttribute(run->tagId, attrId);
    bool encode = IsXhtml() || (encodeAttrValues && !link);
    if (!written) {
        if (!EmitChar(u' ') || !EmitString(name) || !EmitString(u"=\"")) return false;
        bool ok = translated ? EmitString(translated) : encode ? EmitAttrValue(run, value) : EmitString(value);
        return ok && EmitChar(u'"');
    }
    std::u16string_view w(written);
    char16_t last = w.empty() ? 0 : w.back();
    if (!dmtext::WrittenFormTakesValue(w)) return EmitString(written);
    if (!EmitString(written)) return false;
    bool never = tagRules_ && tagRules_->IsNeverEncodedAttribute(run->tagId, attrId);
    bool ok = translated ? EmitString(translated) : (!encode || never) ? EmitString(value) : EmitAttrValue(run, value);
    if (!ok) return false;
    return (last == u'"' || last == u'\'') ? EmitChar(last) : true;
}

bool HTMLGenContext::WritesStartTag(const Run* run) const {
    if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::XML_CDATA_TAG)) return true;
    if (Flags(run->tagId) & TagRuleStartTagImplied) return false;
    // A tag marked as left out is still written when it carries attributes.
    bool hasAttrs = RunAttrs::Count(run->attrs.entries) > 0 && !RunAttrs::HasOnlyTranslatedValueAttrs(run->attrs);
    return hasAttrs || !RunAuxAttrs::Has(run->auxAttrs, AttrIds::OMIT_START_TAG);
}

bool HTMLGenContext::WritesEndTag(const Run* run) const {
    if (run->kind == RunKindEmptyTag) return false;
    return !(Flags(run->tagId) & TagRuleNoEndTag) && !RunAuxAttrs::Has(run->auxAttrs, AttrIds::OMIT_END_TAG);
}

bool HTMLGenContext::WriteTag(Run* run, int leaving) {
    uint32_t flags = Flags(run->tagId);
    const char16_t* tagName = TagNameFromId(run->tagId);
    if (!tagName) tagName = u"";
    if (!leaving) {
        currentTagFlags_ = flags;
        if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::XML_CDATA_TAG)) return EmitString(u"<![CDATA[");
        if (WritesStartTag(run)) {
            if (run->tagId == TagIds::LibItem) NormalizeLibraryItem(run);
            const char16_t* name = Aux(run, AttrIds::ORIG_START_TAG_NAME);
            if (!EmitChar(u'<') || !EmitString(name ? name : tagName)) return false;
            const RunAttrs::Entry* it = run->attrs.entries;
            AttrId id;
            AttrValueHandle value;
            while (RunAttrs::NextKeyValue(it, id, value)) {
                if (stripLockedRegions_ && IsTranslatedValueAttrId(id)) continue;
                if (!WriteAttribute(run, id, value, Aux(run, id))) return false;
            }
            if (const char16_t* trailer = Aux(run, AttrIds::START_TAG_TRAILER))
                if (!EmitString(trailer)) return false;
            if (!EmitChar(u'>')) return false;
            if (IsEmptyParagraph(run) && !(range_.end.run == run && range_.end.offset == 1)) {
                if ((run->tagId == TagIds::TD || run->tagId == TagIds::TH) &&
                    RunAuxAttrs::Has(run->auxAttrs, AttrIds::LAYOUT_CELL) && !EmitString(u"<!--QZLayoutEmptyCell-->"))
                    return false;
                const char16_t* nbsp = Aux(run, AttrIds::DBL_BYTE_NBSP);
                if (!EmitString(nbsp ? nbsp : u"&nbsp;")) return false;
            }
        }
        if (flags & TagRuleVerbatim) {
            verbatimElements_.PushBack(run);
            inVerbatim_ = true;
        }
        return true;
    }
    if (run->kind == RunKindEmptyTag) return true;
    if (WritesEndTag(run)) {
        if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::XML_CDATA_TAG)) {
            if (!EmitString(u"]]>")) return false;
        } else {
            const char16_t* end = Aux(run, AttrIds::ORIG_END_TAG_NAME);
            bool slash = !(end && *end && !HTMLParser::IsNameStart(end[0]));
            if (!EmitChar(u'<') || (slash && !EmitChar(u'/')) || !EmitString(end ? end : tagName)) return false;
            if (const char16_t* trailer = Aux(run, AttrIds::END_TAG_TRAILER))
                if (!EmitString(trailer)) return false;
            if (!EmitChar(u'>')) return false;
        }
    }
    if (verbatimElements_.Back() == run) verbatimElements_.PopBack();
    inVerbatim_ = verbatimElements_.Size() > 0;
    Run* parent = run->GetParentTag();
    currentTagFlags_ = parent ? Flags(parent->tagId) : 0;
    return true;
}

bool HTMLGenContext::WriteLockMarkerOrTag(Run* run, int leaving) {
    if (run->tagId == TagIds::VX_ENDLOCK && lockDepth_ > 0 && !leaving) {
        --lockDepth_;
        return true;
    }
    if (stripLockedRegions_ && run->tagId == TagIds::VX_BEGINLOCK) {
        if (leaving) return lockDepth_ > 0 || WriteTag(run, 1);
        const char16_t* orig = GetPooledString(FindAttrHandle(AttrIds::ORIG, kNoAttrValue, run->attrs.entries), nullptr);
        if (lockDepth_ > 0) {
            ++lockDepth_;
            return true;
        }
        if (orig) {
            ++lockDepth_;
            return EmitString(dmtext::DecodeEscapes(orig, false).c_str());
        }
    }
    if (lockDepth_ > 0) return true;
    return WriteTag(run, leaving);
}

bool HTMLGenContext::WriteText(Run* run) {
    if (lockDepth_ > 0) return true;
    RunText* t = AsText(run);
    int64_t start = 0, length = -1;
    RunRange::GetSpanInRun(range_, run, &start, &length);
    const char16_t* chars = nullptr;
    int64_t count = t->GetTextSpan(start, &chars, length);
    if (count <= 0 || !chars) return true;
    if ((currentTagFlags_ & (TagRuleUnparsedText | TagRuleRawText)) || RunAuxAttrs::Has(run->auxAttrs, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING))
        return EmitVerbatim(chars, count);
    if (run->tagId == TextClassEntity && count == t->length)
        if (const char16_t* name = Aux(run, AttrIds::TEXT_ENTITY_NAME)) return EmitString(name);
    return EmitEncoded(chars, count, false);
}

bool HTMLGenContext::WriteDirective(Run* run) {
    if (lockDepth_ > 0) return true;
    auto* d = static_cast<RunDirective*>(run);
    int64_t start = 0, length = -1;
    RunRange::GetSpanInRun(range_, run, &start, &length);
    const char16_t* chars = nullptr;
    int64_t count = d->GetTextSpan(start, &chars, length);
    std::u16string text = count > 0 && chars ? std::u16string(chars, static_cast<size_t>(count)) : std::u16string();
    uint16_t kind = run->tagId;
    if (kind > 2) return EmitVerbatim(text.data(), static_cast<int64_t>(text.size()));
    if (!EmitString(kind == 2 ? u"<?" : u"<!") || !EmitVerbatim(text.data(), static_cast<int64_t>(text.size())))
        return false;
    if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::UNCLOSED_DIRECTIVE)) return true;
    return EmitString(kind == 2 ? u"?>" : u">");
}

bool HTMLGenContext::WriteInvalidMarkup(Run* run) {
    if (lockDepth_ > 0) return true;
    const std::u16string& text = static_cast<RunInvalidMarkup*>(run)->text;
    // Offsets are offsets into the saved text, which keeps invalid markup as
    // it was read; only a copied fragment puts it on one line.
    if (mappingWalk_) return EmitString(text.c_str());
    return EmitCollapsed(text.data(), static_cast<int64_t>(text.size()));
}

// ---------------------------------------------------------------- operations

bool HTMLGenContext::GenerateRangeToTarget(HTMLGenTarget* target, const RunRange& range, int enclosingKind) {
    Reset();
    target_ = target;
    range_ = range;
    InitVerbatim();
    RunPtrVector open, close, kept;
    RunPtrVector::PushEnclosingTags(open, range.start);
    RunPtrVector::PushEnclosingTags(close, range.end);
    while (open.Size() && close.Size() && open.Back() == close.Back()) {
        Run* q = open.Back();
        open.PopBack();
        close.PopBack();
        auto keepInline = [&kept] {
            RunPtrVector filtered;
            for (size_t i = 0; i < kept.Size(); ++i)
                if (InTagList(kept[i]->tagId, InlineTags())) filtered.PushBack(kept[i]);
            kept.Clear();
            for (size_t i = 0; i < filtered.Size(); ++i) kept.PushBack(filtered[i]);
        };
        bool flow = tagRules_ && tagRules_->IsFlowContainer(q->tagId);
        if (flow) {
            keepInline();
            continue;
        }
        if (q->tagId == TagIds::TABLE || q->tagId == TagIds::LAYER || q->tagId == TagIds::ILAYER)
            kept.Clear();
        else if (tagRules_ && tagRules_->IsBlockGroup(q->tagId))
            keepInline();
        if (enclosingKind == 2 && !InTagList(q->tagId, InlineTags())) continue;
        kept.PushBack(q);
    }
    for (size_t i = kept.Size(); i > 0; --i) {
        open.PushBack(kept[i - 1]);
        close.PushBack(kept[i - 1]);
    }
    close.Reverse();
    if (enclosingKind == 1 || enclosingKind == 2)
        for (size_t i = open.Size(); i > 0; --i)
            if (!WriteTag(open[i - 1], 0)) return false;
    // Writing changes no run's links, so the walk may look ahead.
    if (RunScanner::WalkForward(range, [this](Run* r, int leaving) { return WriteRun(this, r, leaving); },
                                RunScanner::FetchForWriting) != 0)
        return false;
    if (enclosingKind == 1 || enclosingKind == 2)
        for (size_t i = 0; i < close.Size(); ++i)
            if (!WriteTag(close[i], 1)) return false;
    return Flush();
}

bool HTMLGenContext::GenerateRangeToString(std::u16string& out, const RunRange& range, int enclosingKind) {
    HTMLGenTargetString target;
    bool ok = GenerateRangeToTarget(&target, range, enclosingKind);
    out = ok ? std::move(target.value) : std::u16string();
    return ok;
}

bool HTMLGenContext::GenerateRangeAsText(HTMLGenTarget* target, const RunRange& range, bool keepCarriageReturns) {
    Reset();
    target_ = target;
    range_ = range;
    keepCarriageReturns_ = keepCarriageReturns;
    InitVerbatim();
    struct TextScanner : SmallTOCRunScanner {
        HTMLGenContext* g;
        int ScanText(Run* r, int, int, void*) override {
            RunText* t = AsText(r);
            int64_t start = 0, length = -1;
            RunRange::GetSpanInRun(g->range_, r, &start, &length);
            const char16_t* chars = nullptr;
            int64_t count = t->GetTextSpan(start, &chars, length);
            if (count <= 0 || !chars) return 1;
            return (g->inVerbatim_ ? g->EmitVerbatim(chars, count) : g->EmitCollapsed(chars, count)) ? 1 : 0;
        }
        int Element(Run* r, int leaving) {
            if (r->tagId == TagIds::BR && !leaving) return g->EmitLineBreak() ? 1 : 0;
            uint32_t flags = g->Flags(r->tagId);
            if (!leaving && (flags & TagRuleVerbatim)) {
                g->verbatimElements_.PushBack(r);
                g->inVerbatim_ = true;
            }
            if (leaving) {
                if (g->verbatimElements_.Back() == r) g->verbatimElements_.PopBack();
                g->inVerbatim_ = g->verbatimElements_.Size() > 0;
                bool paragraph = g->tagRules_ ? g->tagRules_->IsParagraphLike(r->tagId) : InTagList(r->tagId, ParagraphTags());
                if (paragraph && !(g->EmitLineBreak() && g->EmitLineBreak())) return 0;
            }
            return 1;
        }
        int ScanEmptyTag(Run* r, int, int leaving, void*) override { return leaving ? 1 : Element(r, 0); }
        int ScanTag(Run* r, int, int leaving, void*) override { return Element(r, leaving); }
    } scanner;
    scanner.g = this;
    bool ok = scanner.Scan(range) == 0;
    keepCarriageReturns_ = false;
    return ok && Flush();
}

bool HTMLGenContext::EmitBreaks(int n, bool listMode, PasteSettings settings, bool& paragraphOpen) {
    if (!settings.paragraphMode) return EmitChar(u' ');
    if (n % 2 == 1) {
        if (!(settings.retainLineBreaks ? EmitString(u"<BR>") : EmitChar(u' '))) return false;
        --n;
    }
    if (n >= 2) {
        if (listMode) {
            if (!EmitString(u"</LI>")) return false;
        } else if (paragraphOpen && !EmitString(u"</P>")) {
            return false;
        }
        for (int i = 0; i < n / 2 - 1; ++i)
            if (!EmitString(listMode ? u"<LI>&nbsp;</LI>" : u"<P>&nbsp;</P>")) return false;
        if (!EmitString(listMode ? u"<LI>" : u"<P>")) return false;
        paragraphOpen = true;
    }
    return true;
}

bool HTMLGenContext::ConvertTextToHTML(std::u16string& out, const std::u16string& textIn, bool verbatim, bool listMode,
                                       PasteSettings settings) {
    Reset();
    HTMLGenTargetString target;
    target_ = &target;
    std::u16string text = textIn;
    if (settings.typographicQuotesToPlain)
        for (auto& c : text) {
            if (c == 0x2018 || c == 0x2019) c = u'\'';
            if (c == 0x201C || c == 0x201D || c == 0x201E) c = u'"';
        }
    bool hasBlankLine = text.find(u"\n\n") != std::u16string::npos || text.find(u"\r\r") != std::u16string::npos ||
                        text.find(u"\r\n\r\n") != std::u16string::npos;
    bool paragraphOpen = false;
    bool ok = true;
    if (settings.paragraphMode && hasBlankLine) {
        ok = EmitString(listMode ? u"<LI>" : u"<P>");
        paragraphOpen = !listMode;
    }
    int breaks = 0;
    for (size_t i = 0; ok && i < text.size() && text[i] != 0; ++i) {
        char16_t c = text[i];
        if (verbatim) {
            ok = EmitEncodedChar(c);
            continue;
        }
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
            ++breaks;
            continue;
        }
        if (breaks > 0) {
            ok = EmitBreaks(breaks, listMode, settings, paragraphOpen);
            breaks = 0;
        }
        ok = ok && EmitEncodedChar(c);
    }
    if (ok && settings.paragraphMode && hasBlankLine) {
        if (listMode)
            ok = EmitString(u"</LI>");
        else if (paragraphOpen)
            ok = EmitString(u"</P>");
    }
    ok = ok && Flush();
    out = ok ? std::move(target.value) : std::u16string();
    return ok;
}
