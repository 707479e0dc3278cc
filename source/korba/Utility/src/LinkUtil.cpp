#include "Utility/LinkUtil.h"

#include "Utility/URLHelpers.h"
#include "Utility/UtilityServices.h"
#include "Fundament/URI.h"
#include "base/WideCrt.h"

namespace {

constexpr const char16_t* kPlaceholderAddress = u"http://server.invalid/";

bool IsNullOrEmpty(const char16_t* s) { return !s || !*s; }

CString WithoutFinalSlash(const char16_t* s)
{
    CString out(s ? s : u"");
    RemoveTrailingSlash(out);
    return out;
}

bool StartsWithNoCase(const CString& text, const CString& prefix)
{
    return text.GetLength() >= prefix.GetLength() &&
           wcrt::wcsnicmp16(text, prefix, static_cast<size_t>(prefix.GetLength())) == 0;
}

bool IsBraceExpressionText(const char16_t* text)
{
    CString trimmed(text ? text : u"");
    trimmed.Trim();
    return !trimmed.IsEmpty() && trimmed[0] == u'{' && trimmed[trimmed.GetLength() - 1] == u'}';
}

// The HTTP address as a URI; anything but an http or https address with an authority is
// replaced by a fixed placeholder, so that the path arithmetic still works.
VX::URI AddressURI(const char16_t* address)
{
    VX::URI uri(VX::URI::StringProxy(address ? address : u""));
    const std::string scheme = uri.GetScheme().str();
    const bool http = wcrt::wcsicmp16(wcrt::Utf8ToUtf16(scheme).c_str(), u"http") == 0 ||
                      wcrt::wcsicmp16(wcrt::Utf8ToUtf16(scheme).c_str(), u"https") == 0;
    if (!http || uri.GetAuthority().empty())
        return VX::URI(VX::URI::StringProxy(kPlaceholderAddress));
    return uri;
}

VX::URI LocalPathURI(const char16_t* path)
{
    VX::URI uri;
    uri.LocalPathToURI(VX::URI::StringProxy(path));
    return uri;
}

CString Wide(const VX::URI::StringProxy& s) { return CString(s.wstr()); }

// Splits "a/b.htm?x#y" into the path and the query-or-fragment that follows it.
void SplitPathAndSuffix(const CString& link, CString& path, CString& suffix)
{
    const int cut = link.FindOneOf(u"?#");
    path = cut < 0 ? link : link.Left(cut);
    suffix = cut < 0 ? CString() : link.Mid(cut);
}

// Drops "." segments and doubled slashes of a relative link path.
CString NormalizeRelativePath(const CString& path)
{
    if (path == u"." || path == u"./")
        return path;
    CString out;
    const int n = path.GetLength();
    for (int i = 0; i < n; ++i) {
        const char16_t c = path[i];
        const bool segmentStart = i == 0 || path[i - 1] == u'/';
        if (c == u'.' && segmentStart && (i + 1 == n || path[i + 1] == u'/')) {
            if (i + 1 < n)
                ++i;  // the '/' after it goes too
            continue;
        }
        if (c == u'/' && i + 1 < n && path[i + 1] == u'/' && i + 2 < n)
            continue;
        out += c;
    }
    return out;
}

void ForEachSegment(const CString& path, int from, const std::function<void(const CString&)>& visit)
{
    int index = from;
    while (index >= 0 && index <= path.GetLength()) {
        int start, length;
        NextSlashSegment(path, index, start, length);
        visit(path.Mid(start, length));
    }
}

CString PathOf(const char16_t* url, bool dropQuery)
{
    CString path;
    FileURLToPath(url, path, dropQuery);
    if (path == u"/" || path == u"\\")
        path.Empty();
    return path;
}

void EnsureTrailingBackslash(CString& path)
{
    if (!path.IsEmpty() && path[path.GetLength() - 1] != u'\\')
        path += u'\\';
}

CString RestAsURLPath(const CString& rest)
{
    CString out;
    PathToFileURLPath(rest, out);
    return out;
}

} // namespace

int ClassifyLinkPath(const char16_t* link)
{
    if (IsNullOrEmpty(link))
        return kLinkEmpty;
    const char16_t* colon = wcrt::wcschr16(link + 1, u':');
    if (colon)
        return kLinkAbsolute;
    return link[0] == u'/' ? kLinkSiteRootRelative : kLinkDocumentRelative;
}

