// The edit control's messages beyond typing: clipboard, undo, lines and wrapping, positions,
// scrolling, cue banner, colours and the standard menu.
#include "TestParent.h"

#include "win/Imm.h"
#include "win/testing/Harness.h"
#include "winfw/Clipboard.h"
#include "winfw/Menu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

using namespace ctltest;
namespace wt = win::testing;

namespace {

void PutClipboardText(HWND owner, const std::u16string& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL mem = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(char16_t));
    auto* p = static_cast<char16_t*>(GlobalLock(mem));
    std::copy(text.begin(), text.end(), p);
    p[text.size()] = 0;
    GlobalUnlock(mem);
    SetClipboardData(CF_UNICODETEXT, mem);
    CloseClipboard();
}

std::u16string ClipboardText(HWND owner)
{
    std::u16string out;
    if (!OpenClipboard(owner)) return u"<busy>";
    if (HANDLE mem = GetClipboardData(CF_UNICODETEXT)) {
        out = static_cast<const char16_t*>(GlobalLock(mem));
        GlobalUnlock(mem);
    }
    CloseClipboard();
    return out;
}

POINT PosFromChar(HWND e, size_t i)
{
    LRESULT r = SendMessage(e, EM_POSFROMCHAR, i, 0);
    return POINT{static_cast<short>(LOWORD(r)), static_cast<short>(HIWORD(r))};
}

std::pair<DWORD, DWORD> Sel(HWND e)
{
    DWORD a = 0, b = 0;
    SendMessage(e, EM_GETSEL, reinterpret_cast<WPARAM>(&a), reinterpret_cast<LPARAM>(&b));
    return {a, b};
}

void Chord(int modifier, int vk)
{
    wt::KeyDown(modifier);
    wt::KeyPress(vk);
    wt::KeyUp(modifier);
}

struct Metrics {
    int charWidth;
    int lineHeight;
};

// Character cell of the edits' font in the fixed-metrics mode, measured through the control.
Metrics Measure(const Parent& p)
{
    HWND e = p.Add(WC_EDIT, u"ab\r\nc", ES_MULTILINE | ES_AUTOHSCROLL, 99, {0, 0, 200, 100});
    Metrics m{PosFromChar(e, 1).x - PosFromChar(e, 0).x, PosFromChar(e, 4).y - PosFromChar(e, 0).y};
    DestroyWindow(e);
    return m;
}

} // namespace

TEST(EditClipboard, CutCopyPasteByMessageAndKeys)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"hello world", ES_AUTOHSCROLL, 10, {10, 10, 300, 30});
    SetFocus(e);
    env.PumpUntilIdle();

    SendMessage(e, EM_SETSEL, 0, 5);
    SendMessage(e, WM_COPY, 0, 0);
    EXPECT_EQ(ClipboardText(p.hwnd), u"hello");
    SendMessage(e, EM_SETSEL, 5, 11);
    SendMessage(e, WM_CUT, 0, 0);
    EXPECT_EQ(TextOf(e), u"hello");
    EXPECT_EQ(ClipboardText(p.hwnd), u" world");
    SendMessage(e, EM_SETSEL, 0, 0);
    SendMessage(e, WM_PASTE, 0, 0);
    EXPECT_EQ(TextOf(e), u" worldhello");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{6, 6}));

    // The keyboard's three ways: Ctrl+X/C/V, Shift+Delete, Ctrl+Insert and Shift+Insert.
    SetWindowText(e, u"abc");
    SendMessage(e, EM_SETSEL, 0, 1);
    Chord(VK_CONTROL, 'X');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"bc");
    EXPECT_EQ(ClipboardText(p.hwnd), u"a");
    wt::KeyPress(VK_END);
    Chord(VK_CONTROL, 'V');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"bca");
    SendMessage(e, EM_SETSEL, 0, 2);
    Chord(VK_CONTROL, 'C');
    env.PumpUntilIdle();
    EXPECT_EQ(ClipboardText(p.hwnd), u"bc");
    Chord(VK_SHIFT, VK_DELETE);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"a");
    Chord(VK_SHIFT, VK_INSERT);
    Chord(VK_SHIFT, VK_INSERT);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"bcbca");
    SendMessage(e, EM_SETSEL, 4, 5);
    Chord(VK_CONTROL, VK_INSERT);
    env.PumpUntilIdle();
    EXPECT_EQ(ClipboardText(p.hwnd), u"a");
}

