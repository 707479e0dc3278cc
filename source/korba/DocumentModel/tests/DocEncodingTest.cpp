#include "DocumentModel/DocEncoding.h"
#include "DocumentModel/Lexer.h"
#include "DocumentModel/NeighbourServices.h"
#include "DocumentModel/ParserSource.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

int uiCharSetForTest = 0;
int UiCharSet() { return uiCharSetForTest; }
int UiCodePage() { return uiCharSetForTest == 128 ? 932 : 1252; }

struct EncodingTest : ::testing::Test {
    DocumentModelServices saved = DocumentModelHooks();
    void SetUp() override {
        DocumentModelHooks().uiCharSet = UiCharSet;
        DocumentModelHooks().uiCodePage = UiCodePage;
        uiCharSetForTest = 0;
    }
    void TearDown() override { DocumentModelHooks() = saved; }

    // Detection over bytes given as an 8-bit buffer.
    int32_t DetectBytes(const std::string& bytes, bool* declared = nullptr) {
        DocEncodingParseContext context(nullptr);
        EcodingDetectParserSource source;
        source.SetBuffer8(reinterpret_cast<const uint8_t*>(bytes.data()), static_cast<int32_t>(bytes.size()));
        source.ResetDetection();
        context.Attach(&source);
        context.codePage = GetSystemDefaultCodePage();
        HTMLParser::Lexer lexer(&context, 0);
        lexer.Run();
        if (declared) *declared = context.declared;
        int32_t cp = context.codePage;
        if (!context.declared) {
            int32_t d = source.GetDetectedCodePage();
            if (d != -1) cp = d;
        }
        context.Attach(nullptr);
        return cp;
    }
};

} // namespace

TEST_F(EncodingTest, TableNamesAndDefaults) {
    EXPECT_EQ(CharsetToCodePage(u"UTF-8"), 65001);
    EXPECT_EQ(CharsetToCodePage(u"Shift_JIS"), 932);
    EXPECT_EQ(CharsetToCodePage(u""), -1);
    EXPECT_EQ(CharsetToCodePage(u"no-such-charset"), -1);
    // The one alias applied while loading, and the names never listed.
    EXPECT_EQ(FindByCodePage(949)->charsetName, u"euc-kr");
    EXPECT_EQ(CharsetToCodePage(u"euc-kr"), 949);
    EXPECT_EQ(CharsetToCodePage(u"_autodetect"), -1);
    EXPECT_EQ(CharsetToCodePage(u"x-user-defined"), -1);
    EXPECT_EQ(GetDisplayName(1252), u"Western European");
    EXPECT_EQ(GetDisplayName(4242), u"Western");
    EXPECT_EQ(GetGdiCharSet(932), 128);
    EXPECT_EQ(GetNewDocumentCodePage(), 65001);
    uiCharSetForTest = 129;
    EXPECT_EQ(GetSystemDefaultCodePage(), 949);
    std::vector<std::pair<std::u16string, uint32_t>> menu;
    BuildEncodingMenuList(menu);
    ASSERT_GT(menu.size(), 3u);
    EXPECT_EQ(menu[0].second, 65001u);
    EXPECT_EQ(menu[1].second, 1200u);
}

TEST_F(EncodingTest, CharsetDeclarations) {
    struct Case {
        const char16_t* text;
        bool ok;
        int32_t cp;
    } content[] = {
        {u"text/html; charset=Shift_JIS", true, 932},
        {u"text/html; charset: \tutf-8", true, 65001},
        {u"text/html; charset=utf-8\"'", true, 65001},
        {u"text/html; charset=\"utf-8\"", false, 0},  // only trailing quotes go
        {u"text/html", false, 0},
        {u"text/html; charset=", false, 0},
        {u"text/html; charset=bogus", false, 0},
    };
    for (auto& c : content) {
        std::u16string name;
        int32_t cp = 0;
        EXPECT_EQ(ParseContentCharset(c.text, name, cp), c.ok);
        if (c.ok) EXPECT_EQ(cp, c.cp);
    }
    std::u16string name;
    int32_t cp = 0;
    EXPECT_TRUE(ParseXmlDeclEncoding(u"xml version=\"1.0\" encoding='ISO-8859-1'", name, cp));
    EXPECT_EQ(name, u"ISO-8859-1");
    EXPECT_EQ(cp, 28591);
    EXPECT_FALSE(ParseXmlDeclEncoding(u"xml version=\"1.0\" encoding=\"klingon\"", name, cp));
    EXPECT_EQ(cp, -1);
}

