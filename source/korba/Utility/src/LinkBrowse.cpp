#include "Utility/LinkBrowse.h"

#include "Utility/LinkUtil.h"
#include "Utility/URLHelpers.h"
#include "Utility/UtilityServices.h"

#include "base/FileApi.h"
#include "resources/ResourceLoader.h"

#include <mutex>

std::unique_ptr<LinkFileDialog> LinkBrowseServices::CreateLinkFileDialog() { return nullptr; }
bool LinkBrowseServices::RunCopySaveDialog(const CString&, const CString&, CString&) { return false; }
bool LinkBrowseServices::ChooseServerPlace(const CString&, const CString&, CString&) { return false; }
CString LinkBrowseServices::GetLastDirectoryPreference() { return CString(); }
CString LinkBrowseServices::GetDesktopFolder() { return CString(); }
CString LinkBrowseServices::GetSiteDefaultImagesFolder() { return CString(); }
bool LinkBrowseServices::SiteUsesServerConnections(const CString&) { return false; }
bool LinkBrowseServices::IsSiteActivityInProgress() { return false; }
CString LinkBrowseServices::GetTestingServerAddress(const CString&) { return CString(); }
int LinkBrowseServices::GetImageFileKind(const CString&) { return -1; }
bool LinkBrowseServices::HandOverToImageService(const CString&, CString&) { return false; }
void LinkBrowseServices::NotifyAssetAdded(const CString&) {}
void LinkBrowseServices::NotifyFileAddedToSite(const CString&) {}
int LinkBrowseServices::AskUser(const CString&, UINT) { return kAnswerCancel; }
void LinkBrowseServices::ShowWarningByKey(const char16_t*) {}
void LinkBrowseServices::ShowOptionalOkDialog(const char16_t*, const CString&) {}
bool LinkBrowseServices::IsXslDocument() { return false; }

namespace {

constexpr UINT kYesNo = 0x04 | 0x20;         // question icon
constexpr UINT kYesNoCancel = 0x03 | 0x20;

LinkBrowseServices*& Installed()
{
    static LinkBrowseServices* installed = nullptr;
    return installed;
}

std::mutex g_hooksLock;
BrowseHooks& Hooks()
{
    static BrowseHooks hooks;
    return hooks;
}

BrowseHooks CopyHooks()
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    return Hooks();
}

std::u16string S(const CString& s) { return static_cast<const char16_t*>(s); }
CString Text(UINT id) { return CString(res::LoadString(id).c_str()); }

bool StartsWithNoCase(const std::u16string& text, const char16_t* prefix)
{
    for (size_t i = 0; prefix[i]; ++i) {
        if (i >= text.size())
            return false;
        char16_t a = text[i], b = prefix[i];
        if (a >= u'A' && a <= u'Z')
            a = static_cast<char16_t>(a + 32);
        if (a != b)
            return false;
    }
    return true;
}

CString LocalFolderOf(const CString& url)
{
    const std::u16string text = S(url);
    if (text == u"/" || text == u"\\")
        return CString();
    if (StartsWithNoCase(text, u"file:")) {
        CString path;
        FileURLToHostlessPath(url, path);
        return path;
    }
    return url;
}

std::u16string FolderOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? std::u16string() : path.substr(0, slash + 1);
}

std::u16string NameOf(const std::u16string& path)
{
    const size_t slash = path.find_last_of(u"\\/");
    return slash == std::u16string::npos ? path : path.substr(slash + 1);
}

bool Exists(const CString& path) { return GetFileAttributesW(path) != INVALID_FILE_ATTRIBUTES; }

CString FileUrlOf(const CString& path)
{
    CString url;
    EnsureFileURL(path, url);
    return url;
}

int SiteLinkMode(const CString& rootFolder, int linkMode)
{
    if (linkMode != kBuildSiteSetting)
        return linkMode;
    return rootFolder.IsEmpty() ? 1 : GetUtilityServices().GetSiteLinksRelativeTo(rootFolder);
}

CString Formatted(UINT id, const CString& a, const CString& b = CString(), const CString& c = CString())
{
    CString message;
    message.Format(Text(id), static_cast<const char16_t*>(a), static_cast<const char16_t*>(b),
                   static_cast<const char16_t*>(c));
    return message;
}

// Case-insensitive prefix test of a path against a folder.
bool IsUnderFolder(std::u16string path, std::u16string folder)
{
    for (std::u16string* text : {&path, &folder})
        for (char16_t& c : *text)
            if (c >= u'A' && c <= u'Z')
                c = static_cast<char16_t>(c + 32);
    return path.compare(0, folder.size(), folder) == 0;
}

