#include "Utility/XMLParserManager.h"

#include "TestFolder.h"
#include "Utility/FakeXmlRunHandler.h"
#include "Utility/MellFile.h"
#include "Utility/QZFileWrapper.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

struct ImportCall {
    int mode;
    std::u16string docType;
};
std::vector<ImportCall> g_imports;

std::u16string RecordImport(const std::u16string&, const std::u16string& docType, XERCES_CPP_NAMESPACE::Grammar*,
                            void*, int mode, void*)
{
    g_imports.push_back({mode, docType});
    return docType;
}

struct XmlManagerTest : ::testing::Test {
    XmlManagerTest()
    {
        g_imports.clear();
        SetXmlGrammarImporter(&RecordImport);
    }
    ~XmlManagerTest() override { SetXmlGrammarImporter(nullptr); }

    // Parses a file of the folder; the manager stays for inspection.
    bool ParseFile(XMLParserManager& manager, const std::string& name, const char16_t* docType)
    {
        QZFile file(folder.Win(U16(name)).c_str(), CFile::modeRead, 65001);
        QZFileWrapper wrapper(&file);
        if (!manager.SetupFromFile(wrapper, nullptr, nullptr, docType, false, false, false)) return false;
        return manager.Parse();
    }
    static std::u16string U16(const std::string& s) { return std::u16string(s.begin(), s.end()); }

    TestFolder folder;
    FakeUtilityServices services;
    FakeXmlRunHandler::Installer handlers;
};

TEST_F(XmlManagerTest, ValidationFollowsTheDocumentTypeText)
{
    WriteHostFile(folder.Host("a.dtd"), "<!ELEMENT a EMPTY>");
    WriteHostFile(folder.Host("doc.xml"), "<?xml version=\"1.0\"?>\n<!DOCTYPE a SYSTEM \"a.dtd\">\n<a><b/></a>\n");
    {
        XMLParserManager manager;
        EXPECT_TRUE(ParseFile(manager, "doc.xml", u"<!DOCTYPE a SYSTEM \"a.dtd\">"));  // validity errors do not fail
        EXPECT_TRUE(manager.IsValidating());
        EXPECT_EQ(FakeXmlRunHandler::last->elements, "<a><b></b></a>");
        const XmlProblemMap* problems = manager.GetProblems();
        ASSERT_TRUE(problems);
        size_t count = 0;
        for (auto& entry : *problems) count += entry.second.size();
        EXPECT_GT(count, 0u);
    }
    {
        XMLParserManager manager;
        EXPECT_TRUE(ParseFile(manager, "doc.xml", u""));
        EXPECT_FALSE(manager.IsValidating());
        EXPECT_TRUE(FakeXmlRunHandler::last->ignoreValidityErrors);
        EXPECT_TRUE(manager.GetProblems()->empty());
    }
}

