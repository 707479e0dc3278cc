#include "Utility/ConfigFileOps.h"
#include "Utility/ConfigFolder.h"

#include "ConfigLayers.h"

#include "Fundament/URI.h"
#include "framework/Exceptions.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const std::string kBom = "\xEF\xBB\xBF";

// Every combination of the four layers holding the item, with and without a deleted mark:
// reads take the first copy in the order user, all-users, localised, shared; a mark hides
// them all; writes always go to the user layer.
TEST(ConfigFolder, EveryLayerCombinationResolves)
{
    const int readOrder[4] = {kUser, kAllUsers, kLocalized, kShared};
    for (int mask = 0; mask < 16; ++mask) {
        for (bool marked : {false, true}) {
            SCOPED_TRACE("layers " + std::to_string(mask) + (marked ? " marked" : ""));
            ConfigLayers layers;
            for (int layer = 0; layer < 4; ++layer)
                if (mask & (1 << layer))
                    layers.Put(layer, "Menus\\menus.xml", "layer" + std::to_string(layer));
            if (marked)
                MarkDeleted(u"Menus\\Menus.XML");
            const std::u16string shared = layers.Path(kShared, u"Menus\\menus.xml");

            int expected = -1;
            for (int layer : readOrder)
                if (!marked && (mask & (1 << layer)) && expected < 0)
                    expected = layer;

            CString resolved, relative;
            bool isConfig = false;
            const bool found = ResolveConfigPath(shared.c_str(), resolved, &relative, configRead, &isConfig);
            EXPECT_TRUE(isConfig);
            EXPECT_EQ(std::u16string(relative.GetString()), u"Menus\\menus.xml");
            EXPECT_EQ(found, expected >= 0);
            if (expected >= 0)
                EXPECT_EQ(std::u16string(resolved.GetString()), layers.Path(expected, u"Menus\\menus.xml"));
            else
                EXPECT_TRUE(resolved.IsEmpty());
            EXPECT_EQ(ConfigPathExists(shared.c_str()), expected >= 0);

            // Mode 2 gives nothing when the chosen copy is the path asked for.
            CString other;
            EXPECT_EQ(ResolveConfigPath(shared.c_str(), other, nullptr, configReadOther), expected >= 0 && expected != kShared);

            CString written;
            EXPECT_TRUE(ResolveConfigPath(shared.c_str(), written, nullptr, configWrite));
            EXPECT_EQ(std::u16string(written.GetString()), layers.Path(kUser, u"Menus\\menus.xml"));

            // Reading through ConfigFile sees the same copy.
            if (expected >= 0) {
                CString text;
                ASSERT_TRUE(ReadConfigTextFile(shared.c_str(), text));
                EXPECT_EQ(std::u16string(text.GetString()), U16("layer" + std::to_string(expected)));
            }
        }
    }
}

TEST(ConfigFolder, RecognisesLayerPrefixesIgnoringCase)
{
    ConfigLayers layers;
    struct Case {
        std::u16string path;
        bool withUser;
        bool expected;
        std::u16string relative;
    } cases[] = {
        {layers.Path(kShared, u"A\\b.txt"), false, true, u"A\\b.txt"},
        {layers.Path(kLocalized, u"x.txt"), false, true, u"x.txt"},
        {layers.Path(kUser, u"x.txt"), false, false, u""},
        {layers.Path(kUser, u"x.txt"), true, true, u"x.txt"},
        {layers.Path(kAllUsers, u"y\\z"), true, true, u"y\\z"},
        {layers.root.win + u"PROGRAM\\configuration\\Q.txt", false, true, u"Q.txt"},
        {layers.root.win + u"program\\Other\\Q.txt", true, false, u""},
    };
    for (const Case& c : cases) {
        CString relative;
        EXPECT_EQ(GetConfigRelativePath(c.path.c_str(), relative, c.withUser), c.expected);
        EXPECT_EQ(std::u16string(relative.GetString()), c.relative);
    }
    EXPECT_TRUE(IsInAppConfigurationFolder(layers.Path(kShared, u"a").c_str()));
    EXPECT_FALSE(IsInAppConfigurationFolder(layers.Path(kUser, u"a").c_str()));
    EXPECT_TRUE(IsConfigurationPath(layers.Path(kUser, u"a").c_str()));
    EXPECT_FALSE(IsConfigurationPath(layers.Path(kLocalized, u"a").c_str()));
}

