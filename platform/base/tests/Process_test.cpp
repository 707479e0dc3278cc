#include "base/Process.h"

#include "base/FileApi.h"
#include "base/LastError.h"
#include "base/PathMapping.h"
#include "base/PlatformConfig.h"
#include "base/Sync.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace {

std::u16string Win(const fs::path& p) { return win::HostPathToWin(p.string()); }

std::string ReadAll(const fs::path& p)
{
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

class ProcessTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "proctest-XXXXXX").string();
        m_dir = mkdtemp(pattern.data());
    }
    void TearDown() override { fs::remove_all(m_dir); }

    // Runs a program to its end; returns its exit code.
    DWORD Run(std::u16string_view program, const std::vector<std::u16string>& args,
              const win::ProcessOptions& options = {})
    {
        DWORD pid = 0;
        HANDLE h = win::StartProcess(program, args, options, &pid);
        EXPECT_NE(h, nullptr) << GetLastError();
        if (!h) return 0xFFFFFFFF;
        EXPECT_EQ(GetProcessId(h), pid);
        EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
        DWORD code = 0;
        EXPECT_TRUE(GetExitCodeProcess(h, &code));
        EXPECT_TRUE(CloseHandle(h));
        return code;
    }

    fs::path m_dir;
};

TEST_F(ProcessTest, ArgumentsReachTheChildUntouched)
{
    // No shell is involved: quotes, spaces, semicolons and $ stay literal.
    const fs::path out = m_dir / "args.txt";
    const std::vector<std::u16string> args = {
        u"-c", u"printf '%s\\n' \"$@\" > \"$0\"", wcrt::Utf8ToUtf16(out.string()),
        u"two words", u"; rm -rf /", u"$HOME", u"\"quoted\"", u"caf\x00E9", u"",
    };
    EXPECT_EQ(Run(u"sh", args), 0u);
    EXPECT_EQ(ReadAll(out), "two words\n; rm -rf /\n$HOME\n\"quoted\"\ncaf\xC3\xA9\n\n");
}

TEST_F(ProcessTest, ExitCodesAndProgramLookup)
{
    struct Case {
        std::u16string program;
        std::vector<std::u16string> args;
        DWORD code;
    } cases[] = {
        {u"true", {}, 0},
        {u"false", {}, 1},
        {u"sh", {u"-c", u"exit 42"}, 42},
        {u"sh.exe", {u"-c", u"exit 3"}, 3},                 // a Windows program name
        {u"C:\\usr\\bin\\sh", {u"-c", u"exit 4"}, 4},       // an internal path
        {u"C:\\usr\\bin\\sh", {u"-c", u"test \"$0\" = /usr/bin/sh"}, 0},  // argv[0] in host form
        {u"sh", {u"-c", u"kill -TERM $$"}, 128 + SIGTERM},  // ended by a signal
    };
    for (const Case& c : cases) EXPECT_EQ(Run(c.program, c.args), c.code) << wcrt::Utf16ToUtf8(c.program);
}

TEST_F(ProcessTest, StartFailures)
{
    // A program in the current folder is not found by its bare name.
    std::ofstream(m_dir / "local-tool") << "#!/bin/sh\nexit 0\n";
    fs::permissions(m_dir / "local-tool", fs::perms::owner_all);
    std::ofstream(m_dir / "not-executable") << "data";
    std::ofstream(m_dir / "garbage") << "\x7f" "ELF garbage";
    fs::permissions(m_dir / "garbage", fs::perms::owner_all);
    const std::u16string savedCwd = win::GetCurrentWinFolder();
    win::SetCurrentWinFolder(Win(m_dir));

    struct Case {
        std::u16string program;
        win::ProcessOptions options;
        DWORD error;
    } cases[] = {
        {u"local-tool", {}, ERROR_FILE_NOT_FOUND},
        {u"no-such-program-anywhere", {}, ERROR_FILE_NOT_FOUND},
        {Win(m_dir / "missing"), {}, ERROR_FILE_NOT_FOUND},
        {Win(m_dir / "not-executable"), {}, ERROR_ACCESS_DENIED},
        {Win(m_dir), {}, ERROR_ACCESS_DENIED},
        {Win(m_dir / "garbage"), {}, ERROR_BAD_EXE_FORMAT},
        {u"", {}, ERROR_INVALID_PARAMETER},
        {u"true", {Win(m_dir / "no-folder"), {}, false, false}, ERROR_DIRECTORY},
    };
    for (const Case& c : cases) {
        SetLastError(0);
        DWORD pid = 123;
        EXPECT_EQ(win::StartProcess(c.program, {}, c.options, &pid), nullptr) << wcrt::Utf16ToUtf8(c.program);
        EXPECT_EQ(GetLastError(), c.error) << wcrt::Utf16ToUtf8(c.program);
        EXPECT_EQ(pid, 0u);
    }
    // With a path it runs.
    EXPECT_EQ(Run(Win(m_dir / "local-tool"), {}), 0u);
    win::SetCurrentWinFolder(savedCwd);
}

