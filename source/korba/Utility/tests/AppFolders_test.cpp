#include "Utility/AppFolders.h"

#include "UtilityFakes/FakeUtilityServices.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }

class AppFolders : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetAppFoldersForTesting();
        services.programFolder = u"C:\\Program\\Webzell\\";
        services.userConfigFolder = u"C:\\Users\\u\\Config\\";
    }
    void TearDown() override { ResetAppFoldersForTesting(); }
    FakeUtilityServices services;
};

TEST_F(AppFolders, InstallationAndUserFolders)
{
    using Getter = void (*)(CString&);
    const std::pair<Getter, const char*> cases[] = {
        {GetAppConfigurationFolder, "C:\\Program\\Webzell\\Configuration\\"},
        {GetPatchesFolder, "C:\\Program\\Webzell\\Configuration\\Patches\\"},
        {GetThemesFolder, "C:\\Program\\Webzell\\Configuration\\Themes\\"},
        {GetZeltExtensionsFolder, "C:\\Program\\Webzell\\Configuration\\ZELTExtensions\\"},
        {GetZeltHtmlEngineFolder, "C:\\Program\\Webzell\\Configuration\\ZELT\\ZELTHtmlEngine\\Win\\"},
        {GetLocalizedConfigurationFolder, "C:\\Program\\Webzell\\en_US\\Configuration\\"},
        {GetUserThemesFolder, "C:\\Users\\u\\Config\\Themes\\"},
        {GetUserCodeColoringColorsPath, "C:\\Users\\u\\Config\\CodeColoring\\Colors.xml"},
        {GetColorsBackupPath, "C:\\Users\\u\\Config\\Colors_backup.xml"},
        {GetBootstrapStyleSheetPath,
         "C:\\Users\\u\\Config\\Shared\\LiveEdit\\ResponsiveAssets\\bootstrap\\bundle\\css\\bootstrap.css"},
    };
    for (const auto& [get, expected] : cases) {
        CString out;
        get(out);
        EXPECT_EQ(Utf8(out), expected);
        // Cached: a later change of the base folders does not move them.
        services.programFolder = u"C:\\Moved\\";
        services.userConfigFolder = u"C:\\Moved\\";
        get(out);
        EXPECT_EQ(Utf8(out), expected);
        services.programFolder = u"C:\\Program\\Webzell\\";
        services.userConfigFolder = u"C:\\Users\\u\\Config\\";
    }
    std::string utf8;
    GetAppConfigurationFolderUTF8(utf8);
    EXPECT_EQ(utf8, "C:\\Program\\Webzell\\Configuration\\");

    CString sub;
    GetAppConfigurationSubfolder(u"Commands", sub);
    EXPECT_EQ(Utf8(sub), "C:\\Program\\Webzell\\Configuration\\Commands\\");
    GetAppConfigurationSubfolder(u"Commands\\", sub);
    EXPECT_EQ(Utf8(sub), "C:\\Program\\Webzell\\Configuration\\Commands\\");
}

TEST_F(AppFolders, UnknownBaseFoldersLeaveTheOutputAndRetryLater)
{
    services.programFolder.Empty();
    services.userConfigFolder.Empty();
    CString out(u"kept");
    GetThemesFolder(out);
    EXPECT_EQ(Utf8(out), "kept");
    GetUserThemesFolder(out);
    EXPECT_EQ(Utf8(out), "kept");
    services.programFolder = u"C:\\P\\";
    services.userConfigFolder = u"C:\\U\\";
    GetThemesFolder(out);
    EXPECT_EQ(Utf8(out), "C:\\P\\Configuration\\Themes\\");
    GetUserThemesFolder(out);
    EXPECT_EQ(Utf8(out), "C:\\U\\Themes\\");
}

TEST_F(AppFolders, LocalizedProgramFolderFollowsTheLanguageOnRefresh)
{
    CString out;
    GetLocalizedProgramFolder(out);
    EXPECT_EQ(Utf8(out), "C:\\Program\\Webzell\\en_US\\");
    services.uiLanguageCode = u"ja_JP";
    GetLocalizedProgramFolder(out);
    EXPECT_EQ(Utf8(out), "C:\\Program\\Webzell\\en_US\\");
    GetLocalizedProgramFolder(out, true);
    EXPECT_EQ(Utf8(out), "C:\\Program\\Webzell\\ja_JP\\");
}

