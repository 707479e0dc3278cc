#pragma once
// The image-map tool: a click hit-tests the items, layers and image-map
// hotspots under the pointer and selects them. The hit-testing and the
// hotspot cursor belong to the view's item layer, which supplies them.

#include "DesignView/Tool.h"

namespace tools {

class ImageMapTool : public Tool {
public:
    bool OnButtonDown(KorbaView* view, UINT keyFlags, POINT point) override {
        return HitTestAndSelect(view, keyFlags, point);
    }
    HCURSOR GetItemCursor(KorbaView* view, POINT point, ViewItem* item) override {
        return ImageMapCursor(view, point, item);
    }

protected:
    virtual bool HitTestAndSelect(KorbaView* view, UINT keyFlags, POINT point) = 0;
    virtual HCURSOR ImageMapCursor(KorbaView* view, POINT point, ViewItem* item) = 0;
};

} // namespace tools
