#include "Utility/ZipExtraction.h"

#include "TestFolder.h"
#include "base/FileApi.h"

#include <gtest/gtest.h>

#include <minizip/unzip.h>
#include <minizip/zip.h>

#include <sys/stat.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <utility>
#include <vector>

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// 2009-06-15 10:30:42 as a DOS date word (date in the high half).
constexpr uint32_t kDosDate = ((2009u - 1980u) << 25) | (6u << 21) | (15u << 16) | (10u << 11) | (30u << 5) | 21u;

void MakeArchive(const std::string& path, const Entries& entries)
{
    zipFile zip = zipOpen64(path.c_str(), APPEND_STATUS_CREATE);
    ASSERT_NE(zip, nullptr);
    for (const auto& [name, content] : entries) {
        zip_fileinfo info{};
        info.dosDate = kDosDate;
        ASSERT_EQ(zipOpenNewFileInZip(zip, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 6), ZIP_OK);
        if (!content.empty())
            zipWriteInFileInZip(zip, content.data(), static_cast<unsigned>(content.size()));
        zipCloseFileInZip(zip);
    }
    zipClose(zip, nullptr);
}

struct ZipTest : ::testing::Test {
    TestFolder folder;
    std::u16string savedFolder = win::GetCurrentWinFolder();

    void TearDown() override { SetCurrentDirectoryW(savedFolder.c_str()); }

    // Extracts with the current folder set to 'out' (made first).
    void Extract(const std::string& archive, const std::string& out, bool withoutPath)
    {
        boost::filesystem::create_directories(folder.Host(out));
        ASSERT_TRUE(SetCurrentDirectoryW(HostPathToWin(folder.Host(out)).c_str()));
        unzFile zip = unzOpen64(folder.Host(archive).c_str());
        ASSERT_NE(zip, nullptr);
        EXPECT_EQ(ExtractAllZipEntries(zip, withoutPath, false), 0);
        unzClose(zip);
        SetCurrentDirectoryW(savedFolder.c_str());
    }
    bool Exists(const std::string& name) { return boost::filesystem::exists(folder.Host(name)); }
};

} // namespace

TEST_F(ZipTest, ExtractsNestedEntriesWithTheirArchiveDates)
{
    MakeArchive(folder.Host("nested.zip"), {{"a/b/c.txt", "deep"}, {"top.txt", "top"}, {"empty/", ""}});
    Extract("nested.zip", "out", false);
    EXPECT_EQ(ReadHostFile(folder.Host("out/a/b/c.txt")), "deep");
    EXPECT_EQ(ReadHostFile(folder.Host("out/top.txt")), "top");
    EXPECT_TRUE(boost::filesystem::is_directory(folder.Host("out/empty")));

    struct stat info {};
    ASSERT_EQ(stat(folder.Host("out/a/b/c.txt").c_str(), &info), 0);
    std::tm local{};
    localtime_r(&info.st_mtime, &local);
    EXPECT_EQ(local.tm_year + 1900, 2009);
    EXPECT_EQ(local.tm_mon + 1, 6);
    EXPECT_EQ(local.tm_mday, 15);
    EXPECT_EQ(local.tm_hour, 10);
    EXPECT_EQ(local.tm_min, 30);
    EXPECT_EQ(local.tm_sec, 42);
}

TEST_F(ZipTest, WithoutPathsFolderEntriesVanishAndTheLaterSameNameWins)
{
    MakeArchive(folder.Host("flat.zip"), {{"dir/", ""}, {"x/same.txt", "first"}, {"y/same.txt", "second"}});
    Extract("flat.zip", "flat", true);
    EXPECT_EQ(ReadHostFile(folder.Host("flat/same.txt")), "second");
    EXPECT_FALSE(Exists("flat/dir"));
    EXPECT_FALSE(Exists("flat/x"));
}

