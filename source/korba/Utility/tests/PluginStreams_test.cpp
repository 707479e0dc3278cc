#include "Utility/PluginStreams.h"

#include "LoopbackHttpServer.h"
#include "TestFolder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

namespace {

// A plug-in of the test's own: its stream entry points record every call.
struct PluginLog {
    struct Call {
        std::string what;
        int32_t offset = 0;
        int32_t length = 0;
        int reason = -1;
        std::string text;
    };
    std::vector<Call> calls;
    std::string received;
    std::vector<int32_t> writeReady;   // answers in turn; the last one repeats
    size_t readyIndex = 0;
    uint16_t streamType = NP_NORMAL;
    NPStream seen{};
};

PluginLog* g_log = nullptr;

NPError NewStream(NPP, NPMIMEType type, NPStream* stream, NPBool, uint16_t* streamType)
{
    g_log->calls.push_back({"new", 0, 0, -1, type});
    g_log->seen = *stream;
    g_log->calls.back().text += std::string("|") + stream->url;
    *streamType = g_log->streamType;
    return 0;
}
int32_t WriteReady(NPP, NPStream*)
{
    PluginLog& log = *g_log;
    const int32_t answer = log.writeReady[std::min(log.readyIndex, log.writeReady.size() - 1)];
    ++log.readyIndex;
    return answer;
}
int32_t Write(NPP, NPStream*, int32_t offset, int32_t length, void* buffer)
{
    g_log->calls.push_back({"write", offset, length, -1, {}});
    g_log->received.append(static_cast<const char*>(buffer), static_cast<size_t>(length));
    return length;
}
void AsFile(NPP, NPStream*, const char* name) { g_log->calls.push_back({"asfile", 0, 0, -1, name}); }
NPError Destroy(NPP, NPStream*, NPReason reason)
{
    g_log->calls.push_back({"destroy", 0, 0, reason, {}});
    return 0;
}

class TestInstance : public PluginStreamInstance {
public:
    NPP GetNPP() override { return &npp; }
    const NPStreamEntryPoints& GetEntryPoints() override { return entry; }
    std::u16string GetMimeType() override { return u"application/x-test"; }

    NPP_t npp{};
    NPStreamEntryPoints entry{NewStream, WriteReady, Write, AsFile, Destroy};
};

struct PluginStreamTest : ::testing::Test {
    PluginLog log;
    TestInstance instance;
    TestFolder folder;

    void SetUp() override
    {
        g_log = &log;
        log.writeReady = {100000};
    }
    void TearDown() override { g_log = nullptr; }

    std::u16string Make(const std::string& name, const std::string& content)
    {
        std::ofstream(folder.Host(name), std::ios::binary) << content;
        return folder.Win(VX::Transcoder::asUTF16(name));
    }
    // The scheduler: steps until the task is done, then deletes it. The number of steps.
    int Run(PluginTask* task)
    {
        int steps = 1;
        while (task->Step())
            ++steps;
        delete task;
        return steps;
    }
    std::vector<std::string> Kinds() const
    {
        std::vector<std::string> kinds;
        for (const auto& c : log.calls)
            kinds.push_back(c.what);
        return kinds;
    }
};

} // namespace

TEST_F(PluginStreamTest, LocalFileGoesOutInChunksOfAtMost32K)
{
    std::string content(70000, '\0');
    for (size_t i = 0; i < content.size(); ++i)
        content[i] = static_cast<char>(i * 7);
    const std::u16string path = Make("movie.dat", content);
    int notify = 0;
    Run(new TaskGetURL(&instance, path.c_str(), &notify, false));

    ASSERT_EQ(Kinds(), (std::vector<std::string>{"new", "write", "write", "write", "destroy"}));
    EXPECT_EQ(log.calls[0].text.substr(0, 18), "application/x-test");
    EXPECT_EQ(log.calls[1].offset, 0);
    EXPECT_EQ(log.calls[1].length, 32768);
    EXPECT_EQ(log.calls[2].offset, 32768);
    EXPECT_EQ(log.calls[2].length, 32768);
    EXPECT_EQ(log.calls[3].offset, 65536);
    EXPECT_EQ(log.calls[3].length, 4464);
    EXPECT_EQ(log.calls[4].reason, NPRES_DONE);
    EXPECT_EQ(log.received, content);
    EXPECT_EQ(log.seen.end, 70000u);
    EXPECT_NE(log.seen.lastmodified, 0u);
    EXPECT_EQ(log.seen.notifyData, &notify);
    EXPECT_EQ(log.seen.pdata, nullptr);
    EXPECT_TRUE(instance.Tasks().empty());
}

