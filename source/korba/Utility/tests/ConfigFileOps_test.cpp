#include "Utility/ConfigFileFind.h"
#include "Utility/ConfigFileOps.h"
#include "Utility/ConfigFolder.h"
#include "Utility/CopyDirectoryTree.h"
#include "Utility/FileUtils.h"

#include "ConfigLayers.h"

#include "base/FileApi.h"
#include "base/Time.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <sys/stat.h>
#include <utime.h>

namespace {

// Name -> path of every match of a layered listing.
std::map<std::u16string, std::u16string> List(const std::u16string& pattern)
{
    std::map<std::u16string, std::u16string> found;
    ConfigFileFind find(pattern.c_str());
    for (bool more = find.FindFile(); more; more = find.FindNextFile()) {
        if (find.IsDots())
            continue;
        EXPECT_EQ(found.count(find.GetFileName().GetString()), 0u) << "listed twice";
        found[find.GetFileName().GetString()] = find.GetFilePath().GetString();
    }
    return found;
}

TEST(ConfigFileFind, ListsEveryNameOnceFromTheFirstLayer)
{
    ConfigLayers layers;
    layers.Put(kShared, "Commands\\a.htm", "");
    layers.Put(kUser, "Commands\\A.HTM", "");       // same name, other case
    layers.Put(kLocalized, "Commands\\b.htm", "");
    layers.Put(kAllUsers, "Commands\\c.htm", "");
    layers.Put(kShared, "Commands\\c.htm", "");
    layers.Put(kShared, "Commands\\d.htm", "");
    layers.Put(kShared, "Commands\\skip.js", "");
    layers.Put(kShared, "Commands\\Hidden\\e.htm", "");
    MarkDeleted(u"commands\\d.htm");

    const auto found = List(layers.Path(kShared, u"Commands\\*.htm"));
    const std::map<std::u16string, std::u16string> expected = {
        {u"A.HTM", layers.Path(kUser, u"Commands\\A.HTM")},
        {u"b.htm", layers.Path(kLocalized, u"Commands\\b.htm")},
        {u"c.htm", layers.Path(kAllUsers, u"Commands\\c.htm")},
    };
    EXPECT_EQ(found, expected);

    // A marked folder hides everything below it, from every layer.
    layers.Put(kUser, "Commands\\Hidden\\f.htm", "");
    MarkDeleted(u"Commands\\Hidden");
    EXPECT_TRUE(List(layers.Path(kShared, u"Commands\\Hidden\\*")).empty());
    EXPECT_EQ(List(layers.Path(kShared, u"Commands\\*")).count(u"Hidden"), 0u);
}

TEST(ConfigFileFind, SharedFolderManifestHidesOnlySharedNames)
{
    ConfigLayers layers;
    layers.Put(kShared, "Menus\\_manifest_webzell.txt", "<excluded-files>\r\nhidden.xml\r\n");
    layers.Put(kShared, "Menus\\hidden.xml", "");
    layers.Put(kShared, "Menus\\shown.xml", "");
    auto found = List(layers.Path(kShared, u"Menus\\*.xml"));
    EXPECT_EQ(found.count(u"hidden.xml"), 0u);
    EXPECT_EQ(found.count(u"shown.xml"), 1u);
    layers.Put(kUser, "Menus\\hidden.xml", "");
    found = List(layers.Path(kShared, u"Menus\\*.xml"));
    ASSERT_EQ(found.count(u"hidden.xml"), 1u);
    EXPECT_EQ(found[u"hidden.xml"], layers.Path(kUser, u"Menus\\hidden.xml"));
}

TEST(ConfigFileFind, PatternsOutsideTheSharedFoldersSearchOnlyThemselves)
{
    ConfigLayers layers;
    layers.Put(kUser, "x.txt", "");
    layers.Put(kShared, "x.txt", "");
    WriteHostFile(layers.root.Host("loose.txt"), "");
    EXPECT_EQ(List(layers.root.Win(u"*.txt")).size(), 1u);
    // A user-layer pattern has no shared relative pattern: only its own folder is searched.
    const auto user = List(layers.Path(kUser, u"*.txt"));
    ASSERT_EQ(user.size(), 1u);
    EXPECT_EQ(user.begin()->second, layers.Path(kUser, u"x.txt"));
    EXPECT_TRUE(List(layers.Path(kShared, u"Missing\\*")).empty());
}

TEST(ConfigFileFind, ListHelpers)
{
    ConfigLayers layers;
    layers.Put(kShared, "Ext\\One\\a.mxi", "");
    layers.Put(kUser, "Ext\\Two\\b.mxi", "");
    layers.Put(kShared, "Ext\\top.mxi", "");
    layers.Put(kShared, "Ext\\top.txt", "");
    std::vector<CString> names;
    EXPECT_TRUE(ListConfigSubfolders(layers.Path(kShared, u"Ext").c_str(), names));
    std::vector<std::u16string> plain;
    for (const auto& n : names)
        plain.push_back(n.GetString());
    std::sort(plain.begin(), plain.end());
    EXPECT_EQ(plain, (std::vector<std::u16string>{u"One", u"Two"}));
    EXPECT_FALSE(ListConfigSubfolders(u"", names));

    std::vector<CString> files;
    EXPECT_TRUE(ConfigFindFiles(layers.Path(kShared, u"Ext").c_str(), files, u"*", u"pre", false));
    std::vector<std::u16string> got;
    for (const auto& f : files)
        got.push_back(f.GetString());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, (std::vector<std::u16string>{u"pre\\One\\a.mxi", u"pre\\Two\\b.mxi", u"pre\\top.mxi", u"pre\\top.txt"}));
    files.clear();
    EXPECT_TRUE(ConfigFindFiles(layers.Path(kShared, u"Ext").c_str(), files, u"*.mxi", nullptr, false));
    EXPECT_EQ(files.size(), 1u);   // folders are entered only when their names match
}

