#include "DocumentModel/ExtensionAssets.h"

#include "DocumentModel/Run.h"
#include "DocumentModel/TagNames.h"
#include "base/FileApi.h"
#include "base/WideCrt.h"

#include <algorithm>
#include <tuple>

namespace {

constexpr char16_t kAssetsFolderName[] = u"jQueryAssets";
constexpr char16_t kConfigurationPrefix[] = u"QZConfiguration/";
constexpr size_t kConfigurationPrefixLength = 16;

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

bool StartsWithNoCase(const std::u16string& text, const std::u16string& prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i)
        if (Lower(text[i]) != Lower(prefix[i])) return false;
    return true;
}

std::u16string Backslashes(std::u16string s) {
    std::replace(s.begin(), s.end(), u'/', u'\\');
    return s;
}

std::u16string WithTrailingSlash(std::u16string folder) {
    if (!folder.empty() && folder.back() != u'\\' && folder.back() != u'/') folder += u'\\';
    return folder;
}

bool IsDriveAbsolute(const std::u16string& p) {
    return p.size() >= 3 && ((p[0] >= u'A' && p[0] <= u'Z') || (p[0] >= u'a' && p[0] <= u'z')) &&
           (p[1] == u':' || p[1] == u'|') && (p[2] == u'\\' || p[2] == u'/');
}
bool IsUnc(const std::u16string& p) { return p.size() >= 2 && p[0] == u'\\' && p[1] == u'\\'; }
bool IsAbsolutePath(const std::u16string& p) { return IsDriveAbsolute(p) || IsUnc(p); }

// A URI scheme of two or more letters ("http:", "file:"); a single letter is a drive.
size_t SchemeLength(const std::u16string& s) {
    size_t i = 0;
    while (i < s.size() && ((s[i] >= u'a' && s[i] <= u'z') || (s[i] >= u'A' && s[i] <= u'Z') ||
                            (i > 0 && ((s[i] >= u'0' && s[i] <= u'9') || s[i] == u'+' || s[i] == u'-' ||
                                       s[i] == u'.'))))
        ++i;
    return i >= 2 && i < s.size() && s[i] == u':' ? i : 0;
}

// "file:///C|/a/b", "file:///C:/a/b" or "file://server/share/a" as a local path.
std::u16string FileUrlToPath(const std::u16string& url) {
    std::u16string rest = url.substr(5);
    if (rest.compare(0, 3, u"///") == 0) {
        rest = rest.substr(3);
    } else if (rest.compare(0, 2, u"//") == 0) {
        std::u16string unc = u"\\\\" + Backslashes(DecodeAssetUrl(rest.substr(2)));
        return unc.size() > 2 ? unc : std::u16string();
    }
    rest = Backslashes(DecodeAssetUrl(rest));
    if (rest.size() >= 2 && rest[1] == u'|') rest[1] = u':';
    return IsDriveAbsolute(rest) ? rest : std::u16string();
}

bool FileExists(const std::u16string& path) { return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

bool IsReadOnly(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY);
}

void ClearReadOnly(const std::u16string& path) {
    DWORD a = GetFileAttributesW(path.c_str());
    if (a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_READONLY))
        SetFileAttributesW(path.c_str(), a & ~FILE_ATTRIBUTE_READONLY);
}

void CreateFolderIfMissing(const std::u16string& folder) {
    if (!FileExists(folder)) CreateDirectoryW(folder.c_str(), nullptr);
}

// Creates the folders of 'path' below its drive or share, as a site's new
// asset folder does not exist before its first asset is copied.
void CreateParentFolders(const std::u16string& path) {
    size_t start = IsUnc(path) ? path.find(u'\\', path.find(u'\\', 2) + 1) : 2;
    if (start == std::u16string::npos) return;
    for (size_t i = path.find(u'\\', start + 1); i != std::u16string::npos; i = path.find(u'\\', i + 1))
        CreateFolderIfMissing(path.substr(0, i));
}