TEST_F(ZipTest, ArchivesMadeByTheZipToolExtract)
{
    if (std::system("command -v zip >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "zip is not installed";
    boost::filesystem::create_directories(folder.Host("src/sub"));
    WriteHostFile(folder.Host("src/sub/one.css"), "body{}");
    WriteHostFile(folder.Host("src/two.js"), std::string(100000, 'j'));
    const std::string command = "cd '" + folder.Host("src") + "' && zip -qr ../tool.zip . >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0);
    Extract("tool.zip", "tool", false);
    EXPECT_EQ(ReadHostFile(folder.Host("tool/sub/one.css")), "body{}");
    EXPECT_EQ(ReadHostFile(folder.Host("tool/two.js")), std::string(100000, 'j'));
}

TEST_F(ZipTest, EntriesLeavingTheTargetFolderAreRefused)
{
    const std::string hostile[] = {"../escape.txt", "a/../../escape.txt", "..\\escape.txt",
                                   "/tmp/escape.txt", "\\escape.txt", "C:escape.txt", "a/..", "../"};
    for (const std::string& name : hostile) {
        EXPECT_FALSE(IsContainedEntryName(name.c_str())) << name;
        boost::filesystem::remove_all(folder.Host("jail"));
        boost::filesystem::remove(folder.Host("escape.txt"));
        MakeArchive(folder.Host("hostile.zip"), {{"before.txt", "ok"}, {name, "evil"}, {"after.txt", "ok"}});
        Extract("hostile.zip", "jail/inner", false);
        EXPECT_EQ(ReadHostFile(folder.Host("jail/inner/before.txt")), "ok") << name;
        EXPECT_FALSE(Exists("jail/escape.txt")) << name;
        EXPECT_FALSE(Exists("escape.txt")) << name;
        EXPECT_FALSE(Exists("jail/inner/after.txt")) << name;  // the extraction ends there
        boost::filesystem::remove(folder.Host("hostile.zip"));
    }
    // A name too long for the name buffer ends the extraction instead of arriving cut short.
    MakeArchive(folder.Host("long.zip"), {{"first.txt", "ok"}, {std::string(300, 'n') + ".txt", "long"}, {"last.txt", "ok"}});
    Extract("long.zip", "long", false);
    EXPECT_TRUE(Exists("long/first.txt"));
    EXPECT_FALSE(Exists("long/last.txt"));
    EXPECT_EQ(boost::filesystem::directory_iterator(folder.Host("long"))->path().filename(), "first.txt");

    for (const char* name : {"a/b.txt", "a\\b.txt", "a/.hidden", "x..y/z", "./a.txt"})
        EXPECT_TRUE(IsContainedEntryName(name)) << name;
}

TEST(ZipHelpersTest, MakeDirectoryPathAndUtf8)
{
    TestFolder folder;
    const std::u16string saved = win::GetCurrentWinFolder();
    ASSERT_TRUE(SetCurrentDirectoryW(folder.win.c_str()));
    EXPECT_EQ(MakeDirectoryPath(""), 0);
    EXPECT_EQ(MakeDirectoryPath("p/q/r/"), 1);
    EXPECT_EQ(MakeDirectoryPath("p/q/r"), 1);  // existing levels are passed over
    SetCurrentDirectoryW(saved.c_str());
    EXPECT_TRUE(boost::filesystem::is_directory(folder.Host("p/q/r")));

    const struct { const char* utf8; const char16_t* wide; } good[] = {
        {"", u""}, {"abc", u"abc"}, {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"}, {"\xF0\x9F\x98\x80", u"\U0001F600"}};
    for (const auto& c : good) {
        char16_t* wide = UTF8ToWideAlloc(c.utf8);
        ASSERT_NE(wide, nullptr) << c.utf8;
        EXPECT_EQ(std::u16string(wide), c.wide);
        std::free(wide);
    }
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "a\xFF", "\xF4\x90\x80\x80"})
        EXPECT_EQ(UTF8ToWideAlloc(bad), nullptr);
}

TEST_F(ZipTest, PackageUnpackingOverwritesAndRestoresTheCurrentFolder)
{
    boost::filesystem::create_directories(folder.Host("dest"));
    const std::u16string dest = HostPathToWin(folder.Host("dest"));
    const std::u16string archive = HostPathToWin(folder.Host("pkg.zip"));
    const std::u16string before = win::GetCurrentWinFolder();

    MakeArchive(folder.Host("pkg.zip"), {{"anim/frame.txt", "one"}});
    ZipPackageUnpacker unpacker;
    EXPECT_TRUE(unpacker.Unpack(archive.c_str(), dest.c_str()));
    EXPECT_EQ(ReadHostFile(folder.Host("dest/anim/frame.txt")), "one");
    EXPECT_EQ(win::GetCurrentWinFolder(), before);

    boost::filesystem::remove(folder.Host("pkg.zip"));
    MakeArchive(folder.Host("pkg.zip"), {{"anim/frame.txt", "two"}});
    EXPECT_TRUE(ZipPackageUnpacker().Unpack(archive.c_str(), dest.c_str()));
    EXPECT_EQ(ReadHostFile(folder.Host("dest/anim/frame.txt")), "two");

    // Missing archive, an archive that is not a zip, a destination that does not exist.
    EXPECT_FALSE(ZipPackageUnpacker().Unpack(HostPathToWin(folder.Host("none.zip")).c_str(), dest.c_str()));
    WriteHostFile(folder.Host("bad.zip"), "not a zip archive");
    EXPECT_FALSE(ZipPackageUnpacker().Unpack(HostPathToWin(folder.Host("bad.zip")).c_str(), dest.c_str()));
    EXPECT_FALSE(ZipPackageUnpacker().Unpack(archive.c_str(), HostPathToWin(folder.Host("nowhere")).c_str()));
    EXPECT_EQ(win::GetCurrentWinFolder(), before);
}