TEST_F(XmlManagerTest, TextInMemoryIsAlwaysUtf16)
{
    std::u16string text = u"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><r\u00e9sum\u00e9 a=\"1\"/>";
    XMLParserManager manager;
    ASSERT_TRUE(manager.SetupFromMemory(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr, u"",
                                        u"C:\\doc.xml", false, false));
    EXPECT_FALSE(manager.StopsAtFirstFatal());
    EXPECT_TRUE(manager.Parse());
    EXPECT_EQ(FakeXmlRunHandler::last->elements, "<r\xC3\xA9sum\xC3\xA9></r\xC3\xA9sum\xC3\xA9>");
    EXPECT_TRUE(services.messages.empty());

    // A byte-order mark read as two characters is pointed out, and the parse goes on.
    std::u16string marked = u"\u00FE\u00FF<a/>";
    XMLParserManager second;
    ASSERT_TRUE(second.SetupFromMemory(marked.c_str(), static_cast<int>(marked.size()), nullptr, nullptr, u"", u"m",
                                       false, false));
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST_F(XmlManagerTest, FatalErrorsDiscardTheRunsExceptInConfigurationDefaults)
{
    std::u16string broken = u"<a>\n<b/>\n<c></a>\n";
    XMLParserManager manager;
    ASSERT_TRUE(manager.SetupFromMemory(broken.c_str(), static_cast<int>(broken.size()), nullptr, nullptr, u"", u"m",
                                        false, false));
    EXPECT_FALSE(manager.Parse());
    EXPECT_GE(FakeXmlRunHandler::last->discards, 1);
    EXPECT_EQ(FakeXmlRunHandler::last->elements, "");

    boost::filesystem::create_directories(folder.host / "My Configuration");
    WriteHostFile(folder.Host("My Configuration/Default.XML"), "<a>\n<b/>\n<c></a>\n");
    XMLParserManager lenient;
    EXPECT_TRUE(ParseFile(lenient, "My Configuration/Default.XML", u""));
    EXPECT_TRUE(lenient.IgnoresErrors());
    EXPECT_EQ(FakeXmlRunHandler::last->elements.substr(0, 10), "<a><b></b>");
}

TEST_F(XmlManagerTest, ValidateForgivesASecondLineProblem)
{
    struct Case {
        const char16_t* text;
        bool valid;
        int importMode;
    } cases[] = {
        {u"<a><b/></a>", true, 0},
        {u"<a>\n<c></a>\n", true, 1},
        {u"<a>\n<b/>\n<c></a>\n", false, -1},
    };
    for (const Case& c : cases) {
        g_imports.clear();
        std::u16string text = c.text;
        XMLParserManager manager;
        ASSERT_TRUE(manager.SetupFromMemory(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr,
                                            u"<!DOCTYPE a>", u"m", false, false));
        CString message;
        EXPECT_EQ(manager.Validate(message), c.valid) << Narrow(text);
        EXPECT_EQ(message.IsEmpty(), c.valid);
        if (c.importMode < 0) {
            EXPECT_TRUE(g_imports.empty());
        } else {
            ASSERT_EQ(g_imports.size(), 1u);
            EXPECT_EQ(g_imports[0].mode, c.importMode);
            EXPECT_EQ(Narrow(g_imports[0].docType), "<!DOCTYPE a>");
        }
    }
}

TEST_F(XmlManagerTest, GrammarLocationRules)
{
    struct Case {
        const char16_t* docType;
        const char16_t* identifier;
        const char16_t* ns;
        std::string expected;  // "~x": a resolved URL ending in x
    } cases[] = {
        {u"<!DOCTYPE a SYSTEM \"g.dtd\">", u"ids.dtd", u"urn:ns", "~/ids.dtd"},
        {u"<!DOCTYPE a SYSTEM \"g.dtd\">", u"", u"urn:ns", "urn:ns"},
        {u"<!DOCTYPE a SYSTEM \"g.dtd\" [ <!ENTITY e \"x\"> ]>", u"", u"", ""},
        {u"<!DOCTYPE a SYSTEM \"sub/g.dtd\">", u"", u"", "~/sub/g.dtd"},
        {u"<!DOCTYPE a SYSTEM 'g.dtd'>", u"", u"", "~/g.dtd"},
        {u"<!DOCTYPE a PUBLIC \"-//X//DTD A//EN\">", u"", u"", "-//X//DTD A//EN"},
        {u"<!DOCTYPE a>", u"", u"", "<!DOCTYPE a>"},
    };
    std::u16string text = u"<a/>";
    std::u16string path = folder.Win(u"doc.xml");
    for (const Case& c : cases) {
        XMLParserManager manager;
        ASSERT_TRUE(manager.SetupFromMemory(text.c_str(), static_cast<int>(text.size()), nullptr, nullptr, c.docType,
                                            path.c_str(), false, false));
        FakeXmlRunHandler::last->docTypeIdentifier = c.identifier;
        FakeXmlRunHandler::last->firstNamespace = c.ns;
        manager.ImportGrammar(0, nullptr);
        std::string got = Narrow(manager.GetDocTypeText());
        if (c.expected.size() > 1 && c.expected[0] == '~') {
            std::string tail = c.expected.substr(1);
            EXPECT_EQ(got.substr(0, 5), "file:") << got;
            ASSERT_GE(got.size(), tail.size());
            EXPECT_EQ(got.substr(got.size() - tail.size()), tail);
        } else {
            EXPECT_EQ(got, c.expected);
        }
    }
}

TEST_F(XmlManagerTest, NothingIsFetchedFromTheNetworkAndExpansionIsBounded)
{
    std::u16string remote = u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\"><a/>";
    XMLParserManager manager;
    ASSERT_TRUE(manager.SetupFromMemory(remote.c_str(), static_cast<int>(remote.size()), nullptr, nullptr,
                                        u"<!DOCTYPE a SYSTEM \"http://127.0.0.1:9/a.dtd\">", u"m", false, false));
    auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(manager.Parse());
    // Generous bounds: the suite runs in parallel on a loaded machine; a fetch attempt or an
    // unbounded expansion would take far longer.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    EXPECT_EQ(FakeXmlRunHandler::last->elements, "<a></a>");

    std::u16string laughs = u"<!DOCTYPE a [<!ENTITY x0 \"ha\">";
    for (int i = 1; i <= 9; ++i) {
        laughs += u"<!ENTITY x" + std::u16string(1, u'0' + i) + u" \"";
        for (int j = 0; j < 10; ++j) laughs += u"&x" + std::u16string(1, u'0' + i - 1) + u";";
        laughs += u"\">";
    }
    laughs += u"]><a>&x9;</a>";
    XMLParserManager bomb;
    ASSERT_TRUE(bomb.SetupFromMemory(laughs.c_str(), static_cast<int>(laughs.size()), nullptr, nullptr, u"", u"m",
                                     false, false));
    start = std::chrono::steady_clock::now();
    EXPECT_FALSE(bomb.Parse());
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(20));
}

