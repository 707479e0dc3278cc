// Offsets in the generated source to runs and back.

#include "DocumentModel/HTMLGenContext.h"
#include "DocumentModel/InvisibleElementIcons.h"
#include "DocumentModel/ParseTagRules.h"
#include "DocumentModel/RunFinder.h"
#include "TextUtil.h"

#include <limits>

namespace {

constexpr uint32_t kUnset = 0xFFFFFFFFu;

} // namespace

struct MappingAccess {
    static void Begin(HTMLGenContext& g, const RunRange& range) {
        g.Reset();
        g.target_ = nullptr;
        g.range_ = range;
        g.InitVerbatim();
        g.mappingWalk_ = true;
    }
    static bool Finish(HTMLGenContext& g) {
        g.mappingWalk_ = false;
        return g.Flush();
    }
    static int LineBreakUnits(const HTMLGenContext& g) {
        return g.lineBreakType_ == 3338 ? 2 : (g.lineBreakType_ == 10 || g.lineBreakType_ == 13) ? 1 : 0;
    }
    static const HTMLEntityEncoder* Encoder(const HTMLGenContext& g) { return g.encoder_; }
    static const ITagRules* Rules(const HTMLGenContext& g) { return g.tagRules_; }
};

// Whether the text is written as it stands. During a mapping walk this is
// what the generator is doing at that point; outside one, the parent's rule.
bool HTMLGenContext::IsRawText(const Run* run) const {
    if (RunAuxAttrs::Has(run->auxAttrs, AttrIds::EMIT_WITHOUT_ENTITY_ENCODING)) return true;
    if (mappingWalk_) return (currentTagFlags_ & (TagRuleUnparsedText | TagRuleRawText)) != 0;
    const Run* parent = run->GetParentTag();
    return parent && (Flags(parent->tagId) & (TagRuleUnparsedText | TagRuleRawText));
}

int64_t HTMLGenContext::SourceLengthOfTextPrefix(const RunPosition& position) const {
    const RunText* t = AsText(position.run);
    if (!t) return 0;
    bool raw = IsRawText(t);
    if (t->tagId == TextClassEntity && !raw)
        if (const char16_t* name = RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr))
            return position.offset == 0 ? 0 : static_cast<int64_t>(std::u16string_view(name).size());
    int64_t n = position.offset < 0 || position.offset > t->length ? t->length : position.offset;
    int64_t length = 0;
    for (int64_t i = 0; i < n; ++i) {
        char16_t c = t->text[i];
        if (c == u'\n') {
            length += MappingAccess::LineBreakUnits(*this);
        } else if (c == u'\r') {
            continue;
        } else if (const char16_t* name = !raw && encoder_ ? encoder_->EntityNameFor(c) : nullptr) {
            length += static_cast<int64_t>(std::u16string_view(name).size()) + 2;
        } else {
            ++length;
        }
    }
    return length;
}

bool HTMLGenContext::LocateSourceOffsetInText(RunPosition& out, Run* run, int64_t k, int& inside) const {
    inside = 0;
    RunText* t = AsText(run);
    if (!t || k < 0) return false;
    bool raw = IsRawText(t);
    if (t->tagId == TextClassEntity && !raw)
        if (const char16_t* name = RunAuxAttrs::GetString(t->auxAttrs, AttrIds::TEXT_ENTITY_NAME, nullptr)) {
            int64_t len = static_cast<int64_t>(std::u16string_view(name).size());
            if (k == 0) {
                out.Init(run, 0);
                return true;
            }
            if (k == len) {
                out.Init(run, 1);
                return true;
            }
            if (k < len) {
                out.Init(run, 1);
                inside = 1;
                return false;
            }
            return false;
        }
    int64_t length = 0;
    for (int64_t n = 0; n <= t->length; ++n) {
        if (length >= k) {
            out.Init(run, n);
            return true;
        }
        if (n == t->length) break;
        char16_t c = t->text[n];
        int64_t units = 1;
        bool entity = false;
        if (c == u'\n') {
            units = MappingAccess::LineBreakUnits(*this);
        } else if (c == u'\r') {
            units = 0;
        } else if (const char16_t* name = !raw && encoder_ ? encoder_->EntityNameFor(c) : nullptr) {
            units = static_cast<int64_t>(std::u16string_view(name).size()) + 2;
            entity = true;
        }
        if (entity && k > length && k < length + units) {
            out.Init(run, n + 1);
            inside = 1;
            return true;
        }
        length += units;
    }
    return false;
}

