// CWnd: the framework's object over a window handle. Handle maps (permanent wrappers for
// windows the framework created, attached or subclassed; temporary ones for any other handle,
// freed at idle time), subclassing, default processing, the dispatch path
// (WindowProc -> OnWndMsg -> map entry or DefWindowProc) and the handler virtuals.
#pragma once

#include "framework/CString.h"
#include "framework/Geometry.h"
#include "winfw/CmdTarget.h"
#include "winfw/Menu.h"

class CWnd;
class CFrameWnd;

// Device-context wrapper with the calls the framework itself needs.
class CDC {
public:
    CDC() = default;
    explicit CDC(HDC dc) : m_hDC(dc) {}
    virtual ~CDC() = default;
    HDC m_hDC = nullptr;
    operator HDC() const { return m_hDC; }
    HDC GetSafeHdc() const { return m_hDC; }
    static CDC* FromHandle(HDC dc);
    static void DeleteTempMap();
    void Attach(HDC dc) { m_hDC = dc; }
    HDC Detach() { HDC d = m_hDC; m_hDC = nullptr; return d; }
    BOOL FillSolidRect(const RECT& rc, COLORREF color);
    BOOL TextOut(int x, int y, const CString& text);
    CPoint SetViewportOrg(int x, int y);
    CPoint GetViewportOrg() const;
};

class CPaintDC : public CDC {
public:
    explicit CPaintDC(CWnd* wnd);
    ~CPaintDC() override;
    PAINTSTRUCT m_ps{};
    HWND m_hWnd;
};

class CClientDC : public CDC {
public:
    explicit CClientDC(CWnd* wnd);
    ~CClientDC() override;
    HWND m_hWnd;
};

// RunModalLoop flags.
constexpr DWORD MLF_NOIDLEMSG = 0x0001;
constexpr DWORD MLF_NOKICKIDLE = 0x0002;
constexpr DWORD MLF_SHOWONIDLE = 0x0004;

// The procedure every framework window runs through.
LRESULT AfxWndProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
// Registers (once) a framework window class with AfxWndProc; returns its name.
LPCWSTR AfxRegisterWndClass(UINT classStyle, HCURSOR cursor = nullptr, HBRUSH background = nullptr,
                            HICON icon = nullptr);
// The message being processed on this thread (what CWnd::Default re-sends).
const MSG* AfxGetCurrentMessage();

class CWnd : public CCmdTarget {
    DECLARE_DYNCREATE(CWnd)
    WZ_MESSAGE_MAP()
public:
    CWnd() = default;
    explicit CWnd(HWND hwnd) : m_hWnd(hwnd) {}
    ~CWnd() override;

    HWND m_hWnd = nullptr;
    operator HWND() const { return m_hWnd; }
    HWND GetSafeHwnd() const { return m_hWnd; }

    // Handle maps (per thread).
    static CWnd* FromHandle(HWND hwnd);          // permanent or a temporary wrapper
    static CWnd* FromHandlePermanent(HWND hwnd); // null when not attached
    static void DeleteTempMap();
    BOOL Attach(HWND hwnd);
    HWND Detach();
    // Routes the window's messages through this object; the previous procedure becomes the
    // default processing. Unsubclassing restores it.
    BOOL SubclassWindow(HWND hwnd);
    BOOL SubclassDlgItem(UINT id, CWnd* parent);
    HWND UnsubclassWindow();