TEST(ConfigFileOps, DeletingLeavesAMarkOnlyWhenAnotherLayerShowsTheItem)
{
    ConfigLayers layers;
    layers.Put(kUser, "both.xml", "u");
    layers.Put(kShared, "both.xml", "s");
    layers.Put(kUser, "mine.xml", "u");
    EXPECT_TRUE(ConfigDeleteFile(layers.Path(kShared, u"both.xml").c_str()));
    EXPECT_FALSE(layers.Has(kUser, "both.xml"));
    EXPECT_TRUE(layers.Has(kShared, "both.xml"));
    EXPECT_TRUE(IsMarkedDeleted(u"both.xml"));
    EXPECT_FALSE(ConfigPathExists(layers.Path(kShared, u"both.xml").c_str()));
    EXPECT_EQ(List(layers.Path(kShared, u"*.xml")).count(u"both.xml"), 0u);

    EXPECT_TRUE(ConfigDeleteFile(layers.Path(kShared, u"mine.xml").c_str()));
    EXPECT_FALSE(IsMarkedDeleted(u"mine.xml"));
    EXPECT_FALSE(ConfigDeleteFile(layers.Path(kShared, u"absent.xml").c_str()));

    // A folder: the user copy goes, the shared one is marked.
    layers.Put(kUser, "Menus\\m.xml", "u");
    layers.Put(kShared, "Menus\\n.xml", "s");
    EXPECT_TRUE(ConfigDeleteFile(layers.Path(kShared, u"Menus").c_str()));
    EXPECT_FALSE(layers.Has(kUser, "Menus"));
    EXPECT_TRUE(IsMarkedDeleted(u"Menus\\n.xml"));

    // Creating the folder again clears its mark.
    EXPECT_TRUE(ConfigCreateDirectory(layers.Path(kShared, u"Menus").c_str()));
    EXPECT_FALSE(IsMarkedDeleted(u"Menus"));
    EXPECT_TRUE(layers.Has(kUser, "Menus"));
}

