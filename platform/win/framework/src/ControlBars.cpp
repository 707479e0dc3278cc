#include "winfw/ControlBars.h"

#include "winfw/WinApp.h"

#include <algorithm>

IMPLEMENT_DYNAMIC(CControlBar, CWnd)
IMPLEMENT_DYNAMIC(CStatusBar, CControlBar)
IMPLEMENT_DYNAMIC(CToolBar, CControlBar)
IMPLEMENT_DYNAMIC(CDockBar, CControlBar)

namespace {
// Text metrics of the bar font; fixed in tests, so bars have stable heights.
int TextHeight(HWND hwnd)
{
    HDC dc = ::GetDC(hwnd);
    TEXTMETRICW tm{};
    ::GetTextMetrics(dc, &tm);
    ::ReleaseDC(hwnd, dc);
    return tm.tmHeight > 0 ? tm.tmHeight : 13;
}

int TextWidth(HWND hwnd, const CString& text)
{
    HDC dc = ::GetDC(hwnd);
    SIZE size{};
    ::GetTextExtentPoint32(dc, text.GetString(), text.GetLength(), &size);
    ::ReleaseDC(hwnd, dc);
    return size.cx;
}

void Frame3D(HDC dc, const RECT& rc, COLORREF topLeft, COLORREF bottomRight)
{
    HBRUSH tl = ::CreateSolidBrush(topLeft);
    HBRUSH br = ::CreateSolidBrush(bottomRight);
    RECT r = {rc.left, rc.top, rc.right - 1, rc.top + 1};
    ::FillRect(dc, &r, tl);
    r = {rc.left, rc.top, rc.left + 1, rc.bottom - 1};
    ::FillRect(dc, &r, tl);
    r = {rc.left, rc.bottom - 1, rc.right, rc.bottom};
    ::FillRect(dc, &r, br);
    r = {rc.right - 1, rc.top, rc.right, rc.bottom};
    ::FillRect(dc, &r, br);
    ::DeleteObject(tl);
    ::DeleteObject(br);
}

// Update request for one status-bar pane or toolbar button.
class BarCmdUI : public CCmdUI {
public:
    CStatusBar* status = nullptr;
    CToolBar* tool = nullptr;
    void Enable(BOOL on) override
    {
        m_bEnableChanged = TRUE;
        if (status) {
            UINT style = status->GetPaneStyle(static_cast<int>(m_nIndex)) & ~SBPS_DISABLED;
            status->SetPaneStyle(static_cast<int>(m_nIndex), on ? style : style | SBPS_DISABLED);
        } else if (tool) {
            auto& b = tool->m_buttons[m_nIndex];
            UINT old = b.state;
            b.state = on ? (b.state & ~CToolBar::stateDisabled) : (b.state | CToolBar::stateDisabled);
            if (old != b.state) tool->Invalidate(FALSE);
        }
    }
    void SetCheck(int check) override
    {
        if (!tool) return;
        auto& b = tool->m_buttons[m_nIndex];
        UINT old = b.state;
        b.state = check ? (b.state | CToolBar::stateChecked) : (b.state & ~CToolBar::stateChecked);
        if (old != b.state) tool->Invalidate(FALSE);
    }
    void SetText(LPCWSTR text) override
    {
        if (status) status->SetPaneText(static_cast<int>(m_nIndex), text);
    }
};
} // namespace

// ---------------------------------------------------------------------------------------------
// CControlBar

CSize CControlBar::CalcFixedLayout(BOOL, BOOL) { return CSize(0, 0); }

CSize CControlBar::CalcDynamicLayout(int, DWORD mode)
{
    return CalcFixedLayout((mode & LM_STRETCH) != 0, (mode & LM_HORZ) != 0);
}

LRESULT CControlBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    auto* layout = reinterpret_cast<AFX_SIZEPARENTPARAMS*>(lParam);
    // The style bit, not IsWindowVisible: frames lay out their bars before they are shown.
    if (!(GetStyle() & WS_VISIBLE)) return 0;
    RECT& free = layout->rect;
    DWORD align = m_dwStyle & CBRS_ALIGN_ANY;
    bool horz = (align & CBRS_ORIENT_HORZ) != 0;
    CSize size = CalcDynamicLayout(-1, (layout->bStretch ? LM_STRETCH : 0) | (horz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK));
    RECT place = free;
    if (align & CBRS_ALIGN_TOP) {
        place.bottom = std::min(free.bottom, free.top + size.cy);
        free.top = place.bottom;
        layout->sizeTotal.cy += size.cy;
    } else if (align & CBRS_ALIGN_BOTTOM) {
        place.top = std::max(free.top, free.bottom - size.cy);
        free.bottom = place.top;
        layout->sizeTotal.cy += size.cy;
    } else if (align & CBRS_ALIGN_LEFT) {
        place.right = std::min(free.right, free.left + size.cx);
        free.left = place.right;
        layout->sizeTotal.cx += size.cx;
    } else if (align & CBRS_ALIGN_RIGHT) {
        place.left = std::max(free.left, free.right - size.cx);
        free.right = place.left;
        layout->sizeTotal.cx += size.cx;
    } else {
        return 0;
    }
    MoveWindow(place);
    return 0;
}

