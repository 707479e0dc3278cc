#pragma once
// Asset files that page widgets bring with them (script libraries, style
// sheets, images kept in the configuration folder): the per-document records
// of them, copying them into a site when the page is saved there, and
// rewriting the page's links from the configuration folder to the copies.
//
// Paths are in the program's internal (Windows) form, folders ending in '\'.
// Destinations and relative sources come from extension data: they are joined
// to their base folder only when they stay inside it.

#include "base/WinTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IKorbaDoc;
class Run;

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

class ExtensionAssetManager {
public:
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
