#include "Utility/FolderManifest.h"

#include "TestFolder.h"
#include "Utility/AppFolders.h"
#include "UtilityFakes/FakeUtilityServices.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <string>

namespace {

std::string Utf8(const CString& s) { return wcrt::Utf16ToUtf8(s.GetStdString()); }

class FolderManifests : public ::testing::Test {
protected:
    void SetUp() override
    {
        services.programFolder = u"C:\\Program\\Webzell\\";
        ResetAppFoldersForTesting();
        ResetFolderManifestsForTesting();
    }
    void TearDown() override
    {
        ResetFolderManifestsForTesting();
        ResetAppFoldersForTesting();
    }

    // A folder holding a.htm, index.htm, Index.htm and the manifest text (unless null).
    std::u16string MakeFolder(const std::string& name, const char* manifest)
    {
        const std::string host = folder.Host(name);
        boost::filesystem::create_directories(host);
        for (const char* file : {"a.htm", "index.htm", "Index.htm"})
            std::ofstream(host + "/" + file) << "x";
        if (manifest)
            std::ofstream(host + "/_manifest_webzell.txt", std::ios::binary) << manifest;
        return folder.Win(wcrt::Utf8ToUtf16(name) + u"\\");
    }

    std::set<std::string> Listed(const std::u16string& dir)
    {
        std::set<std::string> names;
        WIN32_FIND_DATAW data;
        const ManifestInfo* info = nullptr;
        HANDLE search = FindFirstListedFile((dir + u"*.htm").c_str(), &data, &info);
        if (search == INVALID_HANDLE_VALUE)
            return names;
        do {
            names.insert(wcrt::Utf16ToUtf8(data.cFileName));
        } while (FindNextListedFile(search, &data, info));
        FindClose(search);
        return names;
    }

    CString Key() { return GetManifestSearchKey(); }

