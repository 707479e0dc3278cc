#pragma once
// The lightweight generator: writes a range of runs as HTML or as plain text
// through a 4096-unit buffer, without the format profile (names as the name
// tables spell them unless a run records its own written form), and converts
// plain text into HTML paragraphs.

#include "DocumentModel/OutputServices.h"
#include "DocumentModel/RunScanner.h"

#include <string>
#include <vector>

// A caret of a view: two positions, a start and an end.
struct RunCaret {
    RunPosition start;
    RunPosition end;
};

// Receives each flushed block of text.
class HTMLGenTarget {
public:
    virtual ~HTMLGenTarget() = default;
    virtual bool Append(const char16_t* text, size_t count) = 0;
};

class HTMLGenTargetString : public HTMLGenTarget {
public:
    bool Append(const char16_t* text, size_t count) override {
        value.append(text, count);
        return true;
    }
    std::u16string value;
};

class HTMLGenContext {
public:
    HTMLGenContext(const ITagRules* tagRules, const HTMLEntityEncoder* encoder, const DocTypeSpec* docType,
                   int lineBreakType, bool stripLockedRegions, bool snapToTables);
    virtual ~HTMLGenContext() = default;

    // enclosingKind: 1 write the enclosing tags, 2 only inline ones, 0 and 3 none.
    bool GenerateRangeToTarget(HTMLGenTarget* target, const RunRange& range, int enclosingKind);
    bool GenerateRangeToString(std::u16string& out, const RunRange& range, int enclosingKind);
    bool GenerateRangeAsText(HTMLGenTarget* target, const RunRange& range, bool keepCarriageReturns);

    struct PasteSettings {
        bool paragraphMode = false;     // paste formatting: structure, basic, full or image
        bool retainLineBreaks = false;
        bool typographicQuotesToPlain = false;  // text read from a file, preference on
    };
    bool ConvertTextToHTML(std::u16string& out, const std::u16string& text, bool verbatim, bool listMode,
                           PasteSettings settings);

    bool encodeAttrValues = true;  // "Encode Entities in Attribute Values"

    // Emission primitives.
    bool EmitChar(char16_t c);
    bool EmitString(const char16_t* text);
    bool EmitLineBreak();
    bool EmitVerbatim(const char16_t* text, int64_t n);
    bool EmitCollapsed(const char16_t* text, int64_t n);
    bool EmitEncoded(const char16_t* text, int64_t n, bool keepReferences);
    bool EmitEncodedChar(char16_t c);
    bool EmitAttrValue(Run* run, const char16_t* value);
    bool Flush();

    bool WriteTag(Run* run, int leaving);
    // Whether the element's start and end tags are written or left out.
    bool WritesStartTag(const Run* run) const;
    bool WritesEndTag(const Run* run) const;
    bool WriteText(Run* run);
    bool WriteDirective(Run* run);
    bool WriteInvalidMarkup(Run* run);
    bool WriteLockMarkerOrTag(Run* run, int leaving);
    int64_t OutputOffset() const { return outputOffset_; }

    // Source offsets to runs and back, by generating invisibly and watching
    // the running offset. adjustKind: 0 none, 1 adjust, 2 and clip into BODY,
    // 3 into BODY or HEAD.
    bool MapSourceOffsetsToRange(int64_t start, int64_t end, RunRange& out, Run* root, int adjustKind,
                                 bool showInvisible, bool wholeElements, uint32_t invisiblePreferences = 0);
    // Moves a mapped range where the design view can show it: off the inside
    // of markup and entities, over atomic elements, locked regions, table
    // cells and framing elements, into BODY (adjustKind 2) or BODY or HEAD (3);
    // a range of invisible runs only collapses to its end.
    bool AdjustMappedRange(RunRange& range, int startInside, int endInside, bool collapsed, int adjustKind,
                           bool showInvisible, bool wholeElements, uint32_t invisiblePreferences = 0);
    bool MapRunCaretsToSourceOffsets(const std::vector<const RunCaret*>& carets, std::vector<uint32_t>& startOffsets,
                                     std::vector<uint32_t>& endOffsets, bool mapInsideLocks);
    bool MapRunCaretToSourceOffsets(const RunCaret& caret, uint32_t& start, uint32_t& end);
    // Source length of the first offset characters of a text run (-1: all).
    int64_t SourceLengthOfTextPrefix(const RunPosition& position) const;
    // The text position whose prefix has source length k; inside := 1 when k
    // falls inside an entity. False when k lies beyond the run.
    bool LocateSourceOffsetInText(RunPosition& out, Run* run, int64_t k, int& inside) const;
    int lockDepth() const { return lockDepth_; }
    const RunRange& Range() const { return range_; }

protected:
    void Reset();
    void InitVerbatim();
    bool WriteAttribute(Run* run, AttrId attrId, AttrValueHandle value, const char16_t* writtenForm);
    bool IsXhtml() const;
    uint32_t Flags(TagId tagId) const { return tagRules_ ? tagRules_->TagFlags(docType_, tagId) : 0; }
    bool EmitBreaks(int n, bool listMode, PasteSettings settings, bool& paragraphOpen);

    const ITagRules* tagRules_;
    const HTMLEntityEncoder* encoder_;
    const DocTypeSpec* docType_;
    int lineBreakType_;
    bool stripLockedRegions_;
    bool snapToTables_;
    bool keepCarriageReturns_ = false;
    RunRange range_;
    HTMLGenTarget* target_ = nullptr;
    char16_t buffer_[4096];
    int32_t bufferCount_ = 0;
    char16_t lastChar_ = u'\n';
    int64_t outputOffset_ = 0;
    bool inVerbatim_ = false;
    RunPtrVector verbatimElements_;
    uint32_t currentTagFlags_ = 0;
    int lockDepth_ = 0;
    bool mappingWalk_ = false;
    bool IsRawText(const Run* run) const;
    void SkipUnwrittenTags(RunRange& range) const;
    friend struct MappingAccess;
};

// Puts the standard library-item comment forms on a library-item object;
// true when all of them were there already.
bool NormalizeLibraryItem(Run* run);
