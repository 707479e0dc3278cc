#pragma once
// Attribute groups defined once for many tags (event handlers, core and
// language attributes, server-language attributes). The library reads the
// cross-tag attribute files once and merges each group into the definition of
// every tag it names when the tag-library loader reads that tag.

#include "DocumentModel/HTMLParserContext.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

struct AttrInfo {
    std::u16string name;
    std::u16string displayName;
    std::u16string type;
    std::u16string category;
    std::vector<std::u16string> options;
    int32_t entityEncode = 0;
    uint8_t reserved = 0;
    uint8_t caseSensitive = 0;
    uint8_t allowMultipleValues = 0;
};

class AttrInfoArray {
public:
    // The first attribute whose name equals name ignoring case, or null.
    std::shared_ptr<AttrInfo> FindByName(const std::u16string& name) const;
    void Append(std::shared_ptr<AttrInfo> info) { items_.push_back(std::move(info)); }
    const std::vector<std::shared_ptr<AttrInfo>>& Items() const { return items_; }

private:
    std::vector<std::shared_ptr<AttrInfo>> items_;
};

// What the tag-library loader's entry of one tag offers for merging.
class ITagLibraryEntry {
public:
    virtual ~ITagLibraryEntry() = default;
    virtual std::u16string Name() const = 0;
    virtual void AddAttribute(const std::u16string& name, const std::u16string& type, bool caseSensitive,
                              bool allowMultipleValues, int32_t entityEncode) = 0;
    virtual void SetAttributeCategory(const std::u16string& name, const std::u16string& category) = 0;
    virtual bool FindAttribute(const std::u16string& name) const = 0;
    virtual void AddAttributeOption(const std::u16string& name, const std::u16string& value) = 0;
};

class CrossTagAttrGroupInfo {
public:
    void AddAttribute(const std::u16string& groupName, const std::u16string& attrName, const std::u16string& type,
                      bool caseSensitive, bool allowMultipleValues);
    void AddOption(const std::u16string& attrName, const std::u16string& value);
    bool HasTag(const std::u16string& tagName) const { return tags.count(tagName) != 0; }
    const std::u16string& GetId() const { return id; }
    const std::u16string& GetName() const { return name; }
    void SetId(const std::u16string& text) { id = text; }
    void SetName(const std::u16string& text) { name = text; }

    std::u16string name;
    std::u16string id;
    AttrInfoArray attributes;
    std::set<std::u16string> tags;
};

class CrossTagAttrLibrary {
public:
    // Reads the files once (the files the configuration folder offers).
    void Load();
    // Reads one file's text.
    void LoadText(const std::u16string& text);
    void ApplyToTag(ITagLibraryEntry* tag);
    void AddGroup(std::unique_ptr<CrossTagAttrGroupInfo> group);
    const CrossTagAttrGroupInfo* Group(const std::u16string& id) const;

    bool loaded = false;

private:
    std::map<std::u16string, std::unique_ptr<CrossTagAttrGroupInfo>> groups_;
};

CrossTagAttrLibrary* GetCrossTagAttrLibrary();
void DestroyCrossTagAttrLibrary();

// Reads a cross-tag attribute file into a library.
class CrossTagAttrParserContext : public IHTMLParserContext {
public:
    explicit CrossTagAttrParserContext(CrossTagAttrLibrary* library);
    ~CrossTagAttrParserContext() override;

    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override;
    bool BeginEndTag(const char16_t*) override { return true; }
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    char16_t AddCharacter(char16_t c) override { return c; }
    int32_t GetCodePage() override { return 65001; }
    void LogMessage(const char16_t*, const char16_t*, ...) override {}

private:
    std::u16string attrName_, attrType_;
    bool show_ = true, caseSensitive_ = false, allowMultiple_ = false;
    std::u16string groupName_, groupId_;
    CrossTagAttrLibrary* library_;
    std::unique_ptr<CrossTagAttrGroupInfo> pending_;  // owned until added to the library
    CrossTagAttrGroupInfo* current_ = nullptr;
    std::u16string element_;
};
