#include "Utility/FileUtils.h"
#include "Utility/MissingNetFileTracker.h"

#include "TestFolder.h"

#include "base/FileApi.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

TEST(FileUtils, LongPathPrefixAndCacheKey)
{
    TestFolder folder;
    std::u16string p245 = folder.win;
    p245.resize(245, u'a');
    std::u16string p246 = p245 + u"b";
    EXPECT_EQ(ApplyLongPathPrefix(p245.c_str()), p245);
    EXPECT_EQ(ApplyLongPathPrefix(p246.c_str()), u"\\\\?\\" + p246);
    EXPECT_EQ(ApplyLongPathPrefix(nullptr), u"");

    FileStatusCacheScope scope;
    EXPECT_FALSE(PathExists(p246.c_str()));
    EXPECT_EQ(GetLastFileStatusPath(), u"\\\\?\\" + p246);
    EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 1u);
    InvalidateFileStatus(p246.c_str());   // the same rule finds the prefixed key
    EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 0u);
}

TEST(FileUtils, CacheOnlyWhileScopesAreOpen)
{
    TestFolder folder;
    const std::u16string file = folder.Win(u"f.txt");
    EXPECT_FALSE(PathExists(file.c_str()));
    EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 0u);
    {
        FileStatusCacheScope outer;
        {
            FileStatusCacheScope inner;
            EXPECT_FALSE(PathExists(file.c_str()));
        }
        EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 1u);   // the inner end keeps the cache
        // Another program creates the file: the cached answer stays for the scope...
        WriteHostFile(folder.Host("f.txt"), "x");
        EXPECT_FALSE(PathExists(file.c_str()));
        // ...until this program changes the path through these functions.
        EXPECT_TRUE(CopyFileLongPath(file.c_str(), folder.Win(u"g.txt").c_str(), true));
        EXPECT_TRUE(PathExists(folder.Win(u"g.txt").c_str()));
        const std::u16string sub = folder.Win(u"sub");
        EXPECT_FALSE(PathExists(sub.c_str()));
        EXPECT_TRUE(CreateDirectoryLongPath(sub.c_str()));
        EXPECT_TRUE(PathExists(sub.c_str()));
        EXPECT_FALSE(CreateDirectoryLongPath(sub.c_str()));   // a failed call changes nothing
        EXPECT_TRUE(PathExists(sub.c_str()));
        const std::u16string moved = folder.Win(u"h.txt");
        EXPECT_FALSE(PathExists(moved.c_str()));
        EXPECT_TRUE(MoveFileLongPath(folder.Win(u"g.txt").c_str(), moved.c_str()));
        EXPECT_TRUE(PathExists(moved.c_str()));
        EXPECT_FALSE(PathExists(folder.Win(u"g.txt").c_str()));
        // Keys differ by case.
        std::u16string upper = moved;
        upper.back() = u'T';
        PathExists(upper.c_str());
        const size_t before = GetFileStatusCacheSizeForTesting();
        InvalidateFileStatus(upper.c_str());
        EXPECT_EQ(GetFileStatusCacheSizeForTesting(), before - 1);
        // A failed rename leaves the cache; a successful one empties it.
        EXPECT_NE(RenamePath(folder.Win(u"none").c_str(), folder.Win(u"x").c_str()), 0);
        EXPECT_EQ(GetFileStatusCacheSizeForTesting(), before - 1);
        EXPECT_EQ(RenamePath(moved.c_str(), folder.Win(u"r.txt").c_str()), 0);
        EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 0u);
    }
    EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 0u);
    EXPECT_EQ(GetFileStatusScopeCountForTesting(), 0);
}

TEST(FileUtils, PathScopePinsOneAnswer)
{
    TestFolder folder;
    const std::u16string file = folder.Win(u"pinned.txt");
    FileStatusCacheScope pin(file.c_str());
    WriteHostFile(folder.Host("pinned.txt"), "x");
    // Without a global scope PathExists asks the disk, but a cache-using query sees the pin.
    EXPECT_TRUE(PathExists(file.c_str()));
    EXPECT_EQ(GetFileAttributesLongPath(file.c_str(), true), INVALID_FILE_ATTRIBUTES);
    EXPECT_NE(GetFileAttributesLongPath(file.c_str(), false), INVALID_FILE_ATTRIBUTES);
}

