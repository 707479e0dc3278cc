#pragma once
// The ruler-guides controller of a design view: guides are dragged and edited
// with the pointer of whatever tool is active, so tools offer it their mouse
// events first.

#include <base/WinTypes.h>

class KorbaView;

namespace guides {

class Controller {
public:
    virtual ~Controller() = default;
    // A press on a guide starts dragging it; true when the press was taken.
    virtual bool OnButtonDown(KorbaView* view, UINT keyFlags, POINT point) = 0;
    virtual bool OnButtonUp(KorbaView* view, UINT keyFlags, POINT point) = 0;
    virtual bool OnMouseMove(KorbaView* view, UINT keyFlags, POINT point) = 0;
    // A double click on a guide opens the guide's edit dialog.
    virtual bool OnDoubleClick(KorbaView* view, UINT keyFlags, POINT point) = 0;
    // The cursor of the guide under the point, or null when there is none.
    virtual HCURSOR GetCursor(KorbaView* view, POINT point) = 0;
};

} // namespace guides
