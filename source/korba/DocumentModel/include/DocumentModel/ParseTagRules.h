#pragma once
// What the HTML parser asks of the tag rules beyond the per-tag records the
// generator reads: which tags a content model allows, which parent a refused
// tag implies, and the tag sets that steer nesting repair. The tag-rule owner
// supplies the real rules; PermissiveTagRules places everything where it is
// written, which suits fragments and data files without rules.

#include "DocumentModel/OutputServices.h"

// Rule-record flags the parser reads.
enum : uint32_t {
    TagRuleEndTagOptional = 0x2,
    TagRuleEmptyElement = 0x100,
    TagRuleParsedContent = 0x200,
    TagRuleParsedContent2 = 0x400,
    TagRuleReplaceableText = 0x800,
    TagRuleTransparent = 0x8000,
    TagRuleEmptyBySign = 0x80000000u,
    TagRuleNotEmptyBySign = 0x40000000u,
};

class IParseTagRules : public ITagRules {
public:
    // Whether the content model of `model` (a tag id; the parse parent's id at
    // the top) allows a run with the rule tag id `child`. Custom tags are
    // allowed everywhere.
    virtual bool IsAllowedIn(const DocTypeSpec* docType, TagId model, TagId child) const = 0;
    // A parent element that, implied inside `model`, lets `child` be placed;
    // 0 when there is none.
    virtual TagId FindImpliedParent(const DocTypeSpec* docType, TagId model, TagId child) const {
        return 0;
    }
    // Tags the rules do not know as built-in tags.
    virtual bool IsCustomTag(TagId tagId) const { return tagId >= FirstCustomTagId; }
    // Custom tags whose record a tag library supplies.
    virtual bool IsTagLibraryCustomTag(TagId tagId) const { return false; }
    // 1-based index of the first tag group holding the tag, 0 when none.
    virtual int TagGroupIndex(TagId tagId) const { return 0; }
    // Elements at which the search for a place of a refused run stops.
    virtual bool IsStopTag(TagId tagId) const { return false; }
    // Inline formatting elements ("TT,I,B,U,S,STRIKE,BIG,SMALL,...,FONT").
    virtual bool IsInlineFormattingTag(TagId tagId) const;
};

// Every tag allowed everywhere; only raw-text SCRIPT and STYLE and the empty
// elements of HTML are known.
class PermissiveTagRules : public IParseTagRules {
public:
    uint32_t TagFlags(const DocTypeSpec* docType, TagId tagId) const override;
    bool IsFlagAttribute(TagId, AttrId) const override { return false; }
    bool IsLinkAttribute(TagId, AttrId) const override { return false; }
    bool IsAllowedIn(const DocTypeSpec*, TagId, TagId) const override { return true; }
};
