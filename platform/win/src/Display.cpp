// The display model: monitors and work areas, DPI and depth, system metrics, system colours
// and the system parameters, with the broadcasts the system sends when they change.
#include "Core.h"

#include "base/PlatformConfig.h"

#include <algorithm>
#include <cstring>

namespace win::core {

namespace {

std::mutex g_displayMutex;
win::DisplayProfile* g_profile = nullptr;

COLORREF g_colors[31] = {
    RGB(200, 200, 200), // SCROLLBAR
    RGB(0, 0, 0),       // BACKGROUND
    RGB(153, 180, 209), // ACTIVECAPTION
    RGB(191, 205, 219), // INACTIVECAPTION
    RGB(240, 240, 240), // MENU
    RGB(255, 255, 255), // WINDOW
    RGB(100, 100, 100), // WINDOWFRAME
    RGB(0, 0, 0),       // MENUTEXT
    RGB(0, 0, 0),       // WINDOWTEXT
    RGB(0, 0, 0),       // CAPTIONTEXT
    RGB(180, 180, 180), // ACTIVEBORDER
    RGB(244, 247, 252), // INACTIVEBORDER
    RGB(171, 171, 171), // APPWORKSPACE
    RGB(0, 120, 215),   // HIGHLIGHT
    RGB(255, 255, 255), // HIGHLIGHTTEXT
    RGB(240, 240, 240), // BTNFACE
    RGB(160, 160, 160), // BTNSHADOW
    RGB(109, 109, 109), // GRAYTEXT
    RGB(0, 0, 0),       // BTNTEXT
    RGB(0, 0, 0),       // INACTIVECAPTIONTEXT
    RGB(255, 255, 255), // BTNHIGHLIGHT
    RGB(105, 105, 105), // 3DDKSHADOW
    RGB(227, 227, 227), // 3DLIGHT
    RGB(0, 0, 0),       // INFOTEXT
    RGB(255, 255, 225), // INFOBK
    RGB(181, 181, 181), // (unused 25)
    RGB(0, 102, 204),   // HOTLIGHT
    RGB(185, 209, 234), // GRADIENTACTIVECAPTION
    RGB(215, 228, 242), // GRADIENTINACTIVECAPTION
    RGB(51, 153, 255),  // MENUHILIGHT
    RGB(240, 240, 240), // MENUBAR
};
COLORREF g_savedColors[31];
bool g_haveSaved = false;

// High contrast swaps in a black scheme, as the system's "High Contrast Black" does.
void ApplyHighContrast(bool on)
{
    if (on) {
        if (!g_haveSaved) std::memcpy(g_savedColors, g_colors, sizeof g_colors);
        g_haveSaved = true;
        for (int i : {COLOR_WINDOW, COLOR_BTNFACE, COLOR_MENU, COLOR_MENUBAR, COLOR_INFOBK, COLOR_APPWORKSPACE})
            g_colors[i] = RGB(0, 0, 0);
        for (int i : {COLOR_WINDOWTEXT, COLOR_BTNTEXT, COLOR_MENUTEXT, COLOR_CAPTIONTEXT, COLOR_INFOTEXT})
            g_colors[i] = RGB(255, 255, 255);
        g_colors[COLOR_HIGHLIGHT] = RGB(26, 235, 255);
        g_colors[COLOR_HIGHLIGHTTEXT] = RGB(0, 0, 0);
        g_colors[COLOR_GRAYTEXT] = RGB(63, 242, 63);
    } else if (g_haveSaved) {
        std::memcpy(g_colors, g_savedColors, sizeof g_colors);
        g_haveSaved = false;
    }
}

win::DisplayProfile& Profile()
{
    if (!g_profile) g_profile = new win::DisplayProfile(win::DefaultDisplayProfile());
    return *g_profile;
}

} // namespace

int Metric(int index) { return GetSystemMetrics(index); }

COLORREF SysColor(int index)
{
    std::lock_guard lock(g_displayMutex);
    if (index < 0 || index > COLOR_MENUBAR) return 0;
    return g_colors[index];
}

} // namespace win::core

