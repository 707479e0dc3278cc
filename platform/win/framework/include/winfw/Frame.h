// Frame windows: the single frame, the MDI main frame with its client area, and MDI child
// frames. A frame routes commands to its active view first, then itself, then the
// application; it runs the update handlers of its menus and bars, keeps its title in step
// with the active document and lays out its control bars around the view ("pane first").
#pragma once

#include "winfw/Wnd.h"

class CDocument;
class CView;
class CDocTemplate;
class CControlBar;
class CDockBar;
struct CCreateContext;

// Frame styles.
constexpr DWORD FWS_ADDTOTITLE = 0x00008000u;
constexpr DWORD FWS_PREFIXTITLE = 0x00004000u;
constexpr DWORD FWS_SNAPTOBARS = 0x00002000u;

// WM_SIZEPARENT: a frame asks each child bar to take its band from the rectangle left over.
struct AFX_SIZEPARENTPARAMS {
    RECT rect;      // what is still free, in the parent's client coordinates
    SIZE sizeTotal; // the space the bars took
    BOOL bStretch;
};

class CFrameWnd : public CWnd {
    DECLARE_DYNCREATE(CFrameWnd)
    WZ_MESSAGE_MAP()
public:
    CFrameWnd() = default;
    ~CFrameWnd() override;

    static const RECT rectDefault;

    virtual BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                           CCreateContext* context = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style = WS_OVERLAPPEDWINDOW,
                        const RECT& rect = rectDefault, CWnd* parent = nullptr, LPCWSTR menuName = nullptr,
                        DWORD exStyle = 0, CCreateContext* context = nullptr);
    virtual BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context);
    CWnd* CreateView(CCreateContext* context, UINT id = 0xE900);

    virtual CView* GetActiveView() const { return m_pViewActive; }
    virtual void SetActiveView(CView* view, BOOL notify = TRUE);
    virtual CDocument* GetActiveDocument();
    virtual CFrameWnd* GetActiveFrame() { return this; }
    virtual void ActivateFrame(int cmdShow = -1);
    virtual void InitialUpdateFrame(CDocument* doc, BOOL makeVisible);
    virtual void RecalcLayout(BOOL notify = TRUE);
    virtual void OnUpdateFrameTitle(BOOL addToTitle);
    void UpdateFrameTitleForDocument(LPCWSTR docName);
    void SetTitle(LPCWSTR title) { m_strTitle = title; }
    CString GetTitle() const { return m_strTitle; }
    virtual void OnUpdateFrameMenu(HMENU menuAlt);
    virtual HACCEL GetDefaultAccelerator();
    // The status-bar text for a command: the string with that id up to its first '\n'.
    virtual void GetMessageString(UINT id, CString& message) const;
    // Docking: dock bars for the edges asked (CBRS_ALIGN_*), then bars docked into them.
    void EnableDocking(DWORD edges);
    void DockControlBar(CControlBar* bar, UINT dockBarId = 0);
    CDockBar* GetDockBar(UINT dockBarId) const;
    void ShowControlBar(CControlBar* bar, BOOL show, BOOL delay);
    void DelayUpdateFrameTitle() { m_nIdleFlags |= idleTitle; }
    void DelayRecalcLayout(BOOL notify = TRUE) { m_nIdleFlags |= idleLayout | (notify ? idleNotify : 0); }

    BOOL OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void PostNcDestroy() override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

    int OnCreate(LPCREATESTRUCT cs) override;
    void OnDestroy() override;
    void OnClose() override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnSetFocus(CWnd* oldWnd) override;
    void OnActivate(UINT state, CWnd* other, BOOL minimized) override;
    void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu) override;
    void OnMenuSelect(UINT item, UINT flags, HMENU menu) override;
    BOOL OnEraseBkgnd(CDC* dc) override;
    virtual void OnIdleUpdateCmdUI();
    // Opens the bar item at 'index' (its popup on our menu loop, or its command).
    void TrackMenuBarItem(int index, BOOL fromKeyboard = FALSE);
    LRESULT OnSetMessageString(WPARAM wParam, LPARAM lParam);
    LRESULT OnIdleUpdateMessage(WPARAM, LPARAM);
    void OnUpdateControlBarMenu(CCmdUI* ui);
    BOOL OnBarCheck(UINT id);

    BOOL m_bAutoMenuEnable = TRUE;
    HMENU m_hMenuDefault = nullptr;
    HACCEL m_hAccelTable = nullptr;
    UINT m_nIDHelp = 0;
    CString m_strTitle;
    int m_nWindow = -1; // window number shown as "Title:N" when a document has several frames
    CView* m_pViewActive = nullptr;
    UINT m_nIDTracking = 0;
    UINT m_nIDLastMessage = 0;
    CString m_strLastMessage; // what WM_SETMESSAGESTRING last showed

    enum { idleMenu = 1, idleTitle = 2, idleNotify = 4, idleLayout = 8 };
    UINT m_nIdleFlags = 0;
    DWORD m_dwFrameStyle = 0; // the style asked for, frame bits (FWS_*) included

