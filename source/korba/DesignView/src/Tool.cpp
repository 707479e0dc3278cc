#include "DesignView/Tool.h"

#include "DesignView/GuidesController.h"
#include "DesignView/KorbaView.h"

namespace tools {

bool Tool::OnButtonUp(KorbaView* view, UINT keyFlags, POINT point) {
    guides::Controller* guides = view ? view->GetGuidesController() : nullptr;
    return guides && guides->OnButtonUp(view, keyFlags, point);
}

bool Tool::OnMouseMove(KorbaView* view, UINT keyFlags, POINT point) {
    guides::Controller* guides = view ? view->GetGuidesController() : nullptr;
    return guides && guides->OnMouseMove(view, keyFlags, point);
}

HCURSOR Tool::DefaultCursor() {
    auto* get = DesignViewHooks().defaultToolCursor;
    return get ? get() : nullptr;
}

Tool* ToolSet::FindTool(std::u16string_view id) const {
    for (const auto& tool : tools_)
        if (tool && id == tool->GetId()) return tool.get();
    return nullptr;
}

} // namespace tools
