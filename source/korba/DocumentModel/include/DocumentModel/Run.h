#pragma once
// The run tree: every open document holds its markup as a tree of runs (text,
// directives, empty elements, rejected markup, and containers). Runs are made,
// copied and recycled only by a run factory; a run may carry a translation (a
// separate sub-tree showing how it renders), and the process-wide
// TranslatedTreeMode decides whether navigation sees the source or the
// translated tree. User-interface thread only.

#include "DocumentModel/RunAttrs.h"
#include "DocumentModel/RunSideData.h"
#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class RunList;
class RunRange;

// Sibling link: `next` addresses the next sibling's link or the list's end
// marker; `prevNext` addresses the previous sibling's `next` or the list head.
struct Node {
    Node* next = nullptr;
    Node** prevNext = nullptr;
};

// Children of a container (and the dead runs of a factory pool).
struct NodeList {
    NodeList() { Reset(); }
    NodeList(const NodeList&) = delete;
    NodeList& operator=(const NodeList&) = delete;

    Node* head;
    Node end;  // end.next is always null; end.prevNext addresses the last `next`

    void Reset() {
        head = &end;
        end.next = nullptr;
        end.prevNext = &head;
    }
    bool Empty() const { return head == &end; }
    Node* First() const { return head->next ? head : nullptr; }
    Node* Last() const { return end.prevNext == &head ? nullptr : reinterpret_cast<Node*>(end.prevNext); }
    // Raw link operations; they touch nothing but the links.
    static void LinkBefore(Node* node, Node* at) {
        node->next = at;
        node->prevNext = at->prevNext;
        *at->prevNext = node;
        at->prevNext = &node->next;
    }
    static void Unlink(Node* node) {
        *node->prevNext = node->next;
        node->next->prevNext = node->prevNext;
        node->next = nullptr;
        node->prevNext = nullptr;
    }
    void PushFront(Node* node) { LinkBefore(node, head); }
    void PushBack(Node* node) { LinkBefore(node, &end); }
};

enum RunKind : int8_t {
    RunKindDead = 0,
    RunKindText = 1,
    RunKindDirective = 2,
    RunKindEmptyTag = 3,
    RunKindInvalidMarkup = 4,
    RunKindList = 5,
    RunKindTag = 6,
    RunKindObject = 7,
};

// Bits of Run::formatState.
enum : uint8_t {
    NeedsFormat = 0x01,
    ExistedAtFormat = 0x02,
    FormatTolerant = 0x04,
    WhitespaceChanged = 0x08,
    NoFormatKnown = 0x10,
    NoFormatHere = 0x20,
    NoFormatAbove = 0x40,
    KeepTagNameCase = 0x80,
};

// Bits of Run::diffMarks.
enum : uint8_t { DiffEqualAttrs = 0x01, DiffSame = 0x02 };

// White-space classes of a text run (its tagId).
enum : uint16_t {
    TextClassContent = 0,
    TextClassWhitespace = 1,
    TextClassEntity = 2,
    TextClassDoctypePlaceholder = 3,
};

// 1 = translated-tree navigation; anything else = source-tree navigation.
extern int TranslatedTreeMode;

// Sets the navigation mode for a scope and restores the previous one.
class TranslatedTreeModeScope {
public:
    explicit TranslatedTreeModeScope(int mode) : saved_(TranslatedTreeMode) { TranslatedTreeMode = mode; }
    ~TranslatedTreeModeScope() { TranslatedTreeMode = saved_; }
    TranslatedTreeModeScope(const TranslatedTreeModeScope&) = delete;
    TranslatedTreeModeScope& operator=(const TranslatedTreeModeScope&) = delete;

private:
    int saved_;
};

struct RunSerial {
    const void* selfRef = nullptr;
    uint32_t generation = 0;
    uint32_t zero = 0;
    bool operator==(const RunSerial&) const = default;
};

class Run : public Node {
public:
    Run(int kind, TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs, int needsFormat);
    Run(const Run& source, int deep, uint32_t generation, uint8_t pinCount);
    virtual ~Run();
    Run& operator=(const Run&) = delete;

    RunList* parent = nullptr;
    uint32_t stateFlags = 0;
    RunAttrs attrs;
    RunAuxAttrs auxAttrs;
    uint16_t tagId = 0;
    int16_t formatIndent = 0;
    int16_t formatBreaksBefore = 0;
    int16_t formatBreaksBeforeOrig = 0;
    int8_t kind = 0;
    uint8_t formatState = 0;
    uint8_t diffMarks = 0;
    uint8_t pinCount = 0;
    RunList* translation = nullptr;
    Run* translationOwner = nullptr;
    RunSerial serial;
    StyleRunData* styleData = nullptr;
    StyleRunData* inlineStyleData = nullptr;
    RunViewData* viewData = nullptr;
    JSRunData* scriptData = nullptr;
    RunSelectionData* selectionData = nullptr;
    std::shared_ptr<RunEventTarget> eventTarget;
    std::shared_ptr<RunLiveLink> liveLink;
    std::vector<JSRunData*> retiredScriptData;
    ToggleGroup* toggleGroup = nullptr;
    Run* diffPartner = nullptr;

