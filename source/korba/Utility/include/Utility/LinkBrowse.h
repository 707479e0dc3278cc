// Browsing for the file of a link and offering to copy files from outside the site into it.
// The dialogs, the sites and the image service are other parts of the program; they come in
// through LinkBrowseServices (installed at start-up; without them every dialog is cancelled).
#pragma once

#include "Utility/LinkFileSelection.h"

#include "base/WinTypes.h"
#include "framework/CString.h"

#include <functional>
#include <memory>

// The link file dialog: a file dialog that also shows the link the chosen file makes.
class LinkFileDialog {
public:
    struct Setup {
        bool save = false;
        bool preview = false;
        DWORD windowsFlags = 0x800006;
        DWORD structureSize = 136;
        FileTypeFilter filter;
        CString title;
        CString defaultExtension;
        CString startFolder;
        CString rootUrl;
        CString baseUrl;
        CString documentText;
        CString siteName;
        int linkMode = 1;
        CString link;
        CString initialFileName;
        CString serverPath;
        CString httpAddress;
        bool unwrappedExpression = false;   // flag 8, or a brace expression shown without braces
        bool option16 = false;
        bool option32 = false;
        bool extraOption = false;
    };
    virtual ~LinkFileDialog() = default;
    // True for OK.
    virtual bool Run(const Setup& setup) = 0;
    virtual CString GetPath() = 0;          // the chosen file; empty when none
    virtual CString GetLinkText() = 0;      // the link the dialog shows
    virtual int GetLinkMode() = 0;          // as the user left it
    virtual bool LinkWasTyped() = 0;        // the user typed the link instead of choosing
    virtual int GetBuildResult() = 0;       // building result of the chosen file's link
    virtual CString GetCurrentFolder() = 0; // the folder the dialog ended in
};

enum MessageAnswer { kAnswerOk = 1, kAnswerCancel = 2, kAnswerYes = 6, kAnswerNo = 7 };

class LinkBrowseServices {
public:
    virtual ~LinkBrowseServices() = default;
    virtual std::unique_ptr<LinkFileDialog> CreateLinkFileDialog();
    // The plain save dialog of a copy into the site: false when cancelled.
    virtual bool RunCopySaveDialog(const CString& folder, const CString& fileName, CString& chosen);
    // The remote file browser of a server-connected site: the place on the server ("/...").
    virtual bool ChooseServerPlace(const CString& siteName, const CString& fileName, CString& place);
    virtual CString GetLastDirectoryPreference();
    virtual CString GetDesktopFolder();
    virtual CString GetSiteDefaultImagesFolder();
    virtual bool SiteUsesServerConnections(const CString& siteName);
    virtual bool IsSiteActivityInProgress();
    virtual CString GetTestingServerAddress(const CString& siteName);
    // The image library's kind of a file; negative when it is no image it knows.
    virtual int GetImageFileKind(const CString& path);
    // Hands a ".psd" file to the image service; true when the service took it.
    virtual bool HandOverToImageService(const CString& path, CString& link);
    virtual void NotifyAssetAdded(const CString& path);
    virtual void NotifyFileAddedToSite(const CString& path);
    // The message box: a MessageAnswer.
    virtual int AskUser(const CString& text, UINT buttons);
    virtual void ShowWarningByKey(const char16_t* key);
    virtual void ShowOptionalOkDialog(const char16_t* name, const CString& message);
    virtual bool IsXslDocument();
};

LinkBrowseServices& GetLinkBrowseServices();
// Null restores the defaults; the caller keeps ownership.
void SetLinkBrowseServices(LinkBrowseServices* services);

// Installed once by the application; a missing hook is skipped.
struct BrowseHooks {
    std::function<void(int linkMode)> setDefaultLinkMode;
    std::function<CString()> getLastDirectory;
    std::function<CString(const CString& rootUrl)> getSiteNameForRootURL;
};
void SetBrowseHooks(const BrowseHooks& hooks);

enum BrowseFlags {
    kBrowseCopiedRootRelative = 1,
    kBrowsePreview = 2,
    kBrowseNoCopyOffer = 4,
    kBrowseOption8 = 8,
    kBrowseOption16 = 16,
    kBrowseOption32 = 32,
    kBrowseXslExpressions = 64,
    kBrowsePsdAsFile = 128,
};

// 1 when a file was chosen (the link holds its text), 2 when cancelled.
int BrowseForFileURL(HWND parent, int kind, const CString& baseUrl, const CString& rootUrl,
                     const CString& documentText, CString& link, int memoryMode, int linkMode, const char16_t* title,
                     int flags, const CString* customItems = nullptr, int customCount = 0);
int BuildLinkURLWithCopyOffer(const CString& baseUrl, const CString& rootUrl, const CString& targetPath,
                              CString& link);
bool CopyImageIntoSiteImagesFolder(const CString& baseUrl, const CString& rootUrl, const CString& chosenPath,
                                   CString& link, bool& asked);
int CopyFileIntoSiteDialog(HWND parent, const CString& baseUrl, const CString& rootUrl, const CString& chosenPath,
                           CString& link, const CString& siteName, bool serverConnections, bool forceRootRelative,
                           bool retry, int linkMode);
