#include "base/Sync.h"

#include "base/FileApi.h"
#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/Process.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

bool WaitForFile(const fs::path& p, std::chrono::milliseconds limit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!fs::exists(p)) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(5ms);
    }
    return true;
}

void WriteFile(const fs::path& p, const std::string& text)
{
    const fs::path tmp = p.string() + ".tmp";
    std::ofstream(tmp) << text;
    fs::rename(tmp, p);
}

// Each test gets its own runtime folder, so named objects never meet those of other tests.
class SyncTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "synctest-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
        const char* old = getenv("XDG_RUNTIME_DIR");
        m_hadRuntime = old != nullptr;
        if (old) m_oldRuntime = old;
        setenv("XDG_RUNTIME_DIR", m_dir.c_str(), 1);
    }
    void TearDown() override
    {
        if (m_hadRuntime) {
            setenv("XDG_RUNTIME_DIR", m_oldRuntime.c_str(), 1);
        } else {
            unsetenv("XDG_RUNTIME_DIR");
        }
        fs::remove_all(m_dir);
    }

    fs::path m_dir;
    bool m_hadRuntime = false;
    std::string m_oldRuntime;
};

TEST_F(SyncTest, AutoAndManualResetEvents)
{
    HANDLE autoEvent = CreateEventW(nullptr, FALSE, TRUE, nullptr);
    HANDLE manual = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(autoEvent, nullptr);
    ASSERT_NE(manual, nullptr);

    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_OBJECT_0);  // initially set
    EXPECT_EQ(WaitForSingleObject(autoEvent, 0), WAIT_TIMEOUT);   // and consumed
    EXPECT_EQ(WaitForSingleObject(manual, 20), WAIT_TIMEOUT);
    EXPECT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);  // stays set
    EXPECT_TRUE(ResetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // A set wakes exactly one waiter of an auto-reset event.
    std::atomic<int> woken{0};
    std::vector<std::thread> waiters;
    for (int i = 0; i < 3; ++i)
        waiters.emplace_back([&] {
            if (WaitForSingleObject(autoEvent, 300) == WAIT_OBJECT_0) ++woken;
        });
    std::this_thread::sleep_for(50ms);
    EXPECT_TRUE(SetEvent(autoEvent));
    for (auto& t : waiters) t.join();
    EXPECT_EQ(woken.load(), 1);

    EXPECT_TRUE(CloseHandle(autoEvent));
    EXPECT_TRUE(CloseHandle(manual));
    SetLastError(0);
    EXPECT_FALSE(SetEvent(manual));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_FAILED);
}

TEST_F(SyncTest, NamedEventsShareState)
{
    HANDLE a = CreateEventW(nullptr, TRUE, FALSE, u"Local\\WebzellTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateEventW(nullptr, FALSE, TRUE, u"WebzellTestEvent");  // same name, other arguments
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    ASSERT_NE(a, b);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);  // the first creation's state holds
    EXPECT_TRUE(SetEvent(a));
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_OBJECT_0);  // manual reset, as created
    HANDLE other = CreateEventW(nullptr, TRUE, FALSE, u"webzelltestevent");  // names keep their case
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    EXPECT_EQ(WaitForSingleObject(other, 0), WAIT_TIMEOUT);
    for (HANDLE h : {a, b, other}) EXPECT_TRUE(CloseHandle(h));
    // Once every handle is closed the name is free again.
    HANDLE again = CreateEventW(nullptr, TRUE, FALSE, u"WebzellTestEvent");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    CloseHandle(again);
}

TEST_F(SyncTest, MutexIsRecursiveAndOwnedByAThread)
{
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"WebzellTestMutex"}) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE m = CreateMutexW(nullptr, TRUE, name);
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // again, recursively

        DWORD otherWait = WAIT_FAILED;
        BOOL otherRelease = TRUE;
        DWORD otherError = 0;
        std::thread([&] {
            otherRelease = ReleaseMutex(m);
            otherError = GetLastError();
            otherWait = WaitForSingleObject(m, 50);
        }).join();
        EXPECT_FALSE(otherRelease);
        EXPECT_EQ(otherError, ERROR_NOT_OWNER);
        EXPECT_EQ(otherWait, WAIT_TIMEOUT);

        EXPECT_TRUE(ReleaseMutex(m));
        std::thread([&] { otherWait = WaitForSingleObject(m, 50); }).join();
        EXPECT_EQ(otherWait, WAIT_TIMEOUT);  // still held once
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_FALSE(ReleaseMutex(m));

        // A waiting thread gets it as soon as it is released.
        ASSERT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        std::thread waiter([&] {
            otherWait = WaitForSingleObject(m, 5000);
            ReleaseMutex(m);
        });
        std::this_thread::sleep_for(30ms);
        EXPECT_TRUE(ReleaseMutex(m));
        waiter.join();
        EXPECT_EQ(otherWait, WAIT_OBJECT_0);
        EXPECT_TRUE(CloseHandle(m));
    }
}

TEST_F(SyncTest, MutexOfAnEndedThreadIsAbandoned)
{
    for (const char16_t* name : {static_cast<const char16_t*>(nullptr), u"WebzellAbandoned"}) {
        SCOPED_TRACE(name ? "named" : "unnamed");
        HANDLE m = CreateMutexW(nullptr, FALSE, name);
        ASSERT_NE(m, nullptr);
        std::thread([m] { EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0); }).join();
        EXPECT_EQ(WaitForSingleObject(m, 1000), WAIT_ABANDONED);  // ours now, with the warning
        EXPECT_TRUE(ReleaseMutex(m));
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // a clean hand-over again
        EXPECT_TRUE(ReleaseMutex(m));
        // A thread that released before ending leaves nothing behind.
        std::thread([m] {
            EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
            EXPECT_TRUE(ReleaseMutex(m));
        }).join();
        EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);
        EXPECT_TRUE(ReleaseMutex(m));
        CloseHandle(m);
    }
}

