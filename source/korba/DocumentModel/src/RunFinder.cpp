#include "DocumentModel/RunFinder.h"

#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunFactory.h"
#include "TextUtil.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr TagId kFont = 87, kMap = 143;

std::vector<TagId> Ids(std::initializer_list<const char16_t*> names) {
    std::vector<TagId> ids;
    for (const char16_t* n : names) ids.push_back(TagIdFromName(n, 0));
    ids.push_back(kTagIdListEnd);
    return ids;
}

template <typename F>
struct Walker : RunScanner {
    F f;
    Walker(F fn, std::initializer_list<int> kinds) : f(std::move(fn)) {
        for (int k : kinds) callbacks[k] = &Thunk;
    }
    static int Thunk(RunScanner* s, Run* run, int kind, int leaving, void*) {
        return static_cast<Walker*>(s)->f(run, kind, leaving);
    }
};
template <typename F>
int WalkRange(const RunRange& range, std::initializer_list<int> kinds, F f) {
    Walker<F> w(std::move(f), kinds);
    return RunScanner::Scan(&w, range, nullptr);
}

const TagRuleLists& Rules(const TagRuleLists* rules) { return rules ? *rules : DefaultTagRuleLists(); }

RunRange Inside(Run* container) {
    RunRange r;
    r.Init(container, 1, container, kInnerEnd, 2);
    return r;
}

const char16_t* Value(const Run* r, AttrId id) { return r->GetAttr(id, nullptr, false); }

} // namespace

const TagRuleLists& DefaultTagRuleLists() {
    static const TagRuleLists lists = [] {
        TagRuleLists l;
        l.blockList = Ids({u"P", u"UL", u"OL", u"MENU", u"DIR", u"PRE", u"DL", u"DIV", u"CENTER", u"BLOCKQUOTE",
                           u"FORM", u"ISINDEX", u"HR", u"TABLE", u"LAYER", u"ILAYER", u"BUTTON", u"FIELDSET",
                           u"LEGEND", u"IFRAME", u"{#CUSTOMOBJ}"});
        l.blockContainerList =
            Ids({u"P", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6", u"PRE", u"BLOCKQUOTE", u"LI", u"DT", u"DD", u"TH",
                 u"TD", u"UL", u"OL", u"DL", u"CAPTION", u"ADDRESS", u"FORM", u"DIV", u"CENTER", u"BODY", u"LAYER",
                 u"ILAYER", u"BUTTON", u"FIELDSET", u"LEGEND", u"IFRAME", u"{#CUSTOMOBJ}",
                 u"alternatingitemtemplate", u"edititemtemplate", u"footertemplate", u"headertemplate",
                 u"itemtemplate", u"selecteditemtemplate", u"separatortemplate"});
        l.contentList = Ids({u"}TEXT{", u"BR", u"IMG", u"APPLET", u"BUTTON", u"HR", u"INPUT", u"ISINDEX", u"SELECT",
                             u"TEXTAREA", u"EMBED", u"OBJECT", u"TABLE"});
        return l;
    }();
    return lists;
}

const std::vector<TagId>& InlineTags() {
    static const std::vector<TagId> tags =
        Ids({u"TT", u"I", u"B", u"U", u"S", u"STRIKE", u"BIG", u"SMALL", u"SUB", u"SUP", u"EM", u"STRONG", u"DFN",
             u"CODE", u"SAMP", u"KBD", u"VAR", u"CITE", u"SPAN", u"A", u"ACRONYM", u"ABBR", u"INS", u"DEL", u"Q",
             u"BDO", u"FONT"});
    return tags;
}

const std::vector<TagId>& ParagraphTags() {
    static const std::vector<TagId> tags = Ids({u"P", u"H1", u"H2", u"H3", u"H4", u"H5", u"H6", u"PRE",
                                                u"BLOCKQUOTE", u"TD", u"TH", u"DT", u"DD", u"CAPTION"});
    return tags;
}

bool InTagList(TagId id, const std::vector<TagId>& list) {
    for (TagId t : list) {
        if (t == kTagIdListEnd) break;
        if (t == id) return true;
    }
    return false;
}

// ---------------------------------------------------------------- finding runs

int RunFinder::VisitRun(Run* run, int, int, void*) {
    if (!run) return 0;
    if (run->tagId == target) {
        result = run;
        return 0;
    }
    return 1;
}

