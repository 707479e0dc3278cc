#include "Utility/ConfigFolder.h"
#include "Utility/ExtensionManagerLocale.h"
#include "Utility/KorbaStream.h"

#include "ConfigLayers.h"
#include "TestFolder.h"

#include "framework/CFile.h"
#include "framework/Exceptions.h"

#include <gtest/gtest.h>

namespace {

std::u16string Units(CMemFile& file)
{
    const auto length = static_cast<size_t>(file.GetLength());
    std::string bytes(length, '\0');
    file.SeekToBegin();
    file.Read(bytes.data(), static_cast<UINT>(length));
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2)
        units += static_cast<char16_t>(static_cast<uint8_t>(bytes[i]) | (static_cast<uint8_t>(bytes[i + 1]) << 8));
    return units;
}

TEST(KorbaStream, StringStreamsHandOverOrAppend)
{
    struct Case {
        const char16_t* before;
        const char16_t* after;
    } cases[] = {{u"", u"ab\u00e9c"}, {u"head:", u"head:ab\u00e9c"}};
    for (const Case& c : cases) {
        CString target = c.before;
        KorbaStreamCString stream(65001, 64);
        EXPECT_EQ(stream.GetCodePage(), 65001);
        EXPECT_TRUE(stream.Attach(&target));
        EXPECT_TRUE(stream.PutChar(u'a'));
        EXPECT_TRUE(stream.PutString(u"b\u00e9"));
        EXPECT_TRUE(stream.PutChar(u'c'));
        EXPECT_EQ(std::u16string(target.GetString()), c.before);   // nothing before Detach
        EXPECT_EQ(stream.Detach(), &target);
        EXPECT_EQ(std::u16string(target.GetString()), c.after);
        EXPECT_EQ(stream.Detach(), nullptr);
    }
    KorbaStreamCString detached(1252, 0);
    EXPECT_FALSE(detached.Attach(nullptr));

    CString counted;
    {
        KorbaStreamKorbaStringWithLength stream(65001, 0);
        stream.Attach(&counted);
        stream.PutString(u"abc");
        stream.PutChar(u'd');
        EXPECT_EQ(stream.GetLength(), 4u);
    }   // the destructor detaches
    EXPECT_EQ(std::u16string(counted.GetString()), u"abcd");
}

TEST(KorbaStream, FileStreamKeepsUnitOrderAcrossTheBuffer)
{
    CMemFile file;
    KorbaStreamCFile stream(4, nullptr, 1200);
    EXPECT_EQ(stream.GetCapacity(), 16);
    EXPECT_FALSE(stream.Flush());   // detached
    ASSERT_TRUE(stream.Attach(&file));
    std::u16string expected;
    for (char16_t c = u'a'; c < u'a' + 10; ++c) {
        EXPECT_TRUE(stream.PutChar(c));
        expected += c;
    }
    EXPECT_TRUE(stream.PutString(u"12345"));   // still fits
    expected += u"12345";
    const std::u16string longText = u"a text longer than what is left in the buffer \U0001F600";
    EXPECT_TRUE(stream.PutString(longText.c_str()));
    expected += longText;
    EXPECT_TRUE(stream.PutChar(u'!'));
    expected += u'!';
    EXPECT_EQ(stream.Detach(), &file);
    EXPECT_EQ(Units(file), expected);
}

// A file whose writes fail.
class FailingFile : public CMemFile {
public:
    void Write(const void*, UINT) override { AfxThrowFileException(CFileException::diskFull, 112, u"C:\\full.txt"); }
};

TEST(KorbaStream, FailedWritesAreReportedAndTheStreamGoesOn)
{
    FailingFile file;
    KorbaStreamError error;
    KorbaStreamCFile stream(16, &error, 65001);
    ASSERT_TRUE(stream.Attach(&file));
    EXPECT_TRUE(stream.PutString(u"short"));
    EXPECT_FALSE(stream.Flush());
    EXPECT_EQ(error.cause, CFileException::diskFull);
    EXPECT_EQ(error.osError, 112);
    EXPECT_EQ(std::u16string(error.fileName.GetString()), u"C:\\full.txt");
    EXPECT_FALSE(stream.PutString(u"a string too long for the buffer"));
    EXPECT_TRUE(stream.PutChar(u'x'));   // buffered again after the failed flush
}