bool IsBraceExpression(const std::u16string& text)
{
    return text.size() >= 2 && text.front() == u'{' && text.back() == u'}';
}

} // namespace

LinkBrowseServices& GetLinkBrowseServices()
{
    static LinkBrowseServices defaults;
    return Installed() ? *Installed() : defaults;
}
void SetLinkBrowseServices(LinkBrowseServices* services) { Installed() = services; }

void SetBrowseHooks(const BrowseHooks& hooks)
{
    std::lock_guard<std::mutex> guard(g_hooksLock);
    Hooks() = hooks;
}

bool CopyImageIntoSiteImagesFolder(const CString& baseUrl, const CString& rootUrl, const CString& chosenPath,
                                   CString& link, bool& asked)
{
    asked = false;
    LinkBrowseServices& services = GetLinkBrowseServices();
    const CString folder = services.GetSiteDefaultImagesFolder();
    if (folder.IsEmpty())
        return false;
    const int kind = services.GetImageFileKind(chosenPath);
    if (kind < 0 || kind == 10 || !Exists(folder))
        return false;
    std::u16string target = S(folder);
    if (!target.empty() && target.back() != u'\\')
        target += u'\\';
    target += NameOf(S(chosenPath));
    if (Exists(CString(target.c_str()))) {
        asked = true;
        if (services.AskUser(Text(14061), kYesNo) != kAnswerYes)
            return false;
    }
    if (!CopyFileWithDesignNote(chosenPath, target.c_str(), false))
        return false;
    const CString rootFolder = LocalFolderOf(rootUrl);
    BuildLinkURL(baseUrl, rootUrl, FileUrlOf(CString(target.c_str())), link,
                 rootUrl.IsEmpty() ? 1 : SiteLinkMode(rootFolder, kBuildSiteSetting), true);
    services.NotifyAssetAdded(CString(target.c_str()));
    return true;
}

int CopyFileIntoSiteDialog(HWND, const CString& baseUrl, const CString& rootUrl, const CString& chosenPath,
                           CString& link, const CString& siteName, bool serverConnections, bool forceRootRelative,
                           bool retry, int linkMode)
{
    LinkBrowseServices& services = GetLinkBrowseServices();
    const CString rootFolder = LocalFolderOf(rootUrl);
    const CString baseFolder = LocalFolderOf(baseUrl);
    const int mode = forceRootRelative ? 0 : SiteLinkMode(rootFolder, linkMode);
    const CString destination = !rootFolder.IsEmpty() ? rootFolder : baseFolder;
    if (destination.IsEmpty())
        return 2;
    const std::u16string name = NameOf(S(chosenPath));

    if (serverConnections) {
        CString place;
        if (!services.ChooseServerPlace(siteName, CString(name.c_str()), place)) {
            link = FileUrlOf(chosenPath);
            return 2;
        }
        // The server place "/dir/file" maps to the same place under the local root.
        std::u16string relative = S(place);
        while (!relative.empty() && relative.front() == u'/')
            relative.erase(0, 1);
        std::u16string local = S(rootFolder);
        if (!local.empty() && local.back() != u'\\')
            local += u'\\';
        for (char16_t c : relative)
            local += c == u'/' ? u'\\' : c;
        // Folders of the place are made as needed.
        for (size_t at = S(rootFolder).size(); (at = local.find(u'\\', at + 1)) != std::u16string::npos;)
            CreateDirectoryW(local.substr(0, at).c_str(), nullptr);
        CopyFileWithDesignNote(chosenPath, local.c_str(), false);
        std::u16string rootText = S(rootUrl);
        if (!rootText.empty() && rootText.back() == u'/')
            rootText.pop_back();
        BuildLinkURL(baseUrl, rootUrl, CString((rootText + u"/" + relative).c_str()), link, mode, true);
        services.NotifyFileAddedToSite(CString(local.c_str()));
        return 1;
    }

    for (;;) {
        CString chosen;
        if (!services.RunCopySaveDialog(destination, CString(name.c_str()), chosen)) {
            link = FileUrlOf(chosenPath);
            return 2;
        }
        if (!IsUnderFolder(S(chosen), S(destination))) {
            services.AskUser(Formatted(rootFolder.IsEmpty() ? 14005 : 14004, destination), 0);
            continue;
        }
        if (CopyFileWithDesignNote(chosenPath, chosen, retry)) {
            BuildLinkURL(baseUrl, rootUrl, FileUrlOf(chosen), link, mode, true);
            return 1;
        }
        if (retry)
            continue;
        link = chosen;
        return 1;
    }
}