TEST(EditClipboard, StylesDecideWhatMayLeaveOrEnter)
{
    wt::Environment env;
    Parent p;
    struct Case {
        const char* what;
        DWORD style;
        size_t limit;
        std::u16string pasted;
        std::u16string clipAfterCopy; // what the clipboard holds after WM_COPY and WM_CUT of "secret"
        std::u16string afterCut;
        std::u16string afterPaste;    // with the caret at the end of the text left by the cut
    };
    const Case cases[] = {
        {"plain", ES_AUTOHSCROLL, 0, u"new", u"secret", u"", u"new"},
        {"password keeps its text", ES_PASSWORD | ES_AUTOHSCROLL, 0, u"new", u"before", u"secret", u"secretnew"},
        {"read-only copies only", ES_READONLY | ES_AUTOHSCROLL, 0, u"new", u"secret", u"secret", u"secret"},
        {"single line stops at a break", ES_AUTOHSCROLL, 0, u"one\r\ntwo", u"secret", u"", u"one"},
        {"multi-line takes it all", ES_MULTILINE, 0, u"one\r\ntwo", u"secret", u"", u"one\r\ntwo"},
        {"the limit holds", ES_AUTOHSCROLL, 2, u"new", u"secret", u"", u"ne"},
        {"digits only is a typing rule", ES_NUMBER | ES_AUTOHSCROLL, 0, u"a1", u"secret", u"", u"a1"},
    };
    for (const Case& c : cases) {
        HWND e = p.Add(WC_EDIT, u"secret", c.style, 20, {10, 10, 300, 60});
        if (c.limit) SendMessage(e, EM_LIMITTEXT, c.limit, 0);
        PutClipboardText(p.hwnd, u"before");
        SendMessage(e, EM_SETSEL, 0, -1);
        SendMessage(e, WM_COPY, 0, 0);
        SendMessage(e, WM_CUT, 0, 0);
        EXPECT_EQ(ClipboardText(p.hwnd), c.clipAfterCopy) << c.what;
        EXPECT_EQ(TextOf(e), c.afterCut) << c.what;
        PutClipboardText(p.hwnd, c.pasted);
        p.notices.clear();
        SendMessage(e, EM_SETSEL, 100, 100);
        SendMessage(e, WM_PASTE, 0, 0);
        EXPECT_EQ(TextOf(e), c.afterPaste) << c.what;
        if (c.limit) {
            EXPECT_EQ(p.Codes(20).back(), EN_MAXTEXT) << c.what;
        }
        DestroyWindow(e);
    }
}

namespace {
WNDPROC g_reportOld = nullptr;
// A report edit lets text be copied but never changed through the clipboard messages.
LRESULT ReportEdit(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_CUT || msg == WM_PASTE || msg == WM_CLEAR) return 1;
    return CallWindowProc(g_reportOld, h, msg, wp, lp);
}
} // namespace

TEST(EditClipboard, KeysGoThroughTheClipboardMessagesSoSubclassesCanFilterThem)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"report", ES_AUTOHSCROLL, 21, {10, 10, 300, 30});
    g_reportOld = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ReportEdit)));
    SetFocus(e);
    PutClipboardText(p.hwnd, u"X");
    SendMessage(e, EM_SETSEL, 0, 3);
    Chord(VK_CONTROL, 'X');
    Chord(VK_CONTROL, 'V');
    Chord(VK_SHIFT, VK_DELETE);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"report");
    Chord(VK_CONTROL, 'C');
    env.PumpUntilIdle();
    EXPECT_EQ(ClipboardText(p.hwnd), u"rep");
}

