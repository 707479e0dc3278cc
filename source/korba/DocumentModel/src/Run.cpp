#include "DocumentModel/Run.h"

#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/RunRegistry.h"
#include "TextUtil.h"

#include <initializer_list>

int TranslatedTreeMode = 0;

namespace {

bool InIdList(TagId id, std::initializer_list<TagId> ids) {
    for (TagId x : ids)
        if (x == id) return true;
    return false;
}

bool InTerminatedList(TagId id, const TagId* ids) {
    if (!ids) return false;
    for (; *ids != kTagIdListEnd; ++ids)
        if (*ids == id) return true;
    return false;
}

bool IsWhitespaceText(const Run* run) {
    return run && run->kind == RunKindText && run->tagId == TextClassWhitespace;
}

void MarkWhitespaceChanged(Run* run) {
    if (run) run->formatState |= WhitespaceChanged;
}

// From `start` on: when it is a white-space-only text run, it and every
// following sibling are marked up to and including the first run that is not one.
template <typename Step>
void MarkChain(Run* start, Step step) {
    if (!IsWhitespaceText(start)) return;
    for (Run* r = start; r; r = step(r)) {
        MarkWhitespaceChanged(r);
        if (!IsWhitespaceText(r)) break;
    }
}

void MarkChainForward(Run* start) {
    MarkChain(start, [](Run* r) { return r->GetNextSibling(); });
}

void MarkChainBackward(Run* start) {
    MarkChain(start, [](Run* r) { return r->GetPreviousSibling(); });
}

bool JoinedState(Run* run) {
    const RunText* t = AsText(run);
    return t && (t->formatState & ExistedAtFormat) && t->IsJoinedToText();
}

// Links a run with the white-space bookkeeping every linking operation shares.
template <typename Link>
void LinkMarked(Run* run, Link link) {
    if (run->kind != RunKindText) MarkWhitespaceChanged(run);
    bool was = JoinedState(run);
    if (run->next) NodeList::Unlink(run);
    link();
    bool now = JoinedState(run);
    if (was != now) {
        MarkWhitespaceChanged(run);
        if (Run* p = run->GetPreviousSibling(); p && p->kind == RunKindText) MarkWhitespaceChanged(p);
        if (Run* n = run->GetNextSibling(); n && n->kind == RunKindText) MarkWhitespaceChanged(n);
    }
}

} // namespace

// ---------------------------------------------------------------- construction

Run::Run(int kind_, TagId tagId_, const RunAttrs* attrs_, const RunAuxAttrs* auxAttrs_, int needsFormat)
    : tagId(static_cast<uint16_t>(tagId_)), kind(static_cast<int8_t>(kind_)),
      formatState(needsFormat ? NeedsFormat : 0) {
    if (attrs_) RunAttrs::Assign(attrs, *attrs_);
    if (auxAttrs_) RunAuxAttrs::Assign(auxAttrs, *auxAttrs_);
    serial.selfRef = this;
    RegisterLiveRun(this);
}

Run::Run(const Run& source, int /*deep*/, uint32_t generation, uint8_t pinCount_)
    : Node(), stateFlags(source.stateFlags & 0xFFFF0000u), tagId(source.tagId), kind(source.kind),
      formatState(static_cast<uint8_t>(NeedsFormat | (source.formatState & KeepTagNameCase))),
      pinCount(pinCount_) {
    RunAttrs::Assign(attrs, source.attrs);
    RunAuxAttrs::Assign(auxAttrs, source.auxAttrs);
    serial.selfRef = this;
    serial.generation = generation;
    if (source.eventTarget) {
        if (auto make = DocumentModelHooks().makeEventTarget)
            eventTarget.reset(make(this, source.eventTarget.get()));
    }
    liveLink = source.liveLink;
    if (liveLink && IsLiveCloneActive() && liveLink->GuardedRun() != this) liveLink->SetRun(this);
    RegisterLiveRun(this);
}

Run::Run(DeadTag, uint32_t generation, uint8_t pinCount_) : formatState(NeedsFormat), pinCount(pinCount_) {
    serial.selfRef = this;
    serial.generation = generation;
}

Run::~Run() {
    if (kind == RunKindDead) return;
    if (parent && next) NodeList::Unlink(this);
    parent = nullptr;
    delete styleData;
    delete inlineStyleData;
    delete viewData;
    delete scriptData;
    delete selectionData;
    for (JSRunData* d : retiredScriptData) delete d;
    retiredScriptData.clear();
    eventTarget.reset();
    UnregisterLiveRun(this);
    liveLink.reset();
    RunAttrs::Clear(attrs);
    RunAuxAttrs::Clear(auxAttrs);
}