TEST_F(PluginStreamTest, StreamShapesChosenByThePlugin)
{
    struct Case {
        const char* name;
        std::string content;
        uint16_t type;
        std::vector<int32_t> ready;
        std::vector<std::string> kinds;
    } cases[] = {
        {"empty", "", NP_NORMAL, {100000}, {"new", "write", "destroy"}},
        {"as file only", "abc", NP_ASFILEONLY, {100000}, {"new", "asfile", "destroy"}},
        {"as file", "abc", NP_ASFILE, {100000}, {"new", "write", "asfile", "destroy"}},
        {"seek unsupported", "abc", NP_SEEK, {100000}, {"new", "destroy"}},
        {"waits while not ready", "abcdef", NP_NORMAL, {0, 0, 0, 4}, {"new", "write", "write", "destroy"}},
        {"refused", "abc", NP_NORMAL, {-1}, {"new", "destroy"}},
    };
    for (const auto& c : cases) {
        log = PluginLog();
        log.streamType = c.type;
        log.writeReady = c.ready;
        const std::u16string path = Make(std::string("f-") + std::to_string(&c - cases), c.content);
        Run(new TaskGetURL(&instance, path.c_str(), nullptr, false));
        EXPECT_EQ(Kinds(), c.kinds) << c.name;
        EXPECT_EQ(log.calls.back().reason, std::string(c.name) == "refused" ? NPRES_NETWORK_ERR : NPRES_DONE)
            << c.name;
        if (c.type == NP_ASFILEONLY || c.type == NP_ASFILE) {
            EXPECT_EQ(log.calls[c.kinds.size() - 2].text, VX::Transcoder::asUTF8(path)) << c.name;
        }
        if (c.type == NP_NORMAL && c.ready.front() >= 0) {
            EXPECT_EQ(log.received, c.content) << c.name;
        }
    }
}

TEST_F(PluginStreamTest, MissingFileMakesNoCallAndStopSendsUserBreak)
{
    EXPECT_EQ(Run(new TaskGetURL(&instance, folder.Win(u"nothing.dat").c_str(), nullptr, false)), 1);
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(instance.Tasks().empty());

    // The instance goes while a stream runs: destroy with "user break", freed later.
    const std::u16string path = Make("long.dat", std::string(100000, 'x'));
    auto* task = new TaskGetURL(&instance, path.c_str(), nullptr, false);
    auto* never = new TaskGetURL(&instance, path.c_str(), nullptr, false);
    EXPECT_EQ(instance.Tasks().front(), never) << "newest first";
    EXPECT_NE(task->Step(), 0);
    EXPECT_NE(task->Step(), 0);
    instance.StopAllTasks();
    EXPECT_TRUE(instance.Tasks().empty());
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"new", "write", "destroy"}));
    EXPECT_EQ(log.calls.back().reason, NPRES_USER_BREAK);
    EXPECT_EQ(task->Step(), 0);
    EXPECT_EQ(never->Step(), 0);
    delete task;
    delete never;
    EXPECT_EQ(Kinds().size(), 3u) << "a task never started makes no call";
}

TEST_F(PluginStreamTest, StreamUrlOfALocalPath)
{
    TaskGetURL task(&instance, u"C:\\site\\movie.dat", nullptr, false);
    EXPECT_EQ(task.StreamUrl(), u"file:///C|/site/movie.dat");
    TaskGetURL kept(&instance, u"file:///C|/site/a%20b.dat", nullptr, false);
    EXPECT_EQ(kept.StreamUrl(), u"file:///C|/site/a%20b.dat");
    EXPECT_EQ(kept.LocalPath(), u"C:\\site\\a b.dat");
}

TEST_F(PluginStreamTest, RemoteStreamsFromTheDownloadThread)
{
    LoopbackHttpServer server;
    std::string body(50000, 'r');
    body[0] = 'S';
    body.back() = 'E';
    server.Set("/clip.swf", {200, "OK", body, {}, 0});
    const std::u16string url = VX::Transcoder::asUTF16(server.Url("/clip.swf"));
    Run(new TaskGetRemoteURL(&instance, url.c_str(), nullptr));
    EXPECT_EQ(log.received, body);
    EXPECT_EQ(log.calls.back().what, "destroy");
    EXPECT_EQ(log.calls.back().reason, NPRES_DONE);
    EXPECT_EQ(log.seen.end, 0u);
    EXPECT_EQ(log.calls[0].text, "application/x-test|" + server.Url("/clip.swf"));

    // Cut short: the bytes that arrived, then "network error"; as-file gets no file name.
    log = PluginLog();
    log.writeReady = {100000};
    log.streamType = NP_ASFILE;
    server.Set("/cut.swf", {200, "OK", "partial", {}, 1000});
    Run(new TaskGetRemoteURL(&instance, VX::Transcoder::asUTF16(server.Url("/cut.swf")).c_str(), nullptr));
    EXPECT_EQ(log.received, "partial");
    EXPECT_EQ(log.calls.back().what, "destroy");
    EXPECT_EQ(log.calls.back().reason, NPRES_NETWORK_ERR);
    for (const auto& c : log.calls)
        EXPECT_NE(c.what, "asfile");

    log = PluginLog();
    log.writeReady = {100000};
    log.streamType = NP_ASFILEONLY;
    Run(new TaskGetRemoteURL(&instance, url.c_str(), nullptr));
    EXPECT_EQ(Kinds(), (std::vector<std::string>{"new", "asfile", "destroy"}));
    EXPECT_EQ(log.calls[1].text, "");
}