TEST(EditUndo, TypingRunsUndoAsOneStepAndUndoTwiceRedoes)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"", ES_AUTOHSCROLL, 30, {10, 10, 300, 30});
    SetFocus(e);
    for (char16_t c : std::u16string(u"abc")) SendMessage(e, WM_CHAR, c, 0);
    EXPECT_TRUE(SendMessage(e, EM_CANUNDO, 0, 0));
    EXPECT_TRUE(SendMessage(e, EM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(e), u"") << "the typed run is one step";
    EXPECT_TRUE(SendMessage(e, WM_UNDO, 0, 0));
    EXPECT_EQ(TextOf(e), u"abc") << "undoing the undo redoes";

    // Moving the caret ends the run; Ctrl+Z undoes only what came after.
    SendMessage(e, EM_SETSEL, 1, 1);
    SendMessage(e, WM_CHAR, u'x', 0);
    SendMessage(e, WM_CHAR, u'y', 0);
    EXPECT_EQ(TextOf(e), u"axybc");
    Chord(VK_CONTROL, 'Z');
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"abc");
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{1, 1}));

    // A paste and a delete are steps of their own.
    PutClipboardText(p.hwnd, u"P");
    SendMessage(e, WM_PASTE, 0, 0);
    SendMessage(e, WM_CHAR, u'q', 0);
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"aPbc");

    // Changes that cannot be undone leave nothing behind to undo into.
    struct Case {
        const char* what;
        std::function<void()> act;
        std::u16string text;
    };
    const Case cases[] = {
        {"replacing without undo", [&] { SendMessage(e, EM_REPLACESEL, FALSE, reinterpret_cast<LPARAM>(u"R")); }, u"aPbc!R"},
        {"setting the text", [&] { SetWindowText(e, u"set"); }, u"set"},
        {"emptying the buffer", [&] { SendMessage(e, EM_EMPTYUNDOBUFFER, 0, 0); }, u"aPbc!"},
    };
    for (const Case& c : cases) {
        SetWindowText(e, u"aPbc");
        SendMessage(e, EM_SETSEL, 4, 4);
        SendMessage(e, WM_CHAR, u'!', 0);
        c.act();
        EXPECT_FALSE(SendMessage(e, EM_CANUNDO, 0, 0)) << c.what;
        EXPECT_FALSE(SendMessage(e, EM_UNDO, 0, 0)) << c.what;
        EXPECT_EQ(TextOf(e), c.text) << c.what;
    }

    // Erasing characters one by one, backwards or forwards, undoes as one step too.
    SetWindowText(e, u"hello");
    SendMessage(e, EM_SETSEL, 5, 5);
    for (int i = 0; i < 3; ++i) SendMessage(e, WM_CHAR, 8, 0);
    EXPECT_EQ(TextOf(e), u"he");
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"hello");
    SendMessage(e, EM_SETSEL, 0, 0);
    wt::KeyPress(VK_DELETE);
    wt::KeyPress(VK_DELETE);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"llo");
    SendMessage(e, EM_UNDO, 0, 0);
    EXPECT_EQ(TextOf(e), u"hello");
    SetWindowText(e, u"aPbc!");

    SendMessage(e, EM_SETREADONLY, TRUE, 0);
    SendMessage(e, WM_CHAR, u'z', 0);
    SendMessage(e, WM_CHAR, 8, 0);
    EXPECT_EQ(TextOf(e), u"aPbc!");
}

