#pragma once
// Design-view tools: the active tool of a view receives its mouse events and
// answers its cursor. A view's tool set holds its tools, the select tool
// first, each known by an identifier string.

#include <base/WinTypes.h>

#include <memory>
#include <string>
#include <vector>

class KorbaView;
class ViewItem;  // a design-view item (an image, a layer, a table ...)

namespace tools {

class Tool {
public:
    virtual ~Tool() = default;
    virtual const char16_t* GetId() const = 0;
    virtual void Activate() {}
    virtual void ResetZoom(KorbaView*) {}
    virtual bool OnButtonDown(KorbaView*, UINT, POINT) { return false; }
    virtual bool OnDoubleClick(KorbaView*, UINT, POINT) { return false; }
    // Button release and mouse moves go to the view's guides controller, so
    // that a guide drag started by any tool ends where it should.
    virtual bool OnButtonUp(KorbaView* view, UINT keyFlags, POINT point);
    virtual bool OnMouseMove(KorbaView* view, UINT keyFlags, POINT point);
    // Cursor queries: over the view, over an item, and the fallback; null
    // means the tool has no cursor to give.
    virtual HCURSOR GetCursor(KorbaView*, POINT) { return nullptr; }
    virtual HCURSOR GetItemCursor(KorbaView*, POINT, ViewItem*) { return nullptr; }
    virtual HCURSOR GetDefaultCursor(KorbaView*, POINT) { return DefaultCursor(); }

    static HCURSOR DefaultCursor();
};

class ToolSet {
public:
    // Takes the tool; the first one added is the default tool.
    void Add(std::unique_ptr<Tool> tool) { tools_.push_back(std::move(tool)); }
    size_t Count() const { return tools_.size(); }
    Tool* GetTool(size_t i) const { return i < tools_.size() ? tools_[i].get() : nullptr; }
    Tool* FindTool(std::u16string_view id) const;

private:
    std::vector<std::unique_ptr<Tool>> tools_;
};

} // namespace tools