TEST(ConfigFileOps, SharedFilesReportWritableAndAreCopiedBeforeChanges)
{
    ConfigLayers layers;
    layers.Put(kShared, "a.xml", "shared a");
    layers.Put(kShared, "b.xml", "shared b");
    ::chmod(layers.Host(kShared, "a.xml").c_str(), 0444);
    const std::u16string a = layers.Path(kShared, u"a.xml");
    const DWORD attributes = ConfigGetFileAttributes(a.c_str());
    ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
    EXPECT_EQ(attributes & FILE_ATTRIBUTE_READONLY, 0u);
    CFileStatus status;
    EXPECT_TRUE(ConfigGetFileStatus(a.c_str(), status));
    EXPECT_EQ(status.m_attribute & CFile::readOnly, 0);

    EXPECT_TRUE(ConfigSetFileAttributes(a.c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(layers.Get(kUser, "a.xml"), "shared a");
    EXPECT_NE(ConfigGetFileAttributes(a.c_str()) & FILE_ATTRIBUTE_READONLY, 0u);   // the user copy answers now

    const FILETIME when = wintime::TimeTToFileTime(1000000000);
    EXPECT_TRUE(ConfigSetFileTime(layers.Path(kShared, u"b.xml").c_str(), nullptr, nullptr, &when));
    EXPECT_EQ(layers.Get(kUser, "b.xml"), "shared b");
    FILETIME written{};
    EXPECT_TRUE(ConfigGetFileTimes(layers.Path(kShared, u"b.xml").c_str(), nullptr, nullptr, &written));
    EXPECT_EQ(wintime::FileTimeToTimeT(written), 1000000000);

    MarkDeleted(u"b.xml");
    ::unlink(layers.Host(kUser, "b.xml").c_str());
    EXPECT_EQ(ConfigGetFileAttributes(layers.Path(kShared, u"b.xml").c_str()), INVALID_FILE_ATTRIBUTES);
    EXPECT_FALSE(ConfigGetFileStatus(layers.Path(kShared, u"b.xml").c_str(), status));
    EXPECT_FALSE(ConfigSetFileAttributes(layers.Path(kShared, u"absent").c_str(), 0));
}

TEST(ConfigFileOps, AttributesPerLayerSituation)
{
    enum Answer { missing, writable, readOnly };
    struct Case {
        const char* name;
        std::vector<int> layersWithFile;
        bool readOnlyCopies;
        bool marked;
        int askLayer;
        Answer answer;
    } cases[] = {
        {"shared only", {kShared}, false, false, kShared, writable},
        {"shared only, read-only", {kShared}, true, false, kShared, writable},
        {"localised only, read-only", {kLocalized}, true, false, kLocalized, writable},
        {"localised copy asked through the shared path", {kLocalized}, true, false, kShared, readOnly},
        {"user copy read-only", {kUser, kShared}, true, false, kShared, readOnly},
        {"user only", {kUser}, false, false, kShared, writable},
        {"shared marked", {kShared}, false, true, kShared, missing},
        {"user copy of a marked name", {kUser, kShared}, false, true, kShared, missing},
        {"nowhere", {}, false, false, kShared, missing},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigLayers layers;
        for (int layer : c.layersWithFile) {
            layers.Put(layer, "x.txt", "x");
            if (c.readOnlyCopies)
                ::chmod(layers.Host(layer, "x.txt").c_str(), 0444);
        }
        if (c.marked)
            MarkDeleted(u"x.txt");
        const DWORD attributes = ConfigGetFileAttributes(layers.Path(c.askLayer, u"x.txt").c_str());
        CFileStatus status;
        const bool hasStatus = ConfigGetFileStatus(layers.Path(c.askLayer, u"x.txt").c_str(), status);
        switch (c.answer) {
        case missing:
            EXPECT_EQ(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_FALSE(hasStatus);
            break;
        case writable:
        case readOnly:
            ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
            EXPECT_EQ((attributes & FILE_ATTRIBUTE_READONLY) != 0, c.answer == readOnly);
            ASSERT_TRUE(hasStatus);
            EXPECT_EQ((status.m_attribute & CFile::readOnly) != 0, c.answer == readOnly);
            break;
        }
    }
}

TEST(ConfigFileOps, CopyAndMove)
{
    ConfigLayers layers;
    layers.Put(kShared, "Snippets\\old.txt", "snippet");
    // A shared-only file moved to another configuration path: copied into the user folder
    // under the new name, the old name marked.
    EXPECT_TRUE(ConfigMoveFile(layers.Path(kShared, u"Snippets\\old.txt").c_str(),
                               layers.Path(kShared, u"Snippets\\new.txt").c_str(), true));
    EXPECT_EQ(layers.Get(kUser, "Snippets\\new.txt"), "snippet");
    EXPECT_TRUE(layers.Has(kShared, "Snippets\\old.txt"));
    EXPECT_TRUE(IsMarkedDeleted(u"Snippets\\old.txt"));
    EXPECT_FALSE(ConfigPathExists(layers.Path(kShared, u"Snippets\\old.txt").c_str()));

    // A user-only file moves without leaving a mark; fail-if-exists is honoured.
    layers.Put(kUser, "u1.txt", "one");
    layers.Put(kUser, "u2.txt", "two");
    EXPECT_FALSE(ConfigMoveFile(layers.Path(kShared, u"u1.txt").c_str(), layers.Path(kShared, u"u2.txt").c_str(), true));
    EXPECT_TRUE(ConfigMoveFile(layers.Path(kShared, u"u1.txt").c_str(), layers.Path(kShared, u"u2.txt").c_str(), false));
    EXPECT_EQ(layers.Get(kUser, "u2.txt"), "one");
    EXPECT_FALSE(layers.Has(kUser, "u1.txt"));
    EXPECT_FALSE(IsMarkedDeleted(u"u1.txt"));

    // Out of the configuration and into it.
    WriteHostFile(layers.root.Host("outside.txt"), "out");
    EXPECT_TRUE(ConfigMoveFile(layers.root.Win(u"outside.txt").c_str(), layers.Path(kShared, u"in.txt").c_str(), true));
    EXPECT_EQ(layers.Get(kUser, "in.txt"), "out");
    // A marked name counts as missing: moving onto it goes ahead and clears the mark.
    WriteHostFile(layers.root.Host("outside2.txt"), "out2");
    EXPECT_TRUE(ConfigMoveFile(layers.root.Win(u"outside2.txt").c_str(), layers.Path(kShared, u"Snippets\\old.txt").c_str(), true));
    EXPECT_FALSE(IsMarkedDeleted(u"Snippets\\old.txt"));
    EXPECT_EQ(layers.Get(kUser, "Snippets\\old.txt"), "out2");

    // Copying: a marked destination is cleared, the source must exist.
    MarkDeleted(u"copy.txt");
    EXPECT_TRUE(ConfigCopyFile(layers.Path(kUser, u"in.txt").c_str(), layers.Path(kUser, u"copy.txt").c_str(), true));
    EXPECT_FALSE(IsMarkedDeleted(u"copy.txt"));
    EXPECT_EQ(layers.Get(kUser, "copy.txt"), "out");
    EXPECT_FALSE(ConfigCopyFile(layers.Path(kUser, u"in.txt").c_str(), layers.Path(kUser, u"copy.txt").c_str(), true));
    EXPECT_FALSE(ConfigCopyFile(layers.Path(kUser, u"none.txt").c_str(), layers.Path(kUser, u"x.txt").c_str(), false));
    EXPECT_FALSE(ConfigCopyFile(nullptr, layers.Path(kUser, u"x.txt").c_str(), false));
}

TEST(ConfigFileOps, UniqueNamesAndTextFiles)
{
    ConfigLayers layers;
    layers.Put(kShared, "T\\Untitled.xml", "");
    layers.Put(kUser, "T\\Untitled2.xml", "");
    CString name;
    EXPECT_TRUE(CreateUniqueConfigFile(name, layers.Path(kShared, u"T\\").c_str(), u"Untitled", u".xml"));
    EXPECT_EQ(std::u16string(name.GetString()), u"Untitled3");
    EXPECT_TRUE(layers.Has(kUser, "T\\Untitled3.xml"));

    // Appending to a shared-only file starts a user copy holding only the appended lines.
    layers.Put(kShared, "lines.txt", "shared line\r\n");
    EXPECT_TRUE(WriteConfigLines(layers.Path(kShared, u"lines.txt").c_str(), {CString(u"  first "), CString(u"")}, true));
    EXPECT_EQ(layers.Get(kUser, "lines.txt"), "  first \r\n\r\n");
    std::vector<CString> lines;
    EXPECT_TRUE(ReadConfigLines(layers.Path(kShared, u"lines.txt").c_str(), lines));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(std::u16string(lines[0].GetString()), u"first");
    EXPECT_TRUE(lines[1].IsEmpty());

    layers.Put(kShared, "first.txt", "\xEF\xBB\xBF  caf\xC3\xA9  \r\nsecond\r\n");
    CString line;
    EXPECT_TRUE(ReadConfigFirstLine(layers.Path(kShared, u"first.txt").c_str(), line));
    EXPECT_EQ(std::u16string(line.GetString()), u"caf\u00e9");
    EXPECT_FALSE(ReadConfigFirstLine(layers.root.Win(u"outside.txt").c_str(), line));

    EXPECT_TRUE(WriteConfigTextFile(layers.Path(kShared, u"w.txt").c_str(), CFile::modeCreate | CFile::modeWrite,
                                    CString(u"\u00e9t\u00e9"), 65001, true));
    EXPECT_EQ(layers.Get(kUser, "w.txt"), "\xEF\xBB\xBF\xC3\xA9t\xC3\xA9");
    CString text;
    int codePage = 0;
    bool bom = false;
    EXPECT_TRUE(ReadConfigTextFile(layers.Path(kShared, u"w.txt").c_str(), text, &codePage, &bom));
    EXPECT_EQ(std::u16string(text.GetString()), u"\u00e9t\u00e9");
    EXPECT_EQ(codePage, 65001);
    EXPECT_TRUE(bom);
    EXPECT_FALSE(ReadConfigTextFile(layers.Path(kShared, u"absent.txt").c_str(), text));
    EXPECT_TRUE(text.IsEmpty());
}

TEST(ConfigFileOps, CopyFolderFilesKeepsNewerTargets)
{
    ConfigLayers layers;
    layers.Put(kShared, "Src\\a.txt", "new a");
    layers.Put(kShared, "Src\\b.txt", "new b");
    layers.Put(kUser, "Dst\\a.txt", "newer target");
    layers.Put(kUser, "Dst\\b.txt", "older target");
    const utimbuf old{1000, 1000};
    ::utime(layers.Host(kUser, "Dst\\b.txt").c_str(), &old);
    const utimbuf future{4000000000, 4000000000};
    ::utime(layers.Host(kUser, "Dst\\a.txt").c_str(), &future);
    EXPECT_TRUE(ConfigCopyFolderFiles(layers.Path(kShared, u"Src").c_str(), layers.Path(kShared, u"Dst").c_str(), u"*.txt"));
    EXPECT_EQ(layers.Get(kUser, "Dst\\a.txt"), "newer target");
    EXPECT_EQ(layers.Get(kUser, "Dst\\b.txt"), "new b");
    EXPECT_FALSE(ConfigCopyFolderFiles(u"", layers.Path(kShared, u"Dst").c_str(), u"*"));
}

// Tree copies ------------------------------------------------------------------------------------

struct Tree {
    TestFolder folder;
    void Put(const std::string& relative, const std::string& bytes, time_t when = 0) const
    {
        const boost::filesystem::path p = folder.host / relative;
        boost::filesystem::create_directories(p.parent_path());
        WriteHostFile(p.string(), bytes);
        if (when) {
            const utimbuf t{when, when};
            ::utime(p.string().c_str(), &t);
        }
    }
    std::string Get(const std::string& relative) const
    {
        const boost::filesystem::path p = folder.host / relative;
        return boost::filesystem::exists(p) ? ReadHostFile(p.string()) : "<none>";
    }
    bool Has(const std::string& relative) const { return boost::filesystem::exists(folder.host / relative); }
    std::u16string Win(const std::u16string& relative) const { return folder.Win(relative); }
};

TEST(CopyDirectoryTree, FlagsDecideWhatIsReplaced)
{
    struct Case {
        const char* name;
        bool targetExists, merge, onlyNewer, move, overwrite;
        bool result;
        const char* same;      // the target file that exists in both with the same second
        const char* older;     // the target file that is older than its source
        const char* missing;   // the file only the source has
    } cases[] = {
        {"existing target without merge", true, false, false, false, false, false, "dst s", "dst o", "<none>"},
        {"fresh target", false, false, false, false, false, true, "<none>", "<none>", "src m"},
        {"merge keeps existing", true, true, false, false, false, true, "dst s", "dst o", "src m"},
        {"merge overwrite", true, true, false, false, true, true, "src s", "src o", "src m"},
        {"only newer", true, true, true, false, false, true, "dst s", "src o", "src m"},
        {"only newer overwrite", true, true, true, false, true, true, "dst s", "src o", "src m"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tree tree;
        tree.Put("S/sub/same.txt", "src s", 2000000000);
        tree.Put("S/sub/older.txt", "src o", 2000000000);
        tree.Put("S/sub/missing.txt", "src m", 2000000000);
        tree.Put("S/sub/keep.bak", "bak");
        tree.Put("S/old.bak/x.txt", "in bak folder");
        if (c.targetExists) {
            tree.Put("T/sub/same.txt", "dst s", 2000000000);
            tree.Put("T/sub/older.txt", "dst o", 1000000000);
        }
        EXPECT_EQ(CopyDirectoryTree(tree.Win(u"S").c_str(), tree.Win(u"T").c_str(), c.merge, c.onlyNewer, c.move,
                                    c.overwrite, u"BAK"),
                  c.result);
        if (c.targetExists || c.result) {
            EXPECT_EQ(tree.Get("T/sub/same.txt"), c.targetExists ? c.same : "src s");
            EXPECT_EQ(tree.Get("T/sub/older.txt"), c.targetExists ? c.older : "src o");
            EXPECT_EQ(tree.Get("T/sub/missing.txt"), c.missing);
        }
        EXPECT_FALSE(tree.Has("T/sub/keep.bak"));
        EXPECT_FALSE(tree.Has("T/old.bak"));
    }
}

TEST(CopyDirectoryTree, MovingLeavesTheSourceFolders)
{
    Tree tree;
    tree.Put("S/a/b/f.txt", "f");
    tree.Put("S/g.txt", "g");
    EXPECT_TRUE(CopyDirectoryTree(tree.Win(u"S\\").c_str(), tree.Win(u"T").c_str(), false, false, true, false));
    EXPECT_EQ(tree.Get("T/a/b/f.txt"), "f");
    EXPECT_EQ(tree.Get("T/g.txt"), "g");
    EXPECT_TRUE(tree.Has("S/a/b"));
    EXPECT_FALSE(tree.Has("S/a/b/f.txt"));
    EXPECT_FALSE(tree.Has("S/g.txt"));
}

TEST(CopyDirectoryTree, RefusesLongTargetsAndMissingSources)
{
    Tree tree;
    tree.Put("S/f.txt", "f");
    std::u16string longTarget = tree.Win(u"");
    longTarget.append(261 - longTarget.size(), u'x');
    EXPECT_FALSE(CopyDirectoryTree(tree.Win(u"S").c_str(), longTarget.c_str(), false, false, false, false));
    EXPECT_FALSE(CopyDirectoryTree(tree.Win(u"absent").c_str(), tree.Win(u"T").c_str(), false, false, false, false));
    EXPECT_FALSE(CopyDirectoryTree(tree.Win(u"S").c_str(), tree.Win(u"no\\parent").c_str(), false, false, false, false));
}

} // namespace
