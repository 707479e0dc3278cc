#include "DocumentModel/SelectedElement.h"

#include "DocumentModel/SelectionState.h"

#include <algorithm>
#include <vector>

namespace {

constexpr TagId kFont = 87;

bool IsElementLike(const Run* r) {
    return r && (r->kind == RunKindTag || r->kind == RunKindEmptyTag || r->kind == RunKindObject);
}

// Whether y is x or lies below it.
bool Contains(const Run* x, const Run* y) { return x && y && (x == y || y->GetAncestorLevel(x) > 0); }

bool IsImplicit(const Run* r) {
    return RunAuxAttrs::Has(r->auxAttrs, AttrIds::OMIT_START_TAG) && RunAuxAttrs::Has(r->auxAttrs, AttrIds::OMIT_END_TAG);
}

Run* EnclosingElement(Run* r) { return r ? r->GetParentTag() : nullptr; }

} // namespace

int TightenPositionsAroundElement(RunPosition& start, RunPosition& end) {
    if (!start.run || !end.run || !start.run->IsValidKind() || !end.run->IsValidKind()) return 0;
    RunPosition sMinus = start, sPlus = start, eMinus = end, ePlus = end;
    sMinus.SkipWhitespaceBackward();
    sPlus.SkipWhitespaceForward();
    eMinus.SkipWhitespaceBackward();
    ePlus.SkipWhitespaceForward();
    auto notText = [](const RunPosition& p) { return p.run && p.run->kind != RunKindText; };
    Run* sm = notText(sMinus) && sMinus.run->IsContainer() && sMinus.offset == 1 ? sMinus.run : nullptr;
    Run* sp = notText(sPlus) && sPlus.offset == 0 ? sPlus.run : nullptr;
    Run* em = notText(eMinus) && eMinus.offset == -1 ? eMinus.run : nullptr;
    Run* ep = notText(ePlus) && ePlus.run->IsContainer() && ePlus.offset == kInnerEnd ? ePlus.run : nullptr;
    if (sp && sp == em) {
        start.Init(sp, 0);
        end.Init(sp, -1);
    } else if (sm && sm == ep) {
        start.Init(sm, 1);
        end.Init(sm, kInnerEnd);
    } else if (sp && sp == ep) {
        start.Init(sp, 0);
        end.Init(sp, kInnerEnd);
    } else if (sm && sm == em) {
        start.Init(sm, 1);
        end.Init(sm, -1);
    } else {
        return 0;
    }
    return 1;
}

namespace {
// The selected items of a design-view state (table cells row by row, layers,
// image-map areas) in the state's order.
void CollectSelectedItems(SelectionState* state, std::vector<Run*>& runs) {
    if (state->IsCellSelection()) {
        for (int32_t row = 0; row < state->GetRowCount(); ++row)
            for (int32_t column = 0; column < state->GetColumnCount(); ++column)
                if (state->IsCellSelected(row, column))
                    if (Run* cell = state->GetCellRun(row, column)) runs.push_back(cell);
    } else if (state->IsLayerSelection()) {
        for (int32_t i = 0; i < state->GetLayerCount(); ++i)
            if (state->IsLayerSelected(i))
                if (Run* layer = state->GetLayerRun(i)) runs.push_back(layer);
    } else if (state->IsAreaSelection()) {
        if (Run* area = state->GetSelectedArea())
            runs.push_back(area);
        else
            state->GetSelectedAreas(runs);
    }
    std::erase(runs, nullptr);
}

// The runs of a design-view selection of several items in document order:
// false when the range selects no such item or its state holds no
// sub-selection.
bool SelectedItemRuns(const RunRange& range, std::vector<Run*>& runs) {
    SelectionState* state = RunRange::GetSelectionState(range, false);
    if (!state || !state->HasSubSelection()) return false;
    CollectSelectedItems(state, runs);
    if (runs.empty()) return false;
    // Layers and areas come in the design view's order; the widened range
    // needs the first and the last in the page.
    RunPositionPath path;
    auto before = [&path](Run* a, Run* b) {
        RunPosition pa, pb;
        pa.Init(a, 0);
        pb.Init(b, 0);
        int order = 0;
        return path.CompareWith(pa, pb, &order) && order < 0;
    };
    std::stable_sort(runs.begin(), runs.end(), before);
    return true;
}
} // namespace

