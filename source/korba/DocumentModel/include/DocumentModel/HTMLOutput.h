#pragma once
// Writes the source text of a range of the run tree into a stream. How each
// run was written when it was parsed (recorded in its auxiliary attributes) is
// reproduced; runs without such records are written in normalised form (tag
// and attribute names in the profile's case, double-quoted values, entity
// encoding, the document's line-break sequence).

#include "DocumentModel/FormatProfile.h"
#include "DocumentModel/RunFactory.h"
#include "DocumentModel/OutputServices.h"
#include "DocumentModel/RunScanner.h"

#include <cstring>
#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>
#include <string>

// The design view's style resolver as the generator asks it: the display
// kind of an element (fixed for some tags, else from its computed style).
class IElementStyleResolver {
public:
    enum : int32_t { DisplayInline = 3 };
    virtual ~IElementStyleResolver() = default;
    virtual int32_t GetElementDisplayKind(const Run* element) = 0;
};

class HTMLOutput {
public:
    struct Options {
        bool stripLockedRegions = false;
        bool useTranslatedValues = false;
        bool writeTranslatedValueAttrs = false;
        bool minimizeFlagAttrs = true;
        bool dropLiveEditTagIds = true;
        bool writeDirectives = true;
        bool encodeAttrValues = true;      // "Encode Entities in Attribute Values"
        bool showLiveEditTagIds = false;   // "Show Data Attribute tag ID"
        bool fullWidthSpace = false;       // the full-width space preference
        bool temporaryPreviewDocument = false;
        // Makes the SPAN runs that carry a dropped block's class and style.
        IKorbaRunFactory* runFactory = nullptr;
        // Tells which enclosing elements a copied fragment shows inline; without
        // it, the tag rules' block group alone decides.
        IElementStyleResolver* styleResolver = nullptr;
    };

    HTMLOutput(IHTMLFormatProfile* profile, const ITagRules* tagRules, const HTMLEntityEncoder* encoder,
               const DocTypeSpec* docType, Options options);
    virtual ~HTMLOutput();

    // Output flags.
    enum : uint32_t {
        WriteEnclosingTags = 0x01,
        OnlyInlineEnclosingTags = 0x02,
        WriteBalancingTags = 0x04,
        SkipInstanceParams = 0x08,
        NoEntityEncoding = 0x20,
        BlocksCarriedBySpans = 0x40,
        NoServerMarkupScan = 0x100,
    };

    bool OutputRange(const RunRange& range, IKorbaStream* stream, uint32_t outputFlags,
                     std::set<std::u16string>* classNames = nullptr);

    virtual bool OutputText(Run* run);
    virtual bool OutputDirective(Run* run);
    virtual bool OutputInvalidMarkup(Run* run);
    virtual bool OutputTag(Run* run, int leaving);
    virtual bool OutputAttributeAsWritten(Run* run, const char16_t* writtenForm, const char16_t* value,
                                          const char16_t* translatedValue, TagId tagId, AttrId attrId);
    virtual bool OutputNonBreakingSpace();

    // Optional records of where things were written (offsets of a counting
    // stream): spans of invalid markup shown as invalid, tag starts by run,
    // and the start of every text run and tag in order.
    void SetOffsetRecords(std::vector<std::pair<int32_t, int32_t>>* invalidMarkupSpans,
                          std::map<const Run*, int32_t>* tagStartOffsets, std::vector<int32_t>* runStartOffsets) {
        invalidMarkupSpans_ = invalidMarkupSpans;
        tagStartOffsets_ = tagStartOffsets;
        runStartOffsets_ = runStartOffsets;
    }

    // Prints an XML declaration inside a PHP page through an echo statement.
    static std::u16string WrapXmlDeclarationAsPhpEcho(const std::u16string& text);

protected:
    bool WriteString(const char16_t* text, int flag);
    bool WriteString(const std::u16string& text, int flag) { return WriteString(text.c_str(), flag); }
    bool WriteChars(const char16_t* text, int64_t count) { return WriteSpan(text, count, 1); }
    // count characters with the line ends made the document's.
    bool WriteSpan(const char16_t* text, int64_t count, int flag);
    // run: the element whose text or attribute value is written; it decides
    // whether '#' opens a server expression.
    bool WriteEncoded(const Run* run, const char16_t* text, int64_t count, bool scanServerMarkup, bool keepReferences);
    // Length of the server markup that starts at text[i], 0 when none;
    // lastClose is the position of the text's last '>' (-1 for none).
    int64_t ServerMarkupAt(const Run* run, const char16_t* text, int64_t i, int64_t count, int64_t lastClose) const;
    // Everything written goes through Put and PutRun: while a range is written
    // into a plain string, characters wait in pending_ and go to the string
    // in blocks.
    bool Put(char16_t c, int flag) {
        if (!text_) return stream_->PutChar(c, flag);
        if (pendingCount_ == kPendingSize) FlushPending();
        pending_[pendingCount_++] = c;
        return true;
    }
    bool PutRun(const char16_t* text, size_t count, int flag) {
        if (!count) return true;
        if (!text_) return stream_->PutChars(text, count, flag);
        if (count > kPendingSize - pendingCount_) {
            FlushPending();
            if (count >= kPendingSize) {
                text_->append(text, count);
                return true;
            }
        }
        std::memcpy(pending_ + pendingCount_, text, count * sizeof(char16_t));
        pendingCount_ += count;
        return true;
    }
    void FlushPending();
    // One character into the block buffer, a line end made the document's.
    void PendChar(char16_t c, int flag) {
        if (c <= u'\r' && (c == u'\r' || c == u'\n')) {
            if (c == u'\n') PutRun(lineBreak_.data(), lineBreak_.size(), flag);
            return;
        }
        if (pendingCount_ == kPendingSize) FlushPending();
        pending_[pendingCount_++] = c;
    }
    // A plain string takes no marks.
    void Mark(int kind) {
        if (!text_) stream_->Mark(kind);
    }
    int64_t Offset() const {
        return text_ ? static_cast<int64_t>(text_->size() + pendingCount_) : stream_->Offset();
    }
    void SetCurrentElement(Run* run);
    void ResetState();
    void CollectBalancingTags();
    void CollectEnclosingTags();
    void DestroySyntheticRuns();
    bool IsInlineElement(const Run* run) const;
    bool WriteAttribute(Run* run, AttrId id, AttrValueHandle value, AttrValueHandle translated);
    bool IsXhtml() const;
    bool InStrippedLock() const { return options_.stripLockedRegions && lockDepth_ > 0; }