    bool IsContainer() const { return kind >= RunKindList; }
    bool IsValidKind() const { return kind >= 1 && kind <= 7; }
    bool IsTag(TagId id) const { return kind == RunKindTag && tagId == id; }
    uint32_t Generation() const { return serial.generation; }

    // Raw links (source tree, ignoring the navigation mode).
    Run* RawNextSibling() const { return next && next->next ? static_cast<Run*>(next) : nullptr; }
    Run* RawPreviousSibling() const;
    Run* RawFirstChild() const;
    Run* RawLastChild() const;

    // Navigation honouring TranslatedTreeMode. The source-tree answers are
    // inline: tree walks (generation, scanning, destruction) ask for every run.
    RunList* GetParent() const { return TranslatedTreeMode != 1 ? parent : TranslatedParent(); }
    Run* GetFirstChild() const;  // inline below, after RunList
    Run* GetLastChild() const;
    Run* GetNextSibling() const { return TranslatedTreeMode != 1 ? RawNextSibling() : TranslatedNextSibling(); }
    Run* GetPreviousSibling() const;
    Run* GetRoot();
    bool HasNoChildren() const;
    bool HasOnlyWhitespaceContent() const;
    int GetAncestorLevel(const Run* ancestor) const;
    Run* GetTranslationOwnerOrSelf();
    Run* GetTranslationAbove();

    // Linking.
    void InsertAfter(Run* sibling);
    void InsertBefore(Run* sibling);
    static void PrependChild(RunList* container, Run* run);
    static void AppendChild(RunList* container, Run* run);
    static void InsertAfterInContainer(RunList* container, Run* run, Run* after);
    void Unlink();
    void UnlinkIfLinked();
    static Run* RemoveFirstChild(RunList* container);
    static Run* RemoveLastChild(RunList* container);
    // Marks the white-space chains that follow and precede the run (used when
    // the run is about to leave the tree).
    void MarkWhitespaceAround();

    // Attributes.
    const char16_t* GetAttr(AttrId attrId, const char16_t* def, bool translatedOnly) const;
    const char16_t* GetAttrByName(const char16_t* name, const char16_t* def) const;
    void SetAttrString(AttrId attrId, const char16_t* text, bool* outTranslatable);
    void RemoveAttr(AttrId attrId);
    std::u16string GetTemplateName() const;
    std::u16string GetTemplateNameTranslated() const;

    // Classification.
    bool IsBlockElement(bool throughAliases) const;
    bool IsInlineElement(bool throughAliases) const;
    bool IsBoxContainer() const;
    bool IsLayoutContainer() const;
    bool IsEditableRegionTag() const;
    bool IsTemplateRegionTag() const;
    bool IsTemplateMarkup() const;
    bool IsInsideTemplateRegion() const;

    // Ancestor searches (the run itself is never a candidate).
    Run* GetParentTag() const;
    Run* FindAncestorOfKind(int kind) const;
    Run* FindAncestorTag(TagId tagId) const;
    Run* FindAncestorObject(TagId tagId) const;
    Run* FindEditableRegion() const;
    Run* FindRepeatRegion() const;
    Run* FindTemplateRoot() const;
    Run* FindPositionedAncestor() const;
    Run* FindAncestorInSet(const TagId* tagIds) const;
    Run* FindAncestorInSetUnless(const TagId* tagIds, const TagId* stopIds) const;
    Run* FindAncestorTagUnless(TagId tagId, TagId stopTagId) const;
    Run* FindAncestorTagUnlessInSet(TagId tagId, const TagId* stopIds) const;
    Run* FindOutermostObjectTag();

    // Side data.
    StyleRunData* GetStyleData() const { return styleData; }
    void SetStyleData(StyleRunData* data);
    StyleRunData* GetInlineStyleData();
    RunViewData* GetViewData() const { return viewData; }
    void SetViewData(RunViewData* data);
    RunSelectionData* GetSelectionData() const { return selectionData; }
    void SetSelectionData(RunSelectionData* data);
    JSRunData* GetScriptData() const { return scriptData; }
    void SetScriptData(JSRunData* data, bool keepOld);
    std::shared_ptr<RunEventTarget> GetEventTarget();
    bool HasEventListeners() const;
    static void CopyEventTarget(Run* to, Run* from);
    void ReleaseEventTarget();
    std::shared_ptr<RunLiveLink> GetLiveLink() const { return liveLink; }
    void SetLiveLink(std::shared_ptr<RunLiveLink> link) { liveLink = std::move(link); }
    bool HasLiveLink() const { return liveLink != nullptr; }
    bool IsToggleGroupEnd() const;

protected:
    Run* TranslatedNextSibling() const;
    Run* TranslatedFirstChild() const;
    RunList* TranslatedParent() const;
    struct DeadTag {};
    // A dead run lying in a factory pool: kind 0, not registered.
    Run(DeadTag, uint32_t generation, uint8_t pinCount);
    friend class RunFactory;
};