TEST(ConfigFolder, URIsResolveToTheChosenCopy)
{
    ConfigLayers layers;
    layers.Put(kUser, "Menus\\menus.xml", "user");
    VX::URI uri;
    uri.LocalPathToURI(layers.Path(kShared, u"Menus\\menus.xml"));
    ASSERT_TRUE(ResolveConfigURI(uri, configRead));
    EXPECT_EQ(uri.ToLocalPath().wstr(), layers.Path(kUser, u"Menus\\menus.xml"));
    VX::URI missing;
    missing.LocalPathToURI(layers.Path(kShared, u"none.xml"));
    const std::string before = missing.ToString().str();
    EXPECT_FALSE(ResolveConfigURI(missing, configRead));
    EXPECT_EQ(missing.ToString().str(), before);
}

TEST(ConfigFolder, OutsidePathsAreUsedUnchanged)
{
    ConfigLayers layers;
    const std::u16string outside = layers.root.Win(u"elsewhere.txt");
    WriteHostFile(layers.root.Host("elsewhere.txt"), "plain");
    CString resolved;
    bool isConfig = true;
    EXPECT_FALSE(ResolveConfigPath(outside.c_str(), resolved, nullptr, configRead, &isConfig));
    EXPECT_FALSE(isConfig);
    EXPECT_TRUE(ConfigPathExists(outside.c_str()));
    ConfigFile file;
    ASSERT_TRUE(file.Open(outside.c_str(), CFile::modeReadWrite));
    EXPECT_EQ(std::u16string(file.GetOpenedPath().GetString()), outside);
    file.Close();
    EXPECT_FALSE(ConfigPathExists(nullptr));
    CFileException* thrown = nullptr;
    try {
        ConfigFile missing(layers.root.Win(u"absent.txt").c_str(), CFile::modeRead);
    } catch (CFileException* e) {
        thrown = e;
    }
    ASSERT_NE(thrown, nullptr);
    EXPECT_EQ(thrown->m_cause, CFileException::fileNotFound);
    thrown->Delete();
    EXPECT_FALSE(ConfigPathExists(u""));
}