TEST(FileUtils, AttributesAndTimes)
{
    TestFolder folder;
    const std::u16string file = folder.Win(u"a.htm");
    const std::u16string lock = folder.Win(u"a.LCK");
    WriteHostFile(folder.Host("a.htm"), "12345");
    WriteHostFile(folder.Host("a.LCK"), "x");
    SetReadOnlyAttribute(file.c_str());
    EXPECT_TRUE(GetFileAttributesLongPath(file.c_str(), false) & FILE_ATTRIBUTE_READONLY);
    ClearReadOnlyIfExists(file.c_str());
    EXPECT_FALSE(GetFileAttributesLongPath(file.c_str(), false) & FILE_ATTRIBUTE_READONLY);
    SetReadOnlyUnlessLockFile(lock.c_str());
    EXPECT_FALSE(GetFileAttributesLongPath(lock.c_str(), false) & FILE_ATTRIBUTE_READONLY);
    SetReadOnlyUnlessLockFile(file.c_str());
    EXPECT_TRUE(GetFileAttributesLongPath(file.c_str(), false) & FILE_ATTRIBUTE_READONLY);
    ClearReadOnlyAttribute(file.c_str());
    ClearReadOnlyIfExists(nullptr);

    const uint64_t when = 130000000000000000ull;   // 2012
    EXPECT_TRUE(SetFileTimes(file.c_str(), nullptr, nullptr, &when));
    uint64_t write = 0;
    uint32_t size = 0;
    EXPECT_TRUE(GetFileTimesAndSize(file.c_str(), nullptr, nullptr, &write, &size));
    EXPECT_EQ(write, when);
    EXPECT_EQ(size, 5u);
    EXPECT_FALSE(GetFileTimesAndSize(folder.Win(u"none").c_str(), nullptr, nullptr, &write, nullptr));
    EXPECT_FALSE(SetFileTimes(folder.Win(u"none").c_str(), nullptr, nullptr, &when));

    EXPECT_EQ(FileTimesDiffer(file.c_str(), folder.Win(u"none").c_str()), 1);
    EXPECT_TRUE(SetFileTimes(lock.c_str(), nullptr, nullptr, &when));
    EXPECT_EQ(FileTimesDiffer(file.c_str(), lock.c_str()), 0);
    const uint64_t later = when + 10000000;
    EXPECT_TRUE(SetFileTimes(lock.c_str(), nullptr, nullptr, &later));
    EXPECT_EQ(FileTimesDiffer(file.c_str(), lock.c_str()), 1);
}

TEST(FileUtils, RemovingTheCurrentFolderMovesOutOfItFirst)
{
    TestFolder folder;
    const std::u16string a = folder.Win(u"a"), b = folder.Win(u"a\\b");
    ASSERT_TRUE(CreateDirectoryLongPath(a.c_str()));
    ASSERT_TRUE(CreateDirectoryLongPath(b.c_str()));
    char16_t saved[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, saved);
    ASSERT_TRUE(::SetCurrentDirectoryW(b.c_str()));
    EXPECT_TRUE(RemoveDirectoryLongPath((b + u"\\").c_str()));
    char16_t now[MAX_PATH + 1] = {};
    ::GetCurrentDirectoryW(MAX_PATH, now);
    EXPECT_EQ(wcrt::ToLower(now), wcrt::ToLower(a));
    ::SetCurrentDirectoryW(saved);
    EXPECT_FALSE(PathExists(b.c_str()));
}

TEST(FileUtils, MissingNetworkPathsAreRememberedUntilFound)
{
    TestFolder folder;
    PlatformConfig::Instance().SetUncRoot(folder.host.string());
    MissingNetFileTracker& tracker = MissingNetFileTracker::Instance();
    tracker.Clear();
    boost::filesystem::create_directories(folder.host / "server" / "share");
    const std::u16string unc = u"\\\\server\\share\\page.htm";
    EXPECT_FALSE(PathExists(unc.c_str()));
    EXPECT_TRUE(tracker.IsMissing(unc));
    WriteHostFile(folder.Host("server/share/page.htm"), "x");
    EXPECT_FALSE(PathExists(unc.c_str()));   // answered without asking the system
    tracker.RecheckOne();
    EXPECT_TRUE(PathExists(unc.c_str()));

    // A copy to a listed path removes it from the list at once.
    const std::u16string copy = u"\\\\server\\share\\copy.htm";
    EXPECT_FALSE(PathExists(copy.c_str()));
    EXPECT_TRUE(CopyFileLongPath(unc.c_str(), copy.c_str(), false));
    EXPECT_FALSE(tracker.IsMissing(copy));

    for (int i = 0; i < 150; ++i)
        PathExists((u"\\\\server\\share\\none" + std::u16string(1, char16_t(u'0' + i % 10)) +
                    std::u16string(1, char16_t(u'a' + i / 10))).c_str());
    EXPECT_EQ(tracker.GetCount(), MissingNetFileTracker::kMaxPaths + 1);
    tracker.Clear();
    PlatformConfig::Instance().SetUncRoot("");
}

TEST(FileUtils, SharedByManyThreads)
{
    TestFolder folder;
    for (int i = 0; i < 8; ++i)
        WriteHostFile(folder.Host("f" + std::to_string(i)), "x");
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 200; ++round) {
                FileStatusCacheScope scope;
                for (int i = 0; i < 8; ++i) {
                    const std::u16string present = folder.Win(u"f" + std::u16string(1, char16_t(u'0' + i)));
                    const std::u16string absent = folder.Win(u"g" + std::u16string(1, char16_t(u'0' + i)));
                    if (!PathExists(present.c_str()) || PathExists(absent.c_str()))
                        ++wrong;
                    if ((round + t) % 7 == 0)
                        InvalidateFileStatus(present.c_str());
                    if ((round + t) % 31 == 0)
                        ClearFileStatusCache();
                }
                FileStatusCacheScope pin(folder.Win(u"f0").c_str());
                if (GetFileAttributesLongPath(folder.Win(u"f0").c_str(), true) == INVALID_FILE_ATTRIBUTES)
                    ++wrong;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(wrong.load(), 0);
    EXPECT_EQ(GetFileStatusScopeCountForTesting(), 0);
    EXPECT_EQ(GetFileStatusCacheSizeForTesting(), 0u);
}

} // namespace