LRESULT CControlBar::OnIdleUpdate(WPARAM wParam, LPARAM)
{
    if (!IsWindowVisible()) return 0;
    // The bar's frame is where routing starts (for a docked bar: the dock site).
    CFrameWnd* target = m_pDockSite ? m_pDockSite : GetParentFrame();
    // An MDI frame routes to its active child first, then itself.
    if (target) OnUpdateCmdUI(target, static_cast<BOOL>(wParam));
    return 0;
}

void CControlBar::PostNcDestroy()
{
    if (m_bAutoDelete) delete this;
}

WZ_DEFINE_MESSAGE_MAP(CControlBar, CWnd,
    wz::message(WM_SIZEPARENT, &CControlBar::OnSizeParent),
    wz::message(WM_IDLEUPDATECMDUI, &CControlBar::OnIdleUpdate))

// ---------------------------------------------------------------------------------------------
// CStatusBar

BOOL CStatusBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALIGN_ANY;
    RECT rc{0, 0, 0, 0};
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"",
                    (style & ~CBRS_ALIGN_ANY) | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

BOOL CStatusBar::SetIndicators(const UINT* ids, int count)
{
    m_panes.clear();
    for (int i = 0; i < count; ++i) {
        Pane p;
        p.id = ids ? ids[i] : 0;
        if (p.id != ID_SEPARATOR) {
            p.text.LoadString(p.id);
            p.width = std::max(16, TextWidth(m_hWnd, p.text));
        }
        p.style = i == 0 ? (SBPS_NOBORDERS | SBPS_STRETCH) : SBPS_NORMAL;
        m_panes.push_back(p);
    }
    Invalidate(FALSE);
    return TRUE;
}

int CStatusBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_panes.size(); ++i)
        if (m_panes[i].id == id) return static_cast<int>(i);
    return -1;
}

BOOL CStatusBar::SetPaneText(int index, LPCWSTR text, BOOL update)
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return FALSE;
    CString t(text ? text : u"");
    if (m_panes[static_cast<size_t>(index)].text == t) return TRUE;
    m_panes[static_cast<size_t>(index)].text = t;
    if (update) Invalidate(FALSE);
    return TRUE;
}

CString CStatusBar::GetPaneText(int index) const
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return CString();
    return m_panes[static_cast<size_t>(index)].text;
}

void CStatusBar::SetPaneInfo(int index, UINT id, UINT style, int width)
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return;
    Pane& p = m_panes[static_cast<size_t>(index)];
    p.id = id;
    p.style = style;
    p.width = width;
    Invalidate(FALSE);
}

void CStatusBar::GetPaneInfo(int index, UINT& id, UINT& style, int& width) const
{
    const Pane& p = m_panes.at(static_cast<size_t>(index));
    id = p.id;
    style = p.style;
    width = p.width;
}

void CStatusBar::SetPaneStyle(int index, UINT style)
{
    if (index < 0 || static_cast<size_t>(index) >= m_panes.size()) return;
    if (m_panes[static_cast<size_t>(index)].style == style) return;
    m_panes[static_cast<size_t>(index)].style = style;
    Invalidate(FALSE);
}

void CStatusBar::GetItemRect(int index, LPRECT rc) const
{
    RECT client;
    ::GetClientRect(m_hWnd, &client);
    constexpr int gap = 2, border = 3;
    // Fixed panes take their widths from the right; the stretching pane gets the rest.
    int fixed = 0;
    for (const Pane& p : m_panes)
        if (!(p.style & SBPS_STRETCH)) fixed += p.width + 2 * border + gap;
    int stretch = std::max(0, static_cast<int>(client.right) - fixed - 2 * border - gap);
    int x = gap;
    for (size_t i = 0; i < m_panes.size(); ++i) {
        int w = (m_panes[i].style & SBPS_STRETCH) ? stretch : m_panes[i].width + 2 * border;
        if (static_cast<int>(i) == index) {
            *rc = RECT{x, 2, x + w, client.bottom};
            return;
        }
        x += w + gap;
    }
    *rc = RECT{0, 0, 0, 0};
}

