#include "Utility/CrashReport.h"

#include "TestFolder.h"
#include "Utility/FakeConfigFolderSource.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

namespace {

std::set<std::string> Names(const boost::filesystem::path& folder)
{
    std::set<std::string> names;
    for (boost::filesystem::directory_iterator it(folder), end; it != end; ++it)
        names.insert(it->path().filename().string());
    return names;
}

std::string ReportName(int number)
{
    return "Webzell crash log (" + std::to_string(number) + ").mdmp";
}

struct CrashReportTest : ::testing::Test {
    TestFolder config;
    FakeUtilityServices services;
    // The shared configuration folder is the fallback when no user folder is known. Its
    // default comes from the program folder and is cached for the run, so a test that ran
    // earlier in this process could leave one behind: pin it to "none" here.
    FakeConfigFolderSource layers;
    boost::filesystem::path logs = config.host / "CrashLogs";

    void SetUp() override { services.userConfigFolder = config.win.c_str(); }

    // Runs 'body' in a child process (the once-per-run flag is fresh there); its exit code.
    template <class Body>
    int InChild(Body body)
    {
        const pid_t child = fork();
        if (child == 0)
            _exit(body());
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Writes twice in one run: bit 1 for the first report, bit 2 for the second.
    int CrashTwice()
    {
        return InChild([] {
            PrepareCrashReports("4.5.6.7");
            CrashContext context;
            context.signalNumber = SIGSEGV;
            const bool first = WriteCrashDump(&context);
            const bool second = WriteCrashDump(&context);
            return (first ? 1 : 0) | (second ? 2 : 0);
        });
    }
};

} // namespace

TEST_F(CrashReportTest, FolderIsMadeUnderTheConfigurationFolder)
{
    CString path;
    ASSERT_TRUE(GetCrashLogFolder(path));
    EXPECT_EQ(std::u16string(path), config.win + u"CrashLogs");
    EXPECT_TRUE(boost::filesystem::is_directory(logs));
}

TEST_F(CrashReportTest, PrunesTheSmallestOfFiveAndNumbersOnOnceARun)
{
    boost::filesystem::create_directories(logs);
    const std::set<std::string> others = {"Webzell crash log (0).mdmp", "Webzell crash log (-3).mdmp",
                                          "Webzell crash log (abc).mdmp", "notes.txt"};
    for (const auto& name : others)
        WriteHostFile((logs / name).string(), "x");
    for (int n = 1; n <= 5; ++n)
        WriteHostFile((logs / ReportName(n)).string(), "old");

    EXPECT_EQ(CrashTwice(), 1);
    std::set<std::string> expected = others;
    for (int n = 2; n <= 6; ++n)
        expected.insert(ReportName(n));
    EXPECT_EQ(Names(logs), expected);
    const std::string report = ReadHostFile((logs / ReportName(6)).string());
    EXPECT_NE(report.find("Webzell version 4.5.6.7\n"), std::string::npos);
    EXPECT_NE(report.find("SIGSEGV"), std::string::npos);

    // With seven numbered reports only the smallest goes; the new one is the largest + 1.
    for (int n : {9, 12}) {
        WriteHostFile((logs / ReportName(n)).string(), "old");
        expected.insert(ReportName(n));
    }
    EXPECT_EQ(CrashTwice(), 1);
    expected.erase(ReportName(2));
    expected.insert(ReportName(13));
    EXPECT_EQ(Names(logs), expected);
}

TEST_F(CrashReportTest, AFatalSignalWritesAReportAndStillEndsTheProcess)
{
    const int result = InChild([] {
        InstallCrashHandlers("1.2.3");
        raise(SIGSEGV);
        return 0;
    });
    EXPECT_EQ(result, 128 + SIGSEGV);
    const std::string report = ReadHostFile((logs / ReportName(1)).string());
    EXPECT_NE(report.find("Webzell version 1.2.3.0\n"), std::string::npos);
    EXPECT_NE(report.find("Signal: 11 (SIGSEGV)"), std::string::npos);
    EXPECT_NE(report.find("Stack:\n"), std::string::npos);

    // Without a folder nothing is written and the flag is still spent.
    services.userConfigFolder.Empty();
    EXPECT_EQ(InChild([] {
                  PrepareCrashReports("1");
                  return WriteCrashDump(nullptr) ? 1 : 0;
              }), 0);
}