TEST(EditLines, MultiLineWithoutHorizontalScrollingWrapsAtWords)
{
    wt::Environment env;
    Parent p;
    Metrics m = Measure(p);
    // Room for ten characters: the formatting rectangle keeps one pixel at each side.
    RECT box{0, 0, 10 * m.charWidth + 2, 10 * m.lineHeight + 1};
    struct Case {
        const char* what;
        DWORD style;
        std::u16string text;
        std::vector<std::u16string> lines;
        std::vector<LRESULT> starts;
    };
    const Case cases[] = {
        {"word wrap, the blank staying above", ES_MULTILINE, u"alpha beta gamma", {u"alpha beta ", u"gamma"}, {0, 11}},
        {"blanks hang at the wrap", ES_MULTILINE, u"alpha     beta", {u"alpha     ", u"beta"}, {0, 10}},
        {"the last word that does not fit moves down", ES_MULTILINE, u"ab cdefghijk", {u"ab ", u"cdefghijk"}, {0, 3}},
        {"a long word breaks anywhere", ES_MULTILINE, u"abcdefghijklmno", {u"abcdefghij", u"klmno"}, {0, 10}},
        {"hard breaks stay", ES_MULTILINE, u"a\r\n\r\nb", {u"a", u"", u"b"}, {0, 3, 5}},
        {"horizontal scrolling does not wrap", ES_MULTILINE | ES_AUTOHSCROLL, u"alpha beta gamma\r\nx", {u"alpha beta gamma", u"x"}, {0, 18}},
        {"a horizontal bar does not wrap", ES_MULTILINE | WS_HSCROLL, u"alpha beta gamma", {u"alpha beta gamma"}, {0}},
        {"single line", ES_AUTOHSCROLL, u"alpha beta gamma", {u"alpha beta gamma"}, {0}},
    };
    for (const Case& c : cases) {
        HWND e = p.Add(WC_EDIT, c.text.c_str(), c.style, 40, box);
        ASSERT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), static_cast<LRESULT>(c.lines.size())) << c.what;
        for (size_t i = 0; i < c.lines.size(); ++i) {
            LRESULT start = SendMessage(e, EM_LINEINDEX, i, 0);
            EXPECT_EQ(start, c.starts[i]) << c.what << " line " << i;
            EXPECT_EQ(SendMessage(e, EM_LINELENGTH, static_cast<WPARAM>(start), 0), static_cast<LRESULT>(c.lines[i].size())) << c.what;
            EXPECT_EQ(SendMessage(e, EM_LINEFROMCHAR, static_cast<WPARAM>(start), 0), static_cast<LRESULT>(i)) << c.what;
            char16_t buf[64] = {};
            *reinterpret_cast<WORD*>(buf) = 63;
            LRESULT n = SendMessage(e, EM_GETLINE, i, reinterpret_cast<LPARAM>(buf));
            EXPECT_EQ(std::u16string(buf, static_cast<size_t>(n)), c.lines[i]) << c.what;
        }
        EXPECT_EQ(SendMessage(e, EM_LINEINDEX, c.lines.size(), 0), -1) << c.what;
        DestroyWindow(e);
    }

    // The end of a wrapped line is before its hanging blank, so the caret stays on that line.
    HWND w = p.Add(WC_EDIT, u"alpha beta gamma", ES_MULTILINE, 42, box);
    LRESULT far = SendMessage(w, EM_CHARFROMPOS, 0, MAKELPARAM(box.right - 1, 2));
    EXPECT_EQ(LOWORD(far), 10);
    EXPECT_EQ(HIWORD(far), 0);
    SetFocus(w);
    SendMessage(w, EM_SETSEL, 0, 0);
    wt::KeyPress(VK_END);
    env.PumpUntilIdle();
    EXPECT_EQ(Sel(w), (std::pair<DWORD, DWORD>{10, 10}));
    EXPECT_EQ(SendMessage(w, EM_LINEFROMCHAR, 10, 0), 0);
    DestroyWindow(w);

    // A box that grows or shrinks lays its text out again.
    HWND e = p.Add(WC_EDIT, u"alpha beta gamma", ES_MULTILINE, 41, box);
    MoveWindow(e, 0, 0, 20 * m.charWidth + 2, box.bottom, TRUE);
    EXPECT_EQ(SendMessage(e, EM_GETLINECOUNT, 0, 0), 1);
}

