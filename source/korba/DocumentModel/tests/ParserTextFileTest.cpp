#include "DocumentModel/ParserSource.h"

#include "DocumentModel/HTMLOutput.h"
#include "DocumentModel/HTMLTreeParserContext.h"
#include "DocumentModel/NeighbourServices.h"
#include "HtmlPageParser.h"
#include "InstalledPages.h"
#include "TreeBuilder.h"

#include "base/CodePage.h"
#include "base/FileApi.h"
#include "base/PathMapping.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The document types the registry would list: pages, XML and style sheets.
bool TypeForName(const std::u16string& name, int* kind, std::u16string* typeName) {
    std::u16string ext = name.substr(name.rfind(u'.') + 1);
    for (auto& c : ext) c = static_cast<char16_t>(c >= u'A' && c <= u'Z' ? c + 32 : c);
    if (ext == u"htm" || ext == u"html" || ext == u"php") {
        *kind = 0;
        *typeName = u"HTML";
        return true;
    }
    if (ext == u"js") {
        *kind = -1;
        *typeName = u"JavaScript";
        return true;
    }
    return false;
}

struct FileTest : ::testing::Test {
    using Run = ::Run;
    fs::path folder;
    htmlpage::Parser page;
    // Markup is placed where it is written, so that any file comes back.
    PermissiveTagRules rules;
    DocumentModelServices saved = DocumentModelHooks();

    FileTest() {
        folder = fs::temp_directory_path() /
                 ("dm-textfile-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::create_directories(folder);
        DocumentModelHooks().documentTypeForFileName = &TypeForName;
    }
    ~FileTest() override {
        DocumentModelHooks() = saved;
        std::error_code ec;
        fs::remove_all(folder, ec);
    }
    // Writes the bytes and answers the file's internal path.
    std::u16string Write(const std::string& name, const std::string& bytes) {
        fs::path p = folder / name;
        std::ofstream(p, std::ios::binary) << bytes;
        return win::HostPathToWin(p.string());
    }
    RunList* ParseFile(IParserTextFile* file, int32_t* result = nullptr) {
        RunList* root = page.factory.CreateList(RunKindList, 0, nullptr, nullptr);
        page.trees.push_back(root);
        HTMLParserContext context(&page.profile, &rules, &page.encoder, &page.factory, &page.doc);
        context.fixInvalidNesting = context.throwAwayExtraEndTags = 0;
        int32_t r = ParseSource(context, file, root, 0, 0);
        if (result) *result = r;
        return root;
    }
    std::u16string Generate(Run* root) { return page.Generate(root); }
};

} // namespace

TEST_F(FileTest, PagesAreDecodedInTheirOwnEncoding) {
    struct Case {
        const char* what;
        std::string bytes;
        int32_t codePage;
        bool bom, declared;
        std::u16string text;
    } cases[] = {
        {"UTF-8 with its mark", "\xEF\xBB\xBF<p>caf\xC3\xA9", 65001, true, false, u"<p>caf\u00E9"},
        {"UTF-16 little-endian", std::string("\xFF\xFE<\0p\0>\0\xE9\0", 10), 1200, true, false, u"<p>\u00E9"},
        {"UTF-16 big-endian", std::string("\xFE\xFF\0<\0p\0>\x20\xAC", 10), 1201, true, false, u"<p>\u20AC"},
        {"META charset", "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\xE9t\xE9", 28591,
         false, true, u"<meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\u00E9t\u00E9"},
        {"HTML5 charset", "<meta charset=\"windows-1252\"><p>\x80", 1252, false, true,
         u"<meta charset=\"windows-1252\"><p>\u20AC"},
        {"XML declaration", "<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\x93q\x94</a>", 1252, false, true,
         u"<?xml version=\"1.0\" encoding=\"windows-1252\"?><a>\u201Cq\u201D</a>"},
        {"undeclared UTF-8", "<p>na\xC3\xAFve \xE2\x82\xAC", 65001, false, false, u"<p>na\u00EFve \u20AC"},
        // Plain ASCII reads alike in every code page: the interface's is taken.
        {"undeclared ASCII", "<p>plain", 1252, false, false, u"<p>plain"},
        // Bytes that are no UTF-8 are not decoded as UTF-8 and lost.
        {"undeclared Latin-1", "<p>caf\xE9 cr\xE8me", 1252, false, false, u"<p>caf\u00E9 cr\u00E8me"},
    };
    int n = 0;
    for (const Case& c : cases) {
        ParserTextFile file;
        ASSERT_TRUE(file.Open(Write("case" + std::to_string(n++) + ".htm", c.bytes))) << c.what;
        EXPECT_EQ(file.GetCodePage(), c.codePage) << c.what;
        EXPECT_EQ(file.HasByteOrderMark(), c.bom) << c.what;
        EXPECT_EQ(file.EncodingDeclared(), c.declared) << c.what;
        std::u16string text(static_cast<size_t>(file.GetLengthInChars()), u'\0');
        EXPECT_EQ(file.ReadChars(text.data(), static_cast<int64_t>(text.size())), static_cast<int64_t>(text.size()));
        EXPECT_EQ(testtree::Narrow(text), testtree::Narrow(c.text)) << c.what;
    }
}

