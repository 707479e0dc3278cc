#include "resources/ResourceBundle.h"
#include "resources/ResourceScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace res {
namespace {

const std::string kData = std::string(WEBZELL_TEST_DATA_DIR) + "/data";

std::vector<uint8_t> ReadBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::shared_ptr<ResourceBundle> CompileSample(ResourceScriptCompiler& compiler)
{
    EXPECT_TRUE(compiler.AddFile(kData + "/sample.wzrc"));
    for (const auto& e : compiler.Errors())
        ADD_FAILURE() << e.Text();
    std::vector<uint8_t> bytes = compiler.Bundle().Build();
    std::string error;
    auto bundle = ResourceBundle::OpenMemory(bytes.data(), bytes.size(), &error);
    EXPECT_TRUE(bundle) << error;
    return bundle;
}

TEST(ResourceScript, CompiledStringsRoundTrip)
{
    ResourceScriptCompiler compiler;
    auto bundle = CompileSample(compiler);
    ASSERT_TRUE(bundle);
    struct Case {
        uint32_t id;
        const char16_t* text;
    };
    const Case cases[] = {
        {1, u"plain"},
        {2, u"Could not locate the Resources file. Please reinstall."},
        {3, u"tab\there \"quoted\" back\\slash \u00e9 caf\u00e9 \u20ac"},
        {65535, u"percent %s and # hash"},
    };
    for (const Case& c : cases) {
        std::u16string text;
        EXPECT_TRUE(bundle->LoadString(c.id, text)) << c.id;
        EXPECT_EQ(text, c.text) << c.id;
    }
    std::u16string text = u"unchanged";
    EXPECT_FALSE(bundle->LoadString(40, text)); // empty counts as missing
    EXPECT_FALSE(bundle->LoadString(4, text));
    EXPECT_EQ(text, u"unchanged");
    EXPECT_EQ(bundle->Ids(kTypeString), (std::vector<uint32_t>{1, 2, 3, 40, 65535}));
}

TEST(ResourceScript, LoadStringWFollowsThePlatformContract)
{
    ResourceScriptCompiler compiler;
    auto bundle = CompileSample(compiler);
    ASSERT_TRUE(bundle);
    char16_t buf[8];
    std::fill(std::begin(buf), std::end(buf), u'#');
    EXPECT_EQ(bundle->LoadStringW(1, buf, 8), 5);
    EXPECT_EQ(std::u16string(buf), u"plain");
    // Cut to bufferMax - 1 units, always terminated.
    EXPECT_EQ(bundle->LoadStringW(2, buf, 6), 5);
    EXPECT_EQ(std::u16string(buf), u"Could");
    EXPECT_EQ(bundle->LoadStringW(1, buf, 1), 0);
    EXPECT_EQ(buf[0], u'\0');
    // Missing: 0 and an empty buffer.
    buf[0] = u'x';
    EXPECT_EQ(bundle->LoadStringW(999, buf, 8), 0);
    EXPECT_EQ(buf[0], u'\0');
    // bufferMax 0: a read-only pointer to the whole text.
    const char16_t* direct = nullptr;
    EXPECT_EQ(bundle->LoadStringW(2, reinterpret_cast<char16_t*>(&direct), 0), 54);
    ASSERT_NE(direct, nullptr);
    EXPECT_EQ(std::u16string(direct, 54), u"Could not locate the Resources file. Please reinstall.");
    EXPECT_EQ(bundle->LoadStringW(999, reinterpret_cast<char16_t*>(&direct), 0), 0);
    EXPECT_EQ(direct, nullptr);
    EXPECT_EQ(bundle->LoadStringW(1, nullptr, 8), 0);
}

TEST(ResourceScript, MenusDialogsAndImagesRoundTrip)
{
    ResourceScriptCompiler compiler;
    auto bundle = CompileSample(compiler);
    ASSERT_TRUE(bundle);

    ResMenu menu;
    ASSERT_TRUE(bundle->LoadMenu(434, menu));
    ASSERT_EQ(menu.items.size(), 2u);
    const ResMenuItem& file = menu.items[0];
    EXPECT_TRUE(file.IsPopup());
    EXPECT_EQ(file.text, u"&File");
    ASSERT_EQ(file.items.size(), 4u);
    EXPECT_EQ(file.items[0].text, u"&New\tCtrl+N");
    EXPECT_EQ(file.items[0].id, 57600u);
    EXPECT_EQ(file.items[1].flags, ResMenuGrayed);
    EXPECT_TRUE(file.items[2].IsSeparator());
    EXPECT_TRUE(file.items[3].IsPopup());
    EXPECT_EQ(file.items[3].id, 30000u);
    ASSERT_EQ(file.items[3].items.size(), 1u);
    EXPECT_EQ(file.items[3].items[0].flags, ResMenuDisabled);
    EXPECT_EQ(menu.items[1].items[0].flags, ResMenuChecked);
    EXPECT_EQ(menu.items[1].items[1].id, 57600u); // a symbol used as id

    ResDialog d;
    ASSERT_TRUE(bundle->LoadDialog(882, d));
    EXPECT_EQ(d.caption, u"Authentication Required");
    EXPECT_EQ(d.fontPointSize, 8);
    EXPECT_EQ(d.fontFace, u"DejaVu Sans");
    EXPECT_EQ(d.style, 0x80000000u | 0x00C00000u | 0x00080000u | 0x80u);
    EXPECT_EQ(d.cx, 240);
    EXPECT_EQ(d.cy, 110);
    ASSERT_EQ(d.controls.size(), 6u);
    EXPECT_EQ(d.controls[0].id, -1);
    EXPECT_EQ(d.controls[0].className, u"Static");
    const ResDialogControl* password = d.FindControl(1027);
    ASSERT_NE(password, nullptr);
    EXPECT_EQ(password->className, u"Edit");
    EXPECT_EQ(password->style, 0x50000000u | 0x00010000u | 0x20u | 0x80u);
    EXPECT_EQ(password->y, 25);
    const ResDialogControl* ok = d.FindControl(1);
    ASSERT_NE(ok, nullptr);
    EXPECT_EQ(ok->style, 0x50000000u | 0x00010000u | 0x1u);
    EXPECT_EQ(d.FindControl(2)->style, 0x40000000u | 0x00010000u); // -WS_VISIBLE
    EXPECT_EQ(d.FindControl(1100)->className, u"SysListView32");
    EXPECT_EQ(d.FindControl(1100)->style, 0x50008000u);

    std::vector<uint8_t> png = ReadBytes(kData + "/img/dot.png");
    ResourceBytes image = bundle->LoadImage(kTypeBitmap, 6000);
    ASSERT_TRUE(image);
    EXPECT_EQ(std::vector<uint8_t>(image.data, image.data + image.size), png);
    EXPECT_TRUE(bundle->LoadImage(kTypePng, 18134));
    EXPECT_FALSE(bundle->LoadImage(kTypeBitmap, 18134));
    EXPECT_FALSE(bundle->LoadImage(kTypeString, 1)); // not an image type
    EXPECT_FALSE(bundle->LoadMenu(882, menu));
}

TEST(ResourceScript, HeaderOfIdsDefinesEachSymbolOnce)
{
    ResourceScriptCompiler compiler;
    CompileSample(compiler);
    std::string header = compiler.IdsHeader();
    for (const char* line : {"#define IDS_FIRST 1\n", "#define IDS_LAST 65535\n", "#define IDR_DOCUMENT 434\n",
                             "#define ID_FILE_NEW 57600\n", "#define IDD_HTTP_AUTH 882\n",
                             "#define IDC_AUTH_PASSWORD 1027\n", "#define IDB_FIRST_IMAGE 6000\n"})
        EXPECT_NE(header.find(line), std::string::npos) << line;
    EXPECT_EQ(header.find("ID_FILE_NEW"), header.rfind("ID_FILE_NEW"));
    EXPECT_EQ(header.find("IDOK"), std::string::npos); // the window layer owns the standard ids
    std::vector<std::string> inputs = compiler.Inputs();
    EXPECT_EQ(inputs.size(), 3u); // the script and the image twice
}

TEST(ResourceScript, ErrorsNameTheLineAndWriteNothing)
{
    struct Case {
        const char* text;
        int line;
        const char* message;
    };
    const Case cases[] = {
        {"strings\n  1 \"a\"\n  1 \"b\"\nend\n", 3, "defined twice"},
        {"strings\n  70000 \"a\"\nend\n", 2, "outside 0..65535"},
        {"strings\n  1 \"open\nend\n", 2, "closing quote"},
        {"strings\n  1 \"bad \\q\"\nend\n", 2, "unknown escape"},
        {"strings\n  1 \"a\"\n", 1, "without its end"},
        {"strings\n  \"orphan\"\nend\n", 2, "continued text"},
        {"strings\n  1 A \"a\"\n  2 A \"b\"\nend\n", 3, "symbol A is 1 already"},
        {"strings\n  NOPE \"a\"\nend\n", 2, "neither a number nor a known symbol"},
        {"widget 5\n", 1, "unknown statement"},
        {"menu 1\n  item \"x\"\nend\n", 2, "needs a command id"},
        {"menu 1\n  item \"x\" 5 sparkly\nend\nend\n", 2, "unknown menu flag"},
        {"dialog 1 0 0 10 10\n  style WS_WOBBLY\nend\n", 2, "unknown style flag"},
        {"dialog 1 0 0 10\nend\n", 1, "coordinate"},
        {"dialog 1 0 0 10 10\n  control edit 5 \"\" 0 0 1 1\n  control edit 5 \"\" 0 0 1 1\nend\n", 3, "appears twice"},
        {"dialog 1 0 0 10 10\n  control gizmo 5 \"\" 0 0 1 1\nend\n", 2, "unknown control class"},
        {"bitmap 1 \"../secret.png\"\n", 1, "leaves the script's folder"},
        {"bitmap 1 \"/etc/passwd\"\n", 1, "must be relative"},
        {"bitmap 1 \"img/not-a-png.png\"\n", 1, "not a PNG"},
        {"bitmap 1 \"img/missing.png\"\n", 1, "cannot read image"},
    };
    for (const Case& c : cases) {
        ResourceScriptCompiler compiler;
        EXPECT_FALSE(compiler.AddText(c.text, "t.wzrc", kData)) << c.text;
        ASSERT_FALSE(compiler.Errors().empty()) << c.text;
        const ScriptDiagnostic& e = compiler.Errors()[0];
        EXPECT_EQ(e.line, c.line) << c.text << " -> " << e.Text();
        EXPECT_NE(e.message.find(c.message), std::string::npos) << c.text << " -> " << e.Text();
    }
}

// ---- damaged bundles --------------------------------------------------------------------------

uint64_t Fnv1a64(const uint8_t* data, size_t size)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (size_t i = 0; i < size; ++i) {
        h ^= data[i];
        h *= 0x100000001b3ull;
    }
    return h;
}

