#include "DocumentModel/OutputServices.h"

#include "DocumentModel/RunFinder.h"

bool ITagRules::IsFlowContainer(TagId tagId) const {
    return InTagList(tagId, DefaultTagRuleLists().blockContainerList);
}

bool ITagRules::IsBlockGroup(TagId tagId) const { return InTagList(tagId, DefaultTagRuleLists().blockList); }

bool ITagRules::IsParagraphLike(TagId tagId) const { return InTagList(tagId, ParagraphTags()); }