TEST(EditPositions, PointsAndCharactersMatchTheLayout)
{
    wt::Environment env;
    Parent p;
    Metrics m = Measure(p);
    HWND e = p.Add(WC_EDIT, u"ab\r\ncd", ES_MULTILINE, 50, {0, 0, 200, 100});
    POINT first = PosFromChar(e, 0);
    EXPECT_EQ(PosFromChar(e, 1).x, first.x + m.charWidth);
    EXPECT_EQ(PosFromChar(e, 5).x, first.x + m.charWidth);
    EXPECT_EQ(PosFromChar(e, 5).y, first.y + m.lineHeight);
    EXPECT_EQ(SendMessage(e, EM_POSFROMCHAR, 6, 0), -1) << "past the last character";
    // Points map back to the nearest character boundary and its line.
    struct Case {
        POINT pt;
        WORD index, line;
    };
    const Case cases[] = {
        {{first.x, first.y}, 0, 0},
        {{first.x + m.charWidth / 2 + 1, first.y + 1}, 1, 0},
        {{first.x + 50 * m.charWidth, first.y}, 2, 0},
        {{first.x + m.charWidth, first.y + m.lineHeight + 1}, 5, 1},
        {{first.x, first.y + 40 * m.lineHeight}, 4, 1},
    };
    for (const Case& c : cases) {
        LRESULT r = SendMessage(e, EM_CHARFROMPOS, 0, MAKELPARAM(c.pt.x, c.pt.y));
        EXPECT_EQ(LOWORD(r), c.index) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(HIWORD(r), c.line) << c.pt.x << "," << c.pt.y;
    }
    // Right alignment puts the end of the text at the right edge; margins move the start.
    HWND r = p.Add(WC_EDIT, u"abc", ES_RIGHT, 51, {0, 0, 100, 20});
    RECT area{};
    SendMessage(r, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(PosFromChar(r, 2).x + m.charWidth, area.right);
    HWND l = p.Add(WC_EDIT, u"abc", 0, 52, {0, 0, 100, 20});
    SendMessage(l, EM_SETMARGINS, EC_LEFTMARGIN | EC_RIGHTMARGIN, MAKELPARAM(6, 4));
    EXPECT_EQ(SendMessage(l, EM_GETMARGINS, 0, 0), MAKELRESULT(6, 4));
    EXPECT_EQ(PosFromChar(l, 0).x, 6);
}

TEST(EditScroll, TheCaretStaysInViewAndScrollMessagesMoveTheView)
{
    wt::Environment env;
    Parent p;
    Metrics m = Measure(p);
    // Single line, five characters wide: typing past the edge scrolls, Home comes back.
    HWND s = p.Add(WC_EDIT, u"", ES_AUTOHSCROLL, 60, {0, 0, 5 * m.charWidth + 2, m.lineHeight + 2});
    SetFocus(s);
    for (char16_t c : std::u16string(u"abcdefghij")) SendMessage(s, WM_CHAR, c, 0);
    EXPECT_EQ(SendMessage(s, EM_GETFIRSTVISIBLELINE, 0, 0), 6) << "the first character in view";
    POINT caret{};
    GetCaretPos(&caret);
    RECT area{};
    SendMessage(s, EM_GETRECT, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_LT(caret.x, area.right);
    wt::KeyPress(VK_HOME);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(s, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(s, EM_SETSEL, 0, -1);
    EXPECT_EQ(SendMessage(s, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "selecting leaves the view where it is";
    SendMessage(s, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(s, EM_GETFIRSTVISIBLELINE, 0, 0), 6) << "until the caret is asked for";

    // Multi-line, three lines high, with a vertical bar.
    std::u16string text;
    for (int i = 0; i < 10; ++i) text += (i ? u"\r\n" : u"") + std::u16string(1, static_cast<char16_t>(u'0' + i));
    HWND e = p.Add(WC_EDIT, text.c_str(), ES_MULTILINE | ES_AUTOVSCROLL | WS_VSCROLL, 61, {0, 0, 100, 3 * m.lineHeight + 1});
    RECT client;
    GetClientRect(e, &client);
    EXPECT_LT(client.right, 100) << "the bar takes its room";
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0);
    SendMessage(e, EM_SETSEL, text.size(), text.size());
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 0) << "selecting does not scroll by itself";
    SendMessage(e, EM_SCROLLCARET, 0, 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 7);
    SCROLLINFO si{};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(e, SB_VERT, &si);
    EXPECT_EQ(si.nMax, 9);
    EXPECT_EQ(si.nPage, 3u);
    EXPECT_EQ(si.nPos, 7);

    struct Case {
        const char* what;
        UINT msg;
        WPARAM wp;
        LPARAM lp;
        int first;
    };
    const Case cases[] = {
        {"line up", WM_VSCROLL, SB_LINEUP, 0, 6},
        {"page up", WM_VSCROLL, SB_PAGEUP, 0, 3},
        {"top", WM_VSCROLL, SB_TOP, 0, 0},
        {"thumb", WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 5), 0, 5},
        {"EM_SCROLL down", EM_SCROLL, SB_LINEDOWN, 0, 6},
        {"EM_LINESCROLL", EM_LINESCROLL, 0, -4, 2},
        {"EM_LINESCROLL clamps", EM_LINESCROLL, 0, -40, 0},
        {"bottom: the last line at the bottom", WM_VSCROLL, SB_BOTTOM, 0, 7},
    };
    p.notices.clear();
    for (const Case& c : cases) {
        SendMessage(e, c.msg, c.wp, c.lp);
        EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), c.first) << c.what;
    }
    auto codes = p.Codes(61);
    EXPECT_NE(std::find(codes.begin(), codes.end(), EN_VSCROLL), codes.end()) << "scroll-bar scrolling tells the parent";
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    EXPECT_EQ(SendMessage(e, EM_SCROLL, SB_PAGEDOWN, 0), MAKELRESULT(3, TRUE));

    // The wheel scrolls three lines a notch.
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    SendMessage(e, WM_MOUSEWHEEL, MAKEWPARAM(0, static_cast<WORD>(-WHEEL_DELTA)), 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 3);

    // Typing on the last visible line's next line scrolls it in.
    SetFocus(e);
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    SendMessage(e, EM_SETSEL, 7, 7); // end of line 2
    SendMessage(e, WM_CHAR, u'\r', 0);
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1);
}

