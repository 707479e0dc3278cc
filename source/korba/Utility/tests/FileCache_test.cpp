#include "Utility/ConfigFileOps.h"
#include "Utility/ConfigFolder.h"
#include "Utility/FileCache.h"

#include "ConfigLayers.h"
#include "Utility/FakeIntlEnvironment.h"

#include "base/PlatformConfig.h"
#include "base/Profile.h"
#include "base/Time.h"
#include "QZLog/QZLog.h"

#include <zlib.h>

#include <gtest/gtest.h>

#include <csignal>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utime.h>

namespace {

class FileCacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        PlatformConfig::Instance().SetRegistryFolder("");
        SaveFileCache(false);
    }
    void TearDown() override { SaveFileCache(false); }

    // The hashed cache file's name (in the user layer, where it is written).
    std::string CacheName() const
    {
        CString path;
        GetFileCachePath(path, true);
        const std::u16string p = path.GetString();
        const std::u16string name = p.substr(p.rfind(u'\\') + 1);
        return std::string(name.begin(), name.end());
    }
    std::u16string SharedFile(const std::u16string& relative) const { return layers.Path(kShared, relative); }

    FakeIntlEnvironment intl;
    ConfigLayers layers;
};

FILETIME Time(uint64_t ticks)
{
    return wintime::FromTicks(ticks);
}

std::u16string Text(size_t length, char16_t seed)
{
    std::u16string s;
    for (size_t i = 0; i < length; ++i)
        s += static_cast<char16_t>(seed + (i * 7919) % 500);
    return s;
}

TEST_F(FileCacheTest, FileNameFollowsTheSharedFolderHash)
{
    CString path;
    GetFileCachePath(path, false);
    EXPECT_EQ(std::u16string(path.GetString()), SharedFile(u"WinFileCache.dat"));
    uint32_t h = 0;
    for (char16_t c : SharedFile(u"WinFileCache"))
        h = h * 33 + c;
    char hex[16];
    std::snprintf(hex, sizeof hex, "-%08X.dat", h);
    EXPECT_EQ(CacheName(), std::string("WinFileCache") + hex);
}

TEST_F(FileCacheTest, ValuesSurviveARunWhateverTheirLength)
{
    const std::u16string surrogates = u"\U0001F600\U0001F601";
    const std::u16string values[] = {u"", u"x", Text(127, u'a'), Text(128, u'a'), Text(5000, u'\u3040'),
                                     surrogates + Text(300, u'\u00e0')};
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::u16string path = SharedFile(u"f" + U16(std::to_string(i)) + u".xml");
        FileCacheStore(path.c_str(), Time(1000 + i), u"tag", values[i].c_str());
    }
    FileCacheStore(SharedFile(u"cut.xml").c_str(), Time(5), u"tag", u"abcdef", 3);
    SaveFileCache(true);
    ASSERT_TRUE(layers.Has(kUser, CacheName()));
    for (size_t i = 0; i < std::size(values); ++i) {
        const std::u16string path = SharedFile(u"f" + U16(std::to_string(i)) + u".xml");
        CString data;
        ASSERT_TRUE(FileCacheLookup(path.c_str(), Time(1000 + i), u"tag", data)) << i;
        EXPECT_EQ(std::u16string(data.GetString(), static_cast<size_t>(data.GetLength())), values[i]) << i;
        EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(1000 + i), u"other", data));
    }
    CString cut;
    ASSERT_TRUE(FileCacheLookup(SharedFile(u"cut.xml").c_str(), Time(5), u"tag", cut));
    EXPECT_EQ(std::u16string(cut.GetString()), u"abc");
    EXPECT_FALSE(IsFileCacheDirtyForTesting());
}

TEST_F(FileCacheTest, LongValuesAreStoredCompressedAndKeysPrefixCoded)
{
    const std::u16string repetitive(4000, u'z');
    FileCacheStore(SharedFile(u"big.xml").c_str(), Time(1), u"tag", repetitive.c_str());
    SaveFileCache(true);
    const std::string bytes = layers.Get(kUser, CacheName());
    EXPECT_LT(bytes.size(), 1000u);
    // The key starts with U+0001 for the shared folder: 0xFF 0xFFFE, a length, then 01 00 'b'.
    EXPECT_NE(bytes.find(std::string("\x01\x00" "b\x00i\x00g\x00", 8)), std::string::npos);
    EXPECT_EQ(bytes.find("program"), std::string::npos);
}

