#include "base/PlatformConfig.h"

#include "base/PathMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Sets environment variables for one test and restores them afterwards, then re-reads the
// configuration so later tests see the real environment again.
class EnvGuard {
public:
    void Set(const char* name, const char* value)
    {
        const char* old = getenv(name);
        m_saved.push_back({name, old ? std::string(old) : std::string(), old != nullptr});
        if (value) {
            setenv(name, value, 1);
        } else {
            unsetenv(name);
        }
    }
    ~EnvGuard()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->existed) {
                setenv(it->name.c_str(), it->value.c_str(), 1);
            } else {
                unsetenv(it->name.c_str());
            }
        }
        PlatformConfig::Instance().ResetToDefaults();
    }

private:
    struct Saved {
        std::string name, value;
        bool existed;
    };
    std::vector<Saved> m_saved;
};

std::filesystem::path MakeTempFolder()
{
    std::string pattern = (std::filesystem::temp_directory_path() / "cfgtest-XXXXXX").string();
    return mkdtemp(pattern.data());
}

TEST(PlatformConfig, DefaultsFromTheEnvironment)
{
    const auto tmp = MakeTempFolder();
    std::filesystem::create_directories(tmp / "cfg");
    {
        std::ofstream dirs(tmp / "cfg" / "user-dirs.dirs");
        dirs << "# written by xdg-user-dirs-update\n"
             << "XDG_DESKTOP_DIR=\"$HOME/Schreibtisch\"\n"
             << "XDG_DOCUMENTS_DIR=\"$HOME/\"\n";
    }
    EnvGuard env;
    const std::string home = (tmp / "home").string();
    const std::string cfg = (tmp / "cfg").string();
    env.Set("HOME", home.c_str());
    env.Set("XDG_CONFIG_HOME", cfg.c_str());
    env.Set("XDG_CONFIG_DIRS", "/etc/xdg-a:/etc/xdg-b");
    env.Set("XDG_DOCUMENTS_DIR", nullptr);
    env.Set("XDG_DESKTOP_DIR", nullptr);
    env.Set("TMPDIR", "/var/tmp/");
    env.Set("WEBZELL_ACP", "1251");
    env.Set("WEBZELL_OEMCP", "866");
    env.Set("WEBZELL_UI_LANGUAGE", "de_DE.UTF-8");
    env.Set("WEBZELL_DRIVES", "d=/mnt/data/;E=/media/e;bad;F=relative");
    env.Set("WEBZELL_UNC_ROOT", "/srv/unc/");
    env.Set("WEBZELL_PROGRAM_DIR", "/mnt/data/prog");
    env.Set("WEBZELL_REGISTRY_DIR", nullptr);
    env.Set("WEBZELL_DPI", "144");

    PlatformConfig& c = PlatformConfig::Instance();
    c.ResetToDefaults();
    EXPECT_EQ(c.AnsiCodePage(), 1251u);
    EXPECT_EQ(c.OemCodePage(), 866u);
    EXPECT_EQ(c.UiLanguage(), "de_DE");
    const std::map<char16_t, std::string> drives{{u'C', ""}, {u'D', "/mnt/data"}, {u'E', "/media/e"}};
    EXPECT_EQ(c.Drives(), drives);
    EXPECT_EQ(c.UncRoot(), "/srv/unc");
    // A folder under a mapped drive lands on that drive, the rest on C:.
    EXPECT_EQ(c.ProgramFolder(), u"D:\\prog\\");
    EXPECT_EQ(c.TempFolder(), u"C:\\var\\tmp\\");
    EXPECT_EQ(c.AllUsersAppDataFolder(), u"C:\\etc\\xdg-a\\");
    const std::u16string tmpWin = [&] {
        std::u16string s = u"C:";
        for (char ch : tmp.string()) s.push_back(ch == '/' ? u'\\' : char16_t(ch));
        return s;
    }();
    EXPECT_EQ(c.HomeFolder(), tmpWin + u"\\home\\");
    EXPECT_EQ(c.RoamingAppDataFolder(), tmpWin + u"\\cfg\\");
    EXPECT_EQ(c.DesktopFolder(), tmpWin + u"\\home\\Schreibtisch\\");
    EXPECT_EQ(c.DocumentsFolder(), tmpWin + u"\\home\\");  // user-dirs names the home itself
    EXPECT_EQ(c.RegistryFolder(), cfg + "/Webzell/registry");
    EXPECT_EQ(c.ScreenDpi(), 144);

    std::filesystem::remove_all(tmp);
}