CSize CStatusBar::CalcFixedLayout(BOOL, BOOL) { return CSize(32767, TextHeight(m_hWnd) + 8); }

void CStatusBar::OnUpdateCmdUI(CFrameWnd* target, BOOL)
{
    BarCmdUI state;
    state.status = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_panes.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_panes[state.m_nIndex].id;
        // Pane 0 shows messages; a separator has nothing to update. Panes are indicators, not
        // commands: one without a command handler is not greyed for lack of one.
        if (state.m_nID == ID_SEPARATOR || state.m_nIndex == 0) continue;
        state.DoUpdate(target, FALSE);
    }
}

void CStatusBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    ::SetBkMode(dc, TRANSPARENT);
    for (int i = 0; i < GetCount(); ++i) {
        RECT rc;
        GetItemRect(i, &rc);
        const Pane& p = m_panes[static_cast<size_t>(i)];
        if (!(p.style & SBPS_NOBORDERS))
            Frame3D(dc, rc, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
        // A disabled pane shows no text, as the framework does.
        if (p.style & SBPS_DISABLED) continue;
        ::SetTextColor(dc, ::GetSysColor(COLOR_BTNTEXT));
        RECT text = {rc.left + 3, rc.top + 1, rc.right - 3, rc.bottom - 1};
        ::DrawText(dc, p.text.GetString(), p.text.GetLength(), &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    }
}

LRESULT CStatusBar::OnSetText(WPARAM, LPARAM lParam)
{
    // The window text is pane 0: the frame's message strings go there.
    if (m_panes.empty()) {
        Pane p;
        p.style = SBPS_NOBORDERS | SBPS_STRETCH;
        m_panes.push_back(p);
    }
    SetPaneText(0, reinterpret_cast<LPCWSTR>(lParam));
    return TRUE;
}

LRESULT CStatusBar::OnGetText(WPARAM wParam, LPARAM lParam)
{
    CString t = GetPaneText(0);
    int max = static_cast<int>(wParam);
    auto* out = reinterpret_cast<LPWSTR>(lParam);
    if (!out || max <= 0) return 0;
    int n = std::min(t.GetLength(), max - 1);
    std::copy(t.GetString(), t.GetString() + n, out);
    out[n] = u'\0';
    return n;
}

LRESULT CStatusBar::OnGetTextLength(WPARAM, LPARAM) { return GetPaneText(0).GetLength(); }

WZ_DEFINE_MESSAGE_MAP(CStatusBar, CControlBar,
    wz::message(WM_SETTEXT, &CStatusBar::OnSetText),
    wz::message(WM_GETTEXT, &CStatusBar::OnGetText),
    wz::message(WM_GETTEXTLENGTH, &CStatusBar::OnGetTextLength))

// ---------------------------------------------------------------------------------------------
// CToolBar

BOOL CToolBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALIGN_ANY;
    RECT rc{0, 0, 0, 0};
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"",
                    (style & ~CBRS_ALIGN_ANY) | WS_CHILD | WS_CLIPSIBLINGS, rc, parent, id);
}

BOOL CToolBar::SetButtons(const UINT* ids, int count)
{
    m_buttons.clear();
    for (int i = 0; i < count; ++i) m_buttons.push_back(Button{ids[i], 0});
    Invalidate(FALSE);
    return TRUE;
}

int CToolBar::CommandToIndex(UINT id) const
{
    for (size_t i = 0; i < m_buttons.size(); ++i)
        if (m_buttons[i].id == id && id != ID_SEPARATOR) return static_cast<int>(i);
    return -1;
}

void CToolBar::GetItemRect(int index, LPRECT rc) const
{
    constexpr int separator = 8;
    bool horz = IsHorz() || !(m_dwStyle & CBRS_ORIENT_VERT);
    int at = 2;
    for (int i = 0; i < static_cast<int>(m_buttons.size()); ++i) {
        int extent = m_buttons[static_cast<size_t>(i)].id == ID_SEPARATOR ? separator : (horz ? m_button.cx : m_button.cy);
        if (i == index) {
            *rc = horz ? RECT{at, 2, at + extent, 2 + m_button.cy} : RECT{2, at, 2 + m_button.cx, at + extent};
            return;
        }
        at += extent;
    }
    *rc = RECT{0, 0, 0, 0};
}

CSize CToolBar::CalcFixedLayout(BOOL, BOOL horz)
{
    RECT last{0, 0, 0, 0};
    if (!m_buttons.empty()) GetItemRect(GetCount() - 1, &last);
    return horz ? CSize(last.right + 2, m_button.cy + 4) : CSize(m_button.cx + 4, last.bottom + 2);
}