TEST(KorbaStream, ImageStreamOpensOnFirstUse)
{
    TestFolder folder;
    const std::u16string path = folder.Win(u"image.bin");
    {
        QZQFStream writer((u":" + path).c_str(), true, false);
        EXPECT_EQ(std::u16string(writer.GetPath().GetString()), path);
        EXPECT_FALSE(writer.IsOpen());
        EXPECT_EQ(writer.Write(6, "abcdef"), 6);
        EXPECT_EQ(writer.Tell(), 6);
    }
    QZQFStream reader(path.c_str(), false, false);
    EXPECT_EQ(reader.GetSize(), 6);
    char buffer[8] = {};
    EXPECT_EQ(reader.Read(4, buffer), 4);
    EXPECT_EQ(std::string(buffer, 4), "abcd");
    EXPECT_EQ(reader.Read(8, buffer), 2);   // the count read, not the position
    reader.Seek(1);
    EXPECT_EQ(reader.Tell(), 1);
    reader.Close();
    EXPECT_FALSE(reader.IsOpen());

    static int lockMessages = 0;
    QZQFStream::SetLockMessageHandler([](const CString&) { ++lockMessages; });
    QZQFStream missing(folder.Win(u"missing\\x.png").c_str(), false, true);
    EXPECT_EQ(missing.Read(4, buffer), 0);
    EXPECT_EQ(missing.GetSize(), 0);
    EXPECT_EQ(missing.Tell(), 0);
    EXPECT_EQ(lockMessages, 3);   // every operation tries again
    QZQFStream::SetLockMessageHandler(nullptr);
}

TEST(ExtensionManagerLocale, DefaultLocaleIsWrittenOrReplaced)
{
    const std::string header = "<?xml version=\"1.0\"?>\n<VariableForQuillo>\n";
    struct Case {
        const char* name;
        std::string before;
        const char16_t* locale;
        std::string after;
    } cases[] = {
        {"added", header + "</VariableForQuillo>\n", u"ja_JP",
         header + "<Data key=\"DefaultLocale\">ja_JP</Data>\n</VariableForQuillo>\n"},
        {"replaced", header + "<Data key=\"DefaultLocale\">en_US</Data>\n</VariableForQuillo>\n", u"de_DE",
         header + "<Data key=\"DefaultLocale\">de_DE</Data>\n</VariableForQuillo>\n"},
        {"unchanged", header + "<Data key=\"DefaultLocale\">de_DE</Data></VariableForQuillo>", u"de_DE",
         header + "<Data key=\"DefaultLocale\">de_DE</Data></VariableForQuillo>"},
        {"shorter value", header + "<Data key=\"DefaultLocale\">zh_Hant_TW</Data></VariableForQuillo>", u"fr_FR",
         header + "<Data key=\"DefaultLocale\">fr_FR</Data></VariableForQuillo>"},
        {"byte-order mark", "\xEF\xBB\xBF" + header + "</VariableForQuillo>", u"en_US",
         header + "<Data key=\"DefaultLocale\">en_US</Data>\n</VariableForQuillo>"},
        {"no closing element", "<other/>", u"en_US", "<other/>"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ConfigLayers layers;
        layers.Put(kShared, "QuilloConfig.xml", c.before);
        SetExtensionManagerDefaultLocale(c.locale);
        EXPECT_EQ(layers.Get(kShared, "QuilloConfig.xml"), c.after);
    }
    ConfigLayers empty;
    SetExtensionManagerDefaultLocale(u"en_US");   // no file: nothing happens
    EXPECT_FALSE(empty.Has(kShared, "QuilloConfig.xml"));
}

} // namespace
