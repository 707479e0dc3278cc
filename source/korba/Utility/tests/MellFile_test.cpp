#include "Utility/MellFile.h"
#include "Utility/FakeIntlEnvironment.h"
#include "Utility/TextConversion.h"

#include "TestFolder.h"

#include "Fundament/Transcoder.h"

#include <gtest/gtest.h>

#include <boost/filesystem.hpp>

#include <string>
#include <vector>

namespace {

// Reads a file as a document is read and writes the text back as a save without edits
// does: same code page, the mark when there was one, the units unchanged.
std::string RoundTrip(const std::u16string& source, const std::u16string& target, int& codePage)
{
    CString text;
    bool bom = false;
    codePage = -1;
    ReadTextFileEx(source.c_str(), text, codePage, bom);
    QZFile out(target.c_str(), CFile::modeCreate | CFile::modeWrite, codePage);
    out.SetEncoding(codePage);
    if (bom)
        out.WriteByteOrderMark();
    out.Write(text.GetString(), static_cast<UINT>(text.GetLength()));
    out.Close();
    std::string host;
    WinPathToHost(target, host);
    return ReadHostFile(host);
}

struct CorpusRow {
    const char* file;
    int codePage;
    const char16_t* sample;   // a piece of the decoded text
};

const std::vector<CorpusRow>& Corpus()
{
    static const std::vector<CorpusRow> rows = {
        {"shift_jis-meta.html", 932, u"\u3053\u3093\u306B\u3061\u306F"},
        {"euc-jp-meta.html", 51932, u"\u6771\u4EAC"},
        {"koi8-r-meta.html", 20866, u"\u041F\u0440\u0438\u0432\u0435\u0442"},
        {"windows-1251-meta.html", 1251, u"\u0421\u0442\u0440\u0430\u043D\u0438\u0446\u0430"},
        {"iso-8859-2-meta.html", 28592, u"Za\u017C\u00F3\u0142\u0107"},
        {"gb2312-meta.html", 936, u"\u4E2D\u6587"},
        {"big5-meta.html", 950, u"\u7DB2\u9801"},
        {"euc-kr-meta.html", 949, u"\uD55C\uAD6D\uC5B4"},
        {"windows-1252-plain.html", 1252, u"na\u00EFve fa\u00E7ade \u2014 50 \u20AC"},
        {"utf-8-plain.html", 65001, u"Gr\u00FC\u00DFe aus K\u00F6ln \U0001F389"},
        {"utf-8-bom.css", 65001, u"\u00DCn\u00EFcode"},
        {"utf-8-charset.css", 65001, u"\u2192 \u2713"},
        {"euc-jp-decl.xml", 51932, u"\u6F22\u5B57"},
        {"iso-8859-15-decl.xml", 28605, u"10 \u20AC \u0153uvre"},
        {"utf-16le-bom.html", 1200, u"\u0395\u03BB\u03BB\u03B7\u03BD\u03B9\u03BA\u03AC, \u05E2\u05D1"},
        {"utf-16be-bom.html", 1201, u"\u4E2D\u6587, \U0001F600\r\nline\rend\n"},
        {"utf-32le-bom.html", 12000, u"\U0001F600\r\nline\rend\n"},
        {"utf-32be-bom.html", 12001, u"\u05E2\u05D1\u05E8\u05D9\u05EA"},
        {"utf-8-bom-short.txt", 65001, u"ab"},
    };
    return rows;
}

TEST(MellFile, CorpusIsDetectedDecodedAndWrittenBackUnchanged)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    for (const CorpusRow& row : Corpus()) {
        SCOPED_TRACE(row.file);
        const std::u16string source = FixturePath(row.file);
        CString text;
        int cp = -1;
        ReadTextFileWithEncoding(source.c_str(), text, cp);
        EXPECT_EQ(cp, row.codePage);
        EXPECT_NE(text.Find(row.sample), -1);
        EXPECT_NE(text.GetAt(0), u'\uFEFF');   // the mark is never part of the text

        int written = 0;
        const std::string copy = RoundTrip(source, folder.Win(u"copy.bin"), written);
        std::string host;
        WinPathToHost(source, host);
        EXPECT_EQ(copy, ReadHostFile(host));
    }
}

TEST(MellFile, StatisticalDetectionWhenTheDefaultIsNotForced)
{
    FakeIntlEnvironment env;
    env.useDefaultEncoding = false;
    CString text;
    int cp = -1;
    ReadTextFileWithEncoding(FixturePath("unlabelled-windows-1251.txt").c_str(), text, cp);
    EXPECT_EQ(cp, 1251);
    EXPECT_NE(text.Find(u"\u0433\u0443\u0431\u0435\u0440\u043D\u0438\u0439"), -1);
    env.UseInterface(128, u"jpn", u"ja");
    ReadTextFileWithEncoding(FixturePath("unlabelled-shift_jis.txt").c_str(), text, cp);
    EXPECT_EQ(cp, 932);
    EXPECT_NE(text.Find(u"\u6771\u4EAC\u90FD"), -1);
}

