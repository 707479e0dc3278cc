#include "Utility/AppFolders.h"

#include "Utility/FileUtils.h"
#include "Utility/UtilityServices.h"
#include "Fundament/Transcoder.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <mutex>

namespace {

struct FolderCache {
    std::mutex mutex;   // the lock-free caches of single-threaded callers, made safe to share
    CString configuration;   // guarded by FileOpsMutex
    std::string configurationUtf8;
    CString localizedProgram;
    CString patches, themes, zeltExtensions, zeltHtmlEngine;
    CString userThemes, codeColoringColors, colorsBackup, bootstrap;
};

FolderCache& Cache()
{
    static FolderCache* cache = new FolderCache;   // also usable during exit
    return *cache;
}

CString ProgramFolder() { return GetUtilityServices().GetProgramFolder(); }

CString UserConfigFolder()
{
    CString folder;
    if (!GetUtilityServices().GetUserConfigFolder(folder))
        folder.Empty();
    return folder;
}

// Fills 'cached' once from base + suffix; copies it out when known.
void CachedBelow(CString& cached, const CString& base, const char16_t* suffix, CString& out)
{
    std::lock_guard<std::mutex> lock(Cache().mutex);
    if (cached.IsEmpty()) {
        if (base.IsEmpty())
            return;
        cached = base + suffix;
    }
    out = cached;
}

void BelowConfiguration(CString FolderCache::*member, const char16_t* suffix, CString& out)
{
    CString configuration;
    GetAppConfigurationFolder(configuration);
    CachedBelow(Cache().*member, configuration, suffix, out);
}

void BelowUserFolder(CString FolderCache::*member, const char16_t* suffix, CString& out)
{
    CString& cached = Cache().*member;
    {
        std::lock_guard<std::mutex> lock(Cache().mutex);
        if (!cached.IsEmpty()) {
            out = cached;
            return;
        }
    }
    CachedBelow(cached, UserConfigFolder(), suffix, out);
}

CString WithoutTrailingBackslash(std::u16string folder)
{
    while (folder.size() > 3 && folder.back() == u'\\')
        folder.pop_back();
    return CString(folder);
}

} // namespace

void GetAppConfigurationFolder(CString& out)
{
    FileOpsLock lock(FileOpsMutex());
    FolderCache& cache = Cache();
    if (cache.configuration.IsEmpty()) {
        const CString program = ProgramFolder();
        if (program.IsEmpty())
            return;
        cache.configuration = program + u"Configuration\\";
    }
    out = cache.configuration;
}

void GetAppConfigurationFolderUTF8(std::string& out)
{
    CString folder;
    GetAppConfigurationFolder(folder);
    if (folder.IsEmpty())
        return;
    std::lock_guard<std::mutex> lock(Cache().mutex);
    if (Cache().configurationUtf8.empty())
        Cache().configurationUtf8 = VX::Transcoder::asUTF8(folder.GetStdString());
    out = Cache().configurationUtf8;
}

void GetAppConfigurationSubfolder(const char16_t* name, CString& out)
{
    CString folder;
    GetAppConfigurationFolder(folder);
    if (folder.IsEmpty())
        return;
    folder += name ? name : u"";
    if (folder[folder.GetLength() - 1] != u'\\')
        folder += u'\\';
    out = folder;
}

void GetLocalizedProgramFolder(CString& out, bool refresh)
{
    FolderCache& cache = Cache();
    {
        std::lock_guard<std::mutex> lock(cache.mutex);
        if (refresh)
            cache.localizedProgram.Empty();
        if (!cache.localizedProgram.IsEmpty()) {
            out = cache.localizedProgram;
            return;
        }
    }
    const CString program = ProgramFolder();
    if (program.IsEmpty())
        return;
    const CString folder = program + GetUtilityServices().GetUILanguageCode() + u"\\";
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.localizedProgram = folder;
    out = folder;
}

void GetLocalizedConfigurationFolder(CString& out)
{
    CString folder;
    GetLocalizedProgramFolder(folder);
    if (!folder.IsEmpty())
        out = folder + u"Configuration\\";
}

void GetPatchesFolder(CString& out) { BelowConfiguration(&FolderCache::patches, u"Patches\\", out); }
void GetThemesFolder(CString& out) { BelowConfiguration(&FolderCache::themes, u"Themes\\", out); }