Run* FindFirstTagInRange(const RunRange& range, TagId tagId) {
    RunFinder finder(tagId);
    finder.Scan(range);
    return finder.result;
}

int RangeIsInlineTextOnly(const RunRange& range) {
    int r = WalkRange(range, {1, 2, 3, 4, 5, 6, 7}, [](Run* run, int kind, int) {
        if (kind == RunKindText) return 1;
        if (kind == RunKindTag) return InTagList(run->tagId, InlineTags()) ? 1 : 0;
        if (kind == RunKindList) return 1;
        return 0;
    });
    return r == 0 ? 1 : 0;
}

bool IsTemplateRegionElement(const Run* run) {
    if (run->kind != RunKindTag && run->kind != RunKindEmptyTag) return false;
    return run->tagId == TagIds::VX_EDITABLE || run->tagId == TagIds::VX_TEMPLATE ||
           (run->tagId >= TagIds::VXTemplate_Editable && run->tagId <= TagIds::VXTInstance_RepeatEntry);
}

int RangeContainsTemplateMarkup(const RunRange& range) {
    int r = WalkRange(range, {RunKindEmptyTag, RunKindTag},
                      [](Run* run, int, int) { return IsTemplateRegionElement(run) ? 0 : 1; });
    return r == 2 ? 1 : 0;
}

namespace {
void ListedWalk(const RunRange& range, const TagRuleLists& rules, bool& found, bool& formSeen) {
    WalkRange(range, {RunKindEmptyTag, RunKindTag}, [&](Run* run, int, int leaving) {
        if (leaving) return 1;
        if (run->IsTag(TagIds::FORM)) formSeen = true;
        if (InTagList(run->tagId, rules.blockList) || InTagList(run->tagId, rules.blockContainerList)) found = true;
        return 1;
    });
}
} // namespace

bool RangeContainsListedTag(const RunRange& range, const TagRuleLists* rules) {
    bool found = false, form = false;
    ListedWalk(range, Rules(rules), found, form);
    return found;
}

bool RangeHasAliasedListedTag(const RunRange& range, const TagRuleLists* rules) {
    const TagRuleLists& r = Rules(rules);
    auto alias = DocumentModelHooks().hasTagAliasRecord;
    bool aliased = false;
    WalkRange(range, {RunKindEmptyTag, RunKindTag}, [&](Run* run, int, int leaving) {
        if (leaving || aliased || !alias) return 1;
        if (!InTagList(run->tagId, r.blockList) && !InTagList(run->tagId, r.blockContainerList)) return 1;
        for (Run* a = run; a && !aliased; a = a->GetParent())
            if (a->kind == RunKindTag || a->kind == RunKindEmptyTag) aliased = alias(a->tagId);
        return 1;
    });
    return aliased;
}

bool ContainerHasListedTag(Run* container, const TagRuleLists* rules, bool* formSeen) {
    bool found = false, form = false;
    if (container && container->IsContainer()) ListedWalk(Inside(container), Rules(rules), found, form);
    if (formSeen) *formSeen = form;
    return found;
}

int ContentIsWhitespaceAndInline(Run* container, const TagRuleLists* rules) {
    if (!container || !container->IsContainer()) return 0;
    const TagRuleLists& r = Rules(rules);
    int result = WalkRange(Inside(container), {1, 2, 3, 4, 5, 6, 7}, [&](Run* run, int kind, int) {
        if (kind == RunKindText) return run->tagId == TextClassWhitespace ? 1 : 0;
        if (kind == RunKindTag)
            return InTagList(run->tagId, InlineTags()) || InTagList(run->tagId, r.blockContainerList) ? 1 : 0;
        return 0;
    });
    return result == 0 ? 1 : 0;
}

bool IsTransparentElement(Run* run, PositionedTest positioned, void* styleContext) {
    if (!run || run->kind != RunKindTag) return false;
    if (positioned && positioned(styleContext, run)) return false;
    if (InTagList(run->tagId, InlineTags()) && run->tagId != TagIds::A) return true;
    if (run->tagId == TagIds::CENTER || run->tagId == TagIds::DIV) return true;
    if (run->tagId == TagIds::A) {
        const char16_t* name = Value(run, AttrIds::NAME);
        return !name || !*name;
    }
    return false;
}

