#pragma once
// What source generation needs of its neighbours: the output stream, the
// document's entity encoder and the tag rules' per-tag records.

#include "DocumentModel/TagNames.h"

#include <cstddef>
#include <cstdint>
#include <string>

class DocTypeSpec;

// An output stream of UTF-16 text. Mark announces a position inside a tag
// (kinds 0 to 7) to streams that collect tag bounds; plain streams ignore it.
class IKorbaStream {
public:
    virtual ~IKorbaStream() = default;
    virtual bool PutChar(char16_t c, int flag) = 0;
    virtual bool PutString(const char16_t* text) = 0;
    // A stretch of characters with one flag; streams that can append a whole
    // stretch at once override it, the rest take it a character at a time.
    virtual bool PutChars(const char16_t* text, size_t count, int flag) {
        for (size_t i = 0; i < count; ++i)
            if (!PutChar(text[i], flag)) return false;
        return true;
    }
    virtual void Mark(int kind) {}
    // Characters written so far, for streams that count them; -1 otherwise.
    virtual int64_t Offset() const { return -1; }
    // A stream that does nothing but gather its characters in a string (no
    // flags, no marks) hands the string out, so that a writer may append to
    // it directly; null for every other stream.
    virtual std::u16string* PlainText() { return nullptr; }
};

// A stream into a string that counts what it holds.
class KorbaStringStream : public IKorbaStream {
public:
    // Final: writers that append to the string directly bypass them, and
    // leave out the marks.
    bool PutChar(char16_t c, int) final {
        text.push_back(c);
        return true;
    }
    bool PutString(const char16_t* s) final {
        if (s) text += s;
        return true;
    }
    bool PutChars(const char16_t* s, size_t count, int) final {
        text.append(s, count);
        return true;
    }
    int64_t Offset() const final { return static_cast<int64_t>(text.size()); }
    void Mark(int) final {}
    std::u16string* PlainText() override { return &text; }
    std::u16string text;
};

// The per-document entity encoder of the tag rules.
class HTMLEntityEncoder {
public:
    virtual ~HTMLEntityEncoder() = default;
    // The entity name written for a character ("lt", "amp" ...), or null.
    virtual const char16_t* EntityNameFor(char16_t c) const = 0;
    virtual bool IsKnownEntityName(const std::u16string& name) const = 0;
    virtual int32_t CodePage() const = 0;
    // Reading: the character of the entity name that text (the characters
    // after '&') begins with, and the name matched (a prefix of text).
    virtual bool LookupEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) const {
        return false;
    }
};

// Per-tag records of the tag rules (flags of the rule record).
class ITagRules {
public:
    virtual ~ITagRules() = default;
    virtual uint32_t TagFlags(const DocTypeSpec* docType, TagId tagId) const = 0;
    // A boolean attribute of the tag, written minimised.
    virtual bool IsFlagAttribute(TagId tagId, AttrId attrId) const = 0;
    // Whether the attribute holds a link for the tag (link-valued attributes
    // are not entity-encoded in HTML documents).
    virtual bool IsLinkAttribute(TagId tagId, AttrId attrId) const = 0;
    // Never entity-encode the attribute's value (the tag library says so).
    virtual bool IsNeverEncodedAttribute(TagId tagId, AttrId attrId) const { return false; }
    // Tag groups of the rules.
    virtual bool IsFlowContainer(TagId tagId) const;
    virtual bool IsBlockGroup(TagId tagId) const;
    virtual bool IsParagraphLike(TagId tagId) const;
};

// Rule-record flags the generator reads.
enum : uint32_t {
    TagRuleStartTagImplied = 0x10,
    TagRuleNoEndTag = 0x20,
    TagRuleVerbatim = 0x3840,
    TagRuleUnparsedText = 0x1000,
    TagRuleRawText = 0x2000,
};

// Raised by the live view around its source refreshes.
extern int LiveViewGenerationCounter;
