// Small window-facing helpers the views and panels share: the cursor position in physical
// pixels, scopes that clip a device context and put its clipping back, the halftone tint of
// selections, a message box shown while no view is active, the name of the context that holds
// the keyboard focus, and the search for a modal dialog that is showing.
#pragma once

#include "framework/CString.h"
#include "win/Windows.h"

// Per-process answers about the display system, made on first use.
class DpiHelper {
public:
    static DpiHelper* Instance();
    // Frees the helper; the next Instance makes a new one.
    static void Release();

    // The cursor position in physical pixels (screen coordinates).
    POINT GetPhysicalCursorPosition() const;

    bool IsWindows8() const { return windows8_ != 0; }
    bool IsWindows81() const { return windows81_ != 0; }

private:
    DpiHelper();

    using LogicalToPhysicalFn = BOOL (*)(HWND, LPPOINT);

    unsigned char windows8_ = 0;
    unsigned char windows81_ = 0;
    // A per-monitor logical-to-physical conversion, when the window system has one. Ours keeps
    // one coordinate space for all monitors, so there is none and positions pass unconverted.
    LogicalToPhysicalFn logicalToPhysical_ = nullptr;
};

// Red, green, blue (and 0) of the screen pixel at a point in screen coordinates. Nothing is
// written when the screen cannot be read.
void GetScreenPixelColor(POINT point, COLORREF& color);

// Clips a device context to a rectangle (device coordinates) for the scope's lifetime; the end
// selects the clip region the context had before, or none when it had none.
class ClipRectScope {
public:
    ClipRectScope(HDC hdc, const RECT& rect);
    ~ClipRectScope();
    ClipRectScope(const ClipRectScope&) = delete;
    ClipRectScope& operator=(const ClipRectScope&) = delete;

private:
    HDC hdc_;
    HRGN savedRegion_ = nullptr;
    HRGN newRegion_ = nullptr;
    bool hadRegion_ = false;
};

// A device context together with the clip rectangle its painting code keeps (logical
// coordinates; all zero when it keeps none).
struct ClippedDC {
    HDC hdc = nullptr;
    RECT clipRect{};
};

// Narrows a painting context's clip rectangle and the device context's clip region to a
// rectangle for the scope's lifetime. An all-zero rectangle changes nothing; a rectangle wholly
// outside the current clip rectangle clips everything away. The one-argument form only saves,
// so that code inside may clip freely. The end restores the region (when it was changed) and
// always the clip rectangle.
class ClipRegionScope {
public:
    ClipRegionScope(ClippedDC& dc, const RECT& rect);
    explicit ClipRegionScope(ClippedDC& dc);
    ~ClipRegionScope();
    ClipRegionScope(const ClipRegionScope&) = delete;
    ClipRegionScope& operator=(const ClipRegionScope&) = delete;

    bool IsActive() const { return active_; }

private:
    void SaveRegion();

    ClippedDC& dc_;
    HRGN savedRegion_ = nullptr;
    HRGN newRegion_ = nullptr;
    RECT savedClipRect_{};
    bool hadRegion_ = false;
    bool active_ = false;
};

// Shifts a logical rectangle to device coordinates by the context's origins.
void OffsetRectByDCOrigin(HDC hdc, RECT& rect);

// Gives every other pixel of the rectangle (a checkerboard) the colour and leaves the rest;
// the context's mix mode, colours, pen and brush are put back. Returns 1.
int PaintHalftoneTint(HDC hdc, const RECT& rect, COLORREF color);

// What the helpers below need from the application object, the main frame and the panels; the
// owners install their implementation at start-up. Until then there is no main window, no view
// and no panel, and message boxes go to the application's message box.
class WindowContextServices {
public:
    enum class ViewKind { Other, CodeView, DesignView, FramesetView, BrowserView };

    virtual ~WindowContextServices() = default;

    // The current thread object's main window; null when there is no thread object or window.
    virtual HWND GetMainWindow() { return nullptr; }

    // The active view of the document frame that counts: the active document frame when the
    // main window is the main frame, else the main window itself when it is a document frame.
    // False when there is no such frame or it has no active view.
    virtual bool GetActiveDocumentView(ViewKind& kind, HWND& view)
    {
        (void)kind, (void)view;
        return false;
    }
    virtual bool IsPreviewBar(HWND window) { (void)window; return false; }

    // The main frame's active view (an opaque object) and setting it (null clears it).
    virtual void* GetMainFrameActiveView() { return nullptr; }
    virtual void SetMainFrameActiveView(void* view) { (void)view; }
    virtual int AppMessageBox(const char16_t* text, UINT type, UINT helpId);

    // The id of the workspace panel holding a window, -1 when none; the panel manager's name
    // of a panel id.
    virtual int GetWorkspacePanelId(HWND window) { (void)window; return -1; }
    virtual CString GetPanelName(int panelId) { (void)panelId; return CString(); }
    // The interface bridge: the window it reports as focused, its Files panel (null when it
    // does not exist) and the id of its panel holding a window (-1 when none).
    virtual HWND GetBridgeFocusWindow() { return nullptr; }
    virtual HWND GetFilesPanelWindow() { return nullptr; }
    virtual int GetBridgePanelId(HWND window) { (void)window; return -1; }
};

// Null restores the defaults; the caller keeps ownership.
void SetWindowContextServices(WindowContextServices* services);
WindowContextServices& GetWindowContextServices();

// The application's message box, shown while the main frame has no active view (so that
// nothing routes commands to the view meanwhile); the view is made active again afterwards.
int MessageBoxWithoutActiveView(const char16_t* text, UINT type, UINT helpId);

// "site", a panel's name, or the active view's context name.
CString GetFocusContextName(bool checkPanels, bool skipFiles);
// "textView", "document", "browser" or "none".
CString GetActiveViewContextName();

// The first visible top-level window of this process, in z-order, with the modal-frame style;
// null when none or when mainFrame is null.
HWND FindModalDialogWindow(HWND mainFrame);
// Whether the main window is disabled (false when there is none).
bool IsMainWindowDisabled();
