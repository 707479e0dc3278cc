#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <clocale>
#include <climits>
#include <cstdint>
#include <string>

using namespace wcrt;

namespace {

std::string Narrow(const std::u16string& s) { return Utf16ToUtf8(s); }

TEST(WideCrt, LengthCompareSearchCopy)
{
    EXPECT_EQ(wcslen16(u"abc"), 3u);
    EXPECT_EQ(wcslen16(u""), 0u);
    EXPECT_EQ(wcslen16(nullptr), 0u);

    EXPECT_EQ(wcscmp16(u"abc", u"abc"), 0);
    EXPECT_LT(wcscmp16(u"abc", u"abd"), 0);
    EXPECT_GT(wcscmp16(u"abc", u"ab"), 0);
    // Units compare unsigned: U+FFFF sorts after 'a'.
    EXPECT_GT(wcscmp16(u"\xFFFF", u"a"), 0);
    EXPECT_EQ(wcsncmp16(u"abcX", u"abcY", 3), 0);
    EXPECT_NE(wcsncmp16(u"abcX", u"abcY", 4), 0);

    const char16_t* s = u"a\\b\\c";
    EXPECT_EQ(wcschr16(s, u'\\'), s + 1);
    EXPECT_EQ(wcsrchr16(s, u'\\'), s + 3);
    EXPECT_EQ(wcschr16(s, 0), s + 5);
    EXPECT_EQ(wcschr16(s, u'z'), nullptr);
    const char16_t* hay = u"hello world";
    EXPECT_EQ(wcsstr16(hay, u"o w"), hay + 4);
    EXPECT_EQ(wcsstr16(hay, u""), hay);
    EXPECT_EQ(wcsstr16(hay, u"xyz"), nullptr);

    char16_t buf[5];
    EXPECT_EQ(wcscpy_s16(buf, 5, u"abcd"), 0);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(wcscpy_s16(buf, 5, u"abcdef"), ERANGE);
    EXPECT_EQ(std::u16string(buf), u"abcd");
    EXPECT_EQ(wcscpy_s16(buf, 0, u"x"), EINVAL);

    char16_t pad[6] = {u'x', u'x', u'x', u'x', u'x', u'x'};
    wcsncpy16(pad, u"ab", 5);
    EXPECT_EQ(pad[1], u'b');
    EXPECT_EQ(pad[2], 0);
    EXPECT_EQ(pad[4], 0);
    EXPECT_EQ(pad[5], u'x');
}

TEST(WideCrt, CaseMappingAndInsensitiveCompare)
{
    struct Case {
        char16_t in, lower, upper;
    } cases[] = {
        {u'A', u'a', u'A'},      {u'z', u'z', u'Z'},         {u'1', u'1', u'1'},
        {u'\x00C9', u'\x00E9', u'\x00C9'},  // É
        {u'\x0394', u'\x03B4', u'\x0394'},  // Greek delta
        {u'\x0436', u'\x0436', u'\x0416'},  // Cyrillic zhe
        {u'\x00DF', u'\x00DF', u'\x00DF'},  // sharp s has no simple upper-case
        {u'\xD801', u'\xD801', u'\xD801'},  // a lone surrogate stays
    };
    for (const Case& c : cases) {
        EXPECT_EQ(towlower16(c.in), c.lower) << int(c.in);
        EXPECT_EQ(towupper16(c.in), c.upper) << int(c.in);
    }
    EXPECT_EQ(ToUpper(u"stra\x00DF" u"e \x00E9t\x00E9"), u"STRA\x00DF" u"E \x00C9T\x00C9");
    // Deseret capital long I (U+10400) <-> small (U+10428): surrogate pairs map as one.
    EXPECT_EQ(ToLower(u"\xD801\xDC00"), u"\xD801\xDC28");
    EXPECT_EQ(ToUpper(u"\xD801\xDC28x"), u"\xD801\xDC00X");

    EXPECT_EQ(wcsicmp16(u"Index.HTM", u"index.htm"), 0);
    EXPECT_EQ(wcsicmp16(u"\x00C9t\x00C9", u"\x00E9T\x00E9"), 0);
    EXPECT_LT(wcsicmp16(u"abc", u"ABD"), 0);
    EXPECT_GT(wcsicmp16(u"abcd", u"ABC"), 0);
    // Order follows the lower-case forms: '_' (0x5F) sorts before 'A' folded to 'a' (0x61).
    EXPECT_LT(wcsicmp16(u"_", u"A"), 0);
    EXPECT_EQ(wcsnicmp16(u"HELLOx", u"helloY", 5), 0);
    EXPECT_NE(wcsnicmp16(u"HELLOx", u"helloY", 6), 0);
}

TEST(WideCrt, Classification)
{
    EXPECT_TRUE(iswspace16(u' '));
    EXPECT_TRUE(iswspace16(u'\t'));
    EXPECT_TRUE(iswspace16(u'\x00A0'));  // no-break space is White_Space
    EXPECT_TRUE(iswspace16(u'\x3000'));
    EXPECT_FALSE(iswspace16(u'x'));
    EXPECT_FALSE(iswspace16(u'\xFEFF'));

    EXPECT_TRUE(iswdigit16(u'7'));
    EXPECT_FALSE(iswdigit16(u'\x0663'));  // Arabic-Indic three is not a C digit
    EXPECT_TRUE(iswalnum16(u'\x0663'));
    EXPECT_TRUE(iswxdigit16(u'f'));
    EXPECT_TRUE(iswxdigit16(u'F'));
    EXPECT_FALSE(iswxdigit16(u'g'));
    EXPECT_TRUE(iswalpha16(u'\x00E9'));
    EXPECT_TRUE(iswalpha16(u'\x4E2D'));
    EXPECT_FALSE(iswalpha16(u'_'));
    EXPECT_TRUE(iswupper16(u'\x00C9'));
    EXPECT_TRUE(iswlower16(u'\x00E9'));
    EXPECT_TRUE(iswpunct16(u'$'));
    EXPECT_TRUE(iswpunct16(u'_'));
    EXPECT_TRUE(iswpunct16(u'\x00BF'));
    EXPECT_FALSE(iswpunct16(u' '));
    EXPECT_FALSE(iswpunct16(u'a'));
    EXPECT_TRUE(iswcntrl16(u'\n'));
    EXPECT_FALSE(iswcntrl16(u'a'));
}

TEST(WideCrt, IntegerParsing)
{
    struct Case {
        const char16_t* text;
        int base;
        long long value;
        int consumed;
        bool range;
    } cases[] = {
        {u"  42abc", 10, 42, 4, false},
        {u"-17", 10, -17, 3, false},
        {u"+5", 10, 5, 2, false},
        {u"0x1F", 0, 31, 4, false},
        {u"0x1F", 16, 31, 4, false},
        {u"1F", 16, 31, 2, false},
        {u"017", 0, 15, 3, false},
        {u"0x", 16, 0, 1, false},  // "0" parsed, the x is not part of the number
        {u"0xg", 0, 0, 1, false},
        {u"zz", 36, 1295, 2, false},
        {u"", 10, 0, 0, false},
        {u"  -", 10, 0, 0, false},
        {u"abc", 10, 0, 0, false},
        {u"\x3000" u"12", 10, 12, 3, false},
        {u"9223372036854775807", 10, LLONG_MAX, 19, false},
        {u"9223372036854775808", 10, LLONG_MAX, 19, true},
        {u"-9223372036854775808", 10, LLONG_MIN, 20, false},
        {u"-99999999999999999999999", 10, LLONG_MIN, 24, true},
    };
    for (const Case& c : cases) {
        const char16_t* end = nullptr;
        errno = 0;
        EXPECT_EQ(wcstoll16(c.text, &end, c.base), c.value) << Narrow(c.text);
        EXPECT_EQ(end - c.text, c.consumed) << Narrow(c.text);
        EXPECT_EQ(errno == ERANGE, c.range) << Narrow(c.text);
    }

    struct Case32 {
        const char16_t* text;
        int32_t l;
        uint32_t ul;
    } cases32[] = {
        {u"2147483647", INT32_MAX, 2147483647u},
        {u"2147483648", INT32_MAX, 2147483648u},
        {u"-2147483648", INT32_MIN, 2147483648u},
        {u"-2147483649", INT32_MIN, 2147483647u},
        {u"4294967295", INT32_MAX, UINT32_MAX},
        {u"4294967296", INT32_MAX, UINT32_MAX},
        {u"-1", -1, UINT32_MAX},
        {u"99999999999999999999999", INT32_MAX, UINT32_MAX},
    };
    for (const Case32& c : cases32) {
        EXPECT_EQ(wcstol16(c.text, nullptr, 10), c.l) << Narrow(c.text);
        EXPECT_EQ(wcstoul16(c.text, nullptr, 10), c.ul) << Narrow(c.text);
    }
    EXPECT_EQ(wcstoull16(u"18446744073709551615", nullptr, 10), ULLONG_MAX);
    errno = 0;
    EXPECT_EQ(wcstoull16(u"18446744073709551616", nullptr, 10), ULLONG_MAX);
    EXPECT_EQ(errno, ERANGE);
    EXPECT_EQ(wtoi16(u" 123 "), 123);
    EXPECT_EQ(wtoi16(u"x"), 0);
    EXPECT_EQ(wtoi16(nullptr), 0);
}

TEST(WideCrt, DoubleParsingIgnoresProcessLocale)
{
    // A locale with a decimal comma must not change the result.
    const char* old = setlocale(LC_NUMERIC, nullptr);
    std::string saved = old ? old : "C";
    setlocale(LC_NUMERIC, "de_DE.UTF-8");

    const char16_t* end = nullptr;
    const char16_t* text = u"  3.25e2px";
    EXPECT_DOUBLE_EQ(wcstod16(text, &end), 325.0);
    EXPECT_EQ(end - text, 8);
    EXPECT_DOUBLE_EQ(wtof16(u"-0.5"), -0.5);
    text = u"3,5";
    EXPECT_DOUBLE_EQ(wcstod16(text, &end), 3.0);
    EXPECT_EQ(end - text, 1);
    text = u"x1";
    EXPECT_DOUBLE_EQ(wcstod16(text, &end), 0.0);
    EXPECT_EQ(end, text);
    text = u"1.5\x00B2";
    EXPECT_DOUBLE_EQ(wcstod16(text, &end), 1.5);
    EXPECT_EQ(end - text, 3);
    EXPECT_EQ(Format(u"%.2f", 0.5), u"0.50");

    setlocale(LC_NUMERIC, saved.c_str());
}

TEST(WideCrt, FormatConversions)
{
    struct Case {
        std::u16string got;
        std::u16string want;
    } cases[] = {
        {Format(u"%d|%i|%5d|%-5d|%05d|%+d|% d", 42, -7, 42, 42, -42, 3, 3), u"42|-7|   42|42   |-0042|+3| 3"},
        {Format(u"%.3d|%8.3d|%-08d|", 5, -5, 7), u"005|    -005|7       |"},
        {Format(u"%u|%x|%X|%o|%#x|%#o|%#x", 4294967295u, 255u, 255u, 8u, 255u, 8u, 0u),
         u"4294967295|ff|FF|10|0xff|010|0"},
        // 'l' is 32-bit; I64 and ll are 64-bit; I and z are pointer-sized.
        {Format(u"%ld|%lu|%lx", int32_t(-1), uint32_t(4000000000u), uint32_t(0xABCDEF)), u"-1|4000000000|abcdef"},
        {Format(u"%I64d|%lld|%I64u|%I64X", int64_t(-9000000000LL), (long long)LLONG_MIN,
                uint64_t(18446744073709551615ULL), uint64_t(0x123456789AULL)),
         u"-9000000000|-9223372036854775808|18446744073709551615|123456789A"},
        {Format(u"%I32d|%Iu|%zu|%Id", int32_t(-3), size_t(1) << 40, size_t(7), ptrdiff_t(-8)),
         u"-3|1099511627776|7|-8"},
        {Format(u"%hd|%hu|%hhd|%hhu", 70000, 70000, 300, 300), u"4464|4464|44|44"},
        {Format(u"%*d|%-*d|%.*d", 4, 1, 4, 1, 3, 1), u"   1|1   |001"},
        {Format(u"%*d|", -4, 1), u"1   |"},
        {Format(u"%f|%.2f|%8.3f|%-8.1f|%+.1f|%e|%E|%g|%G", 1.5, 2.345, 3.14159, 2.0, 1.0, 12345.678,
                0.00012, 0.0001, 1e20),
         u"1.500000|2.35|   3.142|2.0     |+1.0|1.234568e+04|1.200000E-04|0.0001|1E+20"},
        {Format(u"%#.0f|%010.2f|%.0f|%a", 3.0, -1.5, 2.5, 1.0), u"3.|-000001.50|2|0x1p+0"},
        // Forms the program's own texts use.
        {Format(u"%d.%0.2dMB", 3, 5), u"3.05MB"},
        {Format(u"%1.3g|%1.3g|%1.3g|%.18g", 50.0, 0.125, 1234.5, 0.1), u"50|0.125|1.23e+03|0.100000000000000006"},
        {Format(u"%02lx%02X|%04lx|%07ld", 0xAu, 0xBu, 0x1Fu, -42), u"0a0B|001f|-000042"},
        {Format(u"[%s]|[%ls]|[%ws]|[%10s]|[%-6s]|[%.2s]", u"wide", u"l", u"w", u"right", u"left", u"abcdef"),
         u"[wide]|[l]|[w]|[     right]|[left  ]|[ab]"},
        {Format(u"[%S]|[%hs]|[%5S]|[%.3S]", "narrow", "h", "ab", "caf\xC3\xA9!"),
         u"[narrow]|[h]|[   ab]|[caf]"},
        {Format(u"%S", "caf\xC3\xA9 \xE2\x82\xAC"), u"caf\x00E9 \x20AC"},
        {Format(u"%s|%S", static_cast<const char16_t*>(nullptr), static_cast<const char*>(nullptr)),
         u"(null)|(null)"},
        {Format(u"%c%c%C|%3c|%-3c|", u'A', 0x20AC, 'z', u'x', u'y'), u"A\x20ACz|  x|y  |"},
        {Format(u"%lc%hc%wc", 0x00E9, 'q', 0x4E2D), u"\x00E9q\x4E2D"},
        {Format(u"100%% %d%%", 5), u"100% 5%"},
        {Format(u"%p", reinterpret_cast<void*>(uintptr_t(0x12FF7C))), u"000000000012FF7C"},
        {Format(u"tail %"), u"tail %"},
        {Format(u"%y|%d", 9), u"%y|9"},
        {Format(u"%s", u"\xD83D\xDE00"), u"\xD83D\xDE00"},
        // Precision never splits a surrogate pair.
        {Format(u"[%.2s]", u"a\xD83D\xDE00"), u"[a]"},
    };
    for (const Case& c : cases) EXPECT_EQ(Narrow(c.got), Narrow(c.want));
}

TEST(WideCrt, FormatSkipsPercentN)
{
    int written = -1;
    EXPECT_EQ(Format(u"ab%ncd%d", &written, 5), u"abcd5");
    EXPECT_EQ(written, -1);
}

TEST(WideCrt, BoundedFormat)
{
    char16_t buf[8];
    EXPECT_EQ(snwprintf16(buf, 8, u"%d-%s", 12, u"ab"), 5);
    EXPECT_EQ(std::u16string(buf), u"12-ab");
    EXPECT_EQ(snwprintf16(buf, 8, u"%s", u"1234567"), 7);  // exactly fills the buffer
    EXPECT_EQ(snwprintf16(buf, 8, u"%s", u"12345678"), -1);
    EXPECT_EQ(std::u16string(buf), u"1234567");
    EXPECT_EQ(snwprintf16(buf, 4, u"%s", u"abcdef"), -1);
    EXPECT_EQ(std::u16string(buf), u"abc");
    EXPECT_EQ(snwprintf16(buf, 1, u"%s", u"abc"), -1);
    EXPECT_EQ(buf[0], 0);
    // The cut never leaves half a surrogate pair.
    EXPECT_EQ(snwprintf16(buf, 3, u"a\xD83D\xDE00"), -1);
    EXPECT_EQ(std::u16string(buf), u"a");
    EXPECT_EQ(snwprintf16(buf, 8, u""), 0);
    EXPECT_EQ(buf[0], 0);
}

TEST(WideCrt, LongOutput)
{
    std::u16string big(5000, u'x');
    std::u16string got = Format(u"%s|%400d|%.300f", big.c_str(), 1, 1.0);
    EXPECT_EQ(got.size(), 5000u + 1 + 400 + 1 + 302);
}

TEST(WideCrt, Utf8RoundTripAndInvalidInput)
{
    const std::string good = "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z";
    const std::u16string wide = u"a\x00E9\x20AC\xD83D\xDE00z";
    EXPECT_EQ(Utf8ToUtf16(good), wide);
    EXPECT_EQ(Utf16ToUtf8(wide), good);
    EXPECT_EQ(Utf8ToUtf16(""), u"");

    struct Bad {
        std::string in;
        std::u16string out;
    } bad[] = {
        {"a\xFF" "b", u"a\xFFFD" u"b"},
        {"\xC3", u"\xFFFD"},                       // truncated at the end
        {"\xE2\x82" "x", u"\xFFFD" u"x"},          // truncated sequence is one replacement
        {"\xC0\xAF", u"\xFFFD\xFFFD"},             // over-long form
        {"\xED\xA0\x80", u"\xFFFD\xFFFD\xFFFD"},   // encoded surrogate
        {"\xF4\x90\x80\x80", u"\xFFFD\xFFFD\xFFFD\xFFFD"},  // above U+10FFFF
        {std::string("a\0b", 3), std::u16string(u"a\0b", 3)},
    };
    for (const Bad& b : bad) EXPECT_EQ(Narrow(Utf8ToUtf16(b.in)), Narrow(b.out));

    // Lone surrogates become U+FFFD in UTF-8.
    EXPECT_EQ(Utf16ToUtf8(u"x\xD800y"), "x\xEF\xBF\xBDy");
    EXPECT_EQ(Utf16ToUtf8(u"\xDC00"), "\xEF\xBF\xBD");
    EXPECT_EQ(Utf16ToUtf8(u"\xD83D"), "\xEF\xBF\xBD");
}

} // namespace
