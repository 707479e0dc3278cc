#include "TestParent.h"

#include "resources/ResourceBundle.h"
#include "resources/ResourceLoader.h"
#include "win/CommCtrl.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

namespace {

TTTOOLINFOW Info(HWND owner, UINT_PTR id, UINT flags, LPWSTR text)
{
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = flags;
    ti.hwnd = owner;
    ti.uId = id;
    ti.lpszText = text;
    return ti;
}

} // namespace

TEST(Tooltip, HoverShowsAfterTheDelayAndLeavingHides)
{
    wt::Environment env;
    Parent p;
    HWND button = p.Add(WC_BUTTON, u"Publish", BS_PUSHBUTTON, 10, {10, 10, 110, 40});
    HWND tip = CreateWindowEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 0,
                              0, p.hwnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    EXPECT_EQ(TTTOOLINFOW_V2_SIZE, 64u);
    std::u16string text = u"Publish the site";
    TTTOOLINFOW ti = Info(p.hwnd, reinterpret_cast<UINT_PTR>(button), TTF_IDISHWND | TTF_SUBCLASS, text.data());
    EXPECT_TRUE(SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    // An area of the parent whose text comes from the parent when needed.
    int asked = 0;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY) return kNotHandled;
        auto* info = reinterpret_cast<NMTTDISPINFOW*>(lp);
        if (info->hdr.code != TTN_GETDISPINFOW) return 0;
        ++asked;
        std::u16string t = u"Area " + std::u16string(1, static_cast<char16_t>(u'0' + info->hdr.idFrom));
        std::copy(t.begin(), t.end(), info->szText);
        info->szText[t.size()] = 0;
        return 0;
    };
    TTTOOLINFOW area = Info(p.hwnd, 7, TTF_SUBCLASS, LPSTR_TEXTCALLBACKW);
    area.rect = RECT{200, 10, 300, 60};
    SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&area));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 2);

    wt::MouseMove(button, {5, 5});
    env.PumpUntilIdle();
    env.RunFor(GetDoubleClickTime() - 50);
    EXPECT_FALSE(IsWindowVisible(tip)) << "not before the initial delay";
    env.RunFor(100);
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TextOf(tip), u"Publish the site");
    RECT br, tr;
    GetWindowRect(button, &br);
    GetWindowRect(tip, &tr);
    EXPECT_GT(tr.top, br.top) << "below the pointer";

    // Into the parent's area: the tip goes, and the callback text comes after the delay.
    wt::MouseMove(p.hwnd, {250, 30});
    env.PumpUntilIdle();
    EXPECT_FALSE(IsWindowVisible(tip));
    env.RunFor(GetDoubleClickTime() + 50);
    EXPECT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TextOf(tip), u"Area 7");
    EXPECT_EQ(asked, 1);
    // The auto-pop delay hides it.
    env.RunFor(GetDoubleClickTime() * 10 + 50, 50);
    EXPECT_FALSE(IsWindowVisible(tip));

    // Deactivated, nothing shows; a deleted tool stops listening.
    SendMessage(tip, TTM_ACTIVATE, FALSE, 0);
    wt::MouseMove(button, {6, 6});
    env.PumpUntilIdle();
    env.RunFor(GetDoubleClickTime() + 50);
    EXPECT_FALSE(IsWindowVisible(tip));
    SendMessage(tip, TTM_ACTIVATE, TRUE, 0);
    SendMessage(tip, TTM_DELTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(SendMessage(tip, TTM_GETTOOLCOUNT, 0, 0), 1);
    wt::MouseMove(button, {8, 8});
    env.PumpUntilIdle();
    env.RunFor(GetDoubleClickTime() + 50);
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
    // The button keeps working without the tooltip.
    wt::Click(button, {5, 5});
    env.PumpUntilIdle();
    EXPECT_EQ(p.Codes(10), std::vector<UINT>{BN_CLICKED});
}

