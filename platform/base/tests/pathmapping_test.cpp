#include "base/PathMapping.h"
#include "base/PlatformConfig.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

namespace {

class PathMappingTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_savedCurrent = win::GetCurrentWinFolder();
        auto& config = PlatformConfig::Instance();
        config.SetDrive(u'C', "");
        config.SetDrive(u'D', "/mnt/data");
        config.SetDrive(u'E', "/mnt/data/deeper/");
        config.SetUncRoot("/srv/unc");
        win::SetCurrentWinFolder(u"C:\\work\\sub");
    }
    void TearDown() override
    {
        PlatformConfig::Instance().ResetToDefaults();
        win::SetCurrentWinFolder(m_savedCurrent);
    }
    std::u16string m_savedCurrent;
};

std::string ToHost(std::u16string_view path, DWORD* error = nullptr)
{
    std::string host;
    DWORD err = 0;
    const bool ok = win::WinPathToHost(path, host, &err);
    if (error) *error = ok ? 0 : err;
    return ok ? host : "<fail>";
}

TEST_F(PathMappingTest, InternalToHost)
{
    struct Case {
        std::u16string in;
        std::string out;
    } cases[] = {
        {u"C:\\dir\\f.htm", "/dir/f.htm"},
        {u"c:\\", "/"},
        {u"C:", "/work/sub"},
        {u"C:/a/b", "/a/b"},
        {u"C:\\a\\\\b\\", "/a/b/"},
        {u"C:\\a\\.\\b\\..\\c", "/a/c"},
        {u"C:\\..\\..\\etc", "/etc"},
        {u"\\\\?\\C:\\long\\x", "/long/x"},
        {u"\\\\?\\UNC\\host\\share\\x", "/srv/unc/host/share/x"},
        {u"//?/Unc/host/share/x", "/srv/unc/host/share/x"},
        {u"\\\\host\\share\\x\\y.txt", "/srv/unc/host/share/x/y.txt"},
        {u"\\\\host\\share\\..\\..\\..\\b", "/srv/unc/host/share/b"},
        {u"\\\\host", "/srv/unc/host"},
        {u"D:\\x\\", "/mnt/data/x/"},
        {u"d:\\..\\etc", "/mnt/data/etc"},
        {u"E:\\f", "/mnt/data/deeper/f"},
        {u"f.txt", "/work/sub/f.txt"},
        {u"..\\g", "/work/g"},
        {u"\\root", "/root"},
        {u"C:x", "/work/sub/x"},
        {u"D:x", "/mnt/data/x"},
        {u"a\uF03Ab\uF02A\uF05C", "/work/sub/a:b*\\"},
        {u"caf\u00E9\\\U0001F600", "/work/sub/caf\xC3\xA9/\xF0\x9F\x98\x80"},
        {u"bad\xDCFF", "/work/sub/bad\xFF"},
    };
    for (const auto& c : cases) EXPECT_EQ(ToHost(c.in), c.out) << ToHost(c.in);
}

TEST_F(PathMappingTest, UnmappableAndInvalidPaths)
{
    const std::u16string loneHigh = u"C:\\x" + std::u16string(1, char16_t(0xD800)) + u"y";
    const std::u16string loneLow = u"C:\\x" + std::u16string(1, char16_t(0xDC10));
    const std::u16string withNul(u"C:\\a\0b", 6);
    struct Case {
        std::u16string in;
        DWORD error;
    } cases[] = {
        {u"", ERROR_PATH_NOT_FOUND},
        {u"Q:\\x", ERROR_PATH_NOT_FOUND},
        {u"\\\\.\\pipe\\x", ERROR_PATH_NOT_FOUND},
        {u"\\\\..\\share\\x", ERROR_BAD_NETPATH},
        {u"\\\\host\\..\\x", ERROR_BAD_NETPATH},
        {u"C:\\a*b", ERROR_INVALID_NAME},
        {u"C:\\a?b", ERROR_INVALID_NAME},
        {u"C:\\a<b>", ERROR_INVALID_NAME},
        {u"C:\\a|b", ERROR_INVALID_NAME},
        {u"C:\\a\"b", ERROR_INVALID_NAME},
        {u"C:\\file:stream", ERROR_INVALID_NAME},
        {loneHigh, ERROR_INVALID_NAME},
        {loneLow, ERROR_INVALID_NAME},
        {withNul, ERROR_INVALID_NAME},
    };
    for (const auto& c : cases) {
        DWORD err = 0;
        std::string host = "junk";
        EXPECT_FALSE(win::WinPathToHost(c.in, host, &err));
        EXPECT_EQ(err, c.error);
        EXPECT_TRUE(host.empty());
    }
    PlatformConfig::Instance().SetUncRoot("");
    DWORD err = 0;
    EXPECT_EQ(ToHost(u"\\\\host\\share\\x", &err), "<fail>");
    EXPECT_EQ(err, ERROR_PATH_NOT_FOUND);
}