// ---------------------------------------------------------------- carets to offsets

bool HTMLGenContext::MapRunCaretsToSourceOffsets(const std::vector<const RunCaret*>& carets,
                                                 std::vector<uint32_t>& startOffsets, std::vector<uint32_t>& endOffsets,
                                                 bool mapInsideLocks) {
    if (carets.empty() || !carets[0] || !carets[0]->start.run) return false;
    Run* root = carets[0]->start.run->GetRoot();
    if (!root) return false;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    MappingAccess::Begin(*this, whole);
    startOffsets.assign(carets.size(), kUnset);
    endOffsets.assign(carets.size(), kUnset);
    size_t remaining = carets.size() * 2;
    bool overflow = false;

    auto record = [&](Run* run, auto matches, auto value) {
        for (size_t i = 0; i < carets.size(); ++i) {
            for (int side = 0; side < 2; ++side) {
                const RunPosition& p = side == 0 ? carets[i]->start : carets[i]->end;
                uint32_t& slot = side == 0 ? startOffsets[i] : endOffsets[i];
                if (slot != kUnset || p.run != run || !matches(p)) continue;
                int64_t v = value(p);
                if (v < 0 || v >= static_cast<int64_t>(kUnset)) {
                    overflow = true;
                    continue;
                }
                slot = static_cast<uint32_t>(v);
                --remaining;
            }
        }
    };
    auto any = [](const RunPosition&) { return true; };
    auto offsetIs = [](int64_t o) { return [o](const RunPosition& p) { return p.offset == o; }; };
    auto now = [this](const RunPosition&) { return outputOffset_; };

    auto visit = [&](Run* run, int leaving) -> int {
        const int kind = run->kind;
        if (kind == RunKindList) return 1;
        bool skipped = lockDepth_ > 0;
        if (skipped && !mapInsideLocks && kind != RunKindEmptyTag && kind != RunKindTag) return 1;
        bool ok = true;
        int result = 1;
        switch (kind) {
        case RunKindText:
            record(run, any, [&](const RunPosition& p) { return outputOffset_ + SourceLengthOfTextPrefix(p); });
            ok = WriteText(run);
            break;
        case RunKindDirective:
        case RunKindInvalidMarkup:
            record(run, offsetIs(0), now);
            ok = kind == RunKindDirective ? WriteDirective(run) : WriteInvalidMarkup(run);
            record(run, offsetIs(-1), now);
            break;
        case RunKindObject:
            if (!leaving) {
                record(run, offsetIs(0), now);
                ok = WriteTag(run, 0);
                record(run, offsetIs(-1), now);
                result = 2;
            }
            break;
        default: {
            int depthBefore = lockDepth_;
            if (!leaving) {
                if (!skipped || mapInsideLocks) record(run, offsetIs(0), now);
            } else if (!skipped || mapInsideLocks) {
                record(run, offsetIs(kInnerEnd), now);
            }
            ok = WriteLockMarkerOrTag(run, leaving);
            if (depthBefore == 0 || mapInsideLocks) {
                bool closes = leaving || kind == RunKindEmptyTag;
                record(run, offsetIs(closes ? -1 : 1), now);
            }
            break;
        }
        }
        if (!ok || overflow) return 0;
        return remaining == 0 ? 0 : result;
    };
    // The root itself is never visited; its inner ends are where the text
    // begins and ends (leaning can put a mapped position there).
    record(root, offsetIs(1), now);
    // The mapping walk writes nothing into the tree, so it may look ahead.
    int walk = remaining == 0 ? 0 : RunScanner::WalkForward(whole, visit, RunScanner::FetchForWriting);
    if (walk == 0) record(root, offsetIs(kInnerEnd), now);
    MappingAccess::Finish(*this);
    if (overflow || (walk != 0 && remaining != 0)) return false;
    return remaining == 0;
}

