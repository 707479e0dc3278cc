#pragma once
// Services the document model asks of the subsystems around it (tag rules and
// tag libraries, translators, script host, style model, resources). Each is a
// replaceable hook; until its owner installs it, the hook answers as if the
// service had nothing to offer (no aliases, no libraries, no translators).

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Run;
class StyleOwner;
class InlineStyleRunData;
class StyleRunData;
class RunEventTarget;
class ToggleGroup;
class IKorbaDoc;
class HTMLEntityEncoder;
class DocTypeSpec;
class DocumentTypeDeclarationProfile;
class StyleLookupTable;
class RunRange;
class IKorbaRunFactory;
class RunList;
class RunRange;
class SmallTOCRunScanner;

struct DocumentModelServices {
    // Tag-alias map of the current server model.
    uint64_t (*mapTagIdAlias)(uint64_t tagId) = nullptr;
    bool (*isBlockByTagAlias)(uint64_t tagId) = nullptr;
    // Whether the tag has an alias record in the current server model.
    bool (*hasTagAliasRecord)(uint64_t tagId) = nullptr;
    // Whether the tag library of the default document type defines the tag with
    // a non-empty library text.
    bool (*tagHasLibrary)(uint64_t tagId) = nullptr;
    // Whether an enabled translator recognises its markup in the text.
    bool (*textHasTranslatorMarkup)(const char16_t* text, int64_t length) = nullptr;
    // Localised string by resource id.
    std::u16string (*loadString)(uint32_t id) = nullptr;
    // Style model notifications and inline style data.
    void (*markStyleSheetsChanged)(StyleOwner* owner) = nullptr;
    void (*notifyRunStyleChanged)(StyleOwner* owner, Run* run) = nullptr;
    InlineStyleRunData* (*makeInlineStyleRunData)(StyleOwner* owner, const char16_t* styleText) = nullptr;
    // Script event targets of runs; source is null for a fresh target.
    RunEventTarget* (*makeEventTarget)(Run* run, RunEventTarget* source) = nullptr;
    // Toggle-visibility groups of the design view: whether the run is one of
    // the group's two end runs; forgetting the group's target element; dropping
    // a member (the group deletes itself when no member is left).
    bool (*isToggleGroupEnd)(ToggleGroup* group, const Run* run) = nullptr;
    void (*clearToggleGroupTarget)(ToggleGroup* group) = nullptr;
    void (*releaseToggleGroupMember)(ToggleGroup* group, Run* run) = nullptr;
    // One property of a run's STYLE attribute (an empty value removes it).
    bool (*setInlineStyleProperty)(Run* run, const char16_t* property, const char16_t* value) = nullptr;
    bool (*inlineStylePropertyEquals)(Run* run, const char16_t* property, const char16_t* value) = nullptr;
    // The active-content group of a SCRIPT, NOSCRIPT or OBJECT element: true only
    // when the SCRIPT, the NOSCRIPT after it and the OBJECT inside that are found.
    bool (*findActiveContentGroup)(Run* run, Run** script, Run** noscript, Run** object) = nullptr;
    // Server-model name of a document's document type (empty when none).
    std::u16string (*documentServerModel)(IKorbaDoc* document) = nullptr;
    // The "IECC Support" preference: 3 "ie6", 2 "hideall", 1 "showall", 0 otherwise.
    int (*ieccSupportMode)() = nullptr;
    // Condition of a conditional comment (the text after "<!", such as
    // "--[if IE 6]"): -1 when it is not a valid condition, else whether it holds
    // for the browser "IE" version 6.
    int (*evaluateConditionalComment)(const std::u16string& text) = nullptr;
    // Whether the interface character set is Hangul, GB2312 or Chinese Big5.
    bool (*interfaceCharsetIsCJK)() = nullptr;
    // The document type whose extension list matches a file name: its kind and
    // name; false when no type matches.
    bool (*documentTypeForFileName)(const std::u16string& name, int* kind, std::u16string* typeName) = nullptr;
    // Character set and ANSI code page of the user interface (GDI character-set
    // numbers: 128 Shift_JIS, 129 Hangul, 134 GB2312, 136 Big5).
    int (*uiCharSet)() = nullptr;
    int (*uiCodePage)() = nullptr;
    // The system's code page for a web charset name, -1 when unknown.
    int (*lookupCharsetCodePage)(const std::u16string& name) = nullptr;
    // The system's web charset name of a code page (empty when unknown).
    std::u16string (*codePageWebCharset)(int codePage) = nullptr;
    // Automatic code-page detection over UTF-8 bytes: the code page or -1.
    int (*detectCodePage)(const std::string& utf8) = nullptr;
    // Entity encoder of a parser: its code page, and switching it.
    int (*encoderCodePage)(HTMLEntityEncoder* encoder) = nullptr;
    void (*setEncoderCodePage)(HTMLEntityEncoder* encoder, int codePage) = nullptr;
    // Preferences: "Default Encoding" (section "Font Preferences") and "Use
    // default encoding when opening files without a specified encoding".
    int (*defaultEncodingPreference)() = nullptr;
    bool (*useDefaultEncodingForUnmarkedFiles)() = nullptr;
    // Localised string by key.
    std::u16string (*getStringByKey)(const char* key) = nullptr;
    // Walks the values of a parsed inline style or style sheet (its rules'
    // declarations in order): the visitor gets each value's kind code and plain
    // text and answers true to stop; the walk answers whether it was stopped.
    bool (*forEachStyleValue)(StyleRunData* data, bool (*visitor)(void* context, int kindCode, const std::u16string& text),
                              void* context) = nullptr;
    // The content root run of a document.
    Run* (*documentRootRun)(IKorbaDoc* document) = nullptr;
    // Whether the tag rules list the tag among the block elements or the block
    // containers.
    bool (*isBlockOrBlockContainerTag)(uint64_t tagId) = nullptr;
    // Character classes of the platform: 0x01 letter, 0x02 digit, 0x04 white
    // space, 0x08 punctuation, 0x10 upper case, 0x20 from U+3001 upward, 0x40
    // katakana, 0x80 hiragana, 0x100 ideograph.
    uint32_t (*classifyChar)(char16_t c) = nullptr;
    // Whether the Japanese word classification is in force.
    bool (*japaneseWordClasses)() = nullptr;
    // The texts of the cross-tag attribute files (".vtm" files under the
    // configuration folder's TagLibraries\CrossTagAttr, sub-folders included,
    // the user's copies first), read as UTF-8.
    std::vector<std::u16string> (*crossTagAttrFiles)() = nullptr;
    // The "Attrs Upper Case" source-format preference.
    bool (*attrsUpperCase)() = nullptr;
    // The "Allow Blocks with no Vertical Space" preference.
    bool (*allowBlocksWithNoVerticalSpace)() = nullptr;
    // DOCTYPE declarations: the declaration profile that matches the text of
    // a DOCTYPE (a known one, or one built from the text), with its name and
    // name list; null when none results.
    DocumentTypeDeclarationProfile* (*declarationProfileForDoctype)(const std::u16string& text, std::u16string* name,
                                                                    std::vector<std::u16string>* names) = nullptr;
    // A document type's declaration kind and declaration profile.
    void (*setDeclarationKind)(const DocTypeSpec* docType, int32_t kind) = nullptr;
    void (*setDeclarationProfile)(const DocTypeSpec* docType, DocumentTypeDeclarationProfile* profile) = nullptr;
    // Tells a document that it holds conditional comments.
    void (*noteConditionalComments)(IKorbaDoc* document) = nullptr;
    // Server-language tags: whether a text holds one of the document type's,
    // whether a tag is one, and whether it must live in a BODY.
    bool (*textHasServerLanguageTag)(const std::u16string& text, const DocTypeSpec* docType) = nullptr;
    bool (*isServerTag)(uint64_t tagId) = nullptr;
    bool (*isServerTagNeedingBody)(uint64_t tagId) = nullptr;
    // The style table of a document while it is parsed: a style-sheet parse
    // starts; a parse without style sheets starts (a pending update of the table
    // is finished); a STYLE element holding style data closed; an element's
    // style data is computed from the table; the positioning of an element
    // (1 absolutely, 2 relatively positioned, else 0).
    void (*styleTableParseStarts)(StyleLookupTable* table) = nullptr;
    void (*styleTableFinishUpdate)(StyleLookupTable* table) = nullptr;
    void (*styleTableStyleElementClosed)(StyleLookupTable* table, Run* style) = nullptr;
    void (*computeRunStyleData)(StyleLookupTable* table, Run* element) = nullptr;
    int (*resolveElementPositioning)(StyleLookupTable* table, Run* element) = nullptr;
    // Whether a document has style resolution, and positioning, switched off.
    bool (*documentStylesSuppressed)(IKorbaDoc* document) = nullptr;
    bool (*documentPositioningSuppressed)(IKorbaDoc* document) = nullptr;
    // Applies the toggle-visibility groups of a range of a document.
    void (*toggleVisibilityPass)(const RunRange& range, IKorbaDoc* document) = nullptr;
    // The run factory a document makes its runs with.
    IKorbaRunFactory* (*documentRunFactory)(IKorbaDoc* document) = nullptr;
    // Parses markup with a document's parser set-up into a list run, as the
    // content of the context tag; false when nothing could be parsed.
    bool (*parseFragment)(IKorbaDoc* document, RunList* list, const std::u16string& markup, uint64_t contextTagId) =
        nullptr;
    // The locked object (a VX:BEGINLOCK run) whose locked region holds the
    // range, by the document's locked-region map; null when none does.
    Run* (*enclosingLockedObject)(IKorbaDoc* document, const RunRange& range) = nullptr;
    // The document's unique-id namer: a scanner that gives the elements it
    // walks id values not used elsewhere in the document.
    std::unique_ptr<SmallTOCRunScanner> (*makeUniqueIdNamer)(IKorbaDoc* document) = nullptr;
};

DocumentModelServices& DocumentModelHooks();