RunList::RunList(int kind_, TagId tagId_, const RunAttrs* a, const RunAuxAttrs* aux)
    : Run(kind_, tagId_, a, aux, 1) {}

RunList::RunList(const RunList& source, int deep, uint32_t generation, uint8_t pinCount_)
    : Run(source, deep, generation, pinCount_) {}

RunList::~RunList() {
    if (kind == RunKindDead) return;
    // Children take the list's place in its parent; without a parent they are
    // left unlinked (not destroyed).
    while (Node* last = children.Last()) {
        Run* child = static_cast<Run*>(last);
        NodeList::Unlink(child);
        if (parent && next) {
            NodeList::LinkBefore(child, next);
            child->parent = parent;
        } else {
            child->parent = nullptr;
        }
    }
}

RunTag::RunTag(TagId tagId_, const RunAttrs* a, const RunAuxAttrs* aux) : RunList(RunKindTag, tagId_, a, aux) {}

RunTag::RunTag(const RunTag& source, int deep, uint32_t generation, uint8_t pinCount_)
    : RunList(source, deep, generation, pinCount_) {}

RunObject::RunObject(TagId tagId_, const RunAttrs* a, const RunAuxAttrs* aux)
    : RunList(RunKindObject, tagId_, a, aux) {}

RunObject::RunObject(const RunObject& source, int deep, uint32_t generation, uint8_t pinCount_)
    : RunList(source, deep, generation, pinCount_), modelTagId(source.modelTagId) {}

RunObject::~RunObject() {
    if (kind != RunKindDead && nativeData && releaseCallback) releaseCallback(this, userData, nativeData);
}

// ---------------------------------------------------------------- navigation

Run* Run::RawPreviousSibling() const {
    if (!prevNext || !parent || prevNext == &parent->children.head) return nullptr;
    return static_cast<Run*>(reinterpret_cast<Node*>(prevNext));
}

Run* Run::RawLastChild() const {
    if (!IsContainer()) return nullptr;
    Node* n = static_cast<const RunList*>(this)->children.Last();
    return n ? static_cast<Run*>(n) : nullptr;
}

RunList* Run::TranslatedParent() const {
    RunList* p = parent;
    if (p && p->translationOwner) return p->translationOwner->parent;
    return p;
}

Run* Run::TranslatedFirstChild() const {
    Run* c = RawFirstChild();
    if (!c || !c->translation) return c;
    if (Run* f = c->translation->GetFirstChild()) return f;
    return c->GetNextSibling();
}

Run* Run::GetLastChild() const {
    Run* c = RawLastChild();
    if (TranslatedTreeMode != 1 || !c || !c->translation) return c;
    if (Run* l = c->translation->GetLastChild()) return l;
    return c->GetPreviousSibling();
}

Run* Run::TranslatedNextSibling() const {
    const Run* from = this;
    for (;;) {
        Run* n = from->RawNextSibling();
        if (n) {
            if (!n->translation) return n;
            if (Run* f = n->translation->GetFirstChild()) return f;
            from = n;  // an empty translation makes its owner disappear
            continue;
        }
        if (from->parent && from->parent->translationOwner) {
            from = from->parent->translationOwner;
            continue;
        }
        return nullptr;
    }
}

Run* Run::GetPreviousSibling() const {
    if (TranslatedTreeMode != 1) return RawPreviousSibling();
    const Run* from = this;
    for (;;) {
        Run* p = from->RawPreviousSibling();
        if (p) {
            if (!p->translation) return p;
            if (Run* l = p->translation->GetLastChild()) return l;
            from = p;
            continue;
        }
        if (from->parent && from->parent->translationOwner) {
            from = from->parent->translationOwner;
            continue;
        }
        return nullptr;
    }
}

Run* Run::GetRoot() {
    Run* r = this;
    while (Run* p = r->GetParent()) r = p;
    if (r == this && !IsContainer()) return nullptr;
    return r;
}

bool Run::HasNoChildren() const { return GetFirstChild() == nullptr; }

bool Run::HasOnlyWhitespaceContent() const {
    for (Run* c = GetFirstChild(); c; c = c->GetNextSibling())
        if (!IsWhitespaceText(c)) return false;
    return true;
}