bool HTMLGenContext::MapRunCaretToSourceOffsets(const RunCaret& caret, uint32_t& start, uint32_t& end) {
    std::vector<uint32_t> starts, ends;
    if (!MapRunCaretsToSourceOffsets({&caret}, starts, ends, false)) return false;
    start = starts[0];
    end = ends[0];
    return true;
}

// ---------------------------------------------------------------- offsets to a range

namespace {

std::vector<TagId> TagList(std::initializer_list<const char16_t*> names) {
    std::vector<TagId> v;
    for (const char16_t* n : names) v.push_back(TagIdFromName(n, 0));
    v.push_back(kTagIdListEnd);
    return v;
}

const std::vector<TagId>& AtomicElements() {
    static const std::vector<TagId> ids = TagList({u"APPLET", u"EMBED", u"OBJECT", u"SCRIPT", u"SELECT",
                                                   u"VX:TREECONTROL", u"SERVER", u"STYLE", u"TEXTAREA",
                                                   u"{#LIBITEM}", u"{#XTREMORLINE}"});
    return ids;
}

const std::vector<TagId>& FramingElements() {
    static const std::vector<TagId> ids = TagList({u"FRAMESET", u"ILAYER", u"LAYER", u"TABLE"});
    return ids;
}

const std::vector<TagId>& TableParts() {
    static const std::vector<TagId> ids =
        TagList({u"TH", u"TD", u"CAPTION", u"COL", u"COLGROUP", u"THEAD", u"TBODY", u"TFOOT"});
    return ids;
}

// Ids the name tables give on first use.
struct LookedUpIds {
    TagId server = TagIdFromName(u"SERVER", 0);
    TagId ibObject = TagIdFromName(u"IBOBJECT", 0);
    TagId cdataRule = TagIdFromName(u"{CDATA}", 0);
};

const LookedUpIds& Ids() {
    static const LookedUpIds ids;
    return ids;
}

bool HasIcon(const Run* r) { return r && FindInvisibleIconDefinition(r->tagId) != nullptr; }

bool IsAtomic(const Run* r) { return r && InTagList(r->tagId, AtomicElements()); }

bool IsElement(const Run* r) { return r && r->kind == RunKindTag; }

bool EndsAt(const RunPosition& p, Run* run, int64_t offset) { return p.run == run && p.offset == offset; }

// Whether the position lies between the start and end tags of the element.
bool Holds(const Run* element, const RunPosition& p) {
    if (!element || !p.run) return false;
    if (p.run == element) return p.offset != 0 && p.offset != -1;
    return p.run->GetAncestorLevel(element) > 0;
}

// The elements around a position, innermost first.
std::vector<Run*> EnclosingElements(const RunPosition& p) {
    std::vector<Run*> chain;
    for (Run* r = p.GetContainer(); r; r = r->GetParent())
        if (IsElement(r)) chain.push_back(r);
    return chain;
}

int Compare(const RunPosition& a, const RunPosition& b) {
    RunPositionPath path;
    int cmp = 0;
    path.CompareWith(a, b, &cmp);
    return cmp;
}

// Whether the visible runs of a range are shown for these invisible-element flags.
struct HGInvisibleScanner : SmallTOCRunScanner {
    uint32_t flags = 0;
    int ScanText(Run* r, int, int, void*) override { return r->tagId == TextClassWhitespace ? 1 : 0; }
    int ScanDirective(Run* r, int, int, void*) override {
        if (r->tagId == 0) return (flags & 0x08) ? 0 : 1;
        return (flags & 0x1000) ? 0 : 1;
    }
    int ScanEmptyTag(Run* r, int, int leaving, void*) override {
        if (leaving) return 1;
        if (r->tagId == TagIds::BR) return (flags & 0x80) ? 0 : 1;
        if (r->tagId == Ids().ibObject) return (flags & 0x400) ? 0 : 1;
        if (r->tagId == TagIds::INPUT) {
            const char16_t* type = r->GetAttr(AttrIds::TYPE, nullptr, false);
            if (type && dmtext::EqualNoCase(type, u"hidden")) return (flags & 0x40) ? 0 : 1;
        }
        if (HasIcon(r)) return IsInvisibleIconShown(r->tagId, flags) ? 0 : 1;
        return 0;
    }
    int ScanInvalidMarkup(Run*, int, int, void*) override { return 0; }
    int ScanObject(Run*, int, int, void*) override { return 0; }
    int ScanTag(Run* r, int, int leaving, void*) override {
        if (leaving) return 1;
        if (r->tagId == TagIds::A) return IsNamedAnchor(r) && !(flags & 0x01) ? 1 : 0;
        if (r->tagId == TagIds::SCRIPT || r->tagId == Ids().server) return (flags & 0x02) ? 0 : 2;
        if (r->tagId == TagIds::STYLE) return (flags & 0x04) ? 0 : 2;
        if (HasIcon(r)) return IsInvisibleIconShown(r->tagId, flags) ? 0 : 2;
        return 0;
    }
};

struct Adjuster {
    const ITagRules* rules;
    const DocTypeSpec* docType;
    bool stripLockedRegions;
    bool snapToTables;
    RunRange& range;

