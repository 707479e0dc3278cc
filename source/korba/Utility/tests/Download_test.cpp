#include "Utility/Download.h"
#include "Utility/UrlTempFileCache.h"

#include "LoopbackHttpServer.h"
#include "TestFolder.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>

#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

using download::CurlDownloader;
using download::DownloadCallback;

namespace {

VX::URI FileUri(const std::u16string& path)
{
    VX::URI uri;
    uri.LocalPathToURI(path);
    return uri;
}

struct RecordingCallback : DownloadCallback {
    std::string data;
    int errors = 0;
    int completes = 0;
    int dataAfterEnd = 0;
    void OnData(const VX::URI&, const void* bytes, uint32_t length) override
    {
        if (errors || completes)
            ++dataAfterEnd;
        data.append(static_cast<const char*>(bytes), length);
    }
    bool OnError(const VX::URI&) override { return ++errors, true; }
    void OnComplete(const VX::URI&) override { ++completes; }
};

// The process-wide temp-file cache needs a configuration folder before its first use.
const TestFolder& ConfigFolder()
{
    static TestFolder folder;
    static FakeUtilityServices services;
    services.userConfigFolder = folder.win.c_str();
    return folder;
}

struct DownloadTest : ::testing::Test {
    LoopbackHttpServer server;
    TestFolder folder;

    std::u16string MakeFile(const std::string& name, const std::string& content = "old content")
    {
        WriteHostFile(folder.Host(name), content);
        return folder.Win(VX::Transcoder::asUTF16(name));
    }
};

} // namespace

