#include "base/PlatformConfig.h"
#include "base/Registry.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<BYTE> Utf16Bytes(std::u16string_view s, bool terminate = true)
{
    std::vector<BYTE> out;
    for (char16_t c : s) {
        out.push_back(static_cast<BYTE>(c & 0xFF));
        out.push_back(static_cast<BYTE>(c >> 8));
    }
    if (terminate) out.insert(out.end(), {0, 0});
    return out;
}

class RegistryTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char tmpl[] = "/tmp/webzell-registry-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        m_folder = std::string(tmpl) + "/reg";
        PlatformConfig::Instance().SetRegistryFolder(m_folder);
        win::ResetRegistry();
    }
    void TearDown() override
    {
        win::ResetRegistry();
        PlatformConfig::Instance().ResetToDefaults();
        const std::string cmd = "rm -rf '" + m_folder.substr(0, m_folder.rfind('/')) + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }

    std::string File(const std::string& name = "HKEY_CURRENT_USER.reg") const { return m_folder + "/" + name; }
    std::string ReadFile(const std::string& name = "HKEY_CURRENT_USER.reg") const
    {
        std::ifstream in(File(name), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    std::vector<std::string> FolderEntries() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(m_folder.c_str())) {
            while (auto* e = ::readdir(d))
                if (e->d_name[0] != '.') names.push_back(e->d_name);
            ::closedir(d);
        }
        return names;
    }

    HKEY Create(HKEY root, const char16_t* path, DWORD* disposition = nullptr, DWORD options = 0)
    {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExW(root, path, 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &key, disposition),
                  ERROR_SUCCESS);
        return key;
    }

    std::string m_folder;
};

struct Sample {
    std::u16string name;
    DWORD type;
    std::vector<BYTE> data;
};

std::vector<Sample> Samples()
{
    const std::u16string lone = u"a" + std::u16string(1, char16_t(0xD800)) + u"b";
    return {
        {u"Plain", REG_SZ, Utf16Bytes(u"text")},
        {u"Escapes", REG_SZ, Utf16Bytes(u"say \"hi\"\\ C:\\dir\\\nline2\r\n\ttab")},
        {u"Unicode", REG_SZ, Utf16Bytes(u"caf\u00E9 \u65E5\u672C \U0001F600")},
        {u"Empty", REG_SZ, Utf16Bytes(u"")},
        {u"Embedded NUL", REG_SZ, Utf16Bytes(std::u16string(u"a\0b", 3))},
        {u"Unterminated", REG_SZ, Utf16Bytes(u"abc", false)},
        {u"Lone surrogate", REG_SZ, Utf16Bytes(lone)},
        {u"Bell", REG_SZ, Utf16Bytes(u"ding\a")},
        {u"Expand", REG_EXPAND_SZ, Utf16Bytes(u"%TEMP%\\x")},
        {u"Count", REG_DWORD, {0x2A, 0, 0, 0}},
        {u"Max", REG_DWORD, {0xFF, 0xFF, 0xFF, 0xFF}},
        {u"Short dword", REG_DWORD, {1, 2}},
        {u"Big", REG_QWORD, {1, 2, 3, 4, 5, 6, 7, 0x80}},
        {u"Blob", REG_BINARY, {0, 0xFF, 0x10, 0x0A, 0x0D, 0x22, 0x5C}},
        {u"Nothing", REG_BINARY, {}},
        {u"List", REG_MULTI_SZ, Utf16Bytes(std::u16string(u"one\0two\0\0", 9), false)},
        {u"None", REG_NONE, {7}},
        {u"Odd type", 0x1234, {9, 8}},
        {u"", REG_SZ, Utf16Bytes(u"default value")},
        {u"Name \"quoted\" \\ back\nslash", REG_DWORD, {1, 0, 0, 0}},
    };
}