TEST(Tooltip, TrackingInfoAndTextUpdates)
{
    wt::Environment env;
    Parent p;
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_NOPREFIX, 0, 0, 0, 0, p.hwnd, nullptr, nullptr,
                              nullptr);
    std::u16string text = u"Line 12";
    TTTOOLINFOW ti = Info(p.hwnd, 1, TTF_TRACK | TTF_ABSOLUTE, text.data());
    SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(300, 400));
    SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
    ASSERT_TRUE(IsWindowVisible(tip));
    RECT r;
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 300);
    EXPECT_EQ(r.top, 400);
    SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(320, 410));
    GetWindowRect(tip, &r);
    EXPECT_EQ(r.left, 320);

    std::u16string longer = u"Line 12, column 40";
    ti.lpszText = longer.data();
    SendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    EXPECT_EQ(TextOf(tip), longer);
    RECT wider;
    GetWindowRect(tip, &wider);
    EXPECT_GT(wider.right - wider.left, r.right - r.left);

    char16_t buf[80] = {};
    TTTOOLINFOW out = Info(p.hwnd, 1, 0, buf);
    EXPECT_TRUE(SendMessage(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&out)));
    EXPECT_EQ(std::u16string(buf), longer);
    EXPECT_EQ(out.uFlags, TTF_TRACK | TTF_ABSOLUTE);
    TTTOOLINFOW unknown = Info(p.hwnd, 99, 0, buf);
    EXPECT_FALSE(SendMessage(tip, TTM_GETTOOLINFOW, 0, reinterpret_cast<LPARAM>(&unknown)));

    SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
    EXPECT_FALSE(IsWindowVisible(tip));
}

TEST(Tooltip, WithoutAlwaysTipOnlyTheActiveWindowsToolsTip)
{
    wt::Environment env;
    Parent p;
    Parent other;
    MoveWindow(other.hwnd, 600, 100, 200, 100, TRUE); // beside, not over, the tool
    HWND button = p.Add(WC_BUTTON, u"Go", BS_PUSHBUTTON, 10, {10, 10, 110, 40});
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, p.hwnd, nullptr, nullptr, nullptr);
    std::u16string text = u"Go there";
    TTTOOLINFOW ti = Info(p.hwnd, reinterpret_cast<UINT_PTR>(button), TTF_IDISHWND | TTF_SUBCLASS, text.data());
    SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    for (bool active : {false, true}) {
        SetActiveWindow(active ? p.hwnd : other.hwnd);
        env.PumpUntilIdle();
        wt::MouseMove(p.hwnd, {300, 200});
        wt::MouseMove(button, {5, 5});
        env.PumpUntilIdle();
        env.RunFor(GetDoubleClickTime() + 50);
        EXPECT_EQ(IsWindowVisible(tip) != FALSE, active) << (active ? "active" : "inactive");
    }
    // A tooltip that always tips does so over an inactive window too.
    DestroyWindow(tip);
    tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, p.hwnd, nullptr, nullptr, nullptr);
    SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
    SetActiveWindow(other.hwnd);
    wt::MouseMove(p.hwnd, {300, 200});
    wt::MouseMove(button, {5, 5});
    env.PumpUntilIdle();
    env.RunFor(GetDoubleClickTime() + 50);
    EXPECT_TRUE(IsWindowVisible(tip));
}

TEST(Tooltip, DelayTimes)
{
    wt::Environment env;
    InitCommonControls();
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP, 0, 0, 0, 0, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    const UINT dbl = GetDoubleClickTime();
    struct Case {
        WPARAM which;
        LPARAM value;
        LRESULT initial, autopop;
    };
    const Case cases[] = {
        {TTDT_AUTOPOP, 20000, dbl, 20000},
        {TTDT_INITIAL, 100, 100, 20000},
        {TTDT_AUTOPOP, -1, 100, dbl * 10},
        {TTDT_AUTOMATIC, 300, 300, 3000},
        {TTDT_AUTOMATIC, -1, dbl, dbl * 10},
    };
    for (const Case& c : cases) {
        SendMessage(tip, TTM_SETDELAYTIME, c.which, c.value);
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_INITIAL, 0), c.initial) << c.which << " " << c.value;
        EXPECT_EQ(SendMessage(tip, TTM_GETDELAYTIME, TTDT_AUTOPOP, 0), c.autopop) << c.which << " " << c.value;
    }
    DestroyWindow(tip);
}

