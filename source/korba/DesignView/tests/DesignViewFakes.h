#pragma once
// Test stand-ins for the design view around the select tool and the selection
// highlight: a view that records what is asked of it, a frame, a guides
// controller with one horizontal guide, and a painter that keeps its steps.

#include "DesignView/Feedback.h"
#include "DesignView/GuidesController.h"
#include "DesignView/KorbaView.h"
#include "DesignView/SelectTool.h"

#include <map>
#include <memory>
#include <vector>

namespace fakes {

inline HCURSOR Cursor(uintptr_t n) { return reinterpret_cast<HCURSOR>(n); }

struct Zoom : ZoomAspectKorbaView {
    double factor = 2.5;
    void SetZoom(double f) override { factor = f; }
};

struct Guides : guides::Controller {
    int guideY = 50;  // a horizontal guide; presses within 2 pixels take it
    bool dragging = false;
    int edits = 0;
    bool Near(POINT p) const { return p.y >= guideY - 2 && p.y <= guideY + 2; }
    bool OnButtonDown(KorbaView*, UINT, POINT p) override { return dragging = Near(p); }
    bool OnButtonUp(KorbaView*, UINT, POINT p) override {
        if (!dragging) return false;
        guideY = p.y;
        dragging = false;
        return true;
    }
    bool OnMouseMove(KorbaView*, UINT, POINT) override { return dragging; }
    bool OnDoubleClick(KorbaView*, UINT, POINT p) override { return Near(p) && ++edits; }
    HCURSOR GetCursor(KorbaView*, POINT p) override { return Near(p) ? Cursor(0x60) : nullptr; }
};

struct View : KorbaView {
    tools::ToolSet toolSet;
    Guides guides;
    Zoom zoom;
    bool hasArea = true;
    RECT area{0, 0, 200, 100};
    std::vector<std::pair<RECT, bool>> invalidated;
    std::map<UINT_PTR, TimerProc> timers;
    bool capture = false;
    int scrollSteps = 0;

    tools::ToolSet* GetToolSet() override { return &toolSet; }
    guides::Controller* GetGuidesController() override { return &guides; }
    ZoomAspectKorbaView* GetZoomAspect() override { return &zoom; }
    bool GetVisibleArea(RECT& a) override {
        a = area;
        return hasArea;
    }
    void InvalidateRect(const RECT& r, bool erase) override { invalidated.push_back({r, erase}); }
    UINT_PTR SetTimer(UINT_PTR id, UINT, TimerProc proc) override {
        timers[id] = proc;
        return id;
    }
    bool KillTimer(UINT_PTR id) override { return timers.erase(id) > 0; }
    bool HasCapture() override { return capture; }
    void AutoScrollStep() override { ++scrollSteps; }
    // Fires every timer once, as the message loop would after the interval.
    void Tick() {
        auto due = timers;
        for (auto& [id, proc] : due) proc(nullptr, 0x0113 /* WM_TIMER */, id, 0);
    }
};

struct Frame : KorbaFrame {
    View* view = nullptr;
    int statusCleared = 0, toolDisplayRefreshed = 0;
    KorbaView* GetCurrentView(int) override { return view; }
    void ClearStatusMessage() override { ++statusCleared; }
    void RefreshToolDisplay() override { ++toolDisplayRefreshed; }
};

struct Painter : feedback::Painter {
    std::vector<std::unique_ptr<feedback::Feedback>> steps;
    void Queue(std::unique_ptr<feedback::Feedback> step) override { steps.push_back(std::move(step)); }
};

// The item layer's hit-testing: records the clicks that reach it.
struct SelectTool : tools::SelectTool {
    std::vector<POINT> selectionClicks;
    bool HitTestAndSelect(KorbaView*, UINT, POINT p) override {
        selectionClicks.push_back(p);
        return true;
    }
    HCURSOR ImageMapCursor(KorbaView*, POINT, ViewItem* item) override { return item ? Cursor(0x70) : nullptr; }
};

} // namespace fakes
