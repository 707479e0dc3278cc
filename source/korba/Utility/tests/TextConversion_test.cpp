#include "Utility/TextConversion.h"
#include "Utility/FakeIntlEnvironment.h"
#include "Utility/IntlUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

int Detect(const std::string& bytes, int defaultCodePage, bool sniff)
{
    int cp = -99;
    return DetectEncoding(bytes.data(), static_cast<int>(bytes.size()), cp, defaultCodePage, sniff) ? cp : -99;
}

int Scan(const std::string& bytes, int defaultCodePage, bool sniff)
{
    int cp = -99;
    return DetectEncodingByScanning(bytes.data(), static_cast<int>(bytes.size()), cp, defaultCodePage, sniff) ? cp
                                                                                                             : -99;
}

TEST(TextConversion, BytesToUnitsZeroHandlingAndStatus)
{
    char16_t buffer[16];
    HRESULT status = E_FAIL;
    EXPECT_EQ(MultiByteToWide(1252, "a\0b", 3, buffer, 16, &status), 3);
    EXPECT_EQ(std::u16string(buffer, 3), u"a b");
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(MultiByteToWide(1252, "ab\0", 3, buffer, 16), 3);
    EXPECT_EQ(std::u16string(buffer, 3), std::u16string(u"ab\0", 3));
    // Measuring, UTF-8, the ANSI page for -1, and Unicode pages the platform call refuses.
    EXPECT_EQ(MultiByteToWide(65001, "\xC3\xA9t\xC3\xA9", 5, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWide(-1, "\xE9", 1, buffer, 16), 1);
    EXPECT_EQ(buffer[0], u'\u00E9');
    EXPECT_EQ(MultiByteToWide(1201, "\x00\x41\x30\x42", 4, buffer, 16), 2);
    EXPECT_EQ(std::u16string(buffer, 2), u"A\u3042");
    EXPECT_EQ(MultiByteToWide(12000, "\x00\xF6\x01\x00", 4, buffer, 16), 2);   // U+1F600
    EXPECT_EQ(std::u16string(buffer, 2), u"\U0001F600");
    // An ISO page converts through the platform's own converter; an unknown page falls back.
    EXPECT_EQ(MultiByteToWide(28592, "\xA1", 1, buffer, 16), 1);
    EXPECT_EQ(buffer[0], u'\u0104');
    EXPECT_EQ(MultiByteToWide(4242, "abc", 3, buffer, 16), 3);
    CString s;
    EXPECT_EQ(MultiByteToCString(932, "\x93\xfa\x96\x7b", 4, s), 2);
    EXPECT_EQ(s, CString(u"\u65E5\u672C"));
}

TEST(TextConversion, UnitsToBytesStrictAndLenient)
{
    char buffer[64];
    HRESULT status = S_OK;
    // A title the page cannot hold: strict conversion reports it, lenient writes '?'.
    const std::u16string title = u"Caf\u00E9 \u65E5";
    int n = WideToMultiByteEx(1252, title.data(), static_cast<int>(title.size()), buffer, 64, &status, 0);
    EXPECT_NE(status, S_OK);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "Caf\xE9 ?");
    n = WideToMultiByteEx(1252, title.data(), 5, buffer, 64, &status, 0);
    EXPECT_EQ(status, S_OK);
    EXPECT_EQ(buffer[n], 0);
    EXPECT_EQ(WideToMultiByte(932, title.data(), static_cast<int>(title.size()), buffer, 64), 7);
    EXPECT_EQ(std::string(buffer + 4, 3), " \x93\xfa");
    // The character set 129 handed over as a page: lenient conversion falls back to ANSI.
    n = WideToMultiByte(129, u"abc", 3, buffer, 64);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), "abc");
    n = WideToMultiByteEx(1201, u"A\u3042", 2, buffer, 64, &status, 0);
    EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), std::string("\x00\x41\x30\x42", 4));
    EXPECT_EQ(status, S_OK);
    buffer[0] = 'x';
    EXPECT_EQ(WideToMultiByteEx(1252, u"", 0, buffer, 64, &status, 0), 0);
    EXPECT_EQ(buffer[0], 0);
}

