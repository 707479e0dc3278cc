// One place for the facts of the machine the program runs on, as the program sees them.
//
// Everything here has a default worked out from the host (environment, /proc, XDG folders)
// and can be set from code (tests) or from WEBZELL_* environment variables (CI, tools).
// Folder values are internal Windows-form paths ending in a backslash.
#pragma once

#include "base/WinTypes.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

class PlatformConfig {
public:
    // The process-wide configuration. Created on first use from the environment.
    static PlatformConfig& Instance();

    // Re-reads every value from the environment and the host, dropping values set from code.
    void ResetToDefaults();

    // Code pages and languages -------------------------------------------------------------
    UINT AnsiCodePage() const;          // WEBZELL_ACP, default 1252
    void SetAnsiCodePage(UINT cp);
    UINT OemCodePage() const;           // WEBZELL_OEMCP, default 437
    void SetOemCodePage(UINT cp);
    // "en_US" form; WEBZELL_UI_LANGUAGE, else LANGUAGE, LC_ALL, LC_MESSAGES, LANG ("C": en_US)
    std::string UiLanguage() const;
    void SetUiLanguage(const std::string& lang);

    // Path mapping -----------------------------------------------------------------------
    // Drive letter (upper case) -> host folder without trailing slash ("" is the host root).
    // Default: C: -> "/". WEBZELL_DRIVES="D=/mnt/data;E=/media/e" adds more.
    std::map<char16_t, std::string> Drives() const;
    void SetDrive(char16_t letter, const std::string& hostFolder);
    void RemoveDrive(char16_t letter);
    // Host folder under which \\server\share\rest maps to <root>/server/share/rest;
    // empty means UNC paths are unmappable. WEBZELL_UNC_ROOT.
    std::string UncRoot() const;
    void SetUncRoot(const std::string& hostFolder);

    // Folders (internal form, trailing backslash) -----------------------------------------
    std::u16string ProgramFolder() const;       // folder of /proc/self/exe; WEBZELL_PROGRAM_DIR
    void SetProgramFolder(const std::u16string& folder);
    std::u16string RoamingAppDataFolder() const; // $XDG_CONFIG_HOME or ~/.config
    void SetRoamingAppDataFolder(const std::u16string& folder);
    std::u16string AllUsersAppDataFolder() const; // first of $XDG_CONFIG_DIRS, else /etc/xdg
    void SetAllUsersAppDataFolder(const std::u16string& folder);
    std::u16string TempFolder() const;           // $TMPDIR or /tmp
    void SetTempFolder(const std::u16string& folder);
    std::u16string HomeFolder() const;           // $HOME
    void SetHomeFolder(const std::u16string& folder);
    std::u16string DocumentsFolder() const;      // XDG documents folder (user-dirs), else home
    void SetDocumentsFolder(const std::u16string& folder);
    std::u16string DesktopFolder() const;        // XDG desktop folder, else home
    void SetDesktopFolder(const std::u16string& folder);

    // Registry ------------------------------------------------------------------------------
    // Host folder holding one .reg file per hive; empty = keep the registry in memory only.
    // WEBZELL_REGISTRY_DIR, default <roaming>/Webzell/registry.
    std::string RegistryFolder() const;
    void SetRegistryFolder(const std::string& hostFolder);

    // Screen --------------------------------------------------------------------------------
    int ScreenDpi() const;                       // WEBZELL_DPI, default 96
    void SetScreenDpi(int dpi);

    // Clock: wall time in 100-ns units since 1601-01-01 (FILETIME scale). Tests may replace
    // it; nullptr restores the real clock.
    using Clock = std::function<uint64_t()>;
    uint64_t Now() const;
    void SetClock(Clock clock);

private:
    PlatformConfig();
    struct Values;
    mutable std::mutex m_mutex;
    Values* m_values;
};
