#pragma once
// Asset files that page widgets bring with them (script libraries, style
// sheets, images kept in the configuration folder): the per-document records
// of them, copying them into a site when the page is saved there, and
// rewriting the page's links from the configuration folder to the copies.
//
// Paths are in the program's internal (Windows) form, folders ending in '\'.
// Destinations and relative sources come from extension data: they are joined
// to their base folder only when they stay inside it.

#include "DocumentModel/RunPosition.h"
#include "DocumentModel/ValidRunPtr.h"
#include "base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IKorbaDoc;
class Run;
class RunTag;

// Shared with the edit descriptor that added an asset: set when that edit is undone.
struct EditUndoneState {
    bool undone = false;
};

struct AssetRecord {
    uint8_t siteRelative = 0;  // destination relative to the site's asset folder
    uint8_t assetFolder = 0;   // destination relative to the document's folder
    std::u16string destination;
    std::u16string source;
    uint8_t copied = 0;
    std::shared_ptr<EditUndoneState> undoState;

    bool IsUndone() const { return undoState && undoState->undone; }

    // By source, destination, site-relative flag (clear first), then records
    // whose edit is in force before undone ones.
    struct Less {
        bool operator()(const AssetRecord& a, const AssetRecord& b) const;
    };

    // The local path of the source: a file URL or an absolute path as named,
    // a relative one inside the configuration folder; empty when the source is
    // not a local file or a relative one leaves the configuration folder.
    static std::u16string GetSourcePath(const AssetRecord& record, const std::u16string& configurationFolder);
    // The destination joined to its base folder (see the flags); empty when the
    // destination would leave that folder.
    static std::u16string GetDestinationPath(const AssetRecord& record, const std::u16string& assetFolder,
                                             const std::u16string& siteRoot, const std::u16string& documentFolder);
};

// What asset handling needs from the application: sites, configuration
// folders, open documents, the site's file list, the copied-files dialog,
// the current edit and the document's link builder. Unset hooks answer "none".
struct ExtensionAssetServices {
    // The site that contains the path (the current site for an empty path):
    // its local root folder and its asset-folder setting (may be empty).
    bool (*findSite)(const std::u16string& path, std::u16string* localRoot, std::u16string* assetFolder) = nullptr;
    std::u16string (*sharedConfigurationFolder)() = nullptr;
    std::u16string (*userConfigurationFolder)() = nullptr;
    // Saves the document open from 'source' under 'destination': -1 when no
    // such document is open, else whether the save succeeded. The preference
    // that reacts to saves is to be held off meanwhile.
    int (*saveOpenDocumentAs)(const std::u16string& source, const std::u16string& destination) = nullptr;
    // Tells the site's file list about a new file.
    void (*siteFileAdded)(const std::u16string& path) = nullptr;
    // The copied-dependent-files dialog (modal).
    void (*showCopiedDependentFiles)(const std::vector<std::u16string>& files) = nullptr;
    // A fresh undo state attached to the document's current edit descriptor;
    // null when no edit is in progress.
    std::shared_ptr<EditUndoneState> (*bindUndoneState)(IKorbaDoc* document) = nullptr;
    // The document's link to a path, in site-root-relative mode.
    std::u16string (*buildLink)(IKorbaDoc* document, const std::u16string& path) = nullptr;
};

ExtensionAssetServices& ExtensionAssetHooks();

// Percent escapes decoded (UTF-8); a malformed escape is kept as written.
std::u16string DecodeAssetUrl(const std::u16string& text);
// "C:\dir\f.js" → "file:///C|/dir/f.js".
std::u16string AssetPathToFileUrl(const std::u16string& path);
// 'relative' joined below 'base' with "." and ".." resolved; false when the
// result would leave 'base' or 'relative' is absolute.
bool JoinAssetPath(const std::u16string& base, const std::u16string& relative, std::u16string* out);

// The asset folder and root for a document path: the site's settings when a
// site contains it, else the document's folder and its "jQueryAssets" folder.
void GetSiteAssetsFolder(const std::u16string& documentPath, std::u16string* assetFolder, std::u16string* rootFolder);
std::u16string GetSiteRootFor(const std::u16string& path);
// <user configuration>\Temp\Assets\, created on request.
std::u16string GetAssetsTempFolder(bool create);

// What keeping a page's last inline script at its end needs of the document
// and of the script host. The document object implements it.
class IScriptTrackingDocument {
public:
    virtual ~IScriptTrackingDocument() = default;
    // The last inline client-side SCRIPT element (no SRC, not run at the
    // server, no TYPE or "text/javascript", outside locked regions); with
    // 'marked' only one that still carries the tracking marker.
    virtual Run* FindLastInlineScript(bool marked) = 0;
    // The source text of a run as generated.
    virtual std::u16string RunSource(Run* run) = 0;
    // The script's text normalised and trimmed.
    virtual std::u16string NormalizedScriptText(Run* script) = 0;
    // The edit-type table's flag word of an edit type.
    virtual uint32_t EditTypeFlags(int editType) = 0;
    // Mode flags of the active design view (0 without one).
    virtual uint32_t DesignViewModeFlags() = 0;
    // The end of the document's content, moved out of locked regions.
    virtual RunPosition EndOfContent() = 0;
    // One undoable edit of the type that moves the script, and what follows it
    // up to the target, to the target, keeping the selection.
    virtual void MoveRunsTo(int editType, Run* script, const RunPosition& target) = 0;
    // Views and selection around adding script text.
    virtual bool ViewsInStep() = 0;
    virtual void Synchronize() = 0;
    virtual RunRange GetSelection() = 0;
    virtual void SetSelection(const RunRange& range) = 0;
    // An undoable edit bracket; the arguments are recorded with the edit.
    virtual void BeginEdit(int editType, int kind, const std::u16string& text, bool inHead) = 0;
    virtual void EndEdit() = 0;
    // Appends the text to the last inline script of the head or body, or adds
    // a new SCRIPT element there.
    virtual void InsertScript(const std::u16string& text, bool inHead) = 0;
    // Registration of an edit listener (told in descending priority).
    virtual void AddEditListener(class ScriptTagPositionListener* listener, int priority, uint32_t* cookie) = 0;
    virtual void RemoveEditListener(uint32_t cookie) = 0;
};