TEST_F(FileTest, CallerCodePageAndMissingFiles) {
    ParserTextFile file;
    ASSERT_TRUE(file.Open(Write("forced.htm", "<p>\xE9")));
    file.SetCodePage(1252);
    EXPECT_EQ(file.GetCodePage(), 1252);
    char16_t buffer[8] = {};
    EXPECT_EQ(file.ReadChars(buffer, 8), 4);
    EXPECT_EQ(buffer[3], 0xE9);
    EXPECT_EQ(file.ReadChars(buffer, 8), 0);
    // A mark in the file outranks what the caller assumed.
    ParserTextFile marked;
    ASSERT_TRUE(marked.Open(Write("marked.htm", "\xEF\xBB\xBFx")));
    marked.SetCodePage(1252);
    EXPECT_EQ(marked.GetCodePage(), 65001);

    ParserTextFile missing;
    uint32_t error = 0;
    EXPECT_FALSE(missing.Open(win::HostPathToWin((folder / "none.htm").string()), &error));
    EXPECT_EQ(error, ERROR_FILE_NOT_FOUND);
    HTMLParserContext context(&page.profile, &rules, &page.encoder, &page.factory, &page.doc);
    EXPECT_EQ(ParseSource(context, nullptr, nullptr, 0, 0), ParseNoSource);
}

// An empty string is no text to parse: it is refused and the parent keeps what
// it holds. An empty file is an empty document: it opens without an error,
// and a style sheet or script still gets the element that would hold its text.
TEST_F(FileTest, EmptyTextIsRefusedAndAnEmptyFileOpens) {
    RunList* root = page.Parse(u"<p>kept</p>");
    HTMLParserContext context(&page.profile, &rules, &page.encoder, &page.factory, &page.doc);
    EXPECT_EQ(context.ParseString(u"", 0, root, 0, 0), ParseNoSource);
    EXPECT_EQ(context.ParseString(u"", -1, root, 0, 0), ParseNoSource);
    EXPECT_EQ(context.ParseStringInBody(u"", 0, root, 0, 0), ParseNoSource);
    EXPECT_EQ(testtree::Narrow(Generate(root)), "<p>kept</p>");

    struct Case {
        const char* name;
        TagId first;
    } cases[] = {{"empty.htm", 0}, {"empty.css", TagIds::STYLE}, {"empty.js", TagIds::SCRIPT}};
    for (const Case& c : cases) {
        ParserTextFile file;
        ASSERT_TRUE(file.Open(Write(c.name, ""))) << c.name;
        int32_t result = -9;
        RunList* empty = ParseFile(&file, &result);
        EXPECT_EQ(result, 0) << c.name;
        Run* first = empty->GetFirstChild();
        EXPECT_EQ(first ? first->tagId : TagId{0}, c.first) << c.name;
        EXPECT_EQ(Generate(empty), u"") << c.name;
    }
}