int Run::GetAncestorLevel(const Run* ancestor) const {
    int level = 0;
    for (const Run* p = GetParent(); p; p = p->GetParent()) {
        ++level;
        if (p == ancestor) return level;
    }
    return 0;
}

Run* Run::GetTranslationOwnerOrSelf() {
    for (Run* r = this; r; r = r->parent)
        if (r->translationOwner) return r->translationOwner;
    return this;
}

Run* Run::GetTranslationAbove() {
    for (Run* r = this; r; r = r->parent) {
        if (r->translation) return r->translation;
        if (r->IsTag(TagIds::BODY)) return this;
    }
    return this;
}

// ---------------------------------------------------------------- linking

void Run::InsertAfter(Run* sibling) {
    if (!sibling || !sibling->next || sibling == this) return;
    LinkMarked(this, [&] {
        NodeList::LinkBefore(this, sibling->next);
        parent = sibling->parent;
    });
}

void Run::InsertBefore(Run* sibling) {
    if (!sibling || !sibling->next || sibling == this) return;
    LinkMarked(this, [&] {
        NodeList::LinkBefore(this, sibling);
        parent = sibling->parent;
    });
}

void Run::PrependChild(RunList* container, Run* run) {
    if (!container || !run || run == container) return;
    LinkMarked(run, [&] {
        container->children.PushFront(run);
        run->parent = container;
    });
}

void Run::AppendChild(RunList* container, Run* run) {
    if (!container || !run || run == container) return;
    LinkMarked(run, [&] {
        container->children.PushBack(run);
        run->parent = container;
    });
}

void Run::InsertAfterInContainer(RunList* container, Run* run, Run* after) {
    if (!container || !run || run == after) return;
    if (after) MarkChainForward(after->GetNextSibling());
    LinkMarked(run, [&] {
        if (after && after->next)
            NodeList::LinkBefore(run, after->next);
        else
            container->children.PushFront(run);
        run->parent = container;
    });
}

void Run::MarkWhitespaceAround() {
    MarkChainBackward(GetPreviousSibling());
    MarkChainForward(GetNextSibling());
}

void Run::Unlink() {
    if (parent) MarkWhitespaceAround();
    parent = nullptr;
    if (next) NodeList::Unlink(this);
}

void Run::UnlinkIfLinked() {
    if (parent) Unlink();
}

Run* Run::RemoveFirstChild(RunList* container) {
    if (!container) return nullptr;
    Node* n = container->children.First();
    if (!n) return nullptr;
    NodeList::Unlink(n);
    return static_cast<Run*>(n);
}

Run* Run::RemoveLastChild(RunList* container) {
    if (!container) return nullptr;
    Node* n = container->children.Last();
    if (!n) return nullptr;
    NodeList::Unlink(n);
    return static_cast<Run*>(n);
}

// ---------------------------------------------------------------- attributes

const char16_t* Run::GetAttr(AttrId attrId, const char16_t* def, bool translatedOnly) const {
    if (auxAttrs.pairs) {
        if (const char16_t* t = RunAuxAttrs::GetString(auxAttrs, TranslatedAttrId(attrId), nullptr))
            return dmtext::EqualNoCase(t, u"VX:NULL") ? def : t;
    }
    if (translatedOnly) return nullptr;
    return GetPooledString(FindAttrHandle(attrId, kNoAttrValue, attrs.entries), def);
}

const char16_t* Run::GetAttrByName(const char16_t* name, const char16_t* def) const {
    return GetAttr(AttrIdFromName(name, 0, 1), def, false);
}

void Run::SetAttrString(AttrId attrId, const char16_t* text, bool* outTranslatable) {
    RunAttrs::RemoveFollowingTranslatedValueAttr(attrs, attrId);
    RunAuxAttrs::RemoveTranslatedAttr(auxAttrs, attrId);
    SetRunAttributeString(attrs, attrId, text);
    if (outTranslatable) *outTranslatable = RunAttrs::IsAttrTranslatable(attrs, attrId) != 0;
}

void Run::RemoveAttr(AttrId attrId) {
    RunAttrs::RemoveFollowingTranslatedValueAttr(attrs, attrId);
    RunAuxAttrs::RemoveTranslatedAttr(auxAttrs, attrId);
    RunAttrs::Remove(attrs, attrId);
}

std::u16string Run::GetTemplateName() const {
    AttrId id = IsTag(TagIds::VX_TEMPLATE) ? AttrIds::SRC : AttrIds::TEMPLATE;
    const char16_t* v = GetPooledString(FindAttrHandle(id, kNoAttrValue, attrs.entries), nullptr);
    return v ? std::u16string(v) : std::u16string();
}