int ResolveLinkAgainstBase(const char16_t* baseURL, const char16_t* siteRootURL,
                           const char16_t* httpAddress, const char16_t* link, CString& out)
{
    if (IsNullOrEmpty(link)) {
        out = WithoutFinalSlash(baseURL);
        return kLinkUnresolved;
    }
    if (IsBraceExpressionText(link)) {
        out = link;
        return kLinkUnresolved;
    }
    if (link[0] == u'#') {
        out = link;
        return kLinkFragmentOnly;
    }
    if (link[0] == u'\\' && link[1] == u'\\') {
        out = link;
        return kLinkResolved;
    }
    if (wcrt::wcschr16(link + 1, u':')) {
        out = WithoutFinalSlash(link);
        return IsFileURL(link) ? kLinkResolved : kLinkOtherScheme;
    }
    // The query and fragment ride along unchanged: slashes and dots in them are not segments.
    CString path, suffix;
    SplitPathAndSuffix(CString(link), path, suffix);
    const CString normalized = NormalizeRelativePath(path);
    if (normalized.IsEmpty() || normalized[0] != u'/') {
        if (IsNullOrEmpty(baseURL) || wcrt::wcscmp16(baseURL, u"ftp:///") == 0) {
            out = link;
            return kLinkUnresolved;
        }
        CString result = WithoutFinalSlash(baseURL);
        ForEachSegment(normalized, 0, [&](const CString& segment) {
            if (segment == u"..")
                TruncateLastURLSegment(result);
            else if (segment != u".")
                AppendURLSegment(result, segment, segment.GetLength());
        });
        RemoveTrailingSlash(result);
        out = result + suffix;
        return kLinkResolved;
    }
    if (IsNullOrEmpty(siteRootURL) || wcrt::wcscmp16(siteRootURL, u"ftp:///") == 0) {
        out = link;
        return kLinkUnresolved;
    }
    if (!IsNullOrEmpty(httpAddress)) {
        VX::URI uri = AddressURI(httpAddress);
        const CString effectiveAddress = Wide(uri.ToString());
        CString prefixed;
        PrefixServerPathForTemplateLinks(prefixed, siteRootURL, normalized + suffix);
        uri.ChDir(VX::URI::StringProxy(prefixed.GetString()));
        CString localPath;
        ServerURLToLocalPath(siteRootURL, effectiveAddress, Wide(uri.ToString()), localPath);
        if (!localPath.IsEmpty())
            LocalPathToFileURL(localPath, out);
        return kLinkResolved;
    }
    CString result = WithoutFinalSlash(siteRootURL);
    ForEachSegment(normalized, 1, [&](const CString& segment) {
        AppendURLSegment(result, segment, segment.GetLength());
    });
    RemoveTrailingSlash(result);
    out = result + suffix;
    return kLinkResolved;
}

int ResolveLinkURL(const char16_t* baseURL, const char16_t* siteRootURL, const char16_t* link,
                   CString& out)
{
    CString rootPath;
    URLToLocalPath(siteRootURL, rootPath);
    const CString address = GetUtilityServices().GetSiteHTTPAddressForFile(rootPath);
    return ResolveLinkAgainstBase(baseURL, siteRootURL, address, link, out);
}

void RebaseRelativeLink(const char16_t* oldBaseURL, const char16_t* oldSiteRootURL,
                        const char16_t* newBaseURL, const char16_t* newSiteRootURL,
                        const char16_t* link, CString& out)
{
    const int kind = ClassifyLinkPath(link);
    if (kind != kLinkSiteRootRelative && kind != kLinkDocumentRelative)
        return;
    CString oldRootPath;
    URLToLocalPath(oldSiteRootURL, oldRootPath);
    const CString address = GetUtilityServices().GetSiteHTTPAddressForFile(oldRootPath);
    CString target;
    if (ResolveLinkAgainstBase(oldBaseURL, oldSiteRootURL, address, link, target) != kLinkResolved)
        return;
    CString rebuilt;
    if (kind == kLinkSiteRootRelative)
        BuildLinkURL(u"", newSiteRootURL, target, rebuilt, kBuildSiteRootRelative, true);
    else
        BuildLinkURL(newBaseURL, newSiteRootURL, target, rebuilt, kBuildDocumentRelative, true);
    const size_t n = wcrt::wcslen16(link);
    if (n && link[n - 1] == u'/' && !rebuilt.IsEmpty() && rebuilt[rebuilt.GetLength() - 1] != u'/')
        rebuilt += u'/';
    out = rebuilt;
}

