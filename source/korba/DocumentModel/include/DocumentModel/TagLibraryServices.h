#pragma once
// What the document model needs of the tag libraries, the document types and
// the "Source Format" preferences: the per-tag formatting rules that tag
// libraries give, the syntax of a document type, and the preference record.
// The tag-library loader and the document types fill these; until they are
// installed, lookups find nothing and the defaults apply.

#include "DocumentModel/TagNames.h"

#include <cstdint>
#include <string>
#include <vector>

// Line breaks around a tag: four groups (before the tag, before the contents,
// after the contents, after the tag) of a count, a minimum and a maximum.
struct TagLineBreaks {
    enum Group { BeforeTag = 0, BeforeContents = 1, AfterContents = 2, AfterTag = 3 };
    uint8_t values[12] = {};

    void SetAll(uint8_t v) {
        for (auto& x : values) x = v;
    }
    void SetGroup(int group, uint8_t v) {
        for (int i = 0; i < 3; ++i) values[group * 3 + i] = v;
    }
    uint8_t Count(int group) const { return values[group * 3]; }
    uint8_t Min(int group) const { return values[group * 3 + 1]; }
    uint8_t Max(int group) const { return values[group * 3 + 2]; }
    // One break before and after the tag, none around its contents.
    static TagLineBreaks DefaultRule() {
        TagLineBreaks b;
        b.SetGroup(BeforeTag, 1);
        b.SetGroup(AfterTag, 1);
        return b;
    }
    bool operator==(const TagLineBreaks&) const = default;
};

// The "Source Format" preference record.
struct KPESourceFormat {
    bool indentEnabled = true;
    bool useTabs = false;
    bool insertTabsAsSpaces = false;
    int32_t indentSize = 2;
    int32_t tabSize = 4;
    int32_t lineBreakType = 3338;  // 0x0D0A CR LF; 13 CR; 10 LF
    bool tagsUpperCase = false;
    bool forceTagCase = false;
    bool attrsUpperCase = false;
    bool forceAttrCase = false;
};

// The document type of a document being parsed or written.
class DocTypeSpec {
public:
    virtual ~DocTypeSpec() = default;
    virtual bool IsXhtmlDocument() const = 0;
    // An HTML document type (pages that may carry an XHTML declaration).
    virtual bool IsHtmlDocument() const { return false; }
    // 1 for documents whose declaration makes attribute names keep the
    // spelling of the attribute table.
    virtual int32_t DeclarationKind() const = 0;
};

struct TagLibraryAttribute {
    std::u16string name;
    int32_t entityEncode = 0;  // 0 by preference, 1 always, 2 never
};

struct TagLibraryTag {
    std::u16string name;
    bool formatContents = false;
    bool preserveAttrCase = false;
    bool indentContents = false;
    bool builtinHtmlLibrary = false;
    TagLineBreaks breaks;
    std::vector<TagLibraryAttribute> attributes;
    // The attributes that hold the tag's class and style (0: the tag takes none).
    AttrId classAttrId = 45;
    AttrId styleAttrId = 331;
};

struct TagLibraryDirective {
    std::u16string openingString;
    TagLineBreaks breaks;
};

class TagLibraryManager {
public:
    virtual ~TagLibraryManager() = default;
    virtual const TagLibraryTag* GetTagLibraryForTag(const DocTypeSpec* docType, TagId tagId) = 0;
    // The directive tag whose opening string begins the text (after an
    // optional '<', without case).
    virtual const TagLibraryDirective* FindDirective(const DocTypeSpec* docType, const std::u16string& text) = 0;
};

// The process-wide tag-library manager; null until the loader installs one.
TagLibraryManager* GetTagLibraryRegistry();
void SetTagLibraryRegistry(TagLibraryManager* manager);
