#include "UtilityFakes/FakeUtilityServices.h"

#include "Utility/LinkUtil.h"
#include "Utility/URLHelpers.h"
#include "base/WideCrt.h"

#include <cstring>

FakeUtilityServices::FakeUtilityServices() { SetUtilityServices(this); }
FakeUtilityServices::~FakeUtilityServices() { SetUtilityServices(nullptr); }

void FakeUtilityServices::AddSite(const char16_t* rootFolder, const char16_t* httpAddress,
                                  int linksRelativeTo)
{
    SiteFacts site;
    site.rootFolder = rootFolder;
    site.httpAddress = httpAddress ? httpAddress : u"";
    site.linksRelativeTo = linksRelativeTo;
    if (!site.httpAddress.IsEmpty()) {
        LocalPathToServerPath(site.rootFolder, site.httpAddress, site.rootFolder, site.serverPath);
        RemoveTrailingSlash(site.serverPath);
    }
    sites.push_back(site);
}

bool FakeUtilityServices::GetUserConfigFolder(CString& folder)
{
    if (userConfigFolder.IsEmpty())
        return false;
    folder = userConfigFolder;
    return true;
}

int FakeUtilityServices::AppMessageBox(const char16_t* text, UINT)
{
    messages.emplace_back(text);
    return 1;
}

int FakeUtilityServices::SiteIndexForPath(const char16_t* localPath)
{
    if (!localPath)
        return -1;
    CString path(localPath);
    if (path.Left(5).CompareNoCase(u"file:") == 0)
        URLToLocalPath(localPath, path);
    int best = -1;
    for (size_t i = 0; i < sites.size(); ++i) {
        const CString& root = sites[i].rootFolder;
        CString folderOnly = root;
        folderOnly.TrimRight(u'\\');
        const bool inside = wcrt::wcsnicmp16(path, root, size_t(root.GetLength())) == 0 ||
                            path.CompareNoCase(folderOnly) == 0;
        if (!inside)
            continue;
        if (int(i) == currentSite)
            return int(i);
        if (best < 0 || root.GetLength() > sites[size_t(best)].rootFolder.GetLength())
            best = int(i);
    }
    return best;
}

bool FakeUtilityServices::GetSiteRootFolderForFile(const char16_t* urlOrPath, CString& rootFolder)
{
    int index = SiteIndexForPath(urlOrPath);
    if (index < 0)
        index = currentSite;
    if (index < 0)
        return false;
    rootFolder = sites[size_t(index)].rootFolder;
    return true;
}

bool FakeUtilityServices::FindSiteForPath(const char16_t* localPath, SiteFacts& site)
{
    const int index = SiteIndexForPath(localPath);
    if (index < 0)
        return false;
    site = sites[size_t(index)];
    return true;
}

int FakeUtilityServices::GetSiteLinksRelativeTo(const char16_t* localPath)
{
    const int index = SiteIndexForPath(localPath);
    return index < 0 ? 1 : sites[size_t(index)].linksRelativeTo;
}

CString FakeUtilityServices::GetSiteHTTPAddressForFile(const char16_t* localPath)
{
    const int index = SiteIndexForPath(localPath);
    return index < 0 ? CString() : sites[size_t(index)].httpAddress;
}

CString FakeUtilityServices::GetSiteServerPathForFile(const char16_t* localPath)
{
    const int index = SiteIndexForPath(localPath);
    return index < 0 ? CString() : sites[size_t(index)].serverPath;
}

bool FakeUtilityServices::GetBoolPreference(const char16_t* section, const char16_t* name,
                                            bool defaultValue)
{
    ++boolPreferenceReads;
    auto it = boolPreferences.find(std::u16string(section) + u"|" + name);
    return it == boolPreferences.end() ? defaultValue : it->second;
}

void FakeUtilityServices::WriteBoolPreference(const char16_t* section, const char16_t* name,
                                              bool value)
{
    ++boolPreferenceWrites;
    boolPreferences[std::u16string(section) + u"|" + name] = value;
}

// Server markup ---------------------------------------------------------------------------------

FakeServerMarkupMatcher::FakeServerMarkupMatcher() { SetServerMarkupMatcher(this); }
FakeServerMarkupMatcher::~FakeServerMarkupMatcher() { SetServerMarkupMatcher(nullptr); }

int FakeServerMarkupMatcher::MatchAt(const char16_t* text, CString& out, int start, int limit,
                                     const ServerMarkupDefinitions*)
{
    const int n = limit >= 0 ? limit : int(wcrt::wcslen16(text));
    struct Pair {
        const char16_t* open;
        const char16_t* close;
    };
    for (const Pair& pair : {Pair{u"<?php", u"?>"}, Pair{u"<%", u"%>"}}) {
        const int openLength = int(wcrt::wcslen16(pair.open));
        if (start + openLength > n || wcrt::wcsncmp16(text + start, pair.open, size_t(openLength)) != 0)
            continue;
        const int closeLength = int(wcrt::wcslen16(pair.close));
        int end = n;
        for (int i = start + openLength; i + closeLength <= n; ++i) {
            if (wcrt::wcsncmp16(text + i, pair.close, size_t(closeLength)) == 0) {
                end = i + closeLength;
                break;
            }
        }
        out.Append(text + start, end - start);
        return end;
    }
    return -1;
}

// Entity encoder -----------------------------------------------------------------------------

namespace {

class FakeEntityEncoder : public EntityEncoder {
public:
    const char16_t* GetEntityName(char16_t c) override
    {
        for (const auto& entry : kTable) {
            if (entry.c == c)
                return entry.name;
        }
        return nullptr;
    }
    int FindEntity(const char16_t* reference) override
    {
        if (!reference || reference[0] != u'&')
            return 0;
        for (const auto& entry : kTable) {
            const size_t n = wcrt::wcslen16(entry.name);
            if (wcrt::wcsncmp16(reference + 1, entry.name, n) == 0 && reference[1 + n] == u';')
                return int(n);
        }
        return 0;
    }

private:
    struct Entry {
        char16_t c;
        const char16_t* name;
    };
    static constexpr Entry kTable[] = {
        {u'&', u"amp"},    {u'<', u"lt"},       {u'>', u"gt"},     {u'"', u"quot"},
        {0xA0, u"nbsp"},   {0xA9, u"copy"},     {0xE9, u"eacute"}, {0x20AC, u"euro"},
    };
};

} // namespace

FakeEntityEncoderScope::FakeEntityEncoderScope()
{
    SetEntityEncoderFactory([](int) { return std::make_unique<FakeEntityEncoder>(); });
}

FakeEntityEncoderScope::~FakeEntityEncoderScope() { SetEntityEncoderFactory(nullptr); }

// Runs ------------------------------------------------------------------------------------------

bool FakeMarkupRun::GetAuxString(const char16_t* key, CString& value) const
{
    auto it = auxStrings.find(key);
    if (it == auxStrings.end())
        return false;
    value = it->second;
    return true;
}

bool FakeMarkupRun::GetAttribute(const char16_t* name, CString& value) const
{
    auto it = attributes.find(name);
    if (it == attributes.end())
        return false;
    value = it->second;
    return true;
}
