#pragma once
// The parser context that turns the lexer's tokens into a document's run tree.
// Runs are placed under the tag rules as they finish: implied parents are
// created, elements whose content model refuses a run are closed, misnested
// inline elements are closed and re-opened as copies, and markup that cannot
// be placed is kept as invalid markup holding its source text. Everything the
// parse rewrites is marked on the runs so that the generator writes the page
// back as it was read.

#include "DocumentModel/FormatProfile.h"
#include "DocumentModel/HTMLParserContext.h"
#include "DocumentModel/ParseTagRules.h"
#include "DocumentModel/RunFactory.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class ParserSource;
class IParserTextFile;
class IKorbaRunManager;
class StyleLookupTable;
namespace HTMLParser {
class Lexer;
}

// Parse flags.
enum : int32_t {
    ParseFlagXml = 0x2,
    ParseFlagScript = 0x8,
    ParseFlagStyleSheet = 0x20,
};
// Parse options.
enum : int32_t {
    ParseOptionNoCaseQuery = 0x1,
    ParseOptionTagCaseForced = 0x2,
    ParseOptionAttrCaseForced = 0x4,
    ParseOptionKeepCarriageReturns = 0x8,
    ParseOptionSilentXhtmlRepair = 0x10,
};
// Parse results beyond the lexer's.
enum : int32_t { ParseNoSource = -5 };

class HTMLParserContext : public IHTMLParserContext {
public:
    HTMLParserContext(IHTMLFormatProfile* profile, const IParseTagRules* rules, HTMLEntityEncoder* encoder,
                      IKorbaRunFactory* factory, const DocTypeSpec* docType, IKorbaDoc* document = nullptr);
    ~HTMLParserContext() override;

    // Preferences ("Fix Invalid Nesting", "Throw Away Extra End Tags", "Warn
    // When Rewriting Invalid HTML") and invalid-markup logging.
    int32_t fixInvalidNesting = 1;
    int32_t throwAwayExtraEndTags = 1;
    int32_t warnWhenRewriting = 0;
    int32_t logInvalidMarkup = 0;
    // Set when the parse changed the structure written in the source.
    int32_t rewritten = 0;

    // Entry points: the text is parsed into runs appended under parent.
    // A style-sheet parse (styleSheetFlag) tells the style table that the
    // document's style sheets are read anew. An empty text is refused
    // (ParseNoSource) and the parent left as it was; an empty file, read by
    // ParseSource, is an empty document.
    int32_t ParseString(const char16_t* text, int64_t length, RunList* parent, int32_t flags, int32_t options,
                        int32_t styleSheetFlag = 0);
    int32_t ParseStringInBody(const char16_t* text, int64_t length, RunList* parent, int32_t flags,
                              int32_t options, int32_t styleSheetFlag = 0);
    int32_t RunParse(RunList* parent, TagId contentModel, int32_t flags, int32_t options);

    // One logged message: its number and text.
    struct ParserMessage {
        int32_t id;
        std::u16string text;
        int32_t line;
    };
    const std::vector<ParserMessage>& Messages() const { return messages_; }
    int32_t GetMessageCount() const { return static_cast<int32_t>(messages_.size()); }
    // One line per message: "Line    3 Col  12 : text" and CR LF.
    const std::u16string& GetMessageLog() const { return log_; }
    // Reads the entry that begins at offset and moves offset to the next one.
    bool GetNextLogEntry(size_t& offset, int32_t* line, int32_t* column, std::u16string* text) const;
    // The code page a META charset or XML declaration named, -1 when none.
    int32_t DetectedCodePage() const { return detectedCodePage_; }
    // The document encoding after the parse (switched by a declared charset
    // unless the encoding was fixed by the caller).
    int32_t DocumentCodePage() const { return documentCodePage_; }
    int32_t encodingFixed = 0;
    int32_t styleSheetFlag = 0;

    // Collaborators of the document being parsed (none for a free-standing
    // fragment): the run manager classifies object runs, the style table gives
    // elements their style data and positioning, and the application-server
    // flag passes on to contexts that parse parts of the page.
    IKorbaRunManager* runManager = nullptr;
    StyleLookupTable* styleTable = nullptr;
    int32_t applicationServer = 0;

    // Reads one name="value" (or a bare "value") pair of a comment marker.
    static bool ParseMarkerAttribute(const std::u16string& text, size_t& cursor, std::u16string& rawPrefix,
                                     std::u16string& name, std::u16string& value);
    // Expands a vxTranslatedValue attribute into VX_TA_ auxiliary values.
    void ApplyTranslatedAttributes(const std::u16string& value, Run* element);

