#pragma once
// Which element a selection means: the element the inspectors show, the one
// the script API returns, and the containers formatting commands act on.

#include "DocumentModel/RunFinder.h"

// Moves both ends onto an element the range covers (with white space around
// it skipped): 1 when adjusted.
int TightenPositionsAroundElement(RunPosition& start, RunPosition& end);
// 1 when the range selects exactly one element, object or empty tag (out :=
// that run); otherwise 0 with out := the container that holds the range.
int GetSelectedElement(const RunRange& range, Run** out);
Run* GetSelectedOrEnclosingElement(const RunRange& range);
Run* CommonAncestor(const RunPosition& a, const RunPosition& b);
Run* CommonAncestorElement(const RunPosition& a, const RunPosition& b);
Run* GetInspectedElement(const RunRange& range, const TagRuleLists* rules);
// The inspected element, or the part of it the design view has selected: the
// selected image-map area of an IMG, the first selected cell of a TABLE.
Run* GetSelectedNode(const RunRange& range, const TagRuleLists* rules);
Run* SkipLibraryMarkup(Run* run);
int GetBlockSpan(const RunRange& range, RunRange& out);
Run* FindMergeableFontBefore(Run* font);
int AlignEndsToOneContainer(RunRange& range, const TagRuleLists* rules);
int IsReversed(const RunRange& range);

class DocTypeSpec;
// The attribute a run's tag uses for its class (attrId 45) or style (331)
// under the tag library of the document type; def without a definition.
AttrId GetTagDefinitionAttrId(AttrId attrId, const Run* run, const DocTypeSpec* docType, AttrId def);
struct TagLibraryTag;
// The same for a given tag definition (null: def).
AttrId TagDefinitionAttrId(AttrId attrId, const TagLibraryTag* definition, AttrId def);
// A scanner callback (the context is the document type): continues (1)
// unless the run's tag is defined by the built-in HTML tag library.
int IsNonHtmlLibraryTag(RunScanner* scanner, Run* run, int kind, int leaving, void* docType);
// The range the class and font commands act on: 1 when out differs from range.
int AdjustForFormatting(const RunRange& range, RunRange& out, const DocTypeSpec* docType);
