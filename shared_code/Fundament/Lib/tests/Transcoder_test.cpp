#include "Fundament/Transcoder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <thread>
#include <vector>

using VX::Transcoder;

TEST(Transcoder, NamesResolveByTableThenByPattern)
{
    const std::pair<const char*, bool> names[] = {
        {"windows-1251", true}, {"windows-1252", true}, {"x-windows-874", true}, {"windows- 1250", true},
        {"iso-8859-1", true}, {"US-ASCII", true}, {"euc-kr", true}, {"Johab", true},
        {"UTF-8", false}, {"windows-", false}, {"x-windows-abc", false}, {"", false}, {"WINDOWS-1252", false},
    };
    for (const auto& [name, valid] : names)
        EXPECT_EQ(Transcoder::IsValidEncoding(name), valid) << name;
}

// Duplicate names keep their last code page, which shows in what they encode to.
TEST(Transcoder, RepeatedNamesKeepTheirLastCodePage)
{
    const std::u16string euro = u"\u20AC";
    EXPECT_EQ(Transcoder::UTF16ToEncoding(euro, "iso-8859-1"), "\x80");     // 1252, not 28591
    EXPECT_EQ(Transcoder::UTF16ToEncoding(euro, "latin1"), "\x80");
    EXPECT_EQ(Transcoder::UTF16ToEncoding(euro, "us-ascii"), "\x80");
    EXPECT_EQ(Transcoder::UTF16ToEncoding(euro, "US-ASCII"), "?");         // 20127
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"\u0130", "l5"), "\xDD");      // 28599 (Turkish)
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"\u0130", "csISOLatin5"), "\xDD");
    // "euc-kr" is listed for 949 and then for 51949; both convert Hangul alike.
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"\uAC00", "euc-kr"), "\xB0\xA1");
}

TEST(Transcoder, ConversionTable)
{
    struct Case {
        std::string bytes;
        const char* name;
        std::u16string text;
    };
    const Case cases[] = {
        {"\xC4\xE5", "windows-1251", u"\u0414\u0435"},
        {"\x80", "Windows-1252", u"\u20AC"},
        {"\xE9", "iso-8859-2", u"\u00E9"},
        {"\x82\xA0", "shift_jis", u"\u3042"},
        {"\xA4\xA4", "big5", u"\u4E2D"},
        {"caf\xC3\xA9", "utf-8", u"caf\u00E9"},
        {"\xC1", "ebcdic-cp-us", u"A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Transcoder::EncodingToUTF16(c.bytes, c.name), c.text);
        EXPECT_EQ(Transcoder::UTF16ToEncoding(c.text, c.name), c.bytes);
        EXPECT_EQ(Transcoder::EncodingToUTF8(c.bytes, c.name), Transcoder::asUTF8(c.text));
        EXPECT_EQ(Transcoder::UTF8ToEncoding(Transcoder::asUTF8(c.text), c.name), c.bytes);
    }
}

TEST(Transcoder, FailuresGiveEmptyResults)
{
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"\u4E2D", "windows-1252"), "?");
    // The platform converters refuse the UTF-16 code pages.
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"abc", "utf-16"), "");
    EXPECT_EQ(Transcoder::EncodingToUTF16("a\0b\0", "unicode"), u"");
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"abc", "unicodeFFFE"), "");
    EXPECT_EQ(Transcoder::EncodingToUTF16("", "windows-1252"), u"");
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"", "utf-8"), "");
    EXPECT_EQ(Transcoder::UTF8ToUTF16(""), u"");
    EXPECT_EQ(Transcoder::UTF16ToUTF8(u""), "");
    // An unknown name never guesses an encoding.
    EXPECT_EQ(Transcoder::UTF16ToEncoding(u"abc", "no-such-encoding"), "");
    EXPECT_EQ(Transcoder::EncodingToUTF16("abc", "UTF-8"), u"");
}

TEST(Transcoder, Utf8RoundTripsAndInvalidBytesAreReplaced)
{
    const std::u16string text = u"a\u00e9\u4e2d\U0001F600";
    EXPECT_EQ(Transcoder::asUTF16(Transcoder::asUTF8(text)), text);
    EXPECT_EQ(Transcoder::asUTF8(text), "a\xC3\xA9\xE4\xB8\xAD\xF0\x9F\x98\x80");
    EXPECT_EQ(Transcoder::asUTF16("a\xFF" "b"), u"a\uFFFDb");
    // Embedded zero bytes are text like any other.
    EXPECT_EQ(Transcoder::asUTF16(std::string("a\0b", 3)), std::u16string(u"a\0b", 3));
    EXPECT_EQ(Transcoder::DefaultChannelEncoding(), "utf-8");
}

// The ANSI code page is fixed per process; ctest runs this once per configured code page.
TEST(TranscoderPlatform, NamesTheAnsiCodePage)
{
    const char* configured = std::getenv("WEBZELL_ACP");
    const std::string acp = configured ? configured : "1252";
    const std::pair<std::string, std::string> expected[] = {
        {"1252", "Windows-1252"}, {"932", "shift_jis"}, {"858", "x-windows-858"},
    };
    for (const auto& [cp, name] : expected) {
        if (cp != acp)
            continue;
        EXPECT_EQ(Transcoder::PlatformEncoding(), name);
        EXPECT_EQ(Transcoder::DefaultSystemEncoding(), name);
        EXPECT_TRUE(Transcoder::IsValidEncoding(name));
        return;
    }
    GTEST_SKIP() << "no expectation for code page " << acp;
}

TEST(TranscoderFileSystem, FormsUseTheSystemEncoding)
{
    const std::u16string text = u"abc";
    EXPECT_EQ(Transcoder::asFilesystemString(text), "abc");
    EXPECT_EQ(Transcoder::filesytemToUTF16("abc"), text);
}

// Conversions run on any thread at the same time.
TEST(Transcoder, ConcurrentConversionsAgree)
{
    struct Sample {
        const char* name;
        std::string bytes;
        std::u16string text;
    };
    const Sample samples[] = {
        {"shift_jis", "\x82\xA0\x82\xA2", u"\u3042\u3044"},
        {"windows-1251", "\xC4\xE5", u"\u0414\u0435"},
        {"utf-8", "caf\xC3\xA9", u"caf\u00E9"},
        {"iso-8859-2", "\xB1", u"\u0105"},
    };
    std::atomic<int> mismatches{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] {
            for (int i = 0; i < 2000; ++i) {
                const Sample& s = samples[(t + i) % 4];
                if (Transcoder::EncodingToUTF16(s.bytes, s.name) != s.text ||
                    Transcoder::UTF16ToEncoding(s.text, s.name) != s.bytes)
                    ++mismatches;
            }
        });
    for (auto& thread : threads)
        thread.join();
    EXPECT_EQ(mismatches.load(), 0);
}