protected:
    BOOL m_bInRecalcLayout = FALSE;
    friend class CView;
};

class CMDIChildWnd;

class CMDIFrameWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIFrameWnd)
    WZ_MESSAGE_MAP()
public:
    HWND m_hWndMDIClient = nullptr;

    BOOL LoadFrame(UINT resourceId, DWORD style = WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, CWnd* parent = nullptr,
                   CCreateContext* context = nullptr) override;
    BOOL OnCreateClient(LPCREATESTRUCT cs, CCreateContext* context) override;
    virtual BOOL CreateClient(LPCREATESTRUCT cs, CMenu* windowMenu);
    CMDIChildWnd* MDIGetActive(BOOL* maximized = nullptr) const;
    void MDIActivate(CWnd* wnd);
    void MDINext();
    void MDIPrev();
    void MDIMaximize(CWnd* wnd);
    void MDIRestore(CWnd* wnd);
    void MDICascade();
    CFrameWnd* GetActiveFrame() override;
    virtual HMENU GetWindowMenuPopup(HMENU menuBar);
    void OnUpdateFrameMenu(HMENU menuAlt) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void RecalcLayout(BOOL notify = TRUE) override;

    BOOL OnCmdMsg(UINT id, int code, void* extra, wz::HandlerInfo* query) override;
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    BOOL PreTranslateMessage(MSG* msg) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnIdleUpdateCmdUI() override;
    void OnWindowNew();
    void OnMDIWindowCmd(UINT id);
    void OnUpdateMDIWindowCmd(CCmdUI* ui);
};

class CMDIChildWnd : public CFrameWnd {
    DECLARE_DYNCREATE(CMDIChildWnd)
    WZ_MESSAGE_MAP()
public:
    BOOL LoadFrame(UINT resourceId, DWORD style = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* parent = nullptr, CCreateContext* context = nullptr) override;
    virtual BOOL Create(LPCWSTR className, LPCWSTR title, DWORD style, const RECT& rect, CMDIFrameWnd* parent,
                        CCreateContext* context);
    CMDIFrameWnd* GetMDIFrame() const;
    void MDIDestroy();
    void MDIActivate();
    void MDIMaximize();
    void MDIRestore();
    void ActivateFrame(int cmdShow = -1) override;
    void OnUpdateFrameTitle(BOOL addToTitle) override;
    void OnUpdateFrameMenu(BOOL activate, CWnd* activateWnd, HMENU menuAlt);
    BOOL PreTranslateMessage(MSG* msg) override;
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    BOOL DestroyWindow() override;
    HACCEL GetDefaultAccelerator() override;

    void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated) override;
    int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message) override;
    void OnSize(UINT type, int cx, int cy) override;
    void OnClose() override;
    void OnSysCommand(UINT id, LPARAM lParam) override;

    HMENU m_hMenuShared = nullptr;
};

// The MDI client class ("MDIClient"): keeps its children's activation order and the
// maximised state, and answers the WM_MDI* messages.
LPCWSTR MDIClientClassName();
