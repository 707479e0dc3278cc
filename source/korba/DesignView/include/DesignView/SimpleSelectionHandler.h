#pragma once
// The selection highlight of a design-view item: the rectangles where the
// item shows its selection, drawn inverted by the view's feedback painter.
// Left to right it keeps one union rectangle; with the "Bidirectional Locale"
// preference it keeps the rectangles apart, since right-to-left text
// selections are not contiguous.

#include <base/WinTypes.h>

#include <vector>

class KorbaView;
namespace feedback {
class Painter;
}

class SimpleSelectionHandler {
public:
    enum : uint32_t { UpdateNoInvalidate = 0x1 };

    virtual ~SimpleSelectionHandler() = default;

    void Draw(feedback::Painter& painter) const;
    void Clear();
    void GetBounds(RECT& bounds) const;
    void Update(KorbaView* view, const RECT& rect, const RECT& paintClip, bool clear, uint32_t options);

    const std::vector<RECT>& Rectangles() const { return rects_; }
    const RECT& UnionRectangle() const { return union_; }
    const RECT& PaintClip() const { return paintClip_; }

private:
    RECT union_{};
    std::vector<RECT> rects_;
    RECT paintClip_{};
};