bool RangeHasVisibleContent(const RunRange& range, PositionedTest positioned, void* styleContext) {
    bool found = false;
    WalkRange(range, {1, 2, 3, 4, 6, 7}, [&](Run* run, int kind, int leaving) {
        if (kind == RunKindDirective) return 1;
        if (kind == RunKindText && run->tagId == TextClassWhitespace) return 1;
        if (kind == RunKindTag && (leaving || IsTransparentElement(run, positioned, styleContext))) return 1;
        found = true;
        return 0;
    });
    return found;
}

int IsMapWithListedContent(Run* run, const TagRuleLists* rules, PositionedTest positioned, void* styleContext) {
    if (!run || !run->IsTag(kMap)) return 0;
    if (!ContainerHasListedTag(run, rules, nullptr)) return 0;
    return RangeHasVisibleContent(Inside(run), positioned, styleContext) ? 1 : 0;
}

void FindFirstContentPosition(RunPosition& out, const RunRange& range, const TagRuleLists* rules) {
    out = range.start;
    const TagRuleLists& r = Rules(rules);
    WalkRange(range, {RunKindText, RunKindEmptyTag, RunKindTag, RunKindObject}, [&](Run* run, int kind, int leaving) {
        if (kind == RunKindText) {
            const RunText* t = AsText(run);
            if (t->tagId == TextClassWhitespace || t->length == 0) return 1;
            int64_t start = 0, length = 0;
            RunRange::GetSpanInRun(range, run, &start, &length);
            int64_t available = length < 0 ? t->length - start : length;
            if (available <= 0) return 1;
            if (run == range.start.run)
                out = range.start;
            else
                out.Init(run, 0);
            return 0;
        }
        if (kind == RunKindEmptyTag) {
            out.Init(run, 0);
            return 0;
        }
        if (kind == RunKindObject || InTagList(run->tagId, r.contentList)) {
            out.Init(run, leaving ? -1 : 0);
            return 0;
        }
        return 1;
    });
}

// ---------------------------------------------------------------- positions

bool IsAtEndOfListedTag(const RunPosition& position, const TagRuleLists* rules) {
    RunPosition p = position;
    return MoveToEndOfListedTag(p, rules);
}

bool IsAtStartOfListedTag(const RunPosition& position, const TagRuleLists* rules) {
    RunPosition p = position;
    return MoveToStartOfListedTag(p, rules);
}

bool MoveToEndOfListedTag(RunPosition& p, const TagRuleLists* rules) {
    p.SkipWhitespaceForward();
    if (!p.IsValid() || p.offset != kInnerEnd) return false;
    while (p.run && p.offset == kInnerEnd && p.run->kind == RunKindTag && InTagList(p.run->tagId, InlineTags())) {
        p.Init(p.run, -1);
        p.SkipWhitespaceForward();
    }
    return p.IsValid() && p.offset == kInnerEnd && p.run->IsContainer() &&
           InTagList(p.run->tagId, Rules(rules).blockContainerList);
}

bool MoveToStartOfListedTag(RunPosition& p, const TagRuleLists* rules) {
    p.SkipWhitespaceBackward();
    if (!p.IsValid() || p.offset != 1) return false;
    while (p.run && p.offset == 1 && p.run->kind == RunKindTag && InTagList(p.run->tagId, InlineTags())) {
        p.Init(p.run, 0);
        p.SkipWhitespaceBackward();
    }
    return p.IsValid() && p.offset == 1 && p.run->IsContainer() &&
           InTagList(p.run->tagId, Rules(rules).blockContainerList);
}

Run* GetNearestTableCell(const RunPosition& position) {
    Run* td = RunPosition::FindEnclosingTag(position, TagIds::TD, false);
    Run* th = RunPosition::FindEnclosingTag(position, TagIds::TH, false);
    if (td && (!th || td->GetAncestorLevel(th) > 0)) return td;
    return th;
}

// ---------------------------------------------------------------- classification

bool IsParagraphLikeElement(const Run* run) {
    if (!run || run->kind != RunKindTag) return false;
    if (InTagList(run->tagId, ParagraphTags())) return true;
    const Run* parent = run->GetParent();
    return run->tagId == kFont && parent && parent->IsTag(TagIds::TD);
}

