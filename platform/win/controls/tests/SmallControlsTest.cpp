#include "TestParent.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"

#include <gtest/gtest.h>

using namespace ctltest;
namespace wt = win::testing;

TEST(StatusBar, PartsTextAndPlacement)
{
    wt::Environment env;
    Parent p;
    HWND bar = CreateWindowEx(0, STATUSCLASSNAME, u"", WS_CHILD | WS_VISIBLE | SBARS_SIZEGRIP, 0, 0, 10, 10, p.hwnd,
                              reinterpret_cast<HMENU>(static_cast<intptr_t>(59393)), nullptr, nullptr);
    ASSERT_TRUE(bar);
    RECT pc, br;
    GetClientRect(p.hwnd, &pc);
    GetWindowRect(bar, &br);
    MapWindowPoints(nullptr, p.hwnd, reinterpret_cast<POINT*>(&br), 2);
    EXPECT_EQ(br.bottom, pc.bottom) << "at the bottom of the parent";
    EXPECT_EQ(br.right - br.left, pc.right);

    int rights[] = {100, 0, -1}; // a zero-width part between two others
    EXPECT_TRUE(SendMessage(bar, SB_SETPARTS, 3, reinterpret_cast<LPARAM>(rights)));
    EXPECT_TRUE(SendMessage(bar, SB_SETTEXTW, 2 | SBT_NOBORDERS, reinterpret_cast<LPARAM>(u"Ready")));
    EXPECT_FALSE(SendMessage(bar, SB_SETTEXTW, 5, reinterpret_cast<LPARAM>(u"x")));
    char16_t buf[16];
    LRESULT r = SendMessage(bar, SB_GETTEXTW, 2, reinterpret_cast<LPARAM>(buf));
    EXPECT_EQ(LOWORD(static_cast<uintptr_t>(r)), 5);
    EXPECT_EQ(HIWORD(static_cast<uintptr_t>(r)), SBT_NOBORDERS);
    EXPECT_EQ(std::u16string(buf), u"Ready");
    RECT part;
    SendMessage(bar, SB_GETRECT, 2, reinterpret_cast<LPARAM>(&part));
    EXPECT_EQ(part.right, pc.right) << "the last part takes the rest";
    SendMessage(bar, SB_GETRECT, 1, reinterpret_cast<LPARAM>(&part));
    EXPECT_EQ(part.right - part.left, 0);

    SendMessage(bar, SB_SETMINHEIGHT, 40, 0);
    SendMessage(bar, WM_SIZE, 0, 0);
    GetWindowRect(bar, &br);
    EXPECT_EQ(br.bottom - br.top, 40);
}

