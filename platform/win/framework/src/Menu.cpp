#include "winfw/Menu.h"

#include "resources/ResourceLoader.h"
#include "win/Controls.h"
#include "winfw/Wnd.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

struct Item {
    UINT flags = 0; // MF_* type and state bits
    UINT id = 0;
    HMENU popup = nullptr;
    std::u16string text;
    ULONG_PTR data = 0;
};

struct Menu {
    bool popup = false;
    std::vector<Item> items;
};

struct Accel {
    std::vector<ACCEL> entries;
};

struct Store {
    std::mutex m;
    std::unordered_map<HMENU, std::unique_ptr<Menu>> menus;
    std::unordered_map<HACCEL, std::unique_ptr<Accel>> accels;
    std::unordered_map<HWND, HMENU> bars;
    uintptr_t next = 0x10000;
    MenuDriver driver;
};

Store& S()
{
    static Store s;
    return s;
}

Menu* Find(HMENU h)
{
    auto it = S().menus.find(h);
    return it == S().menus.end() ? nullptr : it->second.get();
}

// The item an (item, flags) pair names: by position, or by command id searched depth first
// through submenus. Returns the menu that holds it and its index.
bool Locate(HMENU h, UINT item, UINT flags, Menu*& owner, size_t& index)
{
    Menu* m = Find(h);
    if (!m) return false;
    if (flags & MF_BYPOSITION) {
        if (item >= m->items.size()) return false;
        owner = m;
        index = item;
        return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        if (it.popup) {
            if (Locate(it.popup, item, flags, owner, index)) return true;
        } else if (!(it.flags & MF_SEPARATOR) && it.id == item) {
            owner = m;
            index = i;
            return true;
        }
    }
    return false;
}

HMENU NewMenu(bool popup)
{
    Store& s = S();
    s.next += 0x10;
    HMENU h = reinterpret_cast<HMENU>(s.next);
    auto m = std::make_unique<Menu>();
    m->popup = popup;
    s.menus.emplace(h, std::move(m));
    return h;
}

void DestroyLocked(HMENU h)
{
    auto it = S().menus.find(h);
    if (it == S().menus.end()) return;
    std::unique_ptr<Menu> m = std::move(it->second);
    S().menus.erase(it);
    for (Item& i : m->items)
        if (i.popup) DestroyLocked(i.popup);
}

Item MakeItem(UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    Item it;
    it.flags = flags & ~(MF_BYPOSITION);
    if (flags & MF_POPUP) it.popup = reinterpret_cast<HMENU>(idOrPopup);
    else it.id = static_cast<UINT>(idOrPopup);
    if (!(flags & (MF_SEPARATOR | MF_OWNERDRAW)) && text) it.text = text;
    if (flags & MF_OWNERDRAW) it.data = reinterpret_cast<ULONG_PTR>(text);
    return it;
}

thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_tempMenus;

} // namespace

HMENU CreateMenu()
{
    std::lock_guard lock(S().m);
    return NewMenu(false);
}

HMENU CreatePopupMenu()
{
    std::lock_guard lock(S().m);
    return NewMenu(true);
}

BOOL DestroyMenu(HMENU menu)
{
    std::lock_guard lock(S().m);
    if (!Find(menu)) return FALSE;
    DestroyLocked(menu);
    for (auto it = S().bars.begin(); it != S().bars.end();) {
        if (it->second == menu) it = S().bars.erase(it);
        else ++it;
    }
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    std::lock_guard lock(S().m);
    return Find(menu) != nullptr;
}

BOOL AppendMenu(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    m->items.push_back(MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL InsertMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    size_t at = m->items.size();
    if (flags & MF_BYPOSITION) {
        if (position < m->items.size()) at = position; // past the end appends
    } else {
        Menu* owner = nullptr;
        size_t index = 0;
        if (!Locate(menu, position, flags, owner, index)) return FALSE;
        owner->items.insert(owner->items.begin() + static_cast<ptrdiff_t>(index), MakeItem(flags, idOrPopup, text));
        return TRUE;
    }
    m->items.insert(m->items.begin() + static_cast<ptrdiff_t>(at), MakeItem(flags, idOrPopup, text));
    return TRUE;
}

BOOL ModifyMenu(HMENU menu, UINT position, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, position, flags, owner, index)) return FALSE;
    Item& it = owner->items[index];
    Item next = MakeItem(flags, idOrPopup, text);
    // Replacing a submenu by a plain item destroys the old submenu, as the system does.
    if (it.popup && it.popup != next.popup) DestroyLocked(it.popup);
    next.data = (flags & MF_OWNERDRAW) ? next.data : it.data;
    it = next;
    return TRUE;
}

BOOL RemoveMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, position, flags, owner, index)) return FALSE;
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    return TRUE;
}

BOOL DeleteMenu(HMENU menu, UINT position, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, position, flags, owner, index)) return FALSE;
    HMENU sub = owner->items[index].popup;
    owner->items.erase(owner->items.begin() + static_cast<ptrdiff_t>(index));
    if (sub) DestroyLocked(sub);
    return TRUE;
}

int GetMenuItemCount(HMENU menu)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    return m ? static_cast<int>(m->items.size()) : -1;
}

UINT GetMenuItemID(HMENU menu, int pos)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return 0xFFFFFFFFu;
    const Item& it = m->items[static_cast<size_t>(pos)];
    if (it.popup) return 0xFFFFFFFFu;
    return (it.flags & MF_SEPARATOR) ? 0 : it.id;
}