using namespace win::core;

win::DisplayProfile win::DefaultDisplayProfile()
{
    DisplayProfile p;
    p.monitors.push_back(Monitor{RECT{0, 0, 1920, 1080}, RECT{0, 0, 1920, 1040}, u"\\\\.\\DISPLAY1"});
    p.dpi = PlatformConfig::Instance().ScreenDpi();
    return p;
}

win::DisplayProfile win::CurrentDisplayProfile()
{
    std::lock_guard lock(g_displayMutex);
    return Profile();
}

void win::SetDisplayProfile(const DisplayProfile& profile)
{
    DisplayProfile old;
    {
        std::lock_guard lock(g_displayMutex);
        old = Profile();
        Profile() = profile;
        if (Profile().monitors.empty()) Profile().monitors = DefaultDisplayProfile().monitors;
        if (old.highContrast != profile.highContrast) ApplyHighContrast(profile.highContrast);
    }
    if (old.highContrast != profile.highContrast) {
        SendMessage(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETHIGHCONTRAST, 0);
        SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    }
    bool geometry = old.monitors.size() != profile.monitors.size() || old.dpi != profile.dpi ||
                    old.bitsPerPixel != profile.bitsPerPixel;
    for (size_t i = 0; !geometry && i < old.monitors.size(); ++i)
        geometry = !EqualRect(&old.monitors[i].rect, &profile.monitors[i].rect);
    if (geometry) {
        const RECT& r = profile.monitors.front().rect;
        SendMessage(HWND_BROADCAST, WM_DISPLAYCHANGE, static_cast<WPARAM>(profile.bitsPerPixel),
                    MAKELPARAM(r.right - r.left, r.bottom - r.top));
    }
    bool work = old.monitors.size() != profile.monitors.size();
    for (size_t i = 0; !work && i < old.monitors.size(); ++i)
        work = !EqualRect(&old.monitors[i].work, &profile.monitors[i].work);
    if (work) SendMessage(HWND_BROADCAST, WM_SETTINGCHANGE, SPI_SETWORKAREA, 0);
}