    // Creation: the object is attached before the first message reaches the window, so
    // WM_NCCREATE and WM_CREATE go through its map.
    virtual BOOL PreCreateWindow(CREATESTRUCT& cs);
    virtual BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, int x, int y,
                          int cx, int cy, HWND parent, HMENU idOrMenu, LPVOID param = nullptr);
    BOOL CreateEx(DWORD exStyle, LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rc,
                  CWnd* parent, UINT id, LPVOID param = nullptr);
    virtual BOOL Create(LPCWSTR className, LPCWSTR windowName, DWORD style, const RECT& rc, CWnd* parent, UINT id,
                        void* context = nullptr);
    virtual BOOL DestroyWindow();
    virtual void PostNcDestroy() {}
    virtual void PreSubclassWindow() {}

    // Dispatch path.
    virtual LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    virtual LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam);
    virtual BOOL OnCommand(WPARAM wParam, LPARAM lParam);
    virtual BOOL OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* result);
    // A notification the parent passes back to the control that sent it; TRUE stops it there.
    virtual BOOL OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    BOOL ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result);
    static BOOL ReflectLastMsg(HWND child, LRESULT* result = nullptr);
    // WM_CTLCOLOR* (mapped with wz::ctlColor): the brush for a child of kind CTLCOLOR_*. This
    // default lets the control colour itself (wz::reflectCtlColor), else answers as the window
    // procedure does.
    HBRUSH OnCtlColor(CDC* dc, CWnd* wnd, UINT ctlColor);
    BOOL SendChildNotifyLastMsg(LRESULT* result = nullptr);
    virtual BOOL PreTranslateMessage(MSG* msg);
    // Offers 'msg' to the permanent windows from msg->hwnd up to (and including) 'stop'.
    static BOOL WalkPreTranslateTree(HWND stop, MSG* msg);
    LRESULT Default();
    // Update requests from idle time to the bars and children of a frame.
    virtual void OnUpdateCmdUI(CFrameWnd* target, BOOL disableIfNoHandler);

    // A modal loop on our own message loop, for dialogs, tracking and the like. While the
    // queue is empty the window gets WM_KICKIDLE(MSGF_DIALOGBOX, count) with a rising count
    // until it answers 0, and the parent WM_ENTERIDLE; a message that counts as activity
    // starts the count again. Messages pass the thread's PreTranslateMessage. A WM_QUIT ends
    // the loop (with -1) and is posted again for the outer loop.
    virtual int RunModalLoop(DWORD flags = 0);
    virtual void EndModalLoop(int result);
    virtual BOOL ContinueModal() { return m_bContinueModal; }
    int m_nModalResult = -1;

    // Handle helpers.
    LRESULT SendMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::SendMessage(m_hWnd, msg, w, l); }
    BOOL PostMessage(UINT msg, WPARAM w = 0, LPARAM l = 0) const { return ::PostMessage(m_hWnd, msg, w, l); }
    void SendMessageToDescendants(UINT msg, WPARAM w = 0, LPARAM l = 0, BOOL deep = TRUE, BOOL permanentOnly = FALSE);
    static void SendMessageToDescendants(HWND hwnd, UINT msg, WPARAM w, LPARAM l, BOOL deep, BOOL permanentOnly);
    CWnd* GetParent() const { return FromHandle(::GetParent(m_hWnd)); }
    CWnd* GetDlgItem(int id) const { return FromHandle(::GetDlgItem(m_hWnd, id)); }
    int GetDlgCtrlID() const { return ::GetDlgCtrlID(m_hWnd); }
    CWnd* GetTopLevelParent() const;
    CFrameWnd* GetParentFrame() const;
    CFrameWnd* GetTopLevelFrame() const;
    DWORD GetStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_STYLE)); }
    DWORD GetExStyle() const { return static_cast<DWORD>(::GetWindowLongPtr(m_hWnd, GWL_EXSTYLE)); }
    BOOL ModifyStyle(DWORD remove, DWORD add, UINT swpFlags = 0);
    BOOL ShowWindow(int cmd) { return ::ShowWindow(m_hWnd, cmd); }
    BOOL IsWindowVisible() const { return ::IsWindowVisible(m_hWnd); }
    BOOL IsIconic() const { return ::IsIconic(m_hWnd); }
    BOOL IsZoomed() const { return ::IsZoomed(m_hWnd); }
    BOOL EnableWindow(BOOL enable = TRUE) { return ::EnableWindow(m_hWnd, enable); }
    void MoveWindow(const RECT& rc, BOOL repaint = TRUE)
    {
        ::MoveWindow(m_hWnd, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, repaint);
    }
    BOOL SetWindowPos(const CWnd* after, int x, int y, int cx, int cy, UINT flags)
    {
        return ::SetWindowPos(m_hWnd, after ? after->m_hWnd : nullptr, x, y, cx, cy, flags);
    }
    void GetClientRect(LPRECT rc) const { ::GetClientRect(m_hWnd, rc); }
    void GetWindowRect(LPRECT rc) const { ::GetWindowRect(m_hWnd, rc); }
    void ScreenToClient(LPRECT rc) const;
    void ClientToScreen(LPRECT rc) const;
    void SetWindowText(LPCWSTR text) { ::SetWindowText(m_hWnd, text); }
    void GetWindowText(CString& text) const;
    CString GetWindowTextString() const { CString s; GetWindowText(s); return s; }
    void Invalidate(BOOL erase = TRUE) { ::InvalidateRect(m_hWnd, nullptr, erase); }
    void UpdateWindow() { ::UpdateWindow(m_hWnd); }
    CWnd* SetFocus() { return FromHandle(::SetFocus(m_hWnd)); }
    static CWnd* GetFocus() { return FromHandle(::GetFocus()); }
    CMenu* GetMenu() const { return CMenu::FromHandle(::GetMenu(m_hWnd)); }
    BOOL SetMenu(CMenu* menu) { return ::SetMenu(m_hWnd, menu ? menu->m_hMenu : nullptr); }
    void DrawMenuBar() { ::DrawMenuBar(m_hWnd); }
    UINT_PTR SetTimer(UINT_PTR id, UINT ms, TIMERPROC proc = nullptr) { return ::SetTimer(m_hWnd, id, ms, proc); }
    BOOL KillTimer(UINT_PTR id) { return ::KillTimer(m_hWnd, id); }
    BOOL IsFrameWnd() const;
    void RepositionBars(UINT first, UINT last, UINT idLeftOver, UINT flags = 0, LPRECT rcParam = nullptr,
                        LPCRECT rcClient = nullptr, BOOL stretch = TRUE);
    int MessageBox(LPCWSTR text, LPCWSTR caption = nullptr, UINT type = 0);

    // Handler virtuals: the root map sends these messages here; the default is the default
    // processing of the message. Override them, or add map entries, in derived classes.
    virtual BOOL OnNcCreate(LPCREATESTRUCT cs);
    virtual int OnCreate(LPCREATESTRUCT cs);
    virtual void OnDestroy();
    virtual void OnNcDestroy();
    virtual void OnClose();
    virtual void OnSize(UINT type, int cx, int cy);
    virtual void OnMove(int x, int y);
    virtual void OnPaint();
    virtual BOOL OnEraseBkgnd(CDC* dc);
    virtual void OnTimer(UINT_PTR id);
    virtual void OnSetFocus(CWnd* oldWnd);
    virtual void OnKillFocus(CWnd* newWnd);
    virtual void OnActivate(UINT state, CWnd* other, BOOL minimized);
    virtual int OnMouseActivate(CWnd* topParent, UINT hitTest, UINT message);
    virtual void OnShowWindow(BOOL show, UINT status);
    virtual void OnLButtonDown(UINT flags, CPoint pt);
    virtual void OnLButtonUp(UINT flags, CPoint pt);
    virtual void OnLButtonDblClk(UINT flags, CPoint pt);
    virtual void OnRButtonDown(UINT flags, CPoint pt);
    virtual void OnRButtonUp(UINT flags, CPoint pt);
    virtual void OnMouseMove(UINT flags, CPoint pt);
    virtual BOOL OnMouseWheel(UINT flags, short delta, CPoint pt);
    virtual void OnKeyDown(UINT ch, UINT repeat, UINT flags);
    virtual void OnKeyUp(UINT ch, UINT repeat, UINT flags);
    virtual void OnChar(UINT ch, UINT repeat, UINT flags);
    virtual void OnHScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual void OnVScroll(UINT code, UINT pos, CWnd* scrollBar);
    virtual BOOL OnSetCursor(CWnd* wnd, UINT hitTest, UINT message);
    virtual void OnContextMenu(CWnd* wnd, CPoint pt);
    virtual void OnInitMenu(CMenu* menu);
    virtual void OnInitMenuPopup(CMenu* popup, UINT index, BOOL sysMenu);
    virtual void OnMenuSelect(UINT item, UINT flags, HMENU menu);
    virtual void OnGetMinMaxInfo(MINMAXINFO* info);
    virtual void OnWindowPosChanged(WINDOWPOS* pos);
    virtual void OnSysCommand(UINT id, LPARAM lParam);
    virtual void OnSysColorChange();
    virtual void OnSettingChange(UINT flags, LPCWSTR section);
    virtual void OnMDIActivate(BOOL activate, CWnd* activated, CWnd* deactivated);
    virtual void OnChildActivate();
    virtual BOOL OnNcActivate(BOOL active);
    virtual void OnEnable(BOOL enable);
    virtual void OnCaptureChanged(CWnd* wnd);