int GetSelectedElement(const RunRange& range, Run** out) {
    if (range.kind == 0 || !range.start.run || !range.end.run) return 0;
    RunRange r = range;
    std::vector<Run*> items;
    if (SelectedItemRuns(range, items)) {
        // Several selected items: the range runs from before the first to
        // after the last, so that one selected cell is the selected element.
        r.start.Init(items.front(), 0);
        r.end.Init(items.back(), -1);
    }
    RunPosition s = r.start, e = r.end;
    if (TightenPositionsAroundElement(s, e) && IsElementLike(s.run)) {
        if (out) *out = s.run;
        return 1;
    }
    Run* container = r.start.GetContainer();
    if (!r.IsCollapsed()) {
        Run* endContainer = r.end.GetContainer();
        if (container != endContainer)
            while (container && !Contains(container, endContainer)) container = container->GetParent();
    }
    if (out) *out = container;
    return 0;
}

Run* CommonAncestor(const RunPosition& a, const RunPosition& b) {
    if (!a.run || !b.run) return nullptr;
    if (a.run == b.run) return a.run;
    Run* ac = a.GetContainer();
    Run* bc = b.GetContainer();
    if (Contains(b.run, ac)) return b.run;
    if (Contains(a.run, bc)) return a.run;
    if (!a.run->GetParent() || !b.run->GetParent()) return nullptr;
    for (Run* c = ac; c; c = c->GetParent())
        if (Contains(c, b.run)) return c;
    return nullptr;
}

Run* CommonAncestorElement(const RunPosition& a, const RunPosition& b) {
    Run* c = CommonAncestor(a, b);
    while (c && c->kind != RunKindTag && c->kind != RunKindEmptyTag) c = EnclosingElement(c);
    return c ? c : a.run;
}

Run* GetSelectedOrEnclosingElement(const RunRange& range) {
    if (range.kind == 0 || !range.start.run || !range.end.run) return nullptr;
    RunPosition s = range.start, e = range.end;
    Run* result = nullptr;
    if (TightenPositionsAroundElement(s, e) &&
        ((s.run->kind == RunKindTag && !s.run->IsTag(TagIds::BODY)) || s.run->kind == RunKindEmptyTag)) {
        result = s.run;
    } else if (range.IsCollapsed()) {
        result = range.start.GetContainer();
    } else {
        result = CommonAncestor(range.start, range.end);
        if (result && result->kind != RunKindTag && result->kind != RunKindEmptyTag) result = EnclosingElement(result);
    }
    if (result && result->kind == RunKindObject) result = EnclosingElement(result);
    if (!result || result->tagId == 0 || (result->kind == RunKindList && !result->GetParent())) return nullptr;
    return result;
}

Run* GetInspectedElement(const RunRange& range, const TagRuleLists* rules) {
    if (range.kind == 0 || !range.start.run || !range.end.run) return nullptr;
    Run* answer = nullptr;
    if (range.IsNonEmpty()) {
        RunRange copy = range;
        if (copy.start.run != copy.end.run) {
            for (;;) {
                copy.start.LeanForward();
                if (copy.start.run && copy.start.run->kind == RunKindTag && copy.start.offset == 0)
                    copy.start.Init(copy.start.run, 1);
                else
                    break;
            }
            if (copy.start.run != copy.end.run) {
                for (;;) {
                    copy.end.LeanBackward();
                    if (copy.end.run && copy.end.run->kind == RunKindTag && copy.end.offset == -1)
                        copy.end.Init(copy.end.run, kInnerEnd);
                    else
                        break;
                }
            }
        }
        Run* s = copy.start.run;
        Run* e = copy.end.run;
        bool single = s && (s->kind == RunKindEmptyTag || (s == e && s->kind == RunKindTag));
        if (s && e && s->tagId == TagIds::VX_BEGINLOCK && e->tagId == TagIds::VX_ENDLOCK) {
            answer = RangeContainsListedTag(copy, rules) && single ? s : CommonAncestorElement(copy.start, copy.end);
        } else {
            answer = single ? s : CommonAncestorElement(copy.start, copy.end);
        }
    } else if (range.IsCollapsed()) {
        Run* r = range.start.run;
        int64_t o = range.start.offset;
        if (r->kind == RunKindEmptyTag)
            answer = r;
        else if (r->kind == RunKindTag)
            answer = o == 1 || o == kInnerEnd ? r : EnclosingElement(r);
        else if (r->kind == RunKindText || r->kind == RunKindInvalidMarkup)
            answer = EnclosingElement(r);
    }
    while (answer && IsImplicit(answer)) answer = EnclosingElement(answer);
    return answer;
}

