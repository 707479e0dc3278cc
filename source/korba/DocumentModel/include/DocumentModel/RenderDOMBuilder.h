#pragma once
// Translations of server and custom tags for the design view: for a tag that
// a "renderer" translator of the current server model covers, the HTML an
// external renderer produces is parsed into a small run tree that the design
// view draws instead of the tag. Renderers are read from the server model's
// extension data; "external" ones are script functions of the server model's
// ExternalRenderers.htm.

#include "DocumentModel/RunPosition.h"
#include "DocumentModel/RunScanner.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

class IKorbaRunFactory;

// One element of an extension-data entry as the renderer loader reads it.
struct RendererConfigNode {
    std::u16string name;
    std::vector<std::pair<std::u16string, std::u16string>> attributes;
    std::u16string text;
    std::vector<RendererConfigNode> children;

    // Attribute by name without case; empty when absent.
    std::u16string Attribute(const std::u16string& attributeName) const;
    const RendererConfigNode* Child(const std::u16string& childName) const;  // no case
};

// A compiled regular expression of the script engine (JavaScript syntax).
class IScriptRegExp {
public:
    virtual ~IScriptRegExp() = default;
    // Executes from *index; on a match fills the capture groups (1-based in
    // 'groups', groups[0] the whole match), sets *index past the match.
    virtual bool Exec(const std::u16string& text, size_t* index, std::vector<std::u16string>* groups) = 0;
};

class IRenderDocument;

// What rendering needs of the extension data, the script host and the shell.
struct RendererServices {
    // Names of the current server model's entries that have a "translator" element, in order.
    std::vector<std::u16string> (*translatorEntries)() = nullptr;
    // The value (name, "translator", value name).
    std::u16string (*translatorValue)(const std::u16string& entry, const std::u16string& valueName) = nullptr;
    // The entry's record tree (its root element); false when missing.
    bool (*entryTree)(const std::u16string& entry, RendererConfigNode* root) = nullptr;
    std::u16string (*sharedConfigurationFolder)() = nullptr;
    // Extension documents (opened from a path; null when opening fails).
    void* (*openExtensionDocument)(const std::u16string& path) = nullptr;
    bool (*documentDefinesFunction)(void* extensionDocument, const std::u16string& function) = nullptr;
    // Calls the function with the script object of the run (in the current
    // document): 0 success with the result as a string, 1 script error.
    int (*callFunction)(void* extensionDocument, const std::u16string& function, Run* run,
                        IRenderDocument* current, std::u16string* result) = nullptr;
    std::u16string (*formatExtensionError)(void* extensionDocument, const std::u16string& function) = nullptr;
    // flags: 1 ignore case, 2 global. Null when the pattern does not compile.
    std::unique_ptr<IScriptRegExp> (*compileRegExp)(const std::u16string& pattern, uint32_t flags) = nullptr;
    void (*writeExtensionLog)(const std::u16string& line) = nullptr;
    void (*showErrorMessage)(const std::u16string& text) = nullptr;
    // Whether a tag library defines the tag.
    bool (*tagLibraryDefines)(TagId tagId) = nullptr;
};

RendererServices& RendererHooks();

// The design view told of a conversion through its edit notifications.
class IRenderView {
public:
    virtual ~IRenderView() = default;
    virtual void OnEditStart() = 0;  // an edit of type ET_NONE
    virtual void OnRangeChange(const RunRange& range, RunRange* savedRange) = 0;
    virtual void OnChangesComplete(const RunRange& savedRange) = 0;
    virtual void OnEditEnd() = 0;
};

class RenderDOMBuilder;

// The document as the builder sees it.
class IRenderDocument {
public:
    virtual ~IRenderDocument() = default;
    virtual RunList* RootList() = 0;
    virtual IKorbaRunFactory* RunFactory() = 0;
    // Parses HTML into the list as content of BODY (for XSL documents with the
    // lexer's other directive starts off).
    virtual bool ParseFragment(RunList* list, const std::u16string& html) = 0;
    // Source of the range, generated with the tag rules and the entity
    // encoder of code page 1252; from the translated tree when asked.
    virtual std::u16string GenerateSource(const RunRange& range, bool translated) = 0;
    // Brings the document's styles up to date for a range.
    virtual void UpdateStyles(const RunRange& range) = 0;
    // The active frame's design view, or null.
    virtual IRenderView* ActiveDesignView() = 0;
    virtual void AddEditListener(RenderDOMBuilder* builder, int priority, uint32_t* cookie) = 0;
    virtual void RemoveEditListener(uint32_t cookie) = 0;
};