protected:
    WNDPROC m_pfnSuper = nullptr; // the procedure subclassing replaced
    BOOL m_bContinueModal = FALSE;
    friend LRESULT AfxWndProc(HWND, UINT, WPARAM, LPARAM);
};

// ---------------------------------------------------------------------------------------------
// Cracked message entries: wz::on<WM_X>(&Class::Handler) checks the handler's signature
// against the message at compile time.
// ---------------------------------------------------------------------------------------------
namespace wz {

template <UINT M>
struct MsgTraits; // no specialisation: use wz::message(msg, &Class::Handler) for raw arguments

#define WZ_TRAITS(msg, ...)                                                           \
    template <>                                                                       \
    struct MsgTraits<msg> {                                                           \
        using Sig = __VA_ARGS__;                                                      \
        template <class T, class F>                                                   \
        static LRESULT Call(T* t, F f, [[maybe_unused]] WPARAM wParam, [[maybe_unused]] LPARAM lParam)
#define WZ_TRAITS_END };

inline CPoint PointOf(LPARAM l) { return CPoint(GET_X_LPARAM(l), GET_Y_LPARAM(l)); }

WZ_TRAITS(WM_NCCREATE, BOOL(LPCREATESTRUCT)) { return (t->*f)(reinterpret_cast<LPCREATESTRUCT>(lParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_CREATE, int(LPCREATESTRUCT)) { return (t->*f)(reinterpret_cast<LPCREATESTRUCT>(lParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_DESTROY, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_NCDESTROY, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_CLOSE, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_PAINT, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SIZE, void(UINT, int, int)) { (t->*f)(static_cast<UINT>(wParam), static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MOVE, void(int, int)) { (t->*f)(static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_ERASEBKGND, BOOL(CDC*)) { return (t->*f)(CDC::FromHandle(reinterpret_cast<HDC>(wParam))); } WZ_TRAITS_END
WZ_TRAITS(WM_TIMER, void(UINT_PTR)) { (t->*f)(static_cast<UINT_PTR>(wParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SETFOCUS, void(CWnd*)) { (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_KILLFOCUS, void(CWnd*)) { (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam))); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_ACTIVATE, void(UINT, CWnd*, BOOL)) { (t->*f)(LOWORD(wParam), CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), HIWORD(wParam) != 0); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MOUSEACTIVATE, int(CWnd*, UINT, UINT)) { return (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_SHOWWINDOW, void(BOOL, UINT)) { (t->*f)(static_cast<BOOL>(wParam), static_cast<UINT>(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_LBUTTONDOWN, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_LBUTTONUP, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_LBUTTONDBLCLK, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_RBUTTONDOWN, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_RBUTTONUP, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MOUSEMOVE, void(UINT, CPoint)) { (t->*f)(static_cast<UINT>(wParam), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MOUSEWHEEL, BOOL(UINT, short, CPoint)) { return (t->*f)(LOWORD(wParam), GET_WHEEL_DELTA_WPARAM(wParam), PointOf(lParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_KEYDOWN, void(UINT, UINT, UINT)) { (t->*f)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_KEYUP, void(UINT, UINT, UINT)) { (t->*f)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_CHAR, void(UINT, UINT, UINT)) { (t->*f)(static_cast<UINT>(wParam), LOWORD(lParam), HIWORD(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_HSCROLL, void(UINT, UINT, CWnd*)) { (t->*f)(LOWORD(wParam), HIWORD(wParam), lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_VSCROLL, void(UINT, UINT, CWnd*)) { (t->*f)(LOWORD(wParam), HIWORD(wParam), lParam ? CWnd::FromHandle(reinterpret_cast<HWND>(lParam)) : nullptr); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SETCURSOR, BOOL(CWnd*, UINT, UINT)) { return (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), LOWORD(lParam), HIWORD(lParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_CONTEXTMENU, void(CWnd*, CPoint)) { (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(wParam)), PointOf(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_INITMENU, void(CMenu*)) { (t->*f)(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam))); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_INITMENUPOPUP, void(CMenu*, UINT, BOOL)) { (t->*f)(CMenu::FromHandle(reinterpret_cast<HMENU>(wParam)), LOWORD(lParam), HIWORD(lParam) != 0); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MENUSELECT, void(UINT, UINT, HMENU)) { (t->*f)(LOWORD(wParam), HIWORD(wParam), reinterpret_cast<HMENU>(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_GETMINMAXINFO, void(MINMAXINFO*)) { (t->*f)(reinterpret_cast<MINMAXINFO*>(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_WINDOWPOSCHANGED, void(WINDOWPOS*)) { (t->*f)(reinterpret_cast<WINDOWPOS*>(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SYSCOMMAND, void(UINT, LPARAM)) { (t->*f)(static_cast<UINT>(wParam), lParam); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SYSCOLORCHANGE, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_SETTINGCHANGE, void(UINT, LPCWSTR)) { (t->*f)(static_cast<UINT>(wParam), reinterpret_cast<LPCWSTR>(lParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_MDIACTIVATE, void(BOOL, CWnd*, CWnd*)) {
    // Sent to the child being deactivated (wParam) and the one being activated (lParam).
    (t->*f)(reinterpret_cast<HWND>(lParam) == static_cast<CWnd*>(t)->m_hWnd, CWnd::FromHandle(reinterpret_cast<HWND>(lParam)), CWnd::FromHandle(reinterpret_cast<HWND>(wParam)));
    return 0;
} WZ_TRAITS_END
WZ_TRAITS(WM_CHILDACTIVATE, void()) { (t->*f)(); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_NCACTIVATE, BOOL(BOOL)) { return (t->*f)(static_cast<BOOL>(wParam)); } WZ_TRAITS_END
WZ_TRAITS(WM_ENABLE, void(BOOL)) { (t->*f)(static_cast<BOOL>(wParam)); return 0; } WZ_TRAITS_END
WZ_TRAITS(WM_CAPTURECHANGED, void(CWnd*)) { (t->*f)(CWnd::FromHandle(reinterpret_cast<HWND>(lParam))); return 0; } WZ_TRAITS_END

#undef WZ_TRAITS
#undef WZ_TRAITS_END

template <UINT M, class T, class R, class... A>
MapEntry on(R (T::*pmf)(A...))
{
    static_assert(std::is_same_v<R(A...), typename MsgTraits<M>::Sig>,
                  "handler signature does not match the message");
    MapEntry e;
    e.kind = EntryKind::Message;
    e.message = M;
    e.onMessage = [pmf](CCmdTarget* t, WPARAM w, LPARAM l) {
        return MsgTraits<M>::Call(detail::As<T>(t), pmf, w, l);
    };
    return e;
}

// WM_CTLCOLORMSGBOX to WM_CTLCOLORSTATIC in one handler: HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind),
// the kind being the message's offset from WM_CTLCOLORMSGBOX (CTLCOLOR_*).
template <class T>
MapEntry ctlColor(HBRUSH (T::*pmf)(CDC*, CWnd*, UINT))
{
    MapEntry e;
    e.kind = EntryKind::Message;
    e.message = WM_CTLCOLORMSGBOX;
    e.messageLast = WM_CTLCOLORSTATIC;
    e.onMessage = [pmf](CCmdTarget* t, WPARAM w, LPARAM l) {
        const MSG* m = AfxGetCurrentMessage();
        UINT kind = m && m->message >= WM_CTLCOLORMSGBOX && m->message <= WM_CTLCOLORSTATIC ? m->message - WM_CTLCOLORMSGBOX : 0;
        return reinterpret_cast<LRESULT>((detail::As<T>(t)->*pmf)(CDC::FromHandle(reinterpret_cast<HDC>(w)),
                                                                      CWnd::FromHandle(reinterpret_cast<HWND>(l)), kind));
    };
    return e;
}

// The colours of a control, asked of its parent and reflected to it: HBRUSH CtlColor(CDC*, UINT
// kind); a null brush leaves the question to the parent's window procedure.
template <class T>
MapEntry reflectCtlColor(HBRUSH (T::*pmf)(CDC*, UINT))
{
    MapEntry e;
    e.kind = EntryKind::ReflectMessage;
    e.message = WM_CTLCOLORMSGBOX;
    e.messageLast = WM_CTLCOLORSTATIC;
    e.onMessage = [pmf](CCmdTarget* t, WPARAM w, LPARAM) {
        const MSG* m = AfxGetCurrentMessage();
        UINT kind = m && m->message >= WM_CTLCOLORMSGBOX && m->message <= WM_CTLCOLORSTATIC ? m->message - WM_CTLCOLORMSGBOX : 0;
        return reinterpret_cast<LRESULT>((detail::As<T>(t)->*pmf)(CDC::FromHandle(reinterpret_cast<HDC>(w)), kind));
    };
    return e;
}

// A message reflected back from the parent to the control that caused it.
template <UINT M, class T, class R, class... A>
MapEntry reflect(R (T::*pmf)(A...))
{
    MapEntry e = on<M>(pmf);
    e.kind = EntryKind::ReflectMessage;
    return e;
}

} // namespace wz