HMENU GetSubMenu(HMENU menu, int pos)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m || pos < 0 || static_cast<size_t>(pos) >= m->items.size()) return nullptr;
    return m->items[static_cast<size_t>(pos)].popup;
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, flags, owner, index)) return 0xFFFFFFFFu;
    const Item& it = owner->items[index];
    UINT state = it.flags & ~MF_POPUP;
    if (it.popup) {
        // A submenu reports its item count in the high byte, as the system does.
        Menu* sub = Find(it.popup);
        state = (state & 0xFF) | MF_POPUP | (static_cast<UINT>(sub ? sub->items.size() : 0) << 8);
    }
    return state;
}

int GetMenuString(HMENU menu, UINT item, LPWSTR buffer, int maxCount, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, flags, owner, index)) return 0;
    const std::u16string& text = owner->items[index].text;
    if (!buffer || maxCount <= 0) return static_cast<int>(text.size());
    size_t n = std::min(text.size(), static_cast<size_t>(maxCount - 1));
    text.copy(buffer, n);
    buffer[n] = u'\0';
    return static_cast<int>(n);
}

UINT EnableMenuItem(HMENU menu, UINT item, UINT enable)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, enable, owner, index)) return 0xFFFFFFFFu;
    Item& it = owner->items[index];
    UINT old = it.flags & (MF_GRAYED | MF_DISABLED);
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (enable & (MF_GRAYED | MF_DISABLED));
    return old;
}

DWORD CheckMenuItem(HMENU menu, UINT item, UINT check)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, check, owner, index)) return 0xFFFFFFFFu;
    Item& it = owner->items[index];
    DWORD old = it.flags & MF_CHECKED;
    it.flags = (it.flags & ~MF_CHECKED) | (check & MF_CHECKED);
    return old;
}

BOOL CheckMenuRadioItem(HMENU menu, UINT first, UINT last, UINT check, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    bool found = false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        Item& it = m->items[i];
        UINT key = (flags & MF_BYPOSITION) ? static_cast<UINT>(i) : it.id;
        if (key < first || key > last || it.popup || (it.flags & MF_SEPARATOR)) continue;
        if (key == check) {
            it.flags |= MF_CHECKED | MFT_RADIOCHECK;
            found = true;
        } else {
            it.flags &= ~MF_CHECKED;
        }
    }
    return found;
}

BOOL SetMenuDefaultItem(HMENU menu, UINT item, UINT byPosition)
{
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m) return FALSE;
    for (Item& it : m->items) it.flags &= ~MF_DEFAULT;
    if (item == 0xFFFFFFFFu) return TRUE;
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, byPosition ? MF_BYPOSITION : 0, owner, index) || owner != m) return FALSE;
    m->items[index].flags |= MF_DEFAULT;
    return TRUE;
}

ULONG_PTR GetMenuItemData(HMENU menu, UINT item, UINT flags)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    return Locate(menu, item, flags, owner, index) ? owner->items[index].data : 0;
}

BOOL SetMenuItemData(HMENU menu, UINT item, UINT flags, ULONG_PTR data)
{
    std::lock_guard lock(S().m);
    Menu* owner = nullptr;
    size_t index = 0;
    if (!Locate(menu, item, flags, owner, index)) return FALSE;
    owner->items[index].data = data;
    return TRUE;
}

HMENU GetMenu(HWND hwnd)
{
    std::lock_guard lock(S().m);
    auto it = S().bars.find(hwnd);
    if (it == S().bars.end()) return nullptr;
    if (!::IsWindow(hwnd)) {
        S().bars.erase(it);
        return nullptr;
    }
    return it->second;
}

BOOL SetMenu(HWND hwnd, HMENU menu)
{
    if (!::IsWindow(hwnd)) return FALSE;
    if (::GetWindowLongPtr(hwnd, GWL_STYLE) & WS_CHILD) return FALSE; // child windows have no bar
    {
        std::lock_guard lock(S().m);
        if (menu && !Find(menu)) return FALSE;
        if (menu) S().bars[hwnd] = menu;
        else S().bars.erase(hwnd);
    }
    return DrawMenuBar(hwnd);
}