TEST(UpDown, StepsWrapAndBuddy)
{
    wt::Environment env;
    Parent p;
    HWND edit = p.Add(WC_EDIT, u"", ES_NUMBER, 120, {10, 10, 110, 32});
    HWND ud = p.Add(UPDOWN_CLASS, u"", UDS_SETBUDDYINT | UDS_ALIGNRIGHT | UDS_ARROWKEYS, 121, {0, 0, 16, 22});
    SendMessage(ud, UDM_SETBUDDY, reinterpret_cast<WPARAM>(edit), 0);
    SendMessage(ud, UDM_SETRANGE32, 0, 1200);
    SendMessage(ud, UDM_SETPOS32, 0, 999);
    EXPECT_EQ(TextOf(edit), u"999");
    RECT er, ur;
    GetWindowRect(edit, &er);
    GetWindowRect(ud, &ur);
    EXPECT_EQ(ur.left, er.right) << "placed at the buddy's right";

    std::vector<int> deltas;
    bool refuse = false;
    std::vector<std::pair<UINT, UINT>> scrolls; // code, position
    p.hook = [&](UINT msg, WPARAM wp, LPARAM lp) -> LRESULT {
        if (msg == WM_VSCROLL) {
            scrolls.push_back({LOWORD(wp), HIWORD(wp)});
            return 0;
        }
        if (msg != WM_NOTIFY || reinterpret_cast<NMHDR*>(lp)->code != UDN_DELTAPOS) return kNotHandled;
        deltas.push_back(reinterpret_cast<NMUPDOWN*>(lp)->iDelta);
        return refuse;
    };
    wt::Click(ud, {8, 3}); // upper half: up
    env.PumpUntilIdle();
    EXPECT_EQ(TextOf(edit), u"1,000");
    EXPECT_EQ(scrolls, (std::vector<std::pair<UINT, UINT>>{{SB_THUMBPOSITION, 1000}, {SB_ENDSCROLL, 1000}}));
    refuse = true;
    env.RunFor(1000);
    wt::Click(ud, {8, 3});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 1000);
    refuse = false;
    // What the user typed in the buddy is where the next step starts; the end of the range holds
    // without UDS_WRAP.
    SetWindowText(edit, u"1200");
    env.RunFor(1000);
    wt::Click(ud, {8, 3});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 1200);
    EXPECT_EQ(deltas, (std::vector<int>{1, 1, 1}));

    // Held down, an arrow steps again after half a second, then every tenth; the arrow keys in
    // the buddy step as well.
    SendMessage(ud, UDM_SETPOS32, 0, 10);
    deltas.clear();
    scrolls.clear();
    env.RunFor(1000);
    wt::MouseDown(ud, {8, 18}); // lower half: down
    env.PumpUntilIdle();
    env.RunFor(850);
    wt::MouseUp(ud, {8, 18});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5);
    EXPECT_EQ(deltas, (std::vector<int>{-1, -1, -1, -1, -1}));
    ASSERT_FALSE(scrolls.empty());
    EXPECT_EQ(scrolls.back(), (std::pair<UINT, UINT>{SB_ENDSCROLL, 5}));
    env.RunFor(500);
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 5) << "released: no more steps";
    // Held longer, the steps grow as the acceleration table says.
    const UDACCEL table[] = {{0, 1}, {1, 10}};
    EXPECT_TRUE(SendMessage(ud, UDM_SETACCEL, 2, reinterpret_cast<LPARAM>(table)));
    UDACCEL back[4] = {};
    EXPECT_EQ(SendMessage(ud, UDM_GETACCEL, 4, reinterpret_cast<LPARAM>(back)), 2);
    EXPECT_EQ(back[1].nInc, 10u);
    SendMessage(ud, UDM_SETPOS32, 0, 0);
    env.RunFor(1000);
    wt::MouseDown(ud, {8, 3});
    env.PumpUntilIdle();
    env.RunFor(1050); // the first step, repeats at 500, 600, ... 1000 (by 10 from one second on)
    wt::MouseUp(ud, {8, 3});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 1 + 5 + 10);
    SendMessage(ud, UDM_SETPOS32, 0, 5);

    SetFocus(edit);
    wt::KeyPress(VK_UP);
    wt::KeyPress(VK_UP);
    wt::KeyPress(VK_DOWN);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(ud, UDM_GETPOS32, 0, 0), 6);
    EXPECT_EQ(TextOf(edit), u"6");

    HWND wrap = p.Add(UPDOWN_CLASS, u"", UDS_WRAP, 122, {200, 10, 216, 32});
    SendMessage(wrap, UDM_SETRANGE32, 1, 3);
    SendMessage(wrap, UDM_SETPOS32, 0, 3);
    env.RunFor(1000);
    wt::Click(wrap, {8, 3});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(wrap, UDM_GETPOS32, 0, 0), 1);

    // An automatic buddy is the sibling made just before: the one above it in the z-order.
    HWND field = p.Add(WC_EDIT, u"", ES_NUMBER, 123, {10, 60, 110, 82});
    HWND autoUd = p.Add(UPDOWN_CLASS, u"", UDS_AUTOBUDDY | UDS_SETBUDDYINT | UDS_ALIGNRIGHT, 124, {0, 0, 16, 22});
    EXPECT_EQ(reinterpret_cast<HWND>(SendMessage(autoUd, UDM_GETBUDDY, 0, 0)), field);
}

TEST(Tab, SelectionByClickAndKeysCanBeRefused)
{
    wt::Environment env;
    Parent p;
    HWND tab = p.Add(WC_TABCONTROL, u"", 0, 130, {0, 0, 300, 200});
    for (const char16_t* t : {u"General", u"Advanced", u"Servers"}) {
        TCITEMW it{};
        it.mask = TCIF_TEXT;
        it.pszText = const_cast<LPWSTR>(t);
        SendMessage(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&it));
    }
    EXPECT_EQ(SendMessage(tab, TCM_GETITEMCOUNT, 0, 0), 3);
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 0);
    std::vector<UINT> codes;
    bool refuse = false;
    p.hook = [&](UINT msg, WPARAM, LPARAM lp) -> LRESULT {
        if (msg != WM_NOTIFY) return kNotHandled;
        codes.push_back(reinterpret_cast<NMHDR*>(lp)->code);
        return codes.back() == TCN_SELCHANGING && refuse;
    };
    RECT r;
    SendMessage(tab, TCM_GETITEMRECT, 2, reinterpret_cast<LPARAM>(&r));
    wt::Click(tab, {r.left + 3, r.top + 3});
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
    EXPECT_EQ(codes, (std::vector<UINT>{TCN_SELCHANGING, TCN_SELCHANGE}));
    refuse = true;
    wt::KeyPress(VK_LEFT);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 2);
    refuse = false;
    wt::KeyPress(VK_LEFT);
    env.PumpUntilIdle();
    EXPECT_EQ(SendMessage(tab, TCM_GETCURSEL, 0, 0), 1);
    // Programmatic selection is silent.
    codes.clear();
    EXPECT_EQ(SendMessage(tab, TCM_SETCURSEL, 0, 0), 1);
    EXPECT_TRUE(codes.empty());
    RECT display{0, 0, 300, 200};
    SendMessage(tab, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&display));
    EXPECT_GT(display.top, r.bottom - 1) << "the display area starts below the tabs";
}