    // IHTMLParserContext.
    bool IsUnparsedContent() override;
    bool IsReplaceableTextContent() override;
    bool IsRawTextContent() override;
    bool IsParsedContent() override;
    bool InServerBlock() override;
    bool InLockedRegion() override { return lockDepth_ > 0; }
    bool InObjectElement() override { return objectDepth_ > 0; }
    int32_t GetCodePage() override;
    bool IsEncodedCharacter(char16_t character) override;
    bool LookupNamedEntity(const char16_t* text, char16_t* outCharacter, const char16_t** outName) override;
    bool LookupNumericEntity(uint32_t code, char16_t* outCharacter) override;
    bool BeginStartTag(const char16_t* name) override;
    bool EndStartTag(const char16_t* trailer) override { return CloseStartTag(trailer, false, false); }
    bool BeginEndTag(const char16_t* name) override;
    bool EndEndTag(const char16_t* trailer) override;
    bool AbandonStartTag(const char16_t* trailer, bool quoted) override;
    bool SetAttribute(const char16_t* name, const char16_t* value, const char16_t* rawText,
                      const char16_t* rawValue) override;
    void InsertInvalidMarkup(const char16_t* text) override;
    bool EarlyEndOfFile(const char16_t* text) override;
    void SetStartTagTail(const char16_t* text) override;
    bool BeginText() override;
    bool FlushText() override;
    char16_t AddCharacter(char16_t character) override;
    bool AddEntity(const char16_t* decoded, const char16_t* source, int64_t length) override;
    bool AddTextCharacters(const char16_t* text, size_t count) override;
    bool AddCharacters(const char16_t* text, size_t count) override;
    bool AddDirective(int32_t kind, const char16_t* text, int64_t length, bool unterminated) override;
    bool EndParse() override;
    void LogMessage(const char16_t* sourceName, const char16_t* format, ...) override;
    bool AddProcessingInstruction(const char16_t* text) override;
    bool QueryDataMode() override { return false; }
    bool BeginCDATA() override;
    bool EndCDATA() override;
    IKorbaDoc* GetDocument() override { return document_; }

    bool CloseStartTag(const char16_t* trailer, bool unterminated, bool quoted);

    // Placement of finished runs.
    bool InsertRun(Run* run, bool allowImplied);
    bool CreateImpliedElement(TagId tagId);
    bool CloseEndTag(TagId tagId, const std::u16string& spelling, const std::u16string& trailer);
    void RecordEndTag(Run* element, const std::u16string& spelling, const std::u16string& trailer);
    // Closes the open elements down to element. With allowDeferral, an end
    // tag that would have to close elements whose own end tag may still come
    // is held back: the answer is false and blocker names the element it waits for.
    bool UnwindTag(Run* element, int32_t* outCode, bool explicitEnd, bool allowDeferral = false,
                   Run** blocker = nullptr);
    Run* CloseCurrent(int how, bool warn);
    // Replays the held-back end tags and queued runs waiting for element (all
    // of them when element is null).
    bool ReplayPending(Run* element);
    // Moves block X out of the inline elements being closed into target,
    // with copies of those inline elements re-opened inside it.
    bool MoveIntoClones(Run* x, RunList* target, std::vector<Run*>& clones);
    bool IsLowerPriority(Run* e, Run* x) const;
    int ComparePriorities(Run* a, Run* b) const;
    int32_t GetUnwindPriority(Run* element) const;
    void MarkCollapsibleParagraph(Run* element);

    // Invalid markup.
    Run* InsertInvalidMarkupRun(const std::u16string& text, int32_t code, Run* after, TagId tagId, Run* source);
    Run* ElementToInvalidMarkup(Run* element, int32_t code, Run* after);
    void ElementToInvalidMarkupInPlace(Run* element, int32_t code);
    void CheckFontMovedIntoCell(Run* c);
    bool NestToInvalidMarkup(size_t floor, int32_t code, bool (*joins)(const HTMLParserContext&, const Run*));

private:
    friend int32_t ParseSourceImpl(HTMLParserContext&, IParserTextFile*, RunList*, TagId, int32_t, int32_t, int32_t,
                                   int32_t);
    // Parses text in memory, an empty one included.
    int32_t ParseText(const char16_t* text, int64_t length, RunList* parent, TagId contentModel, int32_t flags,
                      int32_t options, int32_t sheetFlag);
    static char16_t ReadSource(void* self);
    // Moves the gathered characters into the pending text run, made if need be.
    bool MoveBufferToText();