void GetFolderAndSiteRootURLs(const char16_t* localPath, CString& folderURL, CString& siteRootURL)
{
    LocalPathToFileURL(localPath, folderURL);
    const int slash = folderURL.ReverseFind(u'/');
    if (slash >= 0)
        folderURL.Truncate(slash + 1);
    CString rootFolder;
    siteRootURL.Empty();
    if (GetUtilityServices().GetSiteRootFolderForFile(folderURL, rootFolder))
        LocalPathToFileURL(rootFolder, siteRootURL);
}

int BuildLinkURL(const char16_t* baseURL, const char16_t* siteRootURL, const char16_t* targetURL,
                 CString& out, int mode, bool splitQuery)
{
    CString query;
    CString target(targetURL ? targetURL : u"");
    if (splitQuery) {
        int index = -1;
        if (SplitQueryString(target, query, index))
            target.Truncate(index);
    }
    const CString basePath = PathOf(baseURL, splitQuery);
    const CString rootPath = PathOf(siteRootURL, splitQuery);
    const CString targetPath = PathOf(target, splitQuery);
    out = target;
    if (targetPath.IsEmpty())
        return kLinkBuilt;
    UtilityServices& services = GetUtilityServices();
    if (mode == kBuildSiteSetting)
        mode = services.GetSiteLinksRelativeTo(rootPath);
    int result = kLinkBuilt;
    if (mode == kBuildSiteRootRelative) {
        if (rootPath.IsEmpty()) {
            result = kLinkNoSiteRoot;
        } else if (!StartsWithNoCase(targetPath, rootPath)) {
            result = kLinkOutsideSite;
        } else {
            const CString address = services.GetSiteHTTPAddressForFile(rootPath);
            if (!address.IsEmpty()) {
                LocalPathToServerPath(rootPath, address, targetPath, out);
            } else {
                int from = rootPath.GetLength();
                if (rootPath[from - 1] == u'\\')
                    --from;
                out = RestAsURLPath(targetPath.Mid(from));
            }
        }
    } else if (mode == kBuildDocumentRelative) {
        CString rootFolder = rootPath;
        EnsureTrailingBackslash(rootFolder);
        if (basePath.IsEmpty()) {
            result = kLinkNoDocumentFolder;
        } else if (StartsWithNoCase(targetPath, basePath)) {
            const CString rest = targetPath.Mid(basePath.GetLength());
            out = rest.IsEmpty() ? CString(u"./") : RestAsURLPath(rest);
        } else if (!rootPath.IsEmpty() && !StartsWithNoCase(targetPath, rootFolder)) {
            // The root folder itself, written without its final backslash.
            if (targetPath.CompareNoCase(rootFolder.Left(rootFolder.GetLength() - 1)) == 0)
                result = MakeDocRelativeLink(baseURL, siteRootURL, siteRootURL, out);
            else
                result = kLinkOutsideSite;
        } else {
            result = MakeDocRelativeLink(baseURL, siteRootURL, target, out);
        }
        if (result != kLinkBuilt)
            out = target;
    }
    out += query;
    return result;
}

int MakeDocRelativeLink(const char16_t* baseURL, const char16_t* siteRootURL,
                        const char16_t* targetURL, CString& out)
{
    CString basePath = PathOf(baseURL, true);
    CString rootPath = PathOf(siteRootURL, true);
    const CString targetPath = PathOf(targetURL, true);
    EnsureTrailingBackslash(basePath);
    EnsureTrailingBackslash(rootPath);
    out = targetURL ? targetURL : u"";
    if (basePath.IsEmpty())
        return kLinkNoDocumentFolder;
    if (StartsWithNoCase(targetPath, basePath)) {
        const CString rest = targetPath.Mid(basePath.GetLength());
        out = rest.IsEmpty() ? CString(u"./") : RestAsURLPath(rest);
        return kLinkBuilt;
    }
    if (!rootPath.IsEmpty() && !StartsWithNoCase(targetPath, rootPath))
        return kLinkOutsideSite;
    int common = -1;
    int i = 0;
    const int n = std::min(basePath.GetLength(), targetPath.GetLength());
    for (; i < n; ++i) {
        if (wcrt::towlower16(basePath[i]) != wcrt::towlower16(targetPath[i]))
            break;
        if (basePath[i] == u'\\')
            common = i;
    }
    if (i == 0 || common < 0)
        return kLinkNoCommonFolder;
    int ups = 0;
    for (int k = common + 1; k < basePath.GetLength(); ++k) {
        if (basePath[k] == u'\\')
            ++ups;
    }
    CString link;
    for (int k = 0; k < ups; ++k)
        link += u"../";
    CString rest = targetPath.Mid(common + 1);
    rest.Replace(u'\\', u'/');
    out = link + rest;
    return kLinkBuilt;
}

