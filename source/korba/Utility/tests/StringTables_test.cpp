#include "Utility/StringTables.h"

#include "ConfigLayers.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FakeStringLocalizer.h"
#include "Utility/FileCache.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }
std::string Narrow(const CString& s) { return Narrow(s.GetStdString()); }
std::string Narrow(const char16_t* s) { return Narrow(std::u16string(s)); }

struct StringTablesTest : ::testing::Test {
    StringTablesTest()
    {
        ResetStringTablesForTesting();
        ResetConfigFolderState();
        services.programFolder = layers.root.win.c_str();
    }
    ~StringTablesTest() override
    {
        ResetStringTablesForTesting();
        SaveFileCache(false);
    }

    ConfigLayers layers;
    FakeUtilityServices services;
    FakeStringLocalizer localizer;
};

TEST_F(StringTablesTest, FormatWithArgumentOrderReordersNumberedConversions)
{
    CString out;
    FormatWithArgumentOrder(out, u"%d^1 then %d^0", 5, 7);
    EXPECT_EQ(Narrow(out), "7 then 5");
    // Not a permutation: the suffixes go and the arguments keep their order.
    FormatWithArgumentOrder(out, u"%d^1 then %d^1", 5, 7);
    EXPECT_EQ(Narrow(out), "5 then 7");
    FormatWithArgumentOrder(out, u"%s^1 and %s^0", u"A", u"B");
    EXPECT_EQ(Narrow(out), "B and A");
    // Mixed kinds: each argument is read as its own conversion reads it.
    FormatWithArgumentOrder(out, u"[%5.1f^2|%s^0|%I64d^1]", u"x", static_cast<long long>(1) << 40, 2.25);
    EXPECT_EQ(Narrow(out), "[  2.2|x|1099511627776]");
    // A '*' width takes its own argument just before the value.
    FormatWithArgumentOrder(out, u"%*d^1|%s^0", u"ab", 4, 9);
    EXPECT_EQ(Narrow(out), "   9|ab");
    FormatWithArgumentOrder(out, u"%c^1%c^0 100%%", u'a', u'b');
    EXPECT_EQ(Narrow(out), "ba 100%");
    // One conversion is never reordered; a '^' without digits stays in the text.
    FormatWithArgumentOrder(out, u"%d^0 items", 3);
    EXPECT_EQ(Narrow(out), "3 items");
    FormatWithArgumentOrder(out, u"%d^ and %d", 1, 2);
    EXPECT_EQ(Narrow(out), "1^ and 2");
    // An unrecognised conversion switches reordering off.
    FormatWithArgumentOrder(out, u"%d^1 %d^0 %q", 1, 2);
    EXPECT_EQ(Narrow(out).substr(0, 4), "1 2 ");
}

TEST_F(StringTablesTest, TableFileDefinitionsConditionsAndErrors)
{
    const char16_t* text =
        u"<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
        u"<strings>\n"
        u"  <string id=\"greeting\" value=\"Hello &amp; welcome\"/>\n"
        u"  <string id=\"70000\" value=\"seventy thousand\"></string>\n"
        u"  <string id=\"300\" value=\"three hundred\"/>\n"
        u"  <if platform=\"mac\"><string id=\"os\" value=\"mac\"/><else/><string id=\"os\" value=\"other\"/></if>\n"
        u"  <if product=\"webzell\"><string id=\"prod\" value=\"ours\"/><else/><string id=\"prod\" value=\"no\"/></if>\n"
        u"  <if platform=\"windows\" extra=\"1\"><if product=\"x\"><string id=\"deep\" value=\"no\"/></if>"
        u"<string id=\"deep\" value=\"yes\"/></if>\n"
        u"  <string id=\"greeting\" value=\"Hi again\"/>\n"
        u"  <string value=\"nameless\"/>\n"
        u"</strings>\n";
    std::u16string records;
    std::vector<std::u16string> messages;
    // Reported errors fail the parse, but it goes on to the end.
    EXPECT_FALSE(ParseStringTable(text, u"a.xml", u"set", records, &messages));
    std::vector<std::string> narrow;
    for (auto& m : messages) narrow.push_back(Narrow(m));
    EXPECT_EQ(narrow, (std::vector<std::string>{"string id is in the range reserved for resources (0-65535)",
                                                "string id collides with a previously defined string",
                                                "missing or empty \"id\" attribute in <string/> tag"}));
    struct Case {
        const char16_t* key;
        const char* text;
    } cases[] = {{u"greeting", "Hi again"}, {u"os", "other"}, {u"prod", "ours"}, {u"deep", "yes"}, {u"", "nameless"}};
    for (const Case& c : cases) {
        CString value;
        EXPECT_TRUE(GetStringByKeyInSet(value, c.key, u"set")) << Narrow(c.key);
        EXPECT_EQ(Narrow(value), c.text);
    }
}

