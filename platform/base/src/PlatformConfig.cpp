#include "base/PlatformConfig.h"

#include "PathNames.h"
#include "base/CodePage.h"
#include "base/Time.h"
#include "base/WideCrt.h"

#include <pwd.h>
#include <time.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <string_view>
#include <vector>

namespace {

constexpr UINT kDefaultAcp = 1252;
constexpr UINT kDefaultOemCp = 437;
constexpr int kDefaultDpi = 96;

std::string Env(const char* name)
{
    const char* v = getenv(name);
    return v ? std::string(v) : std::string();
}

// Removes trailing slashes, keeping "" for the root itself.
std::string TrimSlashes(std::string path)
{
    while (!path.empty() && path.back() == '/') path.pop_back();
    return path;
}

// As TrimSlashes, but the root stays "/" where an empty value would mean "none".
std::string FolderOrRoot(const std::string& path)
{
    std::string trimmed = TrimSlashes(path);
    return trimmed.empty() ? std::string("/") : trimmed;
}

bool ParseUnsigned(const std::string& text, unsigned long& out)
{
    if (text.empty()) return false;
    for (char c : text)
        if (c < '0' || c > '9') return false;
    errno = 0;
    unsigned long v = strtoul(text.c_str(), nullptr, 10);
    if (errno == ERANGE) return false;
    out = v;
    return true;
}

std::string HomeFromPasswd()
{
    struct passwd pw {};
    struct passwd* result = nullptr;
    std::vector<char> buf(16384);
    if (getpwuid_r(getuid(), &pw, buf.data(), buf.size(), &result) == 0 && result && pw.pw_dir)
        return pw.pw_dir;
    return "/";
}

// Reads XDG_<NAME>_DIR from the user-dirs file ("$HOME/Documents" form). Empty when unset.
std::string XdgUserDir(const std::string& configHome, const std::string& home, const char* name)
{
    const std::string key = std::string("XDG_") + name + "_DIR";
    std::string fromEnv = Env(key.c_str());
    if (!fromEnv.empty() && fromEnv[0] == '/') return TrimSlashes(fromEnv);
    std::ifstream in(configHome + "/user-dirs.dirs");
    std::string line;
    while (std::getline(in, line)) {
        if (line.compare(0, key.size(), key) != 0 || line.size() <= key.size() || line[key.size()] != '=')
            continue;
        std::string value = line.substr(key.size() + 1);
        if (value.size() >= 2 && value.front() == '"' && value.back() == '"')
            value = value.substr(1, value.size() - 2);
        if (value.compare(0, 5, "$HOME") == 0) value = home + value.substr(5);
        if (value.empty() || value[0] != '/') return std::string();
        value = TrimSlashes(value);
        // The file names the home folder itself when the user has no such folder.
        return value == TrimSlashes(home) ? std::string() : value;
    }
    return std::string();
}

std::string ExecutableFolder()
{
    std::vector<char> buf(4096);
    for (;;) {
        ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size());
        if (n < 0) return std::string();
        if (size_t(n) < buf.size()) {
            std::string path(buf.data(), size_t(n));
            size_t slash = path.rfind('/');
            return slash == std::string::npos ? std::string() : path.substr(0, slash);
        }
        buf.resize(buf.size() * 2);
    }
}

std::string NormaliseLanguage(std::string lang)
{
    // "de_DE.UTF-8@euro" -> "de_DE"; the C locale means the program's own language.
    size_t cut = lang.find_first_of(".@:");
    if (cut != std::string::npos) lang.resize(cut);
    if (lang.empty() || lang == "C" || lang == "POSIX") return "en_US";
    return lang;
}

std::u16string WithTrailingBackslash(std::u16string folder)
{
    if (folder.empty() || folder.back() != u'\\') folder.push_back(u'\\');
    return folder;
}

uint64_t RealClock()
{
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return wintime::ToTicks(wintime::TimespecToFileTime(ts));
}

} // namespace

struct PlatformConfig::Values {
    UINT acp = kDefaultAcp;
    UINT oemcp = kDefaultOemCp;
    std::string uiLanguage;
    std::map<char16_t, std::string> drives;
    std::string uncRoot;
    std::u16string programFolder;
    std::u16string roaming;
    std::u16string allUsers;
    std::u16string temp;
    std::u16string home;
    std::u16string documents;
    std::u16string desktop;
    std::string registryFolder;
    int dpi = kDefaultDpi;
    Clock clock;