TEST(PlatformConfig, BadOrMissingValuesFallBack)
{
    EnvGuard env;
    env.Set("WEBZELL_ACP", "12x");
    env.Set("WEBZELL_OEMCP", "1200");  // not a page the converters take
    env.Set("WEBZELL_UI_LANGUAGE", nullptr);
    env.Set("LANGUAGE", nullptr);
    env.Set("LC_ALL", "C");
    env.Set("LC_MESSAGES", nullptr);
    env.Set("LANG", nullptr);
    env.Set("WEBZELL_DRIVES", nullptr);
    env.Set("WEBZELL_UNC_ROOT", "relative/path");
    env.Set("WEBZELL_DPI", "0");
    env.Set("WEBZELL_PROGRAM_DIR", nullptr);
    env.Set("TMPDIR", nullptr);

    PlatformConfig& c = PlatformConfig::Instance();
    c.ResetToDefaults();
    EXPECT_EQ(c.AnsiCodePage(), 1252u);
    EXPECT_EQ(c.OemCodePage(), 437u);
    EXPECT_EQ(c.UiLanguage(), "en_US");
    EXPECT_EQ(c.Drives().size(), 1u);
    EXPECT_EQ(c.UncRoot(), "");
    EXPECT_EQ(c.ScreenDpi(), 96);
    EXPECT_EQ(c.TempFolder(), u"C:\\tmp\\");

    // The program folder is the folder of this test executable.
    char exe[4096];
    ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    std::string folder(exe, size_t(n));
    folder.resize(folder.rfind('/'));
    std::u16string expected = u"C:";
    for (char ch : folder) expected.push_back(ch == '/' ? u'\\' : char16_t(ch));
    expected += u"\\";
    EXPECT_EQ(c.ProgramFolder(), expected);
}

TEST(PlatformConfig, FolderNamesUseThePathMappingEscapes)
{
    // Host folder names may hold characters a Windows name cannot, or bytes that are not
    // UTF-8; the internal form escapes them so it maps back to the very same folder.
    EnvGuard env;
    env.Set("TMPDIR", "/tmp/a:b*c/\xFF\xFEx//");
    env.Set("WEBZELL_DRIVES", nullptr);
    PlatformConfig& c = PlatformConfig::Instance();
    c.ResetToDefaults();
    EXPECT_EQ(c.TempFolder(), u"C:\\tmp\\a\xF03A" u"b\xF02A" u"c\\\xDCFF\xDCFEx\\");
    std::string host;
    ASSERT_TRUE(win::WinPathToHost(c.TempFolder(), host));
    EXPECT_EQ(host, "/tmp/a:b*c/\xFF\xFEx/");
}

TEST(PlatformConfig, ValuesSetFromCode)
{
    EnvGuard env;
    PlatformConfig& c = PlatformConfig::Instance();
    c.SetProgramFolder(u"C:\\Program Files\\Webzell");
    EXPECT_EQ(c.ProgramFolder(), u"C:\\Program Files\\Webzell\\");
    c.SetDrive(u'x', "/data/x/");
    EXPECT_EQ(c.Drives().at(u'X'), "/data/x");
    c.RemoveDrive(u'X');
    EXPECT_EQ(c.Drives().count(u'X'), 0u);
    c.SetDrive(u'1', "/nope");
    EXPECT_EQ(c.Drives().count(u'1'), 0u);
    c.SetUiLanguage("fr_FR.UTF-8@euro");
    EXPECT_EQ(c.UiLanguage(), "fr_FR");
    c.SetRegistryFolder("");
    EXPECT_EQ(c.RegistryFolder(), "");  // memory only
    c.SetUncRoot("/");
    EXPECT_EQ(c.UncRoot(), "/");

    c.SetClock([] { return uint64_t(132000000000000000ULL); });
    EXPECT_EQ(c.Now(), 132000000000000000ULL);
    c.SetClock(nullptr);
    // The real clock: after 2020-01-01 (132223104000000000) in FILETIME units.
    EXPECT_GT(c.Now(), 132223104000000000ULL);

    c.SetProgramFolder(u"C:\\changed\\");
    c.ResetToDefaults();
    EXPECT_NE(c.ProgramFolder(), u"C:\\changed\\");
}

TEST(PlatformConfig, ConcurrentReadersAndWriters)
{
    EnvGuard env;
    PlatformConfig& c = PlatformConfig::Instance();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&c, t] {
            for (int i = 0; i < 2000; ++i) {
                if (t == 0) {
                    c.SetTempFolder(i % 2 ? u"C:\\a" : u"C:\\bb");
                    c.SetDrive(u'Q', i % 2 ? "/q1" : "/q22");
                } else {
                    const std::u16string f = c.TempFolder();
                    EXPECT_TRUE(f == u"C:\\a\\" || f == u"C:\\bb\\" || f.size() > 3);
                    (void)c.Drives();
                    (void)c.Now();
                }
            }
        });
    }
    for (auto& th : threads) th.join();
}

} // namespace