    // Ends that fell inside the markup of a tag, directive or object.
    void AdjustInsideTagEnds(int startInside, int& endInside, bool wholeElements) {
        if (startInside == 1 && range.start.run) {
            Run* s = range.start.run;
            if (s->kind == RunKindDirective || s->kind == RunKindEmptyTag || s->kind == RunKindInvalidMarkup ||
                s->kind == RunKindObject) {
                range.start.Init(s, 0);
            } else if (s->kind == RunKindTag && range.start.offset != -1) {
                if (IsAtomic(s) || HasIcon(s) || IsNamedAnchor(s)) {
                    range.start.Init(s, 0);
                } else if (wholeElements) {
                    bool endIn = range.end.run == s || Holds(s, range.end);
                    if (endIn && !s->IsTag(TagIds::BODY) && !s->IsTag(TagIds::HEAD) && !s->IsTag(TagIds::HTML)) {
                        range.start.Init(s, 0);
                        range.end.Init(s, -1);
                        endInside = 0;
                        return;
                    }
                } else if (EndsAt(range.end, s, -1) && endInside == 1) {
                    range.end.Init(s, kInnerEnd);
                    endInside = 0;
                    return;
                } else if (Compare(RunPosition(s, -1), range.end) <= 0) {
                    range.start.Init(s, 0);
                }
            }
        }
        if (endInside == 1 && range.end.run) {
            Run* e = range.end.run;
            if (e->kind == RunKindObject) {
                range.end.offset = -1;
            } else if (e->kind == RunKindTag) {
                if (IsAtomic(e))
                    range.end.Init(e, -1);
                else if (range.end.offset == 1)
                    range.end.offset = EndsAt(range.start, e, 1) ? 1 : 0;
                else if (Holds(e, range.start))
                    range.end.Init(e, kInnerEnd);
            }
        }
    }

