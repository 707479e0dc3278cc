// Popups on screen: submenus opened and closed by mouse and keys, owner-draw items, and scripted
// choices from inside submenus.
#include "TestApp.h"
#include "win/Controls.h"

#include <algorithm>
#include <functional>

namespace {

constexpr UINT kOpen = 2001, kClose = 2003, kOne = 2101, kTwo = 2102, kDeep = 2201;

// Records what a menu tells its owner; 'react' lets a test answer a message with more input,
// as a user looking at the screen would.
class Owner : public CWnd {
public:
    struct Note {
        UINT message;
        WPARAM wParam;
        LPARAM lParam;
    };
    std::vector<Note> notes;
    std::function<void(UINT, WPARAM, LPARAM)> react;
    std::function<LRESULT(UINT, WPARAM, LPARAM)> ownerDraw;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP || message == WM_MENUSELECT || message == WM_COMMAND)
            notes.push_back(Note{message, wParam, lParam});
        if ((message == WM_MEASUREITEM || message == WM_DRAWITEM) && ownerDraw) return ownerDraw(message, wParam, lParam);
        if (react) react(message, wParam, lParam);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    std::vector<std::pair<HMENU, UINT>> Inits() const
    {
        std::vector<std::pair<HMENU, UINT>> out;
        for (const Note& n : notes)
            if (n.message == WM_INITMENUPOPUP) out.emplace_back(reinterpret_cast<HMENU>(n.wParam), LOWORD(n.lParam));
        return out;
    }
    // WM_MENUSELECT as (item, flags) pairs, for items of 'menu'.
    std::vector<std::pair<UINT, UINT>> Selects(HMENU menu) const
    {
        std::vector<std::pair<UINT, UINT>> out;
        for (const Note& n : notes)
            if (n.message == WM_MENUSELECT && reinterpret_cast<HMENU>(n.lParam) == menu)
                out.emplace_back(LOWORD(n.wParam), HIWORD(n.wParam));
        return out;
    }
};

struct Cascade {
    HMENU top = CreatePopupMenu();
    HMENU recent = CreatePopupMenu();
    HMENU more = CreatePopupMenu();
    Cascade()
    {
        AppendMenu(more, MF_STRING, kDeep, u"&Deep");
        AppendMenu(recent, MF_STRING, kOne, u"&One");
        AppendMenu(recent, MF_STRING | MF_GRAYED, kTwo, u"&Two");
        AppendMenu(recent, MF_POPUP, reinterpret_cast<UINT_PTR>(more), u"&More");
        AppendMenu(top, MF_STRING, kOpen, u"&Open");
        AppendMenu(top, MF_POPUP, reinterpret_cast<UINT_PTR>(recent), u"&Recent");
        AppendMenu(top, MF_STRING, kClose, u"&Close");
    }
    ~Cascade() { DestroyMenu(top); }
};

void Keys(std::initializer_list<int> keys)
{
    for (int vk : keys) {
        win::InjectKey(vk, true);
        win::InjectKey(vk, false);
    }
}

// Rows are 20 high and start 2 pixels inside a 1-pixel border.
POINT RowCentre(const RECT& popup, int row) { return POINT{popup.left + 30, popup.top + 3 + 20 * row + 10}; }

RECT PopupAt(POINT screen)
{
    RECT r{};
    ::GetWindowRect(::WindowFromPoint(screen), &r);
    return r;
}

} // namespace