std::u16string FolderOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string FileNameOf(const std::u16string& path) {
    size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

// Copies a file that may live in the configuration folder: the user's copy of
// it is taken when there is one, else the shared one. Overwrites.
bool CopyConfigurationFile(const std::u16string& source, const std::u16string& destination) {
    const ExtensionAssetServices& hooks = ExtensionAssetHooks();
    if (hooks.sharedConfigurationFolder && hooks.userConfigurationFolder) {
        std::u16string shared = WithTrailingSlash(Backslashes(hooks.sharedConfigurationFolder()));
        std::u16string user = WithTrailingSlash(Backslashes(hooks.userConfigurationFolder()));
        if (!shared.empty() && !user.empty() && StartsWithNoCase(source, shared)) {
            std::u16string userCopy = user + source.substr(shared.size());
            if (FileExists(userCopy) && CopyFileW(userCopy.c_str(), destination.c_str(), FALSE)) return true;
        }
    }
    return CopyFileW(source.c_str(), destination.c_str(), FALSE) != FALSE;
}

// The destination relative to the site root ('/' separators), or the whole
// path when it lies outside the site.
std::u16string RelativeToSiteRoot(const std::u16string& path, const std::u16string& siteRoot) {
    std::u16string root = WithTrailingSlash(Backslashes(siteRoot));
    if (!root.empty() && StartsWithNoCase(path, root)) {
        std::u16string rel = path.substr(root.size());
        std::replace(rel.begin(), rel.end(), u'\\', u'/');
        return rel;
    }
    return path;
}

} // namespace

ExtensionAssetServices& ExtensionAssetHooks() {
    static ExtensionAssetServices hooks;
    return hooks;
}

std::u16string DecodeAssetUrl(const std::u16string& text) {
    auto hex = [](char16_t c) -> int {
        if (c >= u'0' && c <= u'9') return c - u'0';
        if (c >= u'a' && c <= u'f') return c - u'a' + 10;
        if (c >= u'A' && c <= u'F') return c - u'A' + 10;
        return -1;
    };
    std::u16string out;
    for (size_t i = 0; i < text.size();) {
        if (text[i] != u'%') {
            out += text[i++];
            continue;
        }
        // A run of escapes is one UTF-8 byte sequence.
        std::string bytes;
        size_t j = i;
        while (j + 2 < text.size() && text[j] == u'%' && hex(text[j + 1]) >= 0 && hex(text[j + 2]) >= 0) {
            bytes += static_cast<char>(hex(text[j + 1]) * 16 + hex(text[j + 2]));
            j += 3;
        }
        if (bytes.empty()) {
            out += text[i++];
            continue;
        }
        out += wcrt::Utf8ToUtf16(bytes);
        i = j;
    }
    return out;
}

std::u16string AssetPathToFileUrl(const std::u16string& path) {
    std::u16string p = Backslashes(path);
    std::u16string url;
    if (IsUnc(p)) {
        url = u"file:";
    } else {
        url = u"file:///";
        if (p.size() >= 2 && p[1] == u':') p[1] = u'|';
    }
    for (char16_t c : p) {
        switch (c) {
        case u'\\': url += u'/'; break;
        case u'%': url += u"%25"; break;
        case u' ': url += u"%20"; break;
        case u'#': url += u"%23"; break;
        case u'?': url += u"%3F"; break;
        default: url += c;
        }
    }
    return url;
}

bool JoinAssetPath(const std::u16string& base, const std::u16string& relative, std::u16string* out) {
    std::u16string rel = Backslashes(relative);
    if (rel.empty() || rel[0] == u'\\' || IsAbsolutePath(rel) || SchemeLength(rel) ||
        (rel.size() >= 2 && rel[1] == u':'))
        return false;
    std::vector<std::u16string> parts;
    size_t start = 0;
    while (start <= rel.size()) {
        size_t end = rel.find(u'\\', start);
        if (end == std::u16string::npos) end = rel.size();
        std::u16string part = rel.substr(start, end - start);
        if (part == u"..") {
            if (parts.empty()) return false;
            parts.pop_back();
        } else if (!part.empty() && part != u".") {
            // Trailing dots and spaces are dropped from names by the file
            // system; "..." or ". ." would otherwise climb out unseen.
            if (part.find_first_not_of(u". ") == std::u16string::npos) return false;
            parts.push_back(part);
        }
        start = end + 1;
    }
    std::u16string joined = WithTrailingSlash(Backslashes(base));
    for (size_t i = 0; i < parts.size(); ++i) joined += (i ? u"\\" : u"") + parts[i];
    if (!rel.empty() && rel.back() == u'\\' && !parts.empty()) joined += u'\\';
    *out = joined;
    return true;
}

