#pragma once
// Feedback drawing of the design view: drawing steps queued on a view's
// painter during a feedback pass, drawn over the rendered page. Steps are
// plain records; the painter knows how to draw each kind.

#include <base/WinTypes.h>

#include <memory>

namespace feedback {

class Feedback {
public:
    enum class Kind { GetClipRgn, InvertRect, ClipRgnRestore };
    explicit Feedback(Kind kind) : kind_(kind) {}
    virtual ~Feedback() = default;
    Kind GetKind() const { return kind_; }

private:
    Kind kind_;
};

// Clips the drawing that follows to a rectangle, saving the clip in force.
class GetClipRgnFeedback : public Feedback {
public:
    explicit GetClipRgnFeedback(const RECT& clip) : Feedback(Kind::GetClipRgn), clip(clip) {}
    RECT clip;
};

// Inverts the pixels of a rectangle.
class InvertRectFeedback : public Feedback {
public:
    explicit InvertRectFeedback(const RECT& rect) : Feedback(Kind::InvertRect), rect(rect) {}
    RECT rect;
};

// Puts back the clip saved by the matching GetClipRgnFeedback.
class ClipRgnRestoreFeedback : public Feedback {
public:
    ClipRgnRestoreFeedback() : Feedback(Kind::ClipRgnRestore) {}
};

// The feedback painter of a view.
class Painter {
public:
    virtual ~Painter() = default;
    virtual void Queue(std::unique_ptr<Feedback> step) = 0;
};

} // namespace feedback