// The edit notifications a document sends to its listeners.
class ScriptTagPositionListener {
public:
    virtual ~ScriptTagPositionListener() = default;
    virtual void OnEditStart(int editType) = 0;
    virtual uint32_t WantsEdit(int editType) = 0;
    virtual uint32_t OnRangeChange(const RunRange& range, int editType) = 0;
    virtual void OnRangeChanged(const RunRange& range) = 0;
    virtual void OnEditEnd(int editType) = 0;
};

// Edit types of the script edits.
enum : int { EditTypeAddScript = 99, EditTypeMoveTrackedScript = 287, EditTypeDeleteElement = 95 };
// Answer of a listener that wants no further work from a range notification.
constexpr uint32_t kListenerNoFurtherWork = 0x40200;
// Pseudo-attribute on the tracked script while an edit runs.
extern const char16_t kTrackingScriptMarker[];

// Adds script text to the head or body as one undoable edit.
void AddScriptToDocument(IScriptTrackingDocument* document, const std::u16string& text, bool inHead,
                         int editType = EditTypeAddScript);

class ExtensionAssetManager {
public:
    // Keeps the page's last inline script at the end of the document while
    // the user edits: a widget's initialisation script must run after the
    // markup it refers to.
    class ScriptTagPostitionMaintainer : public ScriptTagPositionListener {
    public:
        explicit ScriptTagPostitionMaintainer(IScriptTrackingDocument* document);
        ~ScriptTagPostitionMaintainer() override;
        void OnEditStart(int editType) override;
        uint32_t WantsEdit(int editType) override;
        uint32_t OnRangeChange(const RunRange& range, int editType) override;
        void OnRangeChanged(const RunRange& range) override;
        void OnEditEnd(int editType) override;

        bool IsTrackedEdit(int editType);
        Run* TrackedScript() const { return guard_.Get(); }
        bool ScriptInTemplateRegion() const { return inTemplate_; }
        bool TextPending() const { return textPending_; }
        const std::u16string& ScriptSource() const { return scriptText_; }

    private:
        void Clear();
        void RefreshIfPending();

        IScriptTrackingDocument* document_;
        ValidRunPtr<Run> guard_;
        RunRange trackedRange_;
        std::u16string scriptText_;
        bool editTracked_ = false;
        bool scriptTracked_ = false;
        bool inTemplate_ = false;
        bool textPending_ = false;
        bool refreshPending_ = false;
        bool followedByScript_ = false;
        uint32_t cookie_ = 0;
    };


    explicit ExtensionAssetManager(IKorbaDoc* document) : document_(document) {}

    void AddAsset(const std::u16string& source, const std::u16string& destination, bool siteRelative,
                  bool assetFolder);
    int HasPendingAssets() const;
    std::u16string GetTempFolder(bool create);
    int CopyAssetToTemp(const std::u16string& source, const std::u16string& relativeDestination,
                        std::u16string* outUrl);
    // Called when the document is saved inside a site.
    void CopyAssetsToSite(const std::u16string& assetFolder, const std::u16string& siteRoot,
                          const std::u16string& documentPath);

    const std::vector<AssetRecord>& Records() const { return records_; }
    const AssetRecord* FindBySource(const std::u16string& source) const;
    IKorbaDoc* Document() const { return document_; }

    bool firstCopy = true;
    bool siteRefresh = false;

private:
    IKorbaDoc* document_;
    std::vector<AssetRecord> records_;  // ordered by AssetRecord::Less, no two equal
    std::u16string tempFolder_;
};

// Rewrites links into the configuration folder ("QZConfiguration/...") to the
// copies of the manager's assets.
class QZConfigLinkReplacer {
public:
    QZConfigLinkReplacer(const ExtensionAssetManager* manager, std::u16string assetFolder, std::u16string siteRoot,
                         std::u16string documentFolder)
        : manager_(manager), assetFolder_(std::move(assetFolder)), siteRoot_(std::move(siteRoot)),
          documentFolder_(std::move(documentFolder)) {}
    // 2 when the link was replaced, else 0.
    int ReplaceLink(const std::u16string& link, std::u16string* newLink);
    bool replaced = false;

private:
    const ExtensionAssetManager* manager_;
    std::u16string assetFolder_, siteRoot_, documentFolder_;
};

// 1 when the next sibling, white-space-only text skipped, is a SCRIPT element.
int IsFollowedByScriptElement(const Run* run);