BOOL DrawMenuBar(HWND hwnd)
{
    if (!::IsWindow(hwnd)) return FALSE;
    // The band may have appeared or gone: the frame recomputes its client area and repaints.
    ::SetWindowPos(hwnd, nullptr, 0, 0, 0, 0,
                   SWP_FRAMECHANGED | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    ::RedrawWindow(hwnd, nullptr, nullptr, RDW_FRAME | RDW_INVALIDATE);
    return TRUE;
}

BOOL GetMenuItemRect(HWND hwnd, HMENU menu, UINT item, LPRECT rc)
{
    if (!rc) return FALSE;
    std::vector<RECT> rects = wz::MenuBarItemRects(hwnd, menu);
    if (item >= rects.size()) return FALSE;
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    *rc = rects[item];
    ::OffsetRect(rc, wr.left, wr.top);
    return TRUE;
}

namespace wz {

int MenuBarHeight() { return ::GetSystemMetrics(SM_CYMENU); }

static std::u16string Visible(const std::u16string& text)
{
    // What the bar shows: no mnemonic markers, nothing after a tab.
    std::u16string out;
    for (size_t i = 0; i < text.size() && text[i] != u'\t'; ++i) {
        if (text[i] == u'&') {
            if (i + 1 < text.size() && text[i + 1] == u'&') out += u'&';
            ++i;
            if (i < text.size() && text[i] != u'&') out += text[i];
            continue;
        }
        out += text[i];
    }
    return out;
}

std::vector<RECT> MenuBarItemRects(HWND hwnd, HMENU menu)
{
    std::vector<RECT> rects;
    std::vector<Item> items;
    {
        std::lock_guard lock(S().m);
        Menu* m = Find(menu);
        if (!m) return rects;
        items = m->items;
    }
    RECT wr{}, cr{};
    ::GetWindowRect(hwnd, &wr);
    ::GetClientRect(hwnd, &cr);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    int left = origin.x - wr.left;
    int bottom = origin.y - wr.top;
    int top = bottom - MenuBarHeight();
    HDC dc = ::GetDC(hwnd);
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    int x = left;
    for (const Item& it : items) {
        int w = 0;
        if (it.flags & MF_OWNERDRAW) {
            // The owner says how wide its item is; the band's height is the bar's own.
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = it.popup ? 0xFFFFFFFFu : it.id;
            mis.itemHeight = static_cast<UINT>(MenuBarHeight());
            mis.itemData = it.data;
            ::SendMessage(hwnd, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            w = static_cast<int>(std::min(mis.itemWidth, 4096u));
        } else {
            std::u16string t = Visible(it.text);
            SIZE size{};
            ::GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
            w = size.cx + 16;
        }
        rects.push_back(RECT{x, top, x + w, bottom});
        x += w;
    }
    ::ReleaseDC(hwnd, dc);
    return rects;
}

void DrawMenuBarBand(HWND hwnd, HMENU menu)
{
    std::vector<RECT> rects = MenuBarItemRects(hwnd, menu);
    std::vector<Item> items;
    {
        std::lock_guard lock(S().m);
        Menu* m = Find(menu);
        if (!m) return;
        items = m->items;
    }
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    POINT origin{0, 0};
    ::ClientToScreen(hwnd, &origin);
    RECT cr{};
    ::GetClientRect(hwnd, &cr);
    int left = origin.x - wr.left;
    int bottom = origin.y - wr.top;
    RECT band{left, bottom - MenuBarHeight(), left + cr.right, bottom};
    HDC dc = ::GetWindowDC(hwnd);
    ::FillRect(dc, &band, ::GetSysColorBrush(COLOR_MENU));
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < items.size() && i < rects.size(); ++i) {
        const Item& it = items[i];
        RECT r = rects[i];
        if (it.flags & MF_OWNERDRAW) {
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemID = it.popup ? 0xFFFFFFFFu : it.id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = (it.flags & MF_GRAYED ? ODS_GRAYED : 0) | (it.flags & MF_DISABLED ? ODS_DISABLED : 0);
            dis.hwndItem = reinterpret_cast<HWND>(menu);
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = it.data;
            int saved = ::SaveDC(dc);
            ::SendMessage(hwnd, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            ::RestoreDC(dc, saved);
            continue;
        }
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        ::SetTextColor(dc, ::GetSysColor(grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT));
        std::u16string text = Visible(it.text);
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    }
    ::ReleaseDC(hwnd, dc);
}

int MenuBarItemFromMnemonic(HMENU menu, char16_t ch)
{
    auto lower = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    std::lock_guard lock(S().m);
    Menu* m = Find(menu);
    if (!m) return -1;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const std::u16string& t = m->items[i].text;
        for (size_t k = 0; k + 1 < t.size(); ++k) {
            if (t[k] != u'&') continue;
            if (t[k + 1] == u'&') {
                ++k;
                continue;
            }
            if (lower(t[k + 1]) == lower(ch)) return static_cast<int>(i);
            break;
        }
    }
    return -1;
}

int MenuBarItemFromPoint(HWND hwnd, HMENU menu, POINT screen)
{
    RECT wr{};
    ::GetWindowRect(hwnd, &wr);
    POINT p{screen.x - wr.left, screen.y - wr.top};
    std::vector<RECT> rects = MenuBarItemRects(hwnd, menu);
    for (size_t i = 0; i < rects.size(); ++i)
        if (::PtInRect(&rects[i], p)) return static_cast<int>(i);
    return -1;
}

} // namespace wz

void SetMenuDriver(MenuDriver driver)
{
    std::lock_guard lock(S().m);
    S().driver = std::move(driver);
}

namespace wz {
namespace {

// The on-screen popups: a top-most window per open level listing its items, tracked on our own
// loop with the mouse captured by the first. A submenu opens beside the row that holds it;
// separators are thin rows; owner-draw rows take the size the owner measures.
struct PopupState {
    HMENU menu = nullptr;
    HWND owner = nullptr;
    HWND wnd = nullptr;
    int hot = -1;
    std::vector<RECT> rows;
    std::vector<Item> items;
};

constexpr int kRowHeight = 20;
constexpr int kSeparatorHeight = 7;
constexpr int kArrowWidth = 16;

UINT OwnerDrawState(const Item& it, bool hot)
{
    UINT state = 0;
    if (hot) state |= ODS_SELECTED;
    if (it.flags & MF_GRAYED) state |= ODS_GRAYED;
    if (it.flags & MF_DISABLED) state |= ODS_DISABLED;
    if (it.flags & MF_CHECKED) state |= ODS_CHECKED;
    if (it.flags & MF_DEFAULT) state |= ODS_DEFAULT;
    return state;
}

void PaintPopup(PopupState& st, HDC dc, HWND hwnd)
{
    RECT rc;
    ::GetClientRect(hwnd, &rc);
    ::FillRect(dc, &rc, ::GetSysColorBrush(COLOR_MENU));
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    ::SetBkMode(dc, TRANSPARENT);
    for (size_t i = 0; i < st.items.size(); ++i) {
        const Item& it = st.items[i];
        RECT r = st.rows[i];
        if (it.flags & MF_SEPARATOR) {
            RECT line{r.left + 2, (r.top + r.bottom) / 2, r.right - 2, (r.top + r.bottom) / 2 + 1};
            ::FillRect(dc, &line, ::GetSysColorBrush(COLOR_BTNSHADOW));
            continue;
        }
        bool grey = (it.flags & (MF_GRAYED | MF_DISABLED)) != 0;
        bool hot = static_cast<int>(i) == st.hot;
        if (it.flags & MF_OWNERDRAW) {
            // The owner paints the whole row; the DC is left as it found it for the next row.
            DRAWITEMSTRUCT dis{};
            dis.CtlType = ODT_MENU;
            dis.itemID = it.popup ? 0xFFFFFFFFu : it.id;
            dis.itemAction = ODA_DRAWENTIRE;
            dis.itemState = OwnerDrawState(it, hot);
            dis.hwndItem = reinterpret_cast<HWND>(st.menu);
            dis.hDC = dc;
            dis.rcItem = r;
            dis.itemData = it.data;
            int saved = ::SaveDC(dc);
            ::SendMessage(st.owner, WM_DRAWITEM, 0, reinterpret_cast<LPARAM>(&dis));
            ::RestoreDC(dc, saved);
            continue;
        }
        hot = hot && !grey;
        if (hot) ::FillRect(dc, &r, ::GetSysColorBrush(COLOR_HIGHLIGHT));
        COLORREF ink = ::GetSysColor(hot ? COLOR_HIGHLIGHTTEXT : grey ? COLOR_GRAYTEXT : COLOR_MENUTEXT);
        ::SetTextColor(dc, ink);
        if (it.flags & MF_CHECKED) {
            RECT mark{r.left + 6, r.top + 7, r.left + 12, r.top + 13};
            ::FillRect(dc, &mark, ::GetSysColorBrush(hot ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT));
        }
        std::u16string text = Visible(it.text);
        RECT tr{r.left + 20, r.top, r.right - 8, r.bottom};
        ::DrawText(dc, text.c_str(), static_cast<int>(text.size()), &tr, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        size_t tab = it.text.find(u'\t');
        if (tab != std::u16string::npos) {
            std::u16string keys = it.text.substr(tab + 1);
            ::DrawText(dc, keys.c_str(), static_cast<int>(keys.size()), &tr, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
        }
        if (it.popup) {
            // The submenu arrow: a small right-pointing wedge at the row's end.
            HBRUSH brush = ::CreateSolidBrush(ink);
            int cy = (r.top + r.bottom) / 2;
            for (int k = 0; k < 4; ++k) {
                RECT slice{r.right - 12 + k, cy - 3 + k, r.right - 11 + k, cy + 4 - k};
                ::FillRect(dc, &slice, brush);
            }
            ::DeleteObject(brush);
        }
    }
}

LRESULT PopupProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam)
{
    auto* st = reinterpret_cast<PopupState*>(::GetWindowLongPtr(hwnd, GWLP_USERDATA));
    if (msg == WM_PAINT && st) {
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(hwnd, &ps);
        PaintPopup(*st, dc, hwnd);
        ::EndPaint(hwnd, &ps);
        return 0;
    }
    if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
    return ::DefWindowProc(hwnd, msg, wParam, lParam);
}

int RowAt(const PopupState& st, POINT screen)
{
    POINT p = screen;
    ::ScreenToClient(st.wnd, &p);
    for (size_t i = 0; i < st.rows.size(); ++i)
        if (::PtInRect(&st.rows[i], p)) return static_cast<int>(i);
    return -1;
}

bool Greyed(const Item& it) { return (it.flags & (MF_GRAYED | MF_DISABLED)) != 0; }
bool Choosable(const Item& it) { return !(it.flags & MF_SEPARATOR) && !Greyed(it) && !it.popup; }
bool Openable(const Item& it) { return it.popup && !Greyed(it); }

void RegisterPopupClass()
{
    static const bool registered = [] {
        WNDCLASSW wc{};
        wc.style = CS_SAVEBITS | CS_DROPSHADOW;
        wc.lpfnWndProc = PopupProc;
        wc.lpszClassName = u"WzMenuPopup";
        return ::RegisterClass(&wc) != 0;
    }();
    (void)registered;
}

// Where a popup of 'size' goes: at 'at' aligned as TPM_* asks, kept on the monitor. A submenu
// ('parent' is its parent popup's rectangle) that would run off the right edge opens to the
// left of its parent instead; one that would run off the bottom moves up.
POINT PlacePopup(POINT at, SIZE size, UINT align, const RECT* parent)
{
    MONITORINFO mi{};
    mi.cbSize = sizeof(mi);
    RECT screen{0, 0, ::GetSystemMetrics(SM_CXSCREEN), ::GetSystemMetrics(SM_CYSCREEN)};
    if (::GetMonitorInfo(::MonitorFromPoint(at, MONITOR_DEFAULTTONEAREST), &mi)) screen = mi.rcMonitor;
    POINT p = at;
    if (align & TPM_RIGHTALIGN) p.x -= size.cx;
    else if (align & TPM_CENTERALIGN) p.x -= size.cx / 2;
    if (p.x + size.cx > screen.right) p.x = parent ? parent->left - size.cx + 3 : screen.right - size.cx;
    if (p.y + size.cy > screen.bottom) p.y = screen.bottom - size.cy;
    p.x = std::max(p.x, screen.left);
    p.y = std::max(p.y, screen.top);
    return p;
}

// Reads the menu's items (after the owner had its WM_INITMENUPOPUP), measures and lays them
// out, and shows the popup at 'at' without activating it.
std::unique_ptr<PopupState> OpenPopup(HMENU menu, HWND owner, POINT at, UINT align = 0, const RECT* parent = nullptr)
{
    auto st = std::make_unique<PopupState>();
    st->menu = menu;
    st->owner = owner;
    {
        std::lock_guard lock(S().m);
        Menu* m = Find(menu);
        if (!m) return nullptr;
        st->items = m->items;
    }
    HDC dc = ::GetDC(nullptr);
    ::SelectObject(dc, ::GetStockObject(DEFAULT_GUI_FONT));
    int width = 80;
    std::vector<int> heights;
    for (const Item& it : st->items) {
        if (it.flags & MF_SEPARATOR) {
            heights.push_back(kSeparatorHeight);
            continue;
        }
        if (it.flags & MF_OWNERDRAW) {
            MEASUREITEMSTRUCT mis{};
            mis.CtlType = ODT_MENU;
            mis.itemID = it.popup ? 0xFFFFFFFFu : it.id;
            mis.itemHeight = kRowHeight;
            mis.itemData = it.data;
            ::SendMessage(owner, WM_MEASUREITEM, 0, reinterpret_cast<LPARAM>(&mis));
            // A row of no height could never be pointed at; keep one pixel at least.
            heights.push_back(std::max(1, static_cast<int>(std::min(mis.itemHeight, 4096u))));
            width = std::max(width, static_cast<int>(std::min(mis.itemWidth, 4096u)) + (it.popup ? kArrowWidth : 0));
            continue;
        }
        heights.push_back(kRowHeight);
        SIZE size{};
        std::u16string t = Visible(it.text);
        ::GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &size);
        int w = size.cx;
        size_t tab = it.text.find(u'\t');
        if (tab != std::u16string::npos) {
            std::u16string keys = it.text.substr(tab + 1);
            ::GetTextExtentPoint32(dc, keys.c_str(), static_cast<int>(keys.size()), &size);
            w += size.cx + 24;
        }
        width = std::max(width, w + 28 + (it.popup ? kArrowWidth : 0));
    }
    ::ReleaseDC(nullptr, dc);
    int y = 2;
    for (int h : heights) {
        st->rows.push_back(RECT{2, y, 2 + width, y + h});
        y += h;
    }
    RegisterPopupClass();
    POINT pos = PlacePopup(at, SIZE{width + 6, y + 4}, align, parent);
    st->wnd = ::CreateWindowEx(WS_EX_TOPMOST | WS_EX_TOOLWINDOW | WS_EX_NOACTIVATE, u"WzMenuPopup", u"",
                               WS_POPUP | WS_BORDER, pos.x, pos.y, width + 6, y + 4, owner, nullptr, nullptr, nullptr);
    if (!st->wnd) return nullptr;
    ::SetWindowLongPtr(st->wnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(st.get()));
    ::ShowWindow(st->wnd, SW_SHOWNOACTIVATE);
    return st;
}

// The path from 'menu' down to the submenu that holds command 'id': each step is the submenu
// and its position in its parent. Empty when the command is in 'menu' itself or nowhere.
bool PathTo(HMENU menu, UINT id, std::vector<std::pair<HMENU, int>>& path)
{
    Menu* m = Find(menu);
    if (!m) return false;
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (!it.popup && !(it.flags & MF_SEPARATOR) && it.id == id) return true;
    }
    for (size_t i = 0; i < m->items.size(); ++i) {
        const Item& it = m->items[i];
        if (!it.popup) continue;
        path.emplace_back(it.popup, static_cast<int>(i));
        if (PathTo(it.popup, id, path)) return true;
        path.pop_back();
    }
    return false;
}

// The mnemonic ("&O") of an item's text, lower-cased, or 0.
char16_t Mnemonic(const std::u16string& text)
{
    for (size_t k = 0; k + 1 < text.size(); ++k) {
        if (text[k] != u'&') continue;
        if (text[k + 1] == u'&') {
            ++k;
            continue;
        }
        char16_t c = text[k + 1];
        return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c;
    }
    return 0;
}

} // namespace

UINT RunPopupMenu(HMENU menu, HWND owner, POINT at, int* navigate, bool selectFirst, UINT align)
{
    // levels[0] is 'menu'; each further level is the submenu open beside its parent's hot row.
    std::vector<std::unique_ptr<PopupState>> levels;
    if (auto first = OpenPopup(menu, owner, at, align)) levels.push_back(std::move(first));
    else return 0;
    HWND capture = levels[0]->wnd;
    ::SetCapture(capture);
    UINT chosen = 0;
    bool done = false;
    MSG msg{};
    auto closeAbove = [&](size_t depth) {
        while (levels.size() > depth + 1) {
            ::DestroyWindow(levels.back()->wnd);
            levels.pop_back();
        }
    };
    auto setHot = [&](size_t depth, int row) {
        PopupState& st = *levels[depth];
        if (row == st.hot) return;
        st.hot = row;
        ::InvalidateRect(st.wnd, nullptr, FALSE);
        if (row < 0) return;
        const Item& it = st.items[static_cast<size_t>(row)];
        if (it.flags & MF_SEPARATOR) return;
        // A submenu is reported by its position, a command by its id.
        UINT item = it.popup ? static_cast<UINT>(row) : it.id;
        ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(item, (it.flags | MF_HILITE) & 0xFFFF),
                      reinterpret_cast<LPARAM>(st.menu));
    };
    auto firstRow = [](const PopupState& st) {
        for (size_t i = 0; i < st.items.size(); ++i)
            if (!(st.items[i].flags & MF_SEPARATOR)) return static_cast<int>(i);
        return -1;
    };
    // Opens the hot row's submenu of level 'depth' beside that row.
    auto openSub = [&](size_t depth, bool keyboard) {
        closeAbove(depth);
        PopupState& st = *levels[depth];
        if (st.hot < 0) return;
        const Item& it = st.items[static_cast<size_t>(st.hot)];
        if (!Openable(it)) return;
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(it.popup), MAKELPARAM(st.hot, 0));
        if (!::IsWindow(st.wnd)) return;
        RECT wr{};
        ::GetWindowRect(st.wnd, &wr);
        POINT rowTop{0, st.rows[static_cast<size_t>(st.hot)].top};
        ::ClientToScreen(st.wnd, &rowTop);
        auto sub = OpenPopup(it.popup, owner, POINT{wr.right - 3, rowTop.y - 3}, 0, &wr);
        if (!sub) return;
        levels.push_back(std::move(sub));
        if (keyboard) setHot(levels.size() - 1, firstRow(*levels.back()));
    };
    // The deepest level with a row under the pointer, and the row.
    auto hit = [&](POINT screen, size_t& depth) {
        for (size_t d = levels.size(); d-- > 0;) {
            int row = RowAt(*levels[d], screen);
            if (row >= 0) {
                depth = d;
                return row;
            }
        }
        return -1;
    };
    // Where a mouse message happened (the pointer may have moved on since it was queued).
    auto where = [](const MSG& m) {
        POINT p{GET_X_LPARAM(m.lParam), GET_Y_LPARAM(m.lParam)};
        ::ClientToScreen(m.hwnd, &p);
        return p;
    };
    if (selectFirst) setHot(0, firstRow(*levels[0]));
    while (!done && ::GetMessage(&msg, nullptr, 0, 0)) {
        POINT screen{};
        size_t depth = 0;
        switch (msg.message) {
        case WM_MOUSEMOVE: {
            screen = where(msg);
            int row = hit(screen, depth);
            if (row < 0) continue; // off the menus: what is open stays open
            PopupState& st = *levels[depth];
            bool alreadyOpen = row == st.hot && levels.size() > depth + 1;
            setHot(depth, row);
            if (alreadyOpen) {
                closeAbove(depth + 1);
                setHot(depth + 1, -1);
            } else if (Openable(st.items[static_cast<size_t>(row)])) {
                openSub(depth, false);
            } else {
                closeAbove(depth);
            }
            continue;
        }
        case WM_LBUTTONDOWN:
        case WM_RBUTTONDOWN:
            screen = where(msg);
            if (hit(screen, depth) < 0) done = true; // outside every level: cancelled
            continue;
        case WM_LBUTTONUP:
        case WM_RBUTTONUP: {
            screen = where(msg);
            int row = hit(screen, depth);
            if (row < 0) continue;
            const Item& it = levels[depth]->items[static_cast<size_t>(row)];
            if (Choosable(it)) {
                chosen = it.id;
                done = true;
            } else if (Openable(it) && levels.size() == depth + 1) {
                setHot(depth, row);
                openSub(depth, false);
            }
            continue;
        }
        case WM_KEYDOWN:
        case WM_SYSKEYDOWN: {
            PopupState& st = *levels.back();
            size_t d = levels.size() - 1;
            int n = static_cast<int>(st.items.size());
            const Item* hot = st.hot >= 0 ? &st.items[static_cast<size_t>(st.hot)] : nullptr;
            WPARAM vk = msg.wParam;
            if (vk == static_cast<WPARAM>(VK_ESCAPE) || vk == static_cast<WPARAM>(VK_LEFT)) {
                if (d > 0) {
                    // Back to the parent, its row still highlighted.
                    closeAbove(d - 1);
                } else if (vk == static_cast<WPARAM>(VK_ESCAPE)) {
                    done = true;
                } else if (navigate) {
                    *navigate = -1; // from a menu bar: the neighbouring bar item takes over
                    done = true;
                }
            } else if (vk == static_cast<WPARAM>(VK_RIGHT)) {
                if (hot && Openable(*hot)) {
                    openSub(d, true);
                } else if (navigate) {
                    *navigate = 1;
                    done = true;
                }
            } else if ((vk == static_cast<WPARAM>(VK_DOWN) || vk == static_cast<WPARAM>(VK_UP)) && n > 0) {
                int step = vk == static_cast<WPARAM>(VK_DOWN) ? 1 : -1;
                int row = st.hot;
                for (int k = 0; k < n; ++k) {
                    row = (row + step + n) % n;
                    if (!(st.items[static_cast<size_t>(row)].flags & MF_SEPARATOR)) break;
                }
                setHot(d, row);
            } else if (vk == static_cast<WPARAM>(VK_RETURN) && hot) {
                if (Choosable(*hot)) {
                    chosen = hot->id;
                    done = true;
                } else if (Openable(*hot)) {
                    openSub(d, true);
                }
            } else if ((vk >= 'A' && vk <= 'Z') || (vk >= '0' && vk <= '9')) {
                // A mnemonic: the one item that has it is taken (or its submenu opened); with
                // several, each press moves to the next of them.
                char16_t key = static_cast<char16_t>(vk >= 'A' && vk <= 'Z' ? vk + 32 : vk);
                std::vector<int> matches;
                for (int i = 0; i < n; ++i)
                    if (!(st.items[static_cast<size_t>(i)].flags & MF_SEPARATOR) &&
                        Mnemonic(st.items[static_cast<size_t>(i)].text) == key)
                        matches.push_back(i);
                if (matches.empty()) continue;
                int next = matches[0];
                for (int i : matches)
                    if (i > st.hot) {
                        next = i;
                        break;
                    }
                setHot(d, next);
                if (matches.size() == 1) {
                    const Item& it = st.items[static_cast<size_t>(next)];
                    if (Choosable(it)) {
                        chosen = it.id;
                        done = true;
                    } else if (Openable(it)) {
                        openSub(d, true);
                    }
                }
            }
            continue;
        }
        case WM_CHAR:
        case WM_SYSCHAR:
        case WM_KEYUP:
        case WM_SYSKEYUP:
            continue; // the menu has the keyboard while it is up
        default:
            break;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
        if (!::IsWindow(capture) || ::GetCapture() != capture) done = true; // taken away: cancelled
    }
    if (msg.message == WM_QUIT) ::PostQuitMessage(static_cast<int>(msg.wParam));
    if (::GetCapture() == capture) ::ReleaseCapture();
    while (!levels.empty()) {
        if (::IsWindow(levels.back()->wnd)) ::DestroyWindow(levels.back()->wnd);
        levels.pop_back();
    }
    return chosen;
}

