#include "DesignView/SimpleSelectionHandler.h"

#include "DesignViewFakes.h"

#include <gtest/gtest.h>

namespace {

bool Same(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

struct HighlightTest : ::testing::TestWithParam<bool> {
    static bool bidirectional;
    fakes::View view;
    SimpleSelectionHandler handler;
    HighlightTest() {
        bidirectional = GetParam();
        DesignViewHooks().getBoolPreference = [](const char16_t*, const char16_t* key, bool def) {
            return std::u16string_view(key) == u"Bidirectional Locale" ? bidirectional : def;
        };
    }
    ~HighlightTest() override { DesignViewHooks() = DesignViewServices{}; }
};
bool HighlightTest::bidirectional = false;

} // namespace

TEST_P(HighlightTest, OverlappingRectangles) {
    RECT clip{0, 0, 200, 100};
    handler.Update(&view, {10, 10, 50, 30}, clip, false, 0);
    handler.Update(&view, {40, 20, 80, 40}, clip, false, 0);
    handler.Update(&view, {40, 20, 80, 40}, clip, false, 0);
    RECT bounds;
    handler.GetBounds(bounds);
    EXPECT_TRUE(Same(bounds, {10, 10, 80, 40}));
    if (GetParam()) {
        // Kept apart, and the same rectangle again adds nothing.
        ASSERT_EQ(handler.Rectangles().size(), 2u);
        EXPECT_TRUE(Same(handler.Rectangles()[1], {40, 20, 80, 40}));
    } else {
        EXPECT_TRUE(handler.Rectangles().empty());
        EXPECT_TRUE(Same(handler.UnionRectangle(), {10, 10, 80, 40}));
    }
    fakes::Painter painter;
    handler.Draw(painter);
    size_t inverted = GetParam() ? 2 : 1;
    ASSERT_EQ(painter.steps.size(), inverted + 2);
    EXPECT_EQ(painter.steps.front()->GetKind(), feedback::Feedback::Kind::GetClipRgn);
    EXPECT_TRUE(Same(static_cast<feedback::GetClipRgnFeedback&>(*painter.steps.front()).clip, clip));
    for (size_t i = 1; i <= inverted; ++i) EXPECT_EQ(painter.steps[i]->GetKind(), feedback::Feedback::Kind::InvertRect);
    EXPECT_EQ(painter.steps.back()->GetKind(), feedback::Feedback::Kind::ClipRgnRestore);
}

TEST_P(HighlightTest, ClippedToTheVisibleAreaBeforeInvalidating) {
    view.area = {0, 0, 100, 60};
    handler.Update(&view, {80, 40, 150, 90}, {0, 0, 100, 60}, false, 0);
    ASSERT_FALSE(view.invalidated.empty());
    EXPECT_TRUE(Same(view.invalidated.back().first, {80, 40, 100, 60}));
    RECT bounds;
    handler.GetBounds(bounds);
    EXPECT_TRUE(Same(bounds, {80, 40, 100, 60}));
    // Without a visible area nothing is clipped; option 0x1 invalidates nothing.
    view.hasArea = false;
    view.invalidated.clear();
    handler.Update(&view, {0, 0, 10, 300}, {0, 0, 100, 60}, false, SimpleSelectionHandler::UpdateNoInvalidate);
    EXPECT_TRUE(view.invalidated.empty());
    handler.GetBounds(bounds);
    EXPECT_EQ(bounds.bottom, 300);
}

TEST_P(HighlightTest, ClearingInvalidatesTheOldHighlight) {
    handler.Update(&view, {10, 10, 20, 20}, {0, 0, 50, 50}, false, 0);
    handler.Update(&view, {30, 10, 40, 20}, {0, 0, 50, 50}, false, 0);
    view.invalidated.clear();
    handler.Update(&view, {}, {}, true, 0);
    ASSERT_EQ(view.invalidated.size(), GetParam() ? 2u : 1u);
    for (const auto& [r, erase] : view.invalidated) EXPECT_TRUE(erase);
    if (!GetParam()) {
        EXPECT_TRUE(Same(view.invalidated[0].first, {10, 10, 40, 20}));
    }
    RECT bounds;
    handler.GetBounds(bounds);
    EXPECT_TRUE(Same(bounds, {}));
    EXPECT_TRUE(Same(handler.PaintClip(), {}));
    fakes::Painter painter;
    handler.Draw(painter);
    EXPECT_TRUE(painter.steps.empty());
    // An empty rectangle only takes the paint clip.
    handler.Update(&view, {5, 5, 5, 9}, {0, 0, 9, 9}, false, 0);
    EXPECT_TRUE(Same(handler.PaintClip(), {0, 0, 9, 9}));
    handler.Draw(painter);
    EXPECT_TRUE(painter.steps.empty());
    // Clear empties the highlight without invalidating.
    handler.Update(&view, {1, 1, 4, 4}, {0, 0, 9, 9}, false, 0);
    view.invalidated.clear();
    handler.Clear();
    EXPECT_TRUE(view.invalidated.empty());
    handler.GetBounds(bounds);
    EXPECT_TRUE(Same(bounds, {}));
}

INSTANTIATE_TEST_SUITE_P(Modes, HighlightTest, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Bidirectional" : "LeftToRight"; });