    void ExtendToAtomicElements() {
        Run* outer = nullptr;
        for (Run* r = range.start.GetContainer(); r; r = r->GetParent())
            if (IsAtomic(r)) outer = r;
        if (outer) range.start.Init(outer, 0);
        outer = nullptr;
        for (Run* r = range.end.GetContainer(); r; r = r->GetParent())
            if (IsAtomic(r)) outer = r;
        if (outer) range.end.Init(outer, -1);
    }

    // The lock marker that closes (or opens) the region of a marker; markers nest.
    static Run* MatchingLockMarker(Run* marker) {
        Run* root = marker->GetRoot();
        if (!root) return nullptr;
        bool forward = marker->tagId == TagIds::VX_BEGINLOCK;
        TagId same = marker->tagId, other = forward ? TagIds::VX_ENDLOCK : TagIds::VX_BEGINLOCK;
        struct Scanner : SmallTOCRunScanner {
            Run* from;
            TagId same, other;
            int depth = 0;
            Run* found = nullptr;
            int ScanEmptyTag(Run* r, int, int leaving, void*) override {
                if (leaving || r == from) return 1;
                if (r->tagId == same) ++depth;
                if (r->tagId == other && depth-- == 0) {
                    found = r;
                    return 0;
                }
                return 1;
            }
            int ScanTag(Run* r, int k, int leaving, void* u) override { return ScanEmptyTag(r, k, leaving, u); }
        } scanner;
        scanner.from = marker;
        scanner.same = same;
        scanner.other = other;
        RunRange walk;
        if (forward)
            walk.Init(marker, -1, root, kInnerEnd, 2);
        else
            walk.Init(root, 1, marker, 0, 2);
        forward ? scanner.Scan(walk) : scanner.ScanReverse(walk);
        return scanner.found;
    }

    bool IsWholeLockRegion() const {
        Run* s = range.start.run;
        Run* e = range.end.run;
        return s && e && s->tagId == TagIds::VX_BEGINLOCK && range.start.offset == 0 &&
               e->tagId == TagIds::VX_ENDLOCK && range.end.offset == -1;
    }

    void ExtendToLockRegions() {
        Run* s = range.start.run;
        if (!s || (s->kind != RunKindEmptyTag && s->kind != RunKindTag)) return;
        if (s->tagId != TagIds::VX_BEGINLOCK && s->tagId != TagIds::VX_ENDLOCK) return;
        Run* match = MatchingLockMarker(s);
        if (!match) return;
        if (s->tagId == TagIds::VX_BEGINLOCK) {
            if (range.start.offset == 0 && EndsAt(range.end, match, -1)) return;
            if (Compare(range.end, RunPosition(match, -1)) < 0) range.end.Init(match, -1);
        } else {
            range.start.Init(match, 0);
        }
    }

    // Whether text may stand directly in the element, by the content model
    // in force there (a transparent element passes on its parent's).
    bool AllowsText(Run* element) const {
        if (!element) return false;
        if (element->tagId == TagIds::TABLE || element->tagId == TagIds::TR) return false;
        const auto* parseRules = dynamic_cast<const IParseTagRules*>(rules);
        if (!parseRules) return true;
        Run* model = element;
        while (model && IsElement(model) && (rules->TagFlags(docType, model->tagId) & TagRuleTransparent))
            model = model->GetParentTag();
        if (!model || !IsElement(model)) return true;
        return parseRules->IsCustomTag(model->tagId) ||
               parseRules->IsAllowedIn(docType, model->tagId, Ids().cdataRule);
    }

    void MoveCaretToInsertionPoint() {
        Run* container = range.start.GetContainer();
        while (container && !IsElement(container)) container = container->GetParent();
        if (container && AllowsText(container)) return;
        Run* root = range.start.GetRoot();
        if (!root) return;
        struct Finder : SmallTOCRunScanner {
            const Adjuster* self;
            Run* found = nullptr;
            int ScanTag(Run* r, int, int leaving, void*) override {
                if (leaving || !self->AllowsText(r)) return 1;
                found = r;
                return 0;
            }
        } finder;
        finder.self = this;
        RunRange ahead;
        ahead.Init(range.start.run, range.start.offset, root, kInnerEnd, 2);
        finder.Scan(ahead);
        if (finder.found) {
            range.start.Init(finder.found, 1);
            range.end = range.start;
            return;
        }
        RunRange behind;
        behind.Init(root, 1, range.start.run, range.start.offset, 2);
        finder.ScanReverse(behind);
        if (finder.found) {
            range.start.Init(finder.found, kInnerEnd);
            range.end = range.start;
        }
    }