TEST_F(StringTablesTest, ElseOutsideIfAndSecondElseStopTheParse)
{
    struct Case {
        const char16_t* text;
        const char* message;
        bool definedBefore;
    } cases[] = {
        {u"<s><string id=\"a\" value=\"1\"/><else/><string id=\"b\" value=\"2\"/></s>",
         "<else> tags can only be used in <if> tags", true},
        {u"<s><string id=\"a\" value=\"1\"/><if><else/><else/><string id=\"b\" value=\"2\"/></if></s>",
         "two <else/> tags in the same <if> tag", true},
    };
    int n = 0;
    for (const Case& c : cases) {
        std::u16string set = u"stop" + std::u16string(1, u'0' + n++);
        std::u16string records;
        std::vector<std::u16string> messages;
        EXPECT_FALSE(ParseStringTable(c.text, u"bad.xml", set.c_str(), records, &messages));
        ASSERT_FALSE(messages.empty());
        EXPECT_EQ(Narrow(messages[0]), c.message);
        // What came before the error stays, also in the cached form.
        EXPECT_EQ(Narrow(GetStringPtrByKeyInSet(u"a", set.c_str())), "1");
        EXPECT_EQ(Narrow(GetStringPtrByKeyInSet(u"b", set.c_str())), "");
        EXPECT_FALSE(records.empty());
    }
}

TEST_F(StringTablesTest, CachedRecordsAreTheArchiveFormByteForByte)
{
    std::u16string records;
    EXPECT_TRUE(ParseStringTable(u"<r><string id=\"70000\" value=\"Hi\"/><string id=\"k\" value=\"v\"/></r>", u"r.xml",
                                 u"bytes", records));
    std::vector<uint8_t> bytes;
    for (char16_t c : records) {
        bytes.push_back(c & 0xFF);
        bytes.push_back(c >> 8);
    }
    const std::vector<uint8_t> expected = {
        1, 0, 0, 0, 0x70, 0x11, 0x01, 0x00, 0xFF, 0xFE, 0xFF, 2, 'H', 0, 'i', 0,  // numeric record
        2, 0, 0, 0, 0xFF, 0xFE, 0xFF, 1, 'k', 0, 0xFF, 0xFE, 0xFF, 1, 'v', 0,      // keyed record
    };
    EXPECT_EQ(bytes, expected);

    // Replaying gives the same definitions; a cut record stops the replay, keeping what came before.
    EXPECT_TRUE(LoadStringTableFromCache(records, u"replayed"));
    EXPECT_EQ(Narrow(GetStringPtrByKeyInSet(u"k", u"replayed")), "v");
    EXPECT_FALSE(LoadStringTableFromCache(records.substr(0, records.size() - 1), u"cut"));
    EXPECT_EQ(Narrow(GetStringPtrById(70000, u"cut")), "Hi");
    EXPECT_EQ(Narrow(GetStringPtrByKeyInSet(u"k", u"cut")), "");
    EXPECT_FALSE(LoadStringTableFromCache(std::u16string(u"\x0009\x0000"), u"foreign"));
}