bool AssetRecord::Less::operator()(const AssetRecord& a, const AssetRecord& b) const {
    const bool aSite = a.siteRelative != 0, bSite = b.siteRelative != 0;
    const bool aUndone = a.IsUndone(), bUndone = b.IsUndone();
    return std::tie(a.source, a.destination, aSite, aUndone) < std::tie(b.source, b.destination, bSite, bUndone);
}

std::u16string AssetRecord::GetSourcePath(const AssetRecord& record, const std::u16string& configurationFolder) {
    const std::u16string& source = record.source;
    if (source.empty()) return {};
    if (size_t scheme = SchemeLength(source)) {
        if (scheme == 4 && StartsWithNoCase(source, u"file:")) return FileUrlToPath(source);
        return {};  // a web address has no local file
    }
    std::u16string path = Backslashes(source);
    if (IsAbsolutePath(path)) {
        if (path[1] == u'|') path[1] = u':';
        return path;
    }
    std::u16string joined;
    return JoinAssetPath(configurationFolder, path, &joined) ? joined : std::u16string();
}

std::u16string AssetRecord::GetDestinationPath(const AssetRecord& record, const std::u16string& assetFolder,
                                               const std::u16string& siteRoot,
                                               const std::u16string& documentFolder) {
    std::u16string joined;
    if (record.siteRelative) return JoinAssetPath(assetFolder, record.destination, &joined) ? joined : u"";
    if (record.assetFolder && !siteRoot.empty() && !documentFolder.empty())
        return JoinAssetPath(documentFolder, record.destination, &joined) ? joined : u"";
    if (siteRoot.empty()) return record.destination;
    return JoinAssetPath(siteRoot, record.destination, &joined) ? joined : u"";
}

void GetSiteAssetsFolder(const std::u16string& documentPath, std::u16string* assetFolder, std::u16string* rootFolder) {
    assetFolder->clear();
    rootFolder->clear();
    if (documentPath.empty()) return;
    std::u16string root, assets;
    auto find = ExtensionAssetHooks().findSite;
    if (find && find(documentPath, &root, &assets)) {
        *rootFolder = root;
        *assetFolder = assets.empty() ? root : assets;
        return;
    }
    *rootFolder = FolderOf(Backslashes(documentPath));
    *assetFolder = *rootFolder + kAssetsFolderName + u"\\";
}

std::u16string GetSiteRootFor(const std::u16string& path) {
    std::u16string root, assets;
    auto find = ExtensionAssetHooks().findSite;
    return find && find(path, &root, &assets) ? root : std::u16string();
}

std::u16string GetAssetsTempFolder(bool create) {
    auto user = ExtensionAssetHooks().userConfigurationFolder;
    std::u16string base = user ? WithTrailingSlash(Backslashes(user())) : std::u16string();
    if (base.empty()) return {};
    std::u16string temp = base + u"Temp\\";
    std::u16string assets = temp + u"Assets\\";
    if (create) {
        CreateFolderIfMissing(temp);
        CreateFolderIfMissing(assets);
    }
    return assets;
}

void ExtensionAssetManager::AddAsset(const std::u16string& source, const std::u16string& destination,
                                     bool siteRelative, bool assetFolder) {
    if (source.empty()) return;
    AssetRecord record;
    record.siteRelative = siteRelative;
    record.assetFolder = assetFolder;
    record.source = DecodeAssetUrl(source);
    record.destination = DecodeAssetUrl(destination);
    if (auto bind = ExtensionAssetHooks().bindUndoneState) record.undoState = bind(document_);
    // Undo flips a record's place in the order; restore it before searching.
    std::stable_sort(records_.begin(), records_.end(), AssetRecord::Less());
    auto at = std::lower_bound(records_.begin(), records_.end(), record, AssetRecord::Less());
    if (at != records_.end() && !AssetRecord::Less()(record, *at)) return;  // already recorded
    records_.insert(at, std::move(record));
}

int ExtensionAssetManager::HasPendingAssets() const {
    if (!document_) return 0;
    for (const AssetRecord& r : records_)
        if (!r.copied) return 1;
    return 0;
}