TEST(MenuCascade, KeysOpenAndCloseSubmenusAndChooseFromAnyLevel)
{
    win::testing::Environment env;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    Cascade m;
    // Into Recent (Right selects its first item), down over the greyed one to More, into More,
    // then Left and Esc back out one level each, and Enter on a top-level command.
    Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_DOWN, VK_DOWN, VK_RIGHT, VK_LEFT, VK_ESCAPE, VK_DOWN, VK_RETURN});
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kClose));
    using Inits = std::vector<std::pair<HMENU, UINT>>;
    EXPECT_EQ(owner.Inits(), (Inits{{m.top, 0}, {m.recent, 1}, {m.more, 2}}));
    using Sel = std::vector<std::pair<UINT, UINT>>;
    // A submenu item is reported by position with MF_POPUP; commands by id.
    EXPECT_EQ(owner.Selects(m.top), (Sel{{kOpen, MF_HILITE}, {1, MF_POPUP | MF_HILITE}, {kClose, MF_HILITE},
                                         {kClose, MF_MOUSESELECT}}));
    EXPECT_EQ(owner.Selects(m.recent), (Sel{{kOne, MF_HILITE}, {kTwo, MF_GRAYED | MF_HILITE}, {2, MF_POPUP | MF_HILITE}}));
    EXPECT_EQ(owner.Selects(m.more), (Sel{{kDeep, MF_HILITE}}));
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().wParam, MAKEWPARAM(0, 0xFFFF)) << "closing ends the selection";
    EXPECT_EQ(FindWindow(u"WzMenuPopup", nullptr), nullptr) << "every level is gone";

    // A command two levels down arrives as WM_COMMAND; Enter opens a submenu as Right does.
    // Right on an item without a submenu and Enter on a greyed one do nothing.
    owner.notes.clear();
    Keys({VK_DOWN, VK_DOWN, VK_RETURN, VK_RIGHT, VK_DOWN, VK_RETURN, VK_DOWN, VK_RETURN, VK_RETURN});
    EXPECT_TRUE(TrackPopupMenu(m.top, 0, 100, 100, 0, owner.m_hWnd, nullptr));
    env.PumpUntilIdle();
    ASSERT_FALSE(owner.notes.empty());
    EXPECT_EQ(owner.notes.back().message, static_cast<UINT>(WM_COMMAND));
    EXPECT_EQ(owner.notes.back().wParam, MAKEWPARAM(kDeep, 0));

    // Esc in the first level cancels the whole menu.
    Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), 0);
    owner.DestroyWindow();
}

TEST(MenuCascade, PointerOpensSubmenusBesideTheirRowAndClicksChooseInside)
{
    win::testing::Environment env;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    Cascade m;
    const RECT top{100, 100, 0, 0};
    win::testing::Image moreShot;
    // Each submenu opens beside its row, its top 3 pixels above the row's: Recent beside
    // row 1 of the first level, More beside row 2 of Recent.
    auto recentRect = [&] { return RECT{PopupAt(RowCentre(top, 1)).right - 3, top.top + 20, 0, 0}; };
    auto moreRect = [&] { return RECT{PopupAt(RowCentre(recentRect(), 2)).right - 3, top.top + 20 + 40, 0, 0}; };
    owner.react = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_MENUSELECT || (HIWORD(wParam) & MF_MOUSESELECT)) return;
        HMENU menu = reinterpret_cast<HMENU>(lParam);
        UINT item = LOWORD(wParam);
        if (menu == m.top && item == kOpen) {
            win::InjectMouseMove(RowCentre(top, 1)); // and on to Recent again
        } else if (menu == m.top && item == 1) {
            // Recent is hot and about to open: point at its More.
            win::InjectMouseMove(RowCentre(recentRect(), 2));
        } else if (menu == m.recent && item == 2) {
            if (owner.Selects(m.recent).size() == 1) {
                // The first time, back to Open (which closes both submenus).
                win::InjectMouseMove(RowCentre(top, 0));
                return;
            }
            // More is about to open beside its row: click the one item there.
            POINT deep = RowCentre(moreRect(), 0);
            win::InjectMouseMove(deep);
            win::InjectMouseButton(VK_LBUTTON, true, deep);
            win::InjectMouseButton(VK_LBUTTON, false, deep);
        } else if (menu == m.more && item == kDeep && moreShot.Empty()) {
            // The parent row stays highlighted while its submenu is open.
            HWND recentPopup = ::WindowFromPoint(RowCentre(recentRect(), 2));
            ::UpdateWindow(recentPopup);
            moreShot = win::testing::Screenshot(recentPopup);
        }
    };
    win::InjectMouseMove(RowCentre(top, 1));
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, top.left, top.top, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kDeep));
    using Inits = std::vector<std::pair<HMENU, UINT>>;
    // Both submenus opened twice: pointing at Open closed them.
    EXPECT_EQ(owner.Inits(), (Inits{{m.top, 0}, {m.recent, 1}, {m.more, 2}, {m.recent, 1}, {m.more, 2}}));
    using Sel = std::vector<std::pair<UINT, UINT>>;
    EXPECT_EQ(owner.Selects(m.top), (Sel{{1, MF_POPUP | MF_HILITE}, {kOpen, MF_HILITE}, {1, MF_POPUP | MF_HILITE},
                                         {kDeep, MF_MOUSESELECT}}));
    ASSERT_FALSE(moreShot.Empty());
    EXPECT_EQ(moreShot.Pixel(20, 3 + 2 * 20 + 10), ::GetSysColor(COLOR_HIGHLIGHT));
    EXPECT_EQ(moreShot.Pixel(20, 3 + 10), ::GetSysColor(COLOR_MENU));
    EXPECT_EQ(FindWindow(u"WzMenuPopup", nullptr), nullptr);

    // A click on a greyed item inside a submenu chooses nothing; a click outside every level
    // cancels.
    owner.notes.clear();
    owner.react = [&](UINT message, WPARAM wParam, LPARAM lParam) {
        if (message != WM_MENUSELECT || reinterpret_cast<HMENU>(lParam) != m.top || LOWORD(wParam) != 1) return;
        RECT recent = recentRect();
        win::InjectMouseMove(RowCentre(recent, 1));
        win::InjectMouseButton(VK_LBUTTON, true, RowCentre(recent, 1));
        win::InjectMouseButton(VK_LBUTTON, false, RowCentre(recent, 1));
        win::InjectMouseButton(VK_LBUTTON, true, POINT{5, 5});
        win::InjectMouseButton(VK_LBUTTON, false, POINT{5, 5});
    };
    win::InjectMouseMove(RowCentre(top, 1));
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, top.left, top.top, 0, owner.m_hWnd, nullptr), 0);
    EXPECT_EQ(owner.Selects(m.recent), (std::vector<std::pair<UINT, UINT>>{{kTwo, MF_GRAYED | MF_HILITE}}));
    owner.DestroyWindow();
}

