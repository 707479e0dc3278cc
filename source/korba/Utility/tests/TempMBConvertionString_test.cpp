#include "Utility/TempMBConvertionString.h"
#include "Utility/FakeIntlEnvironment.h"
#include "Utility/IntlUtil.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(TempMBConvertionString, SharedBufferIsLentToOneStringAtATime)
{
    FakeIntlEnvironment env;
    {
        MBAPIString first(u"caf\u00E9");
        MBAPIString second(u"abc", 2);
        EXPECT_TRUE(first.UsesSharedBuffer());
        EXPECT_FALSE(second.UsesSharedBuffer());
        EXPECT_EQ(std::string(first.GetBuffer(), first.GetLength()), "caf\xE9");
        EXPECT_STREQ(second.GetBytes(), "ab");
        // A shorter text keeps the buffer it has.
        const char* before = second.GetBuffer();
        second.Set(u"x");
        EXPECT_EQ(second.GetBuffer(), before);
        EXPECT_STREQ(second.GetBuffer(), "x");
    }
    // Given back: the next string gets it, unless it needs 2048 bytes or more.
    std::u16string longText(1100, u'a');
    MBAPIString big(longText.c_str());
    EXPECT_FALSE(big.UsesSharedBuffer());
    EXPECT_EQ(big.GetLength(), 1100);
    MBAPIString small(u"ok");
    EXPECT_TRUE(small.UsesSharedBuffer());
    MBAPIString empty(nullptr);
    EXPECT_EQ(empty.GetLength(), 0);
    EXPECT_STREQ(empty.GetBuffer(), "");
}

TEST(TempMBConvertionString, CodePagesAndUtf8)
{
    FakeIntlEnvironment env;
    TempMBConvertionString sjis(932, u"\u65E5\u672C", 2);
    EXPECT_EQ(std::string(sjis.GetBuffer(), sjis.GetLength()), "\x93\xfa\x96\x7b");
    // A Russian interface passes its character set (204), which falls back to the ANSI page.
    env.UseInterface(204, u"rus", u"ru");
    MBAPIString ascii(u"plain");
    EXPECT_STREQ(ascii.GetBuffer(), "plain");
    EXPECT_EQ(CStringToUTF8(CString(u"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
}

} // namespace