const AssetRecord* ExtensionAssetManager::FindBySource(const std::u16string& source) const {
    for (const AssetRecord& r : records_)
        if (r.source == source) return &r;
    return nullptr;
}

std::u16string ExtensionAssetManager::GetTempFolder(bool create) {
    if (!tempFolder_.empty()) return tempFolder_;
    std::u16string parent = GetAssetsTempFolder(create);
    if (parent.empty()) return {};
    char16_t name[MAX_PATH + 1] = {};
    if (!GetTempFileNameW(parent.c_str(), u"eam", 0, name)) return {};
    DeleteFileW(name);
    tempFolder_ = std::u16string(name) + u"\\";
    if (create) CreateFolderIfMissing(tempFolder_);
    return tempFolder_;
}

int ExtensionAssetManager::CopyAssetToTemp(const std::u16string& source, const std::u16string& relativeDestination,
                                           std::u16string* outUrl) {
    std::u16string folder = GetTempFolder(true);
    std::u16string destination;
    if (folder.empty() || !JoinAssetPath(folder, relativeDestination, &destination)) return 0;
    AssetRecord named;
    named.source = DecodeAssetUrl(source);
    auto shared = ExtensionAssetHooks().sharedConfigurationFolder;
    std::u16string from = AssetRecord::GetSourcePath(named, shared ? shared() : std::u16string());
    if (from.empty()) return 0;
    CreateParentFolders(destination);
    bool ok = CopyConfigurationFile(from, destination);
    if (!ok) {
        // A read-only bootstrap library already in place is kept as it is.
        std::u16string name = FileNameOf(destination);
        std::transform(name.begin(), name.end(), name.begin(), Lower);
        ok = name.rfind(u"bootstrap", 0) == 0 && IsReadOnly(destination);
    }
    if (!ok) return 0;
    if (outUrl) *outUrl = AssetPathToFileUrl(destination);
    return 1;
}

void ExtensionAssetManager::CopyAssetsToSite(const std::u16string& assetFolder, const std::u16string& siteRoot,
                                             const std::u16string& documentPath) {
    const ExtensionAssetServices& hooks = ExtensionAssetHooks();
    std::u16string configuration = hooks.sharedConfigurationFolder ? hooks.sharedConfigurationFolder() : u"";
    std::u16string documentFolder = FolderOf(Backslashes(documentPath));
    std::vector<std::u16string> copiedFiles;
    for (AssetRecord& record : records_) {
        if (record.copied || record.IsUndone()) continue;
        record.copied = 1;
        std::u16string source = Backslashes(AssetRecord::GetSourcePath(record, configuration));
        std::u16string destination =
            Backslashes(AssetRecord::GetDestinationPath(record, assetFolder, siteRoot, documentFolder));
        // Only a destination resolved to a full path is written.
        if (source.empty() || !IsAbsolutePath(destination)) continue;
        bool existed = FileExists(destination);
        if (existed) ClearReadOnly(destination);
        bool copied = false;
        int saved = hooks.saveOpenDocumentAs ? hooks.saveOpenDocumentAs(source, destination) : -1;
        if (saved >= 0) {
            copied = saved == 1 && !existed;
        } else {
            CreateParentFolders(destination);
            copied = CopyConfigurationFile(source, destination);
        }
        if (copied) copiedFiles.push_back(RelativeToSiteRoot(destination, siteRoot));
        if (siteRefresh && FileExists(destination)) {
            if (hooks.siteFileAdded) hooks.siteFileAdded(destination);
            siteRefresh = false;
        }
    }
    if (!firstCopy) {
        firstCopy = true;
        return;
    }
    if (!copiedFiles.empty() && hooks.showCopiedDependentFiles) hooks.showCopiedDependentFiles(copiedFiles);
}

int QZConfigLinkReplacer::ReplaceLink(const std::u16string& link, std::u16string* newLink) {
    if (link.empty() || !manager_) return 0;
    std::u16string decoded = DecodeAssetUrl(link);
    if (StartsWithNoCase(decoded, kConfigurationPrefix)) decoded = decoded.substr(kConfigurationPrefixLength);
    const AssetRecord* record = manager_->FindBySource(decoded);
    if (!record) return 0;
    std::u16string path = AssetRecord::GetDestinationPath(*record, assetFolder_, siteRoot_, documentFolder_);
    auto build = ExtensionAssetHooks().buildLink;
    if (path.empty() || !build) return 0;
    *newLink = build(manager_->Document(), path);
    replaced = true;
    return 2;
}