    int32_t RunParsePass(RunList* parent, TagId contentModel, int32_t flags, int32_t options);
    void ResetState(RunList* parent, TagId contentModel);
    // Asked for nearly every run: inline.
    uint32_t FlagsOf(TagId tagId) const { return rules_ ? rules_->TagFlags(docType_, tagId) : 0; }
    uint32_t CurrentFlags() const { return open_.empty() ? 0 : FlagsOf(open_.back()->tagId); }
    TagId CurrentModel() const;
    TagId RuleTagIdOfRun(Run* run) const;
    bool IsAllowed(TagId ruleTagId) const;
    RunList* CurrentParent() const { return open_.empty() ? parseParent_ : static_cast<RunList*>(open_.back()); }
    void Push(Run* element) { open_.push_back(element); }
    Run* Pop() {
        if (open_.empty()) return nullptr;
        Run* r = open_.back();
        open_.pop_back();
        return r;
    }
    void RebuildStackFrom(Run* element);
    Run* FindOpen(TagId tagId) const;
    // Where the element stands among the open elements, looked for from the
    // innermost outwards (where it mostly is, however deep the page nests);
    // open_.end() when it is not open.
    std::vector<Run*>::iterator OpenPlace(const Run* element) {
        auto it = std::find(open_.rbegin(), open_.rend(), element);
        return it == open_.rend() ? open_.end() : std::prev(it.base());
    }
    bool IsOpen(const Run* element) const { return std::find(open_.rbegin(), open_.rend(), element) != open_.rend(); }
    bool IsImpliedTop(Run* element) const { return !implied_.empty() && implied_.back() == element; }
    // A tag that a tag library defines, other than the XSL ones.
    static bool IsLibraryTag(const Run* element);
    void ForgetImplied(Run* element);
    void Park(Run* run);
    bool FlushBuffer();
    // Appends plain characters to the buffer, passing it on at the same points
    // as AddCharacter would one character at a time.
    bool AppendToBuffer(const char16_t* text, size_t count);
    void Append(Run* run);
    void Message(int32_t id, const std::u16string& text);
    std::u16string DisplayName(TagId tagId) const;
    std::u16string GenerateStartTag(Run* element);
    // The element's children move out after `after` (the element itself by
    // default), in their order.
    void MoveChildrenAfter(Run* element, Run* after = nullptr);
    bool ReopenClones(std::vector<Run*>& clones, std::vector<Run*>* copies = nullptr);
    void CloseQuietly();
    bool UnwindInline(Run* element, bool explicitEnd, bool allowDeferral, Run** blocker);
    bool EndTagUnterminated() const;
    bool QueueIfDeferred(Run* run);
    void AppendPlaced(Run* run);
    void ClearPending();
    bool IsBlocked(Run* element) const;
    bool IsXhtml() const { return docType_ && docType_->IsXhtmlDocument(); }
    void CheckMetaCharset(Run* meta);
    void SwitchEncoding(int32_t codePage);
    bool HandleCommentMarker(const std::u16string& text);
    bool BeginMarkerElement(const std::u16string& rest, const std::u16string& markerName, const char16_t* tagName,
                            const char16_t* endKeyword, const char16_t* attrName, bool genSubruns);
    bool BeginCustomObject(const std::u16string& rest, const std::u16string& markerName);
    bool EndMarkerElement(const std::u16string& rest, const char16_t* tagName, const std::u16string& markerName);
    bool PlaceDirective(RunDirective* run);
    void AddTableCellsAroundInvalidMarkup(Run* container, const std::vector<Run*>& made);
    bool ConvertUnknownEmptyElement(TagId tagId, const std::u16string& spelling, int32_t* code);
    bool MoveTemplateMarkerAboveHead(Run* run);
    bool ImplyAroundTemplateChain(TagId impliedId);
    void ApplyStyleData(Run* element);
    bool ConvertLibraryItems(Run* container);

    IHTMLFormatProfile* profile_;
    const IParseTagRules* rules_;
    IKorbaRunFactory* factory_;
    const DocTypeSpec* docType_;
    IKorbaDoc* document_;