// A scripted choice from a submenu: the owner hears about each level along the way, as it
// would when a user opened them, so update handlers of those submenus apply.
void AnnounceSubmenusOf(HMENU menu, HWND owner, UINT chosen)
{
    std::vector<std::pair<HMENU, int>> path;
    {
        std::lock_guard lock(S().m);
        if (!PathTo(menu, chosen, path)) path.clear();
    }
    for (const auto& [sub, pos] : path)
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(sub), MAKELPARAM(pos, 0));
}

} // namespace wz

BOOL TrackPopupMenu(HMENU menu, UINT flags, int x, int y, int, HWND owner, const RECT*)
{
    if (!IsMenu(menu) || !::IsWindow(owner)) return FALSE;
    MenuDriver driver;
    {
        std::lock_guard lock(S().m);
        driver = S().driver;
    }
    bool notify = !(flags & TPM_NONOTIFY);
    if (notify) {
        ::SendMessage(owner, WM_ENTERMENULOOP, TRUE, 0);
        ::SendMessage(owner, WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(menu), 0);
    }
    UINT chosen = 0;
    if (driver) {
        chosen = driver(menu, owner);
        if (chosen && notify) wz::AnnounceSubmenusOf(menu, owner, chosen);
    } else {
        chosen = wz::RunPopupMenu(menu, owner, POINT{x, y}, nullptr, false, flags & (TPM_CENTERALIGN | TPM_RIGHTALIGN));
    }
    // Only an enabled command item of this menu (or its submenus) can be chosen.
    if (chosen) {
        UINT state = GetMenuState(menu, chosen, MF_BYCOMMAND);
        if (state == 0xFFFFFFFFu || (state & (MF_GRAYED | MF_DISABLED | MF_SEPARATOR | MF_POPUP))) chosen = 0;
    }
    if (notify) {
        if (chosen)
            ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(chosen, MF_MOUSESELECT), reinterpret_cast<LPARAM>(menu));
        ::SendMessage(owner, WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
        ::SendMessage(owner, WM_EXITMENULOOP, TRUE, 0);
    }
    if (flags & TPM_RETURNCMD) return static_cast<BOOL>(chosen);
    if (chosen) ::PostMessage(owner, WM_COMMAND, MAKEWPARAM(chosen, 0), 0);
    return TRUE;
}