struct RendererSearchPattern {
    enum Location : int32_t { OpenTag = 0, CloseTag = 1, TagName = 2, InnerHTML = 3, OuterHTML = 4, Attribute = 5 };
    int32_t location = OuterHTML;
    std::u16string attributeName;
    std::u16string pattern;
    std::vector<std::u16string> paramNames;
    std::map<std::u16string, std::u16string> params;
    bool optional = false;
    bool useTranslatedSource = false;
    std::unique_ptr<IScriptRegExp> regExp;

    static RendererSearchPattern FromConfig(const RendererConfigNode& node);
    bool Matches(Run* run, IRenderDocument* document);
    bool Apply(const std::u16string& text);
};

struct RendererTranslation {
    int32_t kind = 0;  // 0 external, 1 as is
    std::u16string tagName;
    std::u16string display;

    static RendererTranslation FromConfig(const RendererConfigNode& node);
    bool AppliesTo(const Run* run) const;
};

struct RendererTranslator {
    std::u16string name;
    int32_t priority = -1;
    std::vector<RendererSearchPattern> patterns;
    std::vector<RendererTranslation> translations;
};

struct RendererMatch {
    const RendererTranslator* translator = nullptr;
    const RendererTranslation* translation = nullptr;
    std::map<std::u16string, std::u16string> params;
    std::u16string Render(Run* run);
};

class ExternalRendererRegistry {
public:
    static ExternalRendererRegistry& Instance();

    void SetServerModel(const std::u16string& folderName);
    void Load();
    void Clear();
    bool HasTranslators() const { return !translators_.empty(); }
    // The HTML for the run; true when not empty.
    bool Render(Run* run, IRenderDocument* document, std::u16string* html);
    // The renderer document of a server-model folder, loaded on first use.
    void* RendererDocument(const std::u16string& folder);

    const std::vector<std::unique_ptr<RendererTranslator>>& Translators() const { return translators_; }
    const std::u16string& ServerModelFolder() const { return folder_; }
    IRenderDocument* CurrentDocument() const { return current_; }

private:
    void TryTranslator(const RendererTranslator& translator, Run* run);

    std::vector<std::unique_ptr<RendererTranslator>> translators_;
    std::map<int32_t, RendererMatch> matches_;  // by priority; the first found is kept
    std::u16string folder_;
    IRenderDocument* current_ = nullptr;
    std::map<std::u16string, void*> rendererDocuments_;
};

class RenderDOMBuilder {
public:
    explicit RenderDOMBuilder(IRenderDocument* document);
    ~RenderDOMBuilder();
    RenderDOMBuilder(const RenderDOMBuilder&) = delete;
    RenderDOMBuilder& operator=(const RenderDOMBuilder&) = delete;

    // Edit notifications.
    void OnEditStart(int editType);
    void OnRangeChange(const RunRange& range, int editType);
    void OnChangesComplete();
    void OnEditEnd();

    bool ConvertServerTagsInDocument();
    bool ConvertServerTagsInRange(const RunRange& range);
    bool ConvertChangedRange(RunRange range);
    bool ConvertServerTag(Run* run);
    void RemoveTranslation(Run* run);
    static bool IsRenderCandidate(const Run* run);

    void BeginViewUpdate(const RunRange& range, bool partial);
    void EndViewUpdate(bool partial);

    int32_t SuppressCount() const { return suppressCount_; }

    class ServerTagConverter : public SmallTOCRunScanner {
    public:
        int ScanEmptyTag(Run* run, int kind, int leaving, void* userData) override;
        int ScanTag(Run* run, int kind, int leaving, void* userData) override;
        Run* skipping = nullptr;
        bool converted = false;
    };

private:
    IRenderDocument* document_;
    uint32_t cookie_ = 0;
    std::unique_ptr<RunRange> recordedRange_;
    int32_t suppressCount_ = 0;
    bool suppressing_ = false;
    RunRange savedViewRange_;
    IRenderView* view_ = nullptr;
};

namespace feedback {
// What one feedback drawing pass of the design view hands to its feedback
// list: the drawing target, the view's manager object and the view. Made on
// the stack for each pass.
struct RenderState {
    RenderState(void* target, void* manager, void* view) : target(target), manager(manager), view(view) {}
    virtual ~RenderState() = default;
    void* target;
    void* manager;
    void* view;
};
} // namespace feedback