TEST_F(FileCacheTest, StaleEntriesAreDroppedAndNewerOnesKept)
{
    const std::u16string path = SharedFile(u"a.xml");
    FileCacheStore(path.c_str(), Time(500), u"tag", u"value");
    SaveFileCache(true);
    CString data;
    FILETIME stored{};
    ASSERT_TRUE(FileCacheLookupTime(path.c_str(), u"tag", stored));
    EXPECT_EQ(wintime::ToTicks(stored), 500u);
    EXPECT_TRUE(FileCacheLookup(path.c_str(), Time(400), u"tag", data));   // the entry is newer
    EXPECT_FALSE(IsFileCacheDirtyForTesting());
    EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(501), u"tag", data));  // the file changed
    EXPECT_TRUE(IsFileCacheDirtyForTesting());
    EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(400), u"tag", data));  // and the entry is gone
    SaveFileCache(true);
    EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(400), u"tag", data));
}

TEST_F(FileCacheTest, DiscardedOnLanguageOrExtensionChanges)
{
    layers.Put(kShared, "Extensions\\one.mxi", "1");
    const std::u16string path = SharedFile(u"a.xml");
    CString data;

    // The first run after the list changed stores it; from then on the cache is kept.
    FileCacheStore(path.c_str(), Time(1), u"tag", u"v");
    SaveFileCache(true);
    EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(1), u"tag", data));
    FileCacheStore(path.c_str(), Time(1), u"tag", u"v");
    SaveFileCache(true);
    intl.language2 = u"ja";
    EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(1), u"tag", data));
    SaveFileCache(false);
    intl.language2 = u"en";
    EXPECT_TRUE(FileCacheLookup(path.c_str(), Time(1), u"tag", data));
    SaveFileCache(false);

    struct Change {
        const char* name;
        std::function<void()> apply;
    } changes[] = {
        {"added", [&] { layers.Put(kUser, "Extensions\\Sub\\two.mxi", "2"); }},
        {"touched", [&] { const utimbuf t{12345, 12345}; ::utime(layers.Host(kUser, "Extensions\\Sub\\two.mxi").c_str(), &t); }},
        {"removed", [&] { ::unlink(layers.Host(kUser, "Extensions\\Sub\\two.mxi").c_str()); }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        FileCacheStore(path.c_str(), Time(1), u"tag", u"v");
        SaveFileCache(true);
        EXPECT_TRUE(FileCacheLookup(path.c_str(), Time(1), u"tag", data));   // unchanged: kept
        SaveFileCache(false);
        change.apply();
        EXPECT_FALSE(FileCacheLookup(path.c_str(), Time(1), u"tag", data));
        SaveFileCache(true);
    }
}

TEST_F(FileCacheTest, TruncatedOrDamagedFilesAreDiscardedWhole)
{
    for (int i = 0; i < 20; ++i)
        FileCacheStore(SharedFile(u"f" + U16(std::to_string(i))).c_str(), Time(1), u"tag", Text(10 + i * 13, u'a').c_str());
    SaveFileCache(true);
    const std::string good = layers.Get(kUser, CacheName());
    ASSERT_GT(good.size(), 100u);
    EXPECT_EQ(GetFileCacheEntryCountForTesting(), -1);

    auto loadCount = [&](const std::string& bytes) {
        layers.Put(kUser, CacheName(), bytes);
        SaveFileCache(false);
        LoadFileCache();
        return GetFileCacheEntryCountForTesting();
    };
    EXPECT_EQ(loadCount(good), 20);
    for (size_t length = 0; length < good.size(); length += 1 + length / 8) {
        SCOPED_TRACE("truncated to " + std::to_string(length));
        EXPECT_EQ(loadCount(good.substr(0, length)), 0);
    }
    for (size_t at = 0; at < good.size(); at += 7) {
        SCOPED_TRACE("damaged at " + std::to_string(at));
        std::string bad = good;
        bad[at] = static_cast<char>(bad[at] ^ 0x5A);
        EXPECT_EQ(loadCount(bad), 0);
    }
    EXPECT_EQ(loadCount(good + "trailing"), 0);

    // The log tells why a file was not used.
    auto sink = std::make_shared<QZLogMemorySink>();
    const uint32_t mask = QZLogMask();
    QZLogSetFileEnabled(false);
    QZLogSetEnabled(true);
    QZLogAddSink(sink);
    std::string other = good;
    other[6] = 'j';   // the language code, with the checksum made to fit
    const uint32_t crc = static_cast<uint32_t>(crc32(0L, reinterpret_cast<const Bytef*>(other.data()),
                                                     static_cast<uInt>(other.size() - 4)));
    for (int i = 0; i < 4; ++i)
        other[other.size() - 4 + i] = static_cast<char>(crc >> (8 * i));
    EXPECT_EQ(loadCount(other), 0);
    QZLogRemoveSink(sink);
    QZLogSetMask(mask);
    bool logged = false;
    for (const auto& line : sink->Lines())
        logged = logged || line.find("written for another interface language") != std::string::npos;
    EXPECT_TRUE(logged);
    EXPECT_EQ(loadCount(std::string(4096, '\xFF')), 0);
    // A discarded file is rewritten sound at the next exit.
    loadCount("garbage");
    SaveFileCache(true);
    LoadFileCache();
    EXPECT_EQ(GetFileCacheEntryCountForTesting(), 0);
    SaveFileCache(false);
    EXPECT_EQ(loadCount(good), 20);
}