// ---------------------------------------------------------------------------------------------
// Accelerators

HACCEL CreateAcceleratorTable(LPACCEL accel, int count)
{
    if (!accel || count <= 0) return nullptr;
    std::lock_guard lock(S().m);
    S().next += 0x10;
    HACCEL h = reinterpret_cast<HACCEL>(S().next);
    auto a = std::make_unique<Accel>();
    a->entries.assign(accel, accel + count);
    S().accels.emplace(h, std::move(a));
    return h;
}

BOOL DestroyAcceleratorTable(HACCEL accel)
{
    std::lock_guard lock(S().m);
    return S().accels.erase(accel) ? TRUE : FALSE;
}

int CopyAcceleratorTable(HACCEL accel, LPACCEL out, int count)
{
    std::lock_guard lock(S().m);
    auto it = S().accels.find(accel);
    if (it == S().accels.end()) return 0;
    const auto& e = it->second->entries;
    if (!out) return static_cast<int>(e.size());
    int n = std::min(count, static_cast<int>(e.size()));
    for (int i = 0; i < n; ++i) out[i] = e[static_cast<size_t>(i)];
    return n;
}

int TranslateAccelerator(HWND hwnd, HACCEL accel, LPMSG msg)
{
    if (!msg || !hwnd) return 0;
    bool keyDown = msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN;
    bool character = msg->message == WM_CHAR || msg->message == WM_SYSCHAR;
    if (!keyDown && !character) return 0;
    std::vector<ACCEL> entries;
    {
        std::lock_guard lock(S().m);
        auto it = S().accels.find(accel);
        if (it == S().accels.end()) return 0;
        entries = it->second->entries;
    }
    bool shift = ::GetKeyState(VK_SHIFT) < 0;
    bool ctrl = ::GetKeyState(VK_CONTROL) < 0;
    bool alt = msg->message == WM_SYSKEYDOWN || msg->message == WM_SYSCHAR || ::GetKeyState(VK_MENU) < 0;
    for (const ACCEL& a : entries) {
        bool virt = (a.fVirt & FVIRTKEY) != 0;
        if (virt != keyDown || a.key != static_cast<WORD>(msg->wParam)) continue;
        if (virt && (((a.fVirt & FSHIFT) != 0) != shift || ((a.fVirt & FCONTROL) != 0) != ctrl)) continue;
        if (((a.fVirt & FALT) != 0) != alt) continue;
        // A disabled menu item of the same command swallows the key without a command.
        if (HMENU bar = GetMenu(hwnd)) {
            UINT state = GetMenuState(bar, a.cmd, MF_BYCOMMAND);
            if (state != 0xFFFFFFFFu && (state & (MF_GRAYED | MF_DISABLED))) return 1;
        }
        ::SendMessage(hwnd, WM_COMMAND, MAKEWPARAM(a.cmd, 1), 0);
        return 1;
    }
    return 0;
}

