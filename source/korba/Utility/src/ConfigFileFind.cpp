#include "Utility/ConfigFileFind.h"

#include "ConfigSupport.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FolderManifest.h"

using namespace configsupport;

namespace {

CString FolderOf(const CString& pattern)
{
    const int slash = pattern.ReverseFind(u'\\');
    return slash < 0 ? CString() : pattern.Left(slash + 1);
}

bool IsDotName(const char16_t* name)
{
    return (name[0] == u'.' && name[1] == 0) || (name[0] == u'.' && name[1] == u'.' && name[2] == 0);
}

} // namespace

ConfigFileFind::ConfigFileFind() = default;

ConfigFileFind::ConfigFileFind(const char16_t* pattern)
{
    Start(pattern);
}

ConfigFileFind::~ConfigFileFind()
{
    Close();
}

void ConfigFileFind::Start(const char16_t* pattern)
{
    Close();
    m_pattern = pattern ? pattern : u"";
    m_folder = FolderOf(m_pattern);
    m_layer = ownLayer;
    m_current = WIN32_FIND_DATAW{};
    m_work = WIN32_FIND_DATAW{};
    m_seen.clear();
}

void ConfigFileFind::Close()
{
    if (m_find != INVALID_HANDLE_VALUE) {
        ::FindClose(m_find);
        m_find = INVALID_HANDLE_VALUE;
    }
}

bool ConfigFileFind::IsDots() const
{
    return IsDotName(m_current.cFileName);
}

bool ConfigFileFind::Accept(const CString& folder, const WIN32_FIND_DATAW& data)
{
    CString relative;
    if (!GetConfigRelativePath(folder + data.cFileName, relative, true))
        return true;
    relative.MakeLower();
    const std::u16string key = relative.GetString();
    if (m_seen.count(key) || IsMarkedDeleted(relative))
        return false;
    m_seen.insert(key);
    return true;
}

bool ConfigFileFind::LayerFolder(int layer, CString& folder) const
{
    folder.Empty();
    switch (layer) {
    case userLayer:
        return GetConfigUserFolder(folder);
    case allUsersLayer:
        return GetConfigAllUsersFolder(folder);
    case localizedLayer:
        folder = GetConfigLocalizedFolder();
        return !folder.IsEmpty();
    default:
        return false;
    }
}

bool ConfigFileFind::StartLayer(int layer)
{
    Close();
    m_layer = layer;
    if (layer == ownLayer) {
        m_layerPattern = m_pattern;
        m_layerFolder = m_folder;
        m_manifest = nullptr;
        m_find = FindFirstListedFile(m_pattern, &m_work, &m_manifest);
    } else {
        CString folder;
        if (m_relativePattern.IsEmpty() || !LayerFolder(layer, folder))
            return false;
        m_layerPattern = folder + m_relativePattern;
        m_layerFolder = FolderOf(m_layerPattern);
        m_find = ::FindFirstFileW(m_layerPattern, &m_work);
    }
    if (m_find == INVALID_HANDLE_VALUE)
        return false;
    if (Accept(m_layerFolder, m_work)) {
        m_current = m_work;
        return true;
    }
    return Continue();
}

bool ConfigFileFind::Continue()
{
    while (m_find != INVALID_HANDLE_VALUE) {
        const bool more = m_layer == ownLayer ? FindNextListedFile(m_find, &m_work, m_manifest)
                                               : ::FindNextFileW(m_find, &m_work) != FALSE;
        if (!more) {
            Close();
            return false;
        }
        if (Accept(m_layerFolder, m_work)) {
            m_current = m_work;
            return true;
        }
    }
    return false;
}

bool ConfigFileFind::FindFile()
{
    Close();
    m_seen.clear();
    GetConfigRelativePath(m_pattern, m_relativePattern, false);
    for (int layer = userLayer; layer <= ownLayer; ++layer) {
        if (StartLayer(layer))
            return true;
    }
    m_layer = ownLayer;
    return false;
}

bool ConfigFileFind::FindNextFile()
{
    if (Continue())
        return true;
    while (m_layer < ownLayer) {
        if (StartLayer(m_layer + 1))
            return true;
    }
    Close();
    return false;
}

void ConfigFileFind::GetFilePath(CString& path) const
{
    path = m_layerFolder + m_current.cFileName;
}

CString ConfigFileFind::GetFilePath() const
{
    CString path;
    GetFilePath(path);
    return path;
}

bool ListConfigSubfolders(const char16_t* folder, std::vector<CString>& names)
{
    if (!folder || !*folder)
        return false;
    ConfigFileFind find(WithTrailingBackslash(folder) + u"*");
    bool any = false;
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (find.IsDirectory() && !find.IsDots()) {
            names.push_back(find.GetFileName());
            any = true;
        }
    }
    return any;
}

bool ConfigFindFiles(const char16_t* folder, std::vector<CString>& list, const char16_t* pattern,
                     const char16_t* prefix, bool stopAtFolders)
{
    if (!folder || !*folder)
        return false;
    const CString base = WithTrailingBackslash(folder);
    CString pre = prefix ? prefix : u"";
    if (!pre.IsEmpty())
        pre = WithTrailingBackslash(pre);
    ConfigFileFind find(base + (pattern ? pattern : u"*"));
    bool found = false;
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (!find.IsDirectory()) {
            list.push_back(pre + find.GetFileName());
            found = true;
        } else if (!find.IsDots()) {
            found = true;
            if (!stopAtFolders)
                ConfigFindFiles(base + find.GetFileName(), list, pattern, pre + find.GetFileName() + u"\\", false);
        }
    }
    return found;
}
