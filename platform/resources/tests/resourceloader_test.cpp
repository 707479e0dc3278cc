#include "resources/ResourceLoader.h"
#include "resources/program_resource_ids.h"
#include "resources/resource_ids.h"

#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sys/stat.h>

namespace res {
namespace {

class ResourceLoaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/wzres-XXXXXX";
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_host = pattern;
        m_savedProgram = PlatformConfig::Instance().ProgramFolder();
        PlatformConfig::Instance().SetProgramFolder(win::HostPathToWin(m_host + "/"));
    }
    void TearDown() override
    {
        SetCurrentResources(nullptr);
        PlatformConfig::Instance().SetProgramFolder(m_savedProgram);
        std::string cmd = "rm -rf '" + m_host + "'";
        EXPECT_EQ(std::system(cmd.c_str()), 0);
    }
    // Writes <program>/<locale>/Resources/Resources.dll holding string 437 = the locale.
    void Install(const std::string& locale, const std::u16string& code)
    {
        std::string dir = m_host + "/" + locale + "/Resources";
        std::string mk = "mkdir -p '" + dir + "'";
        ASSERT_EQ(std::system(mk.c_str()), 0);
        ResourceBundleWriter w;
        w.AddString(437, code);
        w.AddMenu(434, ResMenu{{ResMenuItem{ResMenuPopup, 0, u"&File", {ResMenuItem{0, 57600, u"&New", {}}}}}});
        ResDialog d;
        d.caption = u"Caption";
        d.controls.push_back(ResDialogControl{0, 0, 1, 2, 3, 4, 1026, u"Edit", u""});
        w.AddDialog(882, d);
        w.Add(kTypeBitmap, 6000, {0x89, 'P', 'N', 'G'});
        ASSERT_TRUE(w.WriteFile(dir + "/Resources.dll"));
    }
    std::string m_host;
    std::u16string m_savedProgram;
};

TEST_F(ResourceLoaderTest, LibraryPathFallsBackToEnglish)
{
    Install("en_US", u"en_US");
    Install("fr_FR", u"fr_FR");
    std::u16string program = PlatformConfig::Instance().ProgramFolder();
    EXPECT_EQ(ResourceLibraryPath(u"fr_FR"), program + u"fr_FR\\Resources\\Resources.dll");
    EXPECT_EQ(ResourceLibraryPath(u"de_DE"), program + u"en_US\\Resources\\Resources.dll");
    EXPECT_TRUE(HasResourceLibrary(u"fr_FR"));
    EXPECT_FALSE(HasResourceLibrary(u"de_DE"));

    auto fr = OpenLocaleResources(u"fr_FR");
    ASSERT_TRUE(fr);
    EXPECT_EQ(LoadString(437, fr.get()), u"fr_FR");
    auto de = OpenLocaleResources(u"de_DE");
    ASSERT_TRUE(de);
    EXPECT_EQ(LoadString(437, de.get()), u"en_US");
}

TEST_F(ResourceLoaderTest, CurrentModuleServesEveryKind)
{
    Install("en_US", u"en_US");
    EXPECT_EQ(LoadString(437), u""); // no current module yet
    EXPECT_EQ(GetLastError(), kErrorResourceTypeNotFound);
    SetCurrentResources(OpenLocaleResources(u"en_US"));
    ASSERT_TRUE(CurrentResources());

    char16_t buf[4];
    EXPECT_EQ(LoadStringW(nullptr, 437, buf, 4), 3);
    EXPECT_EQ(std::u16string(buf), u"en_");
    EXPECT_EQ(LoadStringW(nullptr, 12345, buf, 4), 0);
    EXPECT_EQ(GetLastError(), kErrorResourceNameNotFound);

    ResMenu menu;
    ASSERT_TRUE(LoadMenuResource(434, menu));
    EXPECT_EQ(menu.items[0].items[0].id, 57600u);
    ResDialog dialog;
    ASSERT_TRUE(LoadDialogResource(882, dialog));
    EXPECT_EQ(dialog.FindControl(1026)->cy, 4);
    EXPECT_FALSE(LoadDialogResource(883, dialog));
    EXPECT_EQ(LoadImageResource(kTypeBitmap, 6000).size(), 4u);
    EXPECT_TRUE(LoadImageResource(kTypeBitmap, 6001).empty());
}