int CToolBar::HitTest(CPoint pt) const
{
    for (int i = 0; i < GetCount(); ++i) {
        if (m_buttons[static_cast<size_t>(i)].id == ID_SEPARATOR) continue;
        RECT rc;
        GetItemRect(i, &rc);
        if (::PtInRect(&rc, pt)) return i;
    }
    return -1;
}

void CToolBar::OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler)
{
    BarCmdUI state;
    state.tool = this;
    state.m_pOther = this;
    state.m_nIndexMax = static_cast<UINT>(m_buttons.size());
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex) {
        state.m_nID = m_buttons[state.m_nIndex].id;
        if (state.m_nID == ID_SEPARATOR) continue;
        state.DoUpdate(target, disableIfNoHandler);
    }
}

void CToolBar::OnPaint()
{
    CPaintDC dc(this);
    RECT client;
    GetClientRect(&client);
    ::FillRect(dc, &client, ::GetSysColorBrush(COLOR_BTNFACE));
    for (int i = 0; i < GetCount(); ++i) {
        const Button& b = m_buttons[static_cast<size_t>(i)];
        if (b.id == ID_SEPARATOR) continue;
        RECT rc;
        GetItemRect(i, &rc);
        bool down = (b.state & (stateChecked | statePressed)) != 0;
        Frame3D(dc, rc, ::GetSysColor(down ? COLOR_BTNSHADOW : COLOR_BTNHIGHLIGHT),
                ::GetSysColor(down ? COLOR_BTNHIGHLIGHT : COLOR_BTNSHADOW));
        // The face: dark when usable, grey when disabled.
        RECT face = {rc.left + 6, rc.top + 5, rc.right - 6, rc.bottom - 5};
        HBRUSH brush = ::CreateSolidBrush(::GetSysColor((b.state & stateDisabled) ? COLOR_GRAYTEXT : COLOR_BTNTEXT));
        ::FillRect(dc, &face, brush);
        ::DeleteObject(brush);
    }
}

void CToolBar::OnLButtonDown(UINT, CPoint pt)
{
    int i = HitTest(pt);
    if (i < 0 || (m_buttons[static_cast<size_t>(i)].state & stateDisabled)) return;
    m_pressed = i;
    m_buttons[static_cast<size_t>(i)].state |= statePressed;
    ::SetCapture(m_hWnd);
    Invalidate(FALSE);
}

void CToolBar::OnLButtonUp(UINT, CPoint pt)
{
    if (m_pressed < 0) return;
    int i = m_pressed;
    m_pressed = -1;
    m_buttons[static_cast<size_t>(i)].state &= ~statePressed;
    if (::GetCapture() == m_hWnd) ::ReleaseCapture();
    Invalidate(FALSE);
    // Released over the same button: the command goes to the frame, as from a menu.
    if (HitTest(pt) == i) {
        CFrameWnd* frame = m_pDockSite ? m_pDockSite : GetParentFrame();
        if (frame) frame->PostMessage(WM_COMMAND, MAKEWPARAM(m_buttons[static_cast<size_t>(i)].id, 0), 0);
    }
}

WZ_DEFINE_MESSAGE_MAP(CToolBar, CControlBar)

// ---------------------------------------------------------------------------------------------
// CDockBar

BOOL CDockBar::Create(CWnd* parent, DWORD style, UINT id)
{
    m_dwStyle = style & CBRS_ALIGN_ANY;
    RECT rc{0, 0, 0, 0};
    // WS_CHILD | WS_VISIBLE | WS_CLIPSIBLINGS | WS_CLIPCHILDREN: the style dock bars have.
    return CreateEx(0, AfxRegisterWndClass(0, nullptr, ::GetSysColorBrush(COLOR_BTNFACE)), u"",
                    0x56000000u | (style & ~CBRS_ALIGN_ANY & ~0x56000000u), rc, parent, id);
}

void CDockBar::DockControlBar(CControlBar* bar)
{
    if (bar->m_pDockBar) bar->m_pDockBar->RemoveControlBar(bar);
    ::SetParent(bar->m_hWnd, m_hWnd);
    bar->m_dwStyle = (bar->m_dwStyle & ~CBRS_ALIGN_ANY) | (m_dwStyle & CBRS_ALIGN_ANY);
    bar->m_pDockBar = this;
    m_bars.push_back(bar);
    LayoutBars();
}