std::u16string Run::GetTemplateNameTranslated() const {
    AttrId id = IsTag(TagIds::VX_TEMPLATE) ? AttrIds::SRC : AttrIds::TEMPLATE;
    const char16_t* v = GetAttr(id, nullptr, false);
    return v ? std::u16string(v) : std::u16string();
}

// ---------------------------------------------------------------- classification

namespace {

bool IsDataListTemplateTag(TagId id) {
    return InIdList(id, {TagIds::ALTERNATINGITEMTEMPLATE, TagIds::EDITITEMTEMPLATE, TagIds::FOOTERTEMPLATE,
                         TagIds::HEADERTEMPLATE, TagIds::ITEMTEMPLATE, TagIds::SELECTEDITEMTEMPLATE,
                         TagIds::SEPARATORTEMPLATE});
}

bool IsElementKind(const Run* r) {
    return r->kind == RunKindEmptyTag || r->kind == RunKindTag || r->kind == RunKindObject;
}

TagId ElementId(const Run* r, bool throughAliases) {
    auto map = DocumentModelHooks().mapTagIdAlias;
    return throughAliases && map ? map(r->tagId) : r->tagId;
}

bool AliasIsBlock(TagId id) {
    auto hook = DocumentModelHooks().isBlockByTagAlias;
    return hook && hook(id);
}

} // namespace

bool Run::IsBlockElement(bool throughAliases) const {
    TagId id = ElementId(this, throughAliases);
    if (kind == RunKindEmptyTag && id == TagIds::HR) return true;
    if (kind == RunKindTag &&
        (InIdList(id, {TagIds::ADDRESS, TagIds::ARTICLE, TagIds::ASIDE, TagIds::ASP_DATAGRID,
                       TagIds::ASP_DATALIST, TagIds::BLOCKQUOTE, TagIds::BODY, TagIds::BQ, TagIds::CAPTION,
                       TagIds::CENTER, TagIds::DD, TagIds::DIR, TagIds::DIV, TagIds::DL, TagIds::DT,
                       TagIds::FIELDSET, TagIds::FOOTER, TagIds::FORM, TagIds::H1, TagIds::H2, TagIds::H3,
                       TagIds::H4, TagIds::H5, TagIds::H6, TagIds::HEADER, TagIds::HGROUP, TagIds::HTML,
                       TagIds::ILAYER, TagIds::LAYER, TagIds::LI, TagIds::MAIN, TagIds::MENU, TagIds::NAV,
                       TagIds::OL, TagIds::P, TagIds::PRE, TagIds::SECTION, TagIds::TABLE, TagIds::TD,
                       TagIds::TH, TagIds::TR, TagIds::UL}) ||
         IsDataListTemplateTag(id)))
        return true;
    return throughAliases && IsElementKind(this) && AliasIsBlock(id);
}

bool Run::IsInlineElement(bool throughAliases) const {
    TagId id = ElementId(this, throughAliases);
    if (kind == RunKindEmptyTag && InIdList(id, {TagIds::A, TagIds::BR, TagIds::IMG, TagIds::INPUT})) return true;
    if (kind == RunKindTag) {
        if (IsDataListTemplateTag(id)) return false;
        if (InIdList(id, {TagIds::ABBR, TagIds::ACRONYM, TagIds::B, TagIds::BDO, TagIds::BIG, TagIds::BUTTON,
                          TagIds::CITE, TagIds::CODE, TagIds::DFN, TagIds::EM, TagIds::I, TagIds::KBD,
                          TagIds::LABEL, TagIds::MAP, TagIds::OBJECT, TagIds::Q, TagIds::SAMP, TagIds::SCRIPT,
                          TagIds::SELECT, TagIds::SMALL, TagIds::SPAN, TagIds::STRONG, TagIds::SUB, TagIds::SUP,
                          TagIds::TEXTAREA, TagIds::TT, TagIds::VAR}))
            return true;
    }
    if (kind == RunKindEmptyTag && id == TagIds::HR) return false;
    return throughAliases && IsElementKind(this) && !AliasIsBlock(id);
}

bool Run::IsBoxContainer() const {
    return kind == RunKindTag && InIdList(tagId, {TagIds::BODY, TagIds::CAPTION, TagIds::ILAYER, TagIds::LAYER,
                                                  TagIds::TD, TagIds::TH});
}

