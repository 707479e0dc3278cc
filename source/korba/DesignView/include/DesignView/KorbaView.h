#pragma once
// What the design view's tools and selection feedback need of the view, its
// frame and the application around it. The views and frames implement these
// classes; the hooks are installed at start-up and, until then, answer as a
// program with no frame open and every preference at its default.

#include <base/WinTypes.h>

namespace guides {
class Controller;
}
namespace tools {
class ToolSet;
}

// The zoom of a design view.
class ZoomAspectKorbaView {
public:
    virtual ~ZoomAspectKorbaView() = default;
    virtual void SetZoom(double factor) = 0;
};

// The design view.
class KorbaView {
public:
    // The shape of a window timer's procedure.
    using TimerProc = void (*)(HWND window, UINT message, UINT_PTR timerId, DWORD time);

    virtual ~KorbaView() = default;
    virtual tools::ToolSet* GetToolSet() = 0;
    virtual guides::Controller* GetGuidesController() = 0;
    virtual ZoomAspectKorbaView* GetZoomAspect() = 0;
    // The part of the page the window shows, in window coordinates; false when
    // the view has none (not laid out yet).
    virtual bool GetVisibleArea(RECT& area) = 0;
    virtual void InvalidateRect(const RECT& rect, bool erase) = 0;
    // Window timers of the view's window: the id set, or 0 when none was set.
    virtual UINT_PTR SetTimer(UINT_PTR id, UINT elapse, TimerProc proc) = 0;
    virtual bool KillTimer(UINT_PTR id) = 0;
    virtual bool HasCapture() = 0;
    // One step of auto-scrolling: with the cursor within 10 pixels of an edge
    // of the visible area the view scrolls toward that edge.
    virtual void AutoScrollStep() = 0;
};

// A document frame.
class KorbaFrame {
public:
    virtual ~KorbaFrame() = default;
    // The frame's current view when it is the design view, else null.
    virtual KorbaView* GetCurrentView(int which) = 0;
    // Puts the status bar's idle message back.
    virtual void ClearStatusMessage() = 0;
    virtual void RefreshToolDisplay() = 0;
};

struct DesignViewServices {
    KorbaFrame* (*getActiveKorbaFrame)() = nullptr;
    // A preference stored "TRUE"/"FALSE".
    bool (*getBoolPreference)(const char16_t* section, const char16_t* key, bool defaultValue) = nullptr;
    // The tool framework's default cursor (the arrow).
    HCURSOR (*defaultToolCursor)() = nullptr;
};

DesignViewServices& DesignViewHooks();

KorbaFrame* GetActiveKorbaFrame();
bool GetBoolPreference(const char16_t* section, const char16_t* key, bool defaultValue);
// "Bidirectional Locale": selection highlights stay separate rectangles,
// because right-to-left selections are not contiguous.
bool IsBidirectionalLocale();