namespace {

// The copy offer for a file outside the site; 2 when the user cancelled.
int OfferCopyOutsideSite(const CString& baseUrl, const CString& rootUrl, const CString& chosenPath, CString& link,
                         const CString& siteName, UINT messageId, bool retry, int linkMode, bool forceRoot,
                         bool withFileName)
{
    LinkBrowseServices& services = GetLinkBrowseServices();
    bool asked = false;
    if (CopyImageIntoSiteImagesFolder(baseUrl, rootUrl, chosenPath, link, asked))
        return 0;
    const bool server = services.SiteUsesServerConnections(siteName);
    if (server && services.IsSiteActivityInProgress()) {
        services.ShowWarningByKey(u"site/status/cantCopyToServer");
        return -1;
    }
    int answer = kAnswerYes;
    if (!asked) {
        const CString where = server ? services.GetTestingServerAddress(siteName) : LocalFolderOf(rootUrl);
        const CString message = withFileName
                                    ? Formatted(messageId, CString(NameOf(S(chosenPath)).c_str()), siteName, where)
                                    : Formatted(messageId, siteName, where);
        answer = services.AskUser(message, kYesNoCancel);
    }
    if (answer == kAnswerCancel)
        return 2;
    if (answer != kAnswerYes)
        return 0;
    const int copied = CopyFileIntoSiteDialog(nullptr, baseUrl, rootUrl, chosenPath, link, siteName, server, forceRoot,
                                              retry, linkMode);
    if (copied == 1)
        services.NotifyAssetAdded(link);
    return copied == 2 ? 3 : 0;
}

} // namespace

int BrowseForFileURL(HWND parent, int kind, const CString& baseUrl, const CString& rootUrl,
                     const CString& documentText, CString& link, int memoryMode, int linkMode, const char16_t* title,
                     int flags, const CString* customItems, int customCount)
{
    LinkBrowseServices& services = GetLinkBrowseServices();
    const BrowseHooks hooks = CopyHooks();
    const CString rootFolder = LocalFolderOf(rootUrl);
    const CString baseFolder = LocalFolderOf(baseUrl);
    const CString siteName = hooks.getSiteNameForRootURL ? hooks.getSiteNameForRootURL(rootUrl) : CString();

    LinkFileDialog::Setup setup;
    BrowseKindSetup kindSetup = GetBrowseKindSetup(kind, link, customItems, customCount);
    setup.filter = kindSetup.filter;
    setup.title = (title && *title) ? CString(title) : kindSetup.title;
    setup.save = kindSetup.saveDialog;
    setup.defaultExtension = kindSetup.defaultExtension;
    setup.extraOption = kindSetup.extraOption;

    // Where the dialog starts.
    CString startFolder, initialName;
    if (StartsWithNoCase(S(link), u"file:")) {
        CString path;
        FileURLToPath(link, path, true);
        if (!path.IsEmpty()) {
            startFolder = FolderOf(S(path)).c_str();
            initialName = NameOf(S(path)).c_str();
        }
    }
    if (startFolder.IsEmpty()) {
        if (kind == 0 && !services.GetSiteDefaultImagesFolder().IsEmpty()) {
            startFolder = services.GetSiteDefaultImagesFolder();
        } else {
            startFolder = RecallBrowseFolder(kind, memoryMode);
            if (startFolder.IsEmpty())
                startFolder = services.GetLastDirectoryPreference();
            if (startFolder.IsEmpty()) {
                startFolder = !baseFolder.IsEmpty() ? baseFolder : rootFolder;
                if (!startFolder.IsEmpty() && !siteName.IsEmpty() && services.SiteUsesServerConnections(siteName))
                    startFolder = services.GetDesktopFolder();
            }
            if (startFolder.IsEmpty() && hooks.getLastDirectory)
                startFolder = hooks.getLastDirectory();
        }
    }

    if (linkMode == kBuildSiteSetting)
        linkMode = SiteLinkMode(rootFolder, linkMode);

    bool unwrapped = false;
    CString shownLink = link;
    if ((flags & kBrowseXslExpressions) && services.IsXslDocument() && IsBraceExpression(S(link))) {
        std::u16string inner = S(link).substr(1, S(link).size() - 2);
        shownLink = inner.c_str();
        unwrapped = true;
    }
    CString rebuilt;
    BuildLinkURL(baseUrl, rootUrl, shownLink, rebuilt, linkMode, true);

    setup.preview = (flags & kBrowsePreview) || kind == 0 || kind == 5;
    setup.startFolder = startFolder;
    setup.rootUrl = rootUrl;
    setup.baseUrl = baseUrl;
    setup.documentText = documentText;
    setup.siteName = siteName;
    setup.linkMode = linkMode;
    setup.link = rebuilt;
    setup.initialFileName = setup.save ? CString(NameOf(S(link)).c_str()) : initialName;
    setup.serverPath = GetUtilityServices().GetSiteServerPathForFile(rootFolder);
    setup.httpAddress = GetUtilityServices().GetSiteHTTPAddressForFile(rootFolder);
    setup.unwrappedExpression = (flags & kBrowseOption8) || unwrapped;
    setup.option16 = (flags & kBrowseOption16) != 0;
    setup.option32 = (flags & kBrowseOption32) != 0;
    (void)parent;

    std::unique_ptr<LinkFileDialog> dialog = services.CreateLinkFileDialog();
    if (!dialog)
        return 2;
    const bool ok = dialog->Run(setup);
    const CString path = dialog->GetPath();
    if (!path.IsEmpty())
        RememberBrowseFolder(kind, memoryMode, dialog->GetCurrentFolder());
    if (!ok)
        return 2;

    const std::u16string chosen = S(path);
    if (chosen.size() >= 4 && StartsWithNoCase(chosen.substr(chosen.size() - 4), u".psd") &&
        !(flags & kBrowsePsdAsFile)) {
        return services.HandOverToImageService(path, link) ? 2 : 1;
    }
    if (setup.save) {
        CString built;
        BuildLinkURL(baseUrl, rootUrl, FileUrlOf(path), built, dialog->GetLinkMode(), true);
        link = built.IsEmpty() ? dialog->GetLinkText() : built;
    } else {
        link = dialog->GetLinkText();
    }
    if (dialog->GetLinkMode() != linkMode && hooks.setDefaultLinkMode)
        hooks.setDefaultLinkMode(dialog->GetLinkMode());

    int result = 1;
    if (!setup.save && !(flags & kBrowseNoCopyOffer) && !dialog->LinkWasTyped() && !path.IsEmpty()) {
        const int built = dialog->GetBuildResult();
        if (built == kLinkOutsideSite && !setup.unwrappedExpression && StartsWithNoCase(S(link), u"file:")) {
            const int offer = OfferCopyOutsideSite(baseUrl, rootUrl, path, link, siteName, 14034, true, linkMode,
                                                   (flags & kBrowseCopiedRootRelative) != 0, false);
            if (offer == 2)
                result = 2;
        } else if (built == kLinkNoCommonFolder) {
            if (services.AskUser(Text(14032), kYesNo) == kAnswerYes)
                CopyFileIntoSiteDialog(parent, baseUrl, rootUrl, path, link, siteName,
                                       services.SiteUsesServerConnections(siteName),
                                       (flags & kBrowseCopiedRootRelative) != 0, true, linkMode);
        }
    }
    if (unwrapped && !link.IsEmpty() && !IsBraceExpression(S(link)))
        link = CString((u"{" + S(link) + u"}").c_str());
    return result;
}