Run* GetSelectedNode(const RunRange& range, const TagRuleLists* rules) {
    Run* node = GetInspectedElement(range, rules);
    if (!node || (node->kind != RunKindTag && node->kind != RunKindEmptyTag)) return node;
    RunSelectionData* data = node->GetSelectionData();
    SelectionState* state = data ? data->ComputeState() : nullptr;
    if (!state) return node;
    // The image-map area selected on an image, or the first of the whole
    // cells selected in a table, stands for it.
    bool areas = node->tagId == TagIds::IMG && state->IsAreaSelection();
    bool cells = node->tagId == TagIds::TABLE && state->IsCellSelection() && state->HasSubSelection();
    if (areas || cells) {
        std::vector<Run*> items;
        CollectSelectedItems(state, items);
        if (!items.empty()) return items.front();
    }
    return node;
}

Run* SkipLibraryMarkup(Run* run) {
    for (Run* r = run; r; r = r->GetParent()) {
        bool library = (r->kind == RunKindTag || r->kind == RunKindEmptyTag || r->kind == RunKindObject) &&
                       (r->tagId == TagIds::LibItem || (r->tagId >= 151 && r->tagId <= 164));
        if (!library) return r;
    }
    return run;
}

int GetBlockSpan(const RunRange& range, RunRange& out) {
    auto block = [](Run* r) {
        while (r && !r->IsBlockElement(false)) r = r->GetParent();
        return r;
    };
    Run* sb = block(range.start.run);
    Run* eb = block(range.end.run);
    if (!sb || !eb) return 0;
    if (sb->GetParent() != eb->GetParent()) {
        Run* e2 = eb;
        while (e2 && e2->GetParent() != sb->GetParent()) e2 = e2->GetParent();
        if (e2) {
            eb = e2;
        } else {
            Run* s2 = sb;
            while (s2 && s2->GetParent() != eb->GetParent()) s2 = s2->GetParent();
            if (!s2) return 0;
            sb = s2;
        }
    }
    out.Init(sb, 0, eb, -1, 2);
    return 1;
}

Run* FindMergeableFontBefore(Run* font) {
    if (!font || !font->IsTag(kFont)) return nullptr;
    for (Run* r = font; r;) {
        if (Run* prev = r->GetPreviousSibling())
            return prev->IsTag(kFont) && RunAttrs::EqualIgnoringLiveEditId(prev->attrs, font->attrs) ? prev : nullptr;
        Run* parent = r->GetParent();
        if (!parent || parent->GetFirstChild() != parent->GetLastChild()) return nullptr;
        r = parent;
    }
    return nullptr;
}

namespace {
// Walks from one end toward the other until the moving position shares the
// other end's container; only white space and inline elements are crossed.
bool AlignOneSide(RunRange& range, bool forward) {
    RunPosition p = forward ? range.start : range.end;
    Run* target = forward ? range.end.GetContainer() : range.start.GetContainer();
    if (RunText* t = AsText(p.run)) {
        bool inside = forward ? (p.offset >= 0 && p.offset < t->length) : (p.offset != 0);
        if (inside) {
            forward ? p.SkipWhitespaceForward() : p.SkipWhitespaceBackward();
            RunText* still = AsText(p.run);
            if (still && (forward ? (p.offset >= 0 && p.offset < still->length) : p.offset > 0)) return false;
        }
    }
    if (p.GetContainer() == target) {
        (forward ? range.start : range.end) = p;
        return true;
    }
    bool found = false;
    auto visit = [&](Run* run, int kind, int leaving) -> int {
        if (kind == RunKindTag)
            p.Init(run, forward ? (leaving ? kInnerEnd : 0) : (leaving ? 1 : -1));
        else
            p.Init(run, forward ? 0 : -1);
        if (p.GetContainer() == target) {
            found = true;
            return 0;
        }
        bool passable = (kind == RunKindText && run->tagId == TextClassWhitespace) ||
                        (kind == RunKindTag && InTagList(run->tagId, InlineTags()));
        return passable ? 1 : 0;
    };
    struct Walker : RunScanner {
        decltype(visit)* f;
        static int Thunk(RunScanner* s, Run* r, int k, int l, void*) { return (*static_cast<Walker*>(s)->f)(r, k, l); }
    } w;
    w.f = &visit;
    for (int k = 1; k <= 7; ++k) w.callbacks[k] = &Walker::Thunk;
    RunRange walk;
    walk.InitFromPositions(forward ? p : range.start, forward ? range.end : p, 2);
    forward ? RunScanner::Scan(&w, walk, nullptr) : RunScanner::ScanReverse(&w, walk, nullptr);
    if (!found) return false;
    (forward ? range.start : range.end) = p;
    return true;
}
} // namespace