TEST_F(RegistryTest, EveryTypeSurvivesAReload)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Korvane\\Types");
    for (const auto& s : Samples())
        ASSERT_EQ(RegSetValueExW(key, s.name.c_str(), 0, s.type, s.data.data(), static_cast<DWORD>(s.data.size())),
                  ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    const std::string text = ReadFile();
    EXPECT_EQ(text.rfind("Windows Registry Editor Version 5.00\n", 0), 0u);
    EXPECT_NE(text.find("[HKEY_CURRENT_USER\\Software\\Korvane\\Types]\n"), std::string::npos);
    EXPECT_NE(text.find("\"Escapes\"=\"say \\\"hi\\\"\\\\ C:\\\\dir\\\\\\nline2\\r\\n\ttab\"\n"), std::string::npos);
    EXPECT_NE(text.find("\"Count\"=dword:0000002a\n"), std::string::npos);
    EXPECT_NE(text.find("\"Big\"=hex(b):01,02,03,04,05,06,07,80\n"), std::string::npos);
    EXPECT_NE(text.find("\"Blob\"=hex:00,ff,10,0a,0d,22,5c\n"), std::string::npos);
    EXPECT_NE(text.find("@=\"default value\"\n"), std::string::npos);

    win::ResetRegistry();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"software\\KORVANE\\types", 0, KEY_READ, &key), ERROR_SUCCESS);
    for (const auto& s : Samples()) {
        SCOPED_TRACE(std::string(s.name.begin(), s.name.end()));
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueExW(key, s.name.c_str(), nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, s.type);
        std::vector<BYTE> data(size + 8);
        ASSERT_EQ(RegQueryValueExW(key, s.name.c_str(), nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        data.resize(size);
        EXPECT_EQ(data, s.data);
    }
    DWORD values = 0;
    ASSERT_EQ(RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(values, Samples().size());
    RegCloseKey(key);
    EXPECT_TRUE(win::RegistryLoadProblems().empty());
}

TEST_F(RegistryTest, KeysValuesAndEnumeration)
{
    DWORD disposition = 0;
    HKEY app = Create(HKEY_CURRENT_USER, u"Software\\App", &disposition);
    EXPECT_EQ(disposition, REG_CREATED_NEW_KEY);
    HKEY again = Create(HKEY_CURRENT_USER, u"SOFTWARE\\app", &disposition);
    EXPECT_EQ(disposition, REG_OPENED_EXISTING_KEY);
    RegCloseKey(again);
    for (const char16_t* name : {u"zeta", u"Alpha", u"beta"}) RegCloseKey(Create(app, name));

    std::vector<std::u16string> names;
    char16_t buf[64];
    for (DWORD i = 0;; ++i) {
        DWORD size = 64;
        const LONG rc = RegEnumKeyExW(app, i, buf, &size, nullptr, nullptr, nullptr, nullptr);
        if (rc == ERROR_NO_MORE_ITEMS) break;
        ASSERT_EQ(rc, ERROR_SUCCESS);
        names.emplace_back(buf, size);
    }
    EXPECT_EQ(names, (std::vector<std::u16string>{u"Alpha", u"beta", u"zeta"}));
    DWORD small = 3;
    EXPECT_EQ(RegEnumKeyExW(app, 0, buf, &small, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);

    const DWORD one = 1, two = 2;
    RegSetValueExW(app, u"Second", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&two), 4);
    RegSetValueExW(app, u"First", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegSetValueExW(app, u"SECOND", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4); // replaces, keeps place
    DWORD size = 64, type = 0, dataSize = 4;
    DWORD value = 0;
    ASSERT_EQ(RegEnumValueW(app, 0, buf, &size, nullptr, &type, reinterpret_cast<BYTE*>(&value), &dataSize), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(buf, size), u"Second");
    EXPECT_EQ(value, 1u);
    size = 64;
    EXPECT_EQ(RegEnumValueW(app, 2, buf, &size, nullptr, nullptr, nullptr, nullptr), ERROR_NO_MORE_ITEMS);

    DWORD subKeys = 0, maxSubKey = 0, values = 0, maxName = 0, maxData = 0;
    ASSERT_EQ(RegQueryInfoKeyW(app, nullptr, nullptr, nullptr, &subKeys, &maxSubKey, nullptr, &values, &maxName, &maxData,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 3u);
    EXPECT_EQ(maxSubKey, 5u);
    EXPECT_EQ(values, 2u);
    EXPECT_EQ(maxName, 6u);
    EXPECT_EQ(maxData, 4u);

    // Buffers too small, missing names, bad handles.
    BYTE tiny[2];
    DWORD tinySize = sizeof tiny;
    EXPECT_EQ(RegQueryValueExW(app, u"first", nullptr, nullptr, tiny, &tinySize), ERROR_MORE_DATA);
    EXPECT_EQ(tinySize, 4u);
    EXPECT_EQ(RegQueryValueExW(app, u"missing", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteValueW(app, u"missing"), ERROR_FILE_NOT_FOUND);
    HKEY none = nullptr;
    EXPECT_EQ(RegOpenKeyExW(app, u"nope\\deeper", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(RegQueryValueExW(reinterpret_cast<HKEY>(0x777), u"x", nullptr, nullptr, nullptr, nullptr),
              ERROR_INVALID_HANDLE);
    EXPECT_EQ(RegCloseKey(reinterpret_cast<HKEY>(0x777)), ERROR_INVALID_HANDLE);
    const std::u16string badName = u"bad\nname";
    EXPECT_EQ(RegCreateKeyExW(app, badName.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &none, nullptr),
              ERROR_INVALID_PARAMETER);

    // Deletion: a key with subkeys stays; handles into a deleted key report it.
    HKEY beta = nullptr;
    ASSERT_EQ(RegOpenKeyExW(app, u"beta", 0, KEY_READ, &beta), ERROR_SUCCESS);
    RegCloseKey(Create(app, u"beta\\child"));
    EXPECT_EQ(RegDeleteKeyW(app, u"beta"), ERROR_ACCESS_DENIED);
    EXPECT_EQ(RegDeleteKeyW(app, u"Beta\\Child"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteKeyW(app, u"beta"), ERROR_SUCCESS);
    EXPECT_EQ(RegSetValueExW(beta, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4), ERROR_KEY_DELETED);
    RegCloseKey(beta);
    EXPECT_EQ(RegDeleteKeyW(app, u"beta"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(Create(app, u"zeta\\a\\b"));
    EXPECT_EQ(RegDeleteTreeW(app, u"zeta"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteTreeW(app, nullptr), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryInfoKeyW(app, nullptr, nullptr, nullptr, &subKeys, nullptr, nullptr, &values, nullptr, nullptr,
                               nullptr, nullptr),
              ERROR_SUCCESS);
    EXPECT_EQ(subKeys, 0u);
    EXPECT_EQ(values, 0u);
    EXPECT_EQ(RegDeleteKeyW(HKEY_CURRENT_USER, u""), ERROR_ACCESS_DENIED); // a hive root stays
    RegCloseKey(app);

    // Hives are separate, and volatile keys never reach the file.
    HKEY machine = Create(HKEY_LOCAL_MACHINE, u"Software\\Shared");
    RegSetValueExW(machine, u"m", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(machine);
    HKEY vol = Create(HKEY_CURRENT_USER, u"Session", nullptr, REG_OPTION_VOLATILE);
    RegSetValueExW(vol, u"pid", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&one), 4);
    RegCloseKey(vol);
    win::ResetRegistry();
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Shared", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_LOCAL_MACHINE, u"Software\\Shared", 0, KEY_READ, &machine), ERROR_SUCCESS);
    RegCloseKey(machine);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Session", 0, KEY_READ, &none), ERROR_FILE_NOT_FOUND);
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\App", 0, KEY_READ, &app), ERROR_SUCCESS); // empty keys stay
    RegCloseKey(app);
}

TEST_F(RegistryTest, ACrashWhileWritingLosesNothing)
{
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Safe");
    const DWORD v = 7;
    RegSetValueExW(key, u"kept", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(key);
    const std::string before = ReadFile();

    // A writer that died half-way leaves only its temporary file behind.
    std::ofstream(File("HKEY_CURRENT_USER.reg.tmp-Xy12Ab"), std::ios::binary)
        << "Windows Registry Editor Version 5.00\n\n[HKEY_CURRENT_USER\\Software\\Saf";
    win::ResetRegistry();
    DWORD value = 0, size = 4;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Safe", 0, KEY_READ, &key), ERROR_SUCCESS);
    ASSERT_EQ(RegQueryValueExW(key, u"kept", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
    EXPECT_EQ(value, 7u);
    RegCloseKey(key);
    EXPECT_TRUE(win::RegistryLoadProblems().empty());
    EXPECT_EQ(ReadFile(), before);

    // Saving leaves no temporary file of its own.
    key = Create(HKEY_CURRENT_USER, u"Software\\Safe\\More");
    RegCloseKey(key);
    for (const auto& name : FolderEntries())
        EXPECT_TRUE(name == "HKEY_CURRENT_USER.reg" || name == "HKEY_CURRENT_USER.reg.tmp-Xy12Ab") << name;
}

TEST_F(RegistryTest, ACorruptFileIsKeptAndReported)
{
    ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
    const std::string corrupt =
        "Windows Registry Editor Version 5.00\n"
        "\n"
        "[HKEY_CURRENT_USER\\Software\\Good]\n"
        "\"Name\"=\"value\"\n"
        "\"Broken\"=dword:12\n"
        "garbage line\n"
        "\"Hex\"=hex:01,02,\\\n"
        "  03\n"
        "[HKEY_LOCAL_MACHINE\\Elsewhere]\n"
        "\"Stray\"=dword:00000001\n"
        "[HKEY_CURRENT_USER\\Software\\Torn\n";
    std::ofstream(File(), std::ios::binary) << corrupt;

    HKEY key = nullptr;
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
    char16_t text[16];
    DWORD size = sizeof text;
    ASSERT_EQ(RegQueryValueExW(key, u"Name", nullptr, nullptr, reinterpret_cast<BYTE*>(text), &size), ERROR_SUCCESS);
    EXPECT_EQ(std::u16string(text), u"value");
    BYTE hex[8];
    size = sizeof hex;
    ASSERT_EQ(RegQueryValueExW(key, u"Hex", nullptr, nullptr, hex, &size), ERROR_SUCCESS);
    EXPECT_EQ(size, 3u);
    EXPECT_EQ(RegQueryValueExW(key, u"Broken", nullptr, nullptr, nullptr, nullptr), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);

    const auto problems = win::RegistryLoadProblems();
    EXPECT_EQ(problems.size(), 6u); // five bad lines and the note of the kept copy
    std::string badCopy;
    for (const auto& name : FolderEntries())
        if (name.rfind("HKEY_CURRENT_USER.reg.bad-", 0) == 0) badCopy = name;
    ASSERT_FALSE(badCopy.empty());
    EXPECT_EQ(ReadFile(badCopy), corrupt);

    // The readable part is written back clean and loads without complaint.
    ASSERT_TRUE(win::FlushRegistry());
    win::ResetRegistry();
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Good", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(win::RegistryLoadProblems().empty());
    EXPECT_EQ(ReadFile(badCopy), corrupt);

    // A file that is not text at all still loads as an empty hive, and is kept too.
    win::ResetRegistry();
    std::ofstream(File("HKEY_CLASSES_ROOT.reg"), std::ios::binary) << std::string("\xFF\xFE\x00garbage", 10);
    EXPECT_EQ(RegOpenKeyExW(HKEY_CLASSES_ROOT, u".htm", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
    EXPECT_FALSE(win::RegistryLoadProblems().empty());
}

TEST_F(RegistryTest, MangledFilesNeverBreakLoading)
{
    // Lines of a good file, cut and spliced at random, loaded over and over.
    const std::string pieces[] = {
        "Windows Registry Editor Version 5.00\n", "[HKEY_CURRENT_USER\\A\\B]\n", "\"n\"=\"v\\\\\\\"x\"\n",
        "@=dword:0000ffff\n", "\"h\"=hex(7):41,00,00,\\\n", "  00,00\n", "\"q\"=hex(b):01,02\n", "[\n", "]\n",
        "\"", "\\", "=", "hex(", "):", ",", "\r\n", "\xC3", "\xFF", ";c\n", "\"x\"=-\n",
    };
    ASSERT_EQ(::mkdir(m_folder.c_str(), 0700), 0);
    std::mt19937 random(99);
    for (int round = 0; round < 200; ++round) {
        std::string text;
        const int count = static_cast<int>(random() % 30);
        for (int i = 0; i < count; ++i) {
            std::string piece = pieces[random() % (sizeof pieces / sizeof pieces[0])];
            if (random() % 4 == 0) piece = piece.substr(0, random() % (piece.size() + 1));
            text += piece;
        }
        std::ofstream(File(), std::ios::binary | std::ios::trunc) << text;
        win::ResetRegistry();
        HKEY key = nullptr;
        const LONG rc = RegOpenKeyExW(HKEY_CURRENT_USER, u"A\\B", 0, KEY_READ, &key);
        ASSERT_TRUE(rc == ERROR_SUCCESS || rc == ERROR_FILE_NOT_FOUND);
        if (rc == ERROR_SUCCESS) RegCloseKey(key);
        ASSERT_TRUE(win::FlushRegistry());
        // Whatever was loaded is written back in a form that loads without complaint.
        win::ResetRegistry();
        if (RegOpenKeyExW(HKEY_CURRENT_USER, u"A", 0, KEY_READ, &key) == ERROR_SUCCESS) RegCloseKey(key);
        EXPECT_TRUE(win::RegistryLoadProblems().empty()) << text;
        for (const auto& name : FolderEntries())
            if (name != "HKEY_CURRENT_USER.reg") ::unlink((m_folder + "/" + name).c_str());
    }
}

TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 25; ++i) {
                const std::u16string path = u"Software\\Threads\\T" + std::u16string(1, char16_t(u'0' + t));
                HKEY key = nullptr;
                ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                                          nullptr),
                          ERROR_SUCCESS);
                const std::u16string name = u"v" + std::u16string(1, char16_t(u'A' + i));
                const DWORD value = static_cast<DWORD>(t * 100 + i);
                ASSERT_EQ(RegSetValueExW(key, name.c_str(), 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), 4),
                          ERROR_SUCCESS);
                ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
            }
        });
    for (auto& thread : threads) thread.join();

    win::ResetRegistry();
    for (int t = 0; t < 4; ++t) {
        const std::u16string path = u"Software\\Threads\\T" + std::u16string(1, char16_t(u'0' + t));
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, path.c_str(), 0, KEY_READ, &key), ERROR_SUCCESS);
        DWORD values = 0;
        RegQueryInfoKeyW(key, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, &values, nullptr, nullptr, nullptr,
                         nullptr);
        EXPECT_EQ(values, 25u);
        DWORD value = 0, size = 4;
        ASSERT_EQ(RegQueryValueExW(key, u"vY", nullptr, nullptr, reinterpret_cast<BYTE*>(&value), &size), ERROR_SUCCESS);
        EXPECT_EQ(value, static_cast<DWORD>(t * 100 + 24));
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, AnEmptyFolderKeepsEverythingInMemory)
{
    PlatformConfig::Instance().SetRegistryFolder("");
    win::ResetRegistry();
    HKEY key = Create(HKEY_CURRENT_USER, u"Software\\Mem");
    const DWORD v = 3;
    RegSetValueExW(key, u"v", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&v), 4);
    RegCloseKey(key);
    EXPECT_TRUE(win::FlushRegistry());
    ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mem", 0, KEY_READ, &key), ERROR_SUCCESS);
    RegCloseKey(key);
    EXPECT_TRUE(FolderEntries().empty());
    win::ResetRegistry();
    EXPECT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, u"Software\\Mem", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

} // namespace