    void ClipToTableCell() {
        Run* startCell = GetNearestTableCell(range.start);
        if (startCell && !Holds(startCell, range.end)) {
            range.end.Init(startCell, kInnerEnd);
            return;
        }
        Run* endCell = GetNearestTableCell(range.end);
        if (endCell && !Holds(endCell, range.start)) range.start.Init(endCell, 1);
    }

    void ExtendToFramingElements() {
        for (Run* r : EnclosingElements(range.start))
            if (InTagList(r->tagId, FramingElements()) && !Holds(r, range.end)) range.start.Init(r, 0);
        for (Run* r : EnclosingElements(range.end))
            if (InTagList(r->tagId, FramingElements()) && !Holds(r, range.start)) range.end.Init(r, -1);
    }

    void ExtendToTable() {
        Run* table = nullptr;
        for (Run* r : EnclosingElements(range.start))
            if (r->IsTag(TagIds::TABLE) && Holds(r, range.end)) {
                table = r;
                break;
            }
        if (!table) return;
        if (range.start.run && range.end.run && range.start.run->IsTag(TagIds::TBODY) &&
            range.end.run->IsTag(TagIds::TBODY))
            return;
        for (Run* r : EnclosingElements(range.start)) {
            if (r == table) break;
            if (!InTagList(r->tagId, TableParts()) || !Holds(r, range.end)) continue;
            Run* owner = r->GetParentTag();
            while (owner && !owner->IsTag(TagIds::TABLE)) owner = owner->GetParentTag();
            if (owner == table) return;
        }
        range.start.Init(table, 0);
        range.end.Init(table, -1);
    }

    static Run* FirstElement(Run* root, TagId tagId) {
        RunRange whole;
        whole.Init(root, 1, root, kInnerEnd, 2);
        return FindFirstTagInRange(whole, tagId);
    }

    // Moves an end outside the element to its inner start or inner end,
    // whichever side of the element it lies on.
    static void ClipInto(Run* element, RunPosition& p) {
        if (Holds(element, p)) return;
        p.Init(element, Compare(p, RunPosition(element, 1)) < 0 ? 1 : kInnerEnd);
    }

    void SnapToBody(Run* root) {
        Run* body = FirstElement(root, TagIds::BODY);
        if (!body) return;
        ClipInto(body, range.start);
        ClipInto(body, range.end);
    }

    void SnapToBodyOrHead(Run* root) {
        Run* head = FirstElement(root, TagIds::HEAD);
        if (head && Holds(head, range.start)) {
            if (!Holds(head, range.end)) range.end.Init(head, kInnerEnd);
            return;
        }
        Run* body = FirstElement(root, TagIds::BODY);
        if (!Holds(body, range.start)) {
            if (!head) return;
            if (Compare(range.start, RunPosition(head, 1)) < 0) {
                range.start.Init(head, 1);
                ClipInto(head, range.end);
                return;
            }
        }
        SnapToBody(root);
    }