TEST(XmlDocumentTests, XmlButNotXsl)
{
    struct Case {
        const char16_t* path;
        const char16_t* text;
        bool excludeXsl;
        int expected;
    } cases[] = {
        {u"C:\\a.txt", u"", false, 0},
        {u"C:\\a.XML", u"", false, 1},
        {u"C:\\a.txt", u"<?xml version=\"1.0\"?>", false, 1},
        {u"C:\\a.xml", u" <?xml version=\"1.0\"?>", false, 0},
        {u"C:\\A.XSL", u"<?xml version=\"1.0\"?>", true, 0},
        {u"C:\\A.XSL", u"<?xml version=\"1.0\"?>", false, 1},
        {u"C:\\a.xml", u"<?xml version=\"1.0\"?><xsl:template/>", true, 0},
        {u"C:\\a.xml", u"<?xml version=\"1.0\"?><xsl:template/>", false, 1},
        {u"C:\\a.xml", u"<root><xsl:stylesheet/></root>", true, 1},  // no declaration: not examined
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsXmlNotXsl(c.path, c.text, c.excludeXsl), c.expected) << Narrow(c.path) << " " << Narrow(c.text);

    CString declaration;
    std::u16string buffer = u"  <?xml version=\"1.0\"?><xsl:stylesheet/>";
    EXPECT_EQ(IsXmlBufferNotXsl(u"C:\\x.xml", buffer.c_str(), static_cast<int>(buffer.size()), declaration, true), 1);
    EXPECT_EQ(Narrow(declaration.GetStdString()), "<?xml version=\"1.0\"?>");
}

TEST(XmlDocumentTests, XsltAnswerIsKeptOnceTheRegistryIsFilled)
{
    static int registry = -1;
    XmlDocumentTypeFacts facts;
    facts.hasXsltDocumentType = [] { return registry; };
    SetXmlDocumentTypeFacts(facts);
    ResetXsltDocumentTypeAnswer();
    EXPECT_TRUE(HasXsltDocumentType());  // empty registry
    registry = 0;
    EXPECT_FALSE(HasXsltDocumentType());
    registry = 1;
    EXPECT_FALSE(HasXsltDocumentType());  // kept
    SetXmlDocumentTypeFacts({});
    ResetXsltDocumentTypeAnswer();
}

} // namespace

#include "DocumentModel/RunFactory.h"

namespace {

// Without an installed maker the document model's own handler builds the runs.
TEST(XmlManagerRuns, TheDocumentModelHandlerBuildsRunsAndReportsItsGrammar)
{
    FakeUtilityServices services;
    g_imports.clear();
    SetXmlGrammarImporter(&RecordImport);
    RunList* root = UserRunFactory().CreateList(RunKindList, 0, nullptr, nullptr);
    {
        std::u16string text = u"<!DOCTYPE site PUBLIC \"-//W//DTD Site//EN\" \"site.dtd\"><site><a/>x</site>";
        XMLParserManager manager;
        ASSERT_TRUE(manager.SetupFromMemory(text.c_str(), static_cast<int>(text.size()), &UserRunFactory(), root,
                                            u"", u"C:\\site.xml", false, true));
        EXPECT_TRUE(manager.Parse());
        EXPECT_NE(root->RawFirstChild(), nullptr);
        ASSERT_EQ(g_imports.size(), 1u);
        EXPECT_EQ(Narrow(g_imports[0].docType).substr(0, 5), "file:");
        ASSERT_TRUE(manager.GetProblems());
        EXPECT_TRUE(manager.GetProblems()->empty());
    }
    {
        std::u16string broken = u"<site><a></site>";
        XMLParserManager manager;
        ASSERT_TRUE(manager.SetupFromMemory(broken.c_str(), static_cast<int>(broken.size()), &UserRunFactory(), root,
                                            u"", u"C:\\broken.xml", false, false));
        EXPECT_FALSE(manager.Parse());
        ASSERT_TRUE(manager.GetProblems());
        EXPECT_FALSE(manager.GetProblems()->empty());
    }
    UserRunFactory().DestroyDescendants(root);
    UserRunFactory().DestroyRun(root);
    SetXmlGrammarImporter(nullptr);
}

} // namespace
