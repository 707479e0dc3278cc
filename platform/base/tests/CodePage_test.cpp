#include "base/CodePage.h"

#include "base/LastError.h"
#include "base/PlatformConfig.h"
#include "base/WideCrt.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string Hex(std::string_view bytes)
{
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (unsigned char b : bytes) {
        out += digits[b >> 4];
        out += digits[b & 15];
        out += ' ';
    }
    return out;
}

std::string Units(std::u16string_view s)
{
    std::string out;
    char buf[8];
    for (char16_t c : s) {
        snprintf(buf, sizeof buf, "%04X ", unsigned(c));
        out += buf;
    }
    return out;
}

std::u16string Decode(UINT cp, std::string_view bytes, DWORD flags = 0)
{
    int n = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
    std::u16string out(size_t(n), u'\0');
    if (n > 0) {
        EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), n), n);
    }
    return out;
}

std::string Encode(UINT cp, std::u16string_view text, BOOL* used = nullptr, DWORD flags = 0,
                   const char* defaultChar = nullptr)
{
    int n = WideCharToMultiByte(cp, flags, text.data(), int(text.size()), nullptr, 0, defaultChar, used);
    std::string out(size_t(n), '\0');
    if (n > 0) {
        EXPECT_EQ(WideCharToMultiByte(cp, flags, text.data(), int(text.size()), out.data(), n, defaultChar, used),
                  n);
    }
    return out;
}

TEST(CodePage, RoundTripsThroughTheTable)
{
    struct Case {
        UINT cp;
        std::string bytes;
        std::u16string text;
    } cases[] = {
        {1252, "caf\xE9 \x80 \x9C", u"caf\x00E9 \x20AC \x0153"},
        {1250, "\x8A\xE8", u"\x0160\x010D"},
        {1251, "\xCF\xF0\xE8\xE2\xE5\xF2", u"\x041F\x0440\x0438\x0432\x0435\x0442"},
        {1253, "\xE1\xE2", u"\x03B1\x03B2"},
        {28591, "\xE9\xFF", u"\x00E9\x00FF"},
        {28605, "\xA4", u"\x20AC"},
        {20866, "\xF0\xF2", u"\x041F\x0420"},
        {437, "\x82\xB0", u"\x00E9\x2591"},
        {850, "\x9C", u"\x00A3"},
        {10000, "\x8E", u"\x00E9"},
        {37, "\xC1\x81\xF1\x40", u"Aa1 "},  // EBCDIC
        {932, "\x93\xFA\x96\x7B\x8C\xEA" "a", u"\x65E5\x672C\x8A9E" u"a"},
        {936, "\xD6\xD0\xCE\xC4", u"\x4E2D\x6587"},
        {949, "\xC7\xD1\xB1\xDB", u"\xD55C\xAE00"},
        {950, "\xA4\xA4\xA4\xE5", u"\x4E2D\x6587"},
        {54936, "\x95\x32\x82\x36", u"\xD840\xDC00"},  // U+20000 takes four bytes
        {51932, "\xC6\xFC\xCB\xDC", u"\x65E5\x672C"},
        {50220, "\x1B$BF|K\\\x1B(B", u"\x65E5\x672C"},
        {65001, "\xE2\x82\xAC\xF0\x9F\x98\x80", u"\x20AC\xD83D\xDE00"},
        {65000, "A+ImIDkQ.", u"A\x2262\x0391."},
        {1361, "\x88\x61", u"\xAC00"},  // Johab, through iconv
        {10079, "\x8E", u"\x00E9"},     // Mac Icelandic, through iconv
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        EXPECT_EQ(Units(Decode(c.cp, c.bytes)), Units(c.text));
        BOOL used = TRUE;
        BOOL* usedPtr = (c.cp == 65001 || c.cp == 65000) ? nullptr : &used;
        EXPECT_EQ(Hex(Encode(c.cp, c.text, usedPtr)), Hex(c.bytes));
        if (usedPtr) {
            EXPECT_FALSE(used);
        }
    }
}

TEST(CodePage, EveryByteOfTheWesternPagesRoundTrips)
{
    std::string all(256, '\0');
    for (int i = 0; i < 256; ++i) all[size_t(i)] = char(i);
    for (UINT cp : {1252u, 28591u, 437u, 850u}) {
        SCOPED_TRACE(cp);
        const std::u16string wide = Decode(cp, all);
        ASSERT_EQ(wide.size(), 256u);
        BOOL used = TRUE;
        EXPECT_EQ(Hex(Encode(cp, wide, &used)), Hex(all));
        EXPECT_FALSE(used);
    }
}

