#define QZLOG_SOURCE "Tests\\QZLogTest"
#include "QZLog/QZLog.h"

#include "base/PathMapping.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <thread>
#include <unistd.h>

namespace {

class QZLogTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QZLogSetFileEnabled(false);
        QZLogSetStderr(false);
        QZLogSetMask(QZLOG_MASK_ALL);
        m_sink = std::make_shared<QZLogMemorySink>();
        QZLogAddSink(m_sink);
    }
    void TearDown() override
    {
        QZLogRemoveSink(m_sink);
        QZLogSetMask(0);
        QZLogSetFileEnabled(false);
        QZLogSetFolder(u"");
    }
    std::vector<QZLogRecord> Records() const { return m_sink->Records(); }
    std::shared_ptr<QZLogMemorySink> m_sink;
};

TEST_F(QZLogTest, MaskSelectsKindsAndSkipsFormattingWhenOff)
{
    struct Case {
        uint32_t mask;
        std::vector<QZLogKind> expected;
    };
    const Case cases[] = {
        {QZLOG_MASK_ALL, {QZLogKind::Info, QZLogKind::Warning, QZLogKind::Debug, QZLogKind::Critical}},
        {QZLOG_MASK_WRN | QZLOG_MASK_CRT, {QZLogKind::Warning, QZLogKind::Critical}},
        {QZLOG_MASK_DBG, {QZLogKind::Debug}},
        {QZLOG_MASK_SCOPE | QZLOG_MASK_PERF, {}},
        {0, {}},
    };
    for (const Case& c : cases) {
        m_sink->Clear();
        QZLogSetMask(c.mask);
        int evaluated = 0;
        QZLOG_INF("T::F", "%d", ++evaluated);
        QZLOG_WRN("T::F", "%d", ++evaluated);
        QZLOG_DBG("T::F", "%d", ++evaluated);
        QZLOG_CRT("T::F", "%d", ++evaluated);
        auto records = Records();
        ASSERT_EQ(records.size(), c.expected.size()) << "mask " << c.mask;
        for (size_t i = 0; i < records.size(); ++i)
            EXPECT_EQ(records[i].kind, c.expected[i]);
        // Arguments of a disabled record are never evaluated.
        EXPECT_EQ(evaluated, static_cast<int>(c.expected.size())) << "mask " << c.mask;
    }
}

TEST_F(QZLogTest, RecordCarriesSourceScopeLineThreadAndTime)
{
    int64_t before = static_cast<int64_t>(std::time(nullptr)) * 1000 - 1000;
    int line = __LINE__ + 1;
    QZLOG_INF("KorbaApp::InitInstance", "MuiSortLocalesPerUserPreference %d", 1);
    auto records = Records();
    ASSERT_EQ(records.size(), 1u);
    const QZLogRecord& r = records[0];
    EXPECT_EQ(r.source, "Tests\\QZLogTest");
    EXPECT_EQ(r.scope, "KorbaApp::InitInstance");
    EXPECT_EQ(r.line, line);
    EXPECT_EQ(r.message, "MuiSortLocalesPerUserPreference 1");
    EXPECT_EQ(r.threadId, static_cast<uint64_t>(gettid()));
    EXPECT_GE(r.timeMs, before);
    EXPECT_STREQ(QZLogLevelText(r.kind), "INF");
    std::string text = m_sink->Lines()[0];
    EXPECT_NE(text.find(" INF KorbaApp::InitInstance: MuiSortLocalesPerUserPreference 1 (Tests\\QZLogTest:"),
              std::string::npos) << text;
}

TEST_F(QZLogTest, NarrowAndWideFormatsTakeTheirTextArguments)
{
    const char16_t* wide = u"C:\\Sites\\caf\u00e9\\index.htm";
    QZLOG_INF("F", "[SM] %ls|%S|%s|%hs", wide, wide, "na\xc3\xafve", "x");
    QZLOG_INF("F", u"(%d,%d) %dx%d %s", 1, 2, 30, 40, wide);
    QZLOG_INF("F", u"%S|%hs|%ls", "utf8 \xe2\x82\xac", "h", wide);
    QZLOG_INF("F", "%5.2f|%-4d|%x|%c%lc|%%|%s", 0.5, 7, 255, 'a', (int)u'\u00e9', (const char*)nullptr);
    auto records = Records();
    ASSERT_EQ(records.size(), 4u);
    EXPECT_EQ(records[0].message, "[SM] C:\\Sites\\caf\xc3\xa9\\index.htm|C:\\Sites\\caf\xc3\xa9\\index.htm|na\xc3\xafve|x");
    EXPECT_EQ(records[1].message, "(1,2) 30x40 C:\\Sites\\caf\xc3\xa9\\index.htm");
    EXPECT_EQ(records[2].message, "utf8 \xe2\x82\xac|h|C:\\Sites\\caf\xc3\xa9\\index.htm");
    EXPECT_EQ(records[3].message, " 0.50|7   |ff|a\xc3\xa9|%|(null)");
}