TEST(EditKeys, LinesWordsAndEndsMoveTheCaret)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"one two\r\nx\r\nthree four", ES_MULTILINE | ES_AUTOHSCROLL, 70, {0, 0, 300, 200});
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 5, 5); // in "two"
    struct Step {
        std::vector<int> keys; // a leading VK_CONTROL or VK_SHIFT is held for the last key
        DWORD selA, selB;
    };
    const Step steps[] = {
        {{VK_DOWN}, 10, 10},                    // the short line: its end
        {{VK_DOWN}, 17, 17},                    // back in the first column, past the short line
        {{VK_END}, 22, 22},
        {{VK_CONTROL, VK_LEFT}, 18, 18},         // start of "four"
        {{VK_CONTROL, VK_LEFT}, 12, 12},         // start of "three"
        {{VK_CONTROL, VK_RIGHT}, 18, 18},
        {{VK_HOME}, 12, 12},
        {{VK_SHIFT, VK_UP}, 9, 12},              // selecting up to the line above
        {{VK_CONTROL, VK_HOME}, 0, 0},
        {{VK_SHIFT, VK_RIGHT}, 0, 1},
        {{VK_RIGHT}, 1, 1},                      // a selection collapses at its end
        {{VK_CONTROL, VK_END}, 22, 22},
    };
    for (const Step& st : steps) {
        if (st.keys.size() == 2) Chord(st.keys[0], st.keys[1]);
        else wt::KeyPress(st.keys[0]);
        env.PumpUntilIdle();
        EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{st.selA, st.selB})) << "after key " << st.keys.back();
    }
    // A surrogate pair is one character to the arrows and to Backspace; Ctrl+Backspace erases
    // the word before the caret.
    HWND t = p.Add(WC_EDIT, u"ab \U0001F600c", ES_AUTOHSCROLL, 73, {0, 0, 300, 20});
    SetFocus(t);
    SendMessage(t, EM_SETSEL, 6, 6);
    wt::KeyPress(VK_LEFT);
    wt::KeyPress(VK_LEFT);
    env.PumpUntilIdle();
    EXPECT_EQ(Sel(t), (std::pair<DWORD, DWORD>{3, 3}));
    SendMessage(t, EM_SETSEL, 5, 5);
    SendMessage(t, WM_CHAR, 8, 0);
    EXPECT_EQ(TextOf(t), u"ab c");
    SendMessage(t, EM_SETSEL, 2, 2);
    SendMessage(t, WM_CHAR, 0x7F, 0);
    EXPECT_EQ(TextOf(t), u" c");

    // In a single line Up and Down go as Left and Right.
    HWND s = p.Add(WC_EDIT, u"abc", ES_AUTOHSCROLL, 71, {0, 0, 300, 20});
    SetFocus(s);
    SendMessage(s, EM_SETSEL, 1, 1);
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(Sel(s), (std::pair<DWORD, DWORD>{2, 2}));
}

namespace {
WNDPROC g_searchOld = nullptr;
// A search field: Shift+Enter adds a line, Ctrl+A selects all and shows the caret.
LRESULT SearchEdit(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    if (msg == WM_KEYDOWN && wp == VK_RETURN && GetKeyState(VK_SHIFT) < 0) {
        SendMessage(h, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(u"\r\n"));
        return 0;
    }
    if (msg == WM_CHAR && wp == u'\r' && GetKeyState(VK_SHIFT) < 0) return 0; // the key did it
    if (msg == WM_KEYDOWN && wp == 'A' && GetKeyState(VK_CONTROL) < 0) {
        SendMessage(h, EM_SETSEL, 0, -1);
        SendMessage(h, EM_SCROLLCARET, 0, 0);
        return 0;
    }
    return CallWindowProc(g_searchOld, h, msg, wp, lp);
}
} // namespace

TEST(EditKeys, ASubclassTakesKeysBeforeTheControl)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"ab", ES_MULTILINE | ES_AUTOVSCROLL, 72, {0, 0, 300, 20});
    g_searchOld = reinterpret_cast<WNDPROC>(SetWindowLongPtr(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(SearchEdit)));
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 1, 1);
    Chord(VK_SHIFT, VK_RETURN);
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"a\r\nb") << "the subclass's line break, and no second one from WM_CHAR";
    SendMessage(e, WM_VSCROLL, SB_TOP, 0);
    Chord(VK_CONTROL, 'A');
    env.PumpUntilIdle();
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 4}));
    EXPECT_EQ(SendMessage(e, EM_GETFIRSTVISIBLELINE, 0, 0), 1) << "the caret at the end was scrolled into view";
}