TEST(MenuCascade, OwnerDrawItemsAreMeasuredAndPaintedByTheOwner)
{
    win::testing::Environment env;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    HMENU m = CreatePopupMenu();
    AppendMenu(m, MF_OWNERDRAW, 3001, reinterpret_cast<LPCWSTR>(uintptr_t{0xAB}));
    AppendMenu(m, MF_SEPARATOR, 0, nullptr);
    AppendMenu(m, MF_OWNERDRAW | MF_GRAYED | MF_CHECKED, 3002, reinterpret_cast<LPCWSTR>(uintptr_t{0xCD}));
    AppendMenu(m, MF_STRING, 3003, u"Text");
    std::vector<std::pair<UINT, ULONG_PTR>> measured;
    struct Drawn {
        UINT id, state, type;
        HWND item;
        ULONG_PTR data;
    };
    std::vector<Drawn> drawn;
    owner.ownerDraw = [&](UINT message, WPARAM wParam, LPARAM lParam) -> LRESULT {
        EXPECT_EQ(wParam, 0u) << "menus have no control id";
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            EXPECT_EQ(mis->CtlType, ODT_MENU);
            measured.emplace_back(mis->itemID, mis->itemData);
            mis->itemWidth = 150;
            mis->itemHeight = 30;
            return TRUE;
        }
        auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
        drawn.push_back(Drawn{dis->itemID, dis->itemState, dis->CtlType, dis->hwndItem, dis->itemData});
        COLORREF c = (dis->itemState & ODS_GRAYED) ? RGB(0, 0, 255) : (dis->itemState & ODS_SELECTED) ? RGB(255, 0, 0) : RGB(0, 255, 0);
        HBRUSH b = ::CreateSolidBrush(c);
        ::FillRect(dis->hDC, &dis->rcItem, b);
        ::DeleteObject(b);
        return TRUE;
    };
    win::testing::Image shot;
    owner.react = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_MENUSELECT && LOWORD(wParam) == 3001 && shot.Empty()) {
            HWND popup = ::FindWindow(u"WzMenuPopup", nullptr);
            ::UpdateWindow(popup);
            shot = win::testing::Screenshot(popup);
        }
    };
    Keys({VK_DOWN, VK_RETURN});
    EXPECT_EQ(TrackPopupMenu(m, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), 3001);
    EXPECT_EQ(measured, (std::vector<std::pair<UINT, ULONG_PTR>>{{3001, 0xAB}, {3002, 0xCD}}));
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn[0].type, ODT_MENU);
    EXPECT_EQ(drawn[0].item, reinterpret_cast<HWND>(m));
    bool selectedDrawn = false, greyChecked = false;
    for (const Drawn& d : drawn) {
        if (d.id == 3001 && d.data == 0xAB && (d.state & ODS_SELECTED)) selectedDrawn = true;
        if (d.id == 3002 && d.data == 0xCD && (d.state & ODS_GRAYED) && (d.state & ODS_CHECKED)) greyChecked = true;
    }
    EXPECT_TRUE(selectedDrawn);
    EXPECT_TRUE(greyChecked);
    // Rows take the measured size: 30 high, and as wide as the widest measure.
    ASSERT_FALSE(shot.Empty());
    EXPECT_EQ(shot.Pixel(3 + 140, 3 + 15), RGB(255, 0, 0)) << "the highlighted owner-draw row";
    EXPECT_EQ(shot.Pixel(3, 3 + 30 + 7 + 15), RGB(0, 0, 255)) << "the greyed one, below the separator";
    EXPECT_EQ(shot.Pixel(3, 3 + 30 + 7 + 30 + 10), ::GetSysColor(COLOR_MENU)) << "the plain row draws itself";
    EXPECT_GE(shot.width, 150 + 6);
    DestroyMenu(m);
    owner.DestroyWindow();
}