TEST(TextConversion, BufferSizes)
{
    EXPECT_EQ(GetMultiByteBufferSize(1252, 10), 32);
    EXPECT_EQ(GetMultiByteBufferSize(65001, 10), 41);
    EXPECT_EQ(GetMultiByteBufferSize(1252, 16), 33);
    EXPECT_EQ(GetMultiByteBufferSize(54936, 10), 41);
    // UTF-32 and the shift-sequence pages need more than two bytes per unit.
    EXPECT_EQ(GetMultiByteBufferSize(12000, 10), 41);
    EXPECT_EQ(GetMultiByteBufferSize(50220, 10), 61);
}

TEST(TextConversion, ByteOrderMarks)
{
    struct Row { std::string bytes; int length; int codePage; };
    for (const Row& r : std::vector<Row>{{"\xEF\xBB\xBFx", 3, 65001}, {std::string("\xFF\xFE\0\0", 4), 4, 12000},
                                         {std::string("\0\0\xFE\xFF", 4), 4, 12001}, {"\xFF\xFEx", 2, 1200},
                                         {"\xFE\xFF", 2, 1201}, {"\xEF\xBB", 0, -1}, {"ab", 0, -1},
                                         {"\xFF\xFE\x00", 2, 1200}}) {
        int cp = -1;
        EXPECT_EQ(DetectByteOrderMarkLength(r.bytes.data(), static_cast<int>(r.bytes.size()), cp), r.length);
        EXPECT_EQ(cp, r.codePage);
    }
    unsigned char mark[4];
    EXPECT_EQ(GetByteOrderMarkBytes(mark, 4, 12001), 4);
    EXPECT_EQ(GetByteOrderMarkBytes(mark, 3, 12001), 0);
    EXPECT_EQ(GetByteOrderMarkBytes(mark, 4, 1252), 0);
    EXPECT_EQ(GetByteOrderMarkBytes(mark, 3, 65001), 3);
    CString swapped(u"\uFFFE\u4100\u4200");
    SwapUTF16ByteOrder(swapped);
    EXPECT_EQ(swapped, CString(u"AB"));
}

TEST(TextConversion, CharsetNames)
{
    struct Row { const char16_t* text; int codePage; };
    for (const Row& r : std::vector<Row>{{u"text/html; charset=utf-8", 65001},
                                         {u"encoding=\"iso-8859-1\"", 1252},
                                         {u"euc-jp", 51932},
                                         {u"Shift_JIS", 932},
                                         {u"x-sjis", 932},
                                         {u"unicodeFFFE", 1201},
                                         {u"<?xml version=\"1.0\" encoding='KOI8-R'?>", 20866},
                                         {u"windows-1250", 1250},
                                         {u"GB18030", 54936},
                                         {u"cp866", 866}}) {
        int cp = -1;
        EXPECT_TRUE(CharsetNameToCodePage(r.text, static_cast<int>(std::u16string(r.text).size()), cp)) << r.codePage;
        EXPECT_EQ(cp, r.codePage);
    }
    int cp = 7;
    EXPECT_FALSE(CharsetNameToCodePage(u"<?xml version=\"1.0\"?>", 21, cp));
    EXPECT_FALSE(CharsetNameToCodePage(u"charset= utf-8", 14, cp));   // no trimming
    EXPECT_FALSE(CharsetNameToCodePage(u"klingon", 7, cp));
    EXPECT_EQ(cp, 7);
    CString name;
    EXPECT_TRUE(GetCharsetNameForCodePage(name, 932));
    EXPECT_EQ(name, CString(u"shift_jis"));
    EXPECT_FALSE(GetCharsetNameForCodePage(name, 4242));
}