TEST_F(StringTablesTest, DictionariesWinOverTablesAndTablesLoadOverTheLayers)
{
    layers.Put(kShared, "Strings/main.xml",
               "<s><string id=\"a\" value=\"table a\"/><string id=\"b\" value=\"table b\"/>"
               "<string id=\"300\" value=\"from table\"/><string id=\"70001\" value=\"big\"/></s>");
    layers.Put(kShared, "Strings/other.xml", "<s><string id=\"c\" value=\"shared c\"/></s>");
    layers.Put(kUser, "Strings/other.xml", "<s><string id=\"c\" value=\"user c\"/></s>");
    layers.Put(kShared, "Strings/notes.txt", "<s><string id=\"d\" value=\"not a table\"/></s>");
    std::u16string dictionaries = layers.root.win + u"Resources\\";
    localizer.available[dictionaries + u"ui.zbin"] = {{"a", u"dictionary a"}, {"b", u"b"}};
    layers.Put(kShared, "../../Resources/ui.zbin", "");
    layers.Put(kShared, "../../Resources/ui_mac.zbin", "");

    CString text;
    EXPECT_TRUE(GetStringByKey(text, u"a"));
    EXPECT_EQ(Narrow(text), "dictionary a");
    // A translation equal to the key counts as none.
    EXPECT_TRUE(GetStringByKey(text, u"b"));
    EXPECT_EQ(Narrow(text), "table b");
    EXPECT_TRUE(GetStringByUtf8Key("b", text));
    EXPECT_EQ(Narrow(text), "table b");
    EXPECT_EQ(Narrow(GetStringPtrByKey(u"c")), "user c");
    EXPECT_FALSE(GetStringByKey(text, u"d"));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(Narrow(GetStringPtrByKeyOr(u"missing", u"fallback")), "fallback");
    // Numbered texts: a reserved number defined in a table answers instead of the resources.
    EXPECT_EQ(Narrow(GetStringPtrById(300)), "from table");
    EXPECT_EQ(Narrow(GetStringPtrByKey(u"70001")), "big");
    ASSERT_EQ(localizer.added.size(), 1u);
    EXPECT_EQ(Narrow(localizer.added[0]).substr(Narrow(localizer.added[0]).size() - 7), "ui.zbin");
    EXPECT_FALSE(LoadStringDictionaries());

    // The parsed records went to the file cache under the file's time.
    FILETIME time{};
    std::u16string path = layers.Folder(kShared) + u"Strings\\main.xml";
    CString cached;
    EXPECT_TRUE(FileCacheLookupTime(path.c_str(), u"strings", time));
    EXPECT_TRUE(FileCacheLookup(path.c_str(), time, u"strings", cached));
    EXPECT_FALSE(cached.IsEmpty());

    // Pointers stay valid and stable while the sets live.
    const char16_t* first = GetStringPtrByKey(u"b");
    EXPECT_EQ(first, GetStringPtrByKey(u"b"));
    ResetStringTables();
    EXPECT_EQ(Narrow(first), "table b");
    EXPECT_EQ(Narrow(GetStringPtrByKey(u"b")), "");  // the tables are not loaded again
}

TEST_F(StringTablesTest, FormatAndMessageBoxByKey)
{
    localizer.translations = {{"files/count", u"%s^1 holds %d^0 files"}};
    CString text;
    FormatStringByKey(text, u"files/count", 12, u"Docs");
    EXPECT_EQ(Narrow(text), "Docs holds 12 files");
    FormatStringByKey(text, u"no/such/key", 1);
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_EQ(FormatMessageBoxByKey(u"files/count", 0, 3, u"Site"), 1);
    ASSERT_EQ(services.messages.size(), 1u);
    EXPECT_EQ(Narrow(services.messages[0]), "Site holds 3 files");
}

TEST_F(StringTablesTest, FolderDisplayNames)
{
    std::u16string shared = layers.Folder(kShared);
    layers.Put(kShared, "Commands/_folderinfo.txt", "  \nignored");
    layers.Put(kShared, "Commands/_foldername.txt", "  My Commands  \n");
    layers.Put(kShared, "Info/_folderinfo.txt", "Information\n");
    layers.Put(kShared, "Plain/x.txt", "");
    layers.Put(kShared, "Keyed/x.txt", "");
    localizer.translations = {{"foldername/configuration/keyed", u"Keyed Folder"}};
    struct Case {
        std::u16string folder;
        const char* name;
    } cases[] = {
        {shared + u"Commands", "My Commands"},
        {shared + u"Info\\", "Information"},
        {shared + u"Keyed\\", "Keyed Folder"},
        {shared + u"Plain\\", "Plain"},
        {shared + u"Plain", "Plain"},
    };
    for (const Case& c : cases) {
        CString name;
        GetFolderDisplayName(name, c.folder.c_str());
        EXPECT_EQ(Narrow(name), c.name) << Narrow(c.folder);
    }
}

} // namespace