void GetZeltExtensionsFolder(CString& out)
{
    BelowConfiguration(&FolderCache::zeltExtensions, u"ZELTExtensions\\", out);
}

void GetZeltHtmlEngineFolder(CString& out)
{
    BelowConfiguration(&FolderCache::zeltHtmlEngine, u"ZELT\\ZELTHtmlEngine\\Win\\", out);
}

void GetUserThemesFolder(CString& out) { BelowUserFolder(&FolderCache::userThemes, u"Themes\\", out); }

void GetUserCodeColoringColorsPath(CString& out)
{
    BelowUserFolder(&FolderCache::codeColoringColors, u"CodeColoring\\Colors.xml", out);
}

void GetColorsBackupPath(CString& out)
{
    BelowUserFolder(&FolderCache::colorsBackup, u"Colors_backup.xml", out);
}

void GetBootstrapStyleSheetPath(CString& out)
{
    BelowUserFolder(&FolderCache::bootstrap,
                    u"Shared\\LiveEdit\\ResponsiveAssets\\bootstrap\\bundle\\css\\bootstrap.css", out);
}

CString GetShellFolderPath(int kind, bool create)
{
    PlatformConfig& config = PlatformConfig::Instance();
    std::u16string folder;
    switch (kind) {
    case kShellProgramFiles: {
        // The folder the installation was put into: the program folder's parent.
        std::u16string program = ProgramFolder().GetStdString();
        while (!program.empty() && program.back() == u'\\')
            program.pop_back();
        const size_t slash = program.rfind(u'\\');
        if (slash != std::u16string::npos && slash > 2)
            folder = program.substr(0, slash);
        break;
    }
    case kShellDocuments: folder = config.DocumentsFolder(); break;
    case kShellDesktop: folder = config.DesktopFolder(); break;
    case kShellProfile: folder = config.HomeFolder(); break;
    case kShellRoamingAppData: folder = config.RoamingAppDataFolder(); break;
    case kShellCommonAppData: folder = win::HostPathToWin("/var/lib"); break;
    default: break;   // no 32-bit system folder; the recycle bin is virtual
    }
    CString path = WithoutTrailingBackslash(folder);
    if (!path.IsEmpty() && !PathExists(path) && create)
        CreateDirectoryLongPath(path);
    if (path.IsEmpty() || !PathExists(path)) {
        path.Empty();
        if (kind == kShellProgramFiles) {
            CString fallback;
            if (fallback.LoadString(10092) && !fallback.IsEmpty() && PathExists(fallback))
                path = fallback;
        }
    }
    return path;
}

int GetDesktopFolders(CStringList& folders)
{
    int found = 0;
    const CString user = GetShellFolderPath(kShellDesktop, false);
    if (!user.IsEmpty()) {
        folders.AddTail(user);
        ++found;
    }
    // There is no desktop shared by all users here.
    return found;
}

int GetDriveStrings(int bufferLength, char16_t* buffer)
{
    if (!buffer || bufferLength <= 0)
        return 0;
    int used = 0;
    for (const auto& drive : PlatformConfig::Instance().Drives()) {
        const char16_t root[4] = {drive.first, u':', u'\\', 0};
        if (used + 4 >= bufferLength)
            break;
        for (char16_t c : root)
            buffer[used++] = c;
    }
    buffer[used] = 0;
    return used;
}

bool IsInSkyforgeFilesFolder(const char16_t* path)
{
    if (!path)
        return false;
    const CString profile = GetShellFolderPath(kShellProfile, false);
    if (profile.IsEmpty())
        return false;
    const CString folder = profile + u"\\Skyforge Files";
    return wcrt::wcsnicmp16(path, folder, static_cast<size_t>(folder.GetLength())) == 0;
}

void ResetAppFoldersForTesting()
{
    FileOpsLock fileLock(FileOpsMutex());
    FolderCache& cache = Cache();
    std::lock_guard<std::mutex> lock(cache.mutex);
    cache.configuration.Empty();
    cache.configurationUtf8.clear();
    cache.localizedProgram.Empty();
    for (CString* s : {&cache.patches, &cache.themes, &cache.zeltExtensions, &cache.zeltHtmlEngine,
                       &cache.userThemes, &cache.codeColoringColors, &cache.colorsBackup,
                       &cache.bootstrap})
        s->Empty();
}