bool Run::IsLayoutContainer() const {
    return IsBoxContainer() || RunAuxAttrs::Has(auxAttrs, AttrIds::ABSOLUTELY_POSITIONED) ||
           RunAuxAttrs::Has(auxAttrs, AttrIds::RELATIVELY_POSITIONED);
}

bool Run::IsEditableRegionTag() const {
    return kind == RunKindTag &&
           InIdList(tagId, {TagIds::VX_EDITABLE, TagIds::VXTemplate_Editable, TagIds::VXTInstance_Editable});
}

bool Run::IsTemplateRegionTag() const {
    return kind == RunKindTag &&
           InIdList(tagId, {TagIds::VX_EDITABLE, TagIds::VXTemplate_Editable, TagIds::VXTemplate_If,
                            TagIds::VXTemplate_IfClause, TagIds::VXTemplate_MultipleIf,
                            TagIds::VXTemplate_PassthroughIf, TagIds::VXTemplate_PassthroughIfClause,
                            TagIds::VXTemplate_PassthroughMultipleIf, TagIds::VXTemplate_PassthroughRepeat,
                            TagIds::VXTemplate_Repeat, TagIds::VXTInstance_Editable, TagIds::VXTInstance_Repeat,
                            TagIds::VXTInstance_RepeatEntry});
}

bool Run::IsTemplateMarkup() const {
    if (kind != RunKindTag && kind != RunKindEmptyTag) return false;
    return tagId == TagIds::VX_EDITABLE || tagId == TagIds::VX_TEMPLATE ||
           (tagId >= TagIds::VXTemplate_Editable && tagId <= TagIds::VXTInstance_RepeatEntry);
}

bool Run::IsInsideTemplateRegion() const {
    for (const Run* p = GetParent(); p; p = p->GetParent())
        if (p->IsTemplateRegionTag()) return true;
    return false;
}

// ---------------------------------------------------------------- ancestor searches

namespace {
template <typename Pred>
Run* FindAncestor(const Run* run, Pred pred) {
    for (Run* p = run->GetParent(); p; p = p->GetParent())
        if (pred(p)) return p;
    return nullptr;
}

// Nearest tag matching `want`, or null when a tag matching `stop` comes first.
template <typename Want, typename Stop>
Run* FindAncestorUnless(const Run* run, Want want, Stop stop) {
    for (Run* p = run->GetParent(); p; p = p->GetParent()) {
        if (p->kind != RunKindTag) continue;
        if (want(p->tagId)) return p;
        if (stop(p->tagId)) return nullptr;
    }
    return nullptr;
}
} // namespace

Run* Run::GetParentTag() const {
    return FindAncestor(this, [](Run* p) { return p->kind == RunKindTag; });
}

Run* Run::FindAncestorOfKind(int k) const {
    return FindAncestor(this, [k](Run* p) { return p->kind == k; });
}

Run* Run::FindAncestorTag(TagId id) const {
    return FindAncestor(this, [id](Run* p) { return p->IsTag(id); });
}

Run* Run::FindAncestorObject(TagId id) const {
    return FindAncestor(this, [id](Run* p) { return p->kind == RunKindObject && p->tagId == id; });
}

Run* Run::FindEditableRegion() const {
    return FindAncestor(this, [](Run* p) { return p->IsEditableRegionTag(); });
}

Run* Run::FindRepeatRegion() const {
    return FindAncestor(this, [](Run* p) {
        return p->IsTag(TagIds::VXTemplate_Repeat) || p->IsTag(TagIds::VXTInstance_Repeat);
    });
}

Run* Run::FindTemplateRoot() const {
    return FindAncestor(this, [](Run* p) {
        return p->IsTag(TagIds::VX_TEMPLATE) || p->IsTag(TagIds::VXTInstance_FileInstance);
    });
}

Run* Run::FindPositionedAncestor() const {
    return FindAncestor(this, [](Run* p) {
        return p->kind == RunKindTag && (p->tagId == TagIds::LAYER || p->tagId == TagIds::ILAYER ||
                                         RunAuxAttrs::Has(p->auxAttrs, AttrIds::ABSOLUTELY_POSITIONED));
    });
}

Run* Run::FindAncestorInSet(const TagId* ids) const {
    return FindAncestor(this, [ids](Run* p) { return p->kind == RunKindTag && InTerminatedList(p->tagId, ids); });
}