TEST_F(ProcessTest, WorkingFolderAndEnvironment)
{
    const fs::path out = m_dir / "env.txt";
    SetEnvironmentVariableW(u"WEBZELL_TEST_INHERITED", u"inherited");
    SetEnvironmentVariableW(u"WEBZELL_TEST_DROPPED", u"dropped");
    win::ProcessOptions options;
    options.workingFolder = Win(m_dir);
    options.environment = {{u"WEBZELL_TEST_ADDED", u"added \x00E9"}, {u"webzell_test_dropped", u"", true}};
    EXPECT_EQ(Run(u"sh",
                  {u"-c",
                   u"echo \"$PWD|$WEBZELL_TEST_INHERITED|$WEBZELL_TEST_ADDED|${WEBZELL_TEST_DROPPED-unset}\" > env.txt"},
                  options),
              0u);
    EXPECT_EQ(ReadAll(out), fs::canonical(m_dir).string() + "|inherited|added \xC3\xA9|unset\n");

    // Without a working folder the child starts in the program's current (internal) folder.
    const std::u16string savedCwd = win::GetCurrentWinFolder();
    win::SetCurrentWinFolder(Win(m_dir));
    EXPECT_EQ(Run(u"sh", {u"-c", u"pwd > here.txt"}), 0u);
    win::SetCurrentWinFolder(savedCwd);
    EXPECT_EQ(ReadAll(m_dir / "here.txt"), fs::canonical(m_dir).string() + "\n");
    SetEnvironmentVariableW(u"WEBZELL_TEST_INHERITED", nullptr);
    SetEnvironmentVariableW(u"WEBZELL_TEST_DROPPED", nullptr);
}

TEST_F(ProcessTest, StandardStreamsThroughPipes)
{
    int in[2], out[2];
    ASSERT_EQ(pipe2(in, O_CLOEXEC), 0);
    ASSERT_EQ(pipe2(out, O_CLOEXEC), 0);
    win::ProcessOptions options;
    options.stdInput = in[0];
    options.stdOutput = out[1];
    options.stdError = out[1];
    HANDLE h = win::StartProcess(u"sh", {u"-c", u"read line; echo \"got $line\"; echo oops >&2; exit 1"}, options);
    ASSERT_NE(h, nullptr);
    close(in[0]);
    close(out[1]);
    ASSERT_EQ(write(in[1], "hello\n", 6), 6);
    close(in[1]);
    std::string text;
    char buf[256];
    for (ssize_t n; (n = read(out[0], buf, sizeof buf)) > 0;) text.append(buf, size_t(n));
    close(out[0]);
    EXPECT_EQ(text, "got hello\noops\n");
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 1u);
    CloseHandle(h);
}

TEST_F(ProcessTest, WaitTimeOutAndTerminate)
{
    HANDLE h = win::StartProcess(u"sleep", {u"30"});
    ASSERT_NE(h, nullptr);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(h, 100), WAIT_TIMEOUT);
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(95));
    EXPECT_TRUE(TerminateProcess(h, 77));
    EXPECT_EQ(WaitForSingleObject(h, 5000), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(h, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeProcess(h, &code));
    EXPECT_EQ(code, 77u);
    SetLastError(0);
    EXPECT_FALSE(TerminateProcess(h, 1));  // already ended
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_TRUE(CloseHandle(h));

    // Two threads waiting on one process both see it end.
    h = win::StartProcess(u"sleep", {u"0.2"});
    ASSERT_NE(h, nullptr);
    DWORD other = WAIT_FAILED;
    std::thread t([&] { other = WaitForSingleObject(h, 10000); });
    EXPECT_EQ(WaitForSingleObject(h, 10000), WAIT_OBJECT_0);
    t.join();
    EXPECT_EQ(other, WAIT_OBJECT_0);
    EXPECT_TRUE(CloseHandle(h));

    // Bad handles.
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_FALSE(GetExitCodeProcess(nullptr, &code));
    EXPECT_EQ(GetProcessId(nullptr), 0u);
    EXPECT_FALSE(TerminateProcess(nullptr, 0));
    EXPECT_EQ(GetCurrentProcessId(), DWORD(getpid()));
}

