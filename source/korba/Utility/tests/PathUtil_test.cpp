#include "Utility/PathUtil.h"
#include "Utility/FolderUtil.h"
#include "Utility/FileUtils.h"

#include "TestFolder.h"

#include "base/FileApi.h"
#include "base/WideCrt.h"
#include "base/PlatformConfig.h"
#include "Fundament/Transcoder.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

std::u16string S(const CString& s)
{
    return s.GetStdString();
}

TEST(PathUtil, Pieces)
{
    struct Row { const char16_t* path; const char16_t* extension; const char16_t* part; const char16_t* name; };
    for (const Row& r : std::vector<Row>{{u"c:\\a.b\\file", u"", u"b\\file", u"file"},
                                         {u"archive.tar.gz", u"gz", u"gz", u"archive.tar.gz"},
                                         {u"c:\\x\\p.HTM", u"HTM", u"HTM", u"p.HTM"},
                                         {u"noext", u"", u"", u"noext"}}) {
        EXPECT_EQ(S(GetFileExtension(r.path)), r.extension);
        EXPECT_EQ(S(GetExtensionPart(r.path, false)), r.part);
        EXPECT_EQ(std::u16string(GetFileNamePointer(r.path)), r.name);
    }
    EXPECT_EQ(S(GetExtensionPart(u"a.b", true)), u".b");
    EXPECT_EQ(FindFileExtension(u"c:\\a.b\\file"), nullptr);
    EXPECT_EQ(std::u16string(FindFileExtension(u"c:/d/x.tar.gz")), u".gz");
    EXPECT_EQ(FindFileExtension(nullptr), nullptr);
    EXPECT_EQ(std::u16string(GetFileNamePointer(u"c:\\dir\\")), u"dir\\");

    EXPECT_EQ(S(GetFileNameFromPath(u"a/b\\c")), u"b\\c");
    EXPECT_EQ(S(GetFileNameFromPath(u"a\\b\\c")), u"c");
    EXPECT_EQ(S(GetFileNameFromPath(u"a/b\\c", u'\\')), u"c");
    EXPECT_EQ(S(GetFolderFromPath(u"a/b\\c")), u"a/");
    EXPECT_EQ(S(GetFolderFromPath(u"abc")), u"");
    CString p = u"\\file";
    StripFileName(p);
    EXPECT_EQ(S(p), u"\\file");
    StripToFileName(p);
    EXPECT_EQ(S(p), u"\\file");
    p = u"c:\\d\\f.htm";
    StripFileName(p);
    EXPECT_EQ(S(p), u"c:\\d\\");
    EXPECT_EQ(S(GetFileNameCopy(u"c:\\d\\f.htm")), u"f.htm");
    EXPECT_EQ(ToUTF8String(u"\u00E9"), "\xC3\xA9");
    EXPECT_EQ(ToUTF8String(nullptr), "");
}

TEST(PathUtil, CompanionFilesAndBackups)
{
    const std::u16string longName(300, u'n');
    EXPECT_EQ(S(GetLockFileName(longName.c_str())), std::u16string(252, u'n') + u".LCK");
    EXPECT_EQ(S(GetLockFilePath(u"c:\\site\\page.htm")), u"c:\\site\\page.htm.LCK");
    EXPECT_TRUE(IsLockFile(u"c:\\site\\page.htm.lck"));
    EXPECT_FALSE(IsLockFile(u"c:\\site.lck\\page"));
    EXPECT_EQ(S(GetDesignNotesFilePath(u"c:\\site\\page.html")), u"c:\\site\\_notes\\page.html.mno");
    EXPECT_EQ(S(GetDesignNotesFilePath(u"c:\\site\\images\\")), u"c:\\site\\_notes\\images.mno");

    CString restored, tag, location;
    int number = 0;
    EXPECT_TRUE(ParseVersionedBackupName(u"page.bak.0003.tag.html", restored, number, tag));
    EXPECT_EQ(S(restored), u"page.html");
    EXPECT_EQ(number, 3);
    EXPECT_EQ(S(tag), u"tag");
    EXPECT_FALSE(ParseVersionedBackupName(u"page.0003.tag.html", restored, number, tag));

    EXPECT_TRUE(ParseBackupFileName(u"http%3a//h/dir/page%20one.htm.12.v2.bak", location, number, tag));
    EXPECT_EQ(S(location), u"page one.htm");
    EXPECT_EQ(number, 12);
    EXPECT_EQ(S(tag), u"v2");
    EXPECT_FALSE(ParseBackupFileName(u"x.12.v2.BAK", location, number, tag));

    CString out;
    MakeVersionedBackupPath(u"C:/site/_baks/old/page.htm.7.t.bak", out);
    EXPECT_EQ(S(out), u"C:/site/_baks/page.bak.0007.t.htm");
    MakeVersionedBackupPath(u"C:/b/old/README.2.x.bak", out);
    EXPECT_EQ(S(out), u"C:/b/README.bak.0002.x.");
}

