#include "Utility/UrlTempFileCache.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <set>
#include <thread>
#include <vector>

namespace {

std::string HostOf(const VX::URI& local)
{
    std::string host;
    win::WinPathToHost(local.ToLocalPath().wstr(), host);
    return host;
}

size_t FilesIn(const boost::filesystem::path& folder)
{
    size_t count = 0;
    boost::system::error_code ec;
    for (boost::filesystem::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        ++count;
    return count;
}

struct CacheTest : ::testing::Test {
    TestFolder root;
    std::u16string folder = root.Win(u"DownloadCache\\");
    boost::filesystem::path hostFolder = root.host / "DownloadCache";
};

} // namespace

TEST_F(CacheTest, EvictsTheLeastRecentlyUsedAndReusesItsFile)
{
    UrlTempFileCache cache(2, folder);
    const VX::URI a("http://example.test/a.gif"), b("http://example.test/b.gif"), c("http://example.test/c.gif");
    const VX::URI fileA = cache.Allocate(a, false, false, true);
    ASSERT_TRUE(fileA.IsValidURI());
    WriteHostFile(HostOf(fileA), "old bytes of a");
    cache.Allocate(b, false, false, true);
    const VX::URI fileC = cache.Allocate(c, false, false, true);
    EXPECT_EQ(fileC, fileA);
    EXPECT_EQ(ReadHostFile(HostOf(fileC)), "");
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_TRUE(cache.Contains(b));
    EXPECT_EQ(cache.Lookup(c), fileC);
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_EQ(FilesIn(hostFolder), 2u);
}

TEST_F(CacheTest, LookupProtectsAndNoTouchEntriesNeverCount)
{
    UrlTempFileCache cache(2, folder);
    const VX::URI a("http://example.test/a"), b("http://example.test/b"), c("http://example.test/c");
    const VX::URI pinned("http://example.test/pinned");
    cache.Allocate(pinned, false, true, true);
    cache.Allocate(a, false, false, true);
    cache.Allocate(b, false, false, true);
    EXPECT_EQ(cache.GetCount(), 2);
    EXPECT_TRUE(cache.Lookup(a).IsValidURI());  // a is now the most recently used
    cache.Allocate(c, false, false, true);
    EXPECT_TRUE(cache.Contains(a));
    EXPECT_FALSE(cache.Contains(b));
    EXPECT_TRUE(cache.Contains(pinned));
    EXPECT_FALSE(cache.Lookup(b).IsValidURI());

    // GetOrAllocate answers known URLs with their file; Remove forgets the URL and its file.
    const VX::URI fileA = cache.GetOrAllocate(a, false, false);
    EXPECT_EQ(fileA, cache.Lookup(a));
    const std::string hostA = HostOf(fileA);
    cache.Remove(a);
    EXPECT_FALSE(cache.Contains(a));
    EXPECT_FALSE(boost::filesystem::exists(hostA));
    EXPECT_EQ(cache.GetCount(), 1);
}

TEST_F(CacheTest, LocalFilesTakeTheUrlsExtensionWhenItIsPlain)
{
    UrlTempFileCache cache(100, folder);
    const struct { const char* url; const char16_t* extension; } cases[] = {
        {"http://example.test/images/photo.png", u".png"},
        {"http://example.test/Photo.JPEG", u".JPEG"},
        {"http://example.test/page.php?id=3&x=y", u".tmp"},
        {"http://www.example.test/", u".tmp"},
        {"http://example.test/archive.TMP", u".tmp"},
        {"http://example.test/noext", u".tmp"},
    };
    for (const auto& c : cases) {
        const std::u16string path = cache.Allocate(VX::URI(c.url), true, false, true).ToLocalPath().wstr();
        ASSERT_FALSE(path.empty()) << c.url;
        EXPECT_EQ(path.substr(path.rfind(u'.')), c.extension) << c.url;
        EXPECT_TRUE(boost::filesystem::exists(HostOf(VX::URI(cache.Lookup(VX::URI(c.url)))))) << c.url;
    }
    // The name starts with the first three characters of the URL's file name.
    const std::u16string path = cache.Allocate(VX::URI("http://example.test/banner.gif"), false, false, false)
                                    .ToLocalPath().wstr();
    EXPECT_EQ(path.substr(path.rfind(u'\\') + 1, 3), u"ban");
    EXPECT_FALSE(cache.Contains(VX::URI("http://example.test/banner.gif")));
}

TEST_F(CacheTest, FolderIsEmptiedOnCreationAndRemovedAtTheEnd)
{
    boost::filesystem::create_directories(hostFolder);
    WriteHostFile((hostFolder / "lef1234.tmp").string(), "left from an earlier run");
    {
        UrlTempFileCache cache(10, folder);
        EXPECT_EQ(FilesIn(hostFolder), 0u);
        cache.Allocate(VX::URI("http://example.test/x.css"), true, false, true);
        EXPECT_EQ(FilesIn(hostFolder), 1u);
    }
    EXPECT_FALSE(boost::filesystem::exists(hostFolder));
}

TEST_F(CacheTest, ConcurrentJobsStayWithinCapacity)
{
    UrlTempFileCache cache(16, folder);
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&cache, t] {
            for (int i = 0; i < 40; ++i) {
                const VX::URI url(("http://example.test/t" + std::to_string(t) + "/f" + std::to_string(i) + ".js").c_str());
                const VX::URI local = cache.GetOrAllocate(url, true, false);
                cache.Lookup(url);
                if (i % 5 == 0)
                    cache.Remove(url);
                (void)local;
            }
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_LE(cache.GetCount(), 16);
    EXPECT_LE(FilesIn(hostFolder), 16u);
    std::set<std::string> distinct;
    for (int t = 0; t < 8; ++t)
        for (int i = 0; i < 40; ++i) {
            const VX::URI local = cache.Lookup(VX::URI(("http://example.test/t" + std::to_string(t) + "/f" + std::to_string(i) + ".js").c_str()));
            if (local.IsValidURI())
                EXPECT_TRUE(distinct.insert(HostOf(local)).second);
        }
}

TEST(UrlTempFileCacheFolderTest, FolderComesFromTheConfigurationFolderEvenWhenItIsKnownLate)
{
    FakeUtilityServices services;
    TestFolder config;
    UrlTempFileCache cache(5);
    EXPECT_TRUE(cache.GetFolder().empty());
    EXPECT_FALSE(cache.Allocate(VX::URI("http://example.test/a.png"), true, false, true).IsValidURI());

    boost::filesystem::create_directories(config.host / "Temp" / "DownloadCache");
    WriteHostFile((config.host / "Temp" / "DownloadCache" / "old1234.tmp").string(), "earlier run");
    services.userConfigFolder = config.win.c_str();
    EXPECT_EQ(cache.GetFolder(), config.win + u"Temp\\DownloadCache\\");
    EXPECT_FALSE(boost::filesystem::exists(config.host / "Temp" / "DownloadCache" / "old1234.tmp"));
    EXPECT_TRUE(cache.Allocate(VX::URI("http://example.test/a.png"), true, false, true).IsValidURI());
}
