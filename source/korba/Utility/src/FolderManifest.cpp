#include "Utility/FolderManifest.h"

#include "Utility/AppFolders.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FileUtils.h"
#include "Utility/UtilityServices.h"
#include "base/WideCrt.h"
#include "framework/Exceptions.h"

#include <map>
#include <memory>
#include <string>
#include <unordered_map>

namespace {

enum class TriState { undecided, off, on };

struct ManifestState {
    std::unordered_map<std::u16string, std::unique_ptr<ManifestInfo>> records;
    TriState searchSwitch = TriState::undecided;
    TriState found = TriState::undecided;   // on: some manifest was read
};

ManifestState& State()
{
    static ManifestState* state = new ManifestState;   // used at exit too
    return *state;
}

constexpr const char16_t* kExcluded = u"<excluded-files>";
constexpr const char16_t* kIncluded = u"<included-files>";

void ShowManifestError(const char16_t* format, const char16_t* folder)
{
    CString message;
    message.Format(format, folder ? folder : u"");
    GetUtilityServices().AppMessageBox(message, 0 /* MB_OK */);
}

} // namespace

bool ManifestInfo::Hides(const char16_t* name) const
{
    bool listed = false;
    for (const CString& entry : names) {
        if (entry == name) {
            listed = true;
            break;
        }
    }
    return mode == excludeMode ? listed : !listed;
}

CString GetManifestSearchKey()
{
    CString folder;
    GetAppConfigurationFolder(folder);
    CString key;
    key.Format(u"%s-%08X", u"ManifestFileSearch", HashKey(folder.GetString()));
    return key;
}

bool ReadFolderManifest(const char16_t* folder, CString& text)
{
    FileOpsLock lock(FileOpsMutex());
    ManifestState& state = State();
    if (state.searchSwitch == TriState::undecided) {
        const bool on = GetUtilityServices().GetBoolPreference(u"Settings", GetManifestSearchKey(), true);
        state.searchSwitch = on ? TriState::on : TriState::off;
    }
    if (state.searchSwitch == TriState::off)
        return false;
    const CString path = CString(folder ? folder : u"") + kFolderManifestName;
    if (PathExists(path)) {
        try {
            ConfigFile file(path, CFile::modeRead | CFile::shareDenyWrite);
            file.ReadAllText(text, IsConfigurationPath(path));
            state.found = TriState::on;
            return true;
        } catch (CException* e) {
            // An unreadable manifest counts as none.
            e->Delete();
        }
    }
    if (state.found == TriState::undecided)
        state.found = TriState::off;
    return false;
}

void ParseFolderManifest(const char16_t* folderForMessages, const char16_t* text, ManifestInfo& info)
{
    if (!text || !*text)
        return;
    std::vector<CString> lines;
    CString line;
    for (const char16_t* p = text;; ++p) {
        if (!*p || *p == u'\r' || *p == u'\n') {
            const int comment = line.Find(u'#');
            if (comment >= 0)
                line.Truncate(comment);
            line.TrimRight();
            lines.push_back(line);
            line.Empty();
            if (!*p)
                break;
            if (*p == u'\r' && p[1] == u'\n')
                ++p;
        } else {
            line += *p;
        }
    }
    if (lines[0] == kExcluded) {
        info.mode = ManifestInfo::excludeMode;
    } else if (lines[0] == kIncluded) {
        info.mode = ManifestInfo::includeMode;
    } else {
        ShowManifestError(
            u"Error in manifest file \"%s\": must begin with <excluded-files> or <included-files>",
            folderForMessages);
        info.mode = ManifestInfo::excludeMode;
        return;
    }
    const bool automation = GetUtilityServices().IsSilkTestMode();
    for (size_t i = 1; i < lines.size(); ++i) {
        CString name = lines[i];
        if (name.IsEmpty())
            continue;
        if (name == kExcluded || name == kIncluded) {
            ShowManifestError(u"Error in manifest file \"%s\": <excluded-files> and "
                              u"<included-files> can only appear on first line",
                              folderForMessages);
            return;
        }
        if (automation) {
            name.MakeLower();
            if (name.Find(u"silktest") >= 0)
                continue;
        }
        info.names.push_back(name);
    }
}

const ManifestInfo* GetFolderManifest(const char16_t* folder)
{
    const std::u16string key(folder ? folder : u"");
    ManifestState& state = State();
    auto it = state.records.find(key);
    if (it != state.records.end())
        return it->second.get();
    auto record = std::make_unique<ManifestInfo>();
    CString text;
    if (ReadFolderManifest(key.c_str(), text))
        ParseFolderManifest(key.c_str(), text, *record);
    else
        record->mode = ManifestInfo::excludeMode;
    const ManifestInfo* result = record.get();
    state.records.emplace(key, std::move(record));
    return result;
}

bool PathExistsAndListed(const char16_t* path)
{
    if (!path)
        return false;
    const char16_t* slash = wcrt::wcsrchr16(path, u'\\');
    if (slash) {
        const std::u16string folder(path, static_cast<size_t>(slash - path) + 1);
        if (GetFolderManifest(folder.c_str())->Hides(slash + 1))
            return false;
    }
    return PathExists(path);
}

HANDLE FindFirstListedFile(const char16_t* pattern, WIN32_FIND_DATAW* data, const ManifestInfo** info)
{
    if (info)
        *info = nullptr;
    HANDLE search = FindFirstFileW(pattern, data);
    if (search == INVALID_HANDLE_VALUE)
        return search;
    const char16_t* slash = wcrt::wcsrchr16(pattern, u'\\');
    const std::u16string folder = slash ? std::u16string(pattern, size_t(slash - pattern) + 1) : std::u16string();
    const ManifestInfo* manifest = GetFolderManifest(folder.c_str());
    if (info)
        *info = manifest;
    while (manifest->Hides(data->cFileName)) {
        if (!FindNextFileW(search, data)) {
            FindClose(search);
            return INVALID_HANDLE_VALUE;
        }
    }
    return search;
}

bool FindNextListedFile(HANDLE search, WIN32_FIND_DATAW* data, const ManifestInfo* info)
{
    if (!info)
        return false;
    while (FindNextFileW(search, data)) {
        if (!info->Hides(data->cFileName))
            return true;
    }
    return false;
}

void DisableUnusedManifestSearch()
{
    FileOpsLock lock(FileOpsMutex());
    ManifestState& state = State();
    if (state.searchSwitch == TriState::on && state.found == TriState::off)
        GetUtilityServices().WriteBoolPreference(u"Settings", GetManifestSearchKey(), false);
}

void ResetFolderManifestsForTesting()
{
    FileOpsLock lock(FileOpsMutex());
    ManifestState& state = State();
    state.records.clear();
    state.searchSwitch = TriState::undecided;
    state.found = TriState::undecided;
}