int GetSystemMetrics(int index)
{
    win::DisplayProfile p = win::CurrentDisplayProfile();
    auto s = [&](int v) { return MulDiv(v, p.dpi, 96); };
    const RECT& prim = p.monitors.front().rect;
    RECT virt = prim;
    for (auto& m : p.monitors) UnionRect(&virt, &virt, &m.rect);
    switch (index) {
    case SM_CXSCREEN: return prim.right - prim.left;
    case SM_CYSCREEN: return prim.bottom - prim.top;
    case SM_CXVSCROLL:
    case SM_CYHSCROLL:
    case SM_CYVSCROLL:
    case SM_CXHSCROLL:
    case SM_CYVTHUMB:
    case SM_CXHTHUMB: return s(17);
    case SM_CYCAPTION: return s(23);
    case SM_CYSMCAPTION: return s(17);
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXFIXEDFRAME:
    case SM_CYFIXEDFRAME: return s(3);
    case SM_CXSIZEFRAME:
    case SM_CYSIZEFRAME: return s(4);
    case SM_CXEDGE:
    case SM_CYEDGE: return s(2);
    case SM_CXICON:
    case SM_CYICON:
    case SM_CXCURSOR:
    case SM_CYCURSOR: return s(32);
    case SM_CXSMICON:
    case SM_CYSMICON: return s(16);
    case SM_CYMENU: return s(20);
    case SM_CXSIZE:
    case SM_CYSIZE: return s(23);
    case SM_CXSMSIZE:
    case SM_CYSMSIZE: return s(17);
    case SM_CXFULLSCREEN: return p.monitors.front().work.right - p.monitors.front().work.left;
    case SM_CYFULLSCREEN: return p.monitors.front().work.bottom - p.monitors.front().work.top - s(23);
    case SM_SWAPBUTTON: return p.swapButtons ? 1 : 0;
    case SM_CXMIN: return s(136);
    case SM_CYMIN: return s(39);
    case SM_CXMINTRACK: return s(136);
    case SM_CYMINTRACK: return s(39);
    case SM_CXMAXTRACK: return virt.right - virt.left + 2 * s(4);
    case SM_CYMAXTRACK: return virt.bottom - virt.top + 2 * s(4);
    case SM_CXMAXIMIZED: return p.monitors.front().work.right - p.monitors.front().work.left + 2 * s(4);
    case SM_CYMAXIMIZED: return p.monitors.front().work.bottom - p.monitors.front().work.top + 2 * s(4);
    case SM_CXMINIMIZED: return s(160);
    case SM_CYMINIMIZED: return s(28);
    case SM_CXDOUBLECLK:
    case SM_CYDOUBLECLK: return 4;
    case SM_CXDRAG:
    case SM_CYDRAG: return 4;
    case SM_CXMENUCHECK:
    case SM_CYMENUCHECK: return s(15);
    case SM_MOUSEWHEELPRESENT: return 1;
    case SM_XVIRTUALSCREEN: return virt.left;
    case SM_YVIRTUALSCREEN: return virt.top;
    case SM_CXVIRTUALSCREEN: return virt.right - virt.left;
    case SM_CYVIRTUALSCREEN: return virt.bottom - virt.top;
    case SM_CMONITORS: return static_cast<int>(p.monitors.size());
    case SM_SAMEDISPLAYFORMAT: return 1;
    case SM_CXFOCUSBORDER:
    case SM_CYFOCUSBORDER: return 1;
    case SM_REMOTESESSION: return 0;
    default: return 0;
    }
}

DWORD GetSysColor(int index) { return SysColor(index); }

HBRUSH GetSysColorBrush(int index)
{
    if (index < 0 || index > COLOR_MENUBAR) return nullptr;
    return gdi::SysColorBrush(index);
}

BOOL SetSysColors(int count, const int* elements, const COLORREF* values)
{
    if (count < 0 || (count && (!elements || !values))) return FALSE;
    {
        std::lock_guard lock(g_displayMutex);
        for (int i = 0; i < count; ++i)
            if (elements[i] >= 0 && elements[i] <= COLOR_MENUBAR) g_colors[elements[i]] = values[i] & 0xFFFFFF;
    }
    SendMessage(HWND_BROADCAST, WM_SYSCOLORCHANGE, 0, 0);
    return TRUE;
}

static void DefaultLogFont(LOGFONTW& lf, int pt, bool bold)
{
    std::memset(&lf, 0, sizeof lf);
    lf.lfHeight = -MulDiv(pt, win::CurrentDisplayProfile().dpi, 72);
    lf.lfWeight = bold ? FW_BOLD : FW_NORMAL;
    lf.lfCharSet = DEFAULT_CHARSET;
    const char16_t face[] = u"Segoe UI";
    std::memcpy(lf.lfFaceName, face, sizeof face);
}