void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + i] = static_cast<uint8_t>(v >> (8 * i));
}

// Recomputes the hash so that a deliberate change reaches the checks behind it.
void Rehash(std::vector<uint8_t>& b)
{
    uint64_t h = Fnv1a64(b.data() + 24, b.size() - 24);
    Put32(b, 16, static_cast<uint32_t>(h));
    Put32(b, 20, static_cast<uint32_t>(h >> 32));
}

TEST(ResourceBundleFile, DamagedBundlesDoNotOpen)
{
    ResourceBundleWriter writer;
    writer.AddString(7, u"seven");
    writer.AddString(8, u"eight");
    writer.AddMenu(100, ResMenu{{ResMenuItem{0, 1, u"x", {}}}});
    const std::vector<uint8_t> good = writer.Build();
    ASSERT_TRUE(ResourceBundle::OpenMemory(good.data(), good.size()));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        const char* reason;
    };
    std::vector<Case> cases;
    cases.push_back({"empty", {}, "not a resource bundle"});
    cases.push_back({"truncated header", std::vector<uint8_t>(good.begin(), good.begin() + 20), "not a resource bundle"});
    cases.push_back({"truncated payload", std::vector<uint8_t>(good.begin(), good.end() - 3), "header says"});
    {
        auto b = good;
        b[0] = 'X';
        cases.push_back({"magic", b, "not a resource bundle"});
    }
    {
        auto b = good;
        b[4] = 9;
        cases.push_back({"version", b, "version 9"});
    }
    {
        auto b = good;
        b[b.size() - 1] ^= 0x40;
        cases.push_back({"flipped payload byte", b, "hash"});
    }
    {
        auto b = good;
        Put32(b, 8, 0x10000000);
        Rehash(b);
        cases.push_back({"huge entry count", b, "index is larger"});
    }
    {
        auto b = good;
        Put32(b, 24 + 8, static_cast<uint32_t>(b.size() - 2)); // entry 0 offset near the end
        Rehash(b);
        cases.push_back({"entry past the end", b, "outside the file"});
    }
    {
        auto b = good;
        Put32(b, 24 + 8, 3); // entry 0 inside the header
        Rehash(b);
        cases.push_back({"entry inside the header", b, "outside the file"});
    }
    {
        auto b = good;
        Put32(b, 24 + 32 + 4, 7); // the second string gets the first one's id (entry 0 is the menu)
        Rehash(b);
        cases.push_back({"duplicate id", b, "not sorted"});
    }
    {
        auto b = good;
        Put32(b, 24 + 16 + 12, 3); // odd byte count for a string
        Rehash(b);
        cases.push_back({"odd string size", b, "odd byte count"});
    }
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(ResourceBundle::OpenMemory(c.bytes.data(), c.bytes.size(), &error)) << c.name;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.name << ": " << error;
    }
}

