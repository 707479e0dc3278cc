// Throughput of the operations every deliverable runs in bulk: parsing and composing URIs,
// resolving references and transcoding text.
#include "Fundament/Transcoder.h"
#include "Fundament/URI.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

const std::vector<std::string>& SampleURIs()
{
    static const std::vector<std::string> uris = {
        "http://www.example.com/index.html",
        "HTTP://User:Secret@WWW.Example.COM:8080/a/b/c/page.php?x=1&y=two#top",
        "ftp://files.example.org/pub/releases/2024/archive.tar.gz",
        "sftp://deploy@[2001:db8::1]:22/var/www/site/",
        "file:///C:/Users/me/Documents/My%20Site/images/logo.png",
        "../shared/css/site.css?v=3",
        "mailto:someone@example.com",
    };
    return uris;
}

void BM_ParseURI(benchmark::State& state)
{
    const auto& uris = SampleURIs();
    size_t i = 0;
    for (auto _ : state) {
        VX::URI uri(uris[i++ % uris.size()].c_str());
        benchmark::DoNotOptimize(uri.IsValidURI());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ParseURI);

void BM_ComposeURI(benchmark::State& state)
{
    std::vector<VX::URI> uris;
    for (const auto& text : SampleURIs())
        uris.emplace_back(text.c_str());
    size_t i = 0;
    for (auto _ : state) {
        auto text = uris[i++ % uris.size()].ToString(false, false, false);
        benchmark::DoNotOptimize(text.str().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeURI);

void BM_ComposeUnescaped(benchmark::State& state)
{
    std::vector<VX::URI> uris;
    for (const auto& text : SampleURIs())
        uris.emplace_back(text.c_str());
    size_t i = 0;
    for (auto _ : state) {
        auto text = uris[i++ % uris.size()].ToString(true, false, false);
        benchmark::DoNotOptimize(text.str().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ComposeUnescaped);

void BM_BuildFromParts(benchmark::State& state)
{
    for (auto _ : state) {
        VX::URI uri;
        uri.SetParts("http", "www.example.com", "8080", "/a dir/page #1.htm", "q=a b", "frag");
        benchmark::DoNotOptimize(uri.ToString(false, false, false).str().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_BuildFromParts);

void BM_LocalPathRoundTrip(benchmark::State& state)
{
    for (auto _ : state) {
        VX::URI uri;
        uri.LocalPathToURIWin("C:\\Users\\me\\Documents\\My Site\\images\\logo.png");
        benchmark::DoNotOptimize(uri.ToLocalPathWin().str().data());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_LocalPathRoundTrip);

void BM_ChDir(benchmark::State& state)
{
    const VX::URI base("http://www.example.com/a/b/c/page.htm");
    for (auto _ : state) {
        VX::URI uri(base);
        uri.ChDir("../../img/./x/../logo.png?v=1", false);
        benchmark::DoNotOptimize(uri.IsValidURI());
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ChDir);

void BM_Escape(benchmark::State& state)
{
    const std::string text(static_cast<size_t>(state.range(0)), 'a');
    std::string mixed = text;
    for (size_t i = 0; i < mixed.size(); i += 7)
        mixed[i] = ' ';
    for (auto _ : state) {
        auto escaped = VX::URI::Escape(mixed);
        benchmark::DoNotOptimize(VX::URI::Unescape(escaped, false).str().data());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_Escape)->Arg(64)->Arg(4096);

std::string LatinText(size_t bytes)
{
    const std::string unit = "Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln, caf\xC3\xA9 cr\xC3\xA8me. ";
    std::string text;
    while (text.size() < bytes)
        text += unit;
    return text;
}

void BM_Utf8ToUtf16(benchmark::State& state)
{
    const std::string text = LatinText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VX::Transcoder::UTF8ToUTF16(text).data());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToUtf16)->Arg(64)->Arg(64 << 10);

void BM_Utf16ToUtf8(benchmark::State& state)
{
    const std::u16string text = VX::Transcoder::UTF8ToUTF16(LatinText(static_cast<size_t>(state.range(0))));
    for (auto _ : state)
        benchmark::DoNotOptimize(VX::Transcoder::UTF16ToUTF8(text).data());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size() * 2));
}
BENCHMARK(BM_Utf16ToUtf8)->Arg(64)->Arg(64 << 10);

void BM_Utf8ToWindows1252(benchmark::State& state)
{
    const std::string text = LatinText(static_cast<size_t>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(VX::Transcoder::UTF8ToEncoding(text, "windows-1252").data());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_Utf8ToWindows1252)->Arg(64)->Arg(64 << 10);

void BM_ShiftJisToUtf8(benchmark::State& state)
{
    std::string text;
    while (text.size() < static_cast<size_t>(state.range(0)))
        text += "\x82\xB1\x82\xF1\x82\xC9\x82\xBF\x82\xCD abc ";
    for (auto _ : state)
        benchmark::DoNotOptimize(VX::Transcoder::EncodingToUTF8(text, "shift_jis").data());
    state.SetBytesProcessed(state.iterations() * int64_t(text.size()));
}
BENCHMARK(BM_ShiftJisToUtf8)->Arg(64)->Arg(64 << 10);

void BM_EncodingNameLookup(benchmark::State& state)
{
    const char* names[] = {"iso-8859-1", "windows-1250", "x-windows-874", "shift_jis", "no-such"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(VX::Transcoder::IsValidEncoding(names[i++ % 5]));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EncodingNameLookup);

} // namespace