int IsFollowedByScriptElement(const Run* run) {
    if (!run) return 0;
    Run* next = run->GetNextSibling();
    while (next) {
        const RunText* text = AsText(next);
        if (!text || !text->IsWhitespaceOnly()) break;
        next = next->GetNextSibling();
    }
    return next && next->IsTag(TagIds::SCRIPT) ? 1 : 0;
}

// ---------------------------------------------------------------------------
// The tracked script element.

const char16_t kTrackingScriptMarker[] = u"{EXTENSION-ASSET-MANAGER-TRACKING-SCRIPT}";

namespace {

// Editable and repeating regions of templates and their instances.
bool InTemplateRegion(const Run* run) {
    static const TagId kRegionTags[] = {157, 168, 170, 171, 173, 176, 177, 178, 179, 180, 181, 184, 185};
    for (const Run* a = run ? run->GetParent() : nullptr; a; a = a->GetParent()) {
        if (a->kind != RunKindTag && a->kind != RunKindObject && a->kind != RunKindEmptyTag) continue;
        for (TagId id : kRegionTags)
            if (a->tagId == id) return true;
    }
    return false;
}

void SetMarker(Run* run, bool on) {
    if (!run) return;
    if (on)
        RunAuxAttrs::SetStringByName(run->auxAttrs, kTrackingScriptMarker, u"1");
    else
        RunAuxAttrs::Remove(run->auxAttrs, AttrIdFromName(kTrackingScriptMarker, 0, 1));
}

bool IsWhitespaceText(const Run* run) {
    const RunText* text = AsText(run);
    return text && (text->IsWhitespaceOnly() || text->Text().find_first_not_of(u" \t\r\n\f") == std::u16string::npos);
}

// Nothing but white space follows the run up to the end of the tree.
bool NothingFollows(const Run* run) {
    for (const Run* r = run; r; r = r->GetParent()) {
        for (const Run* n = r->GetNextSibling(); n; n = n->GetNextSibling())
            if (!IsWhitespaceText(n)) return false;
    }
    return true;
}

bool WithinRun(const RunPosition& p, const Run* run) {
    for (const Run* r = p.run; r; r = r->GetParent())
        if (r == run) return true;
    return false;
}

} // namespace

void AddScriptToDocument(IScriptTrackingDocument* document, const std::u16string& text, bool inHead,
                         int editType) {
    if (!document) return;
    if (!document->ViewsInStep()) document->Synchronize();
    RunRange selection = document->GetSelection();
    document->BeginEdit(editType, 2, text, inHead);
    document->InsertScript(text, inHead);
    document->SetSelection(selection);
    document->EndEdit();
}

ExtensionAssetManager::ScriptTagPostitionMaintainer::ScriptTagPostitionMaintainer(IScriptTrackingDocument* document)
    : document_(document) {
    if (document_) document_->AddEditListener(this, 0, &cookie_);
}

ExtensionAssetManager::ScriptTagPostitionMaintainer::~ScriptTagPostitionMaintainer() {
    if (document_) document_->RemoveEditListener(cookie_);
}

bool ExtensionAssetManager::ScriptTagPostitionMaintainer::IsTrackedEdit(int editType) {
    if (editType == EditTypeMoveTrackedScript || (editType >= 322 && editType <= 331)) return false;
    return !(document_->EditTypeFlags(editType) & 0x900);
}

void ExtensionAssetManager::ScriptTagPostitionMaintainer::Clear() {
    guard_.Assign(nullptr);
    trackedRange_ = RunRange();
    scriptText_.clear();
    editTracked_ = scriptTracked_ = inTemplate_ = textPending_ = refreshPending_ = followedByScript_ = false;
}