TEST(ResourceBundleFile, DamagedStructuredPayloadsDecodeToFalse)
{
    ResourceScriptCompiler compiler;
    auto bundle = CompileSample(compiler);
    ASSERT_TRUE(bundle);
    ResourceBytes menu = bundle->Find(kTypeMenu, 434);
    ResourceBytes dialog = bundle->Find(kTypeDialog, 882);
    ASSERT_TRUE(menu && dialog);
    ResMenu m;
    ResDialog d;
    // Every shorter prefix and one extra byte are refused; only the exact payload decodes.
    for (size_t n = 0; n < menu.size; ++n)
        EXPECT_FALSE(DecodeMenu(menu.data, n, m)) << n;
    for (size_t n = 0; n < dialog.size; ++n)
        EXPECT_FALSE(DecodeDialog(dialog.data, n, d)) << n;
    std::vector<uint8_t> longer(menu.data, menu.data + menu.size);
    longer.push_back(0);
    EXPECT_FALSE(DecodeMenu(longer.data(), longer.size(), m));
    // A popup nested deeper than any real menu (a loop in a damaged file) stops early.
    std::vector<uint8_t> deep;
    for (int i = 0; i < 1000; ++i)
        deep.insert(deep.end(), {1, 0, ResMenuPopup, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(DecodeMenu(deep.data(), deep.size(), m));
    // A bundle whose menu entry is garbage still opens, and the menu load fails cleanly.
    ResourceBundleWriter writer;
    writer.Add(kTypeMenu, 5, {0xFF, 0xFF, 0x01});
    auto bytes = writer.Build();
    auto b = ResourceBundle::OpenMemory(bytes.data(), bytes.size());
    ASSERT_TRUE(b);
    EXPECT_FALSE(b->LoadMenu(5, m));
}

} // namespace
} // namespace res