TEST(CurlDownloaderTest, AcceptsHttpHttpsAndFtpOnly)
{
    CurlDownloader downloader;
    const struct { const char* url; bool accepted; } cases[] = {
        {"http://example.test/a.png", true},  {"https://example.test/", true},
        {"ftp://example.test/f.txt", true},   {"file:///C|/x/y.htm", false},
        {"mailto:someone@example.test", false}, {"sftp://example.test/x", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(downloader.CanDownload(VX::URI(c.url)), c.accepted) << c.url;
}

TEST_F(DownloadTest, WritesBodiesOfSuccessesErrorsAndRedirectsIntoTheFile)
{
    server.Set("/page.htm", {200, "OK", "hello world", {}, 0});
    server.Set("/moved", {301, "Moved Permanently", "", "/page.htm", 0});
    server.Set("/found", {302, "Found", "", server.Url("/moved"), 0});
    server.Set("/gone", {404, "Not Found", "<html>no such page</html>", {}, 0});
    const struct { const char* path; const char* content; } cases[] = {
        {"/page.htm", "hello world"},
        {"/moved", "hello world"},
        {"/found", "hello world"},
        {"/gone", "<html>no such page</html>"},  // an error page is content like any other
    };
    CurlDownloader downloader;
    for (const auto& c : cases) {
        const std::u16string target = MakeFile("target.bin", std::string(100, 'x'));
        EXPECT_TRUE(downloader.DownloadToFile(VX::URI(server.Url(c.path).c_str()), FileUri(target))) << c.path;
        EXPECT_EQ(ReadHostFile(folder.Host("target.bin")), c.content) << c.path;
    }
}

TEST_F(DownloadTest, FailuresLeaveNoNewFileAndKeepWhatArrived)
{
    server.Set("/page.htm", {200, "OK", "hello", {}, 0});
    server.Set("/cut", {200, "OK", "first half", {}, 1000});
    CurlDownloader downloader;

    // A target that does not exist is never created.
    EXPECT_FALSE(downloader.DownloadToFile(VX::URI(server.Url("/page.htm").c_str()),
                                           FileUri(folder.Win(u"missing.bin"))));
    EXPECT_FALSE(boost::filesystem::exists(folder.Host("missing.bin")));

    // A connection that ends early fails, and the file keeps the bytes that came.
    const std::u16string target = MakeFile("cut.bin");
    EXPECT_FALSE(downloader.DownloadToFile(VX::URI(server.Url("/cut").c_str()), FileUri(target)));
    EXPECT_EQ(ReadHostFile(folder.Host("cut.bin")), "first half");
}

TEST_F(DownloadTest, CallbackGetsDataThenExactlyOneEnd)
{
    server.Set("/data", {200, "OK", std::string(200000, 'd'), {}, 0});
    server.Set("/cut", {200, "OK", "partial", {}, 50});

    RecordingCallback ok;
    download::File(VX::URI(server.Url("/data").c_str())).DownloadWithCallback(ok);
    EXPECT_EQ(ok.data, std::string(200000, 'd'));
    EXPECT_EQ(ok.completes, 1);
    EXPECT_EQ(ok.errors, 0);

    RecordingCallback cut;
    download::File(VX::URI(server.Url("/cut").c_str())).DownloadWithCallback(cut);
    EXPECT_EQ(cut.data, "partial");
    EXPECT_EQ(cut.completes, 0);
    EXPECT_EQ(cut.errors, 1);

    RecordingCallback local;
    download::File(FileUri(MakeFile("local.htm"))).DownloadWithCallback(local);
    EXPECT_EQ(local.errors, 1);
    EXPECT_TRUE(local.data.empty());

    EXPECT_EQ(ok.dataAfterEnd + cut.dataAfterEnd + local.dataAfterEnd, 0);
}

TEST_F(DownloadTest, FileDownloadUsesTheTempFileCache)
{
    ConfigFolder();
    server.Set("/img/logo.png", {200, "OK", "PNGDATA", {}, 0});
    const VX::URI source(server.Url("/img/logo.png").c_str());

    const VX::URI local = download::File(source).Download();
    ASSERT_TRUE(local.IsValidURI());
    const std::u16string path = local.ToLocalPath().wstr();
    EXPECT_EQ(path.substr(path.size() - 4), u".png");
    std::string host;
    ASSERT_TRUE(win::WinPathToHost(path, host));
    EXPECT_EQ(ReadHostFile(host), "PNGDATA");
    EXPECT_EQ(server.Requests(), 1);

    // The second request is answered from the cache without a transfer.
    EXPECT_EQ(download::File(source).Download(), local);
    EXPECT_EQ(server.Requests(), 1);

    // Sources no downloader takes, and failed transfers, give the empty URI.
    EXPECT_FALSE(download::File(FileUri(MakeFile("a.htm"))).Download().IsValidURI());
    server.Set("/cut", {200, "OK", "x", {}, 10});
    EXPECT_FALSE(download::File(VX::URI(server.Url("/cut").c_str()), FileUri(MakeFile("t"))).Download().IsValidURI());
}

TEST_F(DownloadTest, OneDownloaderServesSeveralThreads)
{
    for (int i = 0; i < 8; ++i)
        server.Set("/f" + std::to_string(i), {200, "OK", std::string(5000 + i, char('a' + i)), {}, 0});
    CountedHandle<download::Downloader> downloader =
        download::Registry::Instance().FindDownloaderFor(VX::URI(server.Url("/f0").c_str()));
    ASSERT_TRUE(downloader);
    std::vector<std::u16string> targets;
    for (int i = 0; i < 8; ++i)
        targets.push_back(MakeFile("f" + std::to_string(i)));
    std::vector<std::thread> threads;
    std::atomic<int> successes{0};
    for (int i = 0; i < 8; ++i) {
        threads.emplace_back([&, i] {
            CountedHandle<download::Downloader> mine = downloader;
            if (mine->DownloadToFile(VX::URI(server.Url("/f" + std::to_string(i)).c_str()), FileUri(targets[i])))
                ++successes;
        });
    }
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(successes, 8);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(ReadHostFile(folder.Host("f" + std::to_string(i))), std::string(5000 + i, char('a' + i)));
    EXPECT_EQ(downloader.UseCount(), 2u);  // the registry's and ours
}

TEST(DownloadRegistryTest, DefaultDownloaderIsASeparateObject)
{
    auto& registry = download::Registry::Instance();
    auto found = registry.FindDownloaderFor(VX::URI("http://example.test/"));
    auto fallback = registry.GetDefaultDownloader();
    ASSERT_TRUE(found);
    ASSERT_TRUE(fallback);
    EXPECT_NE(found.get(), fallback.get());
    EXPECT_FALSE(registry.FindDownloaderFor(VX::URI("file:///C|/a.htm")));
    registry.Register(found);
    EXPECT_EQ(registry.FindDownloaderFor(VX::URI("ftp://example.test/")).get(), found.get());
}

TEST(CountedHandleTest, LastReleaseDeletesTheObject)
{
    struct Probe {
        explicit Probe(int& deaths) : deaths(deaths) {}
        ~Probe() { ++deaths; }
        int& deaths;
    };
    int deaths = 0;
    {
        CountedHandle<Probe> first(new Probe(deaths));
        CountedHandle<Probe> second;
        EXPECT_FALSE(second);
        second = first;
        EXPECT_EQ(first.UseCount(), 2u);
        second = second;
        first = CountedHandle<Probe>();
        EXPECT_EQ(deaths, 0);
    }
    EXPECT_EQ(deaths, 1);
}

// TLS against a server whose certificate comes from a certificate authority made here: the
// peer is refused while that authority is not trusted, and accepted once it is.
TEST(DownloadTlsTest, PeersAreVerified)
{
    if (std::system("command -v openssl >/dev/null 2>&1 && command -v python3 >/dev/null 2>&1") != 0)
        GTEST_SKIP() << "openssl and python3 are needed";
    TestFolder folder;
    const std::string dir = folder.host.string();
    WriteHostFile(folder.Host("ext.cnf"), "subjectAltName=IP:127.0.0.1\n");
    const std::string make =
        "cd '" + dir + "' && "
        "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout ca.key -out ca.pem "
        "-days 1 -subj /CN=LoopbackTestCA >/dev/null 2>&1 && "
        "openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout srv.key -out srv.csr "
        "-subj /CN=127.0.0.1 >/dev/null 2>&1 && "
        "openssl x509 -req -in srv.csr -CA ca.pem -CAkey ca.key -CAcreateserial -out srv.pem -days 1 "
        "-extfile ext.cnf >/dev/null 2>&1";
    ASSERT_EQ(std::system(make.c_str()), 0);
    WriteHostFile(folder.Host("serve.py"),
                  "import http.server, ssl, sys, signal\n"
                  "signal.alarm(60)\n"
                  "class H(http.server.BaseHTTPRequestHandler):\n"
                  "    def do_GET(self):\n"
                  "        body = b'secure content'\n"
                  "        self.send_response(200)\n"
                  "        self.send_header('Content-Length', str(len(body)))\n"
                  "        self.end_headers()\n"
                  "        self.wfile.write(body)\n"
                  "    def log_message(self, *args):\n"
                  "        pass\n"
                  "server = http.server.HTTPServer(('127.0.0.1', 0), H)\n"
                  "context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)\n"
                  "context.load_cert_chain(sys.argv[1], sys.argv[2])\n"
                  "server.socket = context.wrap_socket(server.socket, server_side=True)\n"
                  "print(server.server_address[1], flush=True)\n"
                  "server.serve_forever()\n");
    int pipeFds[2];
    ASSERT_EQ(pipe(pipeFds), 0);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        dup2(pipeFds[1], 1);
        close(pipeFds[0]);
        const std::string script = folder.Host("serve.py"), cert = folder.Host("srv.pem"), key = folder.Host("srv.key");
        execlp("python3", "python3", script.c_str(), cert.c_str(), key.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    close(pipeFds[1]);
    char portText[32] = {};
    FILE* out = fdopen(pipeFds[0], "r");
    const bool gotPort = fgets(portText, sizeof portText, out) != nullptr;
    fclose(out);
    if (gotPort) {
        const VX::URI source(("https://127.0.0.1:" + std::string(portText, strcspn(portText, "\n")) + "/").c_str());
        RecordingCallback untrusted;
        download::File(source).DownloadWithCallback(untrusted);
        EXPECT_EQ(untrusted.errors, 1);
        EXPECT_TRUE(untrusted.data.empty());

        download::SetCertificateAuthorityFile(folder.Host("ca.pem"));
        RecordingCallback trusted;
        download::File(source).DownloadWithCallback(trusted);
        // The certificate names 127.0.0.1 only: the same server under another name is refused.
        RecordingCallback otherName;
        const std::string port(portText, strcspn(portText, "\n"));
        download::File(VX::URI(("https://localhost:" + port + "/").c_str())).DownloadWithCallback(otherName);
        download::SetCertificateAuthorityFile({});
        EXPECT_EQ(otherName.errors, 1);
        EXPECT_TRUE(otherName.data.empty());
        EXPECT_EQ(trusted.completes, 1);
        EXPECT_EQ(trusted.data, "secure content");
    }
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    EXPECT_TRUE(gotPort);
}