// Real pages of installed documentation, when the machine has any: whatever they hold, a
// read and a save without edits must leave them unchanged.
TEST(MellFile, InstalledDocumentationPagesComeBackUnchanged)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    int checked = 0;
    boost::system::error_code ec;
    for (boost::filesystem::recursive_directory_iterator it("/usr/share/doc", ec), end; it != end && checked < 40;
         it.increment(ec)) {
        if (ec)
            break;
        const auto& p = it->path();
        if (p.extension() != ".html" || !boost::filesystem::is_regular_file(p, ec) ||
            boost::filesystem::file_size(p, ec) > 512 * 1024)
            continue;
        int cp = 0;
        const std::string copy = RoundTrip(HostPathToWin(p.string()), folder.Win(u"doc.html"), cp);
        EXPECT_EQ(copy, ReadHostFile(p.string())) << p << " read as " << cp;
        ++checked;
    }
    if (checked == 0)
        GTEST_SKIP() << "no HTML documentation installed";
}

TEST(MellFile, EncodingIsFixedOnceAndMarksAreSkipped)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    WriteHostFile(folder.Host("bom.txt"), "\xEF\xBB\xBF" "caf\xC3\xA9");
    WriteHostFile(folder.Host("only-bom.txt"), "\xEF\xBB\xBF");

    QZFile file(folder.Win(u"bom.txt").c_str(), CFile::modeRead | CFile::shareDenyNone, -1);
    file.SetEncoding(1252);
    CString text;
    EXPECT_EQ(file.ReadAllText(text), 5);   // no detection, but the mark is still skipped
    EXPECT_EQ(text, CString(u"caf\u00C3\u00A9"));
    EXPECT_EQ(file.GetCodePage(), 1252);
    EXPECT_EQ(file.GetPosition(), 0u);

    QZFile chunked(folder.Win(u"bom.txt").c_str(), CFile::modeRead | CFile::shareDenyNone, -1);
    char16_t buffer[16] = {};
    EXPECT_EQ(chunked.Read(buffer, sizeof buffer), 4u);
    EXPECT_EQ(std::u16string(buffer), u"caf\u00E9");
    EXPECT_EQ(chunked.GetEncodingState(), QZFile::fixed);

    CString empty;
    int cp = -1;
    bool bom = false;
    EXPECT_EQ(ReadTextFileEx(folder.Win(u"only-bom.txt").c_str(), empty, cp, bom), 0);
    EXPECT_TRUE(empty.IsEmpty());
    EXPECT_EQ(cp, 65001);
    EXPECT_TRUE(bom);

    cp = 77;
    EXPECT_EQ(ReadTextFileEx(folder.Win(u"missing.txt").c_str(), empty, cp, bom), 0);
    EXPECT_EQ(cp, 77);
}

TEST(MellFile, ChunkedReadsNeverSplitACharacter)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    std::u16string expected;
    for (int i = 0; i < 300; ++i)
        expected += i % 3 ? u"\u00E9" : u"\U0001F600";
    const std::string utf8 = VX::Transcoder::asUTF8(expected);
    WriteHostFile(folder.Host("u8.txt"), utf8);
    QZFile file(folder.Win(u"u8.txt").c_str(), CFile::modeRead, -1);
    std::u16string got;
    char16_t buffer[7];
    for (UINT n; (n = file.Read(buffer, 14)) != 0;)
        got.append(buffer, n);
    EXPECT_EQ(file.GetCodePage(), 65001);
    EXPECT_EQ(got, expected);
}

TEST(MellFile, LinesAndLineEnds)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    {
        CMellFile out(folder.Win(u"lines.txt").c_str(), CFile::modeCreate | CFile::modeWrite, 1252);
        const std::u16string text = u"a\nb\r\nc\rd";
        out.WriteText(text.data(), static_cast<int>(text.size()), true);
        out.WriteText(u"e\n", 2, true);
        out.WriteText(nullptr, 0, true);
        out.WriteLine(u"\u00E9\n\r");
    }
    EXPECT_EQ(ReadHostFile(folder.Host("lines.txt")), "a\r\nb\r\nc\r\nd\r\ne\r\n\r\n\xE9\r\n");

    CMellFile in(folder.Win(u"lines.txt").c_str(), CFile::modeRead, 1252);
    std::vector<std::u16string> lines;
    CString line;
    while (in.ReadLine(line))
        lines.push_back(line.GetStdString());
    EXPECT_EQ(lines, (std::vector<std::u16string>{u"a", u"b", u"c", u"d", u"e", u"", u"\u00E9"}));
}