    int32_t flags_ = 0;
    bool xmlDummy_ = false;
    int32_t options_ = 0;
    RunList* parseParent_ = nullptr;
    TagId parentModel_ = 0;
    Run* head_ = nullptr;
    Run* body_ = nullptr;
    Run* html_ = nullptr;
    std::vector<Run*> open_;       // innermost last
    std::vector<Run*> implied_;    // implied elements still open, innermost last
    // Copies opened again after an end tag closed the elements around them,
    // innermost last: one that closes holding nothing but white space goes.
    std::vector<Run*> containerStack_;
    // Custom tags read as empty elements, which an end tag may yet turn into
    // elements holding what followed them.
    std::vector<Run*> unknownEmpty_;
    bool toggleVisibilitySeen_ = false;
    // Markup kept as written that this parse made (some may be gone again),
    // and whether it made a library item: the passes after the parse look
    // only at what it made.
    std::vector<Run*> invalidMarkupMade_;
    bool libraryItemMade_ = false;
    bool attrUpperCase_ = false;         // the profile writes attribute names in upper case
    uint32_t pendingProfileFlags_ = 0;   // the profile's flags of the pending start tag
    std::vector<Run*> invalidFromElements_;
    std::vector<TagId> deferredTags_, deferredHits_;
    RunList* holding_ = nullptr;
    // End tags held back until an element closes, and runs queued behind them.
    struct PendingRecord {
        int32_t kind = 0;  // 0 end tag, 1 queued run
        TagId tagId = 0;
        Run* waitsFor = nullptr;
        std::u16string spelling, trailer;
        Run* run = nullptr;
        bool unterminated = false;
    };
    std::vector<PendingRecord*> pendingRecords_;  // arrival order
    std::vector<std::unique_ptr<PendingRecord>> recordStore_;
    std::vector<PendingRecord*> freeRecords_;
    std::vector<Run*> deferralStack_;  // innermost last
    std::vector<Run*> blocked_;
    bool replaying_ = false;
    const PendingRecord* replayed_ = nullptr;
    // Where the end tag that closed a moved inline element is written.
    Run* endTagHolder_ = nullptr;
    bool endTagLost_ = false;
    Run* pending_ = nullptr;       // start tag being read
    bool rawStartTag_ = false;
    std::u16string rawStartText_;
    RunText* pendingText_ = nullptr;
    std::u16string textBuffer_;
    // The ASCII characters the encoder writes as entities, for the encoder
    // and code page they were asked of (none asked yet while the encoder is null).
    // Tag and attribute ids of the spellings met lately, by exact spelling: a
    // page repeats a few names over and over. Emptied for each parse.
    static constexpr size_t kNameIdSlots = 128;  // in pairs
    // A tag slot also holds a reference on the pooled value of its spelling
    // once a start tag has been marked with it, given back after the parse.
    struct NameIdSlot {
        std::u16string spelling;
        uint64_t id = 0;
        uint64_t value = static_cast<uint64_t>(-1);
    };
    NameIdSlot tagIdSlots_[kNameIdSlots], attrIdSlots_[kNameIdSlots];
    template <class Lookup>
    static uint64_t CachedNameId(NameIdSlot (&slots)[kNameIdSlots], std::u16string_view name, Lookup&& lookup,
                                 NameIdSlot** where = nullptr);
    static void ForgetNameIds(NameIdSlot (&slots)[kNameIdSlots]);
    // Marks a start tag with the spelling it was written in.
    void MarkStartTagName(Run* run, std::u16string_view name, NameIdSlot* slot);
    bool entityChars_[128] = {};
    const HTMLEntityEncoder* entityCharsEncoder_ = nullptr;
    int32_t entityCharsCodePage_ = 0;
    std::u16string endName_;
    int32_t serverDepth_ = 0, objectDepth_ = 0, lockDepth_ = 0;
    int32_t detectedCodePage_ = -1;
    std::vector<ParserMessage> messages_;
    std::u16string log_;
    int32_t documentCodePage_ = -1;
    int32_t encodingFound_ = 0;
    int32_t xmlDeclByScript_ = 0;
    int32_t doctypeSeen_ = 0;
    int64_t lineStart_ = 0;
    // Character source.
    // The page being parsed, and the read position the lexer shares.
    const char16_t* text_ = nullptr;
    const char16_t* textEnd_ = nullptr;
    const char16_t* textAt_ = nullptr;
    int64_t TextPosition() const { return textAt_ - text_; }
    int32_t line_ = 1;
    HTMLParser::Lexer* lexer_ = nullptr;
};