    // Host folder -> internal folder through the drive table: the drive whose host folder is
    // the longest prefix wins; anything else lands on the drive mapped to the host root.
    std::u16string HostFolderToWin(const std::string& hostFolder) const
    {
        std::string host = TrimSlashes(hostFolder);
        char16_t best = 0;
        size_t bestLen = 0;
        bool found = false;
        for (const auto& [letter, root] : drives) {
            const bool matches = root.empty()
                || (host.compare(0, root.size(), root) == 0
                    && (host.size() == root.size() || host[root.size()] == '/'));
            if (matches && (!found || root.size() > bestLen)) {
                best = letter;
                bestLen = root.size();
                found = true;
            }
        }
        if (!found) {
            best = u'C';
            bestLen = 0;
        }
        std::u16string out;
        out.push_back(best);
        out.push_back(u':');
        // Name by name, with the same escapes as the path mapping (characters Windows forbids
        // in names, bytes that are not UTF-8), so the folder maps back to the same host folder.
        const std::string_view rest = std::string_view(host).substr(bestLen);
        size_t start = 0;
        while (start < rest.size()) {
            size_t slash = rest.find('/', start);
            if (slash == std::string_view::npos) slash = rest.size();
            if (slash > start) {
                out.push_back(u'\\');
                out += win::detail::HostNameToWin(rest.substr(start, slash - start));
            }
            start = slash + 1;
        }
        return WithTrailingBackslash(out);
    }

    void LoadDefaults()
    {
        unsigned long n = 0;
        // A page the converters cannot serve would turn every narrow text empty.
        acp = ParseUnsigned(Env("WEBZELL_ACP"), n) && n < 65536 && IsValidCodePage(UINT(n)) ? UINT(n) : kDefaultAcp;
        oemcp = ParseUnsigned(Env("WEBZELL_OEMCP"), n) && n < 65536 && IsValidCodePage(UINT(n)) ? UINT(n)
                                                                                             : kDefaultOemCp;

        std::string lang = Env("WEBZELL_UI_LANGUAGE");
        for (const char* var : {"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"}) {
            if (!lang.empty()) break;
            lang = Env(var);
        }
        uiLanguage = NormaliseLanguage(lang);

        drives.clear();
        drives[u'C'] = "";
        const std::string driveList = Env("WEBZELL_DRIVES");
        size_t pos = 0;
        while (pos <= driveList.size()) {
            size_t end = driveList.find(';', pos);
            if (end == std::string::npos) end = driveList.size();
            std::string item = driveList.substr(pos, end - pos);
            pos = end + 1;
            if (item.size() >= 3 && item[1] == '=' && isalpha(static_cast<unsigned char>(item[0]))
                && item[2] == '/') {
                drives[char16_t(toupper(static_cast<unsigned char>(item[0])))] = TrimSlashes(item.substr(2));
            }
        }

        const std::string unc = Env("WEBZELL_UNC_ROOT");
        uncRoot = !unc.empty() && unc[0] == '/' ? FolderOrRoot(unc) : std::string();

        std::string homeHost = Env("HOME");
        if (homeHost.empty() || homeHost[0] != '/') homeHost = HomeFromPasswd();
        homeHost = TrimSlashes(homeHost);

        std::string programHost = Env("WEBZELL_PROGRAM_DIR");
        if (programHost.empty() || programHost[0] != '/') programHost = ExecutableFolder();

        std::string configHome = Env("XDG_CONFIG_HOME");
        if (configHome.empty() || configHome[0] != '/') configHome = homeHost + "/.config";
        configHome = TrimSlashes(configHome);

        std::string allUsersHost = "/etc/xdg";
        const std::string dirs = Env("XDG_CONFIG_DIRS");
        if (!dirs.empty() && dirs[0] == '/') allUsersHost = TrimSlashes(dirs.substr(0, dirs.find(':')));

        std::string tempHost = Env("TMPDIR");
        if (tempHost.empty() || tempHost[0] != '/') tempHost = "/tmp";

        std::string documentsHost = XdgUserDir(configHome, homeHost, "DOCUMENTS");
        std::string desktopHost = XdgUserDir(configHome, homeHost, "DESKTOP");

        programFolder = HostFolderToWin(programHost);
        roaming = HostFolderToWin(configHome);
        allUsers = HostFolderToWin(allUsersHost);
        temp = HostFolderToWin(tempHost);
        home = HostFolderToWin(homeHost);
        documents = HostFolderToWin(documentsHost.empty() ? homeHost : documentsHost);
        desktop = HostFolderToWin(desktopHost.empty() ? homeHost : desktopHost);

        const std::string regEnv = Env("WEBZELL_REGISTRY_DIR");
        registryFolder = !regEnv.empty() && regEnv[0] == '/' ? TrimSlashes(regEnv)
                                                             : configHome + "/Webzell/registry";

        dpi = ParseUnsigned(Env("WEBZELL_DPI"), n) && n >= 24 && n <= 2400 ? int(n) : kDefaultDpi;
        clock = nullptr;
    }
};