TEST(Progress, VerticalColoursAndAMarqueeThatKeepsThePosition)
{
    wt::Environment env;
    Parent p;
    HWND pb = p.Add(PROGRESS_CLASS, u"", PBS_VERTICAL, 81, {10, 10, 30, 110});
    SendMessage(pb, PBM_SETPOS, 25, 0);
    EXPECT_EQ(SendMessage(pb, PBM_SETBARCOLOR, 0, RGB(0, 128, 0)), static_cast<LRESULT>(CLR_DEFAULT));
    SendMessage(pb, PBM_SETBKCOLOR, 0, RGB(255, 255, 255));
    EXPECT_EQ(SendMessage(pb, PBM_GETBARCOLOR, 0, 0), static_cast<LRESULT>(RGB(0, 128, 0)));
    EXPECT_EQ(SendMessage(pb, PBM_GETSTEP, 0, 0), 10);
    UpdateWindow(pb);
    auto shot = wt::Screenshot(pb, true);
    EXPECT_EQ(shot.Pixel(10, 90), RGB(0, 128, 0)) << "filled from the bottom";
    EXPECT_EQ(shot.Pixel(10, 10), RGB(255, 255, 255));
    SendMessage(pb, PBM_SETMARQUEE, TRUE, 30);
    env.RunFor(300);
    SendMessage(pb, PBM_SETMARQUEE, FALSE, 0);
    EXPECT_EQ(SendMessage(pb, PBM_GETPOS, 0, 0), 25) << "the moving block is not the position";
}

TEST(Tab, ImagesWidenTheirTabsAndHitTestingTellsThemApart)
{
    wt::Environment env;
    Parent p;
    HWND tab = p.Add(WC_TABCONTROL, u"", 0, 131, {0, 0, 300, 200});
    for (const char16_t* t : {u"Code", u"Design"}) {
        TCITEMW it{};
        it.mask = TCIF_TEXT | TCIF_IMAGE;
        it.pszText = const_cast<LPWSTR>(t);
        it.iImage = 0;
        SendMessage(tab, TCM_INSERTITEMW, 99, reinterpret_cast<LPARAM>(&it));
    }
    RECT plain{};
    SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&plain));
    HIMAGELIST list = ImageList_Create(16, 16, ILC_COLOR32, 1, 0);
    ImageList_SetImageCount(list, 1);
    EXPECT_EQ(SendMessage(tab, TCM_SETIMAGELIST, 0, reinterpret_cast<LPARAM>(list)), 0);
    EXPECT_EQ(reinterpret_cast<HIMAGELIST>(SendMessage(tab, TCM_GETIMAGELIST, 0, 0)), list);
    RECT withImage{};
    SendMessage(tab, TCM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&withImage));
    EXPECT_EQ(withImage.right - withImage.left, plain.right - plain.left + 16 + 3);

    RECT second{};
    SendMessage(tab, TCM_GETITEMRECT, 1, reinterpret_cast<LPARAM>(&second));
    struct Case {
        POINT pt;
        LRESULT index;
        UINT flags;
    };
    const Case cases[] = {
        {{withImage.left + 8, withImage.top + 5}, 0, TCHT_ONITEMICON},
        {{withImage.right - 4, withImage.top + 5}, 0, TCHT_ONITEMLABEL},
        {{second.left + 30, second.top + 5}, 1, TCHT_ONITEMLABEL},
        {{250, 150}, -1, TCHT_NOWHERE},
    };
    for (const Case& c : cases) {
        TCHITTESTINFO info{c.pt, 0};
        EXPECT_EQ(SendMessage(tab, TCM_HITTEST, 0, reinterpret_cast<LPARAM>(&info)), c.index) << c.pt.x << "," << c.pt.y;
        EXPECT_EQ(info.flags, c.flags) << c.pt.x << "," << c.pt.y;
    }
    SendMessage(tab, TCM_SETIMAGELIST, 0, 0);
    ImageList_Destroy(list);
}