    void Apply(int startInside, int endInside, bool collapsed, int adjustKind, uint32_t invisibleFlags,
             bool wholeElements) {
        AdjustInsideTagEnds(startInside, endInside, wholeElements);
        if (startInside == 2 && !collapsed && range.start.offset > 0) range.start.offset -= 1;
        ExtendToAtomicElements();
        if (stripLockedRegions) ExtendToLockRegions();
        Run* body = nullptr;
        if (Run* root = range.start.GetRoot()) body = FirstElement(root, TagIds::BODY);
        if (collapsed && Holds(body, range.start)) {
            MoveCaretToInsertionPoint();
        } else if (!IsWholeLockRegion()) {
            ClipToTableCell();
            ExtendToFramingElements();
            if (snapToTables) ExtendToTable();
        }
        if (Run* root = range.start.GetRoot()) {
            if (adjustKind == 2) SnapToBody(root);
            if (adjustKind == 3) SnapToBodyOrHead(root);
        }
        HGInvisibleScanner invisible;
        invisible.flags = invisibleFlags;
        if (invisible.Scan(range) == 0) range.start = range.end;
    }
};

} // namespace

bool HTMLGenContext::AdjustMappedRange(RunRange& range, int startInside, int endInside, bool collapsed,
                                       int adjustKind, bool showInvisible, bool wholeElements,
                                       uint32_t invisiblePreferences) {
    Adjuster adjuster{tagRules_, docType_, stripLockedRegions_, snapToTables_, range};
    adjuster.Apply(startInside, endInside, collapsed, adjustKind,
                 showInvisible ? (invisiblePreferences | 0x80000000u) : 0, wholeElements);
    return true;
}

// Moves the ends of a range off tags that write nothing, as the range walks
// do for left-out tags, but by what the generator writes: a tag marked as
// left out that carries attributes is written, and an end next to it stays.
void HTMLGenContext::SkipUnwrittenTags(RunRange& range) const {
    auto tag = [](const Run* r) { return r && r->kind == RunKindTag; };
    while (range.start.run && !RunPosition::IsSameLocation(range.start, range.end)) {
        Run* r = range.start.run;
        if (range.start.offset == 0 && tag(r) && !WritesStartTag(r))
            range.start.offset = 1;
        else if (range.start.offset == kInnerEnd && tag(r) && !WritesEndTag(r))
            range.start.offset = -1;
        else
            break;
        range.start.LeanForward();
    }
    while (range.end.run && !RunPosition::IsSameLocation(range.start, range.end)) {
        Run* r = range.end.run;
        if (range.end.offset == -1 && tag(r) && !WritesEndTag(r))
            range.end.offset = kInnerEnd;
        else if (range.end.offset == 1 && tag(r) && !WritesStartTag(r))
            range.end.offset = 0;
        else
            break;
        range.end.LeanBackward();
    }
}