TEST_F(QZLogTest, ScopesIndentAndStayBalancedWhenTheSwitchChanges)
{
    {
        QZLOG_SCOPE("Outer::Run");
        QZLOG_INF("Outer::Run", "in outer");
        {
            QZLOG_SCOPE("Inner::Run");
            QZLOG_INF("Inner::Run", "in inner");
            QZLogSetMask(QZLOG_MASK_INF); // scope records off: the open ones still close
        }
        {
            QZLOG_SCOPE("Skipped::Run"); // opened while scope records are off: no pair at all
            QZLogSetMask(QZLOG_MASK_ALL);
        }
    }
    QZLOG_INF("After", "after");
    auto r = Records();
    std::vector<std::pair<std::string, int>> got;
    for (const auto& rec : r)
        got.emplace_back(std::string(QZLogLevelText(rec.kind)) + " " + rec.scope, rec.indent);
    std::vector<std::pair<std::string, int>> want = {
        {"{ Outer::Run", 0}, {"INF Outer::Run", 1}, {"{ Inner::Run", 1}, {"INF Inner::Run", 2},
        {"} Inner::Run", 1}, {"} Outer::Run", 0},   {"INF After", 0},
    };
    EXPECT_EQ(got, want);
    EXPECT_NE(m_sink->Lines()[3].find("INF     Inner::Run: in inner"), std::string::npos) << m_sink->Lines()[3];
}

TEST_F(QZLogTest, PerformanceRecordsNestAndCarryElapsedTime)
{
    {
        QZLOG_PERF("KorbaApp::InitInstancePublic", "part1");
        {
            QZLogPerf inner(QZLOG_SOURCE, "KorbaApp::InitInstancePublic", __LINE__, "SplashScreen::Show");
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            inner.Stop();
            inner.Stop(); // a second stop writes nothing
        }
    }
    auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, QZLogKind::PerfStart);
    EXPECT_EQ(r[0].message, "part1");
    EXPECT_EQ(r[1].kind, QZLogKind::PerfStart);
    EXPECT_EQ(r[1].indent, 1);
    EXPECT_EQ(r[2].kind, QZLogKind::PerfStop);
    EXPECT_EQ(r[2].message, "SplashScreen::Show");
    EXPECT_GE(r[2].elapsedMs, 15.0);
    EXPECT_EQ(r[3].kind, QZLogKind::PerfStop);
    EXPECT_EQ(r[3].message, "part1");
    EXPECT_GE(r[3].elapsedMs, r[2].elapsedMs);
    std::string stopLine = m_sink->Lines()[2];
    EXPECT_NE(stopLine.find("PRF   KorbaApp::InitInstancePublic: stop SplashScreen::Show "), std::string::npos) << stopLine;
    EXPECT_NE(stopLine.find(" ms ("), std::string::npos) << stopLine;
}

TEST_F(QZLogTest, CEntryPointMapsLevelTextsAndTestsTheSwitch)
{
    qz_log("WRN", "WebFonts\\WebFontManager", "WebFonts::WebFontManager::DeleteFont", 12, "gone %s", "a.woff");
    qz_log("{", "WebFonts\\LocalWebFontsView", "LocalWebFontsView::AutofillFontPaths", 20, "");
    qz_log("}", "WebFonts\\LocalWebFontsView", "LocalWebFontsView::AutofillFontPaths", 30, "");
    qz_log("???", "TidelineInterface", "WebzPrefTidelineMgr::StartSync", 40, "StartSync");
    QZLogSetMask(0);
    qz_log("CRT", "X", "Y", 1, "never");
    auto r = Records();
    ASSERT_EQ(r.size(), 4u);
    EXPECT_EQ(r[0].kind, QZLogKind::Warning);
    EXPECT_EQ(r[0].source, "WebFonts\\WebFontManager");
    EXPECT_EQ(r[0].message, "gone a.woff");
    EXPECT_EQ(r[1].kind, QZLogKind::ScopeEnter);
    EXPECT_EQ(r[2].kind, QZLogKind::ScopeLeave);
    EXPECT_EQ(r[2].indent, 0);
    EXPECT_EQ(r[3].kind, QZLogKind::Info);
    EXPECT_EQ(r[3].line, 40);
}