TEST(CodePage, UnicodePagesAndUnknownPagesAreRefused)
{
    for (UINT cp : {1200u, 1201u, 12000u, 12001u, 99999u, 4u}) {
        SCOPED_TRACE(cp);
        SetLastError(0);
        char16_t out[8];
        EXPECT_EQ(MultiByteToWideChar(cp, 0, "ab", 2, out, 8), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        SetLastError(0);
        char bytes[8];
        EXPECT_EQ(WideCharToMultiByte(cp, 0, u"ab", 2, bytes, 8, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
        EXPECT_FALSE(IsValidCodePage(cp));
        CPINFO info;
        EXPECT_FALSE(GetCPInfo(cp, &info));
        EXPECT_EQ(codepage::ToWide(cp, "ab"), u"");
        EXPECT_EQ(codepage::IcuNameForCodePage(cp), nullptr);
    }
    for (UINT cp : {1252u, 932u, 65001u, 65000u, 37u, 42u})
        EXPECT_TRUE(IsValidCodePage(cp)) << cp;
}

TEST(CodePage, UnmappableCharactersUseTheDefaultCharacter)
{
    struct Case {
        UINT cp;
        std::u16string text;
        std::string bytes;
        bool used;
    } cases[] = {
        {1252, u"a\x4E2D" u"b", "a?b", true},
        {1252, u"\xD800x", "?x", true},          // lone surrogate
        {1252, u"\xFF21", "A", false},           // fullwidth A falls back to A
        {1251, u"\x00E9", "?", true},
        {37, u"A\x4E2D", "\xC1\x6F", true},      // EBCDIC '?' is 0x6F
        {932, u"\x0E01", "?", true},
        {20127, u"\x00E9", "?", true},
        {1361, u"\x0E01\xAC00", "?\x88\x61", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        BOOL used = c.used ? FALSE : TRUE;
        EXPECT_EQ(Hex(Encode(c.cp, c.text, &used)), Hex(c.bytes));
        EXPECT_EQ(bool(used), c.used);
    }

    // A caller's default character; best fit can be switched off.
    BOOL used = FALSE;
    EXPECT_EQ(Encode(1252, u"x\x4E2Dy", &used, 0, "#"), "x#y");
    EXPECT_TRUE(used);
    EXPECT_EQ(Encode(1252, u"\xFF21", &used, WC_NO_BEST_FIT_CHARS), "?");
    EXPECT_TRUE(used);
    bool usedDefault = false;
    EXPECT_EQ(codepage::FromWide(1252, u"\x3042", &usedDefault), "?");
    EXPECT_TRUE(usedDefault);
}

TEST(CodePage, InvalidBytes)
{
    // Undefined bytes of 1252 map to the C1 controls; invalid UTF-8 gives one U+FFFD per bad
    // sequence.
    EXPECT_EQ(Units(Decode(1252, "\x81\x8D\x8F\x90\x9D")), Units(u"\x0081\x008D\x008F\x0090\x009D"));
    EXPECT_EQ(Units(Decode(65001, "a\xFF\xE2\x82z\xC0\xAF")), Units(u"a\xFFFD\xFFFDz\xFFFD\xFFFD"));
    EXPECT_EQ(Units(codepage::ToWide(65001, "\xED\xA0\x80")), Units(u"\xFFFD\xFFFD\xFFFD"));

    // With MB_ERR_INVALID_CHARS the same input fails.
    char16_t out[16];
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, "a\xFF", 2, out, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(65001, MB_ERR_INVALID_CHARS, "a\xC3\xA9", 3, out, 16), 2);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(932, MB_ERR_INVALID_CHARS, "\x81", 1, out, 16), 0);  // cut lead byte
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1361, MB_ERR_INVALID_CHARS, "\x84", 1, out, 16), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
    // Without the flag a cut double-byte character still yields something, never a crash.
    EXPECT_GT(MultiByteToWideChar(932, 0, "a\x81", 2, out, 16), 1);
    EXPECT_GT(MultiByteToWideChar(1361, 0, "a\x84", 2, out, 16), 1);

    // Lone surrogates to UTF-8: U+FFFD, or failure when asked to be strict.
    EXPECT_EQ(Hex(Encode(65001, u"a\xDC00")), Hex("a\xEF\xBF\xBD"));
    char bytes[16];
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(65001, WC_ERR_INVALID_CHARS, u"a\xDC00", 2, bytes, 16, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_NO_UNICODE_TRANSLATION);
}

TEST(CodePage, LengthsBuffersAndParameters)
{
    char16_t wide[8];
    // -1 counts the terminator and writes it.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, nullptr, 0), 4);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", -1, wide, 8), 4);
    EXPECT_EQ(std::u16string(wide), u"abc");
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abc", 3, wide, 8), 3);
    // Embedded NUL bytes are data when a length is given.
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "a\0b", 3, wide, 8), 3);
    EXPECT_EQ(wide[1], 0);
    EXPECT_EQ(wide[2], u'b');

    // A short buffer gets the whole characters that fit, and the call fails.
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(1252, 0, "abcdef", 6, wide, 3), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(std::u16string(wide, 3), u"abc");
    EXPECT_EQ(MultiByteToWideChar(65001, 0, "ab\xF0\x9F\x98\x80", 6, wide, 3), 0);
    EXPECT_EQ(std::u16string(wide, 2), u"ab");  // no half surrogate pair
    struct Cut {
        UINT cp;
        std::u16string text;
        int capacity;
        std::string prefix;
    } cuts[] = {
        {932, u"a\x65E5\x672C", 4, "a\x93\xFA"},
        {65001, u"\x20AC\x20AC", 4, "\xE2\x82\xAC"},
        {1252, u"abcdef", 4, "abcd"},
    };
    for (const Cut& c : cuts) {
        char out[16];
        std::memset(out, 0, sizeof out);
        SetLastError(0);
        EXPECT_EQ(WideCharToMultiByte(c.cp, 0, c.text.data(), int(c.text.size()), out, c.capacity, nullptr, nullptr), 0);
        EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);
        EXPECT_EQ(Hex(std::string(out)), Hex(c.prefix)) << c.cp;
    }

    char bytes[8];
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"\x00E9", -1, nullptr, 0, nullptr, nullptr), 3);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"\x00E9", -1, bytes, 8, nullptr, nullptr), 3);
    EXPECT_STREQ(bytes, "\xC3\xA9");
    SetLastError(0);
    EXPECT_EQ(WideCharToMultiByte(65001, 0, u"\x00E9\x00E9", 2, bytes, 3, nullptr, nullptr), 0);
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    using Call = std::function<int()>;
    struct Bad {
        Call call;
        DWORD error;
    } bad[] = {
        {[&] { return MultiByteToWideChar(1252, 0, nullptr, 3, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "abc", 0, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "abc", -2, wide, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(1252, 0, "abc", 3, nullptr, 8); }, ERROR_INVALID_PARAMETER},
        {[&] { return MultiByteToWideChar(65001, MB_PRECOMPOSED, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
        {[&] { return MultiByteToWideChar(50220, MB_ERR_INVALID_CHARS, "abc", 3, wide, 8); }, ERROR_INVALID_FLAGS},
        {[&] { return WideCharToMultiByte(65001, 0, u"a", 1, bytes, 8, "?", nullptr); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(65001, WC_NO_BEST_FIT_CHARS, u"a", 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {[&] { return WideCharToMultiByte(1252, WC_ERR_INVALID_CHARS, u"a", 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_FLAGS},
        {[&] { return WideCharToMultiByte(1252, 0, u"a", 0, bytes, 8, nullptr, nullptr); }, ERROR_INVALID_PARAMETER},
        {[&] { return WideCharToMultiByte(1252, 0, nullptr, 1, bytes, 8, nullptr, nullptr); },
         ERROR_INVALID_PARAMETER},
    };
    for (size_t i = 0; i < sizeof bad / sizeof bad[0]; ++i) {
        SetLastError(0);
        EXPECT_EQ(bad[i].call(), 0) << i;
        EXPECT_EQ(GetLastError(), bad[i].error) << i;
    }
}

TEST(CodePage, AnsiPageComesFromTheConfiguration)
{
    PlatformConfig& config = PlatformConfig::Instance();
    const UINT saved = config.AnsiCodePage();
    EXPECT_EQ(GetOEMCP(), config.OemCodePage());
    config.SetAnsiCodePage(1252);
    EXPECT_EQ(GetACP(), 1252u);
    EXPECT_EQ(Units(Decode(CP_ACP, "\x80")), Units(u"\x20AC"));
    config.SetAnsiCodePage(1251);
    EXPECT_EQ(GetACP(), 1251u);
    EXPECT_EQ(Units(Decode(CP_ACP, "\xC0")), Units(u"\x0410"));
    EXPECT_STREQ(codepage::IcuNameForCodePage(CP_ACP), "windows-1251");
    config.SetAnsiCodePage(saved);
}

TEST(CodePage, CodePageInformation)
{
    struct Case {
        UINT cp;
        UINT maxSize;
        BYTE defaultChar;
        std::vector<BYTE> leads;
    } cases[] = {
        {1252, 1, '?', {}},
        {37, 1, 0x6F, {}},
        {932, 2, '?', {0x81, 0x9F, 0xE0, 0xFC}},
        {936, 2, '?', {0x81, 0xFE}},
        {65001, 4, '?', {}},
        {54936, 4, '?', {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cp);
        CPINFO info;
        ASSERT_TRUE(GetCPInfo(c.cp, &info));
        EXPECT_EQ(info.MaxCharSize, c.maxSize);
        EXPECT_EQ(info.DefaultChar[0], c.defaultChar);
        for (size_t i = 0; i < c.leads.size(); ++i) EXPECT_EQ(info.LeadByte[i], c.leads[i]);
        EXPECT_EQ(info.LeadByte[c.leads.size()], 0);
    }
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0x81));
    EXPECT_TRUE(IsDBCSLeadByteEx(932, 0xE0));
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 0xA0));  // half-width katakana is one byte
    EXPECT_FALSE(IsDBCSLeadByteEx(932, 'a'));
    EXPECT_FALSE(IsDBCSLeadByteEx(1252, 0x81));
}

TEST(CodePage, SymbolPage)
{
    EXPECT_EQ(Units(Decode(CP_SYMBOL, "\x01\x41\xFF")), Units(u"\x0001\xF041\xF0FF"));
    EXPECT_EQ(Hex(Encode(CP_SYMBOL, u"\xF041\x0001")), Hex("\x41\x01"));
}

// Random bytes and random UTF-16 (lone surrogates included) through every usable page: each
// call gives a defined result, and measuring agrees with converting.
TEST(CodePage, ArbitraryInputOnEveryPage)
{
    std::vector<UINT> pages;
    for (UINT cp = 4; cp < 65536; ++cp)
        if (IsValidCodePage(cp)) pages.push_back(cp);
    EXPECT_GT(pages.size(), 100u);

    uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        return seed >> 8;
    };
    for (UINT cp : pages) {
        SCOPED_TRACE(cp);
        for (int round = 0; round < 20; ++round) {
            std::string bytes(size_t(next() % 24 + 1), '\0');
            for (char& b : bytes) b = char(next() & 0xFF);
            std::u16string text(size_t(next() % 12 + 1), u'\0');
            for (char16_t& c : text) c = char16_t(round % 2 ? next() & 0xFFFF : 0xD7F0 + next() % 0x40);

            for (DWORD flags : {DWORD(0), MB_ERR_INVALID_CHARS}) {
                const int need = MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), nullptr, 0);
                if (need > 0) {
                    std::u16string out(size_t(need), u'\0');
                    EXPECT_EQ(MultiByteToWideChar(cp, flags, bytes.data(), int(bytes.size()), out.data(), need), need);
                }
            }
            const bool unicodePage = cp == CP_UTF7 || cp == CP_UTF8;
            BOOL used = FALSE;
            BOOL* usedPtr = unicodePage ? nullptr : &used;
            const int need = WideCharToMultiByte(cp, 0, text.data(), int(text.size()), nullptr, 0, nullptr, usedPtr);
            if (need > 0) {
                std::string out(size_t(need), '\0');
                EXPECT_EQ(WideCharToMultiByte(cp, 0, text.data(), int(text.size()), out.data(), need, nullptr, usedPtr),
                          need);
                if (need > 1) {
                    EXPECT_EQ(WideCharToMultiByte(cp, 0, text.data(), int(text.size()), out.data(), need - 1,
                                                  nullptr, usedPtr),
                              0);
                }
            }
        }
    }
}

TEST(CodePage, ConvertersAreSafeAcrossThreads)
{
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&failures, t] {
            const UINT cp = t % 2 ? 932u : 1252u;
            const std::u16string text = t % 2 ? u"\x65E5\x672C" : u"caf\x00E9";
            for (int i = 0; i < 300; ++i) {
                std::string bytes = codepage::FromWide(cp, text);
                if (codepage::ToWide(cp, bytes) != text) ++failures;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(failures.load(), 0);
}

} // namespace