TEST(MenuCascade, ScriptedChoiceInsideASubmenuRunsThatSubmenusUpdates)
{
    win::testing::Environment env;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    Cascade m;
    bool disableDeep = false;
    owner.react = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message == WM_INITMENUPOPUP && reinterpret_cast<HMENU>(wParam) == m.more)
            EnableMenuItem(m.more, kDeep, MF_BYCOMMAND | (disableDeep ? MF_GRAYED : MF_ENABLED));
    };
    SetMenuDriver([&](HMENU, HWND) { return kDeep; });
    using Inits = std::vector<std::pair<HMENU, UINT>>;
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kDeep));
    EXPECT_EQ(owner.Inits(), (Inits{{m.top, 0}, {m.recent, 1}, {m.more, 2}}));
    // The submenu's own update handler greys the command: nothing is chosen.
    disableDeep = true;
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), 0);
    // A command in the first level opens no submenu.
    owner.notes.clear();
    SetMenuDriver([&](HMENU, HWND) { return kOpen; });
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 0, 0, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kOpen));
    EXPECT_EQ(owner.Inits(), (Inits{{m.top, 0}}));
    SetMenuDriver(nullptr);
    owner.DestroyWindow();
}

TEST(MenuCascade, MnemonicsTakeOrOpenTheirItem)
{
    win::testing::Environment env;
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    Cascade m;
    // R opens Recent, M opens More, D takes Deep; O in the first level takes Open at once.
    Keys({'R', 'M', 'D'});
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kDeep));
    Keys({'O'});
    EXPECT_EQ(TrackPopupMenu(m.top, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), static_cast<BOOL>(kOpen));
    // A mnemonic shared by several items only moves along them; a greyed item is not taken.
    HMENU shared = CreatePopupMenu();
    AppendMenu(shared, MF_STRING, 1, u"&Save");
    AppendMenu(shared, MF_STRING, 2, u"&Send");
    AppendMenu(shared, MF_STRING | MF_GRAYED, 3, u"&Quit");
    Keys({'S', 'S', 'Q', VK_UP, VK_RETURN});
    EXPECT_EQ(TrackPopupMenu(shared, TPM_RETURNCMD, 100, 100, 0, owner.m_hWnd, nullptr), 2);
    DestroyMenu(shared);
    owner.DestroyWindow();
}