int AlignEndsToOneContainer(RunRange& range, const TagRuleLists*) {
    if (range.start.GetContainer() == range.end.GetContainer()) return 1;
    RunRange copy = range;
    if (AlignOneSide(copy, true)) {
        range.start = copy.start;
        return 1;
    }
    copy = range;
    if (AlignOneSide(copy, false)) {
        range.end = copy.end;
        return 1;
    }
    return 0;
}

int IsReversed(const RunRange& range) {
    RunPositionPath path;
    int r = 0;
    return path.CompareWith(range.start, range.end, &r) && r > 0 ? 1 : 0;
}

// ---------------------------------------------------------------- formatting ranges

#include "DocumentModel/TagLibraryServices.h"

AttrId TagDefinitionAttrId(AttrId attrId, const TagLibraryTag* definition, AttrId def) {
    if (!definition) return def;
    if (attrId == 45) return definition->classAttrId;
    if (attrId == AttrIds::STYLE) return definition->styleAttrId;
    return def;
}

AttrId GetTagDefinitionAttrId(AttrId attrId, const Run* run, const DocTypeSpec* docType, AttrId def) {
    TagLibraryManager* m = GetTagLibraryRegistry();
    return TagDefinitionAttrId(attrId, m && run ? m->GetTagLibraryForTag(docType, run->tagId) : nullptr, def);
}

int IsNonHtmlLibraryTag(RunScanner*, Run* run, int, int, void* docType) {
    TagLibraryManager* m = GetTagLibraryRegistry();
    const TagLibraryTag* t = m && run ? m->GetTagLibraryForTag(static_cast<const DocTypeSpec*>(docType), run->tagId)
                                      : nullptr;
    return t && t->builtinHtmlLibrary ? 0 : 1;
}

namespace {

bool CanTakeClass(const Run* run, const DocTypeSpec* docType) {
    return run && GetTagDefinitionAttrId(45, run, docType, 45) != 0;
}

RunRange Whole(Run* r) {
    RunRange w;
    w.Init(r, 0, r, -1, 2);
    return w;
}

RunRange Inward(const RunRange& r) {
    RunRange x = r;
    x.start.SkipWhitespaceForward();
    x.end.SkipWhitespaceBackward();
    return x;
}

bool SameEnds(const RunRange& a, const RunRange& b) {
    return RunPosition::IsSameLocation(a.start, b.start) && RunPosition::IsSameLocation(a.end, b.end);
}

bool OnOneRun(const RunRange& r) { return r.start.run && r.start.run == r.end.run; }

bool HasValue(const Run* r, AttrId id) {
    const char16_t* v = GetPooledString(FindAttrHandle(id, kNoAttrValue, r->attrs.entries), nullptr);
    return v && *v;
}

bool IsContentOf(const RunRange& inward, Run* c) {
    RunRange content;
    content.Init(c, 1, c, kInnerEnd, 2);
    return SameEnds(inward, Inward(content));
}

bool InTags(const Run* r, std::initializer_list<TagId> ids) {
    for (TagId id : ids)
        if (r->kind == RunKindTag && r->tagId == id) return true;
    return false;
}

} // namespace