void MakeSiteRootRelativeLink(IKorbaDoc* document, const char16_t* targetURL, CString& out)
{
    out = targetURL ? targetURL : u"";
    if (!document)
        return;
    CString folder;
    URLToLocalPath(document->GetBaseURL(), folder);
    SiteFacts site;
    if (!GetUtilityServices().FindSiteForPath(folder, site))
        return;
    CString targetPath;
    URLToLocalPath(targetURL, targetPath);
    VX::URI target = LocalPathURI(targetPath);
    target.MakeRelativeURI(LocalPathURI(site.rootFolder));
    CString relative = Wide(target.GetPath());
    if (relative.Left(2) == u"..")
        return;
    if (relative.IsEmpty() || relative[0] != u'/')
        relative.Insert(0, u'/');
    out = relative;
}

void LinkToLocalPath(IKorbaDoc& document, const char16_t* link, CString& out)
{
    out.Empty();
    if (!link)
        return;
    if (IsFileTripleSlashURL(link)) {
        URLToLocalPath(link, out);
        return;
    }
    const CString siteRootURL(document.GetSiteRootURL());
    CString rootPath;
    URLToLocalPath(siteRootURL, rootPath);
    SiteFacts site;
    if (link[0] == u'/' && !rootPath.IsEmpty() && GetUtilityServices().FindSiteForPath(rootPath, site)) {
        CString rest(link);
        if (!site.serverPath.IsEmpty() && StartsWithNoCase(rest, site.serverPath))
            rest = rest.Mid(site.serverPath.GetLength());
        CString rootURL;
        LocalPathToFileURL(site.rootFolder, rootURL);
        RemoveTrailingSlash(rootURL);
        URLToLocalPath(rootURL + rest, out);
        if (out.IsEmpty())
            URLToLocalPath(WithoutFinalSlash(siteRootURL) + link, out);
        return;
    }
    URLToLocalPath(CString(document.GetBaseURL()) + link, out);
}

void LocalPathToServerPath(const char16_t* rootPath, const char16_t* httpAddress,
                           const char16_t* localPath, CString& out)
{
    const VX::URI address = AddressURI(httpAddress);
    VX::URI uri = LocalPathURI(localPath);
    uri.MakeRelativeURI(LocalPathURI(rootPath), true);
    uri.MakeAbsoluteURI(address);
    out = Wide(uri.GetPath());
}

void ServerURLToLocalPath(const char16_t* siteRootURL, const char16_t* httpAddress,
                          const char16_t* serverURL, CString& out)
{
    VX::URI uri(VX::URI::StringProxy(serverURL ? serverURL : u""));
    if (!uri.MakeRelativeURI(VX::URI(VX::URI::StringProxy(httpAddress ? httpAddress : u"")), false))
        return;
    // A URL outside the address stays absolute or climbs out with "..".
    if (uri.IsAbsolute() || uri.GetPath().str().rfind("..", 0) == 0 || uri.GetPath().str().rfind("/", 0) == 0)
        return;
    CString rootPath;
    URLToLocalPath(siteRootURL, rootPath);
    uri.MakeAbsoluteURI(LocalPathURI(rootPath));
    out = Wide(uri.ToLocalPath());
}

void PrefixServerPathForTemplateLinks(CString& out, const char16_t* siteRootURL, const char16_t* link)
{
    out = link ? link : u"";
    if (IsNullOrEmpty(siteRootURL) || !link)
        return;
    if (wcrt::wcsncmp16(link, u"/Templates", 10) != 0 && wcrt::wcsncmp16(link, u"/Library", 8) != 0)
        return;
    CString rootPath;
    URLToLocalPath(siteRootURL, rootPath);
    const CString serverPath = GetUtilityServices().GetSiteServerPathForFile(rootPath);
    if (!serverPath.IsEmpty())
        out = serverPath + link;
}

void StripServerPathFromTemplateLinks(CString& out, const char16_t* serverPath, const char16_t* link)
{
    out = link ? link : u"";
    if (IsNullOrEmpty(serverPath))
        return;
    const CString server(serverPath);
    if (out.Find(server + u"/Templates") == 0 || out.Find(server + u"/Library") == 0)
        out = out.Mid(server.GetLength());
}