TEST_F(QZLogTest, LineBreaksInMessagesCannotForgeRecords)
{
    QZLOG_INF("F", "first\n2026-01-01 00:00:00.000 [1] CRT forged\r");
    auto lines = m_sink->Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].find('\n'), std::string::npos);
    EXPECT_EQ(lines[0].find('\r'), std::string::npos);
}

TEST_F(QZLogTest, ConfigureParsesTheEnvironmentSwitch)
{
    struct Case {
        const char* spec;
        bool accepted;
        uint32_t mask;
    };
    const Case cases[] = {
        {"1", true, QZLOG_MASK_ALL},
        {"on", true, QZLOG_MASK_ALL},
        {"off", true, 0},
        {"0", true, 0},
        {"INF,WRN", true, QZLOG_MASK_INF | QZLOG_MASK_WRN},
        {"crt;perf scope", true, QZLOG_MASK_CRT | QZLOG_MASK_PERF | QZLOG_MASK_SCOPE},
        {"stderr", true, QZLOG_MASK_ALL},
        {"DBG,stderr,nofile", true, QZLOG_MASK_DBG},
        {"INF,bogus", false, 0x2A}, // rejected: the mask stays as it was
    };
    for (const Case& c : cases) {
        QZLogSetMask(0x2A);
        EXPECT_EQ(QZLogConfigure(c.spec), c.accepted) << c.spec;
        EXPECT_EQ(QZLogMask(), c.mask) << c.spec;
    }
    QZLogSetStderr(false);
    QZLogSetFileEnabled(false);
}

std::string MakeTempFolder()
{
    const char* tmp = std::getenv("TMPDIR");
    std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/qzlog-XXXXXX";
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

TEST_F(QZLogTest, FileSinkWritesWholeLinesFromManyThreadsIntoTheLogsFolder)
{
    std::string host = MakeTempFolder();
    ASSERT_FALSE(host.empty());
    std::u16string product = win::HostPathToWin(host + "/Product Data/");
    ASSERT_FALSE(product.empty());
    qz_log_setAppName(product.c_str(), static_cast<int>(product.size()));
    EXPECT_EQ(QZLogFolder(), product + u"Logs\\");
    QZLogSetFileEnabled(true);

    constexpr int kThreads = 6, kPerThread = 200;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < kPerThread; ++i)
                QZLOG_INF("Worker::Run", "thread %d record %d %s", t, i, std::string(100, 'x').c_str());
        });
    for (auto& th : threads)
        th.join();
    QZLogFlush();

    std::string path = QZLogFileHostPath();
    EXPECT_EQ(path, host + "/Product Data/Logs/QZLog.log");
    std::ifstream in(path);
    ASSERT_TRUE(in.good());
    std::set<std::string> seen;
    std::string line;
    int count = 0;
    while (std::getline(in, line)) {
        ++count;
        auto pos = line.find("Worker::Run: thread ");
        ASSERT_NE(pos, std::string::npos) << line;
        EXPECT_NE(line.find(std::string(100, 'x') + " (Tests\\QZLogTest:"), std::string::npos) << line;
        seen.insert(line.substr(pos, line.find(" x") - pos));
    }
    EXPECT_EQ(count, kThreads * kPerThread);
    EXPECT_EQ(seen.size(), static_cast<size_t>(kThreads * kPerThread));
    QZLogSetFileEnabled(false);
    std::string cleanup = "rm -rf '" + host + "'";
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

TEST_F(QZLogTest, UnwritableFolderLosesOnlyTheFileCopy)
{
    std::string host = MakeTempFolder();
    ASSERT_FALSE(host.empty());
    std::ofstream(host + "/blocker") << "a file where the folder should be";
    QZLogSetFolder(win::HostPathToWin(host + "/blocker/Logs/"));
    QZLogSetFileEnabled(true);
    QZLOG_CRT("F", "still recorded");
    QZLOG_CRT("F", "and again");
    EXPECT_EQ(Records().size(), 2u);
    QZLogSetFileEnabled(false);
    std::string cleanup = "rm -rf '" + host + "'";
    EXPECT_EQ(std::system(cleanup.c_str()), 0);
}

} // namespace