TEST_F(FileCacheTest, ACrashWhileWritingKeepsThePreviousFile)
{
    FileCacheStore(SharedFile(u"old").c_str(), Time(1), u"tag", u"old value");
    SaveFileCache(true);
    const std::string before = layers.Get(kUser, CacheName());
    const std::string partial = layers.Host(kUser, CacheName() + ".partial");

    // Writers killed at different moments after they start saving a few megabytes that do
    // not compress: the file is always the old one or the new one, never a mix.
    int interrupted = 0;
    for (int delay : {0, 100, 300, 1000, 2000, 4000, 8000, 16000, 64000}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            uint32_t state = 12345;
            for (int i = 0; i < 200; ++i) {
                std::u16string noise(8000, u'\0');
                for (auto& c : noise) {
                    state = state * 1103515245 + 12345;
                    c = static_cast<char16_t>(0x4E00 + (state >> 16) % 0x5000);
                }
                FileCacheStore(SharedFile(u"new" + U16(std::to_string(i))).c_str(), Time(1), u"tag", noise.c_str());
            }
            const char go = 1;
            (void)!::write(ready[1], &go, 1);
            SaveFileCache(true);
            ::_exit(0);
        }
        ::close(ready[1]);
        char go = 0;
        ASSERT_EQ(::read(ready[0], &go, 1), 1);
        ::close(ready[0]);
        ::usleep(static_cast<useconds_t>(delay));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        if (WIFSIGNALED(status) && boost::filesystem::exists(partial))
            ++interrupted;

        LoadFileCache();
        const int count = GetFileCacheEntryCountForTesting();
        // The old entry alone, or the old one and the 200 new ones.
        EXPECT_TRUE(count == 1 || count == 201) << "entries after the crash: " << count;
        if (count == 1) {
            CString data;
            EXPECT_TRUE(FileCacheLookup(SharedFile(u"old").c_str(), Time(1), u"tag", data));
            EXPECT_EQ(layers.Get(kUser, CacheName()), before);
        }
        SaveFileCache(false);
        layers.Put(kUser, CacheName(), before);
    }
    RecordProperty("interruptedWrites", interrupted);

    // What a crash halfway through the write leaves behind: the old file beside a partial new
    // one. The old one is read; the next save replaces both.
    layers.Put(kUser, CacheName() + ".partial", before.substr(0, before.size() / 2));
    LoadFileCache();
    EXPECT_EQ(GetFileCacheEntryCountForTesting(), 1);
    FileCacheStore(SharedFile(u"next").c_str(), Time(1), u"tag", u"next");
    SaveFileCache(true);
    EXPECT_FALSE(boost::filesystem::exists(partial));
    LoadFileCache();
    EXPECT_EQ(GetFileCacheEntryCountForTesting(), 2);
    SaveFileCache(false);
    layers.Put(kUser, CacheName(), before);

    // A write that cannot complete leaves the file as it was.
    boost::filesystem::create_directories(partial);
    LoadFileCache();
    FileCacheStore(SharedFile(u"more").c_str(), Time(1), u"tag", u"more");
    SaveFileCache(true);
    EXPECT_EQ(layers.Get(kUser, CacheName()), before);
}

TEST_F(FileCacheTest, ClearRequestsEmptyTheCache)
{
    FileCacheStore(SharedFile(u"a").c_str(), Time(1), u"tag", u"v");
    SaveFileCache(true);
    layers.Put(kUser, "ClearFileCacheOnNextStartup.txt", "");
    LoadFileCache();
    EXPECT_EQ(GetFileCacheEntryCountForTesting(), 0);
    EXPECT_FALSE(layers.Has(kUser, "ClearFileCacheOnNextStartup.txt"));
    EXPECT_FALSE(layers.Has(kUser, CacheName()));
    SaveFileCache(false);

    FileCacheStore(SharedFile(u"a").c_str(), Time(1), u"tag", u"v");
    SaveFileCache(true);
    AppProfile::Instance().WriteProfileIntW(u"Settings", u"ClearFileCacheOnNextStartup", 1);
    CString data;
    EXPECT_FALSE(FileCacheLookup(SharedFile(u"a").c_str(), Time(1), u"tag", data));
    EXPECT_EQ(AppProfile::Instance().GetProfileIntW(u"Settings", u"ClearFileCacheOnNextStartup", 7), 0u);
}