TEST(TextConversion, XmlDeclarations)
{
    const std::string doc = "\xEF\xBB\xBF  <?xml version=\"1.0\" encoding=\"EUC-JP\"?><r/>";
    char16_t buffer[64];
    const int n = GetXMLDeclaration(doc.data(), static_cast<int>(doc.size()), buffer, 64);
    EXPECT_EQ(std::u16string(buffer, static_cast<size_t>(n)), u"<?xml version=\"1.0\" encoding=\"EUC-JP\"?>");
    EXPECT_EQ(GetXMLDeclaration(doc.data(), static_cast<int>(doc.size()), buffer, 10), 9);
    EXPECT_EQ(GetXMLDeclaration("<?xml version", 13, buffer, 64), 0);
    EXPECT_EQ(GetXMLDeclaration("x<?xml ?>", 9, buffer, 64), 0);
    EXPECT_EQ(GetXMLDeclarationWide(u"\n<?xml a?>", 10, buffer, 64), 9);
    int cp = -1;
    EXPECT_TRUE(DetectXMLEncoding(doc.data(), static_cast<int>(doc.size()), cp));
    EXPECT_EQ(cp, 51932);
}

TEST(TextConversion, ScanningDetectors)
{
    FakeIntlEnvironment env;
    EXPECT_EQ(Scan("abc", 1252, false), 1252);
    EXPECT_EQ(Scan("caf\xC3\xA9", 1252, false), 65001);
    EXPECT_EQ(Scan("x\xF0\x9F\x8E\x89y", 1252, false), 65001);   // four-byte sequence
    EXPECT_EQ(Scan("abc\x0C", 1252, false), 65001);                // form feed
    EXPECT_EQ(Scan("caf\xE9 x", 1252, false), -99);
    EXPECT_EQ(Scan("caf\xC3", 1252, false), 65001);                // cut off at the end
    env.UseInterface(128, u"jpn", u"ja");
    EXPECT_EQ(Scan("caf\xE9 x", 1252, true), 932);
    EXPECT_EQ(Scan("\x1B$B\xA4\xA2", 1252, true), 50220);
    EXPECT_EQ(Scan("\xA4\xA2\xF0", 1252, true), 51932);
    EXPECT_EQ(Scan("caf\xE9 x", 1252, false), -99);   // the Japanese detector needs sniffing
    env.UseInterface(0, u"enu", u"en");

    const std::string meta = "<html><head><META charset=\"Shift_JIS\"></head>\x82\xA0";
    EXPECT_EQ(Scan(meta, 1252, false), 932);
    const std::string late = "<html><head></head><meta charset=shift_jis>";
    EXPECT_EQ(Scan(late, 1252, false), 1252);
    const std::string wide = "<meta charset=utf-16><meta content='text/html; charset=koi8-r'>";
    EXPECT_EQ(Scan(wide, 1252, false), 20866);
    const std::string comment = "<!-- <meta charset=big5> --><p>";
    EXPECT_EQ(Scan(comment, 1252, false), 950);   // comments are not skipped
}

TEST(TextConversion, DetectionPipeline)
{
    FakeIntlEnvironment env;
    EXPECT_EQ(Detect("\xEF\xBB\xBF@charset \"koi8-r\";", 1252, false), 65001);
    EXPECT_EQ(Detect("  \r\n@charset \"utf-8\";\nbody{}", 1252, false), 65001);
    EXPECT_EQ(Detect("<?xml version=\"1.0\"?><a>text</a>", 1252, false), 1252);
    EXPECT_EQ(Detect("<?xml version=\"1.0\" encoding=\"windows-1251\"?><a/>", 1252, false), 1251);
    EXPECT_EQ(Detect("caf\xE9 x", 1252, false), -99);
    // Sniffing: a single-byte text with few high letters is Western.
    EXPECT_EQ(Detect("caf\xE9 and more plain text here", 1252, true), 1252);

    int cp = -1;
    EXPECT_TRUE(DetectEncodingWithDefault("plain", 5, cp, false));
    EXPECT_EQ(cp, 65001);
    EXPECT_TRUE(DetectEncodingWithDefault("caf\xE9 x", 6, cp, false));
    EXPECT_EQ(cp, 1252);
    EXPECT_TRUE(DetectEncodingWithDefault("caf\xE9 x", 6, cp, true));   // configuration text
    EXPECT_EQ(cp, 1252);
    env.UseInterface(204, u"rus", u"ru");
    EXPECT_TRUE(DetectEncodingWithDefault("caf\xE9 x", 6, cp, true));
    EXPECT_EQ(cp, 1251);
    env.newDocumentCodePage = 1250;
    EXPECT_TRUE(DetectEncodingWithDefault("caf\xE9 x", 6, cp, false));
    EXPECT_EQ(cp, 1250);
}