TEST(MenuCascade, PopupsAlignAndStayOnTheMonitor)
{
    win::testing::Environment env; // one 1920x1080 monitor
    Owner owner;
    ASSERT_TRUE(owner.CreateEx(0, nullptr, u"", WS_POPUP | WS_VISIBLE, 0, 0, 50, 50, nullptr, nullptr));
    Cascade m;
    auto popupRect = [] {
        RECT r{};
        ::GetWindowRect(::FindWindow(u"WzMenuPopup", nullptr), &r);
        return r;
    };
    RECT seen{};
    owner.react = [&](UINT message, WPARAM, LPARAM) {
        if (message == WM_MENUSELECT && seen.right == 0) seen = popupRect();
    };
    Keys({VK_DOWN, VK_ESCAPE});
    TrackPopupMenu(m.top, TPM_RETURNCMD | TPM_RIGHTALIGN, 300, 1070, 0, owner.m_hWnd, nullptr);
    EXPECT_EQ(seen.right, 300) << "the right edge at x";
    EXPECT_EQ(seen.bottom, 1080) << "moved up to fit";
    seen = RECT{};
    Keys({VK_DOWN, VK_ESCAPE});
    TrackPopupMenu(m.top, TPM_RETURNCMD | TPM_CENTERALIGN, 300, 100, 0, owner.m_hWnd, nullptr);
    EXPECT_EQ((seen.left + seen.right) / 2, 300);

    // Near the right edge the popup moves left, and its submenu opens on the left side.
    RECT topRect{}, subRect{};
    owner.react = [&](UINT message, WPARAM wParam, LPARAM) {
        if (message != WM_MENUSELECT || LOWORD(wParam) != kOne) return;
        topRect = RECT{};
        ::GetWindowRect(::WindowFromPoint(POINT{1915, 100 + 13}), &topRect);
        HWND sub = ::WindowFromPoint(POINT{topRect.left - 5, topRect.top + 20 + 13});
        ::GetWindowRect(sub, &subRect);
    };
    Keys({VK_DOWN, VK_DOWN, VK_RIGHT, VK_ESCAPE, VK_ESCAPE});
    TrackPopupMenu(m.top, TPM_RETURNCMD, 1900, 100, 0, owner.m_hWnd, nullptr);
    EXPECT_EQ(topRect.right, 1920);
    EXPECT_EQ(subRect.right, topRect.left + 3);
    EXPECT_EQ(subRect.top, topRect.top + 20);
    owner.DestroyWindow();
}

namespace {
class BarFrame : public CFrameWnd {
public:
    std::vector<ULONG_PTR> drawnData;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_MEASUREITEM) {
            auto* mis = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
            mis->itemWidth = mis->itemData == 0x77 ? 50 : 0;
            return TRUE;
        }
        if (message == WM_DRAWITEM) {
            auto* dis = reinterpret_cast<DRAWITEMSTRUCT*>(lParam);
            drawnData.push_back(dis->itemData);
            HBRUSH b = ::CreateSolidBrush(RGB(255, 0, 0));
            ::FillRect(dis->hDC, &dis->rcItem, b);
            ::DeleteObject(b);
            return TRUE;
        }
        return CFrameWnd::WindowProc(message, wParam, lParam);
    }
};
} // namespace

TEST(MenuCascade, OwnerDrawItemsOnTheMenuBar)
{
    win::testing::Environment env;
    auto* frame = new BarFrame; // deletes itself when destroyed
    ASSERT_TRUE(frame->Create(nullptr, u"Bar", WS_OVERLAPPEDWINDOW | WS_VISIBLE, RECT{0, 0, 400, 300}));
    HMENU bar = CreateMenu();
    HMENU file = CreatePopupMenu();
    AppendMenu(file, MF_STRING, 1, u"&New");
    AppendMenu(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(file), u"&File");
    AppendMenu(bar, MF_OWNERDRAW, 2, reinterpret_cast<LPCWSTR>(uintptr_t{0x77}));
    ASSERT_TRUE(SetMenu(frame->m_hWnd, bar));
    env.PumpUntilIdle();
    RECT fileRect{}, drawn{};
    ASSERT_TRUE(GetMenuItemRect(frame->m_hWnd, bar, 0, &fileRect));
    ASSERT_TRUE(GetMenuItemRect(frame->m_hWnd, bar, 1, &drawn));
    EXPECT_EQ(drawn.left, fileRect.right);
    EXPECT_EQ(drawn.right - drawn.left, 50) << "as wide as the owner measured";
    ::RedrawWindow(frame->m_hWnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE | RDW_UPDATENOW);
    EXPECT_NE(std::find(frame->drawnData.begin(), frame->drawnData.end(), ULONG_PTR{0x77}), frame->drawnData.end());
    RECT wr{};
    ::GetWindowRect(frame->m_hWnd, &wr);
    auto shot = win::testing::Screenshot(frame->m_hWnd);
    EXPECT_EQ(shot.Pixel(drawn.left - wr.left + 25, (drawn.top + drawn.bottom) / 2 - wr.top), RGB(255, 0, 0));
    EXPECT_NE(shot.Pixel(fileRect.left - wr.left + 2, (fileRect.top + fileRect.bottom) / 2 - wr.top), RGB(255, 0, 0));
    frame->DestroyWindow();
    DestroyMenu(bar);
}