int AdjustForFormatting(const RunRange& r, RunRange& out, const DocTypeSpec* docType) {
    if (r.kind == 0 || !r.start.run || !r.end.run) return 0;
    const std::initializer_list<TagId> cellish = {TagIds::BODY, TagIds::TABLE, TagIds::TD, TagIds::TH, TagIds::TR,
                                                   TagIds::CAPTION, TagIds::VXTInstance_Editable};
    // 1.
    RunRange x = r;
    x.start.SkipWhitespaceBackward();
    x.end.SkipWhitespaceForward();
    if (!x.Equals(r) && !CanTakeClass(x.start.run, docType)) x = r;
    // 2.
    Run* z = GetSelectedOrEnclosingElement(x);
    if (z) {
        while (x.start.run && x.start.run != z && x.start.run->GetAncestorLevel(z) > 0 && x.start.run->GetParent() != z) {
            RunPosition s = x.start;
            s.SkipWhitespaceBackward();
            if (!(s.run && s.run->IsContainer() && s.offset == 1)) break;
            x.start.Init(s.run, 0);
        }
        while (x.end.run && x.end.run != z && x.end.run->GetAncestorLevel(z) > 0 && x.end.run->GetParent() != z) {
            RunPosition e = x.end;
            e.SkipWhitespaceForward();
            if (!(e.run && e.run->IsContainer() && e.offset == kInnerEnd)) break;
            x.end.Init(e.run, -1);
        }
    }
    // 3.
    RunRange y = x;
    bool t = TightenPositionsAroundElement(x.start, x.end) != 0;
    if (t && !x.Equals(y) && !CanTakeClass(x.start.run, docType) && OnOneRun(y)) x = y;
    // 4.
    if (!x.Equals(r) && !CanTakeClass(x.start.run, docType) && OnOneRun(r)) {
        x = r;
        t = false;
    } else if (t && x.start.run) {
        // 5.
        Run* s = x.start.run;
        AttrId classId = GetTagDefinitionAttrId(45, s, docType, 45);
        if ((classId && HasValue(s, classId)) || HasValue(s, AttrIds::id) ||
            (s->kind == RunKindEmptyTag && !IsTagLibraryTagId(s->tagId, 0)) || s->IsTag(TagIds::A)) {
            out = Whole(s);
            return 1;
        }
        static const TagId xslText = TagIdFromName(u"xsl:text", 0);
        if (z && z->tagId == xslText) {
            out = Whole(z);
            RunRange in = Inward(out);
            if (OnOneRun(in) && in.start.run->IsTag(TagIds::SPAN)) out.Init(in.start.run, 1, in.start.run, kInnerEnd, 2);
            return 1;
        }
    }
    // 6.
    if (r.start.run == r.end.run && r.start.run->IsContainer() && r.start.offset == 1 && r.end.offset == kInnerEnd &&
        r.start.run->HasOnlyWhitespaceContent())
        return 0;
    // 7.
    if (!t || !x.start.run) return 0;
    Run* s = x.start.run;
    bool decided;
    if (InTags(s, {TagIds::BODY, TagIds::SPAN, TagIds::TABLE, TagIds::TD, TagIds::TH, TagIds::TR, TagIds::CAPTION}) ||
        (!s->IsBlockElement(false) && !InTagList(s->tagId, InlineTags()))) {
        // 8.
        if (SameEnds(x, r)) return 0;
        RunRange in = Inward(x);
        if (OnOneRun(in) && RunAuxAttrs::Has(in.start.run->auxAttrs, AttrIds::OMIT_START_TAG)) {
            decided = true;
        } else {
            bool contentOfCell = false;
            for (Run* c = in.start.GetContainer(); c && !contentOfCell; c = c->GetParent())
                if (InTags(c, cellish) && IsContentOf(in, c)) contentOfCell = true;
            if (r.IsCollapsed() && contentOfCell) {
                out = r;
                return 0;
            }
            decided = SameEnds(Inward(r), x);
        }
    } else {
        // 9. Climb through inline wrappers: an inline element that is all of
        // its parent's content hands over to the parent.
        Run* cur = s;
        for (;;) {
            x = Whole(cur);
            if (cur->IsTag(87) || cur->IsBlockElement(false)) break;
            bool inlineEl = InTagList(cur->tagId, InlineTags());
            AttrId classId = GetTagDefinitionAttrId(45, cur, docType, 45);
            if (inlineEl && classId && HasValue(cur, classId)) break;
            Run* parent = cur->GetParent();
            if (inlineEl && parent && parent->kind == RunKindTag && !InTags(parent, cellish)) {
                RunRange content;
                content.Init(parent, 1, parent, kInnerEnd, 2);
                RunRange in = Inward(content);
                if (in.start.run == cur && in.start.offset == 0 && in.end.run == cur && in.end.offset == -1) {
                    cur = parent;
                    continue;
                }
            }
            break;
        }
        TagLibraryManager* m = GetTagLibraryRegistry();
        for (;;) {
            Run* run = x.start.run;
            const TagLibraryTag* def = m && run ? m->GetTagLibraryForTag(docType, run->tagId) : nullptr;
            if (!def || (def->classAttrId != 0 && def->builtinHtmlLibrary)) break;
            RunRange content;
            content.Init(run, 1, run, kInnerEnd, 2);
            RunRange in = Inward(content);
            if (OnOneRun(in) && in.start.run != run) {
                x = Whole(in.start.run);
                continue;
            }
            x = content;
            break;
        }
        decided = SameEnds(Inward(x), Inward(r));
    }
    // 10.
    if (!decided) {
        out = x;
        return 1;
    }
    out = r;
    return 0;
}