void CDockBar::RemoveControlBar(CControlBar* bar)
{
    m_bars.erase(std::remove(m_bars.begin(), m_bars.end(), bar), m_bars.end());
    if (bar->m_pDockBar == this) bar->m_pDockBar = nullptr;
    LayoutBars();
}

CSize CDockBar::CalcFixedLayout(BOOL, BOOL horz)
{
    int thickness = 0;
    for (CControlBar* b : m_bars) {
        if (!b->m_hWnd || !(b->GetStyle() & WS_VISIBLE)) continue;
        CSize s = b->CalcFixedLayout(FALSE, horz);
        thickness += horz ? s.cy : s.cx;
    }
    return horz ? CSize(32767, thickness) : CSize(thickness, 32767);
}

void CDockBar::LayoutBars()
{
    if (!m_hWnd) return;
    RECT client;
    GetClientRect(&client);
    bool horz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    int at = 0;
    for (CControlBar* b : m_bars) {
        if (!b->m_hWnd || !(b->GetStyle() & WS_VISIBLE)) continue;
        CSize s = b->CalcFixedLayout(FALSE, horz);
        if (horz) {
            ::MoveWindow(b->m_hWnd, 0, at, client.right, s.cy, TRUE);
            at += s.cy;
        } else {
            ::MoveWindow(b->m_hWnd, at, 0, s.cx, client.bottom, TRUE);
            at += s.cx;
        }
    }
}

void CDockBar::OnSize(UINT type, int cx, int cy)
{
    CControlBar::OnSize(type, cx, cy);
    LayoutBars();
}

BOOL CDockBar::OnEraseBkgnd(CDC* dc)
{
    RECT rc;
    GetClientRect(&rc);
    ::FillRect(dc->m_hDC, &rc, ::GetSysColorBrush(COLOR_BTNFACE));
    return TRUE;
}

WZ_DEFINE_MESSAGE_MAP(CDockBar, CControlBar)

// ---------------------------------------------------------------------------------------------
// Docking on frames

static const struct {
    DWORD align;
    UINT id;
} kDockBars[] = {{CBRS_ALIGN_TOP, AFX_IDW_DOCKBAR_TOP},
                 {CBRS_ALIGN_BOTTOM, AFX_IDW_DOCKBAR_BOTTOM},
                 {CBRS_ALIGN_LEFT, AFX_IDW_DOCKBAR_LEFT},
                 {CBRS_ALIGN_RIGHT, AFX_IDW_DOCKBAR_RIGHT}};

void CFrameWnd::EnableDocking(DWORD edges)
{
    for (const auto& d : kDockBars) {
        if (!(edges & d.align) || GetDockBar(d.id)) continue;
        auto* bar = new CDockBar;
        bar->m_bAutoDelete = TRUE;
        bar->m_pDockSite = this;
        if (!bar->Create(this, WS_CHILD | WS_VISIBLE | d.align, d.id)) continue; // deleted by PostNcDestroy
    }
    // Layout walks the children from the top of the z-order: dock bars go below the other
    // bars, in top, bottom, left, right order, so the top and bottom bands span the whole
    // width and the side bands fit between them.
    for (const auto& d : kDockBars)
        if (CDockBar* bar = GetDockBar(d.id))
            ::SetWindowPos(bar->m_hWnd, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    RecalcLayout();
}

CDockBar* CFrameWnd::GetDockBar(UINT dockBarId) const
{
    CWnd* w = CWnd::FromHandlePermanent(::GetDlgItem(m_hWnd, static_cast<int>(dockBarId)));
    return w && w->IsKindOf(RUNTIME_CLASS(CDockBar)) ? static_cast<CDockBar*>(w) : nullptr;
}

void CFrameWnd::DockControlBar(CControlBar* bar, UINT dockBarId)
{
    if (!bar || !bar->m_hWnd) return;
    if (dockBarId == 0) {
        // The first edge both the bar and the frame allow, in top, bottom, left, right order.
        for (const auto& d : kDockBars) {
            if ((bar->m_dwDockStyle & d.align) && GetDockBar(d.id)) {
                dockBarId = d.id;
                break;
            }
        }
    }
    CDockBar* dock = GetDockBar(dockBarId);
    if (!dock) return;
    bar->m_pDockSite = this;
    dock->DockControlBar(bar);
    RecalcLayout();
}

void CFrameWnd::ShowControlBar(CControlBar* bar, BOOL show, BOOL delay)
{
    bar->ShowWindow(show ? SW_SHOWNA : SW_HIDE);
    if (bar->m_pDockBar) bar->m_pDockBar->LayoutBars();
    if (delay) DelayRecalcLayout();
    else RecalcLayout();
}
