// Links in pages: classifying them, resolving a link written in a page to a file URL on disk,
// and building the link to write for a file on disk, document-relative or site-root-relative.
// Both directions know the site: its local root folder, its HTTP address and its setting of
// what links are relative to.
#pragma once

#include "framework/CString.h"

class IKorbaDoc;

enum LinkKind : int {
    kLinkEmpty = 0,
    kLinkAbsolute = 1,          // a ':' after the first character ("http:", "C:\x")
    kLinkSiteRootRelative = 2,  // starts with '/'
    kLinkDocumentRelative = 3,  // anything else, "#top" and "?a=1" included
};

enum LinkResolution : int {
    kLinkResolved = 0,      // a file URL (also "file:" and UNC links as they are)
    kLinkUnresolved = 1,    // returned unchanged: cannot be resolved here
    kLinkOtherScheme = 2,   // a URL with another scheme
    kLinkFragmentOnly = 3,  // "#..."
};

enum LinkBuildResult : int {
    kLinkBuilt = 0,
    kLinkOutsideSite = 1,
    kLinkNoSiteRoot = 2,
    kLinkNoDocumentFolder = 3,
    kLinkNoCommonFolder = 4,
};

enum LinkBuildMode : int {
    kBuildSiteRootRelative = 0,
    kBuildDocumentRelative = 1,
    kBuildSiteSetting = 3,
};

int ClassifyLinkPath(const char16_t* link);
int ResolveLinkURL(const char16_t* baseURL, const char16_t* siteRootURL, const char16_t* link,
                   CString& out);
int ResolveLinkAgainstBase(const char16_t* baseURL, const char16_t* siteRootURL,
                           const char16_t* httpAddress, const char16_t* link, CString& out);
void RebaseRelativeLink(const char16_t* oldBaseURL, const char16_t* oldSiteRootURL,
                        const char16_t* newBaseURL, const char16_t* newSiteRootURL,
                        const char16_t* link, CString& out);
void GetFolderAndSiteRootURLs(const char16_t* localPath, CString& folderURL, CString& siteRootURL);
int BuildLinkURL(const char16_t* baseURL, const char16_t* siteRootURL, const char16_t* targetURL,
                 CString& out, int mode, bool splitQuery);
int MakeDocRelativeLink(const char16_t* baseURL, const char16_t* siteRootURL,
                        const char16_t* targetURL, CString& out);
void MakeSiteRootRelativeLink(IKorbaDoc* document, const char16_t* targetURL, CString& out);
// The local path a link of the document points at (the document's LinkToLocalPath).
void LinkToLocalPath(IKorbaDoc& document, const char16_t* link, CString& out);
void LocalPathToServerPath(const char16_t* rootPath, const char16_t* httpAddress,
                           const char16_t* localPath, CString& out);
void ServerURLToLocalPath(const char16_t* siteRootURL, const char16_t* httpAddress,
                          const char16_t* serverURL, CString& out);
void PrefixServerPathForTemplateLinks(CString& out, const char16_t* siteRootURL, const char16_t* link);
void StripServerPathFromTemplateLinks(CString& out, const char16_t* serverPath, const char16_t* link);
