#include "DesignViewFakes.h"

#include <gtest/gtest.h>

namespace {

struct SelectToolTest : ::testing::Test {
    fakes::View view;
    fakes::Frame frame;
    fakes::SelectTool* tool = nullptr;
    static fakes::Frame* active;
    SelectToolTest() {
        auto owned = std::make_unique<fakes::SelectTool>();
        tool = owned.get();
        view.toolSet.Add(std::move(owned));
        frame.view = &view;
        active = &frame;
        DesignViewHooks().getActiveKorbaFrame = [] { return static_cast<KorbaFrame*>(active); };
        DesignViewHooks().defaultToolCursor = [] { return fakes::Cursor(0x10); };
    }
    ~SelectToolTest() override { DesignViewHooks() = DesignViewServices{}; }
};
fakes::Frame* SelectToolTest::active = nullptr;

} // namespace

TEST_F(SelectToolTest, IsTheDefaultToolOfTheSet) {
    EXPECT_EQ(view.toolSet.GetTool(0), tool);
    EXPECT_EQ(view.toolSet.FindTool(u"com.mellidor.webzell.tools.select"), tool);
    EXPECT_EQ(view.toolSet.FindTool(u"com.mellidor.webzell.tools.zoom"), nullptr);
    tool->Activate();
    EXPECT_EQ(frame.statusCleared, 1);
    EXPECT_EQ(frame.toolDisplayRefreshed, 1);
    tool->ResetZoom(&view);
    EXPECT_EQ(view.zoom.factor, 1.0);
}

TEST_F(SelectToolTest, APressOnAGuideDragsItAndSelectsNothing) {
    EXPECT_TRUE(tool->OnButtonDown(&view, 0, {10, 51}));
    EXPECT_TRUE(tool->selectionClicks.empty());
    EXPECT_TRUE(tool->OnMouseMove(&view, 0, {10, 70}));
    EXPECT_TRUE(tool->OnButtonUp(&view, 0, {10, 70}));
    EXPECT_EQ(view.guides.guideY, 70);
    // Away from the guide the press selects.
    EXPECT_TRUE(tool->OnButtonDown(&view, 0, {10, 20}));
    ASSERT_EQ(tool->selectionClicks.size(), 1u);
    EXPECT_EQ(tool->selectionClicks[0].y, 20);
    EXPECT_FALSE(tool->OnButtonUp(&view, 0, {10, 20}));
    // A double click edits a guide, and is not handled elsewhere.
    EXPECT_TRUE(tool->OnDoubleClick(&view, 0, {0, 70}));
    EXPECT_FALSE(tool->OnDoubleClick(&view, 0, {0, 20}));
    EXPECT_EQ(view.guides.edits, 1);
}

TEST_F(SelectToolTest, CursorsPreferTheGuideUnderThePointer) {
    ViewItem* item = reinterpret_cast<ViewItem*>(&view);
    POINT onGuide{5, 50}, off{5, 10};
    for (HCURSOR c : {tool->GetCursor(&view, onGuide), tool->GetItemCursor(&view, onGuide, item),
                      tool->GetDefaultCursor(&view, onGuide)})
        EXPECT_EQ(c, fakes::Cursor(0x60));
    EXPECT_EQ(tool->GetCursor(&view, off), nullptr);
    EXPECT_EQ(tool->GetItemCursor(&view, off, item), fakes::Cursor(0x70));
    EXPECT_EQ(tool->GetDefaultCursor(&view, off), fakes::Cursor(0x10));
}

TEST_F(SelectToolTest, AutoScrollRunsWhileTheViewHoldsTheCapture) {
    view.capture = true;
    tool->OnButtonDown(&view, 0, {10, 20});
    ASSERT_EQ(view.timers.count(tools::SelectTool::kAutoScrollTimer), 1u);
    EXPECT_EQ(tool->AutoScrollTimerId(), tools::SelectTool::kAutoScrollTimer);
    // A second press while the timer runs starts no other.
    tool->OnButtonDown(&view, 0, {10, 21});
    EXPECT_EQ(view.timers.size(), 1u);
    view.Tick();
    view.Tick();
    EXPECT_EQ(view.scrollSteps, 2);
    // Releasing the capture stops the timer at its next tick.
    view.capture = false;
    view.Tick();
    EXPECT_EQ(view.scrollSteps, 2);
    EXPECT_TRUE(view.timers.empty());
    EXPECT_EQ(tool->AutoScrollTimerId(), 0u);
    // The next press starts it again.
    tool->OnButtonDown(&view, 0, {10, 20});
    EXPECT_EQ(view.timers.size(), 1u);
}

TEST_F(SelectToolTest, TimerOfAnotherIdOrWithoutADesignViewIsLeftAlone) {
    view.capture = false;
    tool->OnButtonDown(&view, 0, {10, 20});
    tools::SelectTool::AutoScrollTimerProc(nullptr, 0x0113, 7, 0);
    EXPECT_EQ(view.timers.size(), 1u);
    frame.view = nullptr;
    view.Tick();
    EXPECT_EQ(view.timers.size(), 1u);
    EXPECT_EQ(tool->AutoScrollTimerId(), tools::SelectTool::kAutoScrollTimer);
}