TEST_F(PathMappingTest, HostToInternal)
{
    struct Case {
        std::string in;
        std::u16string out;
    } cases[] = {
        {"/", u"C:\\"},
        {"/dir/f.htm", u"C:\\dir\\f.htm"},
        {"/dir//x/./y/../z/", u"C:\\dir\\x\\z\\"},
        {"/mnt/data", u"D:\\"},
        {"/mnt/data/x", u"D:\\x"},
        {"/mnt/dataX/y", u"C:\\mnt\\dataX\\y"},        // a prefix is a whole folder name
        {"/mnt/data/deeper/q", u"E:\\q"},              // longest prefix wins
        {"/srv/unc/host/share/p/q", u"\\\\host\\share\\p\\q"},
        {"/srv/unc/host", u"\\\\host"},
        {"/srv/unc", u"C:\\srv\\unc"},                 // the UNC root itself is no server
        {"/a:b/c*d?e\"f<g>h|i\\j", u"C:\\a\uF03Ab\\c\uF02Ad\uF03Fe\uF022f\uF03Cg\uF03Eh\uF07Ci\uF05Cj"},
        {"/bad\xFF\xC3", u"C:\\bad\xDCFF\xDCC3"},
        {"/over\xC0\xAFlong", u"C:\\over\xDCC0\xDCAFlong"},
        {"/sur\xED\xA0\x80", u"C:\\sur\xDCED\xDCA0\xDC80"},
        {"rel/x", u"C:\\work\\sub\\rel\\x"},
        {"../up", u"C:\\work\\up"},
    };
    for (const auto& c : cases) EXPECT_EQ(win::HostPathToWin(c.in), c.out) << c.in;

    PlatformConfig::Instance().RemoveDrive(u'C');
    EXPECT_EQ(win::HostPathToWin("/elsewhere"), u"");
}

TEST_F(PathMappingTest, HostNamesSurviveTheRoundTrip)
{
    const std::string names[] = {
        "/plain/name.txt", "/a:b/c*d", "/q?\"<>|\\", "/raw\xFF\xFE", "/mix\xC3\xA9\xE9", "/mnt/data/x y/z",
        "/srv/unc/h/s/t", "/caf\xC3\xA9/\xF0\x9F\x98\x80",
    };
    for (const auto& host : names) {
        const std::u16string internal = win::HostPathToWin(host);
        ASSERT_FALSE(internal.empty()) << host;
        EXPECT_EQ(ToHost(internal), host);
    }
}

TEST_F(PathMappingTest, ArbitraryNamesMapBothWaysOrFailCleanly)
{
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        // Any host name (bytes other than '/' and NUL) comes back byte for byte.
        std::string name;
        const int length = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < length; ++i) {
            char c;
            do c = static_cast<char>(random() % 256);
            while (c == '/' || c == 0);
            name += c;
        }
        if (name == "." || name == "..") continue;
        const std::u16string internal = win::HostPathToWin("/x/" + name);
        ASSERT_EQ(ToHost(internal), "/x/" + name);

        // Any internal name either maps and comes back unit for unit, or is refused as a name.
        std::u16string wname;
        for (int i = 0; i < length; ++i) {
            const char16_t pool[] = {u'a', u'\\', u':', u'*', 0xD800, 0xDC41, 0xDCC3, 0xF03A, 0xF000, u'.', 0x00E9, 0xFFFF};
            wname += pool[random() % (sizeof pool / sizeof pool[0])];
        }
        const std::u16string path = u"C:\\x\\" + wname;
        std::string host;
        DWORD err = 0;
        if (win::WinPathToHost(path, host, &err)) {
            std::u16string full;
            ASSERT_TRUE(win::GetFullWinPath(path, full));
            EXPECT_EQ(win::HostPathToWin(host), full);
        } else {
            EXPECT_EQ(err, ERROR_INVALID_NAME);
        }
    }
}

TEST_F(PathMappingTest, FullPathsAndCurrentFolder)
{
    struct Case {
        std::u16string in, out;
    } cases[] = {
        {u"x\\y", u"C:\\work\\sub\\x\\y"},
        {u"..\\..\\..\\..", u"C:\\"},
        {u"D:", u"D:\\"},
        {u"\\\\?\\D:\\a\\..\\b", u"D:\\b"},
        {u"\\\\srv\\share", u"\\\\srv\\share"},
        {u"\\\\srv\\share\\dir\\", u"\\\\srv\\share\\dir\\"},
        {u"C:\\a/b\\", u"C:\\a\\b\\"},
    };
    for (const auto& c : cases) {
        std::u16string full;
        EXPECT_TRUE(win::GetFullWinPath(c.in, full));
        EXPECT_EQ(full, c.out);
    }

    win::SetCurrentWinFolder(u"\\\\srv\\share\\docs\\");
    EXPECT_EQ(win::GetCurrentWinFolder(), u"\\\\srv\\share\\docs");
    std::u16string full;
    EXPECT_TRUE(win::GetFullWinPath(u"\\top", full));
    EXPECT_EQ(full, u"\\\\srv\\share\\top");
    EXPECT_TRUE(win::GetFullWinPath(u"C:y", full)); // another drive: from its root
    EXPECT_EQ(full, u"C:\\y");

    win::SetCurrentWinFolder(u"D:\\");
    EXPECT_EQ(win::GetCurrentWinFolder(), u"D:\\");
}

} // namespace