bool IsEmptyParagraph(const Run* run) {
    // Most paragraphs hold content, which their first child shows at once
    // (and a writer reads it next anyway); the tag lists and the auxiliary
    // list are asked only of the few that hold nothing but white space.
    if (!run || run->kind != RunKindTag || !run->HasOnlyWhitespaceContent() || !IsParagraphLikeElement(run))
        return false;
    bool marked = false;
    RunAuxAttrs::ForEachPair(run->auxAttrs.pairs, [&marked](const uint64_t* pair) {
        marked |= pair[0] == 399 || pair[0] == AttrIds::OMIT_END_TAG;
    });
    return !marked;
}

bool IsImplicitElement(const Run* run) {
    if (!run || run->kind != RunKindTag) return false;
    const char16_t* s = RunAuxAttrs::GetString(run->auxAttrs, AttrIds::OMIT_START_TAG, nullptr);
    const char16_t* e = RunAuxAttrs::GetString(run->auxAttrs, AttrIds::OMIT_END_TAG, nullptr);
    return s && e && std::u16string_view(s) == u"1" && std::u16string_view(e) == u"1";
}

bool IsNamedAnchor(const Run* run) {
    if (!run || !run->IsTag(TagIds::A)) return false;
    const char16_t* n = Value(run, AttrIds::NAME);
    const char16_t* i = Value(run, AttrIds::id);
    return (n && *n) || (i && *i);
}

bool IsStructuralElement(const Run* run) {
    if (!run || (run->kind != RunKindTag && run->kind != RunKindEmptyTag)) return false;
    switch (run->tagId) {
    case TagIds::HTML:
    case TagIds::HEAD:
    case TagIds::BODY:
    case TagIds::TABLE:
    case TagIds::TR:
    case TagIds::TD:
        return true;
    default:
        return false;
    }
}

bool IsSectioningTagId(TagId id) {
    return id == TagIds::ARTICLE || id == TagIds::ASIDE || id == TagIds::FOOTER || id == TagIds::HEADER ||
           id == TagIds::HGROUP || id == TagIds::NAV || id == TagIds::SECTION;
}

// ---------------------------------------------------------------- names

uint32_t CountSameTagPrecedingSiblings(const Run* run) {
    uint32_t n = 0;
    for (Run* s = run ? run->GetPreviousSibling() : nullptr; s; s = s->GetPreviousSibling())
        if (s->kind >= RunKindEmptyTag && s->kind != RunKindInvalidMarkup && s->tagId == run->tagId) ++n;
    return n;
}

std::u16string BuildCssSelectorPath(Run* run) {
    std::u16string path;
    for (Run* r = run; r; r = r->GetParent()) {
        if (r->IsTag(TagIds::BODY)) return u"body" + path;
        if (r->IsTag(TagIds::HEAD)) return u"head" + path;
        if (r->kind == RunKindList) return u"";
        const char16_t* id = r->kind != RunKindText ? Value(r, AttrIds::id) : nullptr;
        if (id && *id) return u"#" + std::u16string(id) + path;
        if (r->tagId != 0 && r->kind != RunKindText) {
            std::string n = std::to_string(CountSameTagPrecedingSiblings(r) + 1);
            path = u">" + TagIdToLowerMarkupName(r->tagId) + u":nth-of-type(" + std::u16string(n.begin(), n.end()) +
                   u")" + path;
        }
    }
    return u"";
}

const char16_t* GetFormElementName(const Run* run, bool preferId) {
    if (!run) return nullptr;
    bool radio = false;
    if (run->tagId == TagIds::INPUT)
        if (const char16_t* t = Value(run, AttrIds::TYPE)) radio = dmtext::LowerCopy(t) == u"radio";
    const char16_t* id = Value(run, AttrIds::id);
    if (preferId && !radio && id) return id;
    if (const char16_t* n = Value(run, AttrIds::NAME)) return n;
    return id;
}

void SetAnchorNameAndId(RunAttrs& attributes, const char16_t* value, bool setBoth, bool idFirst) {
    if (idFirst) {
        SetRunAttributeString(attributes, AttrIds::id, value);
        if (FindAttrHandle(AttrIds::NAME, kNoAttrValue, attributes.entries) != kNoAttrValue)
            SetRunAttributeString(attributes, AttrIds::NAME, value);
    } else {
        SetRunAttributeString(attributes, AttrIds::NAME, value);
        if (setBoth) SetRunAttributeString(attributes, AttrIds::id, value);
    }
}

