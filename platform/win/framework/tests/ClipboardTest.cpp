// The clipboard: formats, ownership, text conversion, the "HTML Format" header, and the
// exchange with the desktop clipboard.
#include "TestApp.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QMimeData>

namespace {

HGLOBAL Block(const void* data, size_t size)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
    std::memcpy(GlobalLock(h), data, size);
    GlobalUnlock(h);
    return h;
}

std::string Bytes(HANDLE h)
{
    auto* p = static_cast<const char*>(GlobalLock(h));
    std::string s(p, GlobalSize(h));
    GlobalUnlock(h);
    return s;
}

class Clipboard : public ::testing::Test {
protected:
    void SetUp() override
    {
        a = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
        b = ::CreateWindowEx(0, AfxRegisterWndClass(0), u"", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
    }
    void TearDown() override
    {
        while (GetOpenClipboardWindow()) CloseClipboard();
        ::DestroyWindow(a);
        ::DestroyWindow(b);
    }
    win::testing::Environment env;
    HWND a = nullptr, b = nullptr;
};

} // namespace

TEST_F(Clipboard, FormatsOwnershipAndOrder)
{
    UINT style = RegisterClipboardFormat(u"Webzell Style Data");
    EXPECT_GE(style, 0xC000u);
    EXPECT_EQ(RegisterClipboardFormat(u"webzell style data"), style) << "names compare without case";
    UINT html = RegisterClipboardFormat(u"HTML Format");
    EXPECT_NE(html, style);
    char16_t name[64] = {};
    EXPECT_EQ(GetClipboardFormatName(style, name, 64), 18);
    EXPECT_EQ(std::u16string(name), u"Webzell Style Data");

    ASSERT_TRUE(OpenClipboard(a));
    EXPECT_FALSE(OpenClipboard(b)) << "one window at a time";
    ASSERT_TRUE(EmptyClipboard());
    const char16_t text[] = u"h\u00e9llo";
    EXPECT_NE(SetClipboardData(CF_UNICODETEXT, Block(text, sizeof text)), nullptr);
    const char privateData[] = {1, 0, 2, 0};
    EXPECT_NE(SetClipboardData(style, Block(privateData, sizeof privateData)), nullptr);
    std::string doc = wz::MakeHtmlClipboard("<b>bold</b>");
    SetClipboardData(html, Block(doc.c_str(), doc.size() + 1));
    EXPECT_EQ(SetClipboardData(CF_TEXT, reinterpret_cast<HANDLE>(0x1234)), nullptr) << "not a memory block";
    ASSERT_TRUE(CloseClipboard());
    EXPECT_EQ(GetClipboardOwner(), a);

    ASSERT_TRUE(OpenClipboard(b));
    EXPECT_EQ(EnumClipboardFormats(0), CF_UNICODETEXT);
    EXPECT_EQ(EnumClipboardFormats(CF_UNICODETEXT), style);
    EXPECT_EQ(EnumClipboardFormats(style), html);
    EXPECT_EQ(EnumClipboardFormats(html), 0u);
    EXPECT_EQ(Bytes(GetClipboardData(style)), std::string(privateData, sizeof privateData));
    // Unicode text is offered as 8-bit text too (UTF-8 here).
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(Bytes(GetClipboardData(CF_TEXT)), std::string("h\xc3\xa9llo") + '\0');
    std::string fragment;
    ASSERT_TRUE(wz::ParseHtmlClipboard(Bytes(GetClipboardData(html)), fragment));
    EXPECT_EQ(fragment, "<b>bold</b>");
    CloseClipboard();
}

TEST_F(Clipboard, HtmlHeaderOffsetsAreCheckedNotTrusted)
{
    std::string doc = wz::MakeHtmlClipboard("<p>x</p>");
    auto offset = [&](const char* key) { return std::stoul(doc.substr(doc.find(key) + std::strlen(key), 10)); };
    EXPECT_EQ(doc.substr(offset("StartFragment:"), offset("EndFragment:") - offset("StartFragment:")), "<p>x</p>");
    EXPECT_EQ(doc.substr(offset("StartHTML:"), 6), "<html>");
    EXPECT_EQ(offset("EndHTML:"), doc.size());

    std::string out;
    const char* bad[] = {
        "Version:0.9\r\nStartFragment:0000000050\r\nEndFragment:0000009999\r\n<p>",   // past the end
        "Version:0.9\r\nStartFragment:0000000040\r\nEndFragment:0000000030\r\n<p>x", // reversed
        "Version:0.9\r\nStartFragment:\r\nEndFragment:0000000010\r\n",              // no number
        "<p>no header</p>",
    };
    for (const char* b : bad) EXPECT_FALSE(wz::ParseHtmlClipboard(b, out)) << b;
}

TEST_F(Clipboard, ExchangeWithTheDesktopClipboard)
{
    QClipboard* desktop = QGuiApplication::clipboard();
    ASSERT_NE(desktop, nullptr);
    UINT html = RegisterClipboardFormat(u"HTML Format");
    UINT priv = RegisterClipboardFormat(u"QzHt");
    ASSERT_TRUE(OpenClipboard(a));
    EmptyClipboard();
    const char16_t text[] = u"plain";
    SetClipboardData(CF_UNICODETEXT, Block(text, sizeof text));
    std::string doc = wz::MakeHtmlClipboard("<i>rich</i>");
    SetClipboardData(html, Block(doc.c_str(), doc.size()));
    SetClipboardData(priv, Block("abc", 3));
    CloseClipboard();
    const QMimeData* out = desktop->mimeData();
    ASSERT_NE(out, nullptr);
    EXPECT_EQ(out->text(), QString("plain"));
    EXPECT_EQ(out->html(), QString("<i>rich</i>"));
    EXPECT_EQ(out->data("application/x-wz-format;name=QzHt"), QByteArray("abc"));

    // Another program writes: our data gives way to its.
    auto* in = new QMimeData;
    in->setText("from elsewhere");
    in->setHtml("<u>u</u>");
    desktop->setMimeData(in);
    ASSERT_TRUE(OpenClipboard(b));
    EXPECT_EQ(GetClipboardOwner(), nullptr);
    EXPECT_FALSE(IsClipboardFormatAvailable(priv));
    auto* got = static_cast<const char16_t*>(GlobalLock(GetClipboardData(CF_UNICODETEXT)));
    EXPECT_EQ(std::u16string(got), u"from elsewhere");
    GlobalUnlock(GetClipboardData(CF_UNICODETEXT));
    std::string fragment;
    ASSERT_TRUE(wz::ParseHtmlClipboard(Bytes(GetClipboardData(html)), fragment));
    EXPECT_EQ(fragment, "<u>u</u>");
    CloseClipboard();
}
