// Control bars: bands along a frame's edges that the frame lays out before its view
// (WM_SIZEPARENT) and that update their items from idle time (WM_IDLEUPDATECMDUI): the
// status bar, toolbars, and the dock bars that hold bars docked to each edge.
#pragma once

#include "winfw/Frame.h"
#include "winfw/WinApp.h"

#include <vector>

// Bar styles.
constexpr DWORD CBRS_ALIGN_LEFT = 0x1000;
constexpr DWORD CBRS_ALIGN_TOP = 0x2000;
constexpr DWORD CBRS_ALIGN_RIGHT = 0x4000;
constexpr DWORD CBRS_ALIGN_BOTTOM = 0x8000;
constexpr DWORD CBRS_ALIGN_ANY = 0xF000;
constexpr DWORD CBRS_TOP = CBRS_ALIGN_TOP;
constexpr DWORD CBRS_BOTTOM = CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_LEFT = CBRS_ALIGN_LEFT;
constexpr DWORD CBRS_RIGHT = CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_ORIENT_HORZ = CBRS_ALIGN_TOP | CBRS_ALIGN_BOTTOM;
constexpr DWORD CBRS_ORIENT_VERT = CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT;
constexpr DWORD CBRS_NOALIGN = 0x00000000;

// Dynamic layout modes of CalcDynamicLayout.
constexpr DWORD LM_STRETCH = 0x01;
constexpr DWORD LM_HORZ = 0x02;
constexpr DWORD LM_MRUWIDTH = 0x04;
constexpr DWORD LM_HORZDOCK = 0x08;
constexpr DWORD LM_VERTDOCK = 0x10;
constexpr DWORD LM_LENGTHY = 0x20;
constexpr DWORD LM_COMMIT = 0x40;

constexpr UINT ID_SEPARATOR = 0;
constexpr UINT AFX_IDW_TOOLBAR = 0xE800;
constexpr UINT SBPS_NORMAL = 0x0000;
constexpr UINT SBPS_NOBORDERS = 0x0100;
constexpr UINT SBPS_POPOUT = 0x0200;
constexpr UINT SBPS_DISABLED = 0x04000000;
constexpr UINT SBPS_STRETCH = 0x08000000;

class CDockBar;

class CControlBar : public CWnd {
    DECLARE_DYNAMIC(CControlBar)
    WZ_MESSAGE_MAP()
public:
    DWORD m_dwStyle = 0;      // CBRS_* bits
    DWORD m_dwDockStyle = 0;  // edges it may dock to
    CDockBar* m_pDockBar = nullptr;
    CFrameWnd* m_pDockSite = nullptr;
    BOOL m_bAutoDelete = FALSE;

    DWORD GetBarStyle() const { return m_dwStyle; }
    void SetBarStyle(DWORD style) { m_dwStyle = style; }
    void EnableDocking(DWORD style) { m_dwDockStyle = style & CBRS_ALIGN_ANY; }
    BOOL IsVisible() const { return IsWindowVisible(); }
    BOOL IsHorz() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }

    // The band the bar wants: its thickness across the edge and its length along it.
    virtual CSize CalcFixedLayout(BOOL stretch, BOOL horz);
    virtual CSize CalcDynamicLayout(int length, DWORD mode);
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override = 0;

    LRESULT OnSizeParent(WPARAM, LPARAM lParam);
    LRESULT OnIdleUpdate(WPARAM wParam, LPARAM);
    void PostNcDestroy() override;
};

// Panes of text along the bottom: pane 0 stretches and shows the frame's message strings.
class CStatusBar : public CControlBar {
    DECLARE_DYNAMIC(CStatusBar)
    WZ_MESSAGE_MAP()
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_BOTTOM, UINT id = AFX_IDW_STATUS_BAR);
    BOOL SetIndicators(const UINT* ids, int count);
    int GetCount() const { return static_cast<int>(m_panes.size()); }
    UINT GetItemID(int index) const { return m_panes.at(static_cast<size_t>(index)).id; }
    int CommandToIndex(UINT id) const;
    BOOL SetPaneText(int index, LPCWSTR text, BOOL update = TRUE);
    CString GetPaneText(int index) const;
    void SetPaneInfo(int index, UINT id, UINT style, int width);
    void GetPaneInfo(int index, UINT& id, UINT& style, int& width) const;
    UINT GetPaneStyle(int index) const { return m_panes.at(static_cast<size_t>(index)).style; }
    void SetPaneStyle(int index, UINT style);
    void GetItemRect(int index, LPRECT rc) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void OnPaint() override;
    BOOL OnEraseBkgnd(CDC*) override { return TRUE; }
    LRESULT OnSetText(WPARAM, LPARAM lParam);
    LRESULT OnGetText(WPARAM wParam, LPARAM lParam);
    LRESULT OnGetTextLength(WPARAM, LPARAM);

    struct Pane {
        UINT id = 0;
        UINT style = 0;
        int width = 0;
        CString text;
    };

private:
    std::vector<Pane> m_panes;
};

// Buttons with command ids; a click sends WM_COMMAND to the frame, updates enable and check them.
class CToolBar : public CControlBar {
    DECLARE_DYNAMIC(CToolBar)
    WZ_MESSAGE_MAP()
public:
    BOOL Create(CWnd* parent, DWORD style = WS_CHILD | WS_VISIBLE | CBRS_TOP, UINT id = AFX_IDW_TOOLBAR);
    BOOL SetButtons(const UINT* ids, int count); // ID_SEPARATOR makes a gap
    void SetSizes(SIZE button) { m_button = button; }
    int GetCount() const { return static_cast<int>(m_buttons.size()); }
    UINT GetItemID(int index) const { return m_buttons.at(static_cast<size_t>(index)).id; }
    int CommandToIndex(UINT id) const;
    UINT GetButtonStyle(int index) const { return m_buttons.at(static_cast<size_t>(index)).state; }
    void GetItemRect(int index, LPRECT rc) const;

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler) override;
    void OnPaint() override;
    void OnLButtonDown(UINT flags, CPoint pt) override;
    void OnLButtonUp(UINT flags, CPoint pt) override;

    enum : UINT { stateDisabled = 1, stateChecked = 2, statePressed = 4 };
    struct Button {
        UINT id = 0;
        UINT state = 0;
    };
    std::vector<Button> m_buttons;

private:
    int HitTest(CPoint pt) const;
    SIZE m_button{23, 22};
    int m_pressed = -1;
};

// Holds the bars docked to one edge of a frame, one row (or column) per bar.
class CDockBar : public CControlBar {
    DECLARE_DYNAMIC(CDockBar)
    WZ_MESSAGE_MAP()
public:
    BOOL Create(CWnd* parent, DWORD style, UINT id);
    void DockControlBar(CControlBar* bar);
    void RemoveControlBar(CControlBar* bar);
    int GetDockedCount() const { return static_cast<int>(m_bars.size()); }

    CSize CalcFixedLayout(BOOL stretch, BOOL horz) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void OnSize(UINT type, int cx, int cy) override;
    BOOL OnEraseBkgnd(CDC* dc) override;

    void LayoutBars();

private:
    std::vector<CControlBar*> m_bars;
};