PlatformConfig& PlatformConfig::Instance()
{
    // Never destroyed: code running from static destructors may still ask for the clock.
    static PlatformConfig* instance = new PlatformConfig();
    return *instance;
}

PlatformConfig::PlatformConfig() : m_values(new Values())
{
    m_values->LoadDefaults();
}

void PlatformConfig::ResetToDefaults()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->LoadDefaults();
}

UINT PlatformConfig::AnsiCodePage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->acp;
}

void PlatformConfig::SetAnsiCodePage(UINT cp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->acp = cp;
}

UINT PlatformConfig::OemCodePage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->oemcp;
}

void PlatformConfig::SetOemCodePage(UINT cp)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->oemcp = cp;
}

std::string PlatformConfig::UiLanguage() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->uiLanguage;
}

void PlatformConfig::SetUiLanguage(const std::string& lang)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->uiLanguage = NormaliseLanguage(lang);
}

std::map<char16_t, std::string> PlatformConfig::Drives() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->drives;
}

void PlatformConfig::SetDrive(char16_t letter, const std::string& hostFolder)
{
    if (letter >= u'a' && letter <= u'z') letter = char16_t(letter - 32);
    if (letter < u'A' || letter > u'Z') return;
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->drives[letter] = TrimSlashes(hostFolder);
}

void PlatformConfig::RemoveDrive(char16_t letter)
{
    if (letter >= u'a' && letter <= u'z') letter = char16_t(letter - 32);
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->drives.erase(letter);
}

std::string PlatformConfig::UncRoot() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->uncRoot;
}

void PlatformConfig::SetUncRoot(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->uncRoot = hostFolder.empty() ? std::string() : FolderOrRoot(hostFolder);
}

#define WEBZELL_FOLDER_PROPERTY(Getter, Setter, field)            \
    std::u16string PlatformConfig::Getter() const                 \
    {                                                             \
        std::lock_guard<std::mutex> lock(m_mutex);                \
        return m_values->field;                                   \
    }                                                             \
    void PlatformConfig::Setter(const std::u16string& folder)     \
    {                                                             \
        std::lock_guard<std::mutex> lock(m_mutex);                \
        m_values->field = WithTrailingBackslash(folder);          \
    }

WEBZELL_FOLDER_PROPERTY(ProgramFolder, SetProgramFolder, programFolder)
WEBZELL_FOLDER_PROPERTY(RoamingAppDataFolder, SetRoamingAppDataFolder, roaming)
WEBZELL_FOLDER_PROPERTY(AllUsersAppDataFolder, SetAllUsersAppDataFolder, allUsers)
WEBZELL_FOLDER_PROPERTY(TempFolder, SetTempFolder, temp)
WEBZELL_FOLDER_PROPERTY(HomeFolder, SetHomeFolder, home)
WEBZELL_FOLDER_PROPERTY(DocumentsFolder, SetDocumentsFolder, documents)
WEBZELL_FOLDER_PROPERTY(DesktopFolder, SetDesktopFolder, desktop)
#undef WEBZELL_FOLDER_PROPERTY

std::string PlatformConfig::RegistryFolder() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->registryFolder;
}

void PlatformConfig::SetRegistryFolder(const std::string& hostFolder)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->registryFolder = hostFolder.empty() ? std::string() : FolderOrRoot(hostFolder);
}

int PlatformConfig::ScreenDpi() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_values->dpi;
}

void PlatformConfig::SetScreenDpi(int dpi)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->dpi = dpi > 0 ? dpi : kDefaultDpi;
}

uint64_t PlatformConfig::Now() const
{
    Clock clock;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        clock = m_values->clock;
    }
    // Called outside the lock: a test clock may itself read the configuration.
    return clock ? clock() : RealClock();
}

void PlatformConfig::SetClock(Clock clock)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_values->clock = std::move(clock);
}
