#pragma once
// Small searches and tests over the run tree shared by editing commands,
// inspectors, the design view and the script API: first run with a tag,
// inline-only and visible-content tests, content positions, paragraph and
// structural classification, CSS selector paths and form-field names.

#include "DocumentModel/RunScanner.h"

#include <string>
#include <vector>

// The three tag-id lists of a document's tag rules that these searches read
// (each ends with kTagIdListEnd). DefaultTagRuleLists() holds their default
// contents; a document-type profile can supply others.
struct TagRuleLists {
    std::vector<TagId> blockList;
    std::vector<TagId> blockContainerList;
    std::vector<TagId> contentList;
};
const TagRuleLists& DefaultTagRuleLists();
const std::vector<TagId>& InlineTags();
const std::vector<TagId>& ParagraphTags();
bool InTagList(TagId id, const std::vector<TagId>& list);

class RunFinder : public OneMethodRunScanner {
public:
    explicit RunFinder(TagId target) : target(target) {}
    int VisitRun(Run* run, int kind, int leaving, void* userData) override;
    TagId target;
    Run* result = nullptr;
};

Run* FindFirstTagInRange(const RunRange& range, TagId tagId);

int RangeIsInlineTextOnly(const RunRange& range);
int RangeContainsTemplateMarkup(const RunRange& range);
bool RangeContainsListedTag(const RunRange& range, const TagRuleLists* rules);
// Whether a listed tag of the range, or one of its ancestors, has an alias
// record of the current server model.
bool RangeHasAliasedListedTag(const RunRange& range, const TagRuleLists* rules);
bool ContainerHasListedTag(Run* container, const TagRuleLists* rules, bool* formSeen);
int ContentIsWhitespaceAndInline(Run* container, const TagRuleLists* rules);
// The style context answers whether the design view resolves a run as
// positioned (absolutely or relatively); null means nothing is positioned.
using PositionedTest = bool (*)(void* styleContext, Run* run);
bool IsTransparentElement(Run* run, PositionedTest positioned, void* styleContext);
bool RangeHasVisibleContent(const RunRange& range, PositionedTest positioned, void* styleContext);
int IsMapWithListedContent(Run* run, const TagRuleLists* rules, PositionedTest positioned, void* styleContext);
void FindFirstContentPosition(RunPosition& out, const RunRange& range, const TagRuleLists* rules);

// Word bounds around a caret between two limits; with stayInline, elements
// that are not inline formatting end the word.
void FindWordBounds(const RunPosition& startLimit, const RunPosition& endLimit, const RunPosition& caret,
                    RunPosition& outStart, RunPosition& outEnd, bool stayInline, const TagRuleLists* rules);
// One step of a word: stores the character's class in wordClass (when 0) and
// answers 1 when the character breaks the word, 0 when it continues it.
int CharClassBreaks(char16_t c, int option, uint32_t& wordClass);

bool IsAtEndOfListedTag(const RunPosition& position, const TagRuleLists* rules);
bool IsAtStartOfListedTag(const RunPosition& position, const TagRuleLists* rules);
// The same tests, leaving the position where the test moved it.
bool MoveToEndOfListedTag(RunPosition& position, const TagRuleLists* rules);
bool MoveToStartOfListedTag(RunPosition& position, const TagRuleLists* rules);
Run* GetNearestTableCell(const RunPosition& position);

bool IsParagraphLikeElement(const Run* run);
bool IsEmptyParagraph(const Run* run);
bool IsImplicitElement(const Run* run);
bool IsNamedAnchor(const Run* run);
bool IsStructuralElement(const Run* run);
bool IsSectioningTagId(TagId tagId);
bool IsTemplateRegionElement(const Run* run);

std::u16string BuildCssSelectorPath(Run* run);
uint32_t CountSameTagPrecedingSiblings(const Run* run);
const char16_t* GetFormElementName(const Run* run, bool preferId);
void SetAnchorNameAndId(RunAttrs& attributes, const char16_t* value, bool setBoth, bool idFirst);
int IsValidIdValue(const char16_t* text, bool skipServerMarkupTest);

// Attribute names of a tag definition in their defined order.
class ITagDefinition {
public:
    virtual ~ITagDefinition() = default;
    virtual std::vector<std::u16string> AttributeNamesInOrder() const = 0;
};
class IKorbaDoc;
// The markup a locked region stands for, when the range lies in one and that
// markup is a single element: a new run the caller owns; null otherwise.
Run* ParseLockedObjectMarkup(IKorbaDoc* document, const RunRange& range);
// Gives the run and its descendants unique id values (the document's namer).
void AssignUniqueIds(Run* run, IKorbaDoc* document);

// Puts a list whose order is not yet normalised into the order of the tag's
// definition (attributes the definition does not name follow, in their order).
int OrderByDefinition(RunAttrs& list, const ITagDefinition* definition);
