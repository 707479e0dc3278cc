// Listing a configuration folder over its layers: the user's files first, then those of the
// all-users and localised copies, then the shared folder's, each name once (case ignored),
// without the items the user deleted. Patterns are built on the shared folder, for example
// the shared folder followed by "Commands\*.htm".
#pragma once

#include "base/FileApi.h"
#include "framework/CString.h"

#include <string>

struct ManifestInfo;
#include <unordered_set>
#include <vector>

class ConfigFileFind {
public:
    ConfigFileFind();
    explicit ConfigFileFind(const char16_t* pattern);
    ~ConfigFileFind();
    ConfigFileFind(const ConfigFileFind&) = delete;
    ConfigFileFind& operator=(const ConfigFileFind&) = delete;

    void Start(const char16_t* pattern);
    bool FindFile();
    bool FindNextFile();
    void GetFilePath(CString& path) const;
    CString GetFilePath() const;
    void Close();

    // The current match (attributes, times, size, name).
    const WIN32_FIND_DATAW& GetFindData() const { return m_current; }
    bool IsDirectory() const { return (m_current.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
    bool IsDots() const;
    CString GetFileName() const { return CString(m_current.cFileName); }
    int GetLayer() const { return m_layer; }

    enum Layer { userLayer = 0, allUsersLayer = 1, localizedLayer = 2, ownLayer = 3 };

private:
    bool Accept(const CString& folder, const WIN32_FIND_DATAW& data);
    // Opens the search of a layer and moves to its first accepted match.
    bool StartLayer(int layer);
    // The next accepted match of the open search; closes it when exhausted.
    bool Continue();
    bool LayerFolder(int layer, CString& folder) const;

    CString m_pattern;
    CString m_folder;
    CString m_relativePattern;
    int m_layer = ownLayer;
    CString m_layerPattern;
    CString m_layerFolder;
    WIN32_FIND_DATAW m_current{};
    WIN32_FIND_DATAW m_work{};
    std::unordered_set<std::u16string> m_seen;
    HANDLE m_find = INVALID_HANDLE_VALUE;
    const ManifestInfo* m_manifest = nullptr;   // of the pattern's own folder
};

// The names of the subfolders of a folder (over its layers).
bool ListConfigSubfolders(const char16_t* folder, std::vector<CString>& names);
// Files matching the pattern, as prefix + name; folders matching it are searched in turn
// unless stopAtFolders is set (then they only count as found).
bool ConfigFindFiles(const char16_t* folder, std::vector<CString>& list, const char16_t* pattern,
                     const char16_t* prefix, bool stopAtFolders);