class RunText : public Run {
public:
    RunText();
    RunText(const RunText& source, int deep, uint32_t generation, uint8_t pinCount);
    ~RunText() override;

    char16_t* text = nullptr;
    int64_t length = 0;
    int64_t nonSpaceCount = 0;
    int64_t capacity = 0;

    int64_t InsertText(int64_t offset, const char16_t* chars, int64_t count);
    int64_t PrependText(const char16_t* string);
    int64_t DeleteText(int64_t offset, int64_t count);
    int64_t GetTextSpan(int64_t offset, const char16_t** outChars, int64_t count) const;
    int64_t CountCharsAfter(int64_t offset) const;
    void GetText(std::u16string& out) const;
    std::u16string Text() const { return std::u16string(text ? text : u"", static_cast<size_t>(length)); }
    int64_t CountNonSpace() const;
    int64_t RecountFormatNonSpace();
    int64_t AdvanceOffset(int64_t offset, int64_t step) const;
    bool IsWhitespaceBefore(int64_t offset) const;
    bool IsWhitespaceAfter(int64_t index) const;
    int64_t NextWord(int64_t& cursor, const char16_t** outStart, char16_t* outCharAtCursor,
                     char16_t* outCharAfter) const;
    bool MoveLineBreakToStart(int64_t* outBreakLength, bool pullFromNext, RunRange* positions);
    bool IsEntity(const char16_t* name) const;
    bool IsJoinedToText() const;
    bool IsWhitespaceOnly() const { return tagId == TextClassWhitespace; }
    char16_t* EnsureCapacity(int64_t n);

private:
    void Reclassify();
};

class RunDirective : public Run {
public:
    RunDirective();
    RunDirective(const RunDirective& source, int deep, uint32_t generation, uint8_t pinCount);
    ~RunDirective() override;

    std::u16string text;
    Run* subRun = nullptr;

    int64_t InsertText(int64_t offset, const char16_t* string);
    int64_t DeleteText(int64_t offset, int64_t count);
    int64_t GetTextSpan(int64_t offset, const char16_t** outChars, int64_t count) const;
    int64_t CountCharsAfter(int64_t offset) const;
};

class RunEmptyTag : public Run {
public:
    RunEmptyTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs)
        : Run(RunKindEmptyTag, tagId, attrs, auxAttrs, 1) {}
    RunEmptyTag(const RunEmptyTag& source, int deep, uint32_t generation, uint8_t pinCount)
        : Run(source, deep, generation, pinCount) {}
};

class RunInvalidMarkup : public Run {
public:
    RunInvalidMarkup();
    RunInvalidMarkup(const RunInvalidMarkup& source, int deep, uint32_t generation, uint8_t pinCount);

    std::u16string text;
    int32_t code = -1;
    std::u16string message;

    int64_t InsertText(int64_t offset, const char16_t* string);
    int64_t DeleteText(int64_t offset, int64_t count);
    void SetMessage(const char16_t* string);
};

class RunList : public Run {
public:
    RunList(int kind, TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs);
    RunList(const RunList& source, int deep, uint32_t generation, uint8_t pinCount);
    ~RunList() override;

    NodeList children;
};

inline Run* Run::RawFirstChild() const {
    if (!IsContainer()) return nullptr;
    Node* n = static_cast<const RunList*>(this)->children.First();
    return n ? static_cast<Run*>(n) : nullptr;
}

inline Run* Run::GetFirstChild() const {
    return TranslatedTreeMode != 1 ? RawFirstChild() : TranslatedFirstChild();
}

class RunTag : public RunList {
public:
    RunTag(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs);
    RunTag(const RunTag& source, int deep, uint32_t generation, uint8_t pinCount);

    int16_t endFormatIndent = 0;
    int16_t endFormatBreaksBefore = 0;
    int16_t endFormatBreaksBeforeOrig = 0;
};

class RunObject : public RunList {
public:
    using ReleaseCallback = void (*)(Run* run, uint64_t userData, void* nativeData);

    RunObject(TagId tagId, const RunAttrs* attrs, const RunAuxAttrs* auxAttrs);
    RunObject(const RunObject& source, int deep, uint32_t generation, uint8_t pinCount);
    ~RunObject() override;

    TagId modelTagId = TagIds::Any;
    void* nativeData = nullptr;
    uint64_t userData = 0;
    ReleaseCallback releaseCallback = nullptr;

    TagId GetModelTagId() const { return modelTagId; }
    void SetModelTagId(TagId id) { modelTagId = id; }
    void* GetNativeData() const { return nativeData; }
};

inline RunList* AsList(Run* run) {
    return run && run->IsContainer() ? static_cast<RunList*>(run) : nullptr;
}
inline RunText* AsText(Run* run) {
    return run && run->kind == RunKindText ? static_cast<RunText*>(run) : nullptr;
}
inline const RunText* AsText(const Run* run) {
    return run && run->kind == RunKindText ? static_cast<const RunText*>(run) : nullptr;
}

// Localised text for an invalid-markup code.
std::u16string InvalidMarkupCodeText(int code);