int IsValidIdValue(const char16_t* text, bool skipServerMarkupTest) {
    if (!text || !*text) return 1;
    if (!skipServerMarkupTest) {
        auto hook = DocumentModelHooks().textHasTranslatorMarkup;
        if (hook && hook(text, -1)) return 1;
    }
    auto letter = [](char16_t c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!letter(text[0])) return 0;
    for (const char16_t* p = text + 1; *p; ++p) {
        char16_t c = *p;
        if (!letter(c) && !(c >= u'0' && c <= u'9') && c != u'-' && c != u'.' && c != u':' && c != u'_') return 0;
    }
    return 1;
}

int OrderByDefinition(RunAttrs& list, const ITagDefinition* definition) {
    if (!list.added) return 1;
    if (!definition) return 0;
    // The handles move with their entries: nothing is counted again.
    std::vector<RunAttrs::Entry> copy;
    for (RunAttrs::Entry* e = list.entries; e && e->id != RunAttrs::kEndId; ++e) {
        if (e->id == RunAttrs::kRemovedId) continue;
        copy.push_back(*e);
        *e = {RunAttrs::kRemovedId, kNoAttrValue, kNoAttrValue};
    }
    RunAttrs::Entry* out = list.entries;
    auto place = [&](const RunAttrs::Entry& e) { *out++ = e; };
    std::vector<bool> moved(copy.size(), false);
    for (const std::u16string& name : definition->AttributeNamesInOrder()) {
        AttrId id = AttrIdFromName(name, 0, 1);
        for (size_t i = 0; i < copy.size(); ++i)
            if (!moved[i] && copy[i].id == id) {
                place(copy[i]);
                moved[i] = true;
                break;
            }
    }
    for (size_t i = 0; i < copy.size(); ++i)
        if (!moved[i]) place(copy[i]);
    list.added = 0;
    return 1;
}

// ---------------------------------------------------------------- words