    // What a generation asks again and again, answered once per range (an
    // entry holds an answer of this range when its stamp is the range's).
    // Nothing these answers rest on changes while a range is written.
    //
    // A tag: its written name and rule flags.
    struct TagFacts {
        uint32_t stamp = 0;
        TagId id;
        const char16_t* name;
        uint32_t ruleFlags;
        bool mayBeEmptyParagraph;
    };
    // Each answer has two places, in the two halves of its table, so that two
    // ids that fall on one place do not keep putting each other out.
    // The entry of this range that `matches`, else the place to fill.
    template <class Facts, class Matches>
    Facts& FindFacts(Facts* table, size_t hash, Matches&& matches, bool& found) {
        Facts& first = table[hash % kFactsSlots];
        Facts& second = table[(hash + kFactsSlots / 2) % kFactsSlots];
        found = true;
        if (first.stamp == factsStamp_ && matches(first)) return first;
        if (second.stamp == factsStamp_ && matches(second)) return second;
        found = false;
        if (first.stamp != factsStamp_) return first;
        return second.stamp != factsStamp_ ? second : first;
    }
    const TagFacts& FactsOf(TagId id) {
        bool found;
        TagFacts& f = FindFacts(tagFacts_, id, [id](const TagFacts& e) { return e.id == id; }, found);
        return found ? f : FillFacts(f, id);
    }
    const TagFacts& FillFacts(TagFacts& f, TagId id);
    // An attribute of a tag: its written name (the profile's, else the name
    // table's), the profile's encoding choice and the tag rules' answers.
    struct AttrFacts {
        uint32_t stamp = 0;
        TagId tagId;
        AttrId id;
        const char16_t* name;
        int32_t encodeFlag;
        bool translatedValue, liveEditTagId, flag, link;
    };
    const AttrFacts& FactsOf(TagId tagId, AttrId id) {
        bool found;
        AttrFacts& f = FindFacts(attrFacts_, tagId * 31 + id,
                                 [tagId, id](const AttrFacts& e) { return e.id == id && e.tagId == tagId; }, found);
        return found ? f : FillFacts(f, tagId, id);
    }
    const AttrFacts& FillFacts(AttrFacts& f, TagId tagId, AttrId id);
    static constexpr size_t kFactsSlots = 256;
    TagFacts tagFacts_[kFactsSlots];
    AttrFacts attrFacts_[kFactsSlots];
    uint32_t factsStamp_ = 0;
    // A character below 256 in entity-encoded text: written as it is, or to be
    // looked at (its entity, a line end, a reference or server markup).
    enum : uint8_t { CharUnknown = 0, CharAsIs = 1, CharLooked = 2 };
    uint8_t ClassifyChar(char16_t c, bool scanServerMarkup);
    uint8_t charKind_[2][256];  // [scanServerMarkup][c]
    const char16_t* charEntity_[256];

    // What the end tag of the element whose start was written last needs.
    struct TagAux;
    struct EndTagForm {
        void Take(const Run* run, const TagAux& aux);
        const Run* run = nullptr;
        bool cdata = false, omitEnd = false, unclosed = false;
        const char16_t* name = nullptr;
        const char16_t* trailer = nullptr;
    };
    EndTagForm lastStart_;

    IHTMLFormatProfile* profile_;
    const ITagRules* tagRules_;
    const HTMLEntityEncoder* encoder_;
    const DocTypeSpec* docType_;
    Options options_;
    RunRange range_;
    IKorbaStream* stream_ = nullptr;
    mutable int8_t xhtml_ = -1;  // IsXhtml's answer for the range, -1 until asked
    std::u16string* text_ = nullptr;  // the stream's string, when it is only that
    static constexpr size_t kPendingSize = 1024;
    size_t pendingCount_ = 0;
    char16_t pending_[kPendingSize];
    uint32_t outputFlags_ = 0;
    std::u16string lineBreak_;
    Run* currentElement_ = nullptr;
    const char16_t* currentTagName_ = nullptr;
    uint32_t currentTagFlags_ = 0;
    RunPtrVector openTags_, closeTags_, keptTags_, syntheticRuns_;
    int lockDepth_ = 0;
    std::vector<std::pair<int32_t, int32_t>>* invalidMarkupSpans_ = nullptr;
    std::map<const Run*, int32_t>* tagStartOffsets_ = nullptr;
    std::vector<int32_t>* runStartOffsets_ = nullptr;
};