TEST_F(AppFolders, ShellFolders)
{
    namespace fs = boost::filesystem;
    PlatformConfig& config = PlatformConfig::Instance();
    const fs::path home = fs::temp_directory_path() / fs::unique_path("util-home-%%%%%%%%");
    fs::create_directories(home / "Desktop");
    const std::u16string homeWin = win::HostPathToWin(home.string()) + u"\\";
    const std::u16string savedHome = config.HomeFolder();
    const std::u16string savedDesktop = config.DesktopFolder();
    const std::u16string savedDocuments = config.DocumentsFolder();
    config.SetHomeFolder(homeWin);
    config.SetDesktopFolder(homeWin + u"Desktop\\");
    config.SetDocumentsFolder(homeWin + u"Documents\\");

    EXPECT_EQ(GetShellFolderPath(kShellProfile, false).GetStdString(), homeWin.substr(0, homeWin.size() - 1));
    EXPECT_TRUE(GetShellFolderPath(kShellDocuments, false).IsEmpty());   // missing
    EXPECT_EQ(GetShellFolderPath(kShellDocuments, true).GetStdString(), homeWin + u"Documents");
    EXPECT_TRUE(fs::is_directory(home / "Documents"));
    EXPECT_TRUE(GetShellFolderPath(kShellRecycleBin, true).IsEmpty());
    EXPECT_TRUE(GetShellFolderPath(8, true).IsEmpty());
    EXPECT_TRUE(GetShellFolderPath(kShellSystem32, false).IsEmpty());

    CStringList desktops;
    EXPECT_NE(GetDesktopFolders(desktops), 0);
    EXPECT_EQ(desktops.GetCount(), 1);

    CString upper(homeWin);
    upper.MakeUpper();
    EXPECT_TRUE(IsInSkyforgeFilesFolder(upper + u"SKYFORGE FILES\\a.htm"));
    EXPECT_TRUE(IsInSkyforgeFilesFolder(CString(homeWin) + u"Skyforge Files\\a.htm"));
    EXPECT_FALSE(IsInSkyforgeFilesFolder(CString(homeWin) + u"Other\\a.htm"));
    EXPECT_FALSE(IsInSkyforgeFilesFolder(nullptr));

    config.SetHomeFolder(savedHome);
    config.SetDesktopFolder(savedDesktop);
    config.SetDocumentsFolder(savedDocuments);
    fs::remove_all(home);
}

class CountingServices : public FakeUtilityServices {
public:
    CString GetProgramFolder() override
    {
        ++programFolderQueries;
        return FakeUtilityServices::GetProgramFolder();
    }
    std::atomic<int> programFolderQueries{0};
};

TEST(AppFoldersThreads, ConfigurationFolderIsComputedOnceWhateverTheThread)
{
    ResetAppFoldersForTesting();
    CountingServices services;
    services.programFolder = u"C:\\P\\";
    std::vector<std::thread> threads;
    std::atomic<int> wrong{0};
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 200; ++i) {
                CString out;
                GetAppConfigurationFolder(out);
                if (out != u"C:\\P\\Configuration\\")
                    ++wrong;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(services.programFolderQueries.load(), 1);
    ResetAppFoldersForTesting();
}

TEST_F(AppFolders, DriveStrings)
{
    PlatformConfig& config = PlatformConfig::Instance();
    config.SetDrive(u'D', "/tmp");
    char16_t buffer[32];
    const int n = GetDriveStrings(32, buffer);
    EXPECT_EQ(n, 8);
    EXPECT_EQ(std::u16string(buffer, 9), std::u16string(u"C:\\\0D:\\\0\0", 9));
    EXPECT_EQ(GetDriveStrings(6, buffer), 4);   // only whole entries that fit
    EXPECT_EQ(std::u16string(buffer, 5), std::u16string(u"C:\\\0\0", 5));
    config.RemoveDrive(u'D');
}

} // namespace