TEST_F(FileCacheTest, OldCacheFilesAreDeletedAndTheOneInUseRenewed)
{
    FileCacheStore(SharedFile(u"a").c_str(), Time(1), u"tag", u"v");
    SaveFileCache(true);
    const time_t old = std::time(nullptr) - 31 * 24 * 3600;
    const utimbuf oldTimes{old, old};
    ::utime(layers.Host(kUser, CacheName()).c_str(), &oldTimes);
    layers.Put(kUser, "WinFileCache-DEADBEEF.dat", "other installation");
    ::utime(layers.Host(kUser, "WinFileCache-DEADBEEF.dat").c_str(), &oldTimes);
    layers.Put(kUser, "WinFileCache-0BADF00D.dat", "recent");
    layers.Put(kUser, "WinFileCacheOther.dat", "not a cache name");
    ::utime(layers.Host(kUser, "WinFileCacheOther.dat").c_str(), &oldTimes);

    CString data;
    ASSERT_TRUE(FileCacheLookup(SharedFile(u"a").c_str(), Time(1), u"tag", data));
    SaveFileCache(true);   // unchanged: the write time is renewed, so it is not stale
    struct stat st{};
    ASSERT_EQ(::stat(layers.Host(kUser, CacheName()).c_str(), &st), 0);
    EXPECT_GT(st.st_mtime, std::time(nullptr) - 60);
    EXPECT_FALSE(layers.Has(kUser, "WinFileCache-DEADBEEF.dat"));
    EXPECT_TRUE(layers.Has(kUser, "WinFileCache-0BADF00D.dat"));
    EXPECT_TRUE(layers.Has(kUser, "WinFileCacheOther.dat"));
}

TEST_F(FileCacheTest, ConfigurationFileEncodingIsRemembered)
{
    layers.Put(kShared, "strings.txt", "caf\xE9 latin");
    layers.Put(kShared, "SiteCache\\s.txt", "caf\xE9 latin");
    {
        ConfigFile file(SharedFile(u"strings.txt").c_str(), CFile::modeRead);
        const int detected = file.EnsureEncoding(true);
        FILETIME written{};
        ASSERT_TRUE(FileCacheLookupTime(SharedFile(u"strings.txt").c_str(), u"Encoding", written));
        CString cached;
        ASSERT_TRUE(FileCacheLookup(SharedFile(u"strings.txt").c_str(), written, u"Encoding", cached));
        EXPECT_EQ(cached.GetString(), std::u16string(U16(std::to_string(detected))));
        // A later open takes the remembered value.
        FileCacheStore(SharedFile(u"strings.txt").c_str(), written, u"Encoding", u"1251");
    }
    {
        ConfigFile again(SharedFile(u"strings.txt").c_str(), CFile::modeRead);
        EXPECT_EQ(again.EnsureEncoding(true), 1251);
    }
    // Whole-text reads decode with the remembered encoding too.
    CString text;
    int codePage = 0;
    ASSERT_TRUE(ReadConfigTextFile(SharedFile(u"strings.txt").c_str(), text, &codePage));
    EXPECT_EQ(codePage, 1251);
    EXPECT_EQ(std::u16string(text.GetString()), u"caf\u0439 latin");   // 0xE9 in 1251
    ConfigFile site(SharedFile(u"SiteCache\\s.txt").c_str(), CFile::modeRead);
    site.EnsureEncoding(true);
    FILETIME ignored{};
    EXPECT_FALSE(FileCacheLookupTime(SharedFile(u"SiteCache\\s.txt").c_str(), u"Encoding", ignored));
}

TEST(ExtensionInfoList, BytesRoundTripAndDamageIsRefused)
{
    ExtensionInfoList list;
    list.m_items = {{wintime::FromTicks(0x0123456789ABCDEFull), CString(u"a.mxi")}, {FILETIME{}, CString(u"\u00e9.mxi")}};
    const std::vector<uint8_t> bytes = list.Serialize();
    EXPECT_EQ(bytes.size(), 4u + 2 * (8 + 4 + 10));
    EXPECT_EQ(bytes[4], 0x67);   // time high first
    EXPECT_EQ(bytes[8], 0xEF);
    ExtensionInfoList back;
    ASSERT_TRUE(back.Deserialize(bytes.data(), bytes.size()));
    EXPECT_TRUE(back == list);
    for (size_t length = 0; length < bytes.size(); ++length)
        EXPECT_FALSE(back.Deserialize(bytes.data(), length)) << length;
    const uint8_t huge[] = {0xFF, 0xFF, 0xFF, 0x7F};
    EXPECT_FALSE(back.Deserialize(huge, sizeof huge));
}

} // namespace