TEST_F(EncodingTest, DeclarationsInMarkup) {
    struct Case {
        const char16_t* text;
        int32_t cp;
        bool declared;
    } cases[] = {
        {u"<html><meta http-equiv=Content-Type content=\"text/html; charset=koi8-r\">", 20866, true},
        {u"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><meta charset=utf-8><meta charset=big5>", 65001, true},
        {u"<?xml version=\"1.0\" encoding=\"iso-8859-2\"?><p>", 28592, true},
        {u"<script>x='<meta charset=big5>'</script>plain", 1252, false},
    };
    for (auto& c : cases) {
        DocEncodingParseContext context(nullptr);
        bool declared = false;
        EXPECT_EQ(DetectStringEncoding(context, c.text, &declared), c.cp);
        EXPECT_EQ(declared, c.declared);
    }
}

TEST_F(EncodingTest, ByteStatistics) {
    // Two-byte UTF-8 letters among ASCII: recognised.
    EXPECT_EQ(DetectBytes("caf\xC3\xA9 na\xC3\xAFve"), 65001);
    // 98 % of the non-ASCII bytes in sequences is enough, 97 % is not.
    std::string mostly;
    for (int i = 0; i < 16; ++i) mostly += "\xC3\xA9";
    EXPECT_EQ(DetectBytes(mostly + "\xE9"), 1252);  // 32 of 33
    for (int i = 0; i < 16; ++i) mostly += "\xC3\xA9";
    EXPECT_EQ(DetectBytes(mostly + "\xE9"), 65001);  // 64 of 65
    // A four-byte sequence counts against UTF-8.
    EXPECT_EQ(DetectBytes("\xF0\x9F\x98\x80"), 1252);
    // Pure ASCII gives the interface's ANSI page; a control character the system default.
    EXPECT_EQ(DetectBytes("hello"), 1252);
    uiCharSetForTest = 128;
    EXPECT_EQ(DetectBytes("ab\x82\xA0"), 932);
    EXPECT_EQ(DetectBytes("hello"), 932);
    uiCharSetForTest = 0;
    EXPECT_EQ(DetectBytes("ab\x82\xA0"), 1252);
}

TEST(ParserSource, MemoryBuffersAndUnget) {
    ParserSource s;
    const char16_t text[] = u"ab\u00e9";
    ASSERT_TRUE(s.SetBuffer16(text, 3));
    EXPECT_FALSE(s.SetBuffer16(text, 3));
    EXPECT_EQ(s.PeekChar(), u'a');
    EXPECT_EQ(s.ReadChar(), u'a');
    EXPECT_EQ(s.ReadChar(), u'b');
    EXPECT_TRUE(s.Unget(u"b", 1));
    EXPECT_EQ(s.ReadChar(), u'b');
    EXPECT_EQ(s.ReadChar(), 0xE9);
    EXPECT_EQ(s.ReadChar(), kEndOfInput);
    s.Rewind();
    EXPECT_EQ(s.ReadChar(), u'a');
    // Nothing owned to move back into: a memory source cannot take more back.
    EXPECT_FALSE(s.Unget(u"xy", 2));

    ParserSource bytes;
    const uint8_t raw[] = {'<', 0xE9};
    ASSERT_TRUE(bytes.SetBuffer8(raw, 2));
    EXPECT_EQ(bytes.ReadChar(), u'<');
    EXPECT_TRUE(bytes.Unget(u"<", 1));
    EXPECT_EQ(bytes.ReadByte(), u'<');
    EXPECT_EQ(bytes.ReadChar(), 0xE9);
    ParserSource empty;
    EXPECT_FALSE(empty.SetBuffer8(raw, 0));
    EXPECT_EQ(empty.ReadChar(), kEndOfInput);
}