TEST_F(ProcessTest, DetachedStartLeavesNoZombie)
{
    const fs::path marker = m_dir / "detached.txt";
    DWORD pid = 0;
    ASSERT_TRUE(win::StartDetachedProcess(u"sh", {u"-c", u"echo $$ > \"$0\"", wcrt::Utf8ToUtf16(marker.string())},
                                          {}, &pid));
    EXPECT_NE(pid, 0u);
    // It runs in a session of its own, and once it ends nothing of it stays behind.
    for (int i = 0; i < 200 && (!fs::exists(marker) || kill(pid_t(pid), 0) == 0); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    EXPECT_EQ(ReadAll(marker), std::to_string(pid) + "\n");
    EXPECT_NE(kill(pid_t(pid), 0), 0);  // reaped: not even a zombie is left
    EXPECT_FALSE(win::StartDetachedProcess(u"no-such-program-anywhere", {}));
}

TEST(CommandLine, SplitAndBuild)
{
    struct Case {
        std::u16string text;
        std::vector<std::u16string> args;
    } cases[] = {
        {u"a b\tc", {u"a", u"b", u"c"}},
        {u"  leading   and trailing  ", {u"leading", u"and", u"trailing"}},
        {u"\"C:\\Program Files\\x.htm\" next", {u"C:\\Program Files\\x.htm", u"next"}},
        {u"a\\\\b c\\d", {u"a\\\\b", u"c\\d"}},           // backslashes without a quote are literal
        {u"\"a\\\\\" b", {u"a\\", u"b"}},                  // 2n backslashes + quote: n, then the quote closes
        {u"a\\\"b", {u"a\"b"}},                               // 2n+1 backslashes + quote: a literal quote
        {u"\"say \"\"hi\"\"\"", {u"say \"hi\""}},             // "" inside quotes
        {u"ab\"c d\"e f", {u"abc de", u"f"}},                   // quotes in the middle of an argument
        {u"\"\" x", {u"", u"x"}},                               // an empty argument
        {u"\"unclosed quote", {u"unclosed quote"}},
        {u"", {}},
    };
    for (const Case& c : cases) {
        const auto got = win::SplitCommandLine(c.text);
        ASSERT_EQ(got.size(), c.args.size()) << wcrt::Utf16ToUtf8(c.text);
        for (size_t i = 0; i < got.size(); ++i) EXPECT_EQ(got[i], c.args[i]) << wcrt::Utf16ToUtf8(c.text);
    }
    // The program name has no escapes.
    const auto withProgram = win::SplitCommandLine(u"\"C:\\Tools\\x\\\" \"a b\" c", true);
    ASSERT_EQ(withProgram.size(), 3u);
    EXPECT_EQ(withProgram[0], u"C:\\Tools\\x\\");
    EXPECT_EQ(withProgram[1], u"a b");

    // Building and splitting give the arguments back, whatever they hold.
    const std::vector<std::u16string> tricky = {
        u"plain", u"with space", u"", u"quote\"inside", u"C:\\dir with space\\", u"back\\\\slash",
        u"\\\"", u"tab\there", u"\x00E9\x4E2D", u"ends\\",
    };
    const std::u16string line = win::BuildCommandLine(tricky);
    EXPECT_EQ(win::SplitCommandLine(line), tricky);
    EXPECT_EQ(win::QuoteArgument(u"plain"), u"plain");
    EXPECT_EQ(win::QuoteArgument(u"C:\\a b\\"), u"\"C:\\a b\\\\\"");
    EXPECT_EQ(win::QuoteArgument(u""), u"\"\"");
}

TEST(Environment, GetSetAndCase)
{
    char16_t buf[64];
    ASSERT_TRUE(SetEnvironmentVariableW(u"WEBZELL_ENV_Test", u"value \x00E9"));
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", buf, 64), 7u);
    EXPECT_EQ(std::u16string(buf), u"value \x00E9");
    EXPECT_EQ(std::string(getenv("WEBZELL_ENV_Test")), "value \xC3\xA9");
    // Other spellings find and change the same variable.
    EXPECT_EQ(GetEnvironmentVariableW(u"webzell_env_test", buf, 64), 7u);
    ASSERT_TRUE(SetEnvironmentVariableW(u"WEBZELL_ENV_TEST", u"new"));
    EXPECT_EQ(std::string(getenv("WEBZELL_ENV_Test")), "new");
    EXPECT_EQ(getenv("WEBZELL_ENV_TEST"), nullptr);
    // A short buffer is told the size needed, terminator included.
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", buf, 3), 4u);
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", nullptr, 0), 4u);
    // An empty value is set, not missing.
    ASSERT_TRUE(SetEnvironmentVariableW(u"WEBZELL_ENV_Test", u""));
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", buf, 64), 0u);
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", nullptr, 0), 1u);
    ASSERT_TRUE(SetEnvironmentVariableW(u"webzell_env_test", nullptr));
    EXPECT_EQ(getenv("WEBZELL_ENV_Test"), nullptr);
    SetLastError(0);
    EXPECT_EQ(GetEnvironmentVariableW(u"WEBZELL_ENV_Test", buf, 64), 0u);
    EXPECT_EQ(GetLastError(), ERROR_ENVVAR_NOT_FOUND);

    for (const char16_t* bad : {u"", u"A=B"}) {
        SetLastError(0);
        EXPECT_FALSE(SetEnvironmentVariableW(bad, u"x"));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    }
    EXPECT_FALSE(SetEnvironmentVariableW(nullptr, u"x"));
}

TEST(Environment, WindowsFoldersAndExpansion)
{
    PlatformConfig& c = PlatformConfig::Instance();
    const std::u16string savedRoaming = c.RoamingAppDataFolder();
    c.SetRoamingAppDataFolder(u"C:\\home\\u\\.config\\");
    SetEnvironmentVariableW(u"APPDATA", nullptr);
    SetEnvironmentVariableW(u"WEBZELL_X", u"ex");
    SetEnvironmentVariableW(u"WEBZELL_EMPTY", u"");

    struct Case {
        const char16_t* in;
        const char16_t* out;
    } cases[] = {
        {u"%APPDATA%\\Webzell\\", u"C:\\home\\u\\.config\\Webzell\\"},
        {u"a%WEBZELL_X%b%webzell_x%", u"aexbex"},
        {u"%NO_SUCH_VARIABLE_HERE%\\x", u"%NO_SUCH_VARIABLE_HERE%\\x"},
        {u"%NO_SUCH_VARIABLE_HERE%WEBZELL_X%", u"%NO_SUCH_VARIABLE_HEREex"},
        {u"100% sure", u"100% sure"},
        {u"%%", u"%%"},
        {u"[%WEBZELL_EMPTY%]", u"[]"},
        {u"%SystemDrive%\\", u"C:\\"},
        {u"", u""},
    };
    for (const Case& k : cases) {
        EXPECT_EQ(wcrt::Utf16ToUtf8(win::ExpandEnvironmentStrings(k.in)), wcrt::Utf16ToUtf8(k.out));
        const DWORD needed = ExpandEnvironmentStringsW(k.in, nullptr, 0);
        EXPECT_EQ(needed, wcrt::wcslen16(k.out) + 1);
        std::u16string buf(needed, u'x');
        EXPECT_EQ(ExpandEnvironmentStringsW(k.in, buf.data(), needed), needed);
        EXPECT_EQ(std::u16string(buf.c_str()), k.out);
    }
    // A set variable wins over the configured folder.
    SetEnvironmentVariableW(u"APPDATA", u"D:\\roaming");
    EXPECT_EQ(win::ExpandEnvironmentStrings(u"%APPDATA%"), u"D:\\roaming");
    SetEnvironmentVariableW(u"APPDATA", nullptr);
    SetEnvironmentVariableW(u"WEBZELL_X", nullptr);
    SetEnvironmentVariableW(u"WEBZELL_EMPTY", nullptr);
    c.SetRoamingAppDataFolder(savedRoaming);
}

} // namespace