TEST(PathUtil, SmallFunctions)
{
    struct Size { uint32_t bytes; const char16_t* label; };
    for (const Size& s : std::vector<Size>{{0, u"0KB"}, {1, u"1KB"}, {1047552, u"1023KB"}, {1047553, u"1.00MB"},
                                           {1572864, u"1.50MB"}, {10 * 1048576 + 52429, u"10.05MB"}})
        EXPECT_EQ(S(FormatFileSize(s.bytes)), s.label);

    const CString hex = MakeRandomHexString(12);
    EXPECT_EQ(hex.GetLength(), 12);
    EXPECT_EQ(hex.View().find_first_not_of(u"0123456789abcdef"), std::u16string_view::npos);

    struct Match { const char16_t* text; const char16_t* pattern; int result; };
    for (const Match& m : std::vector<Match>{{u"index.htm", u"*.HTM", 1}, {u"a", u"a*", 1}, {u"a*", u"a*", 0},
                                             {u"index.html", u"*.htm", 0}, {u"abcabd", u"*abd", 1},
                                             {u"x", u"", 0}, {u"", u"*", 1}, {u"Page.Htm", u"p*e.h*", 1}})
        EXPECT_EQ(MatchWildcardNoCase(m.text, m.pattern), m.result) << CString(m.text).GetLength();

    EXPECT_EQ(S(NormalizeHtmlTypeName(u"Firefox HTML Document")), u"HTML Document");
    EXPECT_EQ(S(NormalizeHtmlTypeName(u"Text")), u"Text");
    EXPECT_TRUE(IsRunDll32(u"C:\\Windows\\system32\\rundll32.EXE"));
    EXPECT_FALSE(IsRunDll32(u"C:\\x\\rundll32.exe.bak"));
    EXPECT_FALSE(OpenWithShell(u"-option"));
    EXPECT_FALSE(OpenWithShell(u""));
}

TEST(PathUtil, ShortAndActualCasePaths)
{
    TestFolder folder;
    boost::filesystem::create_directories(folder.host / "Site" / "Images");
    EXPECT_EQ(S(GetShortPath(folder.win.c_str())), folder.win);
    EXPECT_EQ(S(GetShortPath(folder.Win(u"none").c_str())), u"");
    EXPECT_EQ(S(GetPathWithActualCase(folder.Win(u"site/IMAGES\\logo.PNG").c_str(), folder.win.c_str())),
              folder.Win(u"Site\\Images\\logo.PNG"));
    EXPECT_EQ(S(GetPathWithActualCase(folder.Win(u"SITE\\missing\\images\\x").c_str(), folder.win.c_str())),
              folder.Win(u"Site\\missing\\images\\x"));
    EXPECT_EQ(S(GetPathWithActualCase(u"D:\\other", folder.win.c_str())), u"D:\\other");
}

TEST(FolderUtil, CreateAndDeleteTrees)
{
    TestFolder folder;
    EXPECT_TRUE(CreateDirectoryPath(folder.Win(u"a\\b\\c\\").c_str()));
    EXPECT_TRUE(PathExists(folder.Win(u"a\\b\\c").c_str()));
    EXPECT_TRUE(CreateDirectoryPath(folder.Win(u"x\\y\\z").c_str()));
    EXPECT_TRUE(PathExists(folder.Win(u"x\\y").c_str()));
    EXPECT_FALSE(PathExists(folder.Win(u"x\\y\\z").c_str()));
    EXPECT_FALSE(CreateDirectoryPath(u"relative"));

    WriteHostFile(folder.Host("a/b/c/f.txt"), "x");
    WriteHostFile(folder.Host("a/top.txt"), "y");
    SetReadOnlyAttribute(folder.Win(u"a\\b\\c\\f.txt").c_str());
    EXPECT_TRUE(DeleteDirectoryTree(folder.Win(u"a").c_str()));
    EXPECT_FALSE(PathExists(folder.Win(u"a").c_str()));
    EXPECT_FALSE(DeleteDirectoryTree(folder.Win(u"never").c_str()));
}