TEST(Tooltip, ATrackingTipIsPlacedByItsOwnerBeforeItShows)
{
    wt::Environment env;
    Parent frame;
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX, 0, 0, 300, CW_USEDEFAULT,
                              frame.hwnd, nullptr, nullptr, nullptr);
    ASSERT_TRUE(tip);
    TTTOOLINFOW ti{};
    ti.cbSize = TTTOOLINFOW_V2_SIZE;
    ti.uFlags = TTF_IDISHWND | TTF_TRACK | TTF_ABSOLUTE;
    ti.hwnd = frame.hwnd;
    ti.uId = 0;
    ti.lpszText = const_cast<LPWSTR>(u"");
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    SendMessage(tip, TTM_SETMAXTIPWIDTH, 0, 300);

    // The menu's owner updates the text, reads the tip's size to place it, then tracks.
    std::vector<LONG> widths;
    for (const char16_t* text : {u"Open a page", u"Save the page under another name"}) {
        ti.lpszText = const_cast<LPWSTR>(text);
        SendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
        EXPECT_FALSE(IsWindowVisible(tip));
        RECT rc{};
        GetWindowRect(tip, &rc);
        LRESULT bubble = SendMessage(tip, TTM_GETBUBBLESIZE, 0, reinterpret_cast<LPARAM>(&ti));
        EXPECT_EQ(rc.right - rc.left, LOWORD(bubble)) << "sized for the new text while hidden";
        EXPECT_EQ(rc.bottom - rc.top, HIWORD(bubble));
        widths.push_back(rc.right - rc.left);
        SendMessage(tip, TTM_TRACKPOSITION, 0, MAKELPARAM(420, 130));
        SendMessage(tip, TTM_TRACKACTIVATE, TRUE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_TRUE(IsWindowVisible(tip));
        GetWindowRect(tip, &rc);
        EXPECT_EQ(rc.left, 420);
        EXPECT_EQ(rc.top, 130);
        EXPECT_EQ(TextOf(tip), text);
        SendMessage(tip, TTM_TRACKACTIVATE, FALSE, reinterpret_cast<LPARAM>(&ti));
        EXPECT_FALSE(IsWindowVisible(tip));
    }
    EXPECT_GT(widths[1], widths[0]) << "the longer text makes the wider tip";
    DestroyWindow(tip);
}

TEST(Tooltip, TextsFromTheModulesStrings)
{
    wt::Environment env;
    res::ResourceBundleWriter w;
    w.AddString(2001, u"Publish the site");
    w.AddString(2002, u"Asked for, then loaded");
    std::vector<uint8_t> bytes = w.Build();
    res::SetCurrentResources(res::ResourceBundle::OpenMemory(bytes.data(), bytes.size()));
    Parent p;
    HWND button = p.Add(WC_BUTTON, u"Go", BS_PUSHBUTTON, 10, {10, 10, 110, 40});
    HWND tip = CreateWindowEx(0, TOOLTIPS_CLASS, nullptr, WS_POPUP | TTS_ALWAYSTIP, 0, 0, 0, 0, p.hwnd, nullptr, nullptr, nullptr);
    TTTOOLINFOW ti = Info(p.hwnd, reinterpret_cast<UINT_PTR>(button), TTF_IDISHWND | TTF_SUBCLASS,
                          reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(2001)));
    ASSERT_TRUE(SendMessage(tip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti)));
    WCHAR buf[80] = {};
    TTTOOLINFOW get = Info(p.hwnd, reinterpret_cast<UINT_PTR>(button), 0, buf);
    SendMessage(tip, TTM_GETTEXTW, 80, reinterpret_cast<LPARAM>(&get));
    EXPECT_EQ(std::u16string(buf), u"Publish the site");
    // A parent answering with a string id gets that string shown.
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->code != TTN_GETDISPINFOW) return kNotHandled;
        reinterpret_cast<NMTTDISPINFOW*>(lp)->lpszText = reinterpret_cast<LPWSTR>(static_cast<uintptr_t>(2002));
        return 0;
    };
    ti.lpszText = LPSTR_TEXTCALLBACKW;
    SendMessage(tip, TTM_UPDATETIPTEXTW, 0, reinterpret_cast<LPARAM>(&ti));
    wt::MouseMove(button, {5, 5});
    env.PumpUntilIdle();
    env.RunFor(GetDoubleClickTime() + 50);
    ASSERT_TRUE(IsWindowVisible(tip));
    EXPECT_EQ(TextOf(tip), u"Asked for, then loaded");
    // A key relayed by the owner puts the tip away.
    MSG key{button, WM_KEYDOWN, VK_DOWN, 0, 0, {}};
    SendMessage(tip, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&key));
    EXPECT_FALSE(IsWindowVisible(tip));
    DestroyWindow(tip);
    res::SetCurrentResources(nullptr);
}