BOOL SystemParametersInfo(UINT action, UINT uiParam, PVOID pv, UINT)
{
    win::DisplayProfile p = win::CurrentDisplayProfile();
    switch (action) {
    case SPI_GETWORKAREA:
        if (!pv) return FALSE;
        *static_cast<RECT*>(pv) = p.monitors.front().work;
        return TRUE;
    case SPI_GETWHEELSCROLLLINES:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = p.wheelScrollLines;
        return TRUE;
    case SPI_SETWHEELSCROLLLINES: {
        p.wheelScrollLines = uiParam;
        std::lock_guard lock(g_displayMutex);
        Profile().wheelScrollLines = uiParam;
        return TRUE;
    }
    case SPI_GETWHEELSCROLLCHARS:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 3;
        return TRUE;
    case SPI_GETHIGHCONTRAST: {
        auto* hc = static_cast<HIGHCONTRASTW*>(pv);
        if (!hc) return FALSE;
        hc->dwFlags = HCF_AVAILABLE | (p.highContrast ? HCF_HIGHCONTRASTON : 0);
        hc->lpszDefaultScheme = nullptr;
        return TRUE;
    }
    case SPI_SETHIGHCONTRAST: {
        auto* hc = static_cast<HIGHCONTRASTW*>(pv);
        if (!hc) return FALSE;
        p.highContrast = hc->dwFlags & HCF_HIGHCONTRASTON;
        win::SetDisplayProfile(p);
        return TRUE;
    }
    case SPI_GETNONCLIENTMETRICS: {
        auto* m = static_cast<NONCLIENTMETRICSW*>(pv);
        if (!m) return FALSE;
        UINT size = m->cbSize ? m->cbSize : sizeof(NONCLIENTMETRICSW);
        std::memset(m, 0, size);
        m->cbSize = size;
        m->iBorderWidth = 1;
        m->iScrollWidth = GetSystemMetrics(SM_CXVSCROLL);
        m->iScrollHeight = GetSystemMetrics(SM_CYHSCROLL);
        m->iCaptionWidth = GetSystemMetrics(SM_CXSIZE);
        m->iCaptionHeight = GetSystemMetrics(SM_CYCAPTION) - 1;
        DefaultLogFont(m->lfCaptionFont, 9, false);
        m->iSmCaptionWidth = GetSystemMetrics(SM_CXSMSIZE);
        m->iSmCaptionHeight = GetSystemMetrics(SM_CYSMCAPTION) - 1;
        DefaultLogFont(m->lfSmCaptionFont, 9, false);
        m->iMenuWidth = GetSystemMetrics(SM_CXSIZE);
        m->iMenuHeight = GetSystemMetrics(SM_CYMENU) - 1;
        DefaultLogFont(m->lfMenuFont, 9, false);
        DefaultLogFont(m->lfStatusFont, 9, false);
        DefaultLogFont(m->lfMessageFont, 9, false);
        return TRUE;
    }
    case SPI_GETICONTITLELOGFONT:
        if (!pv) return FALSE;
        DefaultLogFont(*static_cast<LOGFONTW*>(pv), 9, false);
        return TRUE;
    case SPI_GETMOUSEHOVERWIDTH:
    case SPI_GETMOUSEHOVERHEIGHT:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 4;
        return TRUE;
    case SPI_GETMOUSEHOVERTIME:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 400;
        return TRUE;
    case SPI_GETMENUSHOWDELAY:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 400;
        return TRUE;
    case SPI_GETKEYBOARDDELAY:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 1;
        return TRUE;
    case SPI_GETKEYBOARDSPEED:
        if (!pv) return FALSE;
        *static_cast<UINT*>(pv) = 31;
        return TRUE;
    case SPI_GETDRAGFULLWINDOWS:
    case SPI_GETFONTSMOOTHING:
        if (!pv) return FALSE;
        *static_cast<BOOL*>(pv) = TRUE;
        return TRUE;
    case SPI_GETCARETWIDTH:
        if (!pv) return FALSE;
        *static_cast<DWORD*>(pv) = 1;
        return TRUE;
    case SPI_GETBORDER:
        if (!pv) return FALSE;
        *static_cast<int*>(pv) = 1;
        return TRUE;
    default:
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
}

// Monitors are handed out as 1-based indexes into the profile.
static HMONITOR MonitorHandle(size_t i) { return reinterpret_cast<HMONITOR>(static_cast<uintptr_t>(i + 1)); }

static int64_t DistanceSq(const RECT& r, POINT p)
{
    int64_t dx = p.x < r.left ? r.left - p.x : p.x >= r.right ? p.x - (r.right - 1) : 0;
    int64_t dy = p.y < r.top ? r.top - p.y : p.y >= r.bottom ? p.y - (r.bottom - 1) : 0;
    return dx * dx + dy * dy;
}

HMONITOR MonitorFromPoint(POINT pt, DWORD flags)
{
    auto p = win::CurrentDisplayProfile();
    for (size_t i = 0; i < p.monitors.size(); ++i)
        if (PtInRect(&p.monitors[i].rect, pt)) return MonitorHandle(i);
    if (flags == MONITOR_DEFAULTTONULL) return nullptr;
    if (flags == MONITOR_DEFAULTTOPRIMARY) return MonitorHandle(0);
    size_t best = 0;
    for (size_t i = 1; i < p.monitors.size(); ++i)
        if (DistanceSq(p.monitors[i].rect, pt) < DistanceSq(p.monitors[best].rect, pt)) best = i;
    return MonitorHandle(best);
}

HMONITOR MonitorFromRect(LPCRECT rc, DWORD flags)
{
    if (!rc) return nullptr;
    auto p = win::CurrentDisplayProfile();
    int64_t bestArea = 0;
    size_t best = 0;
    for (size_t i = 0; i < p.monitors.size(); ++i) {
        RECT in;
        if (IntersectRect(&in, rc, &p.monitors[i].rect)) {
            int64_t a = static_cast<int64_t>(in.right - in.left) * (in.bottom - in.top);
            if (a > bestArea) {
                bestArea = a;
                best = i;
            }
        }
    }
    if (bestArea > 0) return MonitorHandle(best);
    POINT c{(rc->left + rc->right) / 2, (rc->top + rc->bottom) / 2};
    return MonitorFromPoint(c, flags);
}

HMONITOR MonitorFromWindow(HWND hwnd, DWORD flags)
{
    RECT r;
    if (!GetWindowRect(hwnd, &r)) return flags == MONITOR_DEFAULTTONULL ? nullptr : MonitorHandle(0);
    if (IsIconic(hwnd)) {
        Window* w = Find(hwnd);
        if (w) r = w->normalRect;
    }
    return MonitorFromRect(&r, flags);
}

BOOL GetMonitorInfo(HMONITOR monitor, LPMONITORINFO info)
{
    auto p = win::CurrentDisplayProfile();
    size_t i = reinterpret_cast<uintptr_t>(monitor);
    if (!info || i == 0 || i > p.monitors.size()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    const auto& m = p.monitors[i - 1];
    info->rcMonitor = m.rect;
    info->rcWork = m.work;
    info->dwFlags = i == 1 ? MONITORINFOF_PRIMARY : 0;
    if (info->cbSize >= sizeof(MONITORINFOEXW)) {
        auto* ex = static_cast<MONITORINFOEXW*>(info);
        size_t n = std::min<size_t>(m.device.size(), 31);
        std::copy(m.device.begin(), m.device.begin() + static_cast<long>(n), ex->szDevice);
        ex->szDevice[n] = 0;
    }
    return TRUE;
}

BOOL EnumDisplayMonitors(HDC, LPCRECT clip, MONITORENUMPROC proc, LPARAM data)
{
    if (!proc) return FALSE;
    auto p = win::CurrentDisplayProfile();
    for (size_t i = 0; i < p.monitors.size(); ++i) {
        RECT r = p.monitors[i].rect;
        if (clip && !IntersectRect(&r, &r, clip)) continue;
        if (!proc(MonitorHandle(i), nullptr, &r, data)) return FALSE;
    }
    return TRUE;
}

UINT GetDpiForWindow(HWND) { return static_cast<UINT>(win::CurrentDisplayProfile().dpi); }
UINT GetDpiForSystem() { return static_cast<UINT>(win::CurrentDisplayProfile().dpi); }
BOOL SetProcessDPIAware() { return TRUE; }
