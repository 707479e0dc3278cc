#pragma once
// The design view's default tool: every mouse event is offered to the ruler
// guides first, so guides move with the ordinary pointer; otherwise clicks
// select items, layers and hotspots. While the button is held a timer
// scrolls the view when the pointer nears an edge.

#include "DesignView/ImageMapTool.h"

namespace tools {

class SelectTool : public ImageMapTool {
public:
    static constexpr const char16_t* kId = u"com.mellidor.webzell.tools.select";
    static constexpr UINT_PTR kAutoScrollTimer = 1;
    static constexpr UINT kAutoScrollInterval = 100;  // ms

    ~SelectTool() override;
    const char16_t* GetId() const override { return kId; }
    void Activate() override;
    void ResetZoom(KorbaView* view) override;
    bool OnButtonDown(KorbaView* view, UINT keyFlags, POINT point) override;
    bool OnDoubleClick(KorbaView* view, UINT keyFlags, POINT point) override;
    HCURSOR GetCursor(KorbaView* view, POINT point) override;
    HCURSOR GetItemCursor(KorbaView* view, POINT point, ViewItem* item) override;
    HCURSOR GetDefaultCursor(KorbaView* view, POINT point) override;

    UINT_PTR AutoScrollTimerId() const { return autoScrollTimer_; }
    static void AutoScrollTimerProc(HWND window, UINT message, UINT_PTR timerId, DWORD time);

private:
    UINT_PTR autoScrollTimer_ = 0;
};

} // namespace tools