TEST(TextConversion, Normalisation)
{
    CString text(u"e\u0301\uFB01");
    EXPECT_EQ(NormalizeUnicode(3, text), 2);
    EXPECT_EQ(text, CString(u"\u00E9\uFB01"));
    EXPECT_EQ(NormalizeUnicode(5, text), 3);
    EXPECT_EQ(text, CString(u"\u00E9fi"));
    EXPECT_EQ(NormalizeUnicode(2, text), 4);
    EXPECT_EQ(NormalizeUnicode(9, text), 4);
}

} // namespace

#include <atomic>
#include <thread>

namespace {

// Download and transfer workers convert text while the interface thread does the same.
TEST(TextConversion, ConversionsFromManyThreadsAgree)
{
    const std::u16string text = u"Caf\u00E9 \u65E5\u672C\u8A9E \u041F\u0440\u0438\u0432\u0435\u0442 \U0001F600 plain";
    // Pages that cannot hold every character are compared in one direction only.
    const std::vector<int> pages = {65001, 1252, 932, 1251, 1200, 12001, 54936, 50220};
    std::vector<std::string> expected;
    for (int cp : pages) {
        char buffer[256];
        const int n = WideToMultiByte(cp, text.data(), static_cast<int>(text.size()), buffer, sizeof buffer);
        expected.emplace_back(buffer, static_cast<size_t>(n));
    }
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 300; ++round) {
                const size_t i = static_cast<size_t>(round + t) % pages.size();
                char buffer[256];
                const int n = WideToMultiByte(pages[i], text.data(), static_cast<int>(text.size()), buffer, sizeof buffer);
                if (std::string(buffer, static_cast<size_t>(n)) != expected[i])
                    ++mismatches;
                CString back;
                MultiByteToCString(pages[i], expected[i].data(), static_cast<int>(expected[i].size()), back);
                if (pages[i] != 1252 && pages[i] != 932 && pages[i] != 1251 && pages[i] != 50220 &&
                    back.GetStdString() != text)
                    ++mismatches;
                int cp = 0;
                if (GetMultiByteBufferSize(54936, 4) != 32 || !CharsetNameToCodePage(u"euc-jp", 6, cp) || cp != 51932)
                    ++mismatches;
            }
        });
    for (auto& th : threads)
        th.join();
    EXPECT_EQ(mismatches.load(), 0);
}

} // namespace

namespace {

// Every byte of the single-byte pages a document may fall back to comes back as it was,
// the unassigned ones included.
TEST(TextConversion, SingleBytePagesRoundTripEveryByte)
{
    std::string all;
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    for (int cp : {1252, 1250, 1251, 28591, 28592, 20866, 874}) {
        CString text;
        MultiByteToCString(cp, all.data(), static_cast<int>(all.size()), text);
        char buffer[512];
        HRESULT status = E_FAIL;
        const int n = WideToMultiByteEx(cp, text.GetString(), text.GetLength(), buffer, sizeof buffer, &status, 0);
        EXPECT_EQ(std::string(buffer, static_cast<size_t>(n)), all) << cp;
    }
}

} // namespace
