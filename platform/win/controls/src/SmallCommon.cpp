// "msctls_statusbar32", "msctls_updown32" and "SysTabControl32".
#include "ControlCommon.h"

#include "win/CommCtrl.h"
#include "win/ImageList.h"

#include <algorithm>
#include <string>
#include <unordered_map>
#include <vector>

namespace winctl {
namespace {

// Measured on a screen DC: these bars size themselves while they are still being created.
int FontHeight(HWND, HFONT font)
{
    HDC dc = GetDC(nullptr);
    HGDIOBJ old = SelectObject(dc, font ? static_cast<HGDIOBJ>(font) : GetStockObject(DEFAULT_GUI_FONT));
    TEXTMETRICW tm{};
    GetTextMetrics(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(nullptr, dc);
    return tm.tmHeight;
}

// Status bar ----------------------------------------------------------------------------------

struct Part {
    int right = -1;
    std::u16string text;
    UINT type = 0;
};
struct StatusState {
    std::vector<Part> parts{Part{}};
    Part simple;
    bool isSimple = false;
    int minHeight = 0;
    HFONT font = nullptr;
    bool placing = false;
};
StateMap<StatusState> g_status;

int BarHeight(HWND h, StatusState* s) { return std::max(s->minHeight, FontHeight(h, s->font) + 6); }

RECT PartRect(HWND h, StatusState* s, int i)
{
    RECT client;
    GetClientRect(h, &client);
    if (s->isSimple) return client;
    int left = i == 0 ? 0 : s->parts[static_cast<size_t>(i - 1)].right;
    int right = s->parts[static_cast<size_t>(i)].right;
    if (right < 0 || right > client.right) right = client.right;
    if (left < 0) left = client.right;
    return RECT{std::min<int>(left, right), 0, right, client.bottom};
}

} // namespace

LRESULT StatusBarProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    StatusState* s = g_status.Get(h);
    int count = static_cast<int>(s->parts.size());
    switch (msg) {
    case WM_NCDESTROY:
        g_status.Drop(h);
        break;
    case WM_CREATE:
    case WM_SIZE: {
        // Across the bottom of the parent's client area, whatever size was asked.
        HWND parent = GetParent(h);
        if (!parent || s->placing) {
            if (msg == WM_SIZE) return 0;
            break;
        }
        RECT pr, now;
        GetClientRect(parent, &pr);
        GetWindowRect(h, &now);
        MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&now), 2);
        int height = BarHeight(h, s);
        RECT want{0, pr.bottom - height, pr.right, pr.bottom};
        if (!EqualRect(&now, &want)) {
            s->placing = true; // our own move sends WM_SIZE back here
            SetWindowPos(h, nullptr, want.left, want.top, want.right - want.left, height, SWP_NOZORDER | SWP_NOACTIVATE);
            s->placing = false;
        }
        if (msg == WM_SIZE) return 0;
        break;
    }
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case SB_SETPARTS: {
        int n = static_cast<int>(wp);
        if (n <= 0 || n > 256 || !lp) return FALSE;
        const int* rights = reinterpret_cast<const int*>(lp);
        s->parts.resize(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i) s->parts[static_cast<size_t>(i)].right = rights[i];
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETPARTS: {
        int* out = reinterpret_cast<int*>(lp);
        for (int i = 0; out && i < std::min(count, static_cast<int>(wp)); ++i) out[i] = s->parts[static_cast<size_t>(i)].right;
        return count;
    }
    case SB_GETBORDERS: {
        int* out = reinterpret_cast<int*>(lp);
        if (!out) return FALSE;
        out[0] = 0;
        out[1] = 2;
        out[2] = 2;
        return TRUE;
    }
    case SB_SETMINHEIGHT:
        s->minHeight = static_cast<int>(wp);
        return 0;
    case SB_SIMPLE:
        s->isSimple = wp != 0;
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case SB_ISSIMPLE:
        return s->isSimple;
    case SB_GETRECT: {
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = PartRect(h, s, static_cast<int>(wp));
        return TRUE;
    }
    case SB_SETTEXTW: {
        int i = static_cast<int>(wp & 0xFF);
        Part* part = i == static_cast<int>(SB_SIMPLEID) ? &s->simple : (i < count ? &s->parts[static_cast<size_t>(i)] : nullptr);
        if (!part) return FALSE;
        part->type = static_cast<UINT>(wp & 0xFF00);
        part->text = (lp && !(part->type & SBT_OWNERDRAW)) ? reinterpret_cast<LPCWSTR>(lp) : u"";
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case SB_GETTEXTW:
    case SB_GETTEXTLENGTHW: {
        int i = static_cast<int>(wp);
        if (i < 0 || i >= count) return 0;
        const Part& part = s->parts[static_cast<size_t>(i)];
        if (msg == SB_GETTEXTW && lp) {
            auto* out = reinterpret_cast<char16_t*>(lp);
            std::copy(part.text.begin(), part.text.end(), out);
            out[part.text.size()] = 0;
        }
        return MAKELRESULT(part.text.size(), part.type);
    }
    case WM_SETTEXT:
        SendMessage(h, SB_SETTEXTW, 0, lp);
        return DefWindowProc(h, msg, wp, lp);
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        if (s->font) SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        int n = s->isSimple ? 1 : count;
        for (int i = 0; i < n; ++i) {
            const Part& part = s->isSimple ? s->simple : s->parts[static_cast<size_t>(i)];
            RECT r = PartRect(h, s, i);
            if (!(part.type & SBT_NOBORDERS)) DrawEdge(dc, &r, (part.type & SBT_POPOUT) ? BDR_RAISEDINNER : BDR_SUNKENOUTER, BF_RECT);
            if (part.type & SBT_OWNERDRAW) {
                // The part's owner gets no control type, action or state: only where and which.
                SendDrawItem(h, 0, static_cast<UINT>(i), 0, dc, r, 0, 0);
                continue;
            }
            RECT t = r;
            InflateRect(&t, -3, -1);
            DrawText(dc, part.text.c_str(), static_cast<int>(part.text.size()), &t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Up-down --------------------------------------------------------------------------------------

namespace {
constexpr UINT_PTR kRepeatTimer = 1;
constexpr UINT kFirstRepeat = 500, kNextRepeat = 100; // ms while an arrow is held

struct UpDownState {
    int low = 0, high = 100, pos = 0;
    HWND buddy = nullptr;
    int pressed = 0; // the arrow held down: 1 up, -1 down
    int repeats = 0; // steps since the first one of this press
    std::vector<UDACCEL> accel{{0, 1}, {2, 5}, {5, 20}};
};

// The step of the next repeat, by how long the arrow has been held: counted in repeats, which
// come at fixed times.
int HeldStep(UpDownState* s)
{
    UINT seconds = (kFirstRepeat + static_cast<UINT>(s->repeats) * kNextRepeat) / 1000;
    int step = 1;
    for (const UDACCEL& a : s->accel)
        if (a.nSec <= seconds) step = static_cast<int>(a.nInc);
    return std::max(step, 1);
}
StateMap<UpDownState> g_updowns;


// Buddies whose arrow keys step their up-down (UDS_ARROWKEYS): buddy -> (its procedure, up-down).
std::unordered_map<HWND, std::pair<WNDPROC, HWND>>& ArrowBuddies()
{
    static std::unordered_map<HWND, std::pair<WNDPROC, HWND>> m;
    return m;
}

void ShowInBuddy(HWND h, UpDownState* s)
{
    if (!s->buddy || !(Style(h) & UDS_SETBUDDYINT)) return;
    std::string digits = std::to_string(std::abs(s->pos));
    if (!(Style(h) & UDS_NOTHOUSANDS))
        for (int i = static_cast<int>(digits.size()) - 3; i > 0; i -= 3) digits.insert(static_cast<size_t>(i), ",");
    std::u16string text = (s->pos < 0 ? u"-" : u"") + std::u16string(digits.begin(), digits.end());
    SetWindowText(s->buddy, text.c_str());
}

// The position shown in an integer buddy wins over the stored one, as a user may have typed.
void ReadBuddy(HWND h, UpDownState* s)
{
    if (!s->buddy || !(Style(h) & UDS_SETBUDDYINT)) return;
    std::u16string t = WindowText(s->buddy);
    long long v = 0;
    bool neg = false, any = false;
    for (char16_t c : t) {
        if (c == u'-' && !any) neg = true;
        else if (c >= u'0' && c <= u'9') {
            v = v * 10 + (c - u'0');
            any = true;
            if (v > 0x7FFFFFFF) return;
        } else if (c != u',' && c != u' ') return;
    }
    if (any) s->pos = std::clamp(static_cast<int>(neg ? -v : v), std::min(s->low, s->high), std::max(s->low, s->high));
}

void Step(HWND h, UpDownState* s, int delta)
{
    ReadBuddy(h, s);
    // The range may run backwards (high below low): "up" follows the range's direction.
    if (s->high < s->low) delta = -delta;
    NMUPDOWN nm{};
    nm.iPos = s->pos;
    nm.iDelta = delta;
    if (SendNotify(h, &nm.hdr, UDN_DELTAPOS)) return;
    int lo = std::min(s->low, s->high), hi = std::max(s->low, s->high);
    long long next = static_cast<long long>(s->pos) + nm.iDelta;
    if (next > hi) next = (Style(h) & UDS_WRAP) ? lo : hi;
    if (next < lo) next = (Style(h) & UDS_WRAP) ? hi : lo;
    if (next == s->pos) return;
    s->pos = static_cast<int>(next);
    ShowInBuddy(h, s);
    if (HWND parent = GetParent(h))
        SendMessage(parent, (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, s->pos),
                    reinterpret_cast<LPARAM>(h));
}

// The end of a run of steps by an arrow held down or a key.
void EndScroll(HWND h, UpDownState* s)
{
    if (HWND parent = GetParent(h))
        SendMessage(parent, (Style(h) & UDS_HORZ) ? WM_HSCROLL : WM_VSCROLL, MAKEWPARAM(SB_ENDSCROLL, s->pos),
                    reinterpret_cast<LPARAM>(h));
}

int ArrowAt(HWND h, POINT pt)
{
    RECT rc;
    GetClientRect(h, &rc);
    if (!PtInRect(&rc, pt)) return 0;
    bool horz = (Style(h) & UDS_HORZ) != 0;
    return (horz ? pt.x >= rc.right / 2 : pt.y < rc.bottom / 2) ? 1 : -1;
}

void Release(HWND h, UpDownState* s)
{
    if (!s->pressed) return;
    s->pressed = 0;
    KillTimer(h, kRepeatTimer);
    if (GetCapture() == h) ReleaseCapture();
    InvalidateRect(h, nullptr, TRUE);
    EndScroll(h, s);
}

LRESULT ArrowBuddyProc(HWND b, UINT msg, WPARAM wp, LPARAM lp)
{
    auto& map = ArrowBuddies();
    auto it = map.find(b);
    if (it == map.end()) return DefWindowProc(b, msg, wp, lp);
    auto [old, ud] = it->second;
    if ((msg == WM_KEYDOWN || msg == WM_KEYUP) && (wp == VK_UP || wp == VK_DOWN) && IsWindow(ud) && IsWindowEnabled(ud)) {
        UpDownState* s = g_updowns.Get(ud);
        if (msg == WM_KEYDOWN) Step(ud, s, wp == VK_UP ? 1 : -1);
        else EndScroll(ud, s);
        return 0;
    }
    if (msg == WM_NCDESTROY) {
        map.erase(it);
        SetWindowLongPtr(b, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(old));
    }
    return CallWindowProc(old, b, msg, wp, lp);
}

void UnhookBuddy(HWND h, HWND buddy)
{
    auto& map = ArrowBuddies();
    auto it = map.find(buddy);
    if (it == map.end() || it->second.second != h) return;
    if (reinterpret_cast<WNDPROC>(GetWindowLongPtr(buddy, GWLP_WNDPROC)) == ArrowBuddyProc)
        SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(it->second.first));
    else
        return; // subclassed again since: the buddy's procedure chain stays as it is, and ours passes through
    map.erase(it);
}

void HookBuddy(HWND h, HWND buddy)
{
    if (!buddy || !(Style(h) & UDS_ARROWKEYS) || ArrowBuddies().count(buddy)) return;
    WNDPROC old = reinterpret_cast<WNDPROC>(SetWindowLongPtr(buddy, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ArrowBuddyProc)));
    ArrowBuddies()[buddy] = {old, h};
}
} // namespace

LRESULT UpDownProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    UpDownState* s = g_updowns.Get(h);
    switch (msg) {
    case WM_NCDESTROY:
        if (s->buddy) UnhookBuddy(h, s->buddy);
        g_updowns.Drop(h);
        break;
    case WM_CREATE:
        if ((Style(h) & UDS_AUTOBUDDY)) SendMessage(h, UDM_SETBUDDY, reinterpret_cast<WPARAM>(GetWindow(h, GW_HWNDPREV)), 0);
        break;
    case UDM_SETRANGE:
        s->low = static_cast<short>(HIWORD(static_cast<uintptr_t>(lp)));
        s->high = static_cast<short>(LOWORD(static_cast<uintptr_t>(lp)));
        return 0;
    case UDM_SETRANGE32:
        s->low = static_cast<int>(wp);
        s->high = static_cast<int>(lp);
        return 0;
    case UDM_GETRANGE:
        return MAKELRESULT(s->high, s->low);
    case UDM_GETRANGE32:
        if (wp) *reinterpret_cast<int*>(wp) = s->low;
        if (lp) *reinterpret_cast<int*>(lp) = s->high;
        return 0;
    case UDM_SETPOS:
    case UDM_SETPOS32: {
        int old = s->pos;
        int v = msg == UDM_SETPOS ? static_cast<short>(LOWORD(static_cast<uintptr_t>(lp))) : static_cast<int>(lp);
        s->pos = std::clamp(v, std::min(s->low, s->high), std::max(s->low, s->high));
        ShowInBuddy(h, s);
        return old;
    }
    case UDM_GETPOS32:
        ReadBuddy(h, s);
        return s->pos;
    case UDM_GETPOS:
        ReadBuddy(h, s);
        return MAKELRESULT(s->pos, 0);
    case UDM_SETBUDDY: {
        HWND old = s->buddy;
        if (old) UnhookBuddy(h, old);
        s->buddy = reinterpret_cast<HWND>(wp);
        HookBuddy(h, s->buddy);
        if (s->buddy && (Style(h) & (UDS_ALIGNRIGHT | UDS_ALIGNLEFT))) {
            // Sits against the buddy's side, the buddy giving up the room.
            RECT br;
            GetWindowRect(s->buddy, &br);
            MapWindowPoints(nullptr, GetParent(s->buddy), reinterpret_cast<POINT*>(&br), 2);
            RECT mine;
            GetClientRect(h, &mine);
            int w = mine.right ? mine.right : 16;
            if (Style(h) & UDS_ALIGNRIGHT) {
                MoveWindow(s->buddy, br.left, br.top, br.right - br.left - w, br.bottom - br.top, TRUE);
                MoveWindow(h, br.right - w, br.top, w, br.bottom - br.top, TRUE);
            } else {
                MoveWindow(s->buddy, br.left + w, br.top, br.right - br.left - w, br.bottom - br.top, TRUE);
                MoveWindow(h, br.left, br.top, w, br.bottom - br.top, TRUE);
            }
        }
        ShowInBuddy(h, s);
        return reinterpret_cast<LRESULT>(old);
    }
    case UDM_GETBUDDY:
        return reinterpret_cast<LRESULT>(s->buddy);
    case UDM_SETACCEL: {
        auto* in = reinterpret_cast<const UDACCEL*>(lp);
        if (!in || wp == 0 || wp > 64) return FALSE;
        s->accel.assign(in, in + wp);
        std::stable_sort(s->accel.begin(), s->accel.end(), [](const UDACCEL& a, const UDACCEL& b) { return a.nSec < b.nSec; });
        return TRUE;
    }
    case UDM_GETACCEL: {
        auto* out = reinterpret_cast<UDACCEL*>(lp);
        for (size_t i = 0; out && i < std::min<size_t>(wp, s->accel.size()); ++i) out[i] = s->accel[i];
        return static_cast<LRESULT>(s->accel.size());
    }
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK: {
        int arrow = ArrowAt(h, POINT{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)});
        if (!arrow) return 0;
        // Held down, the arrow steps again after a pause, then faster.
        s->pressed = arrow;
        SetCapture(h);
        InvalidateRect(h, nullptr, TRUE);
        Step(h, s, arrow);
        s->repeats = 0;
        if (s->pressed) SetTimer(h, kRepeatTimer, kFirstRepeat, nullptr);
        return 0;
    }
    case WM_TIMER:
        if (wp != kRepeatTimer) break;
        if (s->pressed) {
            POINT pt;
            GetCursorPos(&pt);
            ScreenToClient(h, &pt);
            if (ArrowAt(h, pt) == s->pressed) Step(h, s, s->pressed * HeldStep(s));
            ++s->repeats;
            SetTimer(h, kRepeatTimer, kNextRepeat, nullptr);
        } else {
            KillTimer(h, kRepeatTimer);
        }
        return 0;
    case WM_LBUTTONUP:
        Release(h, s);
        return 0;
    case WM_CAPTURECHANGED:
        if (reinterpret_cast<HWND>(lp) != h) Release(h, s);
        return 0;
    case WM_ENABLE:
        if (!wp) Release(h, s);
        InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT rc;
        GetClientRect(h, &rc);
        RECT a = rc, b = rc; // a: the "up" arrow (upper, or right when horizontal)
        if (Style(h) & UDS_HORZ) {
            b.right = a.left = rc.right / 2;
        } else {
            a.bottom = b.top = rc.bottom / 2;
        }
        FillRect(dc, &rc, GetSysColorBrush(COLOR_BTNFACE));
        DrawEdge(dc, &a, s->pressed == 1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        DrawEdge(dc, &b, s->pressed == -1 ? EDGE_SUNKEN : EDGE_RAISED, BF_RECT);
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

// Tab --------------------------------------------------------------------------------------------

namespace {
struct TabItem {
    std::u16string text;
    LPARAM lParam = 0;
    int image = -1;
};
struct TabState {
    std::vector<TabItem> items;
    int cur = -1;
    HFONT font = nullptr;
    HIMAGELIST images = nullptr;
};
StateMap<TabState> g_tabs;

constexpr int kTabImageGap = 3;

SIZE TabImageSize(TabState* s)
{
    int cx = 0, cy = 0;
    if (s->images) ImageList_GetIconSize(s->images, &cx, &cy);
    return SIZE{cx, cy};
}

bool HasImage(TabState* s, int index) { return s->images && s->items[static_cast<size_t>(index)].image >= 0; }

RECT TabRect(HWND h, TabState* s, int index)
{
    HDC dc = GetDC(h);
    if (s->font) SelectObject(dc, s->font);
    int x = 2;
    SIZE image = TabImageSize(s);
    int height = std::max<int>(FontHeight(h, s->font) + 8, image.cy + 6);
    RECT r{};
    for (int i = 0; i <= index; ++i) {
        SIZE sz{};
        const auto& t = s->items[static_cast<size_t>(i)].text;
        GetTextExtentPoint32(dc, t.c_str(), static_cast<int>(t.size()), &sz);
        int w = sz.cx + 12 + (HasImage(s, i) ? image.cx + kTabImageGap : 0);
        r = RECT{x, 2, x + w, 2 + height};
        x = r.right;
    }
    ReleaseDC(h, dc);
    return r;
}

bool SelectTab(HWND h, TabState* s, int index, bool notify)
{
    if (index == s->cur) return true;
    NMHDR hdr{};
    if (notify && SendNotify(h, &hdr, TCN_SELCHANGING)) return false;
    s->cur = index;
    InvalidateRect(h, nullptr, TRUE);
    if (notify) SendNotify(h, &hdr, TCN_SELCHANGE);
    return true;
}
} // namespace

LRESULT TabProc(HWND h, UINT msg, WPARAM wp, LPARAM lp)
{
    TabState* s = g_tabs.Get(h);
    int count = static_cast<int>(s->items.size());
    switch (msg) {
    case WM_NCDESTROY:
        g_tabs.Drop(h);
        break;
    case WM_GETDLGCODE:
        return DLGC_WANTARROWS | DLGC_WANTCHARS;
    case WM_SETFONT:
        s->font = reinterpret_cast<HFONT>(wp);
        if (lp) InvalidateRect(h, nullptr, TRUE);
        return 0;
    case WM_GETFONT:
        return reinterpret_cast<LRESULT>(s->font);
    case TCM_INSERTITEMW: {
        auto* in = reinterpret_cast<const TCITEMW*>(lp);
        if (!in) return -1;
        TabItem it;
        if ((in->mask & TCIF_TEXT) && in->pszText) it.text = in->pszText;
        if (in->mask & TCIF_PARAM) it.lParam = in->lParam;
        if (in->mask & TCIF_IMAGE) it.image = in->iImage;
        int at = std::clamp(static_cast<int>(wp), 0, count);
        s->items.insert(s->items.begin() + at, it);
        if (s->cur >= at) ++s->cur;
        if (s->cur < 0) s->cur = 0; // the first tab is selected
        InvalidateRect(h, nullptr, TRUE);
        return at;
    }
    case TCM_DELETEITEM:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return FALSE;
        s->items.erase(s->items.begin() + static_cast<int>(wp));
        if (s->cur == static_cast<int>(wp)) s->cur = -1;
        else if (s->cur > static_cast<int>(wp)) --s->cur;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_DELETEALLITEMS:
        s->items.clear();
        s->cur = -1;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    case TCM_GETITEMCOUNT:
        return count;
    case TCM_GETCURSEL:
        return s->cur;
    case TCM_SETCURSEL: {
        int old = s->cur;
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return -1;
        SelectTab(h, s, static_cast<int>(wp), false);
        return old;
    }
    case TCM_GETITEMW:
    case TCM_SETITEMW: {
        auto* io = reinterpret_cast<TCITEMW*>(lp);
        if (!io || static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count) return FALSE;
        TabItem& it = s->items[wp];
        if (msg == TCM_GETITEMW) {
            if ((io->mask & TCIF_TEXT) && io->pszText && io->cchTextMax > 0) {
                size_t n = std::min<size_t>(it.text.size(), static_cast<size_t>(io->cchTextMax - 1));
                std::copy(it.text.begin(), it.text.begin() + static_cast<long>(n), io->pszText);
                io->pszText[n] = 0;
            }
            if (io->mask & TCIF_PARAM) io->lParam = it.lParam;
            if (io->mask & TCIF_IMAGE) io->iImage = it.image;
            return TRUE;
        }
        if ((io->mask & TCIF_TEXT) && io->pszText) it.text = io->pszText;
        if (io->mask & TCIF_PARAM) it.lParam = io->lParam;
        if (io->mask & TCIF_IMAGE) it.image = io->iImage;
        InvalidateRect(h, nullptr, TRUE);
        return TRUE;
    }
    case TCM_GETITEMRECT:
        if (static_cast<int>(wp) < 0 || static_cast<int>(wp) >= count || !lp) return FALSE;
        *reinterpret_cast<RECT*>(lp) = TabRect(h, s, static_cast<int>(wp));
        return TRUE;
    case TCM_ADJUSTRECT: {
        // The display area below the tabs (wp FALSE), or the window for a display area (TRUE).
        auto* rc = reinterpret_cast<RECT*>(lp);
        if (!rc) return 0;
        int band = FontHeight(h, s->font) + 10;
        if (wp) {
            rc->top -= band;
            InflateRect(rc, 2, 2);
        } else {
            rc->top += band;
            InflateRect(rc, -2, -2);
        }
        return 0;
    }
    case WM_LBUTTONDOWN: {
        POINT pt{GET_X_LPARAM(lp), GET_Y_LPARAM(lp)};
        for (int i = 0; i < count; ++i) {
            RECT r = TabRect(h, s, i);
            if (PtInRect(&r, pt)) {
                if (GetFocus() != h) SetFocus(h);
                SelectTab(h, s, i, true);
                break;
            }
        }
        return 0;
    }
    case TCM_SETIMAGELIST: {
        HIMAGELIST old = s->images;
        s->images = reinterpret_cast<HIMAGELIST>(lp);
        InvalidateRect(h, nullptr, TRUE);
        return reinterpret_cast<LRESULT>(old);
    }
    case TCM_GETIMAGELIST:
        return reinterpret_cast<LRESULT>(s->images);
    case TCM_HITTEST: {
        auto* info = reinterpret_cast<TCHITTESTINFO*>(lp);
        if (!info) return -1;
        info->flags = TCHT_NOWHERE;
        for (int i = 0; i < count; ++i) {
            RECT r = TabRect(h, s, i);
            if (!PtInRect(&r, info->pt)) continue;
            bool onImage = HasImage(s, i) && info->pt.x >= r.left + 6 && info->pt.x < r.left + 6 + TabImageSize(s).cx;
            info->flags = onImage ? TCHT_ONITEMICON : TCHT_ONITEMLABEL;
            return i;
        }
        return -1;
    }
    case WM_KEYDOWN: {
        NMTCKEYDOWN kd{};
        kd.wVKey = static_cast<WORD>(wp);
        SendNotify(h, &kd.hdr, TCN_KEYDOWN);
        if (count == 0) return 0;
        if (wp == VK_LEFT && s->cur > 0) SelectTab(h, s, s->cur - 1, true);
        if (wp == VK_RIGHT && s->cur + 1 < count) SelectTab(h, s, s->cur + 1, true);
        return 0;
    }
    case WM_ERASEBKGND:
        return 1;
    case WM_PAINT:
    case WM_PRINTCLIENT: {
        ClientPaint paint(h, msg, wp);
        HDC dc = paint.dc();
        RECT client;
        GetClientRect(h, &client);
        FillRect(dc, &client, GetSysColorBrush(COLOR_BTNFACE));
        if (s->font) SelectObject(dc, s->font);
        SetBkMode(dc, TRANSPARENT);
        SetTextColor(dc, GetSysColor(COLOR_BTNTEXT));
        RECT body = client;
        SendMessage(h, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&body));
        InflateRect(&body, 2, 2);
        DrawEdge(dc, &body, EDGE_RAISED, BF_RECT);
        for (int i = 0; i < count; ++i) {
            RECT r = TabRect(h, s, i);
            if (i == s->cur) InflateRect(&r, 2, 2);
            DrawEdge(dc, &r, EDGE_RAISED, BF_LEFT | BF_TOP | BF_RIGHT);
            const TabItem& item = s->items[static_cast<size_t>(i)];
            RECT t = r;
            if (HasImage(s, i)) {
                SIZE image = TabImageSize(s);
                ImageList_Draw(s->images, item.image, dc, r.left + 6, r.top + (r.bottom - r.top - image.cy) / 2, ILD_TRANSPARENT);
                t.left += image.cx + kTabImageGap;
            }
            DrawText(dc, item.text.c_str(), static_cast<int>(item.text.size()), &t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
        }
        return 0;
    }
    default:
        break;
    }
    return DefWindowProc(h, msg, wp, lp);
}

} // namespace winctl