TEST(FolderUtil, NetworkPathsSkipTheServer)
{
    TestFolder folder;
    PlatformConfig::Instance().SetUncRoot(folder.host.string());
    boost::filesystem::create_directories(folder.host / "server" / "share");
    EXPECT_TRUE(CreateDirectoryPath(u"\\\\server\\share\\x\\"));
    // A server that does not answer as a folder is passed over, not created.
    boost::filesystem::create_directories(folder.host / "quiet");
    PlatformConfig::Instance().SetUncRoot((folder.host / "quiet").string());
    EXPECT_FALSE(CreateDirectoryPath(u"\\\\host\\share\\x\\"));   // the share must exist
    EXPECT_FALSE(boost::filesystem::exists(folder.host / "quiet" / "host"));
    EXPECT_TRUE(boost::filesystem::is_directory(folder.host / "server" / "share" / "x"));
    PlatformConfig::Instance().SetUncRoot("");
}

TEST(FolderUtil, ReadOnlyTreesCopiesAndSizes)
{
    TestFolder folder;
    boost::filesystem::create_directories(folder.host / "t" / "sub");
    WriteHostFile(folder.Host("t/a.htm"), "12345");
    WriteHostFile(folder.Host("t/a.htm.LCK"), "1");
    WriteHostFile(folder.Host("t/sub/qzsync.xml"), "123");
    WriteHostFile(folder.Host("t/sub/QZSYNC.xml"), "1234567");
    const std::u16string t = folder.Win(u"t");
    EXPECT_TRUE(SetFolderTreeReadOnly(t.c_str(), true));
    EXPECT_TRUE(GetFileAttributesLongPath(folder.Win(u"t\\a.htm").c_str(), false) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(GetFileAttributesLongPath(folder.Win(u"t\\a.htm.LCK").c_str(), false) & FILE_ATTRIBUTE_READONLY);
    EXPECT_TRUE(GetFileAttributesLongPath(folder.Win(u"t\\sub\\qzsync.xml").c_str(), false) & FILE_ATTRIBUTE_READONLY);

    uint64_t total = 100;
    EXPECT_TRUE(FileUtilities::GetDirectorySize(VX::Transcoder::asUTF8(t), total));
    EXPECT_EQ(total, 100u + 5 + 1 + 3 + 7);
    EXPECT_TRUE(FileUtilities::GetDirectorySize(VX::Transcoder::asUTF8(folder.Win(u"none")), total));
    EXPECT_EQ(total, 116u);

    DeleteSyncStateFiles(t.c_str());   // read-only and exact name only
    EXPECT_FALSE(PathExists(folder.Win(u"t\\sub\\qzsync.xml").c_str()));
    EXPECT_TRUE(PathExists(folder.Win(u"t\\sub\\QZSYNC.xml").c_str()));
    EXPECT_TRUE(SetFolderTreeReadOnly(t.c_str(), false));
    EXPECT_FALSE(GetFileAttributesLongPath(folder.Win(u"t\\a.htm").c_str(), false) & FILE_ATTRIBUTE_READONLY);
    EXPECT_FALSE(SetFolderTreeReadOnly(folder.Win(u"none").c_str(), true));

    EXPECT_TRUE(CopyFileContents(folder.Win(u"t\\a.htm").c_str(), folder.Win(u"copy\\deep\\a.htm").c_str()));
    EXPECT_EQ(ReadHostFile(folder.Host("copy/deep/a.htm")), "12345");
    EXPECT_FALSE(CopyFileContents(folder.Win(u"t\\none").c_str(), folder.Win(u"copy\\n").c_str()));

    std::vector<CString> in{CString(t.c_str()), CString(folder.Win(u"loose.txt").c_str())}, out;
    ExpandFolderList(in, out);
    std::vector<std::u16string> names;
    for (const auto& p : out)
        names.push_back(p.GetStdString());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::u16string>{folder.Win(u"loose.txt"), folder.Win(u"t\\a.htm"),
                                                  folder.Win(u"t\\a.htm.LCK"), folder.Win(u"t\\sub\\QZSYNC.xml")}));
}

TEST(FolderUtil, WriteProbeAndCurrentFolder)
{
    TestFolder folder;
    boost::filesystem::create_directories(folder.host / "tempFolder_0");
    EXPECT_FALSE(IsFolderWriteProtected(folder.win.c_str()));
    EXPECT_FALSE(PathExists(folder.Win(u"tempFolder_1").c_str()));
    boost::filesystem::create_directories(folder.host / "locked");
    boost::filesystem::permissions(folder.host / "locked", boost::filesystem::owner_read | boost::filesystem::owner_exe);
    if (::geteuid() != 0) {   // the superuser writes anywhere
        EXPECT_TRUE(IsFolderWriteProtected(folder.Win(u"locked").c_str()));
    }
    boost::filesystem::permissions(folder.host / "locked", boost::filesystem::owner_all);

    char16_t before[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, before);
    {
        CurrentFolderScope scope;
        ::SetCurrentDirectoryW(folder.win.c_str());
    }
    char16_t after[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, after);
    EXPECT_EQ(std::u16string(after), std::u16string(before));
}

} // namespace