bool HTMLGenContext::MapSourceOffsetsToRange(int64_t targetStart, int64_t targetEnd, RunRange& out, Run* root,
                                             int adjustKind, bool showInvisible, bool wholeElements,
                                             uint32_t invisiblePreferences) {
    if (!root || !root->IsContainer()) return false;
    RunRange whole;
    whole.Init(root, 1, root, kInnerEnd, 2);
    MappingAccess::Begin(*this, whole);
    RunRange found;
    bool startFound = false, endFound = false;
    int startInside = 0, endInside = 0;

    auto set = [&](bool isStart, Run* run, int64_t offset, int inside) {
        (isStart ? found.start : found.end).Init(run, offset);
        (isStart ? startFound : endFound) = true;
        (isStart ? startInside : endInside) = inside;
    };
    auto visit = [&](Run* run, int leaving) -> int {
        const int kind = run->kind;
        if (kind == RunKindList) return 1;
        bool ok = true;
        int result = 1;
        if (kind == RunKindText) {
            int64_t base = outputOffset_;
            for (int side = 0; side < 2; ++side) {
                bool isStart = side == 0;
                if (isStart ? startFound : endFound) continue;
                if (!isStart && !startFound) break;  // the end waits for the start
                int64_t target = isStart ? targetStart : targetEnd;
                if (!isStart && targetEnd == targetStart) {
                    set(false, found.start.run, found.start.offset, startInside);
                    continue;
                }
                if (target < base) {
                    set(isStart, run, 0, 0);
                    continue;
                }
                RunPosition p;
                int inside = 0;
                if (LocateSourceOffsetInText(p, run, target - base, inside)) {
                    if (run->tagId == TextClassWhitespace) {
                        RunPosition leaned = p;
                        bool forward = isStart ? p.offset >= AsText(run)->length : p.offset != 0;
                        forward ? leaned.LeanForward() : leaned.LeanBackward();
                        if (!(leaned.run && leaned.run->kind == RunKindText && leaned.run->tagId == TextClassContent))
                            p = leaned;
                    }
                    set(isStart, p.run, p.offset, inside ? 2 : 0);
                }
            }
            if (startFound && endFound) return 0;
            ok = WriteText(run);
            for (int side = 0; side < 2; ++side) {
                bool isStart = side == 0;
                if ((isStart ? startFound : endFound) || (!isStart && !startFound)) continue;
                if ((isStart ? targetStart : targetEnd) < outputOffset_) set(isStart, run, -1, 0);
            }
        } else if (kind == RunKindDirective || kind == RunKindInvalidMarkup || kind == RunKindObject) {
            if (kind == RunKindObject && leaving) return 1;
            int64_t before = outputOffset_;
            ok = kind == RunKindDirective ? WriteDirective(run)
                 : kind == RunKindInvalidMarkup ? WriteInvalidMarkup(run)
                                                : WriteTag(run, 0);
            for (int side = 0; side < 2; ++side) {
                bool isStart = side == 0;
                if (isStart ? startFound : endFound) continue;
                int64_t target = isStart ? targetStart : targetEnd;
                if (target == before)
                    set(isStart, run, 0, 0);
                else if (target > before && target < outputOffset_)
                    set(isStart, run, -1, 1);
            }
            if (kind == RunKindObject) result = 2;
        } else {
            bool closingMarker = run->tagId == TagIds::VX_ENDLOCK;
            int depthBefore = lockDepth_;
            int64_t before = outputOffset_;
            if (!closingMarker)
                for (int side = 0; side < 2; ++side) {
                    bool isStart = side == 0;
                    if ((isStart ? startFound : endFound) || (isStart ? targetStart : targetEnd) != before) continue;
                    set(isStart, run, leaving ? kInnerEnd : 0, 0);
                }
            ok = WriteLockMarkerOrTag(run, leaving);
            if (depthBefore == 0 || closingMarker) {
                bool closes = leaving || kind == RunKindEmptyTag;
                if (!startFound && targetStart > before && targetStart < outputOffset_)
                    set(true, run, closes ? -1 : 1, 1);
                if (!endFound && targetEnd > before && targetEnd < outputOffset_)
                    set(false, run, closes ? -1 : 1, 1);
            }
        }
        if (!ok) return 0;
        return startFound && endFound ? 0 : result;
    };
    // The mapping walk writes nothing into the tree, so it may look ahead.
    int walk = RunScanner::WalkForward(whole, visit, RunScanner::FetchForWriting);
    MappingAccess::Finish(*this);
    if (!(walk == 0 || (startFound && endFound))) return false;
    int64_t length = outputOffset_;
    Run* last = root->GetLastChild();
    if (startFound && !endFound && targetEnd >= length && last) {
        found.end.Init(last, -1);
        endFound = true;
    } else if (!startFound && !endFound && targetStart >= length && targetEnd >= length && last) {
        found.start.Init(last, -1);
        found.end.Init(last, -1);
        startFound = endFound = true;
    }
    if (!startFound || !endFound) return false;
    found.kind = 1;
    SkipUnwrittenTags(found);
    found.kind = 1;
    bool collapsed = targetStart == targetEnd;
    out = found;
    if (adjustKind == 0) return true;
    return AdjustMappedRange(out, startInside, endInside, collapsed, adjustKind, showInvisible, wholeElements,
                             invisiblePreferences);
}