TEST_F(FileTest, FileNameChoosesHowTheTextIsParsed) {
    // A page is parsed as markup; a style sheet or a script becomes one raw
    // element holding the whole text, whatever tags the text seems to hold.
    struct Case {
        const char* name;
        TagId first;
        bool whole;
    } cases[] = {
        {"page.htm", TagIds::P, false},
        {"site.css", TagIds::STYLE, true},
        {"code.js", TagIds::SCRIPT, true},
    };
    for (const Case& c : cases) {
        ParserTextFile file;
        ASSERT_TRUE(file.Open(Write(c.name, "<p>a<b>b</b></p>")));
        int32_t result = -9;
        RunList* root = ParseFile(&file, &result);
        EXPECT_EQ(result, 0) << c.name;
        Run* first = root->GetFirstChild();
        ASSERT_TRUE(first) << c.name;
        EXPECT_EQ(first->tagId, c.first) << c.name;
        if (c.whole) {
            EXPECT_FALSE(first->GetNextSibling()) << c.name;
            std::u16string inner;
            for (Run* r = first->GetFirstChild(); r; r = r->GetNextSibling()) {
                ASSERT_TRUE(AsText(r)) << c.name;
                inner += AsText(r)->Text();
            }
            EXPECT_EQ(testtree::Narrow(inner), "<p>a<b>b</b></p>") << c.name;
        }
        EXPECT_EQ(testtree::Narrow(Generate(root)), "<p>a<b>b</b></p>") << c.name;
    }
}

TEST_F(FileTest, StyleSheetParsesTellTheStyleTable) {
    static int starts, finishes;
    starts = finishes = 0;
    DocumentModelHooks().styleTableParseStarts = [](StyleLookupTable*) { ++starts; };
    DocumentModelHooks().styleTableFinishUpdate = [](StyleLookupTable*) { ++finishes; };
    int tableObject = 0;
    ParserTextFile file;
    ASSERT_TRUE(file.Open(Write("page.htm", "<style>p {}</style>")));
    for (int32_t sheet : {1, 0}) {
        RunList* root = page.factory.CreateList(RunKindList, 0, nullptr, nullptr);
        page.trees.push_back(root);
        HTMLParserContext context(&page.profile, &rules, &page.encoder, &page.factory, &page.doc);
        context.styleTable = reinterpret_cast<StyleLookupTable*>(&tableObject);
        file.Seek(0);
        int startsBefore = starts, finishesBefore = finishes;
        EXPECT_EQ(ParseSource(context, &file, root, 0, 0, sheet), 0);
        // A style-sheet parse starts the table's reading; any other parse
        // lets a table that is being updated finish.
        EXPECT_EQ(starts > startsBefore, sheet == 1);
        EXPECT_EQ(finishes > finishesBefore, sheet == 0);
    }
}

// Every installed HTML page read from disk through the file source, parsed
// and written back comes out as the bytes the file holds (in its encoding,
// with its mark), where the page's bytes are text in that encoding and its
// line breaks are the generator's.
TEST_F(FileTest, InstalledPagesReadFromDiskComeBackAsTheirBytes) {
    std::vector<fs::path> pages = testpages::InstalledHtmlPages();
    if (pages.empty()) GTEST_SKIP() << "no HTML documentation installed";
    size_t compared = 0;
    for (const fs::path& path : pages) {
        std::string bytes = testpages::PageBytes(path);
        ParserTextFile file;
        ASSERT_TRUE(file.Open(win::HostPathToWin(path.string()))) << path;
        int32_t cp = file.GetCodePage();
        bool bom = file.HasByteOrderMark();
        std::u16string text(static_cast<size_t>(file.GetLengthInChars()), u'\0');
        file.ReadChars(text.data(), static_cast<int64_t>(text.size()));
        file.Seek(0);
        RunList* root = ParseFile(&file);
        std::u16string out = Generate(root);
        page.trees.pop_back();
        page.factory.DestroyRun(root);

        // Text level: what the reader gave the parser comes back.
        std::u16string expected;
        for (size_t i = 0; i < text.size(); ++i) {
            char16_t c = text[i];
            if (c == 0 || c == 0xFFFF) continue;
            if (c == u'\r') {
                if (i + 1 < text.size() && text[i + 1] == u'\n') ++i;
                c = u'\n';
            }
            expected.push_back(c);
        }
        if (out != expected) {
            size_t at = 0;
            while (at < out.size() && at < expected.size() && out[at] == expected[at]) ++at;
            ADD_FAILURE() << path << ": differs at " << at;
            continue;
        }
        // Byte level, for pages whose bytes are exactly their text.
        if (bom || cp == 1200 || cp == 1201 || bytes.find('\r') != std::string::npos ||
            bytes.find('\0') != std::string::npos)
            continue;
        if (codepage::FromWide(static_cast<UINT>(cp), text) != bytes) continue;
        EXPECT_EQ(codepage::FromWide(static_cast<UINT>(cp), out), bytes) << path;
        ++compared;
    }
    EXPECT_GT(compared, 0u);
}