void ExtensionAssetManager::ScriptTagPostitionMaintainer::OnEditStart(int editType) {
    Clear();
    if (!document_ || !IsTrackedEdit(editType)) return;
    editTracked_ = true;
    Run* script = document_->FindLastInlineScript(false);
    if (!script) return;
    guard_.Assign(script);
    scriptTracked_ = true;
    SetMarker(script, true);
    inTemplate_ = InTemplateRegion(script);
    RunPosition before;
    before.SetBeforeRun(script);
    if (!before.IsValid()) before.Set(script->GetParent(), -1, -1);
    trackedRange_.InitFromPositions(before, document_->EndOfContent(), 2);
    scriptText_ = document_->RunSource(script);
    followedByScript_ = IsFollowedByScriptElement(script) != 0;
}

uint32_t ExtensionAssetManager::ScriptTagPostitionMaintainer::WantsEdit(int editType) {
    (void)editType;
    return editTracked_ && scriptTracked_ ? kListenerNoFurtherWork : 0;
}

void ExtensionAssetManager::ScriptTagPostitionMaintainer::RefreshIfPending() {
    if (!refreshPending_ || !scriptTracked_) return;
    refreshPending_ = false;
    if (!guard_.IsValid()) {
        if (Run* marked = document_->FindLastInlineScript(true)) guard_.Assign(marked);
    }
    if (Run* script = guard_.Get()) {
        scriptText_ = document_->RunSource(script);
        followedByScript_ = IsFollowedByScriptElement(script) != 0;
    }
}

uint32_t ExtensionAssetManager::ScriptTagPostitionMaintainer::OnRangeChange(const RunRange& range, int editType) {
    RefreshIfPending();
    if (!editTracked_ || !scriptTracked_) return 0;
    Run* script = guard_.Get();
    if (script && WithinRun(range.start, script) && WithinRun(range.end, script)) refreshPending_ = true;
    if (script && editType == EditTypeDeleteElement) {
        // Deleting exactly the script (and the white space after it) is meant:
        // its text is not to come back.
        RunPosition after;
        after.SetAfterRun(script);
        Run* endRun = range.end.run;
        bool startsAtScript = range.start.run == script || (range.start.run == script->GetPreviousSibling() &&
                                                            range.start.offset != 0);
        bool endsAfterScript = endRun == script || endRun == after.run ||
                               (IsWhitespaceText(endRun) && endRun->GetPreviousSibling() == script);
        if (startsAtScript && endsAfterScript) textPending_ = false;
    }
    if (!guard_.IsValid()) return kListenerNoFurtherWork;
    RunPositionPath path;
    bool endInside = path.IsInRange(trackedRange_, range.end, true);
    if (!endInside) return 0;
    bool startInside = path.IsInRange(trackedRange_, range.start, true);
    RunList* container = range.start.GetContainer();
    bool startsInBody = container && container->IsTag(TagIds::BODY);
    bool insertionLike = editType == 7 || (document_->EditTypeFlags(editType) & 0x10);
    if (!startsInBody && insertionLike && !(document_->DesignViewModeFlags() & 2) && !startInside)
        textPending_ = !document_->NormalizedScriptText(script).empty();
    return kListenerNoFurtherWork;
}

void ExtensionAssetManager::ScriptTagPostitionMaintainer::OnRangeChanged(const RunRange& range) {
    (void)range;
    RefreshIfPending();
}

void ExtensionAssetManager::ScriptTagPostitionMaintainer::OnEditEnd(int editType) {
    (void)editType;
    if (!editTracked_ || !scriptTracked_) {
        Clear();
        return;
    }
    // The edits below notify this listener again and clear its state; what
    // they need is taken first.
    Run* script = guard_.Get();
    const std::u16string text = scriptText_;
    const bool textPending = textPending_;
    SetMarker(script, false);
    if (script && script == document_->FindLastInlineScript(false)) {
        RunPosition target = document_->EndOfContent();
        RunPosition after;
        after.SetAfterRun(script);
        int order = 1;
        RunPositionPath path;
        bool atOrBefore = path.CompareWith(target, after, &order) && order <= 0;
        if (!atOrBefore && !NothingFollows(script)) document_->MoveRunsTo(EditTypeMoveTrackedScript, script, target);
    } else if (!script && textPending) {
        AddScriptToDocument(document_, text, false, EditTypeMoveTrackedScript);
    }
    Clear();
}