TEST_F(ResourceLoaderTest, MissingAndDamagedLibrariesGiveErrorsNotCrashes)
{
    std::string error;
    EXPECT_FALSE(OpenLocaleResources(u"en_US", &error));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_NE(error.find("does not exist"), std::string::npos) << error;

    Install("en_US", u"en_US");
    std::string path = m_host + "/en_US/Resources/Resources.dll";
    {
        std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
        f.seekp(30);
        f.put('\x7f');
    }
    EXPECT_FALSE(OpenLocaleResources(u"en_US", &error));
    EXPECT_EQ(GetLastError(), kErrorBadFormat);
    EXPECT_NE(error.find("hash"), std::string::npos) << error;

    std::ofstream(path, std::ios::trunc) << "MZ this is some other file";
    EXPECT_FALSE(OpenLocaleResources(u"en_US", &error));
    EXPECT_EQ(GetLastError(), kErrorBadFormat);

    // A folder where the file should be.
    std::string rm = "rm -f '" + path + "' && mkdir '" + path + "'";
    ASSERT_EQ(std::system(rm.c_str()), 0);
    EXPECT_FALSE(OpenLocaleResources(u"en_US", &error));
    EXPECT_FALSE(HasResourceLibrary(u"en_US"));
}

TEST_F(ResourceLoaderTest, ModuleHandlesPickTheBundle)
{
    Install("en_US", u"en_US");
    Install("fr_FR", u"fr_FR");
    std::shared_ptr<const ResourceBundle> fr = OpenLocaleResources(u"fr_FR");
    SetCurrentResources(OpenLocaleResources(u"en_US"));
    HINSTANCE frHandle = ModuleHandle(fr);
    ASSERT_NE(frHandle, nullptr);
    EXPECT_EQ(BundleFromHandle(frHandle), fr);

    struct Case {
        HINSTANCE module;
        UINT id;
        bool found;
        std::u16string text;
    };
    int programModule = 0; // stands for the executable's own module handle
    const Case cases[] = {
        {nullptr, 437, true, u"en_US"},
        {frHandle, 437, true, u"fr_FR"},
        {reinterpret_cast<HINSTANCE>(&programModule), IDS_RESOURCE_LIBRARY_NAME, true, u"Resources.dll"},
        {reinterpret_cast<HINSTANCE>(&programModule), 437, false, u""},
        {frHandle, 3, false, u""},
    };
    for (const Case& c : cases) {
        std::u16string text;
        EXPECT_EQ(LoadStringForModule(c.module, c.id, text), c.found) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    // A released bundle's handle no longer reaches it.
    fr.reset();
    EXPECT_EQ(BundleFromHandle(frHandle), nullptr);
}

TEST(ProgramResources, BuiltInStringsNeedNoLibrary)
{
    auto program = ProgramResources();
    ASSERT_TRUE(program);
    EXPECT_EQ(LoadString(IDS_RESOURCE_LIBRARY_NAME, program.get()), kResourceLibraryName);
    EXPECT_EQ(LoadString(IDS_RESOURCES_MISSING, program.get()),
              u"Could not locate the Resources file in the Configuration folder. \n"
              u"This file is required to run Webzell. Please reinstall the application");
}

// The bundle the build installs beside the program.
TEST(InstalledResources, EnglishLibraryHoldsTheTextsTheProgramDependsOn)
{
    std::string error;
    auto bundle = ResourceBundle::OpenFile(std::string(WEBZELL_BIN_DIR) + "/en_US/Resources/Resources.dll", &error);
    ASSERT_TRUE(bundle) << error;
    EXPECT_EQ(LoadString(IDS_APP_FOLDER_NAME, bundle.get()), u"en_US");
    EXPECT_EQ(LoadString(IDS_UI_LANGUAGE_CODE, bundle.get()), u"enu");
    // The user-interface language is read from units 4 and 5 of this string.
    std::u16string hostVersion = LoadString(IDS_HOST_VERSION_FORMAT, bundle.get());
    ASSERT_GE(hostVersion.size(), 6u);
    EXPECT_EQ(hostVersion.substr(4, 2), u"en");
    EXPECT_NE(hostVersion.find(u"%s"), std::u16string::npos);
    EXPECT_EQ(LoadString(IDS_CONFIGURATION_FOLDER, bundle.get()), u"Configuration");
    EXPECT_EQ(LoadString(IDS_TAG_SELECTOR_TEXT_ITEM, bundle.get()), u"</>");
    EXPECT_EQ(LoadString(IDS_LIBRARY_ITEM_EXTENSION, bundle.get()), u".lbi");
    EXPECT_EQ(LoadString(IDS_TEMPLATE_EXTENSION, bundle.get()), u".qzt");
    // Every character Windows refuses in a name is refused.
    std::u16string refused = LoadString(IDS_INVALID_NAME_CHARS, bundle.get());
    for (char16_t c : std::u16string(u"\\/:*?\"<>|"))
        EXPECT_NE(refused.find(c), std::u16string::npos) << static_cast<char>(c);
}

} // namespace
} // namespace res
