#include "Utility/UtilityServices.h"

#include "TestFolder.h"
#include "base/PlatformConfig.h"
#include "base/Profile.h"
#include "base/Registry.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <string>

namespace {

bool TestStrings(HINSTANCE, UINT id, std::u16string& text)
{
    switch (id) {
    case 437: text = u"en_US"; return true;
    case 3070: text = u"Configuration"; return true;
    default: return false;
    }
}

class DefaultServices : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformConfig::Instance().SetRegistryFolder("");   // in memory
        win::ResetRegistry();
    }
    void TearDown() override
    {
        SetStringResourceLoader(nullptr);
        win::ResetRegistry();
        PlatformConfig::Instance().ResetToDefaults();
    }
};

TEST_F(DefaultServices, PreferencesLiveInTheApplicationProfile)
{
    UtilityServices& services = GetUtilityServices();
    EXPECT_TRUE(services.GetBoolPreference(u"Settings", u"Flag", true));
    EXPECT_FALSE(services.GetBoolPreference(u"Settings", u"Flag", false));
    services.WriteBoolPreference(u"Settings", u"Flag", false);
    EXPECT_EQ(AppProfile::Instance().GetProfileStringW(u"Settings", u"Flag"), u"FALSE");
    EXPECT_FALSE(services.GetBoolPreference(u"Settings", u"Flag", true));
    AppProfile::Instance().WriteProfileStringW(u"Settings", u"Flag", u"true");
    EXPECT_TRUE(services.GetBoolPreference(u"Settings", u"Flag", false));

    EXPECT_EQ(services.GetURLEncodingPreference(), 0);
    AppProfile::Instance().WriteProfileIntW(u"HTML Preferences", u"Encode Special Characters in URLs", 2);
    EXPECT_EQ(services.GetURLEncodingPreference(), 2);
}

TEST_F(DefaultServices, UserConfigurationFolderIsNamedByTheResourcesAndCreated)
{
    UtilityServices services;
    TestFolder roaming;
    PlatformConfig::Instance().SetRoamingAppDataFolder(roaming.win);
    CString folder;
    EXPECT_FALSE(services.GetUserConfigFolder(folder));   // no resources: no folder names

    SetStringResourceLoader(TestStrings);
    ASSERT_TRUE(services.GetUserConfigFolder(folder));
    EXPECT_EQ(folder.GetStdString(), roaming.win + u"Korvane\\Webzell QJ 2017\\en_US\\Configuration\\");
    EXPECT_TRUE(boost::filesystem::is_directory(roaming.Host("Korvane/Webzell QJ 2017/en_US/Configuration")));
    EXPECT_EQ(services.GetUILanguageCode().GetStdString(), u"en_US");
}

TEST_F(DefaultServices, NoSiteNoMarkupNoEncoder)
{
    UtilityServices& services = GetUtilityServices();
    CString root;
    EXPECT_FALSE(services.GetSiteRootFolderForFile(u"C:\\x\\a.htm", root));
    EXPECT_EQ(services.GetSiteLinksRelativeTo(u"C:\\x\\a.htm"), 1);
    EXPECT_TRUE(services.GetSiteHTTPAddressForFile(u"C:\\x\\a.htm").IsEmpty());
    CString out;
    EXPECT_EQ(MatchServerMarkupAt(u"<?php ?>", out, 0), -1);
    EXPECT_TRUE(out.IsEmpty());
    EXPECT_EQ(CreateEntityEncoder(1252), nullptr);
    EXPECT_EQ(services.AppMessageBox(u"logged", 0), 1);
}

} // namespace