TEST(ConfigFolder, WritingASharedFileCopiesItOnlyWithNoTruncate)
{
    ConfigLayers layers;
    layers.Put(kShared, "Menus\\menus.xml", "shared content");
    const std::u16string shared = layers.Path(kShared, u"Menus\\menus.xml");
    {
        ConfigFile file;
        ASSERT_TRUE(file.Open(shared.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
        EXPECT_EQ(std::u16string(file.GetOpenedPath().GetString()), layers.Path(kUser, u"Menus\\menus.xml"));
        file.SeekToEnd();
        file.Write(u"+", 1);
    }
    EXPECT_EQ(layers.Get(kUser, "Menus\\menus.xml"), "shared content+");
    EXPECT_EQ(layers.Get(kShared, "Menus\\menus.xml"), "shared content");

    layers.Put(kShared, "Other\\o.xml", "shared");
    {
        ConfigFile file(layers.Path(kShared, u"Other\\o.xml").c_str(), CFile::modeCreate | CFile::modeWrite);
        file.Write(u"new", 3);
    }
    EXPECT_EQ(layers.Get(kUser, "Other\\o.xml"), "new");
    EXPECT_EQ(layers.Get(kShared, "Other\\o.xml"), "shared");
}

TEST(ConfigFolder, AUserCopyThatCannotBeMadeFallsBackToTheGivenPath)
{
    ConfigLayers layers;
    layers.Put(kShared, "Menus\\menus.xml", "shared");
    layers.Put(kUser, "Menus", "a file where the user's folder would go");
    const std::u16string shared = layers.Path(kShared, u"Menus\\menus.xml");
    ConfigFile file;
    ASSERT_TRUE(file.Open(shared.c_str(), CFile::modeCreate | CFile::modeWrite | CFile::modeNoTruncate));
    EXPECT_EQ(std::u16string(file.GetOpenedPath().GetString()), shared);
    EXPECT_EQ(std::u16string(file.GetRequestedPath().GetString()), shared);
    file.Close();
    EXPECT_EQ(layers.Get(kUser, "Menus"), "a file where the user's folder would go");
}

TEST(ConfigFolder, DeletedMarksHideFoldersWhateverTheCase)
{
    ConfigLayers layers;
    layers.Put(kShared, "Menus\\Custom\\a.xml", "a");
    layers.Put(kShared, "Menus\\b.xml", "b");
    MarkDeleted(u"Menus\\Custom");
    EXPECT_TRUE(IsMarkedDeleted(u"menus\\custom\\A.XML"));
    EXPECT_TRUE(IsMarkedDeleted(u"MENUS\\CUSTOM"));
    EXPECT_FALSE(IsMarkedDeleted(u"Menus\\b.xml"));
    EXPECT_FALSE(IsMarkedDeleted(u"Menus\\CustomOther.xml"));
    EXPECT_FALSE(ConfigPathExists(layers.Path(kShared, u"Menus\\Custom\\a.xml").c_str()));

    // Read mode resolves nothing for a marked path: the given file is opened as it is.
    ConfigFile reader;
    ASSERT_TRUE(reader.Open(layers.Path(kShared, u"Menus\\Custom\\a.xml").c_str(), CFile::modeRead));
    EXPECT_EQ(std::u16string(reader.GetOpenedPath().GetString()), layers.Path(kShared, u"Menus\\Custom\\a.xml"));
    reader.Close();

    // Writing without create fails as file-not-found; with create it clears the mark.
    ConfigFile writer;
    CFileException error;
    EXPECT_FALSE(writer.Open(layers.Path(kShared, u"Menus\\Custom\\a.xml").c_str(), CFile::modeWrite, &error));
    EXPECT_EQ(error.m_cause, CFileException::fileNotFound);
    EXPECT_TRUE(writer.Open(layers.Path(kShared, u"Menus\\Custom\\a.xml").c_str(), CFile::modeCreate | CFile::modeWrite));
    writer.Close();
    EXPECT_FALSE(IsMarkedDeleted(u"Menus\\Custom\\a.xml"));
    EXPECT_FALSE(IsMarkedDeleted(u"Menus\\Custom"));
}

TEST(ConfigFolder, DeletedItemsFileIsWrittenAndRemovedWithTheLastMark)
{
    ConfigLayers layers;
    MarkDeleted(u"Menus\\A.xml");
    MarkDeleted(u"Commands");
    EXPECT_EQ(layers.Get(kUser, "vx_deleted_files.xml"),
              kBom + "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n<deleteditems>\r\n"
                     "  <item name=\"commands\" />\r\n  <item name=\"menus\\a.xml\" />\r\n</deleteditems>\r\n");

    // A new run reads the list back.
    ResetConfigFolderState();
    EXPECT_TRUE(IsMarkedDeleted(u"Commands\\x.htm"));
    ClearDeletedMark(u"menus\\a.xml");
    EXPECT_TRUE(layers.Has(kUser, "vx_deleted_files.xml"));
    ClearDeletedMark(u"COMMANDS");
    EXPECT_FALSE(layers.Has(kUser, "vx_deleted_files.xml"));
}

TEST(ConfigFolder, DeletedItemsFileReaderCopesWithAnyText)
{
    struct Case {
        const char* text;
        std::vector<std::u16string> marked;
        std::vector<std::u16string> notMarked;
    } cases[] = {
        {"<deleteditems><item name='Single\\Quoted'/><!-- <item name=\"c\"/> --><ITEM name=\"upper\"/></deleteditems>",
         {u"single\\quoted"}, {u"c", u"upper"}},
        {"<item other=\"x\" name=\"b&amp;c\"/><item/><item name=\"\"/>", {u"b&c"}, {u"x"}},
        {"<deleteditems><item name=\"unterminated", {}, {u"unterminated"}},
        {"<item name=\"ok\" /><item name=", {u"ok"}, {}},
        {"\xFF\xFE\x00garbage<<<>>>&&&", {}, {u"garbage"}},
        {"", {}, {u"anything"}},
        {"<!-- never closed <item name=\"x\"/>", {}, {u"x"}},
        {"<a b c d=e f='g'><item  name = \"spaced\" ></item>", {u"spaced"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        ConfigLayers layers;
        layers.Put(kUser, "vx_deleted_files.xml", c.text);
        for (const auto& m : c.marked)
            EXPECT_TRUE(IsMarkedDeleted(m.c_str()));
        for (const auto& m : c.notMarked)
            EXPECT_FALSE(IsMarkedDeleted(m.c_str()));
    }
}

TEST(ConfigFolder, DeletedItemsFileReaderSurvivesNoise)
{
    uint32_t state = 99;
    const std::string alphabet = "<>\"'=/ !-?&;itemnamedl\r\n\x00\xC3\xA9\xFF";
    for (int round = 0; round < 200; ++round) {
        ConfigLayers layers;
        std::string noise = round % 2 ? "<item name=\"kept\"/>" : "";
        for (int i = 0; i < 300; ++i) {
            state = state * 1103515245 + 12345;
            noise += alphabet[(state >> 16) % alphabet.size()];
        }
        layers.Put(kUser, "vx_deleted_files.xml", noise);
        IsMarkedDeleted(u"anything");
        if (round % 2)
            EXPECT_TRUE(IsMarkedDeleted(u"kept"));
    }
}

TEST(ConfigFolder, MarksAreOutOfForceUntilStartUpLoadsThem)
{
    ConfigLayers layers;
    layers.Put(kUser, "vx_deleted_files.xml", "<deleteditems><item name=\"a.xml\" /></deleteditems>");
    SuspendDeletedMarks();
    EXPECT_FALSE(IsMarkedDeleted(u"a.xml"));
    LoadDeletedMarksAtStartup();
    EXPECT_TRUE(IsMarkedDeleted(u"a.xml"));
}

TEST(ConfigFolder, MissingAllUsersFolderIsNotConsultedAgain)
{
    ConfigLayers layers;
    boost::filesystem::remove_all(layers.Host(kAllUsers, ""));
    layers.Put(kShared, "f.txt", "shared");
    CString resolved;
    ASSERT_TRUE(GetConfigReadPath(layers.Path(kShared, u"f.txt").c_str(), resolved, configRead));
    const int queries = layers.source.allUsersQueries;
    EXPECT_GE(queries, 1);
    layers.Put(kAllUsers, "f.txt", "all users");   // created later in the run
    ASSERT_TRUE(GetConfigReadPath(layers.Path(kShared, u"f.txt").c_str(), resolved, configRead));
    EXPECT_EQ(std::u16string(resolved.GetString()), layers.Path(kShared, u"f.txt"));
    EXPECT_EQ(layers.source.allUsersQueries, queries);
}

TEST(ConfigFolder, WithoutUserFolderWritesAreRefused)
{
    ConfigLayers layers;
    layers.source.user.Empty();
    layers.Put(kShared, "f.txt", "shared");
    CString resolved;
    EXPECT_FALSE(ResolveConfigPath(layers.Path(kShared, u"f.txt").c_str(), resolved, nullptr, configWrite));
    EXPECT_FALSE(SaveDeletedItems());
    EXPECT_FALSE(LoadDeletedItems());
}

TEST(ConfigFolder, FileDescriptorFlagsMapToTheSystemOnes)
{
    TestFolder folder;
    const std::string host = folder.Host("f.txt");
    const std::u16string path = folder.Win(u"f.txt");
    struct Case {
        int flags;
        bool exists;
        bool opens;
        const char* write;   // written after opening, null for none
        const char* after;
    } cases[] = {
        {crtOpenReadWrite | crtOpenBinary, true, true, "AB", "ABcdef"},
        {crtOpenWriteOnly | crtOpenAppend | crtOpenText, true, true, "AB", "abcdefAB"},
        {crtOpenWriteOnly | crtOpenTruncate, true, true, "AB", "AB"},
        {crtOpenWriteOnly | crtOpenCreate | crtOpenExclusive, true, false, nullptr, "abcdef"},
        {crtOpenWriteOnly | crtOpenCreate | crtOpenExclusive, false, true, "new", "new"},
        {crtOpenWriteOnly, false, false, nullptr, nullptr},
        {0, true, true, "AB", "abcdef"},   // read only: the write fails
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flags);
        boost::filesystem::remove(host);
        if (c.exists)
            WriteHostFile(host, "abcdef");
        const int fd = ConfigOpenFileDescriptor(path.c_str(), c.flags, false);
        EXPECT_EQ(fd >= 0, c.opens);
        if (fd >= 0) {
            if (c.write)
                (void)!::write(fd, c.write, std::strlen(c.write));
            ::close(fd);
        }
        if (c.after)
            EXPECT_EQ(ReadHostFile(host), c.after);
    }
    struct stat st {};
    boost::filesystem::remove(host);
    const int fd = ConfigOpenFileDescriptor(path.c_str(), crtOpenWriteOnly | crtOpenCreate, false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::stat(host.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0077, 0u);   // owner only
}

TEST(ConfigFolder, FileDescriptorsOpenTheLayeredCopy)
{
    ConfigLayers layers;
    layers.Put(kShared, "log.txt", "old;");
    layers.Put(kShared, "data.bin", "shared");
    auto readAll = [](int fd) {
        std::string s;
        char b[64];
        ssize_t n;
        while ((n = ::read(fd, b, sizeof b)) > 0)
            s.append(b, static_cast<size_t>(n));
        return s;
    };
    // Appending starts from a copy of the shared file.
    int fd = ConfigOpenFileDescriptor(layers.Path(kShared, u"log.txt").c_str(), crtOpenWriteOnly | crtOpenAppend, false);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, "new", 3), 3);
    ::close(fd);
    EXPECT_EQ(layers.Get(kUser, "log.txt"), "old;new");
    EXPECT_EQ(layers.Get(kShared, "log.txt"), "old;");

    // Writing without append starts an empty user copy.
    fd = ConfigOpenFileDescriptor(layers.Path(kShared, u"data.bin").c_str(), crtOpenWriteOnly | crtOpenBinary, true);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_EQ(layers.Get(kUser, "data.bin"), "");

    // Reading takes the first copy; a marked item opened for writing without create fails.
    fd = ConfigOpenFileDescriptor(layers.Path(kShared, u"log.txt").c_str(), 0, false);
    ASSERT_GE(fd, 0);
    EXPECT_EQ(readAll(fd), "old;new");
    ::close(fd);
    MarkDeleted(u"log.txt");
    EXPECT_EQ(ConfigOpenFileDescriptor(layers.Path(kShared, u"log.txt").c_str(), crtOpenWriteOnly, false), -1);
    fd = ConfigOpenFileDescriptor(layers.Path(kShared, u"log.txt").c_str(), crtOpenWriteOnly | crtOpenCreate | crtOpenTruncate, false);
    ASSERT_GE(fd, 0);
    ::close(fd);
    EXPECT_FALSE(IsMarkedDeleted(u"log.txt"));
    EXPECT_EQ(layers.Get(kUser, "log.txt"), "");
    EXPECT_EQ(ConfigOpenFileDescriptor(layers.Path(kShared, u"absent.txt").c_str(), 0, false), -1);
}

} // namespace
