// Reading and decoding large documents against reading their raw bytes.
//
// Each encoding gets a 10 MB file of mixed text (markup, Latin, Cyrillic or Japanese runs,
// as fits the encoding). "Raw" reads the whole file through the framework's file class;
// "Text" is the document path: open, detect the encoding from the whole file, decode.
#include "Utility/MellFile.h"
#include "Utility/TextConversion.h"

#include "base/CodePage.h"
#include "base/PathMapping.h"
#include "framework/CFile.h"

#include <benchmark/benchmark.h>
#include <boost/filesystem.hpp>

#include <fstream>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr size_t kTargetBytes = 10 * 1024 * 1024;

struct Sample {
    const char* name;
    int codePage;
    std::u16string unit;   // repeated until the file is large enough
    std::string mark;
};

const std::vector<Sample>& Samples()
{
    static const std::vector<Sample> samples = {
        {"utf-8", 65001,
         u"<p class=\"x\">Gr\u00FC\u00DFe, \u041F\u0440\u0438\u0432\u0435\u0442, \u65E5\u672C\u8A9E "
         u"and plain ASCII text of a page.</p>\r\n",
         ""},
        {"windows-1252", 1252, u"<p>Caf\u00E9 na\u00EFve fa\u00E7ade \u2014 plain Western text of a page.</p>\r\n", ""},
        {"shift_jis", 932,
         u"<p>\u65E5\u672C\u8A9E\u306E\u6587\u7AE0\u3068\u30AB\u30BF\u30AB\u30CA and ASCII.</p>\r\n", ""},
        {"utf-16le", 1200, u"<p>\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC and ASCII text.</p>\r\n",
         std::string("\xFF\xFE", 2)},
    };
    return samples;
}

// The generated files go when the program ends.
struct GeneratedFiles {
    ~GeneratedFiles()
    {
        boost::system::error_code ec;
        for (const auto& folder : folders)
            boost::filesystem::remove_all(folder, ec);
    }
    std::map<std::string, std::string> files;
    std::vector<boost::filesystem::path> folders;
};

// Host path of the generated file for one sample, made once per process.
const std::string& SampleFile(const Sample& sample)
{
    static GeneratedFiles generated;
    auto& files = generated.files;
    auto it = files.find(sample.name);
    if (it != files.end())
        return it->second;
    const auto folder = boost::filesystem::temp_directory_path() / boost::filesystem::unique_path("textbench-%%%%%%");
    boost::filesystem::create_directories(folder);
    generated.folders.push_back(folder);
    const std::string path = (folder / (std::string(sample.name) + ".html")).string();
    std::string unitBytes;
    if (sample.codePage == 1200) {
        unitBytes.assign(reinterpret_cast<const char*>(sample.unit.data()), sample.unit.size() * 2);
    } else {
        unitBytes = codepage::FromWide(static_cast<UINT>(sample.codePage), sample.unit);
    }
    std::string content = sample.mark;
    if (sample.codePage == 932)
        content += "<meta charset=\"shift_jis\">\r\n";
    while (content.size() < kTargetBytes)
        content += unitBytes;
    std::ofstream(path, std::ios::binary) << content;
    return files.emplace(sample.name, path).first->second;
}

void BM_Raw(benchmark::State& state)
{
    const Sample& sample = Samples()[static_cast<size_t>(state.range(0))];
    const std::u16string path = win::HostPathToWin(SampleFile(sample));
    std::vector<char> buffer;
    for (auto _ : state) {
        CFile file(path.c_str(), CFile::modeRead);
        buffer.resize(static_cast<size_t>(file.GetLength()));
        benchmark::DoNotOptimize(file.Read(buffer.data(), static_cast<UINT>(buffer.size())));
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(buffer.size()));
    state.SetLabel(sample.name);
}

void BM_Text(benchmark::State& state)
{
    const Sample& sample = Samples()[static_cast<size_t>(state.range(0))];
    const std::u16string path = win::HostPathToWin(SampleFile(sample));
    const auto bytes = boost::filesystem::file_size(SampleFile(sample));
    int codePage = -1;
    for (auto _ : state) {
        CString text;
        benchmark::DoNotOptimize(ReadTextFileWithEncoding(path.c_str(), text, codePage));
    }
    if (codePage != sample.codePage)
        state.SkipWithError("wrong code page detected");
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
    state.SetLabel(sample.name);
}

BENCHMARK(BM_Raw)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Text)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

} // namespace