TEST(EditPaint, CueBannerPasswordSelectionAndParentColours)
{
    wt::Environment env;
    Parent p;
    const COLORREF red = RGB(200, 0, 0);
    p.hook = [&](UINT msg, WPARAM wp, LPARAM) -> LRESULT {
        if (msg == WM_CTLCOLOREDIT || msg == WM_CTLCOLORSTATIC) {
            SetTextColor(reinterpret_cast<HDC>(wp), red);
            return reinterpret_cast<LRESULT>(GetStockObject(WHITE_BRUSH));
        }
        return kNotHandled;
    };
    auto texts = [](HWND h) {
        wt::DrawingRecorder rec(h);
        InvalidateRect(h, nullptr, TRUE);
        UpdateWindow(h);
        std::vector<std::pair<std::u16string, COLORREF>> out;
        for (const auto& c : rec.Calls())
            if (c.op == "TextOut" || c.op == "DrawText") out.emplace_back(c.text, c.color);
        return out;
    };
    using Drawn = std::vector<std::pair<std::u16string, COLORREF>>;

    HWND e = p.Add(WC_EDIT, u"", ES_AUTOHSCROLL, 80, {0, 0, 200, 20});
    HWND other = p.Add(WC_BUTTON, u"x", BS_PUSHBUTTON, 81, {0, 40, 50, 60});
    EXPECT_TRUE(SendMessage(e, EM_SETCUEBANNER, FALSE, reinterpret_cast<LPARAM>(u"Search")));
    char16_t cue[16] = {};
    EXPECT_TRUE(SendMessage(e, EM_GETCUEBANNER, reinterpret_cast<WPARAM>(cue), 16));
    EXPECT_EQ(std::u16string(cue), u"Search");
    EXPECT_EQ(texts(e), (Drawn{{u"Search", GetSysColor(COLOR_GRAYTEXT)}}));
    SetFocus(e);
    EXPECT_EQ(texts(e), Drawn{}) << "the hint goes while the field has the focus";
    SendMessage(e, EM_SETCUEBANNER, TRUE, reinterpret_cast<LPARAM>(u"Search"));
    EXPECT_EQ(texts(e).size(), 1u) << "unless asked to stay";
    SendMessage(e, WM_CHAR, u'a', 0);
    SendMessage(e, WM_CHAR, u'b', 0);
    SendMessage(e, WM_CHAR, u'c', 0);
    SendMessage(e, EM_SETSEL, 1, 2);
    EXPECT_EQ(texts(e), (Drawn{{u"a", red}, {u"b", GetSysColor(COLOR_HIGHLIGHTTEXT)}, {u"c", red}}))
        << "the parent's colour and the selection's own";
    SetFocus(other);
    EXPECT_EQ(texts(e), (Drawn{{u"abc", red}})) << "no selection shown without the focus";
    HWND multi = p.Add(WC_EDIT, u"", ES_MULTILINE, 82, {0, 0, 200, 40});
    EXPECT_FALSE(SendMessage(multi, EM_SETCUEBANNER, 0, reinterpret_cast<LPARAM>(u"x")));

    HWND pw = p.Add(WC_EDIT, u"secret", ES_PASSWORD | ES_AUTOHSCROLL, 83, {0, 0, 200, 20});
    EXPECT_EQ(texts(pw), (Drawn{{u"******", red}}));
    SendMessage(pw, EM_SETPASSWORDCHAR, u'#', 0);
    EXPECT_EQ(texts(pw), (Drawn{{u"######", red}}));
    SendMessage(pw, EM_SETPASSWORDCHAR, 0, 0);
    EXPECT_EQ(texts(pw), (Drawn{{u"secret", red}}));

}

TEST(EditMenu, TheStandardMenuOffersWhatTheStateAllows)
{
    wt::Environment env;
    Parent p;
    HWND e = p.Add(WC_EDIT, u"hello", ES_AUTOHSCROLL, 90, {0, 0, 200, 20});
    HWND pw = p.Add(WC_EDIT, u"secret", ES_PASSWORD | ES_AUTOHSCROLL, 91, {0, 30, 200, 50});
    PutClipboardText(p.hwnd, u"clip");
    std::vector<UINT> grayed;
    UINT choose = 0;
    SetMenuDriver([&](HMENU menu, HWND) {
        grayed.clear();
        for (UINT id : {static_cast<UINT>(WM_UNDO), static_cast<UINT>(WM_CUT), static_cast<UINT>(WM_COPY),
                        static_cast<UINT>(WM_PASTE), static_cast<UINT>(WM_CLEAR), static_cast<UINT>(EM_SETSEL)})
            if (GetMenuState(menu, id, MF_BYCOMMAND) & MF_GRAYED) grayed.push_back(id);
        return choose;
    });
    choose = EM_SETSEL;
    SendMessage(e, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(e), MAKELPARAM(5, 5));
    EXPECT_EQ(grayed, (std::vector<UINT>{WM_UNDO, WM_CUT, WM_COPY, WM_CLEAR}));
    EXPECT_EQ(Sel(e), (std::pair<DWORD, DWORD>{0, 5}));
    choose = WM_COPY;
    SendMessage(e, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(e), MAKELPARAM(5, 5));
    EXPECT_EQ(grayed, (std::vector<UINT>{WM_UNDO, EM_SETSEL}));
    EXPECT_EQ(ClipboardText(p.hwnd), u"hello");
    SendMessage(pw, EM_SETSEL, 0, -1);
    choose = 0;
    SendMessage(pw, WM_CONTEXTMENU, reinterpret_cast<WPARAM>(pw), MAKELPARAM(5, 35));
    EXPECT_EQ(grayed, (std::vector<UINT>{WM_UNDO, WM_CUT, WM_COPY, EM_SETSEL}));
    SetMenuDriver(nullptr);
}