Run* Run::FindAncestorInSetUnless(const TagId* ids, const TagId* stopIds) const {
    return FindAncestorUnless(
        this, [ids](TagId t) { return InTerminatedList(t, ids); },
        [stopIds](TagId t) { return InTerminatedList(t, stopIds); });
}

Run* Run::FindAncestorTagUnless(TagId id, TagId stopId) const {
    return FindAncestorUnless(
        this, [id](TagId t) { return t == id; }, [stopId](TagId t) { return t == stopId; });
}

Run* Run::FindAncestorTagUnlessInSet(TagId id, const TagId* stopIds) const {
    return FindAncestorUnless(
        this, [id](TagId t) { return t == id; }, [stopIds](TagId t) { return InTerminatedList(t, stopIds); });
}

Run* Run::FindOutermostObjectTag() {
    Run* object = IsTag(TagIds::OBJECT) ? this : FindAncestorTag(TagIds::OBJECT);
    if (!object) return nullptr;
    Run* p = object->GetParent();
    return p && p->IsTag(TagIds::OBJECT) ? p : object;
}

// ---------------------------------------------------------------- side data

void Run::SetStyleData(StyleRunData* data) {
    StyleOwner* owner = styleData && styleData->owner ? styleData->owner : (data ? data->owner : nullptr);
    if (inlineStyleData != styleData) delete inlineStyleData;
    inlineStyleData = nullptr;
    if (styleData != data) delete styleData;
    styleData = data;
    if (!owner) return;
    const auto& hooks = DocumentModelHooks();
    if (IsTag(TagIds::STYLE) || (kind == RunKindEmptyTag && tagId == TagIds::LINK)) {
        if (hooks.markStyleSheetsChanged) hooks.markStyleSheetsChanged(owner);
    } else if (hooks.notifyRunStyleChanged) {
        hooks.notifyRunStyleChanged(owner, this);
    }
}

StyleRunData* Run::GetInlineStyleData() {
    if (inlineStyleData) return inlineStyleData;
    if (!styleData) return nullptr;
    if (!GetAttr(AttrIds::STYLE, nullptr, true)) return styleData;
    const char16_t* style = GetPooledString(FindAttrHandle(AttrIds::STYLE, kNoAttrValue, attrs.entries), nullptr);
    auto make = DocumentModelHooks().makeInlineStyleRunData;
    if (!style || !make) return nullptr;
    inlineStyleData = make(styleData->owner, style);
    return inlineStyleData;
}

void Run::SetViewData(RunViewData* data) {
    if (viewData != data) delete viewData;
    viewData = data;
}

void Run::SetSelectionData(RunSelectionData* data) {
    if (selectionData != data) delete selectionData;
    selectionData = data;
}

void Run::SetScriptData(JSRunData* data, bool keepOld) {
    if (scriptData != data) {
        if (keepOld && scriptData)
            retiredScriptData.push_back(scriptData);
        else
            delete scriptData;
    }
    scriptData = data;
}

std::shared_ptr<RunEventTarget> Run::GetEventTarget() {
    if (!eventTarget) {
        if (auto make = DocumentModelHooks().makeEventTarget) eventTarget.reset(make(this, nullptr));
    }
    return eventTarget;
}

bool Run::HasEventListeners() const { return eventTarget && eventTarget->HasListeners(); }

void Run::CopyEventTarget(Run* to, Run* from) {
    if (!to) return;
    auto make = DocumentModelHooks().makeEventTarget;
    if (from && from->HasEventListeners() && make)
        to->eventTarget.reset(make(to, from->eventTarget.get()));
    else
        to->eventTarget.reset();
}

void Run::ReleaseEventTarget() { eventTarget.reset(); }

// ---------------------------------------------------------------- invalid-markup messages

std::u16string InvalidMarkupCodeText(int code) {
    static const struct {
        int code;
        uint32_t id;
    } table[] = {{0, 8604}, {1, 8610}, {2, 8610}, {3, 8609}, {4, 8608}, {5, 8611},
                 {6, 8603}, {7, 8605}, {8, 8607}, {9, 8606}, {10, 8602}};
    uint32_t id = 8612;
    for (const auto& e : table)
        if (e.code == code) id = e.id;
    auto load = DocumentModelHooks().loadString;
    return load ? load(id) : std::u16string();
}

bool Run::IsToggleGroupEnd() const {
    auto hook = DocumentModelHooks().isToggleGroupEnd;
    return toggleGroup && hook && hook(toggleGroup, this);
}