    TestFolder folder;
    FakeUtilityServices services;
};

TEST_F(FolderManifests, ParsingTable)
{
    struct Case {
        const char16_t* text;
        int mode;
        std::vector<std::string> names;
        size_t messages;
    };
    const Case cases[] = {
        {u"<included-files>   # only these\r\nindex.htm  \n\n", 0, {"index.htm"}, 0},
        {u"<excluded-files>\ra.htm # old\rb.htm", 1, {"a.htm", "b.htm"}, 0},
        {u"\n<excluded-files>\na.htm", 1, {}, 1},
        {u"# comment\n<excluded-files>\na.htm", 1, {}, 1},
        {u"<excluded-files>\na.htm\n<included-files>\nb.htm", 1, {"a.htm"}, 1},
        {u"", 0, {}, 0},
        {u"<EXCLUDED-FILES>", 1, {}, 1},
    };
    for (const Case& c : cases) {
        services.messages.clear();
        ManifestInfo info;
        ParseFolderManifest(u"C:\\f\\", c.text, info);
        std::vector<std::string> names;
        for (const CString& n : info.names)
            names.push_back(Utf8(n));
        EXPECT_EQ(info.mode, c.mode) << wcrt::Utf16ToUtf8(c.text);
        EXPECT_EQ(names, c.names) << wcrt::Utf16ToUtf8(c.text);
        EXPECT_EQ(services.messages.size(), c.messages) << wcrt::Utf16ToUtf8(c.text);
    }
    services.messages.clear();
    ManifestInfo info;
    ParseFolderManifest(u"C:\\f\\", u"x", info);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(Utf8(services.messages[0]),
              "Error in manifest file \"C:\\f\\\": must begin with <excluded-files> or <included-files>");
}

TEST_F(FolderManifests, AutomationModeDropsItsOwnEntries)
{
    services.silkTest = true;
    ManifestInfo info;
    ParseFolderManifest(u"C:\\f\\", u"<included-files>\nIndex.HTM\nSilkTestHelper.js", info);
    ASSERT_EQ(info.names.size(), 1u);
    EXPECT_EQ(Utf8(info.names[0]), "index.htm");
}

TEST_F(FolderManifests, IncludeListShowsOnlyItsNames)
{
    const std::u16string dir = MakeFolder("inc", "<included-files>  # comment\nindex.htm\n");
    EXPECT_TRUE(PathExistsAndListed((dir + u"index.htm").c_str()));
    EXPECT_FALSE(PathExistsAndListed((dir + u"Index.htm").c_str()));   // case differs
    EXPECT_FALSE(PathExistsAndListed((dir + u"a.htm").c_str()));
    EXPECT_FALSE(PathExistsAndListed((dir + u"missing.htm").c_str()));
    EXPECT_EQ(Listed(dir), (std::set<std::string>{"index.htm"}));
    EXPECT_TRUE(services.messages.empty());
}

TEST_F(FolderManifests, ExcludeListHidesItsNames)
{
    const std::u16string dir = MakeFolder("exc", "\xEF\xBB\xBF<excluded-files>\r\nindex.htm\r\na.htm\r\n");
    EXPECT_EQ(Listed(dir), (std::set<std::string>{"Index.htm"}));
    const std::u16string all = MakeFolder("exc-all", "<excluded-files>\nindex.htm\nIndex.htm\na.htm\n");
    WIN32_FIND_DATAW data;
    const ManifestInfo* info = &*GetFolderManifest(u"");
    EXPECT_EQ(FindFirstListedFile((all + u"*.htm").c_str(), &data, &info), INVALID_HANDLE_VALUE);
    EXPECT_NE(info, nullptr);
    EXPECT_EQ(FindFirstListedFile((all + u"*.none").c_str(), &data, &info), INVALID_HANDLE_VALUE);
    EXPECT_EQ(info, nullptr);
    EXPECT_FALSE(FindNextListedFile(INVALID_HANDLE_VALUE, &data, nullptr));
}

TEST_F(FolderManifests, BadOrEmptyManifests)
{
    const std::u16string bad = MakeFolder("bad", "\n<excluded-files>\nindex.htm\n");
    EXPECT_EQ(Listed(bad).size(), 3u);   // rejected: hides nothing
    EXPECT_EQ(services.messages.size(), 1u);

    for (const char* text : {"", "\xEF\xBB\xBF"}) {
        const std::u16string empty = MakeFolder(std::string("empty") + std::to_string(strlen(text)), text);
        EXPECT_TRUE(Listed(empty).empty());   // include mode with no names
    }
    EXPECT_EQ(services.messages.size(), 1u);

    // Read once per exact folder text: an edited manifest counts from the next run.
    const std::u16string dir = MakeFolder("edit", "<excluded-files>\na.htm\n");
    EXPECT_FALSE(PathExistsAndListed((dir + u"a.htm").c_str()));
    std::ofstream(folder.Host("edit/_manifest_webzell.txt"), std::ios::trunc) << "<excluded-files>\n";
    EXPECT_FALSE(PathExistsAndListed((dir + u"a.htm").c_str()));
}

TEST_F(FolderManifests, SearchSwitchesItselfOffAfterARunWithoutManifests)
{
    const std::u16string plain = MakeFolder("plain", nullptr);
    const std::u16string withManifest = MakeFolder("with", "<excluded-files>\na.htm\n");
    const std::u16string key = u"Settings|" + Key().GetStdString();
    EXPECT_EQ(Utf8(Key()).substr(0, 19), "ManifestFileSearch-");

    // Run 1: searched, none found: the switch goes off at exit.
    EXPECT_TRUE(PathExistsAndListed((plain + u"a.htm").c_str()));
    DisableUnusedManifestSearch();
    ASSERT_EQ(services.boolPreferences.count(key), 1u);
    EXPECT_FALSE(services.boolPreferences[key]);

    // Run 2: no manifest is read any more, not even where one exists.
    ResetFolderManifestsForTesting();
    EXPECT_TRUE(PathExistsAndListed((withManifest + u"a.htm").c_str()));

    // Run 3: switched on again, a manifest is found and the preference stays as it is.
    ResetFolderManifestsForTesting();
    services.boolPreferences[key] = true;
    const int writes = services.boolPreferenceWrites;
    EXPECT_TRUE(PathExistsAndListed((plain + u"a.htm").c_str()));
    EXPECT_FALSE(PathExistsAndListed((withManifest + u"a.htm").c_str()));
    DisableUnusedManifestSearch();
    EXPECT_EQ(services.boolPreferenceWrites, writes);
    EXPECT_TRUE(services.boolPreferences[key]);
}

TEST_F(FolderManifests, EachInstallationHasItsOwnSwitch)
{
    const CString first = Key();
    services.programFolder = u"D:\\Elsewhere\\";
    ResetAppFoldersForTesting();
    const CString second = Key();
    EXPECT_NE(Utf8(first), Utf8(second));
    CString expected;
    expected.Format(u"ManifestFileSearch-%08X", HashKey(u"D:\\Elsewhere\\Configuration\\"));
    EXPECT_EQ(Utf8(second), Utf8(expected));
}

} // namespace
