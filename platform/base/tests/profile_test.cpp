#include "base/PlatformConfig.h"
#include "base/Profile.h"
#include "base/Registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

class ProfileTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/webzell-profile-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_folder = tmpl;
        PlatformConfig::Instance().SetRegistryFolder(m_folder);
        win::ResetRegistry();
    }
    void TearDown() override
    {
        win::ResetRegistry();
        PlatformConfig::Instance().ResetToDefaults();
        ASSERT_EQ(std::system(("rm -rf '" + m_folder + "'").c_str()), 0);
    }
    std::string HiveText() const
    {
        std::ifstream in(m_folder + "/HKEY_CURRENT_USER.reg", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::string m_folder;
};

TEST_F(ProfileTest, ValuesLiveUnderTheApplicationKeyAndSurviveAReload)
{
    AppProfile profile;
    EXPECT_EQ(profile.ApplicationKeyPath(), u"Software\\Korvane\\Webzell QJ 2017");
    ASSERT_TRUE(profile.WriteProfileIntW(u"Settings", u"ClearFileCacheOnNextStartup", 1));
    ASSERT_TRUE(profile.WriteProfileIntW(u"Find And Replace", u"FindReplaceXPos", -5));
    ASSERT_TRUE(profile.WriteProfileStringW(u"HTML Preferences", u"Encode Special Characters in URLs", u"TRUE"));
    const BYTE blob[] = {1, 0, 0xFF, 7};
    ASSERT_TRUE(profile.WriteProfileBinary(u"Layout", u"Bars", blob, sizeof blob));

    const std::string text = HiveText();
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Korvane\\Webzell QJ 2017\\Settings]\n"
                        "\"ClearFileCacheOnNextStartup\"=dword:00000001\n"),
              std::string::npos);
    EXPECT_NE(text.find("\"Encode Special Characters in URLs\"=\"TRUE\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Bars\"=hex:01,00,ff,07\n"), std::string::npos);

    win::ResetRegistry();
    EXPECT_EQ(profile.GetProfileIntW(u"settings", u"clearfilecacheonnextstartup", 0), 1u);
    EXPECT_EQ(static_cast<int>(profile.GetProfileIntW(u"Find And Replace", u"FindReplaceXPos", 0)), -5);
    EXPECT_EQ(profile.GetProfileStringW(u"HTML Preferences", u"Encode Special Characters in URLs", u"FALSE"), u"TRUE");
    std::vector<BYTE> data;
    ASSERT_TRUE(profile.GetProfileBinary(u"Layout", u"Bars", data));
    EXPECT_EQ(data, std::vector<BYTE>(blob, blob + sizeof blob));
    LPBYTE raw = nullptr;
    UINT bytes = 0;
    ASSERT_TRUE(profile.GetProfileBinary(u"Layout", u"Bars", &raw, &bytes));
    ASSERT_EQ(bytes, 4u);
    EXPECT_EQ(raw[2], 0xFF);
    delete[] raw;
}

TEST_F(ProfileTest, MissingOrMistypedEntriesGiveTheDefault)
{
    AppProfile profile;
    profile.WriteProfileStringW(u"S", u"text", u"12");
    profile.WriteProfileIntW(u"S", u"number", 12);

    EXPECT_EQ(profile.GetProfileIntW(u"S", u"absent", 640), 640u);
    EXPECT_EQ(profile.GetProfileIntW(u"No Section", u"x", 258), 258u);
    EXPECT_EQ(profile.GetProfileIntW(u"S", u"text", 3), 3u);            // a string is no integer
    EXPECT_EQ(profile.GetProfileStringW(u"S", u"number", u"d"), u"d");  // nor an integer a string
    EXPECT_EQ(profile.GetProfileStringW(u"S", u"absent"), u"");
    EXPECT_EQ(profile.GetProfileStringW(u"S", nullptr, u"d"), u"d");
    std::vector<BYTE> data{1};
    EXPECT_FALSE(profile.GetProfileBinary(u"S", u"text", data));
    EXPECT_TRUE(data.empty());
    LPBYTE raw = reinterpret_cast<LPBYTE>(&data);
    UINT bytes = 9;
    EXPECT_FALSE(profile.GetProfileBinary(u"S", u"absent", &raw, &bytes));
    EXPECT_EQ(raw, nullptr);
    EXPECT_EQ(bytes, 0u);

    // Reading leaves no trace: no section key appears for a preference never written.
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Korvane\\Webzell QJ 2017\\No Section", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
}

TEST_F(ProfileTest, NullEntryOrValueDeletes)
{
    AppProfile profile;
    profile.WriteProfileStringW(u"Recent", u"File1", u"C:\\a.htm");
    profile.WriteProfileStringW(u"Recent", u"File2", u"C:\\b.htm");
    profile.WriteProfileIntW(u"Recent\\Nested", u"n", 1);

    EXPECT_TRUE(profile.WriteProfileStringW(u"Recent", u"File1", nullptr));
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File1", u"gone"), u"gone");
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File2"), u"C:\\b.htm");
    EXPECT_TRUE(profile.WriteProfileStringW(u"Recent", u"File1", nullptr)); // already absent: fine

    EXPECT_TRUE(profile.WriteProfileStringW(u"Recent", nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileStringW(u"Recent", u"File2", u"gone"), u"gone");
    EXPECT_EQ(profile.GetProfileIntW(u"Recent\\Nested", u"n", 0), 0u);
    win::ResetRegistry();
    EXPECT_EQ(HiveText().find("Recent"), std::string::npos);
}

TEST_F(ProfileTest, CompanyAndApplicationNamePickTheKey)
{
    AppProfile profile;
    profile.SetRegistryKey(u"Other Co");
    profile.SetApplicationName(u"Tool");
    EXPECT_EQ(profile.ApplicationKeyPath(), u"Software\\Other Co\\Tool");
    profile.WriteProfileIntW(u"S", u"v", 9);
    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Other Co\\Tool\\S", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_EQ(AppProfile().GetProfileIntW(u"S", u"v", 0), 0u); // the default names see nothing
    EXPECT_EQ(AppProfile::Instance().RegistryKey(), u"Korvane");
    EXPECT_EQ(AppProfile::Instance().ApplicationName(), u"Webzell QJ 2017");
}

} // namespace