// ---------------------------------------------------------------------------------------------
// CMenu

CMenu::~CMenu()
{
    // A CMenu that still holds its menu owns it, as the framework's does.
    if (m_hMenu) ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (!menu) return nullptr;
    auto it = t_tempMenus.find(menu);
    if (it != t_tempMenus.end()) return it->second.get();
    auto p = std::make_unique<CMenu>();
    p->m_hMenu = menu;
    CMenu* r = p.get();
    t_tempMenus.emplace(menu, std::move(p));
    return r;
}

void CMenu::DeleteTempMap()
{
    for (auto& [h, m] : t_tempMenus) m->m_hMenu = nullptr; // wrappers never own the menu
    t_tempMenus.clear();
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu || !menu) return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU h = m_hMenu;
    m_hMenu = nullptr;
    return h;
}

BOOL CMenu::CreateMenu() { return Attach(::CreateMenu()); }
BOOL CMenu::CreatePopupMenu() { return Attach(::CreatePopupMenu()); }
BOOL CMenu::LoadMenu(UINT id) { return Attach(::LoadMenu(nullptr, MAKEINTRESOURCE(id))); }

BOOL CMenu::DestroyMenu()
{
    if (!m_hMenu) return FALSE;
    return ::DestroyMenu(Detach());
}