TEST_F(SyncTest, NamedMutexOpenedTwiceInOneProcess)
{
    HANDLE a = CreateMutexW(nullptr, TRUE, u"Global\\WebzellTwice");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE b = CreateMutexW(nullptr, TRUE, u"WebzellTwice");
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // Initial ownership goes only to the creator; both handles are the same mutex.
    EXPECT_TRUE(ReleaseMutex(b));
    EXPECT_FALSE(ReleaseMutex(a));
    CloseHandle(a);
    CloseHandle(b);
    // The lock file lives in the runtime folder, readable by the user alone.
    struct stat st {};
    ASSERT_EQ(stat((m_dir / "webzell").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// The other side of NamedMutexAcrossProcesses. The test starts this same executable with
// WEBZELL_SYNC_PEER set; the peer plays its part before any test runs and exits.
[[noreturn]] void RunPeer(const fs::path& d)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, u"WebzellPeerMutex");
    const bool existed = GetLastError() == ERROR_ALREADY_EXISTS;
    const DWORD first = WaitForSingleObject(m, 50);
    const bool firstInstance = win::SingleInstance(u"WebzellPeerInstance").IsFirst();
    WriteFile(d / "step1", std::to_string(existed) + " " + std::to_string(first) + " " + std::to_string(firstInstance));
    if (!WaitForFile(d / "go", 10s)) _exit(2);
    const DWORD second = WaitForSingleObject(m, 10000);
    WriteFile(d / "step2", std::to_string(second));
    // Ends owning the mutex: the parent must see it abandoned.
    _exit(0);
}

const bool g_isPeer = [] {
    if (const char* dir = getenv("WEBZELL_SYNC_PEER")) RunPeer(dir);
    return false;
}();

TEST_F(SyncTest, NamedMutexAcrossProcesses)
{
    HANDLE m = CreateMutexW(nullptr, TRUE, u"WebzellPeerMutex");
    ASSERT_NE(m, nullptr);
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    auto instance = std::make_unique<win::SingleInstance>(u"WebzellPeerInstance");
    EXPECT_TRUE(instance->IsFirst());
    EXPECT_FALSE(win::SingleInstance(u"WebzellPeerInstance").IsFirst());  // a second claim in-process

    char exe[4096];
    const ssize_t n = readlink("/proc/self/exe", exe, sizeof exe - 1);
    ASSERT_GT(n, 0);
    win::ProcessOptions options;
    options.environment = {{u"WEBZELL_SYNC_PEER", wcrt::Utf8ToUtf16(m_dir.string())},
                           {u"XDG_RUNTIME_DIR", wcrt::Utf8ToUtf16(m_dir.string())}};
    options.discardOutput = true;
    HANDLE peer = win::StartProcess(win::HostPathToWin(std::string(exe, size_t(n))), {}, options);
    ASSERT_NE(peer, nullptr);

    ASSERT_TRUE(WaitForFile(m_dir / "step1", 20s));
    // The peer saw the name in use, could not take the mutex, and was not the first instance.
    EXPECT_EQ(ReadAll(m_dir / "step1"), "1 258 0");
    EXPECT_TRUE(ReleaseMutex(m));
    WriteFile(m_dir / "go", "");
    ASSERT_EQ(WaitForSingleObject(peer, 20000), WAIT_OBJECT_0);
    EXPECT_EQ(ReadAll(m_dir / "step2"), "0");
    CloseHandle(peer);

    EXPECT_EQ(WaitForSingleObject(m, 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(m));
    EXPECT_EQ(WaitForSingleObject(m, 0), WAIT_OBJECT_0);  // released cleanly this time
    EXPECT_TRUE(ReleaseMutex(m));
    CloseHandle(m);

    instance.reset();
    EXPECT_TRUE(win::SingleInstance(u"WebzellPeerInstance").IsFirst());
}

TEST_F(SyncTest, UnsafeRuntimeFolderIsNotUsed)
{
    // A folder others could write to is passed over for a private one.
    fs::create_directories(m_dir / "webzell");
    chmod((m_dir / "webzell").c_str(), 0775);
    const char* oldTmp = getenv("TMPDIR");
    const std::string savedTmp = oldTmp ? oldTmp : "";
    setenv("TMPDIR", m_dir.c_str(), 1);
    EXPECT_EQ(win::RuntimeFolder(), (m_dir / ("webzell-" + std::to_string(getuid()))).string());

    // A symbolic link in place of the folder is refused as well, and with no safe folder at
    // all a named mutex cannot be made.
    fs::create_directories(m_dir / "elsewhere");
    fs::remove_all(m_dir / ("webzell-" + std::to_string(getuid())));
    fs::create_directory_symlink(m_dir / "elsewhere", m_dir / ("webzell-" + std::to_string(getuid())));
    EXPECT_EQ(win::RuntimeFolder(), "");
    SetLastError(0);
    EXPECT_EQ(CreateMutexW(nullptr, FALSE, u"WebzellNowhere"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(win::SingleInstance(u"WebzellNowhere").IsFirst());

    if (oldTmp) {
        setenv("TMPDIR", savedTmp.c_str(), 1);
    } else {
        unsetenv("TMPDIR");
    }
}

} // namespace