TEST(MellFile, AnyFileThroughTheFreeFunctions)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    WriteHostFile(folder.Host("decl.xml"), "<?xml version=\"1.0\" encoding=\"koi8-r\"?>\n<a>\xF0\xD2\xC9</a>");
    CFile plain(folder.Win(u"decl.xml").c_str(), CFile::modeRead | CFile::shareDenyNone);
    CString text;
    ReadAllFileText(&plain, text);
    EXPECT_NE(text.Find(u"<a>\u041F\u0440\u0438</a>"), -1);
    EXPECT_TRUE(FileHasXMLDeclaration(&plain));
    int cp = 0;
    EXPECT_TRUE(DetectFileEncoding(&plain, cp));
    EXPECT_EQ(cp, 20866);
    EXPECT_FALSE(FileHasByteOrderMark(&plain, cp));

    CMemFile memory;
    const std::u16string units = u"<?xml version=\"1.0\"?><r/>";
    memory.Write(units.data(), static_cast<UINT>(units.size() * 2));
    EXPECT_TRUE(DetectFileEncoding(&memory, cp));
    EXPECT_EQ(cp, 1200);
    EXPECT_EQ(ReadAllFileText(&memory, text), static_cast<int>(units.size()));
    EXPECT_EQ(text, CString(units.c_str()));
    EXPECT_TRUE(FileHasXMLDeclaration(&memory));

    QZFile qz(folder.Win(u"decl.xml").c_str(), CFile::modeRead | CFile::shareDenyNone, -1);
    EXPECT_TRUE(qz.DetectXMLEncoding());
    EXPECT_EQ(qz.GetCodePage(), 20866);
    EXPECT_FALSE(qz.DetectByteOrderMark());   // the encoding is fixed already
}

TEST(MellFile, StatusAndNames)
{
    TestFolder folder;
    WriteHostFile(folder.Host("page.name.htm"), "12345");
    CMellFile file(folder.Win(u"page.name.htm").c_str(), CFile::modeRead, 1252);
    EXPECT_EQ(file.GetFileName(), CString(u"page.name.htm"));
    EXPECT_EQ(file.GetFileTitle(), CString(u"page.name"));
    CFileStatus status;
    ASSERT_TRUE(file.GetStatus(status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_NE(status.m_ctime.GetTime(), 0);
    ASSERT_TRUE(CMellFile::GetStatus(folder.Win(u"page.name.htm").c_str(), status));
    EXPECT_EQ(status.m_size, 5u);
    EXPECT_FALSE(CMellFile::GetStatus(folder.Win(u"nothing").c_str(), status));
    bool thrown = false;
    try {
        file.SetFilePath(nullptr);
    } catch (CInvalidArgException* e) {
        thrown = true;
        e->Delete();
    }
    EXPECT_TRUE(thrown);
}

} // namespace

#include "Utility/QZFileWrapper.h"

namespace {

TEST(QZFileWrapper, OneInterfaceOverEveryKindOfFile)
{
    FakeIntlEnvironment env;
    TestFolder folder;
    WriteHostFile(folder.Host("page.htm"), "<meta charset=koi8-r>\xF0\xD2\xC9");

    // A plain file is wrapped in a QZFile sharing its handle; the wrapper owns only that.
    CFile plain(folder.Win(u"page.htm").c_str(), CFile::modeRead);
    {
        QZFileWrapper wrapper(&plain);
        QZFileWrapper copy = wrapper;
        EXPECT_TRUE(copy.IsQZFile());
        EXPECT_NE(copy.GetFile(), &plain);
        char16_t buffer[64] = {};
        const UINT n = copy.Read(buffer, sizeof buffer);
        EXPECT_EQ(std::u16string(buffer, n), u"<meta charset=koi8-r>\u041F\u0440\u0438");
        EXPECT_EQ(wrapper.EnsureEncoding(false), 20866);
        EXPECT_EQ(wrapper.GetFilePath(), plain.GetFilePath());
    }
    EXPECT_NE(plain.m_hFile, CFile::hFileNull);   // still open: not the wrapper's to close
    EXPECT_EQ(plain.Seek(0, CFile::end), 24u);

    CMemFile memory;
    QZFileWrapper onMemory(&memory);
    EXPECT_FALSE(onMemory.IsQZFile());
    onMemory.Write(u"\u00E9t\u00E9", 6);   // bytes for a memory file
    EXPECT_EQ(onMemory.EnsureEncoding(false), 1200);
    EXPECT_FALSE(onMemory.DetectByteOrderMark());
    CString text;
    EXPECT_EQ(onMemory.ReadAllText(text), 3);
    EXPECT_EQ(text, CString(u"\u00E9t\u00E9"));

    // Configuration text that nothing identifies is read in the interface's code page.
    WriteHostFile(folder.Host("ext.xml"), "caf\xE9 x");
    env.UseInterface(238, u"cze", u"cs");
    QZFileWrapper configuration(new QZFile(folder.Win(u"ext.xml").c_str(), CFile::modeRead, -1));
    configuration.configurationText = 1;
    char16_t buffer[16] = {};
    configuration.Read(buffer, sizeof buffer);
    EXPECT_EQ(configuration.EnsureEncoding(true), 1250);
    delete configuration.GetFile();
}

} // namespace