namespace {
struct StringFile : IParserTextFile {
    std::u16string text;
    int64_t pos = 0;
    int reads = 0;
    std::u16string GetFileName() override { return u"C:\\site\\page.htm"; }
    int64_t GetPosition() override { return pos; }
    bool Seek(int64_t p) override {
        pos = p;
        return true;
    }
    int64_t GetLengthInChars() override { return static_cast<int64_t>(text.size()); }
    int64_t ReadChars(char16_t* buffer, int64_t count) override {
        ++reads;
        int64_t n = std::min<int64_t>(count, static_cast<int64_t>(text.size()) - pos);
        std::memcpy(buffer, text.data() + pos, static_cast<size_t>(n) * 2);
        pos += n;
        return n;
    }
    int64_t ReadRaw(uint8_t*, int64_t) override { return 0; }
};
} // namespace

TEST(ParserSource, FileIsReadWholeOnce) {
    StringFile file;
    file.text = u"<p>x";
    ParserSourceFromFile s(0, &file);
    std::u16string read;
    for (char16_t c = s.ReadChar(); c != kEndOfInput; c = s.ReadChar()) read.push_back(c);
    EXPECT_EQ(read, u"<p>x");
    s.Rewind();
    EXPECT_EQ(s.ReadChar(), u'<');
    EXPECT_EQ(file.reads, 1);
    EXPECT_TRUE(s.Unget(u"<", 1));
    EXPECT_EQ(s.ReadChar(), u'<');
}

TEST(ParseFlags, FromDocumentTypes) {
    struct Case {
        const char16_t* name;
        int32_t in, out;
    } cases[] = {
        {u"page.xml", 0, 0x2},   {u"a.ZRML", 0, 0x2},     {u"style.css", 0, 0x20}, {u"CSS", 0, 0x20},
        {u"", 0, 0x8},           {u"README", 0, 0x8},     {u"page.htm", 0, 0x8},   {u"page.htm", 1024, 0x9},
        {u"page.xml", 0x10, 0x12},
    };
    for (auto& c : cases) {
        int32_t flags = c.in;
        ParseFlagsFromDocType(flags, c.name);
        EXPECT_EQ(flags, c.out) << c.in;
    }
}

#include "DocumentModel/ParserSourceStack.h"

TEST(ParserSourceStack, LineBreaksPositionsAndLines) {
    ParserSourceStack stack;
    const char16_t text[] = u"a\r\nb\rc\n\0d";
    ASSERT_TRUE(stack.PushStringSource(text, 9));
    std::u16string read;
    for (char16_t c = stack.ReadChar(); c != kEndOfInput; c = stack.ReadChar()) read.push_back(c);
    EXPECT_EQ(read, u"a\nb\nc\nd");
    EXPECT_EQ(stack.LineNumber(), 4);
    EXPECT_EQ(stack.Position(), 8);  // the NUL is skipped uncounted
    EXPECT_EQ(stack.LineStart(), 7);

    ParserSourceStack raw;
    raw.keepCarriageReturns = true;
    ASSERT_TRUE(raw.PushStringSource(u"x\r\ny", 4));
    read.clear();
    for (char16_t c = raw.ReadChar(); c != kEndOfInput; c = raw.ReadChar()) read.push_back(c);
    EXPECT_EQ(read, u"x\r\ny");

    raw.keepRetiredSources = true;
    EXPECT_TRUE(raw.PopSource());
    EXPECT_EQ(raw.Retired().size(), 1u);
    EXPECT_FALSE(raw.PopSource());
    EXPECT_EQ(raw.ReadChar(), kEndOfInput);
}