namespace {

constexpr uint32_t kLetterOrDigit = 0x03, kPunctuation = 0x08, kJapaneseOther = 0x20, kKatakana = 0x40,
                   kHiragana = 0x80, kIdeograph = 0x100;

uint32_t Classify(char16_t c) {
    if (auto hook = DocumentModelHooks().classifyChar) return hook(c);
    uint32_t flags = 0;
    if ((c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z')) flags |= 0x01;
    if (c >= u'0' && c <= u'9') flags |= 0x02;
    if (c == u' ' || (c >= 9 && c <= 13) || c == 0x3000) flags |= 0x04;
    if (c < 128 && c > 32 && !(flags & 0x03)) flags |= 0x08;
    if (c >= 0x30A0 && c <= 0x30FF) flags |= 0x40;
    if ((c >= 0x3040 && c <= 0x309F) || c == 0x30FC) flags |= 0x80;
    if ((c >= 0x4E00 && c <= 0x9FFF) || (c >= 0x3400 && c <= 0x4DBF)) flags |= 0x100;
    if (c >= 0x3001) flags |= 0x20;
    if (c >= 0xC0 && c < 0x3000 && !(flags & 0x04)) flags |= 0x01;
    return flags;
}

// The word class of a character (0: the character belongs to no word).
uint32_t WordClass(char16_t c) {
    uint32_t f = Classify(c);
    if (f & (kKatakana | kHiragana)) return f & (kKatakana | kHiragana);
    if (f & kIdeograph) return kIdeograph;
    auto japanese = DocumentModelHooks().japaneseWordClasses;
    if ((f & kJapaneseOther) && japanese && japanese()) return kJapaneseOther;
    if (f & kLetterOrDigit) return kLetterOrDigit;
    if (f & kPunctuation) return kPunctuation;
    return 0;
}

} // namespace

int CharClassBreaks(char16_t c, int, uint32_t& wordClass) {
    uint32_t cls = WordClass(c);
    if (cls == 0) return 1;
    if (wordClass == 0) {
        wordClass = cls;
        return 0;
    }
    if (cls & wordClass) return 0;
    if (c == u'\'' && (wordClass & kLetterOrDigit)) return 0;
    return 1;
}

void FindWordBounds(const RunPosition& startLimit, const RunPosition& endLimit, const RunPosition& caret,
                    RunPosition& outStart, RunPosition& outEnd, bool stayInline, const TagRuleLists*) {
    outStart = caret;
    outEnd = caret;
    auto ends = [stayInline](Run* run, int kind) {
        if (!stayInline) return false;
        if (kind == RunKindTag) return !InTagList(run->tagId, InlineTags());
        return kind == RunKindEmptyTag || kind == RunKindInvalidMarkup || kind == RunKindObject;
    };
    // Forward from the caret.
    {
        uint32_t cls = 0;
        bool stopped = false;
        RunRange forward;
        forward.InitFromPositions(caret, endLimit, 2);
        WalkRange(forward, {1, 3, 4, 6, 7}, [&](Run* run, int kind, int) {
            if (kind != RunKindText) return ends(run, kind) ? 0 : 1;
            RunText* t = AsText(run);
            int64_t from = run == caret.run ? std::max<int64_t>(0, caret.GetNormalizedOffset()) : 0;
            if (run == caret.run && caret.offset == -1) from = t->length;
            int64_t to = run == endLimit.run && endLimit.offset >= 0 ? std::min<int64_t>(endLimit.offset, t->length) : t->length;
            for (int64_t i = from; i < to; ++i) {
                if (CharClassBreaks(t->text[i], 0, cls)) {
                    outEnd.Init(run, i);
                    stopped = true;
                    return 0;
                }
                outEnd.Init(run, i + 1);
            }
            return 1;
        });
        (void)stopped;
    }
    // Backward from the caret.
    {
        uint32_t cls = 0;
        RunRange backward;
        backward.InitFromPositions(startLimit, caret, 2);
        Walker walker([&](Run* run, int kind, int) {
            if (kind != RunKindText) return ends(run, kind) ? 0 : 1;
            RunText* t = AsText(run);
            int64_t to = run == caret.run ? caret.GetNormalizedOffset() : t->length;
            if (to < 0) to = t->length;
            int64_t from = run == startLimit.run && startLimit.offset > 0 ? std::min<int64_t>(startLimit.offset, t->length) : 0;
            for (int64_t i = to; i > from; --i) {
                if (CharClassBreaks(t->text[i - 1], 0, cls)) {
                    outStart.Init(run, i);
                    return 0;
                }
                outStart.Init(run, i - 1);
            }
            return 1;
        }, {1, 3, 4, 6, 7});
        RunScanner::ScanReverse(&walker, backward, nullptr);
    }
}

// ---------------------------------------------------------------- locked objects and ids

Run* ParseLockedObjectMarkup(IKorbaDoc* document, const RunRange& range) {
    const DocumentModelServices& hooks = DocumentModelHooks();
    if (!document || !hooks.enclosingLockedObject || !hooks.parseFragment || !hooks.documentRunFactory) return nullptr;
    Run* locked = hooks.enclosingLockedObject(document, range);
    if (!locked || locked->tagId != TagIds::VX_BEGINLOCK) return nullptr;
    std::u16string markup = dmtext::DecodeLockOrig(GetPooledString(FindAttrHandle(AttrIds::ORIG, kNoAttrValue, locked->attrs.entries), nullptr));
    if (markup.size() < 2 || markup.front() != u'<' || markup.back() != u'>') return nullptr;
    IKorbaRunFactory* factory = hooks.documentRunFactory(document);
    if (!factory) return nullptr;
    RunList* scratch = factory->CreateList(RunKindList, 0, nullptr, nullptr);
    if (!scratch) return nullptr;
    Run* result = nullptr;
    if (hooks.parseFragment(document, scratch, markup, TagIds::BODY)) {
        Run* first = scratch->GetFirstChild();
        if (first && !first->GetNextSibling() && (first->kind == RunKindTag || first->kind == RunKindEmptyTag)) {
            first->Unlink();
            result = first;
        }
    }
    factory->DestroyRun(scratch);
    return result;
}

void AssignUniqueIds(Run* run, IKorbaDoc* document) {
    auto make = DocumentModelHooks().makeUniqueIdNamer;
    if (!run || !document || !make) return;
    std::unique_ptr<SmallTOCRunScanner> namer = make(document);
    if (!namer) return;
    RunRange whole;
    whole.InitCoveringRuns(run, run);
    namer->Scan(whole);
}
