#include "Utility/XmlArchive.h"

#include "TestFolder.h"
#include "UtilityFakes/FakeUtilityServices.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>

using namespace Serialization;

namespace {

std::string Narrow(const std::u16string& s)
{
    std::string out;
    for (char16_t c : s) out.push_back(c < 128 ? static_cast<char>(c) : '?');
    return out;
}

// Stores one value of a kind and reads it back through a second archive over the text.
struct RoundTrip {
    bool stored = false;
    bool loaded = false;
    std::u16string held;
    TypedValue back{0};
};

RoundTrip Transfer(int32_t kind, const TypedValue& value, const std::u16string& heldOverride = u"")
{
    RoundTrip r;
    r.back = TypedValue(kind);
    XmlArchive out(u"", 1, true);
    std::unique_ptr<XmlArchiveIterator> it(out.CreateIterator(1));
    it->Enter("root", kindCompound, 0);
    XmlNode* node = it->Enter("v", kind, 0);
    TypedValue v = value;
    r.stored = out.Convert(kind, &v, node);
    r.held = heldOverride.empty() ? node->text : heldOverride;
    XmlArchive in(u"", 0, false);
    XmlNode string("v", false);
    string.text = r.held;
    r.loaded = in.Convert(kind, &r.back, &string);
    return r;
}

TEST(XmlArchiveTest, WritesTheTreeByteForByte)
{
    XmlArchive archive(u"", 1, true);
    std::unique_ptr<XmlArchiveIterator> it(archive.CreateIterator(1));
    ASSERT_TRUE(it);
    it->Enter("site", kindCompound, 0);
    TypedValue name(kindString), port(kindInteger), access(kindServerAccess), secure(kindBoolean);
    name.text = u"My site 100%";
    port.number = -21;
    access.number = 4;
    secure.number = 1;
    EXPECT_TRUE(archive.Convert(kindString, &name, it->Enter("name", kindString, 0)));
    it->Leave("name", kindString, 0);
    it->Enter("server", kindCompound, 0);
    EXPECT_TRUE(archive.Convert(kindServerAccess, &access, it->Enter("access", kindServerAccess, 0)));
    it->Leave("access", kindServerAccess, 0);
    EXPECT_TRUE(archive.Convert(kindInteger, &port, it->Enter("port", kindInteger, 0)));
    it->Leave("port", kindInteger, 0);
    it->Leave("server", kindCompound, 0);
    EXPECT_TRUE(archive.Convert(kindBoolean, &secure, it->Enter("secure", kindBoolean, 0)));
    it->Leave("secure", kindBoolean, 0);
    EXPECT_EQ(it->Leave("site", kindCompound, 0), nullptr);
    EXPECT_TRUE(archive.Close());
    EXPECT_EQ(Narrow(archive.GetText()),
              "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n"
              "<site name=\"My%20site%20100%25\" secure=\"TRUE\">\r\n"
              "    <server access=\"webdav\" port=\"-21\"/>\r\n"
              "</site>\r\n");

    XmlArchive empty(u"", 1, true);
    EXPECT_TRUE(empty.Close());
    EXPECT_EQ(Narrow(empty.GetText()), "<?xml version=\"1.0\" encoding=\"utf-8\" ?>\r\n");
}

TEST(XmlArchiveTest, FileRoundTripReadsTheSameRecords)
{
    TestFolder folder;
    FakeUtilityServices services;
    std::u16string path = folder.Win(u"site.xml");
    {
        XmlArchive out(path.c_str(), 1, false);
        std::unique_ptr<XmlArchiveIterator> it(out.CreateIterator(1));
        it->Enter("Site", kindCompound, 0);
        for (int i = 0; i < 2; ++i) {
            it->Enter("Server", kindCompound, i);
            TypedValue host(kindString);
            host.text = i ? u"b\u00e9.example" : u"a.example";
            out.Convert(kindString, &host, it->Enter("host", kindString, 0));
            it->Leave("host", kindString, 0);
            it->Leave("Server", kindCompound, i);
        }
        it->Leave("Site", kindCompound, 0);
        ASSERT_TRUE(out.Close());
    }
    std::string bytes = ReadHostFile(folder.Host("site.xml"));
    EXPECT_EQ(bytes.substr(0, 3), "<?x");  // UTF-8 without a byte-order mark
    EXPECT_NE(bytes.find("    <Server host=\"b%C3%A9.example\"/>\r\n"), std::string::npos);

    XmlArchive in(path.c_str(), 0, false);
    EXPECT_EQ(in.CreateIterator(0), nullptr);  // nothing read yet
    ASSERT_TRUE(in.Open());
    EXPECT_FALSE(in.Open());  // read once
    std::unique_ptr<XmlArchiveIterator> it(in.CreateIterator(0));
    ASSERT_TRUE(it->Enter("site", kindCompound, 0));
    EXPECT_EQ(it->CountChildren("SERVER"), 2);
    ASSERT_TRUE(it->Enter("server", kindCompound, 1));
    TypedValue host(kindString);
    ASSERT_TRUE(in.Convert(kindString, &host, it->Enter("HOST", kindString, 0)));
    EXPECT_EQ(host.text, u"b\u00e9.example");

    XmlArchive missing(folder.Win(u"none.xml").c_str(), 0, false);
    EXPECT_FALSE(missing.Open());
}

TEST(XmlArchiveTest, UnwritableFileIsReportedAndFails)
{
    TestFolder folder;
    FakeUtilityServices services;
    XmlArchive out(folder.Win(u"no\\such\\folder\\site.xml").c_str(), 1, false);
    std::unique_ptr<XmlArchiveIterator> it(out.CreateIterator(1));
    it->Enter("site", kindCompound, 0);
    EXPECT_FALSE(out.Close());
    EXPECT_EQ(services.messages.size(), 1u);
}

TEST(XmlArchiveTest, ValueConversions)
{
    struct Case {
        int32_t kind;
        int32_t number;
        const char16_t* text;
        bool stored;
        const char* held;
    } cases[] = {
        {kindInteger, INT32_MIN, u"", true, "-2147483648"},
        {kindInteger, INT32_MAX, u"", true, "2147483647"},
        {kindString, 0, u"50%", true, "50%25"},
        {kindString, 0, u"%41", true, "%2541"},
        {kindString, 0, u"a b%", true, "a%20b%25"},
        {kindBoolean, 1, u"", true, "TRUE"},
        {kindBoolean, 2, u"", false, ""},
        {kindServerType, 0, u"", false, ""},
        {kindServerType, 2, u"", true, "appserver"},
        {kindTriState, 2, u"", true, "2"},
        {kindBittersUse, 1, u"", true, "bourbonBittersUsingCustomFiles"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.held);
        TypedValue value(c.kind);
        value.number = c.number;
        value.text = c.text;
        RoundTrip r = Transfer(c.kind, value);
        EXPECT_EQ(r.stored, c.stored);
        if (!c.stored) {
            EXPECT_EQ(Narrow(r.held), "");  // the target kept its value
            continue;
        }
        EXPECT_EQ(Narrow(r.held), c.held);
        EXPECT_TRUE(r.loaded);
        if (c.kind == kindString) EXPECT_EQ(r.back.text, c.text);
        else EXPECT_EQ(r.back.number, c.number);
    }
}

TEST(XmlArchiveTest, ReadingWordsAndNumbers)
{
    struct Case {
        int32_t kind;
        const char16_t* held;
        bool loaded;
        int32_t number;
    } cases[] = {
        {kindBoolean, u"TRUE", true, 1},
        {kindBoolean, u"true", false, 77},
        {kindServerAccess, u"sourcecontrol", true, 3},
        {kindServerAccess, u"FTP", false, 77},
        {kindInteger, u"  42abc", true, 42},
        {kindInteger, u"+7", true, 7},
        {kindInteger, u"abc", true, 0},
        {kindInteger, u"-2147483648", true, INT32_MIN},
    };
    for (const Case& c : cases) {
        XmlArchive in(u"", 0, false);
        XmlNode node("v", false);
        node.text = c.held;
        TypedValue value(c.kind);
        value.number = 77;
        EXPECT_EQ(in.Convert(c.kind, &value, &node), c.loaded) << Narrow(c.held);
        EXPECT_EQ(value.number, c.number) << Narrow(c.held);
    }
    // Nodes of another type, and kinds without values.
    XmlArchive in(u"", 0, false);
    XmlNode element("e", true);
    TypedValue number(kindInteger);
    EXPECT_FALSE(in.Convert(kindInteger, &number, &element));
    XmlNode string("s", false);
    TypedValue mismatched(kindBoolean);
    EXPECT_FALSE(in.Convert(kindInteger, &mismatched, &string));
    EXPECT_TRUE(in.Convert(kindCompound, nullptr, nullptr));
    EXPECT_TRUE(in.Convert(15, nullptr, nullptr));
}

TEST(XmlArchiveTest, MissingElementsKeepEnterAndLeaveBalanced)
{
    XmlNode* root = XmlArchive::ReadDocument(u"<a><b x=\"1\"/><c><d/></c></a>");
    ASSERT_TRUE(root);
    XmlNode* slot = root;
    XmlArchiveIterator it(0, &slot);
    XmlNode* a = it.Enter("A", kindCompound, 0);
    ASSERT_TRUE(a);
    EXPECT_EQ(it.Enter("missing", kindCompound, 0), nullptr);
    EXPECT_EQ(it.Enter("c", kindCompound, 0), nullptr);  // nothing below a missing element
    EXPECT_EQ(it.Leave("c", kindCompound, 0), nullptr);
    EXPECT_EQ(it.Leave("missing", kindCompound, 0), nullptr);
    EXPECT_EQ(it.Current(), a);
    EXPECT_TRUE(it.Enter("c", kindCompound, 0));
    EXPECT_TRUE(it.Enter("d", kindCompound, 0));
    EXPECT_EQ(it.Leave("d", kindCompound, 0)->GetName(), "c");
    EXPECT_EQ(it.Enter("b", kindCompound, 1), nullptr);
    delete slot;

    XmlNode* none = nullptr;
    XmlArchiveIterator empty(0, &none);
    EXPECT_EQ(empty.Enter("a", kindCompound, 0), nullptr);
    EXPECT_EQ(empty.Leave("a", kindCompound, 0), nullptr);
}

TEST(XmlArchiveTest, MalformedTextGivesWhatStructureThereIs)
{
    struct Case {
        const char16_t* text;
        const char* shape;  // the tree written back without the declaration
    } cases[] = {
        {u"", ""},
        {u"just text", ""},
        {u"<?xml version=\"1.0\"?><!-- c --><a x='1'>text<b y=2></a>", "<a x=\"1\">\r\n    <b y=\"2\"/>\r\n</a>\r\n"},
        {u"<a><b></c></b></a><second/>", "<a>\r\n    <b/>\r\n</a>\r\n"},
        {u"<a x=\"unterminated", "<a x=\"unterminated\"/>\r\n"},
        {u"<a><b", "<a/>\r\n"},
        {u"</a><a v=\"&amp;&#65;\"/>", "<a v=\"&A\"/>\r\n"},
    };
    for (const Case& c : cases) {
        std::unique_ptr<XmlNode> root(XmlArchive::ReadDocument(c.text));
        std::u16string text = XmlArchive::WriteDocument(root.get());
        EXPECT_EQ(Narrow(text.substr(41)), c.shape) << Narrow(c.text);
    }
}

TEST(XmlArchiveTest, FactoryRefusesASecondRegistration)
{
    XmlArchiveFactory& factory = XmlArchiveFactory::Get();
    EXPECT_FALSE(factory.Register(kindString, [](const std::string& name) { return new XmlNode(name, true); }));
    std::unique_ptr<XmlNode> node(factory.Create(kindString, "n"));
    EXPECT_FALSE(node->IsCompound());
    EXPECT_EQ(factory.Create(99, "n"), nullptr);
    std::unique_ptr<XmlNode> element(factory.Create(kindCompound, "e"));
    EXPECT_TRUE(element->IsCompound());
}

} // namespace