int CMenu::GetMenuString(UINT id, CString& text, UINT flags) const
{
    int n = ::GetMenuString(m_hMenu, id, nullptr, 0, flags);
    std::u16string buffer(static_cast<size_t>(n) + 1, u'\0');
    ::GetMenuString(m_hMenu, id, buffer.data(), n + 1, flags);
    buffer.resize(static_cast<size_t>(n));
    text = CString(buffer.c_str());
    return n;
}

CMenu* CMenu::GetSubMenu(int pos) const { return FromHandle(::GetSubMenu(m_hMenu, pos)); }

BOOL CMenu::TrackPopupMenu(UINT flags, int x, int y, CWnd* owner, LPCRECT rc)
{
    return ::TrackPopupMenu(m_hMenu, flags, x, y, 0, owner ? owner->m_hWnd : nullptr, rc);
}

// ---------------------------------------------------------------------------------------------
// Menus from the resource bundle

namespace {
UINT ItemFlags(const res::ResMenuItem& item)
{
    UINT f = 0;
    if (item.flags & res::ResMenuGrayed) f |= MF_GRAYED;
    if (item.flags & res::ResMenuChecked) f |= MF_CHECKED;
    return f;
}

void Fill(HMENU menu, const std::vector<res::ResMenuItem>& items)
{
    for (const res::ResMenuItem& item : items) {
        if (item.IsSeparator()) {
            ::AppendMenu(menu, MF_SEPARATOR, 0, nullptr);
        } else if (item.IsPopup()) {
            HMENU sub = ::CreatePopupMenu();
            Fill(sub, item.items);
            ::AppendMenu(menu, MF_POPUP | ItemFlags(item), reinterpret_cast<UINT_PTR>(sub), item.text.c_str());
        } else {
            ::AppendMenu(menu, MF_STRING | ItemFlags(item), item.id, item.text.c_str());
        }
    }
}
} // namespace

HMENU LoadMenu(HINSTANCE, LPCWSTR name)
{
    if (!IS_INTRESOURCE(name)) return nullptr; // the bundle names menus by number
    res::ResMenu m;
    if (!res::LoadMenuResource(static_cast<UINT>(reinterpret_cast<uintptr_t>(name)), m)) return nullptr;
    HMENU menu = ::CreateMenu();
    Fill(menu, m.items);
    return menu;
}

HACCEL LoadAccelerators(HINSTANCE, LPCWSTR name)
{
    // Accelerator tables are not part of the bundle: the program builds its tables at run
    // time (CreateAcceleratorTable) from its own key settings.
    (void)name;
    ::SetLastError(res::kErrorResourceNameNotFound);
    return nullptr;
}