TEST(EditPaint, TheCompositionShowsAtTheCaretUntilCommitted)
{
    wt::Environment env;
    Parent p;
    Metrics m = Measure(p);
    HWND e = p.Add(WC_EDIT, u"xy", ES_AUTOHSCROLL, 85, {0, 0, 200, 20});
    SetFocus(e);
    SendMessage(e, EM_SETSEL, 1, 1);
    env.PumpUntilIdle();
    POINT before{};
    GetCaretPos(&before);
    auto drawn = [&] {
        wt::DrawingRecorder rec(e);
        InvalidateRect(e, nullptr, TRUE);
        UpdateWindow(e);
        std::vector<std::pair<std::u16string, LONG>> out;
        for (const auto& c : rec.Calls())
            if (c.op == "TextOut") out.emplace_back(c.text, c.rect.left);
        return out;
    };
    win::InjectComposition(u"ni", 1);
    env.PumpUntilIdle();
    auto texts = drawn();
    ASSERT_EQ(texts.size(), 2u);
    EXPECT_EQ(texts[1], (std::pair<std::u16string, LONG>{u"ni", before.x})) << "over the text after the caret";
    POINT during{};
    GetCaretPos(&during);
    EXPECT_EQ(during.x, before.x + m.charWidth) << "the caret follows the composition's cursor";
    EXPECT_EQ(TextOf(e), u"xy");
    win::InjectCommit(u"\u4f60");
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(e), u"x\u4f60y");
    EXPECT_EQ(drawn().size(), 1u) << "nothing composed any more";
}

TEST(EditFocus, NotificationsComeWhileTheFocusMessagesAreHandled)
{
    wt::Environment env;
    Parent p;
    HWND a = p.Add(WC_EDIT, u"first", ES_AUTOHSCROLL, 86, {0, 0, 100, 20});
    HWND b = p.Add(WC_EDIT, u"second", ES_AUTOHSCROLL, 87, {0, 30, 100, 50});
    SetFocus(a);
    env.PumpUntilIdle();
    wt::MessageSpy spy;
    SetFocus(b);
    // What the parent hears, in order, with where each message arrived.
    std::vector<std::string> seen;
    for (const auto& r : spy.Records()) {
        if (r.hwnd == a && r.message == WM_KILLFOCUS) seen.push_back("a WM_KILLFOCUS");
        if (r.hwnd == b && r.message == WM_SETFOCUS) seen.push_back("b WM_SETFOCUS");
        if (r.hwnd == p.hwnd && r.message == WM_COMMAND)
            seen.push_back(std::string(LOWORD(r.wParam) == 86 ? "a " : "b ") + (HIWORD(r.wParam) == EN_KILLFOCUS ? "EN_KILLFOCUS" : HIWORD(r.wParam) == EN_SETFOCUS ? "EN_SETFOCUS" : "other"));
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a WM_KILLFOCUS", "a EN_KILLFOCUS", "b WM_SETFOCUS", "b EN_SETFOCUS"}));
    // Each notification is sent from inside the focus message it follows.
    int killDepth = -1;
    for (const auto& r : spy.Records()) {
        if (r.hwnd == a && r.message == WM_KILLFOCUS) killDepth = r.depth;
        if (r.hwnd == p.hwnd && r.message == WM_COMMAND && HIWORD(r.wParam) == EN_KILLFOCUS) {
            EXPECT_EQ(r.depth, killDepth + 1);
        }
    }
}
