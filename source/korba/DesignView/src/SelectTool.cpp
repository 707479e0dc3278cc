#include "DesignView/SelectTool.h"

#include "DesignView/GuidesController.h"
#include "DesignView/KorbaView.h"

namespace tools {

namespace {

guides::Controller* Guides(KorbaView* view) { return view ? view->GetGuidesController() : nullptr; }

} // namespace

SelectTool::~SelectTool() = default;

void SelectTool::Activate() {
    if (KorbaFrame* frame = GetActiveKorbaFrame()) {
        frame->ClearStatusMessage();
        frame->RefreshToolDisplay();
    }
}

void SelectTool::ResetZoom(KorbaView* view) {
    if (ZoomAspectKorbaView* zoom = view ? view->GetZoomAspect() : nullptr) zoom->SetZoom(1.0);
}

bool SelectTool::OnButtonDown(KorbaView* view, UINT keyFlags, POINT point) {
    if (view && autoScrollTimer_ == 0)
        autoScrollTimer_ = view->SetTimer(kAutoScrollTimer, kAutoScrollInterval, &SelectTool::AutoScrollTimerProc);
    if (guides::Controller* guides = Guides(view); guides && guides->OnButtonDown(view, keyFlags, point)) return true;
    return ImageMapTool::OnButtonDown(view, keyFlags, point);
}

bool SelectTool::OnDoubleClick(KorbaView* view, UINT keyFlags, POINT point) {
    guides::Controller* guides = Guides(view);
    return guides && guides->OnDoubleClick(view, keyFlags, point);
}

HCURSOR SelectTool::GetCursor(KorbaView* view, POINT point) {
    if (guides::Controller* guides = Guides(view))
        if (HCURSOR cursor = guides->GetCursor(view, point)) return cursor;
    return nullptr;
}

HCURSOR SelectTool::GetItemCursor(KorbaView* view, POINT point, ViewItem* item) {
    if (guides::Controller* guides = Guides(view))
        if (HCURSOR cursor = guides->GetCursor(view, point)) return cursor;
    return ImageMapTool::GetItemCursor(view, point, item);
}

HCURSOR SelectTool::GetDefaultCursor(KorbaView* view, POINT point) {
    if (guides::Controller* guides = Guides(view))
        if (HCURSOR cursor = guides->GetCursor(view, point)) return cursor;
    return Tool::GetDefaultCursor(view, point);
}

// Runs on the view's window timer while the button is held: scrolls the active
// design view as long as it holds the mouse capture, and stops once it lets go.
void SelectTool::AutoScrollTimerProc(HWND, UINT, UINT_PTR timerId, DWORD) {
    KorbaFrame* frame = GetActiveKorbaFrame();
    KorbaView* view = frame ? frame->GetCurrentView(0) : nullptr;
    ToolSet* toolSet = view ? view->GetToolSet() : nullptr;
    auto* tool = toolSet ? dynamic_cast<SelectTool*>(toolSet->FindTool(kId)) : nullptr;
    if (!tool || tool->autoScrollTimer_ == 0 || timerId != tool->autoScrollTimer_) return;
    if (view->HasCapture()) {
        view->AutoScrollStep();
        return;
    }
    view->KillTimer(timerId);
    tool->autoScrollTimer_ = 0;
}

} // namespace tools
