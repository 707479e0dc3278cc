#pragma once
// How markup is written: indentation, tab width, line-break sequence, the case
// of tag and attribute names, and per tag the line breaks around it and its
// contents. The profile keeps no settings of its own: it reads the "Source
// Format" preferences and the tag libraries at every question.

#include "DocumentModel/TagLibraryServices.h"

#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

class Run;

// Tag flags.
enum : uint32_t { TagContentsNotFormatted = 0x1, TagPreservesAttrCase = 0x20 };

class IHTMLFormatProfile {
public:
    virtual ~IHTMLFormatProfile() = default;
    virtual int32_t GetIndentOptions(uint32_t* flags) = 0;
    virtual int32_t GetIndentSize(int32_t* size) = 0;
    virtual int32_t GetTabSize(int32_t* size) = 0;
    virtual int32_t GetLineBreakType(int32_t* type) = 0;
    virtual int32_t SetLineBreakOverride(int32_t type) = 0;
    virtual int32_t ClearLineBreakOverride() = 0;
    virtual int32_t GetTagCaseOptions(uint32_t* flags) = 0;
    virtual int32_t GetRunTagFormat(const DocTypeSpec* docType, Run* run, const char16_t** name, uint32_t* tagFlags,
                                    TagLineBreaks* breaks, int32_t* indentContents) = 0;
    virtual int32_t GetTagNameAndFlags(const DocTypeSpec* docType, TagId tagId, const char16_t** name,
                                       uint32_t* tagFlags) = 0;
    virtual int32_t GetAttrCaseOptions(uint32_t* flags) = 0;
    // True when the name is the built-in default.
    virtual bool GetAttrName(const DocTypeSpec* docType, TagId tagId, AttrId attrId, const char16_t** name,
                             int32_t* entityEncode) = 0;
    virtual int32_t GetDirectiveFormat(const DocTypeSpec* docType, const std::u16string& text,
                                       TagLineBreaks* breaks) = 0;
};

class KorbaSourceFormat : public IHTMLFormatProfile {
public:
    explicit KorbaSourceFormat(const KPESourceFormat* preferences);

    int32_t GetIndentOptions(uint32_t* flags) override;
    int32_t GetIndentSize(int32_t* size) override;
    int32_t GetTabSize(int32_t* size) override;
    int32_t GetLineBreakType(int32_t* type) override;
    int32_t SetLineBreakOverride(int32_t type) override;
    int32_t ClearLineBreakOverride() override;
    int32_t GetTagCaseOptions(uint32_t* flags) override;
    int32_t GetRunTagFormat(const DocTypeSpec* docType, Run* run, const char16_t** name, uint32_t* tagFlags,
                            TagLineBreaks* breaks, int32_t* indentContents) override;
    int32_t GetTagNameAndFlags(const DocTypeSpec* docType, TagId tagId, const char16_t** name,
                               uint32_t* tagFlags) override;
    int32_t GetAttrCaseOptions(uint32_t* flags) override;
    bool GetAttrName(const DocTypeSpec* docType, TagId tagId, AttrId attrId, const char16_t** name,
                     int32_t* entityEncode) override;
    int32_t GetDirectiveFormat(const DocTypeSpec* docType, const std::u16string& text,
                               TagLineBreaks* breaks) override;
    // 0 when a tag library defines the tag for the document type, 1 for defaults.
    virtual int32_t GetTagFormat(const DocTypeSpec* docType, TagId tagId, const char16_t** name,
                                 uint32_t* tagFlags, TagLineBreaks* breaks, int32_t* indentContents);

private:
    struct CasedName {
        std::u16string text;
        bool upper;
    };
    const char16_t* TagNameInTagCase(TagId id);
    const char16_t* AttrNameInTagCase(AttrId id);
    const char16_t* LowerLibraryTagName(TagId id, const std::u16string& spelling);
    const char16_t* LowerAttrName(AttrId id);
    const char16_t* AttrNameAsSpelled(AttrId id);
    const char16_t* Cased(std::unordered_map<uint64_t, std::unique_ptr<CasedName>>& cache, uint64_t id,
                          const char16_t* builtin, bool keepSpelling);

    const KPESourceFormat* preferences_;
    int32_t lineBreakOverride_ = -1;
    std::unordered_map<uint64_t, std::unique_ptr<CasedName>> tagNames_;
    // The entries of tagNames_ for built-in tags by id: every element read or
    // written asks for its name.
    std::vector<CasedName*> builtinTagNames_;
    std::unordered_map<uint64_t, std::unique_ptr<CasedName>> attrNames_;
    std::unordered_map<uint64_t, std::unique_ptr<std::u16string>> libraryTagNames_;
    std::unordered_map<uint64_t, std::unique_ptr<std::u16string>> lowerAttrNames_;
    std::unordered_map<uint64_t, std::unique_ptr<std::u16string>> spelledAttrNames_;
};

std::unique_ptr<KorbaSourceFormat> CreateKorbaSourceFormat(const KPESourceFormat* preferences);
