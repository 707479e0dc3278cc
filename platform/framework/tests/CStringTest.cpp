#include "framework/CString.h"
#include "framework/Exceptions.h"
#include "framework/StringUtf8.h"

#include <gtest/gtest.h>

#include <unordered_set>

namespace {

struct PieceCase {
    const char* what;
    CString result;
    const char16_t* expected;
};

TEST(CString, PiecesClampTheirArguments)
{
    const CString s(u"abcdef");
    const PieceCase cases[] = {
        {"Left 3", s.Left(3), u"abc"},
        {"Left past end", s.Left(99), u"abcdef"},
        {"Left negative", s.Left(-2), u""},
        {"Right 2", s.Right(2), u"ef"},
        {"Right past end", s.Right(10), u"abcdef"},
        {"Right negative", s.Right(-1), u""},
        {"Mid 2", s.Mid(2), u"cdef"},
        {"Mid negative first", s.Mid(-3), u"abcdef"},
        {"Mid past end", s.Mid(7), u""},
        {"Mid at end", s.Mid(6), u""},
        {"Mid 1,2", s.Mid(1, 2), u"bc"},
        {"Mid count too long", s.Mid(4, 100), u"ef"},
        {"Mid negative count", s.Mid(1, -1), u""},
        {"Mid negative first with count", s.Mid(-2, 3), u"abc"},
        {"Mid huge count", s.Mid(3, 0x7fffffff), u"def"},
        {"SpanIncluding", CString(u"aabxa").SpanIncluding(u"ab"), u"aab"},
        {"SpanIncluding none", CString(u"xab").SpanIncluding(u"ab"), u""},
        {"SpanExcluding", CString(u"key=value").SpanExcluding(u"=;"), u"key"},
        {"SpanExcluding all", CString(u"key").SpanExcluding(u"=;"), u"key"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected) << c.what;
}

TEST(CString, SearchesReturnMinusOneWhenAbsent)
{
    const CString s(u"a.b.c");
    EXPECT_EQ(s.Find(u'.'), 1);
    EXPECT_EQ(s.Find(u'.', 2), 3);
    EXPECT_EQ(s.Find(u'.', 4), -1);
    EXPECT_EQ(s.Find(u'.', 50), -1);
    EXPECT_EQ(s.Find(u'.', -5), 1);
    EXPECT_EQ(s.Find(u"b.c"), 2);
    EXPECT_EQ(s.Find(u"b.c", 3), -1);
    EXPECT_EQ(s.Find(u"x"), -1);
    EXPECT_EQ(s.Find(u""), 0);
    EXPECT_EQ(s.Find(u"", 5), 5);
    EXPECT_EQ(s.Find(u"", 6), -1);
    EXPECT_EQ(s.ReverseFind(u'.'), 3);
    EXPECT_EQ(s.ReverseFind(u'z'), -1);
    EXPECT_EQ(s.FindOneOf(u"cb"), 2);
    EXPECT_EQ(s.FindOneOf(u"xyz"), -1);
    EXPECT_EQ(s.FindOneOf(u""), -1);
    EXPECT_EQ(CString().Find(u'a'), -1);
    EXPECT_EQ(CString().ReverseFind(u'a'), -1);
}

TEST(CString, EditingCallsReturnCountsAndLengths)
{
    CString s(u"a--b--c");
    EXPECT_EQ(s.Replace(u"--", u"+"), 2);
    EXPECT_EQ(s, u"a+b+c");
    EXPECT_EQ(s.Replace(u"", u"x"), 0);
    EXPECT_EQ(s.Replace(u'+', u'/'), 2);
    EXPECT_EQ(s, u"a/b/c");
    EXPECT_EQ(s.Replace(u"/", nullptr), 2);
    EXPECT_EQ(s, u"abc");

    CString overlap(u"aaaa");
    EXPECT_EQ(overlap.Replace(u"aa", u"a"), 2);
    EXPECT_EQ(overlap, u"aa");

    CString r(u"banana");
    EXPECT_EQ(r.Remove(u'a'), 3);
    EXPECT_EQ(r, u"bnn");

    CString ins(u"ac");
    EXPECT_EQ(ins.Insert(1, u'b'), 3);
    EXPECT_EQ(ins.Insert(99, u"!"), 4);
    EXPECT_EQ(ins.Insert(-4, u">"), 5);
    EXPECT_EQ(ins, u">abc!");

    CString del(u"abcdef");
    EXPECT_EQ(del.Delete(1, 2), 4);
    EXPECT_EQ(del, u"adef");
    EXPECT_EQ(del.Delete(3, 10), 3);
    EXPECT_EQ(del.Delete(10), 3);
    EXPECT_EQ(del.Delete(-1), 2);
    EXPECT_EQ(del, u"de");
}

TEST(CString, CaseTrimAndReverse)
{
    CString s(u"\u00C4bc\u0130x");
    s.MakeLower();
    EXPECT_EQ(s, u"\u00E4bcix");  // simple mapping only: U+0130 becomes one unit
    s.MakeUpper();
    EXPECT_EQ(s, u"\u00C4BCIX");
    EXPECT_EQ(CString(u"abc").MakeReverse(), u"cba");

    EXPECT_EQ(CString(u" \t\r\n x y\u3000 ").Trim(), u"x y");
    EXPECT_EQ(CString(u"  x  ").TrimLeft(), u"x  ");
    EXPECT_EQ(CString(u"  x  ").TrimRight(), u"  x");
    EXPECT_EQ(CString(u"xxaxx").Trim(u'x'), u"a");
    EXPECT_EQ(CString(u"<<a>>").Trim(u"<>"), u"a");
    EXPECT_EQ(CString(u"\"a\"").TrimLeft(u"\""), u"a\"");
    EXPECT_EQ(CString(u"    ").Trim(), u"");
}

TEST(CString, CompareOrdersByUnitAndFoldsCase)
{
    struct Case {
        const char16_t* a;
        const char16_t* b;
        int compare;
        int noCase;
    } cases[] = {
        {u"abc", u"abc", 0, 0},
        {u"abc", u"abd", -1, -1},
        {u"abc", u"ab", 1, 1},
        {u"ABC", u"abc", -1, 0},
        {u"\u00C9t\u00E9", u"\u00E9T\u00C9", -1, 0},
        {u"a", u"\uFF21", -1, -1},
        {u"", u"", 0, 0},
    };
    for (const auto& c : cases) {
        CString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.compare) << framework::ToUtf8(a);
        EXPECT_EQ(a.CompareNoCase(c.b), c.noCase) << framework::ToUtf8(a);
        EXPECT_EQ(a.Collate(c.b), c.compare);
    }
    EXPECT_EQ(CString(u"a").Compare(nullptr), 1);
    EXPECT_TRUE(CString(u"a") < CString(u"b"));
    EXPECT_TRUE(u"b" > CString(u"a"));
    EXPECT_TRUE(CString(u"a") == u"a");
    EXPECT_TRUE(u"a" == CString(u"a"));
    EXPECT_TRUE(CString(u"a") != u"b");
    EXPECT_TRUE(CString(u"a") == u'a');
}

TEST(CString, FormatTakesUtf16AndNarrowText)
{
    CString s;
    const CString name(u"W\u00E9b");
    s.Format(u"%s|%S|%d|%5.2f|%08X|%c|%ls", name, "n\xC3\xA4rrow", -42, 3.14159, 0xBEEFu,
             static_cast<int>(u'\u20AC'), u"lit");
    EXPECT_EQ(s, u"W\u00E9b|n\u00E4rrow|-42| 3.14|0000BEEF|\u20AC|lit");
    s.AppendFormat(u"+%u", 7u);
    EXPECT_EQ(s.Right(2), u"+7");

    CString key;
    key.Format(u"%s-%08X", u"ManifestFileSearch", HashKey(u"C:\\Program\\"));
    EXPECT_EQ(key.Left(19), u"ManifestFileSearch-");
    EXPECT_EQ(key.GetLength(), 27);

    CStringA a;
    a.Format("%s=%.1f", std::string("x"), 0.25);
    EXPECT_EQ(a, "x=0.2");
}

TEST(CString, NarrowFormatSwapsTheTextWidths)
{
    const struct {
        CStringA result;
        const char* expected;
    } cases[] = {
        {[] { CStringA a; a.Format("%s|%S|%ls|%hs", "n\xE9", CString(u"w\u00E9"), u"\u20AC", "h"); return a; }(),
         "n\xE9|w\xE9|\x80|h"},
        {[] { CStringA a; a.Format("%c%C%lc", 'a', static_cast<int>(u'\u00E9'), static_cast<int>(u'b')); return a; }(),
         "a\xE9" "b"},
        {[] { CStringA a; a.Format("%ld|%5d|%-4u|%05.1f|%x|%I64d", -7, 42, 3u, 2.25, 255u, -5LL); return a; }(),
         "-7|   42|3   |002.2|ff|-5"},
        {[] { CStringA a; a.Format("%p", reinterpret_cast<void*>(0xABC)); return a; }(), "0000000000000ABC"},
        {[] { CStringA a; int n = 0; a.Format("x%ny", &n); return a; }(), "xy"},
        {[] { CStringA a; a.Format("%*s|%.2s|%%|%q", 4, "ab", "xyz"); return a; }(), "  ab|xy|%|%q"},
        {[] { CStringA a; a.Format("%s", static_cast<const char*>(nullptr)); return a; }(), "(null)"},
    };
    for (const auto& c : cases) EXPECT_EQ(c.result, c.expected);
}

TEST(CString, FormatMessageInsertsByNumber)
{
    CString s;
    s.FormatMessage(u"Save changes to %1?%nFile %2!04d! of %3!s!%t%%%.%0ignored", CString(u"a.htm"), 7, u"9");
    EXPECT_EQ(s, u"Save changes to a.htm?\r\nFile 0007 of 9\t%.");
    s.FormatMessage(u"%2 before %1", u"one", u"two");
    EXPECT_EQ(s, u"two before one");
    s.FormatMessage(u"%12", 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, u"twelve");
    EXPECT_EQ(s, u"twelve");
    for (const char16_t* bad : {u"%3", u"%1!d"}) {
        try {
            s.FormatMessage(bad, 1, 2);
            ADD_FAILURE() << framework::ToUtf8(CString(bad));
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    CStringA a;
    a.FormatMessage("%1!s!=%2!u!", "k", 5u);
    EXPECT_EQ(a, "k=5");
}

TEST(CString, ExtractSubStringCountsPieces)
{
    const char16_t* full = u"Web page\n\nHTML files (*.htm)\n.htm";
    const struct {
        int index;
        BOOL found;
        const char16_t* piece;
    } cases[] = {{0, TRUE, u"Web page"}, {1, TRUE, u""}, {2, TRUE, u"HTML files (*.htm)"},
                 {3, TRUE, u".htm"}, {4, FALSE, u""}, {-1, FALSE, u""}};
    for (const auto& c : cases) {
        CString piece(u"old");
        EXPECT_EQ(AfxExtractSubString(piece, full, c.index), c.found) << c.index;
        EXPECT_EQ(piece, c.piece) << c.index;
    }
    CString piece;
    EXPECT_TRUE(AfxExtractSubString(piece, u"a|b", 1, u'|'));
    EXPECT_EQ(piece, u"b");
}

TEST(CString, TokenizeWalksTokensAndEnds)
{
    const CString s(u";;a;bb;;c;");
    int pos = 0;
    std::vector<std::u16string> tokens;
    for (CString t = s.Tokenize(u";", pos); pos != -1; t = s.Tokenize(u";", pos))
        tokens.push_back(t.GetStdString());
    EXPECT_EQ(tokens, (std::vector<std::u16string>{u"a", u"bb", u"c"}));

    // An empty delimiter set gives the rest once, then ends.
    pos = 2;
    EXPECT_EQ(s.Tokenize(u"", pos), u"a;bb;;c;");
    EXPECT_EQ(pos, s.GetLength());
    EXPECT_EQ(s.Tokenize(u"", pos), u"");
    EXPECT_EQ(pos, -1);

    pos = -3;
    EXPECT_EQ(s.Tokenize(u";", pos), u"");
    EXPECT_EQ(pos, -1);
}

TEST(CString, BufferAccess)
{
    CString s(u"abc");
    char16_t* p = s.GetBuffer(10);
    EXPECT_EQ(p[0], u'a');
    p[3] = u'd';
    p[4] = u'\0';
    s.ReleaseBuffer();
    EXPECT_EQ(s, u"abcd");

    p = s.GetBuffer(2);  // never shortens
    EXPECT_EQ(p[3], u'd');
    s.ReleaseBuffer(2);
    EXPECT_EQ(s, u"ab");

    p = s.GetBufferSetLength(5);
    p[2] = u'x';
    p[3] = u'y';
    p[4] = u'z';
    s.ReleaseBuffer(99);  // clamped to what exists
    EXPECT_EQ(s, u"abxyz");

    CString e;
    e.GetBuffer(8);
    e.ReleaseBuffer();
    EXPECT_TRUE(e.IsEmpty());
}

TEST(CString, ElementAccessAndConcatenation)
{
    CString s(u"ab");
    EXPECT_EQ(s[1], u'b');
    EXPECT_EQ(s.GetAt(2), u'\0');
    s.SetAt(0, u'x');
    EXPECT_EQ(s, u"xb");
    for (int bad : {-1, 3}) {
        try {
            s.GetAt(bad);
            ADD_FAILURE() << bad;
        } catch (CInvalidArgException* e) {
            e->Delete();
        }
    }
    try {
        s.SetAt(2, u'y');
        ADD_FAILURE();
    } catch (CInvalidArgException* e) {
        e->Delete();
    }
    const char16_t* raw = s;
    EXPECT_EQ(raw[2], u'\0');
    CString t = u"<" + s + u'>' + CString(u'-', 3);
    t += u"!";
    t += u'?';
    EXPECT_EQ(t, u"<xb>---!?");
    EXPECT_EQ(CString(static_cast<const char16_t*>(nullptr)), u"");
    EXPECT_EQ(CString(u"abcdef", 3), u"abc");
    EXPECT_EQ(CString(u'z', 0), u"");

    std::unordered_set<CString> set{CString(u"a"), CString(u"a"), CString(u"b")};
    EXPECT_EQ(set.size(), 2u);
}

TEST(CString, HashKeyIsTimesThirtyThreePlusUnit)
{
    EXPECT_EQ(HashKey(u""), 0u);
    EXPECT_EQ(HashKey(u"a"), 97u);
    EXPECT_EQ(HashKey(u"ab"), 97u * 33 + 98);
    EXPECT_EQ(HashKey(CString(u"\uFFFF")), 0xFFFFu);
    // Unsigned 32-bit wrap-around.
    uint32_t h = 0;
    for (char16_t c : std::u16string(u"C:\\Program Files\\Webzell\\Configuration\\")) h = h * 33 + c;
    EXPECT_EQ(HashKey(u"C:\\Program Files\\Webzell\\Configuration\\"), h);
    EXPECT_EQ(HashKey("ab"), 97u * 33 + 98);
}

TEST(CString, NarrowTextGoesThroughTheAnsiCodePage)
{
    // Code page 1252: 0xE9 is e-acute, 0x80 the euro sign.
    const CString w("caf\xE9 \x80");
    EXPECT_EQ(w, u"caf\u00E9 \u20AC");
    const CStringA back(w);
    EXPECT_EQ(back, "caf\xE9 \x80");
    const CStringA lossy(u"\u4E2D");
    EXPECT_EQ(lossy, "?");

    CStringA a(" Mixed Case ");
    a.Trim();
    a.MakeUpper();
    EXPECT_EQ(a, "MIXED CASE");
    EXPECT_EQ(a.CompareNoCase("mixed case"), 0);
    EXPECT_EQ(a.Mid(6, 100), "CASE");
}

TEST(CString, Utf8Helpers)
{
    EXPECT_EQ(framework::FromUtf8("\xE2\x82\xAC x \xF0\x9F\x98\x80"), u"\u20AC x \U0001F600");
    EXPECT_EQ(framework::ToUtf8(CString(u"\u00E9\U0001F600")), "\xC3\xA9\xF0\x9F\x98\x80");
    EXPECT_EQ(framework::FromUtf8("a\xFF" "b"), u"a\uFFFDb");
}

bool TestLoader(HINSTANCE, UINT id, std::u16string& text)
{
    if (id != 101) return false;
    text = u"Saved %d files";
    return true;
}

TEST(CString, LoadsStringsThroughTheInstalledLoader)
{
    SetStringResourceLoader(&TestLoader);
    CString s(u"unchanged");
    EXPECT_FALSE(s.LoadString(7));
    EXPECT_EQ(s, u"unchanged");
    EXPECT_TRUE(s.LoadString(101));
    EXPECT_EQ(s, u"Saved %d files");
    CString f;
    f.Format(101u, 3);
    EXPECT_EQ(f, u"Saved 3 files");
    const CString byId(reinterpret_cast<const char16_t*>(uintptr_t{101}));
    EXPECT_EQ(byId, u"Saved %d files");
    SetStringResourceLoader(nullptr);
    EXPECT_FALSE(s.LoadString(101));
}

} // namespace
