#include "DesignView/SimpleSelectionHandler.h"

#include "DesignView/Feedback.h"
#include "DesignView/KorbaView.h"

#include <framework/Geometry.h>

#include <algorithm>

namespace {

bool IsEmpty(const RECT& r) { return CRect(r).IsRectEmpty(); }

void ClipToVisibleArea(KorbaView* view, RECT& r) {
    RECT area;
    if (!view || !view->GetVisibleArea(area)) return;
    CRect clipped;
    clipped.IntersectRect(&r, &area);
    r = clipped;
}

void Invalidate(KorbaView* view, const RECT& r, bool erase) {
    if (view) view->InvalidateRect(r, erase);
}

} // namespace

void SimpleSelectionHandler::Draw(feedback::Painter& painter) const {
    auto paint = [&](const RECT* rects, size_t count) {
        painter.Queue(std::make_unique<feedback::GetClipRgnFeedback>(paintClip_));
        for (size_t i = 0; i < count; ++i) painter.Queue(std::make_unique<feedback::InvertRectFeedback>(rects[i]));
        painter.Queue(std::make_unique<feedback::ClipRgnRestoreFeedback>());
    };
    if (IsBidirectionalLocale()) {
        if (!rects_.empty()) paint(rects_.data(), rects_.size());
    } else if (!IsEmpty(union_)) {
        paint(&union_, 1);
    }
}

void SimpleSelectionHandler::Clear() {
    if (IsBidirectionalLocale())
        rects_.clear();
    else
        union_ = RECT{};
    paintClip_ = RECT{};
}

void SimpleSelectionHandler::GetBounds(RECT& bounds) const {
    bounds = RECT{};
    if (!IsBidirectionalLocale()) {
        bounds = union_;
        return;
    }
    // Only the left-to-right mode keeps a union; its callers want the extent
    // of the highlight, so the separate rectangles are joined here.
    CRect all;
    for (const RECT& r : rects_) {
        CRect a(all);
        all.UnionRect(&a, &r);
    }
    bounds = all;
}

void SimpleSelectionHandler::Update(KorbaView* view, const RECT& rect, const RECT& paintClip, bool clear,
                                    uint32_t options) {
    bool invalidate = !(options & UpdateNoInvalidate);
    bool bidirectional = IsBidirectionalLocale();
    if (clear) {
        if (invalidate) {
            if (bidirectional)
                for (const RECT& r : rects_) Invalidate(view, r, true);
            else
                Invalidate(view, union_, true);
        }
        rects_.clear();
        union_ = RECT{};
        paintClip_ = RECT{};
        return;
    }
    paintClip_ = paintClip;
    if (IsEmpty(rect)) return;
    if (!bidirectional) {
        if (IsEmpty(union_)) {
            union_ = rect;
        } else {
            CRect joined;
            joined.UnionRect(&union_, &rect);
            union_ = joined;
        }
        ClipToVisibleArea(view, union_);
        if (invalidate) Invalidate(view, union_, true);
        return;
    }
    if (std::none_of(rects_.begin(), rects_.end(), [&](const RECT& r) { return CRect(r).EqualRect(&rect); })) rects_.push_back(rect);
    for (RECT& r : rects_) ClipToVisibleArea(view, r);
    if (invalidate)
        for (const RECT& r : rects_) Invalidate(view, r, true);
}