int BuildLinkURLWithCopyOffer(const CString& baseUrl, const CString& rootUrl, const CString& targetPath,
                              CString& link)
{
    LinkBrowseServices& services = GetLinkBrowseServices();
    const BrowseHooks hooks = CopyHooks();
    const CString target = FileUrlOf(targetPath);
    const CString siteName = hooks.getSiteNameForRootURL ? hooks.getSiteNameForRootURL(rootUrl) : CString();
    int result = BuildLinkURL(baseUrl, rootUrl, target, link, kBuildSiteSetting, true);
    switch (result) {
    case kLinkOutsideSite: {
        const int offer = OfferCopyOutsideSite(baseUrl, rootUrl, targetPath, link, siteName, 14075, false,
                                               kBuildSiteSetting, false, true);
        if (offer == -1 || offer == 2 || offer == 3)
            link.Empty();
        else
            result = 0;
        break;
    }
    case kLinkNoSiteRoot:
        services.ShowOptionalOkDialog(u"Root Relative Warning", Text(14035));
        link = target;
        break;
    case kLinkNoDocumentFolder: {
        services.ShowOptionalOkDialog(u"Doc Relative Warning", Text(14033));
        const std::u16string root = S(LocalFolderOf(rootUrl));
        if (!root.empty() && !IsUnderFolder(S(targetPath), root)) {
            const int offer = OfferCopyOutsideSite(baseUrl, rootUrl, targetPath, link, siteName, 14034, true,
                                                   kBuildSiteSetting, false, false);
            if (offer == -1 || offer == 2 || offer == 3)
                link.Empty();
        } else {
            result = 0;
        }
        break;
    }
    case kLinkNoCommonFolder:
        link = target;
        break;
    default:
        break;
    }
    return result;
}
